// OUT on Windows. What OUT is and how it is written (a device or pipe in place; a file through a
// temporary file beside it, put in place once whole; links followed; a folder, a read-only file
// and a link to nothing refused) is decided by the routine that File > Save uses too.
#include <windows.h>

#include "cli/console_win.h"
#include "cli/exit_status.h"
#include "cli/file_io.h"
#include "cli/messages.h"
#include "cli/output_file.h"
#include "cli/utf16_win.h"
#include "platform/safe_replace_win.h"

namespace {

SafeWrite gWrite;
std::string gName;  // OUT as the user gave it

int ReportWriteError(int error)
{
    return ReportSystemError("cannot write " + gName, error);
}

}  // namespace

// The temporary file is made and its name published with interrupts held, so an interrupt never
// finds a file it does not know of.
int OpenOutputFile(const std::string& name, bool* direct)
{
    gName = name;
    HoldInterrupts(true);
    const DWORD error = BeginSafeWrite(Widen(name), &gWrite);
    if (error == 0 && !gWrite.tempPath.empty()) {
        PublishTemporary(gWrite.tempPath);
    }
    HoldInterrupts(false);
    *direct = gWrite.kind == SafeWriteKind::Device;
    return error == 0 ? kExitDone : ReportWriteError(static_cast<int>(error));
}

int WriteOutputFile(const char* data, size_t length)
{
    if (!WriteAll(gWrite.file, data, length)) {
        const int error = LastSystemError();
        return ReportWriteError(error);
    }
    return kExitDone;
}

// An interrupt waits until OUT is replaced or written over in place, and then removes no file:
// while OUT is written over, the temporary file is the one complete copy of the result. Should
// that fail part of the way, it stays, and the message names it.
int FinishOutputFile()
{
    HoldInterrupts(true);
    ForgetTemporary();
    const DWORD error = FinishSafeWrite(&gWrite);
    HoldInterrupts(false);
    if (error == 0) {
        return kExitDone;
    }
    if (!gWrite.keptPath.empty()) {
        const std::wstring kept = ShownPathOf(gWrite.keptPath);
        return Report(kExitTrouble, "cannot write " + gName + ": " + SystemErrorText(static_cast<int>(error)) +
                                        "; the whole result is kept in " + Narrow(kept.data(), kept.size()));
    }
    return ReportWriteError(static_cast<int>(error));
}

void DiscardOutputFile()
{
    HoldInterrupts(true);
    AbandonSafeWrite(&gWrite);
    ForgetTemporary();
    HoldInterrupts(false);
}
