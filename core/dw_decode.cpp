#include "core/dw_decode.h"

#include <cctype>
#include <cstring>
#include <string>

#include "core/dw_syntax_table.h"
#include "core/utf8_text.h"

namespace {

enum Stage { kExpectData, kExpectAlign, kExpectLabel, kWordLines, kExpectCode, kAfterCode };

// The plain form of a syntax that the converter writes, told apart by its first lines.
const DwSyntaxShape& SyntaxOf(const DwDecoder& decoder)
{
    return kDwSyntaxShapes[decoder.syntax];
}

// The word keyword without the space that follows it, which may be a tab here.
std::string KeywordOf(const DwDecoder& decoder)
{
    const std::string keyword = SyntaxOf(decoder).wordKeyword;
    return keyword.substr(0, keyword.size() - 1);
}

struct WordEncodingName {
    WordEncoding encoding;
    const char* name;
};
const WordEncodingName kWordEncodingNames[] = {
    {WordEncoding::Bytes, "bytes"},
    {WordEncoding::Utf8, "utf-8"},
    {WordEncoding::Utf16Le, "utf-16le"},
    {WordEncoding::Utf16Be, "utf-16be"},
};

// A line this long is not something the converter writes; refusing it keeps memory bounded.
constexpr size_t kLongestLine = 1 << 20;

bool Fail(DwDecoder* decoder, const std::string& what)
{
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

bool FailLine(DwDecoder* decoder, size_t line, const std::string& what)
{
    decoder->error = "line " + std::to_string(line) + ": " + what;
    decoder->wordRefused = true;
    return false;
}

bool RefuseLoneSurrogate(DwDecoder* decoder, unsigned word, size_t line)
{
    return FailLine(decoder, line, "the word " + std::to_string(word) +
                                       " is half of a surrogate pair without its other half, which UTF-8 cannot "
                                       "hold; UTF-16 keeps every word");
}

// Surrogate pairs become one character; a half without its other half is refused rather than
// replaced, so that nothing of the text is lost unnoticed.
bool PutWordAsUtf8(DwDecoder* decoder, unsigned word, size_t line, std::string* out)
{
    if (decoder->highSurrogate >= 0) {
        const unsigned high = static_cast<unsigned>(decoder->highSurrogate);
        if (!IsLowSurrogate(word)) {
            return RefuseLoneSurrogate(decoder, high, decoder->highSurrogateLine);
        }
        decoder->highSurrogate = -1;
        AppendUtf8(0x10000 + ((high - 0xD800) << 10) + (word - 0xDC00), out);
        return true;
    }
    if (IsHighSurrogate(word)) {
        decoder->highSurrogate = static_cast<int>(word);
        decoder->highSurrogateLine = line;
        return true;
    }
    if (IsLowSurrogate(word)) {
        return RefuseLoneSurrogate(decoder, word, line);
    }
    AppendUtf8(word, out);
    return true;
}

bool PutWord(DwDecoder* decoder, unsigned word, size_t line, std::string* out)
{
    switch (decoder->encoding) {
    case WordEncoding::Utf8: return PutWordAsUtf8(decoder, word, line, out);
    case WordEncoding::Utf16Le:
        *out += static_cast<char>(word & 0xFF);
        *out += static_cast<char>(word >> 8);
        return true;
    case WordEncoding::Utf16Be:
        *out += static_cast<char>(word >> 8);
        *out += static_cast<char>(word & 0xFF);
        return true;
    default:
        *out += static_cast<char>(word);
        return true;
    }
}

bool HoldItem(DwDecoder* decoder, unsigned word, std::string* out)
{
    if (decoder->heldCount == 2) {
        if (!PutWord(decoder, decoder->held[0], decoder->heldLine[0], out)) {
            return false;
        }
        decoder->held[0] = decoder->held[1];
        decoder->heldLine[0] = decoder->heldLine[1];
        decoder->heldCount = 1;
    }
    decoder->held[decoder->heldCount] = static_cast<uint16_t>(word);
    decoder->heldLine[decoder->heldCount++] = decoder->lineNumber;
    return true;
}

bool RefuseWideWord(DwDecoder* decoder, unsigned value, size_t column)
{
    return FailLine(decoder, decoder->lineNumber, "the word " + std::to_string(value) + " at column " +
                                                      std::to_string(column) + " is above 255, so it is no byte");
}

// One item at line[*at]: a byte between double quotes, or a decimal word value.
bool ParseItem(DwDecoder* decoder, const std::string& line, size_t* at, std::string* out)
{
    const char quote = SyntaxOf(*decoder).quote;
    size_t i = SkipBlanks(line, *at);
    if (quote == '"' && i + 2 < line.size() && line[i] == '"' && line[i + 1] == '"' && line[i + 2] == '"') {
        return Fail(decoder, "a double quote cannot stand between quotes (column " + std::to_string(i + 1) +
                                 "); it is written as the number 34");
    }
    if (i + 2 < line.size() && line[i] == quote && line[i + 2] == quote) {
        *at = i + 3;
        return HoldItem(decoder, static_cast<unsigned char>(line[i + 1]), out);
    }
    unsigned value = 0;
    const size_t digitsStart = i;
    while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && value <= 0xFFFF) {
        value = value * 10 + static_cast<unsigned>(line[i] - '0');
        ++i;
    }
    if (i == digitsStart) {
        return Fail(decoder, "expected a quoted character or a number at column " + std::to_string(i + 1));
    }
    if (value > 0xFFFF) {
        return Fail(decoder, "item at column " + std::to_string(digitsStart + 1) + " is not a word value (0 to 65535)");
    }
    if (value > 255 && decoder->encoding == WordEncoding::Bytes) {
        return RefuseWideWord(decoder, value, digitsStart + 1);
    }
    *at = i;
    return HoldItem(decoder, value, out);
}

bool IsWordDirective(const DwDecoder& decoder, const std::string& line)
{
    const std::string keyword = KeywordOf(decoder);
    if (line.size() <= keyword.size() || (line[keyword.size()] != ' ' && line[keyword.size()] != '\t')) {
        return false;
    }
    for (size_t i = 0; i < keyword.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[i])) != keyword[i]) {
            return false;
        }
    }
    return true;
}

