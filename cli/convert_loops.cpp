#include "cli/convert_loops.h"

#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/text_source.h"
#include "convert/dw_decode.h"
#include "convert/dw_notation.h"

namespace {

// Text is read and converted a piece at a time, so memory stays the same whatever the input size.
constexpr size_t kChunkSize = 1 << 18;

int RefuseText(const std::vector<char>& chunk, size_t length, const Options& options)
{
    if (length == 0) {
        return Report(kExitRefused, "no text to convert: the input is empty");
    }
    if (!options.force && BeginsWithDataLine(options.from, chunk.data(), length)) {
        return Report(kExitRefused, "the text has already been converted (it begins with \".data\"); "
                                    "--force converts it anyway");
    }
    return kExitDone;
}

int WriteItems(const TextSource& source, size_t length, Output* output)
{
    return WriteOutput(output, source.items.data(), length);
}

int WriteClosing(TextSource* source, Output* output)
{
    size_t length = 0;
    std::string refusal;
    if (!FinishText(source, &length, &refusal)) {
        return Refuse(*output, refusal);
    }
    int status = WriteItems(*source, length, output);
    if (status != kExitDone) {
        return status;
    }
    char tail[kDwTailLength];
    WriteDwTail(tail);
    return WriteOutput(output, tail, sizeof tail);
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

int WriteHeader(const Options& options, Output* output)
{
    std::string header(MeasureDwHeader(options.label), '\0');
    WriteDwHeader(options.label, &header[0]);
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
    std::string why;
    if (!StartTextSource(options.from, &source, &why)) {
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
        status = WriteHeader(options, output);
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
            status = WriteItems(source, itemsLength, output);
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
        status = WriteClosing(&source, output);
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
