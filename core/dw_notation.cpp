#include "core/dw_notation.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "core/x86_vectors.h"

const char kDwPlaceholderLabel[] = "[rename me]";

namespace {

const char kTail[] = "0,0\r\n.code\r\n";

// An item with its comma, padded to four bytes so that every item is stored by one 4-byte copy.
struct DwItem {
    char text[4];
    unsigned length;
};

constexpr bool IsNumericByte(unsigned byte, DwItemStyle style)
{
    return byte == 0 || byte == 9 || byte == 10 || byte == 13 || byte == 26 || IsNumericCharacter(byte, style);
}

constexpr DwItem MakeItem(unsigned byte, DwItemStyle style)
{
    if (!IsNumericByte(byte, style)) {
        const char quote = DwQuote(style);
        return DwItem{{quote, static_cast<char>(byte), quote, ','}, 4};
    }
    DwItem item{{',', ',', ',', ','}, 0};
    const unsigned digits = byte < 10 ? 1 : 2;  // every numeric byte is below 100
    for (unsigned i = 0, value = byte; i < digits; ++i, value /= 10) {
        item.text[digits - 1 - i] = static_cast<char>('0' + value % 10);
    }
    item.length = digits + 1;
    return item;
}

// The vector line writers find numeric bytes by a hash of four bits, a key, that no two of them
// share: a table indexed by the key gives the one numeric byte that may have it, its digits and
// how much shorter than a quoted item it is.
constexpr unsigned NumericKey(unsigned byte)
{
    return (byte + (byte >> 4)) & 15;
}

struct alignas(16) NumericKeyTables {
    unsigned char byte[16];         // the numeric byte of each key; a lane whose key has none never matches
    unsigned char firstDigit[16];
    unsigned char secondDigit[16];  // a comma after a single digit
    unsigned char shortfall[16];
};

// Everything the item writers need to know of a style, made at compile time. The vector writers
// read their constants from here where they use them, as they would read constants of their own.
struct alignas(16) ItemStyle {
    unsigned char quotes[16];
    unsigned char quoteCommas[16];  // a quote and a comma in each 16-bit lane
    // The vector writers test for bytes below 32, the double quote and this one.
    unsigned char alsoNumeric[16];
    char lineBreak[16];  // padded, so that one vector store writes it
    NumericKeyTables numericKeys;
    std::array<DwItem, 256> items;
    unsigned lineBreakLength;
};

constexpr NumericKeyTables MakeNumericKeyTables(const std::array<DwItem, 256>& items)
{
    NumericKeyTables tables{};
    bool taken[16] = {};
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (items[byte].length == 4) {
            continue;
        }
        const unsigned key = NumericKey(byte);
        if (taken[key]) {
            throw "two numeric bytes share a key";
        }
        taken[key] = true;
        tables.byte[key] = static_cast<unsigned char>(byte);
        tables.firstDigit[key] = static_cast<unsigned char>(items[byte].text[0]);
        tables.secondDigit[key] = static_cast<unsigned char>(items[byte].text[1]);
        tables.shortfall[key] = static_cast<unsigned char>(4 - items[byte].length);
    }
    // A key without a numeric byte keeps 0, whose own key is 0, so no lane with that key equals it.
    if (!taken[NumericKey(0)]) {
        throw "the filler needs 0 to be numeric";
    }
    return tables;
}

constexpr ItemStyle MakeItemStyle(DwItemStyle style)
{
    ItemStyle made{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        made.items[byte] = MakeItem(byte, style);
    }
    made.numericKeys = MakeNumericKeyTables(made.items);
    for (unsigned i = 0; i < 16; ++i) {
        made.quotes[i] = static_cast<unsigned char>(DwQuote(style));
        made.quoteCommas[i] = i % 2 == 0 ? made.quotes[i] : ',';
        made.alsoNumeric[i] = static_cast<unsigned char>(DwOtherNumericCharacter(style));
    }
    made.lineBreakLength = static_cast<unsigned>(DwLineBreakLength(style));
    if (made.lineBreakLength > sizeof made.lineBreak) {
        throw "a line break longer than a vector";
    }
    for (unsigned i = 0; i < sizeof made.lineBreak; ++i) {
        made.lineBreak[i] = i < made.lineBreakLength ? DwLineBreak(style)[i] : ' ';
    }
    return made;
}

