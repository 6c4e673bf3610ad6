#include "cli/unnamed_file.h"

#include <cerrno>

// No unnamed files on this system: the caller makes a named temporary file.
int OpenUnnamedFile(int, mode_t)
{
    return -1;
}

bool NameUnnamedFile(int, int, const char*)
{
    errno = ENOTSUP;
    return false;
}
