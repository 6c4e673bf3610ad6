#pragma once
// DW notation back to what it declares, in every syntax of dw_syntax_table.h and every form the
// converter writes: one text, a list of strings, a table of named strings; plain or compact
// words, any closing zeros and alignment, with or without length symbols (checked against the
// words counted). One text comes back as its words; a list as its strings, each followed by a line
// end; a table as NAME=TEXT lines whose TEXT is escaped so that --table reads it back.
// The words are written as bytes (each word must be 0 to 255), as UTF-8, or as UTF-16 in either
// byte order. Fed in chunks of any size; memory stays bounded by the longest line and by
// kLongestDwHold. The rules that tell the forms apart are at the top of dw_decode.cpp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class WordEncoding { Bytes, Utf8, Utf16Le, Utf16Be };

// "bytes", "utf-8", "utf-16le" or "utf-16be".
bool ParseWordEncoding(const std::string& name, WordEncoding* encoding);

// What the notation declares, once its lines have told.
enum class DwForm { Unknown, Text, List, Table };

// The most words held back while the lines read so far could be one text or a list.
constexpr size_t kLongestDwHold = size_t{1} << 20;

// A word line held back while one text and a list are not told apart.
struct DwHeldLine {
    size_t number;
    size_t end;  // in DwDecoder::heldWords, past the line's last word
};

struct DwDecoder {
    WordEncoding encoding;
    int stage;
    int syntax;              // the row of kDwSyntaxShapes whose lines the notation showed
    DwForm form;
    size_t lineNumber;
    std::string line;
    std::vector<uint16_t> lineWords;  // the words of the line being read
    uint64_t words;          // of the text, the list or the table's entry so far
    uint16_t held[2];        // the last two words: the closing zeros, unless more words follow
    size_t heldLine[2];      // the line each held word stands on
    int heldCount;
    // While the form is unknown: the word lines not yet written, from the last one on or from the
    // first that ended in 0 and was followed by another.
    std::vector<uint16_t> heldWords;
    std::vector<DwHeldLine> heldLines;
    bool holding;            // a held line ending in 0 may end a list's string
    uint64_t writtenWords;   // written before the hold: the first string, should it be a list
    size_t lineEndLine;      // where a word 13 or 10 stood in them (a list's strings hold none), or 0
    uint64_t stringWords;    // a list's current string so far
    std::string entryName;   // a table's current entry
    int entryHighSurrogate;  // a table's text: a first half waiting for its second, or -1
    size_t entryHighSurrogateLine;
    int highSurrogate;       // UTF-8: the first half of a surrogate pair waiting for its second, or -1
    size_t highSurrogateLine;
    std::string error;       // "line N: what is wrong", once a call has returned false
    bool wordRefused;        // the notation is sound, but a word does not fit the encoding
};

// Decodes to bytes.
void StartDwDecoder(DwDecoder* decoder);
void StartDwDecoderTo(DwDecoder* decoder, WordEncoding encoding);
// Appends the decoded text to out; false when the input is not DW notation or a word does not fit.
bool DecodeDwChunk(DwDecoder* decoder, const char* data, size_t length, std::string* out);
bool FinishDwDecoder(DwDecoder* decoder, std::string* out);
