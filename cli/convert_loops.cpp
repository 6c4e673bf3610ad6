#include "cli/convert_loops.h"

#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/text_source.h"
#include "core/dw_decode.h"
#include "core/dw_notation.h"
#include "core/dw_syntax.h"

namespace {

// Text is read and converted a piece at a time, so memory stays the same whatever the input size.
constexpr size_t kChunkSize = 1 << 18;

int RefuseText(const std::vector<char>& chunk, size_t length, const Options& options)
{
    if (length == 0 && !options.force) {
        return Report(kExitRefused, "no text to convert: the input is empty; --force declares it anyway");
    }
    std::string line;
    if (!options.force && BeginsAsConvertedText(options.from, chunk.data(), length, &line)) {
        return Report(kExitRefused, "the text has already been converted (it begins with \"" + line +
                                        "\"); --force converts it anyway");
    }
    return kExitDone;
}

// The word lines in the chosen syntax: the plain ones are the item writers' own, written in the
// syntax's item style, and go out as they are.
struct Notation {
    DwSyntax syntax = DwSyntax::Masm;
    DwItemStyle style = DwItemStyle::Masm;
    bool compact = false;
    bool counting = false;  // --length
    uint64_t words = 0;
    DwCompactor compactor;
    std::string rewritten;
};

Notation StartNotation(const Options& options)
{
    Notation notation;
    notation.syntax = options.syntax;
    notation.style = ItemStyleOfDwSyntax(options.syntax);
    notation.compact = options.compact && HasCompactForm(options.syntax);
    notation.counting = options.hasLength;
    notation.compactor.syntax = options.syntax;
    return notation;
}

int WriteItems(Notation* notation, const TextSource& source, size_t length, Output* output)
{
    const char* items = source.items.data();
    if (notation->counting) {
        notation->words += CountDwItems(items, length, notation->style);
    }
    if (notation->compact) {
        notation->rewritten.clear();
        CompactDwItems(&notation->compactor, items, length, &notation->rewritten);
        return WriteOutput(output, notation->rewritten.data(), notation->rewritten.size());
    }
    return WriteOutput(output, items, length);
}

int WriteClosing(const Options& options, Notation* notation, TextSource* source, Output* output)
{
    size_t length = 0;
    std::string refusal;
    if (!FinishText(source, &length, &refusal)) {
        return Refuse(*output, refusal);
    }
    int status = WriteItems(notation, *source, length, output);
    if (status != kExitDone) {
        return status;
    }
    std::string closing;
    if (notation->compact) {
        FinishCompactDwItems(&notation->compactor, &closing);
    } else {
        closing = "0,0\r\n";
    }
    closing += MakeDwClosingLines(options.syntax, options.lengthName, notation->words);
    return WriteOutput(output, closing.data(), closing.size());
}

// Reads the next chunk onto the end of this one, for --from auto to decide on.
int ReadOnto(Input* input, std::vector<char>* chunk, size_t* length, std::vector<char>* spare)
{
    size_t more = 0;
    const int status = ReadChunk(input, spare, &more);
    chunk->resize(*length);
    chunk->insert(chunk->end(), spare->begin(), spare->begin() + static_cast<ptrdiff_t>(more));
    *length += more;
    return status;
}

int WriteHeader(const Options& options, const Notation& notation, Output* output)
{
    std::string header = MakeDwLabelLines(options.syntax, options.label);
    if (!notation.compact) {
        header += DwWordKeyword(options.syntax, false);
    }
    return WriteOutput(output, header.data(), header.size());
}

const char* NameOfWordEncoding(WordEncoding encoding)
{
    switch (encoding) {
    case WordEncoding::Utf8: return "UTF-8";
    case WordEncoding::Utf16Le: return "UTF-16 LE";
    case WordEncoding::Utf16Be: return "UTF-16 BE";
    default: return "bytes";
    }
}

int RefuseNotation(const Options& options, const Input& input, const DwDecoder& decoder, const Output& output)
{
    if (decoder.wordRefused) {
        return Refuse(output, "the words of " + input.name + " cannot be written as " +
                                  NameOfWordEncoding(options.to) + ": " + decoder.error);
    }
    return Refuse(output, input.name + " is not DW notation: " + decoder.error);
}

}  // namespace

int ConvertStream(const Options& options, Input* input, Output* output)
{
    TextSource source;
    Notation notation = StartNotation(options);
    std::string why;
    if (!StartTextSource(options.from, notation.style, &source, &why)) {
        return Report(kExitTrouble, "unknown encoding \"cp" + std::to_string(options.from.codePage) +
                                        "\" for --from: " + why);
    }
    std::vector<char> chunk(kChunkSize);
    std::vector<char> spare(kChunkSize);
    size_t length = 0;
    int status = ReadChunk(input, &chunk, &length);
    if (status == kExitDone) {
        status = RefuseText(chunk, length, options);
    }
    if (status == kExitDone) {
        status = OpenOutput(options.outputPath, output);
    }
    if (status == kExitDone) {
        status = WriteHeader(options, notation, output);
    }
    uint64_t accepted = 0;
    while (status == kExitDone && length > 0) {
        bool ended = length < kChunkSize;
        if (!ended && NeedsMoreToDecide(source, chunk.data(), length)) {
            status = ReadOnto(input, &chunk, &length, &spare);
            ended = length < 2 * kChunkSize;
        }
        size_t itemsLength = 0;
        std::string refusal;
        if (status == kExitDone && !ConvertText(&source, chunk.data(), length, ended, &itemsLength, &refusal)) {
            status = Refuse(*output, refusal);
        }
        if (status == kExitDone) {
            status = WriteItems(&notation, source, itemsLength, output);
        }
        accepted += length;
        chunk.resize(kChunkSize);
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
        if (status == kExitDone) {
            status = ReleaseIfAccepted(accepted, length, output);
        }
    }
    if (status == kExitDone) {
        status = WriteClosing(options, &notation, &source, output);
    }
    StopTextSource(&source);
    return status;
}

int DecodeStream(const Options& options, Input* input, Output* output)
{
    std::vector<char> chunk(kChunkSize);
    size_t length = 0;
    int status = ReadChunk(input, &chunk, &length);
    if (status == kExitDone) {
        status = OpenOutput(options.outputPath, output);
    }
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, options.to);
    std::string bytes;
    uint64_t accepted = 0;
    while (status == kExitDone && length > 0) {
        bytes.clear();
        if (!DecodeDwChunk(&decoder, chunk.data(), length, &bytes)) {
            return RefuseNotation(options, *input, decoder, *output);
        }
        status = WriteOutput(output, bytes.data(), bytes.size());
        accepted += length;
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
        if (status == kExitDone) {
            status = ReleaseIfAccepted(accepted, length, output);
        }
    }
    if (status != kExitDone) {
        return status;
    }
    bytes.clear();
    if (!FinishDwDecoder(&decoder, &bytes)) {
        return RefuseNotation(options, *input, decoder, *output);
    }
    return WriteOutput(output, bytes.data(), bytes.size());
}
