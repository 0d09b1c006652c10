/* Preloaded into a test and the picture workers it starts (LD_PRELOAD): the
   files a test marks with the sticky bit (chmod +t on a regular file) fail as
   a failing disk or a share gone away makes them fail, by the mode that
   ZK_TEST_IO_ERRORS names when the call is made:
     open         opening one fails with EIO (in every process but a picture
                  worker, which opens no file by its name);
     read         every read of one fails with EIO, in every process;
     worker-read  the same in the picture worker only (the program reads a
                  file's first bytes, the worker fails on the rest);
     gone         opening one removes it first, as a file removed while the
                  program looks at it (ENOENT).
   Without the variable, or for any other file, every call is the system's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

extern char* program_invocation_short_name;

/* Tests look this up to tell whether the shim is loaded. */
int zk_io_errors_loaded(void)
{
    return 1;
}

static const char* mode(void)
{
    const char* m = getenv("ZK_TEST_IO_ERRORS");
    return m ? m : "";
}

static int inWorker(void)
{
    return strcmp(program_invocation_short_name, "ZomeleKaltoPictures") == 0;
}

static int marked(const struct stat* st)
{
    return S_ISREG(st->st_mode) && (st->st_mode & S_ISVTX);
}

/* What an open of `path` does instead of opening: -1 with errno set, or 0
   to open it. */
static int openFails(int dirfd, const char* path)
{
    const char* m = mode();
    const int opening = strcmp(m, "open") == 0, removing = strcmp(m, "gone") == 0;
    if ((!opening && !removing) || !path || inWorker() || strncmp(path, "/proc/", 6) == 0)
        return 0;
    struct stat st;
    if (fstatat(dirfd, path, &st, 0) != 0 || !marked(&st))
        return 0;
    if (removing) {
        unlinkat(dirfd, path, 0);
        errno = ENOENT;
    } else {
        errno = EIO;
    }
    return -1;
}

static int readFails(int fd)
{
    const char* m = mode();
    const int all = strcmp(m, "read") == 0, worker = strcmp(m, "worker-read") == 0;
    if (!all && !(worker && inWorker()))
        return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !marked(&st))
        return 0;
    errno = EIO;
    return 1;
}

/* The system's calls, looked up once when the shim is loaded (a confined
   worker is better not asked to look anything up later). */
static struct {
    __typeof__(&open) open;
    __typeof__(&open64) open64;
    __typeof__(&openat) openat;
    __typeof__(&openat64) openat64;
    __typeof__(&read) read;
    __typeof__(&pread) pread;
    __typeof__(&pread64) pread64;
    __typeof__(&readv) readv;
    __typeof__(&preadv) preadv;
    __typeof__(&preadv64) preadv64;
} next;

#define LOOKUP(name) next.name = (__typeof__(&name))dlsym(RTLD_NEXT, #name)

__attribute__((constructor)) static void lookUp(void)
{
    LOOKUP(open);
    LOOKUP(open64);
    LOOKUP(openat);
    LOOKUP(openat64);
    LOOKUP(read);
    LOOKUP(pread);
    LOOKUP(pread64);
    LOOKUP(readv);
    LOOKUP(preadv);
    LOOKUP(preadv64);
}

#define NEXT(name) (next.name ? next.name : (lookUp(), next.name))

static mode_t modeOf(int flags, va_list ap)
{
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t m = modeOf(flags, ap);
    va_end(ap);
    if (openFails(AT_FDCWD, path))
        return -1;
    return NEXT(open)(path, flags, m);
}

int open64(const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t m = modeOf(flags, ap);
    va_end(ap);
    if (openFails(AT_FDCWD, path))
        return -1;
    return NEXT(open64)(path, flags, m);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t m = modeOf(flags, ap);
    va_end(ap);
    if (openFails(dirfd, path))
        return -1;
    return NEXT(openat)(dirfd, path, flags, m);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list ap;
    va_start(ap, flags);
    const mode_t m = modeOf(flags, ap);
    va_end(ap);
    if (openFails(dirfd, path))
        return -1;
    return NEXT(openat64)(dirfd, path, flags, m);
}

int __open_2(const char* path, int flags)
{
    if (openFails(AT_FDCWD, path))
        return -1;
    return NEXT(open)(path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    if (openFails(AT_FDCWD, path))
        return -1;
    return NEXT(open64)(path, flags, 0);
}

ssize_t read(int fd, void* to, size_t n)
{
    if (readFails(fd))
        return -1;
    return NEXT(read)(fd, to, n);
}

ssize_t __read_chk(int fd, void* to, size_t n, size_t room)
{
    (void)room;
    return read(fd, to, n);
}

ssize_t pread(int fd, void* to, size_t n, off_t at)
{
    if (readFails(fd))
        return -1;
    return NEXT(pread)(fd, to, n, at);
}

ssize_t pread64(int fd, void* to, size_t n, off64_t at)
{
    if (readFails(fd))
        return -1;
    return NEXT(pread64)(fd, to, n, at);
}

ssize_t __pread_chk(int fd, void* to, size_t n, off_t at, size_t room)
{
    (void)room;
    return pread(fd, to, n, at);
}

ssize_t __pread64_chk(int fd, void* to, size_t n, off64_t at, size_t room)
{
    (void)room;
    return pread64(fd, to, n, at);
}

ssize_t readv(int fd, const struct iovec* v, int count)
{
    if (readFails(fd))
        return -1;
    return NEXT(readv)(fd, v, count);
}

ssize_t preadv(int fd, const struct iovec* v, int count, off_t at)
{
    if (readFails(fd))
        return -1;
    return NEXT(preadv)(fd, v, count, at);
}

ssize_t preadv64(int fd, const struct iovec* v, int count, off64_t at)
{
    if (readFails(fd))
        return -1;
    return NEXT(preadv64)(fd, v, count, at);
}
