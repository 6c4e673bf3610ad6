/* Loaded into the converter with LD_PRELOAD: the file system then refuses unnamed files, as some
   do, so that the tests see the converter fall back to a named temporary file. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

typedef int (*OpenAt)(int, const char*, int, ...);

static int OpenRefusingUnnamed(const char* name, int folder, const char* path, int flags, va_list more)
{
    const mode_t mode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(more, mode_t) : 0;
    if ((flags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const OpenAt real = (OpenAt)dlsym(RTLD_NEXT, name);
    return real(folder, path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    const int file = OpenRefusingUnnamed("openat", folder, path, flags, more);
    va_end(more);
    return file;
}

int openat64(int folder, const char* path, int flags, ...)
{
    va_list more;
    va_start(more, flags);
    const int file = OpenRefusingUnnamed("openat64", folder, path, flags, more);
    va_end(more);
    return file;
}
