// Texts written as notation in each syntax and read back (core/dw_decode.h): the input's first
// byte picks the syntax; the data is UTF-16LE units. What the decoder gives back, fed in blocks of
// the sizes the fuzzer gives, must be the units written, read as one text.
#include <string>
#include <vector>

#include "core/dw_decode.h"
#include "core/utf16_dw.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

std::u16string UnitsOf(const std::string& data)
{
    std::u16string units;
    for (size_t i = 0; i + 1 < data.size(); i += 2) {
        units += static_cast<char16_t>(static_cast<unsigned char>(data[i]) |
                                       static_cast<unsigned char>(data[i + 1]) << 8);
    }
    return units;
}

std::string Utf16LeBytes(const std::u16string& units)
{
    std::string bytes;
    for (char16_t unit : units) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

struct Decoded {
    bool accepted = true;
    std::string out;
    std::string error;
    DwForm form = DwForm::Unknown;
};

Decoded DecodeInBlocks(const std::string& notation, const std::vector<size_t>& sizes)
{
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, WordEncoding::Utf16Le);
    Decoded decoded;
    for (const std::string& block : SplitIntoBlocks(notation, sizes)) {
        if (!DecodeDwChunk(&decoder, block.data(), block.size(), &decoded.out)) {
            decoded.accepted = false;
            break;
        }
    }
    decoded.accepted = decoded.accepted && FinishDwDecoder(&decoder, &decoded.out);
    decoded.error = decoder.error;
    decoded.form = decoder.form;
    return decoded;
}

}  // namespace

std::string CheckDwRoundTrip(const uint8_t* bytes, size_t size)
{
    const FuzzInput input = ReadFuzzInput(bytes, size);
    const DwSyntax syntax = static_cast<DwSyntax>(input.mode % 4);
    const std::u16string units = UnitsOf(input.data);
    const std::string notation = ConvertUtf16ToDwNotation(units, syntax);
    const Decoded decoded = DecodeInBlocks(notation, input.blockSizes);
    if (!decoded.accepted) {
        return "refused: " + decoded.error + "\nnotation:\n" + notation.substr(0, 2000);
    }
    if (decoded.out != Utf16LeBytes(units) || decoded.form != DwForm::Text) {
        return "decoded " + HexOf(decoded.out, 128) + "(form " + std::to_string(static_cast<int>(decoded.form)) +
               ") instead of " + HexOf(Utf16LeBytes(units), 128) + "\nnotation:\n" + notation.substr(0, 2000);
    }
    return "";
}
