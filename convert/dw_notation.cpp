#include "convert/dw_notation.h"

#include <array>
#include <cstdint>
#include <cstring>

#include "convert/x86_vectors.h"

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

#if defined(TESSIVAR_X86_VECTORS)

// A byte below 32 or the double quote: a superset of the numeric bytes that ordinary text seldom
// hits. Flipping bit 1 moves the quote (34) down to 32, so one unsigned "at most 32" test finds
// them all, and the lowest of several vectors answers for all of them at once.
WITH_SSE2 __m128i FlipQuoteDown(__m128i bytes)
{
    return _mm_xor_si128(bytes, _mm_set1_epi8(2));
}

WITH_SSE2 __m128i MarkAtMost32(__m128i flipped)
{
    return _mm_cmpeq_epi8(_mm_min_epu8(flipped, _mm_set1_epi8(32)), flipped);
}

WITH_SSE2 __m128i Load16(const unsigned char* text)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text));
}

WITH_SSE2 uint64_t MarkMask16(__m128i flipped, int shift)
{
    return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(MarkAtMost32(flipped)))) << shift;
}

// Marked bytes are few in text, so after the vector test only they are looked up one by one.
FROM_PLAIN_CODE WITH_SSE2 size_t CountShortfallSse2(const unsigned char* text, size_t length)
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
WITH_SSE2 __m128i QuotedItemsLow(__m128i quotedBytes)
{
    return _mm_unpacklo_epi16(quotedBytes, _mm_set1_epi16(0x2C22));
}

WITH_SSE2 __m128i QuotedItemsHigh(__m128i quotedBytes)
{
    return _mm_unpackhi_epi16(quotedBytes, _mm_set1_epi16(0x2C22));
}

WITH_SSE2 void Store16(char* out, __m128i bytes)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), bytes);
}

// Eight quoted items with their commas, 32 bytes: a third of a word line.
WITH_SSE2 char* StoreQuotedEight(__m128i quotedBytes, char* out)
{
    Store16(out, QuotedItemsLow(quotedBytes));
    Store16(out + 16, QuotedItemsHigh(quotedBytes));
    return out + 32;
}

// One word line that may hold marked bytes: each clean quarter of it is stored as one vector of
// four quoted items, each quarter holding a marked byte is written item by item.
WITH_SSE2 char* WriteWordLine(const unsigned char* text, char* out)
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

// Two word lines, 48 bytes in three vectors, none of them marked.
WITH_SSE2 char* WriteCleanLinePair(__m128i a, __m128i b, __m128i c, char* out)
{
    const __m128i quote = _mm_set1_epi8('"');
    out = StoreQuotedEight(_mm_unpacklo_epi8(quote, a), out);
    out = StoreQuotedEight(_mm_unpackhi_epi8(quote, a), out);
    out = EndWordLine(StoreQuotedEight(_mm_unpacklo_epi8(quote, b), out));
    out = StoreQuotedEight(_mm_unpackhi_epi8(quote, b), out);
    out = StoreQuotedEight(_mm_unpacklo_epi8(quote, c), out);
    return EndWordLine(StoreQuotedEight(_mm_unpackhi_epi8(quote, c), out));
}

WITH_SSE2 bool AnyMarked(__m128i a, __m128i b, __m128i c)
{
    const __m128i lowest = _mm_min_epu8(_mm_min_epu8(FlipQuoteDown(a), FlipQuoteDown(b)), FlipQuoteDown(c));
    return _mm_movemask_epi8(MarkAtMost32(lowest)) != 0;
}

// Two word lines at a time, 48 bytes in three vectors, as long as none of them is marked.
FROM_PLAIN_CODE WITH_SSE2 char* WriteWordLinesSse2(const unsigned char* text, size_t lines, char* out)
{
    for (; lines >= 2; lines -= 2, text += 2 * kDwItemsPerLine) {
        const __m128i a = Load16(text);
        const __m128i b = Load16(text + 16);
        const __m128i c = Load16(text + 32);
        if (AnyMarked(a, b, c)) {
            out = WriteWordLine(text + kDwItemsPerLine, WriteWordLine(text, out));
            continue;
        }
        out = WriteCleanLinePair(a, b, c, out);
    }
    return lines == 1 ? WriteWordLine(text, out) : out;
}


