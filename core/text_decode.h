#pragma once
// Text in a known encoding to UTF-16 code units, a block at a time. A character or code unit split
// across blocks is carried over to the next one; malformed input is refused with the byte offset
// at which it goes wrong. Code pages need the system's tables and are decoded by the caller.
#include <cstddef>
#include <cstdint>
#include <string>

// Auto reads a byte order mark (UTF-8, UTF-16 LE or BE) and drops it; without one the text is
// taken as UTF-8.
enum class InputEncoding { Auto, Utf8, Utf16Le, Utf16Be, Latin1 };

// "auto", "utf-8", "utf-16le", "utf-16be" or "latin1".
bool ParseInputEncoding(const std::string& name, InputEncoding* encoding);
const char* InputEncodingName(InputEncoding encoding);

struct TextDecoder {
    InputEncoding encoding;   // Auto until the first bytes have shown whether a byte order mark begins the text
    uint64_t offset;         // of the next input byte
    unsigned char held[3];   // Auto: the first bytes, until they decide
    int heldCount;
    uint64_t sequenceStart;  // UTF-8: offset of the sequence being gathered
    uint32_t codePoint;
    uint32_t lowest;         // smallest code point the sequence may encode (no overlong forms)
    int continuationsLeft;
    int oddByte;             // UTF-16: the first byte of a unit split across blocks, or -1
    uint64_t errorOffset;    // where the input goes wrong, once a call has returned null
    const char* error;       // what is wrong there
};

// A block of length bytes decodes to at most this many units.
constexpr size_t MaxDecodedUnits(size_t length)
{
    return length + 4;
}

void StartTextDecoder(TextDecoder* decoder, InputEncoding encoding);
// Writes the block's code units from units on and returns their end; null when the input is
// malformed (errorOffset and error say where and how).
char16_t* DecodeTextBlock(TextDecoder* decoder, const char* data, size_t length, char16_t* units);
// The input has ended: writes what was still held back (at most 4 units); null when the input
// ends inside a character or a code unit.
char16_t* FinishTextDecoder(TextDecoder* decoder, char16_t* units);

// The length of the byte order mark that begins the bytes (UTF-8, UTF-16 LE or BE), or 0.
size_t MeasureByteOrderMark(const char* data, size_t length);

// Offset of the first byte from 0x80 up, or length when there is none.
size_t FindNonAsciiByte(const char* data, size_t length);
