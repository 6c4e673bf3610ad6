#pragma once
// What the AVX-512 tier takes from the AVX2 tier: the processor checks, the scans it does not
// widen further, and the line around a character with a line writer of its own.
#include <cstddef>

#include "core/dw_item_tables.h"
#include "core/x86_vectors.h"

#if defined(TESSIVAR_X86_WIDE_VECTORS)

namespace line_writers {

// Whether the processor has the instructions (cpuid) and the system saves their registers when it
// switches threads (xgetbv): YMM for AVX2; YMM, ZMM and the opmasks for AVX-512.
bool ProcessorRunsAvx2();
bool ProcessorRunsAvx512();

size_t NarrowUnitsAvx2(const char16_t* units, size_t count, char* bytes, char16_t* others);
size_t WidenAsciiAvx2(const unsigned char* bytes, size_t length, char16_t* units);
size_t FindNonAsciiAvx2(const unsigned char* bytes, size_t length);

using WideWordLinesWriter = char* (*)(const ItemStyle& style, const unsigned char* text, size_t lines, char* out);
size_t WriteLineAroundCharacterAvx2(WideWordLinesWriter writeWordLines, const ItemStyle& style,
                                    const unsigned char* bytes, size_t head, char** out);

}  // namespace line_writers

#endif
