/*
 * Lets the user compose a picture by stamping product pictures from a thumbnail strip onto a
 * square canvas, then save it as a bitmap or export it as JPG, GIF or BMP. Activation lays out the
 * strip and fills it from the database; selecting a thumbnail loads the product's picture as the
 * stamp, and a left click puts it on the canvas. A changed canvas is written to a numbered
 * snapshot file, and Undo and Redo move SnapshotCount through those files. CanvasChanged records
 * unsaved work and decides whether the user is asked to save. The strip must be laid out before it
 * is filled or clicked, because its cell size is used as a divisor.
 */
#include "publishing/FrmMapEditor.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "publishing/PublishedNames.h"
#include "publishing/SlideShowFolders.h"

#include <FreeImage.h>

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QImageWriter>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace zk::publishing {

namespace {

// Comes to 771 pixels, and the frame height below to 138. Both divisions leave no remainder.
constexpr int kStripWidth = 11565 / 15;   // picSlice
constexpr int kFrameHeight = 2070 / 15;   // picFrame
// Serves twice: as the largest side of a thumbnail and as the base width from which StripLayout
// derives the cell size.
constexpr int kThumbBox = 61;
const QColor kStripFore(64, 64, 64);
const QColor kSelection(255, 128, 0);
const QString kVvfFilter = QStringLiteral("VVF Files (*.vvf)");

// Runs a command body; run-time errors go to the error reporter.
template <class F>
void guarded(const QString& label, F&& body)
{
    // The bodies run from Qt events and signals, and an exception must not travel through Qt's
    // event loop, so it is caught here and reported under the label. Changes a body made before it
    // threw stay in place.
    try {
        body();
    } catch (...) {
        ReportError(label, false);
    }
}

// A box outline from corner (x1, y1) to corner (x2, y2), both included.
void box(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color)
{
    p.setPen(QPen(color, 1));
    p.setBrush(Qt::NoBrush);
    // With a one-pixel pen drawRect paints one pixel beyond the rectangle's width and height,
    // hence the reduction by one. Corners 0 and 59 would otherwise give an outline from 0 to 60.
    p.drawRect(QRect(QPoint(x1, y1), QPoint(x2, y2)).adjusted(0, 0, -1, -1));
    p.drawLine(x2, y1, x2, y2);
    p.drawLine(x1, y2, x2, y2);
}

// A GIF holds at most 256 colours, so the image goes to FreeImage as 24-bit pixels, is reduced to
// a palette and then saved. Each bitmap is released on every path out, and false is returned when
// a step fails.
bool writeGif(const QImage& image, const QString& path)
{
    // Red and blue are swapped because FreeImage keeps its 24-bit pixels in blue, green, red order
    // on little-endian machines. The final TRUE in the next call says that the first row is the
    // top one, as in QImage; without it the picture would be upside down.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888).rgbSwapped();
    FIBITMAP* dib = FreeImage_ConvertFromRawBits(const_cast<BYTE*>(rgb.constBits()), rgb.width(), rgb.height(),
                                                 int(rgb.bytesPerLine()), 24, FI_RGBA_RED_MASK, FI_RGBA_GREEN_MASK,
                                                 FI_RGBA_BLUE_MASK, TRUE);
    if (!dib)
        return false;
    // Quantizing creates a new bitmap, so the source can be released at once, before the result is
    // tested.
    FIBITMAP* quantized = FreeImage_ColorQuantize(dib, FIQ_WUQUANT);
    FreeImage_Unload(dib);
    if (!quantized)
        return false;
    const QByteArray name = QFile::encodeName(path);
    const bool ok = FreeImage_Save(FIF_GIF, quantized, name.constData(), 0) != 0;
    FreeImage_Unload(quantized);
    return ok;
}

}  // namespace

// ---- Canvas ------------------------------------------------------------------------

MapCanvas::MapCanvas()
{
    // Gives m_image its size and background, so that a canvas can be painted on and shown from the
    // start.
    redraw();
}

// Rebuilds the canvas from the background colour and the base picture alone. Stamps are painted
// into m_image and not recorded elsewhere, so they survive a redraw just when they are part of the
// base picture. The picture is drawn unscaled from the top left corner, and what lies beyond the
// canvas is cut off.
void MapCanvas::redraw()
{
    m_image = QImage(kSide, kSide, QImage::Format_RGB32);
    m_image.fill(m_back);
    if (!m_picture.isNull()) {
        QPainter p(&m_image);
        p.drawImage(0, 0, m_picture);
    }
}

void MapCanvas::setPicture(const QImage& picture)
{
    m_picture = picture;
    redraw();
}

void MapCanvas::setBackColor(const QColor& color)
{
    m_back = color;
    redraw();
}

// The point is the top left corner of the stamp. Source mode together with the opaque RGB32 format
// makes the stamp replace the pixels below it instead of blending with them; parts outside the
// canvas are clipped.
void MapCanvas::stamp(const QImage& picture, int x, int y)
{
    QPainter p(&m_image);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(x, y, picture.convertToFormat(QImage::Format_RGB32));
}

// Fits as many columns of the base width as possible and shares the rest among them. A width of
// 771 and a base of 61 give 12 columns with 39 pixels over, so each cell grows by 3 to 64. A strip
// narrower than the base still gets one column, as wide as the strip. The base must not be zero.
StripGeometry StripLayout(int width, int base)
{
    StripGeometry g;
    g.columns = qMax(1, width / base);
    g.cellSize = base + (width - g.columns * base) / g.columns;
    return g;
}

// Replaces what follows the last dot by the given extension and keeps the folder: "map.v2.jpg"
// with gif becomes "map.v2.gif", and "map" becomes "map.gif". The dot is looked for in the file
// name alone, so a dot in a folder name does no harm.
QString ExportFileName(const QString& chosen, const QString& extension)
{
    const QFileInfo info(chosen);
    const QString name = info.fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    return QDir(info.path()).filePath(base + QLatin1Char('.') + extension);
}

// ---- Window ------------------------------------------------------------------------

FrmMapEditor::FrmMapEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMapEditor"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);

    m_commands = new QToolBar(this);
    m_commands->setObjectName(QStringLiteral("Commands"));
    const QList<QPair<QString, QString>> buttons{
        {QStringLiteral("New"), QStringLiteral("New Virtual Viewer File")},
        {QStringLiteral("Load"), QStringLiteral("Load Existing Virtual Viewer File")},
        {QStringLiteral("Save"), QStringLiteral("Save Virtual Viewer File")},
        {QStringLiteral("SaveAs"), QStringLiteral("Save As")},
        {QStringLiteral("Undo"), QStringLiteral("Undo")},
        {QStringLiteral("Redo"), QStringLiteral("Redo")},
        {QStringLiteral("Color"), QStringLiteral("Set Background Color ")},
        {QStringLiteral("Image"), QStringLiteral("Set Background Graphic")}};
    for (const auto& [key, tip] : buttons) {
        QAction* a = m_commands->addAction(key);
        a->setObjectName(key);
        a->setToolTip(tip);
        // Other methods look up Undo and Redo in this map by the same key text, and a key that is
        // not found gives a null pointer. Renaming a key means changing those lookups and Command
        // too.
        m_actions.insert(key, a);
        // Save As is not connected to Command; its three menu entries call ExportCommand with the
        // format as the key.
        if (key == QLatin1String("SaveAs")) {
            auto* menu = new QMenu(this);
            for (const QString& e : {QStringLiteral("JPG"), QStringLiteral("GIF"), QStringLiteral("BMP")})
                menu->addAction(e, this, [this, e] { ExportCommand(e); });
            a->setMenu(menu);
            if (auto* b = qobject_cast<QToolButton*>(m_commands->widgetForAction(a)))
                b->setPopupMode(QToolButton::MenuButtonPopup);
        } else {
            // The key is copied into the lambda, because the list it refers to is gone by the time
            // the button is pressed.
            connect(a, &QAction::triggered, this, [this, key = key] { Command(key); });
        }
    }
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_commands->addSeparator();
    m_commands->addWidget(m_label);
    layout->addWidget(m_commands);

    m_stripFrame = new QWidget(this);
    m_stripFrame->setObjectName(QStringLiteral("picFrame"));
    m_stripFrame->setFixedHeight(kFrameHeight);
    m_stripFrame->setAutoFillBackground(true);
    m_stripFrame->setPalette(QPalette(Qt::white));
    m_stripView = new QLabel(m_stripFrame);
    m_stripView->setObjectName(QStringLiteral("picSlice"));
    m_stripView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_stripView->setGeometry(0, 0, kStripWidth, kFrameHeight);
    // A QLabel has no click signal, so presses and double clicks on the strip are picked up in
    // eventFilter.
    m_stripView->installEventFilter(this);
    m_stripBar = new QScrollBar(Qt::Vertical, m_stripFrame);
    m_stripBar->setObjectName(QStringLiteral("vsbSlice"));
    // The bar starts at x 772, just right of the 771 pixel strip, and is 15 wide and 136 high. Its
    // range stays at zero until fillStrip finds more thumbnails than fit.
    m_stripBar->setGeometry(11580 / 15, 0, 225 / 15, 2040 / 15);
    m_stripBar->setRange(0, 0);
    m_stripBar->setSingleStep(66);
    m_stripBar->setPageStep(66);
    // Scrolling moves the whole label up behind the frame, which clips it. Mouse positions in the
    // label are therefore positions in the full strip, and StripPress needs no scroll offset.
    connect(m_stripBar, &QScrollBar::valueChanged, this, [this](int v) { m_stripView->move(0, -v); });
    layout->addWidget(m_stripFrame);

    m_scene = new QGraphicsScene(this);
    // The scene has the size of the canvas with its origin at the top left, so scene coordinates
    // are canvas pixels.
    m_scene->setSceneRect(0, 0, MapCanvas::kSide, MapCanvas::kSide);
    m_canvasItem = m_scene->addPixmap(QPixmap());
    m_outline = m_scene->addRect(QRectF(), QPen(Qt::black, 1));
    m_outline->setVisible(false);
    m_view = new QGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("picMap"));
    m_view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without tracking, Qt reports mouse moves just while a button is held, and the outline would
    // not follow the pointer.
    m_view->setMouseTracking(true);
    m_view->viewport()->installEventFilter(this);
    layout->addWidget(m_view, 1);

    for (int i = 0; i < 4; ++i) {
        static const QColor colors[4] = {QColor(192, 255, 255), QColor(255, 255, 225), QColor(255, 192, 192),
                                         QColor(192, 255, 192)};
        static const char* tags[4] = {"Remember", "CheckList", "RevNotes", "Memo"};
        auto* note = new QLabel(this);
        note->setObjectName(QStringLiteral("PopUpNote_%1").arg(i));
        // The tag is the name of the tblPictures column shown in this note. ShowMemoFields reads
        // it from here, so the array order fixes which index shows which column.
        note->setProperty("Tag", QString::fromLatin1(tags[i]));
        note->setWordWrap(true);
        // The note's own markup around the product's text, which goes in escaped.
        note->setTextFormat(Qt::RichText);
        note->setAutoFillBackground(true);
        QPalette pal;
        pal.setColor(QPalette::Window, colors[i]);
        note->setPalette(pal);
        note->setFrameStyle(QFrame::Box);
        // All four notes take the same place at (32, 28), which is why ShowMemoFields hides the
        // previous one before showing the next.
        note->setGeometry(490 / 15 * 15 / 15, 420 / 15, 240, 160);
        note->hide();
        m_notes[i] = note;
    }
    ApplyFormStyle(this);

    guarded(QStringLiteral("FrmMapEditor"), [this] {
        // The folder is created before its files are counted, and Undo and Redo start disabled
        // because there is no stamp to go back to.
        QDir().mkpath(snapshotFolder());
        m_fileCount = snapshotFileCount();
        m_actions.value(QStringLiteral("Undo"))->setEnabled(false);
        m_actions.value(QStringLiteral("Redo"))->setEnabled(false);
        showCanvas();
    });
}

