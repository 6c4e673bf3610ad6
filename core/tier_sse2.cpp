// The SSE2 tier: its line writer writes whole word lines a pair at a time, as long as they hold no
// numeric byte; its scans test 16 bytes or 8 units at a time.
#include "core/tier_sse2.h"

#include "core/tier.h"
#include "core/tier_one_by_one.h"
#include "core/unit_items.h"
#include "core/utf8_text.h"

#if defined(TESSIVAR_X86_VECTORS)

namespace line_writers {
namespace {

WITH_SSE2 uint64_t MarkMask16(const unsigned char* text, int shift, const ItemStyle& style)
{
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(MarkMaybeNumeric(Load16(text), style))))
           << shift;
}

// One word line that may hold marked bytes: each clean quarter of it is stored as one vector of
// four quoted items, each quarter holding a marked byte is written item by item.
WITH_SSE2 char* WriteWordLine(const unsigned char* text, char* out, const ItemStyle& style)
{
    const __m128i quote = Vector(style.quotes);
    const __m128i first = Load16(text);
    const __m128i last = Load16(text + 8);
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(MarkMaybeNumeric(first, style))) |
                           static_cast<unsigned>(_mm_movemask_epi8(MarkMaybeNumeric(last, style))) >> 8 << 16;
    const __m128i thirds[3] = {_mm_unpacklo_epi8(quote, first), _mm_unpackhi_epi8(quote, first),
                               _mm_unpackhi_epi8(quote, last)};
    if (marks == 0) {
        out = StoreQuotedEight(thirds[0], out, style);
        out = StoreQuotedEight(thirds[1], out, style);
        return EndWordLineSse2(StoreQuotedEight(thirds[2], out, style), style);
    }
    const __m128i quarters[6] = {QuotedItemsLow(thirds[0], style), QuotedItemsHigh(thirds[0], style),
                                 QuotedItemsLow(thirds[1], style), QuotedItemsHigh(thirds[1], style),
                                 QuotedItemsLow(thirds[2], style), QuotedItemsHigh(thirds[2], style)};
    for (int quarter = 0; quarter < 6; ++quarter) {
        if ((marks >> (4 * quarter) & 0xF) != 0) {
            out = WriteItemsOneByOne(style.items.data(), text + 4 * quarter, 4, out);
        } else {
            Store16(out, quarters[quarter]);
            out += 16;
        }
    }
    return EndWordLineSse2(out, style);
}

// Two word lines at a time, 48 bytes in three vectors, as long as none of them is marked.
FROM_PLAIN_CODE WITH_SSE2 char* WriteWordLinesSse2(const ItemStyle& style, const unsigned char* text, size_t lines,
                                                   char* out)
{
    for (; lines >= 2; lines -= 2, text += 2 * kDwItemsPerLine) {
        if (AnyMaybeNumeric(text, 3, style)) {
            out = WriteWordLine(text + kDwItemsPerLine, WriteWordLine(text, out, style), style);
            continue;
        }
        out = WriteCleanLinePair(Load16(text), Load16(text + 16), Load16(text + 32), out, style);
    }
    return lines == 1 ? WriteWordLine(text, out, style) : out;
}


char* WriteShortItemsSse2(const ItemStyle& style, const unsigned char* text, size_t length, char* out)
{
    return WriteItemsOneByOne(style.items.data(), text, length, out);
}

bool RunsSse2()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2") != 0;
}

WITH_SSE2 uint64_t Bits(__m128i marks, int shift)
{
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks))) << shift;
}

// Runs are long in most text, so 64 bytes are tested at a time.
FROM_PLAIN_CODE WITH_SSE2 size_t CountPlainRunSse2(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m128i a = MarkPlainBytes(Load16(bytes + i));
        const __m128i b = MarkPlainBytes(Load16(bytes + i + 16));
        const __m128i c = MarkPlainBytes(Load16(bytes + i + 32));
        const __m128i d = MarkPlainBytes(Load16(bytes + i + 48));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))) != 0xFFFF) {
            const uint64_t plain = Bits(a, 0) | Bits(b, 16) | Bits(c, 32) | Bits(d, 48);
            return i + static_cast<size_t>(__builtin_ctzll(~plain));
        }
    }
    return i + CountPlainRunOneByOne(bytes + i, length - i);
}

