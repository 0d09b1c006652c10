/*
 * Shows a product's map picture under a magnifier in two forms: an HTML page in the work folder
 * for the zoom script, and a Qt dialog. ShowMagnifyingMapView looks up the picture, puts the
 * support files in place, writes the page and then calls the function MagnifierPresenter holds. By
 * default that opens a MagnifierWindow, which shows the reduced picture with a box beside the part
 * of the full picture under the box. The shrink factor ties the two scales together: a position on
 * the reduced picture times the factor is the position on the full one.
 */
#include "publishing/MapViews.h"

#include "publishing/DetailPages.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "imaging/PictureHelpers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "publishing/PublishedNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <cmath>

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kPage = QStringLiteral("temppreview.htm");
const QString kOldPage = QStringLiteral("tempmapimg.htm");
const QString kZoomScript = QStringLiteral("utilmapzoomer.js");
const QString kDragPicture = QStringLiteral("dragimg.gif");
// The clip size in pixels of the full picture, for the native window. WriteMagnifierPage writes
// the same 400 and 300 as literal text into the page, so a change here has to be made there too.
constexpr int kClipWidth = 400;
constexpr int kClipHeight = 300;

// Gives an empty string when the file is not in the program's support folder; copyWhenMissing
// takes that as nothing to copy, so a missing support file does not stop the view.
QString programSupportFile(const QString& name)
{
    const QString path = zk::FindCaseInsensitive(QDir(zk::ProgramFolder()).filePath(PubNames::SupportFolder + QLatin1Char('/') + name));
    return QFileInfo(path).isFile() ? path : QString();
}

void copyWhenMissing(const QString& source, const QString& target)
{
    if (!source.isEmpty() && !QFileInfo(target).isFile())
        QFile::copy(source, target);
}

}  // namespace

void WriteMagnifierPage(const QString& mapPicture)
{
    // GetImageSize takes the height before the width. An unreadable size goes on as width 0, and
    // MagnifierShrinkFactor chooses the factor for it.
    int height = 0, width = 0;
    if (!GetImageSize(mapPicture, height, width))
        width = 0;
    const int shrink = MagnifierShrinkFactor(width);
    QString t = QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF
                + QStringLiteral("<TITLE>Special Magnifying View </TITLE>") + CRLF + QStringLiteral("</HEAD>") + CRLF;
    t += QStringLiteral("<BODY style=\"width:100%;overflow-x:hidden;overflow-y:scroll\">") + CRLF;
    // These variables are set in their own block ahead of the script include, since scripts run in
    // page order and the values have to exist by the time the zoom script loads.
    t += QStringLiteral("<SCRIPT>") + CRLF + QStringLiteral("var shrinkfactor = ") + QString::number(shrink) + CRLF
         + QStringLiteral("var thumbleft = 10") + CRLF + QStringLiteral("var thumbtop = 30") + CRLF
         + QStringLiteral("var largeleft = 300") + CRLF + QStringLiteral("var largetop = 30") + CRLF
         + QStringLiteral("var clipwidth = 400") + CRLF + QStringLiteral("var clipheight = 300") + CRLF
         + QStringLiteral("</SCRIPT>") + CRLF;
    t += QStringLiteral("<SCRIPT SRC='jsfiles/utilmapzoomer.js'></SCRIPT>") + CRLF;
    t += QStringLiteral("<DIV style='position:absolute;visibility:hidden;' ID='large'>") + CRLF;
    // The path stays a plain local path; only characters that would end the
    // quoted attribute are written as entities.
    t += QStringLiteral("<IMG NAME='largepic' SRC='") + zk::HtmlAttr(mapPicture) + QStringLiteral("'></DIV>") + CRLF;
    t += QStringLiteral("<DIV style='position:absolute;' ID='thumb'></DIV>") + CRLF;
    t += QStringLiteral("<DIV style='position:absolute;' ID='dragimg'></DIV>") + CRLF;
    t += QStringLiteral("</BODY>") + QStringLiteral("</HTML>") + CRLF;
    const QDir work(WorkFolderPath);
    const QString jsDrag = work.filePath(PubNames::SupportFolder + QLatin1Char('/') + kDragPicture);
    if (QFileInfo(jsDrag).isFile()) {
        // QFile::copy does not overwrite an existing file, so the old drag picture is removed
        // first. This happens only when the support folder has one to replace it with.
        QFile::remove(work.filePath(kDragPicture));
        QFile::copy(jsDrag, work.filePath(kDragPicture));
    }
    WriteTextFile(t, work.filePath(kPage));
}

