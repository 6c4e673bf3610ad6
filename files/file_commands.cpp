#include "files/file_commands.h"

#include <commdlg.h>

#include "resources/resource.h"
#include "shell/editor.h"
#include "shell/notice.h"
#include "shell/progress.h"
#include "state/app_state.h"

namespace {
const DWORD kPathBufferSize = 260;
const DWORD kOpenFlags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
const DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES;

// Both dialogs are the same request but for their flags and the platform call.
std::string RunFileDialog(BOOL(WINAPI* showDialog)(LPOPENFILENAMEA), DWORD flags, HINSTANCE instance,
                          HWND owner, const std::string& title, const std::string& filter,
                          const std::string& initialFolder)
{
    char currentFolder[kPathBufferSize] = {};
    if (initialFolder.empty())
        GetCurrentDirectoryA(kPathBufferSize, currentFolder);

    char file[kPathBufferSize] = {};
    OPENFILENAMEA request = {};
    request.lStructSize = OPENFILENAME_SIZE_VERSION_400A;
    request.hwndOwner = owner;
    request.hInstance = instance;
    request.lpstrFilter = filter.c_str();
    request.lpstrFile = file;
    request.nMaxFile = kPathBufferSize;
    request.lpstrInitialDir = initialFolder.empty() ? currentFolder : initialFolder.c_str();
    request.lpstrTitle = title.c_str();
    request.Flags = flags;
    if (!showDialog(&request))
        return std::string();
    return file;
}

void ShowFileFailure(HWND owner, const std::string& what, const std::string& path, DWORD error)
{
    ShowFailureNotice(owner, what + "\r\n" + path, error);
}

// A callback's non-zero result ends the stream and becomes EDITSTREAM::dwError, so it carries
// the system's error code for the command to report.
DWORD StreamFailure(DWORD error, DWORD fallback)
{
    return error != 0 ? error : fallback;
}

void ShowReadProgress(HANDLE file)
{
    LARGE_INTEGER zero = {}, position, size;
    if (SetFilePointerEx(file, zero, &position, FILE_CURRENT) && GetFileSizeEx(file, &size))
        ShowProgress(static_cast<uint64_t>(position.QuadPart), static_cast<uint64_t>(size.QuadPart));
}

// The path as the ANSI notices show it; characters the code page lacks become '?'.
std::string NarrowPath(const std::wstring& path)
{
    int size = WideCharToMultiByte(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0, nullptr,
                                   nullptr);
    std::string narrow(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), &narrow[0], size, nullptr,
                            nullptr);
    return narrow;
}

// A relative path counts from the current folder; the path unchanged when it cannot be resolved.
std::wstring FullPathOf(const std::wstring& path)
{
    DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0)
        return path;
    std::wstring full(size, L'\0');
    DWORD length = GetFullPathNameW(path.c_str(), size, &full[0], nullptr);
    if (length == 0 || length >= size)
        return path;
    full.resize(length);
    return full;
}