// Lines holding numeric items, without a branch per item: each group of four input bytes is
// spread into a 16-byte source (the four bytes, their first digits, their second digits, a quote
// and a comma), and one shuffle chosen by the group's pattern of item lengths lays the items out.
// A pattern holds two bits per item: bit 0 numeric, bit 1 a single digit.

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

constexpr NumericKeyTables MakeNumericKeyTables()
{
    NumericKeyTables tables{};
    bool taken[16] = {};
    for (unsigned byte = 0; byte < 256; ++byte) {
        if (kItems[byte].length == 4) {
            continue;
        }
        const unsigned key = NumericKey(byte);
        if (taken[key]) {
            throw "two numeric bytes share a key";
        }
        taken[key] = true;
        tables.byte[key] = static_cast<unsigned char>(byte);
        tables.firstDigit[key] = static_cast<unsigned char>(kItems[byte].text[0]);
        tables.secondDigit[key] = static_cast<unsigned char>(kItems[byte].text[1]);
        tables.shortfall[key] = static_cast<unsigned char>(4 - kItems[byte].length);
    }
    // A key without a numeric byte keeps 0, whose own key is 0, so no lane with that key equals it.
    if (!taken[NumericKey(0)]) {
        throw "the filler needs 0 to be numeric";
    }
    return tables;
}

constexpr NumericKeyTables kNumericKeys = MakeNumericKeyTables();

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

WITH_SSSE3 __m128i LoadTable(const unsigned char* table)
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(table));
}

// A shuffle reads only the low four bits of an index, or gives 0 when its top bit is set. Every
// numeric byte is below 35, so its index keeps the top bit clear; the lookup of any other byte
// may give anything but that byte itself.
WITH_SSSE3 __m128i NumericKeys(__m128i bytes)
{
    return _mm_add_epi8(bytes, _mm_and_si128(_mm_srli_epi16(bytes, 4), _mm_set1_epi8(15)));
}

WITH_SSSE3 __m128i MarkNumeric(__m128i bytes, __m128i keys)
{
    return _mm_cmpeq_epi8(_mm_shuffle_epi8(LoadTable(kNumericKeys.byte), keys), bytes);
}

// Sizing, like the line writer below, decides per block rather than per vector: a block right
// after one that held numeric bytes is counted without looking first, any other only when marked.
FROM_PLAIN_CODE WITH_SSSE3 size_t CountShortfallSsse3(const unsigned char* text, size_t length)
{
    constexpr size_t kBlock = 256;
    __m128i total = _mm_setzero_si128();
    bool lastBlockNumeric = false;
    size_t i = 0;
    for (; i + kBlock <= length; i += kBlock) {
        if (!lastBlockNumeric) {
            __m128i lowest = FlipQuoteDown(Load16(text + i));
            for (size_t at = 16; at < kBlock; at += 16) {
                lowest = _mm_min_epu8(lowest, FlipQuoteDown(Load16(text + i + at)));
            }
            if (_mm_movemask_epi8(MarkAtMost32(lowest)) == 0) {
                continue;
            }
        }
        __m128i sum = _mm_setzero_si128();  // at most 2 a byte, 32 a lane over the block
        for (size_t at = 0; at < kBlock; at += 16) {
            const __m128i bytes = Load16(text + i + at);
            const __m128i keys = NumericKeys(bytes);
            sum = _mm_add_epi8(sum, _mm_and_si128(MarkNumeric(bytes, keys),
                                                  _mm_shuffle_epi8(LoadTable(kNumericKeys.shortfall), keys)));
        }
        lastBlockNumeric = _mm_movemask_epi8(_mm_cmpeq_epi8(sum, _mm_setzero_si128())) != 0xFFFF;
        total = _mm_add_epi64(total, _mm_sad_epu8(sum, _mm_setzero_si128()));
    }
    alignas(16) uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), total);
    return static_cast<size_t>(halves[0] + halves[1]) + CountShortfallSse2(text + i, length - i);
}

