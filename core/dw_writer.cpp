#include "core/dw_writer.h"

#include "core/utf16_dw.h"

namespace {

// The lines before the first word; the word line's keyword too where the item writers' items
// follow as they are.
void BeginWords(DwWriter* writer, std::string* out)
{
    const DwOptions& options = writer->options;
    if (writer->entry) {
        AppendDwEntryLead(options.syntax, options.label, options.align, false, out);
    } else {
        *out += MakeDwLabelLines(options.syntax, options.label, options.align);
    }
    if (!writer->compact) {
        *out += DwWordKeyword(options.syntax, false);
    }
    writer->begun = true;
}

// What goes out before a block of items that is not empty.
void LeadDwItems(DwWriter* writer, std::string* out)
{
    if (!writer->begun) {
        BeginWords(writer, out);
    } else {
        *out += writer->held;
    }
    writer->held.clear();
}

// Keeps the block's last separator, a comma or a line break (which ends in its keyword's space),
// back from the output; returns the bytes that go out.
size_t HoldDwSeparator(DwWriter* writer, const char* items, size_t length)
{
    const size_t separator = items[length - 1] == ',' ? 1 : DwLineBreakLength(writer->style);
    writer->held.assign(items + length - separator, separator);
    return length - separator;
}

bool IsLineEnd(char16_t unit)
{
    return unit == u'\r' || unit == u'\n';
}

bool RefuseLine(DwWriter* writer, const std::string& why)
{
    writer->error = "line " + std::to_string(writer->line) + " " + why;
    return false;
}

// A run of a string's units, none of them a line end; the string's first opens a word line.
void WriteStringUnits(DwWriter* writer, const char16_t* units, size_t count, std::string* out)
{
    if (writer->lineUnits == 0) {
        if (!writer->begun) {
            *out += MakeDwLabelLines(writer->options.syntax, writer->options.label, writer->options.align);
            writer->begun = true;
        }
        if (!writer->compact) {
            *out += DwWordKeyword(writer->options.syntax, false);
        }
        writer->itemsOnLine = 0;
    }
    // Room for the most the items can take (six bytes each, a line break's more every 24), grown
    // only when a longer run comes: measuring every line would cost as much as writing it.
    const size_t room = 6 * count + (DwLineBreakLength(writer->style) - 1) * (count / kDwItemsPerLine + 1) +
                        kDwWriteSlack;
    if (writer->items.size() < room) {
        writer->items.resize(room);
    }
    char* items = &writer->items[0];
    const size_t length =
        static_cast<size_t>(WriteUtf16DwItems(units, count, &writer->itemsOnLine, items, writer->style) - items);
    if (writer->compact) {
        CompactDwItems(&writer->compactor, items, length, out);
    } else {
        out->append(items, length);
    }
    writer->lineUnits += count;
    writer->words += count;
}

// The string's zero, after the separator of its last item.
void EndString(DwWriter* writer, std::string* out)
{
    if (writer->compact) {
        FinishCompactDwItems(&writer->compactor, 1, out);
    } else {
        *out += "0\r\n";
    }
    writer->words += 1;
    writer->lineUnits = 0;
}

// The items of a whole text are written in place after the lines that go before them, so that the
// notation is one piece however long the text.
void WritePlainText(DwWriter* writer, const std::u16string& units, std::string* out)
{
    LeadDwItems(writer, out);
    const size_t start = out->size();
    const size_t room = MeasureUtf16DwItems(units.data(), units.size(), 0, writer->style) + kDwWriteSlack;
    // The closing lines' room too: they add at most their names and a few short lines.
    out->reserve(start + room + writer->options.lengthName.size() + 256);
    out->resize(start + room);
    char* items = &(*out)[start];
    int itemsOnLine = 0;
    const size_t length =
        static_cast<size_t>(WriteUtf16DwItems(units.data(), units.size(), &itemsOnLine, items, writer->style) - items);
    out->resize(start + HoldDwSeparator(writer, items, length));
    if (!writer->options.lengthName.empty()) {
        writer->words = units.size();
    }
}

// Compact, the items are rewritten: they go through TakeDwItems as a stream's would.
void WriteCompactText(DwWriter* writer, const std::u16string& units, std::string* out)
{
    std::string items(MeasureUtf16DwItems(units.data(), units.size(), 0, writer->style) + kDwWriteSlack, '\0');
    int itemsOnLine = 0;
    const size_t length = static_cast<size_t>(
        WriteUtf16DwItems(units.data(), units.size(), &itemsOnLine, &items[0], writer->style) - items.data());
    TakeDwItems(writer, items.data(), length, out);
}

}  // namespace

void StartDwWriter(DwWriter* writer, const DwOptions& options)
{
    *writer = DwWriter();
    writer->options = options;
    writer->style = ItemStyleOfDwSyntax(options.syntax);
    writer->compact = options.compact && HasCompactForm(options.syntax);
    writer->compactor.syntax = options.syntax;
}

size_t TakeDwItems(DwWriter* writer, const char* items, size_t length, std::string* out)
{
    if (length == 0) {
        return 0;
    }
    if (!writer->options.lengthName.empty()) {
        writer->words += CountDwItems(items, length, writer->style);
    }
    LeadDwItems(writer, out);
    if (writer->compact) {
        CompactDwItems(&writer->compactor, items, length, out);
        return 0;
    }
    return HoldDwSeparator(writer, items, length);
}

