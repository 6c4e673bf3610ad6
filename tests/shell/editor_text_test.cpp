/*
 * Tests the commands that replace the editor's whole text: Convert and Clear, Undo and Redo of
 * them, and opening a file. SetUp in WholeTextReplacement records the editor's start-up settings.
 * ExpectFreshEditor then compares each replacement editor with them and checks that the old window
 * is gone, that the focus and selection are reset and that the editor's own undo history is empty.
 * MakeLines builds long texts of varied line lengths. The progress test subclasses the status bar
 * to record each text its first part is given, with the cursor shown at that moment.
 */
#include "shell/editor_text.h"

#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/convert_command_win.h"
#include "convert/dw_notation.h"
#include "files/file_commands.h"
#include "shell/app_state.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {

// Lines of 0 to `longest` characters with tabs and bytes above 0x7F, so that line ends fall on
// every offset of the editor's stream blocks.
std::string MakeLines(int count, int longest = 96)
{
    std::string text;
    for (int line = 0; line < count; ++line) {
        for (int column = 0; column < line % (longest + 1); ++column)
            text += column % 13 == 12 ? '\t' : static_cast<char>(column % 11 == 10 ? 0xE9 : 'a' + line % 26);
        text += "\r\n";
    }
    return text + "last line";
}

// What start-up gives the editor and every whole-text replacement must keep.
struct EditorSettings {
    std::string className;
    LONG_PTR style, exStyle;
    HWND parent;
    RECT place;
    std::string face;
    BYTE pitchAndFamily;
    LRESULT options, limit;
};

EditorSettings SettingsOf(HWND editor)
{
    EditorSettings settings = {};
    settings.className = GetClassNameString(editor);
    settings.style = GetWindowLongPtrA(editor, GWL_STYLE);
    settings.exStyle = GetWindowLongPtrA(editor, GWL_EXSTYLE);
    settings.parent = GetParent(editor);
    GetWindowRect(editor, &settings.place);
    CHARFORMATA format = {};
    // EM_GETCHARFORMAT reads cbSize to know which structure it is given; SCF_DEFAULT asks for the
    // default format instead of the selection's.
    format.cbSize = sizeof format;
    SendMessageA(editor, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    settings.face = format.szFaceName;
    settings.pitchAndFamily = format.bPitchAndFamily;
    settings.options = SendMessageA(editor, EM_GETOPTIONS, 0, 0);
    settings.limit = SendMessageA(editor, EM_GETLIMITTEXT, 0, 0);
    return settings;
}

void ExpectSameSettings(const EditorSettings& actual, const EditorSettings& expected)
{
    EXPECT_EQ(actual.className, expected.className);
    // The scroll bars come and go with the text.
    const LONG_PTR scrollBars = WS_VSCROLL | WS_HSCROLL;
    EXPECT_EQ(actual.style & ~scrollBars, expected.style & ~scrollBars);
    EXPECT_EQ(actual.exStyle, expected.exStyle);
    EXPECT_EQ(actual.parent, expected.parent);
    EXPECT_TRUE(EqualRect(&actual.place, &expected.place));
    EXPECT_EQ(actual.face, expected.face);
    EXPECT_EQ(actual.pitchAndFamily, expected.pitchAndFamily);
    EXPECT_EQ(actual.options, expected.options);
    // Wine keeps its default limit, and raises it to take a longer text.
    EXPECT_GE(actual.limit, expected.limit);
}

class WholeTextReplacement : public RunningApp {
protected:
    void SetUp() override
    {
        // The base class starts the program, and the settings are taken only after that, with the
        // editor focused, so later comparisons are against the state start-up left.
        RunningApp::SetUp();
        SetFocus(g_app.editor);
        startUp_ = SettingsOf(g_app.editor);
    }

    // The editor AppState names is the live one, set up and placed as at start-up, focused,
    // with the selection at the start and no undo history of its own; the one it replaced is gone.
    void ExpectFreshEditor(HWND replaced)
    {
        EXPECT_TRUE(IsWindow(g_app.editor));
        EXPECT_FALSE(IsWindow(replaced)) << "the replaced editor is destroyed";
        ExpectSameSettings(SettingsOf(g_app.editor), startUp_);
        EXPECT_EQ(GetFocus(), g_app.editor);
        // Both start at 1 so that an EM_GETSEL that wrote nothing cannot pass as a selection at 0.
        DWORD start = 1, end = 1;
        SendMessageA(g_app.editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 0u);
        // EM_CANUNDO gives 0 when the control has nothing to undo: the program's Undo of a
        // replacement must not sit in this editor's own history.
        EXPECT_EQ(SendMessageA(g_app.editor, EM_CANUNDO, 0, 0), 0);
    }

    EditorSettings startUp_;
};

TEST_F(WholeTextReplacement, ConvertAndClearLeaveExactlyTheirTextInAnEditorSetUpAsAtStartUp)
{
    // Wine's editor takes converted text slowly: short lines keep the result small.
    const std::string text = MakeLines(3000, 12);
    ReplaceEditorText(text);
    ASSERT_EQ(EditorText(), text);
    const struct {
        WPARAM command;
        std::string expected;
    } steps[] = {{52, ConvertToDwNotation(text)}, {50, ""}, {50, ""}};
    // Clear runs twice, so an editor that is already empty is replaced by a fresh one as well.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.command);
        HWND before = g_app.editor;
        Command(step.command);
        // Sizes are compared first so that a mismatch is reported as numbers; the whole texts are
        // then compared without being printed.
        EXPECT_EQ(EditorText().size(), step.expected.size());
        EXPECT_TRUE(EditorText() == step.expected) << "the editor's text differs";
        ExpectFreshEditor(before);
    }
}

