/*
 * Turns input bytes into UTF-16 code units a block at a time, with all carried state in a
 * TextDecoder. StartTextDecoder must come first, then DecodeTextBlock for each block, then
 * FinishTextDecoder once at the end. DecodeTextBlock sends a known encoding to the UTF-8, UTF-16
 * or Latin-1 decoder. For Auto it holds the first bytes until DecideByteOrderMark picks an
 * encoding, which then replaces Auto for all later calls. A UTF-8 sequence or UTF-16 byte pair cut
 * by a block's end waits in the decoder for the next block, and every failure goes through Fail.
 */
#include "core/text_decode.h"

#include <cstring>

#include "core/tier.h"

namespace {

struct EncodingName {
    InputEncoding encoding;
    const char* name;
};
// ParseInputEncoding and InputEncodingName both search this one table, so a name parses to the
// same encoding it is printed for.
const EncodingName kEncodingNames[] = {
    {InputEncoding::Auto, "auto"},         {InputEncoding::Utf8, "utf-8"},   {InputEncoding::Utf16Le, "utf-16le"},
    {InputEncoding::Utf16Be, "utf-16be"}, {InputEncoding::Latin1, "latin1"},
};

struct ByteOrderMark {
    unsigned char bytes[3];
    int length;
    InputEncoding encoding;
};
// The longest mark is three bytes, which is why Auto holds back at most three.
const ByteOrderMark kByteOrderMarks[] = {
    {{0xEF, 0xBB, 0xBF}, 3, InputEncoding::Utf8},
    {{0xFF, 0xFE}, 2, InputEncoding::Utf16Le},
    {{0xFE, 0xFF}, 2, InputEncoding::Utf16Be},
};

const char kMalformedUtf8[] = "malformed UTF-8";

// Returns null so that a decoder can report a failure with a single return.
char16_t* Fail(TextDecoder* decoder, uint64_t offset, const char* what)
{
    decoder->errorOffset = offset;
    decoder->error = what;
    return nullptr;
}

size_t WidenAscii(const unsigned char* bytes, size_t length, char16_t* units)
{
    return line_writers::LineWriterTierInUse().widenAscii(bytes, length, units);
}

char16_t* PutCodePoint(uint32_t codePoint, char16_t* units)
{
    if (codePoint < 0x10000) {
        *units = static_cast<char16_t>(codePoint);
        return units + 1;
    }
    // Code points from U+10000 on become a surrogate pair: for U+1F600, above is 0xF600, giving
    // 0xD83D and then 0xDE00.
    const uint32_t above = codePoint - 0x10000;
    units[0] = static_cast<char16_t>(0xD800 + (above >> 10));
    units[1] = static_cast<char16_t>(0xDC00 + (above & 0x3FF));
    return units + 2;
}

// 0xC0 and 0xC1 are refused because they could only start overlong two-byte forms. 0xF5 and up
// start values past U+10FFFF, and 0x80 to 0xBF are continuations. lowest is kept for
// AddContinuation's overlong test.
bool StartSequence(TextDecoder* decoder, unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF) {
        decoder->codePoint = byte & 0x1Fu;
        decoder->continuationsLeft = 1;
        decoder->lowest = 0x80;
    } else if (byte >= 0xE0 && byte <= 0xEF) {
        decoder->codePoint = byte & 0x0Fu;
        decoder->continuationsLeft = 2;
        decoder->lowest = 0x800;
    } else if (byte >= 0xF0 && byte <= 0xF4) {
        decoder->codePoint = byte & 0x07u;
        decoder->continuationsLeft = 3;
        decoder->lowest = 0x10000;
    } else {
        return false;
    }
    return true;
}

// Overlong forms, surrogates and code points past U+10FFFF show in the partial value as soon as
// enough bits are in, so the sequence is refused at its first offending byte.
bool AddContinuation(TextDecoder* decoder, unsigned char byte)
{
    if ((byte & 0xC0) != 0x80) {
        return false;
    }
    decoder->codePoint = decoder->codePoint << 6 | (byte & 0x3Fu);
    --decoder->continuationsLeft;
    // highest is one past the largest value the remaining continuations can still reach, and least
    // is the smallest. For E0 80, codePoint is 0 with one byte left, so highest is 64, not above
    // 0x800, and the overlong form is refused. For ED A0, least is 0xD800, a surrogate.
    const uint32_t highest = (decoder->codePoint + 1) << (6 * decoder->continuationsLeft);
    const uint32_t least = decoder->codePoint << (6 * decoder->continuationsLeft);
    if (highest <= decoder->lowest || least > 0x10FFFF) {
        return false;
    }
    return !(least >= 0xD800 && least <= 0xDFFF);
}

