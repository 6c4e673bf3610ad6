#pragma once
// The command line read into Options. Pure: a refusal comes back as its exit status and message,
// and the caller reports it.
#include <string>
#include <vector>

#include "convert/dw_notation.h"
#include "convert/wide_text.h"

struct Options {
    std::string inputPath = "-";
    std::string outputPath = "-";
    std::string label = kDwPlaceholderLabel;
    bool force = false;
    bool decode = false;
    bool help = false;
    bool version = false;
    bool hasEncoding = false;
    bool hasLabel = false;
    TextEncoding encoding = TextEncoding::Latin1;
};

// args[0] is the program's name. Returns kExitDone, or kExitTrouble with the reason in *message.
int ParseArguments(const std::vector<std::string>& args, Options* options, std::string* message);
