#pragma once
#include <windows.h>

struct WindowGeometry {
    int x, y, width, height;
};

// `commandLine` is the process's whole wide command line, the program's name first; a file
// named after it is opened once the window is shown.
int AppMain(HINSTANCE instance, HINSTANCE previousInstance, LPWSTR commandLine, int showCommand);
// Opens the first path named after the program in `commandLine`, as a dropped file is opened.
void OpenFileNamedOnCommandLine(HWND owner, LPCWSTR commandLine);
void InitApplication();
// The main window's place for a screen: 0.7 of each side, width capped at 1.4 x height, centred.
WindowGeometry ComputeWindowGeometry(int screenWidth, int screenHeight);
// AppMain up to the message loop: registers the class, creates and shows the main window with
// its menu and editor. Returns the main window.
HWND StartApplication();
int RunMessageLoop();
