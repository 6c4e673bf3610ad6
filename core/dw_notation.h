#pragma once
// Text to UNICODE DW assembler notation: every byte of the text becomes one 16-bit word item.
//
// The calls below size and write the notation of a whole text at once; the pieces they are made
// of (header, items with a running per-line counter, tail) are in dw_items.h, for streaming.
//
// The work is shared out, top down: these calls, the items writer (dw_items.h) over the item
// tables (dw_item_tables.h), and the files of each tier (tier_*: its line writer and the scans it
// brings) with the choice among them in tier_choice.h.
#include <cstddef>
#include <string>

#include "core/dw_items.h"

// Each byte as one word: the byte converter, whole, with the placeholder label.
std::string ConvertBytesToDwNotation(const std::string& text);

size_t MeasureDwNotation(const char* text, size_t length);
// Writes exactly MeasureDwNotation(text, length) bytes and returns the end.
char* WriteDwNotation(const char* text, size_t length, char* out);
