// Times the whole-text commands on the real main window, under Wine or Windows. Not a test: run it
// by hand and read the table it prints.
//
//   convert_command_bench.exe [cap-seconds [input-KB ...]]     (default: 120 64 256 1024 4096)
//
// For each size of text in lines of 79 characters and CR LF:
//   floor    the platform's editor taking the converted text into a new, empty control by
//            EM_STREAMIN (SF_TEXT, no undo): what any Convert must at least cost
//   convert  command 52 on the text (reading, converting and replacing the editor's text)
//   clear    command 50 on the converted text
//   open     Open of a file of the text while the editor holds a text of the same size
//   paste    command 51 of the text into an empty editor (the editor's own edit, with undo)
//   delete   Edit > Clear (2005) of the whole pasted text selected (the editor's own edit)
//   peak MB  the process's peak working set after the convert of that size; sizes go up, so it
//            is that convert's peak unless a smaller size's later steps took more
// A step whose time, predicted from its smaller sizes, would pass the cap (default 120 s) is
// skipped and its prediction printed in brackets. Sizes are meant to grow by 4 each.
#include <windows.h>
#include <psapi.h>
#include <richedit.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/file_commands.h"
#include "app/window/app_main.h"
#include "core/dw_notation.h"

namespace {

double Now()
{
    static LARGE_INTEGER frequency = {};
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Lines of 79 printable characters and CR LF, until `size` bytes.
std::string MakeText(size_t size)
{
    static const char words[] = "the quick brown fox jumps over the lazy dog 0123456789 ";
    std::string text;
    text.reserve(size);
    size_t column = 0, next = 0;
    while (text.size() < size) {
        if (column == 79) {
            text += "\r\n";
            column = 0;
        } else {
            text += words[next++ % (sizeof words - 1)];
            ++column;
        }
    }
    return text;
}

struct Source {
    const std::string* text;
    size_t position;
};

DWORD CALLBACK StreamFromString(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written)
{
    Source* source = reinterpret_cast<Source*>(cookie);
    size_t count = std::min(static_cast<size_t>(size), source->text->size() - source->position);
    // A CR LF pair split across two blocks would become two line ends.
    if (count > 1 && count < source->text->size() - source->position &&
        (*source->text)[source->position + count - 1] == '\r')
        --count;
    memcpy(buffer, source->text->data() + source->position, count);
    source->position += count;
    *written = static_cast<LONG>(count);
    return 0;
}

void StreamIn(HWND editor, const std::string& text)
{
    Source source = {&text, 0};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, StreamFromString};
    SendMessageA(editor, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
}

// A new editor in place of the current one, set up as start-up does: removing a large text from
// the current one could take longer than everything measured.
HWND NewEditor()
{
    HWND editor = CreateEditor(g_app.mainWindow);
    SendMessageA(editor, EM_EXLIMITTEXT, 0, -1);
    SendMessageA(editor, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FIXED_FONT)), 1);
    SendMessageA(editor, EM_SETOPTIONS, ECOOP_XOR, ECO_SELECTIONBAR);
    return editor;
}

