#pragma once
// Reading and writing open files, pipes and devices, whatever the platform (file_io_*.cpp).
#include <cstddef>
#include <cstdint>
#include <string>

#ifdef _WIN32
using FileHandle = void*;  // a HANDLE
#else
using FileHandle = int;    // a descriptor
#endif
extern const FileHandle kNoFile;

FileHandle StandardInput();
FileHandle StandardOutput();
// Others may read, write or replace the file meanwhile: output onto the input file works.
FileHandle OpenForReading(const std::string& path);

// The code of the call that just failed (errno or GetLastError()).
int LastSystemError();

// Reads what is there, up to length; *got is 0 at the end of the input. False on failure.
bool ReadSome(FileHandle file, char* data, size_t length, size_t* got);
bool WriteAll(FileHandle file, const char* data, size_t length);
// A temporary file open for reading and writing that no other program is meant to use and that
// goes with its closing, or kNoFile.
FileHandle OpenScratchFile();
// Moves back to the file's start for reading.
bool RewindFile(FileHandle file);
// Ends the file at size bytes.
bool ResizeFile(FileHandle file, uint64_t size);
// Puts the file's data on disk; a file system that cannot flush at all is no failure.
bool FlushFile(FileHandle file);
void CloseFile(FileHandle file);
