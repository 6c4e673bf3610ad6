#include "app/commands/file_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <commctrl.h>
#include <sddl.h>

#include "app/base/app_state.h"
#include "app/base/editor.h"
#include "app/commands/convert_command.h"
#include "app/commands/edit_commands.h"
#include "core/dw_writer.h"
#include "app/window/command_bar.h"
#include "tests/support/win_test_support.h"

namespace {
const char kPreviousText[] = "text typed before\r\nsecond line";
const char kOwnerClass[] = "TessivarFilesTestOwner";
const int kFileNameBox = 1148;
const int kFilterTypeBox = 1136;  // cmb1

// The names of the filters a file dialog's type box offers, in order.
std::vector<std::string> FilterNames(HWND filterBox)
{
    std::vector<std::string> names;
    for (LRESULT i = 0; i < SendMessageA(filterBox, CB_GETCOUNT, 0, 0); ++i) {
        char item[64] = {};
        SendMessageA(filterBox, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(item));
        names.push_back(item);
    }
    return names;
}

// A path held in the ANSI code page, as the wide calls take it.
std::wstring Wide(const std::string& path)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &wide[0], length);
    return wide;
}

// A file's bytes, or no bytes and `exists` false.
struct FileBytes {
    bool exists;
    std::string bytes;
};

void WriteBytes(const std::string& path, const std::string& bytes)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
    ASSERT_EQ(written, bytes.size()) << path;
}

FileBytes ReadBytes(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return {false, ""};
    std::string bytes;
    char buffer[4096];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read != 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return {true, bytes};
}

FileBytes ReadBytes(const std::string& path)
{
    return ReadBytes(Wide(path));
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        std::string name = found.cFileName;
        if (name != "." && name != "..")
            names.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

void RemoveTree(const std::string& folder)
{
    for (const std::string& name : ListFolder(folder)) {
        std::string path = folder + "\\" + name;
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        if (!DeleteFileA(path.c_str()))
            RemoveTree(path);
    }
    RemoveDirectoryA(folder.c_str());
}

// What a failure notice showed, read while it was open.
struct Notice {
    std::string text;
    HWND owner = nullptr;
    HICON icon = nullptr;
};

ModalDriver::Action RecordNotice(Notice& notice)
{
    return [&notice](HWND box) {
        notice.text = MessageBoxText(box);
        notice.owner = GetWindow(box, GW_OWNER);
        notice.icon = reinterpret_cast<HICON>(SendDlgItemMessageA(box, 1088, STM_GETICON, 0, 0));
        CloseBoxWith(box, IDOK);
    };
}

// Types `name` into the file name box, as the user would, in any script, and presses `button`.
ModalDriver::Action TypeNameAndPress(const std::wstring& name, int button)
{
    return [name, button](HWND dialog) {
        SetDlgItemTextW(dialog, kFileNameBox, name.c_str());
        CloseBoxWith(dialog, button);
    };
}

ModalDriver::Action TypeNameAndPress(const std::string& name, int button)
{
    return TypeNameAndPress(Wide(name), button);
}

// A top-level owner window with a rich edit child, standing in for the main window.
class FileCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(LoadLibraryA("RICHED20.DLL"), nullptr);
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = kOwnerClass;
        RegisterClassA(&windowClass);
        mainWindow_ = CreateWindowExA(0, kOwnerClass, "Tessivar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 600,
                                      400, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(mainWindow_, nullptr);
        g_app.editor = CreateWindowExA(0, "RichEdit20A", nullptr, 0x543001C4, 0, 0, 600, 400, mainWindow_,
                                       nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(g_app.editor, nullptr);
        g_app.instance = GetModuleHandleA(nullptr);
        g_app.mainWindow = mainWindow_;
        g_app.appTitle = "Tessivar";
        g_app.statusBar = CreateStatusBar(mainWindow_);
        SetWindowTextString(g_app.editor, kPreviousText);

        char tempFolder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, tempFolder);
        static int counter = 0;
        folder_ = std::string(tempFolder) + "tessivar-files-" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(GetTickCount()) + "-" + std::to_string(++counter);
        // The dialogs move the current folder to where they browsed; it must not stay in ours.
        GetCurrentDirectoryA(MAX_PATH, previousFolder_);
        ASSERT_TRUE(CreateDirectoryA(folder_.c_str(), nullptr)) << folder_;
    }

    void TearDown() override
    {
        DestroyWindow(mainWindow_);
        g_app = AppState{};
        SetCurrentDirectoryA(previousFolder_);
        RemoveTree(folder_);
        EXPECT_EQ(GetFileAttributesA(folder_.c_str()), INVALID_FILE_ATTRIBUTES) << "left behind: " << folder_;
    }

    std::string PathOf(const std::string& name) const { return folder_ + "\\" + name; }

    // A path of exactly `length` characters inside the test folder, its folders made.
    std::string LongPath(size_t length) const
    {
        const std::string name = "long-name.txt";
        std::string subfolder = folder_ + "\\" + std::string(length - folder_.size() - 2 - name.size(), 'd');
        CreateDirectoryA(subfolder.c_str(), nullptr);
        return subfolder + "\\" + name;
    }

    // A folder of exactly `length` characters inside the test folder, made with the wide call
    // that takes paths beyond MAX_PATH.
    std::string LongFolder(size_t length) const
    {
        std::string folder = folder_ + "\\" + std::string(length - folder_.size() - 1, 'f');
        std::wstring wide = L"\\\\?\\" + std::wstring(folder.begin(), folder.end());
        EXPECT_TRUE(CreateDirectoryW(wide.c_str(), nullptr)) << folder;
        return folder;
    }

    std::string Caption() const { return GetWindowTextString(mainWindow_); }

    // The caption with every character, as the window holds it.
    std::wstring WideCaption() const
    {
        wchar_t text[1024] = {};
        DefWindowProcW(mainWindow_, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
        return text;
    }

    // The status bar's second part: the encoding of the text.
    std::string EncodingShown() const
    {
        char text[256] = {};
        SendMessageA(g_app.statusBar, SB_GETTEXTA, 1, reinterpret_cast<LPARAM>(text));
        return text;
    }

    // A failed command leaves the editor and the caption alone and says why, in its own notice.
    void ExpectNothingChangedAndNotice(const Notice& notice, const std::string& path, const std::string& reason)
    {
        EXPECT_EQ(GetWindowTextString(g_app.editor), kPreviousText);
        EXPECT_EQ(Caption(), "Tessivar");
        EXPECT_EQ(EncodingShown(), "");
        EXPECT_NE(notice.text.find(path), std::string::npos) << notice.text;
        EXPECT_NE(notice.text.find(reason), std::string::npos) << notice.text << "\nwanted: " << reason;
        EXPECT_EQ(notice.owner, mainWindow_);
        EXPECT_EQ(notice.icon, LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(2)));
    }

    HWND mainWindow_ = nullptr;
    std::string folder_;
    char previousFolder_[MAX_PATH] = {};
};

// --- Open -------------------------------------------------------------------------------------

TEST_F(FileCommandsTest, OpenReadsTheFileByteForByteAndShowsItsPath)
{
    std::string bytes = "first line\r\n\tindented\tand tabbed\r\n";
    for (int value = 0x80; value <= 0xFF; ++value)
        bytes += static_cast<char>(value);
    bytes += "\r\nlast line without a line end";

    for (const std::string& path : {PathOf("plain.txt"), LongPath(200)}) {
        SCOPED_TRACE(path);
        WriteBytes(path, bytes);
        ModalDriver driver;
        EXPECT_TRUE(OpenFileIntoEditor(mainWindow_, path));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(GetWindowTextString(g_app.editor), bytes);
        EXPECT_EQ(Caption(), path);
    }
}

