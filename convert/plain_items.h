#pragma once
// Plain units: those whose DW item is the same whether they are taken as a byte or as a word, in
// either item style, that is printable ASCII (the double quote is 34 either way, and so is GNU as's
// backslash 92), CR, LF and tab. Runs of them are written
// by the byte converter's line writers, which are vectorised; only the other units take the
// UTF-16 item writer's slower way. The scans for them take vectors when the line writer in use
// does (DwVectorsInUse), so that forcing the one-by-one writer runs the whole path without.
#include "convert/dw_notation.h"
#include "convert/line_writer_choice.h"
#include "convert/x86_vectors.h"

inline bool IsPlainUnit(unsigned unit)
{
    return (unit >= 0x20 && unit <= 0x7E) || unit == 9 || unit == 10 || unit == 13;
}

#if defined(TESSIVAR_X86_VECTORS)
// 0xFF in each plain byte.
WITH_SSE2 inline __m128i MarkPlainBytes(__m128i bytes)
{
    const __m128i fromSpace = _mm_sub_epi8(bytes, _mm_set1_epi8(0x20));
    const __m128i printable = _mm_cmpeq_epi8(_mm_min_epu8(fromSpace, _mm_set1_epi8(0x5E)), fromSpace);
    const __m128i controls = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(9)),
                                          _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(10)),
                                                       _mm_cmpeq_epi8(bytes, _mm_set1_epi8(13))));
    return _mm_or_si128(printable, controls);
}
#endif
