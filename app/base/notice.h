#pragma once
// The program's notices: message boxes with its own icon.
#include <windows.h>

#include <string>

// The caption of every notice that says something could not be done.
extern const char kSorryCaption[];

int ShowNotice(HWND owner, const std::string& text, const std::string& caption, UINT style, WORD icon);
// A notice under kSorryCaption with an OK button and the program's icon.
void ShowSorryNotice(HWND owner, const std::string& text);
// The system's text for an error code, without its trailing line end.
std::string DescribeSystemError(DWORD error);
// `what` failed: a sorry notice that ends with the system's reason.
void ShowFailureNotice(HWND owner, const std::string& what, DWORD error);
// A whole-text replacement failed and the editor keeps its text.
void ShowReplaceFailure(HWND owner, DWORD error);

// What stopped a command: std::bad_alloc, or std::length_error (a text longer than a string of
// this process can be).
enum class MemoryFailure { NotEnough, TooLong };
// A command stopped by `failure`, having changed nothing: a sorry notice that names the reason.
// It allocates nothing on the program's heap.
void ShowOutOfMemoryNotice(HWND owner, MemoryFailure failure);
