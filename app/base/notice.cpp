/*
 * Shows the program's message boxes with its own icon, and turns system error codes into text for
 * them. Every notice passes through ShowNoticeText; the failure notices build on the sorry notice.
 * The out-of-memory notice builds its text in a fixed stack buffer rather than a std::string.
 */
#include "app/base/notice.h"

#include "resources/resource.h"

const char kSorryCaption[] = "Sorry ....";

namespace {
int ShowNoticeText(HWND owner, const char* text, const char* caption, UINT style, WORD icon)
{
    MSGBOXPARAMSA params = {};
    params.cbSize = sizeof params;
    params.hwndOwner = owner;
    // MB_USERICON takes lpszIcon from this module, the executable, so the icon resource must be in
    // it.
    params.hInstance = GetModuleHandleA(nullptr);
    params.lpszText = text;
    params.lpszCaption = caption;
    params.dwStyle = style | MB_USERICON;
    params.lpszIcon = MAKEINTRESOURCEA(icon);
    return MessageBoxIndirectA(&params);
}

// The 32-bit program runs out of address space long before the machine runs out of memory.
const char kLargerProgram[] = "\r\n\r\nThe 64-bit program (the win64 download) can hold more.";
// The pointer size tells a 32-bit build from a 64-bit one at compile time.
const bool kIs32Bit = sizeof(void*) == 4;
}  // namespace

int ShowNotice(HWND owner, const std::string& text, const std::string& caption, UINT style, WORD icon)
{
    return ShowNoticeText(owner, text.c_str(), caption.c_str(), style, icon);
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
    // With no system text, the bare code stands in, as in "Error 5.".
    std::string reason = length != 0 ? std::string(text, length) : "Error " + std::to_string(error) + ".";
    LocalFree(text);
    // A system text may end in CR LF or spaces; cutting them lets the reason end a notice or be
    // followed by more text.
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

void ShowOutOfMemoryNotice(HWND owner, MemoryFailure failure)
{
    // Written out whole: the memory to put a text together may be what is missing.
    static const char kNotEnough[] =
        "The command was stopped: there is not enough memory for it. The editor keeps its text as it was.";
    static const char kTooLong[] =
        "The command was stopped: the text is longer than this program can hold. The editor keeps its text as it "
        "was.";
    // Room for either text plus the note; each sizeof counts its NUL, so the sum leaves two bytes
    // to spare.
    char text[sizeof kNotEnough + sizeof kTooLong + sizeof kLargerProgram];
    lstrcpyA(text, failure == MemoryFailure::NotEnough ? kNotEnough : kTooLong);
    if (kIs32Bit)
        lstrcatA(text, kLargerProgram);
    ShowNoticeText(owner, text, kSorryCaption, MB_OK, IDI_APP);
}
