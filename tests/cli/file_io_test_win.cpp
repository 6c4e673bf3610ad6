// The Windows converter's writes as the system sees them: every write to a console is a piece of
// at most kConsolePiece bytes (Windows 7 refuses one above about 64 KB, which Wine takes), while a
// file or pipe takes what is held back in one write. The converter runs in-process, its standard
// output a console of the test's own, and the test's writer sees each piece before WriteFile does.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/file_io_win.h"
#include "cli/run.h"
#include "cli/utf16_win.h"
#include "core/dw_notation.h"

namespace {

struct Piece {
    HANDLE file;
    DWORD length;
};
std::vector<Piece> gPieces;
std::string gWritten;

BOOL WINAPI WatchPiece(HANDLE file, LPCVOID data, DWORD length, LPDWORD wrote, LPOVERLAPPED overlapped)
{
    gPieces.push_back({file, length});
    gWritten.append(static_cast<const char*>(data), length);
    return WriteFile(file, data, length, wrote, overlapped);
}

std::string ScratchFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"tessivar-cli-test-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW(folder.c_str(), nullptr);
    return Narrow(folder.data(), folder.size());
}

void WriteWholeFile(const std::string& path, const std::string& bytes)
{
    const HANDLE file = CreateFileW(Widen(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    CloseHandle(file);
}

class ConsoleWrites : public ::testing::Test {
protected:
    // A console of the test's own: the one Wine hands a process started from a Unix shell takes no
    // console handles.
    static void SetUpTestSuite()
    {
        FreeConsole();
        ASSERT_TRUE(AllocConsole()) << "error " << GetLastError();
    }

    void SetUp() override
    {
        folder = ScratchFolder();
        console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
        DWORD mode = 0;
        ASSERT_TRUE(console != INVALID_HANDLE_VALUE && GetConsoleMode(console, &mode)) << "error " << GetLastError();
        standardOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        gPieces.clear();
        gWritten.clear();
        gPieceWriter = WatchPiece;
    }

    void TearDown() override
    {
        gPieceWriter = WriteFile;
        SetStdHandle(STD_OUTPUT_HANDLE, standardOutput);
        CloseHandle(console);
        DeleteFileW(Widen(folder + "\\in.txt").c_str());
        DeleteFileW(Widen(folder + "\\out.asm").c_str());
        RemoveDirectoryW(Widen(folder).c_str());
    }

    // Runs the converter on the text with its standard output the handle.
    int Convert(const std::string& text, HANDLE output, std::vector<std::string> args)
    {
        WriteWholeFile(folder + "\\in.txt", text);
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        args.insert(args.begin(), "tessivar-cli");
        args.push_back(folder + "\\in.txt");
        return ::Run(args);
    }

    std::string folder;
    HANDLE console = INVALID_HANDLE_VALUE;
    HANDLE standardOutput = INVALID_HANDLE_VALUE;
};

std::string Sizes(const std::vector<Piece>& pieces)
{
    std::string sizes;
    for (const Piece& piece : pieces) {
        sizes += std::to_string(piece.length) + " ";
    }
    return sizes;
}

// A text larger than what is held back: its first megabyte and more of notation goes out at once,
// and the rest chunk by chunk; a small text's whole notation goes out at the end.
TEST_F(ConsoleWrites, ConsoleGetsPiecesOfAtMostSixteenKibibytes)
{
    for (size_t textLength : {size_t{3000}, size_t{300000}}) {
        SCOPED_TRACE("a text of " + std::to_string(textLength) + " bytes");
        const std::string text(textLength, 'x');
        gPieces.clear();
        gWritten.clear();
        ASSERT_EQ(Convert(text, console, {}), 0);
        EXPECT_TRUE(gWritten == ConvertBytesToDwNotation(text)) << gWritten.size() << " bytes written";
        ASSERT_FALSE(gPieces.empty());
        for (const Piece& piece : gPieces) {
            EXPECT_EQ(piece.file, console);
            EXPECT_LE(piece.length, kConsolePiece) << "pieces: " << Sizes(gPieces);
        }
    }
}

// A file is no console: what was held back goes out in one write.
TEST_F(ConsoleWrites, FileGetsWhatWasHeldBackInOneWrite)
{
    const std::string text(300000, 'z');
    const HANDLE file = CreateFileW(Widen(folder + "\\out.asm").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                                    nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    const int status = Convert(text, file, {});
    CloseHandle(file);
    ASSERT_EQ(status, 0);
    EXPECT_TRUE(gWritten == ConvertBytesToDwNotation(text)) << gWritten.size() << " bytes written";
    ASSERT_FALSE(gPieces.empty());
    EXPECT_GT(gPieces[0].length, 1000000u) << "pieces: " << Sizes(gPieces);
}

}  // namespace
