/*
 * Tests the conversion of a text into assembler word lines. The output has a fixed header, then
 * lines that begin with "dw " and hold 24 comma-separated items, a last line closed by two zero
 * items, and a closing line. The worked examples show bytes 0 and 9 written as one digit, bytes
 * 10, 13, 26 and 34 as two-digit numbers, and letters as quoted characters. Whole conversions are
 * checked against exact strings, a length formula and ConvertOneItemAtATime. The chunked writers
 * are checked by rebuilding the whole conversion from header, item chunks and tail.
 */
#include "core/dw_notation.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/core/dw_test_support.h"

namespace {

// Everything before the first "dw " of a whole conversion. Its 31 bytes plus the 3 of "dw " give
// the 34 that FormulaLength starts from.
const std::string kHeader = ".data\r\nalign 4\r\n[rename me] \\\r\n";
// Follows the last word line. Its 9 bytes count in FormulaLength's constant 12.
const std::string kEnd = "\r\n.code\r\n";

// Joins the letters as quoted items with a comma between them and none before the first, so "ab"
// gives "a","b".
std::string Quoted(const std::string& letters)
{
    std::string items;
    for (char c : letters) {
        items += (items.empty() ? "\"" : ",\"") + std::string(1, c) + "\"";
    }
    return items;
}

// Concatenates piece the given number of times; zero or fewer times gives an empty string.
std::string Repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Splits on CR LF into lines without their line ends. Bytes after the last CR LF are left out and
// fail the expectation below, so an output that does not end in CR LF is caught. Empty text gives
// no lines.
std::vector<std::string> SplitCrLfLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "output must end with CR LF";
    return lines;
}

// Items of a word line, split on the commas that separate them (a quoted comma is one item).
std::vector<std::string> ItemsOf(const std::string& line)
{
    std::vector<std::string> items;
    // Starts past the "dw " that begins every word line.
    size_t i = 3;
    while (i < line.size()) {
        // A quoted item is always three bytes (quote, character, quote), so a quoted comma is
        // taken whole instead of being split on. Any other item runs to the next comma or to the
        // line end. For dw "a",13,0 the items are the quoted a, 13 and 0.
        const size_t length = line[i] == '"' ? 3 : line.find(',', i) == std::string::npos
                                                       ? line.size() - i
                                                       : line.find(',', i) - i;
        items.push_back(line.substr(i, length));
        // Skips the separating comma; after the last item this moves past the size and ends the
        // loop.
        i += length + 1;
    }
    return items;
}

// Predicts the length of the whole conversion from the text alone.
size_t FormulaLength(const std::string& text)
{
    size_t items = 0;
    for (unsigned char byte : text) {
        // Item widths: bytes 0 and 9 count one, bytes 10, 13, 26 and 34 count two, and every other
        // byte counts three.
        items += byte == 9 || byte == 0 ? 1 : byte == 10 || byte == 13 || byte == 26 || byte == 34 ? 2 : 3;
    }
    // 34 is the header up to the first item. text.size() + 12 covers the n + 1 commas, the two
    // zero items and the 9-byte closing line. Each full line of 24 turns one comma into CR LF plus
    // "dw ", which is four more bytes. For "Hi\r\n" the result is 34 + 10 + 4 + 0 + 12 = 60.
    return 34 + items + text.size() + 4 * (text.size() / 24) + 12;
}

