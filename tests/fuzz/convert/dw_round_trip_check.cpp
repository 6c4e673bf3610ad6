// Texts, lists and tables written as notation (core/dw_writer.h) and read back (core/dw_decode.h):
// the input's first byte picks the form, the syntax, compact and the length symbol, the data's
// first byte the closing zeros and the alignment. For a text or a list the rest of the data is
// UTF-16LE units; for a table it is entries, each a byte that makes its name, a byte that counts
// its units and those units. What the decoder gives back, fed in blocks of the sizes the fuzzer
// gives, must be the words written: one text's units (without its length symbol, less the zeros
// at its end that stand where closing zeros would), a list's lines, each followed by CR LF, or a
// table's NAME=TEXT lines whose TEXT the table reader takes back to the entry's units.
#include <string>
#include <vector>

#include "core/dw_decode.h"
#include "core/dw_table.h"
#include "core/dw_writer.h"
#include "core/label_rules.h"
#include "core/utf16_dw.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const int kAlignments[] = {1, 2, 4, 8, 16};

const char* const kLengthSuffixes[] = {"_len", "Size"};

struct Choice {
    bool list;
    bool table;
    DwOptions options;
};

Choice ChoiceOf(unsigned mode, unsigned shape)
{
    Choice choice;
    choice.list = (mode & 1) != 0;
    choice.table = !choice.list && (mode & 32) != 0;
    choice.options.syntax = static_cast<DwSyntax>((mode >> 1) % 4);
    choice.options.compact = (mode & 8) != 0;
    // For a table, the suffix that makes each entry's length symbol from its name.
    choice.options.lengthName = (mode & 16) == 0 ? "" : choice.table ? kLengthSuffixes[mode >> 6 & 1] : "n";
    choice.options.zeros = choice.list ? 2 : static_cast<int>(shape % 3);
    choice.options.align = kAlignments[shape / 3 % 5];
    choice.options.label = "m";
    return choice;
}

std::u16string UnitsOf(const std::string& data)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                       static_cast<unsigned char>(data[i + 1]) << 8);
    }
    return units;
}

std::string Utf16LeBytes(const std::u16string& units)
{
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// One text's words as they come back: without a length symbol the zeros among the last two words
// are taken as the closing zeros.
std::u16string TextComingBack(const std::u16string& units, const DwOptions& options)
{
    if (!options.lengthName.empty()) {
        return units;
    }
    std::u16string words = units + std::u16string(static_cast<size_t>(options.zeros), u'\0');
    for (int closing = 0; closing < 2 && !words.empty() && words.back() == 0; ++closing) {
        words.pop_back();
    }
    return words;
}

// The list's lines, each followed by CR LF; false when the writer refuses them (an empty line, a NUL).
bool ListComingBack(const std::u16string& units, std::u16string* lines)
{
    std::u16string line;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0) {
            return false;
        }
        if (units[i] != u'\r' && units[i] != u'\n') {
            line += units[i];
            continue;
        }
        if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
            ++i;
        }
        if (line.empty()) {
            return false;
        }
        *lines += line + u"\r\n";
        line.clear();
    }
    if (!line.empty()) {
        *lines += line + u"\r\n";
    }
    return true;
}

bool WriteList(const std::u16string& units, const DwOptions& options, std::string* notation)
{
    DwWriter writer;
    StartDwWriter(&writer, options);
    if (!WriteDwListUnits(&writer, units.data(), units.size(), notation)) {
        return false;
    }
    FinishDwList(&writer, notation);
    return true;
}

struct Entry {
    std::string name;
    std::u16string units;
};

// The characters a name of the syntax may start with and go on with.
std::string FirstNameCharacters(DwSyntax syntax)
{
    const std::string common = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_";
    switch (syntax) {
    case DwSyntax::Masm: return common + "@$?";
    case DwSyntax::Nasm: return common + "?";
    case DwSyntax::Fasm: return common + "@?";
    case DwSyntax::Gas: return common;
    }
    return common;
}

