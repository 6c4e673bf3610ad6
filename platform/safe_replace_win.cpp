#include "platform/safe_replace_win.h"

#include <memory>
#include <new>
#include <utility>

namespace {
const wchar_t kLongPrefix[] = L"\\\\?\\";
const wchar_t kDevicePrefix[] = L"\\\\.\\";

bool StartsWith(const std::wstring& text, const wchar_t* prefix)
{
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

bool StartsWithNoCase(const std::wstring& text, size_t at, const wchar_t* prefix)
{
    const size_t length = wcslen(prefix);
    return text.size() >= at + length && _wcsnicmp(text.c_str() + at, prefix, length) == 0;
}

// After \\?\ or \\.\: a drive letter, a share or a volume names a file-system path; anything
// else (pipe\..., NUL, COM1, GLOBALROOT\...) names a device.
bool IsDevicePath(const std::wstring& longPath)
{
    if (!StartsWith(longPath, kLongPrefix) && !StartsWith(longPath, kDevicePrefix))
        return false;
    const bool drive = longPath.size() >= 7 && iswalpha(longPath[4]) && longPath[5] == L':' && longPath[6] == L'\\';
    return !drive && !StartsWithNoCase(longPath, 4, L"UNC\\") && !StartsWithNoCase(longPath, 4, L"Volume{");
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// The path of the file `handle` is open on, links followed; `fallback` when it cannot be had.
std::wstring FinalPathOf(HANDLE handle, const std::wstring& fallback)
{
    const DWORD flags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
    const DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, flags);
    if (size == 0)
        return fallback;
    std::wstring path(size, L'\0');
    const DWORD length = GetFinalPathNameByHandleW(handle, &path[0], size, flags);
    if (length == 0 || length >= size)
        return fallback;
    path.resize(length);
    return LongPathOf(path);
}

// Something holds the name although it leads nowhere: a symbolic link to nothing. Windows lists
// the link itself; Wine finds the name but cannot list it.
bool NameIsTaken(const std::wstring& path)
{
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(path.c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        FindClose(search);
        return true;
    }
    const DWORD error = GetLastError();
    return error == ERROR_NO_MORE_FILES;
}

// Wine's ReplaceFileW gives the result the Unix mode of a new file (a 0600 file became 0644), and
// no Win32 call there can give a new file the old mode: its access-control lists map the owner
// and the group to the same bits, so 0600 and 0640 read alike. There a file is written over in
// place, which keeps its mode, owner and links.
bool ReplaceKeepsFileSecurity()
{
    static const bool wine = GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
    return !wine;
}

DWORD OpenInPlace(const std::wstring& path, SafeWrite* write)
{
    write->kind = SafeWriteKind::Device;
    write->target = path;
    write->file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (write->file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error;
    }
    return 0;
}

// A new, uniquely named file beside the target: the process id keeps other processes' names
// apart, the count this process's own; a name left by an earlier process is stepped over. The
// name is short, so it fits wherever the target's own name does.
DWORD CreateTemporaryBeside(SafeWrite* write)
{
    static volatile LONG count = 0;
    const std::wstring folder = FolderOf(write->target);
    DWORD error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        wchar_t name[40];
        wsprintfW(name, L".tessivar-%08lX-%lX.tmp", GetCurrentProcessId(),
                  static_cast<unsigned long>(InterlockedIncrement(&count)));
        std::wstring tempPath = folder + name;
        // Shared for deletion, so an interrupt can remove it while it is still open.
        write->file = CreateFileW(tempPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                  nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (write->file != INVALID_HANDLE_VALUE) {
            // Moved, not copied: once the file exists, nothing may fail before it is recorded.
            write->tempPath = std::move(tempPath);
            return 0;
        }
        error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error;
    }
    return error;
}

void RemoveTemporary(SafeWrite* write)
{
    if (!write->tempPath.empty())
        DeleteFileW(write->tempPath.c_str());
    write->tempPath.clear();
}

// Flushes and closes the handle; returns 0 or the system's error.
DWORD CloseWritten(SafeWrite* write, bool flush)
{
    DWORD error = 0;
    if (flush && !FlushFileBuffers(write->file))
        error = GetLastError();
    if (!CloseHandle(write->file) && error == 0)
        error = GetLastError();
    write->file = INVALID_HANDLE_VALUE;
    return error;
}

// New text is marked for backup, whatever the old file was.
void MarkForBackup(const SafeWrite& write)
{
    const DWORD now = GetFileAttributesW(write.target.c_str());
    if (now != INVALID_FILE_ATTRIBUTES && (now & FILE_ATTRIBUTE_ARCHIVE) == 0)
        SetFileAttributesW(write.target.c_str(), now | FILE_ATTRIBUTE_ARCHIVE);
}

const DWORD kCopyBlock = 1 << 20;
// How long the in-place copy waits for another writer to let go of the file.
const ULONGLONG kLockWait = 30000;

DWORD CopyAll(HANDLE from, HANDLE to, char* buffer)
{
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(from, buffer, kCopyBlock, &read, nullptr)) {
            const DWORD error = GetLastError();
            return error;
        }
        if (read == 0)
            return 0;
        const DWORD error = WriteWhole(to, buffer, read);
        if (error != 0)
            return error;
    }
}

