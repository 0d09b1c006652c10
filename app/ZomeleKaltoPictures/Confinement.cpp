// The confinement of the picture worker (see imaging/WorkerSandbox.h).
//
// Two parts:
//  - The file functions of the C library, defined here in the program itself
//    (a program's own definitions come before the shared libraries', so the
//    decoders' libraries call these): the name of the request's file,
//    "/proc/self/fd/N", is answered from the descriptor the worker was handed,
//    each opening with a reading position of its own (reads are preads at
//    that position), so two readers of one file do not move each other;
//    once confined, every other name is refused (EACCES).
//  - The system-call filter: only what decoding and the exchange with the
//    program need. Opening by name fails (EACCES); running a program, making
//    a socket, a new process, debugging another process, mounting and the
//    like end the worker at once; anything else not allowed fails (EPERM):
//    among them every fcntl but those that read or set a descriptor's flags
//    (never O_ASYNC: no signal sent on the worker's behalf to a process it
//    names), duplicate it or seal a memory file, and any mapping or
//    protection that makes memory executable.
//    The facts of a file (stat, statx) only with AT_EMPTY_PATH, as fstat asks
//    them of a descriptor; the filter cannot read a name, so a call that
//    gives one besides that flag would find a file by it:
//  - Namespaces of the worker's own, where the system lets a program make
//    them: a user namespace, no network, no shared IPC, and a mount namespace
//    whose root, once decoding is loaded, is an empty read-only file system,
//    so that no name finds anything. Where the system refuses them the filter
//    confines the worker alone (the program tells so once, see
//    imaging/PictureWorkers.cpp).

// The definitions below are the C library's own names, not the 64-bit
// renamings or the checked inline versions of them.
#undef _FILE_OFFSET_BITS
#undef _FORTIFY_SOURCE

#include "Confinement.h"

#include "imaging/WorkerSandbox.h"

#include <QtGlobal>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/sched.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_confined{false};
// Whether the worker runs in namespaces of its own (made at its start).
bool g_namespaces = false;
// The descriptor of the request served now, -1 when none.
std::atomic<int> g_served{-1};

// The openings of the request's file: a reading position each.
constexpr int kMostHandles = 1024;
struct Handle {
    std::atomic<bool> open{false};
    std::atomic<off_t> position{0};
};
Handle g_handles[kMostHandles];
// Past the highest descriptor an opening ever had.
std::atomic<int> g_handlesEnd{0};

bool isHandle(int fd)
{
    return fd >= 0 && fd < kMostHandles && g_handles[fd].open.load(std::memory_order_acquire);
}

template <class F> F next(const char* name)
{
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

int realClose(int fd)
{
    static const auto f = next<int (*)(int)>("close");
    return f ? f(fd) : int(::syscall(SYS_close, fd));
}

ssize_t realRead(int fd, void* to, size_t n)
{
    static const auto f = next<ssize_t (*)(int, void*, size_t)>("read");
    return f ? f(fd, to, n) : ssize_t(::syscall(SYS_read, fd, to, n));
}

off_t realLseek(int fd, off_t offset, int whence)
{
    static const auto f = next<off_t (*)(int, off_t, int)>("lseek");
    return f ? f(fd, offset, whence) : off_t(::syscall(SYS_lseek, fd, offset, whence));
}

int realOpenat(int dirfd, const char* path, int flags, mode_t mode)
{
    static const auto f = next<int (*)(int, const char*, int, ...)>("openat");
    return f ? f(dirfd, path, flags, mode) : int(::syscall(SYS_openat, dirfd, path, flags, mode));
}

// The request's descriptor when `path` names it, else -1.
int servedBy(const char* path)
{
    const int served = g_served.load(std::memory_order_acquire);
    if (served < 0 || !path)
        return -1;
    static const char prefix[] = "/proc/self/fd/";
    if (std::strncmp(path, prefix, sizeof prefix - 1) != 0)
        return -1;
    const char* digits = path + sizeof prefix - 1;
    if (*digits < '0' || *digits > '9')
        return -1;
    char* end = nullptr;
    const long n = std::strtol(digits, &end, 10);
    return *end == '\0' && n == served ? served : -1;
}

bool refused()
{
    if (!g_confined.load(std::memory_order_acquire))
        return false;
    errno = EACCES;
    return true;
}

// A new opening of the request's file, read from its start.
int openServed(int served, int flags)
{
    if ((flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_TMPFILE)) != 0) {
        errno = EACCES;
        return -1;
    }
    const int fd = ::fcntl(served, (flags & O_CLOEXEC) ? F_DUPFD_CLOEXEC : F_DUPFD, 3);
    if (fd < 0)
        return -1;
    if (fd >= kMostHandles) {
        realClose(fd);
        errno = EMFILE;
        return -1;
    }
    g_handles[fd].position.store(0);
    g_handles[fd].open.store(true, std::memory_order_release);
    int end = g_handlesEnd.load();
    while (end < fd + 1 && !g_handlesEnd.compare_exchange_weak(end, fd + 1)) {
    }
    return fd;
}

