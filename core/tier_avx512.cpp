// The AVX-512 tier (with VBMI and VBMI2): its line writer lays out a word line's items by two byte
// permutes from the line's bytes, and a line holding numeric items by putting each item's digits
// in its four-byte slot and compressing the unused bytes away; its plain-run scan and sizing test
// 64 bytes at a time, with masked loads for the bytes at the end. Its other scans are the AVX2
// tier's. Only the 64-bit trees carry it.
#include <cstdint>

#include "core/tier.h"
#include "core/tier_avx2.h"
#include "core/tier_sse2.h"
#include "core/tier_ssse3.h"

#if defined(TESSIVAR_X86_WIDE_VECTORS)

#define AVX512_STEP inline __attribute__((always_inline)) WITH_AVX512

namespace line_writers {
namespace {

// Two word lines are written from one load of their 48 bytes. Each line's items come in two
// parts, items 0-15 (64 bytes) and 16-23 (32 bytes), each laid out in four-byte slots.
constexpr int kParts = 4;

struct alignas(64) PartIndexes {
    // For a two-source permute of the bytes (0-63) and a vector holding a quote and a comma (64, 65).
    unsigned char quoted[kParts][64];
    // For a permute of the bytes' numeric keys: each slot's four bytes take the key of its byte.
    unsigned char keys[kParts][64];
    // Added to a slot's keys: the table of each of its bytes (first digit, second, comma, none).
    unsigned char places[64];
};

constexpr PartIndexes MakePartIndexes()
{
    PartIndexes indexes{};
    for (int part = 0; part < kParts; ++part) {
        const int first = kDwItemsPerLine * (part / 2) + 16 * (part % 2);
        for (int slot = 0; slot < 16; ++slot) {
            const unsigned char byte = static_cast<unsigned char>(first + slot);
            unsigned char* quoted = indexes.quoted[part] + 4 * slot;
            quoted[0] = 64;
            quoted[1] = byte;
            quoted[2] = 64;
            quoted[3] = 65;
            for (int place = 0; place < 4; ++place) {
                indexes.keys[part][4 * slot + place] = byte;
            }
        }
    }
    for (int i = 0; i < 64; ++i) {
        indexes.places[i] = static_cast<unsigned char>(16 * (i % 4));
    }
    return indexes;
}

constexpr PartIndexes kPartIndexes = MakePartIndexes();

AVX512_STEP __m512i Load64(const unsigned char (&bytes)[64])
{
    return _mm512_load_si512(bytes);
}

AVX512_STEP __m512i All(const unsigned char (&bytes)[16])
{
    return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(bytes)));
}

AVX512_STEP __m512i NumericKeys64(__m512i bytes)
{
    return _mm512_add_epi8(bytes, _mm512_and_si512(_mm512_srli_epi16(bytes, 4), _mm512_set1_epi8(15)));
}

struct LineConstants {
    __m512i quoteComma;  // the quote in byte 0, the comma in byte 1
    __m512i keyBytes;
    // Indexed by a key plus 16 times a slot's place: the first digit, the second digit or the
    // comma after a single one, the comma after a second one, and 0 for every byte dropped.
    __m512i digits;
    __m512i places;
    __m512i quoted[kParts];
    __m512i keys[kParts];
};

AVX512_STEP LineConstants ConstantsOf(const ItemStyle& style)
{
    LineConstants constants;
    constants.quoteComma = All(style.quoteCommas);
    constants.keyBytes = All(style.numericKeys.byte);
    const __m128i second = Vector(style.numericKeys.secondDigit);
    const __m128i secondComma = _mm_andnot_si128(_mm_cmpeq_epi8(second, _mm_set1_epi8(',')), _mm_set1_epi8(','));
    __m512i digits = _mm512_setzero_si512();
    digits = _mm512_inserti32x4(digits, Vector(style.numericKeys.firstDigit), 0);
    digits = _mm512_inserti32x4(digits, second, 1);
    constants.digits = _mm512_inserti32x4(digits, secondComma, 2);
    constants.places = Load64(kPartIndexes.places);
    for (int part = 0; part < kParts; ++part) {
        constants.quoted[part] = Load64(kPartIndexes.quoted[part]);
        constants.keys[part] = Load64(kPartIndexes.keys[part]);
    }
    return constants;
}

// A part holding numeric items: every slot is laid out whole, the numeric ones with their digits,
// then the bytes that the items do not take are compressed away and the rest stored exactly.
AVX512_STEP char* WriteMarkedPart(__m512i bytes, __m512i keys, uint64_t numeric, int part, uint64_t partSlots,
                                  const LineConstants& constants, char* out)
{
    const __m512i quoted = _mm512_permutex2var_epi8(bytes, constants.quoted[part], constants.quoteComma);
    const __m512i slotKeys = _mm512_permutexvar_epi8(constants.keys[part], keys);
    // (key & 15) | place
    const __m512i digitIndexes = _mm512_ternarylogic_epi32(slotKeys, _mm512_set1_epi8(15), constants.places, 0xEA);
    const __m512i digits = _mm512_permutexvar_epi8(digitIndexes, constants.digits);
    const uint64_t numericSlots = _pdep_u64(numeric, 0x1111111111111111) * 0xF;
    const __m512i items = _mm512_mask_mov_epi8(quoted, numericSlots, digits);
    const uint64_t kept = (~numericSlots | _mm512_test_epi8_mask(digits, digits)) & partSlots;
    const uint64_t length = static_cast<uint64_t>(_mm_popcnt_u64(kept));
    _mm512_mask_storeu_epi8(out, _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(length)),
                            _mm512_maskz_compress_epi8(kept, items));
    return out + length;
}

