/*
 * Builds each syntax's header, table, length and closing lines from its row of the syntax table,
 * and rewrites MASM-style word lines into compact form. The compactor carries two things across
 * calls to CompactDwItems: a pending run of quoted characters and the width of the open line. That
 * lets items arrive a chunk at a time. FinishCompactDwItems must come last, to write what is held,
 * the zeros and the final line end.
 */
#include "core/dw_syntax.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr size_t kCompactWidth = 78;  // of a compact word line, its keyword included
constexpr size_t kLongestRun = 56;    // characters in one string

void AppendCompactToken(DwCompactor* compactor, const std::string& token, std::string* out)
{
    const char* keyword = DwWordKeyword(compactor->syntax, true);
    // A token that would pass 78 columns, counting its comma, opens a new line. A line that holds
    // nothing yet takes any token, however long.
    if (compactor->lineWidth > 0 && compactor->lineWidth + 1 + token.size() > kCompactWidth) {
        *out += "\r\n";
        compactor->lineWidth = 0;
    }
    if (compactor->lineWidth == 0) {
        *out += keyword;
        compactor->lineWidth = std::strlen(keyword);
    } else {
        *out += ',';
        compactor->lineWidth += 1;
    }
    *out += token;
    compactor->lineWidth += token.size();
}

void FlushRun(DwCompactor* compactor, std::string* out)
{
    // A run is written as strings of at most 56 characters, each a token of its own; an empty run
    // writes nothing.
    for (size_t at = 0; at < compactor->run.size(); at += kLongestRun) {
        const DwSyntaxShape& shape = ShapeOf(compactor->syntax);
        AppendCompactToken(compactor, shape.compactOpen + compactor->run.substr(at, kLongestRun) + shape.compactClose,
                           out);
    }
    compactor->run.clear();
}

// A count in decimal, without the temporary string std::to_string makes.
void AppendDecimal(uint64_t value, std::string* out)
{
    // Twenty digits hold the largest uint64_t value.
    char digits[20];
    char* start = digits + sizeof digits;
    do {
        *--start = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    out->append(start, static_cast<size_t>(digits + sizeof digits - start));
}

}  // namespace

bool ParseDwSyntax(const std::string& name, DwSyntax* syntax)
{
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        if (name == shape.name) {
            *syntax = static_cast<DwSyntax>(&shape - kDwSyntaxShapes);
            return true;
        }
    }
    return false;
}

const char* NameOfDwSyntax(DwSyntax syntax)
{
    return ShapeOf(syntax).name;
}

bool HasCompactForm(DwSyntax syntax)
{
    return ShapeOf(syntax).compactKeyword != nullptr;
}

std::string MakeDwLabelLines(DwSyntax syntax, const std::string& label, int align, bool bare)
{
    const DwSyntaxShape& shape = ShapeOf(syntax);
    return std::string(shape.dataLine) + "\r\n" + shape.alignStart + std::to_string(align) + shape.alignEnd + "\r\n" +
           label + (bare ? shape.bareLabelEnd : shape.labelEnd) + "\r\n";
}

bool BeginsAsDwNotation(const char16_t* text, size_t length, std::string* line)
{
    // The first row whose data line the text begins with wins. Each UTF-16 unit is compared with
    // one byte of that line.
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        const std::string first = shape.dataLine;
        if (length >= first.size() && std::equal(first.begin(), first.end(), text)) {
            if (line != nullptr) {
                *line = first;
            }
            return true;
        }
    }
    return false;
}

DwItemStyle ItemStyleOfDwSyntax(DwSyntax syntax)
{
    return ShapeOf(syntax).itemStyle;
}

const char* DwWordKeyword(DwSyntax syntax, bool compact)
{
    const DwSyntaxShape& shape = ShapeOf(syntax);
    // A syntax without a compact keyword falls back on its plain one, even when compact is asked
    // for.
    return compact && shape.compactKeyword != nullptr ? shape.compactKeyword : shape.wordKeyword;
}

std::string MakeDwClosingLines(DwSyntax syntax, const std::string& lengthName, uint64_t words)
{
    return MakeDwLengthLine(syntax, lengthName, words) + MakeDwTableEnd(syntax);
}

