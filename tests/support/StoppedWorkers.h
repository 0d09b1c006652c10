#pragma once
// Every picture worker stopped (SIGSTOP), and every one started meanwhile
// held before it is ready, until resumed or destroyed: a test of a window
// that must not wait on its workers.
#include "imaging/PictureWorkers.h"

#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <csignal>
#include <sys/types.h>

struct StoppedWorkers {
    QList<pid_t> pids;   // (the workers alive at the start, stopped)
    QTemporaryDir dir;
    QByteArray before;   // (the worker program named before, if one was)
    bool named = false;
    bool stopped = false;

    // Stops the workers alive now. A worker started from now on waits before
    // it loads anything, so before it says it is ready (the program waits
    // for it as for any starting worker), until resumed: the worker program
    // is named by a script that waits for the folder's "resumed" file.
    void start()
    {
        const QString real = PictureWorkers::ProgramPath();
        const QString script = dir.filePath(QStringLiteral("stopped-worker"));
        QFile file(script);
        if (!dir.isValid() || real.isEmpty() || !file.open(QIODevice::WriteOnly))
            return;
        const QByteArray resumed = QFile::encodeName(dir.filePath(QStringLiteral("resumed")));
        file.write("#!/bin/sh\nwhile [ ! -e '" + resumed + "' ]; do sleep 0.05; done\nexec '" + QFile::encodeName(real)
                   + "' \"$@\"\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        named = qEnvironmentVariableIsSet("ZOMELEKALTO_PICTURE_WORKER");
        before = qgetenv("ZOMELEKALTO_PICTURE_WORKER");
        qputenv("ZOMELEKALTO_PICTURE_WORKER", QFile::encodeName(script));
        stopped = true;
        for (pid_t pid : PictureWorkers::Pids()) {
            ::kill(pid, SIGSTOP);
            pids.append(pid);
        }
    }
    void resume()
    {
        if (!stopped)
            return;
        stopped = false;
        if (named)
            qputenv("ZOMELEKALTO_PICTURE_WORKER", before);
        else
            qunsetenv("ZOMELEKALTO_PICTURE_WORKER");
        QFile(dir.filePath(QStringLiteral("resumed"))).open(QIODevice::WriteOnly);
        for (pid_t pid : pids)
            ::kill(pid, SIGCONT);
    }
    ~StoppedWorkers() { resume(); }
};
