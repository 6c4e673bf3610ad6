#include "core/dw_decode.h"

// The rules by which the lines are read. Each syntax's pieces come from its row of
// dw_syntax_table.h.
//
// - Line 1 is a data line. Line 2 is an align line of 1, 2, 4, 8 or 16 bytes, which also tells
//   MASM from GNU as (both open with ".data").
// - Line 3 tells the form:
//   * "LABEL \" (MASM's line continuation): one text or a list; word lines follow.
//   * "NAME dw ..." (MASM) or "NAME: dw ..." (the others, with their own keyword): a table.
//   * A label with no word on its line ("LABEL label word" in MASM, "LABEL:" in the others):
//     the next line tells. A word line: one text or a list. An align line: a table whose first
//     entry has no words. The code line or a length symbol: one text without words.
// - A table: each entry is an align line, the entry's name on its first word line (or alone,
//   as above, for an entry without words), further word lines, then its length symbol, if any.
//   The code line follows the last entry.
// - One text or a list: word lines, then the length symbol, if any, then the code line. A list's
//   last word line holds the single item 0 and the comment "end of list": that line, and only it,
//   makes a list. Each string of a list ends with the item 0 at the end of a word line; a string
//   is never empty and holds no other 0, and no 13 or 10 (the lines it came from could not).
//   So one text and a list give the same words up to the first word line that ends in 0 and is
//   followed by another word line. From there the word lines are held back until the form is
//   told: a 0 before the end of a line, the length symbol or the code line make it one text, the
//   end-of-list line a list. Should kLongestDwHold words be held first, it is taken as a list,
//   and a text that ends without the end-of-list line after all is refused.
// - Closing zeros: with a length symbol, the words past its value: at most two, all zero. Without
//   one, the zero words among the last two. (A text that ends in zero words itself, written with
//   fewer than two closing zeros, comes back whole only with its length symbol.) A list's zeros
//   are its own; its length symbol counts every word, the last 0 included.
// - Items: a character between the syntax's quotes (neither the quote nor the syntax's escape
//   character), a decimal word, and on compact word lines (NASM's "dw", FASM's "du") a string
//   of characters in the compact form, one word each. Keywords in any case, blanks around items,
//   lines ended by LF or CR LF, and nothing but empty lines after the code line.
// - Out: one text as its words; a list's strings each followed by CR LF; a table's entries as
//   NAME=TEXT and CR LF, with \\ \r \n \t in TEXT, \uXXXX for every other word below 0x20, for
//   0x7F and for half a surrogate pair without its other half, and every other word as itself.

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/dw_options.h"
#include "core/dw_syntax_table.h"
#include "core/utf8_text.h"

namespace {

enum Stage {
    kExpectData,
    kExpectAlign,
    kExpectLabel,      // line 3: a label, or a table's first entry
    kAfterContinuedLabel,  // MASM's label line continued by the first word line
    kAfterBareLabel,   // a label with no word on its line: the next line tells
    kAfterBareLength,  // ... and the length symbol after it: the next line tells
    kWordLines,        // one text or a list
    kAfterList,        // the end-of-list line was read
    kExpectCode,       // the length symbol was read
    kEntryStart,       // a table: after an entry's align line
    kEntryWords,       // a table: an entry's word lines
    kAfterEntryLength, // a table: after an entry's length symbol
    kAfterCode,
};

const DwSyntaxShape& SyntaxOf(const DwDecoder& decoder)
{
    return kDwSyntaxShapes[decoder.syntax];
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

const char kEndOfList[] = "end of list";

// A line this long is not something the converter writes; refusing it keeps memory bounded.
constexpr size_t kLongestLine = 1 << 20;

bool FailLine(DwDecoder* decoder, size_t line, const std::string& what)
{
    decoder->error = "line " + std::to_string(line) + ": " + what;
    return false;
}

bool Fail(DwDecoder* decoder, const std::string& what)
{
    return FailLine(decoder, decoder->lineNumber, what);
}

bool RefuseWord(DwDecoder* decoder, size_t line, const std::string& what)
{
    decoder->wordRefused = true;
    return FailLine(decoder, line, what);
}

size_t SkipBlanks(const std::string& line, size_t at)
{
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) {
        ++at;
    }
    return at;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool StartsWithAnyCase(const std::string& line, size_t at, const std::string& start)
{
    if (at > line.size() || line.size() - at < start.size()) {
        return false;
    }
    for (size_t i = 0; i < start.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(line[at + i])) != start[i]) {
            return false;
        }
    }
    return true;
}