// The function object is a static handed out by reference, so assigning to the result changes how
// later calls show the magnifier.
std::function<void(const QString&, const QString&, int)>& MagnifierPresenter()
{
    static std::function<void(const QString&, const QString&, int)> presenter =
        [](const QString& caption, const QString& path, int shrink) {
            PictureIO::ClearFailure();
            MagnifierWindow window(caption, path, shrink);
            // The constructor has already tried to decode the picture, so a failure is known
            // before the dialog opens and the user gets the refusal message instead of an empty
            // window.
            if (!window.isLoaded()) {
                ShowPictureRefusal(path);   // as the import says it
                return;
            }
            window.exec();
        };
    return presenter;
}

void ShowMagnifyingMapView(const QString& productId)
{
    try {
        if (productId.isEmpty() || !ProductExists(productId))
            return;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT ItemCode, ImgMapFName FROM tblPictures WHERE IdPict = ?"), {productId});
        if (rs.isEmpty())
            return;
        const QString mapName = rs.text(QStringLiteral("ImgMapFName"));
        if (mapName.isEmpty() || !IsPlainFileName(mapName))
            return;
        const QString mapPicture = zk::FindCaseInsensitive(
            QDir(QDir(DataFolderPath).filePath(DataNames::MapPictures)).filePath(mapName));
        if (!QFileInfo(mapPicture).isFile())
            return;
        const QDir work(WorkFolderPath);
        QDir().mkpath(WorkFolderPath);
        QFile::remove(work.filePath(kOldPage));
        QDir().mkpath(work.filePath(PubNames::SupportFolder));
        copyWhenMissing(programSupportFile(kZoomScript), work.filePath(PubNames::SupportFolder + QLatin1Char('/') + kZoomScript));
        // The script finds its drag picture beside itself, the page beside the page.
        copyWhenMissing(programSupportFile(kDragPicture), work.filePath(kDragPicture));
        copyWhenMissing(programSupportFile(kDragPicture), work.filePath(PubNames::SupportFolder + QLatin1Char('/') + kDragPicture));
        WriteMagnifierPage(mapPicture);
        if (!QFileInfo(work.filePath(kPage)).isFile())
            return;
        // Measured again with the same fallback as in WriteMagnifierPage, so the window and the
        // page work with the same factor.
        int height = 0, width = 0;
        if (!GetImageSize(mapPicture, height, width))
            width = 0;
        MagnifierPresenter()(rs.text(QStringLiteral("ItemCode")), mapPicture, MagnifierShrinkFactor(width));
    } catch (...) {
        ReportError(QStringLiteral("ShowMagnifyingMapView"), false);
    }
}

// ---- The native magnifier --------------------------------------------------------

