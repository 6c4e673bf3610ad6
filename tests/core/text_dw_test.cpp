/*
 * Checks WriteTextDwItems, which turns text in blocks straight into items, against the items
 * ConvertUtf16ToDwNotation writes for the same text's UTF-16 once its header and tail are cut off.
 * WriteInBlocks drives one decoder through a write call per block and a closing FinishTextDwItems,
 * passing the same itemsOnLine count to every call. Random mixed text and long mostly ASCII text
 * are written in many block sizes; malformed UTF-8 must fail at the same offset the decoder
 * reports.
 */
#include "core/text_dw.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "core/utf16_dw.h"

namespace {

// Items joined across every call; ok is set only after the finishing call succeeds, and
// errorOffset is copied from the decoder when a call returns null.
struct Written {
    bool ok = false;
    std::string items;
    uint64_t errorOffset = 0;
};

Written WriteInBlocks(const std::string& text, InputEncoding encoding, size_t block)
{
    TextDecoder decoder;
    StartTextDecoder(&decoder, encoding);
    Written written;
    // Held across all calls so that each block continues the current line, and line breaks fall at
    // the same places for any block size.
    int itemsOnLine = 0;
    // The loop runs one step past the text: the first at not below its size makes the finishing
    // call and breaks. For 10 bytes in blocks of 4, at is 0, 4 and 8 (4, 4 and 2 bytes), then 12
    // finishes. An empty text makes only the finishing call.
    for (size_t at = 0; at < text.size() + block; at += block) {
        const bool last = at >= text.size();
        const size_t length = last ? 0 : std::min(block, text.size() - at);
        // Room is measured for this call's byte count; the finishing call gets the room measured
        // for zero bytes.
        std::vector<char> room(MaxTextDwItemsLength(length));
        const char* end = last ? FinishTextDwItems(&decoder, &itemsOnLine, room.data())
                               : WriteTextDwItems(&decoder, text.data() + at, length, &itemsOnLine, room.data());
        if (end == nullptr) {
            written.errorOffset = decoder.errorOffset;
            return written;
        }
        written.items.append(room.data(), static_cast<size_t>(end - room.data()));
        if (last) {
            break;
        }
    }
    written.ok = true;
    return written;
}

// The same items as the text's UTF-16 through WriteUtf16DwItems, wherever the blocks end: the
// UTF-8 short cut past the decoder included.
TEST(WriteTextDwItems, GivesTheItemsOfTheTextsUtf16)
{
    std::mt19937 random(777);
    const std::vector<std::pair<std::string, std::u16string>> pieces = {
        {"abc ", u"abc "}, {"\r\n", u"\r\n"}, {"\t\"", u"\t\""}, {"\xc3\xa9", u"\xe9"}, {"\xd0\x96", u"\x0416"},
        {"\xe2\x82\xac", u"\x20ac"}, {"\xef\xbf\xbf", u"\xffff"}, {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},
        {std::string(1, '\0'), std::u16string(1, u'\0')}, {"\x01\x7f", u"\x01\x7f"}, {std::string(40, 'z'), std::u16string(40, u'z')},
    };
    std::uniform_int_distribution<size_t> pick(0, pieces.size() - 1);
    std::string text;
    std::u16string units;
    // 3000 random pieces, including NUL, other controls, quotes, tabs, CR LF and a 40-byte run,
    // each paired with its UTF-16 so both forms stay in step.
    for (int i = 0; i < 3000; ++i) {
        const auto& piece = pieces[pick(random)];
        text += piece.first;
        units += piece.second;
    }
    // The reference items: the whole notation for the placeholder label, less its header at the
    // front and kDwTailLength bytes at the end.
    const std::string notation = ConvertUtf16ToDwNotation(units);
    const std::string items = notation.substr(MeasureDwHeader(kDwPlaceholderLabel),
                                              notation.size() - MeasureDwHeader(kDwPlaceholderLabel) - kDwTailLength);
    for (InputEncoding encoding : {InputEncoding::Utf8, InputEncoding::Auto}) {
        // Blocks of 1, 2, 3 and 5 bytes split every multi-byte piece at each of its points, and
        // 4095 and 4096 put block ends one byte apart.
        for (size_t block : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{4095}, size_t{4096}, text.size()}) {
            const Written written = WriteInBlocks(text, encoding, block);
            ASSERT_TRUE(written.ok) << "block " << block << " offset " << written.errorOffset;
            EXPECT_TRUE(written.items == items) << "block " << block;
        }
    }
}

