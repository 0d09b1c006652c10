// The worker's side: the serving loop that answers the program's requests
// one at a time (a batch's files in turn), and the starter that forks new
// workers from itself (see imaging/PictureWorkers.h and WorkerProtocol.h).
#include "Serving.h"

#include "imaging/PictureWorkers.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/WorkerProcess.h"
#include "imaging/WorkerProtocol.h"
#include "imaging/WorkerSandbox.h"
#include "imaging/cGDIP.h"
#include <QBuffer>
#include <QColorSpace>
#include <QCoreApplication>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <array>
#include <map>
#include <optional>
#include <thread>
#include <vector>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <malloc.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>

namespace PictureWorkers {

using namespace Protocol;

namespace {

// ---- The worker's side ----------------------------------------------------

// Told each file before the worker reads it (SetServingHook).
void (*g_servingHook)(int fd) = nullptr;

QByteArray readAllOf(int fd)
{
    QByteArray bytes;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 0)
        return bytes;
    bytes.resize(qsizetype(st.st_size));
    // (A read that fails is noted as a read error.)
    const qint64 done = PictureIO::ReadUpTo(fd, 0, bytes.data(), st.st_size);
    bytes.resize(qsizetype(done));
    return bytes;
}

Answer serve(const Request& r, int fd)
{
    Answer a;
    PictureIO::ClearFailure();
    if (g_servingHook)
        g_servingHook(fd);
    const QString path = WorkerSandbox::NameOf(fd);
    const bool onBytes = r.op == Op::DecodeBytes || r.op == Op::Readable || r.op == Op::PreChecksBytes
                         || r.op == Op::HeaderBytes || r.op == Op::FrameBytes;
    // Bytes handed over are read whole, up to the decode budget (as the
    // picture routines read a file's bytes); past it the picture is too large.
    struct stat st;
    if (onBytes && (::fstat(fd, &st) != 0 || st.st_size > PictureIO::DecodeBudgetBytes())) {
        a.failure = quint32(PictureIO::Failure::TooLarge);
        a.status = GdipStatus::OutOfMemory;
        return a;
    }
    const QByteArray bytes = onBytes ? readAllOf(fd) : QByteArray();
    // Bytes that could not all be read are not handed to a decoder: its
    // refusal would be no verdict on the picture.
    if (onBytes && PictureIO::LastFailure() == PictureIO::Failure::ReadError) {
        a.failure = quint32(PictureIO::Failure::ReadError);
        a.status = GdipStatus::Win32Error;
        return a;
    }
    switch (r.op) {
    case Op::Header: {
        PictureIO::HeaderInfo info;
        a.ok = PictureIO::ReadHeader(path, a.size, info);
        if (a.ok) {
            a.storedSize = info.storedSize;
            a.format = info.format;
            a.imageFormat = info.imageFormat;
            if (info.fileFacts) {
                a.fileBytes = info.fileBytes;
                a.ancillaryBytes = info.ancillaryBytes;
                a.decoderBytes = info.decoderBytes;
            } else {
                a.fileBytes = QFileInfo(path).size();
                a.ancillaryBytes = PictureIO::AncillaryBytes(path);
                a.decoderBytes = info.format == "jpeg" ? PictureIO::JpegDecoderBytes(path) : 0;
            }
        }
        break;
    }
    case Op::Decode:
        a.images = PictureIO::Decode(path, r.targets, &a.status);
        a.ok = !a.images.isEmpty();
        break;
    case Op::Region: {
        const QImage image = PictureIO::DecodeRegion(path, r.region, &a.status);
        a.ok = !image.isNull();
        if (a.ok)
            a.images.append(image);
        break;
    }
    case Op::DecodeBytes: {
        const QImage image = PictureIO::DecodeBytes(bytes, r.targets.value(0), &a.status);
        a.ok = !image.isNull();
        if (a.ok)
            a.images.append(image);
        break;
    }
    case Op::Readable: a.ok = PictureIO::BytesAreReadable(bytes, r.number != 0); break;
    case Op::PreChecks: a.ok = PictureIO::PassesPreChecks(path); break;
    case Op::PreChecksBytes: a.ok = PictureIO::PassesPreChecks(bytes); break;
    case Op::Complete: a.ok = PictureIO::IsComplete(path, r.format); break;
    case Op::JpegDecoderBytes:
        a.value = PictureIO::JpegDecoderBytes(path);
        a.ok = true;
        break;
    case Op::Estimate:
        a.value = PictureWorkPool::EstimateDecodeBytes(path);
        a.ok = true;
        break;
    case Op::HeaderBytes: a.ok = PictureIO::ReadHeader(bytes, a.size); break;
    case Op::FreeImageLoad: {
        const QImage image = LoadWithFreeImageAs(path, r.number);
        a.ok = !image.isNull();
        if (a.ok)
            a.images.append(image);
        break;
    }
    case Op::Animation: {
        const PictureIO::Animation info = PictureIO::ReadAnimation(path);
        a.ok = info.frames > 0;
        a.value = info.frames;
        a.loopCount = info.loopCount;
        a.delays = info.delays;
        break;
    }
    case Op::Frame:
    case Op::FrameBytes: {
        int frames = 0;
        const QImage image = r.op == Op::Frame ? PictureIO::DecodeFrame(path, r.number, &a.status, &frames)
                                               : PictureIO::DecodeFrame(bytes, r.number, &a.status, &frames);
        a.value = frames;
        a.ok = !image.isNull();
        if (a.ok)
            a.images.append(image);
        break;
    }
    case Op::Batch: break;   // (its files are served one by one by serveBatch)
    }
    // A file the decoders refused is read whole once more: when a read of it
    // fails, the refusal came of bytes that never arrived (a failing disk, a
    // share gone away), which is no verdict on the picture.
    const PictureIO::Failure failure = PictureIO::LastFailure();
    if (!a.ok && !onBytes
        && (failure == PictureIO::Failure::Unreadable || failure == PictureIO::Failure::Damaged
            || failure == PictureIO::Failure::None)
        && !PictureIO::ReadsWhole(fd))
        a.status = GdipStatus::Win32Error;
    a.failure = quint32(PictureIO::LastFailure());
    return a;
}

// Whether the program asked the worker serving a batch to stop: 1 when it
// did, 0 when nothing waits on `sock`, -1 when what waits is no stop.
int stopAsked(int sock)
{
    pollfd p{sock, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    if (r <= 0)
        return 0;
    QByteArray payload;
    int fd = -1;
    if (!recvFrame(sock, payload, &fd, QDeadlineTimer(10'000)))
        return -1;
    if (fd >= 0) {
        ::close(fd);
        return -1;
    }
    return payload == kStopWord ? 1 : -1;
}

// The worker's side of a batch: the files in turn, each under a picture's CPU
// limit, each file's answer sent as soon as it is done, as a single answer is
// (its pictures in 32 bits, in a memory file of its own). A stop asked
// between two files leaves the rest unread.
bool serveBatch(int sock, const Request& r, const QList<int>& fds, int cpu)
{
    qsizetype k = 0;
    const auto closeRest = qScopeGuard([&] {
        for (; k < fds.size(); ++k)
            ::close(fds.at(k));
    });
    for (; k < fds.size(); ++k) {
        if (k > 0) {
            const int stop = stopAsked(sock);
            if (stop < 0)
                return false;
            if (stop > 0)
                return sendFrame(sock, QByteArray(kStoppedWord), -1);
        }
        if (cpu > 0)
            WorkerProcess::LimitCpuFromNow(cpu);
        Answer a;
        try {
            a = serve(r, fds.at(k));
        } catch (const std::bad_alloc&) {
            a = Answer();
            a.failure = quint32(PictureIO::Failure::TooLarge);
            a.status = GdipStatus::OutOfMemory;
        }
        ::close(fds.at(k));
        const bool sent = sendAnswer(sock, a, false);
        a = Answer();
        if (!sent) {
            ++k;
            return false;
        }
    }
    return true;
}

}  // namespace

namespace {
int serveRequests(int sock, int cpu);
}  // namespace

void SetServingHook(void (*hook)(int fd))
{
    g_servingHook = hook;
}

int Serve(int argc, char** argv)
{
    if (argc < 5)
        return 2;
    const int sock = std::atoi(argv[2]);
    const qint64 memory = std::atoll(argv[3]);
    const int cpu = std::atoi(argv[4]);
    // The limits first, before any file is looked at. A sanitizer's shadow
    // memory is past any limit a picture needs: such a build (or one run with
    // ZOMELEKALTO_PICTURE_WORKER_NO_MEMORY_LIMIT=1) keeps the CPU and
    // wall-clock limits only.
    WorkerProcess::LimitThisWorker(WorkerSandbox::NoMemoryLimit() ? 0 : memory, sock);
    RunInProcess();
    QCoreApplication app(argc, argv);
    // Everything decoding needs from the file system is loaded now; from here
    // on the worker opens nothing by name, runs no program, makes no socket
    // and no process. A worker that cannot be confined serves nothing.
    if (!WorkerSandbox::Confine()) {
        std::fprintf(stderr, "%s: the worker cannot be confined; it serves no picture.\n", kProgramName);
        return kNotConfinedExit;
    }
    return serveRequests(sock, cpu);
}

namespace {

// How many workers a starter keeps forked ahead, confined and ready, for
// the next asks: a page whose bad files end several workers at once has
// their successors at once.
constexpr int kForkedAhead = 4;

// Forks a worker serving on `sock` with the limits given; its process id,
// -1 when none could be forked. The new worker ends with the starter
// `starter`, limits itself, enters namespaces of its own and confines
// itself, as one started from nothing does, and never returns here.
pid_t forkWorker(int sock, qint64 memory, int cpu, pid_t starter)
{
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != starter)
        ::_exit(0);
    WorkerProcess::LimitThisWorker(WorkerSandbox::NoMemoryLimit() ? 0 : memory, sock);
    WorkerSandbox::EnterNamespaces();
    if (!WorkerSandbox::Confine()) {
        std::fprintf(stderr, "%s: the worker cannot be confined; it serves no picture.\n", kProgramName);
        ::_exit(kNotConfinedExit);
    }
    const int status = serveRequests(sock, cpu);
    std::fflush(nullptr);
    ::_exit(status);
}

// Whether something waits to be read on `fd` now.
bool waiting(int fd)
{
    pollfd p{fd, POLLIN, 0};
    int r;
    while ((r = ::poll(&p, 1, 0)) < 0 && errno == EINTR) {
    }
    return r != 0;
}

}  // namespace

int ServeStarter(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    const int control = std::atoi(argv[2]);
    // No memory limit here: each worker forked sets its own.
    WorkerProcess::LimitThisWorker(0, control);
    RunInProcess();
    QCoreApplication app(argc, argv);
    WorkerSandbox::Prepare();
    // Only a process of one thread can be forked whole.
    if (QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size() != 1) {
        std::fprintf(stderr, "%s: the starter runs threads; workers are started on their own.\n", kProgramName);
        return kNotConfinedExit;
    }
    if (!sendFrame(control, QByteArray(kReadyWord), -1))
        return 0;
    const pid_t self = ::getpid();
    // The workers handed to the program: reaped when it says so.
    std::vector<pid_t> children;
    // The workers forked ahead with the limits of the latest ask, each with
    // the program's end of its socket, oldest first. One that ended before
    // it was handed over is reaped here.
    struct Ahead {
        pid_t pid;
        int sock;
    };
    std::vector<Ahead> ahead;
    qint64 aheadMemory = -1;
    int aheadCpu = -1;
    const auto dropAhead = [&ahead] {
        for (const Ahead& a : ahead) {
            ::kill(a.pid, SIGKILL);
            ::close(a.sock);
            while (::waitpid(a.pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        ahead.clear();
    };
    for (;;) {
        // Between asks, while none waits: the workers forked ahead.
        while (aheadMemory >= 0 && int(ahead.size()) < kForkedAhead && !waiting(control)) {
            int sv[2];
            if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
                break;
            const pid_t pid = forkWorker(sv[1], aheadMemory, aheadCpu, self);
            ::close(sv[1]);
            if (pid <= 0) {
                ::close(sv[0]);
                break;
            }
            ahead.push_back({pid, sv[0]});
        }
        QByteArray payload;
        QList<int> fds;
        if (!WorkerProcess::RecvFrame(control, payload, &fds, QDeadlineTimer(QDeadlineTimer::Forever)))
            return 0;   // the program ended (its workers end with this one)
        // "fork SEQ MEMORY CPU" with the new worker's socket, "reap SEQ PID";
        // each answered with "SEQ VALUE", a fork's answer with the program's
        // end of a socket of a worker forked ahead when it is one of those
        // (the socket passed is then let go).
        const QList<QByteArray> words = payload.split(' ');
        bool ok = words.size() >= 3;
        const qint64 seq = ok ? words.at(1).toLongLong(&ok) : 0;
        if (ok && words.at(0) == "fork" && words.size() == 4 && fds.size() == 1) {
            bool okMemory = false, okCpu = false;
            const qint64 memory = words.at(2).toLongLong(&okMemory);
            const int cpu = words.at(3).toInt(&okCpu);
            pid_t pid = -1;
            int handed = -1;
            if (okMemory && okCpu && memory >= 0) {
                if (memory != aheadMemory || cpu != aheadCpu) {
                    dropAhead();
                    aheadMemory = memory;
                    aheadCpu = cpu;
                }
                while (!ahead.empty() && handed < 0) {
                    const Ahead a = ahead.front();
                    ahead.erase(ahead.begin());
                    pid_t r;
                    while ((r = ::waitpid(a.pid, nullptr, WNOHANG)) < 0 && errno == EINTR) {
                    }
                    if (r == a.pid) {
                        ::close(a.sock);   // (ended before it was asked for)
                        continue;
                    }
                    pid = a.pid;
                    handed = a.sock;
                }
                if (handed < 0)
                    pid = forkWorker(fds.at(0), memory, cpu, self);
            }
            ::close(fds.at(0));
            if (pid > 0)
                children.push_back(pid);
            const bool sent = sendFrame(control, QByteArray::number(seq) + ' ' + QByteArray::number(pid), handed);
            if (handed >= 0)
                ::close(handed);
            if (!sent)
                return 0;
            continue;
        }
        for (int passed : fds)
            ::close(passed);
        if (ok && words.at(0) == "reap" && words.size() == 3) {
            // Only a worker of its own, which has ended (the program waited
            // for its end): a number that is not one is left alone.
            const pid_t pid = pid_t(words.at(2).toLongLong(&ok));
            int status = -1;
            const auto it = std::find(children.begin(), children.end(), pid);
            if (ok && it != children.end()) {
                pid_t r;
                while ((r = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
                }
                if (r != pid)
                    status = -1;
                children.erase(it);
            }
            if (!sendFrame(control, QByteArray::number(seq) + ' ' + QByteArray::number(status), -1))
                return 0;
            continue;
        }
        return 3;
    }
}

namespace {

// Says the worker is ready, then serves the program's requests on `sock`
// until the program ends.
int serveRequests(int sock, int cpu)
{
    // Confined, its decoders loaded: only now does the program hand it a
    // picture, and only an end from here on can be a verdict on one.
    if (!sendFrame(sock, QByteArray(kReadyWord), -1))
        return 0;
    for (;;) {
        QByteArray payload;
        QList<int> fds;
        if (!WorkerProcess::RecvFrame(sock, payload, &fds, QDeadlineTimer(QDeadlineTimer::Forever)))
            return 0;   // the program ended
        if (payload == kStopWord && fds.isEmpty())
            continue;   // (a stop that came after its batch was done)
        Request batch;
        int count = 0;
        if (decodeBatch(payload, batch, count)) {
            if (count != fds.size() || fds.isEmpty() || !(Batchable(batch.op) || decodesTogether(batch))) {
                for (int passed : fds)
                    ::close(passed);
                return 3;
            }
            if (!serveBatch(sock, batch, fds, cpu))
                return 4;
            continue;
        }
        const int fd = fds.isEmpty() ? -1 : fds.takeFirst();
        for (int extra : fds)
            ::close(extra);
        Request request;
        if (fd < 0 || !decodeRequest(payload, request)) {
            if (fd >= 0)
                ::close(fd);
            return 3;
        }
        if (cpu > 0)
            WorkerProcess::LimitCpuFromNow(cpu);
        Answer answer;
        try {
            answer = serve(request, fd);
        } catch (const std::bad_alloc&) {
            answer = Answer();
            answer.failure = quint32(PictureIO::Failure::TooLarge);
            answer.status = GdipStatus::OutOfMemory;
        }
        ::close(fd);
        const bool sent = sendAnswer(sock, answer, request.op == Op::Decode && (request.number & kKeepPalette) != 0);
        answer = Answer();
        if (!sent)
            return 4;
    }
}

}  // namespace

}  // namespace PictureWorkers