// Checks the shape that every conversion must have, whatever its text.
void ExpectWellFormed(const std::string& text, const std::string& out)
{
    ASSERT_EQ(out.size(), FormulaLength(text));
    const std::vector<std::string> lines = SplitCrLfLines(out);
    // There are three header lines, one word line per full 24 bytes plus the last one, and the
    // closing line, so 256 bytes give 5 + 10 = 15 lines.
    ASSERT_EQ(lines.size(), 5 + text.size() / 24);
    EXPECT_EQ(lines.front(), ".data");
    EXPECT_EQ(lines.back(), ".code");
    // Visits only the word lines, from the fourth line up to the one before the closing line.
    for (size_t i = 3; i + 1 < lines.size(); ++i) {
        ASSERT_EQ(lines[i].compare(0, 3, "dw "), 0) << "line " << i;
        const size_t items = ItemsOf(lines[i]).size();
        // Full lines hold 24 items. The last line holds what remains of the text plus the two
        // zeros, so 24 bytes give a last line of just 0,0.
        EXPECT_EQ(items, i + 2 < lines.size() ? 24u : text.size() % 24 + 2) << "line " << i;
    }
    EXPECT_EQ(lines[lines.size() - 2].substr(lines[lines.size() - 2].size() - 3), "0,0");
}

// One row of the worked-example table: a label for failure messages, the input and the exact
// expected output.
struct WorkedExample {
    const char* name;
    std::string text;
    std::string expected;
};

TEST(ConvertBytesToDwNotation, WorkedExamples)
{
    // One full word line of 24 quoted letters, shared by the 24, 25 and 48 letter examples.
    const std::string a24 = "dw " + Quoted(std::string(24, 'a')) + "\r\n";
    // The cases sit around the 24-item line boundary and show the numbered items: CR, LF, quote,
    // tab, NUL and 26 are never quoted. A text that already starts like a converted one is
    // converted like any other.
    const std::vector<WorkedExample> examples = {
        {"Hi CR LF", "Hi\r\n", kHeader + "dw \"H\",\"i\",13,10,0,0" + kEnd},
        {"23 letters", std::string(23, 'a'), kHeader + "dw " + Quoted(std::string(23, 'a')) + ",0,0" + kEnd},
        {"24 letters", std::string(24, 'a'), kHeader + a24 + "dw 0,0" + kEnd},
        {"25 letters", std::string(25, 'a'), kHeader + a24 + "dw \"a\",0,0" + kEnd},
        {"48 letters", std::string(48, 'a'), kHeader + a24 + a24 + "dw 0,0" + kEnd},
        {"13 CR LF pairs", Repeated("\r\n", 13),
         kHeader + "dw 13,10,13,10,13,10,13,10,13,10,13,10,13,10,13,10,13,10,13,10,13,10,13,10\r\n" +
             "dw 13,10,0,0" + kEnd},
        {"quote", "\"", kHeader + "dw 34,0,0" + kEnd},
        {"tab", "x\ty", kHeader + "dw \"x\",9,\"y\",0,0" + kEnd},
        {"NUL and 0x1A", std::string("a\0\x1a" "b", 4), kHeader + "dw \"a\",0,26,\"b\",0,0" + kEnd},
        {"already converted", ".data", kHeader + "dw \".\",\"d\",\"a\",\"t\",\"a\",0,0" + kEnd},
    };
    for (const WorkedExample& example : examples) {
        EXPECT_EQ(ConvertBytesToDwNotation(example.text), example.expected) << example.name;
    }
}

TEST(ConvertBytesToDwNotation, HiCrLfHasTheExactSixtyBytes)
{
    // The sixty bytes that FormulaLength predicts for "Hi\r\n" (34 + 10 + 4 + 12), given as raw
    // values.
    const unsigned char expected[] = {
        0x2E, 0x64, 0x61, 0x74, 0x61, 0x0D, 0x0A, 0x61, 0x6C, 0x69, 0x67, 0x6E, 0x20, 0x34, 0x0D,
        0x0A, 0x5B, 0x72, 0x65, 0x6E, 0x61, 0x6D, 0x65, 0x20, 0x6D, 0x65, 0x5D, 0x20, 0x5C, 0x0D,
        0x0A, 0x64, 0x77, 0x20, 0x22, 0x48, 0x22, 0x2C, 0x22, 0x69, 0x22, 0x2C, 0x31, 0x33, 0x2C,
        0x31, 0x30, 0x2C, 0x30, 0x2C, 0x30, 0x0D, 0x0A, 0x2E, 0x63, 0x6F, 0x64, 0x65, 0x0D, 0x0A};
    EXPECT_EQ(ConvertBytesToDwNotation("Hi\r\n"), std::string(reinterpret_cast<const char*>(expected), sizeof expected));
}