char16_t* DecodeUtf8(TextDecoder* decoder, const unsigned char* bytes, size_t length, char16_t* units)
{
    // Error offsets count from the first byte of the whole input, not of this block.
    const uint64_t start = decoder->offset;
    for (size_t i = 0; i < length; ++i) {
        if (decoder->continuationsLeft == 0) {
            // After the ASCII run, bytes[i] is either past the end or a byte from 0x80 up that
            // must start a sequence.
            const size_t ascii = WidenAscii(bytes + i, length - i, units);
            units += ascii;
            i += ascii;
            if (i == length) {
                break;
            }
            if (!StartSequence(decoder, bytes[i])) {
                return Fail(decoder, start + i, kMalformedUtf8);
            }
            // The continue steps past the lead byte. Its offset is kept because a bad
            // continuation, possibly in a later block, is reported at the sequence's start.
            decoder->sequenceStart = start + i;
            continue;
        }
        if (!AddContinuation(decoder, bytes[i])) {
            return Fail(decoder, decoder->sequenceStart, kMalformedUtf8);
        }
        if (decoder->continuationsLeft == 0) {
            units = PutCodePoint(decoder->codePoint, units);
        }
    }
    decoder->offset = start + length;
    return units;
}

char16_t* DecodeUtf16(TextDecoder* decoder, const unsigned char* bytes, size_t length, char16_t* units)
{
    const int high = decoder->encoding == InputEncoding::Utf16Be ? 0 : 1;  // which byte of a pair is the high one
    size_t i = 0;
    // A byte left from the previous block pairs with this block's first. For little-endian,
    // oddByte 0x41 and first byte 0x00 give U+0041.
    if (decoder->oddByte >= 0 && length > 0) {
        const unsigned char pair[2] = {static_cast<unsigned char>(decoder->oddByte), bytes[0]};
        *units++ = static_cast<char16_t>(pair[high] << 8 | pair[1 - high]);
        decoder->oddByte = -1;
        i = 1;
    }
    for (; i + 1 < length; i += 2) {
        *units++ = static_cast<char16_t>(bytes[i + high] << 8 | bytes[i + 1 - high]);
    }
    // An odd last byte waits in oddByte for the next block or for FinishTextDecoder.
    if (i < length) {
        decoder->oddByte = bytes[i];
    }
    decoder->offset += length;
    return units;
}

char16_t* DecodeLatin1(TextDecoder* decoder, const unsigned char* bytes, size_t length, char16_t* units)
{
    for (size_t i = 0; i < length; ++i) {
        units[i] = bytes[i];
    }
    decoder->offset += length;
    return units + length;
}

// False while the bytes so far could still begin a byte order mark.
bool DecideByteOrderMark(const unsigned char* held, int count, bool ended, InputEncoding* encoding, int* markLength)
{
    // The three marks differ in their first byte, so at most one can match the held bytes.
    for (const ByteOrderMark& mark : kByteOrderMarks) {
        const int compared = count < mark.length ? count : mark.length;
        if (std::memcmp(held, mark.bytes, static_cast<size_t>(compared)) != 0) {
            continue;
        }
        if (count >= mark.length) {
            *encoding = mark.encoding;
            *markLength = mark.length;
            return true;
        }
        // A held prefix of a mark waits for more bytes, so EF BB before the end returns false.
        // Once the input has ended, it falls through and is taken as unmarked UTF-8. With nothing
        // held and the input not ended, the zero-byte compare matches, so the call waits.
        if (!ended) {
            return false;
        }
    }
    *encoding = InputEncoding::Utf8;
    *markLength = 0;
    return true;
}

