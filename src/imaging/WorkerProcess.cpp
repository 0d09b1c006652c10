/*
 * Starts helper processes joined to the caller by a Unix stream socket, passes length-prefixed
 * frames and open descriptors over it, and watches, signals and ends those processes. Spawn yields
 * the process id and the caller's end of the socket; SendFrame and RecvFrame work on that end
 * until End or Close releases it. A direct child is handled by process id and waitpid, while one
 * with `parent` set is handled through its pidfd, its exit status coming from that parent. The two
 * Limit functions act on the calling process itself.
 */
#include "imaging/WorkerProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace WorkerProcess {

namespace {

// Relies on SendFrame for two things: at most kMaxPassedFds descriptors, since the control buffer
// has a fixed size, and at least one byte of data, since with n = 0 the loop would send no
// descriptors at all.
bool SendAll(int sock, const char* data, size_t n, const QList<int>& fds)
{
    bool fdsSent = fds.isEmpty();
    while (n > 0) {
        iovec iov{const_cast<char*>(data), n};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
        if (!fdsSent) {
            const size_t bytes = sizeof(int) * size_t(fds.size());
            std::memset(control, 0, sizeof control);
            msg.msg_control = control;
            msg.msg_controllen = CMSG_SPACE(bytes);
            cmsghdr* c = CMSG_FIRSTHDR(&msg);
            c->cmsg_level = SOL_SOCKET;
            c->cmsg_type = SCM_RIGHTS;
            c->cmsg_len = CMSG_LEN(bytes);
            std::memcpy(CMSG_DATA(c), fds.constData(), bytes);
        }
        // MSG_NOSIGNAL turns a write to an ended peer into an error return; without it SIGPIPE
        // could kill this process.
        const ssize_t sent = ::sendmsg(sock, &msg, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        // Descriptors travel with the first bytes accepted, even on a partial send. If 40 of 100
        // bytes go out, the next round sends the other 60 without them, or the peer would receive
        // duplicates.
        fdsSent = true;
        data += sent;
        n -= size_t(sent);
    }
    return true;
}

// Waits until `sock` can be read or the deadline passes: false on the latter.
bool WaitReadable(int sock, const QDeadlineTimer& deadline)
{
    for (;;) {
        pollfd p{sock, POLLIN, 0};
        const qint64 left = deadline.isForever() ? -1 : deadline.remainingTime();
        if (!deadline.isForever() && left <= 0)
            return false;
        const int r = ::poll(&p, 1, left < 0 ? -1 : int(qMin<qint64>(left, 1 << 30)));
        if (r < 0 && errno == EINTR)
            continue;
        // A hang-up or socket error counts as readable too; the recvmsg that follows tells which
        // it was.
        return r > 0;
    }
}

void CloseAll(QList<int>* fds)
{
    if (!fds)
        return;
    for (int fd : *fds)
        ::close(fd);
    fds->clear();
}

// Reads n bytes (descriptors passed with them appended to `fds`, or closed
// when `fds` is null or full); false on the end of the stream, an error or
// the deadline.
bool RecvAll(int sock, char* to, size_t n, QList<int>* fds, const QDeadlineTimer& deadline)
{
    // What is there already is read at once (an answer is mostly in before
    // it is asked for); the deadline is waited for only when nothing is.
    bool wait = false;
    while (n > 0) {
        if (wait && !WaitReadable(sock, deadline))
            return false;
        iovec iov{to, n};
        msghdr msg{};
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * kMaxPassedFds)];
        msg.msg_control = control;
        msg.msg_controllen = sizeof control;
        // The call itself never blocks, so WaitReadable is the one place where the deadline is
        // spent. Close-on-exec is set on arrival, leaving no moment in which a program started by
        // another thread could inherit a passed descriptor.
        const ssize_t got = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        wait = got < 0 && errno == EAGAIN;
        if (got < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (got <= 0)
            return false;
        for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
            if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS)
                continue;
            // cmsg_len includes the header. With a 16-byte header, a length of 24 means 8 bytes of
            // data, so two descriptors of 4 bytes.
            const size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
            for (size_t i = 0; i < count; ++i) {
                int passed = -1;
                std::memcpy(&passed, CMSG_DATA(c) + i * sizeof(int), sizeof(int));
                // A received descriptor is already open in this process, so one that is not kept
                // has to be closed here or it leaks.
                if (fds && fds->size() < kMaxPassedFds)
                    fds->append(passed);
                else
                    ::close(passed);
            }
        }
        // Descriptors that did not fit the control buffer are lost to us:
        // the frame cannot be trusted.
        if (msg.msg_flags & MSG_CTRUNC)
            return false;
        to += got;
        n -= size_t(got);
    }
    return true;
}

}  // namespace

