// The SSSE3 tier: its line writer lays each group of four bytes out as items by one shuffle, its
// plain-run scan marks plain bytes in fewer steps; its other scans are the SSE2 tier's.
#include "core/tier_ssse3.h"

#include "core/tier.h"
#include "core/tier_one_by_one.h"
#include "core/tier_sse2.h"

#if defined(TESSIVAR_X86_VECTORS)

namespace line_writers {
namespace {

// Lines holding numeric items, without a branch per item: each group of four input bytes is
// spread into a 16-byte source (the four bytes, their first digits, their second digits, a quote
// and a comma), and one shuffle chosen by the group's pattern of item lengths lays the items out.
// A pattern holds two bits per item: bit 0 numeric, bit 1 a single digit.

// Where each byte of a group's source sits.
constexpr unsigned char kFromByte = 0;
constexpr unsigned char kFromFirstDigit = 4;
constexpr unsigned char kFromSecondDigit = 8;
constexpr unsigned char kFromQuote = 12;
constexpr unsigned char kFromComma = 13;

struct alignas(16) GroupShuffle {
    unsigned char from[16];
};

struct GroupLayouts {
    GroupShuffle shuffle[256];
    unsigned char length[256];
};

constexpr GroupLayouts MakeGroupLayouts()
{
    GroupLayouts layouts{};
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        unsigned char* from = layouts.shuffle[pattern].from;
        unsigned at = 0;
        for (unsigned item = 0; item < 4; ++item) {
            const unsigned bits = pattern >> (2 * item) & 3;
            const unsigned char i = static_cast<unsigned char>(item);
            if (bits == 3) {
                from[at++] = kFromFirstDigit + i;
            } else if (bits == 1) {
                from[at++] = kFromFirstDigit + i;
                from[at++] = kFromSecondDigit + i;
            } else {
                from[at++] = kFromQuote;
                from[at++] = kFromByte + i;
                from[at++] = kFromQuote;
            }
            from[at++] = kFromComma;
        }
        layouts.length[pattern] = static_cast<unsigned char>(at);
        for (; at < 16; ++at) {
            from[at] = 0x80;
        }
    }
    return layouts;
}

constexpr GroupLayouts kGroupLayouts = MakeGroupLayouts();

struct GroupSources {
    __m128i source[4];
    unsigned patterns[2];  // eight bits a group
};

// A shuffle reads only the low four bits of an index, or gives 0 when its top bit is set. Every
// numeric byte is below 0x79, so its index keeps the top bit clear; the lookup of any other byte
// may give anything but that byte itself.
WITH_SSSE3 __m128i NumericKeys(__m128i bytes)
{
    return _mm_add_epi8(bytes, _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(15)));
}

WITH_SSSE3 __m128i MarkNumeric(__m128i bytes, __m128i keys, const ItemStyle& style)
{
    return _mm_cmpeq_epi8(_mm_shuffle_epi8(Vector(style.numericKeys.byte), keys), bytes);
}

// Sizing, like the line writer below, decides per block rather than per vector: a block right
// after one that held numeric bytes is counted without looking first, any other only when marked.
FROM_PLAIN_CODE WITH_SSSE3 size_t CountShortfallSsse3(const ItemStyle& style, const unsigned char* text,
                                                      size_t length)
{
    constexpr size_t kBlock = 256;
    __m128i total = _mm_setzero_si128();
    bool lastBlockNumeric = false;
    size_t i = 0;
    for (; i + kBlock <= length; i += kBlock) {
        if (!lastBlockNumeric && !AnyMaybeNumeric(text + i, kBlock / 16, style)) {
            continue;
        }
        __m128i sum = _mm_setzero_si128();  // at most 2 a byte, 32 a lane over the block
        for (size_t at = 0; at < kBlock; at += 16) {
            const __m128i bytes = Load16(text + i + at);
            const __m128i keys = NumericKeys(bytes);
            sum = _mm_add_epi8(sum, _mm_and_si128(MarkNumeric(bytes, keys, style),
                                                  _mm_shuffle_epi8(Vector(style.numericKeys.shortfall), keys)));
        }
        lastBlockNumeric = _mm_movemask_epi8(_mm_cmpeq_epi8(sum, _mm_setzero_si128())) != 0xFFFF;
        total = _mm_add_epi64(total, _mm_sad_epu8(sum, _mm_setzero_si128()));
    }
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), total);
    return static_cast<size_t>(halves[0] + halves[1]) + CountShortfallSse2(style, text + i, length - i);
}

