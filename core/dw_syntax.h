#pragma once
// The same DW words in the idiom of each assembler family, as its row of dw_syntax_table.h gives
// it. The item writers of dw_items.h write each syntax's plain word lines in its item style;
// every syntax takes its header, tail and keyword from here, and the compact forms rewrite
// MASM-style word lines a chunk at a time.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/dw_items.h"
#include "core/dw_syntax_table.h"

// "masm", "nasm", "fasm" or "gas".
bool ParseDwSyntax(const std::string& name, DwSyntax* syntax);
const char* NameOfDwSyntax(DwSyntax syntax);

// Whether --compact has a form of its own in this syntax (NASM's __utf16__, FASM's du).
bool HasCompactForm(DwSyntax syntax);
// The style of the syntax's plain word lines: GNU as's own, MASM's for the others.
DwItemStyle ItemStyleOfDwSyntax(DwSyntax syntax);

// The data section's entry, the align line for `align` bytes and the label line, each ended by CR
// LF. bare: no word follows the label.
std::string MakeDwLabelLines(DwSyntax syntax, const std::string& label, int align = 4, bool bare = false);
// Whether the text begins as the notation does in some syntax, with its data section's line
// (".data", "section .data", FASM's "section '.data' ..."): a text converted already. *line, when
// given, is the line it begins with. Both the program's Convert and the command line refuse such
// a text.
bool BeginsAsDwNotation(const char16_t* text, size_t length, std::string* line = nullptr);
// The most characters of a text that BeginsAsDwNotation looks at.
constexpr size_t kDwNotationStartLength = LongestDataLine();
// What opens a word line: "dw ", ".short " or, compact in FASM, "du ".
const char* DwWordKeyword(DwSyntax syntax, bool compact);
// After the closing zero words and their line end: the length symbol when lengthName is not empty,
// then the way back to code.
std::string MakeDwClosingLines(DwSyntax syntax, const std::string& lengthName, uint64_t words);
// A table: the data section's line once, each entry's align line and name, and the way back to
// code once, each ended by CR LF but the name, which its first word line goes on with (bare: no
// word follows, and the name stands alone as a label line does).
std::string MakeDwTableStart(DwSyntax syntax);
std::string MakeDwEntryLead(DwSyntax syntax, const std::string& name, int align, bool bare);
// The same appended to *out, as a table writes one for each of its many short entries.
void AppendDwEntryLead(DwSyntax syntax, const std::string& name, int align, bool bare, std::string* out);
std::string MakeDwTableEnd(DwSyntax syntax);
// The length symbol's line, or nothing without a name.
std::string MakeDwLengthLine(DwSyntax syntax, const std::string& lengthName, uint64_t words);
void AppendDwLengthLine(DwSyntax syntax, const std::string& lengthName, uint64_t words, std::string* out);
// The line that closes a list: one zero word and the comment that tells a list from one text.
std::string MakeDwListEndLine(DwSyntax syntax);

// The number of items in word lines of the style: each ends with a comma or a line break.
uint64_t CountDwItems(const char* items, size_t length, DwItemStyle style = DwItemStyle::Masm);

// MASM word lines rewritten compact: runs of quoted characters become one string each, and lines
// are broken at a readable width instead of every 24 items.
struct DwCompactor {
    DwSyntax syntax = DwSyntax::Nasm;
    std::string run;        // quoted characters not yet written
    size_t lineWidth = 0;   // 0: no word line is open
};
void CompactDwItems(DwCompactor* compactor, const char* items, size_t length, std::string* out);
// Writes what is held and `zeros` zero words, and ends the word line if one is open.
void FinishCompactDwItems(DwCompactor* compactor, int zeros, std::string* out);
