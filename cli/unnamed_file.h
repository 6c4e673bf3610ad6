#pragma once
// A file without a name in a folder, given one only once it is whole (O_TMPFILE on Linux): a
// process killed while writing it, even by SIGKILL, leaves nothing behind. Where the system or
// the file system makes no such file, the caller makes a named temporary file instead.
#include <sys/types.h>

// The new file open for writing, or -1 when none can be made here.
int OpenUnnamedFile(int folder, mode_t mode);
// Gives the file the name in the folder; false with errno set (EEXIST: the name is taken).
bool NameUnnamedFile(int file, int folder, const char* name);
