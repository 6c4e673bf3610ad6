// Holds an exclusive lock on the whole of a file, for the Windows output tests: another process
// that writes the file meanwhile must wait for it.
//   lock_holder FILE READYFILE
// READYFILE is created once the lock is held. The lock is held until standard input ends, so the
// test releases it by closing its end; then the handle is closed, which ends the lock.
// Exit status: 0 once released, 1 when the file could not be opened or locked (the system's
// error is printed).
#include <windows.h>

#include <cstdio>

namespace {
bool CreateEmptyFile(const wchar_t* path)
{
    const HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(file);
    return true;
}

void ReadToEnd(HANDLE input)
{
    char buffer[256];
    DWORD read = 0;
    while (ReadFile(input, buffer, sizeof buffer, &read, nullptr) && read != 0) {
    }
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3)
        return 2;
    // Read access alone, shared for reading and writing: the writer under test can open the file
    // as it always does, and only the lock stands in its way.
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        std::fprintf(stderr, "lock_holder: cannot open the file: error %lu\n", GetLastError());
        return 1;
    }
    OVERLAPPED whole = {};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole)) {
        std::fprintf(stderr, "lock_holder: cannot lock the file: error %lu\n", GetLastError());
        return 1;
    }
    if (!CreateEmptyFile(argv[2])) {
        std::fprintf(stderr, "lock_holder: cannot create the ready file: error %lu\n", GetLastError());
        return 1;
    }
    ReadToEnd(GetStdHandle(STD_INPUT_HANDLE));
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(file);
    return 0;
}
