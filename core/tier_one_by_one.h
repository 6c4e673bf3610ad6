#pragma once
// The scans without vectors: the one-by-one tier's own, and what every vector tier falls back on
// for the few bytes at the end that its vectors do not cover.
#include <cstddef>

#include "core/plain_items.h"

namespace line_writers {

inline size_t CountPlainRunOneByOne(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    while (i < length && IsPlainUnit(bytes[i])) {
        ++i;
    }
    return i;
}

inline size_t NarrowUnitsOneByOne(const char16_t* units, size_t count, char* bytes, char16_t* others)
{
    size_t otherCount = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool plain = IsPlainUnit(units[i]);
        bytes[i] = plain ? static_cast<char>(units[i]) : kDwStandIn;
        if (!plain) {
            others[otherCount++] = units[i];
        }
    }
    return otherCount;
}

inline size_t WidenAsciiOneByOne(const unsigned char* bytes, size_t length, char16_t* units)
{
    size_t i = 0;
    for (; i < length && bytes[i] < 0x80; ++i) {
        units[i] = bytes[i];
    }
    return i;
}

inline size_t FindNonAsciiOneByOne(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    while (i < length && bytes[i] < 0x80) {
        ++i;
    }
    return i;
}

}  // namespace line_writers
