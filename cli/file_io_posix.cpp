#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "cli/file_io.h"

const FileHandle kNoFile = -1;

FileHandle StandardInput()
{
    return 0;
}

FileHandle StandardOutput()
{
    return 1;
}

FileHandle OpenForReading(const std::string& path)
{
    return open(path.c_str(), O_RDONLY | O_CLOEXEC);
}

int LastSystemError()
{
    return errno;
}

bool ReadSome(FileHandle file, char* data, size_t length, size_t* got)
{
    ssize_t read_ = -1;
    do {
        read_ = read(file, data, length);
    } while (read_ < 0 && errno == EINTR);
    *got = read_ > 0 ? static_cast<size_t>(read_) : 0;
    return read_ >= 0;
}

bool WriteAll(FileHandle file, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t wrote = write(file, data, length);
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote <= 0) {
            return false;
        }
        data += wrote;
        length -= static_cast<size_t>(wrote);
    }
    return true;
}

bool ResizeFile(FileHandle file, uint64_t size)
{
    return ftruncate(file, static_cast<off_t>(size)) == 0;
}

bool FlushFile(FileHandle file)
{
    return fsync(file) == 0 || errno == EINVAL || errno == ENOTSUP;
}

void CloseFile(FileHandle file)
{
    close(file);
}