// Snapshots serve just this window's undo steps, so the whole folder goes with it. Nothing that
// should last may be kept there.
FrmMapEditor::~FrmMapEditor()
{
    QDir(snapshotFolder()).removeRecursively();
}

QString FrmMapEditor::snapshotFolder() const
{
    return QDir(TempFolderPath).filePath(DataNames::MapEditFolder);
}

// Numbering starts at 1. There is no file for number 0: the canvas before the first stamp is kept
// in m_beforeFirst instead.
QString FrmMapEditor::snapshotFile(int n) const
{
    return QDir(snapshotFolder()).filePath(QStringLiteral("map%1.bmp").arg(n));
}

// Counts every file in the folder, so a file of another kind placed there would upset the
// comparison with which Redo finds the last step.
int FrmMapEditor::snapshotFileCount() const
{
    return int(QDir(snapshotFolder()).entryList(QDir::Files).size());
}

bool FrmMapEditor::undoEnabled() const { return m_actions.value(QStringLiteral("Undo"))->isEnabled(); }
bool FrmMapEditor::redoEnabled() const { return m_actions.value(QStringLiteral("Redo"))->isEnabled(); }
bool FrmMapEditor::outlineVisible() const { return m_outline->isVisible(); }
QString FrmMapEditor::positionText() const { return m_label->text(); }
int FrmMapEditor::stripScrollMaximum() const { return m_stripBar->maximum(); }