int openAt(int dirfd, const char* path, int flags, mode_t mode)
{
    const int served = servedBy(path);
    if (served >= 0)
        return openServed(served, flags);
    if (refused())
        return -1;
    return realOpenat(dirfd, path, flags, mode);
}

mode_t modeOf(int flags, va_list args)
{
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(args, int)) : 0;
}

// ---- A stream on the request's file, at a position of its own -----------

struct Stream {
    int fd;
    off64_t position;
};

ssize_t streamRead(void* cookie, char* to, size_t n)
{
    auto* s = static_cast<Stream*>(cookie);
    for (;;) {
        const ssize_t got = ::pread(s->fd, to, n, s->position);
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            s->position += got;
        return got;
    }
}

int streamSeek(void* cookie, off64_t* offset, int whence)
{
    auto* s = static_cast<Stream*>(cookie);
    off64_t base = 0;
    if (whence == SEEK_CUR) {
        base = s->position;
    } else if (whence == SEEK_END) {
        struct stat st;
        if (::fstat(s->fd, &st) != 0)
            return -1;
        base = st.st_size;
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if (base + *offset < 0) {
        errno = EINVAL;
        return -1;
    }
    s->position = base + *offset;
    *offset = s->position;
    return 0;
}

int streamClose(void* cookie)
{
    auto* s = static_cast<Stream*>(cookie);
    realClose(s->fd);
    delete s;
    return 0;
}

FILE* openStream(const char* path, const char* mode, FILE* (*real)(const char*, const char*))
{
    const int served = servedBy(path);
    if (served >= 0) {
        if (!mode || mode[0] != 'r' || std::strchr(mode, '+')) {
            errno = EACCES;
            return nullptr;
        }
        const int fd = ::fcntl(served, F_DUPFD_CLOEXEC, 3);
        if (fd < 0)
            return nullptr;
        auto* s = new Stream{fd, 0};
        FILE* f = ::fopencookie(s, "r", cookie_io_functions_t{streamRead, nullptr, streamSeek, streamClose});
        if (!f) {
            realClose(fd);
            delete s;
        }
        return f;
    }
    if (refused())
        return nullptr;
    if (!real) {
        errno = ENOSYS;
        return nullptr;
    }
    return real(path, mode);
}

// ---- Facts about a name --------------------------------------------------

int statAt(int dirfd, const char* path, struct stat* st, int flags)
{
    const int served = servedBy(path);
    if (served >= 0)
        return ::fstat(served, st);
    if (refused())
        return -1;
    static const auto f = next<int (*)(int, const char*, struct stat*, int)>("fstatat");
    if (!f) {
        errno = ENOSYS;
        return -1;
    }
    return f(dirfd, path, st, flags);
}

int accessOf(const char* path, int how, int (*real)(const char*, int))
{
    if (servedBy(path) >= 0) {
        if (how & (W_OK | X_OK)) {
            errno = EACCES;
            return -1;
        }
        return 0;
    }
    if (refused())
        return -1;
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(path, how);
}

// ---- The filter ------------------------------------------------------------

bool installFilter()
{
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0)
        return false;
    // Whatever is not named below fails without effect.
    scmp_filter_ctx ctx = ::seccomp_init(SCMP_ACT_ERRNO(EPERM));
    if (!ctx)
        return false;
    bool ok = true;
    auto rule = [&](uint32_t action, int call, unsigned count = 0, scmp_arg_cmp a = {}, scmp_arg_cmp b = {}) {
        if (call == __NR_SCMP_ERROR)
            return;   // not a call of this machine
        int r = 0;
        if (count == 0)
            r = ::seccomp_rule_add(ctx, action, call, 0);
        else if (count == 1)
            r = ::seccomp_rule_add(ctx, action, call, 1, a);
        else
            r = ::seccomp_rule_add(ctx, action, call, 2, a, b);
        if (r != 0 && r != -EDOM)
            ok = false;
    };
    const uint32_t allow = SCMP_ACT_ALLOW;
    const uint32_t kill = SCMP_ACT_KILL_PROCESS;

    // Reading, writing and mapping what is open; memory.
    for (int call : {SCMP_SYS(read), SCMP_SYS(readv), SCMP_SYS(pread64), SCMP_SYS(preadv), SCMP_SYS(preadv2),
                     SCMP_SYS(write), SCMP_SYS(writev), SCMP_SYS(pwrite64), SCMP_SYS(pwritev), SCMP_SYS(pwritev2),
                     SCMP_SYS(lseek), SCMP_SYS(close), SCMP_SYS(close_range), SCMP_SYS(dup), SCMP_SYS(dup2),
                     SCMP_SYS(dup3), SCMP_SYS(fstat), SCMP_SYS(fadvise64), SCMP_SYS(ftruncate),
                     SCMP_SYS(fallocate), SCMP_SYS(memfd_create), SCMP_SYS(munmap), SCMP_SYS(mremap),
                     SCMP_SYS(madvise), SCMP_SYS(mincore), SCMP_SYS(msync), SCMP_SYS(brk), SCMP_SYS(membarrier)})
        rule(allow, call);
    // A descriptor's flags, copies of it and the seals of an answer's memory
    // file; no owner, no signal, no lease, no notice, no lock: nothing that
    // makes the system act on another process.
    for (int command : {F_GETFL, F_GETFD, F_SETFD, F_DUPFD, F_DUPFD_CLOEXEC, F_GET_SEALS, F_ADD_SEALS})
        rule(allow, SCMP_SYS(fcntl), 1, SCMP_A1(SCMP_CMP_EQ, scmp_datum_t(command)));
    rule(allow, SCMP_SYS(fcntl), 2, SCMP_A1(SCMP_CMP_EQ, F_SETFL), SCMP_A2(SCMP_CMP_MASKED_EQ, O_ASYNC, 0));
    // Memory, never new executable memory: the code the worker runs is what
    // it loaded before it was confined.
    rule(allow, SCMP_SYS(mmap), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    rule(allow, SCMP_SYS(mprotect), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, PROT_EXEC, 0));
    // Facts of what is open only (fstat is fstatat with an empty name).
    rule(allow, SCMP_SYS(newfstatat), 1, SCMP_A3(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    rule(allow, SCMP_SYS(statx), 1, SCMP_A2(SCMP_CMP_MASKED_EQ, AT_EMPTY_PATH, AT_EMPTY_PATH));
    // The exchange with the program over the socket it handed over.
    for (int call : {SCMP_SYS(sendmsg), SCMP_SYS(recvmsg), SCMP_SYS(sendto), SCMP_SYS(recvfrom), SCMP_SYS(poll),
                     SCMP_SYS(ppoll), SCMP_SYS(select), SCMP_SYS(pselect6), SCMP_SYS(epoll_create1),
                     SCMP_SYS(epoll_ctl), SCMP_SYS(epoll_wait), SCMP_SYS(epoll_pwait), SCMP_SYS(eventfd2),
                     SCMP_SYS(pipe2)})
        rule(allow, call);
    // Threads of the decoders: a thread, never a process. clone3 hides its
    // flags from the filter: the C library then falls back to clone.
    rule(allow, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, CLONE_THREAD));
    rule(kill, SCMP_SYS(clone), 1, SCMP_A0(SCMP_CMP_MASKED_EQ, CLONE_THREAD, 0));
    rule(SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3));
    for (int call : {SCMP_SYS(futex), SCMP_SYS(futex_waitv), SCMP_SYS(set_robust_list), SCMP_SYS(get_robust_list),
                     SCMP_SYS(rseq), SCMP_SYS(set_tid_address), SCMP_SYS(sched_yield), SCMP_SYS(sched_getaffinity),
                     SCMP_SYS(sched_getparam), SCMP_SYS(sched_getscheduler), SCMP_SYS(sched_get_priority_max),
                     SCMP_SYS(sched_get_priority_min), SCMP_SYS(exit), SCMP_SYS(exit_group),
                     SCMP_SYS(restart_syscall)})
        rule(allow, call);
    // Signals: handlers, masks, and the process's own (abort, the CPU limit).
    for (int call : {SCMP_SYS(rt_sigaction), SCMP_SYS(rt_sigprocmask), SCMP_SYS(rt_sigreturn), SCMP_SYS(sigaltstack),
                     SCMP_SYS(rt_sigtimedwait), SCMP_SYS(rt_sigsuspend), SCMP_SYS(pause)})
        rule(allow, call);
    const pid_t self = ::getpid();
    rule(allow, SCMP_SYS(tgkill), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(self)));
    rule(allow, SCMP_SYS(kill), 1, SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(self)));
    // Time, identity, limits of this process, thread names, randomness.
    for (int call : {SCMP_SYS(clock_gettime), SCMP_SYS(clock_getres), SCMP_SYS(clock_nanosleep), SCMP_SYS(nanosleep),
                     SCMP_SYS(gettimeofday), SCMP_SYS(time), SCMP_SYS(getpid), SCMP_SYS(gettid), SCMP_SYS(getppid),
                     SCMP_SYS(getuid), SCMP_SYS(geteuid), SCMP_SYS(getgid), SCMP_SYS(getegid), SCMP_SYS(getresuid),
                     SCMP_SYS(getresgid), SCMP_SYS(getrusage), SCMP_SYS(getrlimit), SCMP_SYS(getrandom),
                     SCMP_SYS(uname), SCMP_SYS(sysinfo), SCMP_SYS(getcpu)})
        rule(allow, call);
    rule(allow, SCMP_SYS(prlimit64), 1, SCMP_A0(SCMP_CMP_EQ, 0));
    rule(allow, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_SET_NAME));
    rule(allow, SCMP_SYS(prctl), 1, SCMP_A0(SCMP_CMP_EQ, PR_GET_NAME));

    // Opening by name: refused, the libraries see a file they may not read.
    for (int call : {SCMP_SYS(open), SCMP_SYS(openat), SCMP_SYS(openat2), SCMP_SYS(creat)})
        rule(SCMP_ACT_ERRNO(EACCES), call);
    // What no picture may make the worker do: it ends at once.
    for (int call : {SCMP_SYS(execve), SCMP_SYS(execveat), SCMP_SYS(fork), SCMP_SYS(vfork), SCMP_SYS(socket),
                     SCMP_SYS(socketpair), SCMP_SYS(connect), SCMP_SYS(bind), SCMP_SYS(listen), SCMP_SYS(accept),
                     SCMP_SYS(accept4), SCMP_SYS(ptrace), SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
                     SCMP_SYS(process_madvise), SCMP_SYS(pidfd_open), SCMP_SYS(pidfd_getfd),
                     SCMP_SYS(pidfd_send_signal), SCMP_SYS(mount), SCMP_SYS(umount2), SCMP_SYS(chroot),
                     SCMP_SYS(pivot_root), SCMP_SYS(setns), SCMP_SYS(unshare), SCMP_SYS(open_tree),
                     SCMP_SYS(move_mount), SCMP_SYS(fsopen), SCMP_SYS(fsconfig), SCMP_SYS(fsmount), SCMP_SYS(fspick),
                     SCMP_SYS(mount_setattr), SCMP_SYS(open_by_handle_at), SCMP_SYS(name_to_handle_at),
                     SCMP_SYS(init_module), SCMP_SYS(finit_module), SCMP_SYS(delete_module), SCMP_SYS(kexec_load),
                     SCMP_SYS(kexec_file_load), SCMP_SYS(bpf), SCMP_SYS(perf_event_open), SCMP_SYS(userfaultfd),
                     SCMP_SYS(keyctl), SCMP_SYS(add_key), SCMP_SYS(request_key), SCMP_SYS(io_uring_setup),
                     SCMP_SYS(io_uring_enter), SCMP_SYS(io_uring_register), SCMP_SYS(personality),
                     SCMP_SYS(iopl), SCMP_SYS(ioperm), SCMP_SYS(reboot), SCMP_SYS(swapon), SCMP_SYS(swapoff),
                     SCMP_SYS(acct), SCMP_SYS(quotactl), SCMP_SYS(fanotify_init), SCMP_SYS(seccomp)})
        rule(kill, call);

    // Every thread the worker has by now, under the same filter.
    if (ok && ::seccomp_attr_set(ctx, SCMP_FLTATR_CTL_TSYNC, 1) != 0)
        ok = false;
    // The calls looked up in a tree, not one after the other: every call of
    // every picture passes the filter.
    (void)::seccomp_attr_set(ctx, SCMP_FLTATR_CTL_OPTIMIZE, 2);
    if (ok && ::seccomp_load(ctx) != 0)
        ok = false;
    ::seccomp_release(ctx);
    return ok;
}

