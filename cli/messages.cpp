/*
 * Formats each diagnostic as one escaped line on standard error and passes the caller's exit
 * status back.
 */
#include "cli/messages.h"

#include <cstdio>

#include "cli/exit_status.h"

std::string EscapeControls(const std::string& text)
{
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // A C1 control arrives in UTF-8 as 0xC2 then 0x80 to 0x9F, and is shown by its second
        // byte: 0xC2 0x85 becomes \x85, while a tab becomes \x09.
        const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c < 0x20 || c == 0x7F || c1) {
            const unsigned value = c1 ? static_cast<unsigned char>(text[++i]) : c;
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", value);
            shown += escape;
        } else {
            shown += text[i];
        }
    }
    return shown;
}

int Report(int status, const std::string& message)
{
    WriteToStandardError("tessivar-cli: " + EscapeControls(message) + "\n");
    return status;
}

int ReportSystemError(const std::string& what, int code)
{
    return Report(kExitTrouble, what + ": " + SystemErrorText(code));
}
