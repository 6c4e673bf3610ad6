// What --label accepts, in-process: one row per label.
#include "core/label_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/reserved_words.h"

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

// Each syntax's own rules: a name kept by one assembler and free in another, and the characters
// each one takes. Columns: masm, nasm, fasm, gas.
TEST(LabelRulesTest, EachSyntaxRefusesItsOwnWords)
{
    struct SyntaxCase {
        std::string label;
        bool usable[4];
    };
    const DwSyntax syntaxes[4] = {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas};
    const std::vector<SyntaxCase> cases = {
        {"msg", {true, true, true, true}},
        {"eax", {false, false, false, false}},    // a register in every one
        {"XMM0", {false, false, false, false}},
        {"offset", {false, false, false, true}},  // MASM's operator; kept from NASM and FASM to be safe
        {"invoke", {false, false, false, true}},
        {"mov", {false, false, false, true}},     // GNU as reads labels before mnemonics
        {"section", {true, false, false, true}},
        {"times", {true, false, false, true}},
        {"resb", {true, false, true, true}},
        {"__utf16__", {true, false, true, true}},
        {"wrt", {true, false, true, true}},
        {"du", {true, true, false, true}},
        {"rb", {true, true, false, true}},
        {"format", {true, true, false, true}},
        {"readable", {true, true, true, true}},   // a word of FASM's section line only
        {"@x", {true, false, true, false}},       // @ first only in MASM and FASM
        {"$x", {true, false, false, false}},      // FASM reads $ first as a number, NASM as an escape
        {"?x", {true, true, true, false}},
        {"a.b", {false, true, true, true}},       // a dot inside, not first
        {".b", {false, false, false, false}},     // a local label
        {"a#b", {false, true, false, false}},
        {"a~b", {false, true, false, false}},
        {"@", {false, false, false, false}},
        {"1a", {false, false, false, false}},
    };
    for (const SyntaxCase& c : cases) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(IsUsableLabel(c.label, syntaxes[i]), c.usable[i])
                << "\"" << c.label << "\" in " << NameOfDwSyntax(syntaxes[i]);
        }
    }
}

// Names each assembler refuses as a label or a symbol (registers of every family, size keywords,
// instructions, its own directives and macros) and names it takes. Columns: masm, nasm, fasm, gas.
TEST(LabelRulesTest, RefusesWhatTheAssemblersRefuse)
{
    struct SyntaxCase {
        std::string label;
        bool usable[4];
    };
    const DwSyntax syntaxes[4] = {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas};
    const std::vector<SyntaxCase> cases = {
        {"st0", {false, false, false, false}},  // the x87 stack
        {"ST7", {false, false, false, false}},
        {"zmm0", {false, false, false, false}},
        {"zmm31", {false, false, false, false}},
        {"xmm16", {false, false, false, false}},
        {"ymm31", {false, false, false, false}},
        {"k1", {false, false, false, false}},    // AVX-512 masks
        {"cr1", {false, false, false, false}},
        {"dr15", {false, false, false, false}},
        {"bnd0", {false, false, false, false}},
        {"tmm7", {false, false, false, false}},
        {"r8l", {false, false, false, false}},   // FASM's name for r8b
        {"tword", {true, false, false, true}},
        {"yword", {true, false, false, true}},
        {"zword", {true, false, false, true}},
        {"__FILE__", {true, false, false, true}},
        {"__?FILE?__", {true, false, true, false}},  // NASM's own names; ? is no name character in GNU as
        {"__?anything?__", {true, false, true, false}},
        {"popcnt", {true, false, false, true}},
        {"lzcnt", {true, false, false, true}},
        {"crc32", {true, false, false, true}},
        {"movbe", {true, false, false, true}},
        {"vmovdqa", {true, false, false, true}},
        {"vpopcntb", {true, false, false, true}},
        {"k2x", {true, true, true, true}},
        {"zmm32", {true, true, true, true}},
        {"st8", {true, true, true, true}},
        {"popcnt2", {true, true, true, true}},
    };
    for (const SyntaxCase& c : cases) {
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(IsUsableLabel(c.label, syntaxes[i]), c.usable[i])
                << "\"" << c.label << "\" in " << NameOfDwSyntax(syntaxes[i]);
        }
    }
}

namespace {

// The word in lower case, in upper case, with its first letter raised and with every other letter
// raised.
std::vector<std::string> LetterCasesOf(const std::string& word)
{
    std::string upper = word;
    std::string first = word;
    std::string alternating = word;
    for (size_t i = 0; i < word.size(); ++i) {
        const bool letter = word[i] >= 'a' && word[i] <= 'z';
        const char raised = letter ? static_cast<char>(word[i] - 'a' + 'A') : word[i];
        upper[i] = raised;
        alternating[i] = i % 2 == 1 ? raised : word[i];
    }
    first[0] = upper[0];
    return {word, upper, first, alternating};
}

struct KeptList {
    const char* name;
    std::vector<std::string> words;
    bool keptIn[4];
};

template <size_t N>
std::vector<std::string> WordsOf(const char* const (&words)[N])
{
    return std::vector<std::string>(words, words + N);
}

}  // namespace

// A name is refused when it is any word of a list its assembler keeps, in any letter case: every
// word of every list, in four cases. Columns: masm, nasm, fasm, gas.
TEST(LabelRulesTest, RefusesEveryListedWordInEveryLetterCase)
{
    const DwSyntax syntaxes[4] = {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas};
    const KeptList lists[] = {
        {"registers", WordsOf(kRegisterNames), {true, true, true, true}},
        {"MASM's", WordsOf(kReservedWords), {true, true, true, false}},
        {"NASM's and FASM's", WordsOf(kNasmAndFasmWords), {false, true, true, false}},
        {"NASM's", WordsOf(kNasmReservedWords), {false, true, false, false}},
        {"FASM's", WordsOf(kFasmReservedWords), {false, false, true, false}},
    };
    size_t checked = 0;
    for (const KeptList& list : lists) {
        ASSERT_FALSE(list.words.empty()) << list.name;
        for (int i = 0; i < 4; ++i) {
            if (!list.keptIn[i]) {
                continue;
            }
            for (const std::string& word : list.words) {
                for (const std::string& name : LetterCasesOf(word)) {
                    EXPECT_FALSE(IsUsableLabel(name, syntaxes[i]))
                        << "\"" << name << "\" of " << list.name << " list taken in " << NameOfDwSyntax(syntaxes[i]);
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 20000u);
}
