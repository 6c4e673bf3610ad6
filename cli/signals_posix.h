#pragma once
// Signals that end the run remove OUT's temporary file first.

// Installs the handlers, except for signals that were ignored when the run began.
void CatchSignals();
// While held, those signals wait: the temporary file is being made, renamed or copied back.
void HoldSignals(bool hold);
// The temporary file that a signal removes: name in the folder open as folder. Call with the
// signals held.
void PublishTemporary(int folder, const char* name);
void ForgetTemporary();
