#pragma once
// The editor: creating and setting it up, reading and setting its text, and replacing its whole
// text (Convert, Clear, Open, Undo of the first two) in time linear in the old and the new text.
#include <windows.h>
#include <richedit.h>

#include <string>

HWND CreateEditor(HWND parent);
// The text limit, font and options every editor gets, at start-up and when re-created.
void SetUpEditor(HWND editor);
// Files dropped on the main window or on the editor arrive at the main window as WM_DROPFILES.
void AcceptDroppedFiles(HWND mainWindow, HWND editor);

// The editor's text as it holds it: UTF-16 code units, every line end as CR LF.
std::u16string GetEditorUnicodeText(HWND editor);
// The same for the text's first `count` code units at most, without reading the rest.
std::u16string GetEditorTextStart(HWND editor, size_t count);

// Streams `stream` (SF_TEXT, or SF_TEXT | SF_UNICODE) into a new editor, set up as at start-up, that then takes the
// current one's place, size and focus; null streams nothing, which leaves the new editor empty.
// When the new editor cannot be created or the stream fails, the current editor stays as it
// was. Returns the system's or the stream's error, or 0.
DWORD StreamIntoNewEditor(EDITSTREAM* stream, UINT format = SF_TEXT);
// Replaces the editor's text by `text` (any bytes, NUL included), showing progress. Returns 0
// or the error that left the editor as it was.
DWORD ReplaceEditorText(const std::string& text);
// The same for UTF-16 code units, which keep every character the editor can hold.
DWORD ReplaceEditorUnicodeText(const std::u16string& units);
