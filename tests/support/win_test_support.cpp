/*
 * Implements the Win32 test helpers: text and error formatting, a drop block in the shell's
 * layout, real key presses, message pumping, and ModalDriver. ModalDriver's thread timer fires
 * inside a box's own modal loop and hands each newly seen dialog of this thread to the next queued
 * action. A test event listener, registered during static initialisation, empties the kept-text
 * scratch folder before and after each test and points the program at it. The timer callback
 * reaches the live driver only through one global pointer, so a second driver takes that pointer
 * over from the first.
 */
#include "tests/support/win_test_support.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "app/commands/kept_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {
// Set by the live ModalDriver's constructor and cleared by its destructor; the timer callback
// carries no user data and finds the driver only here.
ModalDriver* g_driver = nullptr;

// Deletes files and subfolders depth first, since RemoveDirectoryW removes only an empty folder; a
// missing folder leaves every call to fail quietly.
void RemoveFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveFolder(folder + L"\\" + name);
            else
                DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    RemoveDirectoryW(folder.c_str());
}

// Points the program's kept text at a fresh scratch folder for each test, made by the program
// itself on the first keep.
class KeptTextScratch : public ::testing::EmptyTestEventListener {
    // Removes any folder left by an earlier test or run before pointing the program at it, so each
    // test starts with no kept text.
    void OnTestStart(const ::testing::TestInfo&) override
    {
        RemoveFolder(ScratchKeptTextFolder());
        UseKeptTextFolder(ScratchKeptTextFolder());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { RemoveFolder(ScratchKeptTextFolder()); }
};

// Appends the listener during static initialisation, before any test starts; gtest owns appended
// listeners and deletes them itself.
const bool g_keptTextScratch = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeptTextScratch);
    return true;
}();

// "#32770" is the dialog class that both DialogBox boxes and MessageBox use; returning TRUE keeps
// the enumeration going over every window of the thread.
BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM lParam)
{
    auto* found = reinterpret_cast<std::vector<HWND>*>(lParam);
    if (IsWindowVisible(hwnd) && IsWindowEnabled(hwnd) && GetClassNameString(hwnd) == "#32770")
        found->push_back(hwnd);
    return TRUE;
}

// Presses or releases a key for real.
void SendKey(WORD key, bool down)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    SendInput(1, &input, sizeof input);
}

bool IsDown(WORD key)
{
    // GetKeyState follows only the key messages this thread has taken from its queue, while
    // GetAsyncKeyState follows the current input state, so both must agree.
    return (GetKeyState(key) & 0x8000) != 0 && (GetAsyncKeyState(key) & 0x8000) != 0;
}

bool IsUp(WORD key)
{
    return (GetKeyState(key) & 0x8000) == 0 && (GetAsyncKeyState(key) & 0x8000) == 0;
}

// Some boxes ignore IDCANCEL and WM_CLOSE (the About box closes only by OK or SC_CLOSE); every
// box of this thread runs a DialogBox modal loop, which EndDialog ends.
void ForceClose(HWND box)
{
    PostMessageA(box, WM_COMMAND, IDCANCEL, 0);
    PostMessageA(box, WM_CLOSE, 0, 0);
    EndDialog(box, IDCANCEL);
}
}  // namespace

std::wstring ScratchKeptTextFolder()
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id in the name keeps test processes running side by side from sharing one
    // folder.
    return std::wstring(temp) + L"tessivar kept " + std::to_wstring(GetCurrentProcessId());
}

std::string GetWindowTextString(HWND hwnd)
{
    int length = GetWindowTextLengthA(hwnd);
    // One byte more than the length leaves room for the NUL that GetWindowTextA writes. For
    // example, length 5 gives a 6-byte buffer, copied is 5, and the result keeps 5 characters; a
    // failed copy gives an empty string.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    int copied = GetWindowTextA(hwnd, &text[0], length + 1);
    text.resize(static_cast<size_t>(std::max(copied, 0)));
    return text;
}

