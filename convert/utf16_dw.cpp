#include "convert/utf16_dw.h"

#include <cstring>

#include "convert/dw_notation.h"
#include "convert/plain_items.h"

namespace {

bool IsQuotedUnit(char16_t unit)
{
    return unit >= 0x20 && unit <= 0x7E && unit != '"';
}

size_t MeasureItem(char16_t unit)
{
    if (IsQuotedUnit(unit)) {
        return 3;
    }
    return unit < 10 ? 1 : unit < 100 ? 2 : unit < 1000 ? 3 : unit < 10000 ? 4 : 5;
}

char* WriteItem(char16_t unit, char* out)
{
    if (IsQuotedUnit(unit)) {
        out[0] = '"';
        out[1] = static_cast<char>(unit);
        out[2] = '"';
        return out + 3;
    }
    const size_t digits = MeasureItem(unit);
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

// A plain run is narrowed to bytes in a scratch buffer of this size at a time.
constexpr size_t kRunBytes = 4096;

size_t NarrowPlainRunOneByOne(const char16_t* units, size_t count, char* bytes)
{
    size_t i = 0;
    for (; i < count && IsPlainUnit(units[i]); ++i) {
        bytes[i] = static_cast<char>(units[i]);
    }
    return i;
}

#if defined(TESSIVAR_X86_VECTORS)

WITH_SSE2 __m128i LoadUnits(const char16_t* units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
}

// Packing saturates: a unit above 255 becomes 255 and one of 0x8000 and up becomes 0, both of
// which are not plain, so the bytes are plain exactly where the units are.
FROM_PLAIN_CODE WITH_SSE2 size_t NarrowPlainRunSse2(const char16_t* units, size_t count, char* bytes)
{
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i packed = _mm_packus_epi16(LoadUnits(units + i), LoadUnits(units + i + 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), packed);
        const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(MarkPlainBytes(packed)));
        if (plain != 0xFFFF) {
            return i + static_cast<size_t>(__builtin_ctz(~plain));
        }
    }
    return i + NarrowPlainRunOneByOne(units + i, count - i, bytes + i);
}

#endif

size_t NarrowPlainRun(const char16_t* units, size_t count, char* bytes)
{
    count = count < kRunBytes ? count : kRunBytes;
#if defined(TESSIVAR_X86_VECTORS)
    if (UsePlainVectors()) {
        return NarrowPlainRunSse2(units, count, bytes);
    }
#endif
    return NarrowPlainRunOneByOne(units, count, bytes);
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
    char run[kRunBytes];
    for (size_t i = 0; i < count;) {
        const size_t plain = NarrowPlainRun(units + i, count - i, run);
        if (plain > 0) {
            out = WriteDwItems(run, plain, itemsOnLine, out);
            i += plain;
            continue;
        }
        for (; i < count && !IsPlainUnit(units[i]); ++i) {
            out = WriteSeparator(itemsOnLine, WriteItem(units[i], out));
        }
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
