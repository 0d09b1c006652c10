/*
 * Checks an output folder before it is written into again and clears unfinished files from it. The
 * folder tree is walked for symbolic links first, and the part files go after that walk has
 * passed, so a refused folder loses nothing here.
 */
#include "publishing/OutputFolder.h"

#include "platform/Error.h"
#include "platform/FileWriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace zk::publishing {

void PrepareExistingOutput(const QString& output)
{
    // Symbolic links are listed but not followed; one that points to nothing
    // is listed as a system entry.
    QDirIterator it(output, QDir::Dirs | QDir::System | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        if (!info.isSymLink())
            continue;
        // isDir looks at the target of the link, so this catches a link to an existing folder,
        // while a link to an existing file passes both tests.
        if (info.isDir())
            zk::throwRuntimeError(zk::RuntimeError::PathFileAccess,
                                  QStringLiteral("The output folder holds a symbolic link to a folder, which is not "
                                                 "written through: %1")
                                      .arg(QDir::toNativeSeparators(it.filePath())));
        if (!info.exists())
            zk::throwRuntimeError(zk::RuntimeError::PathFileAccess,
                                  QStringLiteral("The output folder holds a symbolic link to %1, which does not exist "
                                                 "(a folder that is gone or not mounted, say); the link is not written "
                                                 "through. Remove the link: %2")
                                      .arg(QDir::toNativeSeparators(info.symLinkTarget()),
                                           QDir::toNativeSeparators(it.filePath())));
    }
    QString why;
    // A failed removal ends the run too, with the reason the helper left in why.
    if (!zk::RemoveLeftPartFiles(output, &why))
        zk::throwRuntimeError(zk::RuntimeError::PathFileAccess, why);
}

}  // namespace zk::publishing
