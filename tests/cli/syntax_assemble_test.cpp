// Every syntax, plain and compact, assembled by the real assembler: the words must be exactly the
// text's UTF-16LE units and the two closing zeros, and the length symbol the number of text units.
// The texts are drawn from every kind of code unit with a fixed seed, so every run sees the same.
#include <glob.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cli/label_rules.h"
#include "convert/dw_syntax.h"
#include "convert/utf8_text.h"
#include "tests/cli/cli_run.h"

namespace {

std::u16string DrawText(std::mt19937* random, size_t units)
{
    std::u16string text;
    while (text.size() < units) {
        const unsigned kind = (*random)() % 10;
        const char16_t pick = static_cast<char16_t>((*random)() % 95);
        switch (kind) {
        case 0: case 1: case 2: text += static_cast<char16_t>(0x20 + pick); break;
        case 3: text += u'"'; break;
        case 4: text += std::u16string(u"\r\n\t").substr(pick % 3, 1); break;
        case 5: text += static_cast<char16_t>(pick % 2 == 0 ? 0 : 0x1A); break;
        case 6: text += static_cast<char16_t>(0x80 + (*random)() % 128); break;
        case 7: text += static_cast<char16_t>(0x4E00 + (*random)() % 0x5000); break;
        default:
            if (text.size() + 2 <= units) {
                text += static_cast<char16_t>(0xD800 + (*random)() % 0x400);
                text += static_cast<char16_t>(0xDC00 + (*random)() % 0x400);
            }
        }
    }
    return text;
}

struct TextCase {
    std::string name;
    std::u16string units;
};

std::vector<TextCase> Texts()
{
    std::mt19937 random(18);
    std::vector<TextCase> texts;
    for (size_t units : {1, 23, 24, 25, 48, 300}) {
        texts.push_back({"random text of " + std::to_string(units) + " units", DrawText(&random, units)});
    }
    std::u16string ascii;
    for (char16_t c = 0x20; c < 0x7F; ++c) {
        ascii += c;
    }
    texts.push_back({"every printable ASCII character", ascii});
    // The converter reads 256 KiB at a time: the rewriting for GNU as and the compact runs carry
    // over from one piece to the next.
    texts.push_back({"a text over two pieces", DrawText(&random, 140000)});
    texts.push_back({"a long run of letters", std::u16string(200, u'x') + u"\\'\"" + std::u16string(30, u';')});
    return texts;
}

std::string Utf16Le(const std::u16string& units)
{
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::string LittleEndian32(uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i) {
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    }
    return bytes;
}

// What an assembler made of a notation: the data section's bytes and the code section's, where the
// test put the length symbol as a 32-bit number; or the assembler's complaint.
struct Assembled {
    std::string data;
    std::string code;
    std::string failure;
};

Assembled RunAssembler(const std::string& folder, const std::string& command)
{
    Assembled result;
    if (ExitStatusOf(std::system(("(" + command + ") >'" + folder + "/asm.out' 2>&1").c_str())) != 0) {
        result.failure = command + " failed: " + ReadFileBytes(folder + "/asm.out");
    }
    return result;
}

// NASM's and YASM's flat binary puts .text, holding only the length, before .data.
Assembled AssembleFlat(const std::string& folder, const std::string& assembler, const std::string& notation)
{
    WriteFileBytes(folder + "/in.asm", notation + "dd textlen\r\n");
    Assembled result = RunAssembler(folder, assembler + " -f bin -o '" + folder + "/out.bin' '" + folder + "/in.asm'");
    if (result.failure.empty()) {
        const std::string bytes = ReadFileBytes(folder + "/out.bin");
        result.code = bytes.substr(0, 4);
        result.data = bytes.size() > 4 ? bytes.substr(4) : "";
    }
    return result;
}

Assembled AssembleWithGas(const std::string& folder, const std::string& notation)
{
    WriteFileBytes(folder + "/in.s", notation + ".long textlen\r\n");
    const std::string object = "'" + folder + "/out.o'";
    Assembled result = RunAssembler(folder, "as -o " + object + " '" + folder + "/in.s' && objcopy -O binary -j .data " +
                                                object + " '" + folder + "/data.bin' && objcopy -O binary -j .text " +
                                                object + " '" + folder + "/code.bin'");
    if (result.failure.empty()) {
        result.data = ReadFileBytes(folder + "/data.bin");
        result.code = ReadFileBytes(folder + "/code.bin");
    }
    return result;
}

// Debian's fasm is a 32-bit Linux program: it runs under the emulator that setup-wine32.sh unpacks.
std::string FindEmulatorFolder()
{
    std::vector<std::string> patterns;
    if (const char* dir = std::getenv("TESSIVAR_WINE32_DIR")) {
        patterns.push_back(dir);
    }
    patterns.push_back("/var/cache/tessivar/wine32-*");
    if (const char* home = std::getenv("HOME")) {
        patterns.push_back(std::string(home) + "/.cache/tessivar/wine32-*");
    }
    for (const std::string& pattern : patterns) {
        glob_t found{};
        if (glob((pattern + "/bin/qemu-i386").c_str(), 0, nullptr, &found) == 0 && found.gl_pathc > 0) {
            const std::string emulator = found.gl_pathv[0];
            globfree(&found);
            return emulator.substr(0, emulator.size() - std::string("/bin/qemu-i386").size());
        }
        globfree(&found);
    }
    return "";
}

uint32_t Read32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) {
        value = value << 8 | static_cast<unsigned char>(bytes.at(at + static_cast<size_t>(i)));
    }
    return value;
}

