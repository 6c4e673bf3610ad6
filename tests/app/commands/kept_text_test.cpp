/*
 * Tests that the editor's text, file encoding and convert syntax survive closing and a new start
 * through a kept-text file, and that the file's format and error handling hold. The KeptTextApp
 * fixture closes the app by sending window messages, then StartAgain resets the global g_app and
 * starts the app the way a new run would. Raw byte helpers and KeepInFile let a test plant or
 * inspect the kept file directly. ModalDriver either answers each message box through a Then
 * handler or, with no handler set, is read by AllHandled as proof that no box appeared.
 */
#include "app/commands/kept_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/convert_command.h"
#include "app/commands/file_commands.h"
#include "resources/resource.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {
// exists separates a missing file from an empty one, so tests can check that a kept file was
// removed.
struct FileBytes {
    bool exists;
    std::string bytes;
};

// Reads the whole file in 4096-byte blocks. Any failure to open, not only a missing file, gives
// {false, ""}.
FileBytes ReadBytes(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {false, ""};
    std::string bytes;
    char block[4096];
    DWORD read = 0;
    // The loop ends when ReadFile fails or reads zero bytes, which is the end of the file.
    while (ReadFile(file, block, sizeof block, &read, nullptr) && read > 0)
        bytes.append(block, read);
    CloseHandle(file);
    return {true, bytes};
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS creates the file or truncates an existing one, so a planted file never keeps
    // bytes from before.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A fatal assertion in this void helper returns only from the helper; the calling test goes
    // on.
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << SystemText(GetLastError());
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // Checks that the single WriteFile call wrote the whole buffer.
    ASSERT_EQ(written, bytes.size());
}

// Lets a path be searched for in the narrow text of a notice.
std::string Narrow(const std::wstring& path)
{
    return std::string(path.begin(), path.end());  // the scratch paths are ASCII
}