bool EndsWithAnyCase(const std::string& line, const std::string& end)
{
    return line.size() > end.size() && StartsWithAnyCase(line, line.size() - end.size(), end);
}

std::string Trimmed(const std::string& text)
{
    const size_t start = SkipBlanks(text, 0);
    size_t end = text.size();
    while (end > start && IsBlank(text[end - 1])) {
        --end;
    }
    return text.substr(start, end - start);
}

// The keyword without the space that follows it in the row, which may be a tab here.
std::string KeywordWithoutSpace(const char* keyword)
{
    const std::string text = keyword;
    return text.substr(0, text.size() - 1);
}

// Whether a word directive starts at line[at]: *next is past it, *compact whether the compact
// strings of the syntax may stand on it.
bool FindWordKeyword(const DwDecoder& decoder, const std::string& line, size_t at, size_t* next, bool* compact)
{
    const DwSyntaxShape& shape = SyntaxOf(decoder);
    const char* keywords[] = {shape.compactKeyword, shape.wordKeyword};
    for (int i = 0; i < 2; ++i) {
        if (keywords[i] == nullptr) {
            continue;
        }
        const std::string word = KeywordWithoutSpace(keywords[i]);
        if (StartsWithAnyCase(line, at, word) && at + word.size() < line.size() && IsBlank(line[at + word.size()])) {
            *next = at + word.size();
            *compact = i == 0;
            return true;
        }
    }
    return false;
}

bool IsWordLine(const DwDecoder& decoder, const std::string& line)
{
    size_t next = 0;
    bool compact = false;
    return FindWordKeyword(decoder, line, 0, &next, &compact);
}

// "dw 0 ; end of list", in the syntax's keyword and comment.
bool IsEndOfListLine(const DwDecoder& decoder, const std::string& line)
{
    size_t at = 0;
    bool compact = false;
    if (!FindWordKeyword(decoder, line, 0, &at, &compact)) {
        return false;
    }
    at = SkipBlanks(line, at);
    if (at >= line.size() || line[at] != '0') {
        return false;
    }
    at = SkipBlanks(line, at + 1);
    const std::string comment = SyntaxOf(decoder).comment;
    if (line.compare(at, comment.size(), comment) != 0) {
        return false;
    }
    return Trimmed(line.substr(at + comment.size())) == kEndOfList;
}

bool IsAlignLine(const DwSyntaxShape& shape, const std::string& line)
{
    const size_t start = std::strlen(shape.alignStart);
    const size_t end = std::strlen(shape.alignEnd);
    if (line.size() <= start + end || line.compare(0, start, shape.alignStart) != 0 ||
        line.compare(line.size() - end, end, shape.alignEnd) != 0) {
        return false;
    }
    const std::string number = line.substr(start, line.size() - start - end);
    return number.size() <= 2 && number.find_first_not_of("0123456789") == std::string::npos && number[0] != '0' &&
           IsDwAlignment(std::stoi(number));
}