// The length symbol that --length writes after the words, in any syntax: a line that begins with
// the form's start, or, for a form without one, holds its middle ("NAME equ N", "NAME = N",
// ".set NAME, N").
bool IsLengthLine(const std::string& line)
{
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        const std::string start = shape.lengthStart;
        if (start.empty() ? line.find(shape.lengthMiddle) != std::string::npos : line.compare(0, start.size(), start) == 0) {
            return true;
        }
    }
    return false;
}

bool DecodeWordLine(DwDecoder* decoder, const std::string& line, std::string* out)
{
    if (!IsWordDirective(*decoder, line)) {
        return Fail(decoder, "expected a \"" + KeywordOf(*decoder) + "\" line or \"" + SyntaxOf(*decoder).codeLine + "\"");
    }
    if (decoder->sawWordLine && decoder->heldCount == 2) {
        // The previous line's last two items were text after all.
        decoder->heldCount = 0;
        if (!PutWord(decoder, decoder->held[0], decoder->heldLine[0], out) ||
            !PutWord(decoder, decoder->held[1], decoder->heldLine[1], out)) {
            return false;
        }
    }
    decoder->sawWordLine = true;
    size_t at = KeywordOf(*decoder).size();
    for (;;) {
        if (!ParseItem(decoder, line, &at, out)) {
            return false;
        }
        at = SkipBlanks(line, at);
        if (at == line.size()) {
            return true;
        }
        if (line[at] != ',') {
            return Fail(decoder, "expected a comma at column " + std::to_string(at + 1));
        }
        ++at;
    }
}

bool DecodeCodeLine(DwDecoder* decoder, Stage next)
{
    if (!decoder->sawWordLine || decoder->heldCount != 2 || decoder->held[0] != 0 || decoder->held[1] != 0) {
        return Fail(decoder, "the last \"dw\" line does not end with the two closing zeros");
    }
    decoder->stage = next;
    return true;
}