constexpr ItemStyle kMasmStyle = MakeItemStyle(DwItemStyle::Masm);
constexpr ItemStyle kGasStyle = MakeItemStyle(DwItemStyle::Gas);

const ItemStyle& StyleOf(DwItemStyle style)
{
    return style == DwItemStyle::Gas ? kGasStyle : kMasmStyle;
}

char* WriteItemsOneByOne(const DwItem* items, const unsigned char* text, size_t length, char* out)
{
    for (size_t i = 0; i < length; ++i) {
        const DwItem& item = items[text[i]];
        std::memcpy(out, item.text, 4);
        out += item.length;
    }
    return out;
}

// The 24th item's comma gives way to the line break, stored whole with its padding.
char* EndWordLine(const ItemStyle& style, char* out)
{
    std::memcpy(out - 1, style.lineBreak, sizeof style.lineBreak);
    return out - 1 + style.lineBreakLength;
}

// Bytes fewer than the four of a quoted item with its comma, over the whole text.
size_t CountShortfallOneByOne(const DwItem* items, const unsigned char* text, size_t length)
{
    size_t shortfall = 0;
    for (size_t i = 0; i < length; ++i) {
        shortfall += 4 - items[text[i]].length;
    }
    return shortfall;
}

#if defined(TESSIVAR_X86_VECTORS)

WITH_SSE2 __m128i Vector(const unsigned char (&bytes)[16])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

WITH_SSE2 __m128i Vector(const char (&bytes)[16])
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(bytes));
}

// A byte below 32 or the double quote: with the style's other numeric byte, a superset of the
// numeric bytes that ordinary text seldom hits. Flipping bit 1 moves the quote (34) down to 32, so
// one unsigned "at most 32" test finds them all, and the lowest of several vectors answers for
// all of them at once.
WITH_SSE2 __m128i FlipQuoteDown(__m128i bytes)
{
    return _mm_xor_si128(bytes, _mm_set1_epi8(2));
}

WITH_SSE2 __m128i MarkAtMost32(__m128i flipped)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(32)), flipped);
}

WITH_SSE2 __m128i MarkMaybeNumeric(__m128i bytes, const ItemStyle& style)
{
    return _mm_or_si128(MarkAtMost32(FlipQuoteDown(bytes)), _mm_cmpeq_epi8(bytes, Vector(style.alsoNumeric)));
}

WITH_SSE2 __m128i Load16(const unsigned char* text)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
}

// Whether any of the count vectors from text on may hold a numeric byte.
WITH_SSE2 bool AnyMaybeNumeric(const unsigned char* text, size_t count, const ItemStyle& style)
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

WITH_SSE2 uint64_t MarkMask16(const unsigned char* text, int shift, const ItemStyle& style)
{
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(MarkMaybeNumeric(Load16(text), style))))
           << shift;
}

// Marked bytes are few in text, so after the vector test only they are looked up one by one.
FROM_PLAIN_CODE WITH_SSE2 size_t CountShortfallSse2(const ItemStyle& style, const unsigned char* text,
                                                    size_t length)
{
    size_t shortfall = 0;
    size_t i = 0;
    for (; i + 64 <= length; i += 64) {
        if (!AnyMaybeNumeric(text + i, 4, style)) {
            continue;
        }
        for (uint64_t marks = MarkMask16(text + i, 0, style) | MarkMask16(text + i + 16, 16, style) |
                              MarkMask16(text + i + 32, 32, style) | MarkMask16(text + i + 48, 48, style);
             marks != 0; marks &= marks - 1) {
            shortfall += 4 - style.items[text[i + static_cast<size_t>(__builtin_ctzll(marks))]].length;
        }
    }
    return shortfall + CountShortfallOneByOne(style.items.data(), text + i, length - i);
}

