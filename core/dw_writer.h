#pragma once
// A notation written a block at a time, as DwOptions shapes it: the data section's line, the align
// line and the label, the word lines, the closing zeros, the length symbol and the way back to
// code. The command line streams a text through it and the program converts a whole text with
// ConvertUtf16ToDwNotation below, so the two give the same bytes for the same options.
//
// One text: each block is plain items as the item writers leave them (dw_items.h), every item
// followed by its separator. The separator after the last item is held back until another word
// follows, so that without closing zeros the last word line ends with the text's last item. The
// lines before the first word wait for it: a notation that declares no word at all gets a label
// line that stands alone and still names the address where the words would be.
//
// A list: UTF-16 units split at their line ends (CR LF, LF or CR) into strings, each on word lines
// of its own and ended by one zero word; a line holding one zero word and the comment "end of
// list" closes the list. The length symbol counts every word of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dw_options.h"
#include "core/dw_syntax.h"

struct DwWriter {
    DwOptions options;
    DwItemStyle style = DwItemStyle::Masm;
    bool compact = false;   // asked for, and the syntax has a compact form
    bool begun = false;     // the lines before the first word have gone out
    std::string held;       // the separator after the last item written
    uint64_t words = 0;     // counted only when a length symbol is declared, or in a list
    DwCompactor compactor;
    // A table's entry: its align line and name open its first word line, and its length symbol
    // ends it; the table writes the data section's line and the way back to code once.
    bool entry = false;
    // A list: where the text is, and a string's items before they go out.
    uint64_t line = 1;
    uint64_t lineUnits = 0;
    bool afterCr = false;   // a LF next ends no line: it completes a CR LF
    int itemsOnLine = 0;
    std::string items;
    std::string error;      // why the list was refused, with its line
};

void StartDwWriter(DwWriter* writer, const DwOptions& options);
// The same for one entry of a table, named options.label; its text goes through TakeDwItems and
// FinishDwWriter as one text's does.
void StartDwTableEntry(DwWriter* writer, const DwOptions& options);

// A block of a text's plain items: appends to *out what goes out before its bytes, and returns how
// many of its bytes follow that (all but the last separator). Compact, the block is rewritten onto
// *out and 0 is returned.
size_t TakeDwItems(DwWriter* writer, const char* items, size_t length, std::string* out);
// A block of a table entry's units: their items written straight onto *out after what goes before
// them, the last separator held back as TakeDwItems holds it.
void WriteDwEntryUnits(DwWriter* writer, const char16_t* units, size_t count, std::string* out);
// After the text: the closing zeros, the length symbol and the way back to code (and the lines
// before them when no word went out).
void FinishDwWriter(DwWriter* writer, std::string* out);

// A block of a list's units, its notation appended to *out. False, with writer->error, for an empty
// line or a NUL, either of which would end the list early.
bool WriteDwListUnits(DwWriter* writer, const char16_t* units, size_t count, std::string* out);
// After the list: the last string's zero, the list's closing line, the length symbol and the way
// back to code.
void FinishDwList(DwWriter* writer, std::string* out);

// The whole notation of a text.
std::string ConvertUtf16ToDwNotation(const std::u16string& units, const DwOptions& options);
// The plain form of `syntax` with the placeholder label.
std::string ConvertUtf16ToDwNotation(const std::u16string& units, DwSyntax syntax);