// The wide form of `path` that the file calls take at any length: absolute, with the prefix
// "\\?\" that lifts the MAX_PATH limit. Device and already-prefixed paths pass unchanged.
std::wstring LongPathOf(const std::string& path)
{
    int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, &wide[0], length);
    wide.resize(wide.size() - 1);
    if (wide.compare(0, 4, L"\\\\?\\") == 0 || wide.compare(0, 4, L"\\\\.\\") == 0)
        return wide;
    // A name such as NUL or COM1 in any folder is the device, which the full path names as \\.\NUL.
    const std::wstring full = FullPathOf(wide);
    if (full.compare(0, 4, L"\\\\.\\") == 0)
        return full;
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Sent through the window procedure, an ANSI window's caption passes the code page and loses what
// it cannot hold; the wide default procedure keeps every character.
void ShowPathInCaption(HWND owner, const std::wstring& path)
{
    DefWindowProcW(owner, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

std::wstring FolderOf(const std::wstring& path)
{
    return path.substr(0, path.find_last_of(L'\\') + 1);
}

// Creates a new, uniquely named file in `folder` (which ends in a separator) for writing, as
// GetTempFileName would, but at any path length. Returns 0 or the system's error.
DWORD CreateTemporaryFile(const std::wstring& folder, std::wstring& tempPath, HANDLE& file)
{
    const unsigned start = GetTickCount() ^ (GetCurrentProcessId() << 16);
    for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
        wchar_t name[16];
        wsprintfW(name, L"tsv%04X.tmp", (start + attempt) & 0xFFFF);
        tempPath = folder + name;
        file = CreateFileW(tempPath.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return 0;
        DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            return error;
    }
    return ERROR_FILE_EXISTS;
}

// Streams the editor's text into `file`; returns 0 or the system's error.
DWORD StreamEditorText(HANDLE file)
{
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(file), 0, StreamOutToFile};
    SendMessageA(g_app.editor, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    return stream.dwError;
}

// Streams the editor's text into `file` and makes it durable; returns 0 or the system's error.
DWORD WriteEditorText(HANDLE file)
{
    DWORD error = StreamEditorText(file);
    if (error != 0)
        return error;
    if (!FlushFileBuffers(file))
        return GetLastError();
    return 0;
}

// Writes the editor's text to a new temporary file beside `target`, gives it `attributes` and
// puts it in the target's place; returns 0 or the error of the call that failed, leaving no
// temporary file behind.
DWORD ReplaceWithEditorText(const std::wstring& target, DWORD attributes)
{
    std::wstring tempPath;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD error = CreateTemporaryFile(FolderOf(target), tempPath, file);
    if (error != 0)
        return error;
    error = WriteEditorText(file);
    if (!CloseHandle(file) && error == 0)
        error = GetLastError();
    if (error == 0 && attributes != FILE_ATTRIBUTE_NORMAL && !SetFileAttributesW(tempPath.c_str(), attributes))
        error = GetLastError();
    if (error == 0 && !MoveFileExW(tempPath.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = GetLastError();
    if (error != 0)
        DeleteFileW(tempPath.c_str());
    return error;
}

// A device (NUL, a port, a pipe) takes the text where it is; it has nothing to replace.
DWORD WriteEditorTextInPlace(const std::wstring& device)
{
    HANDLE file = CreateFileW(device.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError();
    DWORD error = StreamEditorText(file);
    if (!CloseHandle(file) && error == 0)
        error = GetLastError();
    return error;
}

// The old file's attributes that the new one keeps. A new file is always marked for backup.
DWORD KeptAttributes(DWORD old)
{
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    return (old & kept) | FILE_ATTRIBUTE_ARCHIVE;
}

// The path of the file `handle` is open on, links followed; `fallback` when it cannot be had.
std::wstring FinalPathOf(HANDLE handle, const std::wstring& fallback)
{
    DWORD size = GetFinalPathNameByHandleW(handle, nullptr, 0, VOLUME_NAME_DOS);
    if (size == 0)
        return fallback;
    std::wstring path(size, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, &path[0], size, VOLUME_NAME_DOS);
    if (length == 0 || length >= size)
        return fallback;
    path.resize(length);
    return path;
}

// Saves over what `target` names as it is now: a symbolic link is followed once and the file it
// leads to is replaced, so the link stays a link; a device is written in place; a directory is
// refused. A path that names nothing yet becomes a new file.
DWORD SaveEditorTextTo(const std::wstring& target)
{
    // Opening a device only to look at it could use up a pipe's one connection.
    if (target.compare(0, 4, L"\\\\.\\") == 0)
        return WriteEditorTextInPlace(target);
    HANDLE existing = CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (existing == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Something is there that cannot be followed (a link to nothing, say): leave it be.
        if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
            return error;
        return ReplaceWithEditorText(target, FILE_ATTRIBUTE_NORMAL);
    }
    if (GetFileType(existing) != FILE_TYPE_DISK) {
        CloseHandle(existing);
        return WriteEditorTextInPlace(target);
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD error = GetFileInformationByHandle(existing, &info) ? 0 : GetLastError();
    const std::wstring file = FinalPathOf(existing, target);
    CloseHandle(existing);
    if (error != 0)
        return error;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return ERROR_ACCESS_DENIED;
    return ReplaceWithEditorText(file, KeptAttributes(info.dwFileAttributes));
}
}  // namespace

std::string MakeFileFilterText()
{
    static const char filter[] = "All Files\0*.*\0Txt Files\0*.txt\0Ini Files\0*.ini\0";
    return std::string(filter, sizeof filter);  // the array's own NUL closes the list
}

std::string OpenFileDialog(HINSTANCE instance, HWND owner, const std::string& title,
                           const std::string& filter, const std::string& initialFolder)
{
    return RunFileDialog(GetOpenFileNameA, kOpenFlags, instance, owner, title, filter, initialFolder);
}

std::string SaveFileDialog(HINSTANCE instance, HWND owner, const std::string& title,
                           const std::string& filter, const std::string& initialFolder)
{
    return RunFileDialog(GetSaveFileNameA, kSaveFlags, instance, owner, title, filter, initialFolder);
}

DWORD CALLBACK StreamInFromFile(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    HANDLE file = reinterpret_cast<HANDLE>(dwCookie);
    DWORD read = 0;
    BOOL ok = ReadFile(file, pbBuff, static_cast<DWORD>(cb), &read, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    // The editor takes a CR that ends one block and the LF that starts the next as two line
    // ends. Leave such a CR for the next block, unless it is all this block holds.
    if (ok && read > 1 && pbBuff[read - 1] == '\r' &&
        SetFilePointer(file, -1, nullptr, FILE_CURRENT) != INVALID_SET_FILE_POINTER)
        --read;
    *pcb = static_cast<LONG>(read);
    // A short read is only the end of the file; the next call reports 0 bytes.
    const DWORD result = ok ? 0 : StreamFailure(error, ERROR_READ_FAULT);
    ShowReadProgress(file);
    return result;
}

DWORD CALLBACK StreamOutToFile(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    DWORD written = 0;
    BOOL ok = WriteFile(reinterpret_cast<HANDLE>(dwCookie), pbBuff, static_cast<DWORD>(cb), &written, nullptr);
    const DWORD error = ok ? 0 : GetLastError();
    *pcb = static_cast<LONG>(written);
    if (!ok)
        return StreamFailure(error, ERROR_WRITE_FAULT);
    return written == static_cast<DWORD>(cb) ? 0 : ERROR_WRITE_FAULT;
}

bool OpenFileIntoEditor(HWND owner, const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        ShowFileFailure(owner, "The file could not be opened:", path, error);
        return false;
    }
    if (!ReadFileIntoEditor(owner, file, path))
        return false;
    SetWindowTextA(owner, path.c_str());
    return true;
}

bool ReadFileIntoEditor(HWND owner, HANDLE file, const std::string& path)
{
    // The file goes into a new editor, so a read that fails part-way leaves the current one, its
    // text and its undo history as they were.
    BeginProgress("Opening");
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(file), 0, StreamInFromFile};
    const DWORD error = StreamIntoNewEditor(&stream);
    CloseHandle(file);
    EndProgress();
    if (error != 0) {
        ShowFileFailure(owner, "The file could not be read whole; the editor keeps its text:", path, error);
        return false;
    }
    ForgetReplacement();
    return true;
}

bool OpenWidePathIntoEditor(HWND owner, const std::wstring& path)
{
    const std::wstring fullPath = FullPathOf(path);
    HANDLE file = CreateFileW(fullPath.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        ShowFileFailure(owner, "The file could not be opened:", NarrowPath(fullPath), error);
        return false;
    }
    if (!ReadFileIntoEditor(owner, file, NarrowPath(fullPath)))
        return false;
    ShowPathInCaption(owner, fullPath);
    return true;
}

bool OpenFirstOfFiles(HWND owner, const std::vector<std::wstring>& paths)
{
    if (paths.empty())
        return false;
    if (paths.size() > 1)
        ShowNotice(owner,
                   "Only one file is opened at a time; of the " + std::to_string(paths.size()) +
                       " given, the first is opened:\r\n" + NarrowPath(FullPathOf(paths.front())),
                   g_app.appTitle, MB_OK, IDI_APP);
    return OpenWidePathIntoEditor(owner, paths.front());
}

bool SaveEditorToFile(HWND owner, const std::string& path)
{
    // The text goes to a new file beside the target, which replaces the target only once every
    // byte is on disk: a failed save never leaves the old file cut short.
    const std::wstring target = LongPathOf(path);
    const bool existed = GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES;
    DWORD error = SaveEditorTextTo(target);
    if (error == 0)
        return true;
    ShowFileFailure(owner,
                    existed ? "The file could not be saved; the old file is left as it was:"
                            : "The file could not be saved; no file was created:",
                    path, error);
    return false;
}

bool RunOpenCommand(HWND hwnd)
{
    std::string path = OpenFileDialog(g_app.instance, hwnd, "Open File", g_app.filterText, "");
    if (path.empty())
        return false;
    OpenFileIntoEditor(hwnd, path);
    return true;
}

bool RunSaveCommand(HWND hwnd)
{
    std::string path = SaveFileDialog(g_app.instance, hwnd, "Save File As ...", g_app.filterText, "");
    if (path.empty())
        return false;
    SaveEditorToFile(hwnd, path);
    return true;
}
