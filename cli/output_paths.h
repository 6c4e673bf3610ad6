#pragma once
// Names around OUT: its folder and the temporary file's name beside it.
#include <string>

// The folder part of path, with its last separator ("" for a bare name). separators lists the
// characters that end a folder on the platform ("/" on POSIX, "\\/:" on Windows).
std::string FolderOf(const std::string& path, const char* separators);

// Short and fixed in length, so it fits in any folder where OUT itself fits.
std::string TemporaryName(unsigned long processId, int attempt);
