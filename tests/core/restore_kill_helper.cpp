// Restores a backup over a data folder and kills itself (SIGKILL) after the
// given number of files of the swap has been moved: the program dying in the
// middle of a restore. The restore test then starts over on the same folder.
//
//     restore_kill_helper <data folder> <backup folder> <kill after N moves>
#include "core/BackupRestore.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QCoreApplication>
#include <QDir>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: restore_kill_helper <data> <backup> <moves>\n");
        return 2;
    }
    DataFolderPath = args.at(1);
    DatabasePath = QDir(DataFolderPath).filePath(DataNames::Database);
    DbConnection.open(DatabasePath);
    const int killAfter = args.at(3).toInt();
    RestoreBackupFolder(args.at(2), [killAfter](int done, int) {
        if (done == killAfter)
            std::raise(SIGKILL);
    });
    std::printf("restored\n");
    return 0;
}
