#pragma once
// The two loops over the input: DW notation from a text, and a text back from DW notation.
// Each reads the first chunk before it opens the output, so a refusal of it touches nothing.
#include "cli/input.h"
#include "cli/options.h"
#include "cli/output.h"

int ConvertStream(const Options& options, Input* input, Output* output);
int DecodeStream(const Options& options, Input* input, Output* output);
