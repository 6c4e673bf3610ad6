#include "app/commands/about_dialog.h"

#include "app/base/app_state.h"
#include "resources/resource.h"
#include "tessivar_version.h"

namespace {
// A constant, so that the dialog procedure allocates nothing: no exception may leave it.
const char kAboutBody[] =
    "Tessivar " TESSIVAR_VERSION_TEXT "\r\n"
    "Copyright (C) 2026 Tessivar developers\r\n"
    "\r\n"
    "This tool accepts ANSI plain text and converts it to 2 byte\r\n"
    "UNICODE DW assembler notation.\r\n"
    "\r\n"
    "Either paste the text into the edit window or open an ANSI\r\n"
    "text file then click on the convert toolbar button to convert\r\n"
    "the text to DW notation.";
}  // namespace

void ShowAboutBox(HWND owner)
{
    DialogBoxParamA(g_app.instance, MAKEINTRESOURCEA(IDD_ABOUT), owner, AboutDialogProc, 0);
}

INT_PTR CALLBACK AboutDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM)
{
    // Nothing is reported as handled, so the dialog manager carries on with every message; only
    // OK's plain click and SC_CLOSE close the box, and Esc (IDCANCEL) leaves it open.
    if (message == WM_INITDIALOG) {
        SetWindowTextA(dialog, "  About Tessivar");
        SetWindowTextA(GetDlgItem(dialog, IDC_ABOUT_TEXT), kAboutBody);
    } else if (message == WM_COMMAND) {
        if (static_cast<INT32>(wParam) == IDC_ABOUT_OK)
            EndDialog(dialog, 0);
    } else if (message == WM_SYSCOMMAND) {
        if (wParam == SC_CLOSE)
            EndDialog(dialog, 0);
    }
    return 0;
}
