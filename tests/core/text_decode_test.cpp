/*
 * Checks the streaming text decoder against UTF-16 built by this file's own encoders. Every test
 * runs the decoder through DecodeInBlocks: StartTextDecoder once, DecodeTextBlock for each slice
 * of the input, then FinishTextDecoder, with the units of every call joined in order. Random text
 * is decoded in every encoding and block size, and short texts are cut at every pair of points so
 * each multi-byte sequence and byte order mark is split. Further tests cover how Auto reads a
 * mark, the byte offset given for malformed input, non-ASCII found at each place in a sixteen-byte
 * vector, and which encoding names parse.
 */
#include "core/text_decode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/core/dw_test_support.h"

namespace {

// Outcome of one DecodeInBlocks run: ok is set only once FinishTextDecoder succeeds, and
// errorOffset and error are copied from the decoder only when a call returns null.
struct Decoded {
    bool ok = false;
    std::u16string units;
    uint64_t errorOffset = 0;
    std::string error;
};

// Decodes the text cut at the given points, each block in a buffer of just its measured room.
Decoded DecodeInBlocks(const std::string& text, InputEncoding encoding, const std::vector<size_t>& cuts)
{
    TextDecoder decoder;
    // The decoder takes its encoding here, before any block, and keeps its state across all the
    // block calls that follow.
    StartTextDecoder(&decoder, encoding);
    Decoded result;
    size_t from = 0;
    // The text's own end is added as the last cut, so the loop's final slice runs from the last
    // cut to the end. A cut at 0 or two equal cuts give empty blocks, which
    // CarriesCharactersSplitAcrossBlocks relies on.
    std::vector<size_t> ends = cuts;
    ends.push_back(text.size());
    for (size_t to : ends) {
        // Each block gets exactly the room MaxDecodedUnits measures for its byte count, so a
        // decoder that writes more than it promised is not given spare room.
        std::vector<char16_t> room(MaxDecodedUnits(to - from));
        // Returns the end of the units written into room, or null when the input is malformed.
        char16_t* end = DecodeTextBlock(&decoder, text.data() + from, to - from, room.data());
        if (end == nullptr) {
            result.errorOffset = decoder.errorOffset;
            result.error = decoder.error;
            return result;
        }
        result.units.append(room.data(), end);
        from = to;
    }
    // FinishTextDecoder gets room measured for zero bytes; whatever it writes is appended, and a
    // null from it is reported just as a block's failure is.
    std::vector<char16_t> room(MaxDecodedUnits(0));
    char16_t* end = FinishTextDecoder(&decoder, room.data());
    if (end == nullptr) {
        result.errorOffset = decoder.errorOffset;
        result.error = decoder.error;
        return result;
    }
    result.units.append(room.data(), end);
    result.ok = true;
    return result;
}

// Cut points at each multiple of block below length. For length 10 and block 4 this gives {4, 8},
// so the blocks are 0-4, 4-8 and 8-10; a block at least as long as the text gives no cuts and one
// block.
std::vector<size_t> EveryCut(size_t length, size_t block)
{
    std::vector<size_t> cuts;
    for (size_t at = block; at < length; at += block) {
        cuts.push_back(at);
    }
    return cuts;
}

// Writes one code point as one to four UTF-8 bytes by its range. For U+20AC the three-byte branch
// gives 0xE2, 0x82, 0xAC, the same bytes as the three-byte split case below. Callers pass no
// surrogates.
void AppendUtf8(char32_t c, std::string* out)
{
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | c >> 6);
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | c >> 12);
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | c >> 18);
        *out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        *out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Code points above U+FFFF become a surrogate pair. For U+1F600, 0x1F600 - 0x10000 = 0xF600; its
