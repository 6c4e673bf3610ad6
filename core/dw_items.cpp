/*
 * Writes the byte converter's notation in pieces: a MASM header, the items through the line writer
 * tier in use, and a tail of two zero words and the way back to code. Each writer has a measure
 * that gives its byte count, so a caller sizes its buffer first. The caller carries the per-line
 * item count between calls.
 */
#include "core/dw_items.h"

#include <cstring>

#include "core/dw_item_tables.h"
#include "core/tier.h"

const char kDwPlaceholderLabel[] = "[rename me]";

using line_writers::ItemStyle;
using line_writers::LineWriterTier;
using line_writers::LineWriterTierInUse;
using line_writers::StyleOf;

size_t MeasureDwHeader(const std::string& label)
{
    const DwSyntaxShape& masm = ShapeOf(DwSyntax::Masm);
    return std::strlen(masm.dataLine) + 2 + std::strlen(masm.alignLine) + 2 + label.size() + std::strlen(masm.labelEnd) +
           2 + std::strlen(masm.wordKeyword);
}

char* WriteDwHeader(const std::string& label, char* out)
{
    const DwSyntaxShape& masm = ShapeOf(DwSyntax::Masm);
    const std::string header = std::string(masm.dataLine) + "\r\n" + masm.alignLine + "\r\n" + label + masm.labelEnd +
                               "\r\n" + masm.wordKeyword;
    std::memcpy(out, header.data(), header.size());
    return out + header.size();
}

size_t MeasureDwItems(const char* text, size_t length, int itemsOnLine, DwItemStyle style)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    // Each line that fills up trades its last comma for the line break. Example: 20 items already
    // on the line and 10 more give (20 + 10) / 24 = 1 break, which costs 5 - 1 = 4 bytes in MASM
    // style.
    const size_t lineBreaks = (static_cast<size_t>(itemsOnLine) + length) / kDwItemsPerLine;
    // A quoted item takes 4 bytes, and the tier subtracts what numeric items save: 2 for byte 0
    // ("0,") and 1 for 13 ("13,").
    return 4 * length - LineWriterTierInUse().countShortfall(StyleOf(style), bytes, length) +
           (DwLineBreakLength(style) - 1) * lineBreaks;
}

// A line that is begun is filled first with the writer's means for short runs; then whole lines,
// then what is left of the last.
char* WriteDwItems(const char* text, size_t length, int* itemsOnLine, char* out, DwItemStyle itemStyle)
{
    const LineWriterTier& tier = LineWriterTierInUse();
    const ItemStyle& style = StyleOf(itemStyle);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t done = 0;
    // Example: 20 items on the line and 30 bytes. The first 4 bytes finish the line, 24 make one
    // whole line, and 2 begin the next, which leaves *itemsOnLine at 2.
    if (*itemsOnLine > 0) {
        const size_t room = static_cast<size_t>(kDwItemsPerLine - *itemsOnLine);
        done = length < room ? length : room;
        out = tier.writeItems(style, bytes, done, out);
        *itemsOnLine += static_cast<int>(done);
        if (*itemsOnLine < kDwItemsPerLine) {
            return out;
        }
        out = line_writers::EndWordLine(style, out);
        *itemsOnLine = 0;
    }
    // The rest, fewer than 24 items, opens a new line and becomes the count.
    const size_t lines = (length - done) / kDwItemsPerLine;
    out = tier.writeWordLines(style, bytes + done, lines, out);
    done += lines * kDwItemsPerLine;
    *itemsOnLine = static_cast<int>(length - done);
    return tier.writeItems(style, bytes + done, length - done, out);
}

char* WriteDwWordLines(DwLineWriter writer, const char* text, size_t lines, char* out, DwItemStyle style)
{
    return line_writers::LineWriterTierOf(writer).writeWordLines(
        StyleOf(style), reinterpret_cast<const unsigned char*>(text), lines, out);
}

char* EndDwWordLine(char* out, DwItemStyle style)
{
    return line_writers::EndWordLine(StyleOf(style), out);
}

char* WriteDwTail(char* out)
{
    const char* const code = ShapeOf(DwSyntax::Masm).codeLine;
    std::memcpy(out, "0,0\r\n", 5);
    // The items before the tail end with a comma or a line break, so the zero words go on the open
    // word line.
    std::memcpy(out + 5, code, kDwTailLength - 7);
    std::memcpy(out + kDwTailLength - 2, "\r\n", 2);
    return out + kDwTailLength;
}
