/*
 * Makes the folder names, links and file names of the published output, and writes or copies its
 * files. The name helpers work on text alone and never touch the disk; PlainExtension relies on
 * IsPlainFileName to turn down unusable extensions. Writing picks one of three routes by extension
 * and by whether a WriteBehind is current, and a failed copy is raised as an error rather than
 * returned.
 */
#include "publishing/PublishedNames.h"

#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"

#include <QCryptographicHash>

namespace zk::publishing {

QStringList EmptyFeatureFolders()
{
    using namespace PubNames;
    // The full-size folder lies inside closeout, so closeout can count as empty only once that
    // folder has been removed.
    return {MapView,
            ZoomView,
            Closeout + QLatin1Char('/') + CloseoutFullSize,
            Closeout,
            ExternalFiles,
            Annexures,
            SlideShowImages,
            SlideShowThumbs,
            PersonalInfo,
            ShoppingCart};
}

QString LinkPath(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString& p : parts) {
        if (p.isEmpty())
            continue;
        // A part that already ends in a slash gets no second one: "", "zoom/" and "a.htm" give
        // "zoom/a.htm".
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('/')))
            out += QLatin1Char('/');
        out += p;
    }
    return out;
}

bool IsPlainFileName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A name made only of white space passes the test above, so it is turned down here.
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c.unicode() < 32
            || c.unicode() == 127)
            return false;
    }
    return true;
}

QString PlainExtension(const QString& path)
{
    // With no separator both searches give -1, so cut + 1 is 0 and the whole text is the last
    // segment. Cutting first keeps a dot in a folder name from counting: "a.b/c" has no extension.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    const QString last = path.mid(cut + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return QString();
    const QString ext = last.mid(dot + 1);
    // This also catches a trailing dot, as in "photo.", where the extension is empty.
    if (!IsPlainFileName(ext))
        return QString();
    return ext;
}

void WritePublishedFile(const QString& text, const QString& path)
{
    if (!path.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        && !path.endsWith(QLatin1String(".html"), Qt::CaseInsensitive)) {
        zk::WriteFileOrThrow(path, WebFileBytes(text, path));
        return;
    }
    // Encoded and written on another thread where the builder opened a
    // WriteBehind.
    if (zk::WriteBehind* behind = zk::WriteBehind::current()) {
        // The lambda holds its own copies of text and path, because it may run after this call has
        // returned.
        behind->submit(path, text.size() * 2, [text, path] {
            QByteArray bytes;
            zk::DeclareUtf8Into(text, bytes);
            zk::WriteFileOrThrow(path, bytes);
        });
        return;
    }
    QByteArray bytes;
    zk::DeclareUtf8Into(text, bytes);
    zk::WriteFileOrThrow(path, bytes);
}

void CopyPublishedFile(const QString& from, const QString& to)
{
    QString reason;
    if (!zk::CopyFileReplacing(from, to, &reason))
        zk::throwRuntimeError(zk::RuntimeError::PathFileAccess,
                              QStringLiteral("Could not copy %1 to %2: %3").arg(from, to, reason));
}

QString CappedNameBase(const QString& base)
{
    if (base.toUtf8().size() <= kMaxNameBaseBytes)
        return base;
    const QString tag = QStringLiteral("~")
                        + QString::fromLatin1(
                              QCryptographicHash::hash(base.toUtf8(), QCryptographicHash::Sha1).toHex().left(8));
    QString cut;
    int bytes = 0;
    // The tag is plain ASCII, so its 9 characters are 9 bytes and leave 91 for the start of the
    // name. A base of 120 ASCII letters keeps 91 and comes out at exactly 100 bytes.
    const int room = kMaxNameBaseBytes - int(tag.size());
    for (qsizetype i = 0; i < base.size(); ++i) {
        // Whole characters only (a surrogate pair stays together).
        const qsizetype len = base.at(i).isHighSurrogate() && i + 1 < base.size() ? 2 : 1;
        const int add = int(base.mid(i, len).toUtf8().size());
        // Stops before the character that would overflow: with two-byte letters, 45 fit (90 bytes)
        // and the next would make 92.
        if (bytes + add > room)
            break;
        cut += base.mid(i, len);
        bytes += add;
        i += len - 1;
    }
    return cut + tag;
}

}  // namespace zk::publishing
