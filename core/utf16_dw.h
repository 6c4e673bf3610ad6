#pragma once
// UTF-16 code units to UNICODE DW assembler notation: each code unit becomes one word item, so the
// assembled words are the text's true UTF-16. Printable ASCII other than the double quote is
// quoted, every other unit (CR, LF, tab, controls, the quote, everything from 0x80 up, each half of
// a surrogate pair) is written as its decimal value. A text of printable ASCII with line ends and
// tabs gives the same bytes as ConvertBytesToDwNotation of the same characters as bytes.
//
// Header, tail, line layout and item styles are those of core/dw_items.h; these routines
// write the items.
#include <cstddef>
#include <string>

#include "core/dw_items.h"
#include "core/dw_syntax.h"

// The whole MASM notation with the placeholder label; dw_writer.h writes every other form.
std::string ConvertUtf16ToDwNotation(const std::u16string& units);

// itemsOnLine is the number of items already on the current word line (0 to 23).
size_t MeasureUtf16DwItems(const char16_t* units, size_t count, int itemsOnLine,
                           DwItemStyle style = DwItemStyle::Masm);
// Writes exactly MeasureUtf16DwItems bytes and returns the end; like WriteDwItems it may write
// scratch bytes up to kDwWriteSlack past that end.
char* WriteUtf16DwItems(const char16_t* units, size_t count, int* itemsOnLine, char* out,
                        DwItemStyle style = DwItemStyle::Masm);
