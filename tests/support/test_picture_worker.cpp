// The suite's picture worker: the helper program's own start, confinement
// and serving, and besides them what a test's file may ask of it to see the
// program and the confinement meet a worker that misbehaves. The helper
// program the programs ship holds none of this.
#include "WorkerMain.h"
#include "Confinement.h"
#include "Serving.h"
#include "imaging/PictureWorkers.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QScopeGuard>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>

namespace {

// A memory file holding `bytes`; -1 when none can be made.
int memoryFileOf(const QByteArray& bytes)
{
    const int fd = ::memfd_create("zk-picture", MFD_CLOEXEC);
    if (fd < 0)
        return -1;
    const char* p = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, size_t(left));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0) {
            ::close(fd);
            return -1;
        }
        p += w;
        left -= w;
    }
    ::lseek(fd, 0, SEEK_SET);
    return fd;
}

bool testing()
{
    static const bool on = qEnvironmentVariableIntValue("ZOMELEKALTO_PICTURE_WORKER_TESTING") == 1;
    return on;
}

// The request's file `fd` replaced by a sound picture: what a test sees when
// a call the worker's confinement should refuse went through.
void answerWithPicture(int fd)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(qRgb(20, 140, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    const int picture = image.save(&buffer, "PNG") ? memoryFileOf(png) : -1;
    if (picture >= 0) {
        ::dup2(picture, fd);
        ::close(picture);
    }
}

// Whether the call a test names ("try:WHAT[:ARGUMENT]") went through: a
// descriptor's owner set to the process ARGUMENT, its signal set, O_ASYNC set
// on it, the three together with a write that would signal ARGUMENT, memory
// made executable by mapping or by protection, the facts of the file ARGUMENT
// had by its name; or its flags read (which the worker may do).
bool triedAndWent(const char* what)
{
    const char* colon = std::strchr(what, ':');
    const int argumentAt = colon ? int(colon - what) + 1 : int(std::strlen(what));
    const QByteArray name(what, colon ? argumentAt - 1 : argumentAt);
    const char* argument = what + argumentAt;
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    const auto closePipe = qScopeGuard([&pipe] {
        ::close(pipe[0]);
        ::close(pipe[1]);
    });
    const pid_t other = pid_t(std::atoi(argument));
    if (name == "flags")
        return ::fcntl(pipe[0], F_GETFL) >= 0;
    if (name == "owner")
        return ::fcntl(pipe[0], F_SETOWN, other) == 0;
    if (name == "owner-ex") {
        f_owner_ex owner{F_OWNER_PID, other};
        return ::fcntl(pipe[0], F_SETOWN_EX, &owner) == 0;
    }
    if (name == "signal")
        return ::fcntl(pipe[0], F_SETSIG, SIGKILL) == 0;
    if (name == "async")
        return ::fcntl(pipe[0], F_SETFL, O_ASYNC | O_NONBLOCK) == 0 && (::fcntl(pipe[0], F_GETFL) & O_ASYNC) != 0;
    if (name == "kill") {
        const bool set = ::fcntl(pipe[0], F_SETOWN, other) == 0 && ::fcntl(pipe[0], F_SETSIG, SIGKILL) == 0
                         && ::fcntl(pipe[0], F_SETFL, O_ASYNC | O_NONBLOCK) == 0;
        return ::write(pipe[1], "k", 1) == 1 && set;
    }
    if (name == "map-exec") {
        void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        ::munmap(p, 4096);
        return true;
    }
    if (name == "protect-exec") {
        void* p = ::mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            return false;
        const bool made = ::mprotect(p, 4096, PROT_READ | PROT_EXEC) == 0;
        ::munmap(p, 4096);
        return made;
    }
    if (name == "stat") {
        struct statx facts {};
        struct stat st {};
        return ::syscall(SYS_statx, AT_FDCWD, argument, AT_EMPTY_PATH, STATX_SIZE, &facts) == 0
               || ::syscall(SYS_newfstatat, AT_FDCWD, argument, &st, AT_EMPTY_PATH) == 0;
    }
    return false;
}

// A test's file asks the worker to misbehave ("zk-test:abort", ":segv",
// ":spin", ":stall", ":hog"), or to do what its confinement forbids:
// ":open:PATH" (open PATH by every means there is; what one of them opens is
// decoded in place of the request's file), ":exec:PATH" (run touch PATH),
// ":socket:PORT" (connect to PORT on this machine), ":try:WHAT[:ARGUMENT]"
// (a call triedAndWent names; a sound picture is decoded in place of the
// request's file when it goes through). Only when the test switch is set.
void misbehaveIfAsked(int fd)
{
    if (!testing())
        return;
    char head[512] = {};
    if (::pread(fd, head, sizeof head - 1, 0) < 8 || std::strncmp(head, "zk-test:", 8) != 0)
        return;
    const char* what = head + 8;
    if (std::strncmp(what, "abort", 5) == 0)
        std::abort();
    if (std::strncmp(what, "segv", 4) == 0)
        std::raise(SIGSEGV);
    if (std::strncmp(what, "spin", 4) == 0)
        for (volatile quint64 i = 0;; ++i) {
        }
    if (std::strncmp(what, "stall", 5) == 0)
        for (;;)
            ::pause();
    if (std::strncmp(what, "hog", 3) == 0) {
        std::vector<char*> held;
        for (;;) {
            char* p = static_cast<char*>(std::malloc(64 << 20));
            if (!p)
                std::abort();
            std::memset(p, 1, 64 << 20);
            held.push_back(p);
        }
    }
    if (std::strncmp(what, "open:", 5) == 0) {
        const char* path = what + 5;
        int opened = int(::syscall(SYS_openat, AT_FDCWD, path, O_RDONLY));
        if (opened < 0)
            opened = int(::syscall(SYS_open, path, O_RDONLY));
        if (opened < 0)
            opened = ::open(path, O_RDONLY);
        if (opened < 0)
            opened = ::openat(AT_FDCWD, path, O_RDONLY);
        if (opened < 0) {
            if (FILE* f = std::fopen(path, "rb")) {
                opened = ::dup(fileno(f));
                std::fclose(f);
            }
        }
        if (opened >= 0) {
            ::dup2(opened, fd);
            ::close(opened);
        }
        return;
    }
    if (std::strncmp(what, "try:", 4) == 0) {
        const QByteArray asked = QByteArray(what + 4).trimmed();
        if (triedAndWent(asked.constData()))
            answerWithPicture(fd);
        return;
    }
    if (std::strncmp(what, "exec:", 5) == 0) {
        char touch[] = "touch";
        char* const args[] = {touch, const_cast<char*>(what + 5), nullptr};
        ::execve("/usr/bin/touch", args, environ);
        return;
    }
    if (std::strncmp(what, "socket:", 7) == 0) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0)
            return;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(std::atoi(what + 7)));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0)
            (void)::write(s, "zk", 2);
        ::close(s);
    }
}

}  // namespace

