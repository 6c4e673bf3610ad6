/*
 * Turns the argument vector into Options in two stages: a loop that takes each argument as the
 * input path, a valued option or a flag, then checks of how the options combine, made once every
 * argument is seen so that, for instance, --syntax may follow --label. Valued options are matched
 * by TakeValue and parsed by ParseValueOption, flags by ParseFlag, and reasons for refusal are
 * stored through Refuse. DwOptionsOf then copies out the fields the notation writer takes.
 */
#include "cli/options.h"

#include "cli/exit_status.h"
#include "core/label_rules.h"

namespace {

// Stores the reason in *message and always returns kExitTrouble, so callers can return its result
// directly.
int Refuse(std::string* message, const std::string& reason)
{
    *message = reason;
    return kExitTrouble;
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE" ("-o" only as "-o VALUE").
bool TakeValue(const std::vector<std::string>& args, size_t* i, const std::string& name, std::string* value,
               bool* matched)
{
    // Returns false only for an exact name with nothing after it; *matched lets the caller stop
    // trying other names once one fits.
    const std::string& argument = args[*i];
    *matched = false;
    if (argument == name) {
        *matched = true;
        if (*i + 1 >= args.size()) {
            return false;
        }
        *value = args[++*i];
        return true;
    }
    // The size test keeps "-o" out of this form: "-o=out" matches no name and is later refused by
    // ParseFlag as an unknown option.
    if (name.size() > 2 && argument.compare(0, name.size() + 1, name + "=") == 0) {
        *matched = true;
        *value = argument.substr(name.size() + 1);
    }
    return true;
}

// A number of at most two digits written as a number is (no sign, no leading zero), as --zeros and
// --align take them.
bool ParseNumber(const std::string& value, int* number)
{
    // Two digits at most keep std::stoi far from overflow; comparing back with to_string rejects
    // leading zeros, so "7" and "0" pass while "07" fails.
    if (value.empty() || value.size() > 2 || value.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *number = std::stoi(value);
    return std::to_string(*number) == value;
}

int ParseValueOption(Options* options, const std::string& name, const std::string& value, std::string* message)
{
    if (name == "-o") {
        if (value.empty()) {
            return Refuse(message, "option -o needs a file name (- for standard output)");
        }
        options->outputPath = value;
    } else if (name == "--label") {
        options->label = value;
        options->hasLabel = true;
    } else if (name == "--length") {
        options->lengthName = value;
        options->hasLength = true;
    } else if (name == "--zeros") {
        // ParseNumber only checks the form; the range is left to IsDwZeros, and either failing
        // gives the same message.
        if (!ParseNumber(value, &options->zeros) || !IsDwZeros(options->zeros)) {
            return Refuse(message, "invalid value \"" + value + "\" for --zeros (0, 1 or 2)");
        }
        options->hasZeros = true;
    } else if (name == "--align") {
        if (!ParseNumber(value, &options->align) || !IsDwAlignment(options->align)) {
            return Refuse(message, "invalid value \"" + value + "\" for --align (1, 2, 4, 8 or 16)");
        }
        options->hasAlign = true;
    } else if (name == "--length-suffix") {
        options->lengthSuffix = value;
        options->hasLengthSuffix = true;
    } else if (name == "--syntax") {
        if (!ParseDwSyntax(value, &options->syntax)) {
            return Refuse(message, "unknown syntax \"" + value + "\" for --syntax (masm, nasm, fasm or gas)");
        }
    } else if (name == "--from") {
        if (!ParseSource(value, &options->from)) {
            return Refuse(message, "unknown encoding \"" + value +
                                       "\" for --from (auto, utf-8, utf-16le, utf-16be, latin1, cpNNNN or bytes)");
        }
        options->hasFrom = true;
    } else if (!ParseWordEncoding(value, &options->to)) {
        return Refuse(message, "unknown encoding \"" + value + "\" for --to (utf-8, utf-16le, utf-16be or bytes)");
    } else {
        options->hasTo = true;
    }
    return kExitDone;
}

// Names are checked once the syntax is known, wherever --syntax stands.
int CheckName(DwSyntax syntax, const std::string& what, const std::string& name, std::string* message)
{
    if (IsUsableLabel(name, syntax)) {
        return kExitDone;
    }
    return Refuse(message, "invalid " + what + " \"" + name + "\" for " + NameOfDwSyntax(syntax) + ": use " +
                               DescribeLabelRules(syntax) +
                               ", not a digit first, at most 247 characters, and not a name the assembler "
                               "keeps for itself");
}

int ParseFlag(Options* options, const std::string& argument, std::string* message)
{
    if (argument == "--force") {
        options->force = true;
    } else if (argument == "--compact") {
        options->compact = true;
    } else if (argument == "--list") {
        options->list = true;
    } else if (argument == "--table") {
        options->table = true;
    } else if (argument == "--decode") {
        options->decode = true;
    } else if (argument == "--help" || argument == "-h") {
        options->help = true;
    } else if (argument == "--version") {
        options->version = true;
    } else {
        return Refuse(message, "unknown option " + argument + " (see --help)");
    }
    return kExitDone;
}

// A table's entries are labels of their own, each named on its line: the names of one text have
// no place there.
int CheckTableOptions(const Options& options, std::string* message)
{
    // Without --table the only thing to check is that --length-suffix was not given on its own.
    if (!options.table) {
        return options.hasLengthSuffix ? Refuse(message, "--length-suffix goes with --table") : kExitDone;
    }
    if (options.decode) {
        return Refuse(message, "--table and --decode go apart (--decode reads a table back by itself)");
    }
    if (options.list) {
        return Refuse(message, "--table and --list go apart: each line of a table is an entry of its own");
    }
    if (options.hasLabel) {
        return Refuse(message, "--table takes no --label: each line names its own entry (NAME=TEXT)");
    }
    if (options.hasLength) {
        return Refuse(message, "--table takes no --length: --length-suffix SUFFIX names each entry's length");
    }
    // Given as "--length-suffix=", the suffix is empty and refused here; a bare "--length-suffix"
    // at the end has already failed in TakeValue.
    if (options.hasLengthSuffix && options.lengthSuffix.empty()) {
        return Refuse(message, "--length-suffix needs a suffix, such as _len");
    }
    return kExitDone;
}

}  // namespace

int ParseArguments(const std::vector<std::string>& args, Options* options, std::string* message)
{
    bool haveInput = false;
    bool optionsEnded = false;
    // Index 0 is the program name and is skipped.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string argument = args[i];
        // A lone "-" is not an option, so it is taken as the input path like any name; after "--"
        // every argument is taken that way, including a second "--".
        const bool isOption = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (!isOption) {
            // A second path is refused, naming both, rather than one replacing the other.
            if (haveInput) {
                return Refuse(message, "more than one input file: " + options->inputPath + " and " + argument);
            }
            options->inputPath = argument;
            haveInput = true;
            continue;
        }
        if (argument == "--") {
            optionsEnded = true;
            continue;
        }
        int status = kExitDone;
        bool matched = false;
        // Each name is tried against the current argument; the first that matches parses its value
        // and ends the search, and if none matches the argument must be a flag.
        for (const char* name :
             {"-o", "--label", "--length-suffix", "--length", "--zeros", "--align", "--syntax", "--from", "--to"}) {
            std::string value;
            if (!TakeValue(args, &i, name, &value, &matched)) {
                return Refuse(message, std::string("option ") + name + " needs a value");
            }
            if (matched) {
                status = ParseValueOption(options, name, value, message);
                break;
            }
        }
        if (!matched) {
            status = ParseFlag(options, argument, message);
        }
        if (status != kExitDone) {
            return status;
        }
    }
    if (CheckTableOptions(*options, message) != kExitDone) {
        return kExitTrouble;
    }
    if (options->decode && (options->hasLabel || options->hasFrom || options->force || options->compact ||
                            options->hasLength || options->hasZeros || options->hasAlign || options->list)) {
        return Refuse(message, "--decode takes none of --label, --length, --compact, --zeros, --align, --list, "
                               "--from and --force");
    }
    if (options->list && options->hasZeros) {
        return Refuse(message, "--list ends each string with one zero word and the list with one more: it takes "
                               "no --zeros");
    }
    // The label is checked against the final --syntax; on refusal options->label is set to
    // kDwPlaceholderLabel before returning.
    if (options->hasLabel && CheckName(options->syntax, "label", options->label, message) != kExitDone) {
        options->label = kDwPlaceholderLabel;
        return kExitTrouble;
    }
    if (options->hasLength) {
        if (CheckName(options->syntax, "length name", options->lengthName, message) != kExitDone) {
            return kExitTrouble;
        }
        if (options->lengthName == options->label) {
            return Refuse(message, "--length names the label itself: give the length a name of its own");
        }
    }

    // --to is refused only without --decode; --from with --decode was already refused by the check
    // above.
    if (options->hasTo && !options->decode) {
        return Refuse(message, "--to goes with --decode (--from names the encoding of a text to convert)");
    }
    return kExitDone;
}

DwOptions DwOptionsOf(const Options& options)
{
    // The has* markers and the command-line-only flags stay behind; each field here is copied
    // whether or not its option was given.
    DwOptions dw;
    dw.syntax = options.syntax;
    dw.label = options.label;
    dw.lengthName = options.lengthName;
    dw.compact = options.compact;
    dw.zeros = options.zeros;
    dw.align = options.align;
    return dw;
}

bool ParseSource(const std::string& name, Source* source)
{
    if (name == "bytes") {
        source->kind = SourceKind::Bytes;
        return true;
    }
    // Accepts cp followed by one to five digits not starting with zero: cp1252 becomes code page
    // 1252, while cp, cp0 and cp123456 are not taken as code pages.
    if (name.size() > 2 && name.size() <= 7 && name.compare(0, 2, "cp") == 0 &&
        name.find_first_not_of("0123456789", 2) == std::string::npos && name[2] != '0') {
        source->kind = SourceKind::CodePage;
        source->codePage = static_cast<unsigned>(std::stoul(name.substr(2)));
        return true;
    }
    // Other names go to ParseInputEncoding; "bytes" and code pages are tested first, so they never
    // reach it.
    if (ParseInputEncoding(name, &source->encoding)) {
        source->kind = SourceKind::Decoder;
        return true;
    }
    return false;
}