bool SendFrame(int sock, const QByteArray& payload, const QList<int>& fds)
{
    if (fds.size() > kMaxPassedFds || quint64(payload.size()) > kMaxFrameBytes)
        return false;
    // The length goes first, in the machine's own byte order as both ends share a machine: 5 bytes
    // of payload make a 9-byte frame. An empty payload still sends 4 bytes, enough to carry
    // descriptors.
    QByteArray frame(4, '\0');
    const quint32 n = quint32(payload.size());
    std::memcpy(frame.data(), &n, 4);
    frame += payload;
    return SendAll(sock, frame.constData(), size_t(frame.size()), fds);
}

// On success the caller owns the descriptors in `fds`; on failure they are closed and both outputs
// are empty. A failure may leave the stream in the middle of a frame, so the next read would not
// start at a length. One deadline covers both reads.
bool RecvFrame(int sock, QByteArray& payload, QList<int>* fds, const QDeadlineTimer& deadline)
{
    if (fds)
        fds->clear();
    payload.clear();
    quint32 n = 0;
    // The length is checked before the payload is sized, so a peer cannot cause an allocation
    // above kMaxFrameBytes.
    if (!RecvAll(sock, reinterpret_cast<char*>(&n), 4, fds, deadline) || n > kMaxFrameBytes) {
        CloseAll(fds);
        return false;
    }
    payload.resize(qsizetype(n));
    // Descriptors are accepted only with the length, where SendAll attaches them; those arriving
    // with the payload are closed.
    if (n > 0 && !RecvAll(sock, payload.data(), n, nullptr, deadline)) {
        CloseAll(fds);
        payload.clear();
        return false;
    }
    return true;
}

Process Spawn(const QByteArray& program, const QList<QByteArray>& arguments, int childSocketFd,
              const QList<QByteArray>& environment)
{
    Process p;
    if (program.isEmpty())
        return p;
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return p;
    QList<QByteArray> args;
    args.append(program);
    args.append(arguments);
    std::vector<char*> argv;
    // argv points into the buffers of `args`, which must stay unchanged until posix_spawn returns.
    for (QByteArray& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's end as childSocketFd (a dup2 to another number clears its
    // close-on-exec flag); nothing to read on standard input.
    int child = sv[1];
    // A dup2 onto the same number may leave close-on-exec set, and the child would lose its
    // socket. If both are 3, the end moves to 4 or higher first.
    if (child == childSocketFd) {
        child = ::fcntl(sv[1], F_DUPFD_CLOEXEC, childSocketFd + 1);
        ::close(sv[1]);
    }
    posix_spawn_file_actions_adddup2(&actions, child, childSocketFd);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The program's environment, each name given in `environment` set to its value.
    QList<QByteArray> given = environment;
    QList<QByteArray> givenNames;
    std::vector<char*> envp;
    for (QByteArray& entry : given) {
        // Keeping the '=' stops "A=" from replacing "AB=2". An entry without '=' gives an empty
        // name, which the endsWith test below keeps from matching every variable.
        givenNames.append(entry.left(entry.indexOf('=') + 1));   // "NAME="
        envp.push_back(entry.data());
    }
    for (char** e = environ; e && *e; ++e) {
        const QByteArrayView entry(*e);
        const bool replaced = std::any_of(givenNames.cbegin(), givenNames.cend(), [entry](const QByteArray& name) {
            return name.endsWith('=') && entry.startsWith(name);
        });
        if (!replaced)
            envp.push_back(*e);
    }
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), envp.data());
    // The child's end is closed here as well: while this process held a copy, the worker's death
    // would not show as the end of the stream.
    posix_spawn_file_actions_destroy(&actions);
    ::close(child);
    if (spawned != 0) {
        ::close(sv[0]);
        return p;
    }
    p.pid = pid;
    p.sock = sv[0];
    return p;
}

namespace {

// The process behind `pidfd` ended (or `milliseconds` passed; -1: no bound).
bool PidfdEnded(int pidfd, int milliseconds)
{
    pollfd p{pidfd, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, milliseconds)) < 0 && errno == EINTR) {
    }
    return r != 0;   // (an error: no process to wait for)
}

}  // namespace

