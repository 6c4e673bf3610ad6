#pragma once
#include <windows.h>

#include <new>
#include <stdexcept>

#include "app/base/notice.h"

LRESULT CALLBACK MainWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Edit > Select All (Ctrl+A): every character of the text.
void SelectAll(HWND editor);
// The toolbar's two sheets: Select All, then Copy.
void SelectAllAndCopy(HWND editor);

// Runs `work`, a command or anything else the window does, and returns what it returns. When it
// runs out of memory (std::bad_alloc) or asks for a string longer than one can be
// (std::length_error), it ends there with a notice that says so, and 0: no exception may leave a
// window procedure, nor start-up, on the way to the system's code. Its ProgressScope has ended
// its progress by then, and the editor holds what it held.
template <typename Work>
LRESULT RunStoppingOnMemoryFailure(HWND owner, Work work)
{
    try {
        return work();
    } catch (const std::bad_alloc&) {
        ShowOutOfMemoryNotice(owner, MemoryFailure::NotEnough);
    } catch (const std::length_error&) {
        ShowOutOfMemoryNotice(owner, MemoryFailure::TooLong);
    }
    return 0;
}
