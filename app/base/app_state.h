#pragma once
// The process-wide values. All zero when AppMain begins; each is written once during start-up
// and only read afterwards, but for the editor, which a whole-text replacement re-creates, the
// text kept for undoing that replacement, and the syntax the user chooses. None of the objects
// they hold is released by the program, but for a replaced editor.
#include <windows.h>

#include <string>

#include "core/dw_syntax.h"
#include "platform/text_encoding_win.h"

// The last whole-text replacement, while Undo or Redo may still act on it.
enum class Replacement { None, Convert, Clear, Open };

struct AppState {
    HINSTANCE instance;         // InitApplication: GetModuleHandleA(NULL)
    HICON icon;                 // InitApplication: icon IDI_APP
    int screenWidth;            // InitApplication: SM_CXSCREEN
    int screenHeight;           // InitApplication: SM_CYSCREEN
    int toolbarImageWidth;      // InitApplication: 64
    int toolbarImageHeight;     // InitApplication: 64
    int bandHeight;             // InitApplication: 76
    WORD verticalPadding;       // InitApplication: 14
    WORD horizontalPadding;     // InitApplication: 12
    HBITMAP toolbarBitmap;      // InitApplication: bitmap IDB_TOOLBAR
    HBITMAP bandBitmap;         // InitApplication: bitmap IDB_BAND stretched to 16 x 76
    std::wstring filterText;    // InitApplication: MakeFileFilterText()
    std::string appTitle;       // AppMain: "Tessivar"
    HWND mainWindow;            // AppMain
    HMENU menu;                 // AppMain: menu IDM_MAIN
    HWND editor;                // AppMain: CreateEditor; StreamIntoNewEditor re-creates it
    HWND toolbar;               // AddToolbarBand
    HWND tooltip;               // CreateToolbar: TB_GETTOOLTIPS
    HWND rebar;                 // MainWindowProc, WM_CREATE
    HWND statusBar;             // MainWindowProc, WM_CREATE
    DWORD progressDelay;        // InitApplication: 500 ms before a long command shows progress
    Replacement replacement;    // RememberReplacement: Convert, Clear and Open
    bool replacementUndone;     // Undo of the replacement: Redo may repeat it
    // The text the replacement took away, until it is undone; after Undo of an Open, the opened
    // text, which Redo puts back.
    std::u16string replacedText;
    // The file encoding of the text the replacement took away; after Undo, that of the text
    // Undo took away.
    FileEncoding replacedEncoding;
    std::wstring openedPath;    // Open: the full path of the file read last, for Redo's caption
    FileEncoding fileEncoding;  // Open and Save set it (Save writes the text in it); Clear and Convert forget it
    DwSyntax syntax;            // StartApplication: the kept choice; Edit > Convert for changes it
};

extern AppState g_app;

// Keeps `replacedText`, and the file encoding it has until then, so that Undo can put both
// back, until the next edit or replacement. Called before the command changes the encoding.
void RememberReplacement(Replacement replacement, std::u16string replacedText);
void ForgetReplacement();
