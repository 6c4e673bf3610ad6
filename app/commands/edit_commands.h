#pragma once
// The Edit commands that act on the whole text: Clear, and the one-level Undo and Redo of the
// last Convert, Clear or Open.
#include <windows.h>

// Command 50: empties the editor.
void RunClearCommand(HWND owner);
// Commands 2000 and 2001: Undo or Redo of the last Convert, Clear or Open while nothing has
// been edited since; otherwise the editor's own.
void RunUndoCommand(HWND owner);
void RunRedoCommand(HWND owner);
// Enables in `menu` the Edit commands that would act now and greys the others: Undo and Redo
// when the program or the editor has something to undo or redo, Cut, Copy and Clear with a
// selection, Paste with text on the clipboard.
void UpdateEditMenu(HMENU menu);
// Ctrl+Z and Ctrl+Y pressed in the editor do the same; returns whether it took the key. With Alt
// held too (AltGr arrives as Ctrl+Alt) the key is not taken.
bool TakeUndoRedoKey(const MSG& msg);
