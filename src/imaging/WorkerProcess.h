#pragma once
// Helper processes that a program talks to over a socket pair: started with
// the socket as a known descriptor, spoken to in frames (a 4-byte length, the
// payload, and open descriptors passed with the length), ended and reaped.
// The picture workers and the page workers are built on these.
#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

#include <sys/types.h>

#include <memory>

namespace WorkerProcess {

// The most bytes one frame may carry.
inline constexpr quint32 kMaxFrameBytes = 64u * 1024 * 1024;
// The most descriptors one frame may pass.
inline constexpr int kMaxPassedFds = 64;

// Sends `payload` in one frame, passing the descriptors `fds` with it. False
// when the peer is gone or the socket fails.
bool SendFrame(int sock, const QByteArray& payload, const QList<int>& fds = {});

// Receives one frame into `payload`, the descriptors passed with it into
// `fds` (owned by the caller; close-on-exec; at most kMaxPassedFds, any more
// are closed), within `deadline`. False on the end of the stream, an error, a
// frame past kMaxFrameBytes or the deadline; nothing is then left open.
bool RecvFrame(int sock, QByteArray& payload, QList<int>* fds, const QDeadlineTimer& deadline);

// The parent of processes that a helper of the program's own forked (a
// starter): only it may reap them, and it reaps one only when told.
class Parent {
public:
    virtual ~Parent() = default;
    // Reaps the process `pid`, which has ended: its wait status, or that of
    // SIGKILL when the parent cannot tell it (its processes end with it).
    virtual int reap(pid_t pid) = 0;
    // Has the process `pid`, found ended, reaped later, without waiting.
    virtual void letGo(pid_t pid) = 0;
};

struct Process {
    pid_t pid = -1;
    int sock = -1;
    // Set for a process forked by a starter: a descriptor of the process
    // (pidfd) that signals and waits go through, as its number may be
    // another's once its parent reaped it.
    int pidfd = -1;
    std::shared_ptr<Parent> parent;
    bool valid() const { return pid > 0 && sock >= 0; }
};

// Starts `program` with `arguments` (after its own name), its end of a new
// socket pair as descriptor `childSocketFd` and /dev/null as its standard
// input, in the program's environment with `environment` ("NAME=value")
// set over it. An invalid Process when it cannot be started.
Process Spawn(const QByteArray& program, const QList<QByteArray>& arguments, int childSocketFd,
              const QList<QByteArray>& environment = {});

// Whether the process still runs. One that ended is reaped here (a forked
// one by its parent, at Close): the caller then lets it go with Close, never
// End (its number may be another's now).
bool Alive(const Process& process);

// Sends the process the signal `sig` (through its descriptor when it has
// one). False when it could not be sent.
bool Signal(const Process& process, int sig);

// Ends the process (SIGKILL), closes its socket and reaps it. The status
// waitpid gave (how it ended: a process that had already ended keeps its own
// signal or exit code), -1 when none could be had.
int End(const Process& process);

// Whether the process closed its end of the socket (it ended, or is ending),
// with nothing left unread: what a RecvFrame that failed before the deadline
// met, rather than a frame past its bound.
bool PeerEnded(int sock);

// Closes the socket of a process that Alive found ended.
void Close(const Process& process);

// ---- In the worker ----------------------------------------------------------

// Before a worker looks at anything it is handed: its data segment limited to
// `memoryBytes` (no limit when 0 or less), no core files, few heaps (the limit
// counts every one), and every descriptor but the standard streams and `keep`
// closed.
void LimitThisWorker(qint64 memoryBytes, int keep);

// At most `seconds` more CPU time for this worker from now on (its soft
// limit; passing it ends the worker).
void LimitCpuFromNow(int seconds);

}  // namespace WorkerProcess
