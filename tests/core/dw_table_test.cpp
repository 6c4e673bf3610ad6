// A string table's lines: names, texts, escapes, skipped lines and refusals, whole and in pieces.
#include "core/dw_table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

// Prints ASCII from space to tilde as it is and any other unit as its decimal value in angle
// brackets: tab gives <9> and é gives <233>.
std::string Show(const std::u16string& units)
{
    std::string shown;
    for (char16_t unit : units) {
        if (unit >= 0x20 && unit < 0x7F) {
            shown += static_cast<char>(unit);
        } else {
            shown += "<" + std::to_string(unit) + ">";
        }
    }
    return shown;
}

// A name from the table and the text gathered for it.
struct Entry {
    std::string name;
    std::u16string text;
};

// Reads the whole input fed in pieces of the given sizes (cycled), the way the converter reads a
// stream: an entry's text arrives in as many parts as the pieces cut it into.
bool ReadTable(const std::u16string& input, const std::vector<size_t>& pieces, std::vector<Entry>* entries,
               std::string* error)
{
    DwTableReader reader;
    std::u16string text;
    size_t at = 0;
    // Piece sizes are used in turn and repeated: {2, 3} feeds 2, 3, 2, 3 units until the input
    // ends.
    for (size_t piece = 0; at < input.size(); ++piece) {
        const size_t end = std::min(input.size(), at + pieces[piece % pieces.size()]);
        // ReadDwTable may stop before the end of a piece, at a name or a refusal, so it is called
        // until the piece is used.
        while (at < end) {
            size_t used = 0;
            const DwTableStop stop = ReadDwTable(&reader, input.data() + at, end - at, &used, &text);
            at += used;
            if (stop == DwTableStop::Refused) {
                *error = reader.error;
                return false;
            }
            // A new entry starts at each name stop. Text written in the same call already belongs
            // to it, so it is appended after the push. Text before any name is dropped.
            if (stop == DwTableStop::Name) {
                entries->push_back({reader.name, u""});
            }
            if (!entries->empty()) {
                entries->back().text += text;
            }
            // text holds only what this call wrote.
            text.clear();
        }
    }
    // A line that ends inside an escape at the very end of input, as in "A=\", can only be refused
    // here, once no more input comes.
    const DwTableStop stop = FinishDwTable(&reader);
    if (stop == DwTableStop::Refused) {
        *error = reader.error;
        return false;
    }
    return true;
}

// One "name -> text" line per entry, with the text shown through Show.
std::string Describe(const std::vector<Entry>& entries)
{
    std::string described;
    for (const Entry& entry : entries) {
        described += entry.name + " -> " + Show(entry.text) + "\n";
    }
    return described;
}

TEST(DwTableTest, LinesGiveTheirNamesAndTexts)
{
    struct Case {
        std::u16string input;
        std::string entries;  // as Describe gives them
    };
    const Case cases[] = {
        {u"Hello=Hello, world", "Hello -> Hello, world\n"},
        {u"Tab\tText with = inside", "Tab -> Text with = inside\n"},
        {u"Eq=a\tb=c", "Eq -> a<9>b=c\n"},
        {u"Empty=", "Empty -> \n"},
        {u"A=1\r\nB=2\nC=3\rD=4", "A -> 1\nB -> 2\nC -> 3\nD -> 4\n"},
        {u"A=1\r\n", "A -> 1\n"},
        {u"\n\r\n# a comment=\n   \nA= lead and trail \n#B=2", "A ->  lead and trail \n"},
        {u"Cyr=\u041F\u0440\u0438", "Cyr -> <1055><1088><1080>\n"},
        {u"Pair=\U0001F600", "Pair -> <55357><56832>\n"},
        {u"Esc=\\n\\r\\t\\\\", "Esc -> <10><13><9>\\\n"},
        {u"U=\\u0041\\u00e9\\uD800x", "U -> A<233><55296>x\n"},
        {u"Big=\\U0001F600\\U00000041\\U0010FFFF", "Big -> <55357><56832>A<56319><57343>\n"},
        {u"Hash=#not a comment", "Hash -> #not a comment\n"},
        {u"=no name", " -> no name\n"},
    };
    for (const Case& test : cases) {
        // The whole input is fed at once, then cut into pieces of 1, of 2 and 3, and of 5, 1 and 7
        // units, so names, escapes and line ends are split across calls.
        for (const std::vector<size_t>& pieces : {std::vector<size_t>{1 << 20}, {1}, {2, 3}, {5, 1, 7}}) {
            std::vector<Entry> entries;
            std::string error;
            ASSERT_TRUE(ReadTable(test.input, pieces, &entries, &error)) << Show(test.input) << ": " << error;
            EXPECT_EQ(Describe(entries), test.entries) << Show(test.input) << " in pieces of " << pieces[0];
        }
    }
}

