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

#include "core/dw_item_style.h"
#include "core/tier_choice.h"

// The placeholder the user renames to a label of their own.
extern const char kDwPlaceholderLabel[];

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