// Presses CONTROL for real, so that the key state the message loop reads shows it down.
class HeldControl {
public:
    // The key stays down for the object's lifetime and is let go in the destructor, even when an
    // assertion leaves the test early.
    HeldControl() { Press(true); }
    ~HeldControl() { Press(false); }

private:
    static void Press(bool down)
    {
        // Up to 10 SendInput attempts, each followed by up to 20 pumps of 10 ms while the state
        // still disagrees; the key state GetKeyState reads changes only as this thread takes its
        // input messages.
        for (int attempt = 0; attempt < 10 && IsDown() != down; ++attempt) {
            INPUT input = {};
            input.type = INPUT_KEYBOARD;
            input.ki.wVk = VK_CONTROL;
            input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
            SendInput(1, &input, sizeof input);
            for (int i = 0; i < 20 && IsDown() != down; ++i)
                PumpMessages(10);
        }
        EXPECT_EQ(IsDown(), down);
    }
    // The high bit of GetKeyState's result is set while the key is down.
    static bool IsDown() { return (GetKeyState(VK_CONTROL) & 0x8000) != 0; }
};

// Ctrl+Z or Ctrl+Y pressed in the editor, through the program's message loop.
void PressInEditor(char key)
{
    HeldControl control;
    PostMessageA(g_app.editor, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    // WM_QUIT comes out of the queue only after the posted key press, so the loop handles the key
    // and then returns.
    PostQuitMessage(0);
    RunMessageLoop();
}

struct UndoWay {
    const char* name;
    std::function<void()> undo, redo;
};

std::vector<UndoWay> UndoWays()
{
    auto command = [](WPARAM id) { return [id] { SendMessageA(g_app.mainWindow, WM_COMMAND, id, 0); }; };
    return {{"Edit menu", command(2000), command(2001)},
            {"keys", [] { PressInEditor('Z'); }, [] { PressInEditor('Y'); }}};
}

TEST_F(WholeTextReplacement, UndoPutsTheReplacedTextBackByteForByteAndRedoRepeatsTheCommand)
{
    // Twelve characters, the NUL, eight more, CR LF and 0xFF make the 24 bytes; the length
    // argument keeps the NUL inside the string.
    const std::string withNul = std::string("before a NUL\0after it\r\n\xff", 24) + MakeLines(200);
    const struct {
        WPARAM command;
        std::string text, replaced;
    } cases[] = {
        {52, MakeLines(400, 12), ConvertToDwNotation(MakeLines(400, 12))},
        {50, withNul, ""},
    };
    for (const UndoWay& way : UndoWays()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", command " + std::to_string(c.command));
            ReplaceEditorText(c.text);
            ASSERT_TRUE(EditorText() == c.text);
            Command(c.command);
            ASSERT_TRUE(EditorText() == c.replaced);
            // Twice round: Redo records the text again for the next Undo.
            for (int round = 0; round < 2; ++round) {
                HWND before = g_app.editor;
                way.undo();
                EXPECT_TRUE(EditorText() == c.text) << "round " << round;
                // The program replaces the editor for its Undo just as it does for the command
                // itself.
                ExpectFreshEditor(before);
                way.redo();
                EXPECT_TRUE(EditorText() == c.replaced) << "round " << round;
            }
        }
    }
}

