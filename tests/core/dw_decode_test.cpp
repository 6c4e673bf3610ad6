/*
 * Tests the core DW decoder, which reads notation back into bytes, UTF-8 or UTF-16 in either byte
 * order. It recognises three forms, one text, a list and a table, in MASM, NASM, FASM and GNU as
 * syntax. Notation comes from ConvertBytesToDwNotation, ConvertUtf16ToDwNotation or is written by
 * hand with Lines and Repeated. It is decoded through DecodeInChunks or Decode, which both call
 * StartDwDecoderTo, then DecodeDwChunk per slice, then FinishDwDecoder. Checks cover the output,
 * the DwForm the decoder settled on and, for refusals, the start of the error text, which the
 * cases expect to name a line.
 */
#include "core/dw_decode.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "core/utf16_dw.h"
#include "tests/core/dw_test_support.h"

namespace {

// Feeds the notation in slices of chunk characters and stops at the first refused slice without
// finishing. It copies decoder.error out in both outcomes. The encoding defaults to Bytes, so the
// round-trip cases need not name it.
bool DecodeInChunks(const std::string& notation, size_t chunk, std::string* bytes, std::string* error,
                    WordEncoding encoding = WordEncoding::Bytes)
{
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, encoding);
    for (size_t at = 0; at < notation.size(); at += chunk) {
        if (!DecodeDwChunk(&decoder, notation.data() + at, std::min(chunk, notation.size() - at), bytes)) {
            *error = decoder.error;
            return false;
        }
    }
    const bool finished = FinishDwDecoder(&decoder, bytes);
    *error = decoder.error;
    return finished;
}

TEST(DecodeDwNotation, GivesBackTheConvertedBytes)
{
    std::mt19937 random(99);
    for (size_t length = 1; length < 120; ++length) {
        // Lengths divisible by 3 use arbitrary bytes, and the other lengths use RandomText.
        const std::string text = length % 3 ? RandomText(random, length) : RandomBytes(random, length);
        const std::string notation = ConvertBytesToDwNotation(text);
        // Chunk 1 splits every token, chunk 7 splits lines unevenly, and the full size decodes in
        // one call.
        for (size_t chunk : {size_t{1}, size_t{7}, notation.size()}) {
            std::string bytes;
            std::string error;
            ASSERT_TRUE(DecodeInChunks(notation, chunk, &bytes, &error)) << error;
            ASSERT_EQ(bytes, text) << "length " << length << " chunk " << chunk;
        }
    }
}

// Text items that are themselves zeros stay text: only the last two items close the notation.
TEST(DecodeDwNotation, KeepsTrailingNulBytesAndLineEndZeros)
{
    for (const std::string& text : {std::string(1, '\0'), std::string(24, '\0'), std::string("ab\0\0", 4)}) {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(DecodeInChunks(ConvertBytesToDwNotation(text), 3, &bytes, &error)) << error;
        EXPECT_EQ(bytes, text);
    }
}

TEST(DecodeDwNotation, AcceptsHandEditedForms)
{
    const std::string notation = ".data\nalign 4\nmessage \\\nDW \"a\" , 66,34\n  \ndw 0,0\n.code";
    std::string bytes;
    std::string error;
    // A blank line is not a word line; the notation above has one, so it is refused...
    EXPECT_FALSE(DecodeInChunks(notation, 5, &bytes, &error));
    EXPECT_EQ(error.substr(0, 7), "line 5:");
    // ...and without it, LF line ends, blanks around items and an upper-case DW are fine.
    bytes.clear();
    ASSERT_TRUE(DecodeInChunks(".data\nalign 4\nmessage \\\nDW \"a\" , 66,\t34\ndw 0,0\n.code", 5, &bytes, &error))
        << error;
    // The items "a", 66 and 34 give a, B and a double quote, and the closing 0,0 adds nothing.
    EXPECT_EQ(bytes, "aB\"");
}

struct Malformed {
    std::string notation;
    std::string errorStart;
};

