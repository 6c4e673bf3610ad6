#pragma once
// The Convert command (toolbar button 52).
#include <windows.h>

int RunConvertCommand(HWND owner);
