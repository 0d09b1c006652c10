/*
 * Shows one product picture at a time in one of two dialogs. The small pop-up loads its product by
 * id from the database and can delete that product from the Enquiry table. The larger viewer is
 * reached through ShowPictureWithPage: a caller finds the picture file and builds a one-picture
 * HTML page, the page is written to the work folder, and then the viewer loads the picture itself.
 * Both product and file callers share that single page file, so each show replaces the page before
 * it.
 */
#include "search/PictureWindows.h"

#include "catalogue/ProductLookups.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "outsidepage/OutsidePage.h"
#include "imaging/PictureHelpers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/cGDIP.h"
#include "platform/Prompt.h"
#include "search/PictureView.h"
#include "search/SearchHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Empty by default, and then ShowViewer runs the viewer modally.
std::function<void(FrmViveImage&)> g_show;

QString TempImagePath()
{
    return QDir(WorkFolderPath).filePath(kTempImagePage);
}

// The viewer lives on the stack of ShowPictureWithPage, so a replacement set in g_show may use the
// reference only during the call.
void ShowViewer(FrmViveImage& viewer)
{
    if (g_show)
        g_show(viewer);
    else
        viewer.exec();
}

// Writes the page for the picture and shows the picture in the viewer.
void ShowPictureWithPage(const QString& picturePath, const QString& caption, const QString& pageText)
{
    const QString page = TempImagePath();
    // The old page goes first, so that the isFile test after the write proves this write worked
    // and does not find an earlier page.
    QFile::remove(page);
    WriteTextFile(pageText, page);
    if (!QFileInfo(page).isFile())
        return;
    FrmViveImage viewer(MainWindowOrNull());
    viewer.setWindowTitle(caption);
    // Clears a failure left by an earlier picture before this one loads, as a refusal is explained
    // to the user below.
    PictureIO::ClearFailure();
    if (!viewer.ShowPicture(picturePath)) {
        // The page's picture goes through the same checks: it would show
        // nothing either. The user learns why, as from the import.
        ShowPictureRefusal(picturePath);
        return;
    }
    ShowViewer(viewer);
}

// The picture's address in a page's src attribute.
QString PictureSource(const QString& picturePath)
{
    // The path is made absolute first, because a file URL needs a full path; the URL is then
    // escaped to fit inside the quoted attribute.
    return zk::HtmlAttr(QUrl::fromLocalFile(QFileInfo(picturePath).absoluteFilePath()).toString());
}

}  // namespace

