#pragma once
// A file with other hard links is not replaced: the finished temporary file is copied into it in
// place, so every link sees the result.
#include "cli/file_io.h"

// Copies all of from into to, from the start of each. False on failure, with the system's code
// in *error.
bool CopyFileInPlace(FileHandle from, FileHandle to, int* error);
