#pragma once
// What a label or a length symbol may be called (--label and --length, the program's Options): a
// name the chosen assembler takes as a symbol of its own.
#include <cstddef>
#include <string>

#include "core/dw_syntax.h"

constexpr size_t kLongestLabel = 247;

bool IsUsableLabel(const std::string& name, DwSyntax syntax = DwSyntax::Masm);
// The rules in one phrase, for the refusal's message.
const char* DescribeLabelRules(DwSyntax syntax);
