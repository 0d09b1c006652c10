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
                  program looks at it (ENOENT);
     stat         stat, lstat and fstatat of one (a link to one followed)
                  fail with EIO, in every process but a picture worker;
     fstat        fstat of an open one fails with EIO, the same;
     rewrite      one is rewritten with its own bytes while it is read, as a
                  copy over itself does: the program's first read of it cuts
                  it to half its bytes, and the program's second close of a
                  descriptor of it after that (the first being the one that
                  read) writes them all back; a worker that reads it between
                  sees the half;
     busy         removing the folder ZK_TEST_IO_FOLDER names fails with
                  EBUSY, as removing a mount point does;
     list-cut     the listing of the folder ZK_TEST_IO_FOLDER names ends with
                  EIO after ZK_TEST_IO_AFTER entries ("." and ".." not counted);
     list-refused opening that folder for its listing fails with EIO.
   Without the variable, or for any other file, every call is the system's. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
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

static int is(const char* m)
{
    return strcmp(mode(), m) == 0;
}

static int realFstatat(int dirfd, const char* path, struct stat* st, int flags);
static int realFstat(int fd, struct stat* st);
static void rewriteOnRead(int fd);

/* What an open of `path` does instead of opening: -1 with errno set, or 0
   to open it. */
static int openFails(int dirfd, const char* path)
{
    const char* m = mode();
    const int opening = strcmp(m, "open") == 0, removing = strcmp(m, "gone") == 0;
    if ((!opening && !removing) || !path || inWorker() || strncmp(path, "/proc/", 6) == 0)
        return 0;
    struct stat st;
    if (realFstatat(dirfd, path, &st, 0) != 0 || !marked(&st))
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
    if (realFstat(fd, &st) != 0 || !marked(&st))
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
    __typeof__(&close) close;
    __typeof__(&stat) stat;
    __typeof__(&lstat) lstat;
    __typeof__(&fstat) fstat;
    __typeof__(&fstatat) fstatat;
    __typeof__(&opendir) opendir;
    __typeof__(&readdir) readdir;
    __typeof__(&closedir) closedir;
    __typeof__(&rmdir) rmdir;
    __typeof__(&unlinkat) unlinkat;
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
    LOOKUP(close);
    LOOKUP(stat);
    LOOKUP(lstat);
    LOOKUP(fstat);
    LOOKUP(fstatat);
    LOOKUP(opendir);
    LOOKUP(readdir);
    LOOKUP(closedir);
    LOOKUP(rmdir);
    LOOKUP(unlinkat);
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
    rewriteOnRead(fd);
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
    rewriteOnRead(fd);
    if (readFails(fd))
        return -1;
    return NEXT(pread)(fd, to, n, at);
}

