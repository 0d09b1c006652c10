/*
 * Draws the basket command icons in code, so no image files are needed. BasketToolIcon picks a
 * badge colour and sign by index, has Paint draw the basket with the badge on top at five sizes,
 * and keeps the finished icon for later calls. The shapes use units of a 32 x 32 grid, which Paint
 * scales to each pixmap. The cache has no lock and QPixmap belongs to the GUI thread, so call it
 * from there.
 */
#include "core/BasketIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kWood(193, 125, 17);
const QColor kBlue(52, 101, 164);
const QColor kGreen(78, 154, 6);
const QColor kRed(204, 0, 0);

void Pen(QPainter& p, const QColor& c, double w)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// Drawn on a 32 x 32 grid.
void Basket(QPainter& p)
{
    Pen(p, kWood.darker(150), 1.5);
    p.setBrush(kWood);
    QPainterPath b;
    b.moveTo(3, 12);
    b.lineTo(27, 12);
    b.lineTo(23, 27);
    b.lineTo(7, 27);
    b.closeSubpath();
    p.drawPath(b);
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, so this is the upper half of the ellipse. Its
    // centre lies at y = 3 + 18 / 2 = 12, so the handle ends on the rim.
    p.drawArc(QRectF(8, 3, 14, 18), 0, 180 * 16);
    Pen(p, kWood.darker(150), 1);
    for (int x = 10; x <= 22; x += 4)
        p.drawLine(QPointF(x, 14), QPointF(x - 0.5, 25));
}

// A round badge in the lower right corner with '+', '-' or 'x'.
void Badge(QPainter& p, const QColor& c, char sign)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(17, 17, 14, 14));
    Pen(p, Qt::white, 2.4);
    if (sign == '+' || sign == '-')
        p.drawLine(QPointF(20, 24), QPointF(28, 24));
    if (sign == '+')
        p.drawLine(QPointF(24, 20), QPointF(24, 28));
    if (sign == 'x') {
        p.drawLine(QPointF(21, 21), QPointF(27, 27));
        p.drawLine(QPointF(27, 21), QPointF(21, 27));
    }
}

QIcon Paint(const QColor& badge, char sign)
{
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pm(size, size);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        // At size 16 the factor is 0.5, which makes the 14-unit badge 7 pixels wide.
        p.scale(size / 32.0, size / 32.0);
        Basket(p);
        Badge(p, badge, sign);
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

}  // namespace

QIcon BasketToolIcon(int index)
{
    static QHash<int, QIcon> cache;
    // This check also guards the lookup in looks[], which has entries for 0 to 4 only.
    if (index < 0 || index > 4)
        return {};
    const auto cached = cache.constFind(index);
    if (cached != cache.cend())
        return cached.value();
    static const struct {
        QColor badge;
        char sign;
    } looks[] = {{kGreen, '+'}, {kGreen, '+'}, {kBlue, '+'}, {kRed, '-'}, {kRed, 'x'}};
    const QIcon icon = Paint(looks[index].badge, looks[index].sign);
    cache.insert(index, icon);
    return icon;
}