// A section of a PE image by name: its raw bytes cut to the size it has in memory.
std::string ReadPeSection(const std::string& image, const std::string& name)
{
    const size_t header = Read32(image, 0x3C);
    const size_t sections = static_cast<unsigned char>(image.at(header + 6)) |
                            static_cast<unsigned char>(image.at(header + 7)) << 8;
    const size_t optionalSize = static_cast<unsigned char>(image.at(header + 20)) |
                                static_cast<unsigned char>(image.at(header + 21)) << 8;
    for (size_t i = 0; i < sections; ++i) {
        const size_t entry = header + 24 + optionalSize + 40 * i;
        if (image.compare(entry, 8, std::string(name).append(8 - name.size(), '\0')) == 0) {
            const size_t virtualSize = Read32(image, entry + 8);
            const size_t rawSize = Read32(image, entry + 16);
            return image.substr(Read32(image, entry + 20), std::min(virtualSize, rawSize));
        }
    }
    return "no section " + name;
}

// FASM's sections exist in its PE format, the one of a Windows program: the notation goes into a
// PE image, whose .data section must hold the words.
Assembled AssembleWithFasm(const std::string& folder, const std::string& emulatorFolder, const std::string& notation)
{
    WriteFileBytes(folder + "/in.asm", "format PE console\r\n" + notation + "dd textlen\r\n");
    Assembled result = RunAssembler(folder, "'" + emulatorFolder + "/bin/qemu-i386' -L '" + emulatorFolder +
                                                "/root' /usr/bin/fasm '" + folder + "/in.asm' '" + folder + "/out.exe'");
    if (result.failure.empty()) {
        const std::string image = ReadFileBytes(folder + "/out.exe");
        result.data = ReadPeSection(image, ".data");
        result.code = ReadPeSection(image, ".text");
    }
    return result;
}

class SyntaxAssembleTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

TEST_F(SyntaxAssembleTest, EveryAssemblerMakesTheTextsWordsAndLength)
{
    const std::string emulatorFolder = FindEmulatorFolder();
    const bool fasmRuns = !emulatorFolder.empty() && FileExists("/usr/bin/fasm");
    if (!fasmRuns) {
        std::printf("fasm cases skipped: no /usr/bin/fasm or no qemu-i386 from scripts/setup-wine32.sh\n");
    }
    struct Row {
        const char* syntax;
        const char* assembler;
        bool compact;
    };
    // YASM has no __utf16__, so NASM's compact form is NASM's alone.
    const Row rows[] = {
        {"nasm", "nasm", false}, {"nasm", "nasm", true}, {"nasm", "yasm", false}, {"fasm", "fasm", false},
        {"fasm", "fasm", true},  {"gas", "as", false},   {"gas", "as", true},
    };
    for (const TextCase& text : Texts()) {
        const std::string input = Utf16Le(text.units);
        for (const Row& row : rows) {
            if (std::string(row.assembler) == "fasm" && !fasmRuns) {
                continue;
            }
            const std::string args = std::string("--from utf-16le --label text --length textlen --syntax ") +
                                     row.syntax + (row.compact ? " --compact" : "");
            const CliResult converted = RunCli(folder, args, input);
            const std::string what = text.name + ", " + row.assembler + (row.compact ? " compact" : "") +
                                     "\nnotation:\n" + converted.out + converted.err;
            ASSERT_EQ(converted.status, 0) << what;
            Assembled assembled;
            if (std::string(row.assembler) == "as") {
                assembled = AssembleWithGas(folder, converted.out);
            } else if (std::string(row.assembler) == "fasm") {
                assembled = AssembleWithFasm(folder, emulatorFolder, converted.out);
            } else {
                assembled = AssembleFlat(folder, row.assembler, converted.out);
            }
            ASSERT_EQ(assembled.failure, "") << what;
            EXPECT_EQ(assembled.data, input + std::string(4, '\0')) << what;
            EXPECT_EQ(assembled.code, LittleEndian32(static_cast<uint32_t>(text.units.size()))) << what;
        }
    }
}

