// Each vector tier's scans, called straight through its row of the tier table, against the
// one-by-one tier's and against the plain answer: the byte or unit that ends a run is put at
// every place around the vectors' 16- and 64-byte steps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/plain_items.h"
#include "core/tier.h"
#include "core/tier_choice.h"
#include "tests/core/dw_test_support.h"

namespace {

using line_writers::LineWriterTier;

// A tier with a printable name; the name also becomes the test's parameter name.
struct NamedTier {
    const char* name;
    DwLineWriter writer;
};
// Only vector tiers are parameters; the one-by-one tier is the reference they are all checked
// against.
const NamedTier kVectorTiers[] = {
    {"avx512", DwLineWriter::Avx512},
    {"avx2", DwLineWriter::Avx2},
    {"ssse3", DwLineWriter::Ssse3},
    {"sse2", DwLineWriter::Sse2},
};

const LineWriterTier& OneByOne()
{
    return line_writers::LineWriterTierOf(DwLineWriter::OneByOne);
}

// Each test runs once per vector tier, and skips, saying so, where this build or this processor
// lacks the tier.
class TierScans : public ::testing::TestWithParam<NamedTier> {
protected:
    void SetUp() override
    {
        // Turns the test into a skip, with its reason, when DwLineWriterRuns says this tier cannot
        // run here.
        if (!DwLineWriterRuns(GetParam().writer)) {
            GTEST_SKIP() << "this processor or this build does not run the " << GetParam().name << " tier";
        }
    }
};

// Each test is instantiated once per entry of kVectorTiers, named by the lambda's result, e.g.
// VectorTiers/TierScans.RunsEndAtTheFirstByteOutsideThem/avx2.
INSTANTIATE_TEST_SUITE_P(VectorTiers, TierScans, ::testing::ValuesIn(kVectorTiers),
                         [](const ::testing::TestParamInfo<NamedTier>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(TierScans, RunsEndAtTheFirstByteOutsideThem)
{
    // A byte put into a run of 'a', whether it ends the run countPlainRun measures, and whether it
    // ends the run findNonAscii and widenAscii measure. In the table, bytes at and above 0x80 end
    // both, other controls end only the plain run, and tab, LF, CR, quote and tilde end neither.
    struct Case {
        unsigned char stop;
        bool endsPlainRun;
        bool endsAsciiRun;
    };
    const Case cases[] = {
        {0x00, true, false}, {0x01, true, false}, {0x1F, true, false}, {0x7F, true, false},
        {0x80, true, true},  {0xC3, true, true},  {0xFF, true, true},  {'\t', false, false},
        {'\n', false, false}, {'\r', false, false}, {'"', false, false}, {'~', false, false},
    };
    const NamedTier& named = GetParam();
    const LineWriterTier& tier = line_writers::LineWriterTierOf(named.writer);
    for (const Case& c : cases) {
        // Lengths at 0 and on each side of 16, 32, 64 and 128 bytes, so a stop falls in every
        // vector step and in the tail after the last whole vector.
        for (size_t length : {0u, 1u, 15u, 16u, 17u, 31u, 32u, 33u, 63u, 64u, 65u, 127u, 128u, 129u, 200u, 257u}) {
            // at equal to length places no stop in range, so every scan must return the whole
            // length.
            for (size_t at = 0; at <= length; ++at) {
                // The 16 extra bytes are 'a', which ends no run, so a scan that looked past length
                // would return more than length and fail.
                std::string text(length + 16, 'a');
                if (at < length) {
                    text[at] = static_cast<char>(c.stop);
                }
                const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
                // Expected answers: the stop's index when it ends that kind of run and lies
                // inside, else length. 0x7F at 20 of 33 gives a plain run of 20 and an ASCII run
                // of 33.
                const size_t plain = c.endsPlainRun && at < length ? at : length;
                const size_t ascii = c.endsAsciiRun && at < length ? at : length;
                const std::string where = std::string(named.name) + " byte " + std::to_string(c.stop) +
                                          " at " + std::to_string(at) + " of " + std::to_string(length);
                EXPECT_EQ(tier.countPlainRun(bytes, length), plain) << where;
                EXPECT_EQ(OneByOne().countPlainRun(bytes, length), plain) << where;
                EXPECT_EQ(tier.findNonAscii(bytes, length), ascii) << where;
                EXPECT_EQ(OneByOne().findNonAscii(bytes, length), ascii) << where;
                // Filled with '?' so that units widenAscii does not write are not mistaken for
                // written ones.
                std::vector<char16_t> units(length + 16, u'?');
                // widenAscii returns how many bytes it widened; only those units are checked, one
                // per byte.
                ASSERT_EQ(tier.widenAscii(bytes, length, units.data()), ascii) << where;
                for (size_t i = 0; i < ascii; ++i) {
                    ASSERT_EQ(units[i], static_cast<char16_t>(bytes[i])) << where << ", unit " << i;
                }
            }
        }
    }
}

// narrowUnits writes one byte per unit, plain units as their own byte and others as kDwStandIn,
// lists the others in order, and returns how many it listed.
TEST_P(TierScans, NarrowingKeepsPlainUnitsAndListsTheOthersInOrder)
{
    // Others include NUL, backspace, DEL and units above 0xFF; the plain set includes tab, LF, CR,
    // quote and backslash, so in narrowing those keep their own byte.
    const char16_t others[] = {0x00, 0x08, 0x7F, 0x80, 0xFF, 0x100, 0x17F, 0x20AC, 0x7FFF, 0x8000, 0xD83D, 0xFFFF};
    const char16_t plain[] = {'a', ' ', '~', '"', '\\', '\t', '\n', '\r'};
    std::mt19937 random(2727);
    // A draw of 0 out of 0-5, so about one unit in six is an other.
    std::uniform_int_distribution<int> coin(0, 5);
    std::uniform_int_distribution<size_t> pickOther(0, sizeof others / sizeof others[0] - 1);
    std::uniform_int_distribution<size_t> pickPlain(0, sizeof plain / sizeof plain[0] - 1);
    const NamedTier& named = GetParam();
    const LineWriterTier& tier = line_writers::LineWriterTierOf(named.writer);
    for (size_t count = 0; count < 100; ++count) {
        std::vector<char16_t> units(count);
        std::string expectedBytes;
        std::vector<char16_t> expectedOthers;
        for (char16_t& unit : units) {
            const bool other = coin(random) == 0;
            unit = other ? others[pickOther(random)] : plain[pickPlain(random)];
            expectedBytes += other ? kDwStandIn : static_cast<char>(unit);
            if (other) {
                expectedOthers.push_back(unit);
            }
        }
        std::string bytes(count, '\0');
        // Room for one more unit than the input; the list is then cut to the returned count.
        std::vector<char16_t> listed(count + 1, u'?');
        const size_t listedCount = tier.narrowUnits(units.data(), count, &bytes[0], listed.data());
        listed.resize(listedCount);
        EXPECT_EQ(bytes, expectedBytes) << named.name << ", " << count << " units";
        EXPECT_EQ(listed, expectedOthers) << named.name << ", " << count << " units";
        std::string oneByOneBytes(count, '\0');
        std::vector<char16_t> oneByOneListed(count + 1, u'?');
        // The one-by-one tier must give the same bytes and the same list for the same units.
        oneByOneListed.resize(OneByOne().narrowUnits(units.data(), count, &oneByOneBytes[0], oneByOneListed.data()));
        EXPECT_EQ(bytes, oneByOneBytes) << named.name << ", " << count << " units";
        EXPECT_EQ(listed, oneByOneListed) << named.name << ", " << count << " units";
    }
}

// The line that one character outside ASCII breaks: the items of its 24 units, the character as
// its number, then the line break; 23 plain bytes and the character's taken. A line with anything
// else on it is left alone.
TEST_P(TierScans, TheLineAroundACharacterIsWrittenWholeOrNotAtAll)
{
    // A character's UTF-8 bytes and its code unit, which the written line must hold as a decimal
    // number.
    struct Character {
        const char* utf8;
        unsigned unit;
    };
    // Each character takes two or three bytes and is a single UTF-16 unit, which the expected
    // count of bytes taken relies on.
    const Character characters[] = {{"\xC3\xA9", 0xE9}, {"\xC2\x80", 0x80}, {"\xE2\x82\xAC", 0x20AC},
                                    {"\xEF\xBF\xBF", 0xFFFF}, {"\xE0\xA0\x80", 0x800}};
    const std::string plain = "ab \"c\\d\te\rf\ng~hij klmnop QRSTUV wxyz0123456789 the end of the text ..";
    // Only vector tiers write the line around a character; the one-by-one tier leaves this entry
    // null.
    EXPECT_EQ(OneByOne().writeLineAroundCharacter, nullptr);
    const NamedTier& named = GetParam();
    const LineWriterTier& tier = line_writers::LineWriterTierOf(named.writer);
    ASSERT_NE(tier.writeLineAroundCharacter, nullptr) << named.name;
    for (bool gas : {false, true}) {
        const line_writers::ItemStyle& style = line_writers::StyleOf(gas ? DwItemStyle::Gas : DwItemStyle::Masm);
        for (const Character& character : characters) {
            // head is the number of plain bytes before the character, so the character takes every
            // place on the line, from the first to the last.
            for (size_t head = 0; head < static_cast<size_t>(kDwItemsPerLine); ++head) {
                for (bool broken : {false, true}) {
                    std::string line = plain.substr(0, head) + character.utf8 + plain.substr(head);
                    // A control after the character: not a line of the usual kind.
                    if (broken) {
                        // The byte right after the character becomes 0x01.
                        line[head + std::string(character.utf8).size()] = '\x01';
                    }
                    // Padded with 'x' or cut to kLineAroundReach plus 16 bytes, so the line is the
                    // same length whatever head and the character's size.
                    line.resize(line_writers::kLineAroundReach + 16, 'x');
                    const std::string where = std::string(named.name) + (gas ? " gas" : " masm") + ", unit " +
                                              std::to_string(character.unit) + " after " + std::to_string(head) +
                                              (broken ? ", control after it" : "");
                    std::string out(512, '\0');
                    char* end = &out[0];
                    // Returns the bytes taken, or 0 for a line it leaves alone, and moves end past
                    // what it wrote.
                    const size_t taken = tier.writeLineAroundCharacter(
                        style, reinterpret_cast<const unsigned char*>(line.data()), head, &end);
                    // The control refuses the line only when it lies on it: at head
                    // kDwItemsPerLine - 1 the character is the line's last unit and the control
                    // begins the next line, so that line is still written whole.
                    if (broken && head + 1 < static_cast<size_t>(kDwItemsPerLine)) {
                        EXPECT_EQ(taken, 0u) << where;
                        EXPECT_EQ(end, &out[0]) << where;
                        continue;
                    }
                    const size_t whole = std::string(character.utf8).size();
                    // Taken is the line's plain bytes, one fewer than kDwItemsPerLine, plus the
                    // character's own bytes: 23 + 3 = 26 for a three-byte character on a 24-unit
                    // line.
                    ASSERT_EQ(taken, static_cast<size_t>(kDwItemsPerLine) - 1 + whole) << where;
                    // The expected line swaps the character's bytes for one 0x7F byte, keeps one
                    // line's worth and writes it one item at a time; the quoted 0x7F item is then
                    // replaced by the unit in decimal, 8364 for 0x20AC. The plain text holds no
                    // 0x7F, so find meets only that one.
                    std::string narrowed = line.substr(0, head) + '\x7F' + line.substr(head + whole);
                    narrowed.resize(kDwItemsPerLine);
                    std::string expected = ItemsOneAtATime(narrowed, gas);
                    const char quote = gas ? '\'' : '"';
                    const std::string standIn = std::string(1, quote) + '\x7F' + quote;
                    expected.replace(expected.find(standIn), standIn.size(), std::to_string(character.unit));
                    EXPECT_EQ(std::string(out.data(), static_cast<size_t>(end - out.data())), expected) << where;
                }
            }
        }
    }
}

}  // namespace