WITH_SSSE3 GroupSources SpreadGroups(__m128i bytes)
{
    const __m128i keys = NumericKeys(bytes);
    const __m128i numeric = MarkNumeric(bytes, keys);
    const __m128i first = _mm_shuffle_epi8(LoadTable(kNumericKeys.firstDigit), keys);
    const __m128i second = _mm_shuffle_epi8(LoadTable(kNumericKeys.secondDigit), keys);
    const __m128i oneDigit = _mm_and_si128(numeric, _mm_cmpeq_epi8(second, _mm_set1_epi8(',')));
    GroupSources groups;
    groups.patterns[0] = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpacklo_epi8(numeric, oneDigit)));
    groups.patterns[1] = static_cast<unsigned>(_mm_movemask_epi8(_mm_unpackhi_epi8(numeric, oneDigit)));
    const __m128i quoteComma = _mm_set1_epi16(0x2C22);
    const __m128i bytesAndFirstLow = _mm_unpacklo_epi32(bytes, first);
    const __m128i bytesAndFirstHigh = _mm_unpackhi_epi32(bytes, first);
    const __m128i secondAndMarksLow = _mm_unpacklo_epi32(second, quoteComma);
    const __m128i secondAndMarksHigh = _mm_unpackhi_epi32(second, quoteComma);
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

WITH_SSSE3 char* WriteWordLineSsse3(const unsigned char* text, char* out)
{
    out = WriteGroups(SpreadGroups(Load16(text)), 0, 4, out);
    const __m128i last = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + 16));
    return EndWordLine(WriteGroups(SpreadGroups(last), 0, 2, out));
}

WITH_SSSE3 char* WriteMarkedLinePair(const unsigned char* text, char* out)
{
    out = WriteGroups(SpreadGroups(Load16(text)), 0, 4, out);
    const GroupSources middle = SpreadGroups(Load16(text + 16));
    out = EndWordLine(WriteGroups(middle, 0, 2, out));
    out = WriteGroups(middle, 2, 2, out);
    return EndWordLine(WriteGroups(SpreadGroups(Load16(text + 32)), 0, 4, out));
}

// Whether a block of lines takes the clean or the marked way is decided once for the block: a
// choice per pair of lines is as good as a coin toss on text with line ends, and a mispredicted
// branch costs more than the marked way spends on the clean lines it takes along. A block right
// after one that held numeric bytes takes the marked way without looking.
constexpr size_t kBlockPairs = 4;

WITH_SSE2 bool BlockMarked(const unsigned char* text)
{
    __m128i lowest = FlipQuoteDown(Load16(text));
    for (size_t at = 16; at < kBlockPairs * 2 * kDwItemsPerLine; at += 16) {
        lowest = _mm_min_epu8(lowest, FlipQuoteDown(Load16(text + at)));
    }
    return _mm_movemask_epi8(MarkAtMost32(lowest)) != 0;
}

