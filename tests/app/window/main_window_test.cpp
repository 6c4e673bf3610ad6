#include "app/window/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <gtest/gtest.h>
#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/file_commands.h"
#include "app/window/app_main.h"
#include "resources/resource.h"
#include "tests/support/allocation_ceiling.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {

using MainWindow = RunningApp;

RECT ClientRectOf(HWND child)
{
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, g_app.mainWindow, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

int HeightOf(HWND hwnd)
{
    RECT rect;
    GetWindowRect(hwnd, &rect);
    return rect.bottom - rect.top;
}

TEST_F(MainWindow, LaysOutRebarEditorAndStatusBarOnEveryResize)
{
    const int rebarHeight = HeightOf(g_app.rebar);
    const int statusHeight = HeightOf(g_app.statusBar);
    ASSERT_GT(rebarHeight, 0);
    ASSERT_GT(statusHeight, 0);

    struct Size {
        int width, height;
    };
    const Size sizes[] = {{700, 500}, {1000, 800}, {650, 400}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        SetWindowPos(g_app.mainWindow, nullptr, 0, 0, size.width, size.height, SWP_NOMOVE | SWP_NOZORDER);
        RECT client;
        GetClientRect(g_app.mainWindow, &client);

        const RECT rebar = ClientRectOf(g_app.rebar);
        EXPECT_EQ(rebar.left, 0);
        EXPECT_EQ(rebar.top, 0);
        EXPECT_EQ(rebar.right, client.right);
        EXPECT_EQ(rebar.bottom - rebar.top, rebarHeight) << "the rebar keeps its band's height";

        const RECT status = ClientRectOf(g_app.statusBar);
        EXPECT_EQ(status.left, 0);
        EXPECT_EQ(status.right, client.right);
        EXPECT_EQ(status.bottom, client.bottom);

        const RECT editor = ClientRectOf(g_app.editor);
        EXPECT_EQ(editor.left, 0);
        EXPECT_EQ(editor.top, rebarHeight);
        EXPECT_EQ(editor.right, client.right);
        EXPECT_EQ(editor.bottom - editor.top, std::max(0L, client.bottom - rebarHeight - statusHeight));
    }
}

// Whether `inner` lies wholly inside `outer`.
bool Contains(const RECT& outer, const RECT& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ")-(" + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + ")";
}

// Every toolbar button is seen whole, inside the client area, the rebar and the toolbar window;
// the status bar lies below the rebar with its fixed parts whole; the editor keeps some height.
void ExpectBarsWhole()
{
    RECT client;
    GetClientRect(g_app.mainWindow, &client);
    const RECT rebar = ClientRectOf(g_app.rebar);
    const RECT toolbar = ClientRectOf(g_app.toolbar);
    const LRESULT count = SendMessageA(g_app.toolbar, TB_BUTTONCOUNT, 0, 0);
    ASSERT_EQ(count, 6);
    for (LRESULT i = 0; i < count; ++i) {
        RECT button;
        SendMessageA(g_app.toolbar, TB_GETITEMRECT, i, reinterpret_cast<LPARAM>(&button));
        MapWindowPoints(g_app.toolbar, g_app.mainWindow, reinterpret_cast<POINT*>(&button), 2);
        EXPECT_TRUE(Contains(client, button) && Contains(rebar, button) && Contains(toolbar, button))
            << "button " << i << " at " << Describe(button) << "; client " << Describe(client) << ", rebar "
            << Describe(rebar) << ", toolbar " << Describe(toolbar);
    }
    const RECT status = ClientRectOf(g_app.statusBar);
    EXPECT_TRUE(Contains(client, status)) << "status bar " << Describe(status) << ", client " << Describe(client);
    EXPECT_GE(status.top, rebar.bottom);
    int edges[4] = {};
    ASSERT_EQ(SendMessageA(g_app.statusBar, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(edges)), 4);
    EXPECT_LE(edges[2], status.right - status.left) << "the third part ends inside the bar";
    const RECT editor = ClientRectOf(g_app.editor);
    EXPECT_GT(editor.bottom - editor.top, 0);
}

SIZE WindowSize()
{
    RECT rect;
    GetWindowRect(g_app.mainWindow, &rect);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

TEST_F(MainWindow, NeverGetsSoSmallThatTheToolbarOrTheStatusBarIsCutOff)
{
    const SIZE sizes[] = {{100, 50}, {258, 207}, {300, 900}, {1100, 80}, {1, 1}};
    for (const SIZE& size : sizes) {
        SCOPED_TRACE(std::to_string(size.cx) + " x " + std::to_string(size.cy));
        SetWindowPos(g_app.mainWindow, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        const SIZE actual = WindowSize();
        // The window sizes itself once more to tell a window manager; it stays as it is.
        PumpMessages(0);
        EXPECT_EQ(WindowSize().cx, actual.cx);
        EXPECT_EQ(WindowSize().cy, actual.cy);
        EXPECT_GE(actual.cx, size.cx);
        EXPECT_GE(actual.cy, size.cy);
        EXPECT_TRUE(actual.cx > size.cx || actual.cy > size.cy) << "the window was not held at its smallest";
        ExpectBarsWhole();
    }
    // A size above the smallest is taken as it is.
    SetWindowPos(g_app.mainWindow, nullptr, 0, 0, 1000, 700, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(WindowSize().cx, 1000);
    EXPECT_EQ(WindowSize().cy, 700);
}

TEST_F(MainWindow, TheSmallestSizeFollowsTheBarsAsTheyAre)
{
    // A status bar whose fixed parts reach further holds the window wider.
    int wide[] = {150, 300, 900, -1};
    SendMessageA(g_app.statusBar, SB_SETPARTS, 4, reinterpret_cast<LPARAM>(wide));
    SetWindowPos(g_app.mainWindow, nullptr, 0, 0, 100, 50, SWP_NOMOVE | SWP_NOZORDER);
    RECT client;
    GetClientRect(g_app.mainWindow, &client);
    EXPECT_GE(client.right, 900);
    ExpectBarsWhole();
}

NMHDR Notification(HWND from, UINT_PTR id)
{
    NMHDR header = {};
    header.hwndFrom = from;
    header.idFrom = id;
    header.code = TTN_GETDISPINFOA;
    return header;
}

LRESULT Notify(const NMHDR& header)
{
    return SendMessageA(g_app.mainWindow, WM_NOTIFY, header.idFrom, reinterpret_cast<LPARAM>(&header));
}

TEST_F(MainWindow, TooltipNotificationsPutTheButtonHintInTheCaption)
{
    const struct {
        UINT_PTR id;
        const char* hint;
    } hints[] = {
        {IDC_TOOL_CLEAR, "  Clear Edit Window"},
        {IDC_TOOL_PASTE, "  Paste Text From Clipboard"},
        {IDC_TOOL_CONVERT, "  Convert ANSI Text To UNICODE"},
        {IDC_TOOL_SELECT_ALL_COPY, "  Select All Text And Copy To Clipboard"},
        {IDC_TOOL_ABOUT, "  How To Use This Tool"},
        {IDC_TOOL_EXIT, "  Exit Application"},
    };
    for (const auto& row : hints) {
        SetWindowTextA(g_app.mainWindow, "before");
        EXPECT_EQ(Notify(Notification(g_app.tooltip, row.id)), 0);
        EXPECT_EQ(GetWindowTextString(g_app.mainWindow), row.hint) << row.id;
    }
}

TEST_F(MainWindow, OtherIdsKeepTheCaptionAndOtherControlsPutTheTitleBack)
{
    for (UINT_PTR id : {0u, 49u, 56u, 125u, 200u}) {
        SetWindowTextA(g_app.mainWindow, "  Clear Edit Window");
        Notify(Notification(g_app.tooltip, id));
        EXPECT_EQ(GetWindowTextString(g_app.mainWindow), "  Clear Edit Window") << id;
    }
    for (HWND other : {g_app.toolbar, g_app.rebar, g_app.statusBar, g_app.editor}) {
        SetWindowTextA(g_app.mainWindow, "Z:\\tmp\\opened.txt");
        Notify(Notification(other, 53));  // the id does not matter from another control
        EXPECT_EQ(GetWindowTextString(g_app.mainWindow), "Tessivar");
    }
}

TEST_F(MainWindow, RestingThePointerOnAButtonShowsItsHint)
{
    RECT gear;
    SendMessageA(g_app.toolbar, TB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&gear));
    POINT centre = {(gear.left + gear.right) / 2, (gear.top + gear.bottom) / 2};
    ClientToScreen(g_app.toolbar, &centre);
    SetForegroundWindow(g_app.mainWindow);
    SetCursorPos(centre.x - 3, centre.y);
    PumpMessages(50);
    SetCursorPos(centre.x, centre.y);
    for (int i = 0; i < 150 && GetWindowTextString(g_app.mainWindow) == "Tessivar"; ++i)
        PumpMessages(20);
    EXPECT_EQ(GetWindowTextString(g_app.mainWindow), "  Convert ANSI Text To UNICODE");
    SetCursorPos(0, 0);
}

TEST_F(MainWindow, ClearEmptiesTheEditor)
{
    for (const char* text : {"some text\r\nand more", ""}) {
        SetEditor(text);
        Command(IDC_TOOL_CLEAR);
        EXPECT_EQ(EditorText(), "");
    }
}

TEST_F(MainWindow, PastePutsTheClipboardsTextOnlyAndNothingWithoutText)
{
    const UINT rtf = RegisterClipboardFormatA("Rich Text Format");
    for (WPARAM id : {51u, 2004u}) {
        SCOPED_TRACE(id);
        SetEditor("");
        SetClipboard("plain words", rtf, "{\\rtf1 {\\b formatted} words}");
        Command(id);
        EXPECT_EQ(EditorText(), "plain words");
        CHARFORMATA format = {};
        format.cbSize = sizeof format;
        SendMessageA(g_app.editor, EM_GETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
        EXPECT_FALSE(format.dwEffects & CFE_BOLD);

        SetEditor("kept");
        SetClipboard(nullptr, rtf, "{\\rtf1 only formatted}");
        Command(id);
        EXPECT_EQ(EditorText(), "kept");
    }
}

// Text another program copied as Unicode comes across whole, whatever the ANSI code page lacks.
TEST_F(MainWindow, PasteKeepsEveryCharacterOfTheClipboardsUnicodeText)
{
    const std::u16string text = u"\u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \U0001F600\r\n\u20ac end";
    for (WPARAM id : {51u, 2004u}) {
        SCOPED_TRACE(id);
        SetEditor("");
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
        memcpy(GlobalLock(memory), text.c_str(), (text.size() + 1) * sizeof(char16_t));
        GlobalUnlock(memory);
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
        Command(id);
        const std::u16string pasted = GetEditorUnicodeText(g_app.editor);
        EXPECT_TRUE(pasted == text) << "the editor holds " << Decimal(pasted);
    }
}

// The clipboard's Unicode text as the whole memory block that holds it: Wine hands all of it to
// X (but NULs at its end), so whatever follows the text's NUL there reaches Linux programs.
std::u16string ClipboardUnicodeBlock()
{
    std::u16string units = u"<none>";
    if (!OpenClipboard(nullptr))
        return u"<clipboard busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        units.assign(static_cast<const char16_t*>(GlobalLock(data)), GlobalSize(data) / sizeof(char16_t));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return units;
}

// The button and Edit > Select All with Copy put exactly the text on the clipboard: no end-of-text
// mark, and nothing the editor left unset after the text's NUL.
TEST_F(MainWindow, SelectAllAndCopyPutsTheWholeTextAndNothingMoreOnTheClipboard)
{
    const std::u16string texts[] = {
        u"first line\r\nsecond line\r\nlast",
        u"one line",
        u"ends with a line end\r\n",
        u".data\r\nalign 4\r\n[rename me] \\\r\ndw \"H\",\"i\",13,10,0,0\r\n.code\r\n",
        u"\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600\r\n\u65e5\u672c",
    };
    const struct {
        const char* name;
        std::vector<WPARAM> commands;
    } ways[] = {{"button", {IDC_TOOL_SELECT_ALL_COPY}}, {"Select All, Copy", {IDM_EDIT_SELECT_ALL, IDM_EDIT_COPY}}};
    for (const auto& way : ways) {
        for (const std::u16string& text : texts) {
            SCOPED_TRACE(std::string(way.name) + ": " + Decimal(text));
            SETTEXTEX how = {ST_DEFAULT, 1200};
            SendMessageW(g_app.editor, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                         reinterpret_cast<LPARAM>(text.c_str()));
            SetClipboard("old");
            for (WPARAM command : way.commands)
                Command(command);
            const std::u16string block = ClipboardUnicodeBlock();
            EXPECT_TRUE(block == text + u'\0') << "the clipboard's block holds " << Decimal(block);
            EXPECT_TRUE(GetEditorUnicodeText(g_app.editor) == text);
        }
    }
    // An empty editor has nothing to copy: the clipboard keeps what it held.
    SetEditor("");
    SetClipboard("old");
    Command(IDC_TOOL_SELECT_ALL_COPY);
    EXPECT_EQ(ClipboardText(), "old");
}

TEST_F(MainWindow, UndoAndRedoGoToTheEditor)
{
    SendMessageA(g_app.editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("typed"));
    ASSERT_EQ(EditorText(), "typed");
    Command(IDM_EDIT_UNDO);
    EXPECT_EQ(EditorText(), "");
    Command(IDM_EDIT_REDO);
    EXPECT_EQ(EditorText(), "typed");
}

TEST_F(MainWindow, CutCopyAndClearActOnTheSelection)
{
    const struct {
        WPARAM id;
        const char* text;
        const char* clipboard;
    } cases[] = {
        {IDM_EDIT_CUT, "abef", "cd"},
        {IDM_EDIT_COPY, "abcdef", "cd"},
        {IDM_EDIT_CLEAR, "abef", "before"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SetEditor("abcdef");
        SendMessageA(g_app.editor, EM_SETSEL, 2, 4);
        SetClipboard("before");
        Command(c.id);
        EXPECT_EQ(EditorText(), c.text);
        EXPECT_EQ(ClipboardText(), c.clipboard);
    }
}

TEST_F(MainWindow, AboutOpensDialogTwoHundredOwnedByTheMainWindow)
{
    for (WPARAM id : {54u, 5000u}) {
        SCOPED_TRACE(id);
        HWND owner = nullptr;
        bool hasTemplateControls = false;
        ModalDriver driver;
        driver.Then([&](HWND box) {
            owner = GetWindow(box, GW_OWNER);
            hasTemplateControls = GetDlgItem(box, 1000) != nullptr && GetDlgItem(box, 65000) != nullptr;
            CloseBoxWith(box, 1000);
        });
        Command(id);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(owner, g_app.mainWindow);
        EXPECT_TRUE(hasTemplateControls);
        EXPECT_TRUE(IsWindow(g_app.mainWindow));
    }
}

TEST_F(MainWindow, CancelledOpenOrSaveAnswersZeroAndLeavesEditorAndCaption)
{
    for (WPARAM id : {1010u, 1020u}) {
        SCOPED_TRACE(id);
        SetEditor("kept");
        ModalDriver driver;
        driver.Then([](HWND box) { CloseBoxWith(box, IDCANCEL); });
        EXPECT_EQ(Command(id), 0);
        EXPECT_EQ(driver.Strays(), 0);
        EXPECT_FALSE(driver.TimedOut());
        EXPECT_EQ(EditorText(), "kept");
        EXPECT_EQ(GetWindowTextString(g_app.mainWindow), "Tessivar");
    }
}

TEST_F(MainWindow, UnknownCommandsAndNotificationCodesDoNothing)
{
    SetEditor("untouched");
    SetClipboard("clip");
    ModalDriver driver;  // no box may open
    const WPARAM ids[] = {0, 1, 2, 49, 56, 125, 200, 1000, 1011, 1091, 1999, 2007, 4999, 5001,
                          MAKEWPARAM(50, EN_CHANGE), MAKEWPARAM(55, BN_DOUBLECLICKED)};
    for (WPARAM id : ids)
        Command(id);
    // Code 1 from a control is its notification; from no control it is a key of the accelerator
    // table (see KeysOfTheAcceleratorTableRunTheirCommands).
    SendMessageA(g_app.mainWindow, WM_COMMAND, MAKEWPARAM(52, 1), reinterpret_cast<LPARAM>(g_app.toolbar));
    PumpMessages(0);
    EXPECT_TRUE(IsWindow(g_app.mainWindow));
    EXPECT_EQ(EditorText(), "untouched");
    EXPECT_EQ(ClipboardText(), "clip");
    EXPECT_EQ(GetWindowTextString(g_app.mainWindow), "Tessivar");
    EXPECT_TRUE(driver.AllHandled());
}

// The keys come as the accelerator table gives them: the command in the low word, 1 in the high
// word, no control. The table takes Ctrl alone, so that AltGr (Ctrl+Alt) still types.
TEST_F(MainWindow, KeysOfTheAcceleratorTableRunTheirCommands)
{
    HACCEL table = LoadAcceleratorsA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDA_MAIN));
    ASSERT_NE(table, nullptr);
    ACCEL keys[16] = {};
    const int count = CopyAcceleratorTableA(table, keys, 16);
    std::vector<std::pair<WORD, WORD>> got;
    for (int i = 0; i < count; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(keys[i].fVirt & (FVIRTKEY | FCONTROL | FALT | FSHIFT), FVIRTKEY | FCONTROL);
        got.push_back({keys[i].key, keys[i].cmd});
    }
    const std::vector<std::pair<WORD, WORD>> expected = {{'O', IDM_FILE_OPEN}, {'S', IDM_FILE_SAVE},
                                                         {'A', IDM_EDIT_SELECT_ALL}, {'Z', IDM_EDIT_UNDO},
                                                         {'Y', IDM_EDIT_REDO}};
    EXPECT_EQ(got, expected);

    SetEditor("typed");
    SendMessageA(g_app.editor, EM_SETSEL, 1, 2);
    SendMessageA(g_app.mainWindow, WM_COMMAND, MAKEWPARAM(IDM_EDIT_SELECT_ALL, 1), 0);
    CHARRANGE selection = {};
    SendMessageA(g_app.editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    EXPECT_EQ(selection.cpMin, 0);
    EXPECT_EQ(selection.cpMax, 5);
    SendMessageA(g_app.mainWindow, WM_COMMAND, MAKEWPARAM(IDM_EDIT_CLEAR, 1), 0);
    EXPECT_EQ(EditorText(), "");
    SendMessageA(g_app.mainWindow, WM_COMMAND, MAKEWPARAM(IDM_EDIT_UNDO, 1), 0);
    EXPECT_EQ(EditorText(), "typed");
}

TEST_F(MainWindow, FocusGoesOnToTheEditor)
{
    SetFocus(g_app.toolbar);
    SendMessageA(g_app.mainWindow, WM_SETFOCUS, 0, 0);
    EXPECT_EQ(GetFocus(), g_app.editor);
}

// Waits until the editor has the keyboard focus, for at most 5 s.
bool EditorGetsTheFocus()
{
    for (int i = 0; i < 250 && GetFocus() != g_app.editor; ++i)
        PumpMessages(20);
    return GetFocus() == g_app.editor;
}

// Waits until the keyboard focus has left the editor, for at most 5 s.
bool EditorLosesTheFocus()
{
    for (int i = 0; i < 250 && GetFocus() == g_app.editor; ++i)
        PumpMessages(20);
    return GetFocus() != g_app.editor;
}

std::string FocusName()
{
    HWND focus = GetFocus();
    if (focus == nullptr)
        return "no window";
    if (focus == g_app.mainWindow)
        return "the main window";
    return GetClassNameString(focus) + (focus == g_app.editor ? " (the editor)" : "");
}

TEST_F(MainWindow, FocusComesBackToTheEditorAfterMinimisingOrSwitchingAway)
{
    HWND other = CreateWindowExA(0, "Static", "another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    // Under a window manager the main window may get the focus at a moment the editor cannot take
    // it (a window is activated as it is restored, before it knows it is restored); a disabled
    // editor stands for that moment here.
    auto focusOnMainWindow = [] {
        EnableWindow(g_app.editor, FALSE);
        SetFocus(g_app.mainWindow);
        EnableWindow(g_app.editor, TRUE);
    };
    const struct {
        const char* what;
        std::function<void()> leave, comeBack;
    } cases[] = {
        {"minimised and restored", [&] { ShowWindow(g_app.mainWindow, SW_MINIMIZE); focusOnMainWindow(); },
         [] { ShowWindow(g_app.mainWindow, SW_RESTORE); }},
        {"minimised and maximised", [&] { ShowWindow(g_app.mainWindow, SW_MINIMIZE); focusOnMainWindow(); },
         [] { ShowWindow(g_app.mainWindow, SW_MAXIMIZE); }},
        {"another window activated", [&] { SetForegroundWindow(other); SetActiveWindow(other); },
         [] { SetForegroundWindow(g_app.mainWindow); SetActiveWindow(g_app.mainWindow); }},
        {"activated with the focus on the main window", focusOnMainWindow,
         [] { SendMessageA(g_app.mainWindow, WM_ACTIVATE, WA_CLICKACTIVE, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ShowWindow(g_app.mainWindow, SW_RESTORE);
        SetForegroundWindow(g_app.mainWindow);
        SetFocus(g_app.editor);
        ASSERT_TRUE(EditorGetsTheFocus());
        c.leave();
        EXPECT_TRUE(EditorLosesTheFocus()) << "the editor kept the focus while the window was away";
        c.comeBack();
        EXPECT_TRUE(EditorGetsTheFocus()) << "the focus is on " << FocusName();
    }
    DestroyWindow(other);
}

TEST_F(MainWindow, FocusComesBackToTheEditorAfterEveryDialogAndNotice)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string existing = std::string(folder) + "tessivar-focus-" + std::to_string(GetCurrentProcessId());
    HANDLE file = CreateFileA(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
    const struct {
        const char* what;
        WPARAM command;
        const char* text;  // in the editor before the command
        std::vector<ModalDriver::Action> answers;
    } cases[] = {
        {"About box", IDC_TOOL_ABOUT, "text", {[](HWND box) { CloseBoxWith(box, 1000); }}},
        {"Open dialog cancelled", IDM_FILE_OPEN, "text", {[](HWND box) { CloseBoxWith(box, IDCANCEL); }}},
        {"Save dialog cancelled", IDM_FILE_SAVE, "text", {[](HWND box) { CloseBoxWith(box, IDCANCEL); }}},
        {"Save over a file, confirmed", IDM_FILE_SAVE, "text",
         {[&](HWND box) {
              SetDlgItemTextA(box, 1148, existing.c_str());
              CloseBoxWith(box, IDOK);
          },
          [](HWND box) { CloseBoxWith(box, IDYES); }}},
        {"Open of a file", IDM_FILE_OPEN, "text",
         {[&](HWND box) {
             SetDlgItemTextA(box, 1148, existing.c_str());
             CloseBoxWith(box, IDOK);
         }}},
        {"Convert's notice", IDC_TOOL_CONVERT, "", {[](HWND box) { CloseBoxWith(box, IDOK); }}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetEditor(c.text);
        SetForegroundWindow(g_app.mainWindow);
        SetFocus(g_app.editor);
        ASSERT_TRUE(EditorGetsTheFocus());
        ModalDriver driver;
        for (const ModalDriver::Action& answer : c.answers)
            driver.Then(answer);
        Command(c.command);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_TRUE(EditorGetsTheFocus()) << "the focus is on " << FocusName();
    }
    DeleteFileA(existing.c_str());
}

// DefWindowProcA would validate and answer 0 as well, so whether it is called cannot be seen
// here; a handler that answers without painting leaves the window invalid and fails.
TEST_F(MainWindow, PaintValidatesAndAnswersZero)
{
    InvalidateRect(g_app.mainWindow, nullptr, FALSE);
    EXPECT_EQ(MainWindowProc(g_app.mainWindow, WM_PAINT, 0, 0), 0);
    EXPECT_FALSE(GetUpdateRect(g_app.mainWindow, nullptr, FALSE));
}

TEST_F(MainWindow, DestroyPostsQuitWithCodeZeroAndAnswersZero)
{
    PumpMessages(0);
    EXPECT_EQ(MainWindowProc(g_app.mainWindow, WM_DESTROY, 0, 0), 0);
    MSG quit = {};
    ASSERT_TRUE(PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(quit.wParam, 0u);
}

// --- Running out of memory ------------------------------------------------------------------

// ASCII lines of at least `bytes` bytes.
std::string LinesOf(size_t bytes, const char* words)
{
    std::string text;
    for (int line = 0; text.size() < bytes; ++line)
        text += "line " + std::to_string(line) + " " + words + "\r\n";
    return text;
}

void CALLBACK EndTheLoopThatWaitsInVain(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    PostQuitMessage(0);
}

// `key` pressed with Ctrl in the editor through the program's message loop, a key typed after it
// while the command runs. The notice the command ends with ends the loop; should none come, a
// timer does, after the notice's own fallback.
void PressWithControlAndTypeOn(char key)
{
    const UINT_PTR fallback = SetTimer(nullptr, 0, 65000, EndTheLoopThatWaitsInVain);
    HeldKeys held({VK_CONTROL});
    PostMessageA(g_app.editor, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    PostMessageA(g_app.editor, WM_CHAR, 'x', 1);
    RunMessageLoop();
    KillTimer(nullptr, fallback);
}

// A press of a toolbar button as the mouse gives it.
void ClickButton(int index)
{
    RECT button;
    SendMessageA(g_app.toolbar, TB_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&button));
    const LPARAM centre = MAKELPARAM((button.left + button.right) / 2, (button.top + button.bottom) / 2);
    SendMessageA(g_app.toolbar, WM_LBUTTONDOWN, MK_LBUTTON, centre);
    SendMessageA(g_app.toolbar, WM_LBUTTONUP, 0, centre);
}

std::string StatusText()
{
    char text[256] = {};
    SendMessageA(g_app.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

// The running program with a scratch folder holding a file to open; each command runs under an
// allocation ceiling that stands for a process whose memory cannot hold what the command needs.
class CommandOutOfMemory : public RunningApp {
protected:
    void SetUp() override
    {
        RunningApp::SetUp();
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // Wine gives processes the same few ids again: the time keeps a run's folder apart from
        // what an earlier run that died left behind.
        folder_ = std::wstring(temp) + L"tessivar-memory-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(GetTickCount());
        ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr)) << SystemText(GetLastError());
        HANDLE file = CreateFileW(FilePath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE) << SystemText(GetLastError());
        DWORD written = 0;
        WriteFile(file, FileText().data(), static_cast<DWORD>(FileText().size()), &written, nullptr);
        CloseHandle(file);
        ASSERT_EQ(written, FileText().size());
    }
    void TearDown() override
    {
        // The file cannot be removed while a command that stopped holds it open.
        EXPECT_TRUE(DeleteFileW(FilePath().c_str())) << SystemText(GetLastError());
        EXPECT_TRUE(RemoveDirectoryW(folder_.c_str())) << "left in the folder: " << SystemText(GetLastError());
        RunningApp::TearDown();
    }

public:
    std::wstring FilePath() const { return folder_ + L"\\notes.txt"; }
    std::wstring SavedPath() const { return folder_ + L"\\saved.txt"; }
    static const std::string& FileText()
    {
        static const std::string text = LinesOf(40000, "of the file to open");
        return text;
    }

protected:
    std::wstring folder_;
};

ModalDriver::Action TypePathAndPressOk(const std::wstring& path)
{
    return [path](HWND dialog) {
        SetDlgItemTextW(dialog, 1148, path.c_str());
        CloseBoxWith(dialog, IDOK);
    };
}

TEST_F(CommandOutOfMemory, EveryWayOfGivingACommandEndsWithANoticeAndTheEditorAsItWas)
{
    // The editor's text takes 40 KB as UTF-16 and its notation more than 80 KB: under a ceiling of
    // 64 KiB it can be read but not converted, under 16 KiB not even read.
    const std::string typed = LinesOf(20000, "of the text typed before");
    const struct {
        const char* way;
        std::function<void(CommandOutOfMemory*)> prepare;  // the editor's text before the ceiling
        std::function<void(CommandOutOfMemory*)> run;      // the command as the user gives it
        const wchar_t* dialogName;  // the name typed in the file dialog it shows first, or none
        bool byKey;                 // given by a key, which types another key while it runs
        size_t ceiling;
        AllocationCeiling::Failure failure;
    } cases[] = {
        {"Convert from the toolbar: a text whose notation the process cannot hold", nullptr,
         [](CommandOutOfMemory*) { ClickButton(2); }, nullptr, false, 64 << 10, AllocationCeiling::BadAlloc},
        {"Clear from the toolbar", nullptr, [](CommandOutOfMemory*) { ClickButton(0); }, nullptr, false, 16 << 10,
         AllocationCeiling::LengthError},
        {"Open from the menu", nullptr, [](CommandOutOfMemory*) { Command(IDM_FILE_OPEN); }, L"notes.txt", false, 16 << 10,
         AllocationCeiling::BadAlloc},
        {"Open of a dropped file", nullptr,
         [](CommandOutOfMemory* test) {
             SendMessageA(g_app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({test->FilePath()}, true)),
                          0);
         },
         nullptr, false, 16 << 10, AllocationCeiling::LengthError},
        {"Open of the file named at start-up", nullptr,
         [](CommandOutOfMemory* test) {
             OpenFileNamedOnCommandLine(g_app.mainWindow, (L"tessivar.exe \"" + test->FilePath() + L"\"").c_str());
         },
         nullptr, false, 16 << 10, AllocationCeiling::BadAlloc},
        {"Undo of an Open with Ctrl+Z",
         [](CommandOutOfMemory* test) { ASSERT_TRUE(OpenWidePathIntoEditor(g_app.mainWindow, test->FilePath())); },
         [](CommandOutOfMemory*) { PressWithControlAndTypeOn('Z'); }, nullptr, true, 16 << 10,
         AllocationCeiling::LengthError},
        {"Save from the menu", nullptr, [](CommandOutOfMemory*) { Command(IDM_FILE_SAVE); }, L"saved.txt", false, 16 << 10,
         AllocationCeiling::BadAlloc},
    };
    const HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW), wait = LoadCursorA(nullptr, IDC_WAIT);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        SetEditor(typed);
        if (c.prepare)
            c.prepare(this);
        const HWND editor = g_app.editor;
        const std::string text = EditorText();
        const Replacement replacement = g_app.replacement;
        const std::u16string replacedText = g_app.replacedText;
        SetCursor(arrow);

        std::string notice = "<none>";
        ModalDriver driver;
        if (c.dialogName != nullptr)
            driver.Then(TypePathAndPressOk(folder_ + L"\\" + c.dialogName));
        driver.Then([&](HWND box) {
            notice = MessageBoxText(box);
            CloseBoxWith(box, IDOK);
            PostQuitMessage(0);  // ends the message loop that a key went through
        });
        // A key typed while the command runs. A dialog's own loop would take it before the command.
        if (c.dialogName == nullptr && !c.byKey)
            PostMessageA(g_app.editor, WM_CHAR, 'x', 1);
        int refused = 0;
        {
            const AllocationCeiling ceiling(c.ceiling, c.failure);
            c.run(this);
            refused = ceiling.Refused();
        }
        MSG quit;
        PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);

        EXPECT_TRUE(driver.AllHandled()) << "notices: " << driver.Handled() << ", strays: " << driver.Strays();
        EXPECT_GT(refused, 0) << "no allocation was refused";
        const char* reason = c.failure == AllocationCeiling::BadAlloc ? "not enough memory" : "longer than this program";
        EXPECT_NE(notice.find(reason), std::string::npos) << notice;
        EXPECT_EQ(g_app.editor, editor) << "the editor was replaced";
        EXPECT_TRUE(EditorText() == text) << "the editor holds: " << EditorText().substr(0, 200);
        EXPECT_EQ(g_app.replacement, replacement);
        EXPECT_TRUE(g_app.replacedText == replacedText) << "what Undo would do has changed";
        EXPECT_EQ(StatusText(), "") << "the progress display stayed";
        EXPECT_NE(GetCursor(), wait) << "the wait cursor stayed";
        MSG key;
        EXPECT_FALSE(PeekMessageA(&key, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) << "key " << key.message;
        EXPECT_EQ(GetFileAttributesW(SavedPath().c_str()), INVALID_FILE_ATTRIBUTES) << "a file was saved";
    }
}

}  // namespace
