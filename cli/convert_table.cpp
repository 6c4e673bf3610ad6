#include "cli/convert_table.h"

#include <cstdint>
#include <string>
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

constexpr uint32_t kNoEntry = UINT32_MAX;

// What the table has declared so far, name by name: its entries and their lengths, each name
// spelled as its line gives it in Table::names. MASM takes names in any letter case as the same
// by default, so there they are hashed and compared without case.
struct Declared {
    uint64_t line = 0;
    size_t at = 0;              // where the name is in Table::names
    uint32_t size = 0;
    uint32_t entry = kNoEntry;  // a length name's entry, as its place in Table::declared
};

// A place of the open-addressed hash of the names: a declared name's hash and its place in
// Table::declared plus one, or 0 where the place is free. Eight bytes, so that the places of a
// hundred thousand names take little fresh memory: first touching it costs more than the look-ups.
struct NameSlot {
    uint32_t hash = 0;
    uint32_t declared = 0;
};

struct Table {
    const Options* options = nullptr;
    std::string inputName;
    DwTableReader reader;
    DwOptions entryOptions;
    // Flat, so that a hundred thousand names cost no allocation each and one look-up touches
    // one place of memory when the name is new: about 60 bytes a name.
    std::string names;
    std::vector<Declared> declared;
    std::vector<NameSlot> slots;  // a power of two, at most half of them taken
    uint64_t entries = 0;
    bool inEntry = false;
    DwWriter writer;
    std::u16string text;      // an entry's units not yet written
    std::string out;
};

bool FoldsCase(const Table& table)
{
    return table.options->syntax == DwSyntax::Masm;
}

char Folded(char c, bool fold)
{
    return (fold && c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// FNV-1a over the name as the assembler tells names apart, finished with a mix of all its bits
// into the low ones that pick the place: names such as s1 to s100000 differ only in a few low
// bits, and FNV-1a alone leaves them in long runs of neighbouring places.
uint32_t HashName(const std::string& name, bool fold)
{
    uint64_t hash = 14695981039346656037ull;
    for (const char c : name) {
        hash = (hash ^ static_cast<unsigned char>(Folded(c, fold))) * 1099511628211ull;
    }
    hash = (hash ^ (hash >> 33)) * 0xff51afd7ed558ccdull;
    hash = (hash ^ (hash >> 33)) * 0xc4ceb9fe1a85ec53ull;
    return static_cast<uint32_t>(hash ^ (hash >> 33));
}

std::string NameOf(const Table& table, const Declared& declared)
{
    return table.names.substr(declared.at, declared.size);
}

bool IsSameName(const Table& table, const Declared& declared, const std::string& name)
{
    if (declared.size != name.size()) {
        return false;
    }
    const bool fold = FoldsCase(table);
    const char* spelled = table.names.data() + declared.at;
    for (size_t i = 0; i < name.size(); ++i) {
        if (Folded(spelled[i], fold) != Folded(name[i], fold)) {
            return false;
        }
    }
    return true;
}

// The first place at or after the hash's own that is free or holds the name.
size_t SlotOf(const Table& table, const std::string& name, uint32_t hash)
{
    const size_t mask = table.slots.size() - 1;
    size_t at = static_cast<size_t>(hash) & mask;
    for (;;) {
        const NameSlot& slot = table.slots[at];
        if (slot.declared == 0 ||
            (slot.hash == hash && IsSameName(table, table.declared[slot.declared - 1], name))) {
            return at;
        }
        at = (at + 1) & mask;
    }
}

// Twice the places, every name put again by the hash it keeps.
void GrowSlots(Table* table)
{
    std::vector<NameSlot> old(table->slots.empty() ? 512 : 2 * table->slots.size());
    old.swap(table->slots);
    const size_t mask = table->slots.size() - 1;
    for (const NameSlot& slot : old) {
        if (slot.declared != 0) {
            size_t at = static_cast<size_t>(slot.hash) & mask;
            while (table->slots[at].declared != 0) {
                at = (at + 1) & mask;
            }
            table->slots[at] = slot;
        }
    }
}

int RefuseLine(const Table& table, const Output& output, const std::string& what)
{
    return Refuse(output, table.inputName + ": line " + std::to_string(table.reader.line) + ": " + what);
}

std::string DescribeDeclared(const Table& table, const Declared& declared)
{
    const std::string name = NameOf(table, declared);
    const std::string what = declared.entry == kNoEntry
                                 ? "the entry " + name
                                 : name + ", the length of " + NameOf(table, table.declared[declared.entry]);
    return what + " on line " + std::to_string(declared.line);
}

// A name the assembler takes, declared nowhere else in the table; `entry` is a length name's entry.
int CheckName(Table* table, const std::string& name, uint32_t entry, const Output& output)
{
    const DwSyntax syntax = table->options->syntax;
    const char* what = entry == kNoEntry ? "name" : "length name";
    if (!IsUsableLabel(name, syntax)) {
        return RefuseLine(*table, output, std::string("invalid ") + what + " \"" + EscapeControls(name) + "\" for " +
                                              NameOfDwSyntax(syntax) + ": use " + DescribeLabelRules(syntax) +
                                              ", not a digit first, at most 247 characters, and not a name the "
                                              "assembler keeps for itself");
    }
    if (2 * (table->declared.size() + 1) > table->slots.size()) {
        GrowSlots(table);
    }
    const uint32_t hash = HashName(name, FoldsCase(*table));
    NameSlot& slot = table->slots[SlotOf(*table, name, hash)];
    if (slot.declared != 0) {
        return RefuseLine(*table, output, std::string("the ") + what + " " + name + " is taken: " +
                                              DescribeDeclared(*table, table->declared[slot.declared - 1]));
    }
    table->declared.push_back({table->reader.line, table->names.size(), static_cast<uint32_t>(name.size()), entry});
    table->names += name;
    slot = {hash, static_cast<uint32_t>(table->declared.size())};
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
    const std::string& name = table->reader.name;
    int status = CheckName(table, name, kNoEntry, *output);
    table->entryOptions.label = name;
    table->entryOptions.lengthName.clear();
    if (status == kExitDone && table->options->hasLengthSuffix) {
        table->entryOptions.lengthName.assign(name).append(table->options->lengthSuffix);
        const uint32_t entry = static_cast<uint32_t>(table->declared.size() - 1);
        status = CheckName(table, table->entryOptions.lengthName, entry, *output);
    }
    if (status != kExitDone) {
        return status;
    }
    StartDwTableEntry(&table->writer, table->entryOptions);
    table->inEntry = true;
    ++table->entries;
    return kExitDone;
}

// The entry's units read so far, as items through the entry's writer.
int WriteEntryText(Table* table, Output* output)
{
    if (table->text.empty()) {
        return kExitDone;
    }
    WriteDwEntryUnits(&table->writer, table->text.data(), table->text.size(), &table->out);
    table->text.clear();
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
