#pragma once
// The Convert command (toolbar button 52), Edit > Convert Back, and the choice of the syntax
// Convert writes (Edit > Convert for).
#include <windows.h>

#include <string>

#include "core/dw_options.h"
#include "core/dw_syntax.h"

int RunConvertCommand(HWND owner);
// Edit > Convert Back: the DW notation in the editor becomes the text it declares, as a
// whole-text replacement that Undo takes back. A text that is not notation is refused with a
// notice naming the line that is not, and the editor keeps it.
int RunConvertBackCommand(HWND owner);
// Commands IDM_CONVERT_FOR_MASM to IDM_CONVERT_FOR_GAS: Convert and Redo write `syntax` from now
// on, and it is kept for the next start. When it cannot be kept, a notice says so and the choice
// holds until the program ends. When the editor holds what the last Convert wrote, untouched,
// its text is converted again for `syntax`, so that Undo then gives the text back.
void RunConvertForCommand(HWND owner, DwSyntax syntax);
// Makes `syntax` the one in effect: its menu item is checked and the status bar's third part
// names it.
void SetConvertSyntax(DwSyntax syntax);
// The syntax as the menu and the notices name it: "MASM", "NASM / YASM", "FASM", "GNU as".
const char* ShownNameOfSyntax(DwSyntax syntax);
// What Convert writes now: the options of Edit > Options... for the syntax in effect, compact
// strings only where that syntax has them.
DwOptions OptionsInEffect();
// Why the syntax of `options` cannot take its label, or its length symbol (a name the syntax
// does not take, or the label's own); empty when it can.
std::string DescribeUnusableLabel(const DwOptions& options);
std::string DescribeUnusableLength(const DwOptions& options);
