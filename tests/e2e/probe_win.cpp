// Reports on the running program's windows, for the end-to-end test that drives it with X input
// from outside, and waits for what that input should bring about. Runs inside the same Wine
// desktop as the program.
//   probe geometry OUTFILE           once laid out: window, editor and toolbar button centres
//                                    in screen pixels
//   probe wait-title TITLE OUTFILE   waits until a visible top-level window has that caption, is
//                                    in the foreground and has a control with the keyboard focus
//   probe wait-editor-focus OUTFILE  waits until the editor has the keyboard focus
//   probe wait-editor FILE OUTFILE   waits until the editor's text is FILE's bytes
//   probe wait-clipboard FILE OUTFILE  waits until the clipboard's Unicode text is FILE's UTF-16LE
//                                    bytes (text put on the X clipboard reaches Wine's a while later)
//   probe wait-caption TEXT OUTFILE  waits until the main window's caption is TEXT
//   probe caption OUTFILE            the main window's caption
//   probe editor-text OUTFILE        the editor's text, its bytes as they are
//   probe editor-length OUTFILE      the editor's text length in bytes, once the program answers
//   probe wait-editor-length N OUTFILE  waits until the editor's text is N bytes long (a long
//                                    command answers once it is done), for at most 600 s
//   probe wait-notice OUTFILE        waits for one of the program's sorry notices and writes its text
//   probe serve FOLDER               answers the requests above one at a time, without a Wine start
//                                    each: FOLDER\request.txt holds one request, a word a line
//                                    (written elsewhere and renamed there), and taking it renames it
//                                    to request.taken; the answer is OUTFILE, and a request that
//                                    fails writes OUTFILE.failed instead.
//                                    It ends on "quit" and once the program's window, seen once, is
//                                    gone.
// FILE and OUTFILE are Windows paths; OUTFILE is written only on success, since a program started
// inside a Wine desktop does not hand its exit status back. Each wait fails after 300 s, a bound
// for a loaded machine only (the 32-bit Wine is emulated).
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {
const char kMainClass[] = "MyTool_Class";

bool WaitUntil(const std::function<bool()>& condition, ULONGLONG milliseconds = 300000)
{
    const ULONGLONG end = GetTickCount64() + milliseconds;
    while (!condition()) {
        if (GetTickCount64() >= end)
            return false;
        Sleep(50);
    }
    return true;
}

HWND VisibleWindow(const char* className, const char* title)
{
    HWND hwnd = FindWindowA(className, title);
    return hwnd && IsWindowVisible(hwnd) ? hwnd : nullptr;
}

HWND WaitForWindow(const char* className, const char* title)
{
    HWND hwnd = nullptr;
    WaitUntil([&] { return (hwnd = VisibleWindow(className, title)) != nullptr; });
    return hwnd;
}

HWND FocusOfThreadOf(HWND hwnd)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(hwnd, nullptr), &info))
        return nullptr;
    return info.hwndFocus;
}

