#pragma once
// OUT given with -o (output_posix.cpp, output_win.cpp). A device, pipe or console is written in
// place; a file, new or old, is written to a temporary file beside it, which takes OUT's place
// once it is whole. One per run, so that an interrupt can find the temporary file to remove it.
// Each reports its own failure and returns the exit status.
#include <cstddef>
#include <string>

// *direct tells that OUT is written in place.
int OpenOutputFile(const std::string& name, bool* direct);
int WriteOutputFile(const char* data, size_t length);
int FinishOutputFile();
// After a failure: the temporary file is removed and OUT stays as it was.
void DiscardOutputFile();
