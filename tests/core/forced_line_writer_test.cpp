// The converter runs only the fastest line writer that the processor has. So that every other one
// runs through the whole converter too, the build registers this suite once more per writer with
// TESSIVAR_DW_LINE_WRITER naming it (avx512, avx2, ssse3, sse2 or one-by-one); the environment
// below forces it before any test runs, fails the run if the name is unknown, and skips every test,
// saying why, if the processor lacks it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "core/dw_notation.h"
#include "tests/core/dw_test_support.h"

namespace {

const char kWriterVariable[] = "TESSIVAR_DW_LINE_WRITER";

struct NamedWriter {
    const char* name;
    DwLineWriter writer;
};
const NamedWriter kWriters[] = {
    {"avx512", DwLineWriter::Avx512},
    {"avx2", DwLineWriter::Avx2},
    {"ssse3", DwLineWriter::Ssse3},
    {"sse2", DwLineWriter::Sse2},
    {"one-by-one", DwLineWriter::OneByOne},
};

// Null when no writer is named (unset or empty).
const char* ForcedWriterName()
{
    const char* name = std::getenv(kWriterVariable);
    return name != nullptr && *name != '\0' ? name : nullptr;
}

class ForcedLineWriter : public ::testing::Environment {
public:
    void SetUp() override
    {
        const char* name = ForcedWriterName();
        if (name == nullptr) {
            return;
        }
        for (const NamedWriter& named : kWriters) {
            if (std::strcmp(name, named.name) == 0) {
                if (!DwLineWriterRuns(named.writer)) {
                    GTEST_SKIP() << "this processor does not run the " << name
                                 << " line writer: every test of this run is skipped";
                }
                ASSERT_TRUE(ForceDwLineWriter(named.writer)) << name;
                std::printf("line writer forced: %s\n", name);
                return;
            }
        }
        FAIL() << kWriterVariable << " names no line writer: " << name;
    }
};

::testing::Environment* const gForcedLineWriter = ::testing::AddGlobalTestEnvironment(new ForcedLineWriter);

TEST(ForceDwLineWriter, TheWholeConverterThenUsesThatWriter)
{
    const DwLineWriter before = DwLineWriterInUse();
    std::mt19937 random(97531);
    // Long enough for whole blocks of eight lines, pairs and a single line, and a tail.
    const std::string text = RandomText(random, 24 * 11 + 7);
    const std::string bytes = RandomBytes(random, 24 * 11 + 7);
    for (const NamedWriter& named : kWriters) {
        if (!DwLineWriterRuns(named.writer)) {
            EXPECT_FALSE(ForceDwLineWriter(named.writer)) << named.name;
            continue;
        }
        ASSERT_TRUE(ForceDwLineWriter(named.writer)) << named.name;
        EXPECT_EQ(DwLineWriterInUse(), named.writer) << named.name;
        // The scans of the UTF-16 and text paths follow the same choice.
        EXPECT_EQ(DwVectorsInUse(), named.writer != DwLineWriter::OneByOne) << named.name;
        EXPECT_EQ(ConvertBytesToDwNotation(text), ConvertOneItemAtATime(text)) << named.name;
        EXPECT_EQ(ConvertBytesToDwNotation(bytes), ConvertOneItemAtATime(bytes)) << named.name;
    }
    ForceDwLineWriter(before);
}

// Guards the registration: a run that names a writer has it in use, any other the fastest.
TEST(ForceDwLineWriter, TheNamedWriterOrElseTheFastestIsInUse)
{
    const char* name = ForcedWriterName();
    for (const NamedWriter& named : kWriters) {
        if (name != nullptr ? std::strcmp(name, named.name) == 0 : DwLineWriterRuns(named.writer)) {
            EXPECT_EQ(DwLineWriterInUse(), named.writer) << named.name;
            return;
        }
    }
}

}  // namespace
