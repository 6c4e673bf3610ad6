/*
 * Renders DW word items for four assembler syntaxes: the label lines before the data, the optional
 * length constant and return to code after it, an item count, a rewrite into GAS .short lines, and
 * a compact form that merges quoted items into strings. The routines walk the item text by fixed
 * widths, where each quoted item is three characters and each line break five. One DwCompactor
 * carries its pending run and line width across chunked CompactDwItems calls, and
 * FinishCompactDwItems must close it.
 */
#include "convert/dw_syntax.h"

#include <cstring>

namespace {

constexpr size_t kCompactWidth = 78;  // of a compact word line, its keyword included
constexpr size_t kLongestRun = 56;    // characters in one string

void AppendCompactToken(DwCompactor* compactor, const std::string& token, std::string* out)
{
    const char* keyword = DwWordKeyword(compactor->syntax, true);
    // Breaks before a token that, with its comma, would carry a non-empty line past 78 columns; a
    // longer token still goes whole onto a fresh line.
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
    // Splits the run into strings of at most 56 characters: a run of 120 gives pieces of 56, 56
    // and 8, each its own token.
    for (size_t at = 0; at < compactor->run.size(); at += kLongestRun) {
        const std::string piece = "\"" + compactor->run.substr(at, kLongestRun) + "\"";
        // NASM packs a plain string under dw as bytes, so each piece is wrapped in __utf16__ to
        // give one word per character.
        AppendCompactToken(compactor, compactor->syntax == DwSyntax::Nasm ? "__utf16__(" + piece + ")" : piece, out);
    }
    compactor->run.clear();
}

}  // namespace

bool ParseDwSyntax(const std::string& name, DwSyntax* syntax)
{
    for (DwSyntax each : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        if (name == NameOfDwSyntax(each)) {
            *syntax = each;
            return true;
        }
    }
    return false;
}

const char* NameOfDwSyntax(DwSyntax syntax)
{
    switch (syntax) {
    case DwSyntax::Nasm: return "nasm";
    case DwSyntax::Fasm: return "fasm";
    case DwSyntax::Gas: return "gas";
    default: return "masm";
    }
}

bool HasCompactForm(DwSyntax syntax)
{
    return syntax == DwSyntax::Nasm || syntax == DwSyntax::Fasm;
}

std::string MakeDwLabelLines(DwSyntax syntax, const std::string& label)
{
    switch (syntax) {
    case DwSyntax::Nasm: return "section .data\r\nalign 4, db 0\r\n" + label + ":\r\n";
    // FASM's sections belong to its PE and COFF formats: this is the idiom of a Windows program.
    case DwSyntax::Fasm: return "section '.data' data readable writeable\r\nalign 4\r\n" + label + ":\r\n";
    case DwSyntax::Gas: return ".data\r\n.balign 4\r\n" + label + ":\r\n";
    // The MASM label takes no colon, and the backslash continues its line onto the first word
    // line.
    default: return ".data\r\nalign 4\r\n" + label + " \\\r\n";
    }
}

const char* DwWordKeyword(DwSyntax syntax, bool compact)
{
    if (syntax == DwSyntax::Gas) {
        return ".short ";
    }
    // Compact FASM lines use du, which stores each string character as a word.
    return compact && syntax == DwSyntax::Fasm ? "du " : "dw ";
}

std::string MakeDwClosingLines(DwSyntax syntax, const std::string& lengthName, uint64_t words)
{
    std::string lines;
    // An empty name leaves out the length constant, so only the switch back to code is written.
    if (!lengthName.empty()) {
        const std::string count = std::to_string(words);
        switch (syntax) {
        case DwSyntax::Fasm: lines = lengthName + " = " + count + "\r\n"; break;
        case DwSyntax::Gas: lines = ".set " + lengthName + ", " + count + "\r\n"; break;
        default: lines = lengthName + " equ " + count + "\r\n"; break;
        }
    }
    switch (syntax) {
    case DwSyntax::Nasm: return lines + "section .text\r\n";
    case DwSyntax::Fasm: return lines + "section '.text' code readable executable\r\n";
    case DwSyntax::Gas: return lines + ".text\r\n";
    default: return lines + ".code\r\n";
    }
}

// A quoted item may hold a comma, so items are walked rather than their separators counted.
uint64_t CountDwItems(const char* items, size_t length)
{
    uint64_t count = 0;
    size_t i = 0;
    while (i < length) {
        if (items[i] == '"') {
            // A quoted item is always three characters, so a comma inside it is skipped rather
            // than read as a separator.
            i += 3;
        } else {
            while (i < length && items[i] != ',' && items[i] != '\r') {
                ++i;
            }
        }
        ++count;
        // A line break and the four characters of the next line's keyword take five. For example,
        // "a",65, a break, then dw "b" counts 3.
        i += i < length && items[i] == '\r' ? 5 : 1;
    }
    return count;
}

// Items are whole, and a quote opens a quoted item: the double quote itself is always 34.
char* RewriteItemsForGas(const char* items, size_t length, char* out)
{
    const char* const end = items + length;
    while (items < end) {
        const char c = *items;
        if (c == '"') {
            // A backslash would escape the closing quote of a GAS character literal, so it is
            // written as its code, 92.
            if (items[1] == '\\') {
                std::memcpy(out, "92", 2);
                out += 2;
            } else {
                out[0] = '\'';
                out[1] = items[1];
                out[2] = '\'';
                out += 3;
            }
            items += 3;
        } else if (c == '\r') {
            // Each five-character break becomes nine, so the output grows by four characters per
            // line break.
            std::memcpy(out, "\r\n.short ", 9);
            out += 9;
            items += 5;
        } else {
            *out++ = c;
            ++items;
        }
    }
    return out;
}

void CompactDwItems(DwCompactor* compactor, const char* items, size_t length, std::string* out)
{
    size_t i = 0;
    while (i < length) {
        const char c = items[i];
        if (c == '"') {
            // Quoted characters gather in the compactor's run across calls until a number or the
            // finish flushes them.
            compactor->run += items[i + 1];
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
            // Flushing first keeps strings and numbers in their original order.
            FlushRun(compactor, out);
            AppendCompactToken(compactor, std::string(items + start, i - start), out);
        }
    }
}

void FinishCompactDwItems(DwCompactor* compactor, std::string* out)
{
    FlushRun(compactor, out);
    // Two zero items end the compact data; the width is then reset so the compactor can start
    // afresh.
    AppendCompactToken(compactor, "0", out);
    AppendCompactToken(compactor, "0", out);
    *out += "\r\n";
    compactor->lineWidth = 0;
}
