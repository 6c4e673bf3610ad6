/*
 * Tests the command-line converter end to end by running it as a child process through RunCli and
 * checking its standard output, error text and exit status. Expected results come either from the
 * in-process converter (ConvertBytesToDwNotation, the DW writer) or from fixed strings. Each test
 * gets its own scratch folder from SetUp, which TearDown deletes, so the stdin, stdout and stderr
 * files of one test's runs never reach another test. The helpers LinesAcross, Encoded, WholeList
 * and Difference build long list inputs in several encodings, compute their expected notation and
 * describe a mismatch.
 */
#include <dirent.h>
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/dw_notation.h"
#include "core/dw_writer.h"
#include "core/utf8_text.h"
#include "tessivar_version.h"
#include "tests/cli/cli_run.h"
#include "tests/core/dw_test_support.h"

namespace {

class CliTest : public ::testing::Test {
protected:
    // MakeScratchFolder makes a fresh, uniquely named folder under /tmp for each test, and every
    // RunCli call of the test reuses its stdin, stdout and stderr files.
    void SetUp() override { folder = MakeScratchFolder(); }
    // Removes the folder and everything the runs left in it; the path is single-quoted for the
    // shell.
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }

    // Names in the scratch folder other than the ones the test itself made.
    std::vector<std::string> Leftovers() { return TemporaryFiles(folder); }

    // Path of the scratch folder, passed to every run and file helper in a test.
    std::string folder;
};

TEST_F(CliTest, ConvertsStandardInputAndFiles)
{
    // Mixes a CR LF line end, double quotes, a tab and byte 0x1A with plain letters, and standard
    // input, "-" and a named file must all give the in-process converter's notation for it.
    const std::string text = "Hi\r\n\"quoted\"\t\x1a";
    const CliResult fromStdin = RunCli(folder, "", text);
    EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
    EXPECT_EQ(fromStdin.out, ConvertBytesToDwNotation(text));
    EXPECT_EQ(RunCli(folder, "-", text).out, ConvertBytesToDwNotation(text));
    WriteFileBytes(folder + "/in.txt", text);
    // Standard input is empty here, so the notation can only come from the named file.
    EXPECT_EQ(RunCli(folder, "'" + folder + "/in.txt'", "").out, ConvertBytesToDwNotation(text));
}

// Chunks of the stream end mid-line; the items-per-line count must carry over between them.
TEST_F(CliTest, StreamsLargeInputsExactly)
{
    std::mt19937 random(3);
    // Fixed seed 3 repeats the same text every run; 3 MiB + 12345 = 3158073 bytes spans many read
    // pieces and ends part way into one.
    const std::string text = RandomText(random, 3 * (1 << 20) + 12345);
    const CliResult result = RunCli(folder, "--from bytes", text);
    ASSERT_EQ(result.status, 0) << result.err;
    // EXPECT_TRUE on == keeps gtest from printing both multi-megabyte strings on a failure.
    EXPECT_TRUE(result.out == ConvertBytesToDwNotation(text));
    // The round trip must give back every byte of the input.
    const CliResult decoded = RunCli(folder, "--decode --to bytes", result.out);
    ASSERT_EQ(decoded.status, 0) << decoded.err;
    EXPECT_TRUE(decoded.out == text);
}

TEST_F(CliTest, DecodesRandomBytesBack)
{
    std::mt19937 random(4);
    for (size_t length : {1u, 24u, 1000u}) {
        const std::string text = RandomBytes(random, length);
        // The notation comes from the in-process writer and is decoded by the converter, so the
        // two must agree for each length.
        EXPECT_EQ(RunCli(folder, "--decode --to bytes", ConvertBytesToDwNotation(text)).out, text);
    }
}

