#pragma once
// Signals that end the run remove OUT's temporary file first; signals that would end it in the
// middle of a write make the write fail instead, so it is reported and cleaned up like any other.

// A broken pipe or a file grown past the size limit fails the write (EPIPE, EFBIG) instead of
// ending the process: the exit status and the clean-up stay the converter's own.
void IgnoreWriteSignals();
// Installs the handlers, except for signals that were ignored when the run began.
void CatchSignals();
// While held, those signals wait: the temporary file is being made, renamed or copied back.
void HoldSignals(bool hold);
// The temporary file that a signal removes: name in the folder open as folder. Call both with the
// signals held.
void PublishTemporary(int folder, const char* name);
void ForgetTemporary();
