// Several converters writing one OUT at once, some of them ended at random moments by SIGINT,
// SIGTERM or SIGKILL: OUT is always the old file or one whole result, never a mix or a cut, and no
// temporary file stays behind (where the file system makes unnamed files, not even after SIGKILL).
// Each runs twice: as the file system is, and with unnamed files refused, as some file systems do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "tests/cli/cli_run.h"

namespace {

constexpr int kWriters = 4;

struct FileSystemCase {
    const char* name;
    bool refusesUnnamed;  // the converter runs with unnamed files refused
    int rounds;
};

struct Writer {
    pid_t pid = -1;
    int signal = 0;          // sent at the random moment, or 0
    long delayMicroseconds = 0;
};

// Names the case in the test's name and messages.
void PrintTo(const FileSystemCase& system, std::ostream* out)
{
    *out << system.name;
}

pid_t StartWriter(const std::string& input, const std::string& out, bool refusesUnnamed)
{
    const pid_t child = fork();
    if (child == 0) {
        if (refusesUnnamed) {
            setenv("LD_PRELOAD", TESSIVAR_REFUSE_UNNAMED_FILES, 1);
            // The sanitizer's runtime then no longer comes first, which it would refuse.
            const char* options = std::getenv("ASAN_OPTIONS");
            setenv("ASAN_OPTIONS", ((options ? std::string(options) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
        }
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 1);
        dup2(null, 2);
        execl(TESSIVAR_CLI, TESSIVAR_CLI, "-o", out.c_str(), input.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return child;
}

void SleepMicroseconds(long microseconds)
{
    timespec wait = {microseconds / 1000000, microseconds % 1000000 * 1000};
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

// The process id in a temporary file's name (.tessivar-cli-PID-N.tmp), or -1.
pid_t WriterOfTemporary(const std::string& name)
{
    const std::string prefix = ".tessivar-cli-";
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return -1;
    }
    return static_cast<pid_t>(std::atol(name.c_str() + prefix.size()));
}

bool MakesUnnamedFiles(const std::string& folder)
{
#ifdef O_TMPFILE
    const int file = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file >= 0) {
        close(file);
        return true;
    }
#endif
    return false;
}

// A fixed seed, so that a run of the suite tries the same interleavings every time;
// TESSIVAR_TEST_SEED=N repeats a run, TESSIVAR_TEST_SEED=random draws a new seed, printed.
unsigned SeedOfRun()
{
    const char* given = std::getenv("TESSIVAR_TEST_SEED");
    if (given == nullptr || *given == '\0') {
        return 20261214;
    }
    if (std::string(given) == "random") {
        const unsigned seed = std::random_device{}();
        std::printf("concurrent output: seed %u\n", seed);
        return seed;
    }
    return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
}

class ConcurrentOutputTest : public ::testing::TestWithParam<FileSystemCase> {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

// The converter is started on an input that stays open, so that it is part way through.
TEST_P(ConcurrentOutputTest, WritesAnUnnamedFileWhereTheFileSystemMakesOne)
{
    const FileSystemCase& system = GetParam();
    const std::string fifo = folder + "/input.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    WriteFileBytes(folder + "/out.asm", "the old file\n");
    const pid_t child = StartWriter(fifo, folder + "/out.asm", system.refusesUnnamed);
    const int writer = open(fifo.c_str(), O_WRONLY);
    const std::string text(1 << 20, 'x');
    ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    std::string kind;
    for (int wait = 0; wait < 6000 && (kind = TemporaryOutputOf(child, folder)).empty(); ++wait) {
        usleep(10000);
    }
    close(writer);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const bool unnamed = !system.refusesUnnamed && MakesUnnamedFiles(folder);
    EXPECT_EQ(kind, unnamed ? "unnamed" : "named");
    EXPECT_EQ(ReadFileBytes(folder + "/out.asm"), ConvertBytesToDwNotation(text));
    EXPECT_TRUE(TemporaryFiles(folder).empty());
}

TEST_P(ConcurrentOutputTest, OutIsTheOldFileOrOneWholeResultAndNoTemporaryStays)
{
    const FileSystemCase& system = GetParam();
    const unsigned seed = SeedOfRun();
    SCOPED_TRACE("seed " + std::to_string(seed) + " (TESSIVAR_TEST_SEED=" + std::to_string(seed) + " repeats it)");
    std::mt19937 random(seed);
    // Texts of different lengths, so that every result differs from the others and from a mix.
    std::vector<std::string> inputs;
    std::set<std::string> results;
    long longest = 0;
    for (int i = 0; i < kWriters; ++i) {
        const std::string text(200000 + 40000 * static_cast<size_t>(i), static_cast<char>('a' + i));
        inputs.push_back(folder + "/input" + std::to_string(i) + ".txt");
        WriteFileBytes(inputs.back(), text);
        const std::string out = folder + "/expected" + std::to_string(i) + ".asm";
        const auto start = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(StartWriter(inputs.back(), out, system.refusesUnnamed), &status, 0);
        const auto took = std::chrono::steady_clock::now() - start;
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "converting " << inputs.back() << ": " << status;
        results.insert(ReadFileBytes(out));
        longest = std::max(longest, static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
    }
    const std::string out = folder + "/out.asm";
    WriteFileBytes(out, "the old file\n");
    std::uniform_int_distribution<int> chooseSignal(0, 3);
    std::uniform_int_distribution<long> chooseDelay(0, longest * 3 / 2);
    const int signals[] = {0, SIGINT, SIGTERM, SIGKILL};
    const bool unnamed = !system.refusesUnnamed && MakesUnnamedFiles(folder);
    int kills = 0;
    int sigkills = 0;
    int left = 0;
    int leftCut = 0;
    for (int round = 0; round < system.rounds; ++round) {
        const std::string before = ReadFileBytes(out);
        std::vector<Writer> writers(kWriters);
        for (int i = 0; i < kWriters; ++i) {
            writers[static_cast<size_t>(i)].signal = signals[chooseSignal(random)];
            writers[static_cast<size_t>(i)].delayMicroseconds = chooseDelay(random);
        }
        for (int i = 0; i < kWriters; ++i) {
            writers[static_cast<size_t>(i)].pid = StartWriter(inputs[static_cast<size_t>(i)], out, system.refusesUnnamed);
        }
        // The random moments, earliest first: each signal goes out that long after the start.
        long slept = 0;
        std::vector<Writer> byMoment = writers;
        std::sort(byMoment.begin(), byMoment.end(),
                  [](const Writer& a, const Writer& b) { return a.delayMicroseconds < b.delayMicroseconds; });
        for (const Writer& writer : byMoment) {
            if (writer.signal != 0) {
                SleepMicroseconds(writer.delayMicroseconds - slept);
                slept = writer.delayMicroseconds;
                kill(writer.pid, writer.signal);
            }
        }
        std::set<pid_t> sigkilled;
        for (const Writer& writer : writers) {
            int status = 0;
            waitpid(writer.pid, &status, 0);
            const bool done = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            const bool ended = writer.signal != 0 && WIFSIGNALED(status) && WTERMSIG(status) == writer.signal;
            EXPECT_TRUE(done || ended) << "round " << round << ": writer " << writer.pid << " sent "
                                       << writer.signal << " gave status " << status;
            kills += ended ? 1 : 0;
            if (ended && writer.signal == SIGKILL) {
                ++sigkills;
                sigkilled.insert(writer.pid);
            }
        }
        const std::string after = ReadFileBytes(out);
        ASSERT_TRUE(after == before || results.count(after) == 1)
            << "round " << round << ": OUT is neither the old file nor a whole result (" << after.size() << " bytes)";
        // Only SIGKILL can leave a temporary file. Where unnamed files are made, a file gets a
        // temporary name only once it is whole, for the moment before it is renamed over OUT.
        for (const std::string& name : TemporaryFiles(folder)) {
            const std::string path = folder + "/" + name;
            EXPECT_EQ(sigkilled.count(WriterOfTemporary(name)), 1u)
                << "round " << round << ": " << name << " was left by a writer that was not killed by SIGKILL";
            ++left;
            if (results.count(ReadFileBytes(path)) == 0) {
                ++leftCut;
            }
            unlink(path.c_str());
        }
    }
    std::printf("%s: %d rounds of %d writers: %d ended by a signal, %d of them by SIGKILL; %d temporary files left, "
                "%d of them cut short\n",
                system.name, system.rounds, kWriters, kills, sigkills, left, leftCut);
    if (unnamed) {
        EXPECT_EQ(leftCut, 0) << "the file system makes unnamed files, yet SIGKILL left temporary files cut short";
    }
}

// A writer that waits on the lock of the file: the system lists it in /proc/locks as blocked ("->")
// on that file's inode.
bool WaitsForLock(pid_t writer, ino_t inode)
{
    std::ifstream locks("/proc/locks");
    const std::string pid = " " + std::to_string(writer) + " ";
    const std::string file = ":" + std::to_string(inode) + " ";
    for (std::string line; std::getline(locks, line);) {
        if (line.find("->") != std::string::npos && line.find("FLOCK") != std::string::npos &&
            line.find(pid) != std::string::npos && line.find(file) != std::string::npos) {
            return true;
        }
    }
    return false;
}

class HardLinkedOutputTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    std::string folder;
};

// A file with another hard link is copied into in place: a run holds the file's lock meanwhile,
// so a run that finds it locked waits for it instead of copying into the other's copy.
TEST_F(HardLinkedOutputTest, ARunWaitsWhileAnotherHoldsTheLock)
{
    const std::string out = folder + "/out.asm";
    WriteFileBytes(out, "the old file\n");
    ASSERT_EQ(link(out.c_str(), (folder + "/other.asm").c_str()), 0);
    WriteFileBytes(folder + "/input.txt", "Hi\r\n");
    const int held = open(out.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    struct stat info = {};
    ASSERT_EQ(fstat(held, &info), 0);
    const pid_t child = StartWriter(folder + "/input.txt", out, false);
    int status = 0;
    bool exited = false;
    bool waiting = false;
    // A hang guard only: the loop ends as soon as the run waits or ends.
    for (int poll = 0; poll < 12000 && !exited && !waiting; ++poll) {
        exited = waitpid(child, &status, WNOHANG) == child;
        waiting = !exited && WaitsForLock(child, info.st_ino);
        if (!exited && !waiting) {
            usleep(5000);
        }
    }
    EXPECT_FALSE(exited) << "the run wrote the file while another held its lock (status " << status
                         << "); the file now holds:\n" << ReadFileBytes(out);
    EXPECT_TRUE(exited || waiting) << "the run neither waited for the lock nor ended";
    close(held);
    if (!exited) {
        waitpid(child, &status, 0);
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadFileBytes(out), ConvertBytesToDwNotation("Hi\r\n"));
    EXPECT_EQ(ReadFileBytes(folder + "/other.asm"), ConvertBytesToDwNotation("Hi\r\n"));
}

// Six runs at once onto a hard-linked file, texts of six lengths: after each round the file, seen
// through both names, holds one whole result.
TEST_F(HardLinkedOutputTest, RunsAtOnceLeaveOneWholeResult)
{
    const std::string out = folder + "/out.asm";
    WriteFileBytes(out, "the old file\n");
    ASSERT_EQ(link(out.c_str(), (folder + "/other.asm").c_str()), 0);
    std::vector<std::string> inputs;
    std::set<std::string> results;
    for (int i = 0; i < 6; ++i) {
        const std::string text(300000 + 50000 * static_cast<size_t>(i), static_cast<char>('a' + i));
        inputs.push_back(folder + "/input" + std::to_string(i) + ".txt");
        WriteFileBytes(inputs.back(), text);
        results.insert(ConvertBytesToDwNotation(text));
    }
    for (int round = 0; round < 10; ++round) {
        std::vector<pid_t> writers;
        for (const std::string& input : inputs) {
            writers.push_back(StartWriter(input, out, false));
        }
        for (pid_t writer : writers) {
            int status = 0;
            waitpid(writer, &status, 0);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round << ": " << status;
        }
        const std::string after = ReadFileBytes(out);
        ASSERT_EQ(results.count(after), 1u) << "round " << round << ": the file holds no whole result ("
                                             << after.size() << " bytes)";
        ASSERT_EQ(ReadFileBytes(folder + "/other.asm"), after) << "round " << round;
    }
}

INSTANTIATE_TEST_SUITE_P(, ConcurrentOutputTest,
                         ::testing::Values(FileSystemCase{"AsItIs", false, 40},
                                           FileSystemCase{"RefusingUnnamedFiles", true, 12}),
                         [](const ::testing::TestParamInfo<FileSystemCase>& info) { return info.param.name; });

}  // namespace
