/*
 * Turns a Windows error code into message text, and writes standard error as UTF-16 on a console
 * and as raw UTF-8 bytes elsewhere.
 */
#include <windows.h>

#include "cli/messages.h"
#include "cli/utf16_win.h"

std::string SystemErrorText(int code)
{
    wchar_t* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate the text and store its address
    // through the pointer, hence the cast; length counts UTF-16 units.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string message = length > 0 ? Narrow(text, length) : "system error " + std::to_string(code);
    LocalFree(text);
    // Trailing line breaks, spaces and periods are dropped so the text can close the one-line
    // message.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' ' ||
                                message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

// A console shows UTF-16; anything else gets the UTF-8 bytes.
void WriteToStandardError(const std::string& text)
{
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    DWORD done = 0;
    if (GetConsoleMode(error, &mode)) {
        const std::wstring wide = Widen(text);
        WriteConsoleW(error, wide.data(), static_cast<DWORD>(wide.size()), &done, nullptr);
    } else {
        WriteFile(error, text.data(), static_cast<DWORD>(text.size()), &done, nullptr);
    }
}
