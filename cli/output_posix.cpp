// OUT on POSIX. The name of an open descriptor is written through that descriptor; any other name
// is taken for what it is. A regular file is written to a temporary file opened in its folder and
// renamed over it; symbolic links are followed, so the file they lead to is replaced and the link
// stays. A link that leads to nothing and a file that may not be written are refused. Where the file system makes unnamed files, the temporary file has no name until it is
// whole and on disk, so that a run killed meanwhile leaves nothing behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "cli/copy_back.h"
#include "cli/exit_status.h"
#include "cli/file_io.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "cli/output_paths.h"
#include "cli/signals_posix.h"
#include "cli/unnamed_file.h"

namespace {

struct OutputFile {
    FileHandle file = kNoFile;
    std::string name;        // as the user gave it
    bool direct = false;     // a device, FIFO or socket: written in place, never replaced
    std::string target;      // the file to replace: OUT with symbolic links followed
    bool existed = false;
    bool linked = false;     // more than one hard link: copied back in place, so the links stay
    struct stat old = {};
    int folder = -1;         // the target's folder, where the temporary file is made
    bool unnamed = false;    // the temporary file is open without a name (O_TMPFILE) until it is whole
    std::string tempName;
    std::string tempPath;
};

OutputFile gOutput;

std::string FolderOfPath(const std::string& path)
{
    return FolderOf(path, "/");
}

int ReportWriteError(const OutputFile& output, int error)
{
    return ReportSystemError("cannot write " + output.name, error);
}

// Follows symbolic links one by one, so the file they lead to is replaced rather than the link.
std::string FollowLinks(std::string path)
{
    for (int hop = 0; hop < 40; ++hop) {
        char link[4096];
        const ssize_t length = readlink(path.c_str(), link, sizeof link);
        if (length < 0 || static_cast<size_t>(length) == sizeof link) {
            return path;
        }
        const std::string next(link, static_cast<size_t>(length));
        path = next[0] == '/' ? next : FolderOfPath(path) + next;
    }
    return path;
}

// A device, FIFO or socket: opened by OUT's own name, which leads there however it is linked.
int OpenDirect(OutputFile* output)
{
    output->file = open(output->name.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (output->file == kNoFile) {
        const int error = errno;
        return ReportWriteError(*output, error);
    }
    output->direct = true;
    return kExitDone;
}

// Written through a copy of the descriptor, so it keeps its place and its way of writing (a
// file opened for appending is appended to).
int OpenDescriptor(OutputFile* output, int descriptor)
{
    output->file = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
    if (output->file == kNoFile) {
        const int error = errno;
        return ReportWriteError(*output, error);
    }
    output->direct = true;
    return kExitDone;
}

// Looks at what OUT is now: an open descriptor's name, nothing yet, a regular file, a folder, or
// a device, FIFO or socket.
int ExamineTarget(OutputFile* output)
{
    int descriptor = -1;
    if (IsDescriptorName(output->name, &descriptor)) {
        return OpenDescriptor(output, descriptor);
    }
    if (stat(output->name.c_str(), &output->old) != 0) {
        const int error = errno;
        if (error != ENOENT) {
            return ReportWriteError(*output, error);
        }
        // A link that leads to nothing would make a file under a name the user did not choose.
        struct stat link = {};
        if (lstat(output->name.c_str(), &link) == 0) {
            return Report(kExitTrouble, "cannot write " + output->name + ": it is a symbolic link that leads to nothing");
        }
        output->target = output->name;
        return kExitDone;
    }
    if (S_ISDIR(output->old.st_mode)) {
        return Report(kExitTrouble, "cannot write " + output->name + ": it is a folder");
    }
    if (!S_ISREG(output->old.st_mode)) {
        return OpenDirect(output);
    }
    // A file nobody may write is the user's "do not change", even for root, who could.
    if ((output->old.st_mode & 0222) == 0) {
        return Report(kExitTrouble, "cannot write " + output->name + ": it is read-only");
    }
    if (faccessat(AT_FDCWD, output->name.c_str(), W_OK, AT_EACCESS) != 0) {
        const int error = errno;
        return ReportWriteError(*output, error);
    }
    output->target = FollowLinks(output->name);
    output->existed = true;
    output->linked = output->old.st_nlink > 1;
    return kExitDone;
}

int CreateTemporary(OutputFile* output)
{
    const std::string folder = FolderOfPath(output->target);
    output->folder = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (output->folder < 0) {
        const int error = errno;
        return ReportWriteError(*output, error);
    }
    // A new file gets the usual mode under the umask; an old file's mode is set once it is whole.
    const mode_t mode = output->existed ? 0600 : 0666;
    // An unnamed file takes a temporary name too before it replaces OUT: either way a signal must
    // find that name to remove it.
    CatchSignals();
    output->file = OpenUnnamedFile(output->folder, mode);
    if (output->file != kNoFile) {
        output->unnamed = true;
        return kExitDone;
    }
    HoldSignals(true);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        output->tempName = TemporaryName(static_cast<unsigned long>(getpid()), attempt);
        output->file = openat(output->folder, output->tempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        error = output->file < 0 ? errno : 0;
    }
    if (output->file >= 0) {
        PublishTemporary(output->folder, output->tempName.c_str());
    }
    HoldSignals(false);
    output->tempPath = folder + output->tempName;
    return output->file < 0 ? ReportWriteError(*output, error) : kExitDone;
}

// The finished file takes OUT's owner and permission bits; its data is on disk before it takes
// OUT's place. Giving a file away needs privileges: without them the owner stays ours.
bool SettleTemporary(OutputFile* output)
{
    if (output->existed && !output->linked) {
        if (fchown(output->file, output->old.st_uid, output->old.st_gid) != 0) {
            errno = 0;
        }
        if (fchmod(output->file, output->old.st_mode & 07777) != 0) {
            return false;
        }
    }
    if (!FlushFile(output->file)) {
        return false;
    }
    if (output->unnamed) {
        return true;  // closed once it has a name
    }
    const int closed = close(output->file);
    output->file = kNoFile;
    return closed == 0;
}

// The whole unnamed file takes a temporary name beside OUT, for the rename or the copy back that
// follows. Call with the signals held; false with errno set.
bool NameTemporary(OutputFile* output)
{
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        output->tempName = TemporaryName(static_cast<unsigned long>(getpid()), attempt);
        error = NameUnnamedFile(output->file, output->folder, output->tempName.c_str()) ? 0 : errno;
    }
    if (error != 0) {
        output->tempName.clear();
        errno = error;
        return false;
    }
    PublishTemporary(output->folder, output->tempName.c_str());
    output->tempPath = FolderOfPath(output->target) + output->tempName;
    output->unnamed = false;
    const bool closed = close(output->file) == 0;
    error = errno;
    output->file = kNoFile;
    errno = error;
    return closed;
}

// A whole unnamed file becomes a new OUT by taking its name: no temporary name is ever seen. When
// OUT has appeared meanwhile, *named stays false and the file is renamed over it as usual.
bool NameNewTarget(OutputFile* output, const std::string& targetName, bool* named)
{
    *named = false;
    if (!output->unnamed || output->existed) {
        return true;
    }
    if (NameUnnamedFile(output->file, output->folder, targetName.c_str())) {
        *named = true;
        output->unnamed = false;
        CloseFile(output->file);  // its data is on disk already, and it is OUT now
        output->file = kNoFile;
        return true;
    }
    return errno == EEXIST;
}

bool ReplaceTarget(OutputFile* output)
{
    HoldSignals(true);
    const std::string targetName = output->target.substr(FolderOfPath(output->target).size());
    bool named = false;
    bool replaced = NameNewTarget(output, targetName, &named);
    if (replaced && !named) {
        replaced = (!output->unnamed || NameTemporary(output)) &&
                   renameat(output->folder, output->tempName.c_str(), output->folder, targetName.c_str()) == 0;
    }
    const int error = errno;
    if (replaced) {
        ForgetTemporary();
    }
    HoldSignals(false);
    errno = error;
    return replaced;
}

// An unnamed file goes with its descriptor; a named one is removed.
void RemoveTemporary(OutputFile* output)
{
    HoldSignals(true);
    if (output->file != kNoFile) {
        CloseFile(output->file);
        output->file = kNoFile;
    }
    if (!output->tempName.empty()) {
        unlinkat(output->folder, output->tempName.c_str(), 0);
    }
    ForgetTemporary();
    HoldSignals(false);
}

// OUT is not emptied first: until the copy is done, the temporary file is the one complete copy
// of the result, so on failure it stays, and the message names it.
// OUT opened for the copy and locked, so that runs writing it at once copy one after another
// rather than into each other. Waiting for the lock is before the signals are held, so Ctrl-C
// still ends a run that waits.
FileHandle OpenLocked(const std::string& path, int* error)
{
    const FileHandle to = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    if (to == kNoFile) {
        *error = errno;
        return kNoFile;
    }
    while (flock(to, LOCK_EX) != 0) {
        if (errno != EINTR) {
            *error = errno;
            CloseFile(to);
            return kNoFile;
        }
    }
    return to;
}

int CopyBackInPlace(OutputFile* output)
{
    int error = 0;
    const FileHandle to = OpenLocked(output->target, &error);
    if (to == kNoFile) {
        RemoveTemporary(output);
        return ReportWriteError(*output, error);
    }
    HoldSignals(true);  // a signal meanwhile would leave OUT half written: it waits until the end
    if (output->unnamed && !NameTemporary(output)) {
        error = errno;
        CloseFile(to);
        HoldSignals(false);
        RemoveTemporary(output);
        return ReportWriteError(*output, error);
    }
    const FileHandle from = openat(output->folder, output->tempName.c_str(), O_RDONLY | O_CLOEXEC);
    if (from == kNoFile) {
        error = errno;
    }
    const bool copied = from != kNoFile && CopyFileInPlace(from, to, &error);
    CloseFile(to);
    if (from != kNoFile) {
        CloseFile(from);
    }
    if (copied) {
        unlinkat(output->folder, output->tempName.c_str(), 0);
    }
    ForgetTemporary();
    HoldSignals(false);
    if (!copied) {
        return Report(kExitTrouble, "cannot write " + output->name + ": " + SystemErrorText(error) +
                                        "; the whole result is kept in " + output->tempPath);
    }
    return kExitDone;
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
        CloseFile(gOutput.file);
        gOutput.file = kNoFile;
        return kExitDone;
    }
    if (!SettleTemporary(&gOutput)) {
        const int error = errno;
        RemoveTemporary(&gOutput);
        return ReportWriteError(gOutput, error);
    }
    if (gOutput.linked) {
        return CopyBackInPlace(&gOutput);
    }
    if (!ReplaceTarget(&gOutput)) {
        const int error = errno;
        RemoveTemporary(&gOutput);
        return ReportWriteError(gOutput, error);
    }
    if (!FlushFile(gOutput.folder)) {
        const int error = errno;
        return ReportWriteError(gOutput, error);
    }
    return kExitDone;
}

void DiscardOutputFile()
{
    if (gOutput.direct || gOutput.file == kNoFile) {
        return;
    }
    RemoveTemporary(&gOutput);
}
