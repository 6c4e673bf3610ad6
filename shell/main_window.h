#pragma once
#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Edit > Select All (2006, Ctrl+A).
void SelectAll(HWND editor);
void SelectAllAndCopy(HWND editor);