// top ten bits 0x3D give 0xD83D and its low ten bits 0x200 give 0xDE00.
void AppendUtf16(char32_t c, std::u16string* out)
{
    if (c < 0x10000) {
        *out += static_cast<char16_t>(c);
    } else {
        *out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        *out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
}

// Each unit becomes two bytes, low byte first for little endian. Unit 0x041F gives 1F 04 in LE and
// 04 1F in BE, as the split cases expect.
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

// Mostly ASCII, so the vector runs are long, with characters of every UTF-8 length in between.
std::vector<char32_t> RandomCharacters(std::mt19937& random, size_t count)
{
    const std::vector<std::pair<char32_t, char32_t>> ranges = {
        {0x00, 0x7F}, {0x80, 0x7FF}, {0x800, 0xD7FF}, {0xE000, 0xFFFF}, {0x10000, 0x10FFFF}};
    std::uniform_int_distribution<int> kind(0, 39);
    std::vector<char32_t> characters(count);
    for (char32_t& c : characters) {
        const int k = kind(random);
        // Values 0-35 (nine in ten) pick ASCII, and each of 36-39 picks one of the four wider
        // ranges. The surrogate block D800-DFFF is left out of the ranges, so every value has a
        // UTF-8 and a UTF-16 form.
        const auto& range = ranges[k < 36 ? 0 : static_cast<size_t>(k - 35)];
        c = std::uniform_int_distribution<char32_t>(range.first, range.second)(random);
    }
    return characters;
}

TEST(DecodeTextBlock, GivesTheUtf16OfEveryEncodingInBlocksOfAnySize)
{
    // A fixed seed, so the same text is made on every run.
    std::mt19937 random(4242);
    const std::vector<char32_t> characters = RandomCharacters(random, 20000);
    std::string utf8;
    std::u16string units;
    for (char32_t c : characters) {
        AppendUtf8(c, &utf8);
        AppendUtf16(c, &units);
    }
    struct Encoded {
        InputEncoding encoding;
        std::string bytes;
    };
    // Seven byte forms of the same characters, all expected to give the same units: Auto without a
    // mark reads UTF-8, and Auto with a mark drops the mark.
    const std::vector<Encoded> texts = {
        {InputEncoding::Utf8, utf8},
        {InputEncoding::Auto, utf8},
        {InputEncoding::Auto, "\xEF\xBB\xBF" + utf8},
        {InputEncoding::Utf16Le, Utf16Bytes(units, false)},
        {InputEncoding::Utf16Be, Utf16Bytes(units, true)},
        {InputEncoding::Auto, "\xFF\xFE" + Utf16Bytes(units, false)},
        {InputEncoding::Auto, "\xFE\xFF" + Utf16Bytes(units, true)},
    };
    for (const Encoded& text : texts) {
        // Blocks of 1, 2 and 3 bytes split every multi-byte sequence and code unit; 17 is not a
        // multiple of 16, and the text's own size gives a single block.
        for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{4096}, text.bytes.size()}) {
            const Decoded decoded = DecodeInBlocks(text.bytes, text.encoding, EveryCut(text.bytes.size(), block));
            ASSERT_TRUE(decoded.ok) << InputEncodingName(text.encoding) << " block " << block << ": " << decoded.error
                                    << " at " << decoded.errorOffset;
            EXPECT_EQ(HexOfUnits(decoded.units), HexOfUnits(units)) << InputEncodingName(text.encoding) << " block " << block;
        }
    }
}

// One input: its bytes, the encoding to decode them with, and the units they must give.
struct SplitCase {
    const char* name;
    std::string bytes;
    InputEncoding encoding;
    std::u16string units;
};