// Room for the most the items can take (six bytes each, a line break's more every 24), not
// measured: for short entries measuring costs as much as writing. Each unit is one item, so the
// length symbol counts units.
void WriteDwEntryUnits(DwWriter* writer, const char16_t* units, size_t count, std::string* out)
{
    if (count == 0) {
        return;
    }
    const size_t room = 6 * count + (DwLineBreakLength(writer->style) - 1) * (count / kDwItemsPerLine + 1) +
                        kDwWriteSlack;
    if (writer->compact) {
        if (writer->items.size() < room) {
            writer->items.resize(room);
        }
        char* items = &writer->items[0];
        const char* end = WriteUtf16DwItems(units, count, &writer->itemsOnLine, items, writer->style);
        TakeDwItems(writer, items, static_cast<size_t>(end - items), out);
        return;
    }
    LeadDwItems(writer, out);
    const size_t start = out->size();
    out->resize(start + room);
    char* items = &(*out)[start];
    const char* end = WriteUtf16DwItems(units, count, &writer->itemsOnLine, items, writer->style);
    out->resize(start + HoldDwSeparator(writer, items, static_cast<size_t>(end - items)));
    if (!writer->options.lengthName.empty()) {
        writer->words += count;
    }
}

void FinishDwWriter(DwWriter* writer, std::string* out)
{
    const DwOptions& options = writer->options;
    if (options.zeros > 0) {
        LeadDwItems(writer, out);
    } else if (!writer->begun) {
        if (writer->entry) {
            AppendDwEntryLead(options.syntax, options.label, options.align, true, out);
        } else {
            *out += MakeDwLabelLines(options.syntax, options.label, options.align, true);
        }
    }
    if (writer->compact) {
        FinishCompactDwItems(&writer->compactor, options.zeros, out);
    } else if (options.zeros > 0) {
        *out += options.zeros == 2 ? "0,0\r\n" : "0\r\n";
    } else if (writer->begun) {
        // The separator held back after the last item goes no further.
        *out += "\r\n";
    }
    if (writer->entry) {
        AppendDwLengthLine(options.syntax, options.lengthName, writer->words, out);
    } else {
        *out += MakeDwClosingLines(options.syntax, options.lengthName, writer->words);
    }
}

// Every field as StartDwWriter leaves it, but the strings are cleared rather than made anew, so
// that a table's entries, one after another through one writer, reuse their room.
void StartDwTableEntry(DwWriter* writer, const DwOptions& options)
{
    writer->options = options;
    writer->style = ItemStyleOfDwSyntax(options.syntax);
    writer->compact = options.compact && HasCompactForm(options.syntax);
    writer->begun = false;
    writer->held.clear();
    writer->words = 0;
    writer->compactor.syntax = options.syntax;
    writer->compactor.run.clear();
    writer->compactor.lineWidth = 0;
    writer->entry = true;
    writer->line = 1;
    writer->lineUnits = 0;
    writer->afterCr = false;
    writer->itemsOnLine = 0;
    writer->items.clear();
    writer->error.clear();
}

bool WriteDwListUnits(DwWriter* writer, const char16_t* units, size_t count, std::string* out)
{
    size_t i = 0;
    while (i < count) {
        const char16_t unit = units[i];
        if (IsLineEnd(unit)) {
            const bool completesCrLf = writer->afterCr && unit == u'\n';
            writer->afterCr = unit == u'\r';
            ++i;
            if (completesCrLf) {
                continue;
            }
            if (writer->lineUnits == 0) {
                return RefuseLine(writer, "is empty: an empty string would end the list there");
            }
            EndString(writer, out);
            ++writer->line;
            continue;
        }
        writer->afterCr = false;
        size_t end = i;
        while (end < count && units[end] != 0 && !IsLineEnd(units[end])) {
            ++end;
        }
        if (end > i) {
            WriteStringUnits(writer, units + i, end - i, out);
            i = end;
        } else {
            return RefuseLine(writer, "holds a NUL character, which would end its string there");
        }
    }
    return true;
}

void FinishDwList(DwWriter* writer, std::string* out)
{
    const DwOptions& options = writer->options;
    if (writer->lineUnits > 0) {
        EndString(writer, out);
    }
    if (!writer->begun) {
        *out += MakeDwLabelLines(options.syntax, options.label, options.align);
        writer->begun = true;
    }
    *out += MakeDwListEndLine(options.syntax);
    writer->words += 1;
    *out += MakeDwClosingLines(options.syntax, options.lengthName, writer->words);
}

std::string ConvertUtf16ToDwNotation(const std::u16string& units, const DwOptions& options)
{
    DwWriter writer;
    StartDwWriter(&writer, options);
    std::string out;
    if (!units.empty()) {
        if (writer.compact) {
            WriteCompactText(&writer, units, &out);
        } else {
            WritePlainText(&writer, units, &out);
        }
    }
    FinishDwWriter(&writer, &out);
    return out;
}

std::string ConvertUtf16ToDwNotation(const std::u16string& units, DwSyntax syntax)
{
    DwOptions options;
    options.syntax = syntax;
    return ConvertUtf16ToDwNotation(units, options);
}
