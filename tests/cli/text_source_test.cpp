// What --from reads and what --decode --to writes, through the converter as a child process; the
// expected words come from the system's iconv.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "core/utf16_dw.h"
#include "tests/cli/cli_run.h"
#include "tests/core/dw_test_support.h"

namespace {

// Each test gets its own scratch folder, which also holds the files that ConvertWithIconv works
// with.
class TextSourceTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Runs the UTF-8 through iconv to UTF-16LE and pairs the bytes low byte first; for example,
    // 0x41 0x00 gives unit 0x0041. The bound i + 1 < size drops an odd trailing byte.
    std::u16string Utf16Of(const std::string& utf8)
    {
        const std::string bytes = ConvertWithIconv(folder, utf8, "UTF-8", "UTF-16LE");
        std::u16string units;
        for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           static_cast<unsigned char>(bytes[i + 1]) << 8);
        }
        return units;
    }

    std::string folder;
};

// Cyrillic, Greek, CJK, an emoji, the euro, NUL, a quote, CR LF and tab.
const std::string kText = std::string("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 \xce\x93\xce\xb5\xce\xb9\xce\xac "
                                      "\xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80 \xe2\x82\xac\0\"q\"\r\n\tend",
                                      45);

struct FromCase {
    const char* args;
    std::string bytes;  // the text in the encoding that args name
};

