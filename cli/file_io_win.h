#pragma once
// What file_io_win.cpp lets a test see: the size of a console write, and the call that writes.
#include <windows.h>

// The most bytes given to a console in one write: Windows 7 refuses a console write above about
// 64 KB.
constexpr DWORD kConsolePiece = 16 << 10;

// The call that writes each piece for WriteAll: WriteFile, or a test's own that watches the pieces.
using PieceWriter = BOOL(WINAPI*)(HANDLE file, LPCVOID data, DWORD length, LPDWORD wrote, LPOVERLAPPED overlapped);
extern PieceWriter gPieceWriter;
