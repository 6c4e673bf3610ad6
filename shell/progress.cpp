#include "shell/progress.h"

#include <commctrl.h>

#include <string>

#include "state/app_state.h"

namespace {
struct ProgressState {
    const char* label;  // null outside BeginProgress ... EndProgress
    DWORD start;
    int shownPercent;  // -1 while nothing is shown
    HCURSOR previousCursor;
};
ProgressState g_progress = {};

void SetStatusText(const std::string& text)
{
    SendMessageA(g_app.statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text.c_str()));
    UpdateWindow(g_app.statusBar);
}

// Keys and clicks given while a command ran were meant for what the window showed then, and the
// wait cursor said they would not be taken. Paint, size, close and every other message stay.
void DiscardInput()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
}
}  // namespace

void BeginProgress(const char* label)
{
    g_progress.label = label;
    g_progress.start = GetTickCount();
    g_progress.shownPercent = -1;
    g_progress.previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
}

void ShowProgress(uint64_t done, uint64_t total)
{
    if (g_progress.label == nullptr || GetTickCount() - g_progress.start < g_app.progressDelay || total == 0)
        return;
    const int percent = static_cast<int>((done < total ? done : total) * 100 / total);
    if (percent == g_progress.shownPercent)
        return;
    g_progress.shownPercent = percent;
    SetStatusText(std::string(g_progress.label) + " ... " + std::to_string(percent) + "%");
}

void EndProgress()
{
    if (g_progress.shownPercent >= 0)
        SetStatusText("");
    g_progress.shownPercent = -1;
    g_progress.label = nullptr;
    DiscardInput();
    SetCursor(g_progress.previousCursor);
}