TEST_F(WholeTextReplacement, AfterAnEditOrAnOpenUndoAndRedoAreTheEditorsOwn)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    // The process id keeps this file apart from other test processes running at the same time.
    const std::string path = std::string(folder) + "tessivar-undo-" + std::to_string(GetCurrentProcessId());
    const std::string original = "original text", converted = ConvertToDwNotation(original);
    auto type = [](const char* text) {
        SendMessageA(g_app.editor, EM_SETSEL, -1, -1);
        SendMessageA(g_app.editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    };
    const struct {
        const char* what;
        std::function<void()> change;
        std::string afterUndo;  // the editor's own undo of the change, then nothing more
    } cases[] = {
        {"typed after Convert", [&] { type("!"); }, converted},
        {"typed after Undo of Convert", [&] { Command(2000); type("!"); }, original},
        {"opened after Convert", [&] {
             HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
             DWORD written = 0;
             // 11 is the length of "from a file" without a terminating NUL.
             WriteFile(file, "from a file", 11, &written, nullptr);
             CloseHandle(file);
             ASSERT_TRUE(OpenFileIntoEditor(g_app.mainWindow, path));
         }, "from a file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceEditorText(original);
        Command(52);
        c.change();
        const std::string changed = EditorText();
        for (const UndoWay& way : UndoWays()) {
            SCOPED_TRACE(way.name);
            // The second Undo must change nothing: after an edit or an open, Undo belongs to the
            // editor, whose history holds only the one typed change and none after an open.
            way.undo();
            way.undo();
            EXPECT_EQ(EditorText(), c.afterUndo);
            way.redo();
            way.redo();
            EXPECT_EQ(EditorText(), changed);
        }
    }
    DeleteFileA(path.c_str());
}

// Records what the status bar's first part is given, and the cursor at that moment.
std::vector<std::string>* g_statusTexts = nullptr;
// How many recorded texts were set while the wait cursor showed; the test expects one for each
// text.
int g_waitCursorShown = 0;
WNDPROC g_statusBarProc = nullptr;

LRESULT CALLBACK RecordStatusText(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The low byte of wParam is the part index for SB_SETTEXT, and texts are recorded only while a
    // step has set g_statusTexts.
    if (message == SB_SETTEXTA && LOBYTE(wParam) == 0 && g_statusTexts != nullptr) {
        g_statusTexts->push_back(reinterpret_cast<const char*>(lParam));
        g_waitCursorShown += GetCursor() == LoadCursorA(nullptr, IDC_WAIT);
    }
    // Each message, recorded or not, still reaches the status bar's own procedure, so its text is
    // set as usual.
    return CallWindowProcA(g_statusBarProc, hwnd, message, wParam, lParam);
}

std::string StatusText()
{
    char text[256] = {};
    SendMessageA(g_app.statusBar, SB_GETTEXTA, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

TEST_F(WholeTextReplacement, LongCommandsShowTheirProgressWithTheWaitCursorAndClearItAfterwards)
{
    char folder[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "tessivar-progress-" + std::to_string(GetCurrentProcessId());
    const std::string text = MakeLines(500);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(file);

    g_app.progressDelay = 0;  // every command counts as long
    // SetWindowLongPtrA returns the procedure it replaces; RecordStatusText forwards to it, and
    // the test puts it back at the end.
    g_statusBarProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(g_app.statusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordStatusText)));
    const struct {
        const char* label;
        std::function<void()> run;
    } steps[] = {
        {"Opening", [&] { OpenFileIntoEditor(g_app.mainWindow, path); }},
        {"Converting", [] { Command(52); }},
        {"Undoing", [] { Command(2000); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.label);
        std::vector<std::string> texts;
        g_statusTexts = &texts;
        g_waitCursorShown = 0;
        step.run();
        // Cleared before the checks so that nothing written later reaches the vector, which lives
        // only for this step.
        g_statusTexts = nullptr;
        ASSERT_GE(texts.size(), 3u) << "a start, at least one step on the way, and the empty text";
        // rfind from position 0 can match only at the start, so 0 means the first text begins with
        // the label and " ... ".
        EXPECT_EQ(texts.front().rfind(std::string(step.label) + " ... ", 0), 0u) << texts.front();
        EXPECT_EQ(texts[texts.size() - 2], std::string(step.label) + " ... 100%");
        EXPECT_EQ(texts.back(), "");
        EXPECT_EQ(StatusText(), "");
        // Equal to the count: the wait cursor showed for each text, the clearing one included.
        EXPECT_EQ(g_waitCursorShown, static_cast<int>(texts.size()));
    }
    SetWindowLongPtrA(g_app.statusBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_statusBarProc));
    DeleteFileA(path.c_str());
}

}  // namespace
