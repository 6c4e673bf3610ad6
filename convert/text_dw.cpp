#include "convert/text_dw.h"

#include "convert/dw_notation.h"
#include "convert/plain_items.h"
#include "convert/utf16_dw.h"

namespace {

// Bytes decoded at a time on the way to WriteUtf16DwItems.
constexpr size_t kPiece = 1024;

size_t FindNonPlainOneByOne(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    while (i < length && IsPlainUnit(bytes[i])) {
        ++i;
    }
    return i;
}

#if defined(TESSIVAR_X86_VECTORS)
FROM_PLAIN_CODE WITH_SSE2 size_t FindNonPlainSse2(const unsigned char* bytes, size_t length)
{
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(MarkPlainBytes(chunk)));
        if (plain != 0xFFFF) {
            return i + static_cast<size_t>(__builtin_ctz(~plain));
        }
    }
    return i + FindNonPlainOneByOne(bytes + i, length - i);
}
#endif

size_t FindNonPlainByte(const unsigned char* bytes, size_t length)
{
#if defined(TESSIVAR_X86_VECTORS)
    if (UsePlainVectors()) {
        return FindNonPlainSse2(bytes, length);
    }
#endif
    return FindNonPlainOneByOne(bytes, length);
}

char* WriteDecodedItems(TextDecoder* decoder, const unsigned char* bytes, size_t length, int* itemsOnLine, char* out)
{
    char16_t units[MaxDecodedUnits(kPiece)];
    for (size_t at = 0; at < length; at += kPiece) {
        const size_t piece = length - at < kPiece ? length - at : kPiece;
        const char16_t* end = DecodeTextBlock(decoder, reinterpret_cast<const char*>(bytes + at), piece, units);
        if (end == nullptr) {
            return nullptr;
        }
        out = WriteUtf16DwItems(units, static_cast<size_t>(end - units), itemsOnLine, out);
    }
    return out;
}

// Plain runs go to the byte converter's line writers without being decoded; each stretch between
// them, and a sequence carried over from the last block, goes through the decoder.
char* WriteUtf8Items(TextDecoder* decoder, const unsigned char* bytes, size_t length, int* itemsOnLine, char* out)
{
    for (size_t i = 0; i < length;) {
        if (decoder->continuationsLeft == 0) {
            const size_t plain = FindNonPlainByte(bytes + i, length - i);
            out = WriteDwItems(reinterpret_cast<const char*>(bytes + i), plain, itemsOnLine, out);
            decoder->offset += plain;
            i += plain;
            if (i == length) {
                break;
            }
        }
        size_t end = i + 1;
        while (end < length && end - i < kPiece && !IsPlainUnit(bytes[end])) {
            ++end;
        }
        out = WriteDecodedItems(decoder, bytes + i, end - i, itemsOnLine, out);
        if (out == nullptr) {
            return nullptr;
        }
        i = end;
    }
    return out;
}

}  // namespace

char* WriteTextDwItems(TextDecoder* decoder, const char* data, size_t length, int* itemsOnLine, char* out)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    size_t i = 0;
    // Auto decides on its first few bytes; fed one at a time, it is known as soon as it decides.
    for (; i < length && decoder->encoding == InputEncoding::Auto && out != nullptr; ++i) {
        out = WriteDecodedItems(decoder, bytes + i, 1, itemsOnLine, out);
    }
    if (out == nullptr) {
        return nullptr;
    }
    if (decoder->encoding == InputEncoding::Utf8) {
        return WriteUtf8Items(decoder, bytes + i, length - i, itemsOnLine, out);
    }
    return WriteDecodedItems(decoder, bytes + i, length - i, itemsOnLine, out);
}

char* FinishTextDwItems(TextDecoder* decoder, int* itemsOnLine, char* out)
{
    char16_t units[MaxDecodedUnits(0)];
    const char16_t* end = FinishTextDecoder(decoder, units);
    if (end == nullptr) {
        return nullptr;
    }
    return WriteUtf16DwItems(units, static_cast<size_t>(end - units), itemsOnLine, out);
}
