// OUT on Windows, on wide paths with the long-path prefix. A file on disk is written to a
// temporary file beside it and moved over it; links are followed to the file they lead to.
#include <windows.h>

#include <vector>

#include "cli/console_win.h"
#include "cli/copy_back.h"
#include "cli/exit_status.h"
#include "cli/file_io.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "cli/output_paths.h"
#include "cli/utf16_win.h"

namespace {

struct OutputFile {
    HANDLE file = INVALID_HANDLE_VALUE;
    std::string name;        // as the user gave it
    bool direct = false;     // a device, pipe or console: written in place, never replaced
    std::string target;      // the file to replace: OUT with links followed
    bool existed = false;
    bool linked = false;     // more than one hard link: copied back in place, so the links stay
    DWORD attributes = 0;
    std::string tempPath;
};

OutputFile gOutput;

int ReportWriteError(const OutputFile& output, int error)
{
    return ReportSystemError("cannot write " + output.name, error);
}

// An absolute path with the long-path prefix, so a temporary name beside OUT always fits.
std::wstring LongPath(const std::wstring& path)
{
    const DWORD units = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (units == 0) {
        return path;
    }
    std::wstring full(units, L'\0');
    full.resize(GetFullPathNameW(path.c_str(), units, &full[0], nullptr));
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0) {
        return full;
    }
    if (full.compare(0, 2, L"\\\\") == 0) {
        return L"\\\\?\\UNC\\" + full.substr(2);
    }
    return L"\\\\?\\" + full;
}

std::string LongPathOf(const std::string& path)
{
    const std::wstring wide = LongPath(Widen(path));
    return Narrow(wide.data(), wide.size());
}

