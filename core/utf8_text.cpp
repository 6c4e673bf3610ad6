/*
 * Turns one code point into UTF-8 bytes and decodes a whole UTF-8 text into UTF-16 units.
 * AppendUtf8 picks one to four bytes by the code point's range. DecodeUtf8Text hands the decoder
 * the full text as one block, then finishes it, so input that fails in either step gives false.
 */
#include "core/utf8_text.h"

#include "core/text_decode.h"

void AppendUtf8(uint32_t codePoint, std::string* bytes)
{
    if (codePoint < 0x80) {
        bytes->push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        // For U+00E9 this writes 0xC3 and then 0xA9.
        bytes->push_back(static_cast<char>(0xC0 | codePoint >> 6));
        bytes->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        bytes->push_back(static_cast<char>(0xE0 | codePoint >> 12));
        bytes->push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
        bytes->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        bytes->push_back(static_cast<char>(0xF0 | codePoint >> 18));
        bytes->push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
        bytes->push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
        bytes->push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// The command line's strict decoder, given the whole text as one block.
bool DecodeUtf8Text(const char* bytes, size_t length, std::u16string* units)
{
    TextDecoder decoder;
    StartTextDecoder(&decoder, InputEncoding::Utf8);
    // Room for the block's units and for what finishing may still write.
    units->resize(MaxDecodedUnits(length) + MaxDecodedUnits(0));
    char16_t* end = DecodeTextBlock(&decoder, bytes, length, &(*units)[0]);
    // A null end means the block failed, and finishing is skipped.
    if (end != nullptr) {
        end = FinishTextDecoder(&decoder, end);
    }
    if (end == nullptr) {
        return false;
    }
    // The buffer is cut back to the units actually written.
    units->resize(static_cast<size_t>(end - units->data()));
    return true;
}
