#pragma once
// DW notation back to the bytes it declares: the inverse of ConvertToDwNotation. Fed in chunks of
// any size; memory stays bounded by the longest line.
#include <cstddef>
#include <string>

struct DwDecoder {
    int stage;
    size_t lineNumber;
    std::string line;
    unsigned char held[2];  // the last two items: the closing zeros, unless another line follows
    int heldCount;
    bool sawWordLine;
    std::string error;  // "line N: what is wrong", once a call has returned false
};

void StartDwDecoder(DwDecoder* decoder);
// Appends the decoded bytes to out; false when the input is not DW notation.
bool DecodeDwChunk(DwDecoder* decoder, const char* data, size_t length, std::string* out);
bool FinishDwDecoder(DwDecoder* decoder, std::string* out);
