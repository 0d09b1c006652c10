/*
 * Turns the name of a menu item, tool button or child window into a QIcon, either painted in code
 * or taken from the application style or BasketToolIcon. MenuIcon looks in its cache first and
 * then in the name table, whose entries are functions, so a picture is made only when its name is
 * first asked for. A painted entry goes through Paint, which runs the entry's drawing once per
 * size. A drawing stacks shape helpers on one painter, later shapes covering earlier ones. The
 * helpers share that painter's pen, brush and font and leave them changed, so each sets what it
 * needs.
 */
#include "mainwindow/MenuIcons.h"

#include "core/BasketIcons.h"

#include <QApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStyle>

#include <functional>

namespace {

using Draw = std::function<void(QPainter&)>;

// Pictures are drawn on a 32 x 32 grid and scaled to every size asked for.
QIcon Paint(const Draw& draw)
{
    QIcon icon;
    // QIcon picks the best fit among these for a requested size. It scales a larger picture down
    // but does not enlarge one, so a request for 64 pixels gets the 48 pixel picture.
    for (int size : {16, 22, 24, 32, 48}) {
        QPixmap pm(size, size);
        // A new QPixmap holds undefined pixels; without this fill, leftovers could show around the
        // shape.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 32.0, size / 32.0);
        draw(p);
        // Ends painting before the pixmap is copied into the icon, so that no painter is active on
        // it by then.
        p.end();
        icon.addPixmap(pm);
    }
    return icon;
}

// QColor needs no running application, so these constants can be built at program start. QPixmap
// does need one, so painting has to wait for a call to MenuIcon.
const QColor kInk(40, 52, 80);
const QColor kBlue(52, 101, 164);
const QColor kGreen(78, 154, 6);
const QColor kRed(204, 0, 0);
const QColor kGold(237, 178, 0);
const QColor kPaper(250, 250, 245);
const QColor kWood(193, 125, 17);

// The width is in grid units, because the painter's scale applies to it too. Only the pen changes
// here: a brush left by an earlier shape would still fill the next closed one, so callers set
// their brush as well.
void Pen(QPainter& p, const QColor& c, double w = 2.0)
{
    p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
}

// The outline starts at the top left, and the slope from (12, 8) to (15, 11) forms the tab.
// Closing the path draws the left edge.
void Folder(QPainter& p)
{
    Pen(p, kWood.darker(130), 1.5);
    p.setBrush(kGold);
    QPainterPath path;
    path.moveTo(3, 8);
    path.lineTo(12, 8);
    path.lineTo(15, 11);
    path.lineTo(29, 11);
    path.lineTo(29, 27);
    path.lineTo(3, 27);
    path.closeSubpath();
    p.drawPath(path);
}

// The text lines are placed relative to the rectangle, so a moved or smaller sheet keeps its
// margins. MnuCloseouts relies on this to overlap two sheets.
void Sheet(QPainter& p, double x = 6, double y = 3, double w = 18, double h = 26)
{
    Pen(p, kInk, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(x, y, w, h));
    Pen(p, QColor(150, 150, 150), 1.2);
    // The last line stays more than 3 units above the bottom edge. With the defaults the lines
    // fall at 9, 13, 17, 21 and 25, as 29 is past the limit of 26; a sheet with y 3 and height 20
    // gets three, at 9, 13 and 17.
    for (double ly = y + 6; ly < y + h - 3; ly += 4)
        p.drawLine(QPointF(x + 3, ly), QPointF(x + w - 3, ly));
}

// Covers the lower right corner, so it has to be drawn after the main picture. The disc is centred
// on (24, 24) and the signs are laid out around that point. A sign that is not listed below leaves
// a plain disc.
void Badge(QPainter& p, const QColor& c, const QString& sign)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(17, 17, 14, 14));
    Pen(p, Qt::white, 2.4);
    if (sign == QLatin1String("+")) {
        p.drawLine(QPointF(24, 20), QPointF(24, 28));
        p.drawLine(QPointF(20, 24), QPointF(28, 24));
    } else if (sign == QLatin1String("-")) {
        p.drawLine(QPointF(20, 24), QPointF(28, 24));
    } else if (sign == QLatin1String("x")) {
        p.drawLine(QPointF(21, 21), QPointF(27, 27));
        p.drawLine(QPointF(27, 21), QPointF(21, 27));
    } else if (sign == QLatin1String("$")) {
        QFont f = p.font();
        // The font size is scaled with the painter as well: 12 becomes 6 pixels in the 16 pixel
        // picture and 18 in the 48 pixel one.
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(17, 17, 14, 14), Qt::AlignCenter, sign);
    } else if (sign == QLatin1String("eye")) {
        // The brush still holds the badge colour, so this gives a white ring and not a solid white
        // oval.
        p.drawEllipse(QRectF(20.5, 21.5, 7, 5));
    }
}