// Waits for an exclusive lock on the whole of the file, however long it grows. Writers that copy
// into one file at once then copy one after another, each leaving its whole result. Windows locks
// are mandatory: meanwhile other handles can neither read nor write the file, so a reader gets a
// lock violation instead of a half-copied text. The lock ends with the handle, also when the
// process dies.
DWORD LockWholeFile(HANDLE file)
{
    // Another writer's copy takes moments; a lock held for longer (another program's) is a
    // failure with the system's reason, not a window that waits for ever.
    const ULONGLONG end = GetTickCount64() + kLockWait;
    for (;;) {
        OVERLAPPED whole = {};
        if (LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
            return 0;
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION || GetTickCount64() >= end)
            return error;
        Sleep(10);
    }
}

// Writes the finished temporary file over the target in place, so the target stays the same
// file: its links, security and mode stay. Until the target is opened and locked it is untouched,
// and a failure removes the temporary file; once it may have been written in part, the temporary
// file holding the complete result stays and `keptPath` names it.
DWORD CopyBackInPlace(SafeWrite* write)
{
    // Taken first and without an exception, so that running out of memory is an error like any
    // other: the temporary file is removed and the target untouched.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kCopyBlock]);
    if (buffer == nullptr) {
        RemoveTemporary(write);
        return ERROR_NOT_ENOUGH_MEMORY;
    }
    const HANDLE from = CreateFileW(write->tempPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (from == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        RemoveTemporary(write);
        return error;
    }
    // Shared for writing, so that a second writer opens the file too and waits for the lock
    // rather than failing at once.
    const HANDLE to = CreateFileW(write->target.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (to == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        CloseHandle(from);
        RemoveTemporary(write);
        return error;
    }
    const DWORD lockError = LockWholeFile(to);
    if (lockError != 0) {
        CloseHandle(to);
        CloseHandle(from);
        RemoveTemporary(write);
        return lockError;
    }
    DWORD error = CopyAll(from, to, buffer.get());
    if (error == 0 && !SetEndOfFile(to))
        error = GetLastError();
    if (error == 0 && !FlushFileBuffers(to))
        error = GetLastError();
    if (!CloseHandle(to) && error == 0)
        error = GetLastError();
    CloseHandle(from);
    if (error != 0) {
        write->keptPath.swap(write->tempPath);
        write->tempPath.clear();
        return error;
    }
    RemoveTemporary(write);
    MarkForBackup(*write);
    return 0;
}

DWORD RenameToNewFile(SafeWrite* write)
{
    if (!MoveFileExW(write->tempPath.c_str(), write->target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        RemoveTemporary(write);
        return error;
    }
    write->tempPath.clear();
    return 0;
}

// ReplaceFileW keeps the old file's access-control list, attributes and creation time. Where it
// fails and the old file is still there (a file system without its support, no right to change
// the file's security), the file is written over in place, which keeps them too. Without a
// backup name a failure can leave the old file gone: then the result is simply renamed.
DWORD ReplaceExistingFile(SafeWrite* write)
{
    if (ReplaceFileW(write->target.c_str(), write->tempPath.c_str(), nullptr, 0, nullptr, nullptr)) {
        write->tempPath.clear();
        MarkForBackup(*write);
        return 0;
    }
    const DWORD error = GetLastError();
    if (GetFileAttributesW(write->target.c_str()) == INVALID_FILE_ATTRIBUTES)
        return RenameToNewFile(write);
    const DWORD copyError = CopyBackInPlace(write);
    // The old file untouched, the first refusal says why.
    return copyError == 0 || !write->keptPath.empty() ? copyError : error;
}
}  // namespace

std::wstring FullPathOf(const std::wstring& path)
{
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

std::wstring LongPathOf(const std::wstring& path)
{
    if (StartsWith(path, kLongPrefix) || StartsWith(path, kDevicePrefix))
        return path;
    const std::wstring full = FullPathOf(path);
    if (StartsWith(full, kLongPrefix) || StartsWith(full, kDevicePrefix))
        return full;
    if (StartsWith(full, L"\\\\"))
        return std::wstring(kLongPrefix) + L"UNC\\" + full.substr(2);
    return kLongPrefix + full;
}

std::wstring ShownPathOf(const std::wstring& path)
{
    if (StartsWithNoCase(path, 0, L"\\\\?\\UNC\\"))
        return L"\\\\" + path.substr(8);
    if (StartsWith(path, kLongPrefix) && !IsDevicePath(path))
        return path.substr(4);
    return path;
}

DWORD BeginSafeWrite(const std::wstring& path, SafeWrite* write)
{
    *write = SafeWrite();
    const std::wstring longPath = LongPathOf(path);
    if (IsDevicePath(longPath))
        return OpenInPlace(longPath, write);
    // The one look at what the name leads to. It opens no pipe: pipes are devices by name on
    // Windows, and Wine opens a Unix FIFO asked for no access without connecting to it.
    const HANDLE probe = CreateFileW(longPath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND)
            return error;
        if (NameIsTaken(longPath))
            return ERROR_CANT_RESOLVE_FILENAME;
        write->target = longPath;
        write->kind = SafeWriteKind::NewFile;
        return CreateTemporaryBeside(write);
    }
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        CloseHandle(probe);
        return OpenInPlace(longPath, write);
    }
    write->existed = true;
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD infoError = GetFileInformationByHandle(probe, &info) ? 0 : GetLastError();
    write->target = FinalPathOf(probe, longPath);
    CloseHandle(probe);
    if (infoError != 0)
        return infoError;
    // A folder cannot be written, and a read-only file is not to be.
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return ERROR_ACCESS_DENIED;
    write->attributes = info.dwFileAttributes;
    const bool inPlace = info.nNumberOfLinks > 1 || !ReplaceKeepsFileSecurity();
    write->kind = inPlace ? SafeWriteKind::InPlace : SafeWriteKind::Replace;
    return CreateTemporaryBeside(write);
}

DWORD FinishSafeWrite(SafeWrite* write)
{
    write->keptPath.clear();
    const bool device = write->kind == SafeWriteKind::Device;
    const DWORD error = CloseWritten(write, !device);
    if (device)
        return error;
    if (error != 0) {
        RemoveTemporary(write);
        return error;
    }
    switch (write->kind) {
    case SafeWriteKind::NewFile:
        return RenameToNewFile(write);
    case SafeWriteKind::Replace:
        return ReplaceExistingFile(write);
    case SafeWriteKind::InPlace:
    case SafeWriteKind::Device:
        break;
    }
    return CopyBackInPlace(write);
}

void AbandonSafeWrite(SafeWrite* write)
{
    if (write->file != INVALID_HANDLE_VALUE)
        CloseHandle(write->file);
    write->file = INVALID_HANDLE_VALUE;
    if (write->kind != SafeWriteKind::Device)
        RemoveTemporary(write);
}

DWORD WriteWhole(HANDLE file, const char* data, size_t length)
{
    const size_t kPiece = 1 << 20;
    while (length > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, static_cast<DWORD>(length < kPiece ? length : kPiece), &written, nullptr)) {
            const DWORD error = GetLastError();
            return error != 0 ? error : ERROR_WRITE_FAULT;
        }
        if (written == 0)
            return ERROR_WRITE_FAULT;
        data += written;
        length -= written;
    }
    return 0;
}
