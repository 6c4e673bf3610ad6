#pragma once
// A fixture that starts the real main window in-process (AppMain up to the message loop) and
// destroys it afterwards, swallowing the quit message its destruction posts. The program keeps
// its choices under a scratch key of this process (ScratchSettingsKey), which starts empty and is
// deleted afterwards, pass or fail: tests may run side by side in one Wine prefix, and none may
// see another's choice nor leave one behind for the user's key.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/settings.h"
#include "app/window/app_main.h"
#include "tests/support/win_test_support.h"

// What a window was created with, as the creation hook saw it.
struct CreatedWindow {
    HWND hwnd;
    std::string className;
    std::string name;  // "<null>" when no window name was passed
    DWORD style, exStyle;
    int x, y, width, height;
    HWND parent;
    HMENU menu;
};

inline std::vector<CreatedWindow>* g_createdWindows = nullptr;

inline LRESULT CALLBACK RecordCreation(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_CREATEWND && g_createdWindows != nullptr) {
        const CREATESTRUCTA* cs = reinterpret_cast<CBT_CREATEWNDA*>(lParam)->lpcs;
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        g_createdWindows->push_back({hwnd, GetClassNameString(hwnd), cs->lpszName ? cs->lpszName : "<null>",
                                     static_cast<DWORD>(cs->style), cs->dwExStyle, cs->x, cs->y, cs->cx, cs->cy,
                                     cs->hwndParent, cs->hMenu});
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

// HKEY_CURRENT_USER's subkey for this process's choices.
inline std::string ScratchSettingsKey()
{
    return "Software\\Tessivar tests\\" + std::to_string(GetCurrentProcessId());
}

inline void DeleteScratchSettings()
{
    const LONG status = RegDeleteTreeA(HKEY_CURRENT_USER, ScratchSettingsKey().c_str());
    ASSERT_TRUE(status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) << SystemText(static_cast<DWORD>(status));
}

class RunningApp : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseSettingsKey(ScratchSettingsKey());
        DeleteScratchSettings();
        g_app = AppState{};
        g_createdWindows = &created_;
        HHOOK hook = SetWindowsHookExA(WH_CBT, RecordCreation, nullptr, GetCurrentThreadId());
        HWND window = StartApplication();
        UnhookWindowsHookEx(hook);
        g_createdWindows = nullptr;
        ASSERT_NE(window, nullptr);
        PumpMessages(0);
    }

    // The creation record of the window, which must be one that start-up created.
    const CreatedWindow& Created(HWND hwnd) const
    {
        for (const CreatedWindow& window : created_)
            if (window.hwnd == hwnd)
                return window;
        static const CreatedWindow none = {};
        ADD_FAILURE() << "window not created during start-up";
        return none;
    }

    // Destroys the main window and starts the program again in this process, as a new run would.
    void Restart()
    {
        DestroyWindow(g_app.mainWindow);
        PumpMessages(0);
        g_app = AppState{};
        ASSERT_NE(StartApplication(), nullptr);
        PumpMessages(0);
    }

    void TearDown() override
    {
        if (IsWindow(g_app.mainWindow))
            DestroyWindow(g_app.mainWindow);
        PumpMessages(0);
        DeleteScratchSettings();
    }

    static std::string EditorText() { return GetWindowTextString(g_app.editor); }
    static void SetEditor(const std::string& text)
    {
        SendMessageA(g_app.editor, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
    }
    static LRESULT Command(WPARAM id) { return SendMessageA(g_app.mainWindow, WM_COMMAND, id, 0); }

    std::vector<CreatedWindow> created_;
};

// The clipboard's CF_TEXT, or "<none>" when it holds no text.
inline std::string ClipboardText()
{
    std::string text = "<none>";
    if (!OpenClipboard(nullptr))
        return "<clipboard busy>";
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        text = static_cast<const char*>(GlobalLock(data));
        GlobalUnlock(data);
    }
    CloseClipboard();
    return text;
}

// Replaces the clipboard's contents: `text` as CF_TEXT unless null, plus `extraFormat` with
// `extraData` when that format is not 0.
inline void SetClipboard(const char* text, UINT extraFormat = 0, const std::string& extraData = "")
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    auto put = [](UINT format, const std::string& bytes) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
        char* target = static_cast<char*>(GlobalLock(memory));
        memcpy(target, bytes.c_str(), bytes.size() + 1);
        GlobalUnlock(memory);
        SetClipboardData(format, memory);
    };
    if (text != nullptr)
        put(CF_TEXT, text);
    if (extraFormat != 0)
        put(extraFormat, extraData);
    CloseClipboard();
}