std::string NextNameCharacters(DwSyntax syntax)
{
    const std::string more = FirstNameCharacters(syntax) + "0123456789";
    switch (syntax) {
    case DwSyntax::Masm: return more;
    case DwSyntax::Nasm: return more + "$@#~.";
    case DwSyntax::Fasm:
    case DwSyntax::Gas: return more + "$.";
    }
    return more;
}

// One to four characters the byte picks, then "e" and the entry's number: the number after the
// last e or E tells every name apart, in any letter case, and a length symbol (the name and a
// suffix ending in a letter) from every name.
std::string NameOf(unsigned byte, size_t number, DwSyntax syntax)
{
    const std::string first = FirstNameCharacters(syntax);
    const std::string next = NextNameCharacters(syntax);
    std::string name(1, first[byte % first.size()]);
    unsigned pick = byte;
    for (unsigned more = byte >> 6; more > 0; --more) {
        pick = pick * 37 + 11;
        name += next[pick % next.size()];
    }
    name += "e" + std::to_string(number);
    return IsUsableLabel(name, syntax) ? name : "t" + name;
}

std::vector<Entry> EntriesOf(const std::string& data, DwSyntax syntax)
{
    std::vector<Entry> entries;
    for (size_t at = 0; at < data.size();) {
        Entry entry;
        entry.name = NameOf(static_cast<unsigned char>(data[at]), entries.size(), syntax);
        const size_t count = at + 1 < data.size() ? static_cast<unsigned char>(data[at + 1]) : 0;
        at += 2;
        const size_t end = at + 2 * count < data.size() ? at + 2 * count : data.size();
        entry.units = at < end ? UnitsOf(data.substr(at, end - at)) : u"";
        at = end;
        entries.push_back(entry);
    }
    return entries;
}

// The entry's units as items through its writer, in pieces of the block sizes, as --table hands
// over whatever its reader has read of the text.
void WriteEntryUnits(DwWriter* writer, const std::u16string& units, const std::vector<size_t>& sizes,
                     std::string* notation)
{
    int itemsOnLine = 0;
    std::vector<char> items;
    for (size_t at = 0, turn = 0; at < units.size(); ++turn) {
        const size_t size = sizes[turn % sizes.size()];
        const size_t count = size == 0 || size > units.size() - at ? units.size() - at : size;
        const char16_t* piece = units.data() + at;
        items.resize(MeasureUtf16DwItems(piece, count, itemsOnLine, writer->style) + kDwWriteSlack);
        const char* end = WriteUtf16DwItems(piece, count, &itemsOnLine, items.data(), writer->style);
        const size_t length = static_cast<size_t>(end - items.data());
        const size_t kept = TakeDwItems(writer, items.data(), length, notation);
        notation->append(items.data(), kept);
        at += count;
    }
}

std::string WriteTable(const std::vector<Entry>& entries, const DwOptions& options, const std::vector<size_t>& sizes)
{
    std::string notation = MakeDwTableStart(options.syntax);
    for (const Entry& entry : entries) {
        DwOptions entryOptions = options;
        entryOptions.label = entry.name;
        entryOptions.lengthName = options.lengthName.empty() ? "" : entry.name + options.lengthName;
        DwWriter writer;
        StartDwTableEntry(&writer, entryOptions);
        WriteEntryUnits(&writer, entry.units, sizes, &notation);
        FinishDwWriter(&writer, &notation);
    }
    return notation + MakeDwTableEnd(options.syntax);
}

std::u16string UnitsOfAscii(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

// The decoded lines against the entries: each NAME=TEXT, TEXT escaped as the table writes it and
// read back by the table's line reader to the units the entry's words come back as.
std::string CheckTableLines(const std::u16string& decoded, const std::vector<Entry>& entries, const DwOptions& options)
{
    size_t at = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const size_t end = decoded.find(u"\r\n", at);
        if (end == std::u16string::npos) {
            return "entry " + std::to_string(i) + " (" + entries[i].name + ") has no line";
        }
        const std::u16string line = decoded.substr(at, end - at);
        at = end + 2;
        const std::u16string units = TextComingBack(entries[i].units, options);
        std::u16string escaped = UnitsOfAscii(entries[i].name + "=");
        AppendDwTableEscaped(units.data(), units.size(), &escaped);
        bool isEntry = false;
        std::string name;
        std::u16string text;
        std::string error;
        if (!ParseDwTableLine(line, i + 1, &isEntry, &name, &text, &error) || !isEntry) {
            return "line " + std::to_string(i + 1) + " not read back: " + error;
        }
        if (name != entries[i].name || text != units || line != escaped) {
            return "line " + std::to_string(i + 1) + " is " + HexOf(Utf16LeBytes(line), 128) + "(name " + name +
                   ") instead of " + HexOf(Utf16LeBytes(escaped), 128);
        }
    }
    return at == decoded.size() ? "" : "more lines than entries";
}

