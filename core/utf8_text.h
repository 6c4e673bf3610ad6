#pragma once
// Whole texts between UTF-8 and UTF-16, strictly both ways: no overlong forms, no encoded
// surrogates, nothing past U+10FFFF, and no lone surrogate turned into bytes.
#include <cstddef>
#include <cstdint>
#include <string>

inline bool IsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool IsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

inline bool IsUtf8Continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The characters of most scripts, whole and well formed, taken without a decoder: the bytes of a
// two- or three-byte character and its unit. Anything else (four bytes, a character cut short,
// malformed input) is left to the caller's decoder. Returns the bytes taken, 0 for none.
inline size_t TakeTwoOrThreeByteCharacter(const unsigned char* bytes, size_t length, char16_t* unit)
{
    if (length >= 2 && bytes[0] >= 0xC2 && bytes[0] <= 0xDF && IsUtf8Continuation(bytes[1])) {
        *unit = static_cast<char16_t>((bytes[0] & 0x1Fu) << 6 | (bytes[1] & 0x3Fu));
        return 2;
    }
    if (length >= 3 && bytes[0] >= 0xE0 && bytes[0] <= 0xEF && IsUtf8Continuation(bytes[1]) &&
        IsUtf8Continuation(bytes[2])) {
        const unsigned value = (bytes[0] & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (value < 0x800 || surrogate) {
            return 0;
        }
        *unit = static_cast<char16_t>(value);
        return 3;
    }
    return 0;
}

void AppendUtf8(uint32_t codePoint, std::string* bytes);

// False, with `units` unspecified, for anything but well-formed UTF-8.
bool DecodeUtf8Text(const char* bytes, size_t length, std::u16string* units);

// The UTF-8 of 16-bit code units (char16_t, or wchar_t on Windows); false when they hold a lone
// surrogate, which UTF-8 cannot carry.
template <typename Unit>
bool EncodeUtf8Text(const Unit* units, size_t count, std::string* bytes)
{
    bytes->clear();
    bytes->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t codePoint = static_cast<uint16_t>(units[i]);
        if (IsHighSurrogate(codePoint) && i + 1 < count && IsLowSurrogate(static_cast<uint16_t>(units[i + 1]))) {
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (static_cast<uint16_t>(units[i + 1]) - 0xDC00u);
            ++i;
        } else if (IsHighSurrogate(codePoint) || IsLowSurrogate(codePoint)) {
            return false;
        }
        AppendUtf8(codePoint, bytes);
    }
    return true;
}