TEST(DecodeDwNotation, RefusesWhatIsNotDwNotationNamingTheLine)
{
    const std::string head = ".data\r\nalign 4\r\n[rename me] \\\r\n";
    const std::vector<Malformed> cases = {
        {"", "line 1:"},
        {"hello\r\n", "line 1:"},
        {".data\r\nalign 3\r\n", "line 2:"},
        {".data\r\nalign 4\r\nlabel\r\n", "line 3:"},
        {head + "db \"a\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",0,0\r\n", "line 5:"},
        {head + "dw \"a\",256,0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",,0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",0,0,\r\n.code\r\n", "line 4:"},
        {head + "dw \"ab\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\" \"b\",0,0\r\n.code\r\n", "line 4:"},
        {head + "dw \"a\",\"\"\",0,0\r\n.code\r\n", "line 4: a double quote"},
        {head + "dw 0,0\r\n.code\r\nmore\r\n", "line 6:"},
        {head + "dw 99999999999999999999,0,0\r\n.code\r\n", "line 4:"},
    };
    for (const Malformed& bad : cases) {
        std::string bytes;
        std::string error;
        EXPECT_FALSE(DecodeInChunks(bad.notation, 4, &bytes, &error)) << bad.notation;
        EXPECT_EQ(error.substr(0, bad.errorStart.size()), bad.errorStart) << bad.notation << " gave " << error;
    }
}

// Writes each code unit as two bytes, low byte first for little-endian and high byte first for
// big-endian. For example, U+041F becomes 1F 04 or 04 1F.
std::string Utf16Bytes(const std::u16string& units, bool bigEndian)
{
    std::string bytes;
    for (char16_t unit : units) {
        const char low = static_cast<char>(unit & 0xFF);
        const char high = static_cast<char>(unit >> 8);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// units is the UTF-16 input given to the converter, and utf8 is the output expected from UTF-8
// decoding.
struct WordsCase {
    const char* name;
    std::u16string units;
    std::string utf8;
};

// Each word comes back in the byte order asked for; UTF-8 joins surrogate pairs, also across a line end.
TEST(DecodeDwNotation, WritesTheWordsInTheEncodingAskedFor)
{
    // UTF-8 output must join a high surrogate and the low one after it into one four-byte
    // character, while UTF-16 output writes each unit as it is. With 24 words to a line, the 23
    // letters put the pair's two halves on separate lines.
    const std::vector<WordsCase> cases = {
        {"ASCII with line ends", u"Hi\r\n\t\"", "Hi\r\n\t\""},
        {"NUL", std::u16string(u"a\0", 2), std::string("a\0", 2)},
        {"Latin-1 and Cyrillic", u"\xE9\x041F", "\xC3\xA9\xD0\x9F"},
        {"CJK and euro", u"\x65E5\x20AC", "\xE6\x97\xA5\xE2\x82\xAC"},
        {"emoji", u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {"pair across a line end", std::u16string(23, u'a') + u"\xD83D\xDE00", std::string(23, 'a') + "\xF0\x9F\x98\x80"},
        {"highest", u"\xFFFF\xDBFF\xDFFF", "\xEF\xBF\xBF\xF4\x8F\xBF\xBF"},
    };
    for (const WordsCase& c : cases) {
        const std::string notation = ConvertUtf16ToDwNotation(c.units);
        struct Wanted {
            WordEncoding encoding;
            std::string bytes;
        };
        // Each case is decoded once per output encoding, and each of those at three chunk sizes.
        for (const Wanted& wanted : {Wanted{WordEncoding::Utf8, c.utf8}, Wanted{WordEncoding::Utf16Le, Utf16Bytes(c.units, false)},
                                     Wanted{WordEncoding::Utf16Be, Utf16Bytes(c.units, true)}}) {
            for (size_t chunk : {size_t{1}, size_t{7}, notation.size()}) {
                std::string bytes;
                std::string error;
                ASSERT_TRUE(DecodeInChunks(notation, chunk, &bytes, &error, wanted.encoding)) << c.name << ": " << error;
                EXPECT_EQ(bytes, wanted.bytes) << c.name << " chunk " << chunk;
            }
        }
    }
}

struct RefusedWord {
    const char* name;
    std::string words;  // the word lines between the label and ".code"
    WordEncoding encoding;
    std::string errorStart;
};

// The notation is sound but a word does not fit: refused naming its line, never replaced.
TEST(DecodeDwNotation, RefusesWordsTheEncodingCannotHoldNamingTheLine)
{
    const std::string head = ".data\r\nalign 4\r\nx \\\r\n";
    // A word the encoding cannot hold is refused rather than replaced. Bytes refuses words above
    // 255. UTF-8 refuses a low surrogate with no high one before it, and a high surrogate followed
    // by a letter, by the closing zeros or by another high surrogate.
    const std::vector<RefusedWord> cases = {
        {"a word above 255 as bytes", "dw \"a\"\r\ndw 1055,0,0\r\n", WordEncoding::Bytes, "line 5: the word 1055"},
        {"a lone low surrogate", "dw 56320,0,0\r\n", WordEncoding::Utf8, "line 4: the word 56320"},
        {"a high surrogate before a letter", "dw 55357\r\ndw \"a\",0,0\r\n", WordEncoding::Utf8, "line 4: the word 55357"},
        {"a high surrogate at the end", "dw \"a\",55357,0,0\r\n", WordEncoding::Utf8, "line 4: the word 55357"},
        {"two high surrogates", "dw 55357,55357,56832,0,0\r\n", WordEncoding::Utf8, "line 4: the word 55357"},
    };
    for (const RefusedWord& c : cases) {
        DwDecoder decoder;
        StartDwDecoderTo(&decoder, c.encoding);
        std::string out;
        const std::string notation = head + c.words + ".code\r\n";
        const bool decoded = DecodeDwChunk(&decoder, notation.data(), notation.size(), &out) &&
                             FinishDwDecoder(&decoder, &out);
        EXPECT_FALSE(decoded) << c.name;
        EXPECT_TRUE(decoder.wordRefused) << c.name;
        EXPECT_EQ(decoder.error.substr(0, c.errorStart.size()), c.errorStart) << c.name << " gave " << decoder.error;
    }
    // UTF-16 keeps every word, the halves of pairs too.
    std::string out;
    std::string error;
    // With UTF-16 output, a lone low surrogate, a high surrogate before a non-surrogate and the
    // word 1055 each pass through as two bytes.
    ASSERT_TRUE(DecodeInChunks(head + "dw 56320,55357,1055,0,0\r\n.code\r\n", 5, &out, &error, WordEncoding::Utf16Le))
        << error;
    EXPECT_EQ(out, Utf16Bytes(u"\xDC00\xD83D\x041F", false));
}

TEST(ParseWordEncoding, KnowsTheNamesAndOnlyThem)
{
    WordEncoding encoding = WordEncoding::Bytes;
    EXPECT_TRUE(ParseWordEncoding("utf-16be", &encoding));
    EXPECT_EQ(encoding, WordEncoding::Utf16Be);
    EXPECT_TRUE(ParseWordEncoding("bytes", &encoding));
    EXPECT_EQ(encoding, WordEncoding::Bytes);
    // Only the names shown as accepted parse, and "latin1" and "auto" are refused.
    EXPECT_FALSE(ParseWordEncoding("latin1", &encoding));
    EXPECT_FALSE(ParseWordEncoding("auto", &encoding));
}

// Each line of a notation, ended by CR LF as the converter ends it.
std::string Lines(std::initializer_list<std::string> lines)
{
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

// The item n times, with commas between.
std::string Repeated(const std::string& item, size_t n)
{
    std::string items;
    for (size_t i = 0; i < n; ++i) {
        // No comma goes before the first item, so Repeated("0", 3) gives 0,0,0.
        items += (i > 0 ? "," : "") + item;
    }
    return items;
}

// Holds the outcome of one decode: whether it was accepted, the output written even up to a
// refusal, the error text and the form the decoder reported.
struct Decoding {
    bool accepted = false;
    std::string out;
    std::string error;
    DwForm form = DwForm::Unknown;
};

Decoding Decode(const std::string& notation, size_t chunk, WordEncoding encoding)
{
    DwDecoder decoder;
    StartDwDecoderTo(&decoder, encoding);
    Decoding decoding;
    decoding.accepted = true;
    // Stops feeding at the first refused slice, and the && below then skips FinishDwDecoder.
    for (size_t at = 0; at < notation.size() && decoding.accepted; at += chunk) {
        decoding.accepted =
            DecodeDwChunk(&decoder, notation.data() + at, std::min(chunk, notation.size() - at), &decoding.out);
    }
    decoding.accepted = decoding.accepted && FinishDwDecoder(&decoder, &decoding.out);
    decoding.error = decoder.error;
    // Read after FinishDwDecoder, once every line has reached the decoder.
    decoding.form = decoder.form;
    return decoding;
}

const char* NameOf(DwForm form)
{
    // Used only to compare forms and print them in failures; Unknown and any other value become
    // "unknown".
    switch (form) {
    case DwForm::Text: return "one text";
    case DwForm::List: return "a list";
    case DwForm::Table: return "a table";
    default: return "unknown";
    }
}

struct FormCase {
    const char* name;
    std::string notation;
    DwForm form;
    std::string utf8;  // what it decodes to as UTF-8
};

// Every form the converter writes, in every syntax, as the writer must write it.
const std::vector<FormCase>& FormCases()
{
    static const std::vector<FormCase> cases = {
        // One text: "Hi" and CR LF.
        {"MASM text", Lines({".data", "align 4", "[rename me] \\", "dw \"H\",\"i\",13,10,0,0", ".code"}),
         DwForm::Text, "Hi\r\n"},
        {"NASM text", Lines({"section .data", "align 4, db 0", "[rename me]:", "dw \"H\",\"i\",13,10,0,0", "section .text"}),
         DwForm::Text, "Hi\r\n"},
        {"FASM text",
         Lines({"section '.data' data readable writeable", "align 4", "[rename me]:", "dw \"H\",\"i\",13,10,0,0",
                "section '.text' code readable executable"}),
         DwForm::Text, "Hi\r\n"},
        {"GNU as text", Lines({".data", ".balign 4", "[rename me]:", ".short 'H','i',13,10,0,0", ".text"}), DwForm::Text,
         "Hi\r\n"},
        // Closing zeros and alignments.
        {"MASM, no closing zero, align 16", Lines({".data", "align 16", "msg \\", "dw \"H\",\"i\"", ".code"}),
         DwForm::Text, "Hi"},
        {"MASM, one closing zero, align 1", Lines({".data", "align 1", "msg \\", "dw \"a\",0", ".code"}), DwForm::Text,
         "a"},
        {"MASM, one closing zero after a control", Lines({".data", "align 4", "msg \\", "dw \"a\",1,0", ".code"}),
         DwForm::Text, "a\x01"},
        {"NASM, no closing zero, align 8", Lines({"section .data", "align 8, db 0", "msg:", "dw \"a\"", "section .text"}),
         DwForm::Text, "a"},
        {"GNU as, one closing zero, align 2", Lines({".data", ".balign 2", "msg:", ".short 'a',0", ".text"}),
         DwForm::Text, "a"},
        {"FASM, align 16",
         Lines({"section '.data' data readable writeable", "align 16", "msg:", "dw \"a\",0,0",
                "section '.text' code readable executable"}),
         DwForm::Text, "a"},
        // A text of 24 words fills its line; the closing zeros stand on the next.
        {"a full line", Lines({".data", "align 4", "m \\", "dw " + Repeated("\"a\"", 24), "dw 0,0", ".code"}),
         DwForm::Text, std::string(24, 'a')},
        // Length symbols tell the closing zeros from zero words of the text.
        {"MASM length, zeros of the text kept", Lines({".data", "align 4", "m \\", "dw \"a\",0,0", "n equ 3", ".code"}),
         DwForm::Text, std::string("a\0\0", 3)},
        {"NASM length, one closing zero", Lines({"section .data", "align 4, db 0", "m:", "dw \"a\",0,0", "n equ 2", "section .text"}),
         DwForm::Text, std::string("a\0", 2)},
        {"FASM length",
         Lines({"section '.data' data readable writeable", "align 4", "m:", "dw \"a\",0", "n = 1",
                "section '.text' code readable executable"}),
         DwForm::Text, "a"},
        {"GNU as length", Lines({".data", ".balign 4", "m:", ".short 0,0,0", ".set n, 1", ".text"}), DwForm::Text,
         std::string(1, '\0')},
        // No word at all: the label still stands for the address.
        {"MASM, empty, no zeros", Lines({".data", "align 4", "m label word", ".code"}), DwForm::Text, ""},
        {"NASM, empty, no zeros, length", Lines({"section .data", "align 4, db 0", "m:", "n equ 0", "section .text"}),
         DwForm::Text, ""},
        {"GNU as, empty, no zeros", Lines({".data", ".balign 4", "m:", ".text"}), DwForm::Text, ""},
        // Compact strings.
        {"NASM compact",
         Lines({"section .data", "align 4, db 0", "m:", "dw __utf16__(\"Hi, \\\\ 'there'\"),34,13,10,0,0", "section .text"}),
         DwForm::Text, "Hi, \\\\ 'there'\"\r\n"},
        {"FASM compact",
         Lines({"section '.data' data readable writeable", "align 4", "m:", "du \"Hi\",1055,\"!\"", "du 0,0",
                "section '.text' code readable executable"}),
         DwForm::Text, "Hi\xD0\x9F!"},
        // Lists: each string on lines of its own, ended by 0; the end-of-list line.
        {"MASM list", Lines({".data", "align 4", "[rename me] \\", "dw \"a\",0", "dw \"b\",\"c\",0", "dw 0 ; end of list", ".code"}),
         DwForm::List, "a\r\nbc\r\n"},
        {"NASM list with length",
         Lines({"section .data", "align 4, db 0", "f:", "dw \"T\",\"x\",\"t\",0", "dw \"*\",\".\",\"t\",0",
                "dw 0 ; end of list", "n equ 9", "section .text"}),
         DwForm::List, "Txt\r\n*.t\r\n"},
        {"FASM list",
         Lines({"section '.data' data readable writeable", "align 2", "f:", "dw 1055,0", "dw 0 ; end of list",
                "section '.text' code readable executable"}),
         DwForm::List, "\xD0\x9F\r\n"},
        {"GNU as list", Lines({".data", ".balign 4", "f:", ".short 'a',0", ".short 'b',0", ".short 0 # end of list", ".text"}),
         DwForm::List, "a\r\nb\r\n"},
        {"an empty list", Lines({".data", ".balign 4", "f:", ".short 0 # end of list", ".set n, 1", ".text"}),
         DwForm::List, ""},
        {"NASM compact list",
         Lines({"section .data", "align 4, db 0", "f:", "dw __utf16__(\"Text (*.txt)\"),0", "dw __utf16__(\"*.txt\"),0",
                "dw 0 ; end of list", "section .text"}),
         DwForm::List, "Text (*.txt)\r\n*.txt\r\n"},
        {"FASM compact list",
         Lines({"section '.data' data readable writeable", "align 4", "f:", "du \"All\",0", "du \"*.*\",0",
                "du 0 ; end of list", "section '.text' code readable executable"}),
         DwForm::List, "All\r\n*.*\r\n"},
        // Tables: the name on the entry's first word line.
        {"MASM table",
         Lines({".data", "align 4", "hello dw \"H\",\"i\",0,0", "align 4", "tab dw \"a\",9,\"b\",0,0", ".code"}),
         DwForm::Table, "hello=Hi\r\ntab=a\\tb\r\n"},
        {"NASM table with lengths",
         Lines({"section .data", "align 4, db 0", "one: dw \"a\",0,0", "one_len equ 1", "align 4, db 0",
                "two: dw \"b\",0,0,0", "two_len equ 2", "section .text"}),
         DwForm::Table, "one=a\r\ntwo=b\\u0000\r\n"},
        {"FASM table, no zeros",
         Lines({"section '.data' data readable writeable", "align 4", "a: dw \"x\"", "align 4", "b: dw \"y\"",
                "section '.text' code readable executable"}),
         DwForm::Table, "a=x\r\nb=y\r\n"},
        {"GNU as table", Lines({".data", ".balign 4", "a: .short 92,13,10,0,0", ".text"}), DwForm::Table,
         "a=\\\\\\r\\n\r\n"},
        {"NASM compact table",
         Lines({"section .data", "align 4, db 0", "greet: dw __utf16__(\"Hello\"),0,0", "align 4, db 0",
                "bye: dw __utf16__(\"Bye\"),0,0", "section .text"}),
         DwForm::Table, "greet=Hello\r\nbye=Bye\r\n"},
        {"FASM compact table",
         Lines({"section '.data' data readable writeable", "align 4", "greet: du \"Hello\",0,0",
                "section '.text' code readable executable"}),
         DwForm::Table, "greet=Hello\r\n"},
        {"MASM table, entries without words",
         Lines({".data", "align 4", "none label word", "align 4", "x dw \"x\"", "align 4", "last label word", ".code"}),
         DwForm::Table, "none=\r\nx=x\r\nlast=\r\n"},
        {"NASM table, the first entry without words, lengths",
         Lines({"section .data", "align 4, db 0", "none:", "none_len equ 0", "align 4, db 0", "x: dw \"x\"",
                "x_len equ 1", "section .text"}),
         DwForm::Table, "none=\r\nx=x\r\n"},
        {"a table's escapes",
         Lines({".data", "align 4", "e dw 1,127,233,55357,56832,55357,\"a\",56832,0,0", ".code"}), DwForm::Table,
         "e=\\u0001\\u007F\xC3\xA9\xF0\x9F\x98\x80\\uD83Da\\uDE00\r\n"},
    };
    // A function-local static, built on first use and shared by every later call.
    return cases;
}

TEST(DecodeDwForms, ReadsEveryFormInEverySyntax)
{
    // Where a length symbol is given, it counts the words of the text, and the zeros past that
    // count are the closing ones. For example, "a",0,0 keeps both zeros with n equ 3 but only one
    // with n equ 2.
    for (const FormCase& c : FormCases()) {
        // The last chunk size is larger than the notation, so std::min clamps the single slice to
        // the whole notation.
        for (size_t chunk : {size_t{1}, size_t{7}, c.notation.size() + 1}) {
            const Decoding decoding = Decode(c.notation, chunk, WordEncoding::Utf8);
            ASSERT_TRUE(decoding.accepted) << c.name << ": " << decoding.error << "\n" << c.notation;
            EXPECT_EQ(decoding.out, c.utf8) << c.name << " in chunks of " << chunk;
            // Forms are compared by name, so a mismatch prints readable text instead of an enum
            // value.
            EXPECT_EQ(NameOf(decoding.form), std::string(NameOf(c.form))) << c.name;
        }
    }
}

// One text and a list give the same words up to a word line that ends in 0 and is followed by
// another; the lines after it tell.
TEST(DecodeDwForms, TellsAListFromOneTextWhoseLinesLookTheSame)
{
    const std::string head = Lines({".data", "align 4", "m \\"});
    const std::string a23 = std::string(23, 'a');
    // 23 letters and a 0 fill a 24-word line. Such a line could be a list string or 24 words of
    // one text that end in a zero.
    const std::string full = "dw " + Repeated("\"a\"", 23) + ",0";
    // Only the lines after decide the form. An end-of-list line makes a list, and a line ending in
    // 0,0 makes the earlier held zeros part of the text. A length of 4 counts both zeros as text,
    // and a zero inside a line rules out a list.
    const std::vector<FormCase> cases = {
        {"strings that fill their lines", head + Lines({full, full, "dw \"b\",0", "dw 0 ; end of list", ".code"}),
         DwForm::List, a23 + "\r\n" + a23 + "\r\nb\r\n"},
        {"a text with a zero at the end of a full line",
         head + Lines({full, full, "dw \"b\",0,0", ".code"}), DwForm::Text,
         a23 + std::string(1, '\0') + a23 + std::string(1, '\0') + "b"},
        {"a text whose lines end in 0 and its length", head + Lines({"dw \"a\",0", "dw \"b\",0", "n equ 4", ".code"}),
         DwForm::Text, std::string("a\0b\0", 4)},
        {"a zero inside a line after a held one", head + Lines({"dw \"a\",0", "dw 0,\"b\"", ".code"}), DwForm::Text,
         std::string("a\0\0b", 4)},
    };
    for (const FormCase& c : cases) {
        // Chunk 3 makes the held words span many calls.
        for (size_t chunk : {size_t{3}, c.notation.size() + 1}) {
            const Decoding decoding = Decode(c.notation, chunk, WordEncoding::Utf8);
            ASSERT_TRUE(decoding.accepted) << c.name << ": " << decoding.error;
            EXPECT_EQ(decoding.out, c.utf8) << c.name;
            EXPECT_EQ(NameOf(decoding.form), std::string(NameOf(c.form))) << c.name;
        }
    }
}

// Past the most words held back, lines that still look the same are taken as a list: a list of
// any length comes back, and a text that then ends without the end-of-list line is refused.
TEST(DecodeDwForms, HoldsBackABoundedNumberOfWords)
{
    const std::string full = "dw " + Repeated("\"a\"", 23) + ",0\r\n";
    // Each full line holds 24 words, so this many lines carry at least one line more than
    // kLongestDwHold words.
    const size_t lines = kLongestDwHold / 24 + 2;
    std::string body;
    std::string strings;
    // strings mirrors body: read as a list, each full line gives 23 letters and a CR LF.
    for (size_t i = 0; i < lines; ++i) {
        body += full;
        strings += std::string(23, 'a') + "\r\n";
    }
    const std::string head = Lines({".data", "align 4", "m \\"});
    // Bytes output is enough here, because every word is a letter or 0.
    const Decoding list = Decode(head + body + Lines({"dw 0 ; end of list", ".code"}), 1 << 16, WordEncoding::Bytes);
    ASSERT_TRUE(list.accepted) << list.error;
    // Comparing with EXPECT_TRUE and printing only the sizes keeps a long mismatch from dumping
    // both strings.
    EXPECT_TRUE(list.out == strings) << list.out.size() << " bytes instead of " << strings.size();
    EXPECT_EQ(NameOf(list.form), std::string("a list"));
    // The same lines closed by .code alone. Past the hold they were already taken as list strings,
    // so the missing end-of-list line is refused.
    const Decoding text = Decode(head + body + Lines({".code"}), 1 << 16, WordEncoding::Bytes);
    EXPECT_FALSE(text.accepted);
    // Three header lines plus the word lines put .code on line lines + 4.
    EXPECT_EQ(text.error, "line " + std::to_string(lines + 4) +
                              ": a list ends with a word line of the single item 0 and the comment \"end of list\"");
}

TEST(DecodeDwForms, RefusesNamingTheLine)
{
    const std::string masm = Lines({".data", "align 4", "m \\"});
    const std::string nasm = Lines({"section .data", "align 4, db 0", "m:"});
    const std::string fasm = Lines({"section '.data' data readable writeable", "align 4", "m:"});
    const std::string gas = Lines({".data", ".balign 4", "m:"});
    // The prefixes cover several kinds of refusal: a length symbol that disagrees with the words
    // or the list, a list string holding a control or left empty, and a list ending out of place.
    // They also cover a table name containing =, entries without names, and compact strings used
    // in the wrong syntax, left unclosed or left empty.
    const std::vector<Malformed> cases = {
        {masm + Lines({"dw \"a\",0,0", "n equ 5", ".code"}), "line 5: the length symbol says 5 words, but only 3"},
        {masm + Lines({"dw \"a\",0,0,0", "n equ 0", ".code"}), "line 5: the length symbol says 0 words, but 4"},
        {masm + Lines({"dw \"a\",\"b\"", "n equ 1", ".code"}), "line 5: the length symbol says 1 words, but the words"},
        {gas + Lines({".short 'a',0", ".short 0 # end of list", ".set n, 2", ".text"}),
         "line 6: the length symbol says 2 words, but the list has 3"},
        {masm + Lines({"dw \"a\",13,0", "dw 0 ; end of list", ".code"}), "line 4: a string of the list holds"},
        {masm + Lines({"dw \"a\",0", "dw 0", "dw \"b\",0", "dw 0 ; end of list", ".code"}), "line 5: an empty string"},
        {masm + Lines({"dw \"a\",0,\"b\",0", "dw 0 ; end of list", ".code"}), "line 5: the end of a list"},
        {masm + Lines({"dw \"a\"", "dw 0 ; end of list", ".code"}), "line 5: the list ends, but its last string"},
        {masm + Lines({"dw \"a\",0", "dw 0 ; end of lists", ".code"}), "line 5: expected a comma"},
        {masm + Lines({"dw 0 ; end of list", "dw \"a\",0", ".code"}), "line 5: expected \".code\""},
        {masm + Lines({"dw \"a\",0", "n equ 1", "dw \"b\"", ".code"}), "line 6: expected \".code\""},
        {Lines({".data", "align 4", "a dw \"x\"", "a_len equ 2", ".code"}), "line 4: the length symbol says 2 words"},
        {Lines({".data", "align 4", "a dw \"x\"", "b dw \"y\"", ".code"}), "line 4: expected a \"dw\" line, an align"},
        {Lines({".data", "align 4", "a=b dw \"x\"", ".code"}), "line 3: the name \"a=b\""},
        {Lines({".data", "align 4", "a dw \"x\"", "align 4", "dw \"y\"", ".code"}), "line 5: expected a table entry"},
        {Lines({".data", "align 4", "a dw \"x\"", "align 4", "b dw \"y\"", "dw 0 ; end of list", ".code"}),
         "line 6: expected a comma"},
        {masm + Lines({"dw __utf16__(\"a\"),0,0", ".code"}), "line 4: expected a quoted character"},
        {nasm + Lines({"du \"a\",0,0", "section .text"}), "line 4: expected a \"dw\" line"},
        {nasm + Lines({"dw __utf16__(\"ab,0,0", "section .text"}), "line 4: the string at column 4 has no end"},
        {nasm + Lines({"dw __utf16__(\"\"),0,0", "section .text"}), "line 4: the string at column 4 is empty"},
        {fasm + Lines({"dw \"ab\",0,0", "section '.text' code readable executable"}), "line 4: expected a quoted"},
        {fasm + Lines({"du \"\",0,0", "section '.text' code readable executable"}), "line 4: the string at column 4"},
        {gas + Lines({".short '\\',0,0", ".text"}), "line 4: a backslash cannot stand between quotes"},
        {Lines({".data", "align 4", "m label word", "dw \"a\",0,0", "n equ 2", "align 4", ".code"}),
         "line 6: expected \".code\""},
        {Lines({".data", "align 4", "m label word", "n equ 1", ".code"}), "line 4: the length symbol says 1 words"},
        {Lines({".data", "align 4", "m \\", ".code"}), "line 4: expected a \"dw\" line"},
    };
    for (const Malformed& bad : cases) {
        // Chunk 5 splits tokens across calls.
        const Decoding decoding = Decode(bad.notation, 5, WordEncoding::Utf8);
        EXPECT_FALSE(decoding.accepted) << bad.notation;
        EXPECT_EQ(decoding.error.substr(0, bad.errorStart.size()), bad.errorStart)
            << bad.notation << " gave " << decoding.error;
    }
}

// Lists and tables in every encoding: their line ends and names in it too.
TEST(DecodeDwForms, WritesListsAndTablesInTheEncodingAskedFor)
{
    const std::string list = Lines({".data", "align 4", "m \\", "dw 233,0", "dw 1055,0", "dw 0 ; end of list", ".code"});
    const std::string table = Lines({".data", "align 4", "t dw 233,9,0,0", ".code"});
    struct Wanted {
        const std::string* notation;
        WordEncoding encoding;
        std::string out;
    };
    // In UTF-16 output, the CR LF after each list string and a table's name, = and \t escape are
    // two-byte units too. Bytes output can hold the table, because 233 fits a byte and 9 is
    // written as the escape.
    const std::vector<Wanted> cases = {
        {&list, WordEncoding::Utf16Le, Utf16Bytes(u"\xE9\r\n\x041F\r\n", false)},
        {&list, WordEncoding::Utf16Be, Utf16Bytes(u"\xE9\r\n\x041F\r\n", true)},
        {&table, WordEncoding::Utf16Le, Utf16Bytes(u"t=\xE9\\t\r\n", false)},
        {&table, WordEncoding::Bytes, "t=\xE9\\t\r\n"},
    };
    for (const Wanted& wanted : cases) {
        const Decoding decoding = Decode(*wanted.notation, 4, wanted.encoding);
        ASSERT_TRUE(decoding.accepted) << decoding.error;
        EXPECT_EQ(decoding.out, wanted.out) << *wanted.notation;
    }
    const Decoding bytes = Decode(list, 4, WordEncoding::Bytes);
    EXPECT_FALSE(bytes.accepted);
    EXPECT_EQ(bytes.error.substr(0, 21), "line 5: the word 1055") << bytes.error;
}

}  // namespace
