#pragma once
// The picture workers made to give no answer, each way the machine can make
// them: the helper program missing, present but not executable, or every
// worker stopped (SIGSTOP) as soon as it starts. The workers of earlier
// pictures are ended and the answers kept for files forgotten first, so that
// nothing answers from before; the calls of the creating thread wait at most
// a short wall-clock limit. Everything is put back when it goes.
// Constructed with a script, it stands in for the helper program with that
// script (run by bash; "@REAL@" in it names the real helper program): a
// worker that ends by itself, crashes or says what it should not.
#include "imaging/PictureAnswers.h"
#include "imaging/PictureWorkers.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

enum class NoAnswerWay { Missing, NotExecutable, Stopped };

class UnansweringWorkers {
public:
    static constexpr int kWallMs = 400;

    explicit UnansweringWorkers(const QByteArray& script)
        : m_saved(qgetenv("ZOMELEKALTO_PICTURE_WORKER")), m_wall(kWallMs)
    {
        const QString real = PictureWorkers::ProgramPath();
        const QString standIn = makeFolder();
        QFile file(standIn);
        QByteArray body = script;
        body.replace("@REAL@", QFile::encodeName(real));
        m_ready = !real.isEmpty() && file.open(QIODevice::WriteOnly) && file.write("#!/bin/bash\n" + body + "\n") > 0;
        file.close();
        m_ready = m_ready && QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        useStandIn(standIn);
    }

    explicit UnansweringWorkers(NoAnswerWay way)
        : m_saved(qgetenv("ZOMELEKALTO_PICTURE_WORKER")), m_wall(kWallMs)
    {
        const QString real = PictureWorkers::ProgramPath();
        const QString standIn = makeFolder();
        switch (way) {
        case NoAnswerWay::Missing: m_ready = m_folder->isValid(); break;
        case NoAnswerWay::NotExecutable:
            m_ready = QFile::copy(real, standIn)
                      && QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner);
            break;
        case NoAnswerWay::Stopped: {
            // The worker itself, stopped before it reads anything; it stays
            // so until it is ended.
            QFile script(standIn);
            m_ready = !real.contains(QLatin1Char('\'')) && script.open(QIODevice::WriteOnly)
                      && script.write("#!/bin/sh\nkill -STOP $$\nexec '" + QFile::encodeName(real) + "' \"$@\"\n") > 0;
            script.close();
            m_ready = m_ready
                      && QFile::setPermissions(standIn, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            break;
        }
        }
        useStandIn(standIn);
    }
    ~UnansweringWorkers()
    {
        if (m_saved.isNull())
            qunsetenv("ZOMELEKALTO_PICTURE_WORKER");
        else
            qputenv("ZOMELEKALTO_PICTURE_WORKER", m_saved);
        PictureWorkers::EndIdleWorkers();
    }
    UnansweringWorkers(const UnansweringWorkers&) = delete;
    UnansweringWorkers& operator=(const UnansweringWorkers&) = delete;

    bool ready() const { return m_ready; }

private:
    // A folder beside the programs of the build (one from which programs
    // run); the stand-in's path in it.
    QString makeFolder()
    {
        m_folder = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath()
                                                   + QStringLiteral("/no-answer-XXXXXX"));
        return m_folder->filePath(QString::fromLatin1(PictureWorkers::kProgramName));
    }
    void useStandIn(const QString& standIn)
    {
        PictureWorkers::EndIdleWorkers();
        PictureAnswers::Clear();
        qputenv("ZOMELEKALTO_PICTURE_WORKER", QFile::encodeName(standIn));
    }

    QByteArray m_saved;
    PictureWorkers::ScopedWallLimit m_wall;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_ready = false;
};