WITH_SSSE3 GroupSources SpreadGroups(__m128i bytes, const ItemStyle& style)
{
    const __m128i keys = NumericKeys(bytes);
    const __m128i numeric = MarkNumeric(bytes, keys, style);
    const __m128i first = _mm_shuffle_epi8(Vector(style.numericKeys.firstDigit), keys);
    const __m128i second = _mm_shuffle_epi8(Vector(style.numericKeys.secondDigit), keys);
    const __m128i oneDigit = _mm_and_si128(numeric, _mm_cmpeq_epi8(second, _mm_set1_epi8(',')));
    GroupSources groups;
    groups.patterns[0] = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpacklo_epi8(numeric, oneDigit)));
    groups.patterns[1] = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpackhi_epi8(numeric, oneDigit)));
    const __m128i bytesAndFirstLow = _mm_unpacklo_epi32(bytes, first);
    const __m128i bytesAndFirstHigh = _mm_unpackhi_epi32(bytes, first);
    const __m128i secondAndMarksLow = _mm_unpacklo_epi32(second, Vector(style.quoteCommas));
    const __m128i secondAndMarksHigh = _mm_unpackhi_epi32(second, Vector(style.quoteCommas));
    groups.source[0] = _mm_unpacklo_epi64(bytesAndFirstLow, secondAndMarksLow);
    groups.source[1] = _mm_unpackhi_epi64(bytesAndFirstLow, secondAndMarksLow);
    groups.source[2] = _mm_unpacklo_epi64(bytesAndFirstHigh, secondAndMarksHigh);
    groups.source[3] = _mm_unpackhi_epi64(bytesAndFirstHigh, secondAndMarksHigh);
    return groups;
}

// Stores 16 bytes, of which the group's items are the first 8 to 16.
WITH_SSSE3 char* WriteGroup(const GroupSources& groups, int group, char* out)
{
    const unsigned pattern = groups.patterns[group / 2] >> (8 * (group % 2)) & 0xFF;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupLayouts.shuffle[pattern].from));
    Store16(out, _mm_shuffle_epi8(groups.source[group], shuffle));
    return out + kGroupLayouts.length[pattern];
}

WITH_SSSE3 char* WriteGroups(const GroupSources& groups, int first, int count, char* out)
{
    for (int group = first; group < first + count; ++group) {
        out = WriteGroup(groups, group, out);
    }
    return out;
}

WITH_SSSE3 char* WriteWordLineSsse3(const unsigned char* text, char* out, const ItemStyle& style)
{
    out = WriteGroups(SpreadGroups(Load16(text), style), 0, 4, out);
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + 16));
    return EndWordLineSse2(WriteGroups(SpreadGroups(last, style), 0, 2, out), style);
}

// Inlined into the line loops: a call for each pair costs more than the set-up it would share.
__attribute__((always_inline)) inline WITH_SSSE3 char* WriteMarkedLinePair(const unsigned char* text, char* out,
                                                                           const ItemStyle& style)
{
    out = WriteGroups(SpreadGroups(Load16(text), style), 0, 4, out);
    const GroupSources middle = SpreadGroups(Load16(text + 16), style);
    out = EndWordLineSse2(WriteGroups(middle, 0, 2, out), style);
    out = WriteGroups(middle, 2, 2, out);
    return EndWordLineSse2(WriteGroups(SpreadGroups(Load16(text + 32), style), 0, 4, out), style);
}

// Whether a block of lines takes the clean or the marked way is decided once for the block: a
// choice per pair of lines is as good as a coin toss on text with line ends, and a mispredicted
// branch costs more than the marked way spends on the clean lines it takes along. A block right
// after one that held numeric bytes takes the marked way without looking.
constexpr size_t kBlockPairs = 4;

// Fewer lines than a block: pairs, then a line alone. Apart from the block loop, so that the many
// calls for a line or two (the lines around a character outside ASCII) skip its set-up.
WITH_SSSE3 char* WriteFewWordLinesSsse3(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    for (; lines >= 2; lines -= 2, text += 2 * kDwItemsPerLine) {
        out = WriteMarkedLinePair(text, out, style);
    }
    return lines == 1 ? WriteWordLineSsse3(text, out, style) : out;
}

