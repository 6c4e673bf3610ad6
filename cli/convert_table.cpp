#include "cli/convert_table.h"

#include <string>
#include <unordered_map>
#include <vector>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/text_source.h"
#include "core/dw_table.h"
#include "core/dw_writer.h"
#include "core/label_rules.h"
#include "core/utf16_dw.h"

namespace {

constexpr size_t kChunkSize = 1 << 18;

// What the table has declared so far, name by name: its entries and their lengths. MASM takes
// names in any letter case as the same by default, so there they are kept in lower case. Memory
// grows with the names, about 130 bytes each.
struct Declared {
    std::string name;   // as its line gives it
    std::string entry;  // the entry whose length it is, or empty for an entry's own name
    uint64_t line = 0;
};

struct Table {
    const Options* options = nullptr;
    std::string inputName;
    DwTableReader reader;
    DwOptions entryOptions;
    std::unordered_map<std::string, Declared> declared;
    uint64_t entries = 0;
    bool inEntry = false;
    DwWriter writer;
    int itemsOnLine = 0;
    std::u16string text;      // an entry's units not yet written
    std::vector<char> items;
    std::string out;
};

std::string KeyOf(const Table& table, const std::string& name)
{
    if (table.options->syntax != DwSyntax::Masm) {
        return name;
    }
    std::string lower = name;
    for (char& c : lower) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return lower;
}

int RefuseLine(const Table& table, const Output& output, const std::string& what)
{
    return Refuse(output, table.inputName + ": line " + std::to_string(table.reader.line) + ": " + what);
}

std::string DescribeDeclared(const Declared& declared)
{
    const std::string what =
        declared.entry.empty() ? "the entry " + declared.name : declared.name + ", the length of " + declared.entry;
    return what + " on line " + std::to_string(declared.line);
}

// A name the assembler takes, declared nowhere else in the table.
int CheckName(Table* table, const std::string& name, const std::string& entry, const Output& output)
{
    const DwSyntax syntax = table->options->syntax;
    const char* what = entry.empty() ? "name" : "length name";
    if (!IsUsableLabel(name, syntax)) {
        return RefuseLine(*table, output, std::string("invalid ") + what + " \"" + EscapeControls(name) + "\" for " +
                                              NameOfDwSyntax(syntax) + ": use " + DescribeLabelRules(syntax) +
                                              ", not a digit first, at most 247 characters, and not a name the "
                                              "assembler keeps for itself");
    }
    const auto found = table->declared.find(KeyOf(*table, name));
    if (found != table->declared.end()) {
        return RefuseLine(*table, output, std::string("the ") + what + " " + name + " is taken: " +
                                              DescribeDeclared(found->second));
    }
    table->declared[KeyOf(*table, name)] = {name, entry, table->reader.line};
    return kExitDone;
}

int WriteOut(Table* table, Output* output)
{
    const int status = WriteOutput(output, table->out.data(), table->out.size());
    table->out.clear();
    return status;
}

// Entries are small: their lines gather into pieces of a chunk's size before they go out.
int WriteOutWhenFull(Table* table, Output* output)
{
    return table->out.size() >= kChunkSize ? WriteOut(table, output) : kExitDone;
}

int BeginEntry(Table* table, Output* output)
{
    const std::string name = table->reader.name;
    int status = CheckName(table, name, "", *output);
    table->entryOptions.label = name;
    table->entryOptions.lengthName.clear();
    if (status == kExitDone && table->options->hasLengthSuffix) {
        table->entryOptions.lengthName = name + table->options->lengthSuffix;
        status = CheckName(table, table->entryOptions.lengthName, name, *output);
    }
    if (status != kExitDone) {
        return status;
    }
    StartDwTableEntry(&table->writer, table->entryOptions);
    table->inEntry = true;
    table->itemsOnLine = 0;
    ++table->entries;
    return kExitDone;
}

// The entry's units read so far, as items through the entry's writer.
int WriteEntryText(Table* table, Output* output)
{
    if (table->text.empty()) {
        return kExitDone;
    }
    const DwItemStyle style = table->writer.style;
    const size_t room = MeasureUtf16DwItems(table->text.data(), table->text.size(), table->itemsOnLine, style) +
                        kDwWriteSlack;
    if (table->items.size() < room) {
        table->items.resize(room);
    }
    char* items = table->items.data();
    const char* end = WriteUtf16DwItems(table->text.data(), table->text.size(), &table->itemsOnLine, items, style);
    table->text.clear();
    const size_t length = static_cast<size_t>(end - items);
    const size_t kept = TakeDwItems(&table->writer, items, length, &table->out);
    table->out.append(items, kept);
    return WriteOutWhenFull(table, output);
}

int EndEntry(Table* table, Output* output)
{
    FinishDwWriter(&table->writer, &table->out);
    table->inEntry = false;
    return WriteOutWhenFull(table, output);
}

int TakeStop(Table* table, DwTableStop stop, Output* output)
{
    int status = table->inEntry ? WriteEntryText(table, output) : kExitDone;
    if (status != kExitDone) {
        return status;
    }
    switch (stop) {
    case DwTableStop::Name: return BeginEntry(table, output);
    case DwTableStop::EntryEnd: return EndEntry(table, output);
    case DwTableStop::Refused: return Refuse(*output, table->inputName + ": " + table->reader.error);
    default: return kExitDone;
    }
}

// The units of one chunk, read line by line into entries.
int ReadUnits(Table* table, const std::u16string& units, Output* output)
{
    int status = kExitDone;
    size_t at = 0;
    while (status == kExitDone && at < units.size()) {
        size_t used = 0;
        const DwTableStop stop = ReadDwTable(&table->reader, units.data() + at, units.size() - at, &used, &table->text);
        at += used;
        status = TakeStop(table, stop, output);
    }
    return status;
}

int FinishTable(Table* table, TextSource* source, Output* output)
{
    std::string refusal;
    if (!FinishDecodedText(source, &refusal)) {
        return Refuse(*output, refusal);
    }
    int status = ReadUnits(table, source->units, output);
    if (status == kExitDone) {
        status = TakeStop(table, FinishDwTable(&table->reader), output);
    }
    if (status != kExitDone) {
        return status;
    }
    if (table->entries == 0 && !table->options->force) {
        return Refuse(*output, "no entry in the table " + table->inputName +
                                   ": every line is blank or a comment; --force writes the table anyway");
    }
    table->out += MakeDwTableEnd(table->options->syntax);
    return WriteOut(table, output);
}

int ReadOnto(Input* input, std::vector<char>* chunk, size_t* length, std::vector<char>* spare)
{
    size_t more = 0;
    const int status = ReadChunk(input, spare, &more);
    chunk->resize(*length);
    chunk->insert(chunk->end(), spare->begin(), spare->begin() + static_cast<ptrdiff_t>(more));
    *length += more;
    return status;
}

}  // namespace

