#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "cli/messages.h"

std::string SystemErrorText(int code)
{
    return std::strerror(code);
}

// A failed write (a closed standard error, or one whose reader has gone) is given up quietly.
void WriteToStandardError(const std::string& text)
{
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = write(2, text.data() + done, text.size() - done);
        if (wrote <= 0 && errno != EINTR) {
            return;
        }
        done += wrote > 0 ? static_cast<size_t>(wrote) : 0;
    }
}
