/*
 * Decides whether a --label value is usable: it must be non-empty, at most kLongestLabel
 * characters long, made only of allowed characters with no digit first, and not a reserved word in
 * any ASCII case.
 */
#include "cli/label_rules.h"

#include "cli/reserved_words.h"

namespace {

bool IsLabelCharacter(char c, bool first)
{
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    const bool digit = c >= '0' && c <= '9';
    return letter || (digit && !first) || c == '_' || c == '@' || c == '$' || c == '?';
}

bool IsReservedWord(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    for (const char* word : kReservedWords) {
        if (lower == word) {
            return true;
        }
    }
    return false;
}

}  // namespace

// "?" and "$" alone are the assembler's own symbols, and names of nothing but "@" are local labels.
bool IsUsableLabel(const std::string& name)
{
    // For example "@@" is refused for being all "@", while "@a1" passes this check and goes on to
    // the character and reserved-word tests.
    if (name.empty() || name.size() > kLongestLabel || name == "?" || name == "$" ||
        name.find_first_not_of('@') == std::string::npos) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        if (!IsLabelCharacter(name[i], i == 0)) {
            return false;
        }
    }
    return !IsReservedWord(name);
}
