// The AVX2 tier: its line writer lays out eight items per 32-byte store, four word lines at a
// time; its scans test 32 bytes or 32 units at a time. Only the 64-bit trees carry it.
#include "core/tier_avx2.h"

#include <cstdint>
#include <cstring>

#include "core/tier.h"
#include "core/tier_one_by_one.h"
#include "core/tier_sse2.h"
#include "core/tier_ssse3.h"
#include "core/unit_items.h"
#include "core/utf8_text.h"

#if defined(TESSIVAR_X86_WIDE_VECTORS)

#include <cpuid.h>

#define AVX2_STEP inline __attribute__((always_inline)) WITH_AVX2

namespace line_writers {
namespace {

// The state components that XCR0 names: SSE and AVX registers, then the opmasks and both halves
// of the AVX-512 registers.
constexpr uint64_t kYmmState = 0x6;
constexpr uint64_t kZmmState = 0xE6;

uint64_t SavedState()
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0 || (ecx & bit_OSXSAVE) == 0) {
        return 0;
    }
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return static_cast<uint64_t>(high) << 32 | low;
}

struct Leaf7 {
    unsigned ebx = 0;
    unsigned ecx = 0;
};

Leaf7 ReadLeaf7()
{
    Leaf7 leaf;
    unsigned eax = 0;
    unsigned edx = 0;
    if (__get_cpuid_count(7, 0, &eax, &leaf.ebx, &leaf.ecx, &edx) == 0) {
        return Leaf7{};
    }
    return leaf;
}

bool HasPopcnt()
{
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    return __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_POPCNT) != 0;
}

}  // namespace

bool ProcessorRunsAvx2()
{
    const Leaf7 leaf = ReadLeaf7();
    const bool instructions = (leaf.ebx & bit_AVX2) != 0 && (leaf.ebx & bit_BMI) != 0 && (leaf.ebx & bit_BMI2) != 0;
    return instructions && HasPopcnt() && (SavedState() & kYmmState) == kYmmState;
}

bool ProcessorRunsAvx512()
{
    const Leaf7 leaf = ReadLeaf7();
    const bool instructions = (leaf.ebx & bit_AVX512F) != 0 && (leaf.ebx & bit_AVX512BW) != 0 &&
                              (leaf.ebx & bit_AVX512VL) != 0 && (leaf.ecx & bit_AVX512VBMI) != 0 &&
                              (leaf.ecx & bit_AVX512VBMI2) != 0;
    return instructions && ProcessorRunsAvx2() && (SavedState() & kZmmState) == kZmmState;
}

namespace {

AVX2_STEP __m256i Load32(const unsigned char* bytes)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
}

AVX2_STEP void Store32(char* out, __m256i bytes)
{
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), bytes);
}

AVX2_STEP __m256i Both(const unsigned char (&bytes)[16])
{
    return _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

// A byte below 32, the double quote or the style's other numeric byte (tier_sse2.h).
AVX2_STEP __m256i MarkMaybeNumeric32(__m256i bytes, __m256i alsoNumeric)
{
    const __m256i flipped = _mm256_xor_si256(bytes, _mm256_set1_epi8(2));
    const __m256i atMost32 = _mm256_cmpeq_epi8(_mm256_min_epu8(flipped, _mm256_set1_epi8(32)), flipped);
    return _mm256_or_si256(atMost32, _mm256_cmpeq_epi8(bytes, alsoNumeric));
}

AVX2_STEP uint32_t MaybeNumericBits(__m256i bytes, __m256i alsoNumeric)
{
    return static_cast<uint32_t>(_mm256_movemask_epi8(MarkMaybeNumeric32(bytes, alsoNumeric)));
}

// The in-lane unpacks below take the low and high halves of each 128-bit lane; dealing the input's
// 4-byte pieces out as 0 2 4 6 | 1 3 5 7 first leaves items 0-7, 8-15, 16-23 and 24-31 each in one
// vector, in order.
AVX2_STEP __m256i Deal(__m256i bytes)
{
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7));
}

