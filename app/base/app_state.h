#pragma once
// The process-wide values. All zero when AppMain begins; each is written once during start-up
// and only read afterwards, but for the editor, which a whole-text replacement re-creates, the
// text kept for undoing that replacement, and the syntax and options the user chooses. None of the objects
// they hold is released by the program, but for a replaced editor.
#include <windows.h>

#include <string>

#include "core/dw_options.h"
#include "platform/text_encoding_win.h"

// The last whole-text replacement, while Undo or Redo may still act on it.
enum class Replacement { None, Convert, ConvertBack, Clear, Open };

struct AppState {
    HINSTANCE instance;
    HICON icon;                 // the window class's, the notices' and the About box's
    int screenWidth;            // the main window's size and place are taken from the screen's
    int screenHeight;
    HBITMAP toolbarBitmap;      // the toolbar's button images
    HBITMAP bandBitmap;         // the rebar band's background, stretched to the band's height
    std::string appTitle;       // the caption while no file is named in it, and the notices'
    HWND mainWindow;
    HMENU menu;
    HWND editor;                // StreamIntoNewEditor re-creates it
    HWND toolbar;
    HWND tooltip;               // the toolbar's, whose notices give the caption hints
    HWND rebar;
    HWND statusBar;
    DWORD progressDelay;        // milliseconds a command runs before it shows a percentage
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
    DwSyntax syntax;            // the kept choice at start-up; Edit > Convert for changes it
    // The kept choices at start-up; Edit > Options... changes them. Its syntax is not used:
    // Convert writes `syntax` above.
    DwOptions options;
};

extern AppState g_app;

// Keeps `replacedText`, and the file encoding it has until then, so that Undo can put both
// back, until the next edit or replacement. Called before the command changes the encoding.
void RememberReplacement(Replacement replacement, std::u16string replacedText);
void ForgetReplacement();
// True while the editor holds what the last replacement, or Undo of it, left: the editor has
// recorded no edit of its own since, as it starts without any. An edit forgets the replacement.
bool ReplacementIsLatestChange();
