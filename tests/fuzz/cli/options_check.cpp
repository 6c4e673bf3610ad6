// The command line and the label rules on any bytes.
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/options.h"
#include "cli/output_paths.h"
#include "core/label_rules.h"
#include "core/reserved_words.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Exact, case-sensitive match against the first count entries, so callers pass the name already
// lowercased.
bool IsIn(const std::string& lower, const char* const* words, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (lower == words[i]) {
            return true;
        }
    }
    return false;
}

// The count comes from sizeof, so list must be a real array; a pointer would give a wrong count.
#define IS_IN(lower, list) IsIn(lower, list, sizeof list / sizeof list[0])

// The rules as the manual gives them, for each syntax: not a digit first, at most 247 characters,
// not ? alone, no register and no word the syntax keeps, in any letter case. MASM: letters,
// digits, _ @ $ ?, not $ alone, not only @. NASM: letters, digits, _ ?, and $ @ # ~ . after the
// first, no __?NAME?__. FASM: letters, digits, _ @ ?, and $ . after the first, not only @. GNU
// as: letters, digits, _, and $ . after the first.
bool FollowsLabelGrammar(const std::string& name, DwSyntax syntax)
{
    // ? and $ alone are refused for every syntax here; for NASM, FASM and GNU as a lone $ already
    // fails, since $ is not allowed first.
    if (name.empty() || name.size() > 247 || name == "?" || name == "$") {
        return false;
    }
    bool onlyAt = true;
    std::string lower;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        std::string allowed;
        switch (syntax) {
        case DwSyntax::Masm: allowed = "_@$?"; break;
        case DwSyntax::Nasm: allowed = i == 0 ? "_?" : "_?$@#~."; break;
        case DwSyntax::Fasm: allowed = i == 0 ? "_@?" : "_@?$."; break;
        case DwSyntax::Gas: allowed = i == 0 ? "_" : "_$."; break;
        }
        // A byte passes if it is an ASCII letter, a digit after the first place, or in that
        // syntax's allowed set; bytes from 0x80 up fail, since no set holds them.
        if (!letter && !(digit && i > 0) && (c == 0 || allowed.find(static_cast<char>(c)) == std::string::npos)) {
            return false;
        }
        // Stays true only while every byte is @, so "@@" is refused for MASM and FASM.
        onlyAt = onlyAt && c == '@';
        // Only ASCII letters are folded, which is enough since no other byte reaches this line.
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    // Register names are refused in all four syntaxes, GNU as included.
    if (IS_IN(lower, kRegisterNames)) {
        return false;
    }
    switch (syntax) {
    case DwSyntax::Masm: return !onlyAt && !IS_IN(lower, kReservedWords);
    case DwSyntax::Nasm: {
        const bool ownName = name.size() > 6 && name.compare(0, 3, "__?") == 0 &&
                             name.compare(name.size() - 3, 3, "?__") == 0;
        return !ownName && !IS_IN(lower, kReservedWords) && !IS_IN(lower, kNasmAndFasmWords) &&
               !IS_IN(lower, kNasmReservedWords);
    }
    case DwSyntax::Fasm:
        return !onlyAt && !IS_IN(lower, kReservedWords) && !IS_IN(lower, kNasmAndFasmWords) &&
               !IS_IN(lower, kFasmReservedWords);
    case DwSyntax::Gas: return true;
    }
    // Reached only by a syntax value outside the four cases.
    return false;
}

// NUL bytes separate the arguments after a fixed program name: "a\0b" gives {name, "a", "b"},
// empty data gives {name, ""}, and a trailing NUL adds an empty last argument, since the loop runs
// while at <= size.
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

// The same bytes are tried as a label under each syntax, as a NUL-separated command line, as a
// --from source and as a descriptor name; the first broken rule is returned as a message, and an
// empty string means all held.
std::string CheckOptions(const uint8_t* bytes, size_t size)
{
    const std::string data(reinterpret_cast<const char*>(bytes), size);
    for (DwSyntax syntax : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        // IsUsableLabel must agree with the grammar above both ways, accepting nothing it refuses
        // and refusing nothing it accepts.
        if (IsUsableLabel(data, syntax) != FollowsLabelGrammar(data, syntax)) {
            return "the label " + HexOf(data) + (IsUsableLabel(data, syntax) ? " is accepted" : " is refused") +
                   " against the rule of " + NameOfDwSyntax(syntax);
        }
    }
    Options options;
    std::string message;
    const int status = ParseArguments(SplitArguments(data), &options, &message);
    // A label the parser takes, other than kDwPlaceholderLabel, must meet the grammar of the
    // syntax it was parsed with; a length name likewise below.
    if (status == kExitDone && options.label != kDwPlaceholderLabel &&
        !FollowsLabelGrammar(options.label, options.syntax)) {
        return "the command line " + HexOf(data) + " gives the label " + HexOf(options.label) +
               ", which the rule of " + NameOfDwSyntax(options.syntax) + " refuses";
    }
    if (status == kExitDone && !options.lengthName.empty() && !FollowsLabelGrammar(options.lengthName, options.syntax)) {
        return "the command line " + HexOf(data) + " gives the length name " + HexOf(options.lengthName) +
               ", which the rule of " + NameOfDwSyntax(options.syntax) + " refuses";
    }
    // Every refusal must carry a message for the user.
    if (status != kExitDone && message.empty()) {
        return "the command line " + HexOf(data) + " is refused without a message";
    }
    Source source;
    // A code page must have been written exactly as "cp" and its decimal number, so "cp01252",
    // read as 1252, fails here.
    if (ParseSource(data, &source) && source.kind == SourceKind::CodePage &&
        "cp" + std::to_string(source.codePage) != data) {
        return "--from " + HexOf(data) + " is read as code page " + std::to_string(source.codePage);
    }
    int descriptor = -1;
    // Any name taken as a descriptor must give a descriptor of zero or more.
    if (IsDescriptorName(data, &descriptor) && descriptor < 0) {
        return HexOf(data) + " names the descriptor " + std::to_string(descriptor);
    }
    return "";
}
