#include "convert/utf16_dw.h"

#include <cstring>
#include <utility>

#include "convert/dw_notation.h"
#include "convert/plain_items.h"
#include "convert/unit_items.h"

namespace {

// Units are narrowed this many at a time.
constexpr size_t kNarrowBlock = 4096;

// Returns the number of units that are not plain.
size_t NarrowUnitsOneByOne(const char16_t* units, size_t count, char* bytes, char16_t* others)
{
    size_t otherCount = 0;
    for (size_t i = 0; i < count; ++i) {
        const bool plain = IsPlainUnit(units[i]);
        bytes[i] = plain ? static_cast<char>(units[i]) : kDwStandIn;
        if (!plain) {
            others[otherCount++] = units[i];
        }
    }
    return otherCount;
}

#if defined(TESSIVAR_X86_VECTORS)

WITH_SSE2 __m128i LoadUnits(const char16_t* units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
}

// Packing saturates: a unit above 255 becomes 255 and one of 0x8000 and up becomes 0, both of
// which are not plain, so the bytes are plain exactly where the units are.
FROM_PLAIN_CODE WITH_SSE2 size_t NarrowUnitsSse2(const char16_t* units, size_t count, char* bytes, char16_t* others)
{
    size_t otherCount = 0;
    size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i packed = _mm_packus_epi16(LoadUnits(units + i), LoadUnits(units + i + 8));
        const __m128i plain = MarkPlainBytes(packed);
        const __m128i narrowed =
            _mm_or_si128(_mm_and_si128(plain, packed), _mm_andnot_si128(plain, _mm_set1_epi8(kDwStandIn)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes + i), narrowed);
        for (unsigned rest = ~static_cast<unsigned>(_mm_movemask_epi8(plain)) & 0xFFFF; rest != 0; rest &= rest - 1) {
            others[otherCount++] = units[i + static_cast<size_t>(__builtin_ctz(rest))];
        }
    }
    return otherCount + NarrowUnitsOneByOne(units + i, count - i, bytes + i, others + otherCount);
}

#endif

size_t NarrowUnits(const char16_t* units, size_t count, char* bytes, char16_t* others)
{
#if defined(TESSIVAR_X86_VECTORS)
    if (DwVectorsInUse()) {
        return NarrowUnitsSse2(units, count, bytes, others);
    }
#endif
    return NarrowUnitsOneByOne(units, count, bytes, others);
}

// Copies in whole words, up to seven bytes past the end: within the writers' slack.
void CopyShort(char* out, const char* from, size_t length)
{
    for (size_t i = 0; i < length; i += 8) {
        std::memcpy(out + i, from + i, 8);
    }
}

// A word line's worth of items, or less, as the byte converter wrote them: each stand-in's quoted
// item gives way to the number of the unit it stands for.
char* ReplaceStandIns(const char* items, size_t length, const char16_t** others, char* out)
{
    for (size_t at = 0; at < length;) {
        const char* standIn = static_cast<const char*>(std::memchr(items + at, kDwStandIn, length - at));
        const size_t quote = standIn == nullptr ? length : static_cast<size_t>(standIn - items) - 1;
        CopyShort(out, items + at, quote - at);
        out += quote - at;
        if (standIn == nullptr) {
            break;
        }
        out = WriteUnitNumber(*(*others)++, out);
        at = quote + 3;
    }
    return out;
}

// Items of text already narrowed to bytes: each plain unit as its byte, every other unit as the
// stand-in with its value taken, in order, from others.
// Whole word lines without a stand-in go to the byte converter's line writers as they are. A line
// holding stand-ins is written by them into a scratch line first, then copied with the stand-ins
// replaced, so text outside ASCII costs one short copy per line that holds any.
char* WriteNarrowedDwItems(const char* bytes, size_t count, const char16_t* others, int* itemsOnLine, char* out,
                           DwItemStyle style)
{
    for (size_t i = 0; i < count;) {
        const char* standIn = static_cast<const char*>(std::memchr(bytes + i, kDwStandIn, count - i));
        if (standIn == nullptr) {
            return WriteDwItems(bytes + i, count - i, itemsOnLine, out, style);
        }
        const size_t at = static_cast<size_t>(standIn - bytes);
        const size_t placeOnLine = (static_cast<size_t>(*itemsOnLine) + at - i) % kDwItemsPerLine;
        if (at - i > placeOnLine) {
            out = WriteDwItems(bytes + i, at - i - placeOnLine, itemsOnLine, out, style);
            i = at - placeOnLine;
        }
        const size_t room = static_cast<size_t>(kDwItemsPerLine - *itemsOnLine);
        const size_t lineCount = count - i < room ? count - i : room;
        // A line's items, its line break, the writers' slack and the copy's.
        char line[4 * kDwItemsPerLine + kDwLongestLineBreak + kDwWriteSlack + 8];
        const char* lineEnd = WriteDwItems(bytes + i, lineCount, itemsOnLine, line, style);
        out = ReplaceStandIns(line, static_cast<size_t>(lineEnd - line), &others, out);
        i += lineCount;
    }
    return out;
}

}  // namespace

size_t MeasureUtf16DwItems(const char16_t* units, size_t count, int itemsOnLine, DwItemStyle style)
{
    const size_t lineBreaks = (static_cast<size_t>(itemsOnLine) + count) / kDwItemsPerLine;
    size_t length = count + (DwLineBreakLength(style) - 1) * lineBreaks;
    for (size_t i = 0; i < count; ++i) {
        length += MeasureUnitItem(units[i], style);
    }
    return length;
}

char* WriteUtf16DwItems(const char16_t* units, size_t count, int* itemsOnLine, char* out, DwItemStyle style)
{
    char bytes[kNarrowBlock];
    char16_t others[kNarrowBlock];
    for (size_t at = 0; at < count; at += kNarrowBlock) {
        const size_t block = count - at < kNarrowBlock ? count - at : kNarrowBlock;
        NarrowUnits(units + at, block, bytes, others);
        out = WriteNarrowedDwItems(bytes, block, others, itemsOnLine, out, style);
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

std::string ConvertUtf16ToDwNotation(const std::u16string& units, DwSyntax syntax)
{
    if (syntax == DwSyntax::Masm) {
        return ConvertUtf16ToDwNotation(units);
    }
    // NASM and FASM take MASM's word lines as they are; GNU as's come in its own item style.
    const DwItemStyle style = ItemStyleOfDwSyntax(syntax);
    std::string items(MeasureUtf16DwItems(units.data(), units.size(), 0, style) + kDwWriteSlack, '\0');
    int itemsOnLine = 0;
    items.resize(static_cast<size_t>(WriteUtf16DwItems(units.data(), units.size(), &itemsOnLine, &items[0], style) -
                                     items.data()));
    return MakeDwLabelLines(syntax, kDwPlaceholderLabel) + DwWordKeyword(syntax, false) + items + "0,0\r\n" +
           MakeDwClosingLines(syntax, std::string(), 0);
}
