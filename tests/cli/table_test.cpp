// --table as the converter runs it: each NAME=TEXT line its own label and words in every syntax,
// and every refusal naming its line and leaving standard output empty and an old OUT as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <string>
#include <vector>

#include "core/reserved_words.h"
#include "tests/cli/cli_run.h"
#include "tests/core/dw_test_support.h"

namespace {

// Each test gets its own scratch folder, made fresh in SetUp and removed in TearDown, so the -o
// outputs and any files the converter leaves there are seen by one test only; the path is
// single-quoted for the shell.
class TableTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

// The expected outputs show how this input is read. The comment line and the blank line give no
// entry. "Tabbed\tx\\ty" splits at its first TAB into the name Tabbed and the text x\ty, whose \t
// escape becomes word 9. "Empty=" gives only the closing zeros. CR LF ends lines just as LF does.
const char kSmallTable[] = "# greetings\r\nHello=Hi\r\n\r\nTabbed\tx\\ty\r\nEmpty=\r\n";

TEST_F(TableTest, WritesEachEntryUnderItsNameInEverySyntax)
{
    struct Case {
        std::string args;
        std::string out;
    };
    // Each case pairs options with the whole expected output. A --length-suffix adds one constant
    // per entry counting its words before the closing zeros: Hello 2, Tabbed 3, Empty 0. --compact
    // quotes each run of printable characters as one string in the syntax's own form, while the
    // TAB still stands alone as 9.
    const Case cases[] = {
        {"--syntax masm",
         ".data\r\nalign 4\r\nHello dw \"H\",\"i\",0,0\r\nalign 4\r\nTabbed dw \"x\",9,\"y\",0,0\r\n"
         "align 4\r\nEmpty dw 0,0\r\n.code\r\n"},
        {"--syntax masm --length-suffix _len",
         ".data\r\nalign 4\r\nHello dw \"H\",\"i\",0,0\r\nHello_len equ 2\r\nalign 4\r\nTabbed dw \"x\",9,\"y\",0,0\r\n"
         "Tabbed_len equ 3\r\nalign 4\r\nEmpty dw 0,0\r\nEmpty_len equ 0\r\n.code\r\n"},
        {"--syntax nasm --length-suffix Len",
         "section .data\r\nalign 4, db 0\r\nHello: dw \"H\",\"i\",0,0\r\nHelloLen equ 2\r\nalign 4, db 0\r\n"
         "Tabbed: dw \"x\",9,\"y\",0,0\r\nTabbedLen equ 3\r\nalign 4, db 0\r\nEmpty: dw 0,0\r\nEmptyLen equ 0\r\n"
         "section .text\r\n"},
        {"--syntax fasm",
         "section '.data' data readable writeable\r\nalign 4\r\nHello: dw \"H\",\"i\",0,0\r\nalign 4\r\n"
         "Tabbed: dw \"x\",9,\"y\",0,0\r\nalign 4\r\nEmpty: dw 0,0\r\nsection '.text' code readable executable\r\n"},
        {"--syntax gas --length-suffix _len",
         ".data\r\n.balign 4\r\nHello: .short 'H','i',0,0\r\n.set Hello_len, 2\r\n.balign 4\r\n"
         "Tabbed: .short 'x',9,'y',0,0\r\n.set Tabbed_len, 3\r\n.balign 4\r\nEmpty: .short 0,0\r\n.set Empty_len, 0\r\n"
         ".text\r\n"},
        {"--syntax nasm --compact",
         "section .data\r\nalign 4, db 0\r\nHello: dw __utf16__(\"Hi\"),0,0\r\nalign 4, db 0\r\n"
         "Tabbed: dw __utf16__(\"x\"),9,__utf16__(\"y\"),0,0\r\nalign 4, db 0\r\nEmpty: dw 0,0\r\nsection .text\r\n"},
        {"--syntax fasm --compact",
         "section '.data' data readable writeable\r\nalign 4\r\nHello: du \"Hi\",0,0\r\nalign 4\r\n"
         "Tabbed: du \"x\",9,\"y\",0,0\r\nalign 4\r\nEmpty: du 0,0\r\nsection '.text' code readable executable\r\n"},
    };
    // Each case runs the converter as a child process with the same table on standard input.
    // Status and output are checked apart, so a failed run still prints its error text next to the
    // options.
    for (const Case& test : cases) {
        const CliResult result = RunCli(folder, "--table " + test.args, kSmallTable);
        EXPECT_EQ(result.status, 0) << test.args << ": " << result.err;
        EXPECT_EQ(result.out, test.out) << test.args;
    }
}

// An entry of no words at all still names its place: the label stands alone.
TEST_F(TableTest, AnEntryWithoutWordsIsItsNameAlone)
{
    struct Case {
        std::string syntax;
        std::string out;
    };
    // With --zeros 0 an empty text has no words at all. MASM then writes "label word" and NASM and
    // GAS a bare colon label, each still preceded by the --align 2 line.
    const Case cases[] = {
        {"masm", ".data\r\nalign 2\r\nNone label word\r\nalign 2\r\nOne dw \"a\"\r\n.code\r\n"},
        {"nasm", "section .data\r\nalign 2, db 0\r\nNone:\r\nalign 2, db 0\r\nOne: dw \"a\"\r\nsection .text\r\n"},
        {"gas", ".data\r\n.balign 2\r\nNone:\r\n.balign 2\r\nOne: .short 'a'\r\n.text\r\n"},
    };
    for (const Case& test : cases) {
        // The last line, "One=a", has no line end and still counts as an entry.
        const CliResult result = RunCli(folder, "--table --zeros 0 --align 2 --syntax " + test.syntax, "None=\nOne=a");
        EXPECT_EQ(result.status, 0) << test.syntax << ": " << result.err;
        EXPECT_EQ(result.out, test.out) << test.syntax;
    }
}

TEST_F(TableTest, TextsAreReadInTheirEncodingWithTheirEscapes)
{
    // The section line and first alignment with which every single-entry default (MASM) output
    // begins.
    const std::string head = ".data\r\nalign 4\r\n";
    struct Case {
        std::string args;
        std::string input;
        std::string out;
    };
    const Case cases[] = {
        {"", "Cafe=caf\xC3\xA9 \xE2\x82\xAC\n", head + "Cafe dw \"c\",\"a\",\"f\",233,\" \",8364,0,0\r\n.code\r\n"},
        {"", "\xEF\xBB\xBFMark=x", head + "Mark dw \"x\",0,0\r\n.code\r\n"},
        {"--from utf-16le", std::string("A\0=\0\xA9\0\r\0\n\0", 10), head + "A dw 169,0,0\r\n.code\r\n"},
        {"--from latin1", "L=\xE9", head + "L dw 233,0,0\r\n.code\r\n"},
        {"--from bytes", "B=\xE9\x80", head + "B dw 233,128,0,0\r\n.code\r\n"},
        {"", "E=\\n\\r\\t\\\\\\u0041\\uD800\\U0001F600\\u0022", head +
                                                                     "E dw 10,13,9,\"\\\",\"A\",55296,55357,56832,34,"
                                                                     "0,0\r\n.code\r\n"},
        {"", "Equals=a=b\tc", head + "Equals dw \"a\",\"=\",\"b\",9,\"c\",0,0\r\n.code\r\n"},
        {"--zeros 1", "Z=ab", head + "Z dw \"a\",\"b\",0\r\n.code\r\n"},
        {"--force", "# nothing but a comment\n\n", ".data\r\n.code\r\n"},
    };
    for (const Case& test : cases) {
        const CliResult result = RunCli(folder, "--table " + test.args, test.input);
        EXPECT_EQ(result.status, 0) << test.args << " " << test.input << ": " << result.err;
        EXPECT_EQ(result.out, test.out) << test.args << " " << test.input;
    }
}

// An entry's words break every 24 items, also where a long text crosses the converter's pieces of
// input; each entry starts a word line of its own.
TEST_F(TableTest, LongTextsAndManyEntriesStreamExactly)
{
    std::string input;
    std::string expected = ".data\r\n";
    // Three texts of 300000, 300007 and 300014 copies of 'a', 'b' and 'c'. Their differing sizes
    // move where each text meets the converter's input pieces.
    for (int i = 0; i < 3; ++i) {
        const std::string text(300000 + 7 * static_cast<size_t>(i), static_cast<char>('a' + i));
        const std::string name = "long" + std::to_string(i);
        input += name + "=" + text + "\n";
        // The expected output is built alongside the input: an alignment, the label, dw, the
        // items, then the closing 0,0 for every entry.
        expected += "align 4\r\n" + name + " dw " + ItemsOneAtATime(text, false) + "0,0\r\n";
    }
    // These are 100000 short entries with TAB separators and CR LF ends; for example, i = 3 gives
    // the name s3 and the text t21.
    for (int i = 0; i < 100000; ++i) {
        const std::string name = "s" + std::to_string(i);
        const std::string text = "t" + std::to_string(i * 7);
        input += name + "\t" + text + "\r\n";
        expected += "align 4\r\n" + name + " dw " + ItemsOneAtATime(text, false) + "0,0\r\n";
    }
    expected += ".code\r\n";
    const CliResult toStandardOutput = RunCli(folder, "--table", input);
    ASSERT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
    // The test compares with == inside EXPECT_TRUE, so a mismatch prints only the two sizes rather
    // than megabytes of text.
    EXPECT_TRUE(toStandardOutput.out == expected) << "standard output: " << toStandardOutput.out.size()
                                                  << " bytes, expected " << expected.size();
    // Written through -o, the same table must give a file identical byte for byte to standard
    // output.
    const CliResult toFile = RunCli(folder, "--table -o '" + folder + "/out.asm'", input);
    ASSERT_EQ(toFile.status, 0) << toFile.err;
    EXPECT_TRUE(ReadFileBytes(folder + "/out.asm") == expected);
}

// One refusal case. status is 1 for a bad table and 2 for options that do not go together, as the
// cases below show.
struct Refusal {
    const char* name;
    std::string args;
    std::string input;
    int status;
    std::string message;  // a part of the one-line error
};

// The late refusals come after more output than the converter keeps in memory: what it held in its
// scratch file must not reach standard output either.
TEST_F(TableTest, RefusesBadLinesWithTheirNumberAndWritesNothing)
{
    std::string many;
    for (int i = 0; i < 20000; ++i) {
        many += "entry" + std::to_string(i) + "=some text to make the output long\n";
    }
    // Under MASM, names clash regardless of letter case. A length name is checked against both
    // earlier and later entry names, and each clash message names the line of the first holder.
    // Bad options exit with 2 before any table line is judged.
    const std::vector<Refusal> refusals = {
        {"no separator", "", "A=1\nB 2\n", 1, "line 2: no = or TAB after the name \"B 2\""},
        {"unknown escape", "", "A=1\r\n# c\r\nB=\\q", 1, "line 3: unknown escape \\q"},
        {"short \\u", "", "A=\\u12", 1, "line 1: \\u takes exactly 4 hex digits"},
        {"\\U past the last character", "", "A=\\U00110000", 1, "line 1: \\U00110000 is past U+10FFFF"},
        {"a digit first", "", "ok=1\n1st=2", 1, "line 2: invalid name \"1st\" for masm"},
        {"a register", "", "EAX=1", 1, "line 1: invalid name \"EAX\" for masm"},
        {"a name GNU as refuses", "--syntax gas", "a$b=1\n$a=2", 1, "line 2: invalid name \"$a\" for gas"},
        {"an empty name", "", "=x", 1, "line 1: invalid name \"\""},
        {"a name that is not ASCII", "", "caf\xC3\xA9=x", 1, "line 1: the name holds U+00E9: names are ASCII"},
        {"a repeated name", "--syntax nasm", "A=1\nB=2\nA=3", 1, "line 3: the name A is taken: the entry A on line 1"},
        {"a name repeated in another case, for MASM", "", "Hello=1\nHELLO=2", 1,
         "line 2: the name HELLO is taken: the entry Hello on line 1"},
        {"a length that is a later name", "--length-suffix _len", "A=1\nA_len=2", 1,
         "line 2: the name A_len is taken: A_len, the length of A on line 1"},
        {"a length that is an earlier name", "--syntax gas --length-suffix _len", "A_len=1\nA=2", 1,
         "line 2: the length name A_len is taken: the entry A_len on line 1"},
        {"a length name the assembler refuses", "--length-suffix .len", "A=1", 1, "line 1: invalid length name \"A.len\""},
        {"text that is not UTF-8", "", "A=\xFF", 1, "byte offset 2"},
        {"no entry", "", "# only\n\n", 1, "no entry in the table"},
        {"a late bad escape", "", many + "last=\\x", 1, "line 20001: unknown escape \\x"},
        {"a late repeated name", "", many + "entry5=again", 1, "line 20001: the name entry5 is taken"},
        {"a late name repeated in another case, for MASM", "", many + "ENTRY19999=again", 1,
         "line 20001: the name ENTRY19999 is taken: the entry entry19999 on line 20000"},
        {"a late length that is a later name", "--syntax nasm --length-suffix _len", many + "entry12345_len=x", 1,
         "line 20001: the name entry12345_len is taken: entry12345_len, the length of entry12345 on line 12346"},
        {"a late line without separator", "", many + "last", 1, "line 20001: no = or TAB"},
        {"--label", "--label x", "A=1", 2, "--table takes no --label"},
        {"--length", "--length n", "A=1", 2, "--table takes no --length"},
        {"--length-suffix without --table", "--length-suffix _len", "A=1", 2, "--length-suffix goes with --table"},
        {"an empty suffix", "--length-suffix ''", "A=1", 2, "--length-suffix needs a suffix"},
        {"--decode", "--decode", "A=1", 2, "--table and --decode go apart"},
        {"--list", "--list", "A=1", 2, "--table and --list go apart"},
    };
    const std::string out = folder + "/out.asm";
    const std::string old = "old contents\r\n";
    for (const Refusal& refusal : refusals) {
        // Only the case with exactly this name drops the --table prefix, because it checks
        // --length-suffix used alone. Renaming that case would silently change what it tests.
        const std::string args =
            (std::string(refusal.name) == "--length-suffix without --table" ? "" : "--table ") + refusal.args;
        const CliResult result = RunCli(folder, args, refusal.input);
        EXPECT_EQ(result.status, refusal.status) << refusal.name << ": " << result.err;
        EXPECT_NE(result.err.find(refusal.message), std::string::npos) << refusal.name << ": " << result.err;
        // The error must be exactly one line, so it holds a single newline.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << refusal.name << ": " << result.err;
        EXPECT_EQ(result.out.size(), 0u) << refusal.name << ": " << result.out.substr(0, 200);
        // OUT is rewritten with the old contents before each -o run. The refused run must then
        // leave it byte for byte, with no temporary file left in the folder.
        WriteFileBytes(out, old);
        const CliResult toFile = RunCli(folder, args + " -o '" + out + "'", refusal.input);
        EXPECT_EQ(toFile.status, refusal.status) << refusal.name << " with -o: " << toFile.err;
        EXPECT_EQ(ReadFileBytes(out), old) << refusal.name << " with -o";
        EXPECT_TRUE(TemporaryFiles(folder).empty()) << refusal.name << " with -o";
    }
}

// Names one syntax keeps for itself may be another's: case matters outside MASM.
TEST_F(TableTest, NamesFollowTheChosenAssemblersRules)
{
    // Under NASM, Hello and HELLO are two different names, and a dot inside a name is accepted.
    const CliResult nasm = RunCli(folder, "--table --syntax nasm", "Hello=1\nHELLO=2\nname.x=3");
    EXPECT_EQ(nasm.status, 0) << nasm.err;
    EXPECT_NE(nasm.out.find("HELLO: dw"), std::string::npos) << nasm.out;
    const CliResult masm = RunCli(folder, "--table --syntax masm", "a@b=1");
    EXPECT_EQ(masm.status, 0) << masm.err;
    // The same name "a@b" that MASM accepts is refused by GAS with status 1 and a message naming
    // the syntax.
    const CliResult gas = RunCli(folder, "--table --syntax gas", "a@b=1");
    EXPECT_EQ(gas.status, 1) << gas.out;
    EXPECT_NE(gas.err.find("line 1: invalid name \"a@b\" for gas"), std::string::npos) << gas.err;
}

// Every list an assembler keeps reaches the table's names: from each list, its first, middle and
// last word and its longest, in three letter cases, each refused on the line it is on.
TEST_F(TableTest, RefusesListedWordsInAnyLetterCase)
{
    // Pairs a list of kept words with the syntaxes that must refuse every word on it; register
    // names are refused in all four.
    struct KeptList {
        std::vector<std::string> words;
        std::vector<std::string> syntaxes;
    };
    // Copies any array-like list into a vector, so lists of different types fit one struct.
    const auto wordsOf = [](const auto& list) { return std::vector<std::string>(std::begin(list), std::end(list)); };
    const KeptList lists[] = {
        {wordsOf(kRegisterNames), {"masm", "nasm", "fasm", "gas"}},
        {wordsOf(kReservedWords), {"masm", "nasm", "fasm"}},
        {wordsOf(kNasmAndFasmWords), {"nasm", "fasm"}},
        {wordsOf(kNasmReservedWords), {"nasm"}},
        {wordsOf(kFasmReservedWords), {"fasm"}},
    };
    for (const KeptList& list : lists) {
        // max_element keeps the first of several equally long words, since it only moves on to a
        // strictly larger size.
        const std::string longest = *std::max_element(
            list.words.begin(), list.words.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
        // The picks are indices 0, size/2 and size-1, plus the longest; for a list of five that
        // means 0, 2 and 4. Repeats among the picks only run a case twice.
        const std::string picked[] = {list.words.front(), list.words[list.words.size() / 2], list.words.back(),
                                      longest};
        for (const std::string& word : picked) {
            std::string upper = word;
            std::string alternating = word;
            // Raises every letter for upper and only even positions for alternating; for example,
            // "eax" gives "EAX" and "EaX".
            for (size_t i = 0; i < word.size(); ++i) {
                const char raised = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
                upper[i] = raised;
                alternating[i] = i % 2 == 0 ? raised : word[i];
            }
            for (const std::string& name : {word, upper, alternating}) {
                for (const std::string& syntax : list.syntaxes) {
                    const CliResult result = RunCli(folder, "--table --syntax " + syntax, "ok=1\n" + name + "=2\n");
                    EXPECT_EQ(result.status, 1) << name << " in " << syntax << ": " << result.out.substr(0, 200);
                    EXPECT_NE(result.err.find("line 2: invalid name \"" + name + "\" for " + syntax), std::string::npos)
                        << name << " in " << syntax << ": " << result.err;
                    EXPECT_TRUE(result.out.empty()) << name << " in " << syntax;
                }
            }
        }
    }
}

}  // namespace
