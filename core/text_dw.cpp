#include "core/text_dw.h"

#include <cstdint>
#include <cstring>

#include "core/dw_notation.h"
#include "core/plain_items.h"
#include "core/unit_items.h"
#include "core/utf16_dw.h"

namespace {

// Bytes decoded at a time, into a buffer on the stack.
constexpr size_t kPiece = 4096;

char* WriteDecodedItems(TextDecoder* decoder, const unsigned char* bytes, size_t length, int* itemsOnLine, char* out,
                        DwItemStyle style)
{
    char16_t units[MaxDecodedUnits(kPiece)];
    for (size_t at = 0; at < length; at += kPiece) {
        const size_t piece = length - at < kPiece ? length - at : kPiece;
        const char16_t* end = DecodeTextBlock(decoder, reinterpret_cast<const char*>(bytes + at), piece, units);
        if (end == nullptr) {
            return nullptr;
        }
        out = WriteUtf16DwItems(units, static_cast<size_t>(end - units), itemsOnLine, out, style);
    }
    return out;
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The characters of most scripts, whole and well formed, are taken here without a call to the
// decoder; anything else (four bytes, a character cut by the block's end, malformed input) is
// left to it. Returns the bytes taken, 0 for none.
size_t TakeTwoOrThreeByteCharacter(const unsigned char* bytes, size_t length, char16_t* unit)
{
    if (length >= 2 && bytes[0] >= 0xC2 && bytes[0] <= 0xDF && IsContinuation(bytes[1])) {
        *unit = static_cast<char16_t>((bytes[0] & 0x1Fu) << 6 | (bytes[1] & 0x3Fu));
        return 2;
    }
    if (length >= 3 && bytes[0] >= 0xE0 && bytes[0] <= 0xEF && IsContinuation(bytes[1]) && IsContinuation(bytes[2])) {
        const unsigned value = (bytes[0] & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
        const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
        if (value < 0x800 || surrogate) {
            return 0;
        }
        *unit = static_cast<char16_t>(value);
        return 3;
    }
    return 0;
}

// Items from the start of the bytes until the word line is full, one by one: the line that a
// character outside ASCII breaks, or the part of a line at a block's start or end. Stops early at
// the end of the bytes or at one that the short cut leaves to the decoder. Returns the bytes taken.
size_t WriteMixedLine(const unsigned char* bytes, size_t length, int* itemsOnLine, char** out, DwItemStyle style)
{
    const AsciiUnitItem* const asciiItems = AsciiUnitItemsOf(style);
    const unsigned char* at = bytes;
    const unsigned char* const end = bytes + length;
    char* item = *out;
    int items = *itemsOnLine;
    for (; items < kDwItemsPerLine && at < end; ++items) {
        if (*at < 0x80) {
            uint32_t text;
            std::memcpy(&text, asciiItems[*at].text, 4);
            std::memcpy(item, &text, 4);
            item += asciiItems[*at].length;
            ++at;
            continue;
        }
        char16_t unit = 0;
        const size_t whole = TakeTwoOrThreeByteCharacter(at, static_cast<size_t>(end - at), &unit);
        if (whole == 0) {
            break;
        }
        item = WriteUnitNumber(unit, item);
        *item++ = ',';
        at += whole;
    }
    if (items == kDwItemsPerLine) {
        item = EndDwWordLine(item, style);
        items = 0;
    }
    *out = item;
    *itemsOnLine = items;
    return static_cast<size_t>(at - bytes);
}

// The number of plain bytes at the start.
size_t CountPlainRunOneByOne(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    while (i < length && IsPlainUnit(bytes[i])) {
        ++i;
    }
    return i;
}

#if defined(TESSIVAR_X86_VECTORS)
// The line around a character reads this far from the line's start.
constexpr size_t kLineAroundReach = 64;

WITH_SSE2 __m128i Load16(const void* from)
{
    return _mm_loadu_si128(static_cast<const __m128i*>(from));
}

WITH_SSE2 void Store16(void* to, __m128i bytes)
{
    _mm_storeu_si128(static_cast<__m128i*>(to), bytes);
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

// 0xFF in each plain byte, in five operations: adding one takes the bytes from 0x20 to 0x7E, and
// only those, to signed values above 0x20; a shuffle picks out tab, LF and CR, which alone of the
// bytes below 16 stay within the table's first half when 0x70 is added.
WITH_SSSE3 __m128i MarkPlainBytesSsse3(__m128i bytes)
{
    const __m128i printable = _mm_cmpgt_epi8(_mm_add_epi8(bytes, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
    const __m128i lineControls = _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1, 0, 0, -1, 0, 0);
    return _mm_or_si128(printable, _mm_shuffle_epi8(lineControls, _mm_adds_epu8(bytes, _mm_set1_epi8(0x70))));
}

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

size_t CountPlainRun(DwLineWriter writer, const unsigned char* bytes, size_t length)
{
    return writer == DwLineWriter::Ssse3 ? CountPlainRunSsse3(bytes, length) : CountPlainRunSse2(bytes, length);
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
WITH_SSE2 size_t MeasurePlainItems(const NarrowedLine& line, size_t count, DwItemStyle style)
{
    const __m128i otherNumeric = _mm_set1_epi8(DwOtherNumericCharacter(style));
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
        tail[i] = Load16(from + 16 * i);
    }
    for (int i = 0; i < 7; ++i) {
        Store16(to + 16 * i, tail[i]);
    }
}

// The line that a character outside ASCII breaks, in the usual case: one two- or three-byte
// character after head plain bytes (fewer than a line's worth), and plain bytes after it to the
// line's end. The line is narrowed to 24 bytes with a stand-in where the character was and
// written by the byte converter's line writer; then the items after the stand-in's quoted one move
// to make room for the character's number. Far cheaper than writing the line item by item. Reads
// up to kLineAroundReach bytes. Reads and writes up to 112 bytes past the line's items: within the
// room that MaxTextDwItemsLength gives, six bytes for each of the kLineAroundReach bytes of input,
// of which the line takes at most 26. Returns the bytes taken, 0 for a line that is not of this kind.
FROM_PLAIN_CODE WITH_SSE2 size_t WriteLineAroundCharacter(DwLineWriter writer, const unsigned char* bytes, size_t head,
                                                          char** out, DwItemStyle style)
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
    Store16(narrowed, line.low);
    Store16(narrowed + 16, line.high);
    char* const start = *out;
    const char* const end = WriteDwWordLines(writer, reinterpret_cast<const char*>(narrowed), 1, start, style);
    // The stand-in's item is three bytes, a quote on each side of it, before its comma or the line break.
    const size_t before = MeasurePlainItems(line, head, style);
    const size_t digits = CountDigits(unit);
    const size_t after = static_cast<size_t>(end - start) - before - 3;
    MoveLineTail(start + before + 3, start + before + digits);
    WriteUnitNumber(unit, start + before);
    *out = start + before + digits + after;
    return kDwItemsPerLine - 1 + whole;
}

// Whole plain lines and the lines that a character breaks, as long as they are of the usual kind
// and kLineAroundReach bytes are left. Returns the bytes taken.
size_t WritePlainLinesWithVectors(DwLineWriter writer, const unsigned char* bytes, size_t length, char** out,
                                  DwItemStyle style)
{
    size_t i = 0;
    while (i < length) {
        const size_t plain = CountPlainRun(writer, bytes + i, length - i);
        const size_t lines = plain / kDwItemsPerLine;
        *out = WriteDwWordLines(writer, reinterpret_cast<const char*>(bytes + i), lines, *out, style);
        i += lines * kDwItemsPerLine;
        if (length - i < kLineAroundReach) {
            break;
        }
        const size_t taken = WriteLineAroundCharacter(writer, bytes + i, plain % kDwItemsPerLine, out, style);
        if (taken == 0) {
            break;
        }
        i += taken;
    }
    return i;
}
#endif

// Whole word lines from the start of a line, as long as they are plain (and, with vectors, the
// usual line that a character breaks). Returns the bytes taken.
size_t WritePlainLines(DwLineWriter writer, const unsigned char* bytes, size_t length, char** out, DwItemStyle style)
{
#if defined(TESSIVAR_X86_VECTORS)
    if (writer != DwLineWriter::OneByOne) {
        return WritePlainLinesWithVectors(writer, bytes, length, out, style);
    }
#endif
    const size_t lines = CountPlainRunOneByOne(bytes, length) / kDwItemsPerLine;
    *out = WriteDwWordLines(writer, reinterpret_cast<const char*>(bytes), lines, *out, style);
    return lines * kDwItemsPerLine;
}

// Whole lines go to the byte converter's line writers straight from the input; any other line
// (one with more than one character outside ASCII, or a control, or the last of a block) is written
// item by item; what the short cut does not take (a sequence carried over from the last block,
// four bytes, malformed input) goes through the decoder.
char* WriteUtf8Items(TextDecoder* decoder, const unsigned char* bytes, size_t length, int* itemsOnLine, char* out,
                     DwItemStyle style)
{
    const DwLineWriter writer = DwLineWriterInUse();
    for (size_t i = 0; i < length;) {
        size_t taken = 0;
        if (decoder->continuationsLeft == 0) {
            if (*itemsOnLine == 0) {
                taken = WritePlainLines(writer, bytes + i, length - i, &out, style);
            }
            taken += WriteMixedLine(bytes + i + taken, length - i - taken, itemsOnLine, &out, style);
            decoder->offset += taken;
            i += taken;
        }
        if (taken > 0) {
            continue;
        }
        size_t end = i + 1;
        while (end < length && end - i < kPiece && bytes[end] >= 0x80) {
            ++end;
        }
        out = WriteDecodedItems(decoder, bytes + i, end - i, itemsOnLine, out, style);
        if (out == nullptr) {
            return nullptr;
        }
        i = end;
    }
    return out;
}

}  // namespace

char* WriteTextDwItems(TextDecoder* decoder, const char* data, size_t length, int* itemsOnLine, char* out,
                       DwItemStyle style)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    // Auto decides on its first few bytes; fed one at a time, it is known as soon as it decides.
    for (; i < length && decoder->encoding == InputEncoding::Auto && out != nullptr; ++i) {
        out = WriteDecodedItems(decoder, bytes + i, 1, itemsOnLine, out, style);
    }
    if (out == nullptr) {
        return nullptr;
    }
    if (decoder->encoding == InputEncoding::Utf8) {
        return WriteUtf8Items(decoder, bytes + i, length - i, itemsOnLine, out, style);
    }
    return WriteDecodedItems(decoder, bytes + i, length - i, itemsOnLine, out, style);
}

char* FinishTextDwItems(TextDecoder* decoder, int* itemsOnLine, char* out, DwItemStyle style)
{
    char16_t units[MaxDecodedUnits(0)];
    const char16_t* end = FinishTextDecoder(decoder, units);
    if (end == nullptr) {
        return nullptr;
    }
    return WriteUtf16DwItems(units, static_cast<size_t>(end - units), itemsOnLine, out, style);
}
