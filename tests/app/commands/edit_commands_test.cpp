/*
 * Checks that whole-text replacements (Convert, Clear and Open) can be undone and redone through
 * both the Edit menu and Ctrl+Z/Ctrl+Y. It also checks that the editor's own edits keep their own
 * undo history, that AltGr chords are not taken for Undo or Redo, that the status bar names the
 * encoding Save would write, and that the Edit menu enables only what would act. The tests drive
 * the program through the global g_app, sending WM_COMMAND or posting keys. Most tests loop over
 * every UndoWay, so each expectation is checked once through the menu and once through the keys.
 */
#include "app/commands/edit_commands.h"

#include <gtest/gtest.h>
#include <richedit.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/file_commands.h"
#include "app/window/app_main.h"
#include "core/dw_notation.h"
#include "resources/resource.h"
#include "tests/support/running_app.h"
#include "tests/support/whole_text_replacement.h"
#include "tests/support/win_test_support.h"

namespace {

// `key` pressed in the editor with `modifiers` held, through the program's message loop.
void PressInEditor(char key, std::vector<WORD> modifiers = {VK_CONTROL})
{
    // The modifiers stay down for this scope, which covers RunMessageLoop, so the key is handled
    // while they are held.
    HeldKeys held(std::move(modifiers));
    PostMessageA(g_app.editor, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    // WM_QUIT is only retrieved once no other posted message is waiting, so the loop handles the
    // key first and then returns.
    PostQuitMessage(0);
    RunMessageLoop();
}

// One route to Undo and Redo, with a name for the failure trace.
struct UndoWay {
    const char* name;
    std::function<void()> undo, redo;
};

std::vector<UndoWay> UndoWays()
{
    // SendMessage runs the command before returning, so the text can be checked right after the
    // call.
    auto command = [](WPARAM id) { return [id] { SendMessageA(g_app.mainWindow, WM_COMMAND, id, 0); }; };
    return {{"Edit menu", command(IDM_EDIT_UNDO), command(IDM_EDIT_REDO)},
            {"keys", [] { PressInEditor('Z'); }, [] { PressInEditor('Y'); }}};
}

TEST_F(WholeTextReplacement, UndoPutsTheReplacedTextBackByteForByteAndRedoRepeatsTheCommand)
{
    // The explicit length of 24 counts the NUL byte (12 + 1 + 8 + 2 + 1). Without it the string
    // would end at the NUL.
    const std::string withNul = std::string("before a NUL\0after it\r\n\xff", 24) + MakeLines(200);
    const struct {
        WPARAM command;
        std::string text, replaced;
    } cases[] = {
        {IDC_TOOL_CONVERT, MakeLines(400, 12), ConvertedAnsiText(MakeLines(400, 12))},
        {IDC_TOOL_CLEAR, withNul, ""},
    };
    for (const UndoWay& way : UndoWays()) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way.name) + ", command " + std::to_string(c.command));
            ReplaceEditorText(c.text);
            // The text is checked as set before the command runs, so a later mismatch can only
            // come from the command, Undo or Redo.
            ASSERT_TRUE(EditorText() == c.text);
            Command(c.command);
            ASSERT_TRUE(EditorText() == c.replaced);
            // Twice round: Redo records the text again for the next Undo.
            for (int round = 0; round < 2; ++round) {
                // Undo of a whole replacement is expected to put in a new editor window, so the
                // old handle is kept for ExpectFreshEditor.
                HWND before = g_app.editor;
                way.undo();
                EXPECT_TRUE(EditorText() == c.text) << "round " << round;
                ExpectFreshEditor(before);
                way.redo();
                EXPECT_TRUE(EditorText() == c.replaced) << "round " << round;
            }
        }
    }
}

TEST_F(WholeTextReplacement, AltGrWithZOrYIsNotUndoOrRedo)
{
    // AltGr arrives as Ctrl+Alt; on some layouts AltGr+Z or AltGr+Y types a character.
    const std::string original = "original text", converted = ConvertBytesToDwNotation(original);
    const struct {
        char key;
        std::function<void()> prepare;
        std::string expected;
    } cases[] = {
        {'Z', [] {}, converted},
        {'Y', [] { Command(IDM_EDIT_UNDO); }, original},
    };
    // In the 'Y' case Convert is undone first, so a real Redo would have something to do and would
    // show the converted text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ReplaceEditorText(original);
        Command(IDC_TOOL_CONVERT);
        c.prepare();
        // A real Undo or Redo would re-create the editor, so an unchanged handle shows that
        // neither ran.
        HWND editor = g_app.editor;
        PressInEditor(c.key, {VK_CONTROL, VK_MENU});
        EXPECT_EQ(g_app.editor, editor) << "no Undo or Redo re-created the editor";
        EXPECT_EQ(EditorText(), c.expected);
    }
}