void SetWindowTextString(HWND hwnd, const std::string& text)
{
    SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::string GetClassNameString(HWND hwnd)
{
    char name[256] = {};
    GetClassNameA(hwnd, name, sizeof name);
    return name;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string hex;
    // Each byte becomes two uppercase digits and a space; bytes 0xE9 and 'A' give "E9 41 ".
    for (unsigned char byte : bytes) {
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
        hex += ' ';
    }
    return hex;
}

std::string Decimal(const std::u16string& units)
{
    std::string text;
    for (char16_t unit : units)
        text += std::to_string(unit) + " ";
    return text;
}

std::string SystemText(DWORD error)
{
    char text[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                   sizeof text, nullptr);
    std::string reason = text;
    // Trims the trailing line end and spaces; an unknown code leaves the buffer empty and gives an
    // empty string.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

std::vector<HWND> FindThreadDialogs()
{
    std::vector<HWND> found;
    EnumThreadWindows(GetCurrentThreadId(), CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

void PumpMessages(DWORD milliseconds)
{
    // The remaining time is compared as a signed value so that a tick count wrapping past 2^32
    // still ends the wait; with 0 milliseconds, one pass still runs.
    DWORD end = GetTickCount() + milliseconds;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(5);
    } while (static_cast<LONG>(end - GetTickCount()) > 0);
}

ModalDriver::ModalDriver(DWORD timeoutMs) : deadline_(GetTickCount() + timeoutMs)
{
    g_driver = this;
    // A timer with no window: whichever message loop runs on this thread dispatches it every 20
    // ms, including the modal loop of a box.
    timer_ = SetTimer(nullptr, 0, 20, OnTimer);
}

ModalDriver::~ModalDriver()
{
    KillTimer(nullptr, timer_);
    g_driver = nullptr;
}

// Returns the driver so calls chain: Then(a).Then(b) gives a to the first new box and b to the
// second.
ModalDriver& ModalDriver::Then(Action action)
{
    actions_.push_back(std::move(action));
    return *this;
}

void CALLBACK ModalDriver::OnTimer(HWND, UINT, UINT_PTR, DWORD)
{
    if (g_driver)
        g_driver->Poll();
}

void ModalDriver::Poll()
{
    if (busy_)  // an action may itself pump messages
        return;
    busy_ = true;
    std::vector<HWND> boxes = FindThreadDialogs();
    bool expired = static_cast<LONG>(deadline_ - GetTickCount()) <= 0;
    // Once expired, an open box means every box is closed. Expired with only actions left, the
    // actions are dropped because no box came for them. Otherwise the first box not seen before is
    // acted on.
    if (expired && !boxes.empty()) {
        timedOut_ = true;
        for (HWND box : boxes)
            ForceClose(box);
    } else if (expired && !actions_.empty()) {
        timedOut_ = true;
        actions_.clear();
    } else {
        for (HWND box : boxes) {
            // A box is given at most one action; one still open on later ticks is skipped.
            if (std::find(seen_.begin(), seen_.end(), box) != seen_.end())
                continue;
            seen_.push_back(box);
            if (actions_.empty()) {
                // A box that arrives with no action left is closed and counted as a stray, which
                // makes AllHandled false.
                ++strays_;
                ForceClose(box);
            } else {
                Action action = std::move(actions_.front());
                actions_.pop_front();
                ++handled_;
                action(box);
            }
            break;  // one box per tick: a nested box appears only after its parent's action
        }
    }
    busy_ = false;
}

void CloseBoxWith(HWND box, int commandId)
{
    PostMessageA(box, WM_COMMAND, static_cast<WPARAM>(commandId), 0);
}

std::string MessageBoxText(HWND box)
{
    return GetWindowTextString(GetDlgItem(box, 0xFFFF));
}

HeldKeys::HeldKeys(std::vector<WORD> keys) : keys_(std::move(keys))
{
    // The injected keys reach the key state a moment later, once their messages are taken from
    // the queue, and a focus change that is still on its way may reset it to the display's real
    // keyboard: press again until they hold.
    for (int attempt = 0; attempt < 10 && !AllAre(true); ++attempt) {
        for (WORD key : keys_)
            SendKey(key, true);
        // Each round pumps for about 10 ms, and at most 20 rounds pass before the keys are pressed
        // again.
        for (int i = 0; i < 20 && !AllAre(true); ++i)
            PumpMessages(10);
    }
    EXPECT_TRUE(AllAre(true)) << "the keys could not be pressed";
}

HeldKeys::~HeldKeys()
{
    for (auto key = keys_.rbegin(); key != keys_.rend(); ++key)
        SendKey(*key, false);
    // Waits at most 200 rounds of about 10 ms for every key to read up in both key states.
    for (int i = 0; i < 200 && !AllAre(false); ++i)
        PumpMessages(10);
}

bool HeldKeys::AllAre(bool down) const
{
    for (WORD key : keys_)
        if (down ? !IsDown(key) : !IsUp(key))
            return false;
    return true;
}

std::string Narrow(const std::wstring& text)
{
    // A length of -1 makes the size count the terminating NUL, which the resize then drops; L"ab"
    // gives size 3 and a 2-byte result.
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, &narrow[0], size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size - 1));
    return narrow;
}

HDROP MakeDrop(const std::vector<std::wstring>& paths, bool wide)
{
    std::wstring list;
    for (const std::wstring& path : paths)
        list += path + L'\0';
    list += L'\0';
    std::string bytes;
    if (wide)
        bytes.assign(reinterpret_cast<const char*>(list.data()), list.size() * sizeof(wchar_t));
    else
        for (const std::wstring& path : paths)
            bytes += Narrow(path) + '\0';
    if (!wide)
        bytes += '\0';
    // GMEM_ZEROINIT leaves the DROPFILES point and fNC at zero. pFiles is the list's offset from
    // the header's start, so the paths follow right after the header.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + bytes.size());
    DROPFILES* header = static_cast<DROPFILES*>(GlobalLock(memory));
    header->pFiles = sizeof(DROPFILES);
    header->fWide = wide;
    std::memcpy(header + 1, bytes.data(), bytes.size());
    GlobalUnlock(memory);
    return static_cast<HDROP>(memory);
}
