#include "core/label_rules.h"

#include <string>
#include <unordered_set>

#include "core/reserved_words.h"

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A leading dot makes a local label in NASM, FASM and GNU as, and FASM and NASM read a leading $
// as the start of a number or an escape, so no syntax but MASM's takes either first.
bool IsLabelCharacter(char c, bool first, DwSyntax syntax)
{
    if (IsLetter(c) || (IsDigit(c) && !first) || c == '_') {
        return true;
    }
    switch (syntax) {
    case DwSyntax::Masm: return c == '@' || c == '$' || c == '?';
    case DwSyntax::Nasm: return c == '?' || (!first && (c == '$' || c == '@' || c == '#' || c == '~' || c == '.'));
    case DwSyntax::Fasm: return c == '@' || c == '?' || (!first && (c == '$' || c == '.'));
    case DwSyntax::Gas: return !first && (c == '$' || c == '.');
    }
    return false;
}

// The lists hold thousands of names and a table checks a name for each of its entries, so each
// list is a set made once.
using WordSet = std::unordered_set<std::string>;

template <size_t N>
WordSet MakeWordSet(const char* const (&words)[N])
{
    return WordSet(words, words + N);
}

bool IsIn(const std::string& lower, const WordSet& words)
{
    return words.count(lower) != 0;
}

// NASM's own names: __?FILE?__, __?utf16?__ and every other of that form, which NASM keeps for
// itself whether or not it defines it yet.
bool IsNasmOwnName(const std::string& name)
{
    return name.size() > 6 && name.compare(0, 3, "__?") == 0 && name.compare(name.size() - 3, 3, "?__") == 0;
}

// Every syntax refuses every register name. NASM, YASM and FASM keep MASM's list (registers,
// instructions, and MASM's own directives, which are refused there too to be safe) and their own
// names. GNU as reads its directives by their leading dot and registers by %, but the Intel syntax
// without prefixes would read a register.
bool IsReservedWord(const std::string& name, DwSyntax syntax)
{
    std::string lower = name;
    for (char& c : lower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    static const WordSet registers = MakeWordSet(kRegisterNames);
    static const WordSet masm = MakeWordSet(kReservedWords);
    static const WordSet nasmAndFasm = MakeWordSet(kNasmAndFasmWords);
    static const WordSet nasm = MakeWordSet(kNasmReservedWords);
    static const WordSet fasm = MakeWordSet(kFasmReservedWords);
    if (IsIn(lower, registers)) {
        return true;
    }
    switch (syntax) {
    case DwSyntax::Masm: return IsIn(lower, masm);
    case DwSyntax::Nasm:
        return IsIn(lower, masm) || IsIn(lower, nasmAndFasm) || IsIn(lower, nasm) || IsNasmOwnName(name);
    case DwSyntax::Fasm: return IsIn(lower, masm) || IsIn(lower, nasmAndFasm) || IsIn(lower, fasm);
    case DwSyntax::Gas: return false;
    }
    return true;
}

bool IsSpecialName(const std::string& name, DwSyntax syntax)
{
    if (name == "?" || name == "$") {
        return true;
    }
    // Names of nothing but "@" are local labels in MASM and FASM.
    return syntax != DwSyntax::Gas && syntax != DwSyntax::Nasm && name.find_first_not_of('@') == std::string::npos;
}

}  // namespace

bool IsUsableLabel(const std::string& name, DwSyntax syntax)
{
    if (name.empty() || name.size() > kLongestLabel || IsSpecialName(name, syntax)) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsLabelCharacter(name[i], i == 0, syntax)) {
            return false;
        }
    }
    return !IsReservedWord(name, syntax);
}

const char* DescribeLabelRules(DwSyntax syntax)
{
    switch (syntax) {
    case DwSyntax::Nasm: return "letters, digits, _ ?, and $ @ # ~ . after the first";
    case DwSyntax::Fasm: return "letters, digits, _ @ ?, and $ . after the first";
    case DwSyntax::Gas: return "letters, digits, _, and $ . after the first";
    default: return "letters, digits, _ @ $ ?";
    }
}