// The shoulders are a single curve from (4, 29) to (26, 29). Its control points at y 17 pull it up
// to y 20 in the middle, which leaves a gap below the head, whose lower edge is at 15.
void Person(QPainter& p, const QColor& c = kBlue)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawEllipse(QRectF(9, 3, 12, 12));
    QPainterPath body;
    body.moveTo(4, 29);
    body.cubicTo(4, 17, 26, 17, 26, 29);
    body.closeSubpath();
    p.drawPath(body);
}

// The shift dy moves the box and flap together. Entries that show two envelopes pass -3 and then
// 3, which puts the tops at 5 and 11, with the second covering part of the first.
void Envelope(QPainter& p, double dy = 0)
{
    Pen(p, kInk, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(3, 8 + dy, 26, 17));
    p.drawLine(QPointF(3, 8 + dy), QPointF(16, 18 + dy));
    p.drawLine(QPointF(29, 8 + dy), QPointF(16, 18 + dy));
}

// The lens has its centre at (12, 12) and radius 8, so its rim crosses the diagonal near (17.7,
// 17.7). The handle starts at (18, 18) and therefore joins it without a gap.
void Magnifier(QPainter& p, const QColor& c = kInk)
{
    Pen(p, c, 3);
    p.setBrush(QColor(200, 225, 255));
    p.drawEllipse(QRectF(4, 4, 16, 16));
    Pen(p, c, 4);
    p.drawLine(QPointF(18, 18), QPointF(28, 28));
}

void Book(QPainter& p, const QColor& cover = kRed)
{
    Pen(p, cover.darker(150), 1.5);
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(5, 3, 20, 26), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 7, 13, 8));
}

void Gear(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 110, 120));
    p.save();
    p.translate(16, 16);
    // Every tooth is the same rectangle above the origin; turning the axes by 45 degrees after
    // each one spreads eight of them over the full circle. A tooth reaches from radius 7 to 14,
    // and the disc of radius 10 drawn later covers the inner ends.
    for (int i = 0; i < 8; ++i) {
        p.drawRect(QRectF(-2.5, -14, 5, 7));
        p.rotate(45);
    }
    // Returns to grid coordinates. Without it the disc and the hole would be offset by the earlier
    // move to (16, 16).
    p.restore();
    p.drawEllipse(QRectF(6, 6, 20, 20));
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(12, 12, 8, 8));
}

// The count is per side and must be above zero, because the step is divided by it.
void Grid(QPainter& p, int cells)
{
    p.setPen(QPen(kInk, 1));
    // The pattern spans 26 units for any count: 2 cells give a step of 13 and squares of 11, 4
    // cells a step of 6.5 and squares of 4.5. One unit is kept free on each side of a square.
    const double step = 26.0 / cells;
    for (int r = 0; r < cells; ++r)
        for (int c = 0; c < cells; ++c) {
            // Hues advance by 40 degrees per cell, so the nine squares of a 3 by 3 grid all
            // differ. In a 4 by 4 grid the tenth square reaches 360, which QColor does not accept
            // as a hue; the remainder brings it back to 0.
            p.setBrush(QColor::fromHsv((r * cells + c) * 40 % 360, 120, 230));
            p.drawRect(QRectF(3 + c * step + 1, 3 + r * step + 1, step - 2, step - 2));
        }
}