MagnifierWindow::MagnifierWindow(const QString& caption, const QString& picturePath, int shrinkFactor, QWidget* parent)
    : QDialog(parent), m_shrink(qMax(1, shrinkFactor))
{
    setObjectName(QStringLiteral("FrmViveImage"));
    setWindowTitle(caption);
    m_picture = PictureClient::Decode(picturePath);

    auto* layout = new QHBoxLayout(this);
    m_reducedScene = new QGraphicsScene(this);
    m_reducedView = new QGraphicsView(m_reducedScene, this);
    m_reducedView->setObjectName(QStringLiteral("thumb"));
    m_clipScene = new QGraphicsScene(this);
    m_clipView = new QGraphicsView(m_clipScene, this);
    m_clipView->setObjectName(QStringLiteral("large"));
    m_clipView->setFixedSize(kClipWidth + 2, kClipHeight + 2);
    m_clipView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_clipView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_clipView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_reducedView, 0, Qt::AlignTop);
    layout->addWidget(m_clipView, 0, Qt::AlignTop);
    // Without a picture m_box stays null; moveBoxTo, clipRect and eventFilter test it before they
    // touch the scenes.
    if (m_picture.isNull())
        return;

    // Whole-number division gives 0 for a picture narrower or lower than the factor, so each side
    // is kept at 1 or more. A 1600 x 1200 picture with factor 5 becomes 320 x 240.
    const QImage reduced = m_picture.scaled(qMax(1, m_picture.width() / m_shrink), qMax(1, m_picture.height() / m_shrink),
                                            Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    m_reducedScene->addPixmap(QPixmap::fromImage(reduced));
    m_reducedScene->setSceneRect(QRectF(QPointF(0, 0), QSizeF(reduced.size())));
    m_reducedView->setFixedSize(reduced.width() + 4, reduced.height() + 4);
    m_reducedView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_reducedView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The rectangle starts at 0,0 in its own coordinates, so pos() is its top-left corner on the
    // reduced picture. With factor 5 it measures 80 x 60.
    m_box = m_reducedScene->addRect(QRectF(0, 0, double(kClipWidth) / m_shrink, double(kClipHeight) / m_shrink),
                                    QPen(QColor(255, 128, 0), 1));
    m_clipItem = m_clipScene->addPixmap(QPixmap::fromImage(m_picture));
    // A graphics view receives its mouse events through its viewport, so the filter has to sit
    // there and not on the view.
    m_reducedView->viewport()->installEventFilter(this);
    m_reducedView->viewport()->setCursor(Qt::OpenHandCursor);
    moveBoxTo(QPointF(0, 0));
}

void MagnifierWindow::moveBoxTo(const QPointF& reduced)
{
    if (!m_box)
        return;
    const QRectF area = m_reducedScene->sceneRect();
    const QSizeF size = m_box->rect().size();
    // The upper bound is kept from going below 0 when the box is larger than the reduced picture;
    // the box then stays at 0. With a 320 wide picture and an 80 wide box, 300 becomes 240.
    const double x = qBound(0.0, reduced.x(), qMax(0.0, area.width() - size.width()));
    const double y = qBound(0.0, reduced.y(), qMax(0.0, area.height() - size.height()));
    m_box->setPos(x, y);
    m_clipView->setSceneRect(clipRect());
}

QRectF MagnifierWindow::clipRect() const
{
    if (!m_box)
        return {};
    // Box position 240 with factor 5 gives 1200, so the clip starts at column 1200 and reaches to
    // 1600.
    return QRectF(m_box->pos().x() * m_shrink, m_box->pos().y() * m_shrink, kClipWidth, kClipHeight);
}

bool MagnifierWindow::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (m_box && watched == m_reducedView->viewport()
        && (type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease)) {
        // The cast only for the mouse events this filter takes.
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        switch (type) {
        case QEvent::MouseButtonPress: {
            const QPointF at = m_reducedView->mapToScene(mouse->position().toPoint());
            // A press inside the box keeps the pointer's offset from its corner, so the box does
            // not jump when dragged. A press outside centres the box on the pointer, as far as the
            // edges allow, and the drag goes on from there.
            if (m_box->sceneBoundingRect().contains(at)) {
                m_grab = at - m_box->pos();
            } else {
                m_grab = QPointF(m_box->rect().width() / 2, m_box->rect().height() / 2);
                moveBoxTo(at - m_grab);
            }
            m_dragging = true;
            return true;
        }
        case QEvent::MouseMove:
            if (m_dragging) {
                moveBoxTo(m_reducedView->mapToScene(mouse->position().toPoint()) - m_grab);
                return true;
            }
            break;
        case QEvent::MouseButtonRelease:
            m_dragging = false;
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zk::publishing
