#pragma once
// A string table's lines, NAME=TEXT or NAME<TAB>TEXT, read a block of UTF-16 units at a time.
//
// A line ends at CR LF, LF or CR. It splits at its first = or TAB into the entry's name and its
// text. A line with no characters, or nothing but spaces and no separator, is skipped, and so is
// one whose first character is #. In the text a backslash starts an escape: \n \r \t \\, \uXXXX
// (any unit, a lone surrogate included) and \UXXXXXXXX (a code point up to 10FFFF, not a surrogate),
// with exactly 4 or 8 hex digits; anything else after a backslash is refused. Whether a name suits
// an assembler is the caller's to check: here it only has to be ASCII and short.
//
// The text is handed out as it is read, so a long entry never has to be held whole.
#include <cstddef>
#include <cstdint>
#include <string>

// A name runs at most this many characters before its separator.
constexpr size_t kLongestDwTableName = 255;

enum class DwTableState { LineStart, Name, Text, Escape, Skip };

struct DwTableReader {
    DwTableState state = DwTableState::LineStart;
    uint64_t line = 1;       // of the next unit
    bool afterCr = false;    // an LF next belongs to that CR
    std::string name;        // the entry's name, once ReadDwTable has stopped at DwTableStop::Name
    char escape = 0;         // u or U while its digits are gathered
    int digitsLeft = 0;
    uint32_t value = 0;
    std::string error;       // "line N: ..." once a call has stopped at DwTableStop::Refused
};

enum class DwTableStop {
    Input,     // every unit given was read
    Name,      // an entry begins: reader->name
    EntryEnd,  // the entry's line has ended
    Refused,   // reader->error says why
};

// Reads units until the input is used up or one of the stops above; *used is how many were read.
// The entry's text units read meanwhile are appended to *text.
DwTableStop ReadDwTable(DwTableReader* reader, const char16_t* units, size_t length, size_t* used,
                        std::u16string* text);
// The input has ended: DwTableStop::EntryEnd when a last line without a line end held an entry,
// DwTableStop::Refused when it was cut short, else DwTableStop::Input.
DwTableStop FinishDwTable(DwTableReader* reader);

// One whole line, without its line end: true with *isEntry false for a skipped line.
bool ParseDwTableLine(const std::u16string& line, uint64_t number, bool* isEntry, std::string* name,
                      std::u16string* text, std::string* error);

// The text written so that the reader gives these units back: \\ \r \n \t, \uXXXX for every other
// unit below 0x20, for 0x7F and for a lone surrogate, everything else as it is.
void AppendDwTableEscaped(const char16_t* units, size_t length, std::u16string* out);
