#pragma once
// Where the result goes: standard output, or OUT given with -o; direct output held back until
// enough input has been accepted.
#include <cstddef>
#include <cstdint>
#include <string>

#include "cli/file_io.h"
#include "cli/hold_back.h"

struct Output {
    std::string name;     // as the user gave it, or "standard output"
    bool toFile = false;  // OUT given with -o (output_file.h)
    bool direct = false;  // standard output, a device or a FIFO: written in place, never replaced
    HoldBack hold;
    // Held to the end of the input: past kHoldBack bytes, what is held goes to a scratch file.
    bool holdToEnd = false;
    FileHandle spool = kNoFile;
    uint64_t written = 0;
};

// "-" is standard output. Each reports its own failure and returns the exit status.
int OpenOutput(const std::string& path, Output* output);
int WriteOutput(Output* output, const char* data, size_t length);
int ReleaseIfAccepted(uint64_t accepted, size_t nextLength, Output* output);
// Direct output is held back until FinishOutput: the input's last line may still refuse it all.
// Memory holds kHoldBack bytes at most; the rest waits in a scratch file.
void HoldOutputToEnd(Output* output);
int FinishOutput(Output* output);
// After a failure: OUT stays as it was and no temporary file is left.
void DiscardOutput(Output* output);

// Reports a refusal of the input; after direct output has begun it says how much was written.
int Refuse(const Output& output, std::string message);
