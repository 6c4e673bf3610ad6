/*
 * Implements the platform file calls on POSIX descriptors. The standard streams are descriptors 0
 * and 1, reads and writes are retried when a signal interrupts them, and every failure leaves its
 * code in errno for LastSystemError.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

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

// tmpfile() makes the file without a name where the system can (glibc: O_TMPFILE), else removes
// its name at once; the descriptor outlives the stream that made it.
FileHandle OpenScratchFile()
{
    FILE* stream = tmpfile();
    if (stream == nullptr) {
        return kNoFile;
    }
    // fclose below closes the stream's own descriptor, so a close-on-exec duplicate keeps the
    // nameless file open; errno is saved across fclose so that a failed fcntl is what gets
    // reported.
    const int file = fcntl(fileno(stream), F_DUPFD_CLOEXEC, 0);
    const int error = errno;
    fclose(stream);
    errno = error;
    return file;
}

bool RewindFile(FileHandle file)
{
    return lseek(file, 0, SEEK_SET) == 0;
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
        // A write of zero bytes counts as failure, so the loop cannot spin without progress.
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
