#include "cli/convert_loops.h"

#include <cstring>
#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "convert/dw_decode.h"
#include "convert/dw_notation.h"
#include "convert/wide_text.h"

namespace {

// Text is read and converted a piece at a time, so memory stays the same whatever the input size.
constexpr size_t kChunkSize = 1 << 18;

int RefuseText(const std::vector<char>& chunk, size_t length, const Options& options)
{
    if (length == 0) {
        return Report(kExitRefused, "no text to convert: the input is empty");
    }
    if (!options.force && length >= 5 && std::memcmp(chunk.data(), ".data", 5) == 0) {
        return Report(kExitRefused, "the text has already been converted (it begins with \".data\"); "
                                    "--force converts it anyway");
    }
    return kExitDone;
}

struct Conversion {
    int itemsOnLine = 0;
    WideDwWriter wide;
    std::vector<char> items;   // one chunk's items, byte for byte
    std::string wideItems;     // one chunk's items with --from
};

// Converts one chunk; the count of items on the current word line carries over to the next chunk.
int ConvertChunk(const Options& options, const std::vector<char>& chunk, size_t length, Conversion* conversion,
                 Output* output)
{
    if (!options.hasEncoding) {
        const char* end = WriteDwItems(chunk.data(), length, &conversion->itemsOnLine, conversion->items.data());
        return WriteOutput(output, conversion->items.data(), static_cast<size_t>(end - conversion->items.data()));
    }
    uint64_t errorOffset = 0;
    conversion->wideItems.clear();
    if (!WriteWideDwItems(&conversion->wide, chunk.data(), length, &conversion->wideItems, &errorOffset)) {
        return Refuse(*output, "malformed UTF-8 at byte offset " + std::to_string(errorOffset));
    }
    return WriteOutput(output, conversion->wideItems.data(), conversion->wideItems.size());
}

int WriteClosing(const Options& options, const Conversion& conversion, Output* output)
{
    uint64_t errorOffset = 0;
    if (options.hasEncoding && !FinishWideDwItems(&conversion.wide, &errorOffset)) {
        return Refuse(*output, "malformed UTF-8 at byte offset " + std::to_string(errorOffset) +
                                   ": the input ends inside a character");
    }
    char tail[kDwTailLength];
    WriteDwTail(tail);
    return WriteOutput(output, tail, sizeof tail);
}

int WriteHeader(const Options& options, Output* output)
{
    std::string header(MeasureDwHeader(options.label), '\0');
    WriteDwHeader(options.label, &header[0]);
    return WriteOutput(output, header.data(), header.size());
}

}  // namespace

int ConvertStream(const Options& options, Input* input, Output* output)
{
    std::vector<char> chunk(kChunkSize);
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
    Conversion conversion;
    conversion.items.resize(4 * kChunkSize + 4 * (kChunkSize / kDwItemsPerLine + 1) + kDwWriteSlack);
    StartWideDwWriter(&conversion.wide, options.encoding);
    uint64_t accepted = 0;
    while (status == kExitDone && length > 0) {
        status = ConvertChunk(options, chunk, length, &conversion, output);
        accepted += length;
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
        if (status == kExitDone) {
            status = ReleaseIfAccepted(accepted, length, output);
        }
    }
    return status == kExitDone ? WriteClosing(options, conversion, output) : status;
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
    StartDwDecoder(&decoder);
    std::string bytes;
    uint64_t accepted = 0;
    while (status == kExitDone && length > 0) {
        bytes.clear();
        if (!DecodeDwChunk(&decoder, chunk.data(), length, &bytes)) {
            return Refuse(*output, input->name + " is not DW notation: " + decoder.error);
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
        return Refuse(*output, input->name + " is not DW notation: " + decoder.error);
    }
    return WriteOutput(output, bytes.data(), bytes.size());
}