// Writes `text` to the file `path` (before the confinement only).
bool writeFile(const char* path, const char* text)
{
    const int fd = int(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CLOEXEC));
    if (fd < 0)
        return false;
    const size_t n = std::strlen(text);
    const bool written = ::write(fd, text, n) == ssize_t(n);
    realClose(fd);
    return written;
}

bool (*g_refuseNamespaces)() = nullptr;

// Namespaces of the worker's own: a user namespace (the same user and group
// inside), a mount namespace, no network, no shared IPC. Made while the
// worker still has one thread, as the system asks. False when the system
// refuses them (or the refusal set says it does).
bool enterNamespaces()
{
    if (g_refuseNamespaces && g_refuseNamespaces())
        return false;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC) != 0)
        return false;
    char map[64];
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(uid), unsigned(uid));
    if (!writeFile("/proc/self/uid_map", map))
        return false;
    if (!writeFile("/proc/self/setgroups", "deny"))
        return false;
    std::snprintf(map, sizeof map, "%u %u 1\n", unsigned(gid), unsigned(gid));
    return writeFile("/proc/self/gid_map", map);
}

// The worker's root becomes an empty read-only file system of its own
// mount namespace, the old root let go; then the worker gives up the
// rights its user namespace gave it.
bool enterEmptyRoot()
{
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // Mounted over a folder every system has (only this namespace sees it).
    static const char base[] = "/tmp";
    if (::mount("zk-empty", base, "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=4k,mode=0555") != 0)
        return false;
    // The old root is stacked on the new one, then taken away.
    if (::chdir(base) != 0 || ::syscall(SYS_pivot_root, ".", ".") != 0 || ::umount2(".", MNT_DETACH) != 0
        || ::chdir("/") != 0)
        return false;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[_LINUX_CAPABILITY_U32S_3] = {};
    return ::syscall(SYS_capset, &header, none) == 0;
}

