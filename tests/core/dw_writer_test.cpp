// The notation writer: closing zeros, alignment and the label that stands alone, and lists, in
// every syntax, written whole and a block at a time.
#include "core/dw_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core/utf16_dw.h"

namespace {

std::string Repeated(const std::string& piece, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Builds options from defaults of two zeros, alignment 4, not compact and no length name, so each
// case spells out only what it changes.
DwOptions OptionsOf(DwSyntax syntax, int zeros = 2, int align = 4, bool compact = false,
                    const std::string& lengthName = "")
{
    DwOptions options;
    options.syntax = syntax;
    options.zeros = zeros;
    options.align = align;
    options.compact = compact;
    options.lengthName = lengthName;
    return options;
}

// One row of a table test: the name printed on failure, the units converted, the options, and the
// whole output expected.
struct TextCase {
    const char* name;
    std::u16string units;
    DwOptions options;
    std::string expected;
};

// Each syntax's opening: the data section, alignment 4 and the placeholder label. MASM's label
// ends in a backslash continuation, so the first dw line joins it; the others end the label with a
// colon.
const char kMasmHead[] = ".data\r\nalign 4\r\n[rename me] \\\r\n";
const char kNasmHead[] = "section .data\r\nalign 4, db 0\r\n[rename me]:\r\n";
const char kFasmHead[] = "section '.data' data readable writeable\r\nalign 4\r\n[rename me]:\r\n";
const char kGasHead[] = ".data\r\n.balign 4\r\n[rename me]:\r\n";
// Each syntax's line that switches to the code section, which closes every expected output here.
const char kMasmCode[] = ".code\r\n";
const char kNasmCode[] = "section .text\r\n";
const char kFasmCode[] = "section '.text' code readable executable\r\n";
const char kGasCode[] = ".text\r\n";

TEST(DwWriterTest, ClosesTheTextWithTheZerosAsked)
{
    const std::u16string hi = u"Hi";
    // Twenty-four units fill exactly one word line, so these cases test where the closing zeros
    // and a following item go after a full line.
    const std::u16string line(24, u'a');
    // A full MASM line: 23 items each followed by a comma, then the 24th with none.
    const std::string fullLine = "dw " + Repeated("\"a\",", 23) + "\"a\"";
    // After a full line any zeros start a new "dw" line, and with no zeros nothing follows the
    // full line. The length name counts only the text's units, not the closing zeros: "Hi" with
    // one zero still gives 2.
    const std::vector<TextCase> cases = {
        {"two zeros", hi, OptionsOf(DwSyntax::Masm), std::string(kMasmHead) + "dw \"H\",\"i\",0,0\r\n" + kMasmCode},
        {"one zero", hi, OptionsOf(DwSyntax::Masm, 1), std::string(kMasmHead) + "dw \"H\",\"i\",0\r\n" + kMasmCode},
        {"no zero", hi, OptionsOf(DwSyntax::Masm, 0), std::string(kMasmHead) + "dw \"H\",\"i\"\r\n" + kMasmCode},
        {"no zero after a full line", line, OptionsOf(DwSyntax::Masm, 0),
         std::string(kMasmHead) + fullLine + "\r\n" + kMasmCode},
        {"one zero after a full line", line, OptionsOf(DwSyntax::Masm, 1),
         std::string(kMasmHead) + fullLine + "\r\ndw 0\r\n" + kMasmCode},
        {"no zero, one item past a full line", line + u"b", OptionsOf(DwSyntax::Masm, 0),
         std::string(kMasmHead) + fullLine + "\r\ndw \"b\"\r\n" + kMasmCode},
        {"no zero, gas", u"a\\", OptionsOf(DwSyntax::Gas, 0), std::string(kGasHead) + ".short 'a',92\r\n" + kGasCode},
        {"no zero after a full line, gas", std::u16string(24, u'x'), OptionsOf(DwSyntax::Gas, 0),
         std::string(kGasHead) + ".short " + Repeated("'x',", 23) + "'x'\r\n" + kGasCode},
        {"no zero, length", hi, OptionsOf(DwSyntax::Nasm, 0, 4, false, "n"),
         std::string(kNasmHead) + "dw \"H\",\"i\"\r\nn equ 2\r\n" + kNasmCode},
        {"one zero, length", hi, OptionsOf(DwSyntax::Fasm, 1, 4, false, "n"),
         std::string(kFasmHead) + "dw \"H\",\"i\",0\r\nn = 2\r\n" + kFasmCode},
        {"empty, two zeros", u"", OptionsOf(DwSyntax::Masm), std::string(kMasmHead) + "dw 0,0\r\n" + kMasmCode},
        {"empty, one zero", u"", OptionsOf(DwSyntax::Gas, 1, 4, false, "n"),
         std::string(kGasHead) + ".short 0\r\n.set n, 0\r\n" + kGasCode},
        {"compact nasm, no zero", hi + u"\r\n", OptionsOf(DwSyntax::Nasm, 0, 4, true),
         std::string(kNasmHead) + "dw __utf16__(\"Hi\"),13,10\r\n" + kNasmCode},
        {"compact fasm, one zero", hi, OptionsOf(DwSyntax::Fasm, 1, 4, true),
         std::string(kFasmHead) + "du \"Hi\",0\r\n" + kFasmCode},
        {"compact fasm, empty, one zero", u"", OptionsOf(DwSyntax::Fasm, 1, 4, true),
         std::string(kFasmHead) + "du 0\r\n" + kFasmCode},
    };
    // Every case is compared whole, so a stray byte anywhere in the head, items or tail fails it.
    for (const TextCase& c : cases) {
        EXPECT_EQ(ConvertUtf16ToDwNotation(c.units, c.options), c.expected) << c.name;
    }
}

// Without a word the label still names the address where the words would be: a MASM label line
// that ends in a continuation would join whatever line came next.
TEST(DwWriterTest, ALabelWithoutWordsStandsAlone)
{
    // For MASM, an empty text with no zeros writes "label word" in place of the continuation. NASM
    // and FASM keep their colon label line with nothing after it, and a length name still gets its
    // line, with value 0.
    const std::vector<TextCase> cases = {
        {"masm", u"", OptionsOf(DwSyntax::Masm, 0), ".data\r\nalign 4\r\n[rename me] label word\r\n.code\r\n"},
        {"nasm", u"", OptionsOf(DwSyntax::Nasm, 0), std::string(kNasmHead) + kNasmCode},
        {"fasm", u"", OptionsOf(DwSyntax::Fasm, 0), std::string(kFasmHead) + kFasmCode},
        {"gas", u"", OptionsOf(DwSyntax::Gas, 0, 4, false, "n"), std::string(kGasHead) + ".set n, 0\r\n" + kGasCode},
        {"compact nasm", u"", OptionsOf(DwSyntax::Nasm, 0, 4, true), std::string(kNasmHead) + kNasmCode},
        {"masm, length", u"", OptionsOf(DwSyntax::Masm, 0, 8, false, "n"),
         ".data\r\nalign 8\r\n[rename me] label word\r\nn equ 0\r\n.code\r\n"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(ConvertUtf16ToDwNotation(c.units, c.options), c.expected) << c.name;
    }
}

// Converts a one-unit text and checks only the second line of output, where each syntax writes its
// alignment.
TEST(DwWriterTest, WritesTheAlignmentInEachSyntaxsForm)
{
    struct AlignCase {
        DwSyntax syntax;
        int align;
        std::string line;
    };
    const std::vector<AlignCase> cases = {
        {DwSyntax::Masm, 1, "align 1"},          {DwSyntax::Masm, 16, "align 16"},
        {DwSyntax::Nasm, 2, "align 2, db 0"},    {DwSyntax::Nasm, 8, "align 8, db 0"},
        {DwSyntax::Fasm, 16, "align 16"},        {DwSyntax::Gas, 1, ".balign 1"},
        {DwSyntax::Gas, 16, ".balign 16"},
    };
    for (const AlignCase& c : cases) {
        const std::string written = ConvertUtf16ToDwNotation(u"x", OptionsOf(c.syntax, 2, c.align));
        // Skips the first line. For MASM with alignment 16, the first CRLF is at 5, so `second` is
        // 7 and the substring up to the next CRLF is "align 16".
        const size_t second = written.find("\r\n") + 2;
        EXPECT_EQ(written.substr(second, written.find("\r\n", second) - second), c.line)
            << NameOfDwSyntax(c.syntax) << " " << c.align << ":\n" << written;
    }
}

// With the default options every syntax's notation is what it was before options came: MASM's
// is checked against the whole-text converter of its own.
TEST(DwWriterTest, DefaultOptionsGiveThePlainNotation)
{
    // A fixed seed makes the drawn texts the same on every run.
    std::mt19937 random(28);
    // Lengths around one and two full lines of 24 items, plus the empty text and a long one.
    for (size_t length : {0u, 1u, 23u, 24u, 25u, 48u, 49u, 1000u}) {
        std::u16string units;
        for (size_t i = 0; i < length; ++i) {
            // One unit in three is drawn from the whole 16-bit range, so numeric items occur; the
            // rest are printable ASCII from 0x20 to 0x7E.
            units += static_cast<char16_t>(random() % 3 == 0 ? random() % 0x10000 : 0x20 + random() % 95);
        }
        // Default DwOptions and the one-argument converter must agree, and so must the overload
        // taking only MASM as the syntax.
        EXPECT_EQ(ConvertUtf16ToDwNotation(units, DwOptions()), ConvertUtf16ToDwNotation(units)) << length;
        EXPECT_EQ(ConvertUtf16ToDwNotation(units, DwSyntax::Masm), ConvertUtf16ToDwNotation(units)) << length;
    }
}

// A text given to the writer in blocks of items, as the command line streams it: the same bytes
// as the whole text, wherever the blocks end.
std::string WriteInBlocks(const std::u16string& units, const DwOptions& options, size_t block)
{
    // StartDwWriter must come before any items are taken, and FinishDwWriter after all of them.
    DwWriter writer;
    StartDwWriter(&writer, options);
    std::string out;
    // Kept across blocks, so line breaks fall every 24 items wherever a block ends.
    int itemsOnLine = 0;
    for (size_t at = 0; at < units.size(); at += block) {
        const size_t count = std::min(block, units.size() - at);
        // Room for the measured length plus kDwWriteSlack. The end pointer returned by
        // WriteUtf16DwItems, not the buffer size, gives the length written.
        std::string items(MeasureUtf16DwItems(units.data() + at, count, itemsOnLine, writer.style) + kDwWriteSlack,
                          '\0');
        const size_t length = static_cast<size_t>(
            WriteUtf16DwItems(units.data() + at, count, &itemsOnLine, &items[0], writer.style) - items.data());
        // TakeDwItems may append to `out` itself. Only the first `kept` bytes of the items are
        // then copied here.
        const size_t kept = TakeDwItems(&writer, items.data(), length, &out);
        out.append(items.data(), kept);
    }
    // Appends whatever follows the items, such as closing zeros, a length line and the code
    // section, per the expected outputs above.
    FinishDwWriter(&writer, &out);
    return out;
}

// 200 units, a quarter of them anywhere in the 16-bit range, the rest printable ASCII.
std::u16string DrawUnits(uint32_t seed)
{
    std::mt19937 random(seed);
    std::u16string units;
    for (size_t i = 0; i < 200; ++i) {
        // One unit in four anywhere in the 16-bit range, the rest printable ASCII.
        units += static_cast<char16_t>(random() % 4 == 0 ? random() % 0x10000 : 0x20 + random() % 95);
    }
    return units;
}

TEST(DwWriterTest, BlocksGiveTheWholeTextsBytes)
{
    const std::u16string units = DrawUnits(29);
    for (DwSyntax syntax : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        for (int zeros : {0, 1, 2}) {
            for (bool compact : {false, true}) {
                // Alignment 2 and the length name "len" are held fixed while syntax, zeros and
                // compactness vary.
                const DwOptions options = OptionsOf(syntax, zeros, 2, compact, "len");
                // Lengths of zero, one, exactly one and two full lines, and many lines.
                for (size_t length : {0u, 1u, 24u, 48u, 200u}) {
                    const std::u16string text = units.substr(0, length);
                    const std::string whole = ConvertUtf16ToDwNotation(text, options);
                    // Block sizes of 1 and 7 do not divide 24, and 25 crosses a line end, so block
                    // ends fall inside and at the edges of lines.
                    for (size_t block : {1u, 7u, 24u, 25u}) {
                        EXPECT_EQ(WriteInBlocks(text, options, block), whole)
                            << NameOfDwSyntax(syntax) << ", " << zeros << " zeros" << (compact ? ", compact" : "")
                            << ", " << length << " units in blocks of " << block;
                    }
                }
            }
        }
    }
}

// A table entry whose items are written whole and taken through TakeDwItems.
std::string EntryFromItems(const std::u16string& text, const DwOptions& options)
{
    DwWriter writer;
    // Starts a table entry rather than a whole text, so the expected bytes come from the same
    // entry start as the straight-out path.
    StartDwTableEntry(&writer, options);
    // Measured with zero items already on the line, matching the fresh `itemsOnLine` passed to
    // WriteUtf16DwItems below.
    std::string items(MeasureUtf16DwItems(text.data(), text.size(), 0, writer.style) + kDwWriteSlack, '\0');
    int itemsOnLine = 0;
    const char* end = WriteUtf16DwItems(text.data(), text.size(), &itemsOnLine, &items[0], writer.style);
    std::string out;
    const size_t kept = TakeDwItems(&writer, items.data(), static_cast<size_t>(end - items.data()), &out);
    out.append(items.data(), kept);
    FinishDwWriter(&writer, &out);
    return out;
}

// The same entry's units written straight out, `block` at a time.
std::string EntryFromUnits(const std::u16string& text, const DwOptions& options, size_t block)
{
    DwWriter writer;
    StartDwTableEntry(&writer, options);
    // Output begins with eight bytes already in it, so the writer must append rather than assume
    // an empty string. The substr below removes them.
    std::string out = "before\r\n";
    for (size_t at = 0; at < text.size(); at += block) {
        // The final block may be short: for 200 units in blocks of 7, the last call takes 4.
        WriteDwEntryUnits(&writer, text.data() + at, std::min(block, text.size() - at), &out);
    }
    FinishDwWriter(&writer, &out);
    return out.substr(8);
}

TEST(DwWriterTest, EntryUnitsWrittenStraightOutGiveTheirItemsBytes)
{
    const std::u16string units = DrawUnits(28);
    for (DwSyntax syntax : {DwSyntax::Masm, DwSyntax::Nasm, DwSyntax::Fasm, DwSyntax::Gas}) {
        for (int zeros : {0, 1, 2}) {
            for (bool compact : {false, true}) {
                for (const char* lengthName : {"", "entry_len"}) {
                    DwOptions options = OptionsOf(syntax, zeros, 8, compact, lengthName);
                    // A non-empty label, which the ASSERT below confirms appears in the expected
                    // entry, so a match proves more than two empty outputs agreeing.
                    options.label = "entry";
                    for (size_t length : {0u, 1u, 23u, 24u, 25u, 200u}) {
                        const std::u16string text = units.substr(0, length);
                        const std::string expected = EntryFromItems(text, options);
                        ASSERT_NE(expected.find("entry"), std::string::npos) << expected;
                        for (size_t block : {1u, 7u, 24u, 25u, 200u}) {
                            EXPECT_EQ(EntryFromUnits(text, options, block), expected)
                                << NameOfDwSyntax(syntax) << ", " << zeros << " zeros" << (compact ? ", compact" : "")
                                << ", length name \"" << lengthName << "\", " << length << " units in blocks of "
                                << block;
                        }
                    }
                }
            }
        }
    }
}

// `written` is false when the list was refused. `out` then holds what was written before the
// refusal, and `error` the writer's message.
struct ListResult {
    bool written;
    std::string out;
    std::string error;
};

// A list given in blocks of `block` units.
ListResult WriteList(const std::u16string& units, const DwOptions& options, size_t block = 0)
{
    DwWriter writer;
    StartDwWriter(&writer, options);
    std::string out;
    // Zero means a single call with the whole text. The +1 keeps the step above zero even for an
    // empty text.
    block = block == 0 ? units.size() + 1 : block;
    for (size_t at = 0; at < units.size(); at += block) {
        // Stops at the first refusal and returns the writer's error without finishing the list.
        if (!WriteDwListUnits(&writer, units.data() + at, std::min(block, units.size() - at), &out)) {
            return {false, out, writer.error};
        }
    }
    // Writes the end of the list, which is the closing word, any length line and the code section,
    // per the expected outputs.
    FinishDwList(&writer, &out);
    return {true, out, ""};
}

TEST(DwWriterTest, WritesEachLineAsAStringAndEndsTheList)
{
    const std::string masmEnd = "dw 0 ; end of list\r\n";
    // CR, LF and CRLF each end a line, and each line becomes a string closed by its zeros. A final
    // line end adds no empty string. The length counts every word, terminators and the list's
    // closing 0 included: "a\nbc" gives a,0,b,c,0,0, which is 6.
    const std::vector<TextCase> cases = {
        {"every line end", u"a\r\nbc\nd\re", OptionsOf(DwSyntax::Masm),
         std::string(kMasmHead) + "dw \"a\",0\r\ndw \"b\",\"c\",0\r\ndw \"d\",0\r\ndw \"e\",0\r\n" + masmEnd + kMasmCode},
        {"a final line end", u"a\r\n", OptionsOf(DwSyntax::Masm),
         std::string(kMasmHead) + "dw \"a\",0\r\n" + masmEnd + kMasmCode},
        {"no line", u"", OptionsOf(DwSyntax::Masm), std::string(kMasmHead) + masmEnd + kMasmCode},
        {"a string of a full line", std::u16string(24, u'a') + u"\n" + u"\x20ac",
         OptionsOf(DwSyntax::Masm, 2, 16),
         ".data\r\nalign 16\r\n[rename me] \\\r\ndw " + Repeated("\"a\",", 23) + "\"a\"\r\ndw 0\r\ndw 8364,0\r\n" +
             masmEnd + kMasmCode},
        {"length", u"a\nbc", OptionsOf(DwSyntax::Nasm, 2, 4, false, "n"),
         std::string(kNasmHead) + "dw \"a\",0\r\ndw \"b\",\"c\",0\r\ndw 0 ; end of list\r\nn equ 6\r\n" + kNasmCode},
        {"gas", u"a\\\nb", OptionsOf(DwSyntax::Gas, 2, 4, false, "n"),
         std::string(kGasHead) + ".short 'a',92,0\r\n.short 'b',0\r\n.short 0 # end of list\r\n.set n, 6\r\n" +
             kGasCode},
        {"compact nasm", u"ab\r\n*.*\r\n", OptionsOf(DwSyntax::Nasm, 2, 4, true),
         std::string(kNasmHead) + "dw __utf16__(\"ab\"),0\r\ndw __utf16__(\"*.*\"),0\r\ndw 0 ; end of list\r\n" +
             kNasmCode},
        {"compact fasm", u"ab\n\x20ac", OptionsOf(DwSyntax::Fasm, 2, 4, true, "n"),
         std::string(kFasmHead) + "du \"ab\",0\r\ndu 8364,0\r\ndw 0 ; end of list\r\nn = 6\r\n" + kFasmCode},
    };
    for (const TextCase& c : cases) {
        const ListResult whole = WriteList(c.units, c.options);
        EXPECT_TRUE(whole.written) << c.name << ": " << whole.error;
        EXPECT_EQ(whole.out, c.expected) << c.name;
        // Every block size below the text's length. Some of them split a CRLF between two calls,
        // and the output must not change.
        for (size_t block = 1; block < c.units.size(); ++block) {
            EXPECT_EQ(WriteList(c.units, c.options, block).out, c.expected) << c.name << " in blocks of " << block;
        }
    }
}

TEST(DwWriterTest, RefusesAnEmptyLineOrANulWithItsLineNumber)
{
    struct Refusal {
        std::u16string units;
        std::string error;
    };
    // Two CRs in a row are two line ends, so "a\r\rb" has an empty second line, and so does
    // "a\n\r\n". A NUL is refused in the line that holds it.
    const std::vector<Refusal> refusals = {
        {u"\r\n", "line 1 is empty"},       {u"\n", "line 1 is empty"},
        {u"a\r\n\r\nb", "line 2 is empty"}, {u"a\n\nb", "line 2 is empty"},
        {u"a\r\rb", "line 2 is empty"},     {u"a\nb\n\n", "line 3 is empty"},
        {u"a\n\r\n", "line 2 is empty"},    {std::u16string(u"a\r\nb\0c", 6), "line 2 holds a NUL"},
        {std::u16string(u"\0", 1), "line 1 holds a NUL"},
    };
    for (const Refusal& r : refusals) {
        // Blocks run up to the text's whole length, so the refusal must come however the input is
        // split.
        for (size_t block = 1; block <= r.units.size(); ++block) {
            const ListResult result = WriteList(r.units, OptionsOf(DwSyntax::Masm), block);
            EXPECT_FALSE(result.written) << r.error << ", blocks of " << block << ":\n" << result.out;
            // Only the start of the message is compared, so the writer may add more after the line
            // number.
            EXPECT_EQ(result.error.compare(0, r.error.size(), r.error), 0)
                << r.error << ", blocks of " << block << ": " << result.error;
        }
    }
}

}  // namespace