void ResetEditor(const std::string& text)
{
    DestroyWindow(g_app.editor);
    g_app.editor = NewEditor();
    SendMessageA(g_app.mainWindow, WM_SIZE, 0, 0);
    StreamIn(g_app.editor, text);
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void SetClipboardText(const std::string& text)
{
    OpenClipboard(g_app.mainWindow);
    EmptyClipboard();
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    SetClipboardData(CF_TEXT, memory);
    CloseClipboard();
}

double PeakMegabytes()
{
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return static_cast<double>(counters.PeakWorkingSetSize) / (1024.0 * 1024.0);
}

size_t EditorLength()
{
    return static_cast<size_t>(GetWindowTextLengthA(g_app.editor));
}

// One column of the table: its times so far, for predicting the next.
struct Column {
    const char* name;

    double firstGrowth;  // guessed growth of the time from the first size to the second
    std::vector<double> times;

    // The next size's time: the growth of the last two sizes again, or the guess when only one
    // is known.
    double Predict() const
    {
        const size_t n = times.size();
        if (n == 1)
            return times[0] * firstGrowth;
        if (n >= 2 && times[n - 2] > 0)
            return times[n - 1] * (times[n - 1] / times[n - 2]);
        return 0;
    }

    // Runs `step` unless its predicted time passes the cap; returns the cell to print.
    std::string Time(double cap, const std::function<void()>& prepare, const std::function<bool()>& step)
    {
        const double predicted = Predict();
        char cell[32];
        if (predicted > cap) {
            times.push_back(predicted);
            std::snprintf(cell, sizeof cell, "(%.0f)", predicted);
            return cell;
        }
        prepare();
        Pump();
        const double start = Now();
        const bool ok = step();
        const double seconds = Now() - start;
        Pump();
        times.push_back(seconds);
        std::snprintf(cell, sizeof cell, ok ? "%.3f" : "%.3f!", seconds);
        return cell;
    }
};

std::string WriteTempFile(const std::string& text)
{
    char folder[MAX_PATH] = {}, path[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "tsb", 0, path);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    const double cap = argc > 1 ? std::atof(argv[1]) : 120.0;
    g_app = AppState{};
    StartApplication();
    Pump();

    std::vector<size_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(static_cast<size_t>(std::atoi(argv[i])) * 1024);
    if (sizes.empty())
        sizes = {64 * 1024, 256 * 1024, 1024 * 1024, 4096 * 1024};

    // Taking text in grows about linearly; removing it at least quadratically.
    Column floor{"floor", 4, {}}, convert{"convert", 4, {}}, clear{"clear", 16, {}}, open{"open", 4, {}},
        paste{"paste", 4, {}}, remove{"delete", 16, {}};
    std::printf("%-8s %7s %9s %7s | %8s %8s %8s %8s %8s %8s | %7s\n", "input KB", "lines", "output KB",
                "o.lines", "floor s", "convert", "clear", "open", "paste", "delete", "peak MB");
    for (size_t size : sizes) {
        const std::string text = MakeText(size);
        const std::string result = ConvertBytesToDwNotation(text);
        const std::string path = WriteTempFile(text);
        const int lines = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
        const int outputLines = static_cast<int>(std::count(result.begin(), result.end(), '\n')) + 1;

        const std::string convertCell = convert.Time(
            cap, [&] { ResetEditor(text); },
            [&] {
                SendMessageA(g_app.mainWindow, WM_COMMAND, 52, 0);
                return EditorLength() == result.size();
            });
        const double peak = PeakMegabytes();
        const std::string clearCell = clear.Time(
            cap, [&] { if (EditorLength() != result.size()) ResetEditor(result); },
            [&] {
                SendMessageA(g_app.mainWindow, WM_COMMAND, 50, 0);
                return EditorLength() == 0;
            });
        HWND empty = nullptr;
        const std::string floorCell = floor.Time(
            cap, [&] { empty = NewEditor(); },
            [&] {
                StreamIn(empty, result);
                return static_cast<size_t>(GetWindowTextLengthA(empty)) == result.size();
            });
        DestroyWindow(empty);
        const std::string openCell = open.Time(
            cap, [&] { ResetEditor(text); },
            [&] { return OpenFileIntoEditor(g_app.mainWindow, path) && EditorLength() == text.size(); });
        const std::string pasteCell = paste.Time(
            cap, [&] { ResetEditor(""); SetClipboardText(text); },
            [&] {
                SendMessageA(g_app.mainWindow, WM_COMMAND, 51, 0);
                // Wine's paste may end the text with one more line end.
                if (EditorLength() < text.size() || EditorLength() > text.size() + 2)
                    std::fprintf(stderr, "paste: the editor holds %zu bytes of %zu\n", EditorLength(), text.size());
                return EditorLength() >= text.size() && EditorLength() <= text.size() + 2;
            });
        const std::string deleteCell = remove.Time(
            cap,
            [&] {
                if (EditorLength() != text.size())
                    ResetEditor(text);
                CHARRANGE all = {0, -1};
                SendMessageA(g_app.editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
            },
            [&] {
                SendMessageA(g_app.mainWindow, WM_COMMAND, 2005, 0);
                return EditorLength() == 0;
            });
        DeleteFileA(path.c_str());
        std::printf("%-8zu %7d %9zu %7d | %8s %8s %8s %8s %8s %8s | %7.0f\n", size / 1024, lines,
                    result.size() / 1024, outputLines, floorCell.c_str(), convertCell.c_str(), clearCell.c_str(),
                    openCell.c_str(), pasteCell.c_str(), deleteCell.c_str(), peak);
        std::fflush(stdout);
    }
    std::printf("times in seconds; (n): skipped, predicted n s; !: the editor did not hold what was expected\n");
    return 0;
}
