#include "convert/dw_notation.h"

#include <array>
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

// Marks every byte below 32 and the double quote: a superset of the numeric bytes that ordinary
// text seldom hits, so one check clears a whole run of letters, digits and spaces.
__m128i MarkControlOrQuote(__m128i bytes)
{
    const __m128i flipped = _mm_xor_si128(bytes, _mm_set1_epi8(2));  // moves 34 down to 32
    return _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(32)), flipped);
}

size_t CountShortfall16(__m128i bytes)
{
    const __m128i twoShort = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8(9)));
    // 10 and 26 differ only in bit 4.
    const __m128i tenOr26 = _mm_cmpeq_epi8(_mm_or_si128(bytes, _mm_set1_epi8(16)), _mm_set1_epi8(26));
    const __m128i oneShort = _mm_or_si128(tenOr26, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(13)),
                                                                _mm_cmpeq_epi8(bytes, _mm_set1_epi8(34))));
    const __m128i weights = _mm_add_epi8(_mm_and_si128(twoShort, _mm_set1_epi8(2)),
                                         _mm_and_si128(oneShort, _mm_set1_epi8(1)));
    const __m128i sums = _mm_sad_epu8(weights, _mm_setzero_si128());
    return static_cast<size_t>(_mm_cvtsi128_si32(sums)) +
           static_cast<size_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
}

size_t CountShortfall(const unsigned char* text, size_t length)
{
    size_t shortfall = 0;
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 32));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i + 48));
        const __m128i marks = _mm_or_si128(_mm_or_si128(MarkControlOrQuote(a), MarkControlOrQuote(b)),
                                           _mm_or_si128(MarkControlOrQuote(c), MarkControlOrQuote(d)));
        if (_mm_movemask_epi8(marks) != 0) {
            shortfall += CountShortfall16(a) + CountShortfall16(b) + CountShortfall16(c) + CountShortfall16(d);
        }
    }
    return shortfall + CountShortfallOneByOne(text + i, length - i);
}

// Four quoted items with their commas from four bytes: each byte lands between two quotes.
void StoreQuotedItems(__m128i quotedBytes, char* out)
{
    const __m128i closeAndComma = _mm_set1_epi16(0x2C22);  // '"' then ','
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(quotedBytes, closeAndComma));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(quotedBytes, closeAndComma));
}

char* WriteWordLine(const unsigned char* text, char* out)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + 8));
    const __m128i marks = _mm_or_si128(MarkControlOrQuote(first), MarkControlOrQuote(last));
    if (_mm_movemask_epi8(marks) != 0) {
        return EndWordLine(WriteItemsOneByOne(text, kDwItemsPerLine, out));
    }
    const __m128i quote = _mm_set1_epi8('"');
    StoreQuotedItems(_mm_unpacklo_epi8(quote, first), out);
    StoreQuotedItems(_mm_unpackhi_epi8(quote, first), out + 32);
    StoreQuotedItems(_mm_unpackhi_epi8(quote, last), out + 64);
    return EndWordLine(out + 96);
}

#else

size_t CountShortfall(const unsigned char* text, size_t length)
{
    return CountShortfallOneByOne(text, length);
}

char* WriteWordLine(const unsigned char* text, char* out)
{
    return EndWordLine(WriteItemsOneByOne(text, kDwItemsPerLine, out));
}

#endif

}  // namespace

bool IsDwNumericByte(unsigned char byte)
{
    return kItems[byte].text[0] != '"';
}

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
    for (; length - done >= static_cast<size_t>(kDwItemsPerLine); done += kDwItemsPerLine) {
        out = WriteWordLine(bytes + done, out);
    }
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