// One line's 24 bytes without reading past them: bytes 0-15 and 8-23 side by side, dealt as Deal
// deals the first 24 of 32.
AVX2_STEP __m256i DealLine(const unsigned char* text)
{
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(text)), Load16(text + 8), 1);
    return _mm256_permutevar8x32_epi32(both, _mm256_setr_epi32(0, 2, 6, 0, 1, 3, 7, 0));
}

// The line's marks from the same two loads: bits 0-15 the first, bits 24-31 the last 8 bytes.
AVX2_STEP uint32_t LineMaybeNumericBits(const unsigned char* text, __m256i alsoNumeric)
{
    const __m256i both = _mm256_inserti128_si256(_mm256_castsi128_si256(Load16(text)), Load16(text + 8), 1);
    const uint32_t bits = MaybeNumericBits(both, alsoNumeric);
    return (bits & 0xFFFF) | (bits >> 24 << 16);
}

struct ItemConstants {
    __m256i quotes;
    __m256i quoteCommas;
    __m256i alsoNumeric;
    __m128i lineBreak;
    size_t lineBreakLength;
    const DwItem* items;
};

AVX2_STEP ItemConstants ConstantsOf(const ItemStyle& style)
{
    return ItemConstants{Both(style.quotes),    Both(style.quoteCommas),    Both(style.alsoNumeric),
                         Vector(style.lineBreak), style.lineBreakLength, style.items.data()};
}

// The 24th item's comma gives way to the line break, stored whole with its padding.
AVX2_STEP char* EndLine(char* out, const ItemConstants& constants)
{
    Store16(out - 1, constants.lineBreak);
    return out - 1 + constants.lineBreakLength;
}

// Quoted items with their commas, eight to a vector, of up to 32 dealt bytes.
AVX2_STEP void SpreadQuoted(__m256i dealt, const ItemConstants& constants, __m256i* groups, int count)
{
    const __m256i low = _mm256_unpacklo_epi8(constants.quotes, dealt);
    const __m256i high = _mm256_unpackhi_epi8(constants.quotes, dealt);
    groups[0] = _mm256_unpacklo_epi16(low, constants.quoteCommas);
    groups[1] = _mm256_unpackhi_epi16(low, constants.quoteCommas);
    groups[2] = _mm256_unpacklo_epi16(high, constants.quoteCommas);
    if (count == 4) {
        groups[3] = _mm256_unpackhi_epi16(high, constants.quoteCommas);
    }
}

// How far a line's stores may reach: no further than its line break's store, as the last line
// that a call writes, whose room may end there; or into the next line, whose items then overwrite
// what was stored there.
enum class Reach { Exact, IntoNextLine };

// The quoted items from first up to end, a vector at a time: 32 bytes into the next line, 16
// otherwise, so that the last store reaches at most 12 bytes past them, which the line break's
// store covers. The empty asm keeps the compiler from making the loop a call to memcpy, which
// costs more than these few copies.
template <Reach kReach>
AVX2_STEP void CopyQuoted(const char* quoted, unsigned first, unsigned end, char* out)
{
    const char* from = quoted + 4 * first;
    const char* const until = quoted + 4 * end;
    for (; from < until; from += kReach == Reach::Exact ? 16 : 32, out += kReach == Reach::Exact ? 16 : 32) {
        __asm__("" : "+r"(from));
        if (kReach == Reach::Exact) {
            Store16(out, _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
        } else {
            Store32(out, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from)));
        }
    }
}