TEST_F(WholeTextReplacement, AfterAnEditUndoAndRedoAreTheEditorsOwn)
{
    const std::string original = "original text", converted = ConvertBytesToDwNotation(original);
    auto type = [](const char* text) {
        // This moves the caret to the end, so the typed text is appended.
        SendMessageA(g_app.editor, EM_SETSEL, -1, -1);
        // TRUE makes the insertion one of the editor's own undoable edits.
        SendMessageA(g_app.editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
    };
    const struct {
        const char* what;
        std::function<void()> change;
        std::string afterUndo;  // the editor's own undo of the change, then nothing more
    } cases[] = {
        {"typed after Convert", [&] { type("!"); }, converted},
        {"typed after Undo of Convert", [&] { Command(IDM_EDIT_UNDO); type("!"); }, original},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ReplaceEditorText(original);
        Command(IDC_TOOL_CONVERT);
        c.change();
        const std::string changed = EditorText();
        for (const UndoWay& way : UndoWays()) {
            SCOPED_TRACE(way.name);
            // Two Undos: the first takes back the typed "!", and the second must not reach the
            // whole-text replacement behind it. So afterUndo is one step back, not the original.
            way.undo();
            way.undo();
            EXPECT_EQ(EditorText(), c.afterUndo);
            way.redo();
            way.redo();
            EXPECT_EQ(EditorText(), changed);
        }
    }
}

TEST_F(WholeTextReplacement, UndoOfAnOpenPutsTheTypedUnicodeTextBackAndRedoPutsTheFilesTextBack)
{
    // Typed into the editor, so that it has its own undo history, with characters that no ANSI
    // code page holds all of.
    const std::u16string typed = u"typed: \u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \U0001F600\r\nsecond line";
    const std::u16string opened = u"from the file: gr\u00fc\u00df \u20ac";
    const std::string path = ScratchFile("undo-open");
    for (const UndoWay& way : UndoWays()) {
        SCOPED_TRACE(way.name);
        WriteScratchFile(path, "\xEF\xBB\xBF" "from the file: gr\xC3\xBC\xC3\x9F \xE2\x82\xAC");
        Command(IDC_TOOL_CLEAR);
        // An ANSI control would take EM_REPLACESEL through the code page.
        SETTEXTEX typing = {ST_SELECTION | ST_KEEPUNDO, 1200};
        SendMessageA(g_app.editor, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&typing),
                     reinterpret_cast<LPARAM>(typed.c_str()));
        ASSERT_NE(SendMessageA(g_app.editor, EM_CANUNDO, 0, 0), 0) << "typing is the editor's own edit";
        // Decimal prints the units, so a failure shows which character was lost.
        ASSERT_TRUE(GetEditorUnicodeText(g_app.editor) == typed) << Decimal(GetEditorUnicodeText(g_app.editor));
        // Opening the file replaces the typed text. The file was written as UTF-8 with a BOM,
        // which gives the expected u16 text.
        ASSERT_TRUE(OpenFileIntoEditor(g_app.mainWindow, path));
        ASSERT_TRUE(GetEditorUnicodeText(g_app.editor) == opened) << Decimal(GetEditorUnicodeText(g_app.editor));
        // Redo does not read the file again: it may have changed or gone since.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE("round " + std::to_string(round));
            HWND before = g_app.editor;
            way.undo();
            EXPECT_TRUE(GetEditorUnicodeText(g_app.editor) == typed) << Decimal(GetEditorUnicodeText(g_app.editor));
            ExpectFreshEditor(before);
            // After Undo no file is open, so the caption falls back to the program's title.
            EXPECT_EQ(GetWindowTextString(g_app.mainWindow), "Tessivar");
            EXPECT_EQ(StatusPart(1), "UTF-8 with BOM") << "Save's encoding for a typed text no code page holds";
            // The file is gone before Redo, so a Redo that reread it would fail.
            DeleteFileA(path.c_str());
            way.redo();
            EXPECT_TRUE(GetEditorUnicodeText(g_app.editor) == opened) << Decimal(GetEditorUnicodeText(g_app.editor));
            EXPECT_EQ(GetWindowTextString(g_app.mainWindow), path);
            EXPECT_EQ(StatusPart(1), "UTF-8 with BOM");
        }
    }
}

// Puts `units` on the clipboard as its Unicode text, the way other programs copy.
void SetClipboardUnits(const std::u16string& units)
{
    // An ASSERT in a void helper returns early, leaving the clipboard as it was.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // One unit more than the text, for the terminating NUL that CF_UNICODETEXT needs.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (units.size() + 1) * sizeof(char16_t));
    memcpy(GlobalLock(memory), units.c_str(), (units.size() + 1) * sizeof(char16_t));
    GlobalUnlock(memory);
    // Once SetClipboardData succeeds, the clipboard owns the memory, so it is not freed here.
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
}

