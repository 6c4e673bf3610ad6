/*
 * Sends Undo and Redo either to a one-level record of the last whole-text replacement, kept in
 * g_app, or to the rich edit control's own undo. The record only counts while the editor reports
 * nothing to undo or redo. A replacement leaves a new editor with an emptied undo buffer, so any
 * later edit drops the record. Undo streams the kept text back into a new editor, Redo runs
 * Convert or Clear again, and TakeUndoRedoKey sends Ctrl+Z and Ctrl+Y down the same path.
 */
#include "shell/edit_commands.h"

#include <richedit.h>

#include <string>
#include <utility>

#include "convert/convert_command_win.h"
#include "files/file_commands.h"
#include "shell/editor.h"
#include "shell/notice.h"
#include "shell/progress.h"
#include "state/app_state.h"

namespace {
// True while the editor holds what the last Convert, Clear or Undo of them left: it has
// recorded no edit of its own since, as it starts without any.
bool ReplacementIsLatestChange()
{
    if (g_app.replacement == Replacement::None)
        return false;
    if (SendMessageA(g_app.editor, EM_CANUNDO, 0, 0) == 0 && SendMessageA(g_app.editor, EM_CANREDO, 0, 0) == 0)
        return true;
    // An edit made since the replacement means the kept text no longer comes just before the
    // editor's state, so the record is dropped for good.
    ForgetReplacement();
    return false;
}

bool CanUndoReplacement()
{
    return ReplacementIsLatestChange() && !g_app.replacementUndone;
}

bool CanRedoReplacement()
{
    return ReplacementIsLatestChange() && g_app.replacementUndone;
}

void UndoReplacement(HWND owner)
{
    BeginProgress("Undoing");
    // The kept text stays kept until the editor has taken it.
    const DWORD error = ReplaceEditorUnicodeText(g_app.replacedText);
    EndProgress();
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return;
    }
    g_app.replacedText = std::u16string();
    // The next Redo now runs the recorded command again rather than undoing.
    g_app.replacementUndone = true;
}

void RedoReplacement(HWND owner)
{
    if (g_app.replacement == Replacement::Convert)
        RunConvertCommand(owner);
    else
        RunClearCommand(owner);
}

bool IsKeyDown(int key)
{
    // GetKeyState sets the high bit while the key is held.
    return (GetKeyState(key) & 0x8000) != 0;
}
}  // namespace

void RunClearCommand(HWND owner)
{
    BeginProgress("Clearing");
    // Read before the swap, because the old editor is destroyed once the new one takes its place.
    std::u16string text = GetEditorUnicodeText(g_app.editor);
    const DWORD error = StreamIntoNewEditor(nullptr);
    EndProgress();
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return;
    }
    // Recorded only after success, so a refused editor leaves the previous record as it was.
    RememberReplacement(Replacement::Clear, std::move(text));
    ForgetFileEncoding();
}

void RunUndoCommand(HWND owner)
{
    if (CanUndoReplacement())
        UndoReplacement(owner);
    else
        SendMessageA(g_app.editor, EM_UNDO, 0, 0);
}

void RunRedoCommand(HWND owner)
{
    if (CanRedoReplacement())
        RedoReplacement(owner);
    else
        SendMessageA(g_app.editor, EM_REDO, 0, 0);
}

bool TakeUndoRedoKey(const MSG& msg)
{
    // Keys for other windows, keys without Ctrl, and Ctrl+Alt combinations go on to normal
    // handling.
    if (msg.message != WM_KEYDOWN || msg.hwnd != g_app.editor || !IsKeyDown(VK_CONTROL) || IsKeyDown(VK_MENU))
        return false;
    if (msg.wParam == 'Z' && CanUndoReplacement()) {
        UndoReplacement(g_app.mainWindow);
        return true;
    }
    if (msg.wParam == 'Y' && CanRedoReplacement()) {
        RedoReplacement(g_app.mainWindow);
        return true;
    }
    // False lets the editor apply its own undo or redo to the key.
    return false;
}