// The editor asks for the file in blocks; a CR LF pair split across two blocks must still be
// one line end. Line lengths vary so that pairs fall on every offset of a block.
TEST_F(FileCommandsTest, OpenKeepsLineEndsThatStraddleTheEditorsReadBlocks)
{
    std::string bytes;
    for (int line = 0; bytes.size() < 300 * 1024; ++line)
        bytes += std::string(static_cast<size_t>(line % 97), 'a' + static_cast<char>(line % 26)) + "\r\n";
    WriteBytes(PathOf("long.txt"), bytes);
    ModalDriver driver;
    EXPECT_TRUE(OpenFileIntoEditor(mainWindow_, PathOf("long.txt")));
    EXPECT_TRUE(driver.AllHandled());
    std::string text = GetWindowTextString(g_app.editor);
    EXPECT_EQ(text.size(), bytes.size());
    EXPECT_TRUE(text == bytes) << "the editor's text differs from the file";
}

TEST_F(FileCommandsTest, OpenOfAnEmptyFileEmptiesTheEditor)
{
    WriteBytes(PathOf("empty.txt"), "");
    ModalDriver driver;
    EXPECT_TRUE(OpenFileIntoEditor(mainWindow_, PathOf("empty.txt")));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(GetWindowTextString(g_app.editor), "");
    EXPECT_EQ(Caption(), PathOf("empty.txt"));
}

TEST_F(FileCommandsTest, OpenThatCannotOpenTheFileChangesNothingAndSaysWhy)
{
    struct Case {
        const char* what;
        std::function<std::string()> prepare;  // returns the path to open
        DWORD error;
    };
    HANDLE holder = INVALID_HANDLE_VALUE;
    const Case cases[] = {
        {"missing file", [&] { return PathOf("missing.txt"); }, ERROR_FILE_NOT_FOUND},
        {"file locked by another handle",
         [&] {
             WriteBytes(PathOf("locked.txt"), "held elsewhere");
             holder = CreateFileA(PathOf("locked.txt").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
             return PathOf("locked.txt");
         },
         ERROR_SHARING_VIOLATION},
        {"directory", [&] { return folder_; }, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string path = c.prepare();
        Notice notice;
        ModalDriver driver;
        driver.Then(RecordNotice(notice));
        EXPECT_FALSE(OpenFileIntoEditor(mainWindow_, path));
        EXPECT_TRUE(driver.AllHandled());
        ExpectNothingChangedAndNotice(notice, path, SystemText(c.error));
        if (holder != INVALID_HANDLE_VALUE)
            CloseHandle(holder);
        holder = INVALID_HANDLE_VALUE;
    }
}

// Another program may hold the file open while it is opened here, for writing (a log being
// written, a file open in another editor) or to rename or delete it: Open reads it all the same.
TEST_F(FileCommandsTest, OpenReadsAFileThatAnotherHandleHoldsOpen)
{
    struct Case {
        const char* what;
        DWORD access;  // the other handle's
        DWORD share;
    };
    const Case cases[] = {
        {"held for writing", GENERIC_WRITE, FILE_SHARE_READ},
        {"held for reading and writing, shared", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE},
        {"held for deleting", DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("held.txt");
        WriteBytes(path, std::string("text held by another handle: ") + c.what);
        HANDLE holder = CreateFileA(path.c_str(), c.access, c.share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                    nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        Notice notice;
        ModalDriver driver;
        const bool opened = OpenFileIntoEditor(mainWindow_, path);
        CloseHandle(holder);
        EXPECT_TRUE(opened);
        EXPECT_TRUE(driver.AllHandled()) << "a notice was shown";
        EXPECT_EQ(GetWindowTextString(g_app.editor), std::string("text held by another handle: ") + c.what);
        EXPECT_EQ(Caption(), path);
        DeleteFileA(path.c_str());
    }
}

// A file of `size` bytes that takes no room on the disk: all of it a hole.
void MakeSparseFile(const std::string& path, uint64_t size)
{
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << path << ": " << SystemText(GetLastError());
    LARGE_INTEGER end;
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool made = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    const DWORD error = GetLastError();
    CloseHandle(file);
    ASSERT_TRUE(made) << path << ": " << SystemText(error);
}

// The 32-bit program cannot hold a file much above 256 MiB; the 64-bit one is limited by the
// editor's 32-bit character counts.
const uint64_t kLargestOpenedFile = sizeof(void*) == 4 ? uint64_t{256} << 20 : 0x7FFFFFFF;

TEST_F(FileCommandsTest, OpenRefusesAFileLargerThanTheProcessCanHoldAndSaysHowLarge)
{
    const struct {
        const char* what;
        uint64_t size;
    } cases[] = {
        {"one byte over the limit", kLargestOpenedFile + 1},
        {"a size that 32 bits do not hold", (uint64_t{1} << 32) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("large.txt");
        MakeSparseFile(path, c.size);
        Notice notice;
        ModalDriver driver;
        driver.Then(RecordNotice(notice));
        EXPECT_FALSE(OpenFileIntoEditor(mainWindow_, path));
        EXPECT_TRUE(driver.AllHandled());
        ExpectNothingChangedAndNotice(notice, path, "too large to open");
        EXPECT_NE(notice.text.find("It holds " + std::to_string(c.size) + " bytes"), std::string::npos) << notice.text;
        EXPECT_NE(notice.text.find("at most " + std::to_string(kLargestOpenedFile) + " bytes"), std::string::npos)
            << notice.text;
        EXPECT_TRUE(DeleteFileA(path.c_str())) << "the file is still open: " << SystemText(GetLastError());
    }
}

// A named pipe delivers part of a text and then breaks, as a file whose read fails part-way does.
// The editor keeps its text exactly, a NUL byte included, and its own undo history.
TEST_F(FileCommandsTest, OpenWhoseReadFailsPartWayLeavesTheEditorAsItWas)
{
    const std::string withNul("kept\0after a NUL\r\n\xe9 and more", 32);
    for (const std::string& previous : {std::string(kPreviousText), withNul}) {
        SCOPED_TRACE(previous);
        ReplaceEditorText(previous);
        SendMessageA(g_app.editor, EM_SETSEL, -1, -1);
        SendMessageA(g_app.editor, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("!"));
        ASSERT_EQ(GetWindowTextString(g_app.editor), previous + "!");

        const std::string path = "\\\\.\\pipe\\tessivar-files-" + std::to_string(GetCurrentProcessId());
        HANDLE server = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1,
                                         65536, 65536, 0, nullptr);
        ASSERT_NE(server, INVALID_HANDLE_VALUE);
        const std::string part(20000, 'p');
        DWORD written = 0;
        std::thread writer([&] {
            ConnectNamedPipe(server, nullptr);
            WriteFile(server, part.data(), static_cast<DWORD>(part.size()), &written, nullptr);
            FlushFileBuffers(server);  // returns once the reader has taken every byte
            CloseHandle(server);
        });

        Notice notice;
        ModalDriver driver;
        driver.Then(RecordNotice(notice));
        EXPECT_FALSE(OpenFileIntoEditor(mainWindow_, path));
        // Had the command not connected, the writer would wait for a reader for ever.
        HANDLE lateReader = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (lateReader != INVALID_HANDLE_VALUE)
            CloseHandle(lateReader);
        writer.join();
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(written, part.size());
        EXPECT_EQ(GetWindowTextString(g_app.editor), previous + "!");
        EXPECT_EQ(Caption(), "Tessivar");
        EXPECT_NE(notice.text.find(SystemText(ERROR_BROKEN_PIPE)), std::string::npos) << notice.text;
        SendMessageA(g_app.editor, EM_UNDO, 0, 0);
        EXPECT_EQ(GetWindowTextString(g_app.editor), previous) << "the editor's own undo history is kept";
    }
}


// --- Encodings (these run under the code pages 1252, 1251 and 932) ---------------------------

// The editor's UTF-16 text as the wide calls take it.
std::wstring EditorWideText()
{
    const std::u16string units = GetEditorUnicodeText(g_app.editor);
    return std::wstring(units.begin(), units.end());
}

std::string Units(const std::wstring& text)
{
    std::string units;
    for (wchar_t unit : text)
        units += std::to_string(static_cast<unsigned>(unit)) + ' ';
    return units;
}

std::string Utf8Of(const std::wstring& text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &bytes[0], size, nullptr, nullptr);
    return bytes;
}

std::string Utf16Of(const std::wstring& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (wchar_t unit : text) {
        const char high = static_cast<char>(static_cast<unsigned>(unit) >> 8), low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? high : low;
        bytes += bigEndian ? low : high;
    }
    return bytes;
}

// The system's ANSI bytes of `text`, which the code page must hold exactly.
std::string AnsiOf(const std::wstring& text)
{
    BOOL usedDefault = FALSE;
    const int size = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, &usedDefault);
    std::string bytes(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), &bytes[0], size,
                            nullptr, &usedDefault);
    EXPECT_FALSE(usedDefault) << "code page " << GetACP() << " lacks " << Units(text);
    return bytes;
}

// A text in the script of the code page the test runs under, not valid UTF-8 in its ANSI bytes.
std::wstring TextOfTheCodePage()
{
    switch (GetACP()) {
    case 1251: return L"\x041F\x0440\x0438\x0432\x0435\x0442, \x043C\x0438\x0440!\r\n\x20AC 5";
    case 932: return L"\x65E5\x672C\x8A9E\x306E\x30C6\x30AD\x30B9\x30C8\r\n\xFF76\xFF85";
    default: return L"caf\x00E9 \x20AC 5\r\n\x00FF\x00E0";
    }
}

// Whether the code page reads `bytes` as characters that it writes back as the same bytes; in
// 932 a byte that starts no character is read as a stand-in.
bool CodePageKeepsBytes(const std::string& bytes)
{
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), &text[0], length);
    const int size = WideCharToMultiByte(CP_ACP, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string back(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.data(), length, &back[0], size, nullptr, nullptr);
    return back == bytes;
}

