// Where the converter writes: paths of every kind, standard output that refuses or fails, and
// interruption. Device nodes are made in the scratch folder, never taken from the system's /dev.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/dw_notation.h"
#include "tests/cli/cli_run.h"

namespace {

// A short input with a CR LF, given to most runs here.
const std::string kText = "Hi\r\n";

// Runs a shell script inside the folder with $CLI naming the converter; the input goes to stdin.
CliResult RunScript(const std::string& folder, const std::string& script, const std::string& input)
{
    // The script and the standard input are files in the folder, and the shell runs there, so
    // names in scripts are relative to the folder, and stdout and stderr land beside them.
    WriteFileBytes(folder + "/run.sh", script);
    WriteFileBytes(folder + "/stdin", input);
    const std::string command = "cd '" + folder + "' && CLI='" + TESSIVAR_CLI +
                                "' sh run.sh <stdin >stdout 2>stderr";
    // std::system returns a wait status; ExitStatusOf turns it into the exit status the cases
    // compare.
    const int status = ExitStatusOf(std::system(command.c_str()));
    return {status, ReadFileBytes(folder + "/stdout"), ReadFileBytes(folder + "/stderr")};
}

// lstat, so a symbolic link is described itself, not what it leads to; on failure the zeroed
// struct stays, and every S_IS test on it is false.
struct stat StatOf(const std::string& path)
{
    struct stat info = {};
    lstat(path.c_str(), &info);
    return info;
}

class OutputTest : public ::testing::Test {
protected:
    void SetUp() override { folder = MakeScratchFolder(); }
    void TearDown() override { std::system(("rm -rf '" + folder + "'").c_str()); }
    // A path inside the test's own folder.
    std::string At(const std::string& name) const { return folder + "/" + name; }
    std::string folder;
};

// A scene that prepare makes in a fresh folder, the script run there, the exit status it must end
// with, and the checks of what the run left.
struct PathCase {
    const char* name;
    std::function<void(const std::string& folder)> prepare;
    std::string script;
    int status;
    std::function<void(const std::string& folder, const CliResult& result)> check;
};

TEST_F(OutputTest, WritesEveryKindOfPathWithoutHarmingIt)
{
    // What the converter must write for kText when given no options.
    const std::string notation = ConvertBytesToDwNotation(kText);
    // 250 bytes, close to the 255-byte limit on one name in common Linux file systems.
    const std::string longName(250, 'n');
    const std::vector<PathCase> cases = {
        {"character device: written in place, never replaced",
         [](const std::string& f) { ASSERT_EQ(mknod((f + "/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0); },
         "\"$CLI\" -o null", 0,
         [](const std::string& f, const CliResult&) {
             // Still a character device with the numbers 1, 3 of Linux's null device: it was
             // opened and written, not replaced by a regular file.
             const struct stat info = StatOf(f + "/null");
             EXPECT_TRUE(S_ISCHR(info.st_mode));
             EXPECT_EQ(info.st_rdev, makedev(1, 3));
         }},
        {"FIFO: a reader gets the notation, the FIFO stays",
         [](const std::string& f) {
             // fifo.kept is a second name of the same FIFO, which the script opens once the
             // converter has finished.
             ASSERT_EQ(mkfifo((f + "/fifo").c_str(), 0644), 0);
             ASSERT_EQ(link((f + "/fifo").c_str(), (f + "/fifo.kept").c_str()), 0);
         },
         // Opening the FIFO both ways never blocks and frees a reader that no writer came to.
         "cat fifo > fifo.out & \"$CLI\" -o fifo; s=$?; exec 3<>fifo.kept; exec 3>&-; wait; exit $s", 0,
         [&](const std::string& f, const CliResult&) {
             // Read through cat, the notation arrived whole, and the name is still a FIFO.
             EXPECT_TRUE(S_ISFIFO(StatOf(f + "/fifo").st_mode));
             EXPECT_EQ(ReadFileBytes(f + "/fifo.out"), notation);
         }},
        {"symbolic link: its target in another folder is replaced, the link stays",
         [](const std::string& f) {
             mkdir((f + "/sub").c_str(), 0755);
             WriteFileBytes(f + "/sub/target.asm", "old");
             // A relative link: sub/target.asm is resolved from the folder the link is in.
             ASSERT_EQ(symlink("sub/target.asm", (f + "/link.asm").c_str()), 0);
         },
         "\"$CLI\" -o link.asm", 0,
         [&](const std::string& f, const CliResult&) {
             EXPECT_TRUE(S_ISLNK(StatOf(f + "/link.asm").st_mode));
             EXPECT_EQ(ReadFileBytes(f + "/sub/target.asm"), notation);
             // The loop checks the top folder; this checks the target's folder as well.
             EXPECT_TRUE(TemporaryFiles(f + "/sub").empty());
         }},
        {"chain of links that leads to nothing: refused, no file is made where they lead",
         [](const std::string& f) {
             mkdir((f + "/sub").c_str(), 0755);
             // first.asm leads to sub/second.asm, which leads to made.asm, resolved in sub, where
             // it does not exist.
             ASSERT_EQ(symlink("sub/second.asm", (f + "/first.asm").c_str()), 0);
             ASSERT_EQ(symlink("made.asm", (f + "/sub/second.asm").c_str()), 0);
         },
         "\"$CLI\" -o first.asm", 2,
         [&](const std::string& f, const CliResult& result) {
             EXPECT_NE(result.err.find("first.asm: it is a symbolic link that leads to nothing"), std::string::npos)
                 << result.err;
             EXPECT_TRUE(S_ISLNK(StatOf(f + "/first.asm").st_mode));
             EXPECT_TRUE(S_ISLNK(StatOf(f + "/sub/second.asm").st_mode));
             // No file is created at the end of the chain.
             EXPECT_FALSE(FileExists(f + "/sub/made.asm"));
             EXPECT_TRUE(TemporaryFiles(f + "/sub").empty());
         }},
        {"hard link: both names keep sharing the new contents",
         [](const std::string& f) {
             WriteFileBytes(f + "/out.asm", std::string(1000, 'o'));
             // other.asm is a second name of out.asm; none of the old 1000 bytes may survive past
             // the end of the new contents.
             ASSERT_EQ(link((f + "/out.asm").c_str(), (f + "/other.asm").c_str()), 0);
         },
         "\"$CLI\" -o out.asm", 0,
         [&](const std::string& f, const CliResult&) {
             // Same inode and still two links: the file was written in place, since renaming a new
             // file over out.asm would have left other.asm alone with the old contents.
             EXPECT_EQ(StatOf(f + "/out.asm").st_ino, StatOf(f + "/other.asm").st_ino);
             EXPECT_EQ(StatOf(f + "/out.asm").st_nlink, 2u);
             EXPECT_EQ(ReadFileBytes(f + "/other.asm"), notation);
         }},
        {"0600 file keeps its mode",
         [](const std::string& f) {
             WriteFileBytes(f + "/out.asm", "old");
             chmod((f + "/out.asm").c_str(), 0600);
         },
         "\"$CLI\" -o out.asm", 0,
         [&](const std::string& f, const CliResult&) {
             // Only the permission bits, 07777, are compared; the file-type bits are left out.
             EXPECT_EQ(StatOf(f + "/out.asm").st_mode & 07777, 0600u);
             EXPECT_EQ(ReadFileBytes(f + "/out.asm"), notation);
         }},
        {"0751 file keeps its execute bits",
         [](const std::string& f) {
             WriteFileBytes(f + "/out.asm", "old");
             chmod((f + "/out.asm").c_str(), 0751);
         },
         "\"$CLI\" -o out.asm", 0,
         [](const std::string& f, const CliResult&) { EXPECT_EQ(StatOf(f + "/out.asm").st_mode & 07777, 0751u); }},
        {"new file gets the usual mode under the umask", [](const std::string&) {},
         "umask 027; \"$CLI\" -o new.asm", 0,
         [&](const std::string& f, const CliResult&) {
             // A new file gets 0666 cut by the umask: 0666 & ~027 is 0640.
             EXPECT_EQ(StatOf(f + "/new.asm").st_mode & 07777, 0640u);
             EXPECT_EQ(ReadFileBytes(f + "/new.asm"), notation);
         }},
        {"250-byte name", [](const std::string&) {}, "\"$CLI\" -o " + longName, 0,
         [&](const std::string& f, const CliResult&) { EXPECT_EQ(ReadFileBytes(f + "/" + longName), notation); }},
        {"output onto the input file",
         [](const std::string& f) { WriteFileBytes(f + "/same.txt", kText); },
         "\"$CLI\" -o same.txt same.txt", 0,
         [&](const std::string& f, const CliResult&) { EXPECT_EQ(ReadFileBytes(f + "/same.txt"), notation); }},
        {"socket: cannot be opened by its name, refused with the system's reason and left as it is",
         [](const std::string& f) {
             // Binding to a path leaves a socket node there; closing the listener keeps the node,
             // with nothing accepting on it.
             const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
             sockaddr_un address = {};
             address.sun_family = AF_UNIX;
             std::snprintf(address.sun_path, sizeof address.sun_path, "%s/sock", f.c_str());
             ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
             close(listener);
         },
         "\"$CLI\" -o sock", 2,
         [](const std::string& f, const CliResult& r) {
             // Opening a socket node by its name fails with ENXIO, whose text the message carries.
             EXPECT_NE(r.err.find("cannot write sock: No such device or address"), std::string::npos) << r.err;
             EXPECT_TRUE(S_ISSOCK(StatOf(f + "/sock").st_mode));
         }},
        {"-o '' is a usage error", [](const std::string&) {}, "\"$CLI\" -o ''", 2,
         [](const std::string&, const CliResult& r) {
             // Refused by the option reader, so standard output stays empty.
             EXPECT_EQ(r.out, "");
             EXPECT_NE(r.err.find("-o needs a file name"), std::string::npos) << r.err;
         }},
        {"-o - is standard output", [](const std::string&) {}, "\"$CLI\" -o -", 0,
         [&](const std::string& f, const CliResult& r) {
             EXPECT_EQ(r.out, notation);
             // "-" is never taken for a file name.
             EXPECT_FALSE(FileExists(f + "/-"));
         }},
        {"-o=- is refused: -o takes its value apart, never a file named \"=-\"", [](const std::string&) {},
         "\"$CLI\" -o=-", 2,
         [&](const std::string& f, const CliResult& r) {
             EXPECT_EQ(r.out, "");
             EXPECT_NE(r.err.find("unknown option -o=-"), std::string::npos) << r.err;
             // Neither "=-" nor "-" is created in the folder.
             EXPECT_FALSE(FileExists(f + "/=-"));
             EXPECT_FALSE(FileExists(f + "/-"));
         }},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, apart from the fixture's, so one case's files never meet
        // the next case's.
        const std::string scratch = MakeScratchFolder();
        c.prepare(scratch);
        const CliResult result = RunScript(scratch, c.script, kText);
        EXPECT_EQ(result.status, c.status) << result.err;
        c.check(scratch, result);
        // For every case: no temporary file is left in the case's folder.
        EXPECT_TRUE(TemporaryFiles(scratch).empty());
        std::system(("rm -rf '" + scratch + "'").c_str());
    }
}

// A run with its input on standard input and its result on standard output, the status it must end
// with, and whether its refusal comes before any output.
struct StreamCase {
    const char* name;
    std::string args;
    std::string input;
    int status;
    bool leavesNothing;  // refused early enough that standard output stays empty
};

// The notation of 400 KiB of input, long enough that a break in its last line lies past 256 KiB.
std::string LateNotation()
{
    return ConvertBytesToDwNotation(std::string(400 << 10, 'b'));
}

// Inside the first 256 KiB of input a refusal leaves standard output empty, in every mode; later
// it stops at once and says how much was written.
TEST_F(OutputTest, RefusalOnStandardOutputLeavesNothingOrSaysHowMuch)
{
    // 200 KiB of plain text, so that a fault placed after it still lies inside the first 256 KiB.
    const std::string early = std::string(200 << 10, 'a');
    // The notation of 40 KiB of input, for the decoding cases refused early.
    const std::string notation = ConvertBytesToDwNotation(std::string(40 << 10, 'b'));
    // Cutting the last 7 bytes drops the ".code" line with its CR LF, as the case "without its
    // .code line" shows; the third UTF-8 case is (256 KiB - 1) bytes plus one, exactly 256 KiB,
    // ending in an unfinished sequence.
    const std::vector<StreamCase> cases = {
        {"malformed UTF-8 at 200 KiB", "--from utf-8", early + "\xff", 1, true},
        {"UTF-8 cut short at the end", "--from utf-8", early + "\xe2\x82", 1, true},
        {"UTF-8 input of exactly 256 KiB cut short", "--from utf-8", std::string((256 << 10) - 1, 'a') + "\xe2", 1,
         true},
        {"DW notation broken at its last line", "--decode", notation.substr(0, notation.size() - 7) + "junk\r\n", 1,
         true},
        {"DW notation without its .code line", "--decode", notation.substr(0, notation.size() - 7), 1, true},
        {"DW notation with a tripled quote", "--decode", notation.substr(0, 34) + "\"\"\",0,0\r\n.code\r\n", 1,
         true},
        {"malformed UTF-8 at 3 MiB", "--from utf-8", std::string(3 << 20, 'a') + "\xff", 1, false},
        {"DW notation broken past 256 KiB", "--decode", LateNotation().substr(0, LateNotation().size() - 7) + "x\r\n",
         1, false},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliResult result = RunCli(folder, c.args, c.input);
        EXPECT_EQ(result.status, c.status) << result.err;
        // Exactly one line on standard error in every case.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        if (c.leavesNothing) {
            // Nothing at all reached standard output, and the message does not speak of bytes
            // already written.
            EXPECT_EQ(result.out.size(), 0u);
            EXPECT_EQ(result.err.find("already written"), std::string::npos) << result.err;
        } else {
            EXPECT_GT(result.out.size(), 0u);
            // The count in the message must equal the bytes standard output actually got.
            const std::string said = std::to_string(result.out.size()) + " bytes were already written to standard output";
            EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
        }
    }
}

// A script, and a part of the message its failed write must print.
struct FailedWrite {
    const char* name;
    std::string script;
    std::string message;
};

// Every write that fails, help and version included, is an error with exit status 2.
TEST_F(OutputTest, FailedWritesAreErrors)
{
    // A character device numbered 1, 7, Linux's full device, on which each write fails with
    // ENOSPC.
    ASSERT_EQ(mknod(At("full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
    const std::vector<FailedWrite> cases = {
        {"conversion onto a full device", "\"$CLI\" >full", "cannot write standard output: No space left on device"},
        {"decoding onto a full device", "\"$CLI\" --decode >full", "cannot write standard output: No space"},
        {"help onto a full device", "\"$CLI\" --help >full", "cannot write standard output: No space"},
        {"version onto a full device", "\"$CLI\" --version >full", "cannot write standard output: No space"},
        {"-o naming a full device", "\"$CLI\" -o full", "cannot write full: No space"},
        {"conversion with standard output closed", "\"$CLI\" >&-", "cannot write standard output: Bad file"},
        {"help with standard output closed", "\"$CLI\" --help >&-", "cannot write standard output: Bad file"},
        {"version with standard output closed", "\"$CLI\" --version >&-", "cannot write standard output: Bad file"},
        {"closed stdout, named input", "\"$CLI\" in.txt >&-", "cannot write standard output: Bad file"},
        {"standard input closed", "\"$CLI\" <&-", "cannot read standard input: Bad file"},
    };
    WriteFileBytes(At("in.txt"), kText);
    for (const FailedWrite& c : cases) {
        SCOPED_TRACE(c.name);
        // Decoding runs are given notation, so they reach their write instead of being refused for
        // their input.
        const std::string input = std::string(c.script).find("--decode") != std::string::npos
                                      ? ConvertBytesToDwNotation(kText) : kText;
        const CliResult result = RunScript(folder, c.script, input);
        // Each of these ends with status 2, where refused input ends with 1.
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        // The input file is left as it was, whichever write fails.
        EXPECT_EQ(ReadFileBytes(At("in.txt")), kText);
    }
    // The device itself is still a device after -o named it.
    EXPECT_TRUE(S_ISCHR(StatOf(At("full")).st_mode));
}

// Runs cmd with its standard output into a pipe that cat drains into "piped"; exits with cmd's status.
std::string Piped(const std::string& cmd)
{
    // The pipeline's status would be cat's, so the command's own status is kept in a file and
    // exited with once the pipe is done.
    return "{ " + cmd + "; echo $? > status; } | cat > piped; exit $(cat status)";
}

// A name of an open descriptor is written through that descriptor, whatever it leads to; any
// other name is taken for what it is, links followed.
TEST_F(OutputTest, WritesThroughTheDescriptorANameStandsFor)
{
    const std::string notation = ConvertBytesToDwNotation(kText);
    // nothing makes no scene; piped checks that the notation arrived through the pipe and none of
    // it on the script's standard output.
    const auto nothing = [](const std::string&) {};
    const auto piped = [&](const std::string& f, const CliResult& r) {
        EXPECT_EQ(ReadFileBytes(f + "/piped"), notation);
        EXPECT_EQ(r.out, "");
    };
    // A log that already holds a line, to show that writing through an appending descriptor keeps
    // it.
    const auto oldLog = [](const std::string& f) { WriteFileBytes(f + "/log", "before\n"); };
    const auto appended = [&](const std::string& f, const CliResult&) {
        EXPECT_EQ(ReadFileBytes(f + "/log"), "before\n" + notation);
    };
    // In the /dev/stderr case the redirections, in order, point standard error at the pipe and
    // standard output at /dev/null, so only a write through descriptor 2 reaches piped; no script
    // opens descriptor 9.
    const std::vector<PathCase> cases = {
        {"/dev/stdout onto a pipe", nothing, Piped("\"$CLI\" -o /dev/stdout"), 0, piped},
        {"/dev/fd/3 onto a pipe", nothing, Piped("\"$CLI\" -o /dev/fd/3 3>&1"), 0, piped},
        {"/proc/self/fd/1 onto a pipe", nothing, Piped("\"$CLI\" -o /proc/self/fd/1"), 0, piped},
        {"/dev/stderr onto a pipe", nothing, Piped("\"$CLI\" -o /dev/stderr 2>&1 >/dev/null"), 0, piped},
        {"a link to /dev/stdout onto a pipe: a FIFO where it leads, written in place",
         [](const std::string& f) { ASSERT_EQ(symlink("/dev/stdout", (f + "/to-stdout").c_str()), 0); },
         Piped("\"$CLI\" -o to-stdout"), 0,
         [&](const std::string& f, const CliResult& r) {
             piped(f, r);
             // The link itself stays, so what it led to was written in place.
             EXPECT_TRUE(S_ISLNK(StatOf(f + "/to-stdout").st_mode));
         }},
        {"/dev/stdout onto a file opened for appending: appended to", oldLog, "\"$CLI\" -o /dev/stdout >>log", 0,
         appended},
        {"/dev/fd/4 onto a file opened for appending: appended to", oldLog, "\"$CLI\" -o /dev/fd/4 4>>log", 0,
         appended},
        {"/dev/fd/9, not open: an error", nothing, "\"$CLI\" -o /dev/fd/9", 2,
         [](const std::string&, const CliResult& r) {
             // An unopened descriptor is reported as EBADF under the name given with -o.
             EXPECT_NE(r.err.find("cannot write /dev/fd/9: Bad file descriptor"), std::string::npos) << r.err;
         }},
        {"/dev/stdout while standard output is closed: an error, not a write to nowhere", nothing,
         "\"$CLI\" -o /dev/stdout >&-", 2,
         [](const std::string&, const CliResult& r) {
             EXPECT_NE(r.err.find("cannot write /dev/stdout: Bad file descriptor"), std::string::npos) << r.err;
         }},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string scratch = MakeScratchFolder();
        c.prepare(scratch);
        const CliResult result = RunScript(scratch, c.script, kText);
        EXPECT_EQ(result.status, c.status) << result.err;
        c.check(scratch, result);
        EXPECT_TRUE(TemporaryFiles(scratch).empty());
        std::system(("rm -rf '" + scratch + "'").c_str());
    }
}

// A small file system of the test's own, unmounted however the test ends.
struct SmallDisk {
    // Makes the mount point and mounts a tmpfs there with the given options; on failure mounted
    // stays false and error holds the system's reason.
    explicit SmallDisk(const std::string& at, const char* options) : path(at)
    {
        mkdir(path.c_str(), 0755);
        mounted = mount("tessivar-test", path.c_str(), "tmpfs", 0, options) == 0;
        error = mounted ? "" : std::strerror(errno);
    }
    // MNT_DETACH unmounts even while something still holds the file system open.
    ~SmallDisk()
    {
        if (mounted) {
            umount2(path.c_str(), MNT_DETACH);
        }
    }
    std::string path;
    bool mounted = false;
    std::string error;
};

// A file with another hard link is written in place once the result is whole. When that copy
// fails (here the disk fills), the finished temporary file stays, and the message names it.
TEST_F(OutputTest, FailedCopyIntoAHardLinkedFileKeepsTheWholeResult)
{
    // Mounting needs root, so any other user skips the test.
    if (geteuid() != 0) {
        GTEST_SKIP() << "mounting a small file system needs root";
    }
    const SmallDisk disk(At("small"), "size=64k");
    ASSERT_TRUE(disk.mounted) << "cannot mount a tmpfs: " << disk.error;
    const std::string text(10000, 'x');  // a result of 11 pages: one copy fits, two do not
    // out.asm and other.asm are one file with two names, so the result must be copied into it in
    // place.
    WriteFileBytes(disk.path + "/out.asm", "o");
    ASSERT_EQ(link((disk.path + "/out.asm").c_str(), (disk.path + "/other.asm").c_str()), 0);
    const CliResult result = RunCli(folder, "-o '" + disk.path + "/out.asm'", text);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_NE(result.err.find("cannot write " + disk.path + "/out.asm: No space left on device"), std::string::npos)
        << result.err;
    const std::string kept = "the whole result is kept in ";
    const size_t at = result.err.find(kept);
    ASSERT_NE(at, std::string::npos) << result.err;
    // The temporary's name runs from after the phrase to the first newline of the message, so the
    // phrase must be on the first line.
    const std::string temporary = result.err.substr(at + kept.size(), result.err.find('\n') - at - kept.size());
    // The temporary holds the whole notation, not a part of it.
    EXPECT_EQ(ReadFileBytes(temporary), ConvertBytesToDwNotation(text)) << temporary;
    // Exactly that one temporary file is left on the disk.
    EXPECT_EQ(TemporaryFiles(disk.path).size(), 1u);
    // The two names still share one file, though the copy failed.
    EXPECT_EQ(StatOf(disk.path + "/out.asm").st_ino, StatOf(disk.path + "/other.asm").st_ino);
}

// A write that would raise SIGXFSZ or SIGPIPE fails instead: the converter reports it with its
// exit status and removes its temporary file.
TEST_F(OutputTest, WritesThatWouldRaiseASignalFailAndLeaveNoTemporary)
{
    // 200 KiB of input, whose notation is larger than the limit of 100 blocks the first script
    // sets.
    const std::string big(200 << 10, 'b');
    const std::vector<FailedWrite> cases = {
        {"past the file size limit", "ulimit -f 100; \"$CLI\" -o out.asm big.txt", "cannot write out.asm: File too large"},
        {"standard output's reader gone",
         "{ \"$CLI\" big.txt; echo $? > status; } | head -c 10 >/dev/null; exit $(cat status)",
         "cannot write standard output: Broken pipe"},
    };
    WriteFileBytes(At("big.txt"), big);
    for (const FailedWrite& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case; neither run may change it.
        WriteFileBytes(At("out.asm"), "old output");
        const CliResult result = RunScript(folder, c.script, "");
        EXPECT_EQ(result.status, 2) << result.err;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(At("out.asm")), "old output");
        // No temporary file is left, though the write was cut short.
        EXPECT_TRUE(TemporaryFiles(folder).empty());
    }
}

// The refusal's message goes to a standard error whose reader has gone: the run still ends with
// its own status and without its temporary file.
TEST_F(OutputTest, MessageToABrokenStandardErrorStillCleansUp)
{
    // Ends in 0xFF, never valid in UTF-8, so the input is refused.
    WriteFileBytes(At("bad.txt"), "abc\xff");
    WriteFileBytes(At("out.asm"), "old output");
    // fd 5 writes into a FIFO that nobody reads any more.
    const CliResult result = RunScript(folder,
                                       "mkfifo gone; exec 4<>gone 5>gone 4<&-; "
                                       "\"$CLI\" --from utf-8 -o out.asm bad.txt 2>&5",
                                       "");
    // Still the status 1 of refused input, though the message could not be delivered: opening gone
    // both ways first lets 5>gone open without waiting for a reader, and closing 4 then leaves the
    // FIFO with none.
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(ReadFileBytes(At("out.asm")), "old output");
    EXPECT_TRUE(TemporaryFiles(folder).empty());
}

// OUT where the user may not write: in a folder of read-only permissions (the converter run as
// an unprivileged user, since root may write there anyway), on a file system mounted read-only,
// a file nobody may write, and another user's file. Each is refused with the reason, and the old
// file stays.
TEST_F(OutputTest, ReadOnlyPlacesRefuseAndKeepTheOldFile)
{
    // The scratch folder must let the unprivileged user through to locked and open.
    chmod(folder.c_str(), 0755);
    mkdir(At("locked").c_str(), 0755);
    WriteFileBytes(At("locked/out.asm"), "old");
    // Made read-only after the old file is in it.
    chmod(At("locked").c_str(), 0555);
    // As root, the converter runs under uid and gid 65534 with no extra groups, since root would
    // write in a 0555 folder anyway; any other user runs it as is.
    const std::string unprivileged = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    struct ReadOnlyCase {
        const char* name;
        std::string folder;
        std::string script;
        std::string reason;
        // The file in folder whose contents must stay: out.asm unless a case names another.
        std::string file = "out.asm";
    };
    // chmod again, since mkdir's mode is cut by the umask; 0777 lets any user make and rename
    // files in the folder, so only the files' own modes and owners stand in the way.
    mkdir(At("open").c_str(), 0777);
    chmod(At("open").c_str(), 0777);
    WriteFileBytes(At("open/out.asm"), "old");
    chmod(At("open/out.asm").c_str(), 0444);
    WriteFileBytes(At("open/theirs.asm"), "old");
    // Owned by the test's user, so only that user may write it.
    chmod(At("open/theirs.asm").c_str(), 0644);
    std::vector<ReadOnlyCase> cases = {
        {"folder of mode 0555", At("locked"), unprivileged + "\"$CLI\" -o locked/out.asm", "Permission denied"},
        // The folder would let the file be replaced, but the file says "do not change", to root too.
        {"file of mode 0444", At("open"), "\"$CLI\" -o open/out.asm", "it is read-only"},
        {"file of mode 0444, an unprivileged user", At("open"), unprivileged + "\"$CLI\" -o open/out.asm",
         "it is read-only"},
        {"another user's file of mode 0644", At("open"), unprivileged + "\"$CLI\" -o open/theirs.asm",
         "Permission denied", "theirs.asm"},
    };
    if (geteuid() != 0) {
        cases.pop_back();  // every file in the scratch folder is the user's own
    }
    // As root, a tmpfs remounted read-only; otherwise a read-only folder may be given in
    // TESSIVAR_READ_ONLY_DIR.
    std::unique_ptr<SmallDisk> disk;
    std::string readOnly = std::getenv("TESSIVAR_READ_ONLY_DIR") ? std::getenv("TESSIVAR_READ_ONLY_DIR") : "";
    if (geteuid() == 0) {
        disk.reset(new SmallDisk(At("ro"), "size=64k"));
        ASSERT_TRUE(disk->mounted) << "cannot mount a tmpfs: " << disk->error;
        // The old file is written before the remount makes the whole disk unwritable.
        WriteFileBytes(disk->path + "/out.asm", "old");
        ASSERT_EQ(mount(nullptr, disk->path.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << std::strerror(errno);
        readOnly = disk->path;
    }
    if (!readOnly.empty()) {
        cases.push_back({"read-only file system", readOnly, "\"$CLI\" -o '" + readOnly + "/out.asm'",
                         "Read-only file system"});
    } else {
        // Without either, that case is left out, and a note says so.
        std::cout << "no read-only file system here: run as root, or set TESSIVAR_READ_ONLY_DIR\n";
    }
    for (const ReadOnlyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.folder + "/" + c.file;
        // The target's contents before the run, to compare with after it.
        const std::string old = ReadFileBytes(target);
        const CliResult result = RunScript(folder, c.script, kText);
        EXPECT_EQ(result.status, 2) << result.err;
        // The reason follows ": " in the message.
        EXPECT_NE(result.err.find(": " + c.reason), std::string::npos) << result.err;
        EXPECT_EQ(ReadFileBytes(target), old);
        // No temporary file in OUT's folder either.
        EXPECT_TRUE(TemporaryFiles(c.folder).empty());
    }
    // Made writable again so that TearDown's rm -rf can remove the file inside.
    chmod(At("locked").c_str(), 0755);
}

// The converter is started on an input that stays open, so it is part way through when the
// signal comes. Only a hang guard waits on the clock.
pid_t StartOnOpenInput(const std::string& folder, const std::string& out, int* writer)
{
    // The converter reads this FIFO, which stays open as long as the test keeps writer.
    const std::string fifo = folder + "/input.fifo";
    mkfifo(fifo.c_str(), 0600);
    const pid_t child = fork();
    if (child == 0) {
        // A signal the test process ignores would stay ignored across exec, so the child sets all
        // four back to their default.
        for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
            std::signal(signal, SIG_DFL);
        }
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // SIGQUIT would leave one
        // Opening a FIFO for reading waits until the parent opens it for writing.
        const int input = open(fifo.c_str(), O_RDONLY);
        const int output = open((folder + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(input, 0);
        dup2(output, 1);
        // No input file is named, so the converter reads standard input, the FIFO.
        execl(TESSIVAR_CLI, TESSIVAR_CLI, "-o", out.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl failed; _exit ends the child without running the test process's
        // exit handlers.
        _exit(127);
    }
    *writer = open(fifo.c_str(), O_WRONLY);
    // A pipe holds far less than 1 MiB, so the write returns only once the converter has read most
    // of it; the writer then stays open, so the converter waits for more.
    const std::string text(1 << 20, 'x');
    EXPECT_EQ(write(*writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    return child;
}

TEST_F(OutputTest, SignalLeavesNoTemporaryAndTheOldOutput)
{
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
        SCOPED_TRACE(strsignal(signal));
        WriteFileBytes(At("out.asm"), "old output");
        int writer = -1;
        const pid_t child = StartOnOpenInput(folder, At("out.asm"), &writer);
        // Polls every 10 ms for the converter's temporary output, up to 6000 times, 60 seconds in
        // all.
        for (int wait = 0; wait < 6000 && TemporaryOutputOf(child, folder).empty(); ++wait) {
            usleep(10000);
        }
        ASSERT_NE(TemporaryOutputOf(child, folder), "") << "the converter never started its output";
        kill(child, signal);
        int status = 0;
        waitpid(child, &status, 0);
        // Closed only after the converter is gone, so it never sees the end of its input.
        close(writer);
        // The run must end by that very signal, not by an exit status of its own.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(TemporaryFiles(folder).empty());
        EXPECT_EQ(ReadFileBytes(At("out.asm")), "old output");
        // Removed so the next run can make the FIFO again; mkfifo fails on a name that exists.
        unlink((folder + "/input.fifo").c_str());
    }
}

// Opening a folder with O_TMPFILE makes a file with no name in it; a file system without that
// support refuses the open.
bool MakesUnnamedFiles(const std::string& folder)
{
    const int file = open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (file < 0) {
        return false;
    }
    close(file);
    return true;
}

// Runs the converter with the libraries preloaded and its messages in the folder's stderr; returns
// what waitpid says of it.
int RunPreloaded(const std::string& folder, const std::string& preload, const std::string& out)
{
    const pid_t child = fork();
    if (child == 0) {
        // SIGTERM set to default and every signal unblocked, so the SIGTERM that the preloaded
        // renameat raises is not inherited as ignored or blocked.
        std::signal(SIGTERM, SIG_DFL);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // The libraries are given as one colon-separated list in the second case.
        setenv("LD_PRELOAD", preload.c_str(), 1);
        // The sanitizer's runtime then no longer comes first, which it would refuse.
        const char* options = std::getenv("ASAN_OPTIONS");
        // ASAN_OPTIONS already set are kept, with the new option appended after a colon.
        setenv("ASAN_OPTIONS", ((options ? std::string(options) + ":" : "") + "verify_asan_link_order=0").c_str(), 1);
        const int errors = open((folder + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(errors, 2);
        execl(TESSIVAR_CLI, TESSIVAR_CLI, "-o", out.c_str(), (folder + "/in.txt").c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

// SIGTERM comes while the whole result takes a temporary name and is renamed over OUT, and the
// rename fails: the run ends by the signal, without its temporary file, and OUT is the old one.
// Once with the unnamed file the file system makes here, once with a named one from the start.
TEST_F(OutputTest, SignalWhileTheResultTakesOutsPlaceLeavesNoTemporary)
{
    // The second case preloads also a library that refuses unnamed files, so the converter makes a
    // named temporary from the start.
    const struct {
        const char* name;
        bool unnamed;
        std::string preload;
    } cases[] = {
        {"unnamed temporary", true, TESSIVAR_INTERRUPTED_RENAME},
        {"named temporary", false, std::string(TESSIVAR_INTERRUPTED_RENAME) + ":" + TESSIVAR_REFUSE_UNNAMED_FILES},
    };
    WriteFileBytes(At("in.txt"), kText);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.unnamed && !MakesUnnamedFiles(folder)) {
            std::cout << "this file system makes no unnamed files: the case \"" << c.name << "\" is left out\n";
            continue;
        }
        WriteFileBytes(At("out.asm"), "old output");
        const int status = RunPreloaded(folder, c.preload, At("out.asm"));
        // The wait status and whatever the converter said go into the failure message.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM)
            << "wait status " << status << ", said: " << ReadFileBytes(At("stderr"));
        const std::vector<std::string> left = TemporaryFiles(folder);
        EXPECT_TRUE(left.empty()) << "left behind: " << (left.empty() ? "" : left[0]);
        EXPECT_EQ(ReadFileBytes(At("out.asm")), "old output");
        // Leftovers are removed so the next case starts without them.
        for (const std::string& name : left) {
            unlink(At(name).c_str());
        }
    }
}

}  // namespace