std::string WindowText(HWND hwnd)
{
    int length = GetWindowTextLengthA(hwnd);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(hwnd, &text[0], length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

// GetWindowText gives only the caption of another process's window; WM_GETTEXT is carried over
// (for a status bar, it gives the first part's text).
std::string EditorText(HWND editor)
{
    LRESULT length = SendMessageA(editor, WM_GETTEXTLENGTH, 0, 0);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    LRESULT copied = SendMessageA(editor, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

bool ReadWholeFile(const char* path, std::string& bytes)
{
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, in)) != 0)
        bytes.append(buffer, read);
    std::fclose(in);
    return true;
}

bool WriteLine(const char* path, const std::string& line)
{
    FILE* out = std::fopen(path, "w");
    if (!out)
        return false;
    std::fprintf(out, "%s\n", line.c_str());
    std::fclose(out);
    return true;
}

void WriteRect(FILE* out, const char* name, HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    std::fprintf(out, "%s %ld %ld %ld %ld\n", name, r.left, r.top, r.right, r.bottom);
}

RECT RectOf(HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    return r;
}

int WriteGeometry(const char* path)
{
    HWND main = WaitForWindow(kMainClass, nullptr);
    if (!main)
        return 1;
    HWND rebar = FindWindowExA(main, nullptr, "ReBarWindow32", nullptr);
    HWND toolbar = FindWindowExA(rebar, nullptr, "ToolbarWindow32", nullptr);
    HWND editor = FindWindowExA(main, nullptr, "RichEdit20A", nullptr);
    // Laid out: the editor sits right below the rebar.
    if (!WaitUntil([&] { return editor && RectOf(editor).top == RectOf(rebar).bottom; }))
        return 1;
    FILE* out = std::fopen(path, "w");
    if (!out)
        return 1;
    WriteRect(out, "window", main);
    WriteRect(out, "editor", editor);
    // Button rectangles cannot be fetched across processes; the buttons are laid out left to
    // right from the toolbar's 10-pixel indent, all of one size and without separators.
    RECT bar = RectOf(toolbar);
    LRESULT size = SendMessageA(toolbar, TB_GETBUTTONSIZE, 0, 0);
    int w = LOWORD(size), h = HIWORD(size);
    for (int i = 0; i < 6; ++i)
        std::fprintf(out, "button%d %ld %ld\n", 50 + i, bar.left + 10 + i * w + w / 2, bar.top + h / 2);
    std::fclose(out);
    return 0;
}

int WaitForTitle(const char* title, const char* path)
{
    bool ready = WaitUntil([&] {
        HWND hwnd = VisibleWindow(nullptr, title);
        return hwnd && GetForegroundWindow() == hwnd && FocusOfThreadOf(hwnd) != nullptr;
    });
    return ready && WriteLine(path, "found") ? 0 : 1;
}

// Convert, Clear and Open make the editor anew: a wait looks it up on each try.
HWND EditorOf(HWND main)
{
    return main ? FindWindowExA(main, nullptr, "RichEdit20A", nullptr) : nullptr;
}

// A command shows its label in the status bar's first part from its start until the input given
// while it ran has been thrown away: keys sent before then would be lost. The program answers
// other programs even while a command runs.
bool NoCommandRunning(HWND main)
{
    HWND statusBar = FindWindowExA(main, nullptr, STATUSCLASSNAMEA, nullptr);
    return statusBar && EditorText(statusBar).empty();
}

int WaitForEditorFocus(const char* path)
{
    HWND main = WaitForWindow(kMainClass, nullptr);
    bool focused = main && WaitUntil([&] {
        HWND editor = EditorOf(main);
        return editor && FocusOfThreadOf(main) == editor && NoCommandRunning(main);
    });
    return focused && WriteLine(path, "focused") ? 0 : 1;
}

int WaitForEditorText(const char* expectedPath, const char* path)
{
    std::string expected;
    if (!ReadWholeFile(expectedPath, expected))
        return 1;
    HWND main = WaitForWindow(kMainClass, nullptr);
    bool same = main && WaitUntil([&] {
        HWND editor = EditorOf(main);
        return editor && EditorText(editor) == expected && NoCommandRunning(main);
    });
    return same && WriteLine(path, "same") ? 0 : 1;
}

std::string ClipboardUnicodeText()
{
    std::string bytes;
    if (!OpenClipboard(nullptr))
        return bytes;
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* text = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
    if (text) {
        bytes.assign(reinterpret_cast<const char*>(text), wcslen(text) * sizeof(wchar_t));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return bytes;
}

int WaitForClipboardText(const char* expectedPath, const char* path)
{
    std::string expected;
    if (!ReadWholeFile(expectedPath, expected))
        return 1;
    bool same = WaitUntil([&] { return ClipboardUnicodeText() == expected; });
    return same && WriteLine(path, "same") ? 0 : 1;
}

int WaitForCaption(const char* caption, const char* path)
{
    HWND main = WaitForWindow(kMainClass, nullptr);
    bool same = main && WaitUntil([&] { return WindowText(main) == caption && NoCommandRunning(main); });
    return same && WriteLine(path, caption) ? 0 : 1;
}

int WriteCaption(const char* path)
{
    HWND main = WaitForWindow(kMainClass, nullptr);
    return main && WriteLine(path, WindowText(main)) ? 0 : 1;
}

int WriteEditorText(const char* path)
{
    HWND main = WaitForWindow(kMainClass, nullptr);
    HWND editor = main ? FindWindowExA(main, nullptr, "RichEdit20A", nullptr) : nullptr;
    if (!editor)
        return 1;
    const std::string text = EditorText(editor);
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return 1;
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    return 0;
}

// The program answers only between commands, so the length is that of a finished command; a
// command that takes longer than the caller waits for the file is asked again.
int WriteEditorLength(const char* path)
{
    HWND main = WaitForWindow("MyTool_Class", nullptr);
    if (!main)
        return 1;
    HWND editor = FindWindowExA(main, nullptr, "RichEdit20A", nullptr);
    DWORD_PTR length = 0;
    if (!editor || !SendMessageTimeoutA(editor, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 600000, &length))
        return 1;
    FILE* out = std::fopen(path, "w");
    if (!out)
        return 1;
    std::fprintf(out, "%lu\n", static_cast<unsigned long>(length));
    std::fclose(out);
    return 0;
}

int WaitForEditorLength(const char* length, const char* path)
{
    HWND main = WaitForWindow(kMainClass, nullptr);
    const DWORD_PTR wanted = std::strtoul(length, nullptr, 10);
    DWORD_PTR now = 0;
    bool reached = main && WaitUntil([&] {
        HWND editor = EditorOf(main);
        return editor && SendMessageTimeoutA(editor, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 600000, &now) &&
               now == wanted && NoCommandRunning(main);
    }, 600000);
    if (!reached)
        std::fprintf(stderr, "probe: the editor holds %lu bytes, not %s\n", static_cast<unsigned long>(now), length);
    return reached && WriteLine(path, length) ? 0 : 1;
}

// The notices that say something could not be done are message boxes with this caption.
int WaitForNotice(const char* path)
{
    HWND notice = WaitForWindow("#32770", "Sorry ....");
    HWND text = notice ? GetDlgItem(notice, 0xFFFF) : nullptr;
    return text && WriteLine(path, EditorText(text)) ? 0 : 1;
}
int Answer(int argc, char** argv);

std::vector<std::string> ReadLines(const std::string& path)
{
    std::string bytes;
    std::vector<std::string> lines;
    if (!ReadWholeFile(path.c_str(), bytes))
        return lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        lines.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

int Serve(const std::string& folder)
{
    const std::string request = folder + "\\request.txt";
    const std::string taken = folder + "\\request.taken";
    bool programSeen = false;
    for (;;) {
        // The desktop closes with the program only once nothing else runs in it.
        const bool programThere = FindWindowA(kMainClass, nullptr) != nullptr;
        if (programSeen && !programThere)
            return 0;
        programSeen = programSeen || programThere;
        if (!MoveFileExA(request.c_str(), taken.c_str(), MOVEFILE_REPLACE_EXISTING)) {
            Sleep(20);
            continue;
        }
        std::vector<std::string> words = ReadLines(taken);
        if (words.size() == 1 && words[0] == "quit")
            return 0;
        if (words.size() < 2)
            continue;
        // The answer is written beside OUTFILE and renamed to it, so that it is never read half
        // written.
        const std::string outfile = words.back();
        words.back() += ".part";
        std::vector<char*> argv{const_cast<char*>("probe")};
        for (std::string& word : words)
            argv.push_back(&word[0]);
        if (Answer(static_cast<int>(argv.size()), argv.data()) != 0 ||
            !MoveFileExA(words.back().c_str(), outfile.c_str(), MOVEFILE_REPLACE_EXISTING))
            WriteLine((outfile + ".failed").c_str(), "failed");
    }
}

int Answer(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (argc == 3 && command == "geometry")
        return WriteGeometry(argv[2]);
    if (argc == 4 && command == "wait-title")
        return WaitForTitle(argv[2], argv[3]);
    if (argc == 3 && command == "wait-editor-focus")
        return WaitForEditorFocus(argv[2]);
    if (argc == 4 && command == "wait-editor")
        return WaitForEditorText(argv[2], argv[3]);
    if (argc == 4 && command == "wait-clipboard")
        return WaitForClipboardText(argv[2], argv[3]);
    if (argc == 4 && command == "wait-caption")
        return WaitForCaption(argv[2], argv[3]);
    if (argc == 3 && command == "caption")
        return WriteCaption(argv[2]);
    if (argc == 3 && command == "editor-text")
        return WriteEditorText(argv[2]);
    if (argc == 3 && command == "editor-length")
        return WriteEditorLength(argv[2]);
    if (argc == 4 && command == "wait-editor-length")
        return WaitForEditorLength(argv[2], argv[3]);
    if (argc == 3 && command == "wait-notice")
        return WaitForNotice(argv[2]);
    std::fprintf(stderr, "usage: probe geometry|wait-editor-focus|caption|editor-text|editor-length OUTFILE\n"
                         "       probe wait-title TITLE|wait-editor FILE|wait-clipboard FILE|wait-caption TEXT|\n"
                         "             wait-editor-length N OUTFILE\n"
                         "       probe serve FOLDER\n");
    return 2;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "serve") == 0)
        return Serve(argv[2]);
    return Answer(argc, argv);
}
