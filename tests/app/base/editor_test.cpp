/*
 * Tests the editor in a running application. They cover byte round trips through the window text
 * and whole-text replacement leaving a freshly set-up editor. They also cover recovery when
 * creating a new rich edit control is refused, and the status bar's progress. The refusal test
 * fails RichEdit20A creation with a thread CBT hook, answers the notice through ModalDriver, and
 * checks that the editor, its text and the kept record are unchanged. The progress test subclasses
 * the status bar, logging each text, the cursor and whether a paint followed.
 */
#include "app/base/editor.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/commands/file_commands.h"
#include "core/dw_notation.h"
#include "resources/resource.h"
#include "tests/support/running_app.h"
#include "tests/support/whole_text_replacement.h"
#include "tests/support/win_test_support.h"

namespace {

using Editor = RunningApp;

// Bytes 0x80 to 0xFF must survive the ANSI window-text path, and an empty string must read back
// empty.
TEST_F(Editor, TextRoundTripsHighBytes)
{
    const std::string text = "caf\xe9 \x80\xff\r\nline";
    SetWindowTextString(g_app.editor, text);
    EXPECT_EQ(GetWindowTextString(g_app.editor), text);
    SetWindowTextString(g_app.editor, "");
    EXPECT_EQ(GetWindowTextString(g_app.editor), "");
}

TEST_F(WholeTextReplacement, ConvertAndClearLeaveExactlyTheirTextInAnEditorSetUpAsAtStartUp)
{
    // Wine's editor takes converted text slowly: short lines keep the result small.
    const std::string text = MakeLines(3000, 12);
    // ReplaceEditorText returns 0 on success.
    ASSERT_EQ(ReplaceEditorText(text), 0u);
    ASSERT_EQ(EditorText(), text);
    const struct {
        WPARAM command;
        std::string expected;
    } steps[] = {{IDC_TOOL_CONVERT, ConvertedAnsiText(text)}, {IDC_TOOL_CLEAR, ""}, {IDC_TOOL_CLEAR, ""}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        HWND before = g_app.editor;
        Command(step.command);
        // Lengths are compared first so that a mismatch reports sizes; the == check below avoids
        // printing thousands of lines.
        EXPECT_EQ(EditorText().size(), step.expected.size());
        EXPECT_TRUE(EditorText() == step.expected) << "the editor's text differs";
        ExpectFreshEditor(before);
    }
}

// While alive, every rich edit control this thread tries to create is refused.
int g_refusedEditors = 0;

// A CBT hook that returns nonzero for HCBT_CREATEWND makes the creation fail, and every other
// window or hook code passes on. The count lets a test see how many creations were tried.
LRESULT CALLBACK RefuseEditor(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && GetClassNameString(reinterpret_cast<HWND>(wParam)) == "RichEdit20A") {
        ++g_refusedEditors;
        return 1;  // creation fails
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

class RefusedEditors {
public:
    // With a null module and the current thread id, the hook affects only windows created on this
    // thread.
    RefusedEditors() : hook_(SetWindowsHookExA(WH_CBT, RefuseEditor, nullptr, GetCurrentThreadId()))
    {
        // The count is reset per instance so each case counts only its own refusals.
        g_refusedEditors = 0;
        EXPECT_NE(hook_, nullptr);
    }
    ~RefusedEditors() { UnhookWindowsHookEx(hook_); }
    RefusedEditors(const RefusedEditors&) = delete;
    RefusedEditors& operator=(const RefusedEditors&) = delete;

private:
    HHOOK hook_;
};

TEST_F(WholeTextReplacement, ANewEditorRefusedLeavesTheEditorItsTextAndTheKeptTextAsTheyWere)
{
    const std::string original = "original text\r\nwith a second line";
    const std::string converted = ConvertBytesToDwNotation(original);
    const std::string opened = ScratchFile("refused-open");
    WriteScratchFile(opened, "text of a file");
    const std::string saved = ScratchFile("refused-save");
    const struct {
        const char* what;
        std::function<void()> prepare, run;
        const char* notice;     // how the notice begins
        WPARAM followUp;        // a command that must still find the kept text
        std::string afterFollowUp;
    } cases[] = {
        // The kept text is still the first Convert's: nothing has been edited since.
        {"Convert", [] { ReplaceEditorText("another text"); }, [] { Command(IDC_TOOL_CONVERT); },
         "The editor could not take the new text", IDM_EDIT_UNDO, original},
        {"Clear", [] {}, [] { Command(IDC_TOOL_CLEAR); }, "The editor could not take the new text", IDM_EDIT_UNDO,
         original},
        {"Undo", [] {}, [] { Command(IDM_EDIT_UNDO); }, "The editor could not take the new text", IDM_EDIT_UNDO,
         original},
        {"Redo", [] { Command(IDM_EDIT_UNDO); }, [] { Command(IDM_EDIT_REDO); },
         "The editor could not take the new text", IDM_EDIT_REDO, converted},
        {"Open", [] {}, [&] { OpenFileIntoEditor(g_app.mainWindow, opened); },
         "The file could not be read whole; the editor keeps its text:", IDM_EDIT_UNDO, original},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts alike: the original text, then a Convert, so the kept text is the
        // original.
        ASSERT_EQ(ReplaceEditorText(original), 0u);
        Command(IDC_TOOL_CONVERT);
        ASSERT_EQ(EditorText(), converted);
        c.prepare();
        HWND editor = g_app.editor;
        const std::string text = EditorText();
        // A full copy of the state, so the record can be compared field by field afterwards.
        const AppState kept = g_app;

        std::string notice;
        HWND owner = nullptr;
        ModalDriver driver;
        // The notice is modal: the driver reads its text and owner, then closes it with OK so the
        // command can return.
        driver.Then([&](HWND box) {
            notice = MessageBoxText(box);
            owner = GetWindow(box, GW_OWNER);
            CloseBoxWith(box, IDOK);
        });
        {
            // Scoped so the hook is gone before Save and the follow-up, which must be able to
            // create an editor.
            RefusedEditors refused;
            c.run();
            // Exactly one refusal: the command tried one new editor and gave up without retrying.
            EXPECT_EQ(g_refusedEditors, 1);
        }
        EXPECT_TRUE(driver.AllHandled());
        // rfind(prefix, 0) returns 0 only when the notice begins with the prefix.
        EXPECT_EQ(notice.rfind(c.notice, 0), 0u) << "the notice said: " << notice;
        EXPECT_EQ(owner, g_app.mainWindow);

        // Without the editor, what follows cannot be checked.
        ASSERT_EQ(g_app.editor, editor);
        // If the old window had been destroyed, every later check would read a dead handle.
        ASSERT_TRUE(IsWindow(editor));
        EXPECT_EQ(EditorText(), text);
        EXPECT_EQ(g_app.replacement, kept.replacement);
        EXPECT_EQ(g_app.replacementUndone, kept.replacementUndone);
        EXPECT_TRUE(g_app.replacedText == kept.replacedText) << "the kept text changed";

        EXPECT_TRUE(SaveEditorToFile(g_app.mainWindow, saved));
        EXPECT_EQ(ReadScratchFile(saved), text) << "Save writes the editor's real text";
        // The follow-up proves the record still works: Undo brings back the original, and Redo
        // after the refused Redo brings back the converted text.
        Command(c.followUp);
        EXPECT_EQ(EditorText(), c.afterFollowUp);
    }
}

// Records what the status bar's first part is given, the cursor at that moment, and whether the
// bar was painted before the next text came.
struct StatusRecord {
    std::vector<std::string> texts;
    // painted[i] turns true once a WM_PAINT reaches the bar after texts[i] and before the next
    // text.
    std::vector<bool> painted;
    int waitCursorShown = 0;
};
// Non-null only while a step runs, so texts set between steps are not recorded.
StatusRecord* g_status = nullptr;
WNDPROC g_statusBarProc = nullptr;

LRESULT CALLBACK RecordStatusText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // LOBYTE(wParam) is the part index; only part 0 is recorded.
    if (message == SB_SETTEXTA && LOBYTE(wParam) == 0 && g_status != nullptr) {
        g_status->texts.push_back(reinterpret_cast<const char*>(lParam));
        g_status->painted.push_back(false);
        g_status->waitCursorShown += GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
    } else if (message == WM_PAINT && g_status != nullptr && !g_status->painted.empty()) {
        g_status->painted.back() = true;
    }
    // The original procedure still runs, so the bar shows and paints every text as usual.
    return CallWindowProcA(g_statusBarProc, hwnd, message, wParam, lParam);
}

std::string StatusText()
{
    char text[256] = {};
    SendMessageA(g_app.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(WholeTextReplacement, LongCommandsShowTheirNameFromTheStartAndAPercentageOnlyWhereItMoves)
{
    const std::string path = ScratchFile("progress");
    WriteScratchFile(path, MakeLines(500));
    const std::string saved = ScratchFile("progress-saved");

    g_app.progressDelay = 0;  // every command counts as long
    g_statusBarProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g_app.statusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordStatusText)));
    const struct {
        const char* label;
        std::function<void()> run;
        bool streams;  // whether the command streams text into the editor, step by step
    } steps[] = {
        {"Opening", [&] { OpenFileIntoEditor(g_app.mainWindow, path); }, true},
        {"Converting", [] { Command(IDC_TOOL_CONVERT); }, true},
        {"Undoing", [] { Command(IDM_EDIT_UNDO); }, true},
        {"Saving", [&] { SaveEditorToFile(g_app.mainWindow, saved); }, false},
        {"Clearing", [] { Command(IDC_TOOL_CLEAR); }, false},
        {"Undoing", [] { Command(IDM_EDIT_UNDO); }, true},
        {"Redoing", [] { Command(IDM_EDIT_REDO); }, false},  // Redo of a Clear is a Clear
        {"Undoing", [] { Command(IDM_EDIT_UNDO); }, true},
        {"Converting", [] { Command(IDC_TOOL_CONVERT); }, true},
        {"Converting back", [] { Command(IDM_EDIT_CONVERT_BACK); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        StatusRecord record;
        g_status = &record;
        step.run();
        g_status = nullptr;
        const std::vector<std::string>& texts = record.texts;
        std::string all;
        for (const std::string& text : texts)
            all += "[" + text + "] ";
        SCOPED_TRACE("the status bar showed " + all);
        ASSERT_GE(texts.size(), 2u);
        // Redo of a Clear runs the Clear command, which labels itself "Clearing".
        const std::string label = std::string(step.label == std::string("Redoing") ? "Clearing" : step.label) + " ...";
        EXPECT_EQ(texts.front(), label) << "the name from the start";
        int percentages = 0, last = -1;
        // Between the first and last texts there are only repeats of the label or "label N%".
        for (size_t i = 1; i + 1 < texts.size(); ++i) {
            if (texts[i] == label)
                continue;
            ++percentages;
            ASSERT_EQ(texts[i].rfind(label + " ", 0), 0u) << texts[i];
            // For example, "Converting ... 40%" leaves "40%" after the label and its space, and
            // stoi reads 40.
            const int percent = std::stoi(texts[i].substr(label.size() + 1));
            EXPECT_EQ(texts[i], label + " " + std::to_string(percent) + "%");
            EXPECT_LT(percent, 100) << "a finished step is not shown as the end of the command";
            EXPECT_GT(percent, last);
            last = percent;
        }
        // Percentages must appear exactly for the steps marked as streaming into the editor.
        EXPECT_EQ(percentages > 0, step.streams);
        EXPECT_EQ(texts.back(), "");
        EXPECT_EQ(StatusText(), "");
        // Even the final empty text must be set under the wait cursor, because EndProgress clears
        // the bar before it restores the cursor.
        EXPECT_EQ(record.waitCursorShown, static_cast<int>(texts.size()));
        // The last text has no following text, so it needs no paint check.
        for (size_t i = 0; i + 1 < record.painted.size(); ++i)
            EXPECT_TRUE(record.painted[i]) << "[" << texts[i] << "] was not painted before the next text";
    }
    SetWindowLongPtrA(g_app.statusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_statusBarProc));
}

}  // namespace
