// Opening a file that comes from outside the program: dropped on the window, or named on the
// command line.
#include <gtest/gtest.h>
#include <ole2.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/file_commands.h"
#include "app/commands/kept_text.h"
#include "app/window/app_main.h"
#include "app/window/main_window.h"
#include "resources/resource.h"
#include "tests/support/running_app.h"
#include "tests/support/win_test_support.h"

namespace {
// Each open starts from this text in the editor, so the cases that expect it back show that a
// failed open lost nothing.
const char kPreviousText[] = "text typed before\r\nsecond line";
const wchar_t kPlainName[] = L"plain text.txt";
const wchar_t kSecondName[] = L"second.txt";
// Greek and Cyrillic letters: outside code page 1252.
const wchar_t kWideName[] = L"\x03A9mega \x0436.txt";
const char kWideNameText[] = "a name outside the code page\r\n";
const char kSecondText[] = "the second file\r\n";
// Notices are matched by searching for these as parts of their text, so a notice may say more than
// this.
const char kOneAtATime[] = "Only one file is opened at a time";
const char kNotOpened[] = "The file could not be opened:";

// The result holds CRLF line ends, tabs, every byte from 0x80 to 0xFF (128 bytes) and a last line
// with no line end, so any byte that is converted or dropped, or a lost tail, makes the editor's
// text differ.
std::string PlainText()
{
    std::string bytes = "first line\r\n\tindented\tand tabbed\r\n";
    for (int value = 0x80; value <= 0xFF; ++value)
        bytes += static_cast<char>(value);
    return bytes + "\r\nlast line without a line end";
}

// The caption as the title bar draws it. GetWindowTextW would ask the window's own ANSI
// procedure, which hands the text back through the code page.
std::wstring CaptionOf(HWND hwnd)
{
    // Captions longer than 1023 characters come back cut short.
    wchar_t caption[1024] = {};
    DefWindowProcW(hwnd, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(caption));
    return caption;
}

void WriteBytes(const std::wstring& path, const std::string& bytes)
{
    // CREATE_ALWAYS truncates an existing file, which lets the encoding test rewrite the same path
    // for each case.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    // A failed ASSERT here only returns from this helper, and the calling test goes on running.
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    // The byte count is checked only after CloseHandle, so the handle is closed even when the
    // write was short.
    ASSERT_EQ(written, bytes.size());
}

// What a notice showed, read while it was open.
struct Notice {
    std::string text;
    HWND owner = nullptr;
    // Read while the box is still open; the start-up test uses it to check that the window was
    // already shown.
    bool ownerVisible = false;
};

// The returned action holds `notices` by reference, so the vector must outlive every box the
// driver answers.
ModalDriver::Action RecordNotice(std::vector<Notice>& notices)
{
    return [&notices](HWND box) {
        HWND owner = GetWindow(box, GW_OWNER);
        // Owner and visibility are read before the box is closed, while it still exists.
        notices.push_back({MessageBoxText(box), owner, IsWindowVisible(owner) != FALSE});
        CloseBoxWith(box, IDOK);
    };
}

// A scratch folder with the three test files, left as the current folder while a test runs.
class ScratchFolder {
public:
    ScratchFolder()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        // The process id plus a count that rises with each construction gives each folder its own
        // name, both between runs and between the fixture and the start-up test.
        static int counter = 0;
        folder_ = std::wstring(temp) + L"tessivar open " + std::to_wstring(GetCurrentProcessId()) + L"-" +
                  std::to_wstring(++counter);
        // The old folder is saved so the destructor can return to it, and the switch comes last,
        // so relative command-line names resolve inside this folder.
        GetCurrentDirectoryW(MAX_PATH, previousFolder_);
        created_ = CreateDirectoryW(folder_.c_str(), nullptr) != FALSE;
        WriteBytes(Path(kPlainName), PlainText());
        WriteBytes(Path(kSecondName), kSecondText);
        WriteBytes(Path(kWideName), kWideNameText);
        SetCurrentDirectoryW(folder_.c_str());
    }
    ~ScratchFolder()
    {
        // Windows will not remove a folder that is still the current one, so the old folder is
        // restored first.
        SetCurrentDirectoryW(previousFolder_);
        // Only the three files written above are deleted, and a folder that is not empty is not
        // removed, so a test that adds files must delete them itself.
        for (const wchar_t* name : {kPlainName, kSecondName, kWideName})
            DeleteFileW(Path(name).c_str());
        RemoveDirectoryW(folder_.c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Created() const { return created_; }
    const std::wstring& Folder() const { return folder_; }
    // GetTempPathW ends with a backslash and folder_ does not, so a single separator is added
    // here.
    std::wstring Path(const std::wstring& name) const { return folder_ + L"\\" + name; }

private:
    std::wstring folder_;
    wchar_t previousFolder_[MAX_PATH] = {};
    bool created_ = false;
};

// What opening from outside should leave behind: the editor's text, the caption, and the notices
// in order, each given by parts of its text.
struct Outcome {
    std::string text;
    std::wstring caption;
    // One entry per notice, in the order shown; each is the set of parts its text must contain.
    std::vector<std::vector<std::string>> notices;
};

class OpenFromOutside : public RunningApp {
protected:
    void SetUp() override
    {
        RunningApp::SetUp();
        // folder_ is built with the fixture, so the files and the current folder are ready before
        // this check.
        ASSERT_TRUE(folder_.Created());
    }

    // Runs `open` on the running window, answering each notice, and checks what it left.
    template <typename Open>
    void ExpectOutcome(const Outcome& expected, Open open)
    {
        // The editor text and caption are reset before every call, so each case starts the same
        // way and a Kept outcome compares against these values.
        SetEditor(kPreviousText);
        SetWindowTextA(g_app.mainWindow, "Tessivar");
        std::vector<Notice> notices;
        ModalDriver driver;
        // One answer is queued per expected notice; any box beyond these is counted as a stray.
        for (size_t i = 0; i < expected.notices.size(); ++i)
            driver.Then(RecordNotice(notices));
        open();
        // Runs whatever the open posted before anything is checked.
        PumpMessages(0);
        EXPECT_TRUE(driver.AllHandled()) << driver.Strays() << " unexpected notices";
        EXPECT_TRUE(EditorText() == expected.text) << "editor holds: " << EditorText().substr(0, 60);
        EXPECT_EQ(CaptionOf(g_app.mainWindow), expected.caption);
        // ASSERT rather than EXPECT, so the loop below never indexes past the recorded notices.
        ASSERT_EQ(notices.size(), expected.notices.size());
        for (size_t i = 0; i < notices.size(); ++i) {
            for (const std::string& part : expected.notices[i])
                EXPECT_NE(notices[i].text.find(part), std::string::npos) << notices[i].text << "\nwanted: " << part;
            EXPECT_EQ(notices[i].owner, g_app.mainWindow);
        }
    }

    // The caption names the full path of the opened file.
    Outcome Opened(const std::wstring& name, const std::string& text) const
    {
        return {text, folder_.Path(name), {}};
    }
    Outcome Kept(std::vector<std::vector<std::string>> notices) const
    {
        return {kPreviousText, L"Tessivar", std::move(notices)};
    }
    // A not-opened notice carries its header, the path and the system's message for the error
    // code.
    std::vector<std::string> NotOpened(const std::wstring& path, DWORD error) const
    {
        return {kNotOpened, Narrow(path), SystemText(error)};
    }
    std::vector<std::string> OneAtATime(const std::wstring& first) const { return {kOneAtATime, Narrow(first)}; }

    ScratchFolder folder_;
};

struct DropCase {
    const char* what;
    std::vector<std::wstring> paths;
    // Chooses whether MakeDrop lists the names as wide or as ANSI strings.
    bool wide;
    Outcome expected;
};

TEST_F(OpenFromOutside, DroppedFileOpensWholeAndFailuresLoseNothing)
{
    const std::wstring plain = folder_.Path(kPlainName);
    const std::wstring missing = folder_.Path(L"missing.txt");
    // With two names the first one is reported, then opened as usual: "two files" opens plain with
    // one notice, while "two files, the first missing" shows the one-at-a-time notice and then the
    // not-found notice, and keeps the previous text.
    const DropCase cases[] = {
        {"one file", {plain}, true, Opened(kPlainName, PlainText())},
        {"one file, listed in ANSI", {plain}, false, Opened(kPlainName, PlainText())},
        {"name outside the ANSI code page", {folder_.Path(kWideName)}, true, Opened(kWideName, kWideNameText)},
        {"folder", {folder_.Folder()}, true, Kept({NotOpened(folder_.Folder(), ERROR_ACCESS_DENIED)})},
        {"missing file", {missing}, true, Kept({NotOpened(missing, ERROR_FILE_NOT_FOUND)})},
        {"two files", {plain, folder_.Path(kSecondName)}, true,
         {PlainText(), plain, {OneAtATime(plain)}}},
        {"two files, the first missing", {missing, plain}, true,
         Kept({OneAtATime(missing), NotOpened(missing, ERROR_FILE_NOT_FOUND)})},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts at -1, so a send that never reaches the window fails the check below; 0 is the
        // value the window gives after handling WM_DROPFILES.
        LRESULT result = -1;
        ExpectOutcome(c.expected, [&] {
            HDROP drop = MakeDrop(c.paths, c.wide);
            result = SendMessageA(g_app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(drop), 0);
        });
        EXPECT_EQ(result, 0);
    }
}

struct CommandLineCase {
    const char* what;
    std::wstring commandLine;
    Outcome expected;
};

TEST_F(OpenFromOutside, FileNamedOnTheCommandLineOpensLikeADroppedOne)
{
    const std::wstring plain = folder_.Path(kPlainName);
    const std::wstring second = folder_.Path(kSecondName);
    const std::wstring missing = folder_.Path(L"missing.txt");
    // Relative names resolve against the scratch folder, which is current; "." becomes the
    // folder's full path and fails with access denied, and with two paths only the first,
    // second.txt, opens.
    const CommandLineCase cases[] = {
        {"no path", L"tessivar.exe", Kept({})},
        {"quoted program and path with spaces", L"\"C:\\Program Files\\Tessivar\\tessivar.exe\" \"" + plain + L"\"",
         Opened(kPlainName, PlainText())},
        {"relative path", L"tessivar.exe second.txt", Opened(kSecondName, kSecondText)},
        {"relative path with spaces", L"tessivar.exe \"plain text.txt\"", Opened(kPlainName, PlainText())},
        {"name outside the ANSI code page", L"tessivar.exe \"" + folder_.Path(kWideName) + L"\"",
         Opened(kWideName, kWideNameText)},
        {"two paths", L"tessivar.exe second.txt \"" + plain + L"\"", {kSecondText, second, {OneAtATime(second)}}},
        {"missing file", L"tessivar.exe missing.txt", Kept({NotOpened(missing, ERROR_FILE_NOT_FOUND)})},
        {"folder", L"tessivar.exe .", Kept({NotOpened(folder_.Folder(), ERROR_ACCESS_DENIED)})},
    };
    for (const CommandLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectOutcome(c.expected, [&] { OpenFileNamedOnCommandLine(g_app.mainWindow, c.commandLine.c_str()); });
    }
}

// The editor's UTF-16 text as the wide calls take it.
std::wstring EditorWideText()
{
    const std::u16string units = GetEditorUnicodeText(g_app.editor);
    // Each UTF-16 unit is widened one by one; wchar_t is 16 bits on Windows, so a surrogate pair
    // stays two units.
    return std::wstring(units.begin(), units.end());
}

// A dropped file and one named on the command line are read in their encoding, as Open reads
// them, and the status bar names it.
TEST_F(OpenFromOutside, FilesOpenInTheirEncodingFromOutside)
{
    // Ends with a surrogate pair, so reading four-byte UTF-8 and two-unit characters is covered
    // too.
    const std::wstring text = L"\x041F\x0440\x0438\x0432\x0435\x0442 \x65E5\x672C \xD83D\xDE00\r\n";
    const std::wstring path = folder_.Path(L"unicode.txt");
    // A little-endian byte order mark comes first, then each unit low byte first: unit 0x041F
    // becomes bytes 1F 04.
    std::string utf16le = "\xFF\xFE";
    for (wchar_t unit : text) {
        utf16le += static_cast<char>(unit & 0xFF);
        utf16le += static_cast<char>(static_cast<unsigned>(unit) >> 8);
    }
    // No byte order mark; these bytes must read back as `text`, just as the UTF-16 file must.
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xE6\x97\xA5\xE6\x9C\xAC "
                             "\xF0\x9F\x98\x80\r\n";
    const struct {
        const char* what;
        std::string bytes;
        const char* shown;
        std::function<void()> open;
    } cases[] = {
        {"dropped UTF-16 LE", utf16le, "UTF-16 LE",
         [&] { SendMessageA(g_app.mainWindow, WM_DROPFILES, reinterpret_cast<WPARAM>(MakeDrop({path}, true)), 0); }},
        {"UTF-8 named on the command line", utf8, "UTF-8",
         [&] { OpenFileNamedOnCommandLine(g_app.mainWindow, L"tessivar.exe unicode.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases write to the same path, each replacing the previous contents.
        WriteBytes(path, c.bytes);
        // No answers are queued, so any notice counts as a stray and fails AllHandled.
        ModalDriver driver;
        c.open();
        PumpMessages(0);
        EXPECT_TRUE(driver.AllHandled());
        const std::wstring shown = EditorWideText();
        EXPECT_TRUE(shown == text) << "the editor holds " << shown.size() << " units";
        char encoding[64] = {};
        // Part 1 of the status bar holds the encoding's name.
        SendMessageA(g_app.statusBar, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(encoding));
        EXPECT_STREQ(encoding, c.shown);
    }
    // The scratch folder's destructor deletes only its own three files, so this one has to be
    // removed here.
    DeleteFileW(path.c_str());
}

// Stands for a rich edit control's own drop target.
class CountingDropTarget : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDropTarget)) {
            *object = this;
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    // Never deletes the object: it lives on the stack, and the count only tracks references.
    ULONG STDMETHODCALLTYPE Release() override { return static_cast<ULONG>(InterlockedDecrement(&references_)); }
    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE DragLeave() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override
    {
        *effect = DROPEFFECT_COPY;
        return S_OK;
    }

private:
    // Starts at one for the stack frame that owns it.
    LONG references_ = 1;
};

TEST_F(OpenFromOutside, MainWindowAcceptsFilesAndTheEditorLeavesItsDropsToIt)
{
    // The editor itself must not accept files, so a drop on it reaches the main window's
    // WM_DROPFILES.
    EXPECT_NE(GetWindowLongPtrA(g_app.mainWindow, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
    EXPECT_EQ(GetWindowLongPtrA(g_app.editor, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0)
        << "drops on the editor go to the main window";

    // RegisterDragDrop and RevokeDragDrop need OLE on this thread.
    ASSERT_TRUE(SUCCEEDED(OleInitialize(nullptr)));
    CountingDropTarget target;
    ASSERT_EQ(RegisterDragDrop(g_app.editor, &target), S_OK);
    AcceptDroppedFiles(g_app.mainWindow, g_app.editor);
    HRESULT again = RevokeDragDrop(g_app.editor);
    OleUninitialize();
    EXPECT_EQ(again, DRAGDROP_E_NOTREGISTERED) << "the editor is still a drop target of its own";
}

// --- Start-up -----------------------------------------------------------------------------------

std::string g_textAtStart;
std::wstring g_captionAtStart;
// A timer callback cannot capture anything, so the start-up test talks to it through these
// globals.
int g_startTicks = 0;

// Once start-up has opened the named file and no notice is open, records what it left and exits.
void CALLBACK RecordAndExit(HWND, UINT, UINT_PTR timer, DWORD)
{
    // Waits while a dialog is open, but only for 400 ticks of 50 ms (20 seconds); after that it
    // records anyway, so a stuck box cannot hang the test.
    if (!FindThreadDialogs().empty() && ++g_startTicks < 400)
        return;
    // Killed first, so it cannot fire again while the window is closing.
    KillTimer(nullptr, timer);
    g_textAtStart = GetWindowTextString(g_app.editor);
    g_captionAtStart = CaptionOf(g_app.mainWindow);
    // Posted rather than sent, so the exit runs in AppMain's own loop after this callback returns.
    PostMessageA(g_app.mainWindow, WM_COMMAND, IDM_FILE_EXIT, 0);
}

struct StartCase {
    const char* what;
    std::wstring path;
    std::string text;
    std::wstring caption;
    size_t notices;
};

TEST(AppMain, OpensTheFileNamedOnTheCommandLineOnceTheWindowIsShown)
{
    // A plain TEST has no fixture, so it makes its own folder.
    ScratchFolder folder;
    ASSERT_TRUE(folder.Created());
    const StartCase cases[] = {
        {"existing file", folder.Path(kPlainName), PlainText(), folder.Path(kPlainName), 0},
        {"missing file", folder.Path(L"missing.txt"), "", L"Tessivar", 1},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case is a first start: the text the last one closed with is not kept for it.
        DeleteFileW(KeptTextPath().c_str());
        // AppMain starts from a blank state each time, as on a real first start.
        g_app = AppState{};
        g_startTicks = 0;
        // A timer that never fires leaves this marker, which fails the text check.
        g_textAtStart = "<not recorded>";
        std::vector<Notice> notices;
        ModalDriver driver;
        for (size_t i = 0; i < c.notices; ++i)
            driver.Then(RecordNotice(notices));
        std::wstring commandLine = L"\"C:\\Program Files\\Tessivar\\tessivar.exe\" \"" + c.path + L"\"";
        // A thread timer with no window; its callback runs inside AppMain's message loop.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, RecordAndExit);
        // AppMain takes a writable string, so it gets the buffer itself and not c_str().
        EXPECT_EQ(AppMain(nullptr, nullptr, &commandLine[0], SW_SHOW), 0);
        // Also covers the case where AppMain returned before the callback killed the timer.
        KillTimer(nullptr, timer);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_TRUE(g_textAtStart == c.text) << g_textAtStart.substr(0, 60);
        EXPECT_EQ(g_captionAtStart, c.caption);
        ASSERT_EQ(notices.size(), c.notices);
        for (const Notice& notice : notices) {
            EXPECT_NE(notice.text.find(Narrow(c.path)), std::string::npos) << notice.text;
            EXPECT_TRUE(notice.ownerVisible) << "the notice came before the window was shown";
        }
    }
}
}  // namespace
