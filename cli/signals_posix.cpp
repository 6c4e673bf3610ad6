#include "cli/signals_posix.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

int gTempFolder = -1;
char gTempToRemove[64];
const int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

void RemoveTempOnSignal(int signal)
{
    if (gTempFolder >= 0) {
        unlinkat(gTempFolder, gTempToRemove, 0);
    }
    raise(signal);  // SA_RESETHAND put the default action back: the process ends by this signal
}

}  // namespace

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
        sigemptyset(&action.sa_mask);
        sigaction(signal, &action, nullptr);
    }
}

void HoldSignals(bool hold)
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kCleanupSignals) {
        sigaddset(&set, signal);
    }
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
