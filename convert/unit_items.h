#pragma once
// The DW item of one UTF-16 code unit: printable ASCII other than the double quote between
// quotes, every other unit its decimal value.
#include <array>
#include <cstddef>

constexpr bool IsQuotedUnit(unsigned unit)
{
    return unit >= 0x20 && unit <= 0x7E && unit != '"';
}

// Without the comma.
constexpr size_t MeasureUnitItem(unsigned unit)
{
    if (IsQuotedUnit(unit)) {
        return 3;
    }
    return unit < 10 ? 1 : unit < 100 ? 2 : unit < 1000 ? 3 : unit < 10000 ? 4 : 5;
}

// The decimal digits of a unit that is not quoted.
inline char* WriteUnitNumber(unsigned value, char* out)
{
    const size_t digits = MeasureUnitItem(value);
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

constexpr std::array<AsciiUnitItem, 128> MakeAsciiUnitItems()
{
    std::array<AsciiUnitItem, 128> items{};
    for (unsigned unit = 0; unit < 128; ++unit) {
        AsciiUnitItem& item = items[unit];
        if (IsQuotedUnit(unit)) {
            item = AsciiUnitItem{{'"', static_cast<char>(unit), '"', ','}, 4};
            continue;
        }
        const unsigned digits = static_cast<unsigned>(MeasureUnitItem(unit));
        for (unsigned i = 0, value = unit; i < digits; ++i, value /= 10) {
            item.text[digits - 1 - i] = static_cast<char>('0' + value % 10);
        }
        item.text[digits] = ',';
        item.length = digits + 1;
    }
    return items;
}

inline constexpr std::array<AsciiUnitItem, 128> kAsciiUnitItems = MakeAsciiUnitItems();
