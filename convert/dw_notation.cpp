#include "convert/dw_notation.h"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const char kDwPlaceholderLabel[] = "[rename me]";

namespace {

const char kLineBreak[] = "\r\ndw ";  // ends a full word line and opens the next
const char kTail[] = "0,0\r\n.code\r\n";

// An item with its comma, padded to four bytes so that every item is stored by one 4-byte copy.
struct DwItem {
    char text[4];
    unsigned length;
};

constexpr DwItem MakeNumericItem(const char* digits)
{
    DwItem item{{',', ',', ',', ','}, 1};
    for (unsigned i = 0; digits[i] != '\0'; ++i) {
        item.text[i] = digits[i];
        item.length = i + 2;
    }
    return item;
}

constexpr DwItem MakeItem(int byte)
{
    switch (byte) {
    case 0: return MakeNumericItem("0");
    case 9: return MakeNumericItem("9");
    case 10: return MakeNumericItem("10");
    case 13: return MakeNumericItem("13");
    case 26: return MakeNumericItem("26");
    case 34: return MakeNumericItem("34");
    default: return DwItem{{'"', static_cast<char>(byte), '"', ','}, 4};
    }
}

constexpr std::array<DwItem, 256> MakeItemTable()
{
    std::array<DwItem, 256> table{};
    for (int byte = 0; byte < 256; ++byte) {
        table[byte] = MakeItem(byte);
    }
    return table;
}

constexpr std::array<DwItem, 256> kItems = MakeItemTable();

char* WriteItemsOneByOne(const unsigned char* text, size_t length, char* out)
{
    for (size_t i = 0; i < length; ++i) {
        const DwItem& item = kItems[text[i]];
        std::memcpy(out, item.text, 4);
        out += item.length;
    }
    return out;
}

// The 24th item's comma gives way to the line break.
char* EndWordLine(char* out)
{
    std::memcpy(out - 1, kLineBreak, 5);
    return out + 4;
}

// Bytes fewer than the four of a quoted item with its comma, over the whole text.
size_t CountShortfallOneByOne(const unsigned char* text, size_t length)
{
    size_t shortfall = 0;
    for (size_t i = 0; i < length; ++i) {
        shortfall += 4 - kItems[text[i]].length;
    }
    return shortfall;
}

#if defined(__SSE2__)

// A byte below 32 or the double quote: a superset of the numeric bytes that ordinary text seldom
// hits. Flipping bit 1 moves the quote (34) down to 32, so one unsigned "at most 32" test finds
// them all, and the lowest of several vectors answers for all of them at once.
__m128i FlipQuoteDown(__m128i bytes)
{
    return _mm_xor_si128(bytes, _mm_set1_epi8(2));
}

__m128i MarkAtMost32(__m128i flipped)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(32)), flipped);
}

__m128i Load16(const unsigned char* text)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
}

uint64_t MarkMask16(__m128i flipped, int shift)
{
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(MarkAtMost32(flipped)))) << shift;
}

// Marked bytes are few in text, so after the vector test only they are looked up one by one.
size_t CountShortfall(const unsigned char* text, size_t length)
{
    size_t shortfall = 0;
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m128i a = FlipQuoteDown(Load16(text + i));
        const __m128i b = FlipQuoteDown(Load16(text + i + 16));
        const __m128i c = FlipQuoteDown(Load16(text + i + 32));
        const __m128i d = FlipQuoteDown(Load16(text + i + 48));
        if (_mm_movemask_epi8(MarkAtMost32(_mm_min_epu8(_mm_min_epu8(a, b), _mm_min_epu8(c, d)))) == 0) {
            continue;
        }
        for (uint64_t marks = MarkMask16(a, 0) | MarkMask16(b, 16) | MarkMask16(c, 32) | MarkMask16(d, 48);
             marks != 0; marks &= marks - 1) {
            shortfall += 4 - kItems[text[i + static_cast<size_t>(__builtin_ctzll(marks))]].length;
        }
    }
    return shortfall + CountShortfallOneByOne(text + i, length - i);
}

// Each byte between two quotes and followed by a comma: 16 bytes of output for 4 of input.
// quotedBytes holds the bytes in the high halves of 16-bit lanes whose low halves are quotes.
__m128i QuotedItemsLow(__m128i quotedBytes)
{
    return _mm_unpacklo_epi16(quotedBytes, _mm_set1_epi16(0x2C22));
}

__m128i QuotedItemsHigh(__m128i quotedBytes)
{
    return _mm_unpackhi_epi16(quotedBytes, _mm_set1_epi16(0x2C22));
}

