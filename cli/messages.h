#pragma once
// What the converter tells the user: one line on standard error, names escaped, the system's
// reason for a failed call.
#include <string>

// Control characters in a name would break the one-line message or reach the terminal.
std::string EscapeControls(const std::string& text);

// Writes "tessivar-cli: MESSAGE" and returns status.
int Report(int status, const std::string& message);
// Reports "WHAT: the system's text for code" with kExitTrouble. Read code from LastSystemError()
// into a local right after the failing call: building WHAT may change it.
int ReportSystemError(const std::string& what, int code);

// The platform's text for an error code, and the raw write to standard error (messages_*.cpp).
std::string SystemErrorText(int code);
void WriteToStandardError(const std::string& text);
