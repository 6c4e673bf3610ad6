#include "core/label_rules.h"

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

bool IsInList(const std::string& lower, const char* const* words, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (lower == words[i]) {
            return true;
        }
    }
    return false;
}

template <size_t N>
bool IsIn(const std::string& lower, const char* const (&words)[N])
{
    return IsInList(lower, words, N);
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
    if (IsIn(lower, kRegisterNames)) {
        return true;
    }
    switch (syntax) {
    case DwSyntax::Masm: return IsIn(lower, kReservedWords);
    case DwSyntax::Nasm:
        return IsIn(lower, kReservedWords) || IsIn(lower, kNasmAndFasmWords) || IsIn(lower, kNasmReservedWords) ||
               IsNasmOwnName(name);
    case DwSyntax::Fasm:
        return IsIn(lower, kReservedWords) || IsIn(lower, kNasmAndFasmWords) || IsIn(lower, kFasmReservedWords);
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