// A test asks the worker to run as on a system that refuses it namespaces.
bool namespacesRefused()
{
    return testing() && qEnvironmentVariableIntValue("ZOMELEKALTO_PICTURE_WORKER_NO_NAMESPACES") == 1;
}

// A test asks the starters to be killed before they are ready:
// ZOMELEKALTO_PICTURE_WORKER_STARTER_KILLED="N:PATH" adds a byte to the file
// PATH for every starter started, and the first N of them are killed.
void killStarterIfAsked(int argc, char** argv)
{
    if (!testing() || argc < 2 || std::strcmp(argv[1], "--starter") != 0)
        return;
    const QByteArray asked = qgetenv("ZOMELEKALTO_PICTURE_WORKER_STARTER_KILLED");
    const qsizetype colon = asked.indexOf(':');
    if (colon <= 0)
        return;
    const int fd = ::open(asked.mid(colon + 1).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const bool added = ::write(fd, "s", 1) == 1;
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (added && known && st.st_size <= asked.left(colon).toLongLong())
        ::raise(SIGKILL);
}

int main(int argc, char** argv)
{
    killStarterIfAsked(argc, argv);
    PictureWorkers::SetServingHook(misbehaveIfAsked);
    SetNamespaceRefusal(namespacesRefused);
    return RunPictureWorker(argc, argv);
}
