/*
 * Runs Clear and the one-level Undo and Redo of whole-text replacements, whose state lives in
 * g_app: the replaced text and its encoding, the kind of replacement, and whether it is undone.
 * Undo swaps the kept text back into the editor. Redo runs Convert, Convert Back or Clear again,
 * or for an Open puts back the text Undo kept. When the replacement is not the latest change, both
 * pass to the editor's own undo.
 */
#include "app/commands/edit_commands.h"

#include <richedit.h>

#include <string>
#include <utility>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/base/notice.h"
#include "app/base/progress.h"
#include "app/commands/convert_command.h"
#include "app/commands/file_commands.h"
#include "resources/resource.h"

namespace {
// Undo is offered while the replacement is the latest change and not yet undone; Redo is offered
// only after it, so the two alternate.
bool CanUndoReplacement()
{
    return ReplacementIsLatestChange() && !g_app.replacementUndone;
}

bool CanRedoReplacement()
{
    return ReplacementIsLatestChange() && g_app.replacementUndone;
}

// Undo keeps the text it takes away from an Open, as the file may have changed since; Convert,
// Convert Back and Clear give the same text again when repeated.
void UndoReplacement(HWND owner)
{
    // Stays empty for all but Open, so replacedText is emptied after Undo; Redo then runs the
    // command again instead of reading it.
    std::u16string undone;
    DWORD error = 0;
    {
        const ProgressScope progress("Undoing");
        if (g_app.replacement == Replacement::Open)
            undone = GetEditorUnicodeText(g_app.editor);
        // The kept text stays kept until the editor has taken it.
        error = ReplaceEditorUnicodeText(g_app.replacedText);
    }
    // On failure the flag, the encodings and the kept text are left unchanged, so Undo can be
    // tried again.
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return;
    }
    g_app.replacedText = std::move(undone);
    g_app.replacementUndone = true;
    // Swapped so that a Redo of an Open finds the file's encoding in replacedEncoding.
    const FileEncoding undoneEncoding = g_app.fileEncoding;
    SetFileEncoding(g_app.replacedEncoding);
    g_app.replacedEncoding = undoneEncoding;
    // The caption no longer names the file whose text is gone.
    if (g_app.replacement == Replacement::Open)
        SetWindowTextA(g_app.mainWindow, g_app.appTitle.c_str());
}

void RedoOpen(HWND owner)
{
    std::u16string previous;
    DWORD error = 0;
    {
        const ProgressScope progress("Redoing");
        previous = GetEditorUnicodeText(g_app.editor);
        error = ReplaceEditorUnicodeText(g_app.replacedText);
    }
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return;
    }
    // Taken before RememberReplacement records the text replaced now.
    const FileEncoding opened = g_app.replacedEncoding;
    RememberReplacement(Replacement::Open, std::move(previous));
    SetFileEncoding(opened);
    ShowPathInCaption(g_app.mainWindow, g_app.openedPath);
}

void RedoReplacement(HWND owner)
{
    // Convert, Convert Back and Clear give the same text when run again; only an Open needs the
    // text that Undo kept.
    if (g_app.replacement == Replacement::Convert)
        RunConvertCommand(owner);
    else if (g_app.replacement == Replacement::ConvertBack)
        RunConvertBackCommand(owner);
    else if (g_app.replacement == Replacement::Clear)
        RunClearCommand(owner);
    else
        RedoOpen(owner);
}

void EnableMenuCommand(HMENU menu, UINT id, bool enabled)
{
    EnableMenuItem(menu, id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

bool EditorHasSelection()
{
    CHARRANGE selection = {};
    SendMessageA(g_app.editor, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    return selection.cpMin != selection.cpMax;
}
}  // namespace

void RunClearCommand(HWND owner)
{
    std::u16string text;
    DWORD error = 0;
    {
        const ProgressScope progress("Clearing");
        // On failure nothing is remembered, so Undo still acts on the earlier replacement.
        text = GetEditorUnicodeText(g_app.editor);
        error = StreamIntoNewEditor(nullptr);
    }
    if (error != 0) {
        ShowReplaceFailure(owner, error);
        return;
    }
    RememberReplacement(Replacement::Clear, std::move(text));
    // The emptied text belongs to no file, so Save chooses its encoding afresh.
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

void UpdateEditMenu(HMENU menu)
{
    const bool selected = EditorHasSelection();
    // Enabled when either the program's replacement or the editor's own history can act.
    EnableMenuCommand(menu, IDM_EDIT_UNDO, CanUndoReplacement() || SendMessageA(g_app.editor, EM_CANUNDO, 0, 0) != 0);
    EnableMenuCommand(menu, IDM_EDIT_REDO, CanRedoReplacement() || SendMessageA(g_app.editor, EM_CANREDO, 0, 0) != 0);
    EnableMenuCommand(menu, IDM_EDIT_CUT, selected);
    EnableMenuCommand(menu, IDM_EDIT_COPY, selected);
    EnableMenuCommand(menu, IDM_EDIT_PASTE,
                      IsClipboardFormatAvailable(CF_TEXT) || IsClipboardFormatAvailable(CF_UNICODETEXT));
    EnableMenuCommand(menu, IDM_EDIT_CLEAR, selected);
}