// Puts `text` into the editor as the clipboard's Unicode text would, at the selection or whole.
void PutUnicodeText(const std::wstring& text, DWORD flags)
{
    SETTEXTEX how = {flags, 1200};
    SendMessageW(g_app.editor, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how), reinterpret_cast<LPARAM>(text.c_str()));
}

const wchar_t kScripts[] = L"\x041F\x0440\x0438\x0432\x0435\x0442 \x03B1\x03B2 \x65E5\x672C \xD83D\xDE00 \x20AC\r\n"
                           L"\x00E9\t\"q\"\r\n{\\rtf1 not rich}";

TEST_F(FileCommandsTest, UnicodeFilesOpenInTheirEncodingAndSaveBackByteForByte)
{
    const std::wstring scripts = kScripts;
    struct Case {
        const char* what;
        std::string bytes;
        std::wstring text;  // what the editor holds
        const char* shown;  // in the status bar
    };
    const Case cases[] = {
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + Utf8Of(scripts), scripts, "UTF-8 with BOM"},
        {"UTF-8", Utf8Of(scripts), scripts, "UTF-8"},
        {"UTF-16 LE", Utf16Of(scripts, false), scripts, "UTF-16 LE"},
        {"UTF-16 BE", Utf16Of(scripts, true), scripts, "UTF-16 BE"},
        {"UTF-16 LE holding a lone surrogate", Utf16Of(L"a\xDC00z", false), L"a\xDC00z", "UTF-16 LE"},
        {"ANSI in the code page's script", AnsiOf(TextOfTheCodePage()), TextOfTheCodePage(), "ANSI"},
        {"ASCII", "plain\r\ntext", L"plain\r\ntext", "ANSI"},
        // Not quite a Unicode form: read as ANSI bytes, so every byte is kept.
        {"UTF-16 LE cut short", std::string("\xFF\xFE" "A\0B", 5), L"", "ANSI"},
        {"UTF-8 with a broken sequence", "caf\xC3 ok \xE6\x97", L"", "ANSI"},
        {"UTF-8 BOM then a broken sequence", "\xEF\xBB\xBF" "ab\xC3", L"", "ANSI"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(PathOf("in.txt"), c.bytes);
        // Bytes the code page has no character for cannot come back; Open says so.
        const bool kept = std::string(c.shown) != "ANSI" || CodePageKeepsBytes(c.bytes);
        Notice notice;
        ModalDriver driver;
        if (!kept)
            driver.Then(RecordNotice(notice));
        ASSERT_TRUE(OpenFileIntoEditor(mainWindow_, PathOf("in.txt")));
        EXPECT_EQ(EncodingShown(), c.shown);
        if (!c.text.empty()) {
            EXPECT_EQ(Units(EditorWideText()), Units(c.text));
        }
        ASSERT_TRUE(SaveEditorToFile(mainWindow_, PathOf("out.txt")));
        EXPECT_TRUE(driver.AllHandled());
        if (kept) {
            EXPECT_EQ(Hex(ReadBytes(PathOf("out.txt")).bytes), Hex(c.bytes));
        } else {
            EXPECT_NE(notice.text.find("not characters of the ANSI code page " + std::to_string(GetACP())),
                      std::string::npos) << notice.text;
            EXPECT_NE(notice.text.find(PathOf("in.txt")), std::string::npos) << notice.text;
        }
        EXPECT_EQ(EncodingShown(), c.shown);
    }
}

// The editor's block reads split neither a CR LF pair nor a surrogate pair of a UTF-16 text.
TEST_F(FileCommandsTest, UnicodeOpenKeepsPairsThatStraddleTheEditorsReadBlocks)
{
    std::wstring text;
    for (int line = 0; text.size() < 150 * 1024; ++line)
        text += std::wstring(static_cast<size_t>(line % 89), L'\x0416') + (line % 3 ? L"\xD83D\xDE00" : L"") + L"\r\n";
    WriteBytes(PathOf("long.txt"), "\xEF\xBB\xBF" + Utf8Of(text));
    ModalDriver driver;
    EXPECT_TRUE(OpenFileIntoEditor(mainWindow_, PathOf("long.txt")));
    EXPECT_TRUE(driver.AllHandled());
    const std::wstring shown = EditorWideText();
    EXPECT_EQ(shown.size(), text.size());
    EXPECT_TRUE(shown == text) << "the editor's text differs from the file";
}