// Selects [start, end) and gives `command` (a paste copies `units` to the clipboard first).
std::function<void()> Edit(LONG start, LONG end, WPARAM command, std::u16string units = u"")
{
    // Everything is captured by value, so the closure can run after the arguments are gone. An
    // empty `units` leaves the clipboard alone.
    return [=] {
        if (!units.empty())
            SetClipboardUnits(units);
        // An end of -1 selects to the end of the text.
        SendMessageA(g_app.editor, EM_SETSEL, static_cast<WPARAM>(start), end);
        SendMessageA(g_app.mainWindow, WM_COMMAND, command, 0);
    };
}

// The status bar's second part once it shows `expected`, or after 10 s what it shows then: the
// editor's own edits are taken into it once they pause.
std::string EncodingShownOnceIdle(const std::string& expected)
{
    // Comparing the signed difference survives the tick count's wrap. A deadline of 5000 just
    // after the wrap, with the count at 0xFFFFF000, still gives +9096.
    const DWORD deadline = GetTickCount() + 10000;
    while (StatusPart(1) != expected && static_cast<LONG>(deadline - GetTickCount()) > 0)
        PumpMessages(10);
    return StatusPart(1);
}

// After every change of the text, the status bar names the encoding Save would write it in; a
// Save then writes that encoding and names it the same way.
TEST_F(WholeTextReplacement, UnicodeStatusBarNamesTheEncodingSaveWouldWriteAfterEveryEdit)
{
    const std::u16string emoji = u"\U0001F600";
    const struct {
        const char* what;
        std::string file;
        const char* opened;
        // Positions count UTF-16 units. The emoji is two units, so after pasting at 10 the caret
        // is at 12, and deleting it selects 0 to 2. "gr\xC3\xBC\xC3\x9F" is four characters, so 4
        // is its end and 4 to 5 is the lone surrogate.
        std::vector<std::pair<const char*, std::function<void()>>> edits;
        // One entry per edit, in order. Each edit acts on the text the edits before it left.
        std::vector<const char*> shown;  // after each edit
    } cases[] = {
        {"ANSI file", "plain text", "ANSI",
         {{"emoji pasted by the menu", Edit(10, 10, IDM_EDIT_PASTE, emoji)},
          {"the paste undone", Edit(12, 12, IDM_EDIT_UNDO)},
          {"emoji pasted by the button", Edit(0, 0, IDC_TOOL_PASTE, emoji)},
          {"emoji deleted", Edit(0, 2, IDM_EDIT_CLEAR)},
          {"emoji pasted over the text", Edit(0, -1, IDM_EDIT_PASTE, emoji)}},
         {"UTF-8 with BOM (was ANSI)", "ANSI", "UTF-8 with BOM (was ANSI)", "ANSI", "UTF-8 with BOM (was ANSI)"}},
        // UTF-8 holds every character, but not half of a surrogate pair, and a text that begins
        // with U+FEFF would read back without it.
        {"UTF-8 file", "gr\xC3\xBC\xC3\x9F", "UTF-8",
         {{"lone surrogate pasted", Edit(4, 4, IDM_EDIT_PASTE, u"\xD800")},
          {"lone surrogate cut", Edit(4, 5, IDM_EDIT_CUT)},
          {"U+FEFF pasted at the start", Edit(0, 0, IDM_EDIT_PASTE, u"\xFEFF")}},
         {"UTF-16 LE (was UTF-8)", "UTF-8", "UTF-8 with BOM (was UTF-8)"}},
    };
    const std::string in = ScratchFile("status-in"), out = ScratchFile("status-out");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteScratchFile(in, c.file);
        ASSERT_TRUE(OpenFileIntoEditor(g_app.mainWindow, in));
        ASSERT_EQ(StatusPart(1), c.opened);
        for (size_t i = 0; i < c.edits.size(); ++i) {
            SCOPED_TRACE(c.edits[i].first);
            c.edits[i].second();
            // Each check waits for the status bar, because the editor's own edits are only taken
            // into it once typing pauses.
            EXPECT_EQ(EncodingShownOnceIdle(c.shown[i]), c.shown[i]) << "the editor holds "
                                                                     << Decimal(GetEditorUnicodeText(g_app.editor));
        }
        // Save must write the encoding last shown, and the status bar then names what was written.
        ASSERT_TRUE(SaveEditorToFile(g_app.mainWindow, out));
        EXPECT_EQ(StatusPart(1), c.shown.back()) << "what Save wrote";
    }
}