// Each byte between two quotes and followed by a comma: 16 bytes of output for 4 of input.
// quotedBytes holds the bytes in the high halves of 16-bit lanes whose low halves are quotes.
WITH_SSE2 __m128i QuotedItemsLow(__m128i quotedBytes, const ItemStyle& style)
{
    return _mm_unpacklo_epi16(quotedBytes, Vector(style.quoteCommas));
}

WITH_SSE2 __m128i QuotedItemsHigh(__m128i quotedBytes, const ItemStyle& style)
{
    return _mm_unpackhi_epi16(quotedBytes, Vector(style.quoteCommas));
}

WITH_SSE2 void Store16(char* out, __m128i bytes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// The 24th item's comma gives way to the line break, stored whole with its padding.
WITH_SSE2 char* EndWordLineSse2(char* out, const ItemStyle& style)
{
    Store16(out - 1, Vector(style.lineBreak));
    return out - 1 + style.lineBreakLength;
}

// Eight quoted items with their commas, 32 bytes: a third of a word line.
WITH_SSE2 char* StoreQuotedEight(__m128i quotedBytes, char* out, const ItemStyle& style)
{
    Store16(out, QuotedItemsLow(quotedBytes, style));
    Store16(out + 16, QuotedItemsHigh(quotedBytes, style));
    return out + 32;
}

// One word line that may hold marked bytes: each clean quarter of it is stored as one vector of
// four quoted items, each quarter holding a marked byte is written item by item.
WITH_SSE2 char* WriteWordLine(const unsigned char* text, char* out, const ItemStyle& style)
{
    const __m128i quote = Vector(style.quotes);
    const __m128i first = Load16(text);
    const __m128i last = Load16(text + 8);
    const unsigned marks = static_cast<unsigned>(_mm_movemask_epi8(MarkMaybeNumeric(first, style))) |
                           static_cast<unsigned>(_mm_movemask_epi8(MarkMaybeNumeric(last, style))) >> 8 << 16;
    const __m128i thirds[3] = {_mm_unpacklo_epi8(quote, first), _mm_unpackhi_epi8(quote, first),
                               _mm_unpackhi_epi8(quote, last)};
    if (marks == 0) {
        out = StoreQuotedEight(thirds[0], out, style);
        out = StoreQuotedEight(thirds[1], out, style);
        return EndWordLineSse2(StoreQuotedEight(thirds[2], out, style), style);
    }
    const __m128i quarters[6] = {QuotedItemsLow(thirds[0], style), QuotedItemsHigh(thirds[0], style),
                                 QuotedItemsLow(thirds[1], style), QuotedItemsHigh(thirds[1], style),
                                 QuotedItemsLow(thirds[2], style), QuotedItemsHigh(thirds[2], style)};
    for (int quarter = 0; quarter < 6; ++quarter) {
        if ((marks >> (4 * quarter) & 0xF) != 0) {
            out = WriteItemsOneByOne(style.items.data(), text + 4 * quarter, 4, out);
        } else {
            Store16(out, quarters[quarter]);
            out += 16;
        }
    }
    return EndWordLineSse2(out, style);
}

// Two word lines, 48 bytes in three vectors, none of them marked.
WITH_SSE2 char* WriteCleanLinePair(__m128i a, __m128i b, __m128i c, char* out, const ItemStyle& style)
{
    const __m128i quote = Vector(style.quotes);
    out = StoreQuotedEight(_mm_unpacklo_epi8(quote, a), out, style);
    out = StoreQuotedEight(_mm_unpackhi_epi8(quote, a), out, style);
    out = EndWordLineSse2(StoreQuotedEight(_mm_unpacklo_epi8(quote, b), out, style), style);
    out = StoreQuotedEight(_mm_unpackhi_epi8(quote, b), out, style);
    out = StoreQuotedEight(_mm_unpacklo_epi8(quote, c), out, style);
    return EndWordLineSse2(StoreQuotedEight(_mm_unpackhi_epi8(quote, c), out, style), style);
}

// Two word lines at a time, 48 bytes in three vectors, as long as none of them is marked.
FROM_PLAIN_CODE WITH_SSE2 char* WriteWordLinesSse2(const ItemStyle& style, const unsigned char* text, size_t lines,
                                                   char* out)
{
    for (; lines >= 2; lines -= 2, text += 2 * kDwItemsPerLine) {
        if (AnyMaybeNumeric(text, 3, style)) {
            out = WriteWordLine(text + kDwItemsPerLine, WriteWordLine(text, out, style), style);
            continue;
        }
        out = WriteCleanLinePair(Load16(text), Load16(text + 16), Load16(text + 32), out, style);
    }
    return lines == 1 ? WriteWordLine(text, out, style) : out;
}


// Lines holding numeric items, without a branch per item: each group of four input bytes is
// spread into a 16-byte source (the four bytes, their first digits, their second digits, a quote
// and a comma), and one shuffle chosen by the group's pattern of item lengths lays the items out.
// A pattern holds two bits per item: bit 0 numeric, bit 1 a single digit.

// Where each byte of a group's source sits.
constexpr unsigned char kFromByte = 0;
constexpr unsigned char kFromFirstDigit = 4;
constexpr unsigned char kFromSecondDigit = 8;
constexpr unsigned char kFromQuote = 12;
constexpr unsigned char kFromComma = 13;

struct alignas(16) GroupShuffle {
    unsigned char from[16];
};

struct GroupLayouts {
    GroupShuffle shuffle[256];
    unsigned char length[256];
};

constexpr GroupLayouts MakeGroupLayouts()
{
    GroupLayouts layouts{};
    for (unsigned pattern = 0; pattern < 256; ++pattern) {
        unsigned char* from = layouts.shuffle[pattern].from;
        unsigned at = 0;
        for (unsigned item = 0; item < 4; ++item) {
            const unsigned bits = pattern >> (2 * item) & 3;
            const unsigned char i = static_cast<unsigned char>(item);
            if (bits == 3) {
                from[at++] = kFromFirstDigit + i;
            } else if (bits == 1) {
                from[at++] = kFromFirstDigit + i;
                from[at++] = kFromSecondDigit + i;
            } else {
                from[at++] = kFromQuote;
                from[at++] = kFromByte + i;
                from[at++] = kFromQuote;
            }
            from[at++] = kFromComma;
        }
        layouts.length[pattern] = static_cast<unsigned char>(at);
        for (; at < 16; ++at) {
            from[at] = 0x80;
        }
    }
    return layouts;
}

constexpr GroupLayouts kGroupLayouts = MakeGroupLayouts();

struct GroupSources {
    __m128i source[4];
    unsigned patterns[2];  // eight bits a group
};

// A shuffle reads only the low four bits of an index, or gives 0 when its top bit is set. Every
// numeric byte is below 0x79, so its index keeps the top bit clear; the lookup of any other byte
// may give anything but that byte itself.
WITH_SSSE3 __m128i NumericKeys(__m128i bytes)
{
    return _mm_add_epi8(bytes, _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(15)));
}

