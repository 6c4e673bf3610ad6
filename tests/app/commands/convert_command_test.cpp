#include "app/commands/convert_command.h"

#include <gtest/gtest.h>
#include <commctrl.h>
#include <richedit.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/file_commands.h"
#include "core/dw_notation.h"
#include "core/dw_writer.h"
#include "core/utf16_dw.h"
#include "resources/resource.h"
#include "tests/support/running_app.h"
#include "tests/support/whole_text_replacement.h"
#include "tests/support/win_test_support.h"

namespace {

struct Notice {
    std::string text, caption;
    HWND owner = nullptr;
    HICON icon = nullptr;
};

BOOL CALLBACK FindIconStatic(HWND child, LPARAM lParam)
{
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

// Sends a command that must show one notice, closes the notice with OK and returns its text.
std::string NoticeOfCommand(UINT command)
{
    std::string notice;
    ModalDriver driver;
    driver.Then([&](HWND box) {
        notice = MessageBoxText(box);
        CloseBoxWith(box, IDOK);
    });
    SendMessageA(g_app.mainWindow, WM_COMMAND, command, 0);
    EXPECT_TRUE(driver.AllHandled()) << "no notice came";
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
        driver.Then([&](HWND box) {
            notice = ReadNotice(box);
            CloseBoxWith(box, IDOK);
        });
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
        EXPECT_EQ(EditorText(), ConvertBytesToDwNotation(text));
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
    Command(IDC_TOOL_CONVERT);
    const std::string converted = EditorText();
    EXPECT_EQ(converted, ConvertBytesToDwNotation("twice"));
    Command(IDC_TOOL_CONVERT);
    EXPECT_EQ(notice, "Text has already been converted");
    EXPECT_EQ(EditorText(), converted);
    EXPECT_TRUE(driver.AllHandled());

    // Once the first line no longer begins with ".data", the text is ordinary text again.
    SendMessageA(g_app.editor, EM_SETSEL, 0, 1);
    SendMessageA(g_app.editor, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(""));
    const std::string edited = EditorText();
    Command(IDC_TOOL_CONVERT);
    EXPECT_EQ(EditorText(), ConvertBytesToDwNotation(edited));
}

// The editor's whole text, replaced by or read as UTF-16 code units: any character, NUL included.
DWORD CALLBACK StreamUnitsIn(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* written)
{
    auto* left = reinterpret_cast<std::u16string*>(cookie);
    const size_t count = std::min(left->size(), static_cast<size_t>(size) / 2);
    memcpy(buffer, left->data(), count * 2);
    left->erase(0, count);
    *written = static_cast<LONG>(count * 2);
    return 0;
}

DWORD CALLBACK StreamUnitsOut(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* read)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer), static_cast<size_t>(size));
    *read = size;
    return 0;
}

void SetEditorUnits(std::u16string units)
{
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&units), 0, StreamUnitsIn};
    SendMessageW(g_app.editor, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
}

