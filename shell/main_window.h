#pragma once
#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Edit > Select All (2006, Ctrl+A): every character of the text.
void SelectAll(HWND editor);
// The toolbar's two sheets (53): Select All, then Copy.
void SelectAllAndCopy(HWND editor);
