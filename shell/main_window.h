#pragma once
#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void SelectAllAndCopy(HWND editor);
// Files dropped on the main window or on the editor arrive at the main window as WM_DROPFILES.
void AcceptDroppedFiles(HWND mainWindow, HWND editor);
