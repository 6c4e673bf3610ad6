#pragma once
// Names around OUT: its folder, the temporary file's name beside it, and the names of open
// descriptors.
#include <string>

// The folder part of path, with its last separator ("" for a bare name). separators lists the
// characters that end a folder on the platform ("/" on POSIX, "\\/:" on Windows).
std::string FolderOf(const std::string& path, const char* separators);

// Short and fixed in length, so it fits in any folder where OUT itself fits.
std::string TemporaryName(unsigned long processId, int attempt);

// A name of an open descriptor: /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N or
// /proc/self/fd/N. Such a name is written through the descriptor itself, whatever it is: the
// link the system shows for it may lead to no name at all (a pipe) or to a file opened for
// appending.
bool IsDescriptorName(const std::string& path, int* descriptor);
