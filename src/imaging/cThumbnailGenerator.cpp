/*
 * Makes a thumbnail for one file and hands it over in an in-memory surface. GetThumbnail splits
 * the path, tries the file as a picture, falls back to the desktop icon where that is allowed, and
 * copies the result into a new pcMemDC owned by the caller. The surface grows on demand, and its
 * width and height stay 0 while it holds no image.
 */
#include "imaging/cThumbnailGenerator.h"

#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"

#include <QApplication>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QThread>

void pcMemDC::rebuild(int w, int h)
{
    // Cleared first, so a bad size or a failed allocation leaves an empty surface with matching
    // zero sizes.
    m_surface = QImage();
    m_width = 0;
    m_height = 0;
    if (w <= 0 || h <= 0)
        return;
    QImage surface(w, h, QImage::Format_ARGB32_Premultiplied);
    if (surface.isNull())
        return;
    // A new QImage has undefined pixels, so the area that no bitmap covers is made opaque black.
    surface.fill(Qt::black);
    m_surface = surface;
    m_width = w;
    m_height = h;
}

void pcMemDC::setWidth(int lW)
{
    if (lW > m_width) {
        // Holds the old pixels through rebuild, which drops the surface. A surface needs both
        // sides, so setWidth(50) on an empty one gives 50 x 1.
        const QImage old = m_surface;
        rebuild(lW, m_height > 0 ? m_height : 1);
        if (!old.isNull() && !m_surface.isNull()) {
            QPainter p(&m_surface);
            p.drawImage(0, 0, old);
        }
    }
}

void pcMemDC::setHeight(int lH)
{
    if (lH > m_height) {
        const QImage old = m_surface;
        rebuild(m_width > 0 ? m_width : 1, lH);
        if (!old.isNull() && !m_surface.isNull()) {
            QPainter p(&m_surface);
            p.drawImage(0, 0, old);
        }
    }
}

void pcMemDC::CreateFromHBitmap(const QImage& hBmp)
{
    if (hBmp.isNull())
        return;
    if (hBmp.width() > m_width || hBmp.height() > m_height)
        rebuild(qMax(m_width, hBmp.width()), qMax(m_height, hBmp.height()));
    if (m_surface.isNull())
        return;
    QPainter p(&m_surface);
    // Copies alpha as it is instead of blending the bitmap over the black ground.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(0, 0, hBmp);
}

void pcMemDC::PaintPicture(QPaintDevice* hDCTo, int lLeft, int lTop, int lWidth, int lHeight, int lSrcLeft,
                           int lSrcTop)
{
    if (!hDCTo || m_surface.isNull())
        return;
    if (lWidth < 0)
        lWidth = m_width;
    if (lHeight < 0)
        lHeight = m_height;
    QPainter p(hDCTo);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(lLeft, lTop), m_surface, QRect(lSrcLeft, lSrcTop, lWidth, lHeight));
}

QImage pcMemDC::Picture(int lLeft, int lTop, int lWidth, int lHeight) const
{
    if (lWidth < 0)
        lWidth = m_width;
    if (lHeight < 0)
        lHeight = m_height;
    if (m_surface.isNull() || lWidth <= 0 || lHeight <= 0)
        return QImage();
    return m_surface.copy(lLeft, lTop, lWidth, lHeight);
}

std::unique_ptr<pcMemDC> cThumbnailGenerator::GetThumbnail()
{
    const QString name = QDir::fromNativeSeparators(m_fileName);
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || m_width <= 0 || m_height <= 0)
        return nullptr;
    QString folder = name.left(slash);
    // A file directly under the root, such as "/a.png", leaves an empty folder part.
    if (folder.isEmpty())
        folder = QStringLiteral("/");
    const QString leaf = name.mid(slash + 1);
    // The item must be in its folder under exactly this name (file names
    // compare with regard to case here).
    const QDir dir(folder);
    if (leaf.isEmpty() || !QFileInfo::exists(dir.filePath(leaf)))
        return nullptr;
    const QString path = dir.filePath(leaf);
    const QSize box(m_width, m_height);
    QImage picture;
    bool isPicture = false;
    // Folders skip the decode and can only get an icon.
    if (QFileInfo(path).isFile()) {
        QSize size;
        if (PictureClient::ReadHeader(path, size)) {
            // A picture: its thumbnail is its decode, or none at all (a
            // picture that cannot be decoded is not shown as a file).
            isPicture = true;
            QSize target = size;
            // The default options, 296 (0x128), lack the 0x4 bit, so a decode is then asked for
            // exactly the desired size, 41 x 41 unless set, whatever the picture's proportions.
            if (m_options & IEIFLAG_ASPECT)
                target = PictureIO::FittedSize(size, m_width, m_height);
            else
                target = box;
            picture = PictureClient::Decode(path, target);
        }
    }
    QCoreApplication* app = QCoreApplication::instance();
    // QPixmap belongs to the GUI thread and needs a GUI application, so on another thread a file
    // that is no picture gives null.
    if (picture.isNull() && !isPicture && qobject_cast<QApplication*>(app) && QThread::currentThread() == app->thread()) {
        // Not a picture: the desktop's icon for the file's type (drawn on the window thread only).
        QFileIconProvider provider;
        const QIcon icon = provider.icon(QFileInfo(path));
        const QPixmap pixmap = icon.pixmap(box);
        if (!pixmap.isNull())
            picture = pixmap.toImage();
    }
    if (picture.isNull())
        return nullptr;
    auto dc = std::make_unique<pcMemDC>();
    // The new surface is empty, so it takes exactly the picture's size.
    dc->CreateFromHBitmap(picture);
    return dc;
}
