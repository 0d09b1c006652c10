/*
 * Starts this executable a second time to stop a file write just before its rename, and kills it
 * there. The child installs a hook that prints the part file's name and then sleeps for good; the
 * parent reads up to the first newline, sends SIGKILL and turns the printed name back into a path.
 */
#include "KilledWrite.h"

#include "platform/FileWriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace killedwrite {

namespace {
constexpr char kFlag[] = "--hold-write";
constexpr char kHeld[] = "held ";
}  // namespace

bool RunChildIfAsked(int argc, char** argv, const std::function<void(const QString&)>& write)
{
    if (argc != 3 || std::strcmp(argv[1], kFlag) != 0)
        return false;
    QCoreApplication app(argc, argv);
    zk::SetBeforeRenameHookForTesting([](const QString& part) {
        std::printf("%s%s\n", kHeld, QFile::encodeName(part).constData());
        // Standard output is a pipe here and so is buffered; without the flush the parent would
        // wait for a line that never comes.
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    write(QFile::decodeName(argv[2]));
    std::printf("finished without a part file\n");
    std::fflush(stdout);
    std::_Exit(3);
}

QString KillBeforeRename(const QString& argument, QString* error)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QString::fromLatin1(kFlag), argument});
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start();
    if (!child.waitForStarted(-1)) {
        *error = child.errorString();
        return QString();
    }
    QByteArray out;
    while (!out.contains('\n')) {
        if (!child.waitForReadyRead(-1)) {
            *error = QStringLiteral("the child ended without stopping: ") + QString::fromLocal8Bit(out);
            return QString();
        }
        out += child.readAllStandardOutput();
    }
    child.kill();   // SIGKILL
    child.waitForFinished(-1);
    // A write that returned without reaching the hook has printed another line, which becomes the
    // error text.
    if (!out.startsWith(kHeld)) {
        *error = QString::fromLocal8Bit(out);
        return QString();
    }
    return QFile::decodeName(out.mid(int(std::strlen(kHeld))).trimmed());
}

}  // namespace killedwrite
