#pragma once
// What each fuzz target checks on an input: "" when everything holds, else what went wrong. A
// sanitizer ends the process on a stray read or write. The same functions replay the seed corpus
// and every input that ever found a fault (tests/fuzz/regressions/TARGET/) in the native tests.
#include <cstddef>
#include <cstdint>
#include <string>

// DW notation decoded in blocks gives what the whole buffer gives; what it declares, converted
// back, decodes to the same again.
std::string CheckDwDecode(const uint8_t* bytes, size_t size);
// Each text decoder in blocks gives what the whole buffer gives, and what an independent reading
// gives; decoded text converted to DW notation and decoded back is the text again, and so is text
// through the whole-text UTF-8 pair (core/utf8_text.h).
std::string CheckTextDecode(const uint8_t* bytes, size_t size);
// Every line writer gives the bytes of the one-item-at-a-time rule in each item style (MASM's, GNU
// as's), for bytes, UTF-16 code units and text, at every split, within the room the writers promise.
std::string CheckLineWriters(const uint8_t* bytes, size_t size);
// Options and labels: no crash, and no label accepted that the assembler's rules refuse.
std::string CheckOptions(const uint8_t* bytes, size_t size);
// Lists: in blocks as whole; an empty line or a NUL refused with its number; otherwise each line's
// words and a zero on word lines of their own, one more zero, and the length of all of them.
std::string CheckDwList(const uint8_t* bytes, size_t size);
// Notation written from any units and read back gives the same words, and tells its form.
std::string CheckDwRoundTrip(const uint8_t* bytes, size_t size);
// A string table's lines read in blocks give what they give whole, refusals name the line, and
// texts written with their escapes read back to the same units.
std::string CheckTableLines(const uint8_t* bytes, size_t size);

struct FuzzTarget {
    const char* name;  // the target is NAME_fuzz, its inputs under tests/fuzz/*/NAME/
    std::string (*check)(const uint8_t* bytes, size_t size);
};
inline const FuzzTarget kFuzzTargets[] = {
    {"dw_decode", CheckDwDecode},
    {"text_decode", CheckTextDecode},
    {"line_writers", CheckLineWriters},
    {"options", CheckOptions},
    {"dw_list", CheckDwList},
    {"dw_round_trip", CheckDwRoundTrip},
    {"table_lines", CheckTableLines},
};