WITH_SSSE3 char* WriteWordLineBlocksSsse3(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    constexpr size_t kPairBytes = 2 * kDwItemsPerLine;
    // Quoted items and line breaks only: the block held no numeric byte.
    const ptrdiff_t cleanBlockLength =
        static_cast<ptrdiff_t>(2 * kBlockPairs) * (4 * kDwItemsPerLine - 1 + style.lineBreakLength);
    bool lastBlockNumeric = false;
    for (; lines >= 2 * kBlockPairs; lines -= 2 * kBlockPairs) {
        if (lastBlockNumeric || AnyMaybeNumeric(text, kBlockPairs * kPairBytes / 16, style)) {
            const char* const blockStart = out;
            for (size_t pair = 0; pair < kBlockPairs; ++pair, text += kPairBytes) {
                out = WriteMarkedLinePair(text, out, style);
            }
            lastBlockNumeric = out - blockStart != cleanBlockLength;
        } else {
            for (size_t pair = 0; pair < kBlockPairs; ++pair, text += kPairBytes) {
                out = WriteCleanLinePair(Load16(text), Load16(text + 16), Load16(text + 32), out, style);
            }
        }
    }
    return WriteFewWordLinesSsse3(style, text, lines, out);
}

FROM_PLAIN_CODE WITH_SSSE3 char* WriteWordLinesSsse3(const ItemStyle& style, const unsigned char* text, size_t lines,
                                                     char* out)
{
    if (lines < 2 * kBlockPairs) {
        return WriteFewWordLinesSsse3(style, text, lines, out);
    }
    return WriteWordLineBlocksSsse3(style, text, lines, out);
}

}  // namespace

// Items that do not fill a word line, four at a time: text that arrives in short runs (UTF-16
// text between its characters outside ASCII) spends much of its time here. Loads never reach past
// the run's end.
FROM_PLAIN_CODE WITH_SSSE3 char* WriteItemsSsse3(const ItemStyle& style, const unsigned char* text, size_t length,
                                                 char* out)
{
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        out = WriteGroups(SpreadGroups(Load16(text + i), style), 0, 4, out);
    }
    if (i + 8 <= length) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
        out = WriteGroups(SpreadGroups(eight, style), 0, 2, out);
        i += 8;
    }
    if (i + 4 <= length) {
        int four;
        std::memcpy(&four, text + i, 4);
        out = WriteGroup(SpreadGroups(_mm_cvtsi32_si128(four), style), 0, out);
        i += 4;
    }
    return WriteItemsOneByOne(style.items.data(), text + i, length - i, out);
}

namespace {

bool RunsSsse3()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3") != 0;
}

WITH_SSE2 uint64_t Bits(__m128i marks, int shift)
{
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(marks))) << shift;
}

// 0xFF in each plain byte, in five operations: adding one takes the bytes from 0x20 to 0x7E, and
// only those, to signed values above 0x20; a shuffle picks out tab, LF and CR, which alone of the
// bytes below 16 stay within the table's first half when 0x70 is added.
WITH_SSSE3 __m128i MarkPlainBytesSsse3(__m128i bytes)
{
    const __m128i printable = _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
    const __m128i lineControls = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0, 0);
    return _mm_or_si128(printable, _mm_shuffle_epi8(lineControls, _mm_adds_epu8(bytes, _mm_set1_epi8(0x70))));
}

// Runs are long in most text, so 64 bytes are tested at a time.
FROM_PLAIN_CODE WITH_SSSE3 size_t CountPlainRunSsse3(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m128i a = MarkPlainBytesSsse3(Load16(bytes + i));
        const __m128i b = MarkPlainBytesSsse3(Load16(bytes + i + 16));
        const __m128i c = MarkPlainBytesSsse3(Load16(bytes + i + 32));
        const __m128i d = MarkPlainBytesSsse3(Load16(bytes + i + 48));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))) != 0xFFFF) {
            const uint64_t plain = Bits(a, 0) | Bits(b, 16) | Bits(c, 32) | Bits(d, 48);
            return i + static_cast<size_t>(__builtin_ctzll(~plain));
        }
    }
    return i + CountPlainRunOneByOne(bytes + i, length - i);
}

// The SSE2 tier's way, with this tier's line writer.
size_t WriteLineAroundCharacterWithSsse3Lines(const ItemStyle& style, const unsigned char* bytes, size_t head,
                                              char** out)
{
    return WriteLineAroundCharacterSse2(WriteWordLinesSsse3, style, bytes, head, out);
}

}  // namespace

const LineWriterTier kSsse3LineWriter = {
    DwLineWriter::Ssse3, RunsSsse3,       CountShortfallSsse3, WriteItemsSsse3, WriteWordLinesSsse3, CountPlainRunSsse3,
    WriteLineAroundCharacterWithSsse3Lines, NarrowUnitsSse2,  WidenAsciiSse2,  FindNonAsciiSse2,
};

}  // namespace line_writers

#endif
