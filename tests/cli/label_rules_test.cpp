// What --label accepts, in-process: one row per label.
#include "cli/label_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct LabelCase {
    std::string label;
    bool usable;
};

TEST(LabelRulesTest, TakesLabelsAndRefusesWhatTheAssemblerKeeps)
{
    const std::vector<LabelCase> cases = {
        {"msg", true},
        {"_a1@$?", true},
        {"?x", true},
        {"$x", true},
        {"@@x", true},
        {"dwx", true},        // a reserved word inside a longer name
        {"eax1", true},
        {"Movie", true},      // "mov" begins it
        {std::string(247, 'L'), true},
        {std::string(248, 'L'), false},
        {"", false},
        {"1abc", false},      // a digit first
        {"a b", false},
        {"a-b", false},
        {"a.b", false},
        {"na\xc3\xafve", false},
        {"?", false},         // the assembler's own symbols
        {"$", false},
        {"@", false},         // local-label names
        {"@@", false},
        {"@@@", false},
        {"dw", false},        // reserved words in any letter case
        {"DW", false},
        {"Dw", false},
        {"eax", false},
        {"EAX", false},
        {"ax", false},
        {"mov", false},
        {"offset", false},
        {"byte", false},
        {"DWORD", false},
        {"ptr", false},
        {"align", false},
        {"proc", false},
        {"xmm0", false},
        {"@F", false},
        {"@data", false},
        {"invoke", false},
        {"st", false},
    };
    for (const LabelCase& c : cases) {
        EXPECT_EQ(IsUsableLabel(c.label), c.usable) << "\"" << c.label << "\"";
    }
}

}  // namespace
