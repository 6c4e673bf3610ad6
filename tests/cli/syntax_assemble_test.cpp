// Every syntax, plain and compact, assembled by the real assembler: the words must be exactly the
// text's UTF-16LE units and the two closing zeros, and the length symbol the number of text units.
// The texts are drawn from every kind of code unit with a fixed seed, so every run sees the same.
#include <glob.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/dw_syntax.h"
#include "core/dw_writer.h"
#include "core/label_rules.h"
#include "core/reserved_words.h"
#include "core/utf16_dw.h"
#include "core/utf8_text.h"
#include "tests/cli/cli_run.h"
#include "tests/core/gas_items.h"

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
// The code section holds `code`, codeBytes long once assembled.
Assembled AssembleFlat(const std::string& folder, const std::string& assembler, const std::string& notation,
                       const std::string& code = "dd textlen\r\n", size_t codeBytes = 4)
{
    WriteFileBytes(folder + "/in.asm", notation + code);
    Assembled result = RunAssembler(folder, assembler + " -f bin -o '" + folder + "/out.bin' '" + folder + "/in.asm'");
    if (result.failure.empty()) {
        const std::string bytes = ReadFileBytes(folder + "/out.bin");
        result.code = bytes.substr(0, codeBytes);
        result.data = bytes.size() > codeBytes ? bytes.substr(codeBytes) : "";
    }
    return result;
}

// An object file's .data and .text, each from its own start whatever alignment it takes.
Assembled AssembleObject(const std::string& folder, const std::string& assembler, const std::string& notation,
                         const std::string& code)
{
    WriteFileBytes(folder + "/in.s", notation + code);
    const std::string object = "'" + folder + "/out.o'";
    Assembled result = RunAssembler(folder, assembler + " -o " + object + " '" + folder +
                                                "/in.s' && objcopy -O binary -j .data " + object + " '" + folder +
                                                "/data.bin' && objcopy -O binary -j .text " + object + " '" + folder +
                                                "/code.bin'");
    if (result.failure.empty()) {
        result.data = ReadFileBytes(folder + "/data.bin");
        result.code = ReadFileBytes(folder + "/code.bin");
    }
    return result;
}

