// Reports where the running program's windows are, for the end-to-end test that drives it
// with X input from outside. Runs inside the same Wine desktop as the program.
//   probe geometry OUTFILE      window, editor and toolbar button centres in screen pixels
//   probe wait-title TITLE OUTFILE   waits until a visible top-level window has that caption
//   probe caption OUTFILE       the main window's caption
//   probe editor-text OUTFILE   the editor's text, its bytes as they are
//   probe editor-length OUTFILE the editor's text length in bytes, once the program answers
// OUTFILE is a Windows path; it is written only on success, since a program started inside a
// Wine desktop does not hand its exit status back. Windows that do not appear within 30 s fail.
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
HWND WaitForWindow(const char* className, const char* title)
{
    for (int i = 0; i < 600; ++i) {
        HWND hwnd = FindWindowA(className, title);
        if (hwnd && IsWindowVisible(hwnd))
            return hwnd;
        Sleep(50);
    }
    return nullptr;
}

void WriteRect(FILE* out, const char* name, HWND hwnd)
{
    RECT r = {};
    GetWindowRect(hwnd, &r);
    std::fprintf(out, "%s %ld %ld %ld %ld\n", name, r.left, r.top, r.right, r.bottom);
}

int WriteGeometry(const char* path)
{
    HWND main = WaitForWindow("MyTool_Class", nullptr);
    if (!main)
        return 1;
    Sleep(300);  // let the first layout settle
    HWND rebar = FindWindowExA(main, nullptr, "ReBarWindow32", nullptr);
    HWND toolbar = FindWindowExA(rebar, nullptr, "ToolbarWindow32", nullptr);
    HWND editor = FindWindowExA(main, nullptr, "RichEdit20A", nullptr);
    FILE* out = std::fopen(path, "w");
    if (!out)
        return 1;
    WriteRect(out, "window", main);
    WriteRect(out, "editor", editor);
    // Button rectangles cannot be fetched across processes; the buttons are laid out left to
    // right from the toolbar's 10-pixel indent, all of one size and without separators.
    RECT bar = {};
    GetWindowRect(toolbar, &bar);
    LRESULT size = SendMessageA(toolbar, TB_GETBUTTONSIZE, 0, 0);
    int w = LOWORD(size), h = HIWORD(size);
    for (int i = 0; i < 6; ++i)
        std::fprintf(out, "button%d %ld %ld\n", 50 + i, bar.left + 10 + i * w + w / 2, bar.top + h / 2);
    std::fclose(out);
    return 0;
}

int WriteFound(const char* title, const char* path)
{
    if (!WaitForWindow(nullptr, title))
        return 1;
    FILE* out = std::fopen(path, "w");
    if (!out)
        return 1;
    std::fprintf(out, "found\n");
    std::fclose(out);
    return 0;
}

int WriteCaption(const char* path)
{
    HWND main = WaitForWindow("MyTool_Class", nullptr);
    if (!main)
        return 1;
    char caption[1024] = {};
    GetWindowTextA(main, caption, sizeof caption);
    FILE* out = std::fopen(path, "w");
    if (!out)
        return 1;
    std::fprintf(out, "%s\n", caption);
    std::fclose(out);
    return 0;
}

int WriteEditorText(const char* path)
{
    HWND main = WaitForWindow("MyTool_Class", nullptr);
    HWND editor = main ? FindWindowExA(main, nullptr, "RichEdit20A", nullptr) : nullptr;
    if (!editor)
        return 1;
    // WM_GETTEXT is carried across processes; GetWindowTextA would not ask the other process.
    LRESULT length = SendMessageA(editor, WM_GETTEXTLENGTH, 0, 0);
    std::vector<char> text(static_cast<size_t>(length) + 1);
    LRESULT copied = SendMessageA(editor, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return 1;
    std::fwrite(text.data(), 1, static_cast<size_t>(copied), out);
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
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "geometry") == 0)
        return WriteGeometry(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "wait-title") == 0)
        return WriteFound(argv[2], argv[3]);
    if (argc == 3 && std::strcmp(argv[1], "caption") == 0)
        return WriteCaption(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "editor-text") == 0)
        return WriteEditorText(argv[2]);
    if (argc == 3 && std::strcmp(argv[1], "editor-length") == 0)
        return WriteEditorLength(argv[2]);
    std::fprintf(stderr, "usage: probe geometry|caption|editor-text|editor-length OUTFILE | wait-title TITLE OUTFILE\n");
    return 2;
}