// Mostly ASCII, as most text is: long plain runs, broken now and then by one character of two,
// three or four bytes anywhere on a word line, sometimes by two close together or by a control.
// These take the short cut's whole-line ways, which the text above seldom reaches.
TEST(WriteTextDwItems, GivesTheItemsOfMostlyAsciiText)
{
    // A fixed seed, so the same text is made on every run.
    std::mt19937 random(2026);
    const std::vector<std::pair<std::string, std::u16string>> others = {
        {"\xc3\xa9", u"\xe9"}, {"\xc2\x80", u"\x80"}, {"\xdf\xbf", u"\x7ff"}, {"\xe0\xa0\x80", u"\x800"},
        {"\xe2\x82\xac", u"\x20ac"}, {"\xef\xbf\xbf", u"\xffff"}, {"\xf0\x9f\x98\x80", u"\xd83d\xde00"},
        {"\x01", u"\x01"}, {"\x7f", u"\x7f"},
    };
    const std::string plain = "abcdefghij KLMNOP \"\t\r\n0123456789 ";
    std::uniform_int_distribution<size_t> pickPlain(0, plain.size() - 1);
    std::uniform_int_distribution<size_t> percent(0, 99);
    std::uniform_int_distribution<int> gap(0, 90);
    std::string text;
    std::u16string units;
    // Rounds of 0 to 90 plain bytes followed by one other piece, until the text reaches 300000
    // bytes.
    while (text.size() < 300000) {
        for (int n = gap(random); n > 0; --n) {
            const char c = plain[pickPlain(random)];
            text += c;
            units += static_cast<char16_t>(c);
        }
        // One in ten is a control (the last two).
        const size_t other = percent(random) < 10 ? others.size() - 1 - percent(random) % 2 : percent(random) % 7;
        text += others[other].first;
        units += others[other].second;
    }
    const std::string notation = ConvertUtf16ToDwNotation(units);
    const std::string items = notation.substr(MeasureDwHeader(kDwPlaceholderLabel),
                                              notation.size() - MeasureDwHeader(kDwPlaceholderLabel) - kDwTailLength);
    for (size_t block : {size_t{7}, size_t{63}, size_t{64}, size_t{100}, size_t{4096}, text.size()}) {
        const Written written = WriteInBlocks(text, InputEncoding::Utf8, block);
        ASSERT_TRUE(written.ok) << "block " << block << " offset " << written.errorOffset;
        // On a mismatch, finds the first differing byte and prints 120 bytes of each from 60
        // before it, starting at 0 when the difference is nearer the front.
        if (written.items != items) {
            size_t at = 0;
            while (at < items.size() && at < written.items.size() && items[at] == written.items[at]) {
                ++at;
            }
            const size_t from = at < 60 ? 0 : at - 60;
            FAIL() << "block " << block << ": first difference at item byte " << at << "\nexpected: "
                   << items.substr(from, 120) << "\nwritten:  " << written.items.substr(from, 120);
        }
    }
}

TEST(WriteTextDwItems, RefusesMalformedUtf8WhereTheDecoderDoes)
{
    // Each text with the offset of the bad or unfinished sequence's first byte: "ab\xc3" ends
    // inside a character and fails at 2, and the truncated sequence after 5000 ASCII bytes fails
    // at 5000.
    const std::vector<std::pair<std::string, uint64_t>> cases = {
        {"ab\xc3", 2}, {"ab\xc3z", 2}, {"abc\xe0\x80\xaf", 3}, {"\xed\xa0\x80", 0}, {"x\xc0\xaf", 1},
        {"caf\xe9 au lait", 3}, {std::string(5000, 'a') + "\xe2\x82", 5000}, {"\xf5", 0},
    };
    for (const auto& c : cases) {
        // Blocks of 1 and 2 bytes and the whole text: the offset must not depend on the block
        // size.
        for (size_t block : {size_t{1}, size_t{2}, c.first.size()}) {
            const Written written = WriteInBlocks(c.first, InputEncoding::Utf8, block);
            EXPECT_FALSE(written.ok) << c.first;
            EXPECT_EQ(written.errorOffset, c.second) << c.first << " block " << block;
        }
    }
}

}  // namespace