// The length symbol in the syntax's form: lengthStart, its name, lengthMiddle, the number.
bool ParseLengthLine(const DwDecoder& decoder, const std::string& line, uint64_t* value)
{
    const DwSyntaxShape& shape = SyntaxOf(decoder);
    const std::string start = shape.lengthStart;
    if (line.compare(0, start.size(), start) != 0) {
        return false;
    }
    const size_t middle = line.find(shape.lengthMiddle, start.size());
    if (middle == std::string::npos || middle == start.size()) {
        return false;
    }
    const std::string name = line.substr(start.size(), middle - start.size());
    if (name.find_first_of(" \t,") != std::string::npos) {
        return false;
    }
    size_t at = SkipBlanks(line, middle + std::strlen(shape.lengthMiddle));
    const size_t digits = at;
    uint64_t number = 0;
    while (at < line.size() && std::isdigit(static_cast<unsigned char>(line[at])) && number <= UINT64_MAX / 10 - 1) {
        number = number * 10 + static_cast<uint64_t>(line[at] - '0');
        ++at;
    }
    if (at == digits || SkipBlanks(line, at) != line.size()) {
        return false;
    }
    *value = number;
    return true;
}

// --- Writing the words in the encoding asked for ---

bool RefuseLoneSurrogate(DwDecoder* decoder, unsigned word, size_t line)
{
    return RefuseWord(decoder, line, "the word " + std::to_string(word) +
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

bool PutAscii(DwDecoder* decoder, const std::string& text, std::string* out)
{
    for (char c : text) {
        if (!PutWord(decoder, static_cast<unsigned char>(c), decoder->lineNumber, out)) {
            return false;
        }
    }
    return true;
}

bool PutLineEnd(DwDecoder* decoder, size_t line, std::string* out)
{
    return PutWord(decoder, 13, line, out) && PutWord(decoder, 10, line, out);
}

// --- A table entry's text, escaped so that the table reader gives the same words back ---

bool PutEscapedUnit(DwDecoder* decoder, unsigned word, size_t line, std::string* out)
{
    switch (word) {
    case '\\': return PutAscii(decoder, "\\\\", out);
    case '\r': return PutAscii(decoder, "\\r", out);
    case '\n': return PutAscii(decoder, "\\n", out);
    case '\t': return PutAscii(decoder, "\\t", out);
    default: break;
    }
    if (word < 0x20 || word == 0x7F || IsHighSurrogate(word) || IsLowSurrogate(word)) {
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u%04X", word);
        return PutAscii(decoder, escape, out);
    }
    return PutWord(decoder, word, line, out);
}

bool PutEntryWord(DwDecoder* decoder, unsigned word, size_t line, std::string* out)
{
    if (decoder->entryHighSurrogate >= 0) {
        const unsigned high = static_cast<unsigned>(decoder->entryHighSurrogate);
        decoder->entryHighSurrogate = -1;
        if (IsLowSurrogate(word)) {
            return PutWord(decoder, high, decoder->entryHighSurrogateLine, out) && PutWord(decoder, word, line, out);
        }
        if (!PutEscapedUnit(decoder, high, decoder->entryHighSurrogateLine, out)) {
            return false;
        }
    }
    if (IsHighSurrogate(word)) {
        decoder->entryHighSurrogate = static_cast<int>(word);
        decoder->entryHighSurrogateLine = line;
        return true;
    }
    return PutEscapedUnit(decoder, word, line, out);
}

// --- One text or a table entry: every word but the last two goes out at once ---

bool ReleaseWord(DwDecoder* decoder, unsigned word, size_t line, std::string* out)
{
    return decoder->form == DwForm::Table ? PutEntryWord(decoder, word, line, out) : PutWord(decoder, word, line, out);
}

bool TakeTextWord(DwDecoder* decoder, uint16_t word, size_t line, std::string* out)
{
    if (decoder->heldCount == 2) {
        if (!ReleaseWord(decoder, decoder->held[0], decoder->heldLine[0], out)) {
            return false;
        }
        decoder->held[0] = decoder->held[1];
        decoder->heldLine[0] = decoder->heldLine[1];
        decoder->heldCount = 1;
    }
    decoder->held[decoder->heldCount] = word;
    decoder->heldLine[decoder->heldCount++] = line;
    return true;
}

bool TakeTextWords(DwDecoder* decoder, const uint16_t* words, size_t count, size_t line, std::string* out)
{
    for (size_t i = 0; i < count; ++i) {
        if (!TakeTextWord(decoder, words[i], line, out)) {
            return false;
        }
    }
    return true;
}

// How many of the held words close the text: those its length symbol leaves over, else the
// zeros among them.
bool CountClosingZeros(DwDecoder* decoder, bool hasLength, uint64_t length, int* closing)
{
    if (!hasLength) {
        *closing = 0;
        while (*closing < decoder->heldCount && decoder->held[decoder->heldCount - 1 - *closing] == 0) {
            ++*closing;
        }
        return true;
    }
    const std::string says = "the length symbol says " + std::to_string(length) + " words, ";
    if (length > decoder->words) {
        return Fail(decoder, says + "but only " + std::to_string(decoder->words) + " are declared");
    }
    const uint64_t past = decoder->words - length;
    if (past > 2) {
        return Fail(decoder, says + "but " + std::to_string(decoder->words) +
                                 " are declared: more than two closing zeros after them");
    }
    *closing = static_cast<int>(past);
    for (int i = 0; i < *closing; ++i) {
        if (decoder->held[decoder->heldCount - 1 - i] != 0) {
            return Fail(decoder, says + "but the words after them are not the closing zeros");
        }
    }
    return true;
}

bool EndText(DwDecoder* decoder, bool hasLength, uint64_t length, std::string* out)
{
    int closing = 0;
    if (!CountClosingZeros(decoder, hasLength, length, &closing)) {
        return false;
    }
    for (int i = 0; i < decoder->heldCount - closing; ++i) {
        if (!ReleaseWord(decoder, decoder->held[i], decoder->heldLine[i], out)) {
            return false;
        }
    }
    decoder->heldCount = 0;
    if (decoder->form != DwForm::Table) {
        return true;
    }
    if (decoder->entryHighSurrogate >= 0) {
        const unsigned high = static_cast<unsigned>(decoder->entryHighSurrogate);
        decoder->entryHighSurrogate = -1;
        if (!PutEscapedUnit(decoder, high, decoder->entryHighSurrogateLine, out)) {
            return false;
        }
    }
    return PutLineEnd(decoder, decoder->lineNumber, out);
}

// --- A list ---

bool TakeListLine(DwDecoder* decoder, const uint16_t* words, size_t count, size_t line, std::string* out)
{
    for (size_t i = 0; i < count; ++i) {
        const uint16_t word = words[i];
        if (word == 0 && i + 1 < count) {
            return FailLine(decoder, line, "a string of the list holds the word 0 before its end, which would end it "
                                           "there; a list's strings end with 0 at the end of a word line");
        }
        if (word == 13 || word == 10) {
            return FailLine(decoder, line, "a string of the list holds the word " + std::to_string(word) +
                                               ", a line end, which a string of a list cannot hold");
        }
        if (word != 0) {
            ++decoder->stringWords;
            if (!PutWord(decoder, word, line, out)) {
                return false;
            }
            continue;
        }
        if (decoder->stringWords == 0) {
            return FailLine(decoder, line, "an empty string: its 0 would end the list here");
        }
        decoder->stringWords = 0;
        if (!PutLineEnd(decoder, line, out)) {
            return false;
        }
    }
    return true;
}

// --- While one text and a list are not told apart ---

bool LastHeldLineEndsInZero(const DwDecoder& decoder)
{
    return !decoder.heldWords.empty() && decoder.heldWords.back() == 0;
}

// Words written before the hold belong to the first string, should it be a list.
bool WriteHeldAsCommon(DwDecoder* decoder, std::string* out)
{
    size_t start = 0;
    for (const DwHeldLine& held : decoder->heldLines) {
        for (size_t i = start; i < held.end; ++i) {
            const uint16_t word = decoder->heldWords[i];
            if ((word == 13 || word == 10) && decoder->lineEndLine == 0) {
                decoder->lineEndLine = held.number;
            }
        }
        decoder->writtenWords += held.end - start;
        if (!TakeTextWords(decoder, decoder->heldWords.data() + start, held.end - start, held.number, out)) {
            return false;
        }
        start = held.end;
    }
    decoder->heldWords.clear();
    decoder->heldLines.clear();
    return true;
}

bool BecomeText(DwDecoder* decoder, std::string* out)
{
    decoder->form = DwForm::Text;
    return WriteHeldAsCommon(decoder, out);
}

bool BecomeList(DwDecoder* decoder, std::string* out)
{
    decoder->form = DwForm::List;
    if (decoder->lineEndLine != 0) {
        return FailLine(decoder, decoder->lineEndLine,
                        "a string of the list holds a line end (13 or 10), which a string of a list cannot hold");
    }
    // Written before the hold, so part of the first string.
    for (int i = 0; i < decoder->heldCount; ++i) {
        if (!PutWord(decoder, decoder->held[i], decoder->heldLine[i], out)) {
            return false;
        }
    }
    decoder->heldCount = 0;
    decoder->stringWords = decoder->writtenWords;
    size_t start = 0;
    for (const DwHeldLine& held : decoder->heldLines) {
        if (!TakeListLine(decoder, decoder->heldWords.data() + start, held.end - start, held.number, out)) {
            return false;
        }
        start = held.end;
    }
    decoder->heldWords.clear();
    decoder->heldLines.clear();
    return true;
}

bool HasZeroBeforeItsEnd(const std::vector<uint16_t>& words)
{
    for (size_t i = 0; i + 1 < words.size(); ++i) {
        if (words[i] == 0) {
            return true;
        }
    }
    return false;
}

bool HoldWordLine(DwDecoder* decoder, std::string* out)
{
    if (!decoder->holding) {
        decoder->holding = LastHeldLineEndsInZero(*decoder);
        if (!decoder->holding && !WriteHeldAsCommon(decoder, out)) {
            return false;
        }
    }
    decoder->heldWords.insert(decoder->heldWords.end(), decoder->lineWords.begin(), decoder->lineWords.end());
    decoder->heldLines.push_back(DwHeldLine{decoder->lineNumber, decoder->heldWords.size()});
    if (HasZeroBeforeItsEnd(decoder->lineWords)) {
        return BecomeText(decoder, out);
    }
    return !decoder->holding || decoder->heldWords.size() < kLongestDwHold || BecomeList(decoder, out);
}

// --- Items ---

bool TakeItem(DwDecoder* decoder, unsigned word, size_t column)
{
    if (word > 255 && decoder->encoding == WordEncoding::Bytes) {
        return RefuseWord(decoder, decoder->lineNumber, "the word " + std::to_string(word) + " at column " +
                                                            std::to_string(column) + " is above 255, so it is no byte");
    }
    decoder->lineWords.push_back(static_cast<uint16_t>(word));
    return true;
}

// A compact string at line[at], which starts with the syntax's compactOpen: one word a character.
bool ParseCompactString(DwDecoder* decoder, const std::string& line, size_t* at)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    const size_t start = *at + std::strlen(shape.compactOpen);
    const size_t end = line.find(shape.compactClose, start);
    const std::string column = std::to_string(*at + 1);
    if (end == std::string::npos) {
        return Fail(decoder, "the string at column " + column + " has no end");
    }
    if (end == start || line.find(shape.quote, start) < end) {
        return Fail(decoder, "the string at column " + column + " is empty or holds a quote");
    }
    for (size_t i = start; i < end; ++i) {
        if (!TakeItem(decoder, static_cast<unsigned char>(line[i]), i + 1)) {
            return false;
        }
    }
    *at = end + std::strlen(shape.compactClose);
    return true;
}

// One item at line[*at]: a character between quotes, a decimal word, or a compact string.
bool ParseItem(DwDecoder* decoder, const std::string& line, bool compact, size_t* at)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    size_t i = SkipBlanks(line, *at);
    if (compact && line.compare(i, std::strlen(shape.compactOpen), shape.compactOpen) == 0) {
        *at = i;
        return ParseCompactString(decoder, line, at);
    }
    const char quote = shape.quote;
    if (i + 2 < line.size() && line[i] == quote && line[i + 2] == quote) {
        const char inside = line[i + 1];
        if ((inside == quote && quote == '"') || (shape.escape != 0 && inside == shape.escape)) {
            return Fail(decoder, std::string(inside == '"' ? "a double quote" : "a backslash") +
                                     " cannot stand between quotes (column " +
                                     std::to_string(i + 1) + "); it is written as the number " +
                                     std::to_string(static_cast<unsigned char>(inside)));
        }
        *at = i + 3;
        return TakeItem(decoder, static_cast<unsigned char>(inside), i + 1);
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
    *at = i;
    return TakeItem(decoder, value, digitsStart + 1);
}

// The words of the word line that starts at line[at] into decoder->lineWords.
bool ParseWordLine(DwDecoder* decoder, const std::string& line, size_t at)
{
    decoder->lineWords.clear();
    bool compact = false;
    if (!FindWordKeyword(*decoder, line, at, &at, &compact)) {
        return Fail(decoder, std::string("expected a \"") + KeywordWithoutSpace(SyntaxOf(*decoder).wordKeyword) +
                                 "\" line");
    }
    for (;;) {
        if (!ParseItem(decoder, line, compact, &at)) {
            return false;
        }
        at = SkipBlanks(line, at);
        if (at == line.size()) {
            decoder->words += decoder->lineWords.size();
            return true;
        }
        if (line[at] != ',') {
            return Fail(decoder, "expected a comma at column " + std::to_string(at + 1));
        }
        ++at;
    }
}

// --- The lines ---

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

bool DecodeFirstAlignLine(DwDecoder* decoder, const std::string& line)
{
    const std::string data = SyntaxOf(*decoder).dataLine;
    for (const DwSyntaxShape& shape : kDwSyntaxShapes) {
        if (data == shape.dataLine && IsAlignLine(shape, line)) {
            decoder->syntax = static_cast<int>(&shape - kDwSyntaxShapes);
            return true;
        }
    }
    return Fail(decoder, std::string("expected \"") + SyntaxOf(*decoder).alignLine + "\" or another alignment");
}

// A label alone: "LABEL label word" in MASM, "LABEL:" in the others; *name is LABEL.
bool IsBareLabel(const DwDecoder& decoder, const std::string& line, std::string* name)
{
    const std::string end = SyntaxOf(decoder).bareLabelEnd;
    if (!EndsWithAnyCase(line, end)) {
        return false;
    }
    *name = Trimmed(line.substr(0, line.size() - end.size()));
    return !name->empty();
}

// A table entry's first word line: "NAME dw ..." in MASM, "NAME: dw ..." in the others. *name is
// NAME and *at where the keyword starts.
bool IsNamedWordLine(const DwDecoder& decoder, const std::string& line, std::string* name, size_t* at)
{
    const std::string end = SyntaxOf(decoder).labelEnd;
    const bool colon = end == ":";
    const size_t split = colon ? line.find(':') : line.find_first_of(" \t");
    if (split == std::string::npos || split == 0) {
        return false;
    }
    *name = line.substr(0, split);
    *at = SkipBlanks(line, split + (colon ? 1 : 0));
    size_t next = 0;
    bool compact = false;
    return FindWordKeyword(decoder, line, *at, &next, &compact);
}

// A name that the table reader would take back as it is.
bool CheckEntryName(DwDecoder* decoder, const std::string& name)
{
    if (name.find_first_of(" \t=") != std::string::npos || name[0] == '#') {
        return Fail(decoder, "the name \"" + name + "\" cannot stand before = in a NAME=TEXT line");
    }
    return true;
}

bool StartEntry(DwDecoder* decoder, const std::string& name, std::string* out)
{
    if (!CheckEntryName(decoder, name)) {
        return false;
    }
    decoder->form = DwForm::Table;
    decoder->entryName = name;
    decoder->words = 0;
    decoder->stage = kEntryWords;
    return PutAscii(decoder, name + "=", out);
}

bool DecodeEntryStart(DwDecoder* decoder, const std::string& line, std::string* out)
{
    std::string name;
    size_t at = 0;
    if (IsNamedWordLine(*decoder, line, &name, &at)) {
        return StartEntry(decoder, name, out) && ParseWordLine(decoder, line, at) &&
               TakeTextWords(decoder, decoder->lineWords.data(), decoder->lineWords.size(), decoder->lineNumber, out);
    }
    if (IsBareLabel(*decoder, line, &name)) {
        return StartEntry(decoder, name, out);
    }
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    return Fail(decoder, std::string("expected a table entry: NAME") + (std::strcmp(shape.labelEnd, ":") == 0 ? ":" : "") +
                             " " + KeywordWithoutSpace(shape.wordKeyword) + " ..., or the name alone");
}

bool DecodeEntryLine(DwDecoder* decoder, const std::string& line, std::string* out)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    uint64_t length = 0;
    if (IsWordLine(*decoder, line)) {
        return ParseWordLine(decoder, line, 0) &&
               TakeTextWords(decoder, decoder->lineWords.data(), decoder->lineWords.size(), decoder->lineNumber, out);
    }
    if (ParseLengthLine(*decoder, line, &length)) {
        decoder->stage = kAfterEntryLength;
        return EndText(decoder, true, length, out);
    }
    if (IsAlignLine(shape, line)) {
        decoder->stage = kEntryStart;
        return EndText(decoder, false, 0, out);
    }
    if (line == shape.codeLine) {
        decoder->stage = kAfterCode;
        return EndText(decoder, false, 0, out);
    }
    return Fail(decoder, std::string("expected a \"") + KeywordWithoutSpace(shape.wordKeyword) +
                             "\" line, an align line or \"" + shape.codeLine + "\"");
}