WITH_SSSE3 __m128i MarkNumeric(__m128i bytes, __m128i keys, const ItemStyle& style)
{
    return _mm_cmpeq_epi8(_mm_shuffle_epi8(Vector(style.numericKeys.byte), keys), bytes);
}

// Sizing, like the line writer below, decides per block rather than per vector: a block right
// after one that held numeric bytes is counted without looking first, any other only when marked.
FROM_PLAIN_CODE WITH_SSSE3 size_t CountShortfallSsse3(const ItemStyle& style, const unsigned char* text,
                                                      size_t length)
{
    constexpr size_t kBlock = 256;
    __m128i total = _mm_setzero_si128();
    bool lastBlockNumeric = false;
    size_t i = 0;
    for (; i + kBlock <= length; i += kBlock) {
        if (!lastBlockNumeric && !AnyMaybeNumeric(text + i, kBlock / 16, style)) {
            continue;
        }
        __m128i sum = _mm_setzero_si128();  // at most 2 a byte, 32 a lane over the block
        for (size_t at = 0; at < kBlock; at += 16) {
            const __m128i bytes = Load16(text + i + at);
            const __m128i keys = NumericKeys(bytes);
            sum = _mm_add_epi8(sum, _mm_and_si128(MarkNumeric(bytes, keys, style),
                                                  _mm_shuffle_epi8(Vector(style.numericKeys.shortfall), keys)));
        }
        lastBlockNumeric = _mm_movemask_epi8(_mm_cmpeq_epi8(sum, _mm_setzero_si128())) != 0xFFFF;
        total = _mm_add_epi64(total, _mm_sad_epu8(sum, _mm_setzero_si128()));
    }
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), total);
    return static_cast<size_t>(halves[0] + halves[1]) + CountShortfallSse2(style, text + i, length - i);
}

