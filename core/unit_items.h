#pragma once
// The DW item of one UTF-16 code unit: printable ASCII between quotes, but for the characters that
// the style writes as numbers (the double quote; for GNU as the backslash too); every other unit
// its decimal value.
#include <array>
#include <cstddef>

#include "core/dw_items.h"

constexpr bool IsQuotedUnit(unsigned unit, DwItemStyle style)
{
    return unit >= 0x20 && unit <= 0x7E && !IsNumericCharacter(unit, style);
}

constexpr size_t CountDigits(unsigned value)
{
    return value < 10 ? 1 : value < 100 ? 2 : value < 1000 ? 3 : value < 10000 ? 4 : 5;
}

// Without the comma.
constexpr size_t MeasureUnitItem(unsigned unit, DwItemStyle style)
{
    return IsQuotedUnit(unit, style) ? 3 : CountDigits(unit);
}

// The decimal digits of a unit that is not quoted.
inline char* WriteUnitNumber(unsigned value, char* out)
{
    const size_t digits = CountDigits(value);
    for (size_t i = digits; i > 0; --i, value /= 10) {
        out[i - 1] = static_cast<char>('0' + value % 10);
    }
    return out + digits;
}

// The items of the units below 128 with their commas, padded to four bytes so that each is
// stored by one copy: every one of them fits.
struct AsciiUnitItem {
    char text[4];
    unsigned length;
};

constexpr std::array<AsciiUnitItem, 128> MakeAsciiUnitItems(DwItemStyle style)
{
    std::array<AsciiUnitItem, 128> items{};
    for (unsigned unit = 0; unit < 128; ++unit) {
        AsciiUnitItem& item = items[unit];
        if (IsQuotedUnit(unit, style)) {
            const char quote = DwQuote(style);
            item = AsciiUnitItem{{quote, static_cast<char>(unit), quote, ','}, 4};
            continue;
        }
        const unsigned digits = static_cast<unsigned>(CountDigits(unit));
        for (unsigned i = 0, value = unit; i < digits; ++i, value /= 10) {
            item.text[digits - 1 - i] = static_cast<char>('0' + value % 10);
        }
        item.text[digits] = ',';
        item.length = digits + 1;
    }
    return items;
}

inline constexpr std::array<AsciiUnitItem, 128> kMasmAsciiUnitItems = MakeAsciiUnitItems(DwItemStyle::Masm);
inline constexpr std::array<AsciiUnitItem, 128> kGasAsciiUnitItems = MakeAsciiUnitItems(DwItemStyle::Gas);

inline const AsciiUnitItem* AsciiUnitItemsOf(DwItemStyle style)
{
    return style == DwItemStyle::Gas ? kGasAsciiUnitItems.data() : kMasmAsciiUnitItems.data();
}
