/*
 * Shows a picture in a child box, either fitted to the control or at a whole-number zoom that can
 * be dragged. cDIB32 holds and transforms the pixels, while ucCanvas keeps the view. Resize
 * derives the box, the scroll limits and the offsets; paintRects turns these into source and
 * target areas; eventFilter paints the box with them and turns its mouse and key events into
 * signals with picture coordinates. After a change of picture, zoom or fit mode, Resize must run
 * before box and limits agree again.
 */
#include "imaging/ucCanvas.h"

#include "imaging/ColorConversions.h"

#include <QApplication>
#include <QBitmap>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace {
// Ties go to the even number under the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int roundHalfEven(double v) { return int(std::nearbyint(v)); }
int shiftOf(Qt::KeyboardModifiers m)
{
    // The bits add up, so Ctrl with Alt gives 6.
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}
// One button gives one value; a button other than these three gives 0. buttonsOf uses the same
// values as bits, so left and right held together give 3.
int buttonOf(Qt::MouseButton b) { return b == Qt::LeftButton ? 1 : b == Qt::RightButton ? 2 : b == Qt::MiddleButton ? 4 : 0; }
int buttonsOf(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}

// The canvas cursors, drawn here: a pipette for picking, an open and a closed hand.
QCursor canvasCursor(const char* name)
{
    if (qstrcmp(name, "CURSOR_PICKCOLOR") == 0)
        return QCursor(Qt::CrossCursor);
    if (qstrcmp(name, "CURSOR_HANDCATCH") == 0)
        return QCursor(Qt::ClosedHandCursor);
    // Every other name ends here, CURSOR_HANDOVER among them.
    return QCursor(Qt::OpenHandCursor);
}
}  // namespace

// ---- cDIB32 ------------------------------------------------------------------

bool cDIB32::Create(int width, int height, quint32 backColor)
{
    // The old picture goes first, so each failure below, the exception included, leaves an empty
    // one.
    Destroy();
    if (width <= 0 || height <= 0)
        return false;
    // Computed in 64 bits, since the product can exceed an int: 30000 x 20000 pixels need
    // 2,400,000,000 bytes and throw.
    if (qint64(width) * 4 * height > INT32_MAX)
        throw std::overflow_error("Overflow");
    m_image = QImage(width, height, QImage::Format_RGB32);
    if (m_image.isNull()) {
        Destroy();
        return false;
    }
    Cls(backColor);
    return true;
}

int cDIB32::CreateFromStdPicture(const QImage& picture)
{
    if (picture.isNull())
        return 0;
    if (!Create(picture.width(), picture.height(), 0))
        return 0;
    LoadBlt(picture);
    return 32;
}

void cDIB32::Cls(quint32 color)
{
    if (m_image.isNull())
        return;
    m_image.fill(OleToQColor(qint32(color)));
}

void cDIB32::LoadBlt(const QImage& source, int x, int y)
{
    if (m_image.isNull() || source.isNull())
        return;
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    // Takes the part of the source that starts at (x, y) and has this picture's size. Where the
    // source is smaller, the pixels already here stay.
    p.drawImage(QPoint(0, 0), source, QRect(x, y, Width(), Height()));
}

void cDIB32::LoadDIBBlt(const cDIB32& other)
{
    if (m_image.isNull() || other.m_image.isNull())
        return;
    // The other picture is stretched over the whole of this one, whose size does not change.
    other.Stretch(&m_image, 0, 0, Width(), Height(), 0, 0, other.Width(), other.Height(), false);
}

void cDIB32::Paint(QPaintDevice* target, int x, int y, int scale) const
{
    if (m_image.isNull() || !target)
        return;
    Stretch(target, x, y, scale * Width(), scale * Height(), 0, 0, Width(), Height(), false);
}

void cDIB32::Stretch(QPaintDevice* target, int x, int y, int width, int height, int srcX, int srcY, int srcWidth,
                     int srcHeight, bool smooth) const
{
    if (m_image.isNull() || !target)
        return;
    // Opens its own painter, so the target must have no other active one, and a widget can be a
    // target only during its paint event.
    QPainter p(target);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.drawImage(QRect(x, y, width, height), m_image, QRect(srcX, srcY, srcWidth, srcHeight));
}

