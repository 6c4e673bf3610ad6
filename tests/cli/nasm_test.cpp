// NASM, an assembler of its own, is the independent judge: the notation must assemble to the
// text's bytes widened to 16-bit words, followed by the two closing zero words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "tests/cli/cli_run.h"
#include "tests/core/dw_test_support.h"

namespace {

// Puts the label "text" where the notation holds "[rename me]", the 11 characters of that mark
// replaced; if the notation lacks the mark, find gives npos and replace throws std::out_of_range.
std::string WithLabel(std::string notation)
{
    const size_t at = notation.find("[rename me]");
    return notation.replace(at, 11, "text");
}

// Each test gets a scratch folder of its own for the assembler's and converter's files, removed
// with everything in it afterwards.
class NasmTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

TEST_F(NasmTest, AssemblesEveryByteValueToItsWord)
{
    std::string all;
    for (int value = 0; value < 256; ++value) {
        all += static_cast<char>(value);
    }
    // A fixed seed, so every run draws the same random texts and a failure can be repeated.
    std::mt19937 random(11);
    // The lone double quote, the lone NUL and the run of 24 bytes 0x1A are texts of their own,
    // with nothing around them, beside the 256 byte values in order.
    std::vector<std::string> texts = {all, std::string(1, '"'), std::string(1, '\0'), std::string(24, '\x1a')};
    // Lengths 23, 24 and 25 lie on both sides of 24, the length of the run above; 4999 gives a
    // long text.
    for (size_t length : {23u, 24u, 25u, 4999u}) {
        texts.push_back(RandomBytes(random, length));
    }
    for (const std::string& text : texts) {
        // The bytes go straight to the library, without the command line, and each byte must come
        // back as one 16-bit word.
        EXPECT_EQ(AssembleWithNasm(folder, WithLabel(ConvertBytesToDwNotation(text))), WidenToWords(text))
            << "length " << text.size();
    }
}

struct WordsCase {
    const char* name;
    std::string utf8;
};

// Whatever the script, the words assembled are the text's UTF-16 LE, as iconv makes it, and the
// two closing zero words.
TEST_F(NasmTest, Utf8TextAssemblesToItsUtf16Words)
{
    const std::vector<WordsCase> cases = {
        {"Cyrillic", "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82, \xd0\xbc\xd0\xb8\xd1\x80!"},
        {"Greek", "\xce\x93\xce\xb5\xce\xb9\xce\xac \xcf\x83\xce\xbf\xcf\x85"},
        {"CJK", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe6\xbc\xa2\xe5\xad\x97"},
        {"emoji", "\xf0\x9f\x98\x80 ok \xf0\x9f\x91\x8d"},
        {"euro and accents", "\xe2\x82\xac 5, caf\xc3\xa9, na\xc3\xafve"},
        {"NUL, quote, CR LF and tab", std::string("a\0\"b\"\r\n\tc", 9)},
        {"controls and DEL", "\x01\x1b\x7f\x1a"},
        {"all of them, past one word line",
         "\xd0\x9f\xce\x93\xe6\x97\xa5\xf0\x9f\x98\x80\xe2\x82\xac\xc3\xa9\"\r\n\t" + std::string(30, 'x')},
    };
    for (const WordsCase& c : cases) {
        // No --from, so the default, detection, must take each of these texts for UTF-8.
        const CliResult result = RunCli(folder, "--label text", c.utf8);
        ASSERT_EQ(result.status, 0) << c.name << ": " << result.err;
        // iconv's UTF-16LE has no byte order mark; the four zero bytes are the two closing zero
        // words.
        EXPECT_EQ(AssembleWithNasm(folder, result.out),
                  ConvertWithIconv(folder, c.utf8, "UTF-8", "UTF-16LE") + std::string(4, '\0'))
            << c.name;
    }
}

TEST_F(NasmTest, Utf8TextAssemblesToUtf16)
{
    const std::string text = "Caf\xc3\xa9 na\xc3\xafve \xe2\x82\xac 5\r\n\xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x98\x80\t\"q\"";
    // Written out by hand: é and ï are their own code points, € is 0x20AC, and the emoji U+1F600,
    // beyond 16 bits, becomes the surrogate pair 0xD83D 0xDE00.
    const std::vector<uint16_t> utf16 = {'C', 'a', 'f', 0xE9, ' ', 'n', 'a', 0xEF, 'v', 'e', ' ', 0x20AC, ' ',
                                         '5', '\r', '\n', 0x6F22, 0x5B57, ' ', 0xD83D, 0xDE00, '\t', '"', 'q', '"'};
    const CliResult result = RunCli(folder, "--from utf-8 --label text", text);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AssembleWithNasm(folder, result.out), WordsOfUtf16(utf16));
}

TEST_F(NasmTest, Cp1252TextAssemblesToUtf16)
{
    // Bytes 0x80 and 0x85 are € and … in code page 1252, not the C1 controls they would be in
    // Latin-1; 0xE9 is é in both.
    const CliResult result = RunCli(folder, "--from cp1252 --label text", "\x80\x85\xe9");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(AssembleWithNasm(folder, result.out), WordsOfUtf16({0x20AC, 0x2026, 0xE9}));
}

}  // namespace
