#pragma once
#include <windows.h>

struct WindowGeometry {
    int x, y, width, height;
};

int AppMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);
void InitApplication();
// The main window's place for a screen: 0.7 of each side, width capped at 1.4 x height, centred.
WindowGeometry ComputeWindowGeometry(int screenWidth, int screenHeight);
// AppMain up to the message loop: registers the class, creates and shows the main window with
// its menu and editor. Returns the main window.
HWND StartApplication();
HWND CreateEditor(HWND parent);
// The text limit, font and options every editor gets, at start-up and when re-created.
void SetUpEditor(HWND editor);
int RunMessageLoop();
