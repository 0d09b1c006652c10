#pragma once
// What a text document shows of its first picture, for the tests that paste
// or load hostile pictures into the program's text boxes and views.

#include "imaging/PictureDocument.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

// Lets the window run until the pictures a view of `doc` decodes off the
// window thread have come (at most a minute).
inline void WaitForPictures(QTextDocument* doc)
{
    auto* guarded = qobject_cast<GuardedTextDocument*>(doc);
    QDeadlineTimer deadline(60'000);
    while (guarded && guarded->picturesPending() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    QCoreApplication::processEvents();
}

// The pictures `doc` holds, in order, once they have come: "placeholder" for
// one that shows the mark of a picture that is not shown, else the picture's
// size.
inline QStringList ShownPictures(QTextDocument* doc)
{
    WaitForPictures(doc);
    GuardedTextDocument probe;
    const QImage mark = probe.resource(QTextDocument::ImageResource,
                                       QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png")))
                            .value<QPixmap>()
                            .toImage();
    QStringList shownPictures;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QVariant shown = doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
            const bool pixmap = shown.userType() == QMetaType::QPixmap;
            const QSize size = pixmap ? shown.value<QPixmap>().size() : shown.value<QImage>().size();
            const bool marked = size == mark.size()
                                && (pixmap ? shown.value<QPixmap>().toImage() : shown.value<QImage>()) == mark;
            shownPictures << (marked ? QStringLiteral("placeholder")
                                     : QStringLiteral("%1x%2").arg(size.width()).arg(size.height()));
        }
    }
    return shownPictures;
}

// The first picture `doc` holds as ShownPictures tells it; "none" when it holds none.
inline QString ShownPicture(QTextDocument* doc)
{
    const QStringList shown = ShownPictures(doc);
    return shown.isEmpty() ? QStringLiteral("none") : shown.first();
}
