/*
 * Shows one picture either fitted to the view or at actual size with scrolling, and decodes only
 * the pixels the view needs. A new picture, a mode change and a resize each run Layout, which sets
 * the scroll ranges, and then Decode, which refills m_decoded if it no longer serves; paintEvent
 * only draws what is there. In actual size m_decodedRect has to describe the region in m_decoded,
 * since both the reuse test and the drawing position depend on it.
 */
#include "search/PictureView.h"

#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent)
{
    viewport()->setAutoFillBackground(true);
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::Base, Qt::white);
    viewport()->setPalette(pal);
}

bool PictureView::SetPicture(const QString& path)
{
    // Through the picture checks: the failure is noted for the caller to show.
    QSize size;
    // Nothing is changed until the header has been read, so a failure leaves the old picture
    // intact.
    if (!PictureClient::ReadHeader(path, size))
        return false;
    m_path = path;
    m_size = size;
    // Without this reset, Decode would take the old pixels for the new picture whenever the sizes
    // match.
    m_decoded = QImage();
    m_decodedRect = QRect();
    Layout();
    Decode();
    viewport()->update();
    return true;
}

void PictureView::Clear()
{
    m_path.clear();
    m_size = QSize();
    m_decoded = QImage();
    m_decodedRect = QRect();
    Layout();
    viewport()->update();
}

void PictureView::SetFit(bool fit)
{
    if (m_fit == fit)
        return;
    m_fit = fit;
    // The pixels are scaled in one mode and a 1:1 region in the other, so they cannot be carried
    // over.
    m_decoded = QImage();
    m_decodedRect = QRect();
    Layout();
    Decode();
    viewport()->update();
}

void PictureView::Layout()
{
    const QSize view = viewport()->size();
    if (m_fit || m_size.isEmpty()) {
        horizontalScrollBar()->setRange(0, 0);
        verticalScrollBar()->setRange(0, 0);
        return;
    }
    // A picture 1000 wide in a view 800 wide scrolls from 0 to 200; a smaller one gets the range 0
    // to 0.
    horizontalScrollBar()->setRange(0, qMax(0, m_size.width() - view.width()));
    verticalScrollBar()->setRange(0, qMax(0, m_size.height() - view.height()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(24);
    verticalScrollBar()->setSingleStep(24);
}

void PictureView::Decode()
{
    if (m_path.isEmpty() || m_size.isEmpty())
        return;
    const QSize view = viewport()->size();
    if (m_fit) {
        QSize target = m_size;
        if (target.width() > view.width() || target.height() > view.height())
            target = m_size.scaled(view, Qt::KeepAspectRatio);
        // A very thin picture can scale to nothing: 10000 by 1 in a view of 800 by 600 becomes 800
        // by 0, raised here to 800 by 1.
        target = target.expandedTo(QSize(1, 1));
        if (m_decoded.size() == target)
            return;
        m_decoded = PictureClient::Decode(m_path, target);
        m_decodedRect = QRect(QPoint(0, 0), m_size);
        return;
    }
    const QRect visible = QRect(QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value()), view)
                              .intersected(QRect(QPoint(0, 0), m_size));
    if (visible.isEmpty() || m_decodedRect.contains(visible))
        return;
    // A margin around the visible part spares a decode for small scrolls.
    const QRect wanted = visible.adjusted(-view.width() / 4, -view.height() / 4, view.width() / 4, view.height() / 4)
                             .intersected(QRect(QPoint(0, 0), m_size));
    // For a view of 800 by 600 at (400, 300) in a 4000 by 3000 picture, wanted is 1200 by 900 from
    // (200, 150). Scrolling up to 200 pixels sideways or 150 up or down then needs no decode.
    m_decoded = PictureClient::DecodeRegion(m_path, wanted);
    m_decodedRect = wanted;
}

void PictureView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    if (m_decoded.isNull())
        return;
    const QSize view = viewport()->size();
    if (m_fit) {
        const QPoint at((view.width() - m_decoded.width()) / 2, (view.height() - m_decoded.height()) / 2);
        p.drawImage(at, m_decoded);
        return;
    }
    // Centred while smaller than the view, else scrolled.
    const int x0 = m_size.width() < view.width() ? (view.width() - m_size.width()) / 2 : -horizontalScrollBar()->value();
    // With that example the scroll offset is (-400, -300) and the region starts at (200, 150), so
    // the image is drawn at (-200, -150) and its margin falls outside the view.
    const int y0 = m_size.height() < view.height() ? (view.height() - m_size.height()) / 2 : -verticalScrollBar()->value();
    p.drawImage(QPoint(x0, y0) + m_decodedRect.topLeft(), m_decoded);
}

void PictureView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Layout comes first because a new range can clamp the scroll values that Decode reads.
    Layout();
    Decode();
}

void PictureView::scrollContentsBy(int, int)
{
    // The pixels have to be there before the repaint; the whole viewport is redrawn rather than
    // shifted.
    Decode();
    viewport()->update();
}

void PictureView::mousePressEvent(QMouseEvent* event)
{
    // Only actual size can be dragged, as a fitted picture has no scroll range.
    if (event->button() == Qt::LeftButton && !m_fit) {
        m_dragging = true;
        m_dragFrom = event->position().toPoint();
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void PictureView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_dragging) {
        const QPoint now = event->position().toPoint();
        const QPoint delta = now - m_dragFrom;
        m_dragFrom = now;
        // Subtracting makes the picture follow the pointer: 10 pixels to the right lowers the
        // value by 10. setValue keeps within the range and leads to scrollContentsBy.
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - delta.x());
        verticalScrollBar()->setValue(verticalScrollBar()->value() - delta.y());
    }
    QAbstractScrollArea::mouseMoveEvent(event);
}

void PictureView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing any button ends the drag and restores the cursor.
    if (m_dragging) {
        m_dragging = false;
        viewport()->unsetCursor();
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}