void cDIB32::Destroy() { m_image = QImage(); }

void cDIB32::Orientation(bool quarterTurn, bool mirrorHorizontally, bool mirrorVertically)
{
    if (m_image.isNull())
        return;
    const int W = Width(), H = Height();
    // The mirrors apply to the turned picture but are done before the turn. A quarter turn swaps
    // the axes, so a vertical mirror then becomes a horizontal one here, and the reverse below.
    if ((mirrorHorizontally && !quarterTurn) || (mirrorVertically && quarterTurn))
        m_image = m_image.mirrored(true, false);
    if ((mirrorVertically && !quarterTurn) || (mirrorHorizontally && quarterTurn))
        m_image = m_image.mirrored(false, true);
    if (quarterTurn) {
        // Keeps the pixels alive, because Create drops m_image before making the new one with
        // swapped sides.
        const QImage copy = m_image;
        Create(H, W, 0);
        for (int y = 0; y < H; ++y) {
            const QRgb* src = reinterpret_cast<const QRgb*>(copy.constScanLine(y));
            // Turns counter-clockwise: column x becomes row W - 1 - x. In a 3 x 2 picture, the top
            // right pixel (2, 0) goes to (0, 0).
            for (int x = 0; x < W; ++x)
                reinterpret_cast<QRgb*>(m_image.scanLine(W - 1 - x))[y] = src[x];
        }
    }
    emit ProgressEnd();
}

void cDIB32::GetBestFitInfo(int targetW, int targetH, int& x, int& y, int& w, int& h, bool stretch) const
{
    // A picture that already fits keeps its size unless stretch is set. The ratios need a picture
    // that is not empty; Resize deals with an empty one before calling.
    if (Width() > targetW || Height() > targetH || stretch) {
        const float rx = float(targetW) / float(Width()), ry = float(targetH) / float(Height());
        // The smaller ratio decides, so both sides fit: 400 x 200 into 100 x 100 has ratios 0.25
        // and 0.5 and gives 100 x 50 at (0, 25).
        if (rx >= ry) {
            h = targetH;
            w = roundHalfEven(double(ry * float(Width())));
        } else {
            w = targetW;
            h = roundHalfEven(double(rx * float(Height())));
        }
    } else {
        w = Width();
        h = Height();
    }
    x = (targetW - w) / 2;
    y = (targetH - h) / 2;
}