QString OnePicturePage(const QString& picturePath)
{
    const QString src = PictureSource(picturePath);
    return QStringList{
        QStringLiteral("<HTML><Head><Title></Title></Head><Body bgcolor='#ffffff'>"),
        QStringLiteral("<table align=center>"),
        QStringLiteral("<tr><td align=center><img src='") + src + QStringLiteral("'></td></tr>"),
        QStringLiteral("</table>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    }.join(QStringLiteral("\r\n"));
}

QString FullViewPicturePage(const QString& picturePath)
{
    return QStringList{
        QStringLiteral("<HTML><Head><Title></Title></Head>"),
        QStringLiteral("<Body bgcolor='#ffffff'><table align=center>"),
        QStringLiteral("<tr><td align=center valign=middle height=450><img src='") + PictureSource(picturePath)
            + QStringLiteral("'></td></tr>"),
        QStringLiteral("</table>"),
        QStringLiteral("</body>"),
        QStringLiteral("</html>"),
    }.join(QStringLiteral("\r\n"));
}

void SetPictureViewerShow(std::function<void(FrmViveImage&)> show)
{
    // Passing an empty function brings back the modal display.
    g_show = std::move(show);
}

// ---------------------------------------------------------------------------
// The pop-up

frmImage::frmImage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImage"));
    setWindowTitle(QStringLiteral("Preview Selected Product"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    LblProductName = new QLabel(this);
    LblProductName->setObjectName(QStringLiteral("LblProductName"));
    // Plain text keeps a product code that contains markup characters from being drawn as rich
    // text.
    LblProductName->setTextFormat(Qt::PlainText);
    QFont f = LblProductName->font();
    f.setBold(true);
    LblProductName->setFont(f);
    layout->addWidget(LblProductName);
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    // 2625 / 15 gives a square of 175 pixels; Form_Load reads this height back as the size of the
    // preview it asks for.
    Image1->setFixedSize(2625 / 15, 2625 / 15);
    Image1->setAlignment(Qt::AlignCenter);
    layout->addWidget(Image1, 0, Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    btnUpdateComments = new QPushButton(QStringLiteral("Remove"), this);
    btnUpdateComments->setObjectName(QStringLiteral("btnUpdateComments"));
    btnUpdateComments->setToolTip(QStringLiteral("click to remove catalog item from selection basket"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setToolTip(QStringLiteral("click to close  preview window"));
    row->addWidget(btnUpdateComments);
    row->addWidget(btnClose);
    layout->addLayout(row);
    connect(btnUpdateComments, &QPushButton::clicked, this, [this] { btnUpdateComments_Click(); });
    connect(btnClose, &QPushButton::released, this, &QDialog::reject);
}

frmImage::~frmImage()
{
    // Xgdip has no Qt parent to delete it, so the dialog does; deleting nullptr is harmless when
    // Form_Load never ran.
    delete Xgdip;
}

// Returns false in one case: the product has a row but its picture file is missing, which the user
// is told. A product without a row, or an error that was reported, still returns true, and the
// pop-up opens without a picture.
bool frmImage::Form_Load()
{
    try {
        ApplyFormStyle(this);
        LblProductName->setText(GetProductCode(Pid));
        delete Xgdip;
        Xgdip = new cGDIP;
        const int side = Image1->height();
        const zk::Recordset rs = DbConnection.query(QStringLiteral("select * from tblPictures where IDPict = ?"), {Pid});
        if (rs.isEmpty())
            return true;
        // An empty file name yields the data folder itself, which is no file and so ends in the
        // message below.
        const QString picture = QDir(DataFolderPath).filePath(rs.text(QStringLiteral("PictFileName")));
        if (!QFileInfo(picture).isFile()) {
            zk::MsgBox(QStringLiteral("Selected product graphic does not exist!!"), zk::MsgButtons::OK,
                       zk::MsgIcon::Information);
            return false;
        }
        // An empty result means no preview was made; the label then stays blank and the window
        // still opens.
        const QString preview = MakePreviewPicture(Xgdip, picture, side, side, this);
        if (!preview.isEmpty())
            Image1->setPixmap(QPixmap::fromImage(PictureClient::Decode(preview)));
    } catch (...) {
        ReportError(QStringLiteral("frmImage"), false);
    }
    return true;
}

// Deletes the product from the basket only while a basket window is the active child. With another
// window active, or no ActiveChildName hook, nothing is deleted but the pop-up still closes. If
// the delete throws, accept is not reached and the pop-up stays open.
void frmImage::btnUpdateComments_Click()
{
    try {
        const QString active = SearchServices().ActiveChildName ? SearchServices().ActiveChildName() : QString();
        // The names are kept in lower case because the active name is lowered before the look-up:
        // "frmMain" matches "frmmain".
        static const QStringList basketWindows = {QStringLiteral("frmmain"), QStringLiteral("frmmainsearch"),
                                                  QStringLiteral("frmalbumall"), QStringLiteral("frmcustoffer")};
        if (basketWindows.contains(active.toLower())) {
            DbConnection.execute(QStringLiteral("delete from Enquiry where PictId = ?"), {Pid});
            // Runs after the delete, so that the refreshed basket no longer reads the removed row.
            if (SearchServices().RefreshActiveBasket)
                SearchServices().RefreshActiveBasket();
        }
        accept();
    } catch (...) {
        ReportError(QStringLiteral("btnUpdateComments_Click"), false);
    }
}

void ShowPicturePopUp(const QString& productId, QWidget* owner)
{
    frmImage popup(owner ? owner : MainWindowOrNull());
    // Pid must be set before Form_Load, which uses it for both the caption and the picture query.
    popup.Pid = productId;
    if (popup.Form_Load())
        popup.exec();
}

// ---------------------------------------------------------------------------
// The viewer

FrmViveImage::FrmViveImage(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmViveImage"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    WebBrowser1 = new OutsidePageView(m_stack);
    WebBrowser1->setObjectName(QStringLiteral("WebBrowser1"));
    Picture = new PictureView(m_stack);
    Picture->setObjectName(QStringLiteral("Picture"));
    m_stack->addWidget(WebBrowser1);
    m_stack->addWidget(Picture);
    layout->addWidget(m_stack);
    // 11055 / 15 by 7455 / 15 gives 737 by 497 pixels, the fractions being dropped.
    resize(11055 / 15, 7455 / 15);
    ApplyFormStyle(this);
    // A default title from the current product; ShowPictureWithPage replaces it with its own
    // caption, as the picture shown need not be that product's.
    setWindowTitle(GetProductCode(CurrentProductId));
}

void FrmViveImage::Navigate(const QString& pageFile)
{
    m_stack->setCurrentWidget(WebBrowser1);
    WebBrowser1->showFile(pageFile);
}

bool FrmViveImage::ShowPicture(const QString& picturePath)
{
    // The stack is turned to the picture view before loading, so a false result leaves that view
    // in front; the caller decides whether to show the window at all.
    m_stack->setCurrentWidget(Picture);
    Picture->SetFit(false);
    return Picture->SetPicture(picturePath);
}

// Each check that fails ends the call silently. The old page is removed before the product and its
// file are looked up, so that a product without a picture does not leave the page of another one
// behind. Without a current product the page is not touched.
void ShowProductPicture()
{
    if (CurrentProductId.isEmpty())
        return;
    QFile::remove(TempImagePath());
    if (!ProductExists(CurrentProductId))
        return;
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select PictFileName, ItemCode from tblPictures where IDPict = ?"), {CurrentProductId});
    if (rs.isEmpty())
        return;
    const QString caption = rs.text(QStringLiteral("ItemCode"));
    const QString picture = QDir(DataFolderPath).filePath(rs.text(QStringLiteral("PictFileName")));
    if (!QFileInfo(picture).isFile())
        return;
    ShowPictureWithPage(picture, caption, OnePicturePage(picture));
}

namespace {

// A picture file under a caption, on the page `makePage` writes for it.
void ShowPictureFileOn(const QString& picturePath, const QString& caption, QString (*makePage)(const QString&))
{
    // The work folder may not exist yet, and the page could not be written without it; mkpath also
    // succeeds when the folder is already there.
    QDir().mkpath(WorkFolderPath);
    QFile::remove(TempImagePath());
    if (!QFileInfo(picturePath).isFile())
        return;
    ShowPictureWithPage(picturePath, caption, makePage(picturePath));
}

}  // namespace

void ShowPictureFile(const QString& picturePath, const QString& caption)
{
    ShowPictureFileOn(picturePath, caption, OnePicturePage);
}

void ShowFullViewPicture(const QString& picturePath, const QString& caption)
{
    ShowPictureFileOn(picturePath, caption, FullViewPicturePage);
}
