#pragma once
// Progress of a long command on the GUI thread: the wait cursor, and "Label ... 40%" in the
// status bar's first part once the command has run for AppState's progress delay. The message
// loop does not run meanwhile, so the status bar is repainted at once.
#include <windows.h>

#include <cstdint>

void BeginProgress(const char* label);
void ShowProgress(uint64_t done, uint64_t total);
// Empties the status bar's first part again if it showed progress, discards the keys and mouse
// clicks given meanwhile, and restores the cursor.
void EndProgress();
