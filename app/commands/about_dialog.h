#pragma once
// The About box, dialog template IDD_ABOUT (toolbar button 54, Help > About).
#include <windows.h>

// The About command: shows the box, modal to `owner`, until it is closed.
void ShowAboutBox(HWND owner);
INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