// Every way of cutting a short text into three blocks, so each multi-byte sequence, code unit and
// byte order mark is split at each of its points.
TEST(DecodeTextBlock, CarriesCharactersSplitAcrossBlocks)
{
    const std::vector<SplitCase> cases = {
        {"two-byte sequence", "a\xC3\xA9z", InputEncoding::Utf8, u"a\xE9z"},
        {"three-byte sequence", "\xE2\x82\xAC!", InputEncoding::Utf8, u"\x20AC!"},
        {"four-byte sequence", "x\xF0\x9F\x98\x80y", InputEncoding::Utf8, u"x\xD83D\xDE00y"},
        {"UTF-16 LE units", std::string("A\0\x3E\xD8\x00\xDE", 6), InputEncoding::Utf16Le, u"A\xD83E\xDE00"},
        {"UTF-16 BE units", std::string("\0A\x04\x1F", 4), InputEncoding::Utf16Be, u"A\x041F"},
        {"UTF-8 mark", "\xEF\xBB\xBF\xC3\xA9", InputEncoding::Auto, u"\xE9"},
        {"UTF-16 LE mark", std::string("\xFF\xFE\x1F\x04", 4), InputEncoding::Auto, u"\x041F"},
        {"UTF-16 BE mark", std::string("\xFE\xFF\x04\x1F", 4), InputEncoding::Auto, u"\x041F"},
        {"no mark", "\xEF\xBF\xBD" "ab", InputEncoding::Auto, u"\xFFFD" u"ab"},
    };
    for (const SplitCase& c : cases) {
        // first and second each run over 0 to the text's size with first never after second, so
        // empty blocks and every split point are covered; a four-byte text gives 15 pairs of cuts.
        for (size_t first = 0; first <= c.bytes.size(); ++first) {
            for (size_t second = first; second <= c.bytes.size(); ++second) {
                const Decoded decoded = DecodeInBlocks(c.bytes, c.encoding, {first, second});
                ASSERT_TRUE(decoded.ok) << c.name << " cut at " << first << ", " << second << ": " << decoded.error;
                EXPECT_EQ(HexOfUnits(decoded.units), HexOfUnits(c.units)) << c.name << " cut at " << first << ", " << second;
            }
        }
    }
}

// The byte order mark decides the encoding and is dropped; short texts that only begin like a mark
// are taken as UTF-8.
TEST(DecodeTextBlock, AutoReadsTheByteOrderMark)
{
    // Marks are dropped only by Auto and only at the start. "no mark" begins with the UTF-8 mark's
    // first byte yet is kept as text. Latin1 gives each byte its own unit, and UTF-16 passes a
    // lone surrogate through.
    const std::vector<SplitCase> cases = {
        {"empty", "", InputEncoding::Auto, u""},
        {"one letter", "a", InputEncoding::Auto, u"a"},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", InputEncoding::Auto, u""},
        {"UTF-16 LE mark alone", "\xFF\xFE", InputEncoding::Auto, u""},
        {"UTF-16 BE mark alone", "\xFE\xFF", InputEncoding::Auto, u""},
        {"a second mark is text", "\xEF\xBB\xBF\xEF\xBB\xBF", InputEncoding::Auto, u"\xFEFF"},
        {"a mark is text for utf-8", "\xEF\xBB\xBF", InputEncoding::Utf8, u"\xFEFF"},
        {"a mark is text for utf-16le", "\xFF\xFE", InputEncoding::Utf16Le, u"\xFEFF"},
        {"latin1 takes every byte", std::string("\xFF\xFE\x80\x00", 4), InputEncoding::Latin1, std::u16string(u"\xFF\xFE\x80\0", 4)},
        {"UTF-16 keeps lone surrogates", std::string("\x00\xDC\x41\x00", 4), InputEncoding::Utf16Le, u"\xDC00" u"A"},
    };
    for (const SplitCase& c : cases) {
        // No cuts: the whole text in one block, then the finish call.
        const Decoded decoded = DecodeInBlocks(c.bytes, c.encoding, {});
        ASSERT_TRUE(decoded.ok) << c.name << ": " << decoded.error;
        EXPECT_EQ(HexOfUnits(decoded.units), HexOfUnits(c.units)) << c.name;
    }
}

// A text that must fail; offset is the byte where the expected error lies, counted from the
// input's first byte, mark included.
struct BadCase {
    const char* name;
    std::string bytes;
    InputEncoding encoding;
    uint64_t offset;
};