TEST(DwTableTest, BadLinesAreRefusedWithTheirNumber)
{
    struct Case {
        std::u16string input;
        std::string error;
    };
    // Line numbers count from 1 and include blank and comment lines. The 300-letter name fails
    // because no separator comes within its first 255 characters.
    const Case cases[] = {
        {u"A=1\nno separator\n", "line 2: no = or TAB after the name \"no separator\" (lines are NAME=TEXT or "
                                 "NAME<TAB>TEXT)"},
        {u"A=1\r\n\r\nB=\\q", "line 3: unknown escape \\q (the escapes are \\n \\r \\t \\\\ \\uXXXX \\UXXXXXXXX)"},
        {u"A=\\", "line 1: the line ends inside an escape (a backslash itself is \\\\)"},
        {u"A=\\\nB=2", "line 1: the line ends inside an escape (a backslash itself is \\\\)"},
        {u"\n\nA=\\u12", "line 3: \\u takes exactly 4 hex digits"},
        {u"A=\\u12G4", "line 1: \\u takes exactly 4 hex digits"},
        {u"A=\\U0000004", "line 1: \\U takes exactly 8 hex digits"},
        {u"A=\\U00110000", "line 1: \\U00110000 is past U+10FFFF"},
        {u"A=\\UFFFFFFFF", "line 1: \\UFFFFFFFF is past U+10FFFF"},
        {u"A=\\U0000DC00", "line 1: \\U0000DC00 is a surrogate, no character (\\u gives one on its own)"},
        {u"A=\\\u00E9", "line 1: unknown escape \\U+00E9 (the escapes are \\n \\r \\t \\\\ \\uXXXX \\UXXXXXXXX)"},
        {u"\u00C9t\u00E9=summer", "line 1: the name holds U+00C9: names are ASCII"},
        {u"#\n" + std::u16string(300, u'a') + u"=x",
         "line 2: no = or TAB within the first 255 characters of the name"},
    };
    for (const Case& test : cases) {
        for (const std::vector<size_t>& pieces : {std::vector<size_t>{1 << 20}, {1}, {3, 2}}) {
            std::vector<Entry> entries;
            std::string error;
            EXPECT_FALSE(ReadTable(test.input, pieces, &entries, &error)) << Show(test.input) << " gave "
                                                                          << Describe(entries);
            EXPECT_EQ(error, test.error) << Show(test.input);
        }
    }
}

TEST(DwTableTest, TheLongestNameIsTaken)
{
    std::vector<Entry> entries;
    std::string error;
    // A name of exactly kLongestDwTableName characters, read in pieces of 7, is kept whole.
    const std::string name(kLongestDwTableName, 'n');
    ASSERT_TRUE(ReadTable(std::u16string(name.begin(), name.end()) + u"=x", {7}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, name);
}

TEST(DwTableTest, OneLineParsesAsTheReaderReadsIt)
{
    bool isEntry = true;
    std::string name;
    std::u16string text;
    std::string error;
    ASSERT_TRUE(ParseDwTableLine(u"# note", 4, &isEntry, &name, &text, &error)) << error;
    EXPECT_FALSE(isEntry);
    ASSERT_TRUE(ParseDwTableLine(u"Key\tv\\u0020w", 4, &isEntry, &name, &text, &error)) << error;
    EXPECT_TRUE(isEntry);
    EXPECT_EQ(name, "Key");
    EXPECT_EQ(text, u"v w");
    EXPECT_FALSE(ParseDwTableLine(u"Key=\\x", 9, &isEntry, &name, &text, &error));
    EXPECT_EQ(error.compare(0, 7, "line 9:"), 0) << error;
}

TEST(DwTableTest, EscapedTextReadsBackToTheSameUnits)
{
    struct Case {
        std::u16string units;
        std::u16string escaped;
    };
    const Case cases[] = {
        {u"plain = text", u"plain = text"},
        {u"a\\b\r\n\t", u"a\\\\b\\r\\n\\t"},
        {std::u16string{0, 0x1B, 0x7F, 0x80, 0x20AC}, u"\\u0000\\u001B\\u007F\u0080\u20AC"},
        {std::u16string{0xD83D, 0xDE00, 0xD83D, u'x', 0xDE00}, u"\U0001F600\\uD83Dx\\uDE00"},
        {std::u16string{0xDBFF}, u"\\uDBFF"},
    };
    for (const Case& test : cases) {
        std::u16string escaped;
        AppendDwTableEscaped(test.units.data(), test.units.size(), &escaped);
        EXPECT_EQ(Show(escaped), Show(test.escaped));
        bool isEntry = false;
        std::string name;
        std::u16string text;
        std::string error;
        // Each escaped text must parse back to the units it came from.
        ASSERT_TRUE(ParseDwTableLine(u"N=" + escaped, 1, &isEntry, &name, &text, &error)) << error;
        EXPECT_EQ(Show(text), Show(test.units));
    }
    // Every unit value, in a random order with its neighbours, reads back.
    std::mt19937 random(28);
    std::u16string all;
    // All 65536 unit values are shuffled with a fixed seed, so lone surrogates and chance pairs
    // sit beside every kind of unit.
    for (uint32_t unit = 0; unit < 0x10000; ++unit) {
        all += static_cast<char16_t>(unit);
    }
    std::shuffle(all.begin(), all.end(), random);
    std::u16string escaped;
    AppendDwTableEscaped(all.data(), all.size(), &escaped);
    std::vector<Entry> entries;
    std::string error;
    // Read as one line in pieces of 4093 units, so escapes are cut across calls. A single entry
    // shows that no CR or LF went through unescaped.
    ASSERT_TRUE(ReadTable(u"All=" + escaped + u"\r\n", {4093}, &entries, &error)) << error;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_TRUE(entries[0].text == all);
}

}  // namespace
