#pragma once
// Every picture worker stopped (SIGSTOP), and every one started meanwhile
// too, until resumed or destroyed: a test of a window that must not wait on
// its workers.
#include "imaging/PictureWorkers.h"

#include <QList>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

struct StoppedWorkers {
    QList<pid_t> pids;
    QTimer timer;

    // Stops the workers alive now and, every few milliseconds, any started since.
    void start()
    {
        stopNew();
        QObject::connect(&timer, &QTimer::timeout, [this] { stopNew(); });
        timer.start(2);
    }
    void stopNew()
    {
        for (pid_t pid : PictureWorkers::Pids())
            if (!pids.contains(pid)) {
                ::kill(pid, SIGSTOP);
                pids.append(pid);
            }
    }
    void resume()
    {
        timer.stop();
        for (pid_t pid : pids)
            ::kill(pid, SIGCONT);
    }
    ~StoppedWorkers() { resume(); }
};