// Text typed or pasted, or pasted into an opened file, is saved as ANSI only when the code page
// holds every character exactly; else as UTF-8 with BOM. The saved file reads back the same.
TEST_F(FileCommandsTest, UnicodePastedTextIsSavedWithEveryCharacter)
{
    const std::wstring ansiText = TextOfTheCodePage();
    struct Case {
        const char* what;
        std::string opened;  // the file opened first; empty: the text is typed
        std::wstring pasted;
        std::string saved;
        const char* shown;
    };
    const Case cases[] = {
        {"scripts typed", "", kScripts, "\xEF\xBB\xBF" + Utf8Of(kScripts), "UTF-8 with BOM"},
        {"code page's script typed", "", ansiText, AnsiOf(ansiText), "ANSI"},
        {"emoji pasted into an ANSI file", "ascii\r\n", L"\xD83D\xDE00", "\xEF\xBB\xBF" "ascii\r\n\xF0\x9F\x98\x80",
         "UTF-8 with BOM (was ANSI)"},
        {"code page's script pasted into an ANSI file", "ascii\r\n", ansiText, "ascii\r\n" + AnsiOf(ansiText),
         "ANSI"},
        {"scripts pasted into a UTF-16 BE file", Utf16Of(L"be\r\n", true), kScripts,
         Utf16Of(std::wstring(L"be\r\n") + kScripts, true), "UTF-16 BE"},
        // UTF-8 cannot carry a lone surrogate.
        {"lone surrogate pasted into a UTF-8 file", "\xEF\xBB\xBF" "u8\r\n", L"\xD800",
         Utf16Of(L"u8\r\n\xD800", false), "UTF-16 LE (was UTF-8 with BOM)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalDriver driver;
        if (c.opened.empty()) {
            RunClearCommand(mainWindow_);
            EXPECT_EQ(EncodingShown(), "ANSI") << "an empty editor saves as an empty file";
            PutUnicodeText(c.pasted, ST_DEFAULT);
        } else {
            WriteBytes(PathOf("in.txt"), c.opened);
            ASSERT_TRUE(OpenFileIntoEditor(mainWindow_, PathOf("in.txt")));
            SendMessageA(g_app.editor, EM_SETSEL, -1, -1);
            PutUnicodeText(c.pasted, ST_SELECTION);
        }
        const std::wstring text = EditorWideText();
        ASSERT_TRUE(SaveEditorToFile(mainWindow_, PathOf("out.txt")));
        EXPECT_EQ(Hex(ReadBytes(PathOf("out.txt")).bytes), Hex(c.saved));
        EXPECT_EQ(EncodingShown(), c.shown);

        ASSERT_TRUE(OpenFileIntoEditor(mainWindow_, PathOf("out.txt")));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(Units(EditorWideText()), Units(text)) << "read back";
    }
}

// --- Save -------------------------------------------------------------------------------------

TEST_F(FileCommandsTest, SaveWritesTheEditorTextExactlyAndLeavesTheCaption)
{
    const std::string text = "dw \"a\",9,13,10\r\n\xE9\xFF tail";
    SetWindowTextString(g_app.editor, text);
    const std::string longFolder = LongFolder(250);
    struct Case {
        const char* what;
        std::string path;
        const char* oldBytes;  // nullptr: no file there yet
    };
    const Case cases[] = {
        {"new file", PathOf("new.asm"), nullptr},
        {"longer existing file", PathOf("longer.asm"), "an older and much longer text than the one saved\r\n\r\n"},
        {"path of 200 characters", LongPath(200), nullptr},
        // Too long a folder for a temporary name by GetTempFileName.
        {"new file in a folder of 250 characters", longFolder + "\\new.asm", nullptr},
        {"existing file in a folder of 250 characters", longFolder + "\\old.asm", "the old text"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.oldBytes)
            WriteBytes(c.path, c.oldBytes);
        std::string folder = c.path.substr(0, c.path.find_last_of('\\'));
        std::vector<std::string> expectedNames = ListFolder(folder);
        expectedNames.push_back(c.path.substr(folder.size() + 1));
        std::sort(expectedNames.begin(), expectedNames.end());
        expectedNames.erase(std::unique(expectedNames.begin(), expectedNames.end()), expectedNames.end());

        ModalDriver driver;
        EXPECT_TRUE(SaveEditorToFile(mainWindow_, c.path));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(ReadBytes(c.path).bytes, text);
        EXPECT_EQ(Caption(), "Tessivar");
        EXPECT_EQ(ListFolder(folder), expectedNames);  // no temporary file left beside it
    }
}

// Hidden, system and not-content-indexed are the user's marks on the file, so the new file keeps
// those the platform holds; being new text, it is marked for backup whatever the old one was.
TEST_F(FileCommandsTest, SaveOverAFileKeepsItsAttributes)
{
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    struct Case {
        const char* what;
        DWORD attributes;
    };
    const Case cases[] = {
        {"plain", FILE_ATTRIBUTE_NORMAL},
        {"hidden", FILE_ATTRIBUTE_HIDDEN},
        {"system", FILE_ATTRIBUTE_SYSTEM},
        {"not content indexed", FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
        {"all of them, not archived", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED},
        {"hidden and archived", FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = PathOf("marked.txt");
        WriteBytes(path, "the old text");
        ASSERT_TRUE(SetFileAttributesA(path.c_str(), c.attributes));
        const DWORD held = GetFileAttributesA(path.c_str()) & kept;  // what this platform keeps of them
        ModalDriver driver;
        EXPECT_TRUE(SaveEditorToFile(mainWindow_, path));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(ReadBytes(path).bytes, kPreviousText);
        const DWORD after = GetFileAttributesA(path.c_str());
        EXPECT_EQ(after & kept, held);
        EXPECT_NE(after & FILE_ATTRIBUTE_ARCHIVE, 0u);
        EXPECT_EQ(ListFolder(folder_), std::vector<std::string>{"marked.txt"});
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
}

// A folder holding target.txt, sub\target.txt, and the symbolic links link.txt (to target.txt)
// and away.txt (to sub\target.txt). Made here where the platform can; Wine cannot make links, so
// there scripts/test.sh makes them from the Unix side and names the folder in TESSIVAR_LINK_DIR.
// Empty when neither is possible.
std::string FolderWithLinks(const std::string& scratch)
{
    CreateDirectoryA((scratch + "\\sub").c_str(), nullptr);
    WriteBytes(scratch + "\\target.txt", "");
    const DWORD unprivileged = 2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    CreateSymbolicLinkA((scratch + "\\link.txt").c_str(), "target.txt", unprivileged);
    CreateSymbolicLinkA((scratch + "\\away.txt").c_str(), "sub\\target.txt", unprivileged);
    const DWORD made = GetFileAttributesA((scratch + "\\link.txt").c_str());
    if (made != INVALID_FILE_ATTRIBUTES && (made & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return scratch;
    const char* unixFolder = std::getenv("TESSIVAR_LINK_DIR");
    if (unixFolder == nullptr || *unixFolder == '\0')
        return std::string();
    std::string folder = std::string("Z:") + unixFolder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    return folder;
}

TEST_F(FileCommandsTest, SaveThroughASymbolicLinkWritesItsTargetAndKeepsTheLink)
{
    const std::string folder = FolderWithLinks(folder_);
    if (folder.empty())
        GTEST_SKIP() << "symbolic links cannot be made here, and TESSIVAR_LINK_DIR (set by scripts/test.sh) "
                        "names no folder of links made from the Unix side";
    struct Case {
        const char* what;
        const char* link;
        const char* target;
    };
    const Case cases[] = {
        {"link beside its target", "link.txt", "target.txt"},
        {"link to a file in another folder", "away.txt", "sub\\target.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string link = folder + "\\" + c.link;
        const std::string target = folder + "\\" + c.target;
        WriteBytes(target, "the old text");
        ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
        const DWORD hidden = GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN;
        const std::vector<std::string> names = ListFolder(folder);
        const std::vector<std::string> subNames = ListFolder(folder + "\\sub");
        ModalDriver driver;
        EXPECT_TRUE(SaveEditorToFile(mainWindow_, link));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(ReadBytes(target).bytes, kPreviousText);
        EXPECT_EQ(GetFileAttributesA(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, hidden);
        // Still a link: what is written to the target is read through it.
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        WriteBytes(target, "written to the target afterwards");
        EXPECT_EQ(ReadBytes(link).bytes, "written to the target afterwards");
        EXPECT_EQ(ListFolder(folder), names);  // no temporary file left beside the link or the target
        EXPECT_EQ(ListFolder(folder + "\\sub"), subNames);
    }
    if (folder != folder_) {  // leave the shared folder as scripts/test.sh made it
        DeleteFileA((folder + "\\target.txt").c_str());
        DeleteFileA((folder + "\\sub\\target.txt").c_str());
    }
}

// A symbolic link that leads to nothing is refused: the name it holds is not one the user chose,
// so neither a file there nor one in the link's place is made. The link stays.
TEST_F(FileCommandsTest, SaveThroughALinkToNothingIsRefusedAndKeepsTheLink)
{
    const std::string folder = FolderWithLinks(folder_);
    if (folder.empty())
        GTEST_SKIP() << "symbolic links cannot be made here, and TESSIVAR_LINK_DIR (set by scripts/test.sh) "
                        "names no folder of links made from the Unix side";
    DeleteFileA((folder + "\\target.txt").c_str());
    const std::string link = folder + "\\link.txt";
    const std::vector<std::string> names = ListFolder(folder);
    Notice notice;
    ModalDriver driver;
    driver.Then(RecordNotice(notice));
    EXPECT_FALSE(SaveEditorToFile(mainWindow_, link));
    EXPECT_TRUE(driver.AllHandled());
    ExpectNothingChangedAndNotice(notice, link, SystemText(ERROR_CANT_RESOLVE_FILENAME));
    EXPECT_NE(notice.text.find("no file was created"), std::string::npos) << notice.text;
    EXPECT_EQ(ListFolder(folder), names);
    EXPECT_FALSE(ReadBytes(folder + "\\target.txt").exists);
    WriteBytes(folder + "\\target.txt", "written to the target afterwards");
    EXPECT_EQ(ReadBytes(link).bytes, "written to the target afterwards") << "the link is gone";
    DeleteFileA((folder + "\\target.txt").c_str());
}

// Every name of a file with several hard links sees the saved text, and they stay one file.
TEST_F(FileCommandsTest, SaveOverAFileWithHardLinksKeepsThemOneFile)
{
    const std::string names[] = {PathOf("first.txt"), PathOf("second.txt"), PathOf("third.txt")};
    for (const std::string& savedTo : names) {
        SCOPED_TRACE(savedTo);
        WriteBytes(names[0], "the old text, longer than the new one\r\n");
        ASSERT_TRUE(CreateHardLinkA(names[1].c_str(), names[0].c_str(), nullptr));
        ASSERT_TRUE(CreateHardLinkA(names[2].c_str(), names[0].c_str(), nullptr));
        ModalDriver driver;
        EXPECT_TRUE(SaveEditorToFile(mainWindow_, savedTo));
        EXPECT_TRUE(driver.AllHandled());
        for (const std::string& name : names)
            EXPECT_EQ(ReadBytes(name).bytes, kPreviousText) << name;
        WriteBytes(names[2], "written through the third name");
        EXPECT_EQ(ReadBytes(names[0]).bytes, "written through the third name");
        EXPECT_EQ(ListFolder(folder_), (std::vector<std::string>{"first.txt", "second.txt", "third.txt"}));
        for (const std::string& name : names)
            DeleteFileA(name.c_str());
    }
}

// The access-control list as text, as GetFileSecurity reads it (under Wine, made from the mode).
std::string AccessListOf(const std::string& path)
{
    const SECURITY_INFORMATION what = OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION;
    DWORD size = 0;
    GetFileSecurityA(path.c_str(), what, nullptr, 0, &size);
    std::vector<char> descriptor(size);
    if (size == 0 || !GetFileSecurityA(path.c_str(), what, descriptor.data(), size, &size))
        return "(unreadable)";
    char* text = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(descriptor.data(), SDDL_REVISION_1, what, &text, nullptr))
        return "(unreadable)";
    std::string list = text;
    LocalFree(text);
    return list;
}

// Under Wine, which starts Unix programs too: runs `command` in the Unix shell and returns what
// it printed, through the file `output` (a Windows path, `unixOutput` the same as a Unix path).
// Wine does not wait for a Unix process, so the output is moved into place once complete and
// waited for. Empty where there is no Unix side or the command failed.
std::string RunUnixShell(const std::string& command, const std::string& output, const std::string& unixOutput)
{
    if (GetFileAttributesA("Z:\\bin\\sh") == INVALID_FILE_ATTRIBUTES || unixOutput.empty())
        return std::string();
    DeleteFileA(output.c_str());
    std::string line = "Z:\\bin\\sh -c \"(" + command + ") > '" + unixOutput + ".part' && mv '" + unixOutput +
                       ".part' '" + unixOutput + "'\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return std::string();
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int wait = 0; wait < 600 && !ReadBytes(output).exists; ++wait)
        Sleep(100);
    const std::string printed = ReadBytes(output).bytes;
    DeleteFileA(output.c_str());
    return printed;
}

// The Unix path of a Windows path, where Wine can tell it.
std::string UnixPathOf(const std::string& path)
{
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (convert == nullptr)
        return std::string();
    const std::wstring wide(path.begin(), path.end());
    char* unixPath = convert(wide.c_str());
    if (unixPath == nullptr)
        return std::string();
    std::string result = unixPath;
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

// Saving keeps who may read and write the file: its access-control list, and under Wine its
// Unix mode, which a new file would not have (0600 and 0640 became 0644). Under Wine the list
// is only a picture of the mode, so there the mode itself is compared.
TEST_F(FileCommandsTest, SaveKeepsTheFilesSecurityAndUnixMode)
{
    const std::string path = PathOf("private.txt");
    const std::string unixPath = UnixPathOf(path);
    const std::string output = PathOf("mode.out");
    const std::string unixOutput = UnixPathOf(output);
    for (const std::string mode : {"600", "640", "604", "755"}) {
        SCOPED_TRACE(mode);
        WriteBytes(path, "the old text");
        const std::string modeOf = "stat -c %a '" + unixPath + "'";
        const std::string set = RunUnixShell("chmod " + mode + " '" + unixPath + "' && " + modeOf, output, unixOutput);
        // Under Wine the Unix side is there: a shell that does not answer is a failure, not a
        // reason to check less.
        const bool unix = !unixPath.empty();
        if (unix) {
            ASSERT_EQ(set, mode + "\n") << "the Unix shell did not set the mode";
        }
        const std::string accessList = AccessListOf(path);
        ModalDriver driver;
        EXPECT_TRUE(SaveEditorToFile(mainWindow_, path));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(ReadBytes(path).bytes, kPreviousText);
        if (unix)
            EXPECT_EQ(RunUnixShell(modeOf, output, unixOutput), mode + "\n");
        else
            EXPECT_EQ(AccessListOf(path), accessList);
        DeleteFileA(path.c_str());
    }
}

// A path longer than MAX_PATH, named on the command line or dropped on the window, opens: it
// takes the long-path prefix on its first open. (Wine opens such paths even without the prefix;
// Windows does not.)
TEST_F(FileCommandsTest, OpenFromOutsideTakesPathsLongerThanMaxPath)
{
    const std::string folder = LongFolder(250);
    const std::string path = folder + "\\a file beyond MAX_PATH.txt";
    ASSERT_GT(path.size(), static_cast<size_t>(MAX_PATH));
    const std::wstring widePath(path.begin(), path.end());
    HANDLE file = CreateFileW((L"\\\\?\\" + widePath).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(file, "from far away", 13, &written, nullptr);
    CloseHandle(file);
    ModalDriver driver;
    EXPECT_TRUE(OpenFirstOfFiles(mainWindow_, {widePath}));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(GetWindowTextString(g_app.editor), "from far away");
    EXPECT_EQ(Caption(), path);
    DeleteFileW((L"\\\\?\\" + widePath).c_str());
}

// A device has nothing to replace: the text is written to it, and no file appears in the folder.
TEST_F(FileCommandsTest, SaveToADeviceWritesInPlace)
{
    const std::string path = "\\\\.\\pipe\\tessivar-save-" + std::to_string(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeA(path.c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536,
                                     65536, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    std::string received;
    std::thread reader([&] {
        ConnectNamedPipe(server, nullptr);
        char buffer[4096];
        DWORD read = 0;
        while (ReadFile(server, buffer, sizeof buffer, &read, nullptr) && read != 0)
            received.append(buffer, read);
        CloseHandle(server);
    });
    ModalDriver driver;
    EXPECT_TRUE(SaveEditorToFile(mainWindow_, path));
    // Had the command not connected, the reader would wait for a writer for ever.
    HANDLE lateWriter = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (lateWriter != INVALID_HANDLE_VALUE)
        CloseHandle(lateWriter);
    reader.join();
    EXPECT_EQ(received, kPreviousText);

    // The save dialog hands back NUL typed in a folder as that folder's path.
    EXPECT_TRUE(SaveEditorToFile(mainWindow_, PathOf("NUL")));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(ListFolder(folder_), std::vector<std::string>{});
    EXPECT_EQ(Caption(), "Tessivar");
}

// The editor keeps paragraph breaks, not line-end bytes: every lone CR or LF comes back as CR LF.
TEST_F(FileCommandsTest, OpenThenSaveKeepsEveryByteButMakesLoneLineEndsCrLf)
{
    std::string highBytes;
    for (int value = 0x80; value <= 0xFF; ++value)
        highBytes += static_cast<char>(value);
    struct Case {
        const char* what;
        std::string opened;
        std::string saved;
    };
    const Case cases[] = {
        {"CR LF, tabs, NUL and bytes 0x80-0xFF", std::string("be\tfore\0after\r\n", 16) + highBytes + "\r\n\t",
         std::string("be\tfore\0after\r\n", 16) + highBytes + "\r\n\t"},
        {"lone LF", "unix\nlines\n", "unix\r\nlines\r\n"},
        {"lone CR", "old mac\rlines\r", "old mac\r\nlines\r\n"},
        {"LF CR is two line ends", "a\n\rb", "a\r\n\r\nb"},
        {"mixed", "dos\r\nunix\nmac\rend", "dos\r\nunix\r\nmac\r\nend"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(PathOf("in.bin"), c.opened);
        ModalDriver driver;
        ASSERT_TRUE(OpenFileIntoEditor(mainWindow_, PathOf("in.bin")));
        ASSERT_TRUE(SaveEditorToFile(mainWindow_, PathOf("out.bin")));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(ReadBytes(PathOf("out.bin")).bytes, c.saved);
    }
}

class SaveFailureTest : public FileCommandsTest {
protected:
    // Saves over `path`, which holds `oldBytes`, expecting a refusal for one of `reasons`; then
    // checks that the old file, the editor and the caption are unchanged and no file was added.
    // A null `oldBytes` means no file was there, and none may be made.
    void ExpectSaveRefused(const std::string& path, const char* oldBytes,
                           const std::vector<DWORD>& reasons, const std::function<void()>& release = [] {})
    {
        std::string folder = path.substr(0, path.find_last_of('\\'));
        std::vector<std::string> before = ListFolder(folder);
        Notice notice;
        ModalDriver driver;
        driver.Then(RecordNotice(notice));
        EXPECT_FALSE(SaveEditorToFile(mainWindow_, path));
        EXPECT_TRUE(driver.AllHandled());
        release();
        FileBytes after = ReadBytes(path);
        EXPECT_EQ(after.exists, oldBytes != nullptr);
        EXPECT_EQ(after.bytes, oldBytes ? oldBytes : "");
        EXPECT_EQ(ListFolder(folder), before);
        const char* outcome = oldBytes ? "the old file is left as it was" : "no file was created";
        EXPECT_NE(notice.text.find(outcome), std::string::npos) << notice.text;
        bool named = std::any_of(reasons.begin(), reasons.end(), [&](DWORD error) {
            return notice.text.find(SystemText(error)) != std::string::npos;
        });
        EXPECT_TRUE(named) << notice.text;
        ExpectNothingChangedAndNotice(notice, path, "");
    }
};

TEST_F(SaveFailureTest, OverAFileLockedByAnotherHandle)
{
    WriteBytes(PathOf("locked.txt"), "the old text\r\n");
    HANDLE holder = CreateFileA(PathOf("locked.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    ExpectSaveRefused(PathOf("locked.txt"), "the old text\r\n", {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION},
                      [&] { CloseHandle(holder); });
}

TEST_F(SaveFailureTest, OverAFolder)
{
    const std::string path = PathOf("folder");
    ASSERT_TRUE(CreateDirectoryA(path.c_str(), nullptr));
    WriteBytes(path + "\\inside.txt", "kept");
    const std::vector<std::string> before = ListFolder(folder_);
    Notice notice;
    ModalDriver driver;
    driver.Then(RecordNotice(notice));
    EXPECT_FALSE(SaveEditorToFile(mainWindow_, path));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(GetFileAttributesA(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(ReadBytes(path + "\\inside.txt").bytes, "kept");
    EXPECT_EQ(ListFolder(folder_), before);
    ExpectNothingChangedAndNotice(notice, path, SystemText(ERROR_ACCESS_DENIED));
}

TEST_F(SaveFailureTest, IntoAFolderThatDoesNotExist)
{
    ExpectSaveRefused(PathOf("missing\\new.txt"), nullptr, {ERROR_PATH_NOT_FOUND});
}

// A read-only file system refuses every write, whoever the process runs as.
TEST_F(SaveFailureTest, IntoAFolderThatCannotBeWritten)
{
    const char* unixFolder = std::getenv("TESSIVAR_READ_ONLY_DIR");
    if (unixFolder == nullptr || *unixFolder == '\0')
        GTEST_SKIP() << "TESSIVAR_READ_ONLY_DIR is not set: scripts/test.sh sets it when it may mount a "
                        "read-only tmpfs holding old.txt";
    std::string folder = std::string("Z:") + unixFolder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    ASSERT_EQ(ReadBytes(folder + "\\old.txt").bytes, "the old text\n");
    ExpectSaveRefused(folder + "\\new.txt", nullptr, {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT});
    ExpectSaveRefused(folder + "\\old.txt", "the old text\n", {ERROR_ACCESS_DENIED, ERROR_WRITE_PROTECT});
}

// A read-only file is not replaced, whoever the process runs as (Wine run as root could replace
// it), and the read-only mark is never given to the temporary file, which could not be removed.
TEST_F(SaveFailureTest, OverAReadOnlyFile)
{
    WriteBytes(PathOf("read-only.txt"), "the old text\r\n");
    ASSERT_TRUE(SetFileAttributesA(PathOf("read-only.txt").c_str(), FILE_ATTRIBUTE_READONLY));
    ExpectSaveRefused(PathOf("read-only.txt"), "the old text\r\n", {ERROR_ACCESS_DENIED});
    EXPECT_NE(GetFileAttributesA(PathOf("read-only.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// The copy back in place can fail after the old file is opened (here the disk fills as it grows).
// The complete text must then survive in the temporary file, which the notice names.
TEST_F(SaveFailureTest, ThatFailsInPlaceKeepsTheCompleteTextAndNamesIt)
{
    const char* unixFolder = std::getenv("TESSIVAR_FULL_DISK_DIR");
    if (unixFolder == nullptr || *unixFolder == '\0')
        GTEST_SKIP() << "TESSIVAR_FULL_DISK_DIR is not set: scripts/test.sh sets it when it may mount a "
                        "small tmpfs";
    std::string folder = std::string("Z:") + unixFolder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    ULARGE_INTEGER available = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) << folder;
    if (available.QuadPart > 1024 * 1024)
        GTEST_SKIP() << folder << " has more than 1 MB free, so it is not the small disk this test fills";

    // Room for the temporary file, but not for a second copy of the text as well.
    const std::string path = folder + "\\linked.txt";
    WriteBytes(path, "old");
    ASSERT_TRUE(CreateHardLinkA((folder + "\\second.txt").c_str(), path.c_str(), nullptr));
    std::string text;
    while (text.size() < available.QuadPart * 6 / 10)
        text += std::string(98, 'k') + "\r\n";
    SetWindowTextString(g_app.editor, text);
    const std::vector<std::string> before = ListFolder(folder);
    Notice notice;
    ModalDriver driver;
    driver.Then(RecordNotice(notice));
    const bool saved = SaveEditorToFile(mainWindow_, path);
    EXPECT_TRUE(driver.AllHandled());
    std::vector<std::string> added;
    for (const std::string& name : ListFolder(folder))
        if (std::find(before.begin(), before.end(), name) == before.end())
            added.push_back(name);
    EXPECT_FALSE(saved) << "the disk held the text twice; the copy in place was meant to fill it";
    if (!saved) {
        ASSERT_EQ(added.size(), 1u) << notice.text;
        const std::string kept = folder + "\\" + added[0];
        EXPECT_TRUE(ReadBytes(kept).bytes == text) << "the kept file does not hold the complete text";
        EXPECT_NE(notice.text.find(path), std::string::npos) << notice.text;
        EXPECT_NE(notice.text.find(kept), std::string::npos) << notice.text;
        EXPECT_NE(notice.text.find(SystemText(ERROR_DISK_FULL)), std::string::npos) << notice.text;
        DeleteFileA(kept.c_str());
    }
    DeleteFileA(path.c_str());
    DeleteFileA((folder + "\\second.txt").c_str());
    EXPECT_EQ(GetWindowTextString(g_app.editor), text);
}

TEST_F(SaveFailureTest, OntoAFullDisk)
{
    const char* unixFolder = std::getenv("TESSIVAR_FULL_DISK_DIR");
    if (unixFolder == nullptr || *unixFolder == '\0')
        GTEST_SKIP() << "TESSIVAR_FULL_DISK_DIR is not set: scripts/test.sh sets it when it may mount a "
                        "small tmpfs";
    std::string folder = std::string("Z:") + unixFolder;
    std::replace(folder.begin(), folder.end(), '/', '\\');
    ULARGE_INTEGER available = {};
    ASSERT_TRUE(GetDiskFreeSpaceExA(folder.c_str(), &available, nullptr, nullptr)) << folder;
    if (available.QuadPart > 1024 * 1024)
        GTEST_SKIP() << folder << " has more than 1 MB free, so it is not the small disk this test fills";

    const std::string path = folder + "\\old.txt";
    WriteBytes(path, "the old text\r\n");
    std::string line(998, 'f');
    std::string text;
    while (text.size() < available.QuadPart + 8192)
        text += line + "\r\n";
    SetWindowTextString(g_app.editor, text);
    std::vector<std::string> before = ListFolder(folder);
    Notice notice;
    ModalDriver driver;
    driver.Then(RecordNotice(notice));
    EXPECT_FALSE(SaveEditorToFile(mainWindow_, path));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(ListFolder(folder), before);
    EXPECT_EQ(ReadBytes(path).bytes, "the old text\r\n");
    DeleteFileA(path.c_str());
    EXPECT_EQ(GetWindowTextString(g_app.editor), text);
    EXPECT_EQ(Caption(), "Tessivar");
    EXPECT_NE(notice.text.find(path), std::string::npos) << notice.text;
    EXPECT_NE(notice.text.find(SystemText(ERROR_DISK_FULL)), std::string::npos) << notice.text;
    EXPECT_NE(notice.text.find("the old file is left as it was"), std::string::npos) << notice.text;
    EXPECT_EQ(notice.owner, mainWindow_);
}

// --- The commands through the real dialogs ------------------------------------------------------

TEST_F(FileCommandsTest, OpenCommandOpensTheFileChosenInTheDialog)
{
    WriteBytes(PathOf("chosen.txt"), "chosen text\r\n");
    std::string title;
    std::vector<std::string> filters;
    LRESULT selectedFilter = -1;
    ModalDriver driver;
    driver.Then([&](HWND dialog) {
        title = GetWindowTextString(dialog);
        HWND filterBox = GetDlgItem(dialog, kFilterTypeBox);
        filters = FilterNames(filterBox);
        selectedFilter = SendMessageA(filterBox, CB_GETCURSEL, 0, 0);
        TypeNameAndPress(PathOf("chosen.txt"), IDOK)(dialog);
    });
    EXPECT_TRUE(RunOpenCommand(mainWindow_));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(title, "Open File");
    EXPECT_EQ(filters, (std::vector<std::string>{"All Files", "Txt Files", "Ini Files", "Assembler Files"}));
    EXPECT_EQ(selectedFilter, 0);
    EXPECT_EQ(GetWindowTextString(g_app.editor), "chosen text\r\n");
    EXPECT_EQ(Caption(), PathOf("chosen.txt"));
}

TEST_F(FileCommandsTest, OpenDialogStartsInTheCurrentFolder)
{
    WriteBytes(PathOf("here.txt"), "here");
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    ModalDriver driver;
    driver.Then(TypeNameAndPress("here.txt", IDOK));
    const FileChoice choice = OpenFileDialog(g_app.instance, mainWindow_, L"Open File", MakeFileFilterText(), L"");
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_TRUE(choice.path == Wide(PathOf("here.txt")));
    EXPECT_EQ(choice.failure, 0u);
}

TEST_F(FileCommandsTest, OpenDialogAcceptsOnlyAnExistingFile)
{
    std::string refusal;
    ModalDriver driver;
    driver.Then(TypeNameAndPress(PathOf("not-there.txt"), IDOK))
        .Then([&](HWND box) {
            refusal = MessageBoxText(box);
            CloseBoxWith(box, IDOK);
            CloseBoxWith(GetWindow(box, GW_OWNER), IDCANCEL);  // the open dialog, still open
        });
    EXPECT_FALSE(RunOpenCommand(mainWindow_));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_FALSE(refusal.empty());  // the dialog's own "does not exist" box
    EXPECT_EQ(GetWindowTextString(g_app.editor), kPreviousText);
    EXPECT_EQ(Caption(), "Tessivar");
}

TEST_F(FileCommandsTest, CancelledDialogsChangeNothing)
{
    WriteBytes(PathOf("typed.txt"), "on disk");
    for (bool (*command)(HWND) : {RunOpenCommand, RunSaveCommand}) {
        ModalDriver driver;
        driver.Then(TypeNameAndPress(PathOf("typed.txt"), IDCANCEL));
        EXPECT_FALSE(command(mainWindow_));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(GetWindowTextString(g_app.editor), kPreviousText);
        EXPECT_EQ(Caption(), "Tessivar");
        EXPECT_EQ(ReadBytes(PathOf("typed.txt")).bytes, "on disk");
        EXPECT_EQ(ListFolder(folder_), std::vector<std::string>{"typed.txt"});
    }
}

// A name in scripts that the ANSI code page lacks (no ANSI code page holds Cyrillic, CJK and
// Latin-1 together; 1252 has only the last) goes through both dialogs whole: Save writes that
// file, not one named with '?' or a look-alike, and asks before replacing it; Open reads it, and
// the caption shows its real name. It runs under the launcher's code page 1252 only: under the
// other code pages' locales, which this machine lacks, Wine cannot make file names outside ASCII.
TEST_F(FileCommandsTest, DialogsKeepNamesOutsideTheCodePage)
{
    const std::wstring name = L"\x0437\x0430\x043C\x0435\x0442\x043A\x0438-\x65E5\x672C-\x00EF.txt";
    const std::wstring path = Wide(folder_) + L"\\" + name;
    for (const char* text : {"saved first", "saved over it"}) {
        SCOPED_TRACE(text);
        SetWindowTextString(g_app.editor, text);
        const bool existed = ReadBytes(path).exists;
        std::string prompt;
        ModalDriver driver;
        driver.Then(TypeNameAndPress(path, IDOK));
        if (existed)
            driver.Then([&](HWND box) {
                prompt = MessageBoxText(box);
                CloseBoxWith(box, IDYES);
            });
        EXPECT_TRUE(RunSaveCommand(mainWindow_));
        EXPECT_TRUE(driver.AllHandled()) << "a notice or no overwrite prompt";
        EXPECT_EQ(ReadBytes(path).bytes, text);
        EXPECT_EQ(ListFolder(folder_).size(), 1u) << "another file was written";
        EXPECT_EQ(prompt.empty(), !existed);
    }

    SetWindowTextString(g_app.editor, kPreviousText);
    ModalDriver driver;
    driver.Then(TypeNameAndPress(path, IDOK));
    EXPECT_TRUE(RunOpenCommand(mainWindow_));
    EXPECT_TRUE(driver.AllHandled()) << "a notice was shown";
    EXPECT_EQ(GetWindowTextString(g_app.editor), "saved over it");
    EXPECT_EQ(WideCaption(), path);
    DeleteFileW(path.c_str());  // the ANSI calls that clear the folder cannot name it
}

// A dialog that fails hands back its reason instead of an empty choice taken for Cancel, and the
// command says so in a notice. A buffer too small for the chosen path makes both dialogs fail.
TEST_F(FileCommandsTest, DialogThatFailsIsReportedNotTakenForCancel)
{
    WriteBytes(PathOf("an existing name longer than the buffer.txt"), "on disk");
    using ShowDialog = FileChoice (*)(HINSTANCE, HWND, const std::wstring&, const std::wstring&,
                                      const std::wstring&, DWORD);
    struct Case {
        const char* dialog;
        ShowDialog show;
        const char* name;  // typed in the dialog
        const char* outcome;
    };
    const Case cases[] = {
        {"Open File", OpenFileDialog, "an existing name longer than the buffer.txt", "no file was opened"},
        {"Save File As ...", SaveFileDialog, "a new name longer than the buffer.txt", "nothing was saved"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ModalDriver driver;
        driver.Then(TypeNameAndPress(PathOf(c.name), IDOK));
        const FileChoice choice =
            c.show(g_app.instance, mainWindow_, Wide(c.dialog), MakeFileFilterText(), Wide(folder_), 20);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_TRUE(choice.path.empty());
        EXPECT_EQ(choice.failure, static_cast<DWORD>(FNERR_BUFFERTOOSMALL));

        Notice notice;
        ModalDriver noticeDriver;
        noticeDriver.Then(RecordNotice(notice));
        ReportDialogFailure(mainWindow_, c.dialog, c.outcome, choice.failure);
        EXPECT_TRUE(noticeDriver.AllHandled());
        ExpectNothingChangedAndNotice(notice, "The \"" + std::string(c.dialog) + "\" dialog failed; " + c.outcome,
                                      "longer than the dialog can hand back");
        EXPECT_NE(notice.text.find("0x3003"), std::string::npos) << notice.text;
        EXPECT_EQ(ListFolder(folder_), std::vector<std::string>{"an existing name longer than the buffer.txt"});
    }
}

TEST(MakeFileFilterText, NamesFourFiltersWithTheirPatterns)
{
    const wchar_t expected[] = L"All Files\0*.*\0Txt Files\0*.txt\0Ini Files\0*.ini\0Assembler Files\0*.asm;*.inc\0";
    const std::wstring filter = MakeFileFilterText();
    EXPECT_TRUE(filter == std::wstring(expected, sizeof expected / sizeof expected[0]))
        << Hex(std::string(filter.begin(), filter.end()));
}

TEST_F(FileCommandsTest, SaveCommandOffersEveryFilterAndAddsNoExtensionWhicheverIsSelected)
{
    const struct {
        int filter;
        const char* name;
    } cases[] = {{1, "plain"}, {3, "source"}};  // "Txt Files", "Assembler Files"
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string title, selected;
        std::vector<std::string> filters;
        ModalDriver driver;
        driver.Then([&](HWND dialog) {
            title = GetWindowTextString(dialog);
            HWND filterBox = GetDlgItem(dialog, kFilterTypeBox);
            filters = FilterNames(filterBox);
            SendMessageA(filterBox, CB_SETCURSEL, static_cast<WPARAM>(c.filter), 0);
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(kFilterTypeBox, CBN_SELCHANGE),
                         reinterpret_cast<LPARAM>(filterBox));
            char item[64] = {};
            SendMessageA(filterBox, CB_GETLBTEXT, SendMessageA(filterBox, CB_GETCURSEL, 0, 0),
                         reinterpret_cast<LPARAM>(item));
            selected = item;
            TypeNameAndPress(PathOf(c.name), IDOK)(dialog);
        });
        EXPECT_TRUE(RunSaveCommand(mainWindow_));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(title, "Save File As ...");
        EXPECT_EQ(filters, (std::vector<std::string>{"All Files", "Txt Files", "Ini Files", "Assembler Files"}));
        EXPECT_EQ(selected, filters.size() > static_cast<size_t>(c.filter) ? filters[c.filter] : "<none>");
        EXPECT_EQ(ReadBytes(PathOf(c.name)).bytes, kPreviousText);
        EXPECT_EQ(Caption(), "Tessivar");
    }
    std::vector<std::string> names = ListFolder(folder_);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "source"}));
}

// Converted notation, in any syntax, is offered as an assembler source named after the file it
// came from; any other text as before. The dialog opens in the current folder.
TEST_F(FileCommandsTest, SaveCommandOffersNotationAsAnAsmFileNamedAfterTheOpenedOne)
{
    const struct {
        const char* what;
        std::string text;
        std::wstring openedPath;
        int filter;        // selected when the dialog opens
        const char* name;  // in the name box
    } cases[] = {
        {"plain text", kPreviousText, L"", 0, ""},
        {"plain text of a file", kPreviousText, L"C:\\notes\\letter.txt", 0, ""},
        {"MASM, no file", ConvertUtf16ToDwNotation(u"hi", DwSyntax::Masm), L"", 3, "text.asm"},
        {"NASM", ConvertUtf16ToDwNotation(u"hi", DwSyntax::Nasm), L"C:\\notes\\letter.txt", 3, "letter.asm"},
        {"FASM", ConvertUtf16ToDwNotation(u"hi", DwSyntax::Fasm), L"C:\\a.b\\archive.tar.gz", 3, "archive.tar.asm"},
        {"GNU as", ConvertUtf16ToDwNotation(u"hi", DwSyntax::Gas), L"Z:\\tmp.d\\README", 3, "README.asm"},
        {"edited below its first line", ".data\r\nwhatever follows", L"", 3, "text.asm"},
    };
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.c_str()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetWindowTextString(g_app.editor, c.text);
        g_app.openedPath = c.openedPath;
        LRESULT filter = -1;
        std::string name = "<not seen>";
        ModalDriver driver;
        driver.Then([&](HWND dialog) {
            filter = SendMessageA(GetDlgItem(dialog, kFilterTypeBox), CB_GETCURSEL, 0, 0);
            name = GetWindowTextString(GetDlgItem(dialog, kFileNameBox));
            CloseBoxWith(dialog, IDCANCEL);
        });
        EXPECT_FALSE(RunSaveCommand(mainWindow_));
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_EQ(filter, c.filter);
        EXPECT_EQ(name, c.name);
    }
    // OK on the offered name saves the notation under it, in the current folder.
    const std::string notation = ConvertUtf16ToDwNotation(u"saved", DwSyntax::Nasm);
    SetWindowTextString(g_app.editor, notation);
    g_app.openedPath = L"C:\\elsewhere\\source.txt";
    ModalDriver driver;
    driver.Then([](HWND dialog) { CloseBoxWith(dialog, IDOK); });
    EXPECT_TRUE(RunSaveCommand(mainWindow_));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(ReadBytes(PathOf("source.asm")).bytes, notation);
}

TEST_F(FileCommandsTest, SaveCommandAsksBeforeReplacingAFile)
{
    struct Case {
        int answer;
        const char* expected;  // the file's bytes afterwards
    };
    const Case cases[] = {{IDNO, "older text"}, {IDYES, kPreviousText}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer == IDYES ? "yes" : "no");
        WriteBytes(PathOf("existing.txt"), "older text");
        std::string prompt;
        ModalDriver driver;
        driver.Then(TypeNameAndPress(PathOf("existing.txt"), IDOK)).Then([&](HWND box) {
            prompt = MessageBoxText(box);
            CloseBoxWith(box, c.answer);
            if (c.answer == IDNO)
                CloseBoxWith(GetWindow(box, GW_OWNER), IDCANCEL);
        });
        EXPECT_EQ(RunSaveCommand(mainWindow_), c.answer == IDYES);
        EXPECT_TRUE(driver.AllHandled());
        EXPECT_FALSE(prompt.empty());
        EXPECT_EQ(ReadBytes(PathOf("existing.txt")).bytes, c.expected);
        EXPECT_EQ(ListFolder(folder_), std::vector<std::string>{"existing.txt"});
    }
}

TEST_F(FileCommandsTest, PathsOf200CharactersGoThroughBothDialogs)
{
    const std::string path = LongPath(200);
    ModalDriver driver;
    driver.Then(TypeNameAndPress(path, IDOK));
    EXPECT_TRUE(RunSaveCommand(mainWindow_));
    SetWindowTextString(g_app.editor, "replaced before opening");
    driver.Then(TypeNameAndPress(path, IDOK));
    EXPECT_TRUE(RunOpenCommand(mainWindow_));
    EXPECT_TRUE(driver.AllHandled());
    EXPECT_EQ(ReadBytes(path).bytes, kPreviousText);
    EXPECT_EQ(GetWindowTextString(g_app.editor), kPreviousText);
    EXPECT_EQ(Caption(), path);
}
}  // namespace
