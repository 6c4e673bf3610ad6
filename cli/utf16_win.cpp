/*
 * Converts between UTF-8 strings and UTF-16 wide strings with the Windows conversion calls, each
 * in two passes: one to measure, one to fill.
 */
#include "cli/utf16_win.h"

#include <windows.h>

std::wstring Widen(const std::string& text)
{
    // A first call with no buffer returns the number of units needed. The explicit length means
    // the text need not end in a null and no terminator is counted.
    const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], units);
    return wide;
}

std::string Narrow(const wchar_t* text, size_t length)
{
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &narrow[0], bytes, nullptr, nullptr);
    return narrow;
}