TEST(ConvertBytesToDwNotation, LengthsOfTheLetterRuns)
{
    // 23 letters give 34 + 69 + 23 + 12 = 138. The 24th letter adds 3 for its item, 1 for its
    // comma and 4 for the line break, giving 146. The 25th adds another 3 + 1, giving 150.
    EXPECT_EQ(ConvertBytesToDwNotation(std::string(23, 'a')).size(), 138u);
    EXPECT_EQ(ConvertBytesToDwNotation(std::string(24, 'a')).size(), 146u);
    EXPECT_EQ(ConvertBytesToDwNotation(std::string(25, 'a')).size(), 150u);
}

// Each byte value alone, and each in every position of a word line among ordinary letters, so
// that it meets the fast path for whole lines as well as the one for single items.
TEST(ConvertBytesToDwNotation, EveryByteValueInEveryLinePosition)
{
    // Each of the 256 values is checked alone against ConvertOneItemAtATime, the item-by-item
    // conversion.
    for (int value = 0; value < 256; ++value) {
        const std::string alone(1, static_cast<char>(value));
        ASSERT_EQ(ConvertBytesToDwNotation(alone), ConvertOneItemAtATime(alone)) << "byte " << value;
        for (size_t at = 0; at < 24; ++at) {
            // 53 bytes make two full lines and five bytes on a third, with the tried byte at place
            // "at" of the second, full line.
            std::string text(53, 'm');
            text[24 + at] = static_cast<char>(value);
            ASSERT_EQ(ConvertBytesToDwNotation(text), ConvertOneItemAtATime(text)) << "byte " << value << " at " << at;
        }
    }
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all += static_cast<char>(value);
    }
    // All 256 values in one text give ten full lines and sixteen items before the closing zeros.
    ExpectWellFormed(all, ConvertBytesToDwNotation(all));
}

TEST(ConvertBytesToDwNotation, RandomTextsKeepTheLengthFormulaAndTheLineRule)
{
    // A fixed seed draws the same texts on every run, so a failing length can be repeated.
    std::mt19937 random(20261213);
    for (size_t length = 1; length < 200; ++length) {
        // Odd lengths draw any bytes; even lengths draw text from RandomText.
        const std::string text = length % 2 ? RandomBytes(random, length) : RandomText(random, length);
        const std::string out = ConvertBytesToDwNotation(text);
        ASSERT_EQ(out, ConvertOneItemAtATime(text)) << "length " << length;
        ExpectWellFormed(text, out);
    }
    // One long text, far past the lengths above, checked against the reference only.
    const std::string big = RandomText(random, 100000);
    EXPECT_EQ(ConvertBytesToDwNotation(big), ConvertOneItemAtATime(big));
}

// The command-line converter writes a text in chunks of any size, carrying the count of items on
// the current word line from one chunk to the next.
TEST(WriteDwItems, ChunksOfAnySizeGiveTheWholeConversion)
{
    std::mt19937 random(7);
    const std::string text = RandomText(random, 5000);
    const std::string whole = ConvertBytesToDwNotation(text);
    // Chunk sizes fall below, at and just past one line of 24 items and two lines, plus one much
    // larger size.
    for (size_t chunk : {1u, 5u, 23u, 24u, 25u, 47u, 1000u}) {
        // The header with the placeholder label, written into a string sized by its measure.
        std::string out(MeasureDwHeader(kDwPlaceholderLabel), '\0');
        WriteDwHeader(kDwPlaceholderLabel, &out[0]);
        // Carried from chunk to chunk: how many items the current word line already holds.
        int itemsOnLine = 0;
        for (size_t at = 0; at < text.size(); at += chunk) {
            const size_t length = std::min(chunk, text.size() - at);
            // Measured before writing, because WriteDwItems advances itemsOnLine and the measure
            // must use the count the chunk starts from.
            const size_t measured = MeasureDwItems(text.data() + at, length, itemsOnLine);
            // The buffer holds the measure plus kDwWriteSlack; only the measured bytes are
            // appended.
            std::vector<char> buffer(measured + kDwWriteSlack);
            const char* end = WriteDwItems(text.data() + at, length, &itemsOnLine, buffer.data());
            ASSERT_EQ(static_cast<size_t>(end - buffer.data()), measured) << "chunk " << chunk << " at " << at;
            out.append(buffer.data(), measured);
        }
        // The tail closes the last word line and the text. Header, chunks and tail together must
        // equal the whole conversion for every chunk size.
        std::string tail(kDwTailLength, '\0');
        WriteDwTail(&tail[0]);
        EXPECT_EQ(out + tail, whole) << "chunk " << chunk;
    }
}