// The view shows a pixmap copied from the canvas, so a change to the canvas stays invisible until
// this is called.
void FrmMapEditor::showCanvas()
{
    m_canvasItem->setPixmap(QPixmap::fromImage(m_canvas.image()));
}

void FrmMapEditor::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
}

void FrmMapEditor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize size = screen->size();
    // The screen's size is compared here, not the window's. An ordinary resize of the window stops
    // at this point, as the stored values already match the screen.
    if (size.width() == ScreenWidth || size.height() == ScreenHeight)
        return;
    ScreenWidth = size.width();
    ScreenHeight = size.height();
    ScreenBitsPerPixel = screen->depth();
    // The strip keeps the thumbnail box as its base, as on activation.
    guarded(QStringLiteral("FrmMapEditor"), [this] {
        layoutStrip(kThumbBox);
        Refresh_Thumbs();
    });
}

// The layout comes first because fillStrip divides by the cell size it sets.
void FrmMapEditor::Form_Activate()
{
    guarded(QStringLiteral("FrmMapEditor"), [this] {
        layoutStrip(kThumbBox);
        fillStrip();
        SlideShowServices& sv = SlideServices();
        // The service hooks may be unset, so each is tested before the call.
        if (sv.SetBackEnabled)
            sv.SetBackEnabled(true);
        if (sv.SetMenuProfile)
            sv.SetMenuProfile(objectName());
        SetModeCaption(QStringLiteral("Virtual Viewer"));
    });
}

