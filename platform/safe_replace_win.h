#pragma once
// Writing a file safely on Windows, shared by File > Save and tessivar-cli -o: the caller names
// the target and writes into the handle it is given, a piece at a time, then finishes (the result
// takes the target's place) or abandons (the target is left as it was).
//
// What the target is decides how it is written, the same for every caller:
// - a regular file: the result goes to a new temporary file beside it and is flushed; then
//   ReplaceFileW puts it in the file's place, keeping the file's access-control list, attributes
//   and creation time. A file with more than one hard link, a file on a platform whose ReplaceFileW
//   keeps none of that (Wine), or a file ReplaceFileW cannot replace, is written over in place
//   from the complete temporary file instead, so it stays the same file. A read-only file is
//   refused before anything is written.
// - a symbolic link: the file it leads to, as above; the link stays. A link that leads to nothing
//   is refused: the name it holds may not be one the user meant to create.
// - nothing yet: the finished temporary file is renamed to the target.
// - a device or a pipe: written in place. It is recognised by its name (\\.\, reserved names such
//   as NUL) or, for names in the file system, by the one look at what the name leads to. A pipe
//   is never opened only to look at it: a server of one instance would lose its one connection.
// - a folder: refused.
#include <windows.h>

#include <string>

// The form of `path` that the wide file calls take at any length: absolute, with the prefix
// "\\?\" that lifts the MAX_PATH limit. Device and already-prefixed paths pass unchanged; a
// reserved name such as NUL in any folder becomes the device (\\.\NUL).
std::wstring LongPathOf(const std::wstring& path);
// `path` as the user would type it: without the long-path prefix.
std::wstring ShownPathOf(const std::wstring& path);
// `path` made absolute from the current folder, without a prefix (as shown to the user); the path
// unchanged when it cannot be resolved.
std::wstring FullPathOf(const std::wstring& path);

enum class SafeWriteKind {
    Device,    // written in place, never replaced
    NewFile,   // the temporary file is renamed to the target
    Replace,   // ReplaceFileW, falling back to writing in place
    InPlace,   // the target is written over from the complete temporary file
};

struct SafeWrite {
    HANDLE file = INVALID_HANDLE_VALUE;  // write the result here
    SafeWriteKind kind = SafeWriteKind::NewFile;
    std::wstring target;                 // the file written: the path with links followed
    std::wstring tempPath;               // the temporary file, empty when there is none
    DWORD attributes = 0;                // the old file's
    bool existed = false;                // a file was there before
    // After a failed finish: the temporary file holding the complete result, left in place
    // because the target may already have been written in part. Empty otherwise.
    std::wstring keptPath;
};

// Looks at what `path` names and opens the handle to write into. Returns 0, or the system's error
// with nothing created.
DWORD BeginSafeWrite(const std::wstring& path, SafeWrite* write);
// Flushes the result and puts it in the target's place. Returns 0, or the system's error; then
// the target is as it was and no temporary file is left, unless `keptPath` names the temporary
// file that holds the complete result.
DWORD FinishSafeWrite(SafeWrite* write);
// Writes all of `data` to `file`, a piece of at most 1 MiB at a time; a short write is retried,
// so that a full disk reports itself as such. Returns 0, or the system's error (ERROR_WRITE_FAULT
// when it gives none).
DWORD WriteWhole(HANDLE file, const char* data, size_t length);
// Closes the handle and removes the temporary file; the target is left as it was (a device keeps
// what was written to it).
void AbandonSafeWrite(SafeWrite* write);
