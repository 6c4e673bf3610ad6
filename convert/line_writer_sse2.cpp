// The SSE2 line writer: whole word lines a pair at a time, as long as they hold no numeric byte.
#include "convert/line_writer_tier.h"

#include "convert/sse2_items.h"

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

const LineWriterTier kSse2LineWriter = {DwLineWriter::Sse2, RunsSse2, CountShortfallSse2, WriteShortItemsSse2,
                                        WriteWordLinesSse2};

}  // namespace line_writers

#endif
