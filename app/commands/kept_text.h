#pragma once
// The editor's text kept from one run to the next. When the main window closes (the close box,
// File > Exit, the exit button) or the session ends, the text, its file encoding and the syntax
// Convert writes are written, with the same safe write as Save, to "Kept text.txt" in the folder
// "Tessivar" of the user's local application data folder (%LOCALAPPDATA%); the next start puts
// them back before it opens a file named on the command line. An empty editor keeps nothing and
// removes what was kept.
//
// The file is UTF-16 little-endian with a byte order mark, so that every code unit of the text,
// a lone surrogate too, is kept as it is, and Notepad shows it: three header lines, an empty
// line, then the text to the end of the file.
//   Tessivar kept text
//   Encoding: utf-8
//   Syntax: nasm
//
//   ...the text...
#include <windows.h>

#include <string>

#include "app/base/app_state.h"
#include "core/dw_syntax.h"

struct KeptText {
    std::u16string text;
    FileEncoding encoding = FileEncoding::None;
    DwSyntax syntax = DwSyntax::Masm;
};

// The folder the text is kept in; unless changed, "Tessivar" in the user's local application
// data folder. Tests point it at a scratch folder, so that they never touch the user's text.
void UseKeptTextFolder(const std::wstring& folder);
// The kept file's full path; empty when the local application data folder is unknown.
std::wstring KeptTextPath();

// The kept file's bytes for `kept`, and back. Parsing fails for anything but that form.
std::string FormatKeptText(const KeptText& kept);
bool ParseKeptText(const std::string& bytes, KeptText* kept);

// At start-up, with the editor empty: the kept text, its encoding and syntax come back. A kept
// file that cannot be read back is left where it is, and a notice owned by `owner` names it.
void RestoreKeptText(HWND owner);
// When the window closes: keeps the editor's text, or removes what was kept when it is empty.
// Returns whether the window may close; when the text could not be kept, a notice says why and
// the window stays open, so that nothing is lost.
bool KeepEditorText(HWND owner);
