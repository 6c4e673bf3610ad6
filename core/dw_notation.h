#pragma once
// Text to UNICODE DW assembler notation: every byte of the text becomes one 16-bit word item.
//
// The pieces below let a caller size and write the notation itself: the whole text at once into a
// buffer of MeasureDwNotation bytes, or in chunks (header, items with a running per-line counter,
// tail) for streaming.
//
// The item writers write the items of one of two styles, so that every syntax's plain word lines
// come straight out of them:
//   Masm  MASM's, which NASM and FASM read alike: "c" for a printable character, "\r\ndw " between lines
//   Gas   GNU as's: 'c', the backslash as 92 (as would read '\' as an escape), "\r\n.short " between
//         lines; as takes "H" in .short as 0 without a word, hence the single quotes
// Whatever the style, the double quote and the controls are numbers, and the words are the same.
#include <cstddef>
#include <string>

constexpr int kDwItemsPerLine = 24;
// The placeholder the user renames to a label of their own.
extern const char kDwPlaceholderLabel[];
// WriteDwItems stores whole vectors at a time and may write scratch bytes this far past the end it
// returns; a chunk buffer needs that much room beyond its measured length.
constexpr size_t kDwWriteSlack = 16;
constexpr size_t kDwTailLength = 12;

enum class DwItemStyle { Masm, Gas };

// What ends a full word line, in place of its last item's comma, and opens the next.
constexpr const char* DwLineBreak(DwItemStyle style)
{
    return style == DwItemStyle::Gas ? "\r\n.short " : "\r\ndw ";
}
constexpr size_t DwLineBreakLength(DwItemStyle style)
{
    return std::char_traits<char>::length(DwLineBreak(style));
}
constexpr size_t kDwLongestLineBreak = DwLineBreakLength(DwItemStyle::Gas);
// The byte that opens and closes a quoted item.
constexpr char DwQuote(DwItemStyle style)
{
    return style == DwItemStyle::Gas ? '\'' : '"';
}
// The printable character besides the double quote that the style writes as its number: the
// backslash for GNU as; MASM's has none and names the double quote again.
constexpr char DwOtherNumericCharacter(DwItemStyle style)
{
    return style == DwItemStyle::Gas ? '\\' : '"';
}
// Whether a printable ASCII character is written as its number rather than quoted.
constexpr bool IsNumericCharacter(unsigned character, DwItemStyle style)
{
    return character == '"' || character == static_cast<unsigned char>(DwOtherNumericCharacter(style));
}

std::string ConvertToDwNotation(const std::string& text);

size_t MeasureDwNotation(const char* text, size_t length);
// Writes exactly MeasureDwNotation(text, length) bytes and returns the end.
char* WriteDwNotation(const char* text, size_t length, char* out);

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

// The routines that write whole word lines; WriteDwItems takes the first that the processor runs.
enum class DwLineWriter { Ssse3, Sse2, OneByOne };
bool DwLineWriterRuns(DwLineWriter writer);
// For tests only, so that each writer runs through the whole converter: makes the converter use
// this writer instead of the fastest. Refuses (false) one that the processor does not run.
bool ForceDwLineWriter(DwLineWriter writer);
DwLineWriter DwLineWriterInUse();
// Writes lines * 24 items, each line ended by its line break, with the slack of WriteDwItems.
char* WriteDwWordLines(DwLineWriter writer, const char* text, size_t lines, char* out,
                       DwItemStyle style = DwItemStyle::Masm);
