#pragma once
// The assembler syntaxes the notation is written for, one row each: everything that tells their
// notation apart. The item writers, the header and closing lines, the decoder and the "already
// converted" check all read their syntax's row; none writes a syntax's shape of its own.
#include <cstddef>
#include <string>

enum class DwSyntax { Masm, Nasm, Fasm, Gas };

// The two ways of writing items: MASM's, which NASM and FASM read alike, and GNU as's.
enum class DwItemStyle { Masm, Gas };

struct DwSyntaxShape {
    const char* name;         // as --syntax takes it
    const char* dataLine;     // the first line, which opens the data section
    const char* alignLine;    // with the alignment of 4, the one the notation had first
    // The align line for any alignment: alignStart, the number of bytes, alignEnd.
    const char* alignStart;
    const char* alignEnd;
    const char* labelEnd;     // what follows the label on its line
    // What follows the label on its line when no word follows it at all: the label must still
    // stand for the address where its words would be.
    const char* bareLabelEnd;
    // What follows a table entry's name on its first word line, before the word keyword.
    const char* entryNameEnd;
    const char* wordKeyword;  // with its space: what opens each word line
    // What opens a compact word line, or null when the syntax has no compact form of its own;
    // a compact string of quoted characters stands between compactOpen and compactClose.
    const char* compactKeyword;
    const char* compactOpen;
    const char* compactClose;
    char quote;               // that opens and closes a quoted item
    // A printable character that the assembler reads as an escape between quotes, so that it is
    // written as its number; 0 for none.
    char escape;
    // The length symbol: lengthStart, its name, lengthMiddle, the number of words.
    const char* lengthStart;
    const char* lengthMiddle;
    const char* codeLine;     // the way back to code
    const char* comment;      // what opens a comment to the end of the line
    DwItemStyle itemStyle;
};

// FASM's sections belong to its PE and COFF formats: its rows are the idiom of a Windows program.
inline constexpr DwSyntaxShape kDwSyntaxShapes[] = {
    // MASM, JWasm, UASM, Pelles' assembler.
    // A label with nothing after it needs LABEL in MASM, where "NAME:" is a code label.
    {"masm", ".data", "align 4", "align ", "", " \\", " label word", " ", "dw ", nullptr, nullptr, nullptr, '"', 0, "",
     " equ ", ".code", ";", DwItemStyle::Masm},
    // NASM and YASM.
    {"nasm", "section .data", "align 4, db 0", "align ", ", db 0", ":", ":", ": ", "dw ", "dw ", "__utf16__(\"",
     "\")", '"', 0, "", " equ ", "section .text", ";", DwItemStyle::Masm},
    {"fasm", "section '.data' data readable writeable", "align 4", "align ", "", ":", ":", ": ", "dw ", "du ", "\"",
     "\"", '"', 0, "", " = ", "section '.text' code readable executable", ";", DwItemStyle::Masm},
    // GNU as takes "H" in .short as 0 without a word, hence the single quotes; it would read '\'
    // as an escape.
    {"gas", ".data", ".balign 4", ".balign ", "", ":", ":", ": ", ".short ", nullptr, nullptr, nullptr, '\'', '\\',
     ".set ", ", ", ".text", "#", DwItemStyle::Gas},
};

constexpr const DwSyntaxShape& ShapeOf(DwSyntax syntax)
{
    return kDwSyntaxShapes[static_cast<int>(syntax)];
}

// The syntax whose row gives an item style its quote, escape and keyword.
constexpr DwSyntax SyntaxOfItemStyle(DwItemStyle style)
{
    return style == DwItemStyle::Gas ? DwSyntax::Gas : DwSyntax::Masm;
}

constexpr const DwSyntaxShape& ShapeOf(DwItemStyle style)
{
    return ShapeOf(SyntaxOfItemStyle(style));
}

constexpr bool SameText(const char* a, const char* b)
{
    return std::char_traits<char>::compare(a, b, std::char_traits<char>::length(a) + 1) == 0;
}

// A syntax's plain word lines come straight out of the item writers in its item style.
constexpr bool WritesItsStyle(const DwSyntaxShape& shape)
{
    const DwSyntaxShape& style = ShapeOf(shape.itemStyle);
    return shape.quote == style.quote && shape.escape == style.escape && SameText(shape.wordKeyword, style.wordKeyword);
}

constexpr bool EveryRowWritesItsStyle()
{
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        if (!WritesItsStyle(shape)) {
            return false;
        }
    }
    return true;
}

// Whether a row's align line is its align pieces around the number 4.
constexpr bool AlignLineIsOfFour(const DwSyntaxShape& shape)
{
    const size_t start = std::char_traits<char>::length(shape.alignStart);
    return std::char_traits<char>::compare(shape.alignLine, shape.alignStart, start) == 0 &&
           shape.alignLine[start] == '4' && SameText(shape.alignLine + start + 1, shape.alignEnd);
}

constexpr bool EveryAlignLineIsOfFour()
{
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        if (!AlignLineIsOfFour(shape)) {
            return false;
        }
    }
    return true;
}

static_assert(sizeof kDwSyntaxShapes / sizeof kDwSyntaxShapes[0] == static_cast<size_t>(DwSyntax::Gas) + 1,
              "a row for every syntax, in the order of DwSyntax");
static_assert(EveryRowWritesItsStyle(), "a syntax's items are those of its item style");
static_assert(EveryAlignLineIsOfFour(), "a syntax's align line is its align pieces around 4");

// The longest first line: the most characters that tell a converted text.
constexpr size_t LongestDataLine()
{
    size_t longest = 0;
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        const size_t length = std::char_traits<char>::length(shape.dataLine);
        longest = length > longest ? length : longest;
    }
    return longest;
}
