// The command line read into options, in-process: one row per command line.
#include "cli/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/exit_status.h"

namespace {

struct OptionsCase {
    std::vector<std::string> args;  // after the program's name
    int status;
    std::string message;            // a part of the refusal; "" when the line is taken
    std::string input;
    std::string output;
    std::string label;
};

const std::string kPlaceholder = kDwPlaceholderLabel;

TEST(OptionsTest, ReadsOrRefusesEachCommandLine)
{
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
        {{"--force", "--decode"}, kExitTrouble, "--decode takes none of", "-", "-", kPlaceholder},
    };
    for (const OptionsCase& c : cases) {
        std::string line;
        for (const std::string& arg : c.args) {
            line += " '" + arg + "'";
        }
        SCOPED_TRACE("tessivar-cli" + line);
        std::vector<std::string> args = {"tessivar-cli"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Options options;
        std::string message;
        EXPECT_EQ(ParseArguments(args, &options, &message), c.status) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_EQ(message.empty(), c.message.empty()) << message;
        EXPECT_EQ(options.inputPath, c.input);
        EXPECT_EQ(options.outputPath, c.output);
        EXPECT_EQ(options.label, c.label);
    }
}

TEST(OptionsTest, ReadsFlagsAndTheEncoding)
{
    Options options;
    std::string message;
    ASSERT_EQ(ParseArguments({"tessivar-cli", "--force", "--from=utf-8", "-h", "--version"}, &options, &message),
              kExitDone)
        << message;
    EXPECT_TRUE(options.force && options.help && options.version && options.hasEncoding);
    EXPECT_FALSE(options.decode || options.hasLabel);
    EXPECT_EQ(options.encoding, TextEncoding::Utf8);

    Options decode;
    ASSERT_EQ(ParseArguments({"tessivar-cli", "--decode", "--help"}, &decode, &message), kExitDone) << message;
    EXPECT_TRUE(decode.decode && decode.help);
    EXPECT_FALSE(decode.force || decode.version || decode.hasEncoding);
}

}  // namespace
