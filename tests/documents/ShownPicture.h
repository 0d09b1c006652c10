#pragma once
// What a text document shows of its first picture, for the tests that paste
// or load hostile pictures into the program's text boxes and views.

#include "imaging/PictureDocument.h"

#include <QImage>
#include <QPixmap>
#include <QString>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

// The first picture `doc` holds: "none", "placeholder" when it shows the mark
// of a picture that is not shown, else the picture's size.
inline QString ShownPicture(QTextDocument* doc)
{
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QVariant shown = doc->resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()));
            const QImage image = shown.userType() == QMetaType::QPixmap ? shown.value<QPixmap>().toImage()
                                                                         : shown.value<QImage>();
            GuardedTextDocument probe;
            const QVariant mark = probe.resource(QTextDocument::ImageResource,
                                                 QUrl::fromLocalFile(QStringLiteral("/nonexistent/picture.png")));
            if (image == mark.value<QPixmap>().toImage())
                return QStringLiteral("placeholder");
            return QStringLiteral("%1x%2").arg(image.width()).arg(image.height());
        }
    }
    return QStringLiteral("none");
}
