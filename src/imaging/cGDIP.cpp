/*
 * Draws pictures and text through a QPainter and gives each outcome as a GDI+ status number. The
 * three creating calls go through begin, which ties a painter to a device; drawing and transform
 * calls then work on that painter and give InvalidParameter while there is none. Results pass
 * through cGraphics::status to GdipCheckStatus, which keeps the last status and has the cGDIP
 * object, if set, announce failures. The device is held by plain pointer, so Dispose or
 * destruction must come before the device goes.
 */
#include "imaging/cGDIP.h"

#include "imaging/cBitmap.h"

#include <QImage>
#include <QWidget>

namespace {
// Starts at 1 because a token of 0 means that start-up failed.
quint32 g_nextToken = 1;
}

cGDIP::cGDIP() : m_token(g_nextToken++) {}

cGDIP::~cGDIP() = default;

QString cGDIP::StatusText(int status)
{
    // Status numbers index this table directly, so the order is fixed: 2 gives "Invalid
    // Parameter". Slot 0 only fills the place of Ok and has no text.
    static const char* const texts[] = {
        nullptr, "Generic Error", "Invalid Parameter", "Out Of Memory", "Object Busy", "Insufficient Buffer",
        "Not Implemented", "Win32 Error", "Wrong State", "Aborted", "File Not Found", "Value Overflow",
        "Access Denied", "Unknown Image Format", "FontFamily Not Found", "FontStyle Not Found",
        "Not TrueType Font", "Unsupported Gdiplus Version", "Gdiplus Not Initialized", "Property Not Found",
        "Property Not Supported"};
    // The lower bound keeps the null entry from being read, so 0 gets the unknown text, as 21
    // does.
    if (status >= 1 && status <= 20)
        return QString::fromLatin1(texts[status]);
    return QStringLiteral("Unknown GDI+ Error");
}

void cGDIP::Error(int lGdiError, const QString& sClassName)
{
    emit ErrorEvent(lGdiError, StatusText(lGdiError), sClassName);
}

int GdipCheckStatus(int status, int& lastStatus, cGDIP* gdip, const QString& className)
{
    if (status == GdipStatus::Ok) {
        lastStatus = 0;
        return 0;
    }
    // Stored before the report, because slots run synchronously and may read CurErr.
    lastStatus = status;
    if (gdip)
        gdip->Error(status, className);
    return lastStatus;
}

// ---- cGraphics -------------------------------------------------------------

cGraphics::~cGraphics()
{
    if (m_painter) {
        // ReleaseDC reports InvalidParameter when no device is handed out, so it is called only
        // when one is.
        if (m_dc)
            ReleaseDC();
        Dispose();
    }
}

int cGraphics::status(int s) { return GdipCheckStatus(s, m_lastStatus, gdip, QStringLiteral("cGraphics")); }

int cGraphics::begin(QPaintDevice* device)
{
    // A null or empty device is refused before the current painter is touched, so a surface
    // already in use stays usable.
    if (!device || device->width() <= 0 || device->height() <= 0)
        return status(GdipStatus::InvalidParameter);
    // The old painter goes first: a paint device takes one active painter at a time, and the new
    // device may be the same one.
    m_painter.reset();
    auto painter = std::make_unique<QPainter>();
    if (!painter->begin(device))
        return status(GdipStatus::GenericError);
    m_painter = std::move(painter);
    m_device = device;
    // Carries a mode chosen earlier over to the new painter, which starts with default render
    // hints.
    SetInterpolationMode(m_interpolation);
    return status(GdipStatus::Ok);
}

int cGraphics::Clear()
{
    if (!m_painter)
        return status(GdipStatus::InvalidParameter);
    if (m_device->devType() == QInternal::Image) {
        // Straight into the pixels, so that a non-premultiplied surface keeps the colour.
        QPaintDevice* device = m_device;
        const int mode = m_interpolation;
        // The painter has to let go of the image before its pixels are filled directly; it is
        // begun again on the same image afterwards.
        m_painter->end();
        static_cast<QImage*>(device)->fill(QColor::fromRgba(0x00FFFFFFu));
        m_painter->begin(device);
        m_interpolation = mode;
        return status(GdipStatus::Ok);
    }
    const QPainter::CompositionMode mode = m_painter->compositionMode();
    // Source mode replaces the pixels. Under the default blending, a colour with alpha 0 would
    // leave them unchanged.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    m_painter->fillRect(QRect(0, 0, m_device->width(), m_device->height()), QColor::fromRgba(0x00FFFFFFu));
    m_painter->setCompositionMode(mode);
    return status(GdipStatus::Ok);
}

int cGraphics::CreateFromHdc(QPaintDevice* lhDC) { return begin(lhDC); }
int cGraphics::CreateFromHWND(QWidget* lHwnd) { return begin(lHwnd); }
// A null image is passed on as no device, so begin answers InvalidParameter.
int cGraphics::GetGraphicsContext(QImage* lBitmap) { return begin(lBitmap && !lBitmap->isNull() ? lBitmap : nullptr); }

void cGraphics::Dispose()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
    m_painter.reset();
    m_device = nullptr;
}

int cGraphics::DrawImageI(const QImage* img, int x, int y)
{
    if (!m_painter || !img || img->isNull())
        return status(GdipStatus::InvalidParameter);
    m_painter->drawImage(x, y, *img);
    return status(GdipStatus::Ok);
}

