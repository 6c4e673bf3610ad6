#include "files/file_commands.h"

#include <commdlg.h>

#include "files/safe_replace_win.h"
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

// The path as the wide file calls take it; characters pass through the ANSI code page.
std::wstring WidePathOf(const std::string& path)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length > 0 ? length : 0), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_ACP, 0, path.c_str(), static_cast<int>(path.size()), &wide[0], length);
    return wide;
}

HANDLE OpenForReading(const std::wstring& path)
{
    return CreateFileW(LongPathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Sent through the window procedure, an ANSI window's caption passes the code page and loses what
// it cannot hold; the wide default procedure keeps every character.
void ShowPathInCaption(HWND owner, const std::wstring& path)
{
    DefWindowProcW(owner, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

// Streams the editor's text into `file`; returns 0 or the system's error.
DWORD StreamEditorText(HANDLE file)
{
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(file), 0, StreamOutToFile};
    SendMessageA(g_app.editor, EM_STREAMOUT, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
    return stream.dwError;
}

// The temporary file that holds the complete text is named as the user would type it.
void ShowSaveFailureWithTextKept(HWND owner, const std::string& path, DWORD error, const std::wstring& keptPath)
{
    ShowSorryNotice(owner, "The file could not be saved whole:\r\n" + path + "\r\n\r\n" + DescribeSystemError(error) +
                               "\r\n\r\nThe complete text is kept in:\r\n" + NarrowPath(ShownPathOf(keptPath)));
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
    HANDLE file = OpenForReading(WidePathOf(path));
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
    HANDLE file = OpenForReading(fullPath);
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
    SafeWrite write;
    DWORD error = BeginSafeWrite(WidePathOf(path), &write);
    if (error == 0) {
        error = StreamEditorText(write.file);
        if (error == 0)
            error = FinishSafeWrite(&write);
        AbandonSafeWrite(&write);
    }
    if (error == 0)
        return true;
    if (!write.keptPath.empty())
        ShowSaveFailureWithTextKept(owner, path, error, write.keptPath);
    else
        ShowFileFailure(owner,
                        write.existed ? "The file could not be saved; the old file is left as it was:"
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