// A word line from its three groups of eight items. Without a marked byte the groups are the
// line; otherwise each marked byte's item is written from the table and each run of unmarked ones
// copied from the groups kept on the stack. Into the next line, the groups are stored first all
// the same, which puts the items before the first marked byte in place.
template <Reach kReach>
AVX2_STEP char* WriteLine(const __m256i* groups, uint32_t marks, const unsigned char* text, char* out,
                          const ItemConstants& constants)
{
    if (marks == 0 || kReach == Reach::IntoNextLine) {
        Store32(out, groups[0]);
        Store32(out + 32, groups[1]);
        Store32(out + 64, groups[2]);
    }
    if (marks == 0) {
        return EndLine(out + 96, constants);
    }
    char quoted[4 * kDwItemsPerLine + 32];
    Store32(quoted, groups[0]);
    Store32(quoted + 32, groups[1]);
    Store32(quoted + 64, groups[2]);
    unsigned item = kReach == Reach::Exact ? 0 : _tzcnt_u32(marks);
    out += 4 * item;
    for (; marks != 0; marks &= marks - 1) {
        const unsigned marked = _tzcnt_u32(marks);
        CopyQuoted<kReach>(quoted, item, marked, out);
        out += 4 * (marked - item);
        const DwItem& numeric = constants.items[text[marked]];
        std::memcpy(out, numeric.text, 4);
        out += numeric.length;
        item = marked + 1;
    }
    CopyQuoted<kReach>(quoted, item, kDwItemsPerLine, out);
    return EndLine(out + 4 * (kDwItemsPerLine - item), constants);
}

// Four lines without a marked byte, laid out as the bytes are loaded: each vector of 32 gives four
// groups, stored before the next vector's are made, so that they stay in registers.
AVX2_STEP char* WriteCleanFourLines(__m256i a, __m256i b, __m256i c, char* out, const ItemConstants& constants)
{
    __m256i groups[4];
    SpreadQuoted(Deal(a), constants, groups, 4);
    Store32(out, groups[0]);
    Store32(out + 32, groups[1]);
    Store32(out + 64, groups[2]);
    out = EndLine(out + 96, constants);
    Store32(out, groups[3]);
    SpreadQuoted(Deal(b), constants, groups, 4);
    Store32(out + 32, groups[0]);
    Store32(out + 64, groups[1]);
    out = EndLine(out + 96, constants);
    Store32(out, groups[2]);
    Store32(out + 32, groups[3]);
    SpreadQuoted(Deal(c), constants, groups, 4);
    Store32(out + 64, groups[0]);
    out = EndLine(out + 96, constants);
    Store32(out, groups[1]);
    Store32(out + 32, groups[2]);
    Store32(out + 64, groups[3]);
    return EndLine(out + 96, constants);
}

// One line, whose marks are given, from its own two loads.
template <Reach kReach>
AVX2_STEP char* WriteOneLine(const unsigned char* text, uint32_t marks, char* out, const ItemConstants& constants)
{
    __m256i groups[3];
    SpreadQuoted(DealLine(text), constants, groups, 3);
    return WriteLine<kReach>(groups, marks, text, out, constants);
}

// Four lines, 96 bytes, from three loads when none of their bytes is marked; line by line with the
// marks of each otherwise.
template <Reach kLastReach>
AVX2_STEP char* WriteFourLines(const unsigned char* text, char* out, const ItemConstants& constants)
{
    const __m256i a = Load32(text);
    const __m256i b = Load32(text + 32);
    const __m256i c = Load32(text + 64);
    const uint64_t low = MaybeNumericBits(a, constants.alsoNumeric) |
                         static_cast<uint64_t>(MaybeNumericBits(b, constants.alsoNumeric)) << 32;
    const uint64_t high = MaybeNumericBits(c, constants.alsoNumeric);
    if ((low | high) == 0) {
        return WriteCleanFourLines(a, b, c, out, constants);
    }
    constexpr uint64_t kLine = 0xFFFFFF;
    constexpr Reach kInto = Reach::IntoNextLine;
    out = WriteOneLine<kInto>(text, static_cast<uint32_t>(low & kLine), out, constants);
    out = WriteOneLine<kInto>(text + 24, static_cast<uint32_t>(low >> 24 & kLine), out, constants);
    out = WriteOneLine<kInto>(text + 48, static_cast<uint32_t>((low >> 48 | high << 16) & kLine), out, constants);
    return WriteOneLine<kLastReach>(text + 72, static_cast<uint32_t>(high >> 8), out, constants);
}

