#pragma once
// Plain units: those whose DW item is the same whether they are taken as a byte or as a word, in
// either item style, that is printable ASCII (the double quote is 34 either way, and so is GNU as's
// backslash 92), CR, LF and tab. Runs of them are written by the byte converter's line writers;
// only the other units take the UTF-16 item writer's slower way. Each tier (tier.h) brings its
// own scans for them.

inline bool IsPlainUnit(unsigned unit)
{
    return (unit >= 0x20 && unit <= 0x7E) || unit == 9 || unit == 10 || unit == 13;
}

// The byte that stands, in text narrowed to bytes, for a unit that is not plain: its quoted item
// gives way to the unit's number once the line is written.
constexpr char kDwStandIn = 0x7F;
