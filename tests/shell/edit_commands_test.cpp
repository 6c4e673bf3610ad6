/*
 * Checks, through the running program, that Undo and Redo of a whole-text replacement bring back
 * the exact bytes in a newly made editor, and that the editor's own undo takes over after a typed
 * edit or an opened file. UndoWays pairs each way of undoing, the Edit menu or Ctrl+Z and Ctrl+Y,
 * with its redo, so each test runs both. PressInEditor feeds keys through the program's own
 * message loop so that its key handling sees them.
 */
#include "shell/edit_commands.h"

#include <gtest/gtest.h>
#include <richedit.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/dw_notation.h"
#include "files/file_commands.h"
#include "shell/app_main.h"
#include "shell/editor.h"
#include "state/app_state.h"
#include "tests/shell/whole_text_replacement.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {

// `key` pressed in the editor with `modifiers` held, through the program's message loop.
void PressInEditor(char key, std::vector<WORD> modifiers = {VK_CONTROL})
{
    HeldKeys held(std::move(modifiers));
    // PostQuitMessage only sets a flag, and a thread's queue yields WM_QUIT only after its other
    // posted messages, so RunMessageLoop handles the key press first and then returns.
    PostMessageA(g_app.editor, WM_KEYDOWN, static_cast<WPARAM>(key), 1);
    PostQuitMessage(0);
    RunMessageLoop();
}

struct UndoWay {
    const char* name;
    std::function<void()> undo, redo;
};

std::vector<UndoWay> UndoWays()
{
    // Sent, not posted: the command has run by the time SendMessageA returns.
    auto command = [](WPARAM id) { return [id] { SendMessageA(g_app.mainWindow, WM_COMMAND, id, 0); }; };
    return {{"Edit menu", command(2000), command(2001)},
            {"keys", [] { PressInEditor('Z'); }, [] { PressInEditor('Y'); }}};
}

TEST_F(WholeTextReplacement, UndoPutsTheReplacedTextBackByteForByteAndRedoRepeatsTheCommand)
{
    // The explicit length of 24 keeps the NUL and the bytes after it, where the C-string
    // constructor would stop at the NUL.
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
            // A plain == inside ASSERT_TRUE reports a mismatch without printing hundreds of lines
            // of text.
            ASSERT_TRUE(EditorText() == c.text);
            Command(c.command);
            ASSERT_TRUE(EditorText() == c.replaced);
            // Twice round: Redo records the text again for the next Undo.
            for (int round = 0; round < 2; ++round) {
                // Taken before each Undo, so that ExpectFreshEditor can check that this very
                // window was destroyed and replaced.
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
    const std::string original = "original text", converted = ConvertToDwNotation(original);
    const struct {
        char key;
        std::function<void()> prepare;
        std::string expected;
    } cases[] = {
        {'Z', [] {}, converted},
        {'Y', [] { Command(2000); }, original},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ReplaceEditorText(original);
        Command(52);
        c.prepare();
        HWND editor = g_app.editor;
        // Ctrl and Alt held together stand for AltGr; for 'Y' the prepare step has already undone
        // the conversion, so a Redo taken here would show as the converted text.
        PressInEditor(c.key, {VK_CONTROL, VK_MENU});
        EXPECT_EQ(g_app.editor, editor) << "no Undo or Redo re-created the editor";
        EXPECT_EQ(EditorText(), c.expected);
    }
}

TEST_F(WholeTextReplacement, AfterAnEditOrAnOpenUndoAndRedoAreTheEditorsOwn)
{
    const std::string path = ScratchFile("undo");
    const std::string original = "original text", converted = ConvertToDwNotation(original);
    auto type = [](const char* text) {
        SendMessageA(g_app.editor, EM_SETSEL, -1, -1);
        // wParam TRUE puts the insertion on the editor's own undo stack, which the cases below
        // expect Undo and Redo to reach.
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
             WriteScratchFile(path, "from a file");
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
            // The second Undo must find nothing more, so the text stops at afterUndo instead of
            // reaching back past the replacement; for an opened file afterUndo is the file's text
            // itself.
            way.undo();
            way.undo();
            EXPECT_EQ(EditorText(), c.afterUndo);
            way.redo();
            way.redo();
            EXPECT_EQ(EditorText(), changed);
        }
    }
}

}  // namespace