// A list comes back as the lines --list reads, a table as the NAME=TEXT lines --table reads, one
// text as itself; any syntax, plain or compact, any closing zeros and alignment.
TEST_F(CliTest, DecodesEveryForm)
{
    // Each pair is a notation and the UTF-8 text it decodes to. The second is a NASM list whose
    // lines come back ended by CR LF. The third has two labels, so it is a table: the word 9 comes
    // back as the escape "\t", and 1055 comes back as the two UTF-8 bytes D0 9F.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".data\r\nalign 8\r\nm \\\r\ndw \"a\",\"b\",0\r\n.code\r\n", "ab"},
        {"section .data\r\nalign 4, db 0\r\nf:\r\ndw __utf16__(\"Text\"),0\r\ndw __utf16__(\"*.txt\"),0\r\n"
         "dw 0 ; end of list\r\nn equ 12\r\nsection .text\r\n",
         "Text\r\n*.txt\r\n"},
        {".data\r\n.balign 4\r\ngreet: .short 'H','i',9,1055,0,0\r\n.set greet_len, 4\r\n.balign 4\r\nnone:\r\n.text\r\n",
         "greet=Hi\\t\xD0\x9F\r\nnone=\r\n"},
    };
    for (const auto& [notation, text] : cases) {
        // --to utf-8 lets the expected texts be written as UTF-8 literals.
        const CliResult result = RunCli(folder, "--decode --to utf-8", notation);
        EXPECT_EQ(result.status, 0) << notation << result.err;
        EXPECT_EQ(result.out, text) << notation;
    }
}

// What the converter writes with the options of each form comes back through --decode.
TEST_F(CliTest, DecodesWhatItWrites)
{
    // Holds CR LF, a lone LF, a lone CR and no final line end; lines is the same text as the
    // --list forms give it back, each line ended by CR LF.
    const std::string text = "Text files\r\n*.txt\n\xD0\x9F \\ \"x\"\rlast";
    const std::string lines = "Text files\r\n*.txt\r\n\xD0\x9F \\ \"x\"\r\nlast\r\n";
    // Four syntaxes times five option sets make 20 round trips.
    for (const std::string syntax : {"masm", "nasm", "fasm", "gas"}) {
        for (const std::string args : {"--zeros 0 --align 16 --length n", "--zeros 1 --compact", "--align 1",
                                        "--list --length n --align 2", "--list --compact"}) {
            const std::string options = "--syntax " + syntax + " " + args;
            const CliResult written = RunCli(folder, options, text);
            // ASSERT stops the test at the first run that fails to write, since decoding its
            // output would only add noise.
            ASSERT_EQ(written.status, 0) << options << ": " << written.err;
            // No --to is given, so the decoder's default output is compared with the UTF-8
            // literals.
            const CliResult decoded = RunCli(folder, "--decode", written.out);
            EXPECT_EQ(decoded.status, 0) << options << ": " << decoded.err << "\n" << written.out;
            EXPECT_EQ(decoded.out, args.find("--list") != std::string::npos ? lines : text) << options << "\n"
                                                                                          << written.out;
        }
    }
}

// Which labels are usable is tested in-process (label_rules_test.cpp); here the one given reaches
// the output.
TEST_F(CliTest, LabelReplacesThePlaceholder)
{
    // The 247-character label is the longest accepted; the refusal table below refuses 248.
    for (const std::string& label : {std::string("_a1@$?"), std::string(247, 'L')}) {
        const CliResult result = RunCli(folder, "--label '" + label + "'", "x");
        EXPECT_EQ(result.status, 0) << label << ": " << result.err;
        // The default form: MASM header, align 4, the label with a continuation, then the text and
        // two closing zeros.
        EXPECT_EQ(result.out, ".data\r\nalign 4\r\n" + label + " \\\r\ndw \"x\",0,0\r\n.code\r\n");
    }
}

// One row of the refusal table. In the rows, status 1 goes with input that cannot be converted or
// decoded, and 2 with options, labels, encodings and files that cannot be used.
struct Refusal {
    const char* name;
    std::string args;
    std::string input;
    int status;
    std::string message;  // a part of the one-line error
};

