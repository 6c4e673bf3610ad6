/*
 * Drives the Options dialog opened from Edit > Options... by sending its controls the messages
 * that typing, clicks and keys would produce. It then checks what the dialog returned, what ended
 * up in g_app.options and which values were written under the scratch settings key.
 * RunOptionsDialog is the single way in: it queues the action on a ModalDriver before
 * ShowOptionsDialog blocks, so the action runs while the dialog's own modal loop is live. Keys go
 * through IsDialogMessageA as that loop would pass them, and each combo pick is followed by the
 * CBN_SELCHANGE notice a real pick sends. Several tests pick a syntax first with Command, because
 * which names are refused and whether compact strings are offered depend on it.
 */
#include "app/commands/options_dialog.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/convert_command.h"
#include "core/dw_options.h"
#include "core/dw_writer.h"
#include "core/label_rules.h"
#include "resources/resource.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {

using OptionsDialog = RunningApp;

std::string ControlText(HWND box, int id)
{
    return GetWindowTextString(GetDlgItem(box, id));
}

void SetControlText(HWND box, int id, const std::wstring& text)
{
    SetWindowTextW(GetDlgItem(box, id), text.c_str());
}

std::string SelectedChoice(HWND box, int id)
{
    HWND combo = GetDlgItem(box, id);
    const LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    if (index == CB_ERR)
        return "<none>";
    // CB_GETLBTEXT is given no buffer size, so item texts must stay under 32 characters with their
    // terminator; the lists here hold numbers of one or two digits.
    char text[32] = {};
    SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text));
    return text;
}