// Only the last line is written exactly into its room; every other may reach into the next.
WITH_AVX2 char* WriteWordLinesAvx2(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    const ItemConstants constants = ConstantsOf(style);
    for (; lines > 4; lines -= 4, text += 4 * kDwItemsPerLine) {
        out = WriteFourLines<Reach::IntoNextLine>(text, out, constants);
    }
    if (lines == 4) {
        return WriteFourLines<Reach::Exact>(text, out, constants);
    }
    for (; lines > 1; --lines, text += kDwItemsPerLine) {
        out = WriteOneLine<Reach::IntoNextLine>(text, LineMaybeNumericBits(text, constants.alsoNumeric), out,
                                                constants);
    }
    if (lines == 1) {
        out = WriteOneLine<Reach::Exact>(text, LineMaybeNumericBits(text, constants.alsoNumeric), out, constants);
    }
    return out;
}

// 0xFF in each plain byte (plain_items.h), as the SSSE3 tier marks them.
AVX2_STEP __m256i MarkPlainBytesAvx2(__m256i bytes)
{
    const __m256i printable = _mm256_cmpgt_epi8(_mm256_add_epi8(bytes, _mm256_set1_epi8(1)), _mm256_set1_epi8(0x20));
    const __m256i lineControls =
        _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0, 0);
    return _mm256_or_si256(printable,
                           _mm256_shuffle_epi8(lineControls, _mm256_adds_epu8(bytes, _mm256_set1_epi8(0x70))));
}

AVX2_STEP uint64_t Bits64(__m256i low, __m256i high)
{
    return static_cast<uint32_t>(_mm256_movemask_epi8(low)) |
           static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(high))) << 32;
}

WITH_AVX2 size_t CountPlainRunAvx2(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m256i a = MarkPlainBytesAvx2(Load32(bytes + i));
        const __m256i b = MarkPlainBytesAvx2(Load32(bytes + i + 32));
        if (_mm256_movemask_epi8(_mm256_and_si256(a, b)) != -1) {
            return i + static_cast<size_t>(_tzcnt_u64(~Bits64(a, b)));
        }
    }
    return i + CountPlainRunOneByOne(bytes + i, length - i);
}

// Numeric bytes found by their keys (dw_item_tables.h), as the SSSE3 tier finds them.
AVX2_STEP __m256i NumericKeys32(__m256i bytes)
{
    return _mm256_add_epi8(bytes, _mm256_and_si256(_mm256_srli_epi16(bytes, 4), _mm256_set1_epi8(15)));
}

// Marked bytes are few in text: a block of 128 is counted exactly only when it holds one.
WITH_AVX2 size_t CountShortfallAvx2(const ItemStyle& style, const unsigned char* text, size_t length)
{
    const __m256i alsoNumeric = Both(style.alsoNumeric);
    const __m256i keyBytes = Both(style.numericKeys.byte);
    const __m256i keyShortfalls = Both(style.numericKeys.shortfall);
    __m256i total = _mm256_setzero_si256();
    size_t i = 0;
    for (; i + 128 <= length; i += 128) {
        __m256i marks = _mm256_setzero_si256();
        for (size_t at = 0; at < 128; at += 32) {
            marks = _mm256_or_si256(marks, MarkMaybeNumeric32(Load32(text + i + at), alsoNumeric));
        }
        if (_mm256_testz_si256(marks, marks) != 0) {
            continue;
        }
        __m256i sum = _mm256_setzero_si256();  // at most 2 a byte, 8 a lane over the block
        for (size_t at = 0; at < 128; at += 32) {
            const __m256i bytes = Load32(text + i + at);
            const __m256i keys = NumericKeys32(bytes);
            const __m256i numeric = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(keyBytes, keys), bytes);
            sum = _mm256_add_epi8(sum, _mm256_and_si256(numeric, _mm256_shuffle_epi8(keyShortfalls, keys)));
        }
        total = _mm256_add_epi64(total, _mm256_sad_epu8(sum, _mm256_setzero_si256()));
    }
    const __m128i halves = _mm_add_epi64(_mm256_castsi256_si128(total), _mm256_extracti128_si256(total, 1));
    const uint64_t counted = static_cast<uint64_t>(_mm_cvtsi128_si64(halves)) +
                             static_cast<uint64_t>(_mm_extract_epi64(halves, 1));
    return static_cast<size_t>(counted) + CountShortfallSse2(style, text + i, length - i);
}

