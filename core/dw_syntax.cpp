#include "core/dw_syntax.h"

#include <algorithm>
#include <cstring>


namespace {

constexpr size_t kCompactWidth = 78;  // of a compact word line, its keyword included
constexpr size_t kLongestRun = 56;    // characters in one string

void AppendCompactToken(DwCompactor* compactor, const std::string& token, std::string* out)
{
    const char* keyword = DwWordKeyword(compactor->syntax, true);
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
    for (size_t at = 0; at < compactor->run.size(); at += kLongestRun) {
        const DwSyntaxShape& shape = ShapeOf(compactor->syntax);
        AppendCompactToken(compactor, shape.compactOpen + compactor->run.substr(at, kLongestRun) + shape.compactClose,
                           out);
    }
    compactor->run.clear();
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
    const DwSyntaxShape& shape = ShapeOf(syntax);
    const std::string alignLine = shape.alignStart + std::to_string(align) + shape.alignEnd + "\r\n";
    return alignLine + name + (bare ? std::string(shape.bareLabelEnd) + "\r\n" : shape.entryNameEnd);
}

std::string MakeDwTableEnd(DwSyntax syntax)
{
    return std::string(ShapeOf(syntax).codeLine) + "\r\n";
}

std::string MakeDwLengthLine(DwSyntax syntax, const std::string& lengthName, uint64_t words)
{
    const DwSyntaxShape& shape = ShapeOf(syntax);
    if (lengthName.empty()) {
        return "";
    }
    return shape.lengthStart + lengthName + shape.lengthMiddle + std::to_string(words) + "\r\n";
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
            i += 5;
        } else {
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
    for (int i = 0; i < zeros; ++i) {
        AppendCompactToken(compactor, "0", out);
    }
    if (compactor->lineWidth > 0) {
        *out += "\r\n";
    }
    compactor->lineWidth = 0;
}