int cGraphics::DrawImageRectI(const QImage* img, int x, int y, int w, int h)
{
    if (!m_painter || !img || img->isNull())
        return status(GdipStatus::InvalidParameter);
    // Only modes 6 and 7 scale beforehand, and only when a side shrinks: 400 x 300 into 100 x 75
    // is averaged first, while 100 x 75 into 400 x 300 goes straight to the painter with its
    // current smoothing hint.
    if (m_interpolation == GdipInterpolation::HighQualityBilinear || m_interpolation == GdipInterpolation::HighQualityBicubic) {
        // High-quality modes: average the source over each target pixel.
        if (w > 0 && h > 0 && (w < img->width() || h < img->height())) {
            m_painter->drawImage(QRect(x, y, w, h), img->scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
            return status(GdipStatus::Ok);
        }
    }
    m_painter->drawImage(QRect(x, y, w, h), *img);
    return status(GdipStatus::Ok);
}

int cGraphics::DrawImageRectRectI(const QImage* img, int dstx, int dsty, int dw, int dh, int srcx, int srcy, int sw,
                                  int sh)
{
    if (!m_painter || !img || img->isNull())
        return status(GdipStatus::InvalidParameter);
    m_painter->drawImage(QRect(dstx, dsty, dw, dh), *img, QRect(srcx, srcy, sw, sh));
    return status(GdipStatus::Ok);
}

int cGraphics::DrawImageRectRectIAttr(const QImage* img, int dstx, int dsty, int dw, int dh, int srcx, int srcy,
                                      int sw, int sh, quint32 keyColor)
{
    if (!m_painter || !img || img->isNull())
        return status(GdipStatus::InvalidParameter);
    // Works on a copy, so the caller's image keeps its pixels. ARGB32 gives one unpremultiplied
    // QRgb per pixel, which the comparison below relies on.
    QImage keyed = img->copy(srcx, srcy, sw, sh).convertToFormat(QImage::Format_ARGB32);
    // Alpha is masked off on both sides, so the key 0xFFFF00FF also matches a half-transparent
    // pixel of that colour.
    const QRgb key = QRgb(keyColor) & 0x00FFFFFFu;
    for (int y = 0; y < keyed.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x)
            if ((line[x] & 0x00FFFFFFu) == key)
                line[x] = 0;
    }
    m_painter->drawImage(QRect(dstx, dsty, dw, dh), keyed);
    return status(GdipStatus::Ok);
}

int cGraphics::DrawString(const QString& sText, quint32 lColor, const cFont& oFont, int lLeft, int lTop)
{
    if (!m_painter || !oFont.handle())
        return status(GdipStatus::InvalidParameter);
    // Font and pen are changed for this text only; restore puts the painter's own back.
    m_painter->save();
    m_painter->setFont(*oFont.handle());
    m_painter->setPen(QColor::fromRgba(lColor));
    const QFontMetrics metrics(*oFont.handle());
    // drawText takes the baseline, while lTop is the top of the text: with lTop 10 and an ascent
    // of 12 the baseline is at 22.
    m_painter->drawText(QPointF(lLeft, lTop + metrics.ascent()), sText);
    m_painter->restore();
    return status(GdipStatus::Ok);
}

QPaintDevice* cGraphics::GetDC()
{
    // Called for its record and report; the caller sees a failure as a null pointer or through
    // CurErr.
    status(m_device ? GdipStatus::Ok : GdipStatus::InvalidParameter);
    m_dc = m_device;
    return m_dc;
}

void cGraphics::ReleaseDC()
{
    status(m_dc ? GdipStatus::Ok : GdipStatus::InvalidParameter);
    m_dc = nullptr;
}

int cGraphics::ResetTransform()
{
    if (!m_painter)
        return status(GdipStatus::InvalidParameter);
    m_painter->resetTransform();
    return status(GdipStatus::Ok);
}

int cGraphics::RotateTransform(float angle, MatrixOrder order)
{
    if (!m_painter)
        return status(GdipStatus::InvalidParameter);
    QTransform r;
    r.rotate(angle);
    // In Qt the left factor is applied first. With a translation by (10, 0) in place and an angle
    // of 90 degrees, the point (1, 0) goes to (10, 1) for Prepend and to (0, 11) for Append.
    m_painter->setTransform(order == MatrixOrder::Prepend ? r * m_painter->transform() : m_painter->transform() * r);
    return status(GdipStatus::Ok);
}

int cGraphics::SetInterpolationMode(int eMode)
{
    if (eMode < 0 || eMode > 7)
        return status(GdipStatus::InvalidParameter);
    // Kept even without a painter, for begin to apply later, although the call then still returns
    // InvalidParameter.
    m_interpolation = eMode;
    if (m_painter)
        m_painter->setRenderHint(QPainter::SmoothPixmapTransform, eMode != GdipInterpolation::NearestNeighbor &&
                                                                      eMode != GdipInterpolation::LowQuality);
    return m_painter ? status(GdipStatus::Ok) : status(GdipStatus::InvalidParameter);
}

int cGraphics::SetTextRenderingHint(int eHint)
{
    if (!m_painter || eHint < 0 || eHint > 5)
        return status(GdipStatus::InvalidParameter);
    // Hints 0, 3, 4 and 5 turn text smoothing on; 1 and 2 turn it off.
    m_painter->setRenderHint(QPainter::TextAntialiasing, eHint >= 3 || eHint == 0);
    return status(GdipStatus::Ok);
}

int cGraphics::TranslateTransform(float dx, float dy, MatrixOrder order)
{
    if (!m_painter)
        return status(GdipStatus::InvalidParameter);
    QTransform t;
    t.translate(dx, dy);
    // Same factor order as in RotateTransform: Prepend moves along the axes of the existing
    // transform, Append along those of the device.
    m_painter->setTransform(order == MatrixOrder::Prepend ? t * m_painter->transform() : m_painter->transform() * t);
    return status(GdipStatus::Ok);
}

// The meta-object code of this file's classes, here so a program that
// needs none of them links none of their libraries.
#include "moc_cGDIP.cpp"
