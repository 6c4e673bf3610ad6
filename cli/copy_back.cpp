#include "cli/copy_back.h"

#include <vector>

bool CopyFileInPlace(FileHandle from, FileHandle to, int* error)
{
    std::vector<char> buffer(1 << 20);
    for (size_t got = 1; got > 0;) {
        if (!ReadSome(from, buffer.data(), buffer.size(), &got) || !WriteAll(to, buffer.data(), got)) {
            *error = LastSystemError();
            return false;
        }
    }
    if (!FlushFile(to)) {
        *error = LastSystemError();
        return false;
    }
    return true;
}
