// The command line and the label rules on any bytes.
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/label_rules.h"
#include "cli/options.h"
#include "cli/output_paths.h"
#include "cli/reserved_words.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The rule as the manual gives it: letters, digits, _ @ $ ?, not a digit first, at most 247
// characters, not ? or $ alone, not only @, and no reserved word or register in any letter case.
bool FollowsLabelGrammar(const std::string& name)
{
    if (name.empty() || name.size() > 247 || name == "?" || name == "$") {
        return false;
    }
    bool onlyAt = true;
    std::string lower;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !(digit && i > 0) && c != '_' && c != '@' && c != '$' && c != '?') {
            return false;
        }
        onlyAt = onlyAt && c == '@';
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    for (const char* word : kReservedWords) {
        if (lower == word) {
            return false;
        }
    }
    for (const char* word : kRegisterNames) {
        if (lower == word) {
            return false;
        }
    }
    return !onlyAt;
}

std::vector<std::string> SplitArguments(const std::string& data)
{
    std::vector<std::string> args = {"tessivar-cli"};
    for (size_t at = 0; at <= data.size();) {
        const size_t end = data.find('\0', at);
        const size_t stop = end == std::string::npos ? data.size() : end;
        args.push_back(data.substr(at, stop - at));
        at = stop + 1;
    }
    return args;
}

}  // namespace

std::string CheckOptions(const uint8_t* bytes, size_t size)
{
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    if (IsUsableLabel(data) != FollowsLabelGrammar(data)) {
        return "the label " + HexOf(data) + (IsUsableLabel(data) ? " is accepted" : " is refused") +
               " against the rule";
    }
    Options options;
    std::string message;
    const int status = ParseArguments(SplitArguments(data), &options, &message);
    if (status == kExitDone && !FollowsLabelGrammar(options.label) && options.label != kDwPlaceholderLabel) {
        return "the command line " + HexOf(data) + " gives the label " + HexOf(options.label) +
               ", which the rule refuses";
    }
    if (status != kExitDone && message.empty()) {
        return "the command line " + HexOf(data) + " is refused without a message";
    }
    Source source;
    if (ParseSource(data, &source) && source.kind == SourceKind::CodePage &&
        "cp" + std::to_string(source.codePage) != data) {
        return "--from " + HexOf(data) + " is read as code page " + std::to_string(source.codePage);
    }
    int descriptor = -1;
    if (IsDescriptorName(data, &descriptor) && descriptor < 0) {
        return HexOf(data) + " names the descriptor " + std::to_string(descriptor);
    }
    return "";
}