bool confine()
{
    // Without an empty root the filter confines the worker alone.
    if (g_namespaces)
        (void)enterEmptyRoot();
    if (!installFilter())
        return false;
    g_confined.store(true, std::memory_order_release);
    return true;
}

// A new request: the openings the last one left are closed, its name is
// answered from `fd` from now on.
void serve(int fd)
{
    struct stat served {};
    const bool known = fd >= 0 && ::fstat(fd, &served) == 0;
    const int end = g_handlesEnd.load();
    for (int i = 0; i < end; ++i) {
        if (!g_handles[i].open.exchange(false))
            continue;
        // Only an opening still there: a number closed some other way may
        // be another descriptor's by now.
        struct stat st {};
        if (i != fd && ::fstat(i, &st) == 0 && known && st.st_dev == served.st_dev && st.st_ino == served.st_ino)
            realClose(i);
    }
    g_served.store(fd, std::memory_order_release);
}

void enterOwnNamespaces()
{
    g_namespaces = enterNamespaces();
}

}  // namespace

void SetNamespaceRefusal(bool (*refuse)())
{
    g_refuseNamespaces = refuse;
}

void InstallConfinement(bool namespacesNow)
{
    if (namespacesNow)
        enterOwnNamespaces();
    WorkerSandbox::Install({serve, confine, enterOwnNamespaces});
}