WITH_SSSE3 GroupSources SpreadGroups(__m128i bytes, const ItemStyle& style)
{
    const __m128i keys = NumericKeys(bytes);
    const __m128i numeric = MarkNumeric(bytes, keys, style);
    const __m128i first = _mm_shuffle_epi8(Vector(style.numericKeys.firstDigit), keys);
    const __m128i second = _mm_shuffle_epi8(Vector(style.numericKeys.secondDigit), keys);
    const __m128i oneDigit = _mm_and_si128(numeric, _mm_cmpeq_epi8(second, _mm_set1_epi8(',')));
    GroupSources groups;
    groups.patterns[0] = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpacklo_epi8(numeric, oneDigit)));
    groups.patterns[1] = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpackhi_epi8(numeric, oneDigit)));
    const __m128i bytesAndFirstLow = _mm_unpacklo_epi32(bytes, first);
    const __m128i bytesAndFirstHigh = _mm_unpackhi_epi32(bytes, first);
    const __m128i secondAndMarksLow = _mm_unpacklo_epi32(second, Vector(style.quoteCommas));
    const __m128i secondAndMarksHigh = _mm_unpackhi_epi32(second, Vector(style.quoteCommas));
    groups.source[0] = _mm_unpacklo_epi64(bytesAndFirstLow, secondAndMarksLow);
    groups.source[1] = _mm_unpackhi_epi64(bytesAndFirstLow, secondAndMarksLow);
    groups.source[2] = _mm_unpacklo_epi64(bytesAndFirstHigh, secondAndMarksHigh);
    groups.source[3] = _mm_unpackhi_epi64(bytesAndFirstHigh, secondAndMarksHigh);
    return groups;
}

// Stores 16 bytes, of which the group's items are the first 8 to 16.
WITH_SSSE3 char* WriteGroup(const GroupSources& groups, int group, char* out)
{
    const unsigned pattern = groups.patterns[group / 2] >> (8 * (group % 2)) & 0xFF;
    const __m128i shuffle = _mm_load_si128(reinterpret_cast<const __m128i*>(kGroupLayouts.shuffle[pattern].from));
    Store16(out, _mm_shuffle_epi8(groups.source[group], shuffle));
    return out + kGroupLayouts.length[pattern];
}

WITH_SSSE3 char* WriteGroups(const GroupSources& groups, int first, int count, char* out)
{
    for (int group = first; group < first + count; ++group) {
        out = WriteGroup(groups, group, out);
    }
    return out;
}

WITH_SSSE3 char* WriteWordLineSsse3(const unsigned char* text, char* out, const ItemStyle& style)
{
    out = WriteGroups(SpreadGroups(Load16(text), style), 0, 4, out);
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + 16));
    return EndWordLineSse2(WriteGroups(SpreadGroups(last, style), 0, 2, out), style);
}

// Inlined into the line loops: a call for each pair costs more than the set-up it would share.
__attribute__((always_inline)) inline WITH_SSSE3 char* WriteMarkedLinePair(const unsigned char* text, char* out,
                                                                           const ItemStyle& style)
{
    out = WriteGroups(SpreadGroups(Load16(text), style), 0, 4, out);
    const GroupSources middle = SpreadGroups(Load16(text + 16), style);
    out = EndWordLineSse2(WriteGroups(middle, 0, 2, out), style);
    out = WriteGroups(middle, 2, 2, out);
    return EndWordLineSse2(WriteGroups(SpreadGroups(Load16(text + 32), style), 0, 4, out), style);
}

