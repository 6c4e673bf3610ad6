/*
 * Ends the dialog on command 1000; returns 0, so nothing counts as handled.
 */
#include "about/about_dialog.h"

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_COMMAND && wParam == 1000)
        EndDialog(dialog, 0);
    return 0;
}