bool RunsAvx2()
{
    static const bool runs = ProcessorRunsAvx2();
    return runs;
}

}  // namespace

// Units are narrowed as the SSE2 tier narrows them, 32 at a time; packing works within 128-bit
// lanes, so the packed quarters are put back in order.
WITH_AVX2 size_t NarrowUnitsAvx2(const char16_t* units, size_t count, char* bytes, char16_t* others)
{
    size_t otherCount = 0;
    size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(units + i + 16));
        const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(first, second), 0xD8);
        const __m256i plain = MarkPlainBytesAvx2(packed);
        Store32(bytes + i, _mm256_blendv_epi8(_mm256_set1_epi8(kDwStandIn), packed, plain));
        for (uint32_t rest = ~static_cast<uint32_t>(_mm256_movemask_epi8(plain)); rest != 0; rest &= rest - 1) {
            others[otherCount++] = units[i + _tzcnt_u32(rest)];
        }
    }
    return otherCount + NarrowUnitsSse2(units + i, count - i, bytes + i, others + otherCount);
}

// Thirty-two units are stored for every 32 bytes, ASCII or not, within the units of the bytes.
WITH_AVX2 size_t WidenAsciiAvx2(const unsigned char* bytes, size_t length, char16_t* units)
{
    size_t i = 0;
    for (; i + 32 <= length; i += 32) {
        const __m256i chunk = Load32(bytes + i);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + i), _mm256_cvtepu8_epi16(_mm256_castsi256_si128(chunk)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(units + i + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(chunk, 1)));
        const uint32_t high = static_cast<uint32_t>(_mm256_movemask_epi8(chunk));
        if (high != 0) {
            return i + _tzcnt_u32(high);
        }
    }
    return i + WidenAsciiSse2(bytes + i, length - i, units + i);
}

WITH_AVX2 size_t FindNonAsciiAvx2(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    for (; i + 128 <= length; i += 128) {
        const __m256i any = _mm256_or_si256(_mm256_or_si256(Load32(bytes + i), Load32(bytes + i + 32)),
                                            _mm256_or_si256(Load32(bytes + i + 64), Load32(bytes + i + 96)));
        if (_mm256_movemask_epi8(any) != 0) {
            break;
        }
    }
    return i + FindNonAsciiSse2(bytes + i, length - i);
}

namespace {

struct DigitPairs {
    char pair[100][2];
};

constexpr DigitPairs MakeDigitPairs()
{
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.pair[i][0] = static_cast<char>('0' + i / 10);
        pairs.pair[i][1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}

constexpr DigitPairs kDigitPairs = MakeDigitPairs();

// The digits of a unit from 0x80 on, three to five, two at a time.
void WriteDigits(unsigned value, size_t digits, char* out)
{
    char* const end = out + digits;
    std::memcpy(end - 2, kDigitPairs.pair[value % 100], 2);
    value /= 100;
    if (digits == 3) {
        end[-3] = static_cast<char>('0' + value);
        return;
    }
    std::memcpy(end - 4, kDigitPairs.pair[value % 100], 2);
    if (digits == 5) {
        out[0] = static_cast<char>('0' + value / 100);
    }
}

// The bytes fewer than four of the items of the first count bytes of a narrowed line, all of them
// plain: one for the numeric characters (the double quote, the style's other one), CR and LF, two
// for tab.
WITH_AVX2 size_t MeasureShortfall(__m256i line, size_t count, const ItemStyle& style)
{
    const uint32_t counted = _bzhi_u32(0xFFFFFFFF, static_cast<unsigned>(count));
    const __m256i oneShort =
        _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(line, _mm256_set1_epi8('"')),
                                        _mm256_cmpeq_epi8(line, Both(style.alsoNumeric))),
                        _mm256_or_si256(_mm256_cmpeq_epi8(line, _mm256_set1_epi8(10)),
                                        _mm256_cmpeq_epi8(line, _mm256_set1_epi8(13))));
    const uint32_t oneShortBits = static_cast<uint32_t>(_mm256_movemask_epi8(oneShort)) & counted;
    const uint32_t tabBits =
        static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(line, _mm256_set1_epi8(9)))) & counted;
    return static_cast<size_t>(_mm_popcnt_u32(oneShortBits)) + 2 * static_cast<size_t>(_mm_popcnt_u32(tabBits));
}

}  // namespace