// Whether a block of lines takes the clean or the marked way is decided once for the block: a
// choice per pair of lines is as good as a coin toss on text with line ends, and a mispredicted
// branch costs more than the marked way spends on the clean lines it takes along. A block right
// after one that held numeric bytes takes the marked way without looking.
constexpr size_t kBlockPairs = 4;

// Fewer lines than a block: pairs, then a line alone. Apart from the block loop, so that the many
// calls for a line or two (the lines around a character outside ASCII) skip its set-up.
WITH_SSSE3 char* WriteFewWordLinesSsse3(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    for (; lines >= 2; lines -= 2, text += 2 * kDwItemsPerLine) {
        out = WriteMarkedLinePair(text, out, style);
    }
    return lines == 1 ? WriteWordLineSsse3(text, out, style) : out;
}

WITH_SSSE3 char* WriteWordLineBlocksSsse3(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    constexpr size_t kPairBytes = 2 * kDwItemsPerLine;
    // Quoted items and line breaks only: the block held no numeric byte.
    const ptrdiff_t cleanBlockLength =
        static_cast<ptrdiff_t>(2 * kBlockPairs) * (4 * kDwItemsPerLine - 1 + style.lineBreakLength);
    bool lastBlockNumeric = false;
    for (; lines >= 2 * kBlockPairs; lines -= 2 * kBlockPairs) {
        if (lastBlockNumeric || AnyMaybeNumeric(text, kBlockPairs * kPairBytes / 16, style)) {
            const char* const blockStart = out;
            for (size_t pair = 0; pair < kBlockPairs; ++pair, text += kPairBytes) {
                out = WriteMarkedLinePair(text, out, style);
            }
            lastBlockNumeric = out - blockStart != cleanBlockLength;
        } else {
            for (size_t pair = 0; pair < kBlockPairs; ++pair, text += kPairBytes) {
                out = WriteCleanLinePair(Load16(text), Load16(text + 16), Load16(text + 32), out, style);
            }
        }
    }
    return WriteFewWordLinesSsse3(style, text, lines, out);
}

FROM_PLAIN_CODE WITH_SSSE3 char* WriteWordLinesSsse3(const ItemStyle& style, const unsigned char* text, size_t lines,
                                                     char* out)
{
    if (lines < 2 * kBlockPairs) {
        return WriteFewWordLinesSsse3(style, text, lines, out);
    }
    return WriteWordLineBlocksSsse3(style, text, lines, out);
}

// Items that do not fill a word line, four at a time: text that arrives in short runs (UTF-16
// text between its characters outside ASCII) spends much of its time here. Loads never reach past
// the run's end.
FROM_PLAIN_CODE WITH_SSSE3 char* WriteItemsSsse3(const ItemStyle& style, const unsigned char* text, size_t length,
                                                 char* out)
{
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        out = WriteGroups(SpreadGroups(Load16(text + i), style), 0, 4, out);
    }
    if (i + 8 <= length) {
        const __m128i eight = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i));
        out = WriteGroups(SpreadGroups(eight, style), 0, 2, out);
        i += 8;
    }
    if (i + 4 <= length) {
        int four;
        std::memcpy(&four, text + i, 4);
        out = WriteGroup(SpreadGroups(_mm_cvtsi32_si128(four), style), 0, out);
        i += 4;
    }
    return WriteItemsOneByOne(style.items.data(), text + i, length - i, out);
}

#endif

char* WriteWordLinesOneByOne(const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    for (size_t line = 0; line < lines; ++line, text += kDwItemsPerLine) {
        out = EndWordLine(style, WriteItemsOneByOne(style.items.data(), text, kDwItemsPerLine, out));
    }
    return out;
}

DwLineWriter ChooseLineWriter()
{
    for (DwLineWriter writer : {DwLineWriter::Ssse3, DwLineWriter::Sse2}) {
        if (DwLineWriterRuns(writer)) {
            return writer;
        }
    }
    return DwLineWriter::OneByOne;
}

bool gLineWriterForced = false;
DwLineWriter gForcedLineWriter = DwLineWriter::OneByOne;