TEST_F(TextSourceTest, EveryFromGivesTheTextsUtf16Words)
{
    // The UTF-16 forms of kText come from iconv, so the converter's decoding is checked against an
    // independent encoder.
    const std::string utf16le = ConvertWithIconv(folder, kText, "UTF-8", "UTF-16LE");
    const std::string utf16be = ConvertWithIconv(folder, kText, "UTF-8", "UTF-16BE");
    const std::string latin1 = "caf\xe9 \xa3 \xff\r\n";
    // Every case must give the words of the same text. With no --from or with auto, the marks EF
    // BB BF, FF FE and FE FF pick UTF-8, UTF-16LE and UTF-16BE, and each mark is dropped.
    const std::vector<FromCase> cases = {
        {"", kText},
        {"--from auto", "\xef\xbb\xbf" + kText},
        {"--from auto", "\xff\xfe" + utf16le},
        {"--from auto", "\xfe\xff" + utf16be},
        {"--from utf-8", kText},
        {"--from utf-16le", utf16le},
        {"--from utf-16be", utf16be},
        {"--from cp1251", ConvertWithIconv(folder, "\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82\r\n", "UTF-8", "CP1251")},
        {"--from cp932", ConvertWithIconv(folder, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e", "UTF-8", "CP932")},
        {"--from latin1", latin1},
    };
    for (const FromCase& c : cases) {
        SCOPED_TRACE(std::string("tessivar-cli ") + c.args);
        const CliResult result = RunCli(folder, c.args, c.bytes);
        ASSERT_EQ(result.status, 0) << result.err;
        // Picks the UTF-8 the expected words come from. For code pages, substr(7) strips "--from
        // ", leaving for example "cp1251" as iconv's source name. Latin-1 goes through iconv as
        // LATIN1. Every other case holds kText itself.
        const std::string utf8 = std::string(c.args).find("cp") != std::string::npos
                                     ? ConvertWithIconv(folder, c.bytes, std::string(c.args).substr(7), "UTF-8")
                                 : std::string(c.args) == "--from latin1" ? ConvertWithIconv(folder, c.bytes, "LATIN1", "UTF-8")
                                                                          : kText;
        EXPECT_EQ(result.out, ConvertUtf16ToDwNotation(Utf16Of(utf8)));
    }
}

// The classic widening of each byte is exactly the byte converter, whatever the bytes.
TEST_F(TextSourceTest, FromBytesIsTheByteConverter)
{
    // The fixed seed 5 gives the same 5000 random bytes on every run.
    std::mt19937 random(5);
    const std::string bytes = RandomBytes(random, 5000) + kText;
    const CliResult result = RunCli(folder, "--from bytes", bytes);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.out == ConvertBytesToDwNotation(bytes));
    // Decoding with --to bytes must return the very bytes converted, which closes the round trip.
    const CliResult back = RunCli(folder, "--decode --to bytes", result.out);
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_TRUE(back.out == bytes);
}

struct ToCase {
    const char* args;
    std::string bytes;
};

// Converted and decoded, every text comes back: as UTF-8 by default, or in the byte order asked for.
TEST_F(TextSourceTest, DecodeWritesTheWordsInEachTo)
{
    // kText is converted once with default options; each case then decodes that same output.
    const CliResult converted = RunCli(folder, "", kText);
    ASSERT_EQ(converted.status, 0) << converted.err;
    const std::vector<ToCase> cases = {
        {"--decode", kText},
        {"--decode --to utf-8", kText},
        {"--decode --to utf-16le", ConvertWithIconv(folder, kText, "UTF-8", "UTF-16LE")},
        {"--decode --to utf-16be", ConvertWithIconv(folder, kText, "UTF-8", "UTF-16BE")},
    };
    for (const ToCase& c : cases) {
        const CliResult decoded = RunCli(folder, c.args, converted.out);
        ASSERT_EQ(decoded.status, 0) << c.args << ": " << decoded.err;
        EXPECT_EQ(decoded.out, c.bytes) << c.args;
    }
    // A byte order mark is read and dropped by auto, and kept as U+FEFF by --from utf-8.
    const CliResult withMark = RunCli(folder, "--from utf-8", "\xef\xbb\xbf" + kText);
    // The mark survives the round trip because --from utf-8 keeps it as a word and decoding to
    // UTF-8 writes it back.
    EXPECT_EQ(RunCli(folder, "--decode", withMark.out).out, "\xef\xbb\xbf" + kText);
}

// The converter reads 256 KiB at a time: a character of each length cut at each of its bytes.
TEST_F(TextSourceTest, CharactersSplitAcrossReadBlocksComeThroughWhole)
{
    // The block is 262144 bytes.
    const size_t block = 256 << 10;
    for (const std::string character : {"\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80"}) {
        // The character starts at block - before, so its first "before" bytes end the first block
        // and the rest begin the next. For example, a 4-byte character with before = 1 has its
        // lead byte as the block's last byte.
        for (size_t before = 1; before < character.size(); ++before) {
            const std::string text = std::string(block - before, 'a') + character + "z";
            const CliResult result = RunCli(folder, "--from utf-8", text);
            ASSERT_EQ(result.status, 0) << result.err;
            EXPECT_TRUE(result.out == ConvertUtf16ToDwNotation(Utf16Of(text))) << character.size() << "-byte character, "
                                                                                  << before << " before the cut";
            EXPECT_TRUE(RunCli(folder, "--decode", result.out).out == text);
        }
    }
}

// Every string in "said" must appear in the one-line error.
struct Refused {
    const char* name;
    std::string args;
    std::string input;
    int status;
    std::vector<std::string> said;  // parts of the one-line message
};

TEST_F(TextSourceTest, RefusesTextsNotInTheirEncodingAndWordsThatDoNotFit)
{
    const std::string head = ".data\r\nalign 4\r\nx \\\r\n";
    // Offsets count bytes from 0. In "caf\xe9", the bad byte is at 3; after 300000 'a' and a
    // two-byte character, \xff sits at 300002. An unknown code page and --to without --decode exit
    // with 2.
    const std::vector<Refused> cases = {
        {"not UTF-8, with auto", "", "caf\xe9", 1, {"byte offset 3", "--from"}},
        {"not UTF-8 late, with auto", "", std::string(300000, 'a') + "\xc3\xa9\xff", 1, {"byte offset 300002"}},
        {"UTF-8 cut short", "--from utf-8", "ab\xe2\x82", 1, {"byte offset 2"}},
        {"odd UTF-16 LE", "--from utf-16le", std::string("a\0b", 3), 1, {"byte offset 2", "UTF-16"}},
        {"odd UTF-16 BE after its mark", "", std::string("\xfe\xff\0a\0", 5), 1, {"byte offset 4"}},
        {"no character of cp932", "--from cp932", "ab\x81\x20", 1, {"byte offset 2", "code page 932"}},
        {"cp932 cut short", "--from cp932", "ab\x81", 1, {"byte offset 2"}},
        {"unknown code page", "--from cp99999", "x", 2, {"unknown encoding \"cp99999\""}},
        {"a word above 255 as bytes", "--decode --to bytes", head + "dw \"a\",0,0\r\ndw 1055,0,0\r\n.code\r\n", 1,
         {"line 5", "1055", "bytes"}},
        {"a lone surrogate as UTF-8", "--decode", head + "dw 55357,\"a\",0,0\r\n.code\r\n", 1, {"line 4", "55357"}},
        {"--to without --decode", "--to utf-8", "x", 2, {"--to goes with --decode"}},
    };
    for (const Refused& c : cases) {
        const CliResult result = RunCli(folder, c.args, c.input);
        EXPECT_EQ(result.status, c.status) << c.name << ": " << result.err;
        for (const std::string& part : c.said) {
            EXPECT_NE(result.err.find(part), std::string::npos) << c.name << ": " << result.err;
        }
        // However many parts the message holds, it must stay on one line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << c.name << ": " << result.err;
    }
}

}  // namespace
