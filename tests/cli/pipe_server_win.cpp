// A named-pipe server of one instance, for the Windows output tests: it takes one connection and
// writes what it receives to a file.
//   pipe_server NAME READYFILE OUTFILE
// NAME is the pipe (\\.\pipe\...). READYFILE is created once the pipe exists; OUTFILE is written
// once the client has closed its end, and only then, so the test waits for it to appear. A
// client that only looks at the pipe uses up the one connection: OUTFILE then holds what that
// client (nothing) sent, and the real writer finds the pipe busy.
#include <windows.h>

#include <string>

namespace {
bool WriteWholeFile(const wchar_t* path, const std::string& bytes)
{
    const std::wstring part = std::wstring(path) + L".part";
    HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    CloseHandle(file);
    return ok && MoveFileExW(part.c_str(), path, MOVEFILE_REPLACE_EXISTING);
}
}  // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc != 4)
        return 2;
    HANDLE pipe = CreateNamedPipeW(argv[1], PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0,
                                   nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        return 1;
    if (!WriteWholeFile(argv[2], ""))
        return 1;
    if (!ConnectNamedPipe(pipe, nullptr)) {
        const DWORD error = GetLastError();
        if (error != ERROR_PIPE_CONNECTED)
            return 1;
    }
    std::string received;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(pipe, buffer, sizeof buffer, &read, nullptr) && read != 0)
        received.append(buffer, read);
    CloseHandle(pipe);
    return WriteWholeFile(argv[3], received) ? 0 : 1;
}
