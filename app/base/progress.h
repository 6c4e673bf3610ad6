#pragma once
// Progress of a command on the GUI thread: the wait cursor, and the command's name ("Converting
// ...") in the status bar's first part from its start, followed by a percentage ("Converting ...
// 40%") while a step that moves runs past AppState's progress delay. The message loop does not
// run meanwhile, so the status bar is repainted at once.
#include <windows.h>

#include <cstdint>

// A command's progress for as long as the scope lives. It begins by showing `label` with the wait
// cursor, once what the window has to repaint is painted. However the command ends, by returning
// or by an exception such as std::bad_alloc, it ends as a command that succeeded: the status bar's
// first part empty again, the keys and mouse clicks given meanwhile discarded, the cursor
// restored. Nothing in it allocates, so it can end in a process that is out of memory.
class ProgressScope {
public:
    explicit ProgressScope(const char* label);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
};

// The share of a step done, shown while a ProgressScope lives; nothing otherwise.
void ShowProgress(uint64_t done, uint64_t total);
