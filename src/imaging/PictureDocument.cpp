#include "imaging/PictureDocument.h"

#include "imaging/PictureIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTextEdit>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes a "data:" address holds.
QByteArray DataAddressBytes(const QUrl& url)
{
    const QByteArray text = url.toEncoded();
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray head = text.mid(5, comma - 5).toLower();
    const QByteArray body = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    return head.endsWith(";base64") ? QByteArray::fromBase64(body) : body;
}

// Drawn, not read: what a picture that is not shown looks like.
QImage Placeholder()
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setPen(QColor(160, 160, 160));
    p.drawRect(0, 0, 15, 15);
    p.setPen(QColor(200, 60, 60));
    p.drawLine(3, 3, 12, 12);
    p.drawLine(12, 3, 3, 12);
    return image;
}

// Where a relative name points, as the view would take it: from the page's
// address (a browser's current page, else the document's own address), else
// from the working folder; then, for a browser, from its search paths.
QString LocalPath(const QTextDocument* document, const QUrl& name)
{
    if (name.scheme() == QLatin1String("qrc"))
        return QLatin1Char(':') + name.path();
    const auto* browser = qobject_cast<const QTextBrowser*>(document->parent());
    QUrl url = name;
    if (url.isRelative()) {
        const QUrl current = browser && browser->source().isValid()
                                 ? browser->source()
                                 : QUrl(document->metaInformation(QTextDocument::DocumentUrl));
        const QFileInfo currentFile(current.toLocalFile());
        if (!current.isRelative() && !(current.isLocalFile() && currentFile.isRelative()))
            url = current.resolved(name);
        else if (currentFile.exists())
            url = QUrl::fromLocalFile(currentFile.absolutePath() + QLatin1Char('/')).resolved(name);
        else
            url.setScheme(QStringLiteral("file"));
    }
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !browser || !QFileInfo(path).isRelative())
        return path;
    for (const QString& folder : browser->searchPaths()) {
        const QString candidate = QDir(folder).filePath(path);
        if (QFileInfo(candidate).isReadable())
            return candidate;
    }
    return path;
}

QVariant LoadPicture(QTextDocument* document, const QUrl& name)
{
    QImage image;
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        image = PictureIO::DecodeBytes(DataAddressBytes(name));
    } else {
        const QString path = LocalPath(document, name);
        if (!path.isEmpty())
            image = PictureIO::Decode(path);
    }
    if (image.isNull())
        image = Placeholder();
    // Pixmaps for the window thread, pictures elsewhere, as QTextDocument does.
    const QVariant picture = QCoreApplication::instance() && QThread::currentThread() == qApp->thread()
                                 ? QVariant(QPixmap::fromImage(image))
                                 : QVariant(image);
    document->addResource(QTextDocument::ImageResource, name, picture);
    return picture;
}

// Every resource a text view of the program reads comes through here.
QVariant LoadResource(QTextDocument* document, int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource)
        return LoadPicture(document, name);
    const qint64 limit = type == QTextDocument::StyleSheetResource ? kMaxStyleSheetBytes : kMaxPageBytes;
    QByteArray bytes;
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        bytes = DataAddressBytes(name);
        if (bytes.size() > limit)
            return QVariant();
    } else {
        const QString path = LocalPath(document, name);
        if (path.isEmpty() || !ReadTextResource(path, limit, bytes))
            return QVariant();   // shown as missing
    }
    return bytes;
}

}  // namespace

bool ReadTextResource(const QString& path, qint64 maxBytes, QByteArray& bytes, QString* reason)
{
    bytes.clear();
    auto refuse = [reason](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    const QString tooLarge = QStringLiteral("The file is larger than %1 MB.").arg(maxBytes / (1024 * 1024));
    if (path.startsWith(QLatin1Char(':'))) {   // built into the program
        QFile resource(path);
        if (!resource.open(QIODevice::ReadOnly))
            return refuse(resource.errorString());
        if (resource.size() > maxBytes)
            return refuse(tooLarge);
        bytes = resource.readAll();
        return true;
    }
    // Opened without waiting (a pipe opens at once), then judged by what was
    // opened: the file a link leads to, not the link.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return refuse(errno == ENXIO ? QStringLiteral("The name is not a plain file.") : qt_error_string(errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(QStringLiteral("The name is not a plain file."));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return refuse(tooLarge);
    }
    // What the file held when it was opened; it may shrink meanwhile, never grow past it.
    bytes.resize(qsizetype(st.st_size));
    qint64 done = 0;
    while (done < st.st_size) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(st.st_size - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            bytes.clear();
            return refuse(qt_error_string(error));
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    bytes.truncate(qsizetype(done));
    return true;
}

GuardedTextDocument::GuardedTextDocument(QObject* parent) : QTextDocument(parent) {}

QVariant GuardedTextDocument::loadResource(int type, const QUrl& name)
{
    return LoadResource(this, type, name);
}

GuardedTextBrowser::GuardedTextBrowser(QWidget* parent) : QTextBrowser(parent)
{
    UseGuardedPictures(this);
}

QVariant GuardedTextBrowser::loadResource(int type, const QUrl& name)
{
    return LoadResource(document(), type, name);
}

void UseGuardedPictures(QTextEdit* view)
{
    if (!view || qobject_cast<GuardedTextDocument*>(view->document()))
        return;
    const QTextDocument* old = view->document();
    auto* document = new GuardedTextDocument(view);
    document->setDefaultFont(old->defaultFont());
    document->setDefaultStyleSheet(old->defaultStyleSheet());
    document->setDefaultTextOption(old->defaultTextOption());
    document->setDocumentMargin(old->documentMargin());
    document->setUndoRedoEnabled(old->isUndoRedoEnabled());
    view->setDocument(document);
}
