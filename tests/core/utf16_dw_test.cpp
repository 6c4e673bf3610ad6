#include "core/utf16_dw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/dw_notation.h"

namespace {

const std::string kHeader = ".data\r\nalign 4\r\n[rename me] \\\r\ndw ";
const std::string kTail = "0,0\r\n.code\r\n";

std::u16string Widened(const std::string& bytes)
{
    std::u16string units;
    for (char c : bytes) {
        units += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
    return units;
}

std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Items written a chunk at a time with the running counter, each chunk checked against its measure.
std::string ItemsInChunks(const std::u16string& units, size_t chunk)
{
    std::string items;
    int itemsOnLine = 0;
    for (size_t at = 0; at < units.size(); at += chunk) {
        const size_t count = std::min(chunk, units.size() - at);
        const size_t length = MeasureUtf16DwItems(units.data() + at, count, itemsOnLine);
        std::string piece(length + kDwWriteSlack, '\0');
        const char* end = WriteUtf16DwItems(units.data() + at, count, &itemsOnLine, &piece[0]);
        EXPECT_EQ(static_cast<size_t>(end - piece.data()), length) << "at unit " << at << " chunk " << chunk;
        items += piece.substr(0, length);
    }
    return items;
}

struct UnitCase {
    const char* kind;
    std::u16string units;
    std::string items;  // the word line's items before the closing zeros
};

TEST(ConvertUtf16ToDwNotation, WritesEachCodeUnitAsOneItem)
{
    const std::vector<UnitCase> cases = {
        {"printable ASCII is quoted", u"a ~", "\"a\",\" \",\"~\","},
        {"CR, LF and tab", u"\r\n\t", "13,10,9,"},
        {"the double quote", u"\"", "34,"},
        {"NUL and 0x1A", std::u16string(u"\0\x1a", 2), "0,26,"},
        {"other controls", u"\x01\x1b\x1f\x7f", "1,27,31,127,"},
        {"Latin-1 range", u"\x80\xe9\xff", "128,233,255,"},
        {"Cyrillic", u"\x041f\x0440", "1055,1088,"},
        {"euro and CJK", u"\x20ac\x65e5\x672c", "8364,26085,26412,"},
        {"highest units", u"\xfffe\xffff", "65534,65535,"},
        {"a surrogate pair is two items", u"\xd83d\xde00", "55357,56832,"},
        {"a lone high surrogate", u"x\xd800y", "\"x\",55296,\"y\","},
        {"a lone low surrogate", u"\xdc00", "56320,"},
    };
    for (const UnitCase& c : cases) {
        EXPECT_EQ(ConvertUtf16ToDwNotation(c.units), kHeader + c.items + kTail) << c.kind;
    }
}

struct EdgeCase {
    size_t count;
    std::string lines;  // the word lines, from the first item to the closing zeros
};

// 24 items to a line whatever their width: the counter counts units, not bytes.
TEST(ConvertUtf16ToDwNotation, BreaksWordLinesAfter24Units)
{
    const std::string item = "20013";  // U+4E2D
    const std::string full = Repeated(item + ",", 23) + item + "\r\ndw ";
    const std::vector<EdgeCase> cases = {
        {1, item + ","},
        {23, Repeated(item + ",", 23)},
        {24, full},
        {25, full + item + ","},
        {48, full + full},
    };
    for (const EdgeCase& c : cases) {
        EXPECT_EQ(ConvertUtf16ToDwNotation(std::u16string(c.count, u'\x4e2d')), kHeader + c.lines + kTail)
            << c.count << " units";
    }
}

TEST(ConvertUtf16ToDwNotation, SplitsASurrogatePairAtALineEnd)
{
    const std::u16string units = std::u16string(23, u'a') + u"\xd83d\xde00";
    EXPECT_EQ(ConvertUtf16ToDwNotation(units), kHeader + Repeated("\"a\",", 23) + "55357\r\ndw 56832," + kTail);
}

// What the program and the command line's classic byte converter wrote before stays byte for byte
// the same for every text both can take: printable ASCII, line ends, tabs, NUL, 0x1A.
TEST(ConvertUtf16ToDwNotation, GivesTheByteConvertersOutputForAsciiText)
{
    std::mt19937 random(16016);
    const std::string alphabet = std::string("abcXYZ 019 .,;!~\"\t\r\n\x1a", 22) + std::string(1, '\0');
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::vector<size_t> lengths = {0, 1, 2, 23, 24, 25, 47, 48, 49, 383, 384, 385};
    for (int i = 0; i < 40; ++i) {
        lengths.push_back(std::uniform_int_distribution<size_t>(0, 5000)(random));
    }
    for (size_t length : lengths) {
        std::string text(length, ' ');
        for (char& c : text) {
            c = alphabet[pick(random)];
        }
        EXPECT_EQ(ConvertUtf16ToDwNotation(Widened(text)), ConvertBytesToDwNotation(text)) << length << " bytes";
    }
}

// Streaming gives the same items wherever the chunks end, and each chunk measures what it writes.
TEST(WriteUtf16DwItems, GivesTheSameItemsInChunksOfAnySize)
{
    std::mt19937 random(1616);
    const std::u16string alphabet = u"ab \"\t\r\n\x00e9\x0416\x4e2d\xd83d\xde00\xdc00\xffff";
    std::uniform_int_distribution<size_t> pick(0, alphabet.size() - 1);
    std::u16string units(1000, u' ');
    for (char16_t& unit : units) {
        unit = alphabet[pick(random)];
    }
    const std::string whole = ConvertUtf16ToDwNotation(units);
    ASSERT_EQ(whole.substr(0, kHeader.size()), kHeader);
    const std::string items = whole.substr(kHeader.size(), whole.size() - kHeader.size() - kTail.size());
    for (size_t chunk : {size_t{1}, size_t{5}, size_t{23}, size_t{24}, size_t{25}, size_t{333}, units.size()}) {
        EXPECT_EQ(ItemsInChunks(units, chunk), items) << "chunk " << chunk;
    }
}

}  // namespace
