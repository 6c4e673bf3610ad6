#pragma once
// The SSSE3 routine that the wider tiers list as their own: items that do not fill a word line.
#include <cstddef>

#include "core/dw_item_tables.h"
#include "core/x86_vectors.h"

#if defined(TESSIVAR_X86_VECTORS)

namespace line_writers {

char* WriteItemsSsse3(const ItemStyle& style, const unsigned char* text, size_t length, char* out);

}  // namespace line_writers

#endif
