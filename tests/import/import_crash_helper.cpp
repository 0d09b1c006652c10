// Runs the picture import of one folder into one category, the way the import
// window does, and reports each finished file on its standard output. The
// crash test kills it with SIGKILL in the middle of the run.
//
//     import_crash_helper <data folder> <work folder> <picture folder> <category id>
#include "catalogue/ImportEngine.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5) {
        std::fprintf(stderr, "usage: import_crash_helper <data> <work> <pictures> <category>\n");
        return 2;
    }
    // No question may wait for an answer here.
    zk::ScriptedPrompts prompts;
    DataFolderPath = args.at(1);
    WorkFolderPath = args.at(2);
    QDir().mkpath(WorkFolderPath);
    DbConnection.open(QDir(DataFolderPath).filePath(DataNames::Database));

    int done = 0;
    ImportRun::Hooks hooks;
    hooks.fileDone = [&](int, const QString&) {
        std::printf("done %d\n", ++done);
        std::fflush(stdout);
    };
    const FolderImportResult result =
        ImportFolderIntoCategory(args.at(3), args.at(4), DefaultImportFilterPattern(), hooks);
    std::printf("finished %d\n", result.inserted);
    std::fflush(stdout);
    DbConnection.close();
    return 0;
}
