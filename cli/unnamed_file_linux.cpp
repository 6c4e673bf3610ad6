#include "cli/unnamed_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

int OpenUnnamedFile(int folder, mode_t mode)
{
    // The file is named through its /proc link: without /proc it could never get a name.
    if (access("/proc/self/fd", X_OK) != 0) {
        return -1;
    }
    return openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

bool NameUnnamedFile(int file, int folder, const char* name)
{
    const std::string link = "/proc/self/fd/" + std::to_string(file);
    return linkat(AT_FDCWD, link.c_str(), folder, name, AT_SYMLINK_FOLLOW) == 0;
}