// The line's 24 bytes with the character's bytes narrowed to one stand-in: the bytes before it,
// the stand-in, then the bytes after the character, moved back by all but one of its bytes.
struct NarrowedLine {
    __m128i low;
    __m128i high;
};

WITH_SSE2 __m128i Narrow(__m128i before, __m128i after, __m128i places, __m128i standIn)
{
    const __m128i isAfter = _mm_cmpgt_epi8(places, standIn);
    const __m128i isStandIn = _mm_cmpeq_epi8(places, standIn);
    const __m128i moved = _mm_or_si128(_mm_and_si128(isAfter, after), _mm_andnot_si128(isAfter, before));
    return _mm_or_si128(_mm_andnot_si128(isStandIn, moved), _mm_and_si128(isStandIn, _mm_set1_epi8(kDwStandIn)));
}

WITH_SSE2 NarrowedLine NarrowLine(const unsigned char* bytes, size_t head, size_t whole)
{
    const __m128i standIn = _mm_set1_epi8(static_cast<char>(head));
    const __m128i lowPlaces = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i highPlaces = _mm_add_epi8(lowPlaces, _mm_set1_epi8(16));
    const unsigned char* shifted = bytes + whole - 1;
    return NarrowedLine{Narrow(Load16(bytes), Load16(shifted), lowPlaces, standIn),
                        Narrow(Load16(bytes + 16), Load16(shifted + 16), highPlaces, standIn)};
}

// The length of the items of the first count bytes of a narrowed line, all of them plain: four
// bytes each, but the numeric characters (the double quote, and the backslash for GNU as), CR and
// LF one byte less, tab two.
WITH_SSE2 size_t MeasurePlainItems(const NarrowedLine& line, size_t count, const ItemStyle& style)
{
    const __m128i otherNumeric = Vector(style.alsoNumeric);
    const __m128i counted = _mm_set1_epi8(static_cast<char>(count));
    const __m128i lowPlaces = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i shortfall = _mm_setzero_si128();
    const __m128i halves[2] = {line.low, line.high};
    for (int half = 0; half < 2; ++half) {
        const __m128i bytes = halves[half];
        const __m128i numeric = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                             _mm_cmpeq_epi8(bytes, otherNumeric));
        const __m128i oneShort = _mm_or_si128(numeric, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(10)),
                                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8(13))));
        const __m128i byteShort = _mm_or_si128(_mm_and_si128(oneShort, _mm_set1_epi8(1)),
                                               _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(9)), _mm_set1_epi8(2)));
        const __m128i places = _mm_add_epi8(lowPlaces, _mm_set1_epi8(static_cast<char>(16 * half)));
        shortfall = _mm_add_epi8(shortfall, _mm_and_si128(byteShort, _mm_cmpgt_epi8(counted, places)));
    }
    const __m128i sums = _mm_sad_epu8(shortfall, _mm_setzero_si128());
    const size_t total = static_cast<size_t>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
    return 4 * count - total;
}

// Moves the items after the stand-in's quoted one (at most 101 bytes) up to follow the digits that
// replace it: all seven vectors are loaded before any is stored, and the count is fixed, as a
// branch on the length would go wrong for every line.
WITH_SSE2 void MoveLineTail(const char* from, char* to)
{
    __m128i tail[7];
    for (int i = 0; i < 7; ++i) {
        tail[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16 * i));
    }
    for (int i = 0; i < 7; ++i) {
        Store16(to + 16 * i, tail[i]);
    }
}

// Packing saturates: a unit above 255 becomes 255 and one of 0x8000 and up becomes 0, both of
// which are not plain, so the bytes are plain exactly where the units are.
WITH_SSE2 __m128i LoadUnits(const char16_t* units)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(units));
}

}  // namespace

