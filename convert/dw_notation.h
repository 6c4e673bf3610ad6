#pragma once
// Text to UNICODE DW assembler notation: every byte of the text becomes one 16-bit word item.
#include <string>

std::string ConvertToDwNotation(const std::string& text);
