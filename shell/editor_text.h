#pragma once
// Replacing the editor's whole text (Convert, Clear, Open, Undo of the first two) in time linear
// in the old and the new text, and the one-level Undo and Redo of a Convert or a Clear.
#include <windows.h>
#include <richedit.h>

#include <string>

#include "shell/app_state.h"

// Streams `stream` (`format`: SF_TEXT, or SF_TEXT | SF_UNICODE) into a new editor, set up as at
// start-up, that then takes the current one's place, size and focus; null streams nothing, which
// leaves the new editor empty. A stream that fails leaves the current editor as it was. Returns
// the stream's error or 0.
DWORD StreamIntoNewEditor(EDITSTREAM* stream, WPARAM format = SF_TEXT);
// Replaces the editor's text by `text` (any bytes, NUL included), showing progress.
void ReplaceEditorText(const std::string& text);
// Replaces the editor's text by the UTF-16 `text` (any units, NUL included), showing progress.
DWORD ReplaceEditorUnicodeText(const std::wstring& text);
// The editor's whole text as the UTF-16 units it holds, paragraph ends as CR LF.
std::wstring GetEditorUnicodeText(HWND editor);

// Keeps `replacedText` so that Undo can put it back, until the next edit, Open or replacement.
void RememberReplacement(Replacement replacement, std::string replacedText);
void ForgetReplacement();

// Command 50: empties the editor.
void RunClearCommand();
// Commands 2000 and 2001: Undo or Redo of the last Convert or Clear while nothing has been
// edited since; otherwise the editor's own.
void RunUndoCommand();
void RunRedoCommand(HWND owner);
// Ctrl+Z and Ctrl+Y pressed in the editor do the same; returns whether it took the key.
bool TakeUndoRedoKey(const MSG& msg);
