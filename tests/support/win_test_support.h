#pragma once
// Helpers for in-process Win32 tests: drive modal boxes from a thread timer, with a fallback
// timeout that closes any box still open so a stray box fails the test instead of hanging it.
#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

std::string GetWindowTextString(HWND hwnd);
// WM_SETTEXT with `text`, which the window takes up to its first NUL.
void SetWindowTextString(HWND hwnd, const std::string& text);
std::string GetClassNameString(HWND hwnd);
// The system's text for an error code, without its trailing line end.
std::string SystemText(DWORD error);
// Bytes in hexadecimal, for a failure message.
std::string Hex(const std::string& bytes);
// UTF-16 code units in decimal, for a failure message.
std::string Decimal(const std::u16string& units);
// `text` through the ANSI code page.
std::string Narrow(const std::wstring& text);
// A drop as the shell hands it over: a DROPFILES header, then the NUL-ended paths, then one more
// NUL; in UTF-16 or, from older drop sources, in the ANSI code page. WM_DROPFILES frees it.
HDROP MakeDrop(const std::vector<std::wstring>& paths, bool wide);
// Visible, enabled dialog-class ("#32770") top-level windows of this thread, newest last.
std::vector<HWND> FindThreadDialogs();
// The folder every test of a Win32 test exe keeps the editor's text in when the main window
// closes: a scratch folder of this process and test, made empty before the test and removed
// after it, so that no test sees another's kept text nor touches the user's.
std::wstring ScratchKeptTextFolder();

// Processes this thread's messages for about `milliseconds`.
void PumpMessages(DWORD milliseconds);

// While alive, watches for modal dialogs and message boxes of this thread (they run their own
// modal loops, in which the thread timer still fires). Each new box gets the next queued action;
// a box with no action left is a stray: it is closed and counted. When `timeoutMs` passes with
// actions still queued, or a box stays open, every box is closed and timedOut() becomes true.
// The wait is generous: the 32-bit tests run emulated, where a dialog can take well over 15 s to
// come up on a busy machine; a passing test never waits for it.
class ModalDriver {
public:
    using Action = std::function<void(HWND box)>;

    explicit ModalDriver(DWORD timeoutMs = 60000);
    ~ModalDriver();
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    ModalDriver& Then(Action action);
    int Handled() const { return handled_; }
    int Strays() const { return strays_; }
    bool TimedOut() const { return timedOut_; }
    bool AllHandled() const { return actions_.empty() && !timedOut_ && strays_ == 0; }

private:
    static void CALLBACK OnTimer(HWND, UINT, UINT_PTR, DWORD);
    void Poll();

    std::deque<Action> actions_;
    std::vector<HWND> seen_;
    UINT_PTR timer_ = 0;
    DWORD deadline_;
    int handled_ = 0;
    int strays_ = 0;
    bool timedOut_ = false;
    bool busy_ = false;
};

// Actions for the common cases.
void CloseBoxWith(HWND box, int commandId);   // posts WM_COMMAND commandId (IDOK, IDCANCEL, ...)
std::string MessageBoxText(HWND box);          // the message box's static text (id 0xFFFF)

// Presses keys for real while alive, so that both the key state the message loop reads
// (GetKeyState) and GetAsyncKeyState show them down; releases them in the reverse order.
class HeldKeys {
public:
    explicit HeldKeys(std::vector<WORD> keys);
    ~HeldKeys();
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    bool AllAre(bool down) const;

    std::vector<WORD> keys_;
};