TEST_F(WholeTextReplacement, AFailedOpenLeavesWhatUndoDoes)
{
    const std::string original = "original text";
    const std::string missing = ScratchFile("missing");
    ReplaceEditorText(original);
    Command(IDC_TOOL_CONVERT);
    const std::string converted = EditorText();
    std::string notice;
    // The driver answers the error box that the failed Open shows, recording its text and closing
    // it with OK.
    ModalDriver driver;
    driver.Then([&](HWND box) {
        notice = MessageBoxText(box);
        CloseBoxWith(box, IDOK);
    });
    EXPECT_FALSE(OpenFileIntoEditor(g_app.mainWindow, missing));
    EXPECT_TRUE(driver.AllHandled());
    // An rfind starting at 0 only matches at the start, so this checks the notice's opening words.
    EXPECT_EQ(notice.rfind("The file could not be opened:", 0), 0u) << notice;
    // The failed Open must leave both the converted text and the Convert's Undo and Redo in place.
    EXPECT_EQ(EditorText(), converted);
    Command(IDM_EDIT_UNDO);
    EXPECT_EQ(EditorText(), original);
    Command(IDM_EDIT_REDO);
    EXPECT_EQ(EditorText(), converted);
}

// The Edit menu's commands that are enabled once it has been opened, as letters: Undo, Redo,
// cuT, Copy, Paste, cLear; '-' for a greyed one.
std::string EnabledEditCommands()
{
    // Submenu 1 is the Edit menu.
    HMENU edit = GetSubMenu(g_app.menu, 1);
    // This sends what the window receives when the menu opens, so its handler sets the items'
    // states before they are read.
    SendMessageA(g_app.mainWindow, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, FALSE));
    const struct {
        UINT id;
        char letter;
    } items[] = {{IDM_EDIT_UNDO, 'U'}, {IDM_EDIT_REDO, 'R'}, {IDM_EDIT_CUT, 'T'},
                 {IDM_EDIT_COPY, 'C'}, {IDM_EDIT_PASTE, 'P'}, {IDM_EDIT_CLEAR, 'L'}};
    std::string enabled;
    for (const auto& item : items)
        enabled += (GetMenuState(edit, item.id, MF_BYCOMMAND) & MF_GRAYED) ? '-' : item.letter;
    return enabled;
}

TEST_F(WholeTextReplacement, TheEditMenuEnablesWhatWouldActNow)
{
    const std::string path = ScratchFile("menu-open");
    WriteScratchFile(path, "from a file");
    auto type = [](const char* text) { SendMessageA(g_app.editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text)); };
    const struct {
        const char* what;
        const char* clipboard;  // null for a clipboard without text
        std::function<void()> change;
        const char* enabled;
    } cases[] = {
        {"nothing done", nullptr, [] {}, "------"},
        {"text on the clipboard", "clip", [] {}, "----P-"},
        {"typed", nullptr, [&] { type("typed"); }, "U-----"},
        {"typed and undone", nullptr, [&] { type("typed"); Command(IDM_EDIT_UNDO); }, "-R----"},
        {"typed and selected", "clip", [&] { type("typed"); SendMessageA(g_app.editor, EM_SETSEL, 1, 3); }, "U-TCPL"},
        {"converted", nullptr, [&] { type("typed"); Command(IDC_TOOL_CONVERT); }, "U-----"},
        {"converted and undone", nullptr,
         [&] { type("typed"); Command(IDC_TOOL_CONVERT); Command(IDM_EDIT_UNDO); }, "-R----"},
        {"converted, undone, redone", nullptr,
         [&] { type("typed"); Command(IDC_TOOL_CONVERT); Command(IDM_EDIT_UNDO); Command(IDM_EDIT_REDO); }, "U-----"},
        {"cleared", nullptr, [&] { type("typed"); Command(IDC_TOOL_CLEAR); }, "U-----"},
        {"opened", nullptr, [&] { type("typed"); OpenFileIntoEditor(g_app.mainWindow, path); }, "U-----"},
        {"opened and all selected", nullptr, [&] {
             OpenFileIntoEditor(g_app.mainWindow, path);
             Command(IDM_EDIT_SELECT_ALL);
         }, "U-TC-L"},
        {"converted, then typed", nullptr, [&] { type("typed"); Command(IDC_TOOL_CONVERT); type("!"); }, "U-----"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh empty editor with no recorded replacement and its own
        // clipboard, so no case inherits an Undo or Redo.
        StreamIntoNewEditor(nullptr);
        ForgetReplacement();
        SetClipboard(c.clipboard);
        c.change();
        EXPECT_EQ(EnabledEditCommands(), c.enabled);
    }
}

}  // namespace
