#pragma once
// What shapes a notation besides its words: the syntax, the names, the compact strings, the
// closing zeros and the alignment. The command line and the program fill it the same way, and the
// notation writer (dw_writer.h) reads it.
#include <string>

#include "core/dw_items.h"
#include "core/dw_syntax_table.h"

struct DwOptions {
    DwSyntax syntax = DwSyntax::Masm;
    std::string label = kDwPlaceholderLabel;
    std::string lengthName;  // empty: no length symbol
    bool compact = false;
    int zeros = 2;           // zero words after the text
    int align = 4;           // bytes the label's address is a multiple of
};

// 0, 1 or 2.
bool IsDwZeros(int zeros);
// 1, 2, 4, 8 or 16.
bool IsDwAlignment(int align);