FROM_PLAIN_CODE WITH_SSSE3 char* WriteWordLinesSsse3(const unsigned char* text, size_t lines, char* out)
{
    constexpr size_t kPairBytes = 2 * kDwItemsPerLine;
    // Quoted items and line breaks only: the block held no numeric byte.
    constexpr ptrdiff_t kCleanBlockLength = kBlockPairs * 2 * (4 * kDwItemsPerLine + 4);
    bool lastBlockNumeric = false;
    for (; lines >= 2 * kBlockPairs; lines -= 2 * kBlockPairs) {
        if (lastBlockNumeric || BlockMarked(text)) {
            const char* const blockStart = out;
            for (size_t pair = 0; pair < kBlockPairs; ++pair, text += kPairBytes) {
                out = WriteMarkedLinePair(text, out);
            }
            lastBlockNumeric = out - blockStart != kCleanBlockLength;
        } else {
            for (size_t pair = 0; pair < kBlockPairs; ++pair, text += kPairBytes) {
                out = WriteCleanLinePair(Load16(text), Load16(text + 16), Load16(text + 32), out);
            }
        }
    }
    for (; lines >= 2; lines -= 2, text += kPairBytes) {
        out = WriteMarkedLinePair(text, out);
    }
    return lines == 1 ? WriteWordLineSsse3(text, out) : out;
}

// Items that do not fill a word line, four at a time: text that arrives in short runs (UTF-16
// text between its characters outside ASCII) spends much of its time here. Loads never reach past
// the run's end.
FROM_PLAIN_CODE WITH_SSSE3 char* WriteItemsSsse3(const unsigned char* text, size_t length, char* out)
{
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        out = WriteGroups(SpreadGroups(Load16(text + i)), 0, 4, out);
    }
    if (i + 8 <= length) {
        out = WriteGroups(SpreadGroups(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(text + i))), 0, 2, out);
        i += 8;
    }
    if (i + 4 <= length) {
        int four;
        std::memcpy(&four, text + i, 4);
        out = WriteGroup(SpreadGroups(_mm_cvtsi32_si128(four)), 0, out);
        i += 4;
    }
    return WriteItemsOneByOne(text + i, length - i, out);
}

#endif

char* WriteWordLinesOneByOne(const unsigned char* text, size_t lines, char* out)
{
    for (size_t line = 0; line < lines; ++line, text += kDwItemsPerLine) {
        out = EndWordLine(WriteItemsOneByOne(text, kDwItemsPerLine, out));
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

size_t CountShortfall(const unsigned char* text, size_t length)
{
#if defined(TESSIVAR_X86_VECTORS)
    switch (FastestLineWriter()) {
    case DwLineWriter::Ssse3: return CountShortfallSsse3(text, length);
    case DwLineWriter::Sse2: return CountShortfallSse2(text, length);
    default: break;
    }
#endif
    return CountShortfallOneByOne(text, length);
}

// Fewer items than a word line holds, with the line writer's own means.
char* WriteItems(const unsigned char* text, size_t length, char* out)
{
#if defined(TESSIVAR_X86_VECTORS)
    if (FastestLineWriter() == DwLineWriter::Ssse3) {
        return WriteItemsSsse3(text, length, out);
    }
#endif
    return WriteItemsOneByOne(text, length, out);
}

char* WriteWordLines(DwLineWriter writer, const unsigned char* text, size_t lines, char* out)
{
    switch (writer) {
#if defined(TESSIVAR_X86_VECTORS)
    case DwLineWriter::Ssse3: return WriteWordLinesSsse3(text, lines, out);
    case DwLineWriter::Sse2: return WriteWordLinesSse2(text, lines, out);
#endif
    default: return WriteWordLinesOneByOne(text, lines, out);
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
        out = WriteItems(bytes, done, out);
        *itemsOnLine += static_cast<int>(done);
        if (*itemsOnLine < kDwItemsPerLine) {
            return out;
        }
        out = EndWordLine(out);
        *itemsOnLine = 0;
    }
    const size_t lines = (length - done) / kDwItemsPerLine;
    out = WriteWordLines(FastestLineWriter(), bytes + done, lines, out);
    done += lines * kDwItemsPerLine;
    *itemsOnLine = static_cast<int>(length - done);
    return WriteItems(bytes + done, length - done, out);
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

char* WriteDwWordLines(DwLineWriter writer, const char* text, size_t lines, char* out)
{
    return WriteWordLines(writer, reinterpret_cast<const unsigned char*>(text), lines, out);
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
