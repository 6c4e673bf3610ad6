#pragma once
// Open and Save (menu 1010 and 1020): common file dialogs, and the editor's text read from or
// written to the chosen file in its encoding.
#include <windows.h>
#include <richedit.h>

#include <string>
#include <vector>

#include "app/base/app_state.h"

// "All Files", "Txt Files", "Ini Files", "Assembler Files" pairs, each part NUL-ended, closed by
// one more NUL.
std::wstring MakeFileFilterText();

// What a file dialog gave: the path chosen, with every character of its name; or no path, when
// the user cancelled (failure 0) or the dialog failed (CommDlgExtendedError's code).
struct FileChoice {
    std::wstring path;
    DWORD failure = 0;
};

// The longest path the wide file calls take, with its closing NUL.
const DWORD kLongestPathBuffer = 32768;

// What a dialog shows when it opens besides its folder: the pair of the filter selected (1 for the
// first; 0 also selects the first) and the name in its name box.
struct FileDialogStart {
    DWORD filterIndex = 0;
    std::wstring name;
};

// The pair of MakeFileFilterText that Save selects for converted notation.
const DWORD kAssemblerFilesFilter = 4;

// The dialogs start in `initialFolder`, or in the current folder when it is empty, and hand back
// a path of up to `bufferSize` characters with its NUL; a longer one fails the dialog.
FileChoice OpenFileDialog(HINSTANCE instance, HWND owner, const std::wstring& title, const std::wstring& filter,
                          const std::wstring& initialFolder, DWORD bufferSize = kLongestPathBuffer);
FileChoice SaveFileDialog(HINSTANCE instance, HWND owner, const std::wstring& title, const std::wstring& filter,
                          const std::wstring& initialFolder, DWORD bufferSize = kLongestPathBuffer);
// The Save dialog opening with `start`'s filter pair and name.
FileChoice SaveFileDialogFrom(HINSTANCE instance, HWND owner, const std::wstring& title, const std::wstring& filter,
                              const std::wstring& initialFolder, const FileDialogStart& start);
// What the Save dialog opens with: for DW notation, "Assembler Files" and a .asm name (the name
// of the file opened last with .asm in place of its extension, or "text.asm"); for any other
// text, the first pair and no name.
FileDialogStart SaveDialogStartForEditor();
// A dialog that failed is not a cancel: the user asked for the command and is told in a notice
// that `dialog` failed, the `outcome` ("nothing was saved") and the reason for `failure`.
void ReportDialogFailure(HWND owner, const std::string& dialog, const std::string& outcome, DWORD failure);

// The command bodies once a path is chosen. Each reports its own failure in a notice owned by
// `owner`, leaving the editor, the caption and any existing file as they were, and returns
// whether the whole file was read or written.
// A path held in the ANSI code page: opened as OpenWidePathIntoEditor opens it.
bool OpenFileIntoEditor(HWND owner, const std::string& path);
// What every way of opening shares once the file is open: reads `file` whole, closes it, and
// puts its text into the editor in the encoding the bytes show (platform/text_encoding_win.h); the
// status bar names it and the caption shows `path`, the file's full path. Undo puts the text it
// replaced back. A read that fails part-way leaves the editor and what Undo would do as they
// were, and says so, naming `path`.
bool ReadFileIntoEditor(HWND owner, HANDLE file, const std::wstring& path);
// Open from a path that came from outside the program (chosen in the Open dialog, dropped on the
// window or named on the command line): relative to the current folder, and free to hold
// characters outside the ANSI code page. The caption shows the full path. The file is shared for
// reading, writing and deleting, so one that another program is writing still opens.
bool OpenWidePathIntoEditor(HWND owner, const std::wstring& path);
// Opens the first of `paths`; when there are more, a notice first says that only one file is
// opened at a time. Returns whether the first was read whole.
bool OpenFirstOfFiles(HWND owner, const std::vector<std::wstring>& paths);
// Writes the editor's text in the encoding it was opened in, or in one that holds every
// character of it, and names that encoding in the status bar (with the one it replaced).
bool SaveEditorToFile(HWND owner, const std::wstring& path);
// The same for a path held in the ANSI code page.
bool SaveEditorToFile(HWND owner, const std::string& path);
// A text no longer tied to a file (after Clear and Convert) has no encoding of its own: Save
// writes it in ANSI when the code page holds it, so the ASCII of converted text as plain bytes.
void ForgetFileEncoding();
// The caption shows `path` with every character, whatever the ANSI code page.
void ShowPathInCaption(HWND owner, const std::wstring& path);
// The path as the ANSI notices show it; characters the code page lacks become '?'.
std::string NarrowPath(const std::wstring& path);
// The encoding of the file the text came from, from now on (Open, and Undo and Redo of a
// replacement); the status bar then names what Save would write.
void SetFileEncoding(FileEncoding encoding);
// The status bar's second part names the encoding Save would write the editor's text in now, and,
// when that is not the file's, the file's ("UTF-8 with BOM (was ANSI)"). It reads the whole text,
// so the window calls it once it is idle after the editor's own edits.
void ShowSaveEncoding();

// The commands. Each returns false when the dialog was cancelled (the window procedure then
// returns 0 at once), true otherwise; a dialog that failed is reported in a notice.
bool RunOpenCommand(HWND hwnd);
bool RunSaveCommand(HWND hwnd);