std::vector<Assembled> AssembleInEvery(const std::string& folder, const std::string& syntax,
                                       const std::string& emulatorFolder, const std::string& notation)
{
    if (syntax == "nasm") {
        return {AssembleFlat(folder, "nasm", notation), AssembleFlat(folder, "yasm", notation)};
    }
    if (syntax == "gas") {
        return {AssembleWithGas(folder, notation)};
    }
    if (emulatorFolder.empty()) {
        return {};
    }
    return {AssembleWithFasm(folder, emulatorFolder, notation)};
}

// Each syntax's placeholder label is refused by its assembler, and the same notation with the
// label renamed is taken.
TEST_F(SyntaxAssembleTest, EveryAssemblerRefusesThePlaceholderUntilRenamed)
{
    const std::string emulatorFolder = FindEmulatorFolder();
    for (const std::string syntax : {"nasm", "fasm", "gas"}) {
        const CliResult converted = RunCli(folder, "--length textlen --syntax " + syntax, "Hi");
        ASSERT_EQ(converted.status, 0) << converted.err;
        const size_t at = converted.out.find("[rename me]");
        ASSERT_NE(at, std::string::npos) << converted.out;
        for (const Assembled& assembled : AssembleInEvery(folder, syntax, emulatorFolder, converted.out)) {
            EXPECT_NE(assembled.failure, "") << syntax << ": the assembler took the placeholder in\n" << converted.out;
        }
        const std::string renamed = std::string(converted.out).replace(at, 11, "text");
        for (const Assembled& assembled : AssembleInEvery(folder, syntax, emulatorFolder, renamed)) {
            EXPECT_EQ(assembled.failure, "") << syntax << ": renamed\n" << renamed;
        }
    }
}

// --decode reads back the plain form of every syntax, with and without the length symbol, as the
// text's UTF-16LE words.
TEST_F(SyntaxAssembleTest, DecodeReadsEveryPlainForm)
{
    std::mt19937 random(1818);
    const std::string input = Utf16Le(DrawText(&random, 500) + u"\\'\"x");
    for (const std::string syntax : {"masm", "nasm", "fasm", "gas"}) {
        for (const std::string length : {"", " --length n"}) {
            const CliResult converted = RunCli(folder, "--from utf-16le --syntax " + syntax + length, input);
            ASSERT_EQ(converted.status, 0) << converted.err;
            const CliResult decoded = RunCli(folder, "--decode --to utf-16le", converted.out);
            EXPECT_EQ(decoded.status, 0) << syntax << length << ": " << decoded.err;
            EXPECT_EQ(decoded.out, input) << syntax << length << ": " << decoded.err << "\n" << converted.out;
        }
    }
}

// MASM and GNU as have no form for a run of characters: --compact leaves their notation as it is.
TEST_F(SyntaxAssembleTest, CompactChangesNothingForMasmAndGas)
{
    std::mt19937 random(1819);
    const std::string input = Utf16Le(DrawText(&random, 200));
    for (const std::string syntax : {"masm", "gas"}) {
        const CliResult plain = RunCli(folder, "--from utf-16le --syntax " + syntax, input);
        const CliResult compact = RunCli(folder, "--from utf-16le --compact --syntax " + syntax, input);
        ASSERT_EQ(plain.status, 0) << plain.err;
        EXPECT_EQ(compact.status, 0) << compact.err;
        EXPECT_EQ(compact.out, plain.out) << syntax;
    }
}

// What lies between a notation's first lines and its closing zeros; "" when it does not begin and
// end as given.
std::string WordLinesBetween(const std::string& notation, const std::string& head, const std::string& tail)
{
    if (notation.size() < head.size() + tail.size() || notation.compare(0, head.size(), head) != 0 ||
        notation.compare(notation.size() - tail.size(), tail.size(), tail) != 0) {
        return "";
    }
    return notation.substr(head.size(), notation.size() - head.size() - tail.size());
}

