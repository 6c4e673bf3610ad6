// What README, the manual page, the Windows README.txt and --help say the converter does, checked
// by running it: every command example as printed (taken from the documents themselves), every
// notation they show, and the sizes they give.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_run.h"

namespace {

// Reads the three roff escapes the manual page uses: \- becomes -, \e becomes a backslash and \&
// is dropped, so "tessivar\-cli \e\&" reads "tessivar-cli \".
std::string Unescaped(std::string text)
{
    // \e goes last: done first, "\e-" would become "\-" and the next pass would turn that into
    // "-".
    for (const std::string escape : {"\\-", "\\&", "\\e"}) {
        const std::string plain = escape == "\\-" ? "-" : escape == "\\e" ? "\\" : "";
        // The search resumes past the text just put in; for \& that text is empty, so back-to-back
        // escapes such as "\&\&" are all removed.
        for (size_t at = 0; (at = text.find(escape, at)) != std::string::npos; at += plain.size()) {
            text.replace(at, escape.size(), plain);
        }
    }
    return text;
}

// Splits at LF and drops a CR before it, so README.txt's CR LF lines compare like the LF lines of
// the other documents; a last line without LF still counts, and empty text gives no lines.
std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

// The indented block that follows the first line holding the phrase, as the converter writes it:
// each line without its indent, ended by CR LF. "" when there is none.
std::string BlockAfter(const std::string& document, const std::string& phrase)
{
    // For example, lines "text phrase", "", "    a", "    b", "", "    c" give "a\r\nb\r\n": the
    // blank line ends the block, so "c" is left out.
    const std::vector<std::string> lines = LinesOf(document);
    size_t i = 0;
    while (i < lines.size() && lines[i].find(phrase) == std::string::npos) {
        ++i;
    }
    // A phrase line that is itself indented starts the block; when the phrase is missing, i is
    // already past the end and the block stays empty.
    while (i < lines.size() && lines[i].compare(0, 4, "    ") != 0) {
        ++i;
    }
    std::string block;
    // Only the first four spaces are taken off; a line indented deeper keeps its extra spaces.
    for (; i < lines.size() && lines[i].compare(0, 4, "    ") == 0; ++i) {
        block += lines[i].substr(4) + "\r\n";
    }
    return block;
}

// The manual page's .nf block that follows a line, with the roff escapes read.
std::string ManualBlockAfter(const std::string& manual, const std::string& line)
{
    // The line has to match whole, as ".B masm" does; when it or the .nf after it is missing, the
    // block is empty.
    const std::vector<std::string> lines = LinesOf(manual);
    size_t i = 0;
    while (i < lines.size() && lines[i] != line) {
        ++i;
    }
    while (i < lines.size() && lines[i] != ".nf") {
        ++i;
    }
    std::string block;
    // Starts after .nf and stops at .fi; without a .fi the block runs to the end of the page.
    for (++i; i < lines.size() && lines[i] != ".fi"; ++i) {
        block += Unescaped(lines[i]) + "\r\n";
    }
    return block;
}

// Command examples: README's and README.txt's indented lines that start the converter, the manual
// page's EXAMPLES, and the lines of --help that run it.
std::vector<std::string> ExamplesIn(const std::string& text, const std::string& indent)
{
    std::vector<std::string> examples;
    for (const std::string& line : LinesOf(text)) {
        // 13 is the length of "tessivar-cli ". A line indented otherwise does not match, and lines
        // holding "[options]" are the usage form, not a command to run.
        if (line.compare(0, indent.size() + 13, indent + "tessivar-cli ") == 0 &&
            line.find("[options]") == std::string::npos) {
            examples.push_back(line.substr(indent.size()));
        }
    }
    return examples;
}

std::vector<std::string> ManualExamples(const std::string& manual)
{
    // Everything after the heading is searched, unescaped first so that "tessivar\-cli" lines
    // start with the plain name; a page without EXAMPLES gives no examples, which the example test
    // reports.
    const size_t section = manual.find(".SH EXAMPLES");
    return section == std::string::npos ? std::vector<std::string>() : ExamplesIn(Unescaped(manual.substr(section)), "");
}

// Decimal code units joined by commas, as the notation writes them: u"Hi" gives "72,105".
std::string Utf16Units(const std::u16string& text)
{
    std::string units;
    for (char16_t unit : text) {
        units += (units.empty() ? "" : ",") + std::to_string(static_cast<unsigned>(unit));
    }
    return units;
}

// The size the DW notation section gives for a text of N code units.
size_t DocumentedSize(const std::u16string& text)
{
    size_t items = 0;
    for (char16_t unit : text) {
        // Printable ASCII other than the double quote counts 3, a quoted character; any other unit
        // counts its decimal digits, so a tab counts 1, é (233) 3 and each half of a surrogate
        // pair 5.
        const bool quoted = unit >= 0x20 && unit < 0x7F && unit != u'"';
        items += quoted ? 3 : std::to_string(static_cast<unsigned>(unit)).size();
    }
    // For "Hi\r\n": items 3+3+2+2 = 10 and N = 4, so 34 + 10 + 4 + 0 + 12 = 60; N = 24 is the
    // first size that adds 4.
    return 34 + items + text.size() + 4 * (text.size() / 24) + 12;
}

// Each test gets a fresh scratch folder, removed with all that the examples wrote in it; the
// documents are read as each test's fixture is built, before SetUp.
class DocumentsTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
    const std::string readme = ReadFileBytes(TESSIVAR_README);
    const std::string manual = ReadFileBytes(TESSIVAR_MAN_PAGE);
    const std::string windowsReadme = ReadFileBytes(TESSIVAR_WINDOWS_README);
};

