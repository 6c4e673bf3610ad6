#include "core/label_rules.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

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

// The lists a word is in, one bit each.
enum : uint8_t {
    kInRegisters = 1,
    kInMasm = 2,
    kInNasmAndFasm = 4,
    kInNasm = 8,
    kInFasm = 16,
};

// The lists hold thousands of names and a table checks a name for each of its entries, so they
// are one map made once, each word with the lists it is in: a name is looked up once.
using WordLists = std::unordered_map<std::string, uint8_t>;

template <size_t N>
void AddWords(const char* const (&words)[N], uint8_t list, WordLists* lists)
{
    for (const char* word : words) {
        (*lists)[word] |= list;
    }
}

WordLists MakeWordLists()
{
    WordLists lists;
    AddWords(kRegisterNames, kInRegisters, &lists);
    AddWords(kReservedWords, kInMasm, &lists);
    AddWords(kNasmAndFasmWords, kInNasmAndFasm, &lists);
    AddWords(kNasmReservedWords, kInNasm, &lists);
    AddWords(kFasmReservedWords, kInFasm, &lists);
    return lists;
}

// Most names are no word of any list, and a table checks one per entry: a bit for each length,
// first and last letter that some word has rules them out before the map is asked. Letters are
// taken in lower case and folded to six bits, which only lets a few more names through.
constexpr size_t kLongestListedWord = 63;

size_t FilterPlace(size_t length, char first, char last)
{
    const auto six = [](char c) { return static_cast<size_t>(static_cast<unsigned char>(c) & 63); };
    return std::min(length, kLongestListedWord) << 12 | six(first) << 6 | six(last);
}

char LowerCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

struct WordFilter {
    std::vector<bool> mayBe = std::vector<bool>((kLongestListedWord + 1) << 12);
    size_t longest = 0;
};

WordFilter MakeWordFilter(const WordLists& lists)
{
    WordFilter filter;
    for (const auto& listed : lists) {
        const std::string& word = listed.first;
        filter.longest = std::max(filter.longest, word.size());
        filter.mayBe[FilterPlace(word.size(), word.front(), word.back())] = true;
    }
    return filter;
}

// False only for a name that no listed word is, in any letter case.
bool MayBeListed(const std::string& name, const WordFilter& filter)
{
    return name.size() <= filter.longest &&
           filter.mayBe[FilterPlace(name.size(), LowerCase(name.front()), LowerCase(name.back()))];
}

uint8_t ListsRefusingIn(DwSyntax syntax)
{
    switch (syntax) {
    case DwSyntax::Masm: return kInRegisters | kInMasm;
    case DwSyntax::Nasm: return kInRegisters | kInMasm | kInNasmAndFasm | kInNasm;
    case DwSyntax::Fasm: return kInRegisters | kInMasm | kInNasmAndFasm | kInFasm;
    case DwSyntax::Gas: return kInRegisters;
    }
    return 0xff;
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
    if (syntax == DwSyntax::Nasm && IsNasmOwnName(name)) {
        return true;
    }
    static const WordLists lists = MakeWordLists();
    static const WordFilter filter = MakeWordFilter(lists);
    if (name.empty() || !MayBeListed(name, filter)) {
        return false;
    }
    std::string lower = name;
    for (char& c : lower) {
        c = LowerCase(c);
    }
    const auto found = lists.find(lower);
    return found != lists.end() && (found->second & ListsRefusingIn(syntax)) != 0;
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
