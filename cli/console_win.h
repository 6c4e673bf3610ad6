#pragma once
// Ctrl-C, Ctrl-Break and closing the console end the run as a failure, without OUT's temporary
// file. The handler runs on a thread of its own, at any moment.
#include <string>

void CatchConsoleInterrupts();
// While held, an interrupt waits: the temporary file is being made, renamed, removed or copied
// back, so the name the handler would remove and the file on disk are changing together.
void HoldInterrupts(bool hold);
// The temporary file that an interrupt removes. Call both with interrupts held: publish the name
// before the file is made, forget it only once the file is renamed or removed.
void PublishTemporary(const std::wstring& path);
void ForgetTemporary();