struct Decoded {
    bool accepted = true;
    std::string out;
    std::string error;
    DwForm form = DwForm::Unknown;
};

Decoded DecodeInBlocks(const std::string& notation, const std::vector<size_t>& sizes)
{
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, WordEncoding::Utf16Le);
    Decoded decoded;
    for (const std::string& block : SplitIntoBlocks(notation, sizes)) {
        if (!DecodeDwChunk(&decoder, block.data(), block.size(), &decoded.out)) {
            decoded.accepted = false;
            break;
        }
    }
    decoded.accepted = decoded.accepted && FinishDwDecoder(&decoder, &decoded.out);
    decoded.error = decoder.error;
    decoded.form = decoder.form;
    return decoded;
}

std::string CheckTable(const FuzzInput& input, const DwOptions& options)
{
    const std::vector<Entry> entries = EntriesOf(input.data.empty() ? input.data : input.data.substr(1), options.syntax);
    if (entries.empty()) {
        return "";
    }
    const std::string notation = WriteTable(entries, options, input.blockSizes);
    const Decoded decoded = DecodeInBlocks(notation, input.blockSizes);
    if (!decoded.accepted) {
        return "refused: " + decoded.error + "\nnotation:\n" + notation.substr(0, 2000);
    }
    // One entry that declares no word has no word line to carry its name: its lines are those
    // of one text without words, labelled with the entry's name, and it reads back as that.
    const bool bare = entries.size() == 1 && entries[0].units.empty() && options.zeros == 0;
    std::string wrong;
    if (bare) {
        wrong = decoded.form == DwForm::Text && decoded.out.empty() ? "" : "not read as one text without words";
    } else {
        wrong = decoded.form == DwForm::Table ? CheckTableLines(UnitsOf(decoded.out), entries, options)
                                              : "not read as a table";
    }
    if (!wrong.empty()) {
        return wrong + " (form " + std::to_string(static_cast<int>(decoded.form)) + ")\ndecoded " +
               HexOf(decoded.out, 256) + "\nnotation:\n" + notation.substr(0, 2000);
    }
    return "";
}

}  // namespace

std::string CheckDwRoundTrip(const uint8_t* bytes, size_t size)
{
    const FuzzInput input = ReadFuzzInput(bytes, size);
    const unsigned shape = input.data.empty() ? 0 : static_cast<unsigned char>(input.data[0]);
    const Choice choice = ChoiceOf(input.mode, shape);
    const std::u16string units = UnitsOf(input.data.empty() ? input.data : input.data.substr(1));
    if (choice.table) {
        return CheckTable(input, choice.options);
    }
    std::string notation;
    std::u16string expected;
    if (choice.list) {
        if (!ListComingBack(units, &expected) || !WriteList(units, choice.options, &notation)) {
            return "";
        }
    } else {
        notation = ConvertUtf16ToDwNotation(units, choice.options);
        expected = TextComingBack(units, choice.options);
    }
    const Decoded decoded = DecodeInBlocks(notation, input.blockSizes);
    const DwForm form = choice.list ? DwForm::List : DwForm::Text;
    if (!decoded.accepted) {
        return "refused: " + decoded.error + "\nnotation:\n" + notation.substr(0, 2000);
    }
    if (decoded.out != Utf16LeBytes(expected) || decoded.form != form) {
        return "decoded " + HexOf(decoded.out, 128) + "(form " + std::to_string(static_cast<int>(decoded.form)) +
               ") instead of " + HexOf(Utf16LeBytes(expected), 128) + "\nnotation:\n" + notation.substr(0, 2000);
    }
    return "";
}
