/*
 * Implements the platform file calls on Windows handles. Reads and writes are cut into pieces
 * whose size fits a DWORD, a closed pipe reads as the end of the input, and failures leave their
 * code in GetLastError. Writes go through the replaceable gPieceWriter, so a test can watch each
 * piece.
 */
#include <windows.h>

#include <string>

#include "cli/file_io.h"
#include "cli/file_io_win.h"
#include "cli/utf16_win.h"
#include "platform/safe_replace_win.h"

const FileHandle kNoFile = INVALID_HANDLE_VALUE;

FileHandle StandardInput()
{
    return GetStdHandle(STD_INPUT_HANDLE);
}

FileHandle StandardOutput()
{
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

FileHandle OpenForReading(const std::string& path)
{
    return CreateFileW(LongPathOf(Widen(path)).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// In the user's temporary folder under a name of this process's own, gone once closed.
FileHandle OpenScratchFile()
{
    wchar_t folder[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    // GetTempPathW returns the length without its terminator, or the size it needs when the buffer
    // is too small, so anything above MAX_PATH means the folder did not fit.
    if (length == 0 || length > MAX_PATH) {
        return kNoFile;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        const std::wstring name = std::wstring(folder) + L"tessivar-cli-" + std::to_wstring(GetCurrentProcessId()) +
                                  L"-" + std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(attempt) + L".tmp";
        const HANDLE file = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Only a name already taken is tried again with the next attempt number; success or any
        // other failure ends the search.
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_FILE_EXISTS) {
            return file;
        }
    }
    return kNoFile;
}

bool RewindFile(FileHandle file)
{
    LARGE_INTEGER start = {};
    return SetFilePointerEx(file, start, nullptr, FILE_BEGIN) != 0;
}

int LastSystemError()
{
    return static_cast<int>(GetLastError());
}

bool ReadSome(FileHandle file, char* data, size_t length, size_t* got)
{
    DWORD read = 0;
    // ReadFile takes a DWORD count, so one call asks for at most 1 GiB; callers such as ReadChunk
    // loop to fill a larger buffer.
    const DWORD asked = static_cast<DWORD>(length < (1u << 30) ? length : (1u << 30));
    if (!ReadFile(file, data, asked, &read, nullptr)) {
        const DWORD error = GetLastError();
        *got = 0;
        return error == ERROR_BROKEN_PIPE;  // the writing end closed: the input has ended
    }
    *got = read;
    return true;
}

PieceWriter gPieceWriter = WriteFile;

bool WriteAll(FileHandle file, const char* data, size_t length)
{
    DWORD mode = 0;
    // A console gets kConsolePiece bytes per call, so a 40 KB write becomes pieces of 16, 16 and 8
    // KB; other handles take up to 1 GiB at a time.
    const size_t most = GetConsoleMode(file, &mode) ? kConsolePiece : (1u << 30);
    while (length > 0) {
        DWORD wrote = 0;
        const DWORD asked = static_cast<DWORD>(length < most ? length : most);
        if (!gPieceWriter(file, data, asked, &wrote, nullptr)) {
            return false;
        }
        data += wrote;
        length -= wrote;
    }
    return true;
}

bool ResizeFile(FileHandle file, uint64_t size)
{
    LARGE_INTEGER end = {};
    end.QuadPart = static_cast<LONGLONG>(size);
    return SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
}

bool FlushFile(FileHandle file)
{
    return FlushFileBuffers(file) != 0;
}

void CloseFile(FileHandle file)
{
    CloseHandle(file);
}