// Drawing, highlighting and hit testing all use these two stored values, which keeps a click on
// the cell that was drawn. For the thumbnail box of 61 they are 12 columns and 64 pixels.
void FrmMapEditor::layoutStrip(int base)
{
    const StripGeometry g = StripLayout(kStripWidth, base);
    StripColumns = g.columns;
    StripCellSize = g.cellSize;
}

// Returns the thumbnail of a file, from the cache when possible. The key joins the path and the
// time of the last change, so an edited file is decoded anew. A failed read is cached as a null
// image as well and is not tried again until the file's time changes.
QImage FrmMapEditor::preview(const QString& path)
{
    const QFileInfo info(path);
    const QString key = path + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
    const auto it = m_previews.constFind(key);
    if (it != m_previews.constEnd())
        return it.value();
    QImage image;
    QSize size;
    if (PictureClient::ReadHeader(path, size)) {
        // The header gives the size without decoding, so a large picture can be requested at
        // thumbnail size. A picture of 6100 x 50 would scale to a height of 0, and expandedTo
        // raises it to 61 x 1.
        const bool larger = size.width() > kThumbBox || size.height() > kThumbBox;
        image = PictureClient::Decode(path, larger ? size.scaled(kThumbBox, kThumbBox, Qt::KeepAspectRatio).expandedTo(QSize(1, 1))
                                               : QSize());
    }
    // Covers a decoder that returns a picture larger than requested; one that already fits is left
    // as it is.
    if (!image.isNull() && (image.width() > kThumbBox || image.height() > kThumbBox))
        image = image.scaled(kThumbBox, kThumbBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_previews.insert(key, image);
    return image;
}

void FrmMapEditor::fillStrip()
{
    // Scroll range, highlight and id lists are reset before the query, so an empty result leaves
    // no old selection behind. A HighlightedIndex of -1 tells drawCellFrame that there is no frame
    // to erase.
    m_stripBar->setRange(0, 0);
    HighlightedIndex = -1;
    MapEditorThumbIds.clear();
    CurrentProductId.clear();
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT tblPictures.IDPict, tblPictures.PictFileName FROM tblPictures INNER JOIN Enquiry ON "
                       "tblPictures.IDPict = Enquiry.Pictid ORDER BY tblPictures.SequenceI"));
    StripProductCount = rs.recordCount();
    m_strip = QImage(kStripWidth, kFrameHeight, QImage::Format_RGB32);
    m_strip.fill(Qt::white);
    if (StripProductCount == 0) {
        m_stripView->setPixmap(QPixmap::fromImage(m_strip));
        m_stripView->resize(kStripWidth, kFrameHeight);
        return;
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor puts the cursor back on every way out, including an exception thrown while
    // the pictures are read.
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    // Counts whole rows that fit the frame: 138 / 64 gives 2 rows, and with 12 columns 24
    // thumbnails are visible without scrolling.
    MapEditorVisibleThumbs = (kFrameHeight / StripCellSize) * StripColumns;
    int height = kFrameHeight;
    if (StripProductCount > MapEditorVisibleThumbs) {
        // The division is done in double so that a started row counts in full. For 30 products,
        // 2.5 rows become 3, the strip is 192 high and the scroll range runs from 0 to 55.
        height = int(std::ceil(double(StripProductCount) / StripColumns)) * StripCellSize;
        m_stripBar->setRange(0, height - kFrameHeight + 1);
    }
    m_strip = QImage(kStripWidth, height, QImage::Format_RGB32);
    m_strip.fill(Qt::white);
    QPainter p(&m_strip);
    int c = 0, r = 0;
    for (const QVariantList& row : rs.rows()) {
        const QString name = row.value(1).toString();
        const QImage thumb = IsPlainFileName(name) ? preview(QDir(DataFolderPath).filePath(name)) : QImage();
        // A product whose picture cannot be shown gets neither a cell nor an id. Cell n of the
        // strip thus stays entry n - 1 of MapEditorThumbIds, which selection and clicks rely on.
        if (thumb.isNull())
            continue;
        MapEditorThumbIds << row.value(0).toString();
        // Centres the thumbnail in its cell: one of 61 x 30 in a cell of 64 is moved 1 pixel right
        // and 17 down.
        p.drawImage((StripCellSize - thumb.width()) / 2 + c * StripCellSize,
                    (StripCellSize - thumb.height()) / 2 + r * StripCellSize, thumb);
        // The outline starts one pixel before the cell, so neighbours share a line: the first cell
        // spans -1 to 63 and the second starts at 63.
        box(p, c * StripCellSize - 1, r * StripCellSize - 1, c * StripCellSize + StripCellSize - 1,
            r * StripCellSize + StripCellSize - 1, kStripFore);
        if (++c > StripColumns - 1) {
            ++r;
            c = 0;
        }
    }
    // The painter has to be finished before Select_Thumb opens its own on the same image, because
    // an image takes one active painter at a time.
    p.end();
    m_stripView->setPixmap(QPixmap::fromImage(m_strip));
    m_stripView->resize(kStripWidth, height);
    // ThumbIndex counts from 1. The step of 0 that follows selects the first thumbnail without
    // moving.
    ThumbIndex = 1;
    Select_Thumb(0);
}

