#pragma once
// The text to convert or decode: FILE or standard input, read a chunk at a time.
#include <string>
#include <vector>

#include "cli/file_io.h"

struct Input {
    FileHandle file = kNoFile;
    bool owned = false;
    std::string name;  // as the user gave it, or "standard input"
};

// "-" is standard input. Each reports its own failure and returns the exit status.
int OpenInput(const std::string& path, Input* input);
// Fills the buffer as far as the input goes; a short count means the input has ended.
int ReadChunk(Input* input, std::vector<char>* buffer, size_t* length);
// Reads the next chunk (through spare, as large as a chunk) onto the end of the length bytes held
// in chunk, for --from auto to decide on.
int ReadOnto(Input* input, std::vector<char>* chunk, size_t* length, std::vector<char>* spare);
void CloseInput(Input* input);
