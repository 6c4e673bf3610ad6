// Times the Convert command and the clear command (50) on the real main window, under Wine or
// Windows. Not a test: run it by hand and read the table it prints.
//
//   convert_command_bench.exe [cap-seconds [input-KB ...]]     (default: 300 64 256 1024)
//
// The Convert command is timed in its own steps (three reads of the editor's text, the
// conversion, the replacement of the editor's text). A step whose predicted time would pass the
// cap (default 300 s) is skipped and only the prediction printed: the replacement is predicted
// with the growth factor of the two smaller sizes, the clear as quadratic in the number of lines
// from the last measured clear (a lower bound: Wine's rich edit removes lines worse than that).
#include <windows.h>
#include <richedit.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/convert_command_win.h"
#include "convert/dw_notation.h"
#include "shell/app_main.h"
#include "shell/app_state.h"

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
    memcpy(buffer, source->text->data() + source->position, count);
    source->position += count;
    *written = static_cast<LONG>(count);
    return 0;
}

// Streaming records no undo and is the quickest way in; the set-up is not what is measured.
void LoadEditor(const std::string& text)
{
    Source source = {&text, 0};
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&source), 0, StreamFromString};
    SendMessageA(g_app.editor, EM_STREAMIN, SF_TEXT, reinterpret_cast<LPARAM>(&stream));
}

void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Time of the next size from the last two: the same growth factor again.
double Predict(double previous, double last)
{
    if (previous <= 0 || last <= 0)
        return 0;
    return last * (last / previous);
}

double PredictQuadratic(double lastTime, int lastLines, int lines)
{
    if (lastTime <= 0 || lastLines <= 0)
        return 0;
    const double ratio = static_cast<double>(lines) / lastLines;
    return lastTime * ratio * ratio;
}

}  // namespace

int main(int argc, char** argv)
{
    const double cap = argc > 1 ? std::atof(argv[1]) : 300.0;
    g_app = AppState{};
    StartApplication();
    Pump();

    std::vector<size_t> sizes;
    for (int i = 2; i < argc; ++i)
        sizes.push_back(static_cast<size_t>(std::atoi(argv[i])) * 1024);
    if (sizes.empty())
        sizes = {64 * 1024, 256 * 1024, 1024 * 1024};
    std::vector<double> replaceTimes(sizes.size());
    double lastClear = 0;
    int lastClearLines = 0;
    std::printf("%-8s %8s %8s %9s %9s %9s %9s %10s %9s\n", "input", "lines", "output", "read x3 s",
                "convert s", "replace s", "total s", "clear s", "out lines");
    for (size_t i = 0; i < sizes.size(); ++i) {
        const std::string text = MakeText(sizes[i]);
        SetWindowTextA(g_app.editor, nullptr);
        LoadEditor(text);
        Pump();
        const int lines = static_cast<int>(SendMessageA(g_app.editor, EM_GETLINECOUNT, 0, 0));

        const double predictedReplace = i >= 2 ? Predict(replaceTimes[i - 2], replaceTimes[i - 1]) : 0;
        if (predictedReplace > cap) {
            std::printf("%-8zu %8d  replace skipped: predicted %.0f s over the cap of %.0f s\n",
                        sizes[i], lines, predictedReplace, cap);
            replaceTimes[i] = predictedReplace;
            continue;
        }

        // The steps of RunConvertCommand, one by one.
        const double start = Now();
        const bool empty = GetEditorText(g_app.editor).empty();
        const bool converted = GetEditorText(g_app.editor).compare(0, 5, ".data") == 0;
        const std::string current = GetEditorText(g_app.editor);
        const double read = Now();
        const std::string result = ConvertToDwNotation(current);
        const double convert = Now();
        SetEditorText(g_app.editor, result);
        const double replace = Now();
        Pump();
        // Wine's stream-in may split a CR LF pair at a buffer boundary into two line ends, so the
        // text read can be a few bytes longer than the one loaded.
        if (empty || converted || current.size() < text.size() ||
            static_cast<size_t>(GetWindowTextLengthA(g_app.editor)) != result.size()) {
            std::printf("editor did not hold what was expected at %zu bytes: empty %d, converted %d, "
                        "read %zu of %zu bytes (same: %d), %d bytes after replacing by %zu\n",
                        sizes[i], empty, converted, current.size(), text.size(), current == text,
                        GetWindowTextLengthA(g_app.editor), result.size());
            return 1;
        }
        replaceTimes[i] = replace - convert;
        const int outputLines = static_cast<int>(SendMessageA(g_app.editor, EM_GETLINECOUNT, 0, 0));

        double clear = -1;
        const double predictedClear = PredictQuadratic(lastClear, lastClearLines, outputLines);
        if (predictedClear <= cap) {
            const double clearStart = Now();
            SendMessageA(g_app.mainWindow, WM_COMMAND, 50, 0);
            clear = Now() - clearStart;
            lastClear = clear;
            lastClearLines = outputLines;
        }
        std::printf("%-8zu %8d %8zu %9.3f %9.3f %9.2f %9.2f ", sizes[i], lines, result.size(), read - start,
                    convert - read, replace - convert, replace - start);
        if (clear >= 0)
            std::printf("%10.2f %9d\n", clear, outputLines);
        else
            std::printf("%10s %9d  (clear skipped: predicted at least %.0f s, over the cap)\n", "-",
                        outputLines, predictedClear);
        std::fflush(stdout);
    }
    return 0;
}
