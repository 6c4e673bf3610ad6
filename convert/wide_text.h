#pragma once
// DW notation of a text in a known encoding: each character becomes its UTF-16 code units, so the
// assembled words are true UTF-16. Characters outside printable ASCII are written as decimal
// numbers, those beyond U+FFFF as a surrogate pair (two items).
#include <cstddef>
#include <cstdint>
#include <string>

enum class TextEncoding { Utf8, Cp1252, Latin1 };

bool ParseTextEncoding(const std::string& name, TextEncoding* encoding);

struct WideDwWriter {
    TextEncoding encoding;
    int itemsOnLine;
    uint64_t offset;          // of the next input byte
    uint64_t sequenceStart;   // offset of the UTF-8 sequence being gathered
    uint32_t codePoint;
    uint32_t lowest;          // smallest code point the sequence may encode (no overlong forms)
    int continuationsLeft;
};

void StartWideDwWriter(WideDwWriter* writer, TextEncoding encoding);
// Appends the items of a chunk (with separators) to out. False on malformed UTF-8, with the byte
// offset of the offending sequence in errorOffset.
bool WriteWideDwItems(WideDwWriter* writer, const char* text, size_t length, std::string* out, uint64_t* errorOffset);
// False when the input ended inside a UTF-8 sequence.
bool FinishWideDwItems(const WideDwWriter* writer, uint64_t* errorOffset);
