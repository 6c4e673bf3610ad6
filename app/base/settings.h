#pragma once
// The user's choices kept from one run to the next, in the registry under HKEY_CURRENT_USER.
#include <windows.h>

#include <string>

#include "core/dw_syntax.h"

// The key the choices are kept in: "Software\Tessivar" unless changed. Tests point it at a scratch
// key of their own, so that they neither change the user's choices nor read another test's.
void UseSettingsKey(const std::string& subKey);

// The syntax Convert writes ("Syntax", a string: masm, nasm, fasm or gas). MASM when the value is
// missing, not a string, not one of those names, or cannot be read.
DwSyntax ReadSyntaxSetting();
// Returns 0, or the system's error when the choice could not be kept.
DWORD WriteSyntaxSetting(DwSyntax syntax);
