// Lists (core/dw_writer.h) on any units: the input's first byte picks the syntax, compact and the
// length symbol; the data is UTF-16LE units, fed in blocks of the sizes the fuzzer gives. The
// list written in blocks must be the list written whole. Against a plain reading of the same units:
// a text with an empty line or a NUL is refused with that line's number, and any other gives, read
// back from the notation itself, each line's words and a zero, one more zero, the length of all
// of them, and never the zero that ends a string before another item on its word line.
#include <string>
#include <vector>

#include "core/dw_writer.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

struct Listed {
    bool written = true;
    std::string out;
    std::string error;
};

Listed WriteList(const std::u16string& units, const DwOptions& options, const std::vector<size_t>& blockSizes)
{
    DwWriter writer;
    StartDwWriter(&writer, options);
    Listed listed;
    size_t at = 0;
    for (size_t turn = 0; at < units.size(); ++turn) {
        const size_t size = blockSizes.empty() ? 0 : blockSizes[turn % blockSizes.size()];
        const size_t count = size == 0 || size > units.size() - at ? units.size() - at : size;
        if (!WriteDwListUnits(&writer, units.data() + at, count, &listed.out)) {
            return {false, listed.out, writer.error};
        }
        at += count;
    }
    FinishDwList(&writer, &listed.out);
    return listed;
}

// The lines as a reader splits them; the number of the first that is empty or holds a NUL, or 0.
std::vector<std::u16string> SplitLines(const std::u16string& units, size_t* badLine)
{
    std::vector<std::u16string> lines;
    std::u16string line;
    *badLine = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t unit = units[i];
        if (unit != u'\r' && unit != u'\n') {
            if (unit == 0 && *badLine == 0) {
                *badLine = lines.size() + 1;
            }
            line += unit;
            continue;
        }
        if (unit == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
            ++i;
        }
        if (line.empty() && *badLine == 0) {
            *badLine = lines.size() + 1;
        }
        lines.push_back(line);
        line.clear();
    }
    if (!line.empty()) {
        lines.push_back(line);
    }
    return lines;
}

// The words of one token: a number, a quoted character, or a compact string.
bool ReadToken(const std::string& token, std::u16string* words)
{
    const std::string utf16 = "__utf16__(\"";
    if (token.compare(0, utf16.size(), utf16) == 0 && token.size() >= utf16.size() + 2 &&
        token.compare(token.size() - 2, 2, "\")") == 0) {
        words->append(token.begin() + static_cast<long>(utf16.size()), token.end() - 2);
        return true;
    }
    if (token.size() >= 2 && (token[0] == '"' || token[0] == '\'') && token.back() == token[0]) {
        words->append(token.begin() + 1, token.end() - 1);
        return true;
    }
    if (token.empty() || token.size() > 5 || token.find_first_not_of("0123456789") != std::string::npos ||
        std::stoul(token) > 0xFFFF) {
        return false;
    }
    *words += static_cast<char16_t>(std::stoul(token));
    return true;
}

// A word line's items after its keyword, up to the comment, if any. The quoted forms hold no comma
// but the one character a quoted item may be.
bool ReadItems(const std::string& items, char comment, std::u16string* words, std::string* rest)
{
    size_t i = 0;
    while (i < items.size()) {
        size_t end = i;
        if (items[i] == '"' || items[i] == '\'') {
            end = items.find(items[i], i + 2) + 1;
        } else if (items.compare(i, 11, "__utf16__(\"") == 0) {
            // The string may begin with ")".
            end = items.find("\")", i + 11) + 2;
        } else {
            end = items.find_first_of(", ", i);
        }
        end = end == std::string::npos || end == 0 ? items.size() : end;
        if (!ReadToken(items.substr(i, end - i), words)) {
            return false;
        }
        if (end < items.size() && items[end] == ' ') {
            *rest = items.substr(end);
            return rest->size() > 2 && (*rest)[1] == comment;
        }
        i = end + 1;
    }
    return true;
}

