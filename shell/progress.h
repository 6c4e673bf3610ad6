#pragma once
// Progress of a command on the GUI thread: the wait cursor, and the command's name ("Converting
// ...") in the status bar's first part from its start, followed by a percentage ("Converting ...
// 40%") while a step that moves runs past AppState's progress delay. The message loop does not
// run meanwhile, so the status bar is repainted at once.
#include <windows.h>

#include <cstdint>

// Shows `label` with the wait cursor, once what the window has to repaint is painted.
void BeginProgress(const char* label);
void ShowProgress(uint64_t done, uint64_t total);
// Empties the status bar's first part again, discards the keys and mouse clicks given meanwhile,
// and restores the cursor.
void EndProgress();
