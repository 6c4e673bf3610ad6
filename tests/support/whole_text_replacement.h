#pragma once
// What the tests of whole-text replacements share: texts, and a running program whose editor
// is checked against the one start-up made.
#include <commctrl.h>
#include <gtest/gtest.h>
#include <richedit.h>
#include <windows.h>

#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "core/utf16_dw.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

// Lines of 0 to `longest` characters with tabs and bytes above 0x7F, so that line ends fall on
// every offset of the editor's stream blocks.
inline std::string MakeLines(int count, int longest = 96)
{
    std::string text;
    for (int line = 0; line < count; ++line) {
        for (int column = 0; column < line % (longest + 1); ++column)
            text += column % 13 == 12 ? '\t' : static_cast<char>(column % 11 == 10 ? 0xE9 : 'a' + line % 26);
        text += "\r\n";
    }
    return text + "last line";
}

// What Convert makes of `text` put into the editor through the ANSI code page: the notation of
// the characters the code page gives those bytes.
inline std::string ConvertedAnsiText(const std::string& text)
{
    const int size = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::u16string units(static_cast<size_t>(length), u'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), size, reinterpret_cast<wchar_t*>(&units[0]), length);
    return ConvertUtf16ToDwNotation(units);
}

// What start-up gives the editor and every whole-text replacement must keep.
struct EditorSettings {
    std::string className;
    LONG_PTR style, exStyle;
    HWND parent;
    RECT place;
    std::string face;
    BYTE pitchAndFamily;
    LRESULT options, limit;
};

inline EditorSettings SettingsOf(HWND editor)
{
    EditorSettings settings = {};
    settings.className = GetClassNameString(editor);
    settings.style = GetWindowLongPtrA(editor, GWL_STYLE);
    settings.exStyle = GetWindowLongPtrA(editor, GWL_EXSTYLE);
    settings.parent = GetParent(editor);
    GetWindowRect(editor, &settings.place);
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    SendMessageA(editor, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
    settings.face = format.szFaceName;
    settings.pitchAndFamily = format.bPitchAndFamily;
    settings.options = SendMessageA(editor, EM_GETOPTIONS, 0, 0);
    settings.limit = SendMessageA(editor, EM_GETLIMITTEXT, 0, 0);
    return settings;
}

inline void ExpectSameSettings(const EditorSettings& actual, const EditorSettings& expected)
{
    EXPECT_EQ(actual.className, expected.className);
    // The scroll bars come and go with the text.
    const LONG_PTR scrollBars = WS_VSCROLL | WS_HSCROLL;
    EXPECT_EQ(actual.style & ~scrollBars, expected.style & ~scrollBars);
    EXPECT_EQ(actual.exStyle, expected.exStyle);
    EXPECT_EQ(actual.parent, expected.parent);
    EXPECT_TRUE(EqualRect(&actual.place, &expected.place));
    EXPECT_EQ(actual.face, expected.face);
    EXPECT_EQ(actual.pitchAndFamily, expected.pitchAndFamily);
    EXPECT_EQ(actual.options, expected.options);
    // Wine keeps its default limit, and raises it to take a longer text.
    EXPECT_GE(actual.limit, expected.limit);
}

class WholeTextReplacement : public RunningApp {
protected:
    void SetUp() override
    {
        RunningApp::SetUp();
        SetFocus(g_app.editor);
        startUp_ = SettingsOf(g_app.editor);
    }

    // The editor AppState names is the live one, set up and placed as at start-up, focused,
    // with the selection at the start and no undo history of its own; the one it replaced is gone.
    void ExpectFreshEditor(HWND replaced)
    {
        EXPECT_TRUE(IsWindow(g_app.editor));
        EXPECT_FALSE(IsWindow(replaced)) << "the replaced editor is destroyed";
        ExpectSameSettings(SettingsOf(g_app.editor), startUp_);
        EXPECT_EQ(GetFocus(), g_app.editor);
        DWORD start = 1, end = 1;
        SendMessageA(g_app.editor, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        EXPECT_EQ(start, 0u);
        EXPECT_EQ(end, 0u);
        EXPECT_EQ(SendMessageA(g_app.editor, EM_CANUNDO, 0, 0), 0);
    }

    // A file in the temporary folder named for this process, removed at the end of the test.
    std::string ScratchFile(const std::string& name)
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        scratch_.push_back(std::string(folder) + "tessivar-" + name + "-" + std::to_string(GetCurrentProcessId()));
        return scratch_.back();
    }
    void TearDown() override
    {
        for (const std::string& path : scratch_)
            DeleteFileA(path.c_str());
        RunningApp::TearDown();
    }

    EditorSettings startUp_;
    std::vector<std::string> scratch_;
};

// The text of the status bar's part `part`; the second names the encoding Save would write.
inline std::string StatusPart(int part)
{
    char text[256] = {};
    SendMessageA(g_app.statusBar, SB_GETTEXTA, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text));
    return text;
}

inline void WriteScratchFile(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << SystemText(GetLastError());
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
    CloseHandle(file);
}

inline std::string ReadScratchFile(const std::string& path)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return "<cannot open: " + SystemText(GetLastError()) + ">";
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read != 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}