// Reads the words back from the notation's word lines; "" when they are all as promised.
std::string CheckWords(const std::string& out, const DwOptions& options, const std::u16string& expected)
{
    const DwSyntaxShape& shape = ShapeOf(options.syntax);
    const std::string keywords[] = {shape.wordKeyword, DwWordKeyword(options.syntax, true)};
    std::u16string words;
    bool ended = false;
    size_t lineStart = 0;
    for (size_t end; (end = out.find("\r\n", lineStart)) != std::string::npos; lineStart = end + 2) {
        const std::string line = out.substr(lineStart, end - lineStart);
        const std::string& keyword = line.compare(0, keywords[0].size(), keywords[0]) == 0 ? keywords[0] : keywords[1];
        if (line.compare(0, keyword.size(), keyword) != 0) {
            continue;
        }
        if (ended) {
            return "a word line after the end of the list: " + line;
        }
        std::u16string lineWords;
        std::string rest;
        if (!ReadItems(line.substr(keyword.size()), shape.comment[0], &lineWords, &rest)) {
            return "a word line that does not read: " + line;
        }
        const size_t zero = lineWords.find(u'\0');
        if (zero != std::u16string::npos && zero + 1 != lineWords.size()) {
            return "a string's zero before another item on its line: " + line;
        }
        ended = !rest.empty();
        if (ended && (lineWords != std::u16string(1, u'\0') || rest != std::string(" ") + shape.comment + " end of list")) {
            return "a comment on another line than the lone zero's: " + line;
        }
        words += lineWords;
    }
    if (!ended) {
        return "no line ends the list";
    }
    if (words != expected) {
        return "the words are not the lines' words, each and the list ended by a zero";
    }
    if (!options.lengthName.empty()) {
        const std::string symbol = shape.lengthStart + options.lengthName + shape.lengthMiddle +
                                   std::to_string(expected.size()) + "\r\n";
        if (out.find(symbol) == std::string::npos) {
            return "no length symbol of " + std::to_string(expected.size());
        }
    }
    return "";
}

}  // namespace

std::string CheckDwList(const uint8_t* bytes, size_t size)
{
    const FuzzInput input = ReadFuzzInput(bytes, size);
    DwOptions options;
    options.syntax = static_cast<DwSyntax>(input.mode % 4);
    options.compact = input.mode / 4 % 2 == 1;
    options.lengthName = input.mode / 8 % 2 == 1 ? "n" : "";
    std::u16string units;
    for (size_t i = 0; i + 1 < input.data.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(input.data[i]) |
                                       static_cast<unsigned char>(input.data[i + 1]) << 8);
    }
    const Listed whole = WriteList(units, options, {});
    const Listed inBlocks = WriteList(units, options, input.blockSizes);
    if (whole.written != inBlocks.written || whole.error != inBlocks.error ||
        (whole.written && whole.out != inBlocks.out)) {
        return "in blocks: " + (inBlocks.written ? HexOf(inBlocks.out, 96) : inBlocks.error) + "\nwhole: " +
               (whole.written ? HexOf(whole.out, 96) : whole.error);
    }
    size_t badLine = 0;
    const std::vector<std::u16string> lines = SplitLines(units, &badLine);
    if (badLine != 0) {
        const std::string start = "line " + std::to_string(badLine) + " ";
        return !whole.written && whole.error.compare(0, start.size(), start) == 0
                   ? ""
                   : "line " + std::to_string(badLine) + " is empty or holds a NUL, but the writer gave " +
                         (whole.written ? "a list" : whole.error);
    }
    if (!whole.written) {
        return "refused a list of good lines: " + whole.error;
    }
    std::u16string expected;
    for (const std::u16string& line : lines) {
        expected += line + std::u16string(1, u'\0');
    }
    expected += std::u16string(1, u'\0');
    const std::string wrong = CheckWords(whole.out, options, expected);
    return wrong.empty() ? "" : wrong + "\n" + HexOf(whole.out, 512);
}