bool DecodeAfterEntryLength(DwDecoder* decoder, const std::string& line)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    if (IsAlignLine(shape, line)) {
        decoder->stage = kEntryStart;
        return true;
    }
    if (line == shape.codeLine) {
        decoder->stage = kAfterCode;
        return true;
    }
    return Fail(decoder, std::string("expected an align line or \"") + shape.codeLine + "\"");
}

bool DecodeLabelLine(DwDecoder* decoder, const std::string& line, std::string* out)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    std::string name;
    size_t at = 0;
    if (IsNamedWordLine(*decoder, line, &name, &at)) {
        return DecodeEntryStart(decoder, line, out);
    }
    if (IsBareLabel(*decoder, line, &name)) {
        decoder->entryName = name;
        decoder->stage = kAfterBareLabel;
        return true;
    }
    if (EndsWithAnyCase(line, shape.labelEnd)) {
        decoder->stage = kAfterContinuedLabel;
        return true;
    }
    return Fail(decoder, std::string("expected a label line ending in \"") + shape.labelEnd + "\"");
}

bool EndListLine(DwDecoder* decoder, std::string* out)
{
    if (decoder->form == DwForm::Unknown && !BecomeList(decoder, out)) {
        return false;
    }
    if (decoder->form != DwForm::List) {
        return Fail(decoder, "the end of a list, but a word 0 inside a line before made the words one text");
    }
    if (decoder->stringWords != 0) {
        return Fail(decoder, "the list ends, but its last string does not end with 0");
    }
    decoder->words += 1;
    decoder->stage = kAfterList;
    return true;
}

