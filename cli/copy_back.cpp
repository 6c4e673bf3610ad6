/*
 * Copies one open file into another in 1 MiB pieces, then cuts the target at the copied length and
 * flushes it; any failure hands back the system's code.
 */
#include "cli/copy_back.h"

#include <cstdint>
#include <vector>

bool CopyFileInPlace(FileHandle from, FileHandle to, int* error)
{
    std::vector<char> buffer(1 << 20);
    uint64_t copied = 0;
    for (size_t got = 1; got > 0; copied += got) {
        if (!ReadSome(from, buffer.data(), buffer.size(), &got) || !WriteAll(to, buffer.data(), got)) {
            *error = LastSystemError();
            return false;
        }
    }
    if (!ResizeFile(to, copied) || !FlushFile(to)) {
        *error = LastSystemError();
        return false;
    }
    return true;
}
