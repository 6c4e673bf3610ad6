// GNU as's word lines come straight out of the item writers (DwItemStyle::Gas). They must be, byte
// for byte, MASM's items rewritten for GNU as, whichever way the text comes in and wherever its
// blocks end. The suite runs once more with each line writer forced (forced_line_writer_test.cpp),
// so every tier is held to it.
#include "core/dw_syntax.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "core/dw_writer.h"
#include "core/text_dw.h"
#include "core/utf16_dw.h"
#include "core/utf8_text.h"
#include "tests/core/gas_items.h"

namespace {

// A named input. The name goes into failure messages, and the units are turned into each way in.
struct TextCase {
    std::string name;
    std::u16string units;
};

// Concatenates piece the given number of times.
std::u16string Repeated(const std::u16string& piece, size_t times)
{
    std::u16string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// The character at every place of a word line: one every 25 units over 25 lines.
std::u16string AtEveryPlace(char16_t character, const std::u16string& filler)
{
    // Builds 600 units, which is 25 lines of 24. The character takes index 25k + 24, which is
    // place k of line k + 1, so each of places 0 to 23 gets it once. The filler is cycled by the
    // overall index.
    std::u16string text;
    for (size_t i = 0; i < 25 * 24; ++i) {
        text += i % 25 == 24 ? character : filler[i % filler.size()];
    }
    return text;
}

// Mostly ASCII lines with backslashes and quotes, broken by one character outside ASCII at each
// place of a line in turn: the lines that the UTF-8 short cut writes around a character.
std::u16string CharacterAtEveryPlace(const std::u16string& character)
{
    // Plain ASCII with backslashes, both quotes, a space and a tab, used in turn.
    const std::u16string plain = u"a\\b\"c'd e\\\\f\tg\"h'i\\j";
    std::u16string text;
    // Round p writes p plain units, then the character, then 95 more plain units. Each run starts
    // at an index that depends on p, so the neighbours change from round to round.
    for (size_t place = 0; place < 24; ++place) {
        for (size_t i = 0; i < place; ++i) {
            text += plain[(place + i) % plain.size()];
        }
        text += character;
        for (size_t i = 0; i < 24 + 71; ++i) {
            text += plain[(place * 3 + i) % plain.size()];
        }
    }
    return text;
}

std::u16string DrawText(std::mt19937* random, size_t units)
{
    // Kinds of unit: ASCII letters, backslash, both quotes, line ends and tab, NUL and 26, units
    // from 0x80 to 0xFF, two units above those, and one surrogate pair.
    const std::u16string kinds[] = {u"abc XYZ", u"\\", u"\"", u"'", u"\r\n\t", std::u16string(1, u'\0') + u"\x1a",
                                    u"\xe9\xff\x80", u"\x20ac\x4e2d", u"\xd83d\xde00"};
    std::u16string text;
    while (text.size() < units) {
        const std::u16string& kind = kinds[(*random)() % (sizeof kinds / sizeof kinds[0])];
        // A kind that starts with a high surrogate is a pair and goes in whole, so the text never
        // holds a lone surrogate. Any other kind gives one unit drawn from it. A pair added at the
        // end can leave the text one unit longer than asked.
        if (kind.size() == 2 && kind[0] >= 0xD800 && kind[0] < 0xDC00) {
            text += kind;
        } else {
            text += kind[(*random)() % kind.size()];
        }
    }
    return text;
}

std::vector<TextCase> Cases()
{
    // A fixed seed draws the same case on every run.
    std::mt19937 random(1802);
    std::vector<TextCase> cases = {
        {"backslashes and both quotes", u"say \"it's\" \\n, C:\\dir\\ '\\' \"\\\" ''\"\""},
        {"a backslash at every place of a line", AtEveryPlace(u'\\', u"abcdefgh")},
        {"a double quote at every place of a line", AtEveryPlace(u'"', u"xy\\z")},
        {"a single quote at every place of a line", AtEveryPlace(u'\'', u"\\\\pq")},
        {"only backslashes", std::u16string(24 * 9 + 5, u'\\')},
        {"two-byte characters at every place", CharacterAtEveryPlace(u"\xe9")},
        {"three-byte characters at every place", CharacterAtEveryPlace(u"\x20ac")},
        {"four-byte characters at every place", CharacterAtEveryPlace(u"\xd83d\xde00")},
        {"every kind of unit, drawn", DrawText(&random, 5000)},
    };
    // Lengths at and around one and two lines of 24 items.
    for (size_t units : {1, 23, 24, 25, 47, 48, 49}) {
        cases.push_back({std::to_string(units) + " units of backslashes and quotes",
                         Repeated(u"\\'\"x", units).substr(0, units)});
        // Gives units − 1 letters, then CR LF, then a backslash, so the backslash comes last. For
        // 1 unit there are no letters.
        cases.push_back({std::to_string(units) + " units ending in a line end and a backslash",
                         std::u16string(units - 1, u'w') + u"\r\n\\"});
    }
    return cases;
}

std::string Utf8Of(const std::u16string& units)
{
    std::string bytes;
    // Expects the encoding to succeed, which holds because the cases keep every surrogate in a
    // pair.
    EXPECT_TRUE(EncodeUtf8Text(units.data(), units.size(), &bytes));
    return bytes;
}

// Writes the low byte first: the unit 0x20AC gives the bytes 0xAC, 0x20.
std::string Utf16LeOf(const std::u16string& units)
{
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The ways in: bytes (each byte its item), UTF-16 code units, and text in UTF-8 or UTF-16 LE.
enum class WayIn { Bytes, Units, Utf8Text, Utf16LeText };
// Names a way in for failure messages.
const char* NameOf(WayIn way)
{
    switch (way) {
    case WayIn::Bytes: return "bytes";
    case WayIn::Units: return "UTF-16 units";
    case WayIn::Utf8Text: return "UTF-8 text";
    default: return "UTF-16LE text";
    }
}

// What a write gave. The loops stop at the first fault, so the items end where it arose.
struct Written {
    std::string items;
    std::string fault;  // a measure the writer did not keep, or a refusal
};

void TakeItems(const std::vector<char>& room, const char* end, size_t measured, Written* written)
{
    // The end pointer the writer returned tells how much it wrote. A difference from the measure
    // is recorded as a fault, and the written bytes are kept either way.
    const size_t wrote = static_cast<size_t>(end - room.data());
    if (wrote != measured) {
        written->fault = "wrote " + std::to_string(wrote) + " bytes, measured " + std::to_string(measured);
    }
    written->items.append(room.data(), wrote);
}

// The text writers give no measure: what they wrote must leave their slack within the room.
void TakeTextItems(const std::vector<char>& room, const char* end, const TextDecoder& decoder, Written* written)
{
    // A null end means the writer refused the input; the decoder holds the reason.
    if (end == nullptr) {
        written->fault = std::string("refused: ") + decoder.error;
        return;
    }
    const size_t wrote = static_cast<size_t>(end - room.data());
    // The room sized by MaxTextDwItemsLength must still have kTextDwSlack bytes beyond what was
    // written.
    if (wrote + kTextDwSlack > room.size()) {
        written->fault = "wrote " + std::to_string(wrote) + " bytes into a room of " + std::to_string(room.size());
    }
    written->items.append(room.data(), wrote);
}

Written WriteBytes(const std::string& bytes, size_t block, DwItemStyle style)
{
    Written written;
    int itemsOnLine = 0;
    // Each block is measured with the line count it starts from, before the write advances that
    // count.
    for (size_t at = 0; at < bytes.size() && written.fault.empty(); at += block) {
        const size_t length = std::min(block, bytes.size() - at);
        const size_t measured = MeasureDwItems(bytes.data() + at, length, itemsOnLine, style);
        std::vector<char> room(measured + kDwWriteSlack);
        TakeItems(room, WriteDwItems(bytes.data() + at, length, &itemsOnLine, room.data(), style), measured, &written);
    }
    return written;
}

Written WriteUnits(const std::u16string& units, size_t block, DwItemStyle style)
{
    Written written;
    int itemsOnLine = 0;
    for (size_t at = 0; at < units.size() && written.fault.empty(); at += block) {
        const size_t count = std::min(block, units.size() - at);
        // Measured in the chosen style with the items already on the line, just as the write will
        // use them.
        const size_t measured = MeasureUtf16DwItems(units.data() + at, count, itemsOnLine, style);
        std::vector<char> room(measured + kDwWriteSlack);
        TakeItems(room, WriteUtf16DwItems(units.data() + at, count, &itemsOnLine, room.data(), style), measured,
                  &written);
    }
    return written;
}

Written WriteText(InputEncoding encoding, const std::string& text, size_t block, DwItemStyle style)
{
    // One decoder serves all blocks. Blocks of one byte cut UTF-8 sequences and UTF-16 units, and
    // the result must still match.
    TextDecoder decoder;
    StartTextDecoder(&decoder, encoding);
    Written written;
    int itemsOnLine = 0;
    for (size_t at = 0; at < text.size() && written.fault.empty(); at += block) {
        const size_t length = std::min(block, text.size() - at);
        // Text writers give no measure, so the room is the largest length the block could need.
        std::vector<char> room(MaxTextDwItemsLength(length, style));
        const char* end = WriteTextDwItems(&decoder, text.data() + at, length, &itemsOnLine, room.data(), style);
        TakeTextItems(room, end, decoder, &written);
    }
    // FinishTextDwItems is called once, after the last block and only if nothing failed. Its room
    // is sized for no further input, and its items are taken like a block's.
    if (written.fault.empty()) {
        std::vector<char> room(MaxTextDwItemsLength(0, style));
        TakeTextItems(room, FinishTextDwItems(&decoder, &itemsOnLine, room.data(), style), decoder, &written);
    }
    return written;
}

Written WriteWayIn(WayIn way, const std::u16string& units, size_t block, DwItemStyle style)
{
    switch (way) {
    // Bytes go in as the UTF-8 encoding of the units, each byte one item.
    case WayIn::Bytes: return WriteBytes(Utf8Of(units), block, style);
    case WayIn::Units: return WriteUnits(units, block, style);
    case WayIn::Utf8Text: return WriteText(InputEncoding::Utf8, Utf8Of(units), block, style);
    default: return WriteText(InputEncoding::Utf16Le, Utf16LeOf(units), block, style);
    }
}

// Where the two first differ, with what is around it.
std::string FirstDifference(const std::string& expected, const std::string& written)
{
    // Finds the first index where the two differ, or the length of the shorter one when it is a
    // prefix of the other.
    size_t at = 0;
    while (at < expected.size() && at < written.size() && expected[at] == written[at]) {
        ++at;
    }
    // Shows up to 100 bytes starting 40 before the difference: a difference at 100 shows bytes 60
    // to 159 of each.
    const size_t from = at < 40 ? 0 : at - 40;
    return "first difference at byte " + std::to_string(at) + " of " + std::to_string(expected.size()) +
           "\nexpected: " + expected.substr(from, 100) + "\nwritten:  " + written.substr(from, 100);
}

TEST(GasItemStyle, GivesMasmsItemsRewrittenForGas)
{
    for (const TextCase& text : Cases()) {
        for (WayIn way : {WayIn::Bytes, WayIn::Units, WayIn::Utf8Text, WayIn::Utf16LeText}) {
            // MASM items written in one block are the reference, and RewriteItemsForGas turns them
            // into what the GNU as style must give.
            const Written masm = WriteWayIn(way, text.units, SIZE_MAX, DwItemStyle::Masm);
            ASSERT_EQ(masm.fault, "") << text.name << ", " << NameOf(way);
            const std::string expected = RewriteItemsForGas(masm.items);
            // Block ends fall inside characters, inside lines and on line boundaries, as well as
            // nowhere for the whole text.
            for (size_t block : {size_t{1}, size_t{7}, size_t{24}, size_t{64}, size_t{4096}, SIZE_MAX}) {
                const Written gas = WriteWayIn(way, text.units, block, DwItemStyle::Gas);
                const std::string what =
                    text.name + ", " + NameOf(way) + ", blocks of " + (block == SIZE_MAX ? "all" : std::to_string(block));
                ASSERT_EQ(gas.fault, "") << what;
                // ASSERT_TRUE keeps both whole strings out of the message, which carries only
                // FirstDifference's window.
                ASSERT_TRUE(gas.items == expected) << what << ": " << FirstDifference(expected, gas.items);
            }
        }
    }
}

// --length counts the items of the word lines in either style.
TEST(CountDwItems, CountsTheItemsOfEitherStyle)
{
    for (const TextCase& text : Cases()) {
        for (DwItemStyle style : {DwItemStyle::Masm, DwItemStyle::Gas}) {
            // WriteUnits gives one item per UTF-16 unit, so the count must equal the number of
            // units.
            const std::string items = WriteUnits(text.units, SIZE_MAX, style).items;
            EXPECT_EQ(CountDwItems(items.data(), items.size(), style), text.units.size())
                << text.name << (style == DwItemStyle::Gas ? ", gas: " : ", masm: ") << items.substr(0, 200);
        }
    }
}

// What the converter writes in any syntax is taken for a converted text, by its first line alone;
// that line cut short, or a text that only mentions it later, is not.
TEST(BeginsAsDwNotation, KnowsTheFirstLineOfEverySyntax)
{
    for (DwSyntax syntax : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        SCOPED_TRACE(NameOfDwSyntax(syntax));
        // Each syntax converts "Hi\r\n". The output is widened one byte per unit, since
        // BeginsAsDwNotation reads units.
        const std::string written = ConvertUtf16ToDwNotation(u"Hi\r\n", syntax);
        const std::u16string units(written.begin(), written.end());
        const std::string firstLine = written.substr(0, written.find('\r'));
        std::string line;
        EXPECT_TRUE(BeginsAsDwNotation(units.data(), units.size(), &line)) << written;
        EXPECT_EQ(line, firstLine);
        EXPECT_LE(firstLine.size(), kDwNotationStartLength) << "the command line looks at fewer characters";
        // The first line alone, without its CR LF, is enough; one unit fewer is not.
        EXPECT_TRUE(BeginsAsDwNotation(units.data(), firstLine.size()));
        EXPECT_FALSE(BeginsAsDwNotation(units.data(), firstLine.size() - 1));
        // A text whose converted part only starts after a line of its own does not count as
        // converted.
        const std::u16string below = u"text\r\n" + units;
        EXPECT_FALSE(BeginsAsDwNotation(below.data(), below.size()));
    }
}

}  // namespace