// Draws two nested outlines for a frame two pixels thick, just inside the cell's grid line. It
// paints into m_strip alone, so the caller has to refresh the label. White is used to erase an old
// frame, and an index below 1 is ignored.
void FrmMapEditor::drawCellFrame(int index, const QColor& color)
{
    if (index < 1 || StripColumns < 1)
        return;
    const int x = ((index - 1) % StripColumns) * StripCellSize;
    const int y = ((index - 1) / StripColumns) * StripCellSize;
    QPainter p(&m_strip);
    box(p, x, y, x + StripCellSize - 2, y + StripCellSize - 2, color);
    box(p, x + 1, y + 1, x + StripCellSize - 3, y + StripCellSize - 3, color);
}

// Moves the selection by the step and wraps at both ends: with 12 thumbnails, a step of 1 from 12
// leads to 1, and a step of -1 from 1 leads to 12. A step of 0 applies a ThumbIndex the caller has
// just set. It then scrolls the strip and loads the product's picture as the new stamp.
void FrmMapEditor::Select_Thumb(int step)
{
    guarded(QStringLiteral("Select_Thumb"), [&] {
        if (StripProductCount == 0 || MapEditorThumbIds.isEmpty())
            return;
        // The old frame must be erased before HighlightedIndex is overwritten, or its place would
        // be lost.
        drawCellFrame(HighlightedIndex, Qt::white);
        ThumbIndex += step;
        if (ThumbIndex < 1)
            ThumbIndex = int(MapEditorThumbIds.size());
        if (ThumbIndex > MapEditorThumbIds.size())
            ThumbIndex = 1;
        HighlightedIndex = ThumbIndex;
        drawCellFrame(HighlightedIndex, kSelection);
        m_stripView->setPixmap(QPixmap::fromImage(m_strip));
        // Scrolls no further than needed. A row above the view is aligned to the top and one below
        // it to the bottom: thumbnail 25 lies in the third row at 128, so the bar moves to 128 +
        // 64 - 138 = 54.
        const int rowTop = ((ThumbIndex - 1) / StripColumns) * StripCellSize;
        if (rowTop - m_stripBar->value() < 0)
            m_stripBar->setValue(rowTop);
        else if (rowTop + StripCellSize - m_stripBar->value() > kFrameHeight)
            m_stripBar->setValue(qMin(m_stripBar->maximum(), rowTop + StripCellSize - kFrameHeight));
        CurrentProductId = MapEditorThumbIds.at(ThumbIndex - 1);
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT PictFileName FROM tblPictures WHERE IDPict = ?"), {CurrentProductId});
        if (rs.isEmpty())
            return;
        QImage picture;
        const QString name = rs.text(QStringLiteral("PictFileName"));
        if (!IsPlainFileName(name) || !loadPictureFile(QDir(DataFolderPath).filePath(name), picture))
            throw zk::AppError(481, QStringLiteral("FrmMapEditor"), QStringLiteral("Invalid picture"));
        // Reached after a successful load, so an unreadable file leaves the previous stamp in
        // place. The outline gets the size of the stamp and shows which area a click will cover.
        m_stamp = picture;
        m_outline->setRect(0, 0, picture.width(), picture.height());
        m_outline->setVisible(true);
    });
}