// The notation README and the manual page show for `Hi` and a CR LF, in every syntax.
TEST_F(DocumentsTest, TheNotationShownIsWhatTheConverterWrites)
{
    // Both blocks end their lines with CR LF, so each must equal the converter's output byte for
    // byte.
    struct Shown {
        const char* syntax;
        std::string readmeBlock;
        std::string manualBlock;
    };
    const std::vector<Shown> shown = {
        {"masm", BlockAfter(readme, "line end (CR LF, as Windows writes it) becomes:"), ManualBlockAfter(manual, ".B masm")},
        {"nasm", BlockAfter(readme, "with `--syntax nasm` (NASM and YASM):"), ManualBlockAfter(manual, ".B nasm")},
        {"fasm", BlockAfter(readme, "data section):"), ManualBlockAfter(manual, ".B fasm")},
        {"gas", BlockAfter(readme, "is 92):"), ManualBlockAfter(manual, ".B gas")},
    };
    for (const Shown& s : shown) {
        // A failed run stops the test, since its output is then nothing to compare the documents
        // with.
        const CliResult converted = RunCli(folder, std::string("--syntax ") + s.syntax, "Hi\r\n");
        ASSERT_EQ(converted.status, 0) << converted.err;
        EXPECT_EQ(s.readmeBlock, converted.out) << s.syntax << " in README";
        EXPECT_EQ(s.manualBlock, converted.out) << s.syntax << " in the manual page";
    }
    // README.txt shows the default syntax, so its block is checked against a run with no options.
    const std::string windowsBlock = BlockAfter(windowsReadme, "followed by a line end");
    EXPECT_EQ(windowsBlock, RunCli(folder, "", "Hi\r\n").out) << "README.txt";
}