TEST_F(CliTest, RefusesWithOneLineAndTheRightStatus)
{
    const std::string head = ".data\r\nalign 4\r\n[rename me] \\\r\n";
    // Inputs with NUL bytes give an explicit length (14, 10, 4), because a C string literal would
    // stop at the first NUL.
    const std::vector<Refusal> refusals = {
        {"empty input", "", "", 1, "empty"},
        {"already converted", "", ".data\r\nmore", 1, "already been converted"},
        {"exactly .data", "", ".data", 1, "already been converted"},
        {"converted, saved with a UTF-8 mark", "", "\xEF\xBB\xBF.data\r\n", 1, "already been converted"},
        {"converted, saved as UTF-16", "", std::string("\xFF\xFE.\0d\0a\0t\0a\0\r\0", 14), 1, "already been converted"},
        {"converted, read as UTF-16 BE", "--from utf-16be", std::string("\0.\0d\0a\0t\0a", 10), 1,
         "already been converted"},
        {"converted for NASM, a byte that is not UTF-8 below", "", "section .data\r\n\xff", 1,
         "already been converted (it begins with \"section .data\")"},
        {"label starting with a digit", "--label 1abc", "x", 2, "invalid label"},
        {"label with a space", "--label 'a b'", "x", 2, "invalid label"},
        {"label too long", "--label " + std::string(248, 'L'), "x", 2, "invalid label"},
        {"empty label", "--label ''", "x", 2, "invalid label"},
        {"reserved word as label", "--label EAX", "x", 2, "invalid label"},
        {"label with a line break and a terminal escape", "--label \"$(printf 'a\\nb\\033[2J')\"", "x", 2,
         "invalid label \"a\\x0Ab\\x1B[2J\""},
        {"file name with a line break", "\"$(printf '/nonexistent/a\\nb')\"", "", 2, "cannot open /nonexistent/a\\x0Ab"},
        {"malformed DW", "--decode", head + "dw \"a\",0,0\r\ndw 70000,0,0\r\n.code\r\n", 1, "line 5"},
        {"not DW at all", "--decode", "plain text\r\n", 1, "line 1"},
        {"a wrong length symbol", "--decode", head + "dw \"a\",0,0\r\nn equ 4\r\n.code\r\n", 1,
         "line 5: the length symbol says 4 words"},
        {"an empty string in a list", "--decode", head + "dw \"a\",0\r\ndw 0\r\ndw 0 ; end of list\r\n.code\r\n", 1,
         "line 5: an empty string"},
        {"malformed UTF-8", "--from utf-8", "abc\xc3(", 1, "byte offset 3"},
        {"UTF-8 cut short", "--from utf-8", "abc\xe2\x82", 1, "byte offset 3"},
        {"unknown encoding", "--from ebcdic", "x", 2, "unknown encoding"},
        {"missing file", "/nonexistent/file.txt", "", 2, "cannot open /nonexistent/file.txt"},
        {"a folder as input", "/tmp", "", 2, "cannot read /tmp"},
        {"unknown option", "--frobnicate", "x", 2, "unknown option --frobnicate"},
        {"option without value", "-o", "x", 2, "needs a value"},
        {"two inputs", "a b", "x", 2, "more than one input"},
        {"decode with a label", "--decode --label x", "x", 2, "--decode"},
        {"an empty line in a list", "--list", "Text\r\n*.txt\r\n\r\n*.*\r\n", 1, "line 3 is empty"},
        {"a NUL in a list", "--list --from bytes", std::string("a\nb\0", 4), 1, "line 2 holds a NUL"},
        {"a list with zeros", "--list --zeros 1", "x", 2, "it takes no --zeros"},
        {"zeros out of range", "--zeros 3", "x", 2, "for --zeros"},
        {"an alignment that is no power of two", "--align 3", "x", 2, "for --align"},
    };
    for (const Refusal& refusal : refusals) {
        const CliResult result = RunCli(folder, refusal.args, refusal.input);
        EXPECT_EQ(result.status, refusal.status) << refusal.name;
        EXPECT_NE(result.err.find(refusal.message), std::string::npos) << refusal.name << ": " << result.err;
        // Exactly one newline means a one-line message; the rows with a line break in a label or
        // file name expect it shown as \x0A, so it adds no line.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << refusal.name << ": " << result.err;
        // A refusal writes nothing to standard output.
        EXPECT_EQ(result.out, "") << refusal.name;
    }
}

