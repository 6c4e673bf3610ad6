#pragma once
// DW notation back to what it declares: the inverse of ConvertBytesToDwNotation and of
// ConvertUtf16ToDwNotation, and of the plain form of every syntax of dw_syntax.h, with or
// without its length symbol (not the compact forms). The declared words are written as bytes (each word must be 0 to 255),
// as UTF-8, or as UTF-16 in either byte order. Fed in chunks of any size; memory stays bounded by
// the longest line.
#include <cstddef>
#include <cstdint>
#include <string>

enum class WordEncoding { Bytes, Utf8, Utf16Le, Utf16Be };

// "bytes", "utf-8", "utf-16le" or "utf-16be".
bool ParseWordEncoding(const std::string& name, WordEncoding* encoding);

struct DwDecoder {
    WordEncoding encoding;
    int stage;
    int syntax;              // the row of kDwSyntaxShapes whose plain form the first lines showed
    size_t lineNumber;
    std::string line;
    uint16_t held[2];        // the last two items: the closing zeros, unless another line follows
    size_t heldLine[2];      // the line each held item stands on
    int heldCount;
    bool sawWordLine;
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