bool EndTextOrList(DwDecoder* decoder, bool hasLength, uint64_t length, std::string* out)
{
    if (decoder->form == DwForm::Unknown && !BecomeText(decoder, out)) {
        return false;
    }
    if (decoder->form == DwForm::List) {
        return Fail(decoder, "a list ends with a word line of the single item 0 and the comment \"" +
                                 std::string(kEndOfList) + "\"");
    }
    return EndText(decoder, hasLength, length, out);
}

bool TakeWordLine(DwDecoder* decoder, std::string* out)
{
    const size_t count = decoder->lineWords.size();
    switch (decoder->form) {
    case DwForm::Text:
        return TakeTextWords(decoder, decoder->lineWords.data(), count, decoder->lineNumber, out);
    case DwForm::List:
        return TakeListLine(decoder, decoder->lineWords.data(), count, decoder->lineNumber, out);
    default:
        return HoldWordLine(decoder, out);
    }
}

bool DecodeTextLine(DwDecoder* decoder, const std::string& line, std::string* out)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    uint64_t length = 0;
    if (line == shape.codeLine) {
        decoder->stage = kAfterCode;
        return EndTextOrList(decoder, false, 0, out);
    }
    if (IsEndOfListLine(*decoder, line)) {
        return EndListLine(decoder, out);
    }
    if (IsWordLine(*decoder, line)) {
        return ParseWordLine(decoder, line, 0) && TakeWordLine(decoder, out);
    }
    if (ParseLengthLine(*decoder, line, &length)) {
        decoder->stage = kExpectCode;
        return EndTextOrList(decoder, true, length, out);
    }
    return Fail(decoder, std::string("expected a \"") + KeywordWithoutSpace(shape.wordKeyword) + "\" line or \"" +
                             shape.codeLine + "\"");
}