// --force declares even an empty text: the two zeros alone, which decode to nothing, in every syntax.
TEST_F(CliTest, ForceDeclaresAnEmptyText)
{
    // With default options an empty text gives the header and just "dw 0,0".
    EXPECT_EQ(RunCli(folder, "--force", "").out, ".data\r\nalign 4\r\n[rename me] \\\r\ndw 0,0\r\n.code\r\n");
    for (const std::string syntax : {"masm", "nasm", "fasm", "gas"}) {
        // --from bytes makes --to bytes on the way back compare the exact bytes, here none.
        const CliResult converted = RunCli(folder, "--force --from bytes --length n --syntax " + syntax, "");
        EXPECT_EQ(converted.status, 0) << syntax << ": " << converted.err;
        const CliResult decoded = RunCli(folder, "--decode --to bytes", converted.out);
        EXPECT_EQ(decoded.status, 0) << syntax << ": " << decoded.err << "\n" << converted.out;
        EXPECT_EQ(decoded.out, "") << syntax;
    }
}

// The text as --from reads it decides, and only its first line.
TEST_F(CliTest, ConvertsWhatOnlyLooksConvertedAsBytes)
{
    // Each input looks like converted notation but is not refused, and must convert with status 0.
    // A UTF-8 mark read as bytes is not skipped, unlike the refused row with no --from; the others
    // are a leading space, upper case, a cut name, a quoted or other section, and .data only on
    // the second line.
    for (const auto& [args, input] : std::vector<std::pair<std::string, std::string>>{
             {"--from bytes", "\xEF\xBB\xBF.data"}, {"", " .data"}, {"", ".DATA"}, {"", ".dat"},
             {"", "section .dat"}, {"", "section '.data'"}, {"", "section .text"}, {"", "text\r\nsection .data"}}) {
        const CliResult result = RunCli(folder, args, input);
        EXPECT_EQ(result.status, 0) << args << " " << input << ": " << result.err;
    }
}

