#include "app/commands/file_commands.h"

#include <commctrl.h>
#include <commdlg.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <utility>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/base/notice.h"
#include "app/base/progress.h"
#include "core/dw_syntax.h"
#include "platform/safe_replace_win.h"
#include "platform/text_encoding_win.h"
#include "resources/resource.h"

namespace {
const DWORD kOpenFlags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_EXPLORER | OFN_LONGNAMES;
const DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_EXPLORER | OFN_LONGNAMES;

// The dialogs need nothing from the heap but their small texts, so that a command can still show
// one, and fail later with a notice, when memory is short.
wchar_t g_chosenPath[kLongestPathBuffer];

std::wstring CurrentFolder()
{
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return std::wstring();
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, &folder[0]);
    folder.resize(length < size ? length : 0);
    return folder;
}

// Both dialogs are the same request but for their flags and the platform call. The wide dialogs
// hand back every character of the name, which the ANSI ones would pass through the code page.
FileChoice RunFileDialog(BOOL(WINAPI* showDialog)(LPOPENFILENAMEW), DWORD flags, HINSTANCE instance, HWND owner,
                         const std::wstring& title, const std::wstring& filter, const std::wstring& initialFolder,
                         DWORD bufferSize, const FileDialogStart& start)
{
    const std::wstring startFolder = initialFolder.empty() ? CurrentFolder() : initialFolder;
    const size_t named = start.name.size() < kLongestPathBuffer ? start.name.size() : 0;
    start.name.copy(g_chosenPath, named);
    g_chosenPath[named] = L'\0';
    OPENFILENAMEW request = {};
    request.lStructSize = OPENFILENAME_SIZE_VERSION_400W;
    request.hwndOwner = owner;
    request.hInstance = instance;
    request.lpstrFilter = filter.c_str();
    request.nFilterIndex = start.filterIndex;
    request.lpstrFile = g_chosenPath;
    request.nMaxFile = bufferSize < kLongestPathBuffer ? bufferSize : kLongestPathBuffer;
    request.lpstrInitialDir = startFolder.empty() ? nullptr : startFolder.c_str();
    request.lpstrTitle = title.c_str();
    request.Flags = flags;
    FileChoice choice;
    if (showDialog(&request))
        choice.path = g_chosenPath;
    else
        choice.failure = CommDlgExtendedError();  // 0: the user cancelled
    return choice;
}

// What CommDlgExtendedError's code means to the user.
std::string DescribeDialogFailure(DWORD failure)
{
    switch (failure) {
    case FNERR_BUFFERTOOSMALL: return "The chosen path is longer than the dialog can hand back.";
    case FNERR_INVALIDFILENAME: return "The file name is not valid.";
    case CDERR_MEMALLOCFAILURE:
    case CDERR_MEMLOCKFAILURE:
    case FNERR_SUBCLASSFAILURE: return "There is not enough memory.";
    case CDERR_DIALOGFAILURE: return "The dialog could not be created.";
    default: return "The dialog could not be used.";
    }
}