void Screen(QPainter& p)
{
    Pen(p, kInk, 1.5);
    p.setBrush(QColor(170, 200, 240));
    p.drawRect(QRectF(3, 5, 26, 17));
    p.drawLine(QPointF(16, 22), QPointF(16, 27));
    p.drawLine(QPointF(9, 27), QPointF(23, 27));
}

void Printer(QPainter& p)
{
    Pen(p, kInk, 1.5);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 3, 14, 9));
    p.setBrush(QColor(160, 160, 170));
    p.drawRoundedRect(QRectF(3, 11, 26, 12), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(9, 19, 14, 10));
}

void Key(QPainter& p)
{
    Pen(p, kGold.darker(140), 2.5);
    p.setBrush(kGold);
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.drawLine(QPointF(13, 13), QPointF(28, 28));
    p.drawLine(QPointF(23, 23), QPointF(26, 20));
    p.drawLine(QPointF(26, 26), QPointF(29, 23));
}

void Bulb(QPainter& p)
{
    Pen(p, kGold.darker(160), 1.5);
    p.setBrush(QColor(255, 240, 120));
    p.drawEllipse(QRectF(7, 2, 18, 18));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(12, 20, 8, 8));
}

void Tag(QPainter& p)
{
    Pen(p, kGreen.darker(150), 1.5);
    p.setBrush(kGreen);
    QPainterPath t;
    t.moveTo(3, 14);
    t.lineTo(14, 3);
    t.lineTo(29, 3);
    t.lineTo(29, 18);
    t.lineTo(18, 29);
    t.closeSubpath();
    p.drawPath(t);
    p.setBrush(kPaper);
    p.drawEllipse(QRectF(21, 7, 4, 4));
}

void Scale(QPainter& p)
{
    Pen(p, kInk, 2);
    p.drawLine(QPointF(16, 4), QPointF(16, 27));
    p.drawLine(QPointF(5, 9), QPointF(27, 9));
    p.drawLine(QPointF(9, 27), QPointF(23, 27));
    p.setBrush(kGold);
    // Qt counts these angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 180 and spanning 180 gives the lower half of the ellipse, so the pan is flat on top and
    // round below.
    p.drawChord(QRectF(1, 10, 12, 10), 180 * 16, 180 * 16);
    p.drawChord(QRectF(19, 10, 12, 10), 180 * 16, 180 * 16);
}

void Building(QPainter& p)
{
    Pen(p, kInk, 1.5);
    p.setBrush(QColor(180, 190, 210));
    p.drawRect(QRectF(7, 3, 18, 26));
    p.setBrush(kPaper);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 2; ++c)
            p.drawRect(QRectF(10 + c * 7, 6 + r * 5, 4, 3));
}

void Globe(QPainter& p)
{
    Pen(p, kBlue.darker(140), 1.5);
    p.setBrush(QColor(120, 180, 235));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(10, 3, 12, 26));
    p.drawLine(QPointF(3, 16), QPointF(29, 16));
}

void Play(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kGreen);
    QPainterPath t;
    t.moveTo(8, 4);
    t.lineTo(27, 16);
    t.lineTo(8, 28);
    t.closeSubpath();
    p.drawPath(t);
}

void Palette(QPainter& p)
{
    Pen(p, kWood.darker(150), 1.5);
    p.setBrush(QColor(235, 210, 170));
    p.drawEllipse(QRectF(3, 5, 26, 22));
    p.setPen(Qt::NoPen);
    const QColor dots[] = {kRed, kGreen, kBlue, kGold};
    for (int i = 0; i < 4; ++i) {
        p.setBrush(dots[i]);
        // The dots step 5 units to the right and alternate between y 9 and 13, which makes a
        // zigzag.
        p.drawEllipse(QRectF(7 + i * 5, 9 + (i % 2) * 4, 5, 5));
    }
}

