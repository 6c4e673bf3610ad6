#pragma once
// What --label accepts: a name the assembler takes as a label of its own.
#include <cstddef>
#include <string>

constexpr size_t kLongestLabel = 247;

bool IsUsableLabel(const std::string& name);
