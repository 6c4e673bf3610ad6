// Replays each fuzz target's seed corpus and every input that ever found a fault
// (tests/fuzz/corpus/TARGET/ and tests/fuzz/regressions/TARGET/) through the target's own check.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/fuzz/fuzz_checks.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Sorted paths of the folder's entries whose names do not start with '.', which drops . and .. as
// well; a missing folder gives none.
std::vector<std::string> FilesIn(const std::string& folder)
{
    std::vector<std::string> paths;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return paths;
    }
    for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name[0] != '.') {
            paths.push_back(folder + "/" + name);
        }
    }
    closedir(dir);
    std::sort(paths.begin(), paths.end());
    return paths;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

size_t Replay(const FuzzTarget& target, const std::string& kind)
{
    // The folder is TESSIVAR_FUZZ_DIR/kind/name. Each file's bytes go through the target's check,
    // and any finding fails the test with the path and the input in hex.
    const std::vector<std::string> paths = FilesIn(std::string(TESSIVAR_FUZZ_DIR) + "/" + kind + "/" + target.name);
    for (const std::string& path : paths) {
        const std::string input = ReadBytes(path);
        EXPECT_EQ(target.check(reinterpret_cast<const uint8_t*>(input.data()), input.size()), "")
            << path << ": " << HexOf(input);
    }
    // The count lets the caller require a seed corpus.
    return paths.size();
}

TEST(FuzzRegressions, TheSeedsAndEveryInputThatFoundAFaultPass)
{
    for (const FuzzTarget& target : kFuzzTargets) {
        EXPECT_GT(Replay(target, "corpus"), 0u) << target.name << " has no seed corpus";
        // A target may have no regressions yet, so their count goes unchecked.
        Replay(target, "regressions");
    }
}

}  // namespace
