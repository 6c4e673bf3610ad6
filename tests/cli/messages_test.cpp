// Names in messages, in-process: control characters are shown escaped, everything else as it is.
#include "cli/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct EscapeCase {
    std::string text;
    std::string shown;
};

TEST(MessagesTest, EscapesControlCharacters)
{
    const std::vector<EscapeCase> cases = {
        {"plain name.txt", "plain name.txt"},
        {"a\nb", "a\\x0Ab"},
        {"a\033[2Jb", "a\\x1B[2Jb"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"tab\tcr\r", "tab\\x09cr\\x0D"},
        {"del\x7f", "del\\x7F"},
        {"c1 \xc2\x9b", "c1 \\x9B"},            // U+009B, the one-byte CSI of a terminal
        {"\xc2\x85", "\\x85"},                  // U+0085, a line break to some terminals
        {"\xc2\xa0 no-break space", "\xc2\xa0 no-break space"},
        {"\xc2", "\xc2"},                        // cut short: not a C1 character
        {"\xe6\x97\xa5\xe6\x9c\xac.txt", "\xe6\x97\xa5\xe6\x9c\xac.txt"},
        {"back\\slash", "back\\slash"},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(EscapeControls(c.text), c.shown) << c.text;
    }
}

}  // namespace