// One of the loaded lines (0 or 1), whose numeric bytes are the 24 bits given.
AVX512_STEP char* WriteLoadedLine(__m512i bytes, __m512i keys, uint64_t numeric, int line,
                                  const LineConstants& constants, char* out, const ItemStyle& style)
{
    const int part = 2 * line;
    if (numeric == 0) {
        _mm512_storeu_si512(out, _mm512_permutex2var_epi8(bytes, constants.quoted[part], constants.quoteComma));
        const __m512i last = _mm512_permutex2var_epi8(bytes, constants.quoted[part + 1], constants.quoteComma);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 64), _mm512_castsi512_si256(last));
        return EndWordLineSse2(out + 96, style);
    }
    out = WriteMarkedPart(bytes, keys, numeric & 0xFFFF, part, ~uint64_t{0}, constants, out);
    out = WriteMarkedPart(bytes, keys, numeric >> 16, part + 1, 0xFFFFFFFF, constants, out);
    return EndWordLineSse2(out, style);
}

WITH_AVX512 char* WriteWordLinesAvx512(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    const LineConstants constants = ConstantsOf(style);
    while (lines > 0) {
        const int count = lines >= 2 ? 2 : 1;
        const uint64_t loaded = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(kDwItemsPerLine * count));
        const __m512i bytes = _mm512_maskz_loadu_epi8(loaded, text);
        const __m512i keys = NumericKeys64(bytes);
        const uint64_t numeric =
            _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(constants.keyBytes, keys), bytes) & loaded;
        for (int line = 0; line < count; ++line) {
            const uint64_t lineNumeric = numeric >> (kDwItemsPerLine * line) & 0xFFFFFF;
            out = WriteLoadedLine(bytes, keys, lineNumeric, line, constants, out, style);
        }
        lines -= static_cast<size_t>(count);
        text += kDwItemsPerLine * count;
    }
    return out;
}

// Bytes fewer than four for each numeric item: one for two digits, two for one.
WITH_AVX512 size_t CountShortfallAvx512(const ItemStyle& style, const unsigned char* text, size_t length)
{
    const __m512i keyBytes = All(style.numericKeys.byte);
    const __m512i secondDigits = All(style.numericKeys.secondDigit);
    size_t shortfall = 0;
    for (size_t i = 0; i < length; i += 64) {
        const size_t count = length - i < 64 ? length - i : 64;
        const uint64_t loaded = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(count));
        const __m512i bytes = _mm512_maskz_loadu_epi8(loaded, text + i);
        const __m512i keys = NumericKeys64(bytes);
        const uint64_t numeric = _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(keyBytes, keys), bytes) & loaded;
        const uint64_t oneDigit =
            _mm512_cmpeq_epi8_mask(_mm512_shuffle_epi8(secondDigits, keys), _mm512_set1_epi8(',')) & numeric;
        shortfall += static_cast<size_t>(_mm_popcnt_u64(numeric) + _mm_popcnt_u64(oneDigit));
    }
    return shortfall;
}

// The plain bytes of 64 as bits, marked as the SSSE3 tier marks them.
AVX512_STEP uint64_t PlainBits(__m512i bytes)
{
    const uint64_t printable =
        _mm512_cmpgt_epi8_mask(_mm512_add_epi8(bytes, _mm512_set1_epi8(1)), _mm512_set1_epi8(0x20));
    const __m512i lineControls = _mm512_broadcast_i32x4(_mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0, 0));
    const __m512i controls = _mm512_shuffle_epi8(lineControls, _mm512_adds_epu8(bytes, _mm512_set1_epi8(0x70)));
    return printable | _mm512_test_epi8_mask(controls, controls);
}

WITH_AVX512 size_t CountPlainRunAvx512(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const uint64_t plain = PlainBits(_mm512_loadu_si512(bytes + i));
        if (plain != ~uint64_t{0}) {
            return i + _tzcnt_u64(~plain);
        }
    }
    const uint64_t loaded = _bzhi_u64(~uint64_t{0}, static_cast<unsigned>(length - i));
    return i + _tzcnt_u64(~(PlainBits(_mm512_maskz_loadu_epi8(loaded, bytes + i)) & loaded));
}

size_t WriteLineAroundCharacterWithAvx512Lines(const ItemStyle& style, const unsigned char* bytes, size_t head,
                                               char** out)
{
    return WriteLineAroundCharacterAvx2(WriteWordLinesAvx512, style, bytes, head, out);
}

bool RunsAvx512()
{
    static const bool runs = ProcessorRunsAvx512();
    return runs;
}

}  // namespace

const LineWriterTier kAvx512LineWriter = {
    DwLineWriter::Avx512, RunsAvx512,      CountShortfallAvx512, WriteItemsSsse3, WriteWordLinesAvx512,
    CountPlainRunAvx512,  WriteLineAroundCharacterWithAvx512Lines, NarrowUnitsAvx2, WidenAsciiAvx2,
    FindNonAsciiAvx2,
};

}  // namespace line_writers

#endif
