// Texts and lists written as notation (core/dw_writer.h) and read back (core/dw_decode.h): the
// input's first byte picks the form, the syntax, compact and the length symbol, the data's first
// byte the closing zeros and the alignment; the rest of the data is UTF-16LE units. What the decoder gives back, fed in blocks of the
// sizes the fuzzer gives, must be the words written: one text's units (without its length
// symbol, less the zeros at its end that stand where closing zeros would), or a list's lines,
// each followed by CR LF.
#include <string>
#include <vector>

#include "core/dw_decode.h"
#include "core/dw_writer.h"
#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const int kAlignments[] = {1, 2, 4, 8, 16};

struct Choice {
    bool list;
    DwOptions options;
};

Choice ChoiceOf(unsigned mode, unsigned shape)
{
    Choice choice;
    choice.list = (mode & 1) != 0;
    choice.options.syntax = static_cast<DwSyntax>((mode >> 1) % 4);
    choice.options.compact = (mode & 8) != 0;
    choice.options.lengthName = (mode & 16) != 0 ? "n" : "";
    choice.options.zeros = choice.list ? 2 : static_cast<int>(shape % 3);
    choice.options.align = kAlignments[shape / 3 % 5];
    choice.options.label = "m";
    return choice;
}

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

// One text's words as they come back: without a length symbol the zeros among the last two words
// are taken as the closing zeros.
std::u16string TextComingBack(const std::u16string& units, const DwOptions& options)
{
    if (!options.lengthName.empty()) {
        return units;
    }
    std::u16string words = units + std::u16string(static_cast<size_t>(options.zeros), u'\0');
    for (int closing = 0; closing < 2 && !words.empty() && words.back() == 0; ++closing) {
        words.pop_back();
    }
    return words;
}

// The list's lines, each followed by CR LF; false when the writer refuses them (an empty line, a NUL).
bool ListComingBack(const std::u16string& units, std::u16string* lines)
{
    std::u16string line;
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] == 0) {
            return false;
        }
        if (units[i] != u'\r' && units[i] != u'\n') {
            line += units[i];
            continue;
        }
        if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') {
            ++i;
        }
        if (line.empty()) {
            return false;
        }
        *lines += line + u"\r\n";
        line.clear();
    }
    if (!line.empty()) {
        *lines += line + u"\r\n";
    }
    return true;
}

bool WriteList(const std::u16string& units, const DwOptions& options, std::string* notation)
{
    DwWriter writer;
    StartDwWriter(&writer, options);
    if (!WriteDwListUnits(&writer, units.data(), units.size(), notation)) {
        return false;
    }
    FinishDwList(&writer, notation);
    return true;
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
    const unsigned shape = input.data.empty() ? 0 : static_cast<unsigned char>(input.data[0]);
    const Choice choice = ChoiceOf(input.mode, shape);
    const std::u16string units = UnitsOf(input.data.empty() ? input.data : input.data.substr(1));
    std::string notation;
    std::u16string expected;
    if (choice.list) {
        if (!ListComingBack(units, &expected) || !WriteList(units, choice.options, &notation)) {
            return "";
        }
    } else {
        notation = ConvertUtf16ToDwNotation(units, choice.options);
        expected = TextComingBack(units, choice.options);
    }
    const Decoded decoded = DecodeInBlocks(notation, input.blockSizes);
    const DwForm form = choice.list ? DwForm::List : DwForm::Text;
    if (!decoded.accepted) {
        return "refused: " + decoded.error + "\nnotation:\n" + notation.substr(0, 2000);
    }
    if (decoded.out != Utf16LeBytes(expected) || decoded.form != form) {
        return "decoded " + HexOf(decoded.out, 128) + "(form " + std::to_string(static_cast<int>(decoded.form)) +
               ") instead of " + HexOf(Utf16LeBytes(expected), 128) + "\nnotation:\n" + notation.substr(0, 2000);
    }
    return "";
}