void FrmMapEditor::Refresh_Thumbs()
{
    guarded(QStringLiteral("Refresh_Thumbs"), [this] {
        // fillStrip goes back to the first thumbnail, so the position is saved and restored around
        // it. If the list has become shorter than the saved position, Select_Thumb wraps to 1.
        const int kept = ThumbIndex;
        fillStrip();
        ThumbIndex = kept;
        Select_Thumb(0);
    });
}

// Turns a position in the strip into a thumbnail number counted from 1. With 12 columns of 64
// pixels, the point (130, 70) is column 2 of row 1, which gives 2 + 12 + 1 = 15. Clicks past the
// last thumbnail are ignored. The product is selected before the menu opens, so the menu finds it
// as the current one.
void FrmMapEditor::StripPress(Qt::MouseButton button, int x, int y)
{
    if (StripProductCount == 0 || StripCellSize < 1)
        return;
    const int index = x / StripCellSize + (y / StripCellSize) * StripColumns + 1;
    if (index > MapEditorThumbIds.size() || MapEditorThumbIds.at(index - 1).isEmpty())
        return;
    ThumbIndex = index;
    Select_Thumb(0);
    if (button == Qt::RightButton && SlideServices().PopupThumbMenu)
        SlideServices().PopupThumbMenu();
}

// The target is overwritten even when decoding fails, so callers pass a local image and take it
// over just after a true result.
bool FrmMapEditor::loadPictureFile(const QString& path, QImage& into)
{
    into = PictureClient::Decode(path);
    return !into.isNull();
}

void FrmMapEditor::CanvasPress(Qt::MouseButton button, int x, int y)
{
    guarded(QStringLiteral("picMap"), [&] {
        if (button == Qt::LeftButton) {
            // The snapshot files hold the canvas after a stamp, so the state before the first one
            // has to be kept here for the last undo step.
            if (SnapshotCount == 0)
                m_beforeFirst = m_canvas.image();
            CanvasChanged = 1;
            if (!m_stamp.isNull())
                m_canvas.stamp(m_stamp, x, y);
            showCanvas();
        }
        m_label->setText(QStringLiteral("%1 %2").arg(x).arg(y));
        if (button == Qt::RightButton)
            m_outline->setVisible(false);
        // The snapshot follows the stamp, so map1.bmp holds the canvas with the first stamp
        // already on it.
        if (CanvasChanged == 1)
            writeSnapshot();
    });
}

// The outline's top left corner follows the pointer, the same corner at which CanvasPress places
// the stamp.
void FrmMapEditor::CanvasMove(int x, int y)
{
    if (m_outline->isVisible())
        m_outline->setPos(x, y);
}

// The counter is raised first, so the first file gets number 1. A file already holding that number
// is removed before writing. A failed write throws to the guarded body of CanvasPress, which
// reports it.
void FrmMapEditor::writeSnapshot()
{
    ++SnapshotCount;
    QDir().mkpath(snapshotFolder());
    const QString file = snapshotFile(SnapshotCount);
    QFile::remove(file);
    if (!m_canvas.image().save(file, "BMP"))
        throw zk::AppError(75, QStringLiteral("FrmMapEditor"),
                           QStringLiteral("Path/File access error: ") + QDir::toNativeSeparators(file));
    m_actions.value(QStringLiteral("Undo"))->setEnabled(true);
    m_fileCount = snapshotFileCount();
}

// Drops the undo steps together with the remembered first state. The canvas and CanvasChanged are
// not touched; New and Load set them on their own.
void FrmMapEditor::clearSnapshots()
{
    for (int n = 1; n <= SnapshotCount; ++n)
        QFile::remove(snapshotFile(n));
    SnapshotCount = 0;
    m_beforeFirst = QImage();
}

// A false result means the user cancelled, and the caller must then leave the current work as it
// is. An unchanged canvas is not asked about.
bool FrmMapEditor::askSave()
{
    if (CanvasChanged != 1)
        return true;
    const zk::MsgResult answer = zk::MsgBox(QStringLiteral("Do you want to save current virtual viewer file?"),
                                            zk::MsgButtons::YesNoCancel, zk::MsgIcon::Question);
    if (answer == zk::MsgResult::Cancel)
        return false;
    if (answer == zk::MsgResult::Yes)
        Save();
    return true;
}