ssize_t pread64(int fd, void* to, size_t n, off64_t at)
{
    rewriteOnRead(fd);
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

static int realFstatat(int dirfd, const char* path, struct stat* st, int flags)
{
    return NEXT(fstatat)(dirfd, path, st, flags);
}

static int realFstat(int fd, struct stat* st)
{
    return NEXT(fstat)(fd, st);
}

/* stat: a look at a marked file fails (links followed as the call does). */
static int statFails(int dirfd, const char* path, int flags)
{
    if (!is("stat") || !path || inWorker() || strncmp(path, "/proc/", 6) == 0)
        return 0;
    struct stat st;
    if (realFstatat(dirfd, path, &st, flags) != 0 || !marked(&st))
        return 0;
    errno = EIO;
    return 1;
}

int stat(const char* path, struct stat* st)
{
    if (statFails(AT_FDCWD, path, 0))
        return -1;
    return NEXT(stat)(path, st);
}

int stat64(const char* path, struct stat64* st)
{
    return stat(path, (struct stat*)st);
}

int lstat(const char* path, struct stat* st)
{
    if (statFails(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW))
        return -1;
    return NEXT(lstat)(path, st);
}

int lstat64(const char* path, struct stat64* st)
{
    return lstat(path, (struct stat*)st);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags)
{
    if (!(flags & AT_EMPTY_PATH) && statFails(dirfd, path, flags & AT_SYMLINK_NOFOLLOW))
        return -1;
    return NEXT(fstatat)(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags)
{
    return fstatat(dirfd, path, (struct stat*)st, flags);
}

int fstat(int fd, struct stat* st)
{
    if (is("fstat") && !inWorker()) {
        struct stat real;
        if (realFstat(fd, &real) == 0 && marked(&real)) {
            errno = EIO;
            return -1;
        }
    }
    return NEXT(fstat)(fd, st);
}

int fstat64(int fd, struct stat64* st)
{
    return fstat(fd, (struct stat*)st);
}

/* rewrite: the files being rewritten, by device and inode. */
static pthread_mutex_t rewriting = PTHREAD_MUTEX_INITIALIZER;
static struct {
    dev_t device;
    ino_t inode;
    char* bytes;   /* the whole file, while it is cut */
    size_t size;
    int readerClosed;
} rewrites[64];

static int rewriteOf(const struct stat* st)
{
    for (int i = 0; i < 64; ++i)
        if (rewrites[i].bytes && rewrites[i].device == st->st_dev && rewrites[i].inode == st->st_ino)
            return i;
    return -1;
}

/* Writes `n` bytes to the file open as `fd` (reopened for writing),
   from its start, cut to them. */
static void writeBack(int fd, const char* bytes, size_t n)
{
    char path[64];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int out = NEXT(open)(path, O_WRONLY | O_TRUNC | O_CLOEXEC, 0);
    if (out < 0)
        return;
    for (size_t at = 0; at < n;) {
        const ssize_t put = write(out, bytes + at, n - at);
        if (put <= 0)
            break;
        at += (size_t)put;
    }
    NEXT(close)(out);
}

static void rewriteOnRead(int fd)
{
    if (!is("rewrite") || inWorker())
        return;
    struct stat st;
    if (realFstat(fd, &st) != 0 || !marked(&st) || st.st_size < 2)
        return;
    pthread_mutex_lock(&rewriting);
    if (rewriteOf(&st) < 0) {
        for (int i = 0; i < 64; ++i) {
            if (rewrites[i].bytes)
                continue;
            char* bytes = malloc((size_t)st.st_size);
            if (bytes && NEXT(pread)(fd, bytes, (size_t)st.st_size, 0) == st.st_size) {
                rewrites[i].device = st.st_dev;
                rewrites[i].inode = st.st_ino;
                rewrites[i].bytes = bytes;
                rewrites[i].size = (size_t)st.st_size;
                rewrites[i].readerClosed = 0;
                writeBack(fd, bytes, (size_t)st.st_size / 2);
            } else {
                free(bytes);
            }
            break;
        }
    }
    pthread_mutex_unlock(&rewriting);
}

static void rewriteOnClose(int fd)
{
    if (!is("rewrite") || inWorker())
        return;
    struct stat st;
    if (realFstat(fd, &st) != 0 || !marked(&st))
        return;
    pthread_mutex_lock(&rewriting);
    const int i = rewriteOf(&st);
    if (i >= 0) {
        if (!rewrites[i].readerClosed) {
            rewrites[i].readerClosed = 1;
        } else {
            writeBack(fd, rewrites[i].bytes, rewrites[i].size);
            free(rewrites[i].bytes);
            rewrites[i].bytes = NULL;
        }
    }
    pthread_mutex_unlock(&rewriting);
}

int close(int fd)
{
    rewriteOnClose(fd);
    return NEXT(close)(fd);
}

/* busy: the folder cannot be removed. */
static int removalBusy(int dirfd, const char* path)
{
    const char* folder = getenv("ZK_TEST_IO_FOLDER");
    if (!is("busy") || !path || !folder)
        return 0;
    struct stat a, b;
    if (realFstatat(AT_FDCWD, folder, &a, 0) != 0 || realFstatat(dirfd, path, &b, AT_SYMLINK_NOFOLLOW) != 0
        || a.st_dev != b.st_dev || a.st_ino != b.st_ino)
        return 0;
    errno = EBUSY;
    return 1;
}

int rmdir(const char* path)
{
    if (removalBusy(AT_FDCWD, path))
        return -1;
    return NEXT(rmdir)(path);
}

int unlinkat(int dirfd, const char* path, int flags)
{
    if ((flags & AT_REMOVEDIR) && removalBusy(dirfd, path))
        return -1;
    return NEXT(unlinkat)(dirfd, path, flags);
}

/* list-cut, list-refused: the listings of one folder. */
static pthread_mutex_t listing = PTHREAD_MUTEX_INITIALIZER;
static struct {
    DIR* dir;
    long listed;
} listings[16];

static int namesTheFolder(const char* path)
{
    const char* folder = getenv("ZK_TEST_IO_FOLDER");
    struct stat a, b;
    return folder && path && realFstatat(AT_FDCWD, folder, &a, 0) == 0 && realFstatat(AT_FDCWD, path, &b, 0) == 0
           && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

DIR* opendir(const char* path)
{
    const int cut = is("list-cut"), refused = is("list-refused");
    if ((cut || refused) && !inWorker() && namesTheFolder(path)) {
        if (refused) {
            errno = EIO;
            return NULL;
        }
        DIR* dir = NEXT(opendir)(path);
        if (dir) {
            pthread_mutex_lock(&listing);
            for (int i = 0; i < 16; ++i) {
                if (!listings[i].dir) {
                    listings[i].dir = dir;
                    listings[i].listed = 0;
                    break;
                }
            }
            pthread_mutex_unlock(&listing);
        }
        return dir;
    }
    return NEXT(opendir)(path);
}

struct dirent* readdir(DIR* dir)
{
    int cut = 0;
    pthread_mutex_lock(&listing);
    for (int i = 0; i < 16; ++i) {
        if (listings[i].dir == dir) {
            const char* after = getenv("ZK_TEST_IO_AFTER");
            cut = listings[i].listed >= (after ? atol(after) : 0);
            break;
        }
    }
    pthread_mutex_unlock(&listing);
    if (cut) {
        errno = EIO;
        return NULL;
    }
    struct dirent* entry = NEXT(readdir)(dir);
    if (entry && !(entry->d_name[0] == '.' && (entry->d_name[1] == 0 || (entry->d_name[1] == '.' && entry->d_name[2] == 0)))) {
        pthread_mutex_lock(&listing);
        for (int i = 0; i < 16; ++i)
            if (listings[i].dir == dir)
                ++listings[i].listed;
        pthread_mutex_unlock(&listing);
    }
    return entry;
}

struct dirent64* readdir64(DIR* dir)
{
    return (struct dirent64*)readdir(dir);
}

int closedir(DIR* dir)
{
    pthread_mutex_lock(&listing);
    for (int i = 0; i < 16; ++i)
        if (listings[i].dir == dir)
            listings[i].dir = NULL;
    pthread_mutex_unlock(&listing);
    return NEXT(closedir)(dir);
}
