#pragma once
// What a tier gives the converter: its line writer and the scans that feed it. Each tier lives in
// files of its own (tier_one_by_one.*, tier_sse2.*, tier_ssse3.*, tier_avx2.*, tier_avx512.cpp),
// is listed once in tier_choice.cpp, which picks the one in use, and is reached only through this
// table, so that a new instruction set is a new tier file and one more line in the list.
#include <cstddef>

#include "core/dw_item_tables.h"
#include "core/dw_line_writer.h"

namespace line_writers {

struct LineWriterTier {
    DwLineWriter writer;
    bool (*runs)();  // whether this processor runs it

    // The line writer.
    // Bytes fewer than the four of a quoted item with its comma, over the whole text.
    size_t (*countShortfall)(const ItemStyle& style, const unsigned char* text, size_t length);
    // Fewer items than a word line holds, without a line break.
    char* (*writeItems)(const ItemStyle& style, const unsigned char* text, size_t length, char* out);
    // lines * 24 items, each line ended by its line break.
    char* (*writeWordLines)(const ItemStyle& style, const unsigned char* text, size_t lines, char* out);

    // The scans before it.
    // The number of plain bytes (plain_items.h) at the start.
    size_t (*countPlainRun)(const unsigned char* bytes, size_t length);
    // The word line that one two- or three-byte UTF-8 character breaks, after head plain bytes
    // (fewer than a line's worth) and with plain bytes after it to the line's end, written whole:
    // reads up to kLineAroundReach bytes, and reads and writes up to 112 bytes past the line's
    // items. Returns the bytes taken, 0 for a line that is not of this kind. Null for a tier
    // without this short cut.
    size_t (*writeLineAroundCharacter)(const ItemStyle& style, const unsigned char* bytes, size_t head, char** out);
    // UTF-16 units narrowed to bytes: each plain unit as its byte, every other as kDwStandIn, its
    // value stored in others in order. Returns the number of units that are not plain.
    size_t (*narrowUnits)(const char16_t* units, size_t count, char* bytes, char16_t* others);
    // Widens the ASCII bytes at the start to units, up to the first byte from 0x80 on, and returns
    // their number; may store units up to the end of the 16 or 32 bytes holding that byte, never
    // past the length.
    size_t (*widenAscii)(const unsigned char* bytes, size_t length, char16_t* units);
    // The number of ASCII bytes at the start.
    size_t (*findNonAscii)(const unsigned char* bytes, size_t length);
};

// The bytes that writeLineAroundCharacter may read from the line's start.
constexpr size_t kLineAroundReach = 64;

extern const LineWriterTier kOneByOneLineWriter;
extern const LineWriterTier kSse2LineWriter;
extern const LineWriterTier kSsse3LineWriter;
extern const LineWriterTier kAvx2LineWriter;
extern const LineWriterTier kAvx512LineWriter;

const LineWriterTier& LineWriterTierInUse();
// The tier of the writer, or the one-by-one writer when this build has no such tier.
const LineWriterTier& LineWriterTierOf(DwLineWriter writer);

}  // namespace line_writers