// The line around a character as the SSE2 tier writes it (tier_sse2.cpp), with the line's 32
// bytes in one vector: the line narrowed to a stand-in where the character was and written, then
// the items after the stand-in's moved to make room for its number. A line of quoted items only,
// as most are, is laid out here; any other by the tier's line writer.
WITH_AVX2 size_t WriteLineAroundCharacterAvx2(WideWordLinesWriter writeWordLines, const ItemStyle& style,
                                              const unsigned char* bytes, size_t head, char** out)
{
    char16_t unit = 0;
    const size_t whole = TakeTwoOrThreeByteCharacter(bytes + head, 3, &unit);
    if (whole == 0) {
        return 0;
    }
    const __m256i places = _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                            21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    const __m256i standIn = _mm256_set1_epi8(static_cast<char>(head));
    const __m256i moved =
        _mm256_blendv_epi8(Load32(bytes), Load32(bytes + whole - 1), _mm256_cmpgt_epi8(places, standIn));
    const __m256i line =
        _mm256_blendv_epi8(moved, _mm256_set1_epi8(kDwStandIn), _mm256_cmpeq_epi8(places, standIn));
    const uint32_t plain = static_cast<uint32_t>(_mm256_movemask_epi8(MarkPlainBytesAvx2(line)));
    constexpr uint32_t kLine = (uint32_t{1} << kDwItemsPerLine) - 1;
    if (((plain | uint32_t{1} << head) & kLine) != kLine) {
        return 0;
    }
    char* const start = *out;
    const ItemConstants constants = ConstantsOf(style);
    const char* end = nullptr;
    size_t itemsBefore = 4 * head;
    if ((MaybeNumericBits(line, constants.alsoNumeric) & kLine) == 0) {
        __m256i groups[3];
        SpreadQuoted(_mm256_permutevar8x32_epi32(line, _mm256_setr_epi32(0, 2, 4, 0, 1, 3, 5, 0)), constants, groups,
                     3);
        end = WriteLine<Reach::Exact>(groups, 0, nullptr, start, constants);
    } else {
        unsigned char narrowed[32];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(narrowed), line);
        end = writeWordLines(style, narrowed, 1, start);
        itemsBefore -= MeasureShortfall(line, head, style);
    }
    // The stand-in's item is three bytes, a quote on each side of it, before its comma or the line
    // break.
    const size_t digits = CountDigits(unit);
    const size_t after = static_cast<size_t>(end - start) - itemsBefore - 3;
    // At most 101 bytes follow the stand-in's quoted item: 112 are moved, all loaded before any
    // is stored.
    const char* const from = start + itemsBefore + 3;
    const __m256i tail0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    const __m256i tail1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 32));
    const __m256i tail2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + 64));
    const __m128i tail3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 96));
    char* const to = start + itemsBefore + digits;
    Store32(to, tail0);
    Store32(to + 32, tail1);
    Store32(to + 64, tail2);
    Store16(to + 96, tail3);
    WriteDigits(unit, digits, start + itemsBefore);
    *out = to + after;
    return kDwItemsPerLine - 1 + whole;
}

namespace {

size_t WriteLineAroundCharacterWithAvx2Lines(const ItemStyle& style, const unsigned char* bytes, size_t head,
                                             char** out)
{
    return WriteLineAroundCharacterAvx2(WriteWordLinesAvx2, style, bytes, head, out);
}

}  // namespace

const LineWriterTier kAvx2LineWriter = {
    DwLineWriter::Avx2, RunsAvx2,        CountShortfallAvx2, WriteItemsSsse3, WriteWordLinesAvx2, CountPlainRunAvx2,
    WriteLineAroundCharacterWithAvx2Lines, NarrowUnitsAvx2,  WidenAsciiAvx2,  FindNonAsciiAvx2,
};

}  // namespace line_writers

#endif