// Puts FF FE first, then each byte as one little-endian unit, so only ASCII input gives its true
// UTF-16 LE form.
std::string SavedAsUtf16Le(const std::string& ascii)
{
    std::string bytes = "\xFF\xFE";
    for (char c : ascii) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

// Its own output, in every syntax and form, also as an editor may have saved it, is refused as a
// text converted already; --force converts it all the same.
TEST_F(CliTest, RefusesItsOwnNotationInEverySyntax)
{
    // Six option sets cover all four syntaxes, and the compact forms with a custom label and
    // length symbol.
    for (const char* args : {"--syntax masm", "--syntax nasm", "--syntax nasm --compact --label msg --length msg_len",
                             "--syntax fasm", "--syntax fasm --compact", "--syntax gas"}) {
        const CliResult converted = RunCli(folder, args, "Hi\r\n");
        ASSERT_EQ(converted.status, 0) << args << ": " << converted.err;
        // Everything before the first CR, for example ".data" or "section .data"; the refusal
        // message must quote it.
        const std::string firstLine = converted.out.substr(0, converted.out.find('\r'));
        // As written, with a UTF-8 mark, and as UTF-16 LE: the three ways an editor may have saved
        // the notation.
        const std::pair<const char*, std::string> saved[] = {{"as written", converted.out},
                                                             {"with a UTF-8 mark", "\xEF\xBB\xBF" + converted.out},
                                                             {"as UTF-16 LE", SavedAsUtf16Le(converted.out)}};
        for (const auto& [how, notation] : saved) {
            SCOPED_TRACE(std::string(args) + ", fed back " + how);
            const CliResult again = RunCli(folder, "", notation);
            // On a failure, prints the output size and at most its first 120 bytes, not the whole
            // notation.
            EXPECT_EQ(again.status, 1) << "it wrote " << again.out.size() << " bytes: " << again.out.substr(0, 120);
            EXPECT_NE(again.err.find("already been converted (it begins with \"" + firstLine + "\")"), std::string::npos)
                << "it said: " << again.err;
        }
        // --force converts the notation as plain text, so decoding that must give back the
        // notation itself.
        const CliResult forced = RunCli(folder, "--force", converted.out);
        EXPECT_EQ(forced.status, 0) << args << ": " << forced.err;
        EXPECT_EQ(RunCli(folder, "--decode", forced.out).out, converted.out) << args;
    }
}

TEST_F(CliTest, ForceConvertsATextThatLooksConverted)
{
    const CliResult result = RunCli(folder, "--force", ".data");
    EXPECT_EQ(result.status, 0);
    // Forced, ".data" converts as any other text would.
    EXPECT_EQ(result.out, ConvertBytesToDwNotation(".data"));
}

// A list's notation as the writer makes it of the whole text at once.
std::string WholeList(const std::u16string& units)
{
    // The writer starts with default DwOptions, the same defaults a --list run without form
    // options uses.
    DwWriter writer;
    StartDwWriter(&writer, DwOptions());
    std::string out;
    // A refusal returns the writer's error behind "refused: ", which the list test strips to get
    // the exact message.
    if (!WriteDwListUnits(&writer, units.data(), units.size(), &out)) {
        return "refused: " + writer.error;
    }
    // Only a list that was accepted is finished.
    FinishDwList(&writer, &out);
    return out;
}

// Lines with every line end, and a CR LF whose CR is unit `at` - 1: where the converter's first
// piece of 256 KiB ends, when each unit is one byte (at = 1 << 18) or two (at = 1 << 17).
std::u16string LinesAcross(size_t at, const std::u16string& after)
{
    // Lines cycle through CR LF, LF and CR, so each end shows up on both sides of the boundary.
    const char* const ends[] = {"\r\n", "\n", "\r"};
    std::string text;
    // Stops at least 200 units short of at; each "line N" line is far shorter, so the padding
    // below is never negative.
    for (size_t i = 0; text.size() + 200 < at; ++i) {
        text += "line " + std::to_string(i) + ends[i % 3];
    }
    // Pads with 'y' so that the CR lands at index at - 1 and the LF at index at. For at = 1 << 18
    // = 262144 the CR is the last unit of the first 256 KiB piece, and the LF is the first of the
    // next.
    text += std::string(at - 1 - text.size(), 'y') + "\r\n";
    // Each ASCII char widens to one unit, then the non-ASCII tail follows.
    return std::u16string(text.begin(), text.end()) + after;
}

// The units in the encoding --from names: "utf-16le", "utf-16be", "utf-8", or one byte a unit.
std::string Encoded(const std::u16string& units, const std::string& encoding)
{
    std::string bytes;
    if (encoding == "utf-8") {
        // UTF-8 goes through the project's encoder, so surrogate pairs become one 4-byte
        // character.
        EncodeUtf8Text(units.data(), units.size(), &bytes);
        return bytes;
    }
    for (char16_t unit : units) {
        // U+041F splits into low 0x1F and high 0x04: UTF-16 LE writes 1F 04, BE writes 04 1F.
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        if (encoding == "utf-16le") {
            bytes += {low, high};
        } else if (encoding == "utf-16be") {
            bytes += {high, low};
        } else {
            // One byte a unit keeps only the low byte; the latin rows use only units up to U+00FF.
            bytes += low;
        }
    }
    return bytes;
}

// Where two long notations part, and what each holds there.
std::string Difference(const std::string& got, const std::string& expected)
{
    size_t at = 0;
    // at ends at the first differing byte, or at the shorter length when one is a prefix of the
    // other.
    while (at < got.size() && at < expected.size() && got[at] == expected[at]) {
        ++at;
    }
    // The shown window runs from 100 bytes before the split, or from 0 when at <= 100. At at =
    // 5000 it shows bytes 4900 to 5099 of each.
    const size_t from = at > 100 ? at - 100 : 0;
    return "they part at byte " + std::to_string(at) + " of " + std::to_string(got.size()) + " (expected " +
           std::to_string(expected.size()) + ")\ngot:\n" + got.substr(from, 200) + "\nexpected:\n" +
           expected.substr(from, 200);
}

// Every encoding's line ends split the list, wherever the pieces the converter reads end; an empty
// line is refused with the same number as when the whole text is split at once.
TEST_F(CliTest, ListSplitsTheTextAtItsLineEndsInEveryEncoding)
{
    // A latin tail with é, ï and ÿ and every line end; the CR LF is placed at one-byte boundary 1
    // << 18.
    const std::u16string latin = LinesAcross(1 << 18, u"caf\u00e9\rna\u00efve\n\u00ff\r\n");
    // The UTF-16 rows use 1 << 17, since each unit is two bytes; the tail holds Cyrillic and a
    // surrogate pair.
    const std::u16string wide = LinesAcross(1 << 17, u"\u041f\u0440\u0438\r\U0001F600\nx\r\n");
    // No final line end, so the last line ends only at the end of input.
    const std::u16string ascii = LinesAcross(1 << 18, u"a\rb\nc");
    struct Row {
        std::string args;
        std::u16string units;
        std::string encoding;
        std::string mark;  // a byte order mark before the text
    };
    // The last row has no --from, so the FF FE mark alone must select UTF-16 LE and give the same
    // list.
    const std::vector<Row> rows = {
        {"--from bytes", latin, "", ""},
        {"--from latin1", latin, "", ""},
        {"--from cp1252", latin, "", ""},
        {"", ascii, "", ""},
        {"--from utf-8", LinesAcross(1 << 18, u"\u041f\u0440\u0438\r\U0001F600\nx"), "utf-8", ""},
        {"--from utf-16le", wide, "utf-16le", ""},
        {"--from utf-16be", wide, "utf-16be", ""},
        {"", wide, "utf-16le", "\xFF\xFE"},
    };
    for (const Row& row : rows) {
        // The mark, when there is one, is put before the encoded bytes.
        const CliResult listed = RunCli(folder, "--list " + row.args, row.mark + Encoded(row.units, row.encoding));
        EXPECT_EQ(listed.status, 0) << row.args << ": " << listed.err;
        // The writer sees the whole text at once, so any difference comes from how the converter
        // splits its input into pieces.
        const std::string expected = WholeList(row.units);
        EXPECT_TRUE(listed.out == expected) << row.args << ": " << listed.err << Difference(listed.out, expected);

        // "\n\n" after the units makes at least one empty line, whether or not they already end
        // with a line end.
        const std::u16string emptyLine = row.units + u"\n\nz";
        // A refused run must leave this old file unchanged.
        WriteFileBytes(folder + "/out.asm", "old");
        const CliResult refused = RunCli(folder, "--list -o '" + folder + "/out.asm' " + row.args,
                                         row.mark + Encoded(emptyLine, row.encoding));
        EXPECT_EQ(refused.status, 1) << row.args << ": " << refused.err;
        EXPECT_EQ(ReadFileBytes(folder + "/out.asm"), "old") << row.args;
        // The in-process message carries the line number, so the converter must count lines across
        // pieces the same way.
        const std::string refusal = WholeList(emptyLine).substr(std::string("refused: ").size());
        EXPECT_NE(refused.err.find(refusal), std::string::npos) << row.args << ": " << refused.err << "\nnot "
                                                                << refusal;
    }
}

TEST_F(CliTest, OutputFileIsWrittenWhole)
{
    const std::string out = folder + "/out.asm";
    WriteFileBytes(out, std::string(100000, 'o'));  // longer than the result: nothing of it may stay
    const CliResult result = RunCli(folder, "-o '" + out + "'", "Hi\r\n");
    EXPECT_EQ(result.status, 0) << result.err;
    // With -o the notation goes to the file and standard output stays empty.
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ReadFileBytes(out), ConvertBytesToDwNotation("Hi\r\n"));
    // No .tmp name may remain in the folder after the run.
    EXPECT_TRUE(Leftovers().empty());
}