// The words and sizes README gives: `Привет` and `€` as numbers, `Привет` and CR LF as 8 words
// and 82 bytes, the size formula, and a line end of LF alone as one word less.
TEST_F(DocumentsTest, TheWordsAndSizesGivenHold)
{
    // The numbers README prints must be what the converter writes for Привет given in UTF-8,
    // followed by ",0,0".
    EXPECT_NE(readme.find("`1055,1088,1080,1074,1077,1090`"), std::string::npos);
    EXPECT_NE(RunCli(folder, "", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82").out.find(
                  "dw " + Utf16Units(u"\u041F\u0440\u0438\u0432\u0435\u0442") + ",0,0"),
              std::string::npos);
    // € is U+20AC, 8364, three bytes in UTF-8.
    EXPECT_NE(readme.find("`\xE2\x82\xAC` 8364"), std::string::npos);
    EXPECT_NE(RunCli(folder, "", "\xE2\x82\xAC").out.find("dw 8364,0,0"), std::string::npos);
    // The phrase spans a line break in README; the size checks below rest on it, so a missing
    // phrase stops the test.
    ASSERT_NE(readme.find("(`\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82` and CR LF: 8\nwords, 82 bytes)"),
              std::string::npos);
    // Six letters, CR and LF are 8 units; by DocumentedSize, items are 6×4 + 2 + 2 = 28, so 34 +
    // 28 + 8 + 0 + 12 = 82.
    const CliResult privet = RunCli(folder, "--length n", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");
    EXPECT_NE(privet.out.find("n equ 8\r\n"), std::string::npos) << privet.out;
    EXPECT_EQ(RunCli(folder, "", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n").out.size(), 82u);
    ASSERT_NE(readme.find("34 + (sum of the item lengths) + N + 4 \xC3\x97 floor(N / 24) + 12 bytes"), std::string::npos);
    // Cases at the formula's edges: 23 and 24 units on either side of the floor step; 24 quotes,
    // each written as 34 (2 digits), giving 34 + 48 + 24 + 4 + 12 = 122; 100 tabs and two more
    // units across four steps; é and €; an emoji taken as two surrogate units; and the control
    // unit 0x1A.
    const std::vector<std::pair<std::string, std::u16string>> texts = {
        {"Hi\r\n", u"Hi\r\n"},
        {std::string(23, 'a'), std::u16string(23, u'a')},
        {std::string(24, '"'), std::u16string(24, u'"')},
        {std::string(100, '\t') + "\xC3\xA9\xE2\x82\xAC", std::u16string(100, u'\t') + u"\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80 x\x1A\n", u"\U0001F600 x\x1A\n"},
    };
    for (const auto& text : texts) {
        EXPECT_EQ(RunCli(folder, "", text.first).out.size(), DocumentedSize(text.second)) << text.first;
    }
    // With LF alone the units are H, i and 10, so the length is 3 against 4 for CR LF.
    const CliResult lf = RunCli(folder, "--length n", "Hi\n");
    EXPECT_NE(lf.out.find("\"H\",\"i\",10,0,0\r\nn equ 3\r\n"), std::string::npos) << lf.out;
}

// The mark picks the check for an example; the check gets the example's folder, its run and
// README.
struct ExampleCheck {
    const char* marks;  // the example that holds this text
    std::function<void(const std::string& folder, const CliResult& ran, const std::string& readme)> check;
};

const std::string kNotes = "Hello, world!\r\n";
// The \\r\\n is a backslash-r backslash-n in the file's own text; the strings example checks that
// README shows exactly this file.
const std::string kStrings = "# the program's strings\r\ncaption=Tessivar\r\ngreeting=Hello, world!\\r\\n\r\n";

// Each example runs in a folder of its own holding the files the examples name.
void PrepareExampleFolder(const std::string& folder, const std::string& data)
{
    WriteFileBytes(folder + "/greeting.txt", "Hi\r\n");
    WriteFileBytes(folder + "/notes.txt", kNotes);
    WriteFileBytes(folder + "/strings.txt", kStrings);
    WriteFileBytes(folder + "/letter.txt", "\xCF\xF0\xE8\xE2\xE5\xF2\r\n");  // Привет in code page 1251
    WriteFileBytes(folder + "/filter.txt", "Text files\r\n*.txt\r\nAll files\r\n*.*\r\n");
    // data.bin and FILE hold the same bytes, one of the three files the example test tries, so the
    // byte round-trip examples are checked on each.
    WriteFileBytes(folder + "/data.bin", data);
    WriteFileBytes(folder + "/FILE", data);
    // notes.asm is made by a direct run on kNotes, so the --decode example finds its input in each
    // fresh folder.
    WriteFileBytes(folder + "/notes.asm", RunCli(folder, "", kNotes).out);
}

// The example goes into a script run by sh, so its pipes and redirections work as printed; the
// folder of TESSIVAR_CLI leads PATH, so "tessivar-cli" names the converter under test, and
// /dev/null as input keeps an example that reads standard input from waiting.
CliResult RunExample(const std::string& folder, const std::string& example)
{
    WriteFileBytes(folder + "/example.sh", example + "\n");
    const std::string cli = TESSIVAR_CLI;
    const std::string command = "cd '" + folder + "' && PATH='" + cli.substr(0, cli.rfind('/')) +
                                "':\"$PATH\" sh example.sh </dev/null >example.out 2>example.err";
    const int status = ExitStatusOf(std::system(command.c_str()));
    return {status, ReadFileBytes(folder + "/example.out"), ReadFileBytes(folder + "/example.err")};
}

// Every command example of README, the manual page, README.txt and --help, run as printed; each is
// known to the test, which checks what the documents say it gives.
TEST_F(DocumentsTest, EveryCommandExampleGivesWhatTheDocumentsSay)
{
    // The default conversion of Hi CR LF, against which the greeting example is checked once
    // "[rename me]" (11 characters) is replaced by the label.
    const std::string masmHi = RunCli(folder, "", "Hi\r\n").out;
    const std::vector<ExampleCheck> checks = {
        {"--label greeting -o greeting.asm greeting.txt",
         [&](const std::string& f, const CliResult&, const std::string&) {
             std::string expected = masmHi;
             expected.replace(expected.find("[rename me]"), 11, "greeting");
             EXPECT_EQ(ReadFileBytes(f + "/greeting.asm"), expected);
         }},
        {"< notes.txt > notes.asm",
         [&](const std::string& f, const CliResult&, const std::string&) {
             // Output made through shell redirection must equal a direct run on the same text.
             EXPECT_EQ(ReadFileBytes(f + "/notes.asm"), RunCli(f, "", kNotes).out);
         }},
        {"--from cp1251 -o letter.asm letter.txt",
         [&](const std::string& f, const CliResult&, const std::string&) {
             // Read as code page 1251, the letter's bytes must give Привет's units, then CR LF as
             // 13,10.
             EXPECT_NE(ReadFileBytes(f + "/letter.asm").find("dw 1055,1088,1080,1074,1077,1090,13,10,0,0"),
                       std::string::npos)
                 << ReadFileBytes(f + "/letter.asm");
         }},
        {"--decode notes.asm > notes.txt",
         [&](const std::string& f, const CliResult&, const std::string&) {
             EXPECT_EQ(ReadFileBytes(f + "/notes.txt"), kNotes);
         }},
        {"--syntax nasm --compact --label msg --length msg_len notes.txt",
         [&](const std::string&, const CliResult& ran, const std::string& readme) {
             EXPECT_EQ(ran.out, BlockAfter(readme, "`Hello, world!` and a line end become:"));
         }},
        {"--list --label filter filter.txt",
         [&](const std::string&, const CliResult& ran, const std::string& readme) {
             EXPECT_EQ(ran.out, BlockAfter(readme, "`tessivar-cli --list --label filter filter.txt` writes:"));
         }},
        {"| tessivar-cli --decode --to bytes > copy.bin",
         [&](const std::string& f, const CliResult&, const std::string&) {
             // Converting and decoding back must give data.bin unchanged for each of the three
             // files, the empty one included.
             EXPECT_EQ(ReadFileBytes(f + "/copy.bin"), ReadFileBytes(f + "/data.bin"));
         }},
        {"FILE | tessivar-cli --decode --to bytes",
         [&](const std::string& f, const CliResult& ran, const std::string&) {
             EXPECT_EQ(ran.out, ReadFileBytes(f + "/FILE"));
         }},
        {"--table --syntax nasm --compact --length-suffix _len -o strings.asm strings.txt",
         [&](const std::string& f, const CliResult&, const std::string& readme) {
             // README must show exactly the file the folder holds, then exactly what the converter
             // writes from it.
             EXPECT_EQ(BlockAfter(readme, "With this `strings.txt`:"), kStrings);
             EXPECT_EQ(ReadFileBytes(f + "/strings.asm"), BlockAfter(readme, "writes `strings.asm`:"));
         }},
        {"--help",
         [&](const std::string&, const CliResult& ran, const std::string&) {
             EXPECT_EQ(ran.out.compare(0, 6, "Usage:"), 0) << ran.out;
         }},
    };
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    // "every file": any bytes, an empty one, and one that begins as converted text does.
    const std::vector<std::string> files = {everyByte, "", ".data\r\nalign 4\r\n" + everyByte};
    // The lines of --help that run the converter sit indented two spaces, not four.
    const std::string help = RunCli(folder, "--help", "").out;
    struct Source {
        const char* name;
        std::vector<std::string> examples;
    };
    const std::vector<Source> sources = {
        {"README.md", ExamplesIn(readme, "    ")},
        {"the manual page", ManualExamples(manual)},
        {"README.txt", ExamplesIn(windowsReadme, "    ")},
        {"--help", ExamplesIn(help, "  ")},
    };
    for (const Source& source : sources) {
        // An empty list would let the loop below pass without checking anything.
        EXPECT_FALSE(source.examples.empty()) << source.name;
        for (const std::string& example : source.examples) {
            const ExampleCheck* check = nullptr;
            for (const ExampleCheck& c : checks) {
                // The first check whose mark appears wins, so the list's order decides between
                // marks that one example could both hold.
                check = check == nullptr && example.find(c.marks) != std::string::npos ? &c : check;
            }
            // Every printed example needs a check; an unknown one ends the test.
            ASSERT_NE(check, nullptr) << source.name << " shows an example this test does not know: " << example;
            for (const std::string& data : files) {
                SCOPED_TRACE(std::string(source.name) + ": " + example + " (a file of " + std::to_string(data.size()) +
                             " bytes)");
                const std::string place = folder + "/example";
                // A fresh folder for each run, since examples overwrite files such as notes.txt
                // that later ones read.
                std::system(("rm -rf '" + place + "' && mkdir '" + place + "'").c_str());
                PrepareExampleFolder(place, data);
                const CliResult ran = RunExample(place, example);
                // Each example must succeed and write nothing to standard error, whatever the
                // file.
                EXPECT_EQ(ran.status, 0) << ran.err;
                EXPECT_EQ(ran.err, "");
                check->check(place, ran, readme);
            }
        }
    }
    // README and the manual page give the same examples.
    EXPECT_EQ(sources[0].examples, sources[1].examples);
}

// The options --help lists stand in README's table of options too.
TEST_F(DocumentsTest, ReadmeNamesEveryOptionOfHelp)
{
    int options = 0;
    for (const std::string& line : LinesOf(RunCli(folder, "--help", "").out)) {
        std::istringstream words(line);
        // Every spelling counts: a line "  -x, --long VALUE" yields "-x" (its comma cut off) and
        // "--long", stopping at the first word that does not start with '-'.
        for (std::string word; line.compare(0, 3, "  -") == 0 && words >> word && word[0] == '-';) {
            word = word.substr(0, word.find(','));
            ++options;
            // README must show the name in backticks, alone or followed by a space and its value.
            EXPECT_TRUE(readme.find("`" + word + "`") != std::string::npos ||
                        readme.find("`" + word + " ") != std::string::npos)
                << word;
        }
    }
    // 17 counts names, short and long forms each on their own, so a name added to or dropped from
    // --help fails here.
    EXPECT_EQ(options, 17);
}

}  // namespace
