#include "files/file_commands.h"

#include <commctrl.h>
#include <commdlg.h>

#include <new>
#include <utility>

#include "files/safe_replace_win.h"
#include "files/text_encoding_win.h"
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

const DWORD kReadBlock = 1 << 20;

// The whole of `file`, read before anything is decided: telling UTF-8 from ANSI takes every byte.
DWORD ReadWholeFile(HANDLE file, std::string* bytes)
{
    LARGE_INTEGER size = {};
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0)
        bytes->reserve(static_cast<size_t>(size.QuadPart));
    std::string block(kReadBlock, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, &block[0], kReadBlock, &read, nullptr)) {
            const DWORD error = GetLastError();
            return error != 0 ? error : ERROR_READ_FAULT;
        }
        if (read == 0)
            return 0;
        bytes->append(block, 0, read);
    }
}

DWORD WriteWholeText(HANDLE file, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const size_t left = bytes.size() - done;
        const DWORD count = left < kReadBlock ? static_cast<DWORD>(left) : kReadBlock;
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, count, &written, nullptr)) {
            const DWORD error = GetLastError();
            return error != 0 ? error : ERROR_WRITE_FAULT;
        }
        if (written == 0)
            return ERROR_WRITE_FAULT;
        done += written;
    }
    return 0;
}

// In a code page of two-byte characters (932 and its kin) a byte that starts no character, or a
// pair the code page does not define, is read as a stand-in character, which Save would write.
bool AnsiTextKeepsBytes(const std::wstring& text, const std::string& bytes)
{
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    if (size != static_cast<int>(bytes.size()))
        return false;
    std::string back(static_cast<size_t>(size), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, text.data(), length, &back[0], size, nullptr, nullptr);
    return back == bytes;
}

void ShowChangedBytesNotice(HWND owner, const std::string& path)
{
    ShowNotice(owner,
               "Some bytes of this file are not characters of the ANSI code page " + std::to_string(GetACP()) +
                   " and are shown as others; saving writes those others:\r\n" + path,
               g_app.appTitle, MB_OK, IDI_APP);
}

// The status bar's second part names the text's encoding.
void ShowFileEncoding(FileEncoding encoding, FileEncoding was)
{
    const std::string text = DescribeFileEncoding(encoding, was);
    SendMessageA(g_app.statusBar, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(text.c_str()));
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
    static const char filter[] =
        "All Files\0*.*\0Txt Files\0*.txt\0Ini Files\0*.ini\0Assembler Files\0*.asm;*.inc\0";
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

bool OpenFileIntoEditor(HWND owner, const std::string& path)
{
    const std::wstring widePath = WidePathOf(path);
    HANDLE file = OpenForReading(widePath);
    if (file == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        ShowFileFailure(owner, "The file could not be opened:", path, error);
        return false;
    }
    return ReadFileIntoEditor(owner, file, widePath);
}

bool ReadFileIntoEditor(HWND owner, HANDLE file, const std::wstring& path)
{
    // The text goes into a new editor, so a read that fails part-way leaves the current one, its
    // text and its undo history as they were.
    BeginProgress("Opening");
    std::u16string previous = GetEditorUnicodeText(g_app.editor);
    std::string bytes;
    DWORD error = ReadWholeFile(file, &bytes);
    CloseHandle(file);
    const FileEncoding encoding = DetectFileEncoding(bytes);
    bool changedBytes = false;
    if (error == 0) {
        const std::wstring text = DecodeFileText(bytes, encoding);
        changedBytes = encoding == FileEncoding::Ansi && !AnsiTextKeepsBytes(text, bytes);
        bytes = std::string();
        error = ReplaceEditorUnicodeText(std::u16string(text.begin(), text.end()));
    }
    EndProgress();
    if (error != 0) {
        ShowFileFailure(owner, "The file could not be read whole; the editor keeps its text:", NarrowPath(path),
                        error);
        return false;
    }
    RememberReplacement(Replacement::Open, std::move(previous));
    SetFileEncoding(encoding);
    g_app.openedPath = path;
    ShowPathInCaption(owner, path);
    if (changedBytes)
        ShowChangedBytesNotice(owner, NarrowPath(path));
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
    return ReadFileIntoEditor(owner, file, fullPath);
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
    BeginProgress("Saving");
    std::string bytes;
    const std::u16string units = GetEditorUnicodeText(g_app.editor);
    const FileEncoding encoding =
        EncodeTextForSave(std::wstring(units.begin(), units.end()), g_app.fileEncoding, &bytes);
    // The text goes to a new file beside the target, which replaces the target only once every
    // byte is on disk: a failed save never leaves the old file cut short.
    SafeWrite write;
    DWORD error = BeginSafeWrite(WidePathOf(path), &write);
    if (error == 0) {
        error = WriteWholeText(write.file, bytes);
        if (error == 0)
            error = FinishSafeWrite(&write);
        AbandonSafeWrite(&write);
    }
    EndProgress();
    if (error == 0) {
        ShowFileEncoding(encoding, g_app.fileEncoding);
        g_app.fileEncoding = encoding;
        return true;
    }
    if (!write.keptPath.empty())
        ShowSaveFailureWithTextKept(owner, path, error, write.keptPath);
    else
        ShowFileFailure(owner,
                        write.existed ? "The file could not be saved; the old file is left as it was:"
                                      : "The file could not be saved; no file was created:",
                        path, error);
    return false;
}

// Sent through the window procedure, an ANSI window's caption passes the code page and loses what
// it cannot hold; the wide default procedure keeps every character.
void ShowPathInCaption(HWND owner, const std::wstring& path)
{
    DefWindowProcW(owner, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
}

void ForgetFileEncoding()
{
    SetFileEncoding(FileEncoding::None);
}

void SetFileEncoding(FileEncoding encoding)
{
    g_app.fileEncoding = encoding;
    ShowSaveEncoding();
}

void ShowSaveEncoding()
{
    // The choice Save makes, so that the two never differ. Where the text only just fits in
    // memory, its copies here may not: Save would fail the same way, and no encoding is named.
    try {
        const std::u16string units = GetEditorUnicodeText(g_app.editor);
        std::string bytes;
        const FileEncoding encoding =
            EncodeTextForSave(std::wstring(units.begin(), units.end()), g_app.fileEncoding, &bytes);
        ShowFileEncoding(encoding, g_app.fileEncoding);
    } catch (const std::bad_alloc&) {
        ShowFileEncoding(FileEncoding::None, FileEncoding::None);
    }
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
