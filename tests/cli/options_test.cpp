// The command line read into options, in-process: one row per command line.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace {

// One command line and what reading it must give: the status, a part of the message, and the
// input, output and label left in the options, even when the line is refused.
struct OptionsCase {
    std::vector<std::string> args;  // after the program's name
    int status;
    std::string message;            // a part of the refusal; "" when the line is taken
    std::string input;
    std::string output;
    std::string label;
};

// The label the options hold when no --label is given, as a std::string so that rows compare with
// it directly.
const std::string kPlaceholder = kDwPlaceholderLabel;

TEST(OptionsTest, ReadsOrRefusesEachCommandLine)
{
    // The rows show the rules: "-" names standard input or output, a later -o replaces an earlier
    // one, an option's value is the next argument whatever it looks like, --decode refuses each
    // conversion option tried here, --list refuses --zeros but takes --align, and --zeros and
    // --align take only the listed values, with no sign or leading zero.
    const std::vector<OptionsCase> cases = {
        {{}, kExitDone, "", "-", "-", kPlaceholder},
        {{"in.txt"}, kExitDone, "", "in.txt", "-", kPlaceholder},
        {{"-"}, kExitDone, "", "-", "-", kPlaceholder},
        {{"-o", "out.asm", "in.txt"}, kExitDone, "", "in.txt", "out.asm", kPlaceholder},
        {{"-o", "-"}, kExitDone, "", "-", "-", kPlaceholder},
        {{"-o", "a", "-o", "b"}, kExitDone, "", "-", "b", kPlaceholder},  // the last one counts
        {{"-o", "--label"}, kExitDone, "", "-", "--label", kPlaceholder},  // a value, whatever it looks like
        {{"--label", "msg"}, kExitDone, "", "-", "-", "msg"},
        {{"--label=msg"}, kExitDone, "", "-", "-", "msg"},
        {{"--", "-o"}, kExitDone, "", "-o", "-", kPlaceholder},  // after --, a file named -o
        {{"--", "-"}, kExitDone, "", "-", "-", kPlaceholder},
        {{"-o=-"}, kExitTrouble, "unknown option -o=-", "-", "-", kPlaceholder},  // -o takes no "="
        {{"-o"}, kExitTrouble, "option -o needs a value", "-", "-", kPlaceholder},
        {{"--label"}, kExitTrouble, "option --label needs a value", "-", "-", kPlaceholder},
        {{"--from"}, kExitTrouble, "option --from needs a value", "-", "-", kPlaceholder},
        {{"-o", ""}, kExitTrouble, "option -o needs a file name", "-", "-", kPlaceholder},
        {{"--label", "1abc"}, kExitTrouble, "invalid label \"1abc\"", "-", "-", kPlaceholder},
        {{"--label="}, kExitTrouble, "invalid label \"\"", "-", "-", kPlaceholder},
        {{"--from", "ebcdic"}, kExitTrouble, "unknown encoding \"ebcdic\"", "-", "-", kPlaceholder},
        {{"--frobnicate"}, kExitTrouble, "unknown option --frobnicate", "-", "-", kPlaceholder},
        {{"-x"}, kExitTrouble, "unknown option -x", "-", "-", kPlaceholder},
        {{"a", "b"}, kExitTrouble, "more than one input file: a and b", "a", "-", kPlaceholder},
        {{"--decode", "--label", "x"}, kExitTrouble, "--decode takes none of", "-", "-", "x"},
        {{"--decode", "--from", "utf-8"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
        {{"--to", "utf-8"}, kExitTrouble, "--to goes with --decode", "-", "-", kPlaceholder},
        {{"--decode", "--to", "latin1"}, kExitTrouble, "unknown encoding \"latin1\" for --to", "-", "-", kPlaceholder},
        {{"--decode", "--to"}, kExitTrouble, "option --to needs a value", "-", "-", kPlaceholder},
        {{"--force", "--decode"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
        // The label is checked against the syntax's rules, whichever comes first.
        {{"--label", "section", "--syntax", "nasm"}, kExitTrouble, "invalid label \"section\" for nasm", "-", "-",
         kPlaceholder},
        {{"--syntax", "masm", "--label", "section"}, kExitDone, "", "-", "-", "section"},
        {{"--syntax=gas", "--label", "offset"}, kExitDone, "", "-", "-", "offset"},
        {{"--syntax", "tasm"}, kExitTrouble, "unknown syntax \"tasm\"", "-", "-", kPlaceholder},
        {{"--syntax"}, kExitTrouble, "option --syntax needs a value", "-", "-", kPlaceholder},
        {{"--length", "1n"}, kExitTrouble, "invalid length name \"1n\" for masm", "-", "-", kPlaceholder},
        {{"--length="}, kExitTrouble, "invalid length name \"\"", "-", "-", kPlaceholder},
        {{"--syntax", "fasm", "--length", "rb"}, kExitTrouble, "invalid length name \"rb\" for fasm", "-", "-",
         kPlaceholder},
        {{"--label", "msg", "--length", "msg"}, kExitTrouble, "--length names the label", "-", "-", "msg"},
        {{"--decode", "--compact"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
        {{"--decode", "--length", "n"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
        {{"--zeros", "0", "--align", "16"}, kExitDone, "", "-", "-", kPlaceholder},
        {{"--zeros=1", "--align=1", "--list"}, kExitTrouble, "it takes no --zeros", "-", "-", kPlaceholder},
        {{"--list", "--align", "8"}, kExitDone, "", "-", "-", kPlaceholder},
        {{"--zeros", "3"}, kExitTrouble, "invalid value \"3\" for --zeros (0, 1 or 2)", "-", "-", kPlaceholder},
        {{"--zeros", "-1"}, kExitTrouble, "invalid value \"-1\" for --zeros", "-", "-", kPlaceholder},
        {{"--zeros", "01"}, kExitTrouble, "invalid value \"01\" for --zeros", "-", "-", kPlaceholder},
        {{"--zeros"}, kExitTrouble, "option --zeros needs a value", "-", "-", kPlaceholder},
        {{"--align", "3"}, kExitTrouble, "invalid value \"3\" for --align (1, 2, 4, 8 or 16)", "-", "-",
         kPlaceholder},
        {{"--align", "32"}, kExitTrouble, "invalid value \"32\" for --align", "-", "-", kPlaceholder},
        {{"--align", "0"}, kExitTrouble, "invalid value \"0\" for --align", "-", "-", kPlaceholder},
        {{"--align="}, kExitTrouble, "invalid value \"\" for --align", "-", "-", kPlaceholder},
        {{"--decode", "--zeros", "2"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
        {{"--decode", "--align", "4"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
        {{"--decode", "--list"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
    };
    for (const OptionsCase& c : cases) {
        std::string line;
        // Each argument is quoted so that the trace shows empty arguments and spaces as given;
        // {"-o", ""} is traced as tessivar-cli '-o' ''.
        for (const std::string& arg : c.args) {
            line += " '" + arg + "'";
        }
        SCOPED_TRACE("tessivar-cli" + line);
        // ParseArguments takes the whole argument vector, so the program's name goes first, as in
        // argv.
        std::vector<std::string> args = {"tessivar-cli"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A fresh Options and message for each row, so nothing read for one row reaches the next.
        Options options;
        std::string message;
        EXPECT_EQ(ParseArguments(args, &options, &message), c.status) << message;
        // find("") is 0 on any message, so for a taken line this check passes on its own; the next
        // one then demands that the message be empty.
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.empty(), c.message.empty()) << message;
        // Checked on refusals too: what was read before the refusal stays, as {"a", "b"} keeps
        // input "a" and {"--decode", "--label", "x"} keeps label "x", while a refused value such
        // as "1abc" is never stored.
        EXPECT_EQ(options.inputPath, c.input);
        EXPECT_EQ(options.outputPath, c.output);
        EXPECT_EQ(options.label, c.label);
    }
}

TEST(OptionsTest, ReadsFlagsAndTheEncodings)
{
    Options options;
    std::string message;
    // -h and --version are read like any other flag, together with --force and --from in one line,
    // without refusal.
    ASSERT_EQ(ParseArguments({"tessivar-cli", "--force", "--from=utf-16be", "-h", "--version"}, &options, &message),
              kExitDone)
        << message;
    EXPECT_TRUE(options.force && options.help && options.version && options.hasFrom);
    EXPECT_FALSE(options.decode || options.hasLabel || options.hasTo);
    // A --from that names one of the decoder's encodings gives the Decoder kind with that
    // encoding.
    EXPECT_EQ(options.from.kind, SourceKind::Decoder);
    EXPECT_EQ(options.from.encoding, InputEncoding::Utf16Be);

    Options decode;
    // --help is one option that --decode accepts.
    ASSERT_EQ(ParseArguments({"tessivar-cli", "--decode", "--to", "bytes", "--help"}, &decode, &message), kExitDone)
        << message;
    EXPECT_TRUE(decode.decode && decode.help && decode.hasTo);
    EXPECT_FALSE(decode.force || decode.version || decode.hasFrom);
    EXPECT_EQ(decode.to, WordEncoding::Bytes);

    Options gas;
    // --length written with "=" and --syntax without it in one line: both forms are taken for
    // options with a value.
    ASSERT_EQ(ParseArguments({"tessivar-cli", "--compact", "--length=n", "--syntax", "gas"}, &gas, &message), kExitDone)
        << message;
    EXPECT_TRUE(gas.compact && gas.hasLength);
    EXPECT_EQ(gas.lengthName, "n");
    EXPECT_EQ(gas.syntax, DwSyntax::Gas);

    Options shaped;
    ASSERT_EQ(ParseArguments({"tessivar-cli", "--zeros", "0", "--align=16", "--label", "m", "--compact"}, &shaped,
                             &message),
              kExitDone)
        << message;
    EXPECT_FALSE(shaped.list);
    // DwOptionsOf carries the zeros, the alignment, the label and the compact flag over into the
    // notation's own options.
    const DwOptions dw = DwOptionsOf(shaped);
    EXPECT_EQ(dw.zeros, 0);
    EXPECT_EQ(dw.align, 16);
    EXPECT_EQ(dw.label, "m");
    EXPECT_TRUE(dw.compact);
    Options list;
    // --list goes with --align, though not with --zeros.
    ASSERT_EQ(ParseArguments({"tessivar-cli", "--list", "--align", "2"}, &list, &message), kExitDone) << message;
    EXPECT_TRUE(list.list);
    EXPECT_EQ(DwOptionsOf(list).align, 2);

    Options defaults;
    // With no arguments at all come the defaults: two closing zero words, alignment 4, MASM
    // syntax, detected input encoding and decoding to UTF-8.
    ASSERT_EQ(ParseArguments({"tessivar-cli"}, &defaults, &message), kExitDone) << message;
    EXPECT_EQ(defaults.zeros, 2);
    EXPECT_EQ(defaults.align, 4);
    EXPECT_FALSE(defaults.list);
    EXPECT_EQ(defaults.syntax, DwSyntax::Masm);
    EXPECT_FALSE(defaults.compact || defaults.hasLength);
    EXPECT_EQ(defaults.from.kind, SourceKind::Decoder);
    EXPECT_EQ(defaults.from.encoding, InputEncoding::Auto);
    EXPECT_EQ(defaults.to, WordEncoding::Utf8);
}

// A name for --from and what ParseSource must make of it; codePage is 0 for every name that is not
// a code page.
struct SourceCase {
    std::string name;
    bool known;
    SourceKind kind;
    InputEncoding encoding;
    unsigned codePage;
};

TEST(OptionsTest, ParseSourceKnowsEveryNameOfFrom)
{
    // A code-page name is "cp" and a decimal number with no leading zero, never 0, small enough to
    // fit; the names are lowercase only, and UTF-8 is spelled with its hyphen.
    const std::vector<SourceCase> cases = {
        {"auto", true, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"utf-8", true, SourceKind::Decoder, InputEncoding::Utf8, 0},
        {"utf-16le", true, SourceKind::Decoder, InputEncoding::Utf16Le, 0},
        {"utf-16be", true, SourceKind::Decoder, InputEncoding::Utf16Be, 0},
        {"latin1", true, SourceKind::Decoder, InputEncoding::Latin1, 0},
        {"bytes", true, SourceKind::Bytes, InputEncoding::Auto, 0},
        {"cp1252", true, SourceKind::CodePage, InputEncoding::Auto, 1252},
        {"cp932", true, SourceKind::CodePage, InputEncoding::Auto, 932},
        {"cp65001", true, SourceKind::CodePage, InputEncoding::Auto, 65001},
        {"cp", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"cp0", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"cp01252", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"cp12x", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"cp-1", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"cp99999999999", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"CP1252", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"utf8", false, SourceKind::Decoder, InputEncoding::Auto, 0},
        {"", false, SourceKind::Decoder, InputEncoding::Auto, 0},
    };
    for (const SourceCase& c : cases) {
        Source source;
        EXPECT_EQ(ParseSource(c.name, &source), c.known) << c.name;
        // Only a known name's Source is compared; for a refused name the kind, encoding and code
        // page of the row are never looked at.
        if (c.known) {
            EXPECT_EQ(source.kind, c.kind) << c.name;
            EXPECT_EQ(source.codePage, c.codePage) << c.name;
            // The encoding counts only for the Decoder kind, so it is left unchecked for bytes and
            // code pages.
            if (c.kind == SourceKind::Decoder) {
                EXPECT_EQ(source.encoding, c.encoding) << c.name;
            }
        }
    }
}

}  // namespace