// GNU as's word lines, which the item writers write in their own style, are MASM's rewritten for
// GNU as, whatever --from reads and wherever the converter's pieces of input end.
TEST_F(SyntaxAssembleTest, GasWordLinesAreMasmsRewritten)
{
    std::mt19937 random(1820);
    std::vector<TextCase> texts = Texts();
    std::u16string backslashes;
    while (backslashes.size() < 300000) {
        backslashes += DrawText(&random, 40) + std::u16string(random() % 30, u'\\') + u"'\"" +
                       std::u16string(random() % 40, u'k') + u"\xe9\\\x20ac";
    }
    texts.push_back({"backslashes, quotes and characters outside ASCII over two pieces", backslashes});
    for (const TextCase& text : texts) {
        std::string utf8;
        ASSERT_TRUE(EncodeUtf8Text(text.units.data(), text.units.size(), &utf8)) << text.name;
        const std::vector<std::pair<std::string, std::string>> froms = {
            {"utf-16le", Utf16Le(text.units)}, {"auto", utf8}, {"bytes", utf8}};
        for (const auto& from : froms) {
            const std::string args = "--from " + from.first + " --label text --syntax ";
            const CliResult masm = RunCli(folder, args + "masm", from.second);
            const CliResult gas = RunCli(folder, args + "gas", from.second);
            const std::string what = text.name + ", --from " + from.first;
            ASSERT_EQ(masm.status, 0) << what << ": " << masm.err;
            ASSERT_EQ(gas.status, 0) << what << ": " << gas.err;
            const std::string masmItems =
                WordLinesBetween(masm.out, ".data\r\nalign 4\r\ntext \\\r\ndw ", "0,0\r\n.code\r\n");
            const std::string gasItems =
                WordLinesBetween(gas.out, ".data\r\n.balign 4\r\ntext:\r\n.short ", "0,0\r\n.text\r\n");
            ASSERT_NE(masmItems, "") << what << ":\n" << masm.out.substr(0, 300);
            ASSERT_NE(gasItems, "") << what << ":\n" << gas.out.substr(0, 300);
            std::string rewritten(MaxGasItemsLength(masmItems.size()), '\0');
            rewritten.resize(static_cast<size_t>(
                RewriteItemsForGas(masmItems.data(), masmItems.size(), &rewritten[0]) - rewritten.data()));
            if (gasItems != rewritten) {
                size_t at = 0;
                while (at < gasItems.size() && at < rewritten.size() && gasItems[at] == rewritten[at]) {
                    ++at;
                }
                const size_t from = at < 60 ? 0 : at - 60;
                ADD_FAILURE() << what << ": first difference at byte " << at << "\nrewritten: "
                              << rewritten.substr(from, 120) << "\nwritten:   " << gasItems.substr(from, 120);
            }
        }
    }
}

// Names that one syntax's rules take although another keeps them: its own assembler takes them.
TEST_F(SyntaxAssembleTest, EveryAssemblerTakesTheLabelsItsRulesTake)
{
    const std::string emulatorFolder = FindEmulatorFolder();
    struct Row {
        std::string syntax;
        DwSyntax rules;
        std::vector<std::string> labels;
    };
    const Row rows[] = {
        {"nasm", DwSyntax::Nasm, {"?x", "a#b", "a~b", "a.b", "a$b", "du", "rb", "format"}},
        {"fasm", DwSyntax::Fasm, {"@x", "?x", "a.b", "a$b", "resb", "wrt", "__utf16__"}},
        {"gas", DwSyntax::Gas, {"offset", "mov", "a.b", "a$b", "section", "times", "du", "invoke"}},
    };
    for (const Row& row : rows) {
        for (const std::string& label : row.labels) {
            EXPECT_TRUE(IsUsableLabel(label, row.rules)) << label << " in " << row.syntax;
            const CliResult converted =
                RunCli(folder, "--length textlen --syntax " + row.syntax + " --label '" + label + "'", "Hi");
            ASSERT_EQ(converted.status, 0) << converted.err;
            for (const Assembled& assembled : AssembleInEvery(folder, row.syntax, emulatorFolder, converted.out)) {
                EXPECT_EQ(assembled.failure, "") << label << " in " << row.syntax << ":\n" << converted.out;
            }
        }
    }
}

}  // namespace
