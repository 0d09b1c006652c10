#include "imaging/PictureDocument.h"

#include "imaging/PictureIO.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMetaMethod>
#include <QPainter>
#include <QPixmap>
#include <QTextEdit>
#include <QThread>
#include <QUrl>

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

}  // namespace

GuardedTextDocument::GuardedTextDocument(QObject* parent) : QTextDocument(parent) {}

QVariant GuardedTextDocument::loadResource(int type, const QUrl& name)
{
    if (type != QTextDocument::ImageResource)
        return QTextDocument::loadResource(type, name);
    // The view is asked first, as QTextDocument asks it: a browser reads the
    // file its page names (relative to the page) and hands over its bytes.
    QVariant offered;
    if (QObject* view = parent()) {
        const int index = view->metaObject()->indexOfMethod("loadResource(int,QUrl)");
        if (index >= 0)
            view->metaObject()->method(index).invoke(view, Qt::DirectConnection, Q_RETURN_ARG(QVariant, offered),
                                                     Q_ARG(int, type), Q_ARG(QUrl, name));
    }
    if (offered.userType() == QMetaType::QImage || offered.userType() == QMetaType::QPixmap) {
        addResource(type, name, offered);   // a picture the program made
        return offered;
    }
    QImage image;
    if (offered.userType() == QMetaType::QByteArray) {
        image = PictureIO::DecodeBytes(offered.toByteArray());
    } else if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        image = PictureIO::DecodeBytes(DataAddressBytes(name));
    } else {
        // A relative name is taken from the document's own address, else
        // from the working folder, as QTextDocument takes it.
        QUrl url = name;
        if (url.isRelative()) {
            const QUrl current(metaInformation(QTextDocument::DocumentUrl));
            const QFileInfo currentFile(current.toLocalFile());
            if (!current.isRelative() && !(current.isLocalFile() && currentFile.isRelative()))
                url = current.resolved(name);
            else if (currentFile.exists())
                url = QUrl::fromLocalFile(currentFile.absolutePath() + QLatin1Char('/')).resolved(name);
            else
                url.setScheme(QStringLiteral("file"));
        }
        const QString path = url.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + url.path() : url.toLocalFile();
        if (!path.isEmpty())
            image = PictureIO::Decode(path);
    }
    if (image.isNull())
        image = Placeholder();
    // Pixmaps for the window thread, pictures elsewhere, as QTextDocument does.
    const QVariant picture = QCoreApplication::instance() && QThread::currentThread() == qApp->thread()
                                 ? QVariant(QPixmap::fromImage(image))
                                 : QVariant(image);
    addResource(type, name, picture);
    return picture;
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
