#pragma once
// The process-wide values. All zero when AppMain begins; each is written once during start-up
// and only read afterwards. None of the objects they hold is released by the program.
#include <windows.h>

#include <string>

struct AppState {
    HINSTANCE instance;         // InitApplication: GetModuleHandleA(NULL)
    HICON icon;                 // InitApplication: icon 2
    int screenWidth;            // InitApplication: SM_CXSCREEN
    int screenHeight;           // InitApplication: SM_CYSCREEN
    int toolbarImageWidth;      // InitApplication: 64
    int toolbarImageHeight;     // InitApplication: 64
    int bandHeight;             // InitApplication: 76
    WORD verticalPadding;       // InitApplication: 14
    WORD horizontalPadding;     // InitApplication: 12
    HBITMAP toolbarBitmap;      // InitApplication: bitmap 5
    HBITMAP bandBitmap;         // InitApplication: bitmap 800 stretched to 16 x 76
    std::string filterText;     // InitApplication: MakeFileFilterText()
    std::string appTitle;       // AppMain: "Tessivar"
    HWND mainWindow;            // AppMain
    HMENU menu;                 // AppMain: menu 10
    HWND editor;                // AppMain: CreateEditor
    HWND toolbar;               // AddToolbarBand
    HWND tooltip;               // CreateToolbar: TB_GETTOOLTIPS
    HWND rebar;                 // MainWindowProc, WM_CREATE
    HWND statusBar;             // MainWindowProc, WM_CREATE
};

extern AppState g_app;