void Store16(char* out, __m128i bytes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// Eight quoted items with their commas, 32 bytes: a third of a word line.
char* StoreQuotedEight(__m128i quotedBytes, char* out)
{
    Store16(out, QuotedItemsLow(quotedBytes));
    Store16(out + 16, QuotedItemsHigh(quotedBytes));
    return out + 32;
}

// One word line that may hold marked bytes: each clean quarter of it is stored as one vector of
// four quoted items, each quarter holding a marked byte is written item by item.
char* WriteWordLine(const unsigned char* text, char* out)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i first = Load16(text);
    const __m128i last = Load16(text + 8);
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(MarkAtMost32(FlipQuoteDown(first)))) |
                           static_cast<unsigned>(_mm_movemask_epi8(MarkAtMost32(FlipQuoteDown(last)))) >> 8 << 16;
    const __m128i thirds[3] = {_mm_unpacklo_epi8(quote, first), _mm_unpackhi_epi8(quote, first),
                               _mm_unpackhi_epi8(quote, last)};
    if (marks == 0) {
        return EndWordLine(StoreQuotedEight(thirds[2], StoreQuotedEight(thirds[1], StoreQuotedEight(thirds[0], out))));
    }
    const __m128i quarters[6] = {QuotedItemsLow(thirds[0]), QuotedItemsHigh(thirds[0]),
                                 QuotedItemsLow(thirds[1]), QuotedItemsHigh(thirds[1]),
                                 QuotedItemsLow(thirds[2]), QuotedItemsHigh(thirds[2])};
    for (int quarter = 0; quarter < 6; ++quarter) {
        if ((marks >> (4 * quarter) & 0xF) != 0) {
            out = WriteItemsOneByOne(text + 4 * quarter, 4, out);
        } else {
            Store16(out, quarters[quarter]);
            out += 16;
        }
    }
    return EndWordLine(out);
}

// Two word lines at a time, 48 bytes in three vectors, as long as none of them is marked.
char* WriteWordLines(const unsigned char* text, size_t lines, char* out)
{
    const __m128i quote = _mm_set1_epi8('"');
    for (; lines >= 2; lines -= 2, text += 2 * kDwItemsPerLine) {
        const __m128i a = Load16(text);
        const __m128i b = Load16(text + 16);
        const __m128i c = Load16(text + 32);
        const __m128i lowest = _mm_min_epu8(_mm_min_epu8(FlipQuoteDown(a), FlipQuoteDown(b)), FlipQuoteDown(c));
        if (_mm_movemask_epi8(MarkAtMost32(lowest)) != 0) {
            out = WriteWordLine(text + kDwItemsPerLine, WriteWordLine(text, out));
            continue;
        }
        out = StoreQuotedEight(_mm_unpacklo_epi8(quote, a), out);
        out = StoreQuotedEight(_mm_unpackhi_epi8(quote, a), out);
        out = EndWordLine(StoreQuotedEight(_mm_unpacklo_epi8(quote, b), out));
        out = StoreQuotedEight(_mm_unpackhi_epi8(quote, b), out);
        out = StoreQuotedEight(_mm_unpacklo_epi8(quote, c), out);
        out = EndWordLine(StoreQuotedEight(_mm_unpackhi_epi8(quote, c), out));
    }
    return lines == 1 ? WriteWordLine(text, out) : out;
}

#else

size_t CountShortfall(const unsigned char* text, size_t length)
{
    return CountShortfallOneByOne(text, length);
}

char* WriteWordLines(const unsigned char* text, size_t lines, char* out)
{
    for (size_t line = 0; line < lines; ++line, text += kDwItemsPerLine) {
        out = EndWordLine(WriteItemsOneByOne(text, kDwItemsPerLine, out));
    }
    return out;
}

#endif

}  // namespace

size_t MeasureDwHeader(const std::string& label)
{
    return std::strlen(".data\r\nalign 4\r\n") + label.size() + std::strlen(" \\\r\ndw ");
}

char* WriteDwHeader(const std::string& label, char* out)
{
    const std::string header = ".data\r\nalign 4\r\n" + label + " \\\r\ndw ";
    std::memcpy(out, header.data(), header.size());
    return out + header.size();
}

size_t MeasureDwItems(const char* text, size_t length, int itemsOnLine)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t lineBreaks = (static_cast<size_t>(itemsOnLine) + length) / kDwItemsPerLine;
    return 4 * length - CountShortfall(bytes, length) + 4 * lineBreaks;
}

char* WriteDwItems(const char* text, size_t length, int* itemsOnLine, char* out)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t done = 0;
    if (*itemsOnLine > 0) {
        const size_t room = static_cast<size_t>(kDwItemsPerLine - *itemsOnLine);
        done = length < room ? length : room;
        out = WriteItemsOneByOne(bytes, done, out);
        *itemsOnLine += static_cast<int>(done);
        if (*itemsOnLine < kDwItemsPerLine) {
            return out;
        }
        out = EndWordLine(out);
        *itemsOnLine = 0;
    }
    const size_t lines = (length - done) / kDwItemsPerLine;
    out = WriteWordLines(bytes + done, lines, out);
    done += lines * kDwItemsPerLine;
    *itemsOnLine = static_cast<int>(length - done);
    return WriteItemsOneByOne(bytes + done, length - done, out);
}

char* WriteDwTail(char* out)
{
    std::memcpy(out, kTail, kDwTailLength);
    return out + kDwTailLength;
}

size_t MeasureDwNotation(const char* text, size_t length)
{
    return MeasureDwHeader(kDwPlaceholderLabel) + MeasureDwItems(text, length, 0) + kDwTailLength;
}

char* WriteDwNotation(const char* text, size_t length, char* out)
{
    int itemsOnLine = 0;
    out = WriteDwHeader(kDwPlaceholderLabel, out);
    out = WriteDwItems(text, length, &itemsOnLine, out);
    return WriteDwTail(out);
}

std::string ConvertToDwNotation(const std::string& text)
{
    std::string out(MeasureDwNotation(text.data(), text.size()), '\0');
    WriteDwNotation(text.data(), text.size(), &out[0]);
    return out;
}