void ShowFileFailure(HWND owner, const std::string& what, const std::string& path, DWORD error)
{
    ShowFailureNotice(owner, what + "\r\n" + path, error);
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
    // Shared as the command-line converter shares its input: a file another program holds open
    // for writing (a log being written, a file open in an editor) still opens.
    return CreateFileW(LongPathOf(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                       nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

const DWORD kReadBlock = 1 << 20;

// The largest file Open reads. While it opens a file, the program holds the file's bytes, their
// UTF-16 text (up to two bytes for each byte) and the editor's own copy of that text: five times
// the file at least, and each of the first two in one piece of address space. A 32-bit process
// has 2 GiB of address space for that and for its code, its heaps and its DLLs, which cut the rest
// into pieces; at 256 MiB a file already takes 1.25 GiB of it, and a larger one cannot be counted
// on to find its pieces. A 64-bit process has more address space than any machine has memory;
// there the limit is the editor's and the code page calls', which count characters in 32 bits.
// Below the limit a file can still need more memory than there is: Open then says so, and the
// editor keeps its text.
const uint64_t kLargestOpenedFile = sizeof(void*) == 4 ? uint64_t{256} << 20 : 0x7FFFFFFF;
const char* const kLargestOpenedFileShown = sizeof(void*) == 4 ? "256 MiB" : "2 GiB less one byte";

// Closes the file however the read ends, an allocation that fails part-way included.
struct ClosesFile {
    HANDLE file;
    ~ClosesFile() { CloseHandle(file); }
};

// The whole of `file`, read before anything is decided: telling UTF-8 from ANSI takes every byte.
// A file larger than kLargestOpenedFile is refused before it is read, and one that grows past it
// while it is read is refused then: ERROR_FILE_TOO_LARGE, with the size seen in `size`.
DWORD ReadWholeFile(HANDLE file, std::string* bytes, uint64_t* size)
{
    LARGE_INTEGER length = {};
    if (GetFileSizeEx(file, &length) && length.QuadPart > 0) {
        *size = static_cast<uint64_t>(length.QuadPart);
        if (*size > kLargestOpenedFile)
            return ERROR_FILE_TOO_LARGE;
        bytes->reserve(static_cast<size_t>(*size));
    }
    std::string block(kReadBlock, '\0');
    for (;;) {
        DWORD read = 0;
        if (!ReadFile(file, &block[0], kReadBlock, &read, nullptr)) {
            const DWORD error = GetLastError();
            return error != 0 ? error : ERROR_READ_FAULT;
        }
        if (read == 0)
            return 0;
        if (bytes->size() + read > kLargestOpenedFile) {
            *size = bytes->size() + read;
            return ERROR_FILE_TOO_LARGE;
        }
        bytes->append(block, 0, read);
    }
}

// What Open makes of a file: its text, decoded once, and what the program says of it.
struct OpenedText {
    std::u16string text;
    FileEncoding encoding = FileEncoding::None;
    bool changedBytes = false;  // ANSI bytes shown as other characters (see AnsiTextKeepsBytes)
    uint64_t size = 0;          // the file's size, as far as it is known
};

// In a code page of two-byte characters (932 and its kin) a byte that starts no character, or a
// pair the code page does not define, is read as a stand-in character, which Save would write.
bool AnsiTextKeepsBytes(const std::u16string& text, const std::string& bytes)
{
    const wchar_t* units = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    const int size = WideCharToMultiByte(CP_ACP, 0, units, length, nullptr, 0, nullptr, nullptr);
    if (size != static_cast<int>(bytes.size()))
        return false;
    std::string back(static_cast<size_t>(size), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, 0, units, length, &back[0], size, nullptr, nullptr);
    return back == bytes;
}

// Reads `file` whole, closes it and decodes its bytes once. Returns 0 or the system's error.
DWORD ReadFileText(HANDLE file, OpenedText* opened)
{
    std::string bytes;
    DWORD error = 0;
    {
        const ClosesFile closes = {file};
        error = ReadWholeFile(file, &bytes, &opened->size);
    }
    if (error != 0)
        return error;
    opened->size = bytes.size();
    opened->encoding = DecodeOpenedFile(bytes, &opened->text);
    opened->changedBytes = opened->encoding == FileEncoding::Ansi && !AnsiTextKeepsBytes(opened->text, bytes);
    return 0;
}

std::string ChangedBytesNoticeText(const std::string& path)
{
    return "Some bytes of this file are not characters of the ANSI code page " + std::to_string(GetACP()) +
           " and are shown as others; saving writes those others:\r\n" + path;
}

void ShowTooLargeNotice(HWND owner, const std::string& path, uint64_t size)
{
    ShowSorryNotice(owner, "The file is too large to open; the editor keeps its text:\r\n" + path + "\r\n\r\nIt holds " +
                               std::to_string(size) + " bytes, and this program opens files of at most " +
                               std::to_string(kLargestOpenedFile) + " bytes (" + kLargestOpenedFileShown + ").");
}

// The status bar's second part names the text's encoding.
void ShowFileEncoding(FileEncoding encoding, FileEncoding was)
{
    const std::string text = DescribeFileEncoding(encoding, was);
    SendMessageA(g_app.statusBar, SB_SETTEXTA, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

// The file name of `path` with ".asm" in place of its extension; "text.asm" for no path.
std::wstring AsmNameOf(const std::wstring& path)
{
    if (path.empty())
        return L"text.asm";
    std::wstring name = path.substr(path.find_last_of(L"\\/") + 1);
    const size_t dot = name.rfind(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return name + L".asm";
}

// The temporary file that holds the complete text is named as the user would type it.
void ShowSaveFailureWithTextKept(HWND owner, const std::string& path, DWORD error, const std::wstring& keptPath)
{
    ShowSorryNotice(owner, "The file could not be saved whole:\r\n" + path + "\r\n\r\n" + DescribeSystemError(error) +
                               "\r\n\r\nThe complete text is kept in:\r\n" + NarrowPath(ShownPathOf(keptPath)));
}
}  // namespace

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

std::wstring MakeFileFilterText()
{
    static const wchar_t filter[] =
        L"All Files\0*.*\0Txt Files\0*.txt\0Ini Files\0*.ini\0Assembler Files\0*.asm;*.inc\0";
    return std::wstring(filter, sizeof filter / sizeof filter[0]);  // the array's own NUL closes the list
}

FileChoice OpenFileDialog(HINSTANCE instance, HWND owner, const std::wstring& title, const std::wstring& filter,
                          const std::wstring& initialFolder, DWORD bufferSize)
{
    return RunFileDialog(GetOpenFileNameW, kOpenFlags, instance, owner, title, filter, initialFolder, bufferSize,
                         FileDialogStart());
}

FileChoice SaveFileDialog(HINSTANCE instance, HWND owner, const std::wstring& title, const std::wstring& filter,
                          const std::wstring& initialFolder, DWORD bufferSize)
{
    return RunFileDialog(GetSaveFileNameW, kSaveFlags, instance, owner, title, filter, initialFolder, bufferSize,
                         FileDialogStart());
}

FileChoice SaveFileDialogFrom(HINSTANCE instance, HWND owner, const std::wstring& title, const std::wstring& filter,
                              const std::wstring& initialFolder, const FileDialogStart& start)
{
    return RunFileDialog(GetSaveFileNameW, kSaveFlags, instance, owner, title, filter, initialFolder,
                         kLongestPathBuffer, start);
}

FileDialogStart SaveDialogStartForEditor()
{
    FileDialogStart start;
    const std::u16string begins = GetEditorTextStart(g_app.editor, kDwNotationStartLength);
    if (!BeginsAsDwNotation(begins.data(), begins.size()))
        return start;
    start.filterIndex = kAssemblerFilesFilter;
    start.name = AsmNameOf(g_app.openedPath);
    return start;
}

void ReportDialogFailure(HWND owner, const std::string& dialog, const std::string& outcome, DWORD failure)
{
    char code[16] = {};
    std::snprintf(code, sizeof code, "0x%04lX", static_cast<unsigned long>(failure));
    ShowSorryNotice(owner, "The \"" + dialog + "\" dialog failed; " + outcome + ".\r\n\r\n" +
                               DescribeDialogFailure(failure) + " (common dialog error " + code + ")");
}

bool OpenFileIntoEditor(HWND owner, const std::string& path)
{
    return OpenWidePathIntoEditor(owner, WidePathOf(path));
}

bool ReadFileIntoEditor(HWND owner, HANDLE file, const std::wstring& path)
{
    OpenedText opened;
    std::u16string previous;
    // What the program keeps of an opened file is made before the editor takes its text, so that
    // running out of memory leaves the editor and what Undo does as they were.
    std::wstring openedPath;
    std::string changedNotice;
    DWORD error = 0;
    {
        const ProgressScope progress("Opening");
        error = ReadFileText(file, &opened);
        if (error == 0) {
            openedPath = path;
            if (opened.changedBytes)
                changedNotice = ChangedBytesNoticeText(NarrowPath(path));
            previous = GetEditorUnicodeText(g_app.editor);
            // The text goes into a new editor, so a failure leaves the current one, its text and its
            // undo history as they were.
            error = ReplaceEditorUnicodeText(opened.text);
        }
    }
    if (error == ERROR_FILE_TOO_LARGE) {
        ShowTooLargeNotice(owner, NarrowPath(path), opened.size);
        return false;
    }
    if (error != 0) {
        ShowFileFailure(owner, "The file could not be read whole; the editor keeps its text:", NarrowPath(path),
                        error);
        return false;
    }
    RememberReplacement(Replacement::Open, std::move(previous));
    SetFileEncoding(opened.encoding);
    g_app.openedPath.swap(openedPath);
    ShowPathInCaption(owner, path);
    if (!changedNotice.empty())
        ShowNotice(owner, changedNotice, g_app.appTitle, MB_OK, IDI_APP);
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
    return SaveEditorToFile(owner, WidePathOf(path));
}

bool SaveEditorToFile(HWND owner, const std::wstring& path)
{
    SafeWrite write;
    FileEncoding encoding = FileEncoding::None;
    DWORD error = 0;
    {
        const ProgressScope progress("Saving");
        std::string bytes;
        const std::u16string units = GetEditorUnicodeText(g_app.editor);
        encoding = EncodeTextForSave(std::wstring(units.begin(), units.end()), g_app.fileEncoding, &bytes);
        // The text goes to a new file beside the target, which replaces the target only once every
        // byte is on disk: a failed save never leaves the old file cut short.
        error = BeginSafeWrite(path, &write);
        if (error == 0) {
            error = WriteWhole(write.file, bytes.data(), bytes.size());
            if (error == 0)
                error = FinishSafeWrite(&write);
            AbandonSafeWrite(&write);
        }
    }
    if (error == 0) {
        ShowFileEncoding(encoding, g_app.fileEncoding);
        g_app.fileEncoding = encoding;
        return true;
    }
    if (!write.keptPath.empty())
        ShowSaveFailureWithTextKept(owner, NarrowPath(path), error, write.keptPath);
    else
        ShowFileFailure(owner,
                        write.existed ? "The file could not be saved; the old file is left as it was:"
                                      : "The file could not be saved; no file was created:",
                        NarrowPath(path), error);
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
    } catch (const std::length_error&) {
        ShowFileEncoding(FileEncoding::None, FileEncoding::None);
    }
}

bool RunOpenCommand(HWND hwnd)
{
    const FileChoice choice = OpenFileDialog(g_app.instance, hwnd, L"Open File", MakeFileFilterText(), L"");
    if (choice.failure != 0)
        ReportDialogFailure(hwnd, "Open File", "no file was opened", choice.failure);
    else if (choice.path.empty())
        return false;
    else
        OpenWidePathIntoEditor(hwnd, choice.path);
    return true;
}

bool RunSaveCommand(HWND hwnd)
{
    const FileChoice choice = SaveFileDialogFrom(g_app.instance, hwnd, L"Save File As ...", MakeFileFilterText(),
                                                 L"", SaveDialogStartForEditor());
    if (choice.failure != 0)
        ReportDialogFailure(hwnd, "Save File As ...", "nothing was saved", choice.failure);
    else if (choice.path.empty())
        return false;
    else
        SaveEditorToFile(hwnd, choice.path);
    return true;
}