// However a run fails, an existing OUT keeps its bytes and no temporary file is left behind.
TEST_F(CliTest, FailedRunLeavesTheOldOutputAlone)
{
    const std::string out = folder + "/out.asm";
    const std::string old = "old contents\r\n";
    // 3 MiB of 'a' then byte 0xFF, so the bad UTF-8 is found only after several pieces have been
    // read.
    const std::string lateBadUtf8 = std::string(3 << 20, 'a') + "\xff";
    // Each run fails in a different way: refused input, empty input, late bad UTF-8, junk after 2
    // MiB of valid notation, a missing file, and empty lines early or late in a list.
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"", ".data"},
        {"", ""},
        {"--from utf-8", lateBadUtf8},
        {"--decode", ConvertBytesToDwNotation(std::string(2 << 20, 'b')) + "junk\r\n"},
        {"'" + folder + "/missing.txt'", ""},
        {"--list", "a\r\n\r\nb"},
        {"--list", std::string(3 << 20, 'c') + "\n\n"},
    };
    for (const auto& run : runs) {
        // The old contents are written again before each run, so every run is checked on its own.
        WriteFileBytes(out, old);
        const CliResult result = RunCli(folder, run.first + " -o '" + out + "'", run.second);
        EXPECT_NE(result.status, 0) << run.first;
        EXPECT_EQ(ReadFileBytes(out), old) << run.first;
        EXPECT_TRUE(Leftovers().empty()) << run.first;
    }
}