// The kept file of a text, written as the program writes it.
void KeepInFile(const std::u16string& text, FileEncoding encoding, DwSyntax syntax)
{
    KeptText kept;
    kept.text = text;
    kept.encoding = encoding;
    kept.syntax = syntax;
    // The folder may already exist from an earlier case, so either result is accepted.
    ASSERT_TRUE(CreateDirectoryW(ScratchKeptTextFolder().c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    WriteBytes(KeptTextPath(), FormatKeptText(kept));
}

class KeptTextApp : public RunningApp {
protected:
    // The next run's start-up as AppMain does it: the window, then the kept text.
    void StartAgain()
    {
        // Checks the window first because a closing test may already have destroyed it. After
        // WM_ENDSESSION the window can still be there.
        if (IsWindow(g_app.mainWindow))
            DestroyWindow(g_app.mainWindow);
        // Lets the destroy messages run before the state they use is reset.
        PumpMessages(0);
        // Wipes all global state, so any text, encoding or syntax seen after the start can only
        // come from the kept file.
        g_app = AppState{};
        ASSERT_NE(StartApplication(), nullptr);
        RestoreKeptText(g_app.mainWindow);
        PumpMessages(0);
    }

    static void Show(const std::u16string& text, FileEncoding encoding, DwSyntax syntax)
    {
        // ReplaceEditorUnicodeText is expected to return 0 when it succeeds.
        ASSERT_EQ(ReplaceEditorUnicodeText(text), 0u);
        SetFileEncoding(encoding);
        SetConvertSyntax(syntax);
    }

    static std::u16string Text() { return GetEditorUnicodeText(g_app.editor); }
};

// Every way of closing keeps every code unit, the encoding and the syntax, and a new start
// puts them back; nothing asks anything on the way out.
TEST_F(KeptTextApp, EveryWayOfClosingKeepsTheTextItsEncodingAndSyntaxForTheNextStart)
{
    struct Closing {
        const char* name;
        UINT message;
        WPARAM wParam;
    };
    // Every closing is crossed with every text, so each path out is checked against each case.
    const Closing closings[] = {
        {"close box", WM_SYSCOMMAND, SC_CLOSE},
        {"File > Exit", WM_COMMAND, IDM_FILE_EXIT},
        {"exit button", WM_COMMAND, IDC_TOOL_EXIT},
        {"end of the session", WM_ENDSESSION, TRUE},
    };
    struct Kept {
        std::u16string text;
        FileEncoding encoding;
        DwSyntax syntax;
    };
    // The texts cover quotes, tabs and CRLF, a surrogate pair, lone and reversed surrogates that
    // are not valid UTF-16, a body that looks like a header, and every encoding and syntax. The
    // header-like body must not override the real Gas setting.
    const Kept texts[] = {
        {u"Say \"hi\"\r\n\tsecond line\r\n", FileEncoding::None, DwSyntax::Masm},
        {u"\u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c \U0001F600", FileEncoding::Utf8, DwSyntax::Nasm},
        {u"lone \xD800 high, lone \xDC00 low, reversed \xDE00\xD83D", FileEncoding::Utf16Le, DwSyntax::Fasm},
        {u"Encoding: ansi\r\nSyntax: masm\r\n\r\n", FileEncoding::Ansi, DwSyntax::Gas},
        {u"\u00e9t\u00e9", FileEncoding::Utf8Bom, DwSyntax::Nasm},
        {u"x", FileEncoding::Utf16Be, DwSyntax::Masm},
    };
    for (const Closing& closing : closings) {
        for (const Kept& kept : texts) {
            // Decimal prints the code units, so a dropped or changed surrogate shows up in the
            // failure message.
            SCOPED_TRACE(std::string(closing.name) + ", text " + Decimal(kept.text));
            Show(kept.text, kept.encoding, kept.syntax);
            ASSERT_EQ(Text(), kept.text) << "the editor does not hold the text: " << Decimal(Text());
            {
                ModalDriver driver(10000);
                SendMessageA(g_app.mainWindow, closing.message, closing.wParam, 0);
                EXPECT_TRUE(driver.AllHandled()) << "a box was shown on the way out";
            }
            // Ending the session is not required to destroy the window; StartAgain destroys it if
            // it is still there.
            if (closing.message != WM_ENDSESSION) {
                EXPECT_FALSE(IsWindow(g_app.mainWindow)) << "the window did not close";
            }
            StartAgain();
            EXPECT_EQ(Text(), kept.text) << "came back as " << Decimal(Text());
            EXPECT_EQ(g_app.fileEncoding, kept.encoding);
            EXPECT_EQ(g_app.syntax, kept.syntax);
            // Restoring the text at start-up must not leave a replacement that Undo could reverse.
            EXPECT_EQ(g_app.replacement, Replacement::None) << "the restored text is no Undo step";
        }
    }
}

// The file is a UTF-16 text that shows what it keeps.
TEST(KeptTextFile, IsUtf16WithAMarkTheHeaderAndTheTextAndReadsBackAsItWasWritten)
{
    KeptText kept;
    kept.text = u"A\r\n\xD800";
    kept.encoding = FileEncoding::Utf8Bom;
    kept.syntax = DwSyntax::Gas;
    // The expected layout is a byte order mark, a magic line, the encoding and syntax lines, a
    // blank line, and then the text exactly as given, lone surrogate included.
    const std::u16string units = u"\uFEFFTessivar kept text\r\nEncoding: utf-8-bom\r\nSyntax: gas\r\n\r\nA\r\n\xD800";
    std::string expected;
    // Each unit becomes two bytes, low byte first. For example, U+FEFF becomes FF FE, and 'A'
    // (0x41) becomes 41 00.
    for (char16_t unit : units)
        expected += {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
    const std::string bytes = FormatKeptText(kept);
    EXPECT_EQ(bytes, expected) << Hex(bytes);
    KeptText back;
    ASSERT_TRUE(ParseKeptText(bytes, &back));
    EXPECT_EQ(back.text, kept.text) << Decimal(back.text);
    EXPECT_EQ(back.encoding, kept.encoding);
    EXPECT_EQ(back.syntax, kept.syntax);
}

// An empty editor keeps nothing, and what was kept before goes, so it cannot come back.
TEST_F(KeptTextApp, AnEmptyEditorKeepsNothingAndRemovesTheOldKeptText)
{
    // With the editor still empty, exiting must not create a kept file.
    SendMessageA(g_app.mainWindow, WM_COMMAND, IDM_FILE_EXIT, 0);
    EXPECT_FALSE(ReadBytes(KeptTextPath()).exists) << "a file was kept for an empty editor";

    StartAgain();
    Show(u"kept once", FileEncoding::Utf8, DwSyntax::Nasm);
    SendMessageA(g_app.mainWindow, WM_COMMAND, IDC_TOOL_EXIT, 0);
    ASSERT_TRUE(ReadBytes(KeptTextPath()).exists);
    StartAgain();
    ASSERT_EQ(Text(), u"kept once");
    // Clearing empties the editor, so the close below must delete the file kept by the earlier
    // run.
    Command(IDC_TOOL_CLEAR);  // the blank sheet
    SendMessageA(g_app.mainWindow, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(ReadBytes(KeptTextPath()).exists) << "the old kept text was not removed";

    // The driver is made before the start, so a notice shown during start-up counts against
    // AllHandled.
    ModalDriver driver(10000);
    StartAgain();
    EXPECT_EQ(Text(), u"") << Decimal(Text());
    EXPECT_EQ(g_app.fileEncoding, FileEncoding::None);
    EXPECT_TRUE(driver.AllHandled()) << "a notice was shown at the start";
}

// A file named on the command line or dropped opens in the kept text's place; Undo of that Open
// gives the kept text and its encoding back.
TEST_F(KeptTextApp, AFileNamedOrDroppedOpensInPlaceOfTheKeptTextAndUndoGivesItBack)
{
    const std::u16string keptText = u"kept \u041f\u0440\u0438\u0432\u0435\u0442\r\nline";
    const std::wstring named = ScratchKeptTextFolder() + L"\\named.txt";
    const std::wstring commandLine = L"tessivar.exe \"" + named + L"\"";
    struct Way {
        const char* name;
        void (*open)(const std::wstring& commandLine, const std::wstring& path);
    };
    const Way ways[] = {
        {"named on the command line",
         [](const std::wstring& line, const std::wstring&) { OpenFileNamedOnCommandLine(g_app.mainWindow, line.c_str()); }},
        {"dropped", [](const std::wstring&, const std::wstring& path) { OpenFirstOfFiles(g_app.mainWindow, {path}); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        KeepInFile(keptText, FileEncoding::Utf8Bom, DwSyntax::Fasm);
        // The file is the UTF-16LE mark FF FE followed by "named" in UTF-16LE, 12 bytes in all.
        // The explicit length is needed because the literal holds zero bytes.
        WriteBytes(named, std::string("\xFF\xFEn\0a\0m\0e\0d\0", 12));
        StartAgain();
        ASSERT_EQ(Text(), keptText) << Decimal(Text());
        way.open(commandLine, named);
        EXPECT_EQ(Text(), u"named") << Decimal(Text());
        EXPECT_EQ(g_app.fileEncoding, FileEncoding::Utf16Le);
        // Undo of the open must bring back the kept text and its encoding. The syntax check shows
        // that the open did not disturb it.
        Command(IDM_EDIT_UNDO);  // Edit > Undo
        EXPECT_EQ(Text(), keptText) << "Undo gave " << Decimal(Text());
        EXPECT_EQ(g_app.fileEncoding, FileEncoding::Utf8Bom);
        EXPECT_EQ(g_app.syntax, DwSyntax::Fasm);
    }
}

// A kept file that cannot be read back stays as it is, and a notice names it; the editor starts
// empty, and closing it empty does not remove that file.
TEST_F(KeptTextApp, AKeptFileThatCannotBeReadBackIsLeftWhereItIsWithANoticeNamingIt)
{
    KeptText sample;
    sample.text = u"text";
    // Only the text is set, so the header holds the default words "none" and "masm". The unknown
    // encoding and syntax cases below depend on finding them.
    const std::string good = FormatKeptText(sample);
    struct Unreadable {
        const char* name;
        std::string bytes;
    };
    const Unreadable cases[] = {
        {"no UTF-16 mark", "Tessivar kept text\r\n"},
        {"odd length", good + "x"},
        {"another first line", "\xFF\xFEX" + good.substr(3)},
        {"no header end", good.substr(0, good.find(std::string("\r\0\n\0\r\0\n\0", 8)))},
        {"unknown encoding", [&] {
             std::string bytes = good;
             // Swaps "none" for "utf-", which has the same length, so only the encoding word
             // changes.
             bytes.replace(bytes.find(std::string("n\0o\0n\0e\0", 8)), 8, std::string("u\0t\0f\0-\0", 8));
             return bytes;
         }()},
        {"unknown syntax", [&] {
             std::string bytes = good;
             bytes.replace(bytes.find(std::string("m\0a\0s\0m\0", 8)), 8, std::string("t\0a\0s\0m\0", 8));
             return bytes;
         }()},
    };
    for (const Unreadable& c : cases) {
        SCOPED_TRACE(c.name);
        KeptText parsed;
        // The parser must reject each case by itself, apart from anything the app does.
        EXPECT_FALSE(ParseKeptText(c.bytes, &parsed));
        // Called only to make sure the folder exists; the planted bytes then overwrite the file.
        KeepInFile(u"", FileEncoding::None, DwSyntax::Masm);
        WriteBytes(KeptTextPath(), c.bytes);
        std::vector<std::string> notices;
        {
            ModalDriver driver(60000);
            // Records the text of every box and presses OK. The assertions then require exactly
            // one notice.
            driver.Then([&](HWND box) {
                notices.push_back(MessageBoxText(box));
                CloseBoxWith(box, IDOK);
            });
            StartAgain();
            EXPECT_TRUE(driver.AllHandled()) << "no notice, or more than one";
        }
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_NE(notices[0].find("could not be read back"), std::string::npos) << notices[0];
        EXPECT_NE(notices[0].find(Narrow(KeptTextPath())), std::string::npos) << notices[0];
        EXPECT_EQ(Text(), u"") << Decimal(Text());
        const FileBytes after = ReadBytes(KeptTextPath());
        // A rejected file must be left byte for byte as it was.
        EXPECT_TRUE(after.exists && after.bytes == c.bytes) << "the file changed: " << Hex(after.bytes);
        SendMessageA(g_app.mainWindow, WM_COMMAND, IDM_FILE_EXIT, 0);
        // Closing an empty editor normally removes the kept file, but it must not remove one that
        // could not be read.
        EXPECT_TRUE(ReadBytes(KeptTextPath()).bytes == c.bytes) << "closing empty removed or changed it";
    }
}

// When the text cannot be kept, the window stays open with the text, and a notice gives the file
// and the system's reason.
TEST_F(KeptTextApp, WhenTheTextCannotBeKeptTheWindowStaysOpenAndANoticeSaysWhy)
{
    // A folder where the kept file would be: the safe write refuses it.
    ASSERT_TRUE(CreateDirectoryW(ScratchKeptTextFolder().c_str(), nullptr));
    // A folder at the kept file's path makes the write fail, and the reason expected is
    // ERROR_ACCESS_DENIED.
    ASSERT_TRUE(CreateDirectoryW(KeptTextPath().c_str(), nullptr));
    Show(u"not to be lost", FileEncoding::None, DwSyntax::Masm);
    std::vector<std::string> notices;
    {
        ModalDriver driver(60000);
        driver.Then([&](HWND box) {
            notices.push_back(MessageBoxText(box));
            CloseBoxWith(box, IDOK);
        });
        SendMessageA(g_app.mainWindow, WM_COMMAND, IDC_TOOL_EXIT, 0);
        EXPECT_TRUE(driver.AllHandled());
    }
    // A failed save must stop the exit, so the text stays open in the editor.
    EXPECT_TRUE(IsWindow(g_app.mainWindow)) << "the window closed and the text is lost";
    EXPECT_EQ(Text(), u"not to be lost");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("could not be kept"), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(Narrow(KeptTextPath())), std::string::npos) << notices[0];
    EXPECT_NE(notices[0].find(SystemText(ERROR_ACCESS_DENIED)), std::string::npos) << notices[0];
    // The folder is empty, so it can be removed, and it no longer blocks later tests from writing
    // the kept file.
    RemoveDirectoryW(KeptTextPath().c_str());
}
}  // namespace
