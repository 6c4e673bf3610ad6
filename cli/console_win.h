#pragma once
// Ctrl-C, Ctrl-Break and closing the console end the run as a failure, without OUT's temporary file.
#include <string>

void CatchConsoleInterrupts();
// While held, Ctrl-C waits: a finished result is being copied into OUT in place.
void HoldInterrupts(bool hold);
// The temporary file that an interrupt removes, set before each try to create it; armed once it
// has been created.
void SetTemporaryToRemove(const std::wstring& path);
void ArmTemporaryRemoval();
void ForgetTemporary();
