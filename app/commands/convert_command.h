#pragma once
// The Convert command (toolbar button 52) and the choice of the syntax it writes (Edit > Convert
// for).
#include <windows.h>

#include "core/dw_syntax.h"

int RunConvertCommand(HWND owner);
// Commands IDM_CONVERT_FOR_MASM to IDM_CONVERT_FOR_GAS: Convert and Redo write `syntax` from now
// on, and it is kept for the next start. When it cannot be kept, a notice says so and the choice
// holds until the program ends.
void RunConvertForCommand(HWND owner, DwSyntax syntax);
// Makes `syntax` the one in effect: its menu item is checked and the status bar's third part
// names it.
void SetConvertSyntax(DwSyntax syntax);
