// tessivar-cli: DW notation from the command line, for build scripts and anyone without a window.
#include <fcntl.h>

#include <cerrno>
#include <string>
#include <vector>

#include "cli/run.h"
#include "cli/signals_posix.h"

namespace {

// A closed standard stream would be taken by the next file opened. Each is held by a descriptor
// open the wrong way, so using it fails as a closed stream would, and no file lands on its number.
void ReserveStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    ReserveStandardStreams();
    IgnoreWriteSignals();
    return Run(std::vector<std::string>(argv, argv + argc));
}