// With back set the arrow points left; otherwise it points up. Both outlines start at the tip and
// are closed by the shared call at the end.
void Arrow(QPainter& p, bool back)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    QPainterPath a;
    if (back) {
        a.moveTo(3, 16);
        a.lineTo(15, 5);
        a.lineTo(15, 11);
        a.lineTo(29, 11);
        a.lineTo(29, 21);
        a.lineTo(15, 21);
        a.lineTo(15, 27);
    } else {
        a.moveTo(16, 3);
        a.lineTo(27, 14);
        a.lineTo(20, 14);
        a.lineTo(20, 29);
        a.lineTo(12, 29);
        a.lineTo(12, 14);
        a.lineTo(5, 14);
    }
    a.closeSubpath();
    p.drawPath(a);
}

void Letters(QPainter& p, const QString& text, const QColor& c)
{
    QFont f = p.font();
    f.setPixelSize(17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(c);
    p.drawText(QRectF(0, 0, 32, 32), Qt::AlignCenter, text);
}

// The result depends on the style in use and skips Paint, so its sizes are the style's own. The
// application object must exist.
QIcon Std(QStyle::StandardPixmap sp)
{
    return QApplication::style()->standardIcon(sp);
}

// Keys are case-sensitive and must match the names callers pass, including the mixed Mnu, mnu and
// Cmd, cmd prefixes. In the drawings, the badge follows the shape it marks. The arc of MnuExit
// starts at 120 degrees and spans 300, ending at 60, so the opening is at the top where the
// upright stroke goes.
const QHash<QString, std::function<QIcon()>>& Table()
{
    static const QHash<QString, std::function<QIcon()>> t = {
        // Tool buttons.
        {QStringLiteral("cmdBack"), [] { return Paint([](QPainter& p) { Arrow(p, true); }); }},
        {QStringLiteral("cmdCategorymaster"), [] { return Paint([](QPainter& p) { Folder(p); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("cmdCategoryItems"), [] { return Paint([](QPainter& p) { Grid(p, 3); }); }},
        {QStringLiteral("CmdAddtoDb"), [] { return Paint([](QPainter& p) { Grid(p, 2); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("CmdNewCatalog"), [] { return Paint([](QPainter& p) { Globe(p); }); }},
        {QStringLiteral("CmdSearch"), [] { return Paint([](QPainter& p) { Magnifier(p); }); }},
        {QStringLiteral("CmdAlbum"), [] { return Paint([](QPainter& p) { Book(p); }); }},
        {QStringLiteral("CmdOffer"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kGreen, QStringLiteral("$")); }); }},
        // &File
        {QStringLiteral("MnuAddCat"), [] { return Paint([](QPainter& p) { Folder(p); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("MnuAddCust"), [] { return Paint([](QPainter& p) { Person(p); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("Mnuemail"), [] { return Paint([](QPainter& p) { Envelope(p); }); }},
        {QStringLiteral("MnuBackup"), [] { return Std(QStyle::SP_DialogSaveButton); }},
        {QStringLiteral("MnuRestore"), [] { return Std(QStyle::SP_BrowserReload); }},
        {QStringLiteral("MnuExit"), [] { return Paint([](QPainter& p) { Pen(p, kRed, 3); p.drawArc(QRectF(5, 6, 22, 22), 120 * 16, 300 * 16); p.drawLine(QPointF(16, 3), QPointF(16, 15)); }); }},
        // &Catalog Product
        {QStringLiteral("MnuAddImg"), [] { return Paint([](QPainter& p) { Grid(p, 2); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("MnuEditDetail"), [] { return Paint([](QPainter& p) { Sheet(p); Pen(p, kWood.darker(120), 4); p.drawLine(QPointF(28, 8), QPointF(14, 24)); }); }},
        {QStringLiteral("MnuContentViewer"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kBlue, QStringLiteral("eye")); }); }},
        {QStringLiteral("MnuDeleteCatalogItem"), [] { return Std(QStyle::SP_TrashIcon); }},
        {QStringLiteral("MnuSearch"), [] { return Paint([](QPainter& p) { Magnifier(p); }); }},
        {QStringLiteral("MnuCloseouts"), [] { return Paint([](QPainter& p) { Sheet(p, 3, 3, 18, 20); Sheet(p, 11, 9, 18, 20); }); }},
        {QStringLiteral("MnuMapView"), [] { return Paint([](QPainter& p) { Pen(p, kInk, 1.5); p.setBrush(QColor(200, 230, 180)); p.drawRect(QRectF(3, 5, 26, 22)); Magnifier(p, kBlue); }); }},
        {QStringLiteral("Mnu_Multimedia"), [] { return Paint([](QPainter& p) { Screen(p); }); }},
        {QStringLiteral("MnuMail1"), [] { return BasketToolIcon(0); }},
        {QStringLiteral("Mnu_SelBasket_Current"), [] { return BasketToolIcon(2); }},
        {QStringLiteral("Mnu_SelBasket_All"), [] { return BasketToolIcon(1); }},
        {QStringLiteral("MnuMail2"), [] { return BasketToolIcon(3); }},
        {QStringLiteral("MnuMail3"), [] { return BasketToolIcon(4); }},
        // &Viewer
        {QStringLiteral("MnuFView"), [] { return Paint([](QPainter& p) { Screen(p); Badge(p, kBlue, QStringLiteral("eye")); }); }},
        {QStringLiteral("MnuFSV"), [] { return Std(QStyle::SP_TitleBarMaxButton); }},
        {QStringLiteral("Mnu_CollectionView"), [] { return Paint([](QPainter& p) { Grid(p, 3); }); }},
        {QStringLiteral("MnuCatSearch"), [] { return Paint([](QPainter& p) { Magnifier(p); }); }},
        {QStringLiteral("MnuAlbumManager"), [] { return Paint([](QPainter& p) { Book(p); }); }},
        {QStringLiteral("MnuCustomerOfferManager"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kGreen, QStringLiteral("$")); }); }},
        {QStringLiteral("MnuVView"), [] { return Paint([](QPainter& p) { Pen(p, kInk, 1.5); p.setBrush(QColor(170, 200, 240)); p.drawRect(QRectF(3, 3, 18, 18)); p.setBrush(QColor(240, 200, 170)); p.drawRect(QRectF(11, 11, 18, 18)); }); }},
        {QStringLiteral("MnuFSView"), [] { return Paint([](QPainter& p) { Grid(p, 4); }); }},
        // eKalto &Presentation
        {QStringLiteral("MnuiCatalog"), [] { return Paint([](QPainter& p) { Globe(p); }); }},
        {QStringLiteral("MnueAlbum"), [] { return Paint([](QPainter& p) { Book(p); Badge(p, kBlue, QStringLiteral("+")); }); }},
        {QStringLiteral("MnuSalesCampaign"), [] { return Paint([](QPainter& p) { Envelope(p, -3); Envelope(p, 3); }); }},
        {QStringLiteral("MnuCreateEOffer"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kBlue, QStringLiteral("$")); }); }},
        {QStringLiteral("Mnu_PrintedCatalog"), [] { return Paint([](QPainter& p) { Printer(p); }); }},
        {QStringLiteral("mnuCatalogsupplement"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("MnuSlideshow"), [] { return Paint([](QPainter& p) { Play(p); }); }},
        {QStringLiteral("MnuProjManagement"), [] { return Paint([](QPainter& p) { Gear(p); }); }},
        {QStringLiteral("MnuPrjAction"), [] { return Paint([](QPainter& p) { Globe(p); }); }},
        {QStringLiteral("MnuTheme"), [] { return Paint([](QPainter& p) { Palette(p); }); }},
        {QStringLiteral("MnuGatewayPage"), [] { return Std(QStyle::SP_DirHomeIcon); }},
        {QStringLiteral("MnuDesignSetting"), [] { return Paint([](QPainter& p) { Gear(p); }); }},
        // e&Business
        {QStringLiteral("MnuCust"), [] { return Paint([](QPainter& p) { Person(p); }); }},
        {QStringLiteral("MnuNewAlbum"), [] { return Paint([](QPainter& p) { Book(p); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("MnuNewOffer"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kGreen, QStringLiteral("+")); }); }},
        {QStringLiteral("MnueOffer"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kBlue, QStringLiteral("$")); }); }},
        {QStringLiteral("MnuOfferReg"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kBlue, QStringLiteral("eye")); }); }},
        {QStringLiteral("MnuAlbumKit"), [] { return Paint([](QPainter& p) { Book(p); Badge(p, kBlue, QStringLiteral("eye")); }); }},
        {QStringLiteral("MnuNewsLetter"), [] { return Paint([](QPainter& p) { Envelope(p, -3); Envelope(p, 3); }); }},
        // &References and &Utility
        {QStringLiteral("Mnukeywords"), [] { return Paint([](QPainter& p) { Tag(p); }); }},
        {QStringLiteral("Mnu_UM"), [] { return Paint([](QPainter& p) { Scale(p); }); }},
        {QStringLiteral("mnucoInfo"), [] { return Paint([](QPainter& p) { Building(p); }); }},
        {QStringLiteral("MnuInfo"), [] { return Paint([](QPainter& p) { Gear(p); }); }},
        {QStringLiteral("mnuLanguageSetting"), [] { return Paint([](QPainter& p) { Letters(p, QStringLiteral("Aa"), kBlue); }); }},
        {QStringLiteral("MnuCPass"), [] { return Paint([](QPainter& p) { Key(p); }); }},
        {QStringLiteral("MnuUpdatePrice"), [] { return Paint([](QPainter& p) { Letters(p, QStringLiteral("$"), kGreen); }); }},
        {QStringLiteral("MnuUAlbumPrice"), [] { return Paint([](QPainter& p) { Book(p); Badge(p, kGreen, QStringLiteral("$")); }); }},
        {QStringLiteral("MnuRRSeq"), [] { return Paint([](QPainter& p) { Arrow(p, false); }); }},
        {QStringLiteral("MnuPCT"), [] { return Paint([](QPainter& p) { Sheet(p); Badge(p, kGold, QStringLiteral("$")); }); }},
        // &Help
        {QStringLiteral("MnuHelp"), [] { return Std(QStyle::SP_DialogHelpButton); }},
        {QStringLiteral("MnuTip"), [] { return Paint([](QPainter& p) { Bulb(p); }); }},
        // Windows.
        {QStringLiteral("MDIFormCat"), [] { return Paint([](QPainter& p) { Grid(p, 2); }); }},
        {QStringLiteral("frmMain"), [] { return Paint([](QPainter& p) { Grid(p, 3); }); }},
    };
    return t;
}

}  // namespace

// Pixmaps and the unguarded static cache tie this to the GUI thread.
QIcon MenuIcon(const QString& name)
{
    static QHash<QString, QIcon> cache;
    // Searching for the entry, and not just reading a value, tells a cached empty icon from a name
    // not yet seen.
    const auto cached = cache.constFind(name);
    if (cached != cache.cend())
        return cached.value();
    const auto& t = Table();
    const auto it = t.constFind(name);
    // The first pair of parentheses fetches the stored function and the second runs it. A name
    // without an entry, such as MnuPrintCat, gives a null icon.
    const QIcon icon = it == t.cend() ? QIcon() : it.value()();
    // Null icons are stored too, so an unknown name is looked up in the table only once. Style
    // icons stay as they were at the first request, even if the style changes later.
    cache.insert(name, icon);
    return icon;
}