// ---- The C library's functions, as the decoders' libraries call them -------

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAt(AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAt(AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list args;
    va_start(args, flags);
    const mode_t mode = modeOf(flags, args);
    va_end(args);
    return openAt(dirfd, path, flags, mode);
}

int __open_2(const char* path, int flags)
{
    return openAt(AT_FDCWD, path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    return openAt(AT_FDCWD, path, flags, 0);
}

int __openat_2(int dirfd, const char* path, int flags)
{
    return openAt(dirfd, path, flags, 0);
}

int __openat64_2(int dirfd, const char* path, int flags)
{
    return openAt(dirfd, path, flags, 0);
}

int creat(const char* path, mode_t mode)
{
    return openAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

int creat64(const char* path, mode_t mode)
{
    return openAt(AT_FDCWD, path, O_CREAT | O_WRONLY | O_TRUNC, mode);
}

FILE* fopen(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return openStream(path, mode, real);
}

FILE* fopen64(const char* path, const char* mode)
{
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return openStream(path, mode, real);
}

ssize_t read(int fd, void* to, size_t n)
{
    if (!isHandle(fd))
        return realRead(fd, to, n);
    Handle& h = g_handles[fd];
    for (;;) {
        const ssize_t got = ::pread(fd, to, n, h.position.load());
        if (got < 0 && errno == EINTR)
            continue;
        if (got > 0)
            h.position.fetch_add(got);
        return got;
    }
}

ssize_t __read_chk(int fd, void* to, size_t n, size_t room)
{
    if (n > room)
        std::abort();
    return read(fd, to, n);
}

off_t lseek(int fd, off_t offset, int whence)
{
    if (!isHandle(fd))
        return realLseek(fd, offset, whence);
    Handle& h = g_handles[fd];
    off_t base = 0;
    if (whence == SEEK_CUR) {
        base = h.position.load();
    } else if (whence == SEEK_END) {
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return -1;
        base = st.st_size;
    } else if (whence != SEEK_SET) {
        errno = EINVAL;
        return -1;
    }
    if (base + offset < 0) {
        errno = EINVAL;
        return -1;
    }
    h.position.store(base + offset);
    return base + offset;
}

off64_t lseek64(int fd, off64_t offset, int whence)
{
    return lseek(fd, offset, whence);
}

int close(int fd)
{
    if (fd >= 0 && fd < kMostHandles)
        g_handles[fd].open.store(false, std::memory_order_release);
    return realClose(fd);
}

int stat(const char* path, struct stat* st)
{
    return statAt(AT_FDCWD, path, st, 0);
}

int stat64(const char* path, struct stat64* st)
{
    return statAt(AT_FDCWD, path, reinterpret_cast<struct stat*>(st), 0);
}

int lstat(const char* path, struct stat* st)
{
    return statAt(AT_FDCWD, path, st, AT_SYMLINK_NOFOLLOW);
}

int lstat64(const char* path, struct stat64* st)
{
    return statAt(AT_FDCWD, path, reinterpret_cast<struct stat*>(st), AT_SYMLINK_NOFOLLOW);
}

int fstatat(int dirfd, const char* path, struct stat* st, int flags)
{
    if ((flags & AT_EMPTY_PATH) && !*path)
        return ::fstat(dirfd, st);
    return statAt(dirfd, path, st, flags);
}

int fstatat64(int dirfd, const char* path, struct stat64* st, int flags)
{
    return fstatat(dirfd, path, reinterpret_cast<struct stat*>(st), flags);
}

int statx(int dirfd, const char* path, int flags, unsigned mask, struct statx* st)
{
    const int served = servedBy(path);
    if (served >= 0)
        return int(::syscall(SYS_statx, served, "", flags | AT_EMPTY_PATH, mask, st));
    if (!((flags & AT_EMPTY_PATH) && !*path) && refused())
        return -1;
    static const auto f = next<int (*)(int, const char*, int, unsigned, struct statx*)>("statx");
    if (!f)
        return int(::syscall(SYS_statx, dirfd, path, flags, mask, st));
    return f(dirfd, path, flags, mask, st);
}

int access(const char* path, int how)
{
    static const auto real = next<int (*)(const char*, int)>("access");
    return accessOf(path, how, real);
}

int eaccess(const char* path, int how)
{
    static const auto real = next<int (*)(const char*, int)>("eaccess");
    return accessOf(path, how, real);
}

int euidaccess(const char* path, int how)
{
    static const auto real = next<int (*)(const char*, int)>("euidaccess");
    return accessOf(path, how, real);
}

int faccessat(int dirfd, const char* path, int how, int flags)
{
    if (servedBy(path) >= 0 || g_confined.load(std::memory_order_acquire))
        return accessOf(path, how, nullptr);
    static const auto real = next<int (*)(int, const char*, int, int)>("faccessat");
    if (!real) {
        errno = ENOSYS;
        return -1;
    }
    return real(dirfd, path, how, flags);
}

}  // extern "C"

#if defined(__SANITIZE_ADDRESS__)
// A sanitizer build keeps the filter. Its leak check at the end forks a
// tracer and its reports run a symbolizer, which the filter forbids: reports
// give module offsets instead (ASAN_OPTIONS may say otherwise).
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0:symbolize=0";
}
#endif