bool FrmMapEditor::Save()
{
    const QString name = zk::Prompts().saveFile(QString(), m_lastDialogName, kVvfFilter);
    if (name.isEmpty())
        return false;
    m_lastDialogName = name;
    // The format is given by name, because the writer could not derive it from a .vvf extension.
    QImageWriter writer(name, "bmp");
    if (!writer.write(m_canvas.image())) {
        zk::MsgBox(QStringLiteral("The virtual viewer file could not be saved:\n") + QDir::toNativeSeparators(name)
                       + QStringLiteral("\n") + writer.errorString(),
                   zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
        return false;
    }
    // Cleared just after a successful write. A cancelled dialog or a failed write leaves the mark
    // set, so the user is asked again later.
    CanvasChanged = 0;
    return true;
}

// The keys are the names given to the actions in the constructor; a key without a branch here does
// nothing.
void FrmMapEditor::Command(const QString& key)
{
    guarded(QStringLiteral("Commands"), [&] {
        if (key == QLatin1String("New")) {
            // Asked first, so a Cancel keeps the snapshots of the current work.
            if (!askSave())
                return;
            clearSnapshots();
            m_canvas.setBackColor(Qt::white);
            m_canvas.clearPicture();
            CanvasChanged = 0;
            showCanvas();
        } else if (key == QLatin1String("Load")) {
            if (!askSave())
                return;
            clearSnapshots();
            const QString name = zk::Prompts().openFile(QString(), m_lastDialogName, kVvfFilter);
            if (name.isEmpty())
                return;
            m_lastDialogName = name;
            QImage picture;
            if (!loadPictureFile(name, picture))
                throw zk::AppError(481, QStringLiteral("FrmMapEditor"), QStringLiteral("Invalid picture"));
            m_canvas.setPicture(picture);
            CanvasChanged = 0;
            showCanvas();
        } else if (key == QLatin1String("Save")) {
            Save();
        } else if (key == QLatin1String("Undo")) {
            // Goes one state back. After three stamps, the first undo shows map2.bmp, the second
            // map1.bmp, and the third the canvas kept in m_beforeFirst.
            --SnapshotCount;
            if (SnapshotCount <= 0) {
                // Back to the canvas as it stood before the first stamp.
                m_canvas.setPicture(m_beforeFirst);
                m_actions.value(QStringLiteral("Undo"))->setEnabled(false);
            } else {
                QImage picture;
                if (!loadPictureFile(snapshotFile(SnapshotCount), picture))
                    return;
                m_canvas.setPicture(picture);
            }
            m_actions.value(QStringLiteral("Redo"))->setEnabled(true);
            showCanvas();
        } else if (key == QLatin1String("Redo")) {
            // Goes one file forward and switches itself off at the last one: with three files, a
            // redo from the second shows map3.bmp and has nothing left to bring back.
            ++SnapshotCount;
            QImage picture;
            if (!loadPictureFile(snapshotFile(SnapshotCount), picture))
                return;
            m_canvas.setPicture(picture);
            showCanvas();
            if (SnapshotCount == m_fileCount) {
                m_actions.value(QStringLiteral("Redo"))->setEnabled(false);
                m_actions.value(QStringLiteral("Undo"))->setEnabled(true);
            }
        } else if (key == QLatin1String("Color")) {
            const QColor chosen = zk::Prompts().chooseColor(m_canvas.backColor(), QString());
            // An invalid colour means the dialog was cancelled. Pure black is treated in the same
            // way, so the background keeps its colour in both cases.
            if (chosen.isValid() && chosen.rgb() != QColor(Qt::black).rgb()) {
                m_canvas.setBackColor(chosen);
                showCanvas();
            }
        } else if (key == QLatin1String("Image")) {
            const QString name = zk::Prompts().openFile(
                QStringLiteral("Open"), m_lastDialogName,
                QStringLiteral("Picture files (*.bmp *.jpg *.gif *.bif)"));
            if (name.isEmpty())
                return;
            m_lastDialogName = name;
            QImage picture;
            if (!loadPictureFile(name, picture))
                throw zk::AppError(481, QStringLiteral("FrmMapEditor"), QStringLiteral("Invalid picture"));
            // The chosen graphic becomes the base picture at its own size; where it does not cover
            // the canvas, the background colour shows.
            m_canvas.setPicture(picture);
            showCanvas();
        }
    });
}

void FrmMapEditor::ExportCommand(const QString& key)
{
    guarded(QStringLiteral("Commands"), [&] {
        // Links each menu key to a file extension and a dialog filter. A key that is not listed
        // ends the command before a dialog opens.
        static const QHash<QString, QPair<QString, QString>> kinds{
            {QStringLiteral("BMP"), {QStringLiteral("bmp"), QStringLiteral("Bitmap (*.bmp)")}},
            {QStringLiteral("JPG"), {QStringLiteral("jpg"), QStringLiteral("Jpeg (*.jpg)")}},
            {QStringLiteral("GIF"), {QStringLiteral("gif"), QStringLiteral("Gif (*.gif)")}}};
        if (!kinds.contains(key))
            return;
        const auto [extension, filter] = kinds.value(key);
        const QString chosen = zk::Prompts().saveFile(QStringLiteral("Save As"), m_lastDialogName, filter);
        if (chosen.isEmpty())
            return;
        m_lastDialogName = chosen;
        if (key == QLatin1String("JPG")) {
            bool ok = false;
            const QString answer = zk::Prompts().inputText(
                QStringLiteral("Compression"), QStringLiteral("Compression Ratio(Between 20 to 130):"),
                QStringLiteral("65"), &ok);
            const std::optional<double> typed = NumberInput::Read(answer);
            const double value = typed.value_or(0);
            // A cancelled prompt and text that is not a number end in the same error, before any
            // file is touched.
            if (!ok || !typed)
                throw zk::AppError(13, QStringLiteral("FrmMapEditor"), QStringLiteral("Type mismatch"));
            if (std::nearbyint(value) < 0 || std::nearbyint(value) > 255)
                throw zk::AppError(6, QStringLiteral("FrmMapEditor"), QStringLiteral("Overflow"));
        }
        // The extension is set from the chosen format, whatever the user typed, so name and
        // content agree.
        const QString target = ExportFileName(chosen, extension);
        bool written = false;
        if (key == QLatin1String("BMP")) {
            QFile::remove(target);
            written = m_canvas.image().save(target, "BMP");
        } else {
            // Fitted inside 700 x 700 as the picture import does.
            const QImage fitted = m_canvas.image().scaled(700, 700, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            // An older file is removed first, so that after a failed write it cannot be taken for
            // the new export.
            QFile::remove(target);
            if (key == QLatin1String("JPG")) {
                QImageWriter writer(target, "jpg");
                writer.setQuality(100);
                written = writer.write(fitted);
            } else {
                written = writeGif(fitted, target);
            }
        }
        if (!written)
            zk::MsgBox(QStringLiteral("The picture could not be written:\n") + QDir::toNativeSeparators(target),
                       zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
    });
}

void FrmMapEditor::ShowMemoFields(int CurrentIndex, const QString& Caption)
{
    guarded(QStringLiteral("ShowMemoFields"), [&] {
        if (CurrentProductId.isEmpty() || CurrentIndex < 0 || CurrentIndex > 3)
            return;
        // The notes lie on top of each other, so the one shown last is hidden before the index
        // changes.
        m_notes[m_shownNote]->hide();
        m_shownNote = CurrentIndex;
        QWidget* note = m_notes[CurrentIndex];
        const QString column = note->property("Tag").toString();
        // The column to show comes from the note's tag and a column name cannot be bound, so the
        // whole row is read and the column picked afterwards.
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("SELECT * FROM tblPictures WHERE IdPict = ?"), {CurrentProductId});
        const QString text = rs.isEmpty() ? QString() : rs.text(column);
        // Escaping comes before the line breaks are replaced; the other way round, the inserted
        // break tags would be escaped and shown as text.
        static_cast<QLabel*>(note)->setText(QStringLiteral("<b>%1</b><br>").arg(Caption.toHtmlEscaped())
                                            + text.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")));
        note->raise();
        note->show();
    });
}

// Asks the same question as askSave, but also clears CanvasChanged when closing may go on, so a
// second close event does not ask again.
bool FrmMapEditor::QueryUnload()
{
    if (CanvasChanged != 1)
        return true;
    const zk::MsgResult answer = zk::MsgBox(QStringLiteral("Do you want to save current virtual viewer file?"),
                                            zk::MsgButtons::YesNoCancel, zk::MsgIcon::Question);
    if (answer == zk::MsgResult::Cancel)
        return false;
    if (answer == zk::MsgResult::Yes)
        Save();
    CanvasChanged = 0;
    return true;
}

void FrmMapEditor::closeEvent(QCloseEvent* event)
{
    if (!QueryUnload()) {
        // Ignoring the event keeps the window open after a Cancel.
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

bool FrmMapEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // Converting to scene coordinates takes the view's scrolling into account, so the
            // stamp lands under the pointer in a scrolled view too.
            const QPointF at = m_view->mapToScene(mouse->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress)
                CanvasPress(mouse->button(), int(at.x()), int(at.y()));
            else
                CanvasMove(int(at.x()), int(at.y()));
            // Presses on the canvas end here, while moves go on to the view's own handling.
            return event->type() == QEvent::MouseButtonPress;
        }
    } else if (watched == m_stripView) {
        if (event->type() == QEvent::MouseButtonPress) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            StripPress(mouse->button(), int(mouse->position().x()), int(mouse->position().y()));
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            // Qt delivers a press before the double click, so StripPress has already made the
            // clicked product the current one.
            if (SlideServices().ShowProductPicture && !CurrentProductId.isEmpty())
                SlideServices().ShowProductPicture();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace zk::publishing