// The file an existing OUT names, with links followed.
std::string FinalPath(HANDLE file, const std::string& fallback)
{
    std::vector<wchar_t> path(32768);
    const DWORD units = GetFinalPathNameByHandleW(file, path.data(), 32768, FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    return units > 0 && units < 32768 ? Narrow(path.data(), units) : LongPathOf(fallback);
}

int OpenDirect(OutputFile* output)
{
    output->file = CreateFileW(Widen(output->name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output->file == INVALID_HANDLE_VALUE) {
        const int error = LastSystemError();
        return ReportWriteError(*output, error);
    }
    output->direct = true;
    return kExitDone;
}

// Looks at what OUT is now: nothing yet, a file on disk, a folder, or a device or pipe.
int ExamineTarget(OutputFile* output)
{
    const HANDLE probe = CreateFileW(Widen(output->name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        const int error = LastSystemError();
        if (error != ERROR_FILE_NOT_FOUND) {
            return ReportWriteError(*output, error);
        }
        output->target = LongPathOf(output->name);
        return kExitDone;
    }
    if (GetFileType(probe) != FILE_TYPE_DISK) {
        CloseHandle(probe);
        return OpenDirect(output);
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    GetFileInformationByHandle(probe, &info);
    output->target = FinalPath(probe, output->name);
    CloseHandle(probe);
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        return Report(kExitTrouble, "cannot write " + output->name + ": it is a folder");
    }
    output->existed = true;
    output->linked = info.nNumberOfLinks > 1;
    output->attributes = info.dwFileAttributes;
    return kExitDone;
}

int CreateTemporary(OutputFile* output)
{
    const std::string folder = FolderOf(output->target, "\\/:");
    int error = ERROR_FILE_EXISTS;
    for (int attempt = 0; attempt < 100 && error == ERROR_FILE_EXISTS; ++attempt) {
        output->tempPath = folder + TemporaryName(GetCurrentProcessId(), attempt);
        const std::wstring wide = Widen(output->tempPath);
        if (wide.size() >= 32768) {
            return ReportWriteError(*output, ERROR_FILENAME_EXCED_RANGE);
        }
        SetTemporaryToRemove(wide);
        // Shared for deletion, so an interrupt can remove it while it is still open.
        output->file = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                   nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        error = output->file == INVALID_HANDLE_VALUE ? LastSystemError() : 0;
    }
    if (output->file == INVALID_HANDLE_VALUE) {
        return ReportWriteError(*output, error);
    }
    ArmTemporaryRemoval();
    return kExitDone;
}

// The finished file takes OUT's attributes; its data is on disk before it takes OUT's place.
bool SettleTemporary(OutputFile* output)
{
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                       FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_READONLY;
    const bool flushed = FlushFileBuffers(output->file) != 0;
    const int error = LastSystemError();
    CloseHandle(output->file);
    output->file = INVALID_HANDLE_VALUE;
    if (!flushed) {
        SetLastError(static_cast<DWORD>(error));
        return false;
    }
    const DWORD attributes = output->attributes & kept;
    return !output->existed || output->linked || attributes == 0 ||
           SetFileAttributesW(Widen(output->tempPath).c_str(), attributes);
}

bool ReplaceTarget(OutputFile* output)
{
    ForgetTemporary();
    return MoveFileExW(Widen(output->tempPath).c_str(), Widen(output->target).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void RemoveTemporary(OutputFile* output)
{
    ForgetTemporary();
    DeleteFileW(Widen(output->tempPath).c_str());
}

// Ctrl-C waits while the finished result is copied into OUT in place.
int CopyBackInPlace(OutputFile* output)
{
    HoldInterrupts(true);
    int error = 0;
    const HANDLE from = CreateFileW(Widen(output->tempPath).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (from == INVALID_HANDLE_VALUE) {
        error = LastSystemError();
    }
    const HANDLE to = from == INVALID_HANDLE_VALUE
                          ? INVALID_HANDLE_VALUE
                          : CreateFileW(Widen(output->target).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (from != INVALID_HANDLE_VALUE && to == INVALID_HANDLE_VALUE) {
        error = LastSystemError();
    }
    const bool copied = to != INVALID_HANDLE_VALUE && CopyFileInPlace(from, to, &error);
    if (to != INVALID_HANDLE_VALUE) {
        CloseHandle(to);
    }
    if (from != INVALID_HANDLE_VALUE) {
        CloseHandle(from);
    }
    RemoveTemporary(output);
    HoldInterrupts(false);
    return copied ? kExitDone : ReportWriteError(*output, error);
}

}  // namespace

int OpenOutputFile(const std::string& name, bool* direct)
{
    gOutput.name = name;
    int status = ExamineTarget(&gOutput);
    if (status == kExitDone && !gOutput.direct) {
        status = CreateTemporary(&gOutput);
    }
    *direct = gOutput.direct;
    return status;
}

int WriteOutputFile(const char* data, size_t length)
{
    if (!WriteAll(gOutput.file, data, length)) {
        const int error = LastSystemError();
        return ReportWriteError(gOutput, error);
    }
    return kExitDone;
}

int FinishOutputFile()
{
    if (gOutput.direct) {
        CloseHandle(gOutput.file);
        gOutput.file = INVALID_HANDLE_VALUE;
        return kExitDone;
    }
    if (!SettleTemporary(&gOutput)) {
        const int error = LastSystemError();
        RemoveTemporary(&gOutput);
        return ReportWriteError(gOutput, error);
    }
    if (gOutput.linked) {
        return CopyBackInPlace(&gOutput);
    }
    if (!ReplaceTarget(&gOutput)) {
        const int error = LastSystemError();
        RemoveTemporary(&gOutput);
        return ReportWriteError(gOutput, error);
    }
    return kExitDone;  // MOVEFILE_WRITE_THROUGH returns once the rename is on disk
}

void DiscardOutputFile()
{
    if (gOutput.direct || gOutput.file == INVALID_HANDLE_VALUE) {
        return;
    }
    CloseHandle(gOutput.file);
    gOutput.file = INVALID_HANDLE_VALUE;
    RemoveTemporary(&gOutput);
}
