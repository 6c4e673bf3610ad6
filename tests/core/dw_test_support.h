#pragma once
// Helpers shared by the converter and command-line tests.
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

// The rule stated as plainly as possible, one item at a time; the fast writers must agree with it.
// MASM's items: a byte between double quotes, or its number; "dw " opens each line.
// GNU as's: between single quotes, the backslash a number too; ".short " opens each line.
inline std::string ItemsOneAtATime(const std::string& text, bool gas)
{
    std::string out;
    int count = 0;
    for (unsigned char byte : text) {
        if (byte == 13 || byte == 10 || byte == 9 || byte == 0 || byte == 26 || byte == 34 || (gas && byte == 92)) {
            out += std::to_string(byte);
        } else {
            out += gas ? '\'' : '"';
            out += static_cast<char>(byte);
            out += gas ? '\'' : '"';
        }
        out += ++count < 24 ? "," : gas ? "\r\n.short " : "\r\ndw ";
        count %= 24;
    }
    return out;
}

inline std::string ConvertOneItemAtATime(const std::string& text)
{
    return ".data\r\nalign 4\r\n[rename me] \\\r\ndw " + ItemsOneAtATime(text, false) + "0,0\r\n.code\r\n";
}

inline std::string RandomBytes(std::mt19937& random, size_t length)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::string text(length, '\0');
    for (char& c : text) {
        c = static_cast<char>(byte(random));
    }
    return text;
}

// Mostly letters and spaces with the numeric bytes sprinkled in, so that word lines mix the
// quoted and the numeric items.
inline std::string RandomText(std::mt19937& random, size_t length)
{
    const std::string alphabet = "abcdefghij klmnop QRSTU .,;!\\'\t\r\n\"\x1a\x7f\x80\xe9\xff";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size());  // one past the end: a NUL
    std::string text(length, '\0');
    for (char& c : text) {
        const size_t i = pick(random);
        c = i < alphabet.size() ? alphabet[i] : '\0';
    }
    return text;
}

// The words an assembler makes of a text: each byte zero-extended, little-endian, then two zeros.
inline std::string WidenToWords(const std::string& bytes)
{
    std::string words;
    for (char c : bytes) {
        words += c;
        words += '\0';
    }
    return words + std::string(4, '\0');
}

inline std::string WordsOfUtf16(const std::vector<uint16_t>& units)
{
    std::string words;
    for (uint16_t unit : units) {
        words += static_cast<char>(unit & 0xFF);
        words += static_cast<char>(unit >> 8);
    }
    return words + std::string(4, '\0');
}

// Units as hexadecimal numbers, so that a failure shows them.
inline std::string HexOfUnits(const std::u16string& units)
{
    std::string shown;
    for (char16_t unit : units) {
        char number[8];
        std::snprintf(number, sizeof number, "%X ", static_cast<unsigned>(unit));
        shown += number;
    }
    return shown;
}