// WriteDwItems uses only the fastest routine for whole lines that the processor runs; each other
// one that runs here must give the same bytes in either item style, in blocks of eight lines, in
// pairs and alone, and write no further than the slack allows (the native tree's sanitizer sees any
// byte beyond).
TEST(WriteDwWordLines, EveryWriterThatRunsGivesThePlainRulesBytes)
{
    std::mt19937 random(2468);
    std::vector<std::string> texts;
    // Texts run from 1 to 19 whole lines. 19 lines is two blocks of eight, a pair and a single
    // line.
    for (size_t lines = 1; lines <= 19; ++lines) {
        texts.push_back(RandomText(random, 24 * lines));
        texts.push_back(RandomBytes(random, 24 * lines));
        texts.push_back(std::string(24 * lines, 'm'));
        texts.push_back(std::string(24 * lines, '\\'));
    }
    for (int value = 0; value < 256; ++value) {
        std::string text(24 * 11, 'm');
        // The value goes at place value % 24 of the first line and then every 25 bytes, one place
        // further along on each line. Value 5 lands at 5, 30 and 55, which are places 5, 6 and 7
        // of the first, second and third lines.
        for (size_t at = static_cast<size_t>(value) % 24; at < text.size(); at += 25) {
            text[at] = static_cast<char>(value);
        }
        texts.push_back(text);
    }
#if defined(__x86_64__)
    // SSE2 is part of every x86-64 processor, so this writer must be found running there.
    EXPECT_TRUE(DwLineWriterRuns(DwLineWriter::Sse2));
#endif
    for (DwLineWriter writer : {DwLineWriter::Avx512, DwLineWriter::Avx2, DwLineWriter::Ssse3, DwLineWriter::Sse2,
                                DwLineWriter::OneByOne}) {
        // Writers the processor cannot run are skipped.
        if (!DwLineWriterRuns(writer)) {
            continue;
        }
        for (const std::string& text : texts) {
            for (DwItemStyle style : {DwItemStyle::Masm, DwItemStyle::Gas}) {
                // The reference items, written one at a time, in the style's form.
                const std::string expected = ItemsOneAtATime(text, style == DwItemStyle::Gas);
                // The room is the expected size plus the slack that the writer is allowed.
                std::vector<char> out(expected.size() + kDwWriteSlack);
                char* end = WriteDwWordLines(writer, text.data(), text.size() / 24, out.data(), style);
                ASSERT_EQ(std::string(out.data(), end), expected)
                    << "writer " << static_cast<int>(writer) << ", " << text.size() / 24 << " lines"
                    << (style == DwItemStyle::Gas ? ", gas" : ", masm");
            }
        }
    }
}

TEST(WriteDwHeader, WritesTheGivenLabel)
{
    std::string header(MeasureDwHeader("message"), '\0');
    WriteDwHeader("message", &header[0]);
    // The header ends with "dw " so that the first item follows it directly.
    EXPECT_EQ(header, ".data\r\nalign 4\r\nmessage \\\r\ndw ");
}

}  // namespace
