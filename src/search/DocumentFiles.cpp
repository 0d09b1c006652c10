/*
 * Finds the file or address behind a multimedia row and opens it. A row flagged WLFile leads to a
 * copy in the library folder, which is made again from the attached file if it is gone; other rows
 * give their stored path. The result can be passed to OpenDocument, which decides by form: web
 * address, scheme, then existing file.
 */
#include "search/DocumentFiles.h"

#include "core/SharedState.h"
#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

QString MultimediaDocument(qint64 rowId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select WLFile, DesPath, FileName from TblDisplayBigSizeNote where ID = ?"), {rowId});
    if (rs.isEmpty())
        return QString();
    const QString from = rs.text(QStringLiteral("DesPath"));
    if (rs.flag(QStringLiteral("WLFile"))) {
        const QString name = rs.text(QStringLiteral("FileName"));
        if (name.trimmed().isEmpty() || !zk::IsSafeFileName(name))
            return QString();
        const QString folder = QDir(DataFolderPath).filePath(DataNames::Multimedia);
        const QString copy = QDir(folder).filePath(name);
        if (QFileInfo(copy).isFile())
            return copy;
        const QString found = zk::FindCaseInsensitive(copy);
        if (!found.isEmpty() && QFileInfo(found).isFile())
            return found;
        if (!from.isEmpty() && QFileInfo(from).isFile()) {
            QDir().mkpath(folder);
            // QFile::copy does not overwrite, so whatever still holds the name is removed first.
            QFile::remove(copy);
            if (QFile::copy(from, copy))
                return copy;
        }
        return QString();
    }
    return from.trimmed().isEmpty() ? QString() : from;
}

bool OpenDocument(const QString& pathOrAddress)
{
    const QString text = pathOrAddress.trimmed();
    if (text.isEmpty())
        return false;
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        return zk::ShellOpen(QStringLiteral("http://") + text);
    // A Windows path such as C:\a.pdf parses with the scheme "c", matches none of the three and
    // goes on to the file test.
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("mailto"))
        return zk::ShellOpen(text);
    if (QFileInfo(text).isFile())
        return zk::ShellOpen(text);
    return false;
}
