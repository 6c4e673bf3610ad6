#include "app/window/main_window.h"

#include <richedit.h>
#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/commands/about_dialog.h"
#include "app/commands/convert_command.h"
#include "app/commands/edit_commands.h"
#include "app/commands/file_commands.h"
#include "app/commands/kept_text.h"
#include "app/commands/options_dialog.h"
#include "app/window/command_bar.h"
#include "resources/resource.h"

namespace {
// Caption hints for the toolbar buttons, in id order from the first.
const UINT_PTR kFirstButtonId = IDC_TOOL_CLEAR;
const char* const kButtonHints[] = {
    "  Clear Edit Window",
    "  Paste Text From Clipboard",
    "  Convert ANSI Text To UNICODE",
    "  Select All Text And Copy To Clipboard",
    "  How To Use This Tool",
    "  Exit Application",
};
const UINT_PTR kButtonCount = sizeof kButtonHints / sizeof kButtonHints[0];

// The status bar follows the editor's own edits (typing, paste, cut, its undo) once they pause:
// naming the encoding Save would write reads and encodes the whole text (30 to 300 ms per MB
// under Wine), so every change starts the wait again, and keys typed or repeated in a run are not
// held up by it. The wait is longer than the gap between keys of steady typing, and WM_TIMER
// comes only once no other message is waiting.
const UINT_PTR kSaveEncodingTimer = 1;
const UINT kSaveEncodingPause = 300;

void SendToEditor(UINT message, WPARAM wParam = 0)
{
    SendMessageA(g_app.editor, message, wParam, 0);
}

// Returns false when the command has already answered the message: a cancelled Open or Save.
bool RunCommand(HWND hwnd, UINT id)
{
    switch (id) {
    case IDC_TOOL_CLEAR: RunClearCommand(hwnd); break;
    case IDC_TOOL_PASTE: SendToEditor(EM_PASTESPECIAL, CF_TEXT); break;
    case IDC_TOOL_CONVERT: RunConvertCommand(hwnd); break;
    case IDC_TOOL_SELECT_ALL_COPY: SelectAllAndCopy(g_app.editor); break;
    case IDC_TOOL_ABOUT: ShowAboutBox(hwnd); break;
    case IDC_TOOL_EXIT: SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case IDM_FILE_OPEN: return RunOpenCommand(hwnd);
    case IDM_FILE_SAVE: return RunSaveCommand(hwnd);
    case IDM_FILE_EXIT: SendMessageA(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    case IDM_EDIT_UNDO: RunUndoCommand(hwnd); break;
    case IDM_EDIT_REDO: RunRedoCommand(hwnd); break;
    case IDM_EDIT_CUT: SendToEditor(WM_CUT); break;
    case IDM_EDIT_COPY: SendToEditor(WM_COPY); break;
    case IDM_EDIT_PASTE: SendToEditor(EM_PASTESPECIAL, CF_TEXT); break;
    case IDM_EDIT_CLEAR: SendToEditor(WM_CLEAR); break;
    case IDM_EDIT_SELECT_ALL: SelectAll(g_app.editor); break;
    case IDM_EDIT_CONVERT_BACK: RunConvertBackCommand(hwnd); break;
    case IDM_CONVERT_FOR_MASM: RunConvertForCommand(hwnd, DwSyntax::Masm); break;
    case IDM_CONVERT_FOR_NASM: RunConvertForCommand(hwnd, DwSyntax::Nasm); break;
    case IDM_CONVERT_FOR_FASM: RunConvertForCommand(hwnd, DwSyntax::Fasm); break;
    case IDM_CONVERT_FOR_GAS: RunConvertForCommand(hwnd, DwSyntax::Gas); break;
    case IDM_EDIT_OPTIONS: ShowOptionsDialog(hwnd); break;
    case IDM_HELP_ABOUT: ShowAboutBox(hwnd); break;
    default: break;
    }
    return true;
}

LRESULT MsgCommand(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == EN_CHANGE && reinterpret_cast<HWND>(lParam) == g_app.editor) {
        SetTimer(hwnd, kSaveEncodingTimer, kSaveEncodingPause, nullptr);
        return 0;
    }
    // The whole wParam is the id, so that a control's notification code in the high word matches
    // no command; a key of the accelerator table has 1 there, and no control.
    const UINT id = HIWORD(wParam) == 1 && lParam == 0 ? LOWORD(wParam) : static_cast<UINT>(wParam);
    if (!RunCommand(hwnd, id))
        return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT MsgTimer(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (wParam != kSaveEncodingTimer)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    KillTimer(hwnd, kSaveEncodingTimer);
    ShowSaveEncoding();
    return 0;
}

LRESULT MsgNotify(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == g_app.tooltip) {
        if (header->idFrom >= kFirstButtonId && header->idFrom < kFirstButtonId + kButtonCount)
            SetWindowTextA(g_app.mainWindow, kButtonHints[header->idFrom - kFirstButtonId]);
    } else {
        SetWindowTextA(g_app.mainWindow, g_app.appTitle.c_str());
    }
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT MsgCreate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    g_app.rebar = CreateCommandBar(g_app.instance, hwnd);
    AddToolbarBand(g_app.instance, g_app.rebar);
    g_app.statusBar = CreateStatusBar(hwnd);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT MsgSize(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    RECT rebarRect, statusRect, client;
    GetWindowRect(g_app.rebar, &rebarRect);
    GetWindowRect(g_app.statusBar, &statusRect);
    const int rebarHeight = rebarRect.bottom - rebarRect.top;
    const int statusHeight = statusRect.bottom - statusRect.top;
    GetClientRect(hwnd, &client);

    // The rebar keeps its band's height and the status bar docks itself at the bottom, whatever
    // they are given. The editor's height goes below zero in a minimised window.
    MoveWindow(g_app.rebar, 0, 0, client.right, client.bottom, TRUE);
    MoveWindow(g_app.statusBar, 0, 0, 0, 0, TRUE);
    MoveWindow(g_app.editor, 0, rebarHeight, client.right, client.bottom - (rebarHeight + statusHeight), TRUE);
    // Restored with the focus left on the main window itself (see MsgActivate).
    if (wParam != SIZE_MINIMIZED && GetFocus() == hwnd)
        SetFocus(g_app.editor);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The height of the editor's horizontal scroll bar and one line of its text.
LONG SmallestEditorHeight()
{
    HDC dc = GetDC(g_app.editor);
    HGDIOBJ old = SelectObject(dc, GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICA metrics = {};
    GetTextMetricsA(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(g_app.editor, dc);
    return metrics.tmHeight + GetSystemMetrics(SM_CYHSCROLL);
}

// The window is never made smaller than the whole toolbar, the status bar and a line of the
// editor need. The first of these messages comes before WM_CREATE has made the bars.
LRESULT MsgGetMinMaxInfo(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
    if (g_app.rebar == nullptr || g_app.statusBar == nullptr || g_app.toolbar == nullptr)
        return result;
    const SIZE bars = MeasureCommandBar();
    RECT smallest = {0, 0, bars.cx, bars.cy + SmallestEditorHeight()};
    AdjustWindowRectEx(&smallest, static_cast<DWORD>(GetWindowLongA(hwnd, GWL_STYLE)), GetMenu(hwnd) != nullptr,
                       static_cast<DWORD>(GetWindowLongA(hwnd, GWL_EXSTYLE)));
    MINMAXINFO* info = reinterpret_cast<MINMAXINFO*>(lParam);
    info->ptMinTrackSize.x = std::max(info->ptMinTrackSize.x, smallest.right - smallest.left);
    info->ptMinTrackSize.y = std::max(info->ptMinTrackSize.y, smallest.bottom - smallest.top);
    return result;
}

// Wine tells a window manager nothing of a resizable window's smallest size, so the manager may
// make the X window smaller than the window, which is then cut off. The posted message sizes the
// window again to its smallest: by way of one pixel more, as its own size would ask for nothing.
const UINT kApplySmallestSize = WM_APP + 1;

LRESULT MsgWindowPosChanging(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const WINDOWPOS* place = reinterpret_cast<const WINDOWPOS*>(lParam);
    const int width = place->cx, height = place->cy;
    const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
    if (!(place->flags & SWP_NOSIZE) && !IsIconic(hwnd) && (place->cx > width || place->cy > height))
        PostMessageA(hwnd, kApplySmallestSize, 0, 0);
    return result;
}

LRESULT MsgApplySmallestSize(HWND hwnd)
{
    RECT window;
    GetWindowRect(hwnd, &window);
    const int width = window.right - window.left, height = window.bottom - window.top;
    const UINT flags = SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE;
    SetWindowPos(hwnd, nullptr, 0, 0, width, height + 1, flags);
    SetWindowPos(hwnd, nullptr, 0, 0, width, height, flags);
    return 0;
}

// The window's own system menu keeps its items.
LRESULT MsgInitMenuPopup(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!HIWORD(lParam))
        UpdateEditMenu(reinterpret_cast<HMENU>(wParam));
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

LRESULT MsgSetFocus(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    SetFocus(g_app.editor);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// Switched back to, restored, or back from a dialog or notice, the window hands the keys to the
// editor. The focus may already be on the main window, which then gets no WM_SETFOCUS: a window
// manager can activate a window as it restores it, before its children may take the focus.
LRESULT MsgActivate(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = DefWindowProcA(hwnd, message, wParam, lParam);
    if (LOWORD(wParam) != WA_INACTIVE && !IsIconic(hwnd))
        SetFocus(g_app.editor);
    return result;
}

// The rebar, the editor and the status bar cover the whole client area.
void DrawClientArea(HWND, HDC) {}

LRESULT MsgPaint(HWND hwnd)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    DrawClientArea(hwnd, dc);
    EndPaint(hwnd, &paint);
    return 0;
}

// The close box, File > Exit and the exit button close at once, without a question; the text
// stays for the next start. Should it not be kept, the window stays open with a notice.
LRESULT MsgClose(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!KeepEditorText(hwnd))
        return 0;
    return DefWindowProcA(hwnd, message, wParam, lParam);
}

// The session ends without WM_CLOSE, and the process may end as soon as this returns.
LRESULT MsgEndSession(HWND hwnd, WPARAM wParam)
{
    if (wParam)
        KeepEditorText(hwnd);
    return 0;
}

LRESULT MsgDestroy()
{
    PostQuitMessage(0);
    return 0;
}

std::vector<std::wstring> DroppedPaths(HDROP drop)
{
    std::vector<std::wstring> paths;
    const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        std::wstring path(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
        path.resize(DragQueryFileW(drop, i, &path[0], static_cast<UINT>(path.size())));
        paths.push_back(path);
    }
    return paths;
}

// The drop's memory is freed before the file is read, so it is not handed on to the default
// procedure; a handled drop answers 0.
LRESULT MsgDropFiles(HWND hwnd, WPARAM wParam)
{
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    const std::vector<std::wstring> paths = DroppedPaths(drop);
    DragFinish(drop);
    OpenFirstOfFiles(hwnd, paths);
    return 0;
}

LRESULT HandleMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND) return MsgCommand(hwnd, message, wParam, lParam);
    if (message == WM_NOTIFY) return MsgNotify(hwnd, message, wParam, lParam);
    if (message == WM_CREATE) return MsgCreate(hwnd, message, wParam, lParam);
    // Deliberately not forwarded to the child controls.
    if (message == WM_SYSCOLORCHANGE) return DefWindowProcA(hwnd, message, wParam, lParam);
    if (message == WM_SIZE) return MsgSize(hwnd, message, wParam, lParam);
    if (message == WM_SETFOCUS) return MsgSetFocus(hwnd, message, wParam, lParam);
    if (message == WM_ACTIVATE) return MsgActivate(hwnd, message, wParam, lParam);
    if (message == WM_PAINT) return MsgPaint(hwnd);
    if (message == WM_CLOSE) return MsgClose(hwnd, message, wParam, lParam);
    if (message == WM_ENDSESSION) return MsgEndSession(hwnd, wParam);
    if (message == WM_DESTROY) return MsgDestroy();
    if (message == WM_DROPFILES) return MsgDropFiles(hwnd, wParam);
    if (message == WM_INITMENUPOPUP) return MsgInitMenuPopup(hwnd, message, wParam, lParam);
    if (message == WM_GETMINMAXINFO) return MsgGetMinMaxInfo(hwnd, message, wParam, lParam);
    if (message == WM_WINDOWPOSCHANGING) return MsgWindowPosChanging(hwnd, message, wParam, lParam);
    if (message == kApplySmallestSize) return MsgApplySmallestSize(hwnd);
    if (message == WM_TIMER) return MsgTimer(hwnd, message, wParam, lParam);
    return DefWindowProcA(hwnd, message, wParam, lParam);
}
}  // namespace

// Every command from the menu, the toolbar, the keys or a drop comes through here.
LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    return RunStoppingOnMemoryFailure(hwnd, [=] { return HandleMessage(hwnd, message, wParam, lParam); });
}

// Every character, but not the end-of-text mark after them that {0, -1} takes in as well: Wine's
// editor copies a selection that holds the mark into a block longer than the text, leaves the
// rest unset, and hands the whole block to the X clipboard.
void SelectAll(HWND editor)
{
    GETTEXTLENGTHEX count = {GTL_NUMCHARS | GTL_PRECISE, 1200};
    const LRESULT characters = SendMessageW(editor, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&count), 0);
    CHARRANGE all = {0, static_cast<LONG>(characters)};
    SendMessageA(editor, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&all));
}

void SelectAllAndCopy(HWND editor)
{
    SelectAll(editor);
    // Nothing to copy: Wine's editor would put an empty text on the clipboard in place of the
    // user's.
    if (GetWindowTextLengthA(editor) > 0)
        SendMessageA(editor, WM_COPY, 0, 0);
}
