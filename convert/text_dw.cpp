#include "convert/text_dw.h"

#include <cstdint>
#include <cstring>

#include "convert/dw_notation.h"
#include "convert/plain_items.h"
#include "convert/utf16_dw.h"

namespace {

// Bytes taken at a time, into buffers on the stack.
constexpr size_t kPiece = 4096;

// Copies the plain bytes at the start and returns how many there are; may write up to 15 bytes
// past them.
size_t CopyPlainRunOneByOne(const unsigned char* bytes, size_t length, char* narrow)
{
    size_t i = 0;
    for (; i < length && IsPlainUnit(bytes[i]); ++i) {
        narrow[i] = static_cast<char>(bytes[i]);
    }
    return i;
}

#if defined(TESSIVAR_X86_VECTORS)
FROM_PLAIN_CODE WITH_SSE2 size_t CopyPlainRunSse2(const unsigned char* bytes, size_t length, char* narrow)
{
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(narrow + i), chunk);
        const unsigned plain = static_cast<unsigned>(_mm_movemask_epi8(MarkPlainBytes(chunk)));
        if (plain != 0xFFFF) {
            return i + static_cast<size_t>(__builtin_ctz(~plain));
        }
    }
    return i + CopyPlainRunOneByOne(bytes + i, length - i, narrow + i);
}
#endif

size_t CopyPlainRun(const unsigned char* bytes, size_t length, char* narrow)
{
#if defined(TESSIVAR_X86_VECTORS)
    if (UsePlainVectors()) {
        return CopyPlainRunSse2(bytes, length, narrow);
    }
#endif
    return CopyPlainRunOneByOne(bytes, length, narrow);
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

struct Narrowed {
    char bytes[MaxDecodedUnits(kPiece) + 16];
    char16_t others[MaxDecodedUnits(kPiece)];
    size_t count;
    size_t otherCount;
};

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The characters of most scripts, whole within the piece and well formed, are taken here without
// a call to the decoder; anything else (four bytes, a character cut by the piece's end, malformed
// input) is left to it. Returns the bytes taken.
size_t TakeTwoOrThreeByteCharacter(const unsigned char* bytes, size_t length, Narrowed* narrowed)
{
    uint32_t unit = 0;
    size_t taken = 0;
    if (length >= 2 && bytes[0] >= 0xC2 && bytes[0] <= 0xDF && IsContinuation(bytes[1])) {
        unit = (bytes[0] & 0x1Fu) << 6 | (bytes[1] & 0x3Fu);
        taken = 2;
    } else if (length >= 3 && bytes[0] >= 0xE0 && bytes[0] <= 0xEF && IsContinuation(bytes[1]) &&
               IsContinuation(bytes[2])) {
        unit = (bytes[0] & 0x0Fu) << 12 | (bytes[1] & 0x3Fu) << 6 | (bytes[2] & 0x3Fu);
        const bool surrogate = unit >= 0xD800 && unit <= 0xDFFF;
        taken = unit >= 0x800 && !surrogate ? 3 : 0;
    }
    if (taken > 0) {
        narrowed->bytes[narrowed->count++] = kDwStandIn;
        narrowed->others[narrowed->otherCount++] = static_cast<char16_t>(unit);
    }
    return taken;
}

// Plain runs are copied as they are; each stretch between them, and a sequence carried over from
// the last piece, goes through the decoder, and its units become stand-ins.
bool NarrowUtf8(TextDecoder* decoder, const unsigned char* bytes, size_t length, Narrowed* narrowed)
{
    narrowed->count = 0;
    narrowed->otherCount = 0;
    for (size_t i = 0; i < length;) {
        if (decoder->continuationsLeft == 0) {
            const size_t plain = CopyPlainRun(bytes + i, length - i, narrowed->bytes + narrowed->count);
            narrowed->count += plain;
            decoder->offset += plain;
            i += plain;
            if (i == length) {
                break;
            }
        }
        const size_t whole = TakeTwoOrThreeByteCharacter(bytes + i, length - i, narrowed);
        if (whole > 0) {
            decoder->offset += whole;
            i += whole;
            continue;
        }
        size_t end = i + 1;
        while (end < length && !IsPlainUnit(bytes[end])) {
            ++end;
        }
        char16_t* const units = narrowed->others + narrowed->otherCount;
        const char16_t* unitsEnd = DecodeTextBlock(decoder, reinterpret_cast<const char*>(bytes + i), end - i, units);
        if (unitsEnd == nullptr) {
            return false;
        }
        const size_t decoded = static_cast<size_t>(unitsEnd - units);
        std::memset(narrowed->bytes + narrowed->count, kDwStandIn, decoded);
        narrowed->count += decoded;
        narrowed->otherCount += decoded;
        i = end;
    }
    return true;
}

char* WriteUtf8Items(TextDecoder* decoder, const unsigned char* bytes, size_t length, int* itemsOnLine, char* out)
{
    Narrowed narrowed;
    for (size_t at = 0; at < length; at += kPiece) {
        const size_t piece = length - at < kPiece ? length - at : kPiece;
        if (!NarrowUtf8(decoder, bytes + at, piece, &narrowed)) {
            return nullptr;
        }
        out = WriteNarrowedDwItems(narrowed.bytes, narrowed.count, narrowed.others, itemsOnLine, out);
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