int ConvertTableStream(const Options& options, Input* input, Output* output)
{
    TextSource source;
    std::string why;
    if (!StartTextSource(options.from, ItemStyleOfDwSyntax(options.syntax), &source, &why)) {
        return Report(kExitTrouble, "unknown encoding \"cp" + std::to_string(options.from.codePage) +
                                        "\" for --from: " + why);
    }
    Table table;
    table.options = &options;
    table.inputName = input->name;
    table.entryOptions = DwOptionsOf(options);
    std::vector<char> chunk(kChunkSize);
    std::vector<char> spare(kChunkSize);
    size_t length = 0;
    int status = ReadChunk(input, &chunk, &length);
    if (status == kExitDone) {
        status = OpenOutput(options.outputPath, output);
    }
    if (status == kExitDone) {
        HoldOutputToEnd(output);
        table.out = MakeDwTableStart(options.syntax);
    }
    while (status == kExitDone && length > 0) {
        bool ended = length < kChunkSize;
        if (!ended && NeedsMoreToDecide(source, chunk.data(), length)) {
            status = ReadOnto(input, &chunk, &length, &spare);
            ended = length < 2 * kChunkSize;
        }
        std::string refusal;
        if (status == kExitDone && !DecodeText(&source, chunk.data(), length, ended, &refusal)) {
            status = Refuse(*output, refusal);
        }
        if (status == kExitDone) {
            status = ReadUnits(&table, source.units, output);
        }
        chunk.resize(kChunkSize);
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
    }
    if (status == kExitDone) {
        status = FinishTable(&table, &source, output);
    }
    StopTextSource(&source);
    return status;
}