Assembled AssembleWithGas(const std::string& folder, const std::string& notation,
                          const std::string& code = ".long textlen\r\n")
{
    return AssembleObject(folder, "as", notation, code);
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
Assembled AssembleWithFasm(const std::string& folder, const std::string& emulatorFolder, const std::string& notation,
                           const std::string& code = "dd textlen\r\n")
{
    WriteFileBytes(folder + "/in.asm", "format PE console\r\n" + notation + code);
    Assembled result = RunAssembler(folder, "'" + emulatorFolder + "/bin/qemu-i386' -L '" + emulatorFolder +
                                                "/root' /usr/bin/fasm '" + folder + "/in.asm' '" + folder + "/out.exe'");
    if (result.failure.empty()) {
        const std::string image = ReadFileBytes(folder + "/out.exe");
        result.data = ReadPeSection(image, ".data");
        result.code = ReadPeSection(image, ".text");
    }
    return result;
}

// FASM runs under the emulator that scripts/setup-wine32.sh unpacks. Without it the FASM cases are
// skipped, visibly; where the test run installed both (TESSIVAR_ASSEMBLERS_INSTALLED), a missing
// one is a failure.
void SkipOrFailWithoutFasm(const std::string& emulatorFolder)
{
    if (!emulatorFolder.empty() && FileExists("/usr/bin/fasm")) {
        return;
    }
    const char* why = "no /usr/bin/fasm or no qemu-i386 from scripts/setup-wine32.sh";
    if (std::getenv("TESSIVAR_ASSEMBLERS_INSTALLED") != nullptr) {
        ADD_FAILURE() << "the test run installed FASM and its emulator, but there is " << why;
        return;
    }
    GTEST_SKIP() << "fasm cases skipped: " << why;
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
    SkipOrFailWithoutFasm(emulatorFolder);
}

// A form of the notation: the command line's options, the text, and the words and the length the
// assembler must make of them.
struct Form {
    std::string name;
    std::string args;
    std::u16string text;
    std::u16string words;
    uint32_t length;
};

std::vector<Form> Forms()
{
    const std::u16string text = u"Hi, \"you\"\t\\ \u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600 ' 0123456789 x";
    std::vector<Form> forms;
    for (int zeros : {0, 1, 2}) {
        const std::string args = " --zeros " + std::to_string(zeros);
        const std::u16string closing(static_cast<size_t>(zeros), u'\0');
        forms.push_back({std::to_string(zeros) + " zeros", args, text, text + closing,
                         static_cast<uint32_t>(text.size())});
        forms.push_back({std::to_string(zeros) + " zeros, no text", args + " --force", u"", closing, 0});
    }
    // A file dialog's filter; the last line without its line end.
    std::u16string filter;
    std::u16string filterWords;
    for (const std::u16string line : {u"Text files (*.txt)", u"*.txt", u"\u0412\u0441\u0435 \"files\"", u"*.*"}) {
        filter += (filter.empty() ? u"" : u"\r\n") + line;
        filterWords += line + std::u16string(1, u'\0');
    }
    filterWords += std::u16string(1, u'\0');
    forms.push_back({"a list", " --list", filter, filterWords, static_cast<uint32_t>(filterWords.size())});
    forms.push_back({"a list of a line of 24 and a line end", " --list", std::u16string(24, u'L') + u"\n",
                     std::u16string(24, u'L') + std::u16string(2, u'\0'), 26});
    forms.push_back({"an empty list", " --list --force", u"", std::u16string(1, u'\0'), 1});
    return forms;
}

// One byte before the notation's align line, at the label "start", so that the assembler itself
// gives the label's distance from it; after the length symbol's value, that distance goes into the
// code section too.
std::string AfterOneByte(const std::string& notation, const std::string& syntax)
{
    const size_t firstLine = notation.find("\r\n") + 2;
    return notation.substr(0, firstLine) + (syntax == "gas" ? "start: .byte 1\r\n" : "start: db 1\r\n") +
           notation.substr(firstLine);
}

// Every form in every syntax, plain and compact, at every alignment: the words where the label
// stands, and the length symbol's value, as the assemblers make them.
TEST_F(SyntaxAssembleTest, EveryFormAssemblesToItsWordsAtItsAlignment)
{
    const std::string emulatorFolder = FindEmulatorFolder();
    const bool fasmRuns = !emulatorFolder.empty() && FileExists("/usr/bin/fasm");
    struct Row {
        const char* syntax;
        const char* assembler;
        bool compact;
    };
    const Row rows[] = {
        {"nasm", "nasm", false}, {"nasm", "nasm", true}, {"nasm", "yasm", false}, {"fasm", "fasm", false},
        {"fasm", "fasm", true},  {"gas", "as", false},   {"gas", "as", true},
    };
    const int alignments[] = {1, 2, 4, 8, 16};
    const std::vector<Form> forms = Forms();
    for (const Row& row : rows) {
        if (std::string(row.assembler) == "fasm" && !fasmRuns) {
            continue;
        }
        // Each form at another alignment, so that every assembler meets every alignment.
        for (size_t i = 0; i < forms.size(); ++i) {
            const Form& form = forms[i];
            const int align = alignments[i % 5];
            const std::string args = "--from utf-16le --label text --length textlen --syntax " +
                                     std::string(row.syntax) + (row.compact ? " --compact" : "") + " --align " +
                                     std::to_string(align) + form.args;
            const CliResult converted = RunCli(folder, args, Utf16Le(form.text));
            const std::string what = form.name + ", " + row.assembler + (row.compact ? " compact" : "") + ", " +
                                     args + "\nnotation:\n" + converted.out + converted.err;
            ASSERT_EQ(converted.status, 0) << what;
            const std::string source = AfterOneByte(converted.out, row.syntax);
            Assembled assembled;
            if (std::string(row.assembler) == "as") {
                assembled = AssembleWithGas(folder, source, ".long textlen\r\n.long text - start\r\n");
            } else if (std::string(row.assembler) == "fasm") {
                assembled = AssembleWithFasm(folder, emulatorFolder, source, "dd textlen\r\ndd text - start\r\n");
            } else {
                // An object rather than a flat binary, whose .data would start at the alignment.
                assembled = AssembleObject(folder, std::string(row.assembler) + " -f elf32", source,
                                           "dd textlen\r\ndd text - start\r\n");
            }
            ASSERT_EQ(assembled.failure, "") << what;
            const size_t at = align == 1 ? 1 : static_cast<size_t>(align);
            EXPECT_EQ(assembled.code, LittleEndian32(form.length) + LittleEndian32(static_cast<uint32_t>(at))) << what;
            EXPECT_EQ(assembled.data.substr(0, 1), "\x01") << what;
            const std::string words = assembled.data.size() >= at ? assembled.data.substr(at) : "(too short)";
            EXPECT_EQ(words, Utf16Le(form.words)) << what;
        }
    }
    SkipOrFailWithoutFasm(emulatorFolder);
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
    SkipOrFailWithoutFasm(emulatorFolder);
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

// Options as the command line gives them and as the program hands them to the converter.
struct OptionsRow {
    std::string args;
    DwOptions options;
};

std::vector<OptionsRow> OptionRows()
{
    std::vector<OptionsRow> rows;
    for (DwSyntax syntax : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        const std::string name = std::string(" --syntax ") + NameOfDwSyntax(syntax);
        DwOptions options;
        options.syntax = syntax;
        rows.push_back({name, options});
        options.label = "text";
        options.lengthName = "textlen";
        rows.push_back({name + " --label text --length textlen", options});
        options.compact = true;
        options.zeros = 0;
        options.align = 16;
        rows.push_back({name + " --label text --length textlen --compact --zeros 0 --align 16", options});
        options = DwOptions();
        options.syntax = syntax;
        options.zeros = 1;
        options.align = 1;
        options.lengthName = "n";
        rows.push_back({name + " --zeros 1 --align 1 --length n", options});
        options.compact = true;
        options.zeros = 0;
        options.align = 8;
        rows.push_back({name + " --zeros 0 --align 8 --length n --compact", options});
    }
    return rows;
}

// The Windows program's Convert writes through the whole-text converter with the options of its
// dialog: byte for byte what the command-line converter writes with the same options, for every
// text (one over two of the pieces the command line reads among them) and every row.
TEST_F(SyntaxAssembleTest, TheProgramsConverterWritesWhatTheCommandLineWrites)
{
    std::vector<TextCase> texts = Texts();
    texts.push_back({"an empty text", u""});
    const std::vector<OptionsRow> rows = OptionRows();
    for (const TextCase& text : texts) {
        for (const OptionsRow& row : rows) {
            const CliResult cli = RunCli(folder, "--force --from utf-16le" + row.args, Utf16Le(text.units));
            ASSERT_EQ(cli.status, 0) << text.name << "," << row.args << ": " << cli.err;
            const std::string converted = ConvertUtf16ToDwNotation(text.units, row.options);
            if (converted == cli.out) {
                continue;
            }
            size_t at = 0;
            while (at < converted.size() && at < cli.out.size() && converted[at] == cli.out[at]) {
                ++at;
            }
            const size_t from = at > 200 ? at - 200 : 0;
            ADD_FAILURE() << text.name << "," << row.args << ": the first difference is at byte " << at << " of "
                          << converted.size() << " (the command line's: " << cli.out.size() << ")\nthe program's:\n"
                          << converted.substr(from, 400) << "\nthe command line's:\n" << cli.out.substr(from, 400);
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
            const std::string rewritten = RewriteItemsForGas(masmItems);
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
    SkipOrFailWithoutFasm(emulatorFolder);
}

// What an assembler said of a source, and the source's lines that its messages name.
struct Verdict {
    int status = 0;
    std::string output;
    std::set<size_t> lines;
};

// Messages name lines as "in.asm:12:" (NASM, YASM, GNU as) or "in.asm [12]:" (FASM); warnings and
// notes do not count.
std::set<size_t> LinesNamed(const std::string& output, const std::string& file)
{
    std::set<size_t> lines;
    for (size_t at = output.find(file); at != std::string::npos; at = output.find(file, at + 1)) {
        const std::string message = output.substr(at, output.find('\n', at) - at);
        if (message.find("warning") != std::string::npos || message.find("Warning") != std::string::npos ||
            message.find(": info:") != std::string::npos) {
            continue;
        }
        size_t p = at + file.size();
        while (p < output.size() && (output[p] == ':' || output[p] == ' ' || output[p] == '[')) {
            ++p;
        }
        size_t line = 0;
        const size_t first = p;
        for (; p < output.size() && std::isdigit(static_cast<unsigned char>(output[p])); ++p) {
            line = line * 10 + static_cast<size_t>(output[p] - '0');
        }
        if (p > first) {
            lines.insert(line);
        }
    }
    return lines;
}

// The assemblers as the label checks meet them: each with the lines a source begins with and its
// command, for "in.asm" or "in.s" in the folder.
struct LabelAssembler {
    std::string name;
    std::string syntax;
    std::string head;
    std::string file;
    std::string command;
};

std::vector<LabelAssembler> LabelAssemblers(const std::string& syntax, const std::string& emulatorFolder)
{
    if (syntax == "nasm") {
        return {{"nasm", syntax, "section .data\r\n", "in.asm", "nasm -f bin -o out.bin in.asm"},
                {"yasm", syntax, "section .data\r\n", "in.asm", "yasm -f bin -o out.bin in.asm"}};
    }
    if (syntax == "gas") {
        return {{"as", syntax, ".data\r\n", "in.s", "as -o out.o in.s"}};
    }
    if (emulatorFolder.empty() || !FileExists("/usr/bin/fasm")) {
        return {};
    }
    return {{"fasm", syntax, "format PE console\r\nsection '.data' data readable writeable\r\n", "in.asm",
             "'" + emulatorFolder + "/bin/qemu-i386' -L '" + emulatorFolder + "/root' /usr/bin/fasm in.asm out.exe"}};
}

// The lines the converter writes for a label and for a length name, with NAME where the name goes.
struct NameLines {
    std::string label;
    std::string length;
};

NameLines NameLinesOf(const std::string& folder, const std::string& syntax)
{
    const CliResult converted = RunCli(folder, "--syntax " + syntax + " --label thelabel --length thelength", "Hi");
    NameLines lines;
    std::istringstream notation(converted.out);
    for (std::string line; std::getline(notation, line);) {
        for (const std::string token : {"thelabel", "thelength"}) {
            const size_t at = line.find(token);
            if (at != std::string::npos) {
                (token == "thelabel" ? lines.label : lines.length) = line.replace(at, token.size(), "NAME") + "\n";
            }
        }
    }
    return lines;
}

// Every name put to the assembler, one line each in the converter's form, in one source.
Verdict PutNames(const std::string& folder, const LabelAssembler& assembler, const std::string& form,
                 const std::vector<std::string>& names)
{
    std::string source = assembler.head;
    for (const std::string& name : names) {
        std::string line = form;
        source += line.replace(line.find("NAME"), 4, name);
    }
    WriteFileBytes(folder + "/" + assembler.file, source);
    Verdict verdict;
    verdict.status = ExitStatusOf(std::system(("cd '" + folder + "' && (" + assembler.command + ") >asm.out 2>&1").c_str()));
    verdict.output = ReadFileBytes(folder + "/asm.out");
    verdict.lines = LinesNamed(verdict.output, assembler.file);
    return verdict;
}

size_t HeadLines(const LabelAssembler& assembler)
{
    size_t lines = 0;
    for (char c : assembler.head) {
        lines += c == '\n' ? 1 : 0;
    }
    return lines;
}

// The names an assembler refuses among the given ones, each tried in its own letter case and in
// capitals (NASM's macro names are kept in capitals only). NASM, YASM and GNU as go on after an
// error and name every line they refuse; FASM stops at the first, so it gets one name a run.
std::set<std::string> RefusedNames(const std::string& folder, const LabelAssembler& assembler, const NameLines& forms,
                                   const std::vector<std::string>& names)
{
    std::vector<std::string> spelled;
    for (const std::string& name : names) {
        std::string upper = name;
        for (char& c : upper) {
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        spelled.push_back(name);
        spelled.push_back(upper);
    }
    std::set<std::string> refused;
    if (assembler.name == "fasm") {
        for (size_t i = 0; i < spelled.size(); i += 2) {
            // One symbol as a label and the other spelling as a length: FASM's names are case-sensitive.
            if (PutNames(folder, assembler, forms.label, {spelled[i]}).status != 0 ||
                PutNames(folder, assembler, forms.length, {spelled[i + 1]}).status != 0) {
                refused.insert(spelled[i]);
            }
        }
        return refused;
    }
    // A macro name such as endstruc can leave YASM counting lines wrongly after it: the names
    // whose lines no message named are put again, without those refused, until no more are.
    for (const std::string& form : {forms.label, forms.length}) {
        std::vector<std::string> left = spelled;
        for (bool more = true; more;) {
            const Verdict verdict = PutNames(folder, assembler, form, left);
            std::set<size_t> pairs;
            for (size_t line : verdict.lines) {
                const size_t index = line - HeadLines(assembler) - 1;
                if (verdict.status != 0 && index < left.size()) {
                    pairs.insert(index / 2);
                }
            }
            std::vector<std::string> next;
            for (size_t pair = 0; pair < left.size() / 2; ++pair) {
                if (pairs.count(pair) == 1) {
                    refused.insert(left[2 * pair]);
                } else {
                    next.push_back(left[2 * pair]);
                    next.push_back(left[2 * pair + 1]);
                }
            }
            more = !pairs.empty() && !next.empty();
            left = next;
        }
    }
    return refused;
}

template <size_t N>
std::vector<std::string> Listed(const char* const (&words)[N])
{
    return std::vector<std::string>(words, words + N);
}

std::string Joined(const std::vector<std::string>& names)
{
    std::string joined;
    for (const std::string& name : names) {
        joined += (joined.empty() ? "" : " ") + name;
    }
    return joined;
}

// Every name on NASM's and FASM's lists is refused by its assembler, as a label or as a length
// name; a register by one of them at least. FASM, which stops at its first error under an
// emulator, checks its own list; the names it shares with NASM are checked by NASM and YASM.
// MASM's list, which NASM and FASM also refuse, is MASM's: no MASM runs here.
TEST_F(SyntaxAssembleTest, EveryListedNameIsRefusedByItsAssembler)
{
    const std::string emulatorFolder = FindEmulatorFolder();
    std::vector<std::string> nasmNames = Listed(kNasmReservedWords);
    const std::vector<std::string> shared = Listed(kNasmAndFasmWords);
    nasmNames.insert(nasmNames.end(), shared.begin(), shared.end());
    const std::vector<std::string> registers = Listed(kRegisterNames);
    nasmNames.insert(nasmNames.end(), registers.begin(), registers.end());
    const NameLines nasmForms = NameLinesOf(folder, "nasm");
    std::set<std::string> refused;
    for (const LabelAssembler& assembler : LabelAssemblers("nasm", emulatorFolder)) {
        const std::set<std::string> found = RefusedNames(folder, assembler, nasmForms, nasmNames);
        refused.insert(found.begin(), found.end());
    }
    std::vector<std::string> taken;
    std::vector<std::string> registersTaken;
    for (const std::string& name : nasmNames) {
        if (refused.count(name) == 0) {
            (std::find(registers.begin(), registers.end(), name) != registers.end() ? registersTaken : taken).push_back(name);
        }
    }
    EXPECT_TRUE(taken.empty()) << "NASM and YASM take these names of NASM's lists: " << Joined(taken);
    const std::vector<LabelAssembler> fasm = LabelAssemblers("fasm", emulatorFolder);
    if (fasm.empty()) {
        return SkipOrFailWithoutFasm(emulatorFolder);
    }
    const NameLines fasmForms = NameLinesOf(folder, "fasm");
    std::vector<std::string> fasmNames = Listed(kFasmReservedWords);
    fasmNames.insert(fasmNames.end(), registersTaken.begin(), registersTaken.end());
    const std::set<std::string> fasmRefused = RefusedNames(folder, fasm[0], fasmForms, fasmNames);
    std::vector<std::string> fasmTaken;
    for (const std::string& name : fasmNames) {
        if (fasmRefused.count(name) == 0) {
            fasmTaken.push_back(name);
        }
    }
    EXPECT_TRUE(fasmTaken.empty()) << "FASM takes these names of FASM's list or registers NASM takes: "
                                   << Joined(fasmTaken);
}

// Names worth trying: every run of name characters in the assemblers' own programs (their
// instruction, register, directive and macro tables among them), FASM's tables' lower-case runs,
// every register family with numbers past its last register, and every listed name.
std::vector<std::string> CandidateNames()
{
    std::set<std::string> names;
    const auto nameCharacter = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || std::string("_?@$#~.").find(c) != std::string::npos;
    };
    for (const char* program : {"/usr/bin/nasm", "/usr/bin/yasm", "/usr/bin/as", "/usr/bin/fasm"}) {
        const std::string bytes = ReadFileBytes(program);
        for (size_t at = 0; at < bytes.size();) {
            size_t end = at;
            while (end < bytes.size() && nameCharacter(bytes[end])) {
                ++end;
            }
            if (end - at >= 2 && end - at <= 40) {
                names.insert(bytes.substr(at, end - at));
            }
            for (size_t run = at; run < end;) {
                size_t stop = run;
                while (stop < end && (std::islower(static_cast<unsigned char>(bytes[stop])) ||
                                      std::isdigit(static_cast<unsigned char>(bytes[stop])) || bytes[stop] == '_')) {
                    ++stop;
                }
                if (stop - run >= 2 && stop - run <= 40) {
                    names.insert(bytes.substr(run, stop - run));
                }
                run = stop + 1;
            }
            at = end + 1;
        }
    }
    for (const char* family : {"r", "xmm", "ymm", "zmm", "tmm", "k", "st", "mm", "cr", "dr", "tr", "bnd", "segr"}) {
        for (int number = 0; number <= 40; ++number) {
            names.insert(family + std::to_string(number));
            for (const char* size : {"b", "w", "d", "l"}) {
                names.insert(std::string("r") + std::to_string(number) + size);
            }
        }
    }
    for (const std::vector<std::string>& list : {Listed(kReservedWords), Listed(kRegisterNames), Listed(kNasmAndFasmWords),
                                                 Listed(kNasmReservedWords), Listed(kFasmReservedWords)}) {
        names.insert(list.begin(), list.end());
    }
    return std::vector<std::string>(names.begin(), names.end());
}

// Every name the rules take, among thousands drawn from the assemblers themselves, is taken by its
// assembler as a label and as a length name, in the converter's own lines.
TEST_F(SyntaxAssembleTest, EveryAssemblerTakesEveryNameItsRulesTake)
{
    const std::string emulatorFolder = FindEmulatorFolder();
    const std::vector<std::string> candidates = CandidateNames();
    for (const std::string syntax : {"nasm", "fasm", "gas"}) {
        DwSyntax rules = DwSyntax::Masm;
        ASSERT_TRUE(ParseDwSyntax(syntax, &rules));
        std::vector<std::string> usable;
        for (const std::string& name : candidates) {
            if (IsUsableLabel(name, rules)) {
                usable.push_back(name);
            }
        }
        const NameLines forms = NameLinesOf(folder, syntax);
        ASSERT_FALSE(forms.label.empty() || forms.length.empty()) << syntax;
        for (const LabelAssembler& assembler : LabelAssemblers(syntax, emulatorFolder)) {
            for (const std::string& form : {forms.label, forms.length}) {
                const Verdict verdict = PutNames(folder, assembler, form, usable);
                std::vector<std::string> refused;
                for (size_t line : verdict.lines) {
                    const size_t index = line - HeadLines(assembler) - 1;
                    if (index < usable.size()) {
                        refused.push_back(usable[index]);
                    }
                }
                EXPECT_EQ(verdict.status, 0) << assembler.name << " refuses, of " << usable.size() << " names in the form "
                                             << form << "these: " << Joined(refused) << "\n"
                                             << verdict.output.substr(0, 3000);
            }
        }
    }
    SkipOrFailWithoutFasm(emulatorFolder);
}

// A table's line for the units, read as UTF-16 LE: the line ends and the backslash as escapes,
// and NUL, one CJK character, every lone surrogate and every other pair by their numbers.
std::u16string TableLine(const std::string& name, const std::u16string& units)
{
    const auto escaped = [](char16_t unit) {
        static const char16_t kHex[] = u"0123456789ABCDEF";
        std::u16string escape = u"\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            escape += kHex[(unit >> shift) & 0xF];
        }
        return escape;
    };
    std::u16string line(name.begin(), name.end());
    line += u'=';
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
                          units[i + 1] <= 0xDFFF;
        if (pair && i % 2 == 1) {
            line += unit;
            line += units[++i];
        } else if (unit == u'\\' || unit == u'\r' || unit == u'\n') {
            line += unit == u'\\' ? u"\\\\" : unit == u'\r' ? u"\\r" : u"\\n";
        } else if (unit == 0 || unit == 0x4E01 || (unit >= 0xD800 && unit <= 0xDFFF)) {
            line += escaped(unit);
        } else {
            line += unit;
        }
    }
    return line + u"\r\n";
}

// A table in every syntax, plain and compact, with each number of closing zeros and two
// alignments: each entry's words lie where its label says, after the one before at the next
// multiple of the alignment, and each length symbol, which the assembler itself puts in the code
// section, is the number of its text units. The empty entry declares no word at all without zeros.
TEST_F(SyntaxAssembleTest, EveryAssemblerMakesATablesWordsAndLengths)
{
    const std::string emulatorFolder = FindEmulatorFolder();
    const bool fasmRuns = !emulatorFolder.empty() && FileExists("/usr/bin/fasm");
    std::mt19937 random(28);
    std::vector<std::u16string> texts = {u"", u"x", DrawText(&random, 23), DrawText(&random, 24), u"\\\r\n"};
    for (size_t units : {25, 48, 301}) {
        texts.push_back(DrawText(&random, units));
    }
    texts.push_back(std::u16string{0xD800, u'a', 0xDFFF, 0xD83D, 0xDE00});
    std::u16string input = u"# the test's table\r\n";
    for (size_t i = 0; i < texts.size(); ++i) {
        input += TableLine("entry" + std::to_string(i), texts[i]);
    }
    struct Row {
        const char* syntax;
        const char* assembler;
        bool compact;
    };
    const Row rows[] = {
        {"nasm", "nasm", false}, {"nasm", "nasm", true}, {"nasm", "yasm", false}, {"fasm", "fasm", false},
        {"fasm", "fasm", true},  {"gas", "as", false},
    };
    for (const Row& row : rows) {
        if (std::string(row.assembler) == "fasm" && !fasmRuns) {
            continue;
        }
        const bool gas = std::string(row.assembler) == "as";
        std::string code;
        for (size_t i = 0; i < texts.size(); ++i) {
            const std::string name = "entry" + std::to_string(i);
            code += (gas ? ".long " : "dd ") + name + "_len\r\n" + (gas ? ".long " : "dd ") + name + " - entry0\r\n";
        }
        for (int zeros : {0, 1, 2}) {
            for (int align : {2, 4}) {
                const std::string args = std::string("--table --from utf-16le --length-suffix _len --syntax ") +
                                         row.syntax + (row.compact ? " --compact" : "") + " --zeros " +
                                         std::to_string(zeros) + " --align " + std::to_string(align);
                const CliResult converted = RunCli(folder, args, Utf16Le(input));
                const std::string what = std::string(row.assembler) + " " + args + "\nnotation:\n" +
                                         converted.out.substr(0, 3000) + converted.err;
                ASSERT_EQ(converted.status, 0) << what;
                Assembled assembled;
                if (gas) {
                    assembled = AssembleWithGas(folder, converted.out, code);
                } else if (std::string(row.assembler) == "fasm") {
                    assembled = AssembleWithFasm(folder, emulatorFolder, converted.out, code);
                } else {
                    assembled = AssembleFlat(folder, row.assembler, converted.out, code, 8 * texts.size());
                }
                ASSERT_EQ(assembled.failure, "") << what;
                ASSERT_EQ(assembled.code.size(), 8 * texts.size()) << what;
                size_t at = 0;
                for (size_t i = 0; i < texts.size(); ++i) {
                    at = (at + static_cast<size_t>(align) - 1) / static_cast<size_t>(align) * static_cast<size_t>(align);
                    const std::string words = Utf16Le(texts[i]) + std::string(2 * static_cast<size_t>(zeros), '\0');
                    EXPECT_EQ(Read32(assembled.code, 8 * i), texts[i].size()) << "the length of entry " << i << ", " << what;
                    EXPECT_EQ(Read32(assembled.code, 8 * i + 4), at) << "the place of entry " << i << ", " << what;
                    EXPECT_EQ(assembled.data.substr(std::min(at, assembled.data.size()), words.size()), words)
                        << "the words of entry " << i << ", " << what;
                    at += words.size();
                }
            }
        }
    }
    SkipOrFailWithoutFasm(emulatorFolder);
}

}  // namespace
