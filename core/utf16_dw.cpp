#include "core/utf16_dw.h"

#include <cstring>
#include <utility>

#include "core/dw_items.h"
#include "core/plain_items.h"
#include "core/tier.h"
#include "core/unit_items.h"

namespace {

// Units are narrowed this many at a time.
constexpr size_t kNarrowBlock = 4096;

// Copies in whole words, up to seven bytes past the end: within the writers' slack.
void CopyShort(char* out, const char* from, size_t length)
{
    for (size_t i = 0; i < length; i += 8) {
        std::memcpy(out + i, from + i, 8);
    }
}

// A word line's worth of items, or less, as the byte converter wrote them: each stand-in's quoted
// item gives way to the number of the unit it stands for.
char* ReplaceStandIns(const char* items, size_t length, const char16_t** others, char* out)
{
    for (size_t at = 0; at < length;) {
        const char* standIn = static_cast<const char*>(std::memchr(items + at, kDwStandIn, length - at));
        const size_t quote = standIn == nullptr ? length : static_cast<size_t>(standIn - items) - 1;
        CopyShort(out, items + at, quote - at);
        out += quote - at;
        if (standIn == nullptr) {
            break;
        }
        out = WriteUnitNumber(*(*others)++, out);
        at = quote + 3;
    }
    return out;
}

// Items of text already narrowed to bytes: each plain unit as its byte, every other unit as the
// stand-in with its value taken, in order, from others.
// Whole word lines without a stand-in go to the byte converter's line writers as they are. A line
// holding stand-ins is written by them into a scratch line first, then copied with the stand-ins
// replaced, so text outside ASCII costs one short copy per line that holds any.
char* WriteNarrowedDwItems(const char* bytes, size_t count, const char16_t* others, int* itemsOnLine, char* out,
                           DwItemStyle style)
{
    for (size_t i = 0; i < count;) {
        const char* standIn = static_cast<const char*>(std::memchr(bytes + i, kDwStandIn, count - i));
        if (standIn == nullptr) {
            return WriteDwItems(bytes + i, count - i, itemsOnLine, out, style);
        }
        const size_t at = static_cast<size_t>(standIn - bytes);
        const size_t placeOnLine = (static_cast<size_t>(*itemsOnLine) + at - i) % kDwItemsPerLine;
        if (at - i > placeOnLine) {
            out = WriteDwItems(bytes + i, at - i - placeOnLine, itemsOnLine, out, style);
            i = at - placeOnLine;
        }
        const size_t room = static_cast<size_t>(kDwItemsPerLine - *itemsOnLine);
        const size_t lineCount = count - i < room ? count - i : room;
        // A line's items, its line break, the writers' slack and the copy's.
        char line[4 * kDwItemsPerLine + kDwLongestLineBreak + kDwWriteSlack + 8];
        const char* lineEnd = WriteDwItems(bytes + i, lineCount, itemsOnLine, line, style);
        out = ReplaceStandIns(line, static_cast<size_t>(lineEnd - line), &others, out);
        i += lineCount;
    }
    return out;
}

}  // namespace

size_t MeasureUtf16DwItems(const char16_t* units, size_t count, int itemsOnLine, DwItemStyle style)
{
    const size_t lineBreaks = (static_cast<size_t>(itemsOnLine) + count) / kDwItemsPerLine;
    size_t length = count + (DwLineBreakLength(style) - 1) * lineBreaks;
    for (size_t i = 0; i < count; ++i) {
        length += MeasureUnitItem(units[i], style);
    }
    return length;
}

char* WriteUtf16DwItems(const char16_t* units, size_t count, int* itemsOnLine, char* out, DwItemStyle style)
{
    const auto narrowUnits = line_writers::LineWriterTierInUse().narrowUnits;
    char bytes[kNarrowBlock];
    char16_t others[kNarrowBlock];
    for (size_t at = 0; at < count; at += kNarrowBlock) {
        const size_t block = count - at < kNarrowBlock ? count - at : kNarrowBlock;
        narrowUnits(units + at, block, bytes, others);
        out = WriteNarrowedDwItems(bytes, block, others, itemsOnLine, out, style);
    }
    return out;
}

std::string ConvertUtf16ToDwNotation(const std::u16string& units)
{
    const size_t length = MeasureDwHeader(kDwPlaceholderLabel) + MeasureUtf16DwItems(units.data(), units.size(), 0) +
                          kDwTailLength;
    std::string out(length + kDwWriteSlack, '\0');
    int itemsOnLine = 0;
    char* end = WriteDwHeader(kDwPlaceholderLabel, &out[0]);
    end = WriteUtf16DwItems(units.data(), units.size(), &itemsOnLine, end);
    WriteDwTail(end);
    out.resize(length);
    return out;
}
