#pragma once
// A file with other hard links is not replaced: the finished temporary file is copied into it in
// place, so every link sees the result.
#include "cli/file_io.h"

// Writes all of from over to, from the start of each, then ends to where the copy ends and puts
// it on disk. to is never emptied first: should the copy fail, from is still whole. False on
// failure, with the system's code in *error.
bool CopyFileInPlace(FileHandle from, FileHandle to, int* error);
