/*
 * Decodes a code page to UTF-16 with MultiByteToWideChar, refusing at open any code page with
 * characters longer than two bytes. For double-byte pages each block is cut after its last whole
 * character, found by walking lead bytes from the start, and the cut-off lead byte is carried to
 * the next call; single-byte pages pass through whole. When a block fails, FindUndecodable retries
 * it one character at a time to give the offset.
 */
#include "cli/code_page.h"

#include <windows.h>

struct CodePageDecoder {
    UINT codePage;
    bool doubleByte;      // lead bytes start characters of two bytes
    std::string carried;  // a lead byte whose trail byte is in the next block
    uint64_t offset;      // of the first carried byte, or of the next block
};

namespace {

size_t CharacterLength(const CodePageDecoder* decoder, const std::string& text, size_t at)
{
    // A single-byte page gives 1 for every byte; a double-byte page gives 2 for a lead byte.
    return decoder->doubleByte && IsDBCSLeadByteEx(decoder->codePage, static_cast<BYTE>(text[at])) ? 2 : 1;
}

bool AppendUnits(const CodePageDecoder* decoder, const char* bytes, size_t length, std::u16string* units)
{
    if (length == 0) {
        return true;
    }
    // The first call, with no buffer, only counts the units; the second writes them after the
    // units already there.
    const int count = MultiByteToWideChar(decoder->codePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length),
                                          nullptr, 0);
    // With MB_ERR_INVALID_CHARS, an invalid sequence makes the count 0.
    if (count == 0) {
        return false;
    }
    const size_t start = units->size();
    units->resize(start + static_cast<size_t>(count));
    MultiByteToWideChar(decoder->codePage, MB_ERR_INVALID_CHARS, bytes, static_cast<int>(length),
                        reinterpret_cast<wchar_t*>(&(*units)[start]), count);
    return true;
}

// The system says only that a block holds a byte sequence outside the code page; the characters
// are tried one by one to find where.
size_t FindUndecodable(const CodePageDecoder* decoder, const std::string& text, size_t length)
{
    std::u16string scratch;
    size_t at = 0;
    while (at < length) {
        const size_t character = CharacterLength(decoder, text, at);
        if (!AppendUnits(decoder, text.data() + at, character, &scratch)) {
            break;
        }
        at += character;
    }
    // The offset of the first character that fails on its own, or length when each one decodes.
    return at;
}

}  // namespace

CodePageDecoder* OpenCodePage(unsigned codePage, std::string* why)
{
    CPINFO info = {};
    if (!GetCPInfo(codePage, &info)) {
        *why = "Windows has no code page " + std::to_string(codePage);
        return nullptr;
    }
    if (info.MaxCharSize > 2) {
        *why = "code page " + std::to_string(codePage) +
               " has characters longer than two bytes, which cannot be decoded a block at a time";
        return nullptr;
    }
    return new CodePageDecoder{codePage, info.MaxCharSize == 2, std::string(), 0};
}

bool DecodeCodePage(CodePageDecoder* decoder, const char* data, size_t length, std::u16string* units,
                    uint64_t* errorOffset)
{
    std::string input = decoder->carried;
    input.append(data, length);
    size_t whole = input.size();
    if (decoder->doubleByte) {
        whole = 0;
        // For three bytes of which the third is a lead byte, whole stops at 2 and that byte is
        // carried.
        while (whole < input.size() && whole + CharacterLength(decoder, input, whole) <= input.size()) {
            whole += CharacterLength(decoder, input, whole);
        }
    }
    if (!AppendUnits(decoder, input.data(), whole, units)) {
        *errorOffset = decoder->offset + FindUndecodable(decoder, input, whole);
        return false;
    }
    decoder->offset += whole;
    // A single-byte page always carries nothing, since whole is then the whole input.
    decoder->carried = input.substr(whole);
    return true;
}

bool FinishCodePage(CodePageDecoder* decoder, uint64_t* errorOffset)
{
    *errorOffset = decoder->offset;
    return decoder->carried.empty();
}

void CloseCodePage(CodePageDecoder* decoder)
{
    delete decoder;
}

unsigned FallbackCodePage()
{
    return GetACP();
}