void cDIB32::CopyToClipboard() const
{
    if (m_image.isNull() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::clipboard()->setImage(m_image);
}

// ---- ucCanvas ------------------------------------------------------------------

ucCanvas::ucCanvas(QWidget* parent) : QWidget(parent), m_box(new QWidget(this))
{
    m_box->setObjectName(QStringLiteral("iCanvas"));
    // Qt then skips erasing the background, since the picture is painted over the whole box.
    m_box->setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves are reported with no button held too, which MouseMove relies on.
    m_box->setMouseTracking(true);
    m_box->setFocusPolicy(Qt::StrongFocus);
    // The box is a plain QWidget; its painting and input are handled in eventFilter.
    m_box->installEventFilter(this);
    m_box->setGeometry(-1, -1, 0, 0);
    connect(&DIB, &cDIB32::Progress, this, &ucCanvas::DIBProgress);
    connect(&DIB, &cDIB32::ProgressEnd, this, &ucCanvas::DIBProgressEnd);
}

void ucCanvas::setWorkMode(int mode)
{
    m_workMode = mode;
    applyCursor();
}

void ucCanvas::applyCursor()
{
    m_box->unsetCursor();
    // A work mode other than 0 comes before the hand, which shows only if there is something to
    // drag. Fit mode leaves old limits in place, so m_fit is tested as well.
    if (m_workMode != 0)
        m_box->setCursor(canvasCursor("CURSOR_PICKCOLOR"));
    else if (!m_fit && (m_limX != 0 || m_limY != 0))
        m_box->setCursor(canvasCursor("CURSOR_HANDOVER"));
}

QRect ucCanvas::boxRect() const { return m_box->geometry(); }

void ucCanvas::Resize()
{
    if (DIB.Width() == 0) {
        m_box->setGeometry(-1, -1, 0, 0);
        update();
        applyCursor();
        return;
    }
    const int innerW = width(), innerH = height();
    int bx, by, bw, bh;
    if (m_fit) {
        DIB.GetBestFitInfo(innerW, innerH, bx, by, bw, bh, false);
    } else {
        const int zw = DIB.Width() * m_zoom, zh = DIB.Height() * m_zoom;
        if (innerW >= zw) {
            m_limX = 0;
            bw = zw;
        } else {
            // The limit is the hidden part: 400 zoomed pixels in a control 300 wide leave 100 to
            // scroll, and the box fills the width.
            m_limX = zw - innerW;
            bw = innerW;
        }
        if (innerH >= zh) {
            m_limY = 0;
            bh = zh;
        } else {
            m_limY = zh - innerH;
            bh = innerH;
        }
        bx = (innerW - bw) / 2;
        by = (innerH - bh) / 2;
    }
    m_box->setGeometry(bx, by, bw, bh);
    if (!m_fit) {
        // Keeps the relative position: offset 25 of 100 becomes 50 when the limit grows to 200.
        // With no earlier limit the view starts in the middle. This must run before the previous
        // values are overwritten below.
        m_offX = m_prevLimX == 0 ? roundHalfEven(m_limX / 2.0) : roundHalfEven(double(m_prevOffX) * m_limX / m_prevLimX);
        m_offY = m_prevLimY == 0 ? roundHalfEven(m_limY / 2.0) : roundHalfEven(double(m_prevOffY) * m_limY / m_prevLimY);
    }
    m_prevOffX = float(m_offX);
    m_prevOffY = float(m_offY);
    m_prevLimX = float(m_limX);
    m_prevLimY = float(m_limY);
    update();
    Repaint();
    // Emitted once offsets and limits are final, so a slot sees the new view.
    emit Resized();
    applyCursor();
}

void ucCanvas::resizeEvent(QResizeEvent*) { Resize(); }

void ucCanvas::paintEvent(QPaintEvent*)
{
    // The surround: the control less the box, in the application-workspace colour.
    QPainter p(this);
    QRegion surround(rect());
    surround -= QRegion(m_box->geometry());
    p.setClipRegion(surround);
    p.fillRect(rect(), OleToQColor(OleColor::System(OleColor::ApplicationWorkspace)));
}

ucCanvas::PaintRects ucCanvas::paintRects() const
{
    PaintRects r{};
    const int bw = m_box->width(), bh = m_box->height();
    // With nothing to scroll on this axis, the full picture width maps onto the full box width.
    if (m_fit || m_limX == 0) {
        r.srcX = 0;
        r.srcW = DIB.Width();
        r.dstX = 0;
        r.dstW = bw;
    } else {
        // Starts at a whole picture pixel and shifts left by the part already scrolled past:
        // offset 10 at zoom 4 gives source 2 and target -2.
        r.srcX = m_offX / m_zoom;
        r.dstX = -(m_offX % m_zoom);
        // The two extra pixels cover the cut one at the left and the remainder of the division. A
        // box of 100 at zoom 4 takes 27 pixels, 108 wide, and from -2 that reaches 106.
        r.srcW = bw / m_zoom + 2;
        r.dstW = m_zoom * r.srcW;
    }
    if (m_fit || m_limY == 0) {
        r.srcY = 0;
        r.srcH = DIB.Height();
        r.dstY = 0;
        r.dstH = bh;
    } else {
        r.srcY = m_offY / m_zoom;
        r.dstY = -(m_offY % m_zoom);
        r.srcH = bh / m_zoom + 2;
        r.dstH = m_zoom * r.srcH;
    }
    return r;
}

void ucCanvas::Repaint() { m_box->update(); }

QPoint ucCanvas::toPicture(const QPointF& boxPos) const
{
    const int ox = m_fit ? 0 : m_offX, oy = m_fit ? 0 : m_offY;
    // Rounds down, so a position left of the picture gives -1 and not 0. At zoom 4 with offset 10,
    // box position 3 gives 13 / 4, which is pixel 3.
    return QPoint(int(std::floor(double(qRound(boxPos.x()) + ox) / m_zoom)),
                  int(std::floor(double(qRound(boxPos.y()) + oy) / m_zoom)));
}

void ucCanvas::boxPress(int button, int shift, const QPointF& pos)
{
    if (m_workMode == 0 && !m_fit && (m_limX != 0 || m_limY != 0))
        m_box->setCursor(canvasCursor("CURSOR_HANDCATCH"));
    // Only the left button drags; m_last is where the next move measures from.
    m_dragging = button == 1;
    m_last = pos.toPoint();
    const QPoint pic = toPicture(pos);
    emit MouseDown(button, shift, pic.x(), pic.y());
}

void ucCanvas::mousePressEvent(QMouseEvent* e)
{
    // On the surface around the box: relative to the box, which takes the mouse.
    const QPointF pos = e->position() - QPointF(m_box->pos());
    // Sends the following moves and the release to the box, so eventFilter handles a drag begun
    // outside it; the release ends the grab.
    m_box->grabMouse();
    boxPress(buttonOf(e->button()), shiftOf(e->modifiers()), pos);
}

bool ucCanvas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_box)
        return false;
    switch (event->type()) {
    case QEvent::Paint: {
        // Nothing to draw, but the event still counts as handled.
        if (DIB.Width() == 0)
            return true;
        const PaintRects r = paintRects();
        DIB.Stretch(m_box, r.dstX, r.dstY, r.dstW, r.dstH, r.srcX, r.srcY, r.srcW, r.srcH, false);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        boxPress(buttonOf(e->button()), shiftOf(e->modifiers()), e->position());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // Qt sends this in place of the second press, so it is passed on as a left press without
        // modifiers at the last recorded position.
        boxPress(1, 0, m_last);
        return true;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_dragging && m_workMode == 0) {
            const QPoint now = e->position().toPoint();
            // The picture follows the hand: moving 5 to the left raises the offset by 5, held
            // between 0 and the limit.
            m_offX = qMin(qMax(m_last.x() - now.x() + m_offX, 0), m_limX);
            m_offY = qMin(qMax(m_last.y() - now.y() + m_offY, 0), m_limY);
            m_last = now;
            // At the edge of the range the offset stops changing, and neither a repaint nor Scroll
            // follows.
            if (m_offX != int(m_prevOffX) || m_offY != int(m_prevOffY)) {
                Repaint();
                emit Scroll();
            }
            // Resize scales from these values, so they must follow each drag step.
            m_prevOffX = float(m_offX);
            m_prevOffY = float(m_offY);
        }
        const QPoint pic = toPicture(e->position());
        emit MouseMove(buttonsOf(e->buttons()), shiftOf(e->modifiers()), pic.x(), pic.y());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_workMode == 0 && !m_fit && (m_limX != 0 || m_limY != 0))
            m_box->setCursor(canvasCursor("CURSOR_HANDOVER"));
        m_dragging = false;
        // Only a press on the surround grabs the mouse explicitly, so the grab is checked before
        // it is given up.
        if (QWidget::mouseGrabber() == m_box)
            m_box->releaseMouse();
        const QPoint pic = toPicture(e->position());
        emit MouseUp(buttonOf(e->button()), shiftOf(e->modifiers()), pic.x(), pic.y());
        return true;
    }
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // Keys are held back during a drag, yet still consumed, so they do not reach the parent.
        if (!m_dragging)
            emit KeyDown(e->key(), shiftOf(e->modifiers()));
        return true;
    }
    default:
        return false;
    }
}

// The meta-object code of this file's classes, here so a program that
// needs none of them links none of their libraries.
#include "moc_ucCanvas.cpp"
