/*
 * Decodes DW notation one line at a time with a stage machine: .data, align 4, a label line ending
 * in a backslash, dw lines up to .code, and after that only empty lines. DecodeDwChunk gathers
 * bytes into decoder->line and hands each complete line to TakeLine. FinishDwDecoder takes a last
 * line without a line end and checks that .code was reached. Items are held back two deep, because
 * the last two items of the last dw line are the closing zeros rather than text; they are released
 * only when another dw line follows.
 */
#include "convert/dw_decode.h"

#include <cctype>

namespace {

enum Stage { kExpectData, kExpectAlign, kExpectLabel, kWordLines, kAfterCode };

// A line this long is not something the converter writes; refusing it keeps memory bounded.
constexpr size_t kLongestLine = 1 << 20;

bool Fail(DwDecoder* decoder, const std::string& what)
{
    // lineNumber has already been advanced for the line at fault.
    decoder->error = "line " + std::to_string(decoder->lineNumber) + ": " + what;
    return false;
}

size_t SkipBlanks(const std::string& line, size_t at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    return at;
}

void HoldItem(DwDecoder* decoder, unsigned char value, std::string* out)
{
    // With two items held, the older one goes to out and the new item becomes the second.
    if (decoder->heldCount == 2) {
        *out += static_cast<char>(decoder->held[0]);
        decoder->held[0] = decoder->held[1];
        decoder->heldCount = 1;
    }
    decoder->held[decoder->heldCount++] = value;
}

// One item at line[*at]: a byte between double quotes, or a decimal byte value.
bool ParseItem(DwDecoder* decoder, const std::string& line, size_t* at, std::string* out)
{
    size_t i = SkipBlanks(line, *at);
    // Three quotes in a row are refused, because the converter writes the double quote as the
    // number 34.
    if (i + 2 < line.size() && line[i] == '"' && line[i + 1] == '"' && line[i + 2] == '"') {
        return Fail(decoder, "a double quote cannot stand between quotes (column " + std::to_string(i + 1) +
                                 "); it is written as the number 34");
    }
    // A quoted item is exactly three characters. The middle one is taken as it is, so a comma or a
    // blank there is text too.
    if (i + 2 < line.size() && line[i] == '"' && line[i + 2] == '"') {
        HoldItem(decoder, static_cast<unsigned char>(line[i + 1]), out);
        *at = i + 3;
        return true;
    }
    unsigned value = 0;
    const size_t digitsStart = i;
    // Digits stop being added once the value passes 255, so a long run cannot overflow. Example:
    // 2560 stops at 256 after three digits and is refused.
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && value <= 255) {
        value = value * 10 + static_cast<unsigned>(line[i] - '0');
        ++i;
    }
    if (i == digitsStart) {
        return Fail(decoder, "expected a quoted character or a number at column " + std::to_string(i + 1));
    }
    if (value > 255) {
        return Fail(decoder, "item at column " + std::to_string(digitsStart + 1) + " is not a byte value (0 to 255)");
    }
    HoldItem(decoder, static_cast<unsigned char>(value), out);
    *at = i;
    return true;
}

bool IsWordDirective(const std::string& line)
{
    // The line must begin with dw in either case, followed by a blank or a tab; indentation is not
    // accepted.
    return line.size() > 2 && std::tolower(static_cast<unsigned char>(line[0])) == 'd' &&
           std::tolower(static_cast<unsigned char>(line[1])) == 'w' && (line[2] == ' ' || line[2] == '\t');
}

bool DecodeWordLine(DwDecoder* decoder, const std::string& line, std::string* out)
{
    if (!IsWordDirective(line)) {
        return Fail(decoder, "expected a \"dw\" line or \".code\"");
    }
    if (decoder->sawWordLine && decoder->heldCount == 2) {
        // The previous line's last two items were text after all.
        *out += static_cast<char>(decoder->held[0]);
        *out += static_cast<char>(decoder->held[1]);
        decoder->heldCount = 0;
    }
    decoder->sawWordLine = true;
    // Items start after the two letters, and ParseItem skips the blank that follows them.
    size_t at = 2;
    for (;;) {
        if (!ParseItem(decoder, line, &at, out)) {
            return false;
        }
        at = SkipBlanks(line, at);
        if (at == line.size()) {
            return true;
        }
        // A trailing comma fails on the next pass, when ParseItem finds no item at the line's end.
        if (line[at] != ',') {
            return Fail(decoder, "expected a comma at column " + std::to_string(at + 1));
        }
        ++at;
    }
}

bool DecodeCodeLine(DwDecoder* decoder)
{
    // .code is accepted only when a dw line was seen and exactly two items are held, both zero.
    if (!decoder->sawWordLine || decoder->heldCount != 2 || decoder->held[0] != 0 || decoder->held[1] != 0) {
        return Fail(decoder, "the last \"dw\" line does not end with the two closing zeros");
    }
    decoder->stage = kAfterCode;
    return true;
}

bool DecodeLine(DwDecoder* decoder, const std::string& line, std::string* out)
{
    switch (decoder->stage) {
    case kExpectData:
        // The stage advances before the test, but a failed line stops decoding anyway.
        decoder->stage = kExpectAlign;
        return line == ".data" || Fail(decoder, "expected \".data\"");
    case kExpectAlign:
        decoder->stage = kExpectLabel;
        return line == "align 4" || Fail(decoder, "expected \"align 4\"");
    case kExpectLabel:
        decoder->stage = kWordLines;
        // The label itself is not checked, only that the line ends in a blank and a backslash.
        return (line.size() > 2 && line.compare(line.size() - 2, 2, " \\") == 0) ||
               Fail(decoder, "expected a label line ending in \" \\\"");
    case kWordLines:
        return line == ".code" ? DecodeCodeLine(decoder) : DecodeWordLine(decoder, line, out);
    default:
        // After .code, only empty lines are allowed.
        return line.empty() || Fail(decoder, "unexpected text after \".code\"");
    }
}

bool TakeLine(DwDecoder* decoder, std::string* out)
{
    ++decoder->lineNumber;
    // A carriage return before the line feed is dropped, so CRLF and LF notation decode alike.
    if (!decoder->line.empty() && decoder->line.back() == '\r') {
        decoder->line.pop_back();
    }
    const bool decoded = DecodeLine(decoder, decoder->line, out);
    decoder->line.clear();
    return decoded;
}

}  // namespace

void StartDwDecoder(DwDecoder* decoder)
{
    *decoder = DwDecoder{};
    decoder->stage = kExpectData;
}

bool DecodeDwChunk(DwDecoder* decoder, const char* data, size_t length, std::string* out)
{
    for (size_t i = 0; i < length; ++i) {
        if (data[i] != '\n') {
            decoder->line += data[i];
            // The length is checked as bytes arrive, so no line grows in memory past kLongestLine
            // + 1 bytes. lineNumber is advanced here because TakeLine never ran for this line.
            if (decoder->line.size() > kLongestLine) {
                ++decoder->lineNumber;
                return Fail(decoder, "line too long for DW notation");
            }
            continue;
        }
        if (!TakeLine(decoder, out)) {
            return false;
        }
    }
    return true;
}

bool FinishDwDecoder(DwDecoder* decoder, std::string* out)
{
    // A last line without a line feed is taken here.
    if (!decoder->line.empty() && !TakeLine(decoder, out)) {
        return false;
    }
    // Empty input fails here, still at kExpectData, with lineNumber 1.
    if (decoder->stage != kAfterCode) {
        ++decoder->lineNumber;
        return Fail(decoder, "the notation ends before \".code\"");
    }
    return true;
}
