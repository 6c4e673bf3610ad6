#pragma once
// The Convert command (toolbar button 52) and the editor and notice routines it uses.
#include <windows.h>

#include <string>

int RunConvertCommand(HWND owner);
std::string GetEditorText(HWND editor);
void SetEditorText(HWND editor, const std::string& text);
int ShowNotice(HWND owner, const std::string& text, const std::string& caption, UINT style, WORD icon);
