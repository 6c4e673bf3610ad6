#include "cli/console_win.h"

#include <windows.h>

#include <cwchar>

namespace {

wchar_t gTempToRemove[32768];
volatile LONG gTempSet = 0;

BOOL WINAPI RemoveTempOnInterrupt(DWORD)
{
    if (gTempSet) {
        DeleteFileW(gTempToRemove);
    }
    ExitProcess(STATUS_CONTROL_C_EXIT);
}

}  // namespace

void CatchConsoleInterrupts()
{
    SetConsoleCtrlHandler(RemoveTempOnInterrupt, TRUE);
}

void HoldInterrupts(bool hold)
{
    SetConsoleCtrlHandler(nullptr, hold ? TRUE : FALSE);
}

void SetTemporaryToRemove(const std::wstring& path)
{
    wcscpy(gTempToRemove, path.c_str());
}

void ArmTemporaryRemoval()
{
    InterlockedExchange(&gTempSet, 1);
}

void ForgetTemporary()
{
    InterlockedExchange(&gTempSet, 0);
}
