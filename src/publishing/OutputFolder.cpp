#include "publishing/OutputFolder.h"

#include "platform/Error.h"
#include "platform/FileWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace zk::publishing {

void PrepareExistingOutput(const QString& output)
{
    // Symbolic links are listed but not followed.
    QDirIterator it(output, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink())
            zk::throwRuntimeError(zk::RuntimeError::PathFileAccess,
                                  QStringLiteral("The output folder holds a symbolic link to a folder, which is not "
                                                 "written through: %1")
                                      .arg(QDir::toNativeSeparators(it.filePath())));
    }
    QString why;
    if (!zk::RemoveLeftPartFiles(output, &why))
        zk::throwRuntimeError(zk::RuntimeError::PathFileAccess, why);
}

}  // namespace zk::publishing
