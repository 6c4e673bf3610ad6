#pragma once
// The DW items writer, the bottom of every conversion: the header, the items of bytes with a
// running per-line counter, the line breaks and the tail, written by the tier in use (tier.h).
// Both the byte converter (dw_notation.h) and the UTF-16 and text paths (utf16_dw.h, text_dw.h)
// end here; nothing here calls back up.
//
// The item writers write the items of one of two styles (dw_syntax_table.h), so that every
// syntax's plain word lines come straight out of them: a printable character between the style's
// quotes, its escape and the double quote and the controls as numbers, its word keyword after
// each line end. Whatever the style, the words are the same.
#include <cstddef>
#include <string>

#include "core/dw_syntax_table.h"
#include "core/tier_choice.h"

constexpr int kDwItemsPerLine = 24;
// The placeholder the user renames to a label of their own.
extern const char kDwPlaceholderLabel[];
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

size_t MeasureDwHeader(const std::string& label);
char* WriteDwHeader(const std::string& label, char* out);

// itemsOnLine is the number of items already on the current word line (0 to 23).
size_t MeasureDwItems(const char* text, size_t length, int itemsOnLine, DwItemStyle style = DwItemStyle::Masm);
char* WriteDwItems(const char* text, size_t length, int* itemsOnLine, char* out,
                   DwItemStyle style = DwItemStyle::Masm);

// Writes the line break over the comma of a full word line's last item, which ends at out, with
// scratch bytes up to kDwWriteSlack past the end it returns.
char* EndDwWordLine(char* out, DwItemStyle style);

char* WriteDwTail(char* out);

// Writes lines * 24 items, each line ended by its line break, with the slack of WriteDwItems.
char* WriteDwWordLines(DwLineWriter writer, const char* text, size_t lines, char* out,
                       DwItemStyle style = DwItemStyle::Masm);