std::string MakeDwTableStart(DwSyntax syntax)
{
    return std::string(ShapeOf(syntax).dataLine) + "\r\n";
}

std::string MakeDwEntryLead(DwSyntax syntax, const std::string& name, int align, bool bare)
{
    std::string lead;
    AppendDwEntryLead(syntax, name, align, bare, &lead);
    return lead;
}

void AppendDwEntryLead(DwSyntax syntax, const std::string& name, int align, bool bare, std::string* out)
{
    const DwSyntaxShape& shape = ShapeOf(syntax);
    out->append(shape.alignStart);
    AppendDecimal(static_cast<uint64_t>(align), out);
    out->append(shape.alignEnd);
    out->append("\r\n");
    out->append(name);
    // A bare name ends its own line. Otherwise the entry's first word line goes on after
    // entryNameEnd.
    if (bare) {
        out->append(shape.bareLabelEnd);
        out->append("\r\n");
    } else {
        out->append(shape.entryNameEnd);
    }
}

std::string MakeDwTableEnd(DwSyntax syntax)
{
    return std::string(ShapeOf(syntax).codeLine) + "\r\n";
}

std::string MakeDwLengthLine(DwSyntax syntax, const std::string& lengthName, uint64_t words)
{
    std::string line;
    AppendDwLengthLine(syntax, lengthName, words, &line);
    return line;
}

void AppendDwLengthLine(DwSyntax syntax, const std::string& lengthName, uint64_t words, std::string* out)
{
    // An empty name appends nothing, so MakeDwClosingLines then gives just the way back to code.
    if (lengthName.empty()) {
        return;
    }
    const DwSyntaxShape& shape = ShapeOf(syntax);
    out->append(shape.lengthStart);
    out->append(lengthName);
    out->append(shape.lengthMiddle);
    AppendDecimal(words, out);
    out->append("\r\n");
}

std::string MakeDwListEndLine(DwSyntax syntax)
{
    const DwSyntaxShape& shape = ShapeOf(syntax);
    return std::string(shape.wordKeyword) + "0 " + shape.comment + " end of list\r\n";
}

// A quoted item may hold a comma, so items are walked rather than their separators counted.
uint64_t CountDwItems(const char* items, size_t length, DwItemStyle style)
{
    const char quote = DwQuote(style);
    const size_t lineBreak = DwLineBreakLength(style);
    uint64_t count = 0;
    size_t i = 0;
    while (i < length) {
        // A quoted item is quote, character, quote; a numeric one runs to its comma or to the CR
        // of a line break. Example in MASM style: "A",13 then CR LF and dw "B", counts 3, stepping
        // over the 5-byte line break after 13.
        if (items[i] == quote) {
            i += 3;
        } else {
            while (i < length && items[i] != ',' && items[i] != '\r') {
                ++i;
            }
        }
        ++count;
        i += i < length && items[i] == '\r' ? lineBreak : 1;
    }
    return count;
}

void CompactDwItems(DwCompactor* compactor, const char* items, size_t length, std::string* out)
{
    size_t i = 0;
    while (i < length) {
        const char c = items[i];
        if (c == '"') {
            // A full string goes out at once, so that memory stays bounded however long the run.
            compactor->run += items[i + 1];
            if (compactor->run.size() == kLongestRun) {
                FlushRun(compactor, out);
            }
            i += 3;
        } else if (c == ',') {
            ++i;
        } else if (c == '\r') {
            // This steps over a MASM line break (CR LF and "dw "), whatever syntax the compactor
            // writes.
            i += 5;
        } else {
            // A numeric item flushes the run first, so the characters before it keep their place.
            const size_t start = i;
            while (i < length && items[i] >= '0' && items[i] <= '9') {
                ++i;
            }
            FlushRun(compactor, out);
            AppendCompactToken(compactor, std::string(items + start, i - start), out);
        }
    }
}

void FinishCompactDwItems(DwCompactor* compactor, int zeros, std::string* out)
{
    FlushRun(compactor, out);
    // Zero words follow the same width rule as any token. The width is reset afterwards so the
    // compactor can begin a new text.
    for (int i = 0; i < zeros; ++i) {
        AppendCompactToken(compactor, "0", out);
    }
    if (compactor->lineWidth > 0) {
        *out += "\r\n";
    }
    compactor->lineWidth = 0;
}