// The line around a character, in the usual case: the line is narrowed to 24 bytes with a stand-in
// where the character was and written by the tier's line writer; then the items after the
// stand-in's quoted one move to make room for the character's number. Far cheaper than writing
// the line item by item.
FROM_PLAIN_CODE WITH_SSE2 size_t WriteLineAroundCharacterSse2(WordLinesWriter writeWordLines, const ItemStyle& style,
                                                              const unsigned char* bytes, size_t head, char** out)
{
    char16_t unit = 0;
    const size_t whole = TakeTwoOrThreeByteCharacter(bytes + head, 3, &unit);
    if (whole == 0) {
        return 0;
    }
    const NarrowedLine line = NarrowLine(bytes, head, whole);
    const uint64_t plain = Bits(MarkPlainBytes(line.low), 0) | Bits(MarkPlainBytes(line.high), 16);
    constexpr uint64_t kLine = (uint64_t{1} << kDwItemsPerLine) - 1;
    if (((plain | uint64_t{1} << head) & kLine) != kLine) {
        return 0;
    }
    alignas(16) unsigned char narrowed[32];
    _mm_store_si128(reinterpret_cast<__m128i*>(narrowed), line.low);
    _mm_store_si128(reinterpret_cast<__m128i*>(narrowed + 16), line.high);
    char* const start = *out;
    const char* const end = writeWordLines(style, narrowed, 1, start);
    // The stand-in's item is three bytes, a quote on each side of it, before its comma or the line break.
    const size_t before = MeasurePlainItems(line, head, style);
    const size_t digits = CountDigits(unit);
    const size_t after = static_cast<size_t>(end - start) - before - 3;
    MoveLineTail(start + before + 3, start + before + digits);
    WriteUnitNumber(unit, start + before);
    *out = start + before + digits + after;
    return kDwItemsPerLine - 1 + whole;
}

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

// Sixteen units are stored for every sixteen bytes, ASCII or not: the units of a block never
// outrun its bytes, so the stores stay inside MaxDecodedUnits.
FROM_PLAIN_CODE WITH_SSE2 size_t WidenAsciiSse2(const unsigned char* bytes, size_t length, char16_t* units)
{
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i chunk = Load16(bytes + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i), _mm_unpacklo_epi8(chunk, _mm_setzero_si128()));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(units + i + 8), _mm_unpackhi_epi8(chunk, _mm_setzero_si128()));
        const int high = _mm_movemask_epi8(chunk);
        if (high != 0) {
            return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(high)));
        }
    }
    return i + WidenAsciiOneByOne(bytes + i, length - i, units + i);
}

FROM_PLAIN_CODE WITH_SSE2 size_t FindNonAsciiSse2(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m128i any = _mm_or_si128(_mm_or_si128(Load16(bytes + i), Load16(bytes + i + 16)),
                                         _mm_or_si128(Load16(bytes + i + 32), Load16(bytes + i + 48)));
        if (_mm_movemask_epi8(any) != 0) {
            break;
        }
    }
    return i + FindNonAsciiOneByOne(bytes + i, length - i);
}

namespace {

size_t WriteLineAroundCharacterWithSse2Lines(const ItemStyle& style, const unsigned char* bytes, size_t head,
                                             char** out)
{
    return WriteLineAroundCharacterSse2(WriteWordLinesSse2, style, bytes, head, out);
}

}  // namespace

// Marked bytes are few in text, so after the vector test only they are looked up one by one.
FROM_PLAIN_CODE WITH_SSE2 size_t CountShortfallSse2(const ItemStyle& style, const unsigned char* text,
                                                    size_t length)
{
    size_t shortfall = 0;
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        if (!AnyMaybeNumeric(text + i, 4, style)) {
            continue;
        }
        for (uint64_t marks = MarkMask16(text + i, 0, style) | MarkMask16(text + i + 16, 16, style) |
                              MarkMask16(text + i + 32, 32, style) | MarkMask16(text + i + 48, 48, style);
             marks != 0; marks &= marks - 1) {
            shortfall += 4 - style.items[text[i + static_cast<size_t>(__builtin_ctzll(marks))]].length;
        }
    }
    return shortfall + CountShortfallOneByOne(style.items.data(), text + i, length - i);
}

const LineWriterTier kSse2LineWriter = {
    DwLineWriter::Sse2, RunsSse2,        CountShortfallSse2, WriteShortItemsSse2, WriteWordLinesSse2, CountPlainRunSse2,
    WriteLineAroundCharacterWithSse2Lines, NarrowUnitsSse2,  WidenAsciiSse2,      FindNonAsciiSse2,
};

}  // namespace line_writers

#endif
