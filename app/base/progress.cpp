#include "app/base/progress.h"

#include <commctrl.h>

#include <cstdio>

#include "app/base/app_state.h"

namespace {
struct ProgressState {
    const char* label;  // null while no ProgressScope lives
    DWORD start;
    int shownPercent;  // -1 while no percentage is shown
    HCURSOR previousCursor;
};
ProgressState g_progress = {};

// A message number nobody sends: asking for it takes nothing from the queue.
const UINT kNoMessage = WM_APP + 0x3FFF;

void SetStatusText(const char* text)
{
    SendMessageA(g_app.statusBar, SB_SETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    UpdateWindow(g_app.statusBar);
}

// The label, and the percentage unless it is negative. Written into a buffer of its own, as a
// command may have run out of memory.
void ShowLabel(int percent)
{
    char text[128];
    if (percent < 0)
        snprintf(text, sizeof text, "%s ...", g_progress.label);
    else
        snprintf(text, sizeof text, "%s ... %d%%", g_progress.label, percent);
    SetStatusText(text);
}

// Wine copies what a window has painted to the screen when the thread next looks at its message
// queue, or when it paints again after some time of not looking; a command does neither at its
// start. Looking at the queue answers messages sent from other threads too, so it is done only
// while the editor is as the command found it.
void ShowPaintedWindows()
{
    MSG msg;
    PeekMessageA(&msg, nullptr, kNoMessage, kNoMessage, PM_NOREMOVE);
}

// Keys and clicks given while a command ran were meant for what the window showed then, and the
// wait cursor said they would not be taken. Paint, size, close and every other message stay.
void DiscardInput()
{
    const UINT ranges[][2] = {{WM_KEYFIRST, WM_KEYLAST}, {WM_MOUSEFIRST, WM_MOUSELAST}};
    MSG msg;
    for (const auto& range : ranges) {
        while (PeekMessageA(&msg, nullptr, range[0], range[1], PM_REMOVE)) {
            // The quit message comes whatever the range asked for; it must reach the message loop.
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
        }
    }
}
}  // namespace

ProgressScope::ProgressScope(const char* label)
{
    g_progress.label = label;
    g_progress.start = GetTickCount();
    g_progress.shownPercent = -1;
    g_progress.previousCursor = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    // What a closed dialog uncovered is drawn before the window stops answering.
    if (g_app.mainWindow != nullptr)
        RedrawWindow(g_app.mainWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ShowLabel(-1);
    ShowPaintedWindows();
}

void ShowProgress(uint64_t done, uint64_t total)
{
    if (g_progress.label == nullptr || GetTickCount() - g_progress.start < g_app.progressDelay || total == 0)
        return;
    // The work may go on long after its last step: a percentage that stood at 100 would say it is
    // done while it is not.
    const int percent = static_cast<int>((done < total ? done : total) * 100 / total);
    if (percent >= 100) {
        if (g_progress.shownPercent >= 0)
            ShowLabel(-1);
        g_progress.shownPercent = -1;
        return;
    }
    if (percent == g_progress.shownPercent)
        return;
    g_progress.shownPercent = percent;
    ShowLabel(percent);
}

// The label goes once the input given meanwhile is gone: until then the command has not ended,
// and a key given now would be lost.
ProgressScope::~ProgressScope()
{
    g_progress.shownPercent = -1;
    g_progress.label = nullptr;
    DiscardInput();
    SetStatusText("");
    SetCursor(g_progress.previousCursor);
}