bool StartEmptyEntry(DwDecoder* decoder, std::string* out)
{
    const std::string name = decoder->entryName;
    if (!StartEntry(decoder, name, out) || !EndText(decoder, false, 0, out)) {
        return false;
    }
    decoder->stage = kEntryStart;
    return true;
}

// A label with no word on its line: what follows tells one text from a table's first entry.
bool DecodeAfterBareLabel(DwDecoder* decoder, const std::string& line, std::string* out)
{
    uint64_t length = 0;
    if (IsAlignLine(SyntaxOf(*decoder), line)) {
        return StartEmptyEntry(decoder, out);
    }
    if (ParseLengthLine(*decoder, line, &length)) {
        decoder->stage = kAfterBareLength;
        return length == 0 ||
               Fail(decoder, "the length symbol says " + std::to_string(length) + " words, but none are declared");
    }
    decoder->stage = kWordLines;
    return DecodeTextLine(decoder, line, out);
}

bool DecodeAfterBareLength(DwDecoder* decoder, const std::string& line, std::string* out)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    if (IsAlignLine(shape, line)) {
        return StartEmptyEntry(decoder, out);
    }
    decoder->form = DwForm::Text;
    decoder->stage = kAfterCode;
    return line == shape.codeLine || Fail(decoder, std::string("expected \"") + shape.codeLine + "\"");
}

