#include "core/dw_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "core/utf16_dw.h"
#include "tests/core/dw_test_support.h"

namespace {

bool DecodeInChunks(const std::string& notation, size_t chunk, std::string* bytes, std::string* error,
                    WordEncoding encoding = WordEncoding::Bytes)
{
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, encoding);
    for (size_t at = 0; at < notation.size(); at += chunk) {
        if (!DecodeDwChunk(&decoder, notation.data() + at, std::min(chunk, notation.size() - at), bytes)) {
            *error = decoder.error;
            return false;
        }
    }
    const bool finished = FinishDwDecoder(&decoder, bytes);
    *error = decoder.error;
    return finished;
}

TEST(DecodeDwNotation, GivesBackTheConvertedBytes)
{
    std::mt19937 random(99);
    for (size_t length = 1; length < 120; ++length) {
        const std::string text = length % 3 ? RandomText(random, length) : RandomBytes(random, length);
        const std::string notation = ConvertBytesToDwNotation(text);
        for (size_t chunk : {size_t{1}, size_t{7}, notation.size()}) {
            std::string bytes;
            std::string error;
            ASSERT_TRUE(DecodeInChunks(notation, chunk, &bytes, &error)) << error;
            ASSERT_EQ(bytes, text) << "length " << length << " chunk " << chunk;
        }
    }
}

// Text items that are themselves zeros stay text: only the last two items close the notation.
TEST(DecodeDwNotation, KeepsTrailingNulBytesAndLineEndZeros)
{
    for (const std::string& text : {std::string(1, '\0'), std::string(24, '\0'), std::string("ab\0\0", 4)}) {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(DecodeInChunks(ConvertBytesToDwNotation(text), 3, &bytes, &error)) << error;
        EXPECT_EQ(bytes, text);
    }
}

TEST(DecodeDwNotation, AcceptsHandEditedForms)
{
    const std::string notation = ".data\nalign 4\nmessage \\\nDW \"a\" , 66,34\n  \ndw 0,0\n.code";
    std::string bytes;
    std::string error;
    // A blank line is not a word line; the notation above has one, so it is refused...
    EXPECT_FALSE(DecodeInChunks(notation, 5, &bytes, &error));
    EXPECT_EQ(error.substr(0, 7), "line 5:");
    // ...and without it, LF line ends, blanks around items and an upper-case DW are fine.
    bytes.clear();
    ASSERT_TRUE(DecodeInChunks(".data\nalign 4\nmessage \\\nDW \"a\" , 66,\t34\ndw 0,0\n.code", 5, &bytes, &error))
        << error;
    EXPECT_EQ(bytes, "aB\"");
}

struct Malformed {
    std::string notation;
    std::string errorStart;
};

