// A string table's lines on any units (core/dw_table.h): read in blocks of any sizes they give
// what they give read whole; every entry's text written back with its escapes reads back to the
// same units; and any units at all, escaped, read back to themselves on one line.
#include <string>
#include <vector>

#include "core/dw_table.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Entries are kept as parallel names and texts, one of each per entry.
struct Read {
    std::vector<std::string> names;
    std::vector<std::u16string> texts;
    std::string error;  // empty when every line was taken
    // The reader's line counter at the end; SameReading leaves it out, and it serves only to check
    // the line a refusal names.
    uint64_t lines = 0;
};

bool SameReading(const Read& a, const Read& b)
{
    return a.names == b.names && a.texts == b.texts && a.error == b.error;
}

std::string Describe(const Read& read)
{
    return std::to_string(read.names.size()) + " entries, " +
           (read.error.empty() ? std::string("taken") : "refused: " + read.error);
}

// The data as UTF-16 LE units (odd modes) or as bytes each one unit (even modes, which keep to the
// characters a table is mostly made of).
std::u16string UnitsOf(const FuzzInput& input, const std::string& data)
{
    std::u16string units;
    // Odd modes pair bytes little-endian and drop a last odd byte: 41 00 gives 0x0041.
    if (input.mode % 2 == 1) {
        for (size_t i = 0; i + 1 < data.size(); i += 2) {
            units += static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                           static_cast<unsigned char>(data[i + 1]) << 8);
        }
    } else {
        for (char byte : data) {
            units += static_cast<char16_t>(static_cast<unsigned char>(byte));
        }
    }
    return units;
}

// Block sizes are used in turn and repeat; a size of 0, or one reaching past the end, takes the
// rest. With sizes {3, 0}, the first block is 3 units and the second all that is left. Reading
// stops at the first refusal, and FinishDwTable is called only when there was none.
Read ReadInBlocks(const std::u16string& units, const std::vector<size_t>& sizes)
{
    Read read;
    DwTableReader reader;
    std::u16string text;
    size_t at = 0;
    for (size_t turn = 0; at < units.size() && read.error.empty(); ++turn) {
        const size_t size = sizes[turn % sizes.size()];
        const size_t end = size == 0 || size > units.size() - at ? units.size() : at + size;
        while (at < end && read.error.empty()) {
            size_t used = 0;
            // ReadDwTable reports in used how many units it took, and the inner loop calls it
            // again until the block is spent.
            const DwTableStop stop = ReadDwTable(&reader, units.data() + at, end - at, &used, &text);
            at += used;
            // The new entry is opened before the text is added, so text returned by the same call
            // goes to the new entry; text before any name is dropped.
            if (stop == DwTableStop::Name) {
                read.names.push_back(reader.name);
                read.texts.emplace_back();
            }
            if (!read.texts.empty()) {
                read.texts.back() += text;
            }
            // Emptied after each call so that no text is added to an entry twice.
            text.clear();
            if (stop == DwTableStop::Refused) {
                read.error = reader.error;
            }
        }
    }
    if (read.error.empty() && FinishDwTable(&reader) == DwTableStop::Refused) {
        read.error = reader.error;
    }
    read.lines = reader.line;
    return read;
}

std::string CheckEntries(const Read& read)
{
    for (size_t i = 0; i < read.names.size(); ++i) {
        const std::string& name = read.names[i];
        if (name.size() > kLongestDwTableName || name.find_first_of("=\t\r\n") != std::string::npos) {
            return "the name " + HexOf(name) + " holds its own end";
        }
        for (char c : name) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                return "the name " + HexOf(name) + " is not ASCII";
            }
        }
        std::u16string escaped;
        AppendDwTableEscaped(read.texts[i].data(), read.texts[i].size(), &escaped);
        bool isEntry = false;
        std::string again;
        std::u16string text;
        std::string error;
        if (!ParseDwTableLine(u"N=" + escaped, 1, &isEntry, &again, &text, &error) || !isEntry || again != "N" ||
            text != read.texts[i]) {
            return "the text of entry " + std::to_string(i) + " does not read back from its escapes: " + error;
        }
    }
    return "";
}

// Any units, escaped, make one line that gives them back, whatever follows it.
std::string CheckRoundTrip(const std::u16string& units)
{
    // The line starts with the five units "Name\t", so the control scan from index 5 sees only the
    // escaped output.
    std::u16string line = u"Name\t";
    AppendDwTableEscaped(units.data(), units.size(), &line);
    // The CR LF, the comment line and the empty entry "Next=" check that the escaped text ends
    // with its line and that reading carries on: exactly two entries, the second empty.
    const Read read = ReadInBlocks(line + u"\r\n# after\nNext=", {0});
    if (!read.error.empty() || read.names.size() != 2 || read.texts[0] != units || !read.texts[1].empty()) {
        return "escaped units do not read back: " + Describe(read);
    }
    for (size_t i = 5; i < line.size(); ++i) {
        const char16_t unit = line[i];
        if (unit < 0x20 || unit == 0x7F) {
            return "an escaped text holds the control " + std::to_string(unit);
        }
    }
    return "";
}

}  // namespace

// Reading in the fuzzed block sizes must match reading whole; a refusal must name the line the
// reader stopped on; then entries and escaping are checked, and each failure comes back with the
// input in hex.
std::string CheckTableLines(const uint8_t* bytes, size_t size)
{
    const FuzzInput input = ReadFuzzInput(bytes, size);
    const std::u16string units = UnitsOf(input, input.data);
    const Read whole = ReadInBlocks(units, {0});
    const Read inBlocks = ReadInBlocks(units, input.blockSizes);
    if (!SameReading(whole, inBlocks)) {
        return "read in blocks: " + Describe(inBlocks) + "; whole: " + Describe(whole) + "; input " +
               HexOf(input.data);
    }
    if (!whole.error.empty() && whole.error.compare(0, 5, "line ") != 0) {
        return "a refusal names no line: " + whole.error;
    }
    if (!whole.error.empty() && whole.error.compare(5, std::to_string(whole.lines).size() + 1,
                                                     std::to_string(whole.lines) + ":") != 0) {
        return "a refusal names another line than the one read: " + whole.error + " (line " +
               std::to_string(whole.lines) + ")";
    }
    std::string failure = CheckEntries(whole);
    if (failure.empty()) {
        failure = CheckRoundTrip(units);
    }
    return failure.empty() ? "" : failure + "; input " + HexOf(input.data);
}