char16_t* DecodeKnown(TextDecoder* decoder, const unsigned char* bytes, size_t length, char16_t* units)
{
    switch (decoder->encoding) {
    case InputEncoding::Utf8: return DecodeUtf8(decoder, bytes, length, units);
    case InputEncoding::Utf16Le:
    case InputEncoding::Utf16Be: return DecodeUtf16(decoder, bytes, length, units);
    // Latin1 takes the default; Auto never gets here, because both callers resolve it first.
    default: return DecodeLatin1(decoder, bytes, length, units);
    }
}

// The first bytes wait until they show whether they begin with a byte order mark; then they and
// the rest of the block go to the encoding it names.
char16_t* DecodeAuto(TextDecoder* decoder, const unsigned char* bytes, size_t length, bool ended, char16_t* units)
{
    size_t taken = 0;
    while (decoder->heldCount < 3 && taken < length) {
        decoder->held[decoder->heldCount++] = bytes[taken++];
    }
    InputEncoding encoding = InputEncoding::Utf8;
    int markLength = 0;
    if (!DecideByteOrderMark(decoder->held, decoder->heldCount, ended, &encoding, &markLength)) {
        return units;
    }
    decoder->encoding = encoding;
    // The offset starts at the mark's length and DecodeKnown advances it over the held bytes, so
    // later offsets still count the mark. With FF FE 41 held, the mark is two bytes and 41 becomes
    // the UTF-16 decoder's oddByte.
    decoder->offset = static_cast<uint64_t>(markLength);
    units = DecodeKnown(decoder, decoder->held + markLength, static_cast<size_t>(decoder->heldCount - markLength), units);
    return units == nullptr ? nullptr : DecodeKnown(decoder, bytes + taken, length - taken, units);
}

}  // namespace

bool ParseInputEncoding(const std::string& name, InputEncoding* encoding)
{
    for (const EncodingName& known : kEncodingNames) {
        // Names match exactly, case included.
        if (name == known.name) {
            *encoding = known.encoding;
            return true;
        }
    }
    return false;
}

const char* InputEncodingName(InputEncoding encoding)
{
    for (const EncodingName& known : kEncodingNames) {
        if (encoding == known.encoding) {
            return known.name;
        }
    }
    return "";
}

void StartTextDecoder(TextDecoder* decoder, InputEncoding encoding)
{
    *decoder = TextDecoder{};
    decoder->encoding = encoding;
    // Zero would be a real held byte, so -1 marks that none is held.
    decoder->oddByte = -1;
}

char16_t* DecodeTextBlock(TextDecoder* decoder, const char* data, size_t length, char16_t* units)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(data);
    if (decoder->encoding == InputEncoding::Auto) {
        return DecodeAuto(decoder, bytes, length, false, units);
    }
    return DecodeKnown(decoder, bytes, length, units);
}

char16_t* FinishTextDecoder(TextDecoder* decoder, char16_t* units)
{
    if (decoder->encoding == InputEncoding::Auto) {
        // Input shorter than a mark, such as a lone EF, is still held here, and the ended flag
        // forces the decision.
        units = DecodeAuto(decoder, nullptr, 0, true, units);
        if (units == nullptr) {
            return nullptr;
        }
    }
    if (decoder->continuationsLeft != 0) {
        return Fail(decoder, decoder->sequenceStart, "the text ends inside a UTF-8 character");
    }
    if (decoder->oddByte >= 0) {
        // The offset already counts the odd byte, which therefore sits one before it. Three UTF-16
        // bytes end with offset 3 and report offset 2.
        return Fail(decoder, decoder->offset - 1, "the text ends in the middle of a UTF-16 code unit");
    }
    return units;
}

size_t MeasureByteOrderMark(const char* data, size_t length)
{
    const int count = length < 3 ? static_cast<int>(length) : 3;
    InputEncoding encoding = InputEncoding::Utf8;
    int markLength = 0;
    // The bytes are taken as the whole input, so a partial mark gives 0.
    DecideByteOrderMark(reinterpret_cast<const unsigned char*>(data), count, true, &encoding, &markLength);
    return static_cast<size_t>(markLength);
}

size_t FindNonAsciiByte(const char* data, size_t length)
{
    return line_writers::LineWriterTierInUse().findNonAscii(reinterpret_cast<const unsigned char*>(data), length);
}
