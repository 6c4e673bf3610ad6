#include "convert/utf16_dw.h"

#include <cstring>

#include "convert/dw_notation.h"

namespace {

bool IsQuotedUnit(char16_t unit)
{
    return unit >= 0x20 && unit <= 0x7E && unit != '"';
}

size_t DigitCount(unsigned value)
{
    size_t digits = 1;
    for (; value >= 10; value /= 10) {
        ++digits;
    }
    return digits;
}

size_t MeasureItem(char16_t unit)
{
    return IsQuotedUnit(unit) ? 3 : DigitCount(unit);
}

char* WriteItem(char16_t unit, char* out)
{
    if (IsQuotedUnit(unit)) {
        out[0] = '"';
        out[1] = static_cast<char>(unit);
        out[2] = '"';
        return out + 3;
    }
    const size_t digits = DigitCount(unit);
    unsigned value = unit;
    for (size_t i = digits; i > 0; --i, value /= 10) {
        out[i - 1] = static_cast<char>('0' + value % 10);
    }
    return out + digits;
}

char* WriteSeparator(int* itemsOnLine, char* out)
{
    if (++*itemsOnLine < kDwItemsPerLine) {
        *out = ',';
        return out + 1;
    }
    *itemsOnLine = 0;
    std::memcpy(out, "\r\ndw ", 5);
    return out + 5;
}

}  // namespace

size_t MeasureUtf16DwItems(const char16_t* units, size_t count, int itemsOnLine)
{
    size_t length = count + 4 * ((static_cast<size_t>(itemsOnLine) + count) / kDwItemsPerLine);
    for (size_t i = 0; i < count; ++i) {
        length += MeasureItem(units[i]);
    }
    return length;
}

char* WriteUtf16DwItems(const char16_t* units, size_t count, int* itemsOnLine, char* out)
{
    for (size_t i = 0; i < count; ++i) {
        out = WriteSeparator(itemsOnLine, WriteItem(units[i], out));
    }
    return out;
}

std::string ConvertUtf16ToDwNotation(const std::u16string& units)
{
    const size_t length = MeasureDwHeader(kDwPlaceholderLabel) + MeasureUtf16DwItems(units.data(), units.size(), 0) +
                          kDwTailLength;
    std::string out(length + kDwWriteSlack, '\0');
    int itemsOnLine = 0;
    char* end = WriteDwHeader(kDwPlaceholderLabel, &out[0]);
    end = WriteUtf16DwItems(units.data(), units.size(), &itemsOnLine, end);
    WriteDwTail(end);
    out.resize(length);
    return out;
}
