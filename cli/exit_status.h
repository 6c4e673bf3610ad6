#pragma once
// The converter's exit statuses, as --help and the manual page give them.

constexpr int kExitDone = 0;
constexpr int kExitRefused = 1;  // the input: empty, already converted, not DW notation, malformed UTF-8
constexpr int kExitTrouble = 2;  // bad usage, or a file or stream that cannot be read or written
