#include "core/dw_syntax.h"

#include <algorithm>
#include <cstring>

#include "core/x86_vectors.h"

namespace {

constexpr size_t kCompactWidth = 78;  // of a compact word line, its keyword included
constexpr size_t kLongestRun = 56;    // characters in one string

void AppendCompactToken(DwCompactor* compactor, const std::string& token, std::string* out)
{
    const char* keyword = DwWordKeyword(compactor->syntax, true);
    if (compactor->lineWidth > 0 && compactor->lineWidth + 1 + token.size() > kCompactWidth) {
        *out += "\r\n";
        compactor->lineWidth = 0;
    }
    if (compactor->lineWidth == 0) {
        *out += keyword;
        compactor->lineWidth = std::strlen(keyword);
    } else {
        *out += ',';
        compactor->lineWidth += 1;
    }
    *out += token;
    compactor->lineWidth += token.size();
}

void FlushRun(DwCompactor* compactor, std::string* out)
{
    for (size_t at = 0; at < compactor->run.size(); at += kLongestRun) {
        const std::string piece = "\"" + compactor->run.substr(at, kLongestRun) + "\"";
        AppendCompactToken(compactor, compactor->syntax == DwSyntax::Nasm ? "__utf16__(" + piece + ")" : piece, out);
    }
    compactor->run.clear();
}

}  // namespace

bool ParseDwSyntax(const std::string& name, DwSyntax* syntax)
{
    for (DwSyntax each : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        if (name == NameOfDwSyntax(each)) {
            *syntax = each;
            return true;
        }
    }
    return false;
}

const char* NameOfDwSyntax(DwSyntax syntax)
{
    switch (syntax) {
    case DwSyntax::Nasm: return "nasm";
    case DwSyntax::Fasm: return "fasm";
    case DwSyntax::Gas: return "gas";
    default: return "masm";
    }
}

bool HasCompactForm(DwSyntax syntax)
{
    return syntax == DwSyntax::Nasm || syntax == DwSyntax::Fasm;
}

std::string MakeDwLabelLines(DwSyntax syntax, const std::string& label)
{
    switch (syntax) {
    case DwSyntax::Nasm: return "section .data\r\nalign 4, db 0\r\n" + label + ":\r\n";
    // FASM's sections belong to its PE and COFF formats: this is the idiom of a Windows program.
    case DwSyntax::Fasm: return "section '.data' data readable writeable\r\nalign 4\r\n" + label + ":\r\n";
    case DwSyntax::Gas: return ".data\r\n.balign 4\r\n" + label + ":\r\n";
    default: return ".data\r\nalign 4\r\n" + label + " \\\r\n";
    }
}

bool BeginsAsDwNotation(const char16_t* text, size_t length, std::string* line)
{
    for (DwSyntax each : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        const std::string header = MakeDwLabelLines(each, std::string());
        const std::string first = header.substr(0, header.find('\r'));
        if (length >= first.size() && std::equal(first.begin(), first.end(), text)) {
            if (line != nullptr) {
                *line = first;
            }
            return true;
        }
    }
    return false;
}

DwItemStyle ItemStyleOfDwSyntax(DwSyntax syntax)
{
    return syntax == DwSyntax::Gas ? DwItemStyle::Gas : DwItemStyle::Masm;
}

const char* DwWordKeyword(DwSyntax syntax, bool compact)
{
    if (syntax == DwSyntax::Gas) {
        return ".short ";
    }
    return compact && syntax == DwSyntax::Fasm ? "du " : "dw ";
}

std::string MakeDwClosingLines(DwSyntax syntax, const std::string& lengthName, uint64_t words)
{
    std::string lines;
    if (!lengthName.empty()) {
        const std::string count = std::to_string(words);
        switch (syntax) {
        case DwSyntax::Fasm: lines = lengthName + " = " + count + "\r\n"; break;
        case DwSyntax::Gas: lines = ".set " + lengthName + ", " + count + "\r\n"; break;
        default: lines = lengthName + " equ " + count + "\r\n"; break;
        }
    }
    switch (syntax) {
    case DwSyntax::Nasm: return lines + "section .text\r\n";
    case DwSyntax::Fasm: return lines + "section '.text' code readable executable\r\n";
    case DwSyntax::Gas: return lines + ".text\r\n";
    default: return lines + ".code\r\n";
    }
}