DwLineWriter FastestLineWriter()
{
    static const DwLineWriter writer = ChooseLineWriter();
    return gLineWriterForced ? gForcedLineWriter : writer;
}

size_t CountShortfall(const ItemStyle& style, const unsigned char* text, size_t length)
{
#if defined(TESSIVAR_X86_VECTORS)
    switch (FastestLineWriter()) {
    case DwLineWriter::Ssse3: return CountShortfallSsse3(style, text, length);
    case DwLineWriter::Sse2: return CountShortfallSse2(style, text, length);
    default: break;
    }
#endif
    return CountShortfallOneByOne(style.items.data(), text, length);
}

// Fewer items than a word line holds, with the line writer's own means.
char* WriteItems(const ItemStyle& style, const unsigned char* text, size_t length, char* out)
{
#if defined(TESSIVAR_X86_VECTORS)
    if (FastestLineWriter() == DwLineWriter::Ssse3) {
        return WriteItemsSsse3(style, text, length, out);
    }
#endif
    return WriteItemsOneByOne(style.items.data(), text, length, out);
}

char* WriteWordLines(DwLineWriter writer, const ItemStyle& style, const unsigned char* text, size_t lines, char* out)
{
    switch (writer) {
#if defined(TESSIVAR_X86_VECTORS)
    case DwLineWriter::Ssse3: return WriteWordLinesSsse3(style, text, lines, out);
    case DwLineWriter::Sse2: return WriteWordLinesSse2(style, text, lines, out);
#endif
    default: return WriteWordLinesOneByOne(style, text, lines, out);
    }
}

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

size_t MeasureDwItems(const char* text, size_t length, int itemsOnLine, DwItemStyle style)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t lineBreaks = (static_cast<size_t>(itemsOnLine) + length) / kDwItemsPerLine;
    return 4 * length - CountShortfall(StyleOf(style), bytes, length) + (DwLineBreakLength(style) - 1) * lineBreaks;
}

char* WriteDwItems(const char* text, size_t length, int* itemsOnLine, char* out, DwItemStyle itemStyle)
{
    const ItemStyle& style = StyleOf(itemStyle);
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t done = 0;
    if (*itemsOnLine > 0) {
        const size_t room = static_cast<size_t>(kDwItemsPerLine - *itemsOnLine);
        done = length < room ? length : room;
        out = WriteItems(style, bytes, done, out);
        *itemsOnLine += static_cast<int>(done);
        if (*itemsOnLine < kDwItemsPerLine) {
            return out;
        }
        out = EndWordLine(style, out);
        *itemsOnLine = 0;
    }
    const size_t lines = (length - done) / kDwItemsPerLine;
    out = WriteWordLines(FastestLineWriter(), style, bytes + done, lines, out);
    done += lines * kDwItemsPerLine;
    *itemsOnLine = static_cast<int>(length - done);
    return WriteItems(style, bytes + done, length - done, out);
}

bool DwLineWriterRuns(DwLineWriter writer)
{
#if defined(TESSIVAR_X86_VECTORS)
    __builtin_cpu_init();
    if (writer == DwLineWriter::Ssse3) {
        return __builtin_cpu_supports("ssse3") != 0;
    }
    if (writer == DwLineWriter::Sse2) {
        return __builtin_cpu_supports("sse2") != 0;
    }
#endif
    return writer == DwLineWriter::OneByOne;
}

bool ForceDwLineWriter(DwLineWriter writer)
{
    if (!DwLineWriterRuns(writer)) {
        return false;
    }
    gForcedLineWriter = writer;
    gLineWriterForced = true;
    return true;
}

DwLineWriter DwLineWriterInUse()
{
    return FastestLineWriter();
}

char* WriteDwWordLines(DwLineWriter writer, const char* text, size_t lines, char* out, DwItemStyle style)
{
    return WriteWordLines(writer, StyleOf(style), reinterpret_cast<const unsigned char*>(text), lines, out);
}

char* EndDwWordLine(char* out, DwItemStyle style)
{
    return EndWordLine(StyleOf(style), out);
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
