// Names around OUT, in-process.
#include "cli/output_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct FolderCase {
    std::string path;
    const char* separators;
    std::string folder;
};

TEST(OutputPathsTest, FolderOfKeepsTheLastSeparator)
{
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
    const std::string name = TemporaryName(1234, 0);
    EXPECT_EQ(name.substr(name.size() - 4), ".tmp") << name;  // what the tests look for
    EXPECT_NE(TemporaryName(1234, 1), TemporaryName(1234, 0));
    EXPECT_NE(TemporaryName(1235, 0), TemporaryName(1234, 0));
    EXPECT_LE(TemporaryName(4294967295ul, 99).size(), 40u);  // fits beside any OUT that fits
}

}  // namespace
