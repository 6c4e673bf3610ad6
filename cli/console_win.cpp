/*
 * An interrupt handler deletes the published temporary file and ends the process. The critical
 * section makes it wait while the main thread holds interrupts, so it never sees the name and the
 * file half-changed.
 */
#include "cli/console_win.h"

#include <windows.h>

#include <cwchar>

namespace {

CRITICAL_SECTION gTempLock;
wchar_t gTempToRemove[32768];
bool gTempSet = false;

BOOL WINAPI RemoveTempOnInterrupt(DWORD)
{
    EnterCriticalSection(&gTempLock);  // never left: the process ends here
    if (gTempSet) {
        DeleteFileW(gTempToRemove);
    }
    // The lock stays taken, so the main thread never resumes after this.
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void CatchConsoleInterrupts()
{
    InitializeCriticalSection(&gTempLock);
    SetConsoleCtrlHandler(RemoveTempOnInterrupt, TRUE);
}

void HoldInterrupts(bool hold)
{
    if (hold) {
        EnterCriticalSection(&gTempLock);
    } else {
        LeaveCriticalSection(&gTempLock);
    }
}

void PublishTemporary(const std::wstring& path)
{
    wcscpy(gTempToRemove, path.c_str());
    gTempSet = true;
}

void ForgetTemporary()
{
    gTempSet = false;
}