TEST(DecodeTextBlock, RefusesMalformedInputAtItsOffset)
{
    // The offset is where the bad sequence starts, not where the decoder notices it:
    // "abc\xE0\x80\xAF" fails at 3, its lead byte, and "\xEF\xBB\xBF" "ab\xC3" fails at 5, since
    // the three mark bytes count.
    const std::vector<BadCase> cases = {
        {"stray continuation", "ab\x80", InputEncoding::Utf8, 2},
        {"lead byte C0", "a\xC0\x80", InputEncoding::Utf8, 1},
        {"overlong three bytes", "abc\xE0\x80\xAF", InputEncoding::Utf8, 3},
        {"encoded surrogate", "\xED\xA0\x80", InputEncoding::Utf8, 0},
        {"beyond U+10FFFF", "x\xF4\x90\x80\x80", InputEncoding::Utf8, 1},
        {"F5", "\xF5\x80\x80\x80", InputEncoding::Utf8, 0},
        {"missing continuation", "\xC3(", InputEncoding::Utf8, 0},
        {"ends inside a character", "ok\xE6\xBC", InputEncoding::Utf8, 2},
        {"after good characters", "\xC3\xA9\xE6\xBC\xA2\xFF", InputEncoding::Utf8, 5},
        {"far into a long ASCII run", std::string(1000, 'a') + "\xFF", InputEncoding::Utf8, 1000},
        {"cp1252 text taken as UTF-8", "caf\xE9 au lait", InputEncoding::Auto, 3},
        {"offsets count the mark", "\xEF\xBB\xBF" "ab\xC3", InputEncoding::Auto, 5},
        {"begins like a mark", "\xEF\xBB", InputEncoding::Auto, 0},
        {"odd UTF-16 LE", std::string("a\0b", 3), InputEncoding::Utf16Le, 2},
        {"odd UTF-16 BE after its mark", std::string("\xFE\xFF\0a\0", 5), InputEncoding::Auto, 4},
    };
    for (const BadCase& c : cases) {
        // Blocks of 1 and 2 bytes and the whole text: the reported offset must not depend on where
        // the blocks end.
        for (size_t block : {size_t{1}, size_t{2}, c.bytes.size()}) {
            const Decoded decoded = DecodeInBlocks(c.bytes, c.encoding, EveryCut(c.bytes.size(), block));
            EXPECT_FALSE(decoded.ok) << c.name;
            EXPECT_EQ(decoded.errorOffset, c.offset) << c.name << " block " << block << ": " << decoded.error;
        }
    }
}

// The vector path looks at sixteen bytes at a time: a non-ASCII character at each place in a
// vector and across two, after ASCII runs of every length.
TEST(DecodeTextBlock, FindsNonAsciiAtEveryPlaceInAVector)
{
    // The two-byte character is placed after 0 to 39 ASCII bytes, so its lead byte falls at every
    // place in the first sixteen-byte vectors; with 15 before it, the lead byte ends the first
    // vector and its continuation begins the second.
    for (size_t before = 0; before < 40; ++before) {
        const std::string text = std::string(before, 'a') + "\xD0\x96" + std::string(40, 'b');
        const std::u16string units = std::u16string(before, u'a') + u"\x0416" + std::u16string(40, u'b');
        const Decoded decoded = DecodeInBlocks(text, InputEncoding::Utf8, {});
        ASSERT_TRUE(decoded.ok) << before << ": " << decoded.error;
        EXPECT_EQ(HexOfUnits(decoded.units), HexOfUnits(units)) << before;
        // FindNonAsciiByte gives the index of the first byte at or above 0x80, here the lead byte
        // at before.
        EXPECT_EQ(FindNonAsciiByte(text.data(), text.size()), before);
    }
    const std::string ascii(200, 'z');
    // With no such byte it gives the length.
    EXPECT_EQ(FindNonAsciiByte(ascii.data(), ascii.size()), ascii.size());
}

TEST(ParseInputEncoding, KnowsTheNamesAndOnlyThem)
{
    // Exactly these five lower-case names parse, and InputEncodingName gives each one back
    // unchanged.
    for (const char* name : {"auto", "utf-8", "utf-16le", "utf-16be", "latin1"}) {
        InputEncoding encoding = InputEncoding::Latin1;
        ASSERT_TRUE(ParseInputEncoding(name, &encoding)) << name;
        EXPECT_STREQ(InputEncodingName(encoding), name);
    }
    // Upper-case spellings, near aliases and the empty string are all refused.
    for (const char* name : {"", "UTF-8", "utf8", "utf-16", "bytes", "cp1252"}) {
        InputEncoding encoding = InputEncoding::Latin1;
        EXPECT_FALSE(ParseInputEncoding(name, &encoding)) << name;
    }
}

}  // namespace
