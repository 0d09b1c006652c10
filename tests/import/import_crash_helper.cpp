// Runs the picture import of one folder into one category, the way the import
// window does, and reports each finished file on its standard output. The
// crash test kills it with SIGKILL in the middle of the run.
//
//     import_crash_helper <data folder> <work folder> <picture folder> <category id> [pattern]
//
// At the end it also prints the peak of its resident memory ("peak <kB>").
// With ZK_IMPORT_HOLD_AFTER=<n> in its environment it stops after the n-th
// finished file and waits to be killed, so that a kill always lands before
// the end of the run, however slowly the test that kills it runs.
#include "catalogue/ImportEngine.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6) {
        std::fprintf(stderr, "usage: import_crash_helper <data> <work> <pictures> <category> [pattern]\n");
        return 2;
    }
    // No question may wait for an answer here.
    zk::ScriptedPrompts prompts;
    DataFolderPath = args.at(1);
    WorkFolderPath = args.at(2);
    QDir().mkpath(WorkFolderPath);
    DbConnection.open(QDir(DataFolderPath).filePath(DataNames::Database));

    int done = 0;
    const int holdAfter = qEnvironmentVariableIntValue("ZK_IMPORT_HOLD_AFTER");
    ImportRun::Hooks hooks;
    hooks.fileDone = [&](int, const QString&) {
        std::printf("done %d\n", ++done);
        std::fflush(stdout);
        while (holdAfter > 0 && done >= holdAfter)
            QThread::sleep(1);
    };
    const FolderImportResult result =
        ImportFolderIntoCategory(args.at(3), args.at(4), args.size() == 6 ? args.at(5) : DefaultImportFilterPattern(), hooks);
    std::printf("finished %d\n", result.inserted);
    for (const ImportFailure& failure : result.failures)
        std::printf("failed %s: %s\n", qPrintable(QFileInfo(failure.path).fileName()), qPrintable(failure.reason));
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("peak %lld\n", line.mid(6).trimmed().split(' ').first().toLongLong());
    }
    std::fflush(stdout);
    DbConnection.close();
    return 0;
}
