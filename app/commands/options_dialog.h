#pragma once
// Edit > Options..., dialog template IDD_OPTIONS: the label, the length symbol, compact strings,
// the closing zeros and the alignment that Convert and Redo write. OK checks the names with the
// rules of the syntax in effect; a name it refuses keeps the dialog open with the reason shown
// and the focus on that name. The options OK takes are kept for the next start; Cancel and Escape
// change nothing.
#include <windows.h>

// Returns IDOK or IDCANCEL.
INT_PTR ShowOptionsDialog(HWND owner);
INT_PTR CALLBACK OptionsDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
