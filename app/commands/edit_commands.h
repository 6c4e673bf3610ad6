#pragma once
// The Edit commands that act on the whole text: Clear, and the one-level Undo and Redo of the
// last Convert, Convert Back, Clear or Open.
#include <windows.h>

// The blank sheet: empties the editor.
void RunClearCommand(HWND owner);
// Edit > Undo and Redo (Ctrl+Z, Ctrl+Y): Undo or Redo of the last whole-text replacement while
// nothing has been edited since; otherwise the editor's own.
void RunUndoCommand(HWND owner);
void RunRedoCommand(HWND owner);
// Enables in `menu` the Edit commands that would act now and greys the others: Undo and Redo
// when the program or the editor has something to undo or redo, Cut, Copy and Clear with a
// selection, Paste with text on the clipboard.
void UpdateEditMenu(HMENU menu);
