// Names around OUT, in-process.
#include "cli/output_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A path, the characters that count as separators in it, and the folder FolderOf must return.
struct FolderCase {
    std::string path;
    const char* separators;
    std::string folder;
};

TEST(OutputPathsTest, FolderOfKeepsTheLastSeparator)
{
    // The folder is everything up to and including the last separator, "" when there is none; with
    // "\\/:" a drive's colon counts too, so "C:out.asm" gives "C:", while with "/" alone a
    // backslash is an ordinary character.
    const std::vector<FolderCase> cases = {
        {"out.asm", "/", ""},
        {"/out.asm", "/", "/"},
        {"sub/out.asm", "/", "sub/"},
        {"/a/b/out.asm", "/", "/a/b/"},
        {"a\\b.asm", "/", ""},  // a backslash is part of a POSIX name
        {"C:\\a\\out.asm", "\\/:", "C:\\a\\"},
        {"C:out.asm", "\\/:", "C:"},
        {"\\\\?\\C:\\a/b\\out.asm", "\\/:", "\\\\?\\C:\\a/b\\"},
        {"a/b\\c.asm", "\\/:", "a/b\\"},
    };
    for (const FolderCase& c : cases) {
        EXPECT_EQ(FolderOf(c.path, c.separators), c.folder) << c.path;
    }
}

TEST(OutputPathsTest, TemporaryNamesDifferByProcessAndAttempt)
{
    // The process number and the attempt both go into the name.
    const std::string name = TemporaryName(1234, 0);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;  // what the tests look for
    EXPECT_NE(TemporaryName(1234, 1), TemporaryName(1234, 0));
    EXPECT_NE(TemporaryName(1235, 0), TemporaryName(1234, 0));
    // 4294967295 is the largest 32-bit value; with attempt 99 it gives the longest name tried
    // here.
    EXPECT_LE(TemporaryName(4294967295ul, 99).size(), 40u);  // fits beside any OUT that fits
}

struct DescriptorCase {
    std::string path;
    int descriptor;  // -1: not a descriptor's name
};

// Taken: /dev/stdin, /dev/stdout, /dev/stderr, and /dev/fd/N or /proc/self/fd/N with N all digits,
// leading zeros allowed, small enough to fit; anything after N, another process's folder or any
// other name is refused.
TEST(OutputPathsTest, KnowsTheNamesOfOpenDescriptors)
{
    const std::vector<DescriptorCase> cases = {
        {"/dev/stdin", 0},
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/fd/0", 0},
        {"/dev/fd/1", 1},
        {"/dev/fd/63", 63},
        {"/dev/fd/007", 7},
        {"/proc/self/fd/1", 1},
        {"/proc/self/fd/12", 12},
        {"/dev/fd/", -1},
        {"/dev/fd/1a", -1},
        {"/dev/fd/-1", -1},
        {"/dev/fd/1/x", -1},
        {"/dev/fd/99999999999", -1},
        {"/dev/stdout2", -1},
        {"/dev/null", -1},
        {"dev/stdout", -1},
        {"/proc/self/fdinfo/1", -1},
        {"/proc/1/fd/1", -1},  // another process's descriptor: decided by what it leads to
        {"out.asm", -1},
    };
    for (const DescriptorCase& c : cases) {
        int descriptor = -1;
        const bool named = IsDescriptorName(c.path, &descriptor);
        EXPECT_EQ(named, c.descriptor >= 0) << c.path;
        // The number is compared only when the name is taken; otherwise whatever IsDescriptorName
        // left in it is ignored.
        EXPECT_EQ(named ? descriptor : -1, c.descriptor) << c.path;
    }
}

}  // namespace