// For a direct child, finding it ended also reaps it and drops its status, so a later End has none
// to return.
bool Alive(const Process& process)
{
    if (process.pid <= 0)
        return false;
    if (process.parent)
        return process.pidfd >= 0 && !PidfdEnded(process.pidfd, 0);
    int st = 0;
    pid_t r;
    while ((r = ::waitpid(process.pid, &st, WNOHANG)) < 0 && errno == EINTR) {
    }
    return r == 0;
}

// A pidfd keeps naming the same process even after another process has reaped it and its number is
// reused.
bool Signal(const Process& process, int sig)
{
    if (process.parent)
        return process.pidfd >= 0 && ::syscall(SYS_pidfd_send_signal, process.pidfd, sig, nullptr, 0) == 0;
    return process.pid > 0 && ::kill(process.pid, sig) == 0;
}

// Returns the raw wait status, or -1 when a direct child has none to collect. Killing a child that
// has already ended but is not yet reaped leaves its status intact, so a crash can still be told
// from this SIGKILL.
int End(const Process& process)
{
    if (process.parent) {
        // Ended through its descriptor, waited for here, reaped by its parent.
        if (process.pidfd >= 0) {
            ::syscall(SYS_pidfd_send_signal, process.pidfd, SIGKILL, nullptr, 0);
            PidfdEnded(process.pidfd, -1);
            ::close(process.pidfd);
        }
        if (process.sock >= 0)
            ::close(process.sock);
        return process.parent->reap(process.pid);
    }
    if (process.pid > 0)
        ::kill(process.pid, SIGKILL);
    if (process.sock >= 0)
        ::close(process.sock);
    if (process.pid <= 0)
        return -1;
    int st = 0;
    pid_t r;
    while ((r = ::waitpid(process.pid, &st, 0)) < 0 && errno == EINTR) {
    }
    return r == process.pid ? st : -1;
}

// Peeking leaves the byte for RecvFrame. Unread data gives false even if the peer has closed; the
// end shows once that data is read.
bool PeerEnded(int sock)
{
    char c = 0;
    ssize_t r;
    while ((r = ::recv(sock, &c, 1, MSG_PEEK | MSG_DONTWAIT)) < 0 && errno == EINTR) {
    }
    return r == 0 || (r < 0 && errno == ECONNRESET);
}

// Gives up the descriptors without signalling or waiting: the process may run on, and a direct
// child is not reaped here.
void Close(const Process& process)
{
    if (process.sock >= 0)
        ::close(process.sock);
    if (process.parent) {
        if (process.pidfd >= 0)
            ::close(process.pidfd);
        process.parent->letGo(process.pid);
    }
}

void LimitThisWorker(qint64 memoryBytes, int keep)
{
    if (memoryBytes > 0) {
        // Soft and hard limits are equal, so an unprivileged worker cannot raise its limit again.
        rlimit data{rlim_t(memoryBytes), rlim_t(memoryBytes)};
        ::setrlimit(RLIMIT_DATA, &data);
    }
    rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    ::mallopt(M_ARENA_MAX, 2);
    // Closes what was inherited from 3 to 1023 except `keep`, so it has to run before the worker
    // opens descriptors it needs.
    for (int fd = 3; fd < 1024; ++fd)
        if (fd != keep)
            ::close(fd);
}

void LimitCpuFromNow(int seconds)
{
    rusage use{};
    ::getrusage(RUSAGE_SELF, &use);
    // RLIMIT_CPU counts from the start of the process, so time already used is added: 12 s user, 3
    // s system and 60 allowed give 12 + 3 + 1 + 60 = 76.
    const rlim_t used = rlim_t(use.ru_utime.tv_sec + use.ru_stime.tv_sec + 1);
    rlimit cpu{};
    ::getrlimit(RLIMIT_CPU, &cpu);
    rlim_t soft = used + rlim_t(seconds);
    // A soft limit above the hard one would make setrlimit fail. Only the soft limit moves, so it
    // can be set further on for the next picture.
    if (cpu.rlim_max != RLIM_INFINITY && soft > cpu.rlim_max)
        soft = cpu.rlim_max;
    cpu.rlim_cur = soft;
    ::setrlimit(RLIMIT_CPU, &cpu);
}

}  // namespace WorkerProcess
