#pragma once
// The command line read into Options. Pure: a refusal comes back as its exit status and message,
// and the caller reports it.
#include <string>
#include <vector>

#include "core/dw_decode.h"
#include "core/dw_notation.h"
#include "core/dw_options.h"
#include "core/dw_syntax.h"
#include "core/text_decode.h"

// What --from names: a decoder of our own, a code page of the system's, or the classic widening
// of each byte.
enum class SourceKind { Decoder, CodePage, Bytes };

struct Source {
    SourceKind kind = SourceKind::Decoder;
    InputEncoding encoding = InputEncoding::Auto;
    unsigned codePage = 0;
};

struct Options {
    std::string inputPath = "-";
    std::string outputPath = "-";
    std::string label = kDwPlaceholderLabel;
    bool force = false;
    bool decode = false;
    bool help = false;
    bool version = false;
    bool hasFrom = false;
    bool hasTo = false;
    bool hasLabel = false;
    DwSyntax syntax = DwSyntax::Masm;
    std::string lengthName;
    bool hasLength = false;
    bool compact = false;
    int zeros = 2;
    bool hasZeros = false;
    int align = 4;
    bool hasAlign = false;
    bool list = false;  // each line one string, and the list closed by one more zero word
    bool table = false;         // --table: NAME=TEXT lines, each its own label
    std::string lengthSuffix;   // --length-suffix: each entry's length is NAME + this
    bool hasLengthSuffix = false;
    Source from;
    WordEncoding to = WordEncoding::Utf8;
};

// args[0] is the program's name. Returns kExitDone, or kExitTrouble with the reason in *message.
int ParseArguments(const std::vector<std::string>& args, Options* options, std::string* message);
// What the notation writer takes of them.
DwOptions DwOptionsOf(const Options& options);
// "auto", "utf-8", "utf-16le", "utf-16be", "latin1", "bytes" or "cpNNNN".
bool ParseSource(const std::string& name, Source* source);