TEST(DecodeDwNotation, RefusesWhatIsNotDwNotationNamingTheLine)
{
    const std::string head = ".data\r\nalign 4\r\n[rename me] \\\r\n";
    const std::vector<Malformed> cases = {
        {"", "line 1:"},
        {"hello\r\n", "line 1:"},
        {".data\r\nalign 2\r\n", "line 2:"},
        {".data\r\nalign 4\r\nlabel\r\n", "line 3:"},
        {head + "db \"a\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",0,0\r\n", "line 5:"},
        {head + "dw \"a\",0\r\n.code\r\n", "line 5:"},
        {head + "dw \"a\",1,0\r\n.code\r\n", "line 5:"},
        {head + "dw \"a\",256,0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",,0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",0,0,\r\n.code\r\n", "line 4:"},
        {head + "dw \"ab\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\" \"b\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",\"\"\",0,0\r\n.code\r\n", "line 4: a double quote"},
        {head + "dw 0,0\r\n.code\r\nmore\r\n", "line 6:"},
        {head + "dw 99999999999999999999,0,0\r\n.code\r\n", "line 4:"},
    };
    for (const Malformed& bad : cases) {
        std::string bytes;
        std::string error;
        EXPECT_FALSE(DecodeInChunks(bad.notation, 4, &bytes, &error)) << bad.notation;
        EXPECT_EQ(error.substr(0, bad.errorStart.size()), bad.errorStart) << bad.notation << " gave " << error;
    }
}

std::string Utf16Bytes(const std::u16string& units, bool bigEndian)
{
    std::string bytes;
    for (char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

struct WordsCase {
    const char* name;
    std::u16string units;
    std::string utf8;
};

// Each word comes back in the byte order asked for; UTF-8 joins surrogate pairs, also across a line end.
TEST(DecodeDwNotation, WritesTheWordsInTheEncodingAskedFor)
{
    const std::vector<WordsCase> cases = {
        {"ASCII with line ends", u"Hi\r\n\t\"", "Hi\r\n\t\""},
        {"NUL", std::u16string(u"a\0", 2), std::string("a\0", 2)},
        {"Latin-1 and Cyrillic", u"\xE9\x041F", "\xC3\xA9\xD0\x9F"},
        {"CJK and euro", u"\x65E5\x20AC", "\xE6\x97\xA5\xE2\x82\xAC"},
        {"emoji", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"pair across a line end", std::u16string(23, u'a') + u"\xD83D\xDE00", std::string(23, 'a') + "\xF0\x9F\x98\x80"},
        {"highest", u"\xFFFF\xDBFF\xDFFF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
    };
    for (const WordsCase& c : cases) {
        const std::string notation = ConvertUtf16ToDwNotation(c.units);
        struct Wanted {
            WordEncoding encoding;
            std::string bytes;
        };
        for (const Wanted& wanted : {Wanted{WordEncoding::Utf8, c.utf8}, Wanted{WordEncoding::Utf16Le, Utf16Bytes(c.units, false)},
                                     Wanted{WordEncoding::Utf16Be, Utf16Bytes(c.units, true)}}) {
            for (size_t chunk : {size_t{1}, size_t{7}, notation.size()}) {
                std::string bytes;
                std::string error;
                ASSERT_TRUE(DecodeInChunks(notation, chunk, &bytes, &error, wanted.encoding)) << c.name << ": " << error;
                EXPECT_EQ(bytes, wanted.bytes) << c.name << " chunk " << chunk;
            }
        }
    }
}

struct RefusedWord {
    const char* name;
    std::string words;  // the word lines between the label and ".code"
    WordEncoding encoding;
    std::string errorStart;
};

// The notation is sound but a word does not fit: refused naming its line, never replaced.
TEST(DecodeDwNotation, RefusesWordsTheEncodingCannotHoldNamingTheLine)
{
    const std::string head = ".data\r\nalign 4\r\nx \\\r\n";
    const std::vector<RefusedWord> cases = {
        {"a word above 255 as bytes", "dw \"a\"\r\ndw 1055,0,0\r\n", WordEncoding::Bytes, "line 5: the word 1055"},
        {"a lone low surrogate", "dw 56320,0,0\r\n", WordEncoding::Utf8, "line 4: the word 56320"},
        {"a high surrogate before a letter", "dw 55357\r\ndw \"a\",0,0\r\n", WordEncoding::Utf8, "line 4: the word 55357"},
        {"a high surrogate at the end", "dw \"a\",55357,0,0\r\n", WordEncoding::Utf8, "line 4: the word 55357"},
        {"two high surrogates", "dw 55357,55357,56832,0,0\r\n", WordEncoding::Utf8, "line 4: the word 55357"},
    };
    for (const RefusedWord& c : cases) {
        DwDecoder decoder;
        StartDwDecoderTo(&decoder, c.encoding);
        std::string out;
        const std::string notation = head + c.words + ".code\r\n";
        const bool decoded = DecodeDwChunk(&decoder, notation.data(), notation.size(), &out) &&
                             FinishDwDecoder(&decoder, &out);
        EXPECT_FALSE(decoded) << c.name;
        EXPECT_TRUE(decoder.wordRefused) << c.name;
        EXPECT_EQ(decoder.error.substr(0, c.errorStart.size()), c.errorStart) << c.name << " gave " << decoder.error;
    }
    // UTF-16 keeps every word, the halves of pairs too.
    std::string out;
    std::string error;
    ASSERT_TRUE(DecodeInChunks(head + "dw 56320,55357,1055,0,0\r\n.code\r\n", 5, &out, &error, WordEncoding::Utf16Le))
        << error;
    EXPECT_EQ(out, Utf16Bytes(u"\xDC00\xD83D\x041F", false));
}

TEST(ParseWordEncoding, KnowsTheNamesAndOnlyThem)
{
    WordEncoding encoding = WordEncoding::Bytes;
    EXPECT_TRUE(ParseWordEncoding("utf-16be", &encoding));
    EXPECT_EQ(encoding, WordEncoding::Utf16Be);
    EXPECT_TRUE(ParseWordEncoding("bytes", &encoding));
    EXPECT_EQ(encoding, WordEncoding::Bytes);
    EXPECT_FALSE(ParseWordEncoding("latin1", &encoding));
    EXPECT_FALSE(ParseWordEncoding("auto", &encoding));
}

}  // namespace