bool DecodeAfterList(DwDecoder* decoder, const std::string& line)
{
    const DwSyntaxShape& shape = SyntaxOf(*decoder);
    uint64_t length = 0;
    if (line == shape.codeLine) {
        decoder->stage = kAfterCode;
        return true;
    }
    if (!ParseLengthLine(*decoder, line, &length)) {
        return Fail(decoder, std::string("expected \"") + shape.codeLine + "\" after the end of the list");
    }
    decoder->stage = kExpectCode;
    return length == decoder->words ||
           Fail(decoder, "the length symbol says " + std::to_string(length) + " words, but the list has " +
                             std::to_string(decoder->words));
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
        return DecodeFirstAlignLine(decoder, line);
    case kExpectLabel: return DecodeLabelLine(decoder, line, out);
    case kAfterContinuedLabel:
        decoder->stage = kWordLines;
        return IsWordLine(*decoder, line) ? DecodeTextLine(decoder, line, out)
                                          : Fail(decoder, std::string("expected a \"") +
                                                              KeywordWithoutSpace(syntax.wordKeyword) +
                                                              "\" line after the label's line continuation");
    case kAfterBareLabel: return DecodeAfterBareLabel(decoder, line, out);
    case kAfterBareLength: return DecodeAfterBareLength(decoder, line, out);
    case kWordLines: return DecodeTextLine(decoder, line, out);
    case kAfterList: return DecodeAfterList(decoder, line);
    case kEntryStart: return DecodeEntryStart(decoder, line, out);
    case kEntryWords: return DecodeEntryLine(decoder, line, out);
    case kAfterEntryLength: return DecodeAfterEntryLength(decoder, line);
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
    decoder->form = DwForm::Unknown;
    decoder->highSurrogate = -1;
    decoder->entryHighSurrogate = -1;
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
