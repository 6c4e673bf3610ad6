/*
 * Shows message boxes with the application's own icon, and turns system error codes into text for
 * them. ShowFailureNotice puts a caller's sentence and the system's description of the error under
 * the apology caption. ShowReplaceFailure supplies that sentence when the editor refused new text.
 */
#include "shell/notice.h"

#include "resources/resource.h"

const char kSorryCaption[] = "Sorry ....";

int ShowNotice(HWND owner, const std::string& text, const std::string& caption, UINT style, WORD icon)
{
    MSGBOXPARAMSA params = {};
    params.cbSize = sizeof params;
    params.hwndOwner = owner;
    // MB_USERICON loads lpszIcon from this module, the executable.
    params.hInstance = GetModuleHandleA(nullptr);
    params.lpszText = text.c_str();
    params.lpszCaption = caption.c_str();
    params.dwStyle = style | MB_USERICON;
    params.lpszIcon = MAKEINTRESOURCEA(icon);
    return MessageBoxIndirectA(&params);
}

void ShowSorryNotice(HWND owner, const std::string& text)
{
    ShowNotice(owner, text, kSorryCaption, MB_OK, IDI_APP);
}

std::string DescribeSystemError(DWORD error)
{
    char* text = nullptr;
    DWORD length = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // FormatMessage returns 0 for a code it cannot describe, so the bare number is shown instead.
    std::string reason = length != 0 ? std::string(text, length) : "Error " + std::to_string(error) + ".";
    LocalFree(text);
    // Trailing line ends and spaces are trimmed so the description joins neatly after the caller's
    // sentence.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

void ShowFailureNotice(HWND owner, const std::string& what, DWORD error)
{
    ShowSorryNotice(owner, what + "\r\n\r\n" + DescribeSystemError(error));
}

void ShowReplaceFailure(HWND owner, DWORD error)
{
    ShowFailureNotice(owner, "The editor could not take the new text; it keeps its text as it was:", error);
}
