#pragma once
// What a line writer gives the converter: one of these for each, in a file of its own
// (line_writer_*.cpp), listed once in line_writer_choice.cpp, which picks the one in use.
#include <cstddef>

#include "convert/dw_item_tables.h"
#include "convert/line_writer_choice.h"

namespace line_writers {

struct LineWriterTier {
    DwLineWriter writer;
    bool (*runs)();  // whether this processor runs it
    // Bytes fewer than the four of a quoted item with its comma, over the whole text.
    size_t (*countShortfall)(const ItemStyle& style, const unsigned char* text, size_t length);
    // Fewer items than a word line holds, without a line break.
    char* (*writeItems)(const ItemStyle& style, const unsigned char* text, size_t length, char* out);
    // lines * 24 items, each line ended by its line break.
    char* (*writeWordLines)(const ItemStyle& style, const unsigned char* text, size_t lines, char* out);
};

extern const LineWriterTier kOneByOneLineWriter;
extern const LineWriterTier kSse2LineWriter;
extern const LineWriterTier kSsse3LineWriter;

const LineWriterTier& LineWriterTierInUse();
// The tier of the writer, or the one-by-one writer when this build has no such tier.
const LineWriterTier& LineWriterTierOf(DwLineWriter writer);

}  // namespace line_writers
