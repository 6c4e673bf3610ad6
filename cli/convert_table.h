#pragma once
// A string table to DW notation: each NAME=TEXT line of the input its own label and words, in one
// data section. Direct output is held back to the end (in memory, then in a scratch file), and
// OUT given with -o is replaced only at the end, so a line refused anywhere leaves nothing written.
#include "cli/input.h"
#include "cli/options.h"
#include "cli/output.h"

int ConvertTableStream(const Options& options, Input* input, Output* output);
