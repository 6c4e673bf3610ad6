// Texts in many scripts, as UTF-16 code units, must assemble with NASM to exactly their UTF-16LE
// bytes and the two closing zero words. The expected bytes come from iconv, which encodes the same
// text written as UTF-8; the code units come from the compiler's own UTF-16 literals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf16_dw.h"
#include "tests/cli/cli_run.h"

namespace {

struct TextCase {
    const char* name;
    std::u16string units;
    std::string utf8;      // what iconv encodes; empty where iconv cannot take the text
    std::string utf16le;   // written by hand only where no encoder takes the text
};

// One literal gives both the code units and the UTF-8 bytes of the same characters.
#define TEXT_CASE(name, text)                                                                        \
    TextCase { name, std::u16string(u"" text, sizeof(u"" text) / 2 - 1),                             \
               std::string(reinterpret_cast<const char*>(u8"" text), sizeof(u8"" text) - 1), "" }

std::vector<TextCase> Cases()
{
    return {
        TEXT_CASE("Cyrillic", "Привет, мир!"),
        TEXT_CASE("Greek", "Γειά σου Κόσμε"),
        TEXT_CASE("CJK", "日本語のテキスト、漢字"),
        TEXT_CASE("emoji", "😀"),
        TEXT_CASE("euro and e acute", "€ 5, café"),
        TEXT_CASE("NUL between letters", "a\0b"),
        TEXT_CASE("double quotes", "\"quoted\" \"\""),
        TEXT_CASE("CR LF and tab", "one\r\n\ttwo\r\n"),
        TEXT_CASE("scripts across item lines",
                  "Привет, мир! Γειά σου 日本語 😀 € é\r\n\"q\"\t\0Привет, мир! Γειά σου 日本語 😀 € é"),
        {"lone high surrogate", std::u16string{u'a', 0xD800, u'z'}, "", std::string("a\0\x00\xD8z\0", 6)},
        {"lone low surrogate at the end", std::u16string{u'a', 0xDE00}, "", std::string("a\0\x00\xDE", 4)},
        {"pair in the wrong order", std::u16string{0xDE00, 0xD83D}, "", std::string("\x00\xDE\x3D\xD8", 4)},
    };
}

// The independent encoder: iconv run as a child process.
std::string EncodeWithIconv(const std::string& folder, const std::string& utf8)
{
    WriteFileBytes(folder + "/text.utf8", utf8);
    const std::string command = "iconv -f UTF-8 -t UTF-16LE '" + folder + "/text.utf8' >'" + folder +
                                "/text.utf16' 2>'" + folder + "/iconv.err'";
    if (ExitStatusOf(std::system(command.c_str())) != 0) {
        ADD_FAILURE() << "iconv failed: " << ReadFileBytes(folder + "/iconv.err");
    }
    return ReadFileBytes(folder + "/text.utf16");
}

std::string WithLabel(std::string notation)
{
    const size_t at = notation.find("[rename me]");
    return notation.replace(at, 11, "text");
}

class Utf16NasmTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

TEST_F(Utf16NasmTest, EveryTextAssemblesToItsUtf16Words)
{
    for (const TextCase& text : Cases()) {
        const std::string encoded = text.utf8.empty() ? text.utf16le : EncodeWithIconv(folder, text.utf8);
        ASSERT_EQ(encoded.size(), text.units.size() * 2) << text.name << ": the encoder and the literal disagree";
        const std::string notation = WithLabel(ConvertUtf16ToDwNotation(text.units));
        // A failed assembly returns NASM's messages, which the comparison prints.
        EXPECT_EQ(AssembleWithNasm(folder, notation), encoded + std::string(4, '\0'))
            << text.name << "\nnotation:\n" << notation;
    }
}

}  // namespace
