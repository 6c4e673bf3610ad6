/*
 * Drives the conversion chunk by chunk: ConvertStream checks the first chunk with RefuseText
 * before OpenOutput, converts each chunk through the TextSource, writes it through the DwWriter
 * and writes the writer's closing last. DecodeStream feeds chunks of notation to a DwDecoder
 * instead. Both loops pass the input accepted so far to ReleaseIfAccepted after each read and stop
 * at the first status other than kExitDone, which becomes the result.
 */
#include "cli/convert_loops.h"

#include <string>
#include <vector>

#include "cli/exit_status.h"
#include "cli/messages.h"
#include "cli/text_source.h"
#include "core/dw_decode.h"
#include "core/dw_writer.h"

namespace {

// Text is read and converted a piece at a time, so memory stays the same whatever the input size.
constexpr size_t kChunkSize = 1 << 18;

int RefuseText(const std::vector<char>& chunk, size_t length, const Options& options)
{
    // Only the first chunk comes here, so an empty input is refused before any output exists.
    if (length == 0 && !options.force) {
        return Report(kExitRefused, "no text to convert: the input is empty; --force declares it anyway");
    }
    std::string line;
    // Only the first chunk's beginning is tested for the look of converted text.
    if (!options.force && BeginsAsConvertedText(options.from, chunk.data(), length, &line)) {
        return Report(kExitRefused, "the text has already been converted (it begins with \"" + line +
                                        "\"); --force converts it anyway");
    }
    return kExitDone;
}

// What the writer adds around a block of items goes out first, then the items it keeps as the
// item writers wrote them.
int WriteItems(DwWriter* writer, const TextSource& source, size_t length, Output* output)
{
    std::string lead;
    const size_t kept = TakeDwItems(writer, source.items.data(), length, &lead);
    const int status = WriteOutput(output, lead.data(), lead.size());
    // The items go out only when the lead was written.
    return status == kExitDone ? WriteOutput(output, source.items.data(), kept) : status;
}

int WriteList(DwWriter* writer, const TextSource& source, Output* output)
{
    std::string notation;
    if (!WriteDwListUnits(writer, source.units.data(), source.units.size(), &notation)) {
        return Refuse(*output, writer->error);
    }
    return WriteOutput(output, notation.data(), notation.size());
}

// One chunk of the text, converted and written.
int WriteChunk(const Options& options, DwWriter* writer, TextSource* source, const std::vector<char>& chunk,
               size_t length, bool ended, Output* output)
{
    std::string refusal;
    // With --list the decoded units are written as a list of notation rather than as items.
    if (options.list) {
        if (!DecodeText(source, chunk.data(), length, ended, &refusal)) {
            return Refuse(*output, refusal);
        }
        return WriteList(writer, *source, output);
    }
    size_t itemsLength = 0;
    if (!ConvertText(source, chunk.data(), length, ended, &itemsLength, &refusal)) {
        return Refuse(*output, refusal);
    }
    return WriteItems(writer, *source, itemsLength, output);
}

int WriteClosing(const Options& options, DwWriter* writer, TextSource* source, Output* output)
{
    std::string refusal;
    std::string closing;
    // What the source still holds is flushed and written in the same mode as the chunks, before
    // the closing.
    if (options.list) {
        if (!FinishDecodedText(source, &refusal)) {
            return Refuse(*output, refusal);
        }
        const int status = WriteList(writer, *source, output);
        if (status != kExitDone) {
            return status;
        }
        FinishDwList(writer, &closing);
    } else {
        size_t length = 0;
        if (!FinishText(source, &length, &refusal)) {
            return Refuse(*output, refusal);
        }
        const int status = WriteItems(writer, *source, length, output);
        if (status != kExitDone) {
            return status;
        }
        FinishDwWriter(writer, &closing);
    }
    return WriteOutput(output, closing.data(), closing.size());
}

const char* NameOfWordEncoding(WordEncoding encoding)
{
    switch (encoding) {
    case WordEncoding::Utf8: return "UTF-8";
    case WordEncoding::Utf16Le: return "UTF-16 LE";
    case WordEncoding::Utf16Be: return "UTF-16 BE";
    // Any other word encoding is named as bytes.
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
    DwWriter writer;
    StartDwWriter(&writer, DwOptionsOf(options));
    std::string why;
    // The message names the code page as cp followed by its number, such as cp1252.
    if (!StartTextSource(options.from, writer.style, &source, &why)) {
        return Report(kExitTrouble, "unknown encoding \"cp" + std::to_string(options.from.codePage) +
                                        "\" for --from: " + why);
    }
    // spare is the room ReadOnto uses when one chunk is not enough.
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
    uint64_t accepted = 0;
    while (status == kExitDone && length > 0) {
        // A short read means the input is over: a read of 100 bytes, less than kChunkSize
        // (262144), is the last.
        bool ended = length < kChunkSize;
        // When NeedsMoreToDecide says the chunk alone is not enough, the next chunk is read onto
        // it, so length can reach 2 * kChunkSize and only less than that means the end.
        if (!ended && NeedsMoreToDecide(source, chunk.data(), length)) {
            status = ReadOnto(input, &chunk, &length, &spare);
            ended = length < 2 * kChunkSize;
        }
        if (status == kExitDone) {
            status = WriteChunk(options, &writer, &source, chunk, length, ended, output);
        }
        // accepted totals every input byte handed on, for ReleaseIfAccepted after the next read.
        accepted += length;
        // ReadOnto may have grown chunk to two chunks; it goes back to one before the next read.
        chunk.resize(kChunkSize);
        if (status == kExitDone) {
            status = ReadChunk(input, &chunk, &length);
        }
        if (status == kExitDone) {
            status = ReleaseIfAccepted(accepted, length, output);
        }
    }
    if (status == kExitDone) {
        status = WriteClosing(options, &writer, &source, output);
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
        // A chunk the decoder refuses ends the run at once, with the reason RefuseNotation gives.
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
    // A failed read, write or release ends here, before the decoder is finished.
    if (status != kExitDone) {
        return status;
    }
    bytes.clear();
    // Bytes the decoder still holds are written last; a false result is reported like a chunk's
    // refusal.
    if (!FinishDwDecoder(&decoder, &bytes)) {
        return RefuseNotation(options, *input, decoder, *output);
    }
    return WriteOutput(output, bytes.data(), bytes.size());
}
