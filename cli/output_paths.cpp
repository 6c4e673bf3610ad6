/*
 * Builds the names used around OUT: a path's folder part, a temporary file name made from a
 * process id and an attempt count, and whether a path names an open descriptor.
 */
#include "cli/output_paths.h"

std::string FolderOf(const std::string& path, const char* separators)
{
    const size_t slash = path.find_last_of(separators);
    // For example, "a/b.txt" with "/" gives "a/", and "b.txt" gives "".
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string TemporaryName(unsigned long processId, int attempt)
{
    return ".tessivar-cli-" + std::to_string(processId) + "-" + std::to_string(attempt) + ".tmp";
}

namespace {

// Digits only, and few enough to fit an int.
bool ParseDescriptorNumber(const std::string& digits, int* descriptor)
{
    // At most nine digits keeps stoi within int, since 999999999 is the largest.
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *descriptor = std::stoi(digits);
    return true;
}

}  // namespace

bool IsDescriptorName(const std::string& path, int* descriptor)
{
    const char* const kStandard[] = {"/dev/stdin", "/dev/stdout", "/dev/stderr"};
    // Each name's index in kStandard is its descriptor number.
    for (int fd = 0; fd < 3; ++fd) {
        if (path == kStandard[fd]) {
            *descriptor = fd;
            return true;
        }
    }
    for (const std::string folder : {"/dev/fd/", "/proc/self/fd/"}) {
        if (path.compare(0, folder.size(), folder) == 0) {
            return ParseDescriptorNumber(path.substr(folder.size()), descriptor);
        }
    }
    return false;
}