// A quoted item may hold a comma, so items are walked rather than their separators counted.
uint64_t CountDwItems(const char* items, size_t length, DwItemStyle style)
{
    const char quote = DwQuote(style);
    const size_t lineBreak = DwLineBreakLength(style);
    uint64_t count = 0;
    size_t i = 0;
    while (i < length) {
        if (items[i] == quote) {
            i += 3;
        } else {
            while (i < length && items[i] != ',' && items[i] != '\r') {
                ++i;
            }
        }
        ++count;
        i += i < length && items[i] == '\r' ? lineBreak : 1;
    }
    return count;
}

namespace {

// Byte by byte: a quote becomes a single quote; a backslash, which stands only between quotes,
// turns its item into 92 (the single quote already written before it becomes the 9); and the
// line break opens the next line with .short. Items and line breaks are whole, so the five bytes
// of a line break are all there.
char* RewriteSpecialByte(const char** items, char* out)
{
    if (**items == '\r') {
        std::memcpy(out, "\r\n.short ", 9);
        *items += 5;
        return out + 9;
    }
    out[-1] = '9';
    out[0] = '2';
    *items += 2;
    return out + 1;
}

char* RewriteOneByOne(const char* items, const char* end, char* out)
{
    while (items < end) {
        const char c = *items;
        if (c == '\r' || c == '\\') {
            out = RewriteSpecialByte(&items, out);
        } else {
            *out++ = c == '"' ? '\'' : c;
            ++items;
        }
    }
    return out;
}

#if defined(TESSIVAR_X86_VECTORS)

// Sixteen bytes at a time up to the next line break or backslash, whose vector is stored whole and
// overwritten from there on.
FROM_PLAIN_CODE WITH_SSE2 char* RewriteForGasSse2(const char* items, const char* end, char* out)
{
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i quoteToSingle = _mm_set1_epi8('"' ^ '\'');
    const __m128i lineBreak = _mm_set1_epi8('\r');
    const __m128i backslash = _mm_set1_epi8('\\');
    while (end - items >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(items));
        const __m128i rewritten = _mm_xor_si128(bytes, _mm_and_si128(_mm_cmpeq_epi8(bytes, quote), quoteToSingle));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), rewritten);
        const unsigned special = static_cast<unsigned>(_mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, lineBreak), _mm_cmpeq_epi8(bytes, backslash))));
        if (special == 0) {
            items += 16;
            out += 16;
            continue;
        }
        const int at = __builtin_ctz(special);
        items += at;
        out = RewriteSpecialByte(&items, out + at);
    }
    return RewriteOneByOne(items, end, out);
}

#endif

}  // namespace

char* RewriteItemsForGas(const char* items, size_t length, char* out)
{
#if defined(TESSIVAR_X86_VECTORS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2")) {
        return RewriteForGasSse2(items, items + length, out);
    }
#endif
    return RewriteOneByOne(items, items + length, out);
}

void CompactDwItems(DwCompactor* compactor, const char* items, size_t length, std::string* out)
{
    size_t i = 0;
    while (i < length) {
        const char c = items[i];
        if (c == '"') {
            // A full string goes out at once, so that memory stays bounded however long the run.
            compactor->run += items[i + 1];
            if (compactor->run.size() == kLongestRun) {
                FlushRun(compactor, out);
            }
            i += 3;
        } else if (c == ',') {
            ++i;
        } else if (c == '\r') {
            i += 5;
        } else {
            const size_t start = i;
            while (i < length && items[i] >= '0' && items[i] <= '9') {
                ++i;
            }
            FlushRun(compactor, out);
            AppendCompactToken(compactor, std::string(items + start, i - start), out);
        }
    }
}

void FinishCompactDwItems(DwCompactor* compactor, std::string* out)
{
    FlushRun(compactor, out);
    AppendCompactToken(compactor, "0", out);
    AppendCompactToken(compactor, "0", out);
    *out += "\r\n";
    compactor->lineWidth = 0;
}
