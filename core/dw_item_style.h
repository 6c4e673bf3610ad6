#pragma once
// What the item writers and their tables know of an item style at compile time: line lengths,
// quotes, and which printable characters are written as numbers.
#include <cstddef>
#include <string>

#include "core/dw_syntax_table.h"

constexpr int kDwItemsPerLine = 24;
// WriteDwItems stores whole vectors at a time and may write scratch bytes this far past the end it
// returns; a chunk buffer needs that much room beyond its measured length.
constexpr size_t kDwWriteSlack = 16;
// The two zero words, their line end, the way back to code and its line end.
constexpr size_t kDwTailLength = 5 + std::char_traits<char>::length(ShapeOf(DwSyntax::Masm).codeLine) + 2;

// What ends a full word line, in place of its last item's comma, and opens the next: a line end
// and the word keyword.
constexpr size_t DwLineBreakLength(DwItemStyle style)
{
    return 2 + std::char_traits<char>::length(ShapeOf(style).wordKeyword);
}
constexpr size_t kDwLongestLineBreak = DwLineBreakLength(DwItemStyle::Gas);
// The byte that opens and closes a quoted item.
constexpr char DwQuote(DwItemStyle style)
{
    return ShapeOf(style).quote;
}
// The printable character besides the double quote that the style writes as its number: the
// escape of its syntax; MASM's has none and names the double quote again.
constexpr char DwOtherNumericCharacter(DwItemStyle style)
{
    return ShapeOf(style).escape != 0 ? ShapeOf(style).escape : '"';
}
// Whether a printable ASCII character is written as its number rather than quoted.
constexpr bool IsNumericCharacter(unsigned character, DwItemStyle style)
{
    return character == '"' || character == static_cast<unsigned char>(DwOtherNumericCharacter(style));
}