std::vector<std::string> Choices(HWND box, int id)
{
    HWND combo = GetDlgItem(box, id);
    std::vector<std::string> choices;
    // The items come back in list order, which the tests compare exactly.
    for (LRESULT i = 0; i < SendMessageA(combo, CB_GETCOUNT, 0, 0); ++i) {
        char text[32] = {};
        SendMessageA(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        choices.push_back(text);
    }
    return choices;
}

// Selects the choice as a click in the list would, with the notice the dialog gets of it.
void Choose(HWND box, int id, const char* text)
{
    HWND combo = GetDlgItem(box, id);
    // With a start index of -1 the search runs from the top and takes the first item that begins
    // with the text, so "1" in the alignment list picks "1", which comes before "16".
    SendMessageA(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(text));
    // Selecting by message tells the dialog nothing, so the WM_COMMAND that a user's pick would
    // bring is sent here; without it the dialog is not told of the change.
    SendMessageA(box, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
}

// A key pressed with the focus where it is, as the dialog's own loop hands it to the dialog manager.
void PressKey(HWND box, UINT message, WPARAM key)
{
    HWND focus = GetFocus();
    // The message goes to the focused control, as the keyboard would send it, or to the dialog
    // itself when nothing has the focus.
    MSG msg = {focus != nullptr ? focus : box, message, key, 0x00010001, 0, {0, 0}};
    // IsDialogMessageA handles Tab, Enter, Escape and Alt letters itself and returns nonzero;
    // anything it leaves is translated and dispatched as a plain message loop would.
    if (!IsDialogMessageA(box, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// Opens Edit > Options..., hands the dialog to `act` and returns what the dialog ended with; a
// dialog that `act` leaves open is cancelled, and the test fails.
INT_PTR RunOptionsDialog(const std::function<void(HWND box)>& act)
{
    INT_PTR result = -2;
    bool leftOpen = false;
    ModalDriver driver;
    // The action is registered before the dialog opens, because ShowOptionsDialog does not return
    // until the dialog has ended.
    driver.Then([&](HWND box) {
        act(box);
        // Checked after the action so a dialog it closed counts as closed; sending IDCANCEL to one
        // left open lets ShowOptionsDialog return instead of blocking the run.
        leftOpen = IsWindow(box) && IsWindowVisible(box);
        if (leftOpen)
            SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    });
    result = ShowOptionsDialog(g_app.mainWindow);
    EXPECT_TRUE(driver.AllHandled()) << "the dialog did not come, or a box came after it";
    EXPECT_FALSE(leftOpen) << "the dialog stayed open";
    return result;
}

// The registry value `name` of the program's key as "TYPE:DATA", or "<none>".
std::string KeptValue(const char* name)
{
    BYTE data[512] = {};
    DWORD size = sizeof data, type = 0;
    // RRF_RT_ANY accepts every type, so a value of the wrong type is reported rather than refused,
    // and RRF_NOEXPAND keeps an expandable string from being rewritten while it is read.
    if (RegGetValueA(HKEY_CURRENT_USER, ScratchSettingsKey().c_str(), name, RRF_RT_ANY | RRF_NOEXPAND, &type, data,
                     &size) != ERROR_SUCCESS)
        return "<none>";
    if (type == REG_DWORD)
        return "dword:" + std::to_string(*reinterpret_cast<DWORD*>(data));
    if (type == REG_SZ)
        return "sz:" + std::string(reinterpret_cast<char*>(data));
    // Any other type is named by its number, so a failing comparison shows what was written.
    return "type " + std::to_string(type);
}

std::string DescribeOptions(const DwOptions& options)
{
    // All five fields go into one string so a failed EXPECT_EQ shows every field at once; the
    // syntax is left out, so two option sets that differ only in syntax compare equal here.
    return "label '" + options.label + "', length '" + options.lengthName + "', compact " +
           std::to_string(options.compact) + ", zeros " + std::to_string(options.zeros) + ", align " +
           std::to_string(options.align);
}

void ExpectDefaultOptions()
{
    const DwOptions defaults{};
    EXPECT_EQ(DescribeOptions(g_app.options), DescribeOptions(defaults));
    // Besides the options in memory, none of the five values may have been written, so a refused
    // or cancelled dialog has changed neither.
    for (const char* name : {"Label", "Length", "Compact", "Zeros", "Alignment"})
        EXPECT_EQ(KeptValue(name), "<none>") << name;
}

// The text has quotes, two characters outside ASCII and a CR LF, so converting it exercises more
// than plain letters.
const char16_t kText[] = u"Hi \"you\" \u00e9\u20ac\r\nline two of a text long enough for more than one word line";

TEST_F(OptionsDialog, ShowsTheDefaultsFirstAndEnterKeepsWhatWasChosenForConvertAndTheNextStart)
{
    // NASM is chosen first because the syntax line and whether compact strings are offered follow
    // the syntax in effect.
    Command(IDM_CONVERT_FOR_NASM);
    std::string label = "?", length = "?", reason = "?", zeros, align, syntaxLine;
    std::vector<std::string> zerosChoices, alignChoices;
    bool compactChecked = true, compactEnabled = false;
    const INT_PTR result = RunOptionsDialog([&](HWND box) {
        label = ControlText(box, IDC_OPTIONS_LABEL);
        length = ControlText(box, IDC_OPTIONS_LENGTH);
        reason = ControlText(box, IDC_OPTIONS_REASON);
        syntaxLine = ControlText(box, IDC_OPTIONS_SYNTAX);
        compactChecked = IsDlgButtonChecked(box, IDC_OPTIONS_COMPACT) == BST_CHECKED;
        compactEnabled = IsWindowEnabled(GetDlgItem(box, IDC_OPTIONS_COMPACT)) != FALSE;
        zeros = SelectedChoice(box, IDC_OPTIONS_ZEROS);
        align = SelectedChoice(box, IDC_OPTIONS_ALIGN);
        zerosChoices = Choices(box, IDC_OPTIONS_ZEROS);
        alignChoices = Choices(box, IDC_OPTIONS_ALIGN);
        // The spaces around the name show that the dialog trims it: "greeting" is what is kept.
        SetControlText(box, IDC_OPTIONS_LABEL, L"  greeting ");
        SetControlText(box, IDC_OPTIONS_LENGTH, L"greeting_len");
        CheckDlgButton(box, IDC_OPTIONS_COMPACT, BST_CHECKED);
        Choose(box, IDC_OPTIONS_ZEROS, "1");
        Choose(box, IDC_OPTIONS_ALIGN, "16");
        // With the focus in an edit field, Enter reaches the default button through
        // IsDialogMessageA, giving IDOK.
        SetFocus(GetDlgItem(box, IDC_OPTIONS_LABEL));
        PressKey(box, WM_KEYDOWN, VK_RETURN);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(label, "") << "the placeholder shows as no name";
    EXPECT_EQ(length, "");
    EXPECT_EQ(reason, "");
    EXPECT_NE(syntaxLine.find("NASM / YASM"), std::string::npos) << syntaxLine;
    EXPECT_FALSE(compactChecked);
    EXPECT_TRUE(compactEnabled) << "NASM has compact strings";
    // The defaults shown are two zeros and an alignment of 4, the same values a bad kept value
    // falls back to at start-up.
    EXPECT_EQ(zeros, "2");
    EXPECT_EQ(align, "4");
    EXPECT_EQ(zerosChoices, (std::vector<std::string>{"0", "1", "2"}));
    EXPECT_EQ(alignChoices, (std::vector<std::string>{"1", "2", "4", "8", "16"}));

    DwOptions chosen{};
    chosen.syntax = DwSyntax::Nasm;
    chosen.label = "greeting";
    chosen.lengthName = "greeting_len";
    chosen.compact = true;
    chosen.zeros = 1;
    chosen.align = 16;
    // DescribeOptions skips the syntax, so chosen.syntax matters only for the conversion below.
    EXPECT_EQ(DescribeOptions(g_app.options), DescribeOptions(chosen));
    EXPECT_EQ(KeptValue("Label"), "sz:greeting");
    EXPECT_EQ(KeptValue("Length"), "sz:greeting_len");
    EXPECT_EQ(KeptValue("Compact"), "dword:1");
    EXPECT_EQ(KeptValue("Zeros"), "dword:1");
    EXPECT_EQ(KeptValue("Alignment"), "dword:16");

    ASSERT_EQ(ReplaceEditorUnicodeText(kText), 0u);
    {
        // A driver given no action expects no box, so Convert must run without asking or warning.
        ModalDriver noNotice;
        Command(IDC_TOOL_CONVERT);
        EXPECT_TRUE(noNotice.AllHandled()) << "no notice";
    }
    // The expected text comes from ConvertUtf16ToDwNotation itself, so what is checked is that
    // Convert used the chosen options.
    const std::string expected = ConvertUtf16ToDwNotation(kText, chosen);
    EXPECT_EQ(EditorText(), expected);
    EXPECT_NE(expected.find("greeting"), std::string::npos) << expected;
    EXPECT_NE(expected.find("greeting_len"), std::string::npos) << expected;

    // Started again, the program has them and the dialog shows them.
    Restart();
    // Restart runs start-up again, so these options were read back from the five kept values.
    EXPECT_EQ(DescribeOptions(g_app.options), DescribeOptions(chosen));
    const INT_PTR again = RunOptionsDialog([&](HWND box) {
        label = ControlText(box, IDC_OPTIONS_LABEL);
        length = ControlText(box, IDC_OPTIONS_LENGTH);
        compactChecked = IsDlgButtonChecked(box, IDC_OPTIONS_COMPACT) == BST_CHECKED;
        zeros = SelectedChoice(box, IDC_OPTIONS_ZEROS);
        align = SelectedChoice(box, IDC_OPTIONS_ALIGN);
        // Escape ends this second dialog with IDCANCEL, so only what it showed is checked.
        PressKey(box, WM_KEYDOWN, VK_ESCAPE);
    });
    EXPECT_EQ(again, IDCANCEL);
    EXPECT_EQ(label, "greeting");
    EXPECT_EQ(length, "greeting_len");
    EXPECT_TRUE(compactChecked);
    EXPECT_EQ(zeros, "1");
    EXPECT_EQ(align, "16");
}

TEST_F(OptionsDialog, EmptyNamesGiveThePlaceholderAndNoLengthSymbol)
{
    // Set in memory only, so the registry checks below see just what OK wrote.
    g_app.options.label = "old_label";
    g_app.options.lengthName = "old_len";
    const INT_PTR result = RunOptionsDialog([](HWND box) {
        SetControlText(box, IDC_OPTIONS_LABEL, L"");
        // A length symbol of one space trims to nothing, which means no length symbol.
        SetControlText(box, IDC_OPTIONS_LENGTH, L" ");
        SendMessageA(GetDlgItem(box, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(result, IDOK);
    // An empty label becomes the placeholder in memory but is kept as an empty string, which
    // start-up reads as the default label.
    EXPECT_EQ(g_app.options.label, "[rename me]");
    EXPECT_EQ(g_app.options.lengthName, "");
    EXPECT_EQ(KeptValue("Label"), "sz:");
    EXPECT_EQ(KeptValue("Length"), "sz:");
}

TEST_F(OptionsDialog, RefusesANameTheSyntaxDoesNotTakeShowingWhyWithTheFocusOnIt)
{
    // Each case pairs a syntax with a name it refuses: a leading digit, a register, a leading @ or
    // $, a space, a length symbol equal to the label, or characters outside ASCII; the reason
    // column is only a part of the text, so the wording around it may vary.
    const struct {
        UINT syntax;
        const wchar_t* label;
        const wchar_t* length;
        int refused;         // the field that gets the focus
        const char* reason;  // a part of what the dialog says
    } cases[] = {
        {IDM_CONVERT_FOR_MASM, L"1st", L"", IDC_OPTIONS_LABEL, "The label \"1st\" is not a name MASM takes"},
        {IDM_CONVERT_FOR_MASM, L"eax", L"", IDC_OPTIONS_LABEL, "The label \"eax\" is not a name MASM takes"},
        {IDM_CONVERT_FOR_GAS, L"@home", L"", IDC_OPTIONS_LABEL, "not a name GNU as takes"},
        {IDM_CONVERT_FOR_NASM, L"text", L"a b", IDC_OPTIONS_LENGTH,
         "The length symbol \"a b\" is not a name NASM / YASM takes"},
        {IDM_CONVERT_FOR_FASM, L"", L"$len", IDC_OPTIONS_LENGTH, "not a name FASM takes"},
        {IDM_CONVERT_FOR_MASM, L"same", L"same", IDC_OPTIONS_LENGTH, "is the label's own name"},
        {IDM_CONVERT_FOR_MASM, L"\u65e5\u672c", L"", IDC_OPTIONS_LABEL, "outside ASCII"},
        {IDM_CONVERT_FOR_NASM, L"ok", L"caf\u00e9", IDC_OPTIONS_LENGTH, "outside ASCII"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Narrow(c.label) + " / " + Narrow(c.length));
        // The syntax is chosen per case because each assembler refuses different names.
        Command(c.syntax);
        std::string reason, typed;
        bool stillOpen = false, focused = false;
        const INT_PTR result = RunOptionsDialog([&](HWND box) {
            SetControlText(box, IDC_OPTIONS_LABEL, c.label);
            SetControlText(box, IDC_OPTIONS_LENGTH, c.length);
            // IDOK is sent straight to the dialog, and a refused name must leave it visible, which
            // stillOpen records.
            SendMessageA(box, WM_COMMAND, IDOK, 0);
            stillOpen = IsWindowVisible(box) != FALSE;
            reason = ControlText(box, IDC_OPTIONS_REASON);
            focused = GetFocus() == GetDlgItem(box, c.refused);
            typed = ControlText(box, c.refused);
            // Closing with IDCANCEL after reading makes every case end the same way, which the
            // result check relies on.
            SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_TRUE(stillOpen) << "a refused name keeps the dialog open";
        EXPECT_NE(reason.find(c.reason), std::string::npos) << "the dialog said: " << reason;
        EXPECT_TRUE(focused) << "the refused name has the focus";
        EXPECT_FALSE(typed.empty()) << "the refused name stays as typed";
        // The Command that changed the syntax does not count against the defaults, since neither
        // DescribeOptions nor the five values checked include the syntax.
        ExpectDefaultOptions();
    }
    // The reason names the syntax's rules.
    Command(IDM_CONVERT_FOR_GAS);
    std::string reason;
    RunOptionsDialog([&](HWND box) {
        SetControlText(box, IDC_OPTIONS_LABEL, L"9lives");
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        reason = ControlText(box, IDC_OPTIONS_REASON);
        SendMessageA(box, WM_COMMAND, IDCANCEL, 0);
    });
    // The reason must carry the exact text DescribeLabelRules gives for GNU as.
    EXPECT_NE(reason.find(DescribeLabelRules(DwSyntax::Gas)), std::string::npos) << reason;
}

TEST_F(OptionsDialog, EscapeCancelAndTheCloseBoxChangeNothing)
{
    const struct {
        const char* what;
        std::function<void(HWND box)> close;
    } ways[] = {
        {"Escape", [](HWND box) { PressKey(box, WM_KEYDOWN, VK_ESCAPE); }},
        {"Cancel", [](HWND box) { SendMessageA(GetDlgItem(box, IDCANCEL), BM_CLICK, 0, 0); }},
        {"close box",
         [](HWND box) {
             // The dialog manager posts itself IDCANCEL for it; taken here as its loop would take it.
             SendMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
             MSG msg;
             // Only messages for the dialog are taken, so the IDCANCEL it posted is handled before
             // the action returns and before RunOptionsDialog checks whether it stayed open.
             while (PeekMessageA(&msg, box, 0, 0, PM_REMOVE))
                 DispatchMessageA(&msg);
         }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.what);
        const INT_PTR result = RunOptionsDialog([&](HWND box) {
            // Every field is changed first so that a close which applied anything shows in the
            // checks below; the focus is then left in an edit field, where Escape must still
            // cancel.
            SetControlText(box, IDC_OPTIONS_LABEL, L"changed");
            SetControlText(box, IDC_OPTIONS_LENGTH, L"changed_len");
            CheckDlgButton(box, IDC_OPTIONS_COMPACT, BST_CHECKED);
            Choose(box, IDC_OPTIONS_ZEROS, "0");
            Choose(box, IDC_OPTIONS_ALIGN, "8");
            SetFocus(GetDlgItem(box, IDC_OPTIONS_LENGTH));
            way.close(box);
        });
        EXPECT_EQ(result, IDCANCEL);
        ExpectDefaultOptions();
    }
}

TEST_F(OptionsDialog, CompactStringsAreOfferedOnlyForASyntaxThatHasThem)
{
    const struct {
        UINT command;
        bool offered;
    } cases[] = {{IDM_CONVERT_FOR_MASM, false}, {IDM_CONVERT_FOR_NASM, true}, {IDM_CONVERT_FOR_FASM, true},
                 {IDM_CONVERT_FOR_GAS, false}};
    // Compact is switched on in memory for every case, so each dialog shows the kept choice
    // whether or not the syntax can use it.
    g_app.options.compact = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Command(c.command);
        // Both start at the value the case does not expect, so a dialog that never came fails the
        // checks.
        bool enabled = !c.offered, checked = false;
        RunOptionsDialog([&](HWND box) {
            enabled = IsWindowEnabled(GetDlgItem(box, IDC_OPTIONS_COMPACT)) != FALSE;
            checked = IsDlgButtonChecked(box, IDC_OPTIONS_COMPACT) == BST_CHECKED;
            PressKey(box, WM_KEYDOWN, VK_ESCAPE);
        });
        EXPECT_EQ(enabled, c.offered);
        EXPECT_TRUE(checked) << "the kept choice shows, greyed where it does not apply";
        // OptionsInEffect applies compact only where the syntax has it, whatever the kept choice
        // is.
        EXPECT_EQ(OptionsInEffect().compact, c.offered);
    }
}

// Tab goes from field to field in the order they are shown; each letter of a field's name with
// Alt takes the focus to it.
TEST_F(OptionsDialog, TabAndTheUnderlinedLettersReachEveryField)
{
    Command(IDM_CONVERT_FOR_NASM);  // compact strings are offered, so Tab reaches them
    std::vector<int> order;
    std::vector<std::string> reached;
    RunOptionsDialog([&](HWND box) {
        // The first entry is where the dialog put the focus when it opened.
        order.push_back(GetDlgCtrlID(GetFocus()));
        // Six presses visit the other six stops; the seventh must come back round to the label.
        for (int i = 0; i < 6; ++i) {
            PressKey(box, WM_KEYDOWN, VK_TAB);
            order.push_back(GetDlgCtrlID(GetFocus()));
        }
        PressKey(box, WM_KEYDOWN, VK_TAB);
        order.push_back(GetDlgCtrlID(GetFocus()));
        const struct {
            char letter;
            int field;
        } letters[] = {{'s', IDC_OPTIONS_LENGTH}, {'z', IDC_OPTIONS_ZEROS}, {'a', IDC_OPTIONS_ALIGN},
                       {'l', IDC_OPTIONS_LABEL}};
        for (const auto& letter : letters) {
            // WM_SYSCHAR is the Alt+letter message; for an edit field or a list the dialog manager
            // moves the focus past the label text that carries the letter to the control after it.
            PressKey(box, WM_SYSCHAR, static_cast<WPARAM>(letter.letter));
            reached.push_back(std::string(1, letter.letter) +
                              (GetDlgCtrlID(GetFocus()) == letter.field ? " reached" : " missed"));
        }
        PressKey(box, WM_KEYDOWN, VK_ESCAPE);
    });
    EXPECT_EQ(order, (std::vector<int>{IDC_OPTIONS_LABEL, IDC_OPTIONS_LENGTH, IDC_OPTIONS_COMPACT, IDC_OPTIONS_ZEROS,
                                       IDC_OPTIONS_ALIGN, IDOK, IDCANCEL, IDC_OPTIONS_LABEL}));
    EXPECT_EQ(reached, (std::vector<std::string>{"s reached", "z reached", "a reached", "l reached"}));
}

// The lines a static or button text needs in its control's width, in the dialog's font.
BOOL CALLBACK CollectTextsThatDoNotFit(HWND control, LPARAM lParam)
{
    // lParam carries the result list through EnumChildWindows.
    auto* overflowing = reinterpret_cast<std::vector<std::string>*>(lParam);
    const std::string text = GetWindowTextString(control);
    const std::string className = GetClassNameString(control);
    // Edit fields and lists are skipped; only static texts and button captions are measured.
    if (text.empty() || (className != "Static" && className != "Button"))
        return TRUE;
    RECT place = {};
    GetClientRect(control, &place);
    // A check box's text starts after its box.
    const bool checkBox =
        className == "Button" && (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) == BS_AUTOCHECKBOX;
    // For example, with a check mark 13 pixels wide, a check box 150 pixels across leaves 150 -
    // (13 + 4) = 133 pixels for its text.
    const LONG width = place.right - (checkBox ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 0);
    HDC dc = GetDC(control);
    // GetDC gives the device's default font, so the control's own font is selected to measure what
    // is actually drawn.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)));
    RECT needed = {0, 0, width, 0};
    // DT_CALCRECT only measures: it wraps at word breaks within the width, widens the rectangle
    // when a single word is longer, and sets the height the lines need.
    DrawTextA(dc, text.c_str(), -1, &needed, DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    // Too wide means a word that cannot wrap; too tall means more lines than the control has room
    // for.
    if (needed.right > width || needed.bottom > place.bottom)
        overflowing->push_back(text + " (needs " + std::to_string(needed.right) + " x " +
                               std::to_string(needed.bottom) + ", has " + std::to_string(width) + " x " +
                               std::to_string(place.bottom) + ")");
    // Returning TRUE keeps the enumeration going over every child.
    return TRUE;
}

TEST_F(OptionsDialog, EveryTextFitsItsControlTheLongestReasonToo)
{
    // NASM's rules are the longest, and the name shown in a reason is cut at 40 characters.
    Command(IDM_CONVERT_FOR_NASM);
    std::vector<std::string> overflowing;
    std::string reason;
    RunOptionsDialog([&](HWND box) {
        // A leading digit makes NASM refuse the label, and 201 characters is far past the 40 at
        // which the reason cuts the name, so the reason is at its longest.
        SetControlText(box, IDC_OPTIONS_LABEL, L"1" + std::wstring(200, L'x'));
        SendMessageA(box, WM_COMMAND, IDOK, 0);
        reason = ControlText(box, IDC_OPTIONS_REASON);
        // Measured while the reason is showing, so it is checked along with every other text.
        EnumChildWindows(box, CollectTextsThatDoNotFit, reinterpret_cast<LPARAM>(&overflowing));
        PressKey(box, WM_KEYDOWN, VK_ESCAPE);
    });
    EXPECT_NE(reason.find("xxx..."), std::string::npos) << reason;
    EXPECT_EQ(overflowing, std::vector<std::string>{});
}

}  // namespace