// Read-only folders and file systems: output_test.cpp.
TEST_F(CliTest, UnwritableTargetIsAnErrorAndTouchesNothing)
{
    WriteFileBytes(folder + "/plain", "a file, not a folder");
    // The target's parent is a regular file, so the path cannot exist; status 2 and "cannot write"
    // are expected.
    const CliResult underFile = RunCli(folder, "-o '" + folder + "/plain/out.asm'", "x");
    EXPECT_EQ(underFile.status, 2);
    EXPECT_NE(underFile.err.find("cannot write"), std::string::npos) << underFile.err;
    EXPECT_EQ(ReadFileBytes(folder + "/plain"), "a file, not a folder");

    // A folder in OUT's place cannot be replaced by the finished file.
    mkdir((folder + "/taken").c_str(), 0755);
    WriteFileBytes(folder + "/taken/inside", "kept");
    // -o names a folder that holds a file.
    const CliResult ontoFolder = RunCli(folder, "-o '" + folder + "/taken'", "x");
    EXPECT_EQ(ontoFolder.status, 2);
    // The folder's contents must stay untouched.
    EXPECT_EQ(ReadFileBytes(folder + "/taken/inside"), "kept");
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(CliTest, HelpAndVersion)
{
    const CliResult help = RunCli(folder, "--help", "");
    EXPECT_EQ(help.status, 0);
    // Only the usage line is checked, not the whole help text.
    EXPECT_NE(help.out.find("Usage: tessivar-cli [options] [FILE]"), std::string::npos);
    const CliResult version = RunCli(folder, "--version", "");
    EXPECT_EQ(version.status, 0);
    // The version line is the program name and TESSIVAR_VERSION, then one newline.
    EXPECT_EQ(version.out, "tessivar-cli " TESSIVAR_VERSION "\n");
}

// The manual page names every option that --help lists, and the same exit statuses.
TEST_F(CliTest, ManualPageAgreesWithHelp)
{
    std::string manual = ReadFileBytes(TESSIVAR_MAN_PAGE);
    // The manual source writes a dash as "\-", so these are replaced before searching for option
    // names.
    for (size_t at = 0; (at = manual.find("\\-")) != std::string::npos;) {
        manual.replace(at, 2, "-");
    }
    const std::string help = RunCli(folder, "--help", "").out;
    std::istringstream lines(help);
    int options = 0;
    for (std::string line; std::getline(lines, line);) {
        // Only help lines starting with two spaces and a dash list options.
        if (line.compare(0, 3, "  -") != 0) {
            continue;
        }
        std::istringstream words(line);
        // Takes words while they start with '-'; a word such as "-x," is cut at the comma before
        // it is looked up.
        for (std::string word; words >> word && word[0] == '-';) {
            word = word.substr(0, word.find(','));
            ++options;
            EXPECT_NE(manual.find(word), std::string::npos) << word;
        }
    }
    // The help lists 17 option words; a changed count means the help and this test disagree.
    EXPECT_EQ(options, 17);
    // ".B" is the troff bold macro; the page must show each exit status 0, 1 and 2.
    for (const char* status : {".B 0", ".B 1", ".B 2"}) {
        EXPECT_NE(manual.find(status), std::string::npos) << status;
    }
}

}  // namespace