std::u16string EditorUnits()
{
    std::string bytes;
    EDITSTREAM stream = {reinterpret_cast<DWORD_PTR>(&bytes), 0, StreamUnitsOut};
    SendMessageW(g_app.editor, EM_STREAMOUT, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

TEST_F(ConvertCommand, WritesEveryCharacterAsItsUtf16CodeUnitsAndUndoGivesItBack)
{
    const struct {
        std::u16string text;
        const char* items;
    } cases[] = {
        {u"\u041f\u0440\u0438\u0432\u0435\u0442", "1055,1088,1080,1074,1077,1090"},  // Cyrillic
        {u"\u03a9\u03bc\u03ad\u03b3\u03b1", "937,956,941,947,945"},                   // Greek
        {u"\u65e5\u672c\u8a9e", "26085,26412,35486"},                                  // CJK
        {u"\U0001F600", "55357,56832"},                                                   // an emoji
        {u"5 \u20ac", "\"5\",\" \",8364"},
        {u"caf\u00e9", "\"c\",\"a\",\"f\",233"},
        {std::u16string(u"a\0b", 3), "\"a\",0,\"b\""},
        {u"say \"hi\"", "\"s\",\"a\",\"y\",\" \",34,\"h\",\"i\",34"},
        {u"one\r\ntwo", "\"o\",\"n\",\"e\",13,10,\"t\",\"w\",\"o\""},
        {u"a\tb", "\"a\",9,\"b\""},
        // A full-width full stop: through the ANSI code page it may become '.', and the text would
        // be taken for one already converted.
        {u"\uff0edata", "65294,\"d\",\"a\",\"t\",\"a\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        SetEditorUnits(c.text);
        ASSERT_TRUE(EditorUnits() == c.text) << "the editor holds " << Decimal(EditorUnits());
        ModalDriver driver;
        Command(IDC_TOOL_CONVERT);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(EditorText(), std::string(".data\r\nalign 4\r\n[rename me] \\\r\ndw ") + c.items +
                                    ",0,0\r\n.code\r\n");
        Command(IDM_EDIT_UNDO);
        EXPECT_TRUE(EditorUnits() == c.text) << "Undo gave back " << Decimal(EditorUnits());
    }
}

TEST_F(ConvertCommand, RefusesAConvertedTextWhateverFollowsItsFirstLine)
{
    const std::u16string text = u".data\r\n\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600";
    SetEditorUnits(text);
    const std::string notice = NoticeOfCommand(IDC_TOOL_CONVERT);
    EXPECT_EQ(notice, "Text has already been converted");
    EXPECT_TRUE(EditorUnits() == text) << "the editor holds " << Decimal(EditorUnits());
}

// Types the keys for real, as the keyboard would, and waits until they are queued.
void TypeKeys(const std::vector<WORD>& keys)
{
    for (WORD key : keys) {
        INPUT press[2] = {};
        press[0].type = press[1].type = INPUT_KEYBOARD;
        press[0].ki.wVk = press[1].ki.wVk = key;
        press[1].ki.dwFlags = KEYEVENTF_KEYUP;
        SendInput(2, press, sizeof press[0]);
    }
    for (int i = 0; i < 250 && (HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY) == 0; ++i)
        Sleep(20);
    ASSERT_NE(HIWORD(GetQueueStatus(QS_KEY)) & QS_KEY, 0u) << "the keys did not arrive";
}

// Clicks for real a few characters into the editor's first line, and waits until the click is
// queued. The system finds the window under the pointer when the click is taken.
void ClickInEditor()
{
    POINT point = {40, 8};
    ClientToScreen(g_app.editor, &point);
    INPUT click[3] = {};
    for (INPUT& input : click) {
        input.type = INPUT_MOUSE;
        input.mi.dx = point.x * 65535 / (GetSystemMetrics(SM_CXSCREEN) - 1);
        input.mi.dy = point.y * 65535 / (GetSystemMetrics(SM_CYSCREEN) - 1);
    }
    click[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    click[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    click[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    SendInput(3, click, sizeof click[0]);
    for (int i = 0; i < 250 && (HIWORD(GetQueueStatus(QS_MOUSEBUTTON)) & QS_MOUSEBUTTON) == 0; ++i)
        Sleep(20);
    ASSERT_NE(HIWORD(GetQueueStatus(QS_MOUSEBUTTON)) & QS_MOUSEBUTTON, 0u) << "the click did not arrive";
}

TEST_F(ConvertCommand, KeysAndClicksGivenWhileItRunsAreDiscardedAndTheWindowsOwnMessagesKept)
{
    SetForegroundWindow(g_app.mainWindow);
    SetFocus(g_app.editor);
    // The same click and keys reach the editor when no command runs.
    SetEditor("abcdefghijkl");
    ClickInEditor();
    TypeKeys({'X', 'Y', 'Z'});
    for (int i = 0; i < 250 && EditorText().find("xyz") == std::string::npos; ++i)
        PumpMessages(20);
    ASSERT_NE(EditorText().find("xyz"), std::string::npos) << "the typed keys did not reach the editor";
    ASSERT_NE(EditorText().rfind("xyz", 0), 0u) << "the click did not move the caret: " << EditorText();

    std::string text;
    for (int line = 0; line < 300; ++line)
        text += "line " + std::to_string(line) + " of a text to convert\r\n";
    SetEditor(text);
    ClickInEditor();
    TypeKeys({'X', 'Y', 'Z'});
    PostMessageA(g_app.mainWindow, WM_SIZE, SIZE_RESTORED, 0);
    PostMessageA(g_app.mainWindow, WM_CLOSE, 0, 0);
    ModalDriver driver;
    Command(IDC_TOOL_CONVERT);
    EXPECT_TRUE(driver.AllHandled());
    const std::string converted = ConvertBytesToDwNotation(text);
    EXPECT_TRUE(EditorText() == converted) << "the editor holds:\n" << EditorText().substr(0, 400);
    MSG msg;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE)) << "key message " << msg.message;
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE)) << "mouse message " << msg.message;
    // The window's own messages are still there; taken off here, so that the window stays.
    EXPECT_TRUE(PeekMessageA(&msg, g_app.mainWindow, WM_SIZE, WM_SIZE, PM_REMOVE));
    EXPECT_TRUE(PeekMessageA(&msg, g_app.mainWindow, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    PumpMessages(0);
    EXPECT_TRUE(EditorText() == converted) << "the editor holds:\n" << EditorText().substr(0, 400);
    DWORD start = 1, end = 1;
    SendMessageA(g_app.editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u) << "a click moved the caret";
    EXPECT_EQ(end, 0u);
}

// An editor that reports more text than it copies.
WNDPROC g_editorProc = nullptr;
const int kOverstatement = 7;

LRESULT CALLBACK OverstateLength(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = CallWindowProcA(g_editorProc, hwnd, message, wParam, lParam);
    return message == WM_GETTEXTLENGTH ? result + kOverstatement : result;
}

// Convert streams the editor's text out, which never asks for its length; reading it whole by
// its length must still hand on only what the editor copied.
TEST_F(ConvertCommand, ReadingTheWholeTextHandsOnOnlyTheBytesTheEditorCopied)
{
    SetEditor("short");
    HWND overstating = g_app.editor;
    g_editorProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(overstating, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(OverstateLength)));
    ASSERT_EQ(GetWindowTextLengthA(g_app.editor), 5 + kOverstatement);

    EXPECT_EQ(GetWindowTextString(g_app.editor), "short") << "no NUL or padding spaces";
    SetWindowLongPtrA(overstating, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_editorProc));
}

// --- Edit > Convert for ------------------------------------------------------------------------

struct SyntaxChoice {
    DwSyntax syntax;
    const char* name;
    UINT command;
    const char* shown;      // in the status bar's third part
    const char* converted;  // Convert's output for kChoiceText
};

// Printable ASCII, the double quote, the backslash (GNU as would read '\' as an escape) and a
// line end.
const char kChoiceText[] = "a\"b\\c\r\n";

const SyntaxChoice kChoices[] = {
    {DwSyntax::Masm, "MASM", IDM_CONVERT_FOR_MASM, "For MASM",
     ".data\r\nalign 4\r\n[rename me] \\\r\ndw \"a\",34,\"b\",\"\\\",\"c\",13,10,0,0\r\n.code\r\n"},
    {DwSyntax::Nasm, "NASM", IDM_CONVERT_FOR_NASM, "For NASM / YASM",
     "section .data\r\nalign 4, db 0\r\n[rename me]:\r\ndw \"a\",34,\"b\",\"\\\",\"c\",13,10,0,0\r\nsection .text\r\n"},
    {DwSyntax::Fasm, "FASM", IDM_CONVERT_FOR_FASM, "For FASM",
     "section '.data' data readable writeable\r\nalign 4\r\n[rename me]:\r\n"
     "dw \"a\",34,\"b\",\"\\\",\"c\",13,10,0,0\r\nsection '.text' code readable executable\r\n"},
    {DwSyntax::Gas, "GNU as", IDM_CONVERT_FOR_GAS, "For GNU as",
     ".data\r\n.balign 4\r\n[rename me]:\r\n.short 'a',34,'b',92,'c',13,10,0,0\r\n.text\r\n"},
};

std::string SyntaxShown()
{
    char text[128] = {};
    SendMessageA(g_app.statusBar, SB_GETTEXTA, 2, reinterpret_cast<LPARAM>(text));
    return text;
}

// The Convert for items, each as '*' when checked with a radio mark and '-' otherwise; '?' for
// any other state or an item not found.
std::string CheckedSyntaxItems()
{
    std::string marks;
    for (const SyntaxChoice& choice : kChoices) {
        MENUITEMINFOA item = {};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_STATE;
        if (!GetMenuItemInfoA(g_app.menu, choice.command, FALSE, &item) || !(item.fType & MFT_RADIOCHECK))
            marks += '?';
        else
            marks += (item.fState & MFS_CHECKED) ? '*' : '-';
    }
    return marks;
}

std::string CheckMarksFor(size_t chosen)
{
    std::string marks(sizeof kChoices / sizeof kChoices[0], '-');
    marks[chosen] = '*';
    return marks;
}

TEST_F(ConvertCommand, EachConvertForItemChangesTheOutputTheCheckMarkAndTheStatusBar)
{
    EXPECT_EQ(CheckedSyntaxItems(), CheckMarksFor(0)) << "MASM at first";
    EXPECT_EQ(SyntaxShown(), "For MASM");
    // Every item after every other, back to MASM at the end.
    const size_t order[] = {1, 2, 3, 0, 3, 1, 0, 2, 0};
    for (size_t index : order) {
        const SyntaxChoice& choice = kChoices[index];
        SCOPED_TRACE(choice.name);
        ModalDriver driver;
        Command(choice.command);
        EXPECT_EQ(CheckedSyntaxItems(), CheckMarksFor(index));
        EXPECT_EQ(SyntaxShown(), choice.shown);
        SetEditor(kChoiceText);
        Command(IDC_TOOL_CONVERT);
        EXPECT_TRUE(driver.AllHandled()) << "no notice";
        EXPECT_EQ(EditorText(), choice.converted);
    }
}

// A text longer than a word line, in every kind of code unit: each syntax writes the same words as
// the portable converter for that syntax, 24 to a line, each line opened by its keyword.
TEST_F(ConvertCommand, EverySyntaxWritesTheWordsOfEveryKindOfCharacter)
{
    std::u16string text = u"Caf\u00e9 \u65e5\u672c \U0001F600 \"q\" back\\slash\ttab\r\n";
    text += std::u16string(u"a\0b", 3) + u"\u041f\u0440\u0438\u0432\u0435\u0442";
        for (size_t i = 0; i < sizeof kChoices / sizeof kChoices[0]; ++i) {
        SCOPED_TRACE(kChoices[i].name);
        const bool gas = kChoices[i].syntax == DwSyntax::Gas;
        const std::string keyword = gas ? ".short " : "dw ";
        Command(kChoices[i].command);
        SetEditorUnits(text);
        ModalDriver driver;
        Command(IDC_TOOL_CONVERT);
        EXPECT_TRUE(driver.AllHandled());
        const std::string converted = EditorText();
        EXPECT_EQ(converted, ConvertUtf16ToDwNotation(text, kChoices[i].syntax));
        // The label line, then the word lines up to the line of the two zeros.
        const size_t labelEnd = converted.find("[rename me]");
        ASSERT_NE(labelEnd, std::string::npos) << converted;
        size_t line = converted.find("\r\n", labelEnd) + 2;
        int wordLines = 0;
        while (converted.compare(line, keyword.size(), keyword) == 0) {
            ++wordLines;
            line = converted.find("\r\n", line) + 2;
        }
        EXPECT_EQ(wordLines, 2) << converted;
        EXPECT_NE(converted.find(gas ? "'C','a','f',233,' ',26085,26412,' ',55357,56832,' ',34,'q',34"
                                        : "\"C\",\"a\",\"f\",233,\" \",26085,26412,\" \",55357,56832,\" \",34,\"q\",34"),
                  std::string::npos)
            << converted;
        EXPECT_NE(converted.find(",0,0\r\n"), std::string::npos) << converted;
    }
}

TEST_F(ConvertCommand, RedoConvertsForTheSyntaxChosenSinceTheUndo)
{
    SetEditor(kChoiceText);
    Command(IDM_CONVERT_FOR_NASM);
    ModalDriver driver;
    Command(IDC_TOOL_CONVERT);
    EXPECT_EQ(EditorText(), kChoices[1].converted);
    Command(IDM_EDIT_UNDO);
    EXPECT_EQ(EditorText(), kChoiceText);
    Command(IDM_CONVERT_FOR_GAS);
    Command(IDM_EDIT_REDO);
    EXPECT_EQ(EditorText(), kChoices[3].converted) << "Redo after choosing GNU as";
    Command(IDM_EDIT_UNDO);
    EXPECT_EQ(EditorText(), kChoiceText);
    Command(IDM_CONVERT_FOR_MASM);
    Command(IDM_EDIT_REDO);
    EXPECT_EQ(EditorText(), kChoices[0].converted) << "Redo after choosing MASM";
    EXPECT_TRUE(driver.AllHandled()) << "no notice";
}

// Whatever syntax is chosen now, the output of any syntax is taken for converted text.
TEST_F(ConvertCommand, RefusesTextConvertedForAnySyntax)
{
    for (const SyntaxChoice& converted : kChoices) {
        for (const SyntaxChoice& chosen : kChoices) {
            SCOPED_TRACE(std::string(converted.name) + " output, " + chosen.name + " chosen");
            Command(chosen.command);
            SetEditor(converted.converted);
            const std::string notice = NoticeOfCommand(IDC_TOOL_CONVERT);
            EXPECT_EQ(notice, "Text has already been converted");
            EXPECT_EQ(EditorText(), converted.converted);
        }
    }
    // Only the section line of each syntax's own output: these are texts to convert.
    Command(IDM_CONVERT_FOR_MASM);
    for (const char* text : {"section .dat", "section '.data'", "section .text", ".balign 4"}) {
        SCOPED_TRACE(text);
        SetEditor(text);
        ModalDriver driver;
        Command(IDC_TOOL_CONVERT);
        EXPECT_TRUE(driver.AllHandled()) << "no notice";
        EXPECT_EQ(EditorText(), ConvertBytesToDwNotation(text));
    }
}

// A key under a volatile one must be volatile too: the choice cannot be kept there.
TEST_F(ConvertCommand, AChoiceThatCannotBeKeptHoldsUntilTheProgramClosesAndSaysWhy)
{
    HKEY scratch = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, ScratchSettingsKey().c_str(), 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &scratch, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(scratch);
    UseSettingsKey(ScratchSettingsKey() + "\\kept");
    const std::string notice = NoticeOfCommand(IDM_CONVERT_FOR_FASM);
    EXPECT_NE(notice.find("until the program closes"), std::string::npos) << notice;
    EXPECT_NE(notice.find(SystemText(ERROR_CHILD_MUST_BE_VOLATILE)), std::string::npos) << notice;
    EXPECT_EQ(CheckedSyntaxItems(), CheckMarksFor(2));
    EXPECT_EQ(SyntaxShown(), "For FASM");
    SetEditor(kChoiceText);
    Command(IDC_TOOL_CONVERT);
    EXPECT_EQ(EditorText(), kChoices[2].converted);
}

// The bytes of `units` in UTF-16, the byte order mark first.
std::string Utf16Bytes(const std::u16string& units, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : units) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

using ConvertAndSave = WholeTextReplacement;

// The notation is ASCII, and assemblers take neither UTF-16 nor a byte order mark: Save writes it
// as plain bytes whatever file the text came from. Undo brings that file's encoding back with its
// text, so the text saves back byte for byte, and Redo converts again.
TEST_F(ConvertAndSave, UnicodeFileConvertedIsSavedAsPlainBytesAndUndoBringsItsEncodingBack)
{
    const std::u16string text = u"\u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \U0001F600 \u00e9\r\n\"q\"\tend";
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC "
                             "\xF0\x9F\x98\x80 \xC3\xA9\r\n\"q\"\tend";
    const struct {
        const char* shown;  // the file's encoding, as the status bar names it
        std::string bytes;
    } files[] = {
        {"UTF-16 LE", Utf16Bytes(text, false)},
        {"UTF-16 BE", Utf16Bytes(text, true)},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + utf8},
        {"UTF-8", utf8},
    };
    const std::string in = ScratchFile("convert-in"), out = ScratchFile("convert-out");
    for (const auto& file : files) {
        for (UINT command : {IDM_CONVERT_FOR_MASM, IDM_CONVERT_FOR_NASM, IDM_CONVERT_FOR_GAS}) {
            SCOPED_TRACE(std::string(file.shown) + ", command " + std::to_string(command));
            Command(command);
            WriteScratchFile(in, file.bytes);
            ModalDriver driver;
            ASSERT_TRUE(OpenFileIntoEditor(g_app.mainWindow, in));
            ASSERT_TRUE(GetEditorUnicodeText(g_app.editor) == text) << Decimal(GetEditorUnicodeText(g_app.editor));
            ASSERT_EQ(StatusPart(1), file.shown);

            Command(IDC_TOOL_CONVERT);
            const std::string notation = ConvertUtf16ToDwNotation(text, g_app.syntax);
            ASSERT_EQ(EditorText(), notation);
            EXPECT_EQ(StatusPart(1), "ANSI") << "after Convert";
            ASSERT_TRUE(SaveEditorToFile(g_app.mainWindow, out));
            const std::string saved = ReadScratchFile(out);
            EXPECT_TRUE(saved == notation) << "saved " << saved.size() << " bytes, " << notation.size()
                                           << " wanted; they begin " << Hex(saved.substr(0, 12));
            EXPECT_EQ(StatusPart(1), "ANSI") << "after Save";

            Command(IDM_EDIT_UNDO);
            EXPECT_TRUE(GetEditorUnicodeText(g_app.editor) == text) << Decimal(GetEditorUnicodeText(g_app.editor));
            EXPECT_EQ(StatusPart(1), file.shown) << "after Undo";
            ASSERT_TRUE(SaveEditorToFile(g_app.mainWindow, out));
            EXPECT_EQ(Hex(ReadScratchFile(out)), Hex(file.bytes)) << "saved after Undo";

            Command(IDM_EDIT_REDO);
            EXPECT_EQ(EditorText(), notation) << "after Redo";
            EXPECT_EQ(StatusPart(1), "ANSI") << "after Redo";
            EXPECT_TRUE(driver.AllHandled()) << "no notice";
        }
    }
}

}  // namespace
