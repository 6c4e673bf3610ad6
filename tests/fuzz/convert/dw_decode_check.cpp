// The DW-notation decoder on any bytes.
#include <string>
#include <vector>

#include "core/dw_decode.h"
#include "core/dw_notation.h"
#include "core/text_decode.h"
#include "core/utf16_dw.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// The four word encodings a run can decode to; the input's mode, taken modulo 4, picks one of
// them.
const WordEncoding kEncodings[] = {WordEncoding::Bytes, WordEncoding::Utf8, WordEncoding::Utf16Le,
                                   WordEncoding::Utf16Be};

// One decoding's outcome. Every field is compared, so a split run must match the whole run even in
// its refusal reason and word flag.
struct Decoded {
    bool accepted = true;
    std::string out;
    std::string error;
    bool wordRefused = false;

    std::string Describe() const
    {
        return accepted ? "accepted " + HexOf(out, 64) : "refused: " + error + (wordRefused ? " (a word)" : "");
    }
};

// Feeds the blocks in order to one decoder and stops at the first refused block. The error and
// word flag are copied from the decoder whether or not the blocks were accepted.
Decoded DecodeInBlocks(WordEncoding encoding, const std::vector<std::string>& blocks)
{
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, encoding);
    Decoded decoded;
    for (const std::string& block : blocks) {
        if (!DecodeDwChunk(&decoder, block.data(), block.size(), &decoded.out)) {
            decoded.accepted = false;
            break;
        }
    }
    // Short-circuit: after a refused block, FinishDwDecoder is never called.
    decoded.accepted = decoded.accepted && FinishDwDecoder(&decoder, &decoded.out);
    decoded.error = decoder.error;
    decoded.wordRefused = decoder.wordRefused;
    return decoded;
}

bool SameDecoding(const Decoded& a, const Decoded& b)
{
    return a.accepted == b.accepted && a.out == b.out && a.error == b.error && a.wordRefused == b.wordRefused;
}

// Pairs bytes into units and drops an odd last byte. For example, bytes 0x41 0x00 give 0x0041 read
// little-endian and 0x4100 read big-endian.
std::u16string UnitsOfUtf16(const std::string& bytes, bool bigEndian)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const unsigned first = static_cast<unsigned char>(bytes[i]);
        const unsigned second = static_cast<unsigned char>(bytes[i + 1]);
        units += static_cast<char16_t>(bigEndian ? first << 8 | second : second << 8 | first);
    }
    return units;
}

// The converter's notation for what was decoded, by the writer that matches the encoding.
bool ConvertBack(WordEncoding encoding, const std::string& decoded, std::string* notation)
{
    // Bytes and both UTF-16 orders convert directly; UTF-8 falls through and is first decoded to
    // UTF-16 units.
    switch (encoding) {
    case WordEncoding::Bytes: *notation = ConvertBytesToDwNotation(decoded); return true;
    case WordEncoding::Utf16Le: *notation = ConvertUtf16ToDwNotation(UnitsOfUtf16(decoded, false)); return true;
    case WordEncoding::Utf16Be: *notation = ConvertUtf16ToDwNotation(UnitsOfUtf16(decoded, true)); return true;
    default: break;
    }
    TextDecoder decoder;
    StartTextDecoder(&decoder, InputEncoding::Utf8);
    std::u16string units(MaxDecodedUnits(decoded.size()), u'\0');
    char16_t* end = DecodeTextBlock(&decoder, decoded.data(), decoded.size(), &units[0]);
    // FinishTextDecoder runs only after the block decoded; a null from either step means the UTF-8
    // did not decode.
    end = end == nullptr ? nullptr : FinishTextDecoder(&decoder, end);
    if (end == nullptr) {
        return false;
    }
    // The buffer was sized by MaxDecodedUnits; the end pointer trims it to the units actually
    // decoded.
    units.resize(static_cast<size_t>(end - units.data()));
    *notation = ConvertUtf16ToDwNotation(units);
    return true;
}

}  // namespace

std::string CheckDwDecode(const uint8_t* bytes, size_t size)
{
    const FuzzInput input = ReadFuzzInput(bytes, size);
    const WordEncoding encoding = kEncodings[input.mode % 4];
    const Decoded whole = DecodeInBlocks(encoding, {input.data});
    // Both the fuzzer's block sizes and one-byte blocks must reproduce the whole-input decoding
    // exactly, refusals included.
    for (const std::vector<size_t>& sizes : {input.blockSizes, std::vector<size_t>{1}}) {
        const Decoded split = DecodeInBlocks(encoding, SplitIntoBlocks(input.data, sizes));
        if (!SameDecoding(whole, split)) {
            return "decoded whole: " + whole.Describe() + "; in blocks: " + split.Describe();
        }
    }
    // A refused input has no output to convert back.
    if (!whole.accepted) {
        return "";
    }
    std::string notation;
    if (!ConvertBack(encoding, whole.out, &notation)) {
        return "the decoder wrote UTF-8 that is not valid: " + HexOf(whole.out);
    }
    // Round trip: the notation written from the output must decode, whole, to that same output.
    const Decoded again = DecodeInBlocks(encoding, {notation});
    if (!again.accepted || again.out != whole.out) {
        return "the converted text decodes to something else: " + again.Describe() + " instead of " +
               HexOf(whole.out, 64);
    }
    return "";
}
