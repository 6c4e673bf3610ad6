#include "core/text_dw.h"

#include <cstdint>
#include <cstring>

#include "core/tier.h"
#include "core/unit_items.h"
#include "core/utf16_dw.h"
#include "core/utf8_text.h"

namespace {

using line_writers::ItemStyle;
using line_writers::kLineAroundReach;
using line_writers::LineWriterTier;
using line_writers::LineWriterTierInUse;
using line_writers::StyleOf;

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

// Whole word lines from the start of a line, as long as they are plain, and the lines that one
// character outside ASCII breaks where the tier has a way for them and kLineAroundReach bytes are
// left. The 112 bytes that such a line may write past its items are within the room that
// MaxTextDwItemsLength gives: six bytes for each of the kLineAroundReach bytes of input, of which
// the line takes at most 26. Returns the bytes taken.
size_t WritePlainLines(const LineWriterTier& tier, const ItemStyle& style, const unsigned char* bytes, size_t length,
                       char** out)
{
    size_t i = 0;
    while (i < length) {
        const size_t plain = tier.countPlainRun(bytes + i, length - i);
        const size_t lines = plain / kDwItemsPerLine;
        *out = tier.writeWordLines(style, bytes + i, lines, *out);
        i += lines * kDwItemsPerLine;
        if (tier.writeLineAroundCharacter == nullptr || length - i < kLineAroundReach) {
            break;
        }
        const size_t taken = tier.writeLineAroundCharacter(style, bytes + i, plain % kDwItemsPerLine, out);
        if (taken == 0) {
            break;
        }
        i += taken;
    }
    return i;
}

// Whole lines go to the byte converter's line writers straight from the input; any other line
// (one with more than one character outside ASCII, or a control, or the last of a block) is written
// item by item; what the short cut does not take (a sequence carried over from the last block,
// four bytes, malformed input) goes through the decoder.
char* WriteUtf8Items(TextDecoder* decoder, const unsigned char* bytes, size_t length, int* itemsOnLine, char* out,
                     DwItemStyle style)
{
    const LineWriterTier& tier = LineWriterTierInUse();
    for (size_t i = 0; i < length;) {
        size_t taken = 0;
        if (decoder->continuationsLeft == 0) {
            if (*itemsOnLine == 0) {
                taken = WritePlainLines(tier, StyleOf(style), bytes + i, length - i, &out);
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
