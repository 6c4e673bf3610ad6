/*
 * Tests the writer that turns UTF-8, CP1252 or Latin-1 text into dw items, one item per UTF-16
 * code unit. WideItems feeds the text in chunks, in order: StartWideDwWriter, then
 * WriteWideDwItems for each chunk, then FinishWideDwItems. It gathers the item text and reports
 * success and the offset of the first error. Each case runs at several chunk sizes, so a character
 * split between calls must give the same items and the same error offset.
 */
#include "convert/wide_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The word lines' items of a text, without the header and tail that the byte converter shares.
std::string WideItems(const std::string& text, TextEncoding encoding, size_t chunk, bool* ok, uint64_t* errorOffset)
{
    WideDwWriter writer;
    StartWideDwWriter(&writer, encoding);
    std::string items;
    *ok = true;
    // The loop stops at the first refused chunk, so the offset the writer reported there is the
    // one kept.
    for (size_t at = 0; at < text.size() && *ok; at += chunk) {
        *ok = WriteWideDwItems(&writer, text.data() + at, std::min(chunk, text.size() - at), &items, errorOffset);
    }
    *ok = *ok && FinishWideDwItems(&writer, errorOffset);
    return items;
}

struct WideCase {
    const char* name;
    std::string text;
    TextEncoding encoding;
    std::string items;
};

TEST(WriteWideDwItems, WritesUtf16CodeUnits)
{
    // Printable characters come out quoted and other code units as decimal numbers, each followed
    // by a comma. For example, é gives 233, ß gives 223, CP1252 byte 0x80 gives the euro's 8364,
    // and Latin-1 keeps 0x80 as 128.
    const std::vector<WideCase> cases = {
        {"accents", "caf\xc3\xa9 \xc3\x9f", TextEncoding::Utf8, "\"c\",\"a\",\"f\",233,\" \",223,"},
        {"CJK", "\xe6\xbc\xa2\xe5\xad\x97", TextEncoding::Utf8, "28450,23383,"},
        {"emoji as a surrogate pair", "\xf0\x9f\x98\x80!", TextEncoding::Utf8, "55357,56832,\"!\","},
        {"highest code point", "\xf4\x8f\xbf\xbf", TextEncoding::Utf8, "56319,57343,"},
        {"controls, quote and DEL as numbers", std::string("\t\"\x7f\0\x1b", 5), TextEncoding::Utf8,
         "9,34,127,0,27,"},
        {"cp1252 euro and quotes", "\x80\x93\x81\xe9", TextEncoding::Cp1252, "8364,8220,129,233,"},
        {"latin1 keeps the byte values", "\x80\xe9", TextEncoding::Latin1, "128,233,"},
    };
    for (const WideCase& c : cases) {
        // Chunks 1 and 2 split multi-byte UTF-8 characters between calls, and the items must not
        // change.
        for (size_t chunk : {size_t{1}, size_t{2}, c.text.size()}) {
            bool ok = false;
            uint64_t errorOffset = 0;
            EXPECT_EQ(WideItems(c.text, c.encoding, chunk, &ok, &errorOffset), c.items) << c.name << " chunk " << chunk;
            EXPECT_TRUE(ok) << c.name;
        }
    }
}

// A surrogate pair is two items, so it may be split by a line end like any two items.
TEST(WriteWideDwItems, CountsEachCodeUnitAsAnItem)
{
    bool ok = false;
    uint64_t errorOffset = 0;
    // The 23 letters and the two surrogate halves make 25 items. The expected tail shows 24 items
    // to a line, so the high half 55357 ends the first line and the low half 56832 begins the next
    // one.
    const std::string items = WideItems(std::string(23, 'a') + "\xf0\x9f\x98\x80", TextEncoding::Utf8, 5, &ok, &errorOffset);
    ASSERT_TRUE(ok);
    EXPECT_EQ(items.substr(items.size() - 20), "\"a\",55357\r\ndw 56832,");
}

struct BadUtf8 {
    const char* name;
    std::string text;
    uint64_t offset;
};

TEST(WriteWideDwItems, RefusesMalformedUtf8AtItsOffset)
{
    // Each offset is where the bad sequence begins, not the byte that proved it bad. For example,
    // the overlong E0 80 AF after "abc" is reported at 3, and "ok" followed by an unfinished
    // character at 2.
    const std::vector<BadUtf8> cases = {
        {"stray continuation", "ab\x80", 2},
        {"lead byte C0", "a\xc0\x80", 1},
        {"overlong three bytes", "abc\xe0\x80\xaf", 3},
        {"surrogate", "\xed\xa0\x80", 0},
        {"beyond U+10FFFF", "x\xf4\x90\x80\x80", 1},
        {"F5", "\xf5\x80\x80\x80", 0},
        {"missing continuation", "\xc3(", 0},
        {"ends inside a character", "ok\xe6\xbc", 2},
        {"after good characters", "\xc3\xa9\xe6\xbc\xa2\xff", 5},
    };
    for (const BadUtf8& c : cases) {
        for (size_t chunk : {size_t{1}, c.text.size()}) {
            bool ok = true;
            // Starting from 99 proves that the writer set the offset, rather than it being left
            // over.
            uint64_t errorOffset = 99;
            WideItems(c.text, TextEncoding::Utf8, chunk, &ok, &errorOffset);
            EXPECT_FALSE(ok) << c.name;
            EXPECT_EQ(errorOffset, c.offset) << c.name << " chunk " << chunk;
        }
    }
}

TEST(ParseTextEncoding, KnowsTheThreeNames)
{
    TextEncoding encoding = TextEncoding::Latin1;
    EXPECT_TRUE(ParseTextEncoding("utf-8", &encoding));
    EXPECT_EQ(encoding, TextEncoding::Utf8);
    EXPECT_TRUE(ParseTextEncoding("cp1252", &encoding));
    EXPECT_EQ(encoding, TextEncoding::Cp1252);
    EXPECT_FALSE(ParseTextEncoding("utf-16", &encoding));
}

}  // namespace
