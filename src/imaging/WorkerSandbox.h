#pragma once
// The confinement of the picture worker.
//
// Before the worker looks at its first file it loads everything decoding
// needs from the file system (Qt's image-format plugins, FreeImage, the time
// zone) and then gives up every right decoding does not need: no opening of
// files by name, no programs, no sockets, no new processes, no debugging of
// others (the worker program installs the filter, see
// app/ZomeleKaltoPictures). The libraries are still handed the request's file
// by a name, "/proc/self/fd/N": the worker program answers that one name from
// the descriptor it holds, each opening with a reading position of its own,
// and refuses every other name. Where the system lets it, the worker runs in
// namespaces of its own (user, mount, network, IPC) and its root becomes an
// empty read-only file system once decoding is loaded, so that a name the
// filter cannot read finds nothing (see app/ZomeleKaltoPictures).
#include <QString>

namespace WorkerSandbox {

struct Confinement {
    // The descriptor of the request now served (-1: none); its name is
    // answered from it from now on.
    void (*serve)(int fd) = nullptr;
    // Installs the filter for good; false when it cannot be installed.
    bool (*confine)() = nullptr;
    // Enters namespaces of the process's own (a worker forked from a
    // starter, while it has one thread).
    void (*enter)() = nullptr;
};

// Called by the worker program before the serving loop starts.
void Install(const Confinement& confinement);

// The name the libraries are handed the request's file `fd` by; that file is
// the only one they may open from now on.
QString NameOf(int fd);

// Loads what decoding needs (once: a starter does it for the workers it
// forks).
void Prepare();

// In a worker forked from a starter: namespaces of its own, as a worker
// started from nothing enters before anything else.
void EnterNamespaces();

// Loads what decoding needs (unless prepared), then confines the process for
// good. False when the worker cannot be confined: it then serves nothing.
bool Confine();

// True when the worker runs without a memory limit: a build with a
// sanitizer (whose shadow memory the limit does not fit) or
// ZOMELEKALTO_PICTURE_WORKER_NO_MEMORY_LIMIT=1. The CPU and wall-clock limits
// hold all the same.
bool NoMemoryLimit();

}  // namespace WorkerSandbox