bool EndsWith(const std::string& line, const std::string& end)
{
    return line.size() > end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
}

// The first line names the syntax; syntaxes that share it (GNU as and MASM share ".data") part at
// the next line, the first of them standing until then.
bool DecodeDataLine(DwDecoder* decoder, const std::string& line)
{
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        if (line == shape.dataLine) {
            decoder->syntax = static_cast<int>(&shape - kDwSyntaxShapes);
            return true;
        }
    }
    return Fail(decoder, "expected \".data\", \"section .data\" or \"section '.data' ...\"");
}

bool DecodeAlignLine(DwDecoder* decoder, const std::string& line)
{
    const std::string data = SyntaxOf(*decoder).dataLine;
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        if (data == shape.dataLine && line == shape.alignLine) {
            decoder->syntax = static_cast<int>(&shape - kDwSyntaxShapes);
            break;
        }
    }
    const char* align = SyntaxOf(*decoder).alignLine;
    return line == align || Fail(decoder, std::string("expected \"") + align + "\"");
}

bool DecodeLine(DwDecoder* decoder, const std::string& line, std::string* out)
{
    const DwSyntaxShape& syntax = SyntaxOf(*decoder);
    switch (decoder->stage) {
    case kExpectData:
        decoder->stage = kExpectAlign;
        return DecodeDataLine(decoder, line);
    case kExpectAlign:
        decoder->stage = kExpectLabel;
        return DecodeAlignLine(decoder, line);
    case kExpectLabel:
        decoder->stage = kWordLines;
        return EndsWith(line, syntax.labelEnd) ||
               Fail(decoder, std::string("expected a label line ending in \"") + syntax.labelEnd + "\"");
    case kWordLines:
        if (line == syntax.codeLine) {
            return DecodeCodeLine(decoder, kAfterCode);
        }
        if (!IsWordDirective(*decoder, line) && IsLengthLine(line)) {
            return DecodeCodeLine(decoder, kExpectCode);
        }
        return DecodeWordLine(decoder, line, out);
    case kExpectCode:
        decoder->stage = kAfterCode;
        return line == syntax.codeLine || Fail(decoder, std::string("expected \"") + syntax.codeLine + "\"");
    default:
        return line.empty() || Fail(decoder, std::string("unexpected text after \"") + syntax.codeLine + "\"");
    }
}

bool TakeLine(DwDecoder* decoder, std::string* out)
{
    ++decoder->lineNumber;
    if (!decoder->line.empty() && decoder->line.back() == '\r') {
        decoder->line.pop_back();
    }
    const bool decoded = DecodeLine(decoder, decoder->line, out);
    decoder->line.clear();
    return decoded;
}

}  // namespace

bool ParseWordEncoding(const std::string& name, WordEncoding* encoding)
{
    for (const WordEncodingName& known : kWordEncodingNames) {
        if (name == known.name) {
            *encoding = known.encoding;
            return true;
        }
    }
    return false;
}

void StartDwDecoder(DwDecoder* decoder)
{
    StartDwDecoderTo(decoder, WordEncoding::Bytes);
}

void StartDwDecoderTo(DwDecoder* decoder, WordEncoding encoding)
{
    *decoder = DwDecoder{};
    decoder->encoding = encoding;
    decoder->stage = kExpectData;
    decoder->highSurrogate = -1;
}

bool DecodeDwChunk(DwDecoder* decoder, const char* data, size_t length, std::string* out)
{
    for (size_t i = 0; i < length; ++i) {
        if (data[i] != '\n') {
            decoder->line += data[i];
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
    if (!decoder->line.empty() && !TakeLine(decoder, out)) {
        return false;
    }
    if (decoder->stage != kAfterCode) {
        ++decoder->lineNumber;
        return Fail(decoder, std::string("the notation ends before \"") + SyntaxOf(*decoder).codeLine + "\"");
    }
    if (decoder->highSurrogate >= 0) {
        return RefuseLoneSurrogate(decoder, static_cast<unsigned>(decoder->highSurrogate), decoder->highSurrogateLine);
    }
    return true;
}
