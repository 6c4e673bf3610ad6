#pragma once
// The byte converter's items, made at compile time for each item style: what every line writer
// reads, and the one-by-one writing that each of them falls back on for what its vectors do not
// cover.
#include <array>
#include <cstddef>
#include <cstring>

#include "core/dw_item_style.h"

namespace line_writers {

// An item with its comma, padded to four bytes so that every item is stored by one 4-byte copy.
struct DwItem {
    char text[4];
    unsigned length;
};

constexpr bool IsNumericByte(unsigned byte, DwItemStyle style)
{
    return byte == 0 || byte == 9 || byte == 10 || byte == 13 || byte == 26 || IsNumericCharacter(byte, style);
}

constexpr DwItem MakeItem(unsigned byte, DwItemStyle style)
{
    if (!IsNumericByte(byte, style)) {
        const char quote = DwQuote(style);
        return DwItem{{quote, static_cast<char>(byte), quote, ','}, 4};
    }
    DwItem item{{',', ',', ',', ','}, 0};
    const unsigned digits = byte < 10 ? 1 : 2;  // every numeric byte is below 100
    for (unsigned i = 0, value = byte; i < digits; ++i, value /= 10) {
        item.text[digits - 1 - i] = static_cast<char>('0' + value % 10);
    }
    item.length = digits + 1;
    return item;
}

// The vector line writers find numeric bytes by a hash of four bits, a key, that no two of them
// share: a table indexed by the key gives the one numeric byte that may have it, its digits and
// how much shorter than a quoted item it is.
constexpr unsigned NumericKey(unsigned byte)
{
    return (byte + (byte >> 4)) & 15;
}

struct alignas(16) NumericKeyTables {
    unsigned char byte[16];         // the numeric byte of each key; a lane whose key has none never matches
    unsigned char firstDigit[16];
    unsigned char secondDigit[16];  // a comma after a single digit
    unsigned char shortfall[16];
};

// Everything the item writers need to know of a style, made at compile time. The vector writers
// read their constants from here where they use them, as they would read constants of their own.
struct alignas(16) ItemStyle {
    unsigned char quotes[16];
    unsigned char quoteCommas[16];  // a quote and a comma in each 16-bit lane
    // The vector writers test for bytes below 32, the double quote and this one.
    unsigned char alsoNumeric[16];
    char lineBreak[16];  // padded, so that one vector store writes it
    NumericKeyTables numericKeys;
    std::array<DwItem, 256> items;
    unsigned lineBreakLength;
};

constexpr NumericKeyTables MakeNumericKeyTables(const std::array<DwItem, 256>& items)
{
    NumericKeyTables tables{};
    bool taken[16] = {};
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (items[byte].length == 4) {
            continue;
        }
        const unsigned key = NumericKey(byte);
        if (taken[key]) {
            throw "two numeric bytes share a key";
        }
        taken[key] = true;
        tables.byte[key] = static_cast<unsigned char>(byte);
        tables.firstDigit[key] = static_cast<unsigned char>(items[byte].text[0]);
        tables.secondDigit[key] = static_cast<unsigned char>(items[byte].text[1]);
        tables.shortfall[key] = static_cast<unsigned char>(4 - items[byte].length);
    }
    // A key without a numeric byte keeps 0, whose own key is 0, so no lane with that key equals it.
    if (!taken[NumericKey(0)]) {
        throw "the filler needs 0 to be numeric";
    }
    return tables;
}

constexpr ItemStyle MakeItemStyle(DwItemStyle style)
{
    ItemStyle made{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        made.items[byte] = MakeItem(byte, style);
    }
    made.numericKeys = MakeNumericKeyTables(made.items);
    for (unsigned i = 0; i < 16; ++i) {
        made.quotes[i] = static_cast<unsigned char>(DwQuote(style));
        made.quoteCommas[i] = i % 2 == 0 ? made.quotes[i] : ',';
        made.alsoNumeric[i] = static_cast<unsigned char>(DwOtherNumericCharacter(style));
    }
    // A line end, then the word keyword of the style's syntax.
    const char* const keyword = ShapeOf(style).wordKeyword;
    made.lineBreakLength = static_cast<unsigned>(DwLineBreakLength(style));
    if (made.lineBreakLength > sizeof made.lineBreak) {
        throw "a line break longer than a vector";
    }
    for (unsigned i = 0; i < sizeof made.lineBreak; ++i) {
        made.lineBreak[i] = i == 0 ? '\r' : i == 1 ? '\n' : i < made.lineBreakLength ? keyword[i - 2] : ' ';
    }
    return made;
}

inline constexpr ItemStyle kMasmStyle = MakeItemStyle(DwItemStyle::Masm);
inline constexpr ItemStyle kGasStyle = MakeItemStyle(DwItemStyle::Gas);

inline const ItemStyle& StyleOf(DwItemStyle style)
{
    return style == DwItemStyle::Gas ? kGasStyle : kMasmStyle;
}

inline char* WriteItemsOneByOne(const DwItem* items, const unsigned char* text, size_t length, char* out)
{
    for (size_t i = 0; i < length; ++i) {
        const DwItem& item = items[text[i]];
        std::memcpy(out, item.text, 4);
        out += item.length;
    }
    return out;
}

// The 24th item's comma gives way to the line break, stored whole with its padding.
inline char* EndWordLine(const ItemStyle& style, char* out)
{
    std::memcpy(out - 1, style.lineBreak, sizeof style.lineBreak);
    return out - 1 + style.lineBreakLength;
}

// Bytes fewer than the four of a quoted item with its comma, over the whole text.
inline size_t CountShortfallOneByOne(const DwItem* items, const unsigned char* text, size_t length)
{
    size_t shortfall = 0;
    for (size_t i = 0; i < length; ++i) {
        shortfall += 4 - items[text[i]].length;
    }
    return shortfall;
}

}  // namespace line_writers
