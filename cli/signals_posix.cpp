#include "cli/signals_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

volatile sig_atomic_t gTempFolder = -1;
char gTempToRemove[64];
// Every signal whose default action ends the process and that others send to it.
const int kCleanupSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU};

void RemoveTempOnSignal(int signal)
{
    if (gTempFolder >= 0) {
        unlinkat(gTempFolder, gTempToRemove, 0);
    }
    raise(signal);  // SA_RESETHAND put the default action back: the process ends by this signal
}

sigset_t CleanupSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

}  // namespace

void IgnoreWriteSignals()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

void CatchSignals()
{
    for (int signal : kCleanupSignals) {
        struct sigaction action = {};
        sigaction(signal, nullptr, &action);
        if (action.sa_handler == SIG_IGN) {
            continue;  // started under nohup and the like: stay immune
        }
        action.sa_handler = RemoveTempOnSignal;
        action.sa_flags = SA_RESETHAND;
        action.sa_mask = CleanupSignalSet();  // one handler at a time
        sigaction(signal, &action, nullptr);
    }
}

void HoldSignals(bool hold)
{
    const sigset_t set = CleanupSignalSet();
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &set, nullptr);
}

void PublishTemporary(int folder, const char* name)
{
    std::snprintf(gTempToRemove, sizeof gTempToRemove, "%s", name);
    gTempFolder = folder;
}

void ForgetTemporary()
{
    gTempFolder = -1;
}
