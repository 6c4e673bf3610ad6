/*
 * These tests drive the Convert command in a running instance of the app. Each test sets the
 * editor text, runs RunConvertCommand or Command(52), and a ModalDriver answers any message box
 * that opens. A refusal is read into a Notice (text, caption, owner, icon) before the box is
 * closed with OK. An empty text, or one whose first five bytes are ".data", is refused and left as
 * it was; any other text is replaced by ConvertToDwNotation of it. A subclassed editor that
 * overstates its length checks that only the bytes actually copied are converted.
 */
#include "convert/convert_command_win.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "convert/dw_notation.h"
#include "shell/editor.h"
#include "state/app_state.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {

// What a refusal's message box showed, captured while the box still exists; icon stays null when
// the box has no icon control.
struct Notice {
    std::string text, caption;
    HWND owner = nullptr;
    HICON icon = nullptr;
};

// An EnumChildWindows callback. The first static control whose type is SS_ICON writes its icon
// through lParam and returns FALSE, which stops the enumeration.
BOOL CALLBACK FindIconStatic(HWND child, LPARAM lParam)
{
    // SS_ICON is a type value inside SS_TYPEMASK rather than a single bit, so the style must be
    // masked and compared, not tested with &.
    if ((GetWindowLongA(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
        *reinterpret_cast<HICON*>(lParam) = reinterpret_cast<HICON>(SendMessageA(child, STM_GETICON, 0, 0));
        return FALSE;
    }
    return TRUE;
}

Notice ReadNotice(HWND box)
{
    Notice notice;
    notice.text = MessageBoxText(box);
    notice.caption = GetWindowTextString(box);
    notice.owner = GetWindow(box, GW_OWNER);
    EnumChildWindows(box, FindIconStatic, reinterpret_cast<LPARAM>(&notice.icon));
    return notice;
}

using ConvertCommand = RunningApp;

TEST_F(ConvertCommand, RefusesAnEmptyOrAlreadyConvertedTextWithANotice)
{
    const HICON appIcon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2));
    ASSERT_NE(appIcon, nullptr);
    const struct {
        const char* text;
        const char* notice;
    } cases[] = {
        {"", "No text in edit window to process"},
        {".data", "Text has already been converted"},
        {".dataX", "Text has already been converted"},
        {".data\r\nanything below", "Text has already been converted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SetEditor(c.text);
        Notice notice;
        ModalDriver driver;
        // The callback runs while the box is up. It reads the notice before CloseBoxWith, since
        // the window is gone once closed.
        driver.Then([&](HWND box) {
            notice = ReadNotice(box);
            CloseBoxWith(box, IDOK);
        });
        // The command returns 0 for a refusal as well; the refusal shows only in the notice and
        // the unchanged text.
        EXPECT_EQ(RunConvertCommand(g_app.mainWindow), 0);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(notice.text, c.notice);
        EXPECT_EQ(notice.caption, "Sorry ....");
        EXPECT_EQ(notice.owner, g_app.mainWindow);
        EXPECT_EQ(notice.icon, appIcon) << "the program's own icon";
        EXPECT_EQ(EditorText(), c.text);
    }
}

TEST_F(ConvertCommand, ReplacesTheTextByItsDwNotation)
{
    // Only the first five bytes, exactly ".data", refuse a text.
    const char* const texts[] = {"Hi\r\n", ".dat", ".DATA section", " .data", "\r\n", "   ",
                                 "x\ty \"quoted\"\r\nsecond line"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        SetEditor(text);
        ModalDriver driver;
        EXPECT_EQ(RunConvertCommand(g_app.mainWindow), 0);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(EditorText(), ConvertToDwNotation(text));
    }
    SetEditor("Hi\r\n");
    RunConvertCommand(g_app.mainWindow);
    EXPECT_EQ(EditorText(), ".data\r\nalign 4\r\n[rename me] \\\r\ndw \"H\",\"i\",13,10,0,0\r\n.code\r\n");
}

TEST_F(ConvertCommand, PressingConvertTwiceRefusesTheSecondTime)
{
    SetEditor("twice");
    std::string notice;
    ModalDriver driver;
    driver.Then([&](HWND box) {
        notice = MessageBoxText(box);
        CloseBoxWith(box, IDOK);
    });
    // The first Command(52) converts. The second sees the converted text and must answer with the
    // notice queued above.
    Command(52);
    const std::string converted = EditorText();
    EXPECT_EQ(converted, ConvertToDwNotation("twice"));
    Command(52);
    EXPECT_EQ(notice, "Text has already been converted");
    EXPECT_EQ(EditorText(), converted);
    EXPECT_TRUE(driver.AllHandled());

    // Once the first line no longer begins with ".data", the text is ordinary text again.
    SendMessageA(g_app.editor, EM_SETSEL, 0, 1);
    SendMessageA(g_app.editor, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    const std::string edited = EditorText();
    Command(52);
    EXPECT_EQ(EditorText(), ConvertToDwNotation(edited));
}

// An editor that reports more text than it copies.
WNDPROC g_editorProc = nullptr;
const int kOverstatement = 7;

// Forwards every message to the saved procedure and inflates only the WM_GETTEXTLENGTH answer, so
// the copied text itself stays "short".
LRESULT CALLBACK OverstateLength(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcA(g_editorProc, hwnd, message, wParam, lParam);
    return message == WM_GETTEXTLENGTH ? result + kOverstatement : result;
}

TEST_F(ConvertCommand, HandsOnOnlyTheBytesTheEditorCopied)
{
    SetEditor("short");
    HWND overstating = g_app.editor;
    g_editorProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(overstating, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverstateLength)));
    // The editor must now report 5 + 7 = 12 bytes while copying only 5.
    ASSERT_EQ(GetWindowTextLengthA(g_app.editor), 5 + kOverstatement);

    EXPECT_EQ(GetEditorText(g_app.editor), "short");
    RunConvertCommand(g_app.mainWindow);
    // The Convert put a new editor in the subclassed one's place; should it have failed to, the
    // subclassed one is still there and gets its own procedure back.
    if (IsWindow(overstating))
        SetWindowLongPtrA(overstating, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editorProc));
    // The Convert must have replaced the editor window, so the handle differs from the subclassed
    // one.
    EXPECT_NE(g_app.editor, overstating);
    EXPECT_EQ(EditorText(), ConvertToDwNotation("short")) << "no NUL or padding spaces declared";
}

}  // namespace
