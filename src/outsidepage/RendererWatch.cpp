#include "outsidepage/RendererWatch.h"

#include <QFile>

#include <cerrno>
#include <csignal>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

OutsidePage::Limits g_limits = OutsidePage::DefaultLimits();

// Reads a field of /proc/<pid>/stat (counted from 1 as in proc(5); 0 when
// the process is gone). The command name (field 2) may hold spaces and
// parentheses: the fields after it are counted from its closing one.
qint64 StatField(qint64 pid, int field)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    if (close < 0 || field < 3)
        return 0;
    const QList<QByteArray> rest = text.mid(close + 2).split(' ');
    return rest.value(field - 3).toLongLong();
}

}  // namespace

// Sends SIGKILL to the renderer `pid` that started at `started`, when it is
// still that renderer of this program: through a descriptor of the process
// itself where the kernel has them, so that an id given to another process
// between the check and the signal is never hit. `before` (when given) runs
// once the renderer is found to be that one, right before the signal.
bool EndProcess(qint64 pid, quint64 started, const std::function<void()>& before)
{
#if defined(SYS_pidfd_open) && defined(SYS_pidfd_send_signal)
    const int fd = int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
    if (fd >= 0) {
        const bool own = OutsidePage::IsOwnRenderer(pid, started);
        if (own && before)
            before();
        const bool sent = own && ::syscall(SYS_pidfd_send_signal, fd, SIGKILL, nullptr, 0) == 0;
        ::close(fd);
        return sent;
    }
    if (errno != ENOSYS)
        return false;   // gone already
#endif
    if (!OutsidePage::IsOwnRenderer(pid, started))
        return false;
    if (before)
        before();
    return ::kill(pid_t(pid), SIGKILL) == 0;
}

namespace OutsidePage {

quint64 ProcessStartTime(qint64 pid)
{
    return quint64(StatField(pid, 22));
}

bool IsOwnRenderer(qint64 pid, quint64 startTime)
{
    if (pid <= 0 || startTime == 0 || ProcessStartTime(pid) != startTime)
        return false;
    const auto arguments = [](qint64 of) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(of));
        return cmdline.open(QIODevice::ReadOnly) ? cmdline.readAll().split('\0') : QList<QByteArray>();
    };
    // A renderer is started as one, or forked by the engine's zygote (whose
    // words it keeps): a zygote's child.
    const qint64 parent = StatField(pid, 4);
    const QList<QByteArray> own = arguments(pid);
    const bool renderer = own.contains("--type=renderer")
                          || (own.contains("--type=zygote") && arguments(parent).contains("--type=zygote"));
    if (!renderer)
        return false;
    // Started by this program's engine: this process is among its parents
    // (the engine's helper processes stand between).
    qint64 above = parent;
    for (int depth = 0; depth < 4 && above > 1; ++depth) {
        if (above == qint64(getpid()))
            return true;
        above = StatField(above, 4);
    }
    return false;
}

QList<qint64> RendererPids()
{
    QSet<qint64> pids;
    for (OutsidePageView* view : RendererWatch::instance().views())
        if (const qint64 pid = view->rendererPid(); pid > 0)
            pids.insert(pid);
    return pids.values();
}

Limits DefaultLimits()
{
    return Limits{1536LL * 1024 * 1024, 15000, 5000};
}

Limits CurrentLimits()
{
    return g_limits;
}

void SetLimits(const Limits& limits)
{
    g_limits = limits;
}

}  // namespace OutsidePage
