#pragma once
// The user's choices kept from one run to the next, in the registry under HKEY_CURRENT_USER.
#include <windows.h>

#include <string>

#include "core/dw_options.h"
#include "core/dw_syntax.h"

// The key the choices are kept in: "Software\Tessivar" unless changed. Tests point it at a scratch
// key of their own, so that they neither change the user's choices nor read another test's.
void UseSettingsKey(const std::string& subKey);

// The syntax Convert writes ("Syntax", a string: masm, nasm, fasm or gas). MASM when the value is
// missing, not a string, not one of those names, or cannot be read.
DwSyntax ReadSyntaxSetting();
// Returns 0, or the system's error when the choice could not be kept.
DWORD WriteSyntaxSetting(DwSyntax syntax);

// Edit > Options...: the label ("Label", a string; empty or missing: the placeholder), the length
// symbol ("Length", a string; empty or missing: none), compact strings ("Compact", a DWORD 0 or
// 1), the closing zeros ("Zeros", a DWORD 0 to 2) and the alignment ("Alignment", a DWORD 1, 2, 4,
// 8 or 16). Each value that is missing, of another type, or out of its range gives that option's
// default; so does a name that no syntax takes. The syntax of the result is `syntax`.
DwOptions ReadOptionsSetting(DwSyntax syntax);
// Keeps every option but the syntax. Returns 0, or the system's error when they could not be kept.
DWORD WriteOptionsSetting(const DwOptions& options);
