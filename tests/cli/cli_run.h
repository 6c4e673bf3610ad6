#pragma once
// Runs the command-line converter and NASM as child processes, with files in a scratch folder.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct CliResult {
    int status;
    std::string out;
    std::string err;
};

inline std::string ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// Names in the folder that look like a converter's temporary output file.
inline std::vector<std::string> TemporaryFiles(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    for (dirent* entry; (entry = readdir(dir)) != nullptr;) {
        const std::string name = entry->d_name;
        if (name.find(".tmp") != std::string::npos) {
            names.push_back(name);
        }
    }
    closedir(dir);
    return names;
}

// What the child writes its output to: a named temporary file, an unnamed one (which the system
// shows as the folder's "#INODE (deleted)"), or "" while it has none open.
inline std::string TemporaryOutputOf(pid_t child, const std::string& folder)
{
    const std::string descriptors = "/proc/" + std::to_string(child) + "/fd";
    DIR* dir = opendir(descriptors.c_str());
    std::string kind;
    for (dirent* entry; dir != nullptr && (entry = readdir(dir)) != nullptr && kind.empty();) {
        char link[4096];
        const ssize_t length = readlink((descriptors + "/" + entry->d_name).c_str(), link, sizeof link - 1);
        const std::string target(link, length > 0 ? static_cast<size_t>(length) : 0);
        if (target.compare(0, folder.size() + 1, folder + "/") != 0) {
            continue;
        }
        if (target.find("/.tessivar-cli-", folder.size()) != std::string::npos) {
            kind = "named";
        } else if (target.find("/#", folder.size()) != std::string::npos) {
            kind = "unnamed";
        }
    }
    if (dir != nullptr) {
        closedir(dir);
    }
    return kind;
}

inline void WriteFileBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline bool FileExists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

inline std::string MakeScratchFolder()
{
    char pattern[] = "/tmp/tessivar-cli-test-XXXXXX";
    return mkdtemp(pattern);
}

inline int ExitStatusOf(int systemResult)
{
    return WIFEXITED(systemResult) ? WEXITSTATUS(systemResult) : -1;
}

// args is shell text; the input is given as a file fed to standard input.
inline CliResult RunCli(const std::string& folder, const std::string& args, const std::string& input)
{
    WriteFileBytes(folder + "/stdin", input);
    const std::string command = std::string("'") + TESSIVAR_CLI + "' " + args + " <'" + folder + "/stdin' >'" +
                                folder + "/stdout' 2>'" + folder + "/stderr'";
    const int status = ExitStatusOf(std::system(command.c_str()));
    return {status, ReadFileBytes(folder + "/stdout"), ReadFileBytes(folder + "/stderr")};
}

// Assembles DW notation whose label line names "text" with NASM and returns the bytes it makes.
inline std::string AssembleWithNasm(const std::string& folder, const std::string& notation)
{
    WriteFileBytes(folder + "/source.asm", notation);
    std::remove((folder + "/source.bin").c_str());
    const std::string command = "nasm -f bin -w-label-orphan -o '" + folder + "/source.bin' '" + folder +
                                "/source.asm' 2>'" + folder + "/nasm.err'";
    if (ExitStatusOf(std::system(command.c_str())) != 0) {
        return "nasm failed: " + ReadFileBytes(folder + "/nasm.err");
    }
    return ReadFileBytes(folder + "/source.bin");
}

// The system's own iconv turns the bytes from one encoding into another: an independent judge of
// what a text's words are. Returns "iconv failed: ..." when it refuses.
inline std::string ConvertWithIconv(const std::string& folder, const std::string& bytes, const std::string& from,
                                    const std::string& to)
{
    WriteFileBytes(folder + "/iconv.in", bytes);
    const std::string command = "iconv -f " + from + " -t " + to + " '" + folder + "/iconv.in' >'" + folder +
                                "/iconv.out' 2>'" + folder + "/iconv.err'";
    if (ExitStatusOf(std::system(command.c_str())) != 0) {
        return "iconv failed: " + ReadFileBytes(folder + "/iconv.err");
    }
    return ReadFileBytes(folder + "/iconv.out");
}
