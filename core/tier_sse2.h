#pragma once
// The SSE2 tier's steps that the SSSE3 tier takes too: finding the bytes that may be numeric or are
// plain, and storing quoted items and line breaks a vector at a time, inline so that the writers'
// loops keep them in registers; and the SSE2 routines that the SSSE3 tier lists as its own.
#include <cstddef>
#include <cstdint>

#include "core/dw_item_tables.h"
#include "core/plain_items.h"
#include "core/x86_vectors.h"

#if defined(TESSIVAR_X86_VECTORS)

namespace line_writers {

inline WITH_SSE2 __m128i Vector(const unsigned char (&bytes)[16])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

inline WITH_SSE2 __m128i Vector(const char (&bytes)[16])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// A byte below 32 or the double quote: with the style's other numeric byte, a superset of the
// numeric bytes that ordinary text seldom hits. Flipping bit 1 moves the quote (34) down to 32, so
// one unsigned "at most 32" test finds them all, and the lowest of several vectors answers for
// all of them at once.
inline WITH_SSE2 __m128i FlipQuoteDown(__m128i bytes)
{
    return _mm_xor_si128(bytes, _mm_set1_epi8(2));
}

inline WITH_SSE2 __m128i MarkAtMost32(__m128i flipped)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(32)), flipped);
}

inline WITH_SSE2 __m128i MarkMaybeNumeric(__m128i bytes, const ItemStyle& style)
{
    return _mm_or_si128(MarkAtMost32(FlipQuoteDown(bytes)), _mm_cmpeq_epi8(bytes, Vector(style.alsoNumeric)));
}

inline WITH_SSE2 __m128i Load16(const unsigned char* text)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
}

// Whether any of the count vectors from text on may hold a numeric byte.
inline WITH_SSE2 bool AnyMaybeNumeric(const unsigned char* text, size_t count, const ItemStyle& style)
{
    const __m128i alsoNumeric = Vector(style.alsoNumeric);
    __m128i lowest = FlipQuoteDown(Load16(text));
    __m128i also = _mm_cmpeq_epi8(Load16(text), alsoNumeric);
    for (size_t at = 16; at < 16 * count; at += 16) {
        lowest = _mm_min_epu8(lowest, FlipQuoteDown(Load16(text + at)));
        also = _mm_or_si128(also, _mm_cmpeq_epi8(Load16(text + at), alsoNumeric));
    }
    return _mm_movemask_epi8(_mm_or_si128(MarkAtMost32(lowest), also)) != 0;
}


// Each byte between two quotes and followed by a comma: 16 bytes of output for 4 of input.
// quotedBytes holds the bytes in the high halves of 16-bit lanes whose low halves are quotes.
inline WITH_SSE2 __m128i QuotedItemsLow(__m128i quotedBytes, const ItemStyle& style)
{
    return _mm_unpacklo_epi16(quotedBytes, Vector(style.quoteCommas));
}

inline WITH_SSE2 __m128i QuotedItemsHigh(__m128i quotedBytes, const ItemStyle& style)
{
    return _mm_unpackhi_epi16(quotedBytes, Vector(style.quoteCommas));
}

inline WITH_SSE2 void Store16(char* out, __m128i bytes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// The 24th item's comma gives way to the line break, stored whole with its padding.
inline WITH_SSE2 char* EndWordLineSse2(char* out, const ItemStyle& style)
{
    Store16(out - 1, Vector(style.lineBreak));
    return out - 1 + style.lineBreakLength;
}

// Eight quoted items with their commas, 32 bytes: a third of a word line.
inline WITH_SSE2 char* StoreQuotedEight(__m128i quotedBytes, char* out, const ItemStyle& style)
{
    Store16(out, QuotedItemsLow(quotedBytes, style));
    Store16(out + 16, QuotedItemsHigh(quotedBytes, style));
    return out + 32;
}


// Two word lines, 48 bytes in three vectors, none of them marked.
inline WITH_SSE2 char* WriteCleanLinePair(__m128i a, __m128i b, __m128i c, char* out, const ItemStyle& style)
{
    const __m128i quote = Vector(style.quotes);
    out = StoreQuotedEight(_mm_unpacklo_epi8(quote, a), out, style);
    out = StoreQuotedEight(_mm_unpackhi_epi8(quote, a), out, style);
    out = EndWordLineSse2(StoreQuotedEight(_mm_unpacklo_epi8(quote, b), out, style), style);
    out = StoreQuotedEight(_mm_unpackhi_epi8(quote, b), out, style);
    out = StoreQuotedEight(_mm_unpacklo_epi8(quote, c), out, style);
    return EndWordLineSse2(StoreQuotedEight(_mm_unpackhi_epi8(quote, c), out, style), style);
}

// 0xFF in each plain byte (plain_items.h).
WITH_SSE2 inline __m128i MarkPlainBytes(__m128i bytes)
{
    const __m128i fromSpace = _mm_sub_epi8(bytes, _mm_set1_epi8(0x20));
    const __m128i printable = _mm_cmpeq_epi8(_mm_min_epu8(fromSpace, _mm_set1_epi8(0x5E)), fromSpace);
    const __m128i controls = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(9)),
                                          _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(10)),
                                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8(13))));
    return _mm_or_si128(printable, controls);
}

// The entries of LineWriterTier (tier.h) that the SSSE3 tier shares.
size_t CountShortfallSse2(const ItemStyle& style, const unsigned char* text, size_t length);
size_t NarrowUnitsSse2(const char16_t* units, size_t count, char* bytes, char16_t* others);
size_t WidenAsciiSse2(const unsigned char* bytes, size_t length, char16_t* units);
size_t FindNonAsciiSse2(const unsigned char* bytes, size_t length);

// The line around a character, with the tier's own writer for the narrowed line.
using WordLinesWriter = char* (*)(const ItemStyle& style, const unsigned char* text, size_t lines, char* out);
size_t WriteLineAroundCharacterSse2(WordLinesWriter writeWordLines, const ItemStyle& style,
                                    const unsigned char* bytes, size_t head, char** out);

}  // namespace line_writers

#endif
