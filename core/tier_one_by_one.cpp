// The tier without vectors, which every processor runs: item after item from the tables, byte
// after byte in the scans.
#include "core/tier_one_by_one.h"

#include "core/tier.h"

namespace line_writers {
namespace {

size_t CountShortfallPlain(const ItemStyle& style, const unsigned char* text, size_t length)
{
    return CountShortfallOneByOne(style.items.data(), text, length);
}

char* WriteShortItemsOneByOne(const ItemStyle& style, const unsigned char* text, size_t length, char* out)
{
    return WriteItemsOneByOne(style.items.data(), text, length, out);
}

char* WriteWordLinesOneByOne(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    for (size_t line = 0; line < lines; ++line, text += kDwItemsPerLine) {
        out = EndWordLine(style, WriteItemsOneByOne(style.items.data(), text, kDwItemsPerLine, out));
    }
    return out;
}

bool RunsEverywhere()
{
    return true;
}

}  // namespace

const LineWriterTier kOneByOneLineWriter = {
    DwLineWriter::OneByOne, RunsEverywhere,       CountShortfallPlain, WriteShortItemsOneByOne,
    WriteWordLinesOneByOne, CountPlainRunOneByOne, nullptr,            NarrowUnitsOneByOne,
    WidenAsciiOneByOne,     FindNonAsciiOneByOne,
};

}  // namespace line_writers
