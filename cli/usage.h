#pragma once
// What --help and --version print.

extern const char kUsage[];
extern const char kVersion[];
