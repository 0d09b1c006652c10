/*
 * Lets the user tick picture files of a folder and turn them into products of a chosen category.
 * Choosing a folder or a view lists the matching files in PageTable, which keeps their tick flags,
 * and the pane shows them as pages of thumbnails or as detail rows while picture workers answer
 * file by file. Ticks made in the pane go back to PageTable before the page changes and before the
 * insertion run, which works from that table. During a listing or a run the controls are locked
 * but events still run, so m_busy, StopRequest and m_run decide what a click or Esc may do.
 */
#include "catalogue/frmAddtoDB.h"
#include "imaging/PictureWorkers.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/FrmCategory.h"
#include "core/DataFolder.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "imaging/FreeImageBinding.h"
#include "platform/IconStore.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PicturePipeline.h"
#include "imaging/cThumbnailGenerator.h"
#include "catalogue/CategoryTree.h"
#include "catalogue/FolderTreeModel.h"
#include "core/FrameServices.h"
#include "platform/Cursor.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/Prompt.h"
#include "platform/Yield.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QLocale>
#include <QMimeDatabase>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString kLabel = QStringLiteral("frmAddtoDB");
frmAddtoDB::FrameCommandsHook g_frameHook = nullptr;
frmAddtoDB::PictureViewer g_viewer;

// The item data role that holds a file's full path in both lists; the item text is just the file
// name, so look-ups compare this value.
constexpr int kKeyRole = Qt::UserRole;

QLabel* stepLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setStyleSheet(QStringLiteral("color: white; background: grey; font-weight: bold; padding: 2px;"));
    return l;
}

// The frame's part of enabling and disabling the window.
void setFrameCommandsEnabled(bool enabled)
{
    // A hook takes over completely: when one is set the frame's own buttons and menus are not
    // touched. Without a hook, and without a main form, the call does nothing.
    if (g_frameHook) {
        g_frameHook(enabled);
        return;
    }
    if (!MainFormLoaded()) return;
    FrameServices& frame = *Frame();
    for (const char* name : {"cmdBack", "cmdCategoryItems", "CmdAddtoDb", "CmdNewCatalog", "CmdSearch", "CmdAlbum",
                             "CmdOffer"}) {
        if (QToolButton* b = frame.ToolButton(QString::fromLatin1(name))) b->setEnabled(enabled);
    }
    frame.SetTopMenusEnabled(enabled);
}

// ---------------------------------------------------------------------------
// The pane's files asked about off the window thread: the window thread never
// waits on a picture worker, it lets the window run until each answer comes.

// The answers for a list of files: whether each reads as a picture, its
// thumbnail when one was asked for, and why a picture could not be made.
class FileAnswers {
public:
    using Ask = std::function<bool(const QString& path, QImage& thumbnail, LeftOutReason& reason)>;

    // Queues one task per file and returns at once. Each task holds a share of the answers, so
    // they stay alive until the last task has ended, even when the listing that asked has been
    // left long before. The constructor is private, so the shared pointer is built from a plain
    // new.
    static std::shared_ptr<FileAnswers> Start(const QStringList& paths, Ask ask)
    {
        auto answers = std::shared_ptr<FileAnswers>(new FileAnswers(paths));
        for (int i = 0; i < paths.size(); ++i) {
            PictureWorkers::WindowThreads()->start([answers, ask, i] {
                QImage thumbnail;
                LeftOutReason reason = LeftOutReason::NotYetChecked;
                // Cancelling is tested just before a file is asked about, so a file already being
                // decoded still finishes. A cancelled file is stored as done, not good and with
                // the reason NotYetChecked.
                const bool good = !answers->m_cancelled && ask(answers->m_paths.at(i), thumbnail, reason);
                {
                    // The four values are stored under one lock, so whoever sees m_done set also
                    // finds the matching verdict, reason and thumbnail. The block ends before the
                    // window thread is woken, which then does not have to wait for the mutex.
                    std::lock_guard lock(answers->m_mutex);
                    answers->m_good[size_t(i)] = good ? 1 : 0;
                    answers->m_reasons[size_t(i)] = reason;
                    answers->m_thumbnails[size_t(i)] = std::move(thumbnail);
                    answers->m_done[size_t(i)] = 1;
                }
                // Wakes the window thread's wait.
                if (QCoreApplication* app = QCoreApplication::instance())
                    QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
            });
        }
        return answers;
    }
    ~FileAnswers() = default;

    // Gives -1 for a path that was not asked about; ShowPage relies on this to pass over empty
    // slots and missing files.
    int indexOf(const QString& path) const { return int(m_paths.indexOf(path)); }

    // Lets the window run until the answer for file `i` has come (the events
    // pending when it is asked are taken first, whether or not the answer is
    // there); false when `stop` answered true first.
    bool waitFor(int i, const std::function<bool()>& stop)
    {
        QTimer tick;   // wakes the wait while no event comes
        // The wait below sleeps until some event arrives. This timer supplies one about every 50
        // ms, so stop() is asked again even when neither a worker nor the user causes an event.
        tick.start(50);
        QCoreApplication::processEvents();
        for (;;) {
            // Stop is tested before the answer, so an Esc taken by the events above ends the wait
            // even if the file's answer is already there.
            if (stop())
                return false;
            {
                // The lock lives just for this block. Held across processEvents it would keep the
                // workers from storing their answers, and an event handler that asks for an answer
                // would lock the same mutex again.
                std::lock_guard lock(m_mutex);
                if (m_done[size_t(i)])
                    return true;
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    bool good(int i)
    {
        std::lock_guard lock(m_mutex);
        return m_good[size_t(i)] != 0;
    }
    LeftOutReason reason(int i)
    {
        std::lock_guard lock(m_mutex);
        return m_reasons[size_t(i)];
    }
    QImage takeThumbnail(int i)
    {
        // The image is moved out, not copied, so it can be taken once; a second call for the same
        // file gives a null image.
        std::lock_guard lock(m_mutex);
        return std::move(m_thumbnails[size_t(i)]);
    }
    // The files not yet asked about are left alone.
    void cancel() { m_cancelled = true; }

private:
    // The vectors get their full size here and are not resized later, so a task can write to its
    // own index at any time.
    explicit FileAnswers(const QStringList& paths)
        : m_paths(paths), m_done(size_t(paths.size()), 0), m_good(size_t(paths.size()), 0),
          m_reasons(size_t(paths.size()), LeftOutReason::NotYetChecked), m_thumbnails(size_t(paths.size()))
    {
    }

    // Constant after construction, which is why the tasks read it without taking the mutex.
    const QStringList m_paths;
    std::mutex m_mutex;
    std::vector<char> m_done;
    std::vector<char> m_good;
    std::vector<LeftOutReason> m_reasons;
    std::vector<QImage> m_thumbnails;
    // Atomic because the window thread sets it while tasks read it outside the mutex.
    std::atomic<bool> m_cancelled{false};
};

bool IsPhotoshopFile(const QString& path)
{
    // Judged by the suffix alone, in any letter case; the content is checked by ReadPsdHeader in
    // ImportThumbnail.
    return QFileInfo(path).suffix().compare(QLatin1String("psd"), Qt::CaseInsensitive) == 0;
}

// The thumbnail of a picture file fitted into box x box, asked on a thread:
// null for a file that does not read as a picture or whose picture cannot be
// decoded (the pane leaves it out).
QImage ImportThumbnail(const QString& path, int box)
{
    if (!QFileInfo(path).isFile())
        return QImage();
    // Photoshop files take their own way: the header is read first, so a file that merely carries
    // the suffix is turned down without a decode, then FreeImage loads the picture and it is
    // scaled here. Other files go to cThumbnailGenerator, which gets the box as its desired width
    // and height.
    if (IsPhotoshopFile(path)) {
        QSize size;
        if (!ReadPsdHeader(path, size))
            return QImage();
        QImage picture = PictureClient::LoadWithFreeImage(path);
        if (picture.isNull())
            return picture;
        const QSize fitted = PictureIO::FittedSize(picture.size(), box, box);
        // The fitted size is already final, so the scaling ignores the aspect ratio and hits that
        // size exactly. A picture that has the fitted size already is copied and not resampled.
        return fitted == picture.size() ? picture.copy()
                                        : picture.scaled(fitted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    cThumbnailGenerator generator;
    generator.setOptions(cThumbnailGenerator::IEIFLAG_ASPECT | cThumbnailGenerator::IEIFLAG_SCREEN);
    generator.setDesiredWidth(box);
    generator.setDesiredHeight(box);
    generator.setFilename(path);
    const std::unique_ptr<pcMemDC> thumbnail = generator.GetThumbnail();
    return thumbnail ? thumbnail->Picture() : QImage();
}

// ImportThumbnail for the pane: a null thumbnail comes with the reason the
// file is left out, told from the failure the picture routines noted.
bool AskThumbnail(const QString& path, QImage& thumbnail, LeftOutReason& reason)
{
    // Cleared before the attempt, so that the failure read afterwards belongs to this file and not
    // to one asked about earlier.
    PictureIO::ClearFailure();
    thumbnail = ImportThumbnail(path, kThumbnailBox);
    if (!thumbnail.isNull())
        return true;
    reason = ClassifyLeftOutFile(path, PictureIO::LastFailure());
    return false;
}

}  // namespace

void frmAddtoDB::SetFrameCommandsHook(FrameCommandsHook hook)
{
    g_frameHook = hook;
}

void frmAddtoDB::SetPictureViewer(PictureViewer viewer)
{
    g_viewer = std::move(viewer);
}

// ---------------------------------------------------------------------------
// Construction and load

frmAddtoDB::frmAddtoDB(QWidget* parent) : QWidget(parent), m_images(std::make_unique<zk::IconStore>(QSize(kThumbnailBox, kThumbnailBox)))
{
    setObjectName(QStringLiteral("frmAddtoDB"));
    setWindowTitle(QStringLiteral("Form2"));
    QFont font(QStringLiteral("Verdana"));
    font.setPointSizeF(8.25);
    setFont(font);
    setFocusPolicy(Qt::StrongFocus);

    // ----- left column: folder, category, buttons
    auto* SSPanel3 = new QFrame(this);
    SSPanel3->setObjectName(QStringLiteral("SSPanel3"));
    SSPanel3->setFrameShape(QFrame::StyledPanel);
    Label3 = stepLabel(SSPanel3, QStringLiteral("Label3"), QStringLiteral("Step I  &Browse  Folder"));
    Label3->setToolTip(QStringLiteral("browse the folder for image viewing"));
    DirTree = new QTreeView(SSPanel3);
    DirTree->setObjectName(QStringLiteral("DirTree"));
    DirTree->setToolTip(QStringLiteral("browse the folder for product images"));
    m_dirModel = new FolderTreeModel(this);
    DirTree->setModel(m_dirModel);
    DirTree->setHeaderHidden(true);
    QFont small = font;
    small.setPointSizeF(6.75);
    DirTree->setFont(small);
    // The buddy lets the Alt key shortcut of the label's caption move the focus to the tree; the
    // other labels with a buddy below work the same way.
    Label3->setBuddy(DirTree);

    Label1 = stepLabel(SSPanel3, QStringLiteral("Label1"), QStringLiteral("Step II  &Select Category"));
    CatTree = new QTreeWidget(SSPanel3);
    CatTree->setObjectName(QStringLiteral("CatTree"));
    CatTree->setHeaderHidden(true);
    CatTree->setToolTip(QStringLiteral("select the catalog collection group for new insertions"));
    Label1->setBuddy(CatTree);

    cmdCatogerymaster = new QPushButton(SSPanel3);
    cmdCatogerymaster->setObjectName(QStringLiteral("cmdCatogerymaster"));
    cmdCatogerymaster->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    cmdCatogerymaster->setIconSize(QSize(32, 32));
    cmdCatogerymaster->setMinimumSize(57, 54);
    CmdAction[0] = new QPushButton(QStringLiteral("      Step IV &Insert into Catalog"), SSPanel3);
    CmdAction[0]->setObjectName(QStringLiteral("CmdAction(0)"));
    CmdAction[0]->setToolTip(QStringLiteral("click to commence insertion process"));
    CmdAction[0]->setMinimumHeight(54);
    // Stays off until a category below the root entry is chosen, which CatTree_NodeClick decides.
    CmdAction[0]->setEnabled(false);

    auto* leftButtons = new QHBoxLayout;
    leftButtons->addWidget(cmdCatogerymaster);
    leftButtons->addWidget(CmdAction[0], 1);
    auto* leftLayout = new QVBoxLayout(SSPanel3);
    leftLayout->setContentsMargins(3, 3, 3, 3);
    leftLayout->addWidget(Label3);
    leftLayout->addWidget(DirTree, 1);
    leftLayout->addWidget(Label1);
    leftLayout->addWidget(CatTree, 1);
    leftLayout->addLayout(leftButtons);

    // ----- right area: view options, filters, pane
    auto* SSPanel2 = new QFrame(this);
    SSPanel2->setObjectName(QStringLiteral("SSPanel2"));
    SSPanel2->setFrameShape(QFrame::StyledPanel);
    Label2 = stepLabel(SSPanel2, QStringLiteral("Label2"),
                       QStringLiteral("Step III     Select Products from Viewer to be Added into Catalog"));
    Label10 = new QLabel(QStringLiteral("&Viewer  options"), SSPanel2);
    Label10->setObjectName(QStringLiteral("Label10"));
    Label10->setStyleSheet(QStringLiteral("font-weight: bold;"));
    CombViews = new QComboBox(SSPanel2);
    CombViews->setObjectName(QStringLiteral("CombViews"));
    CombViews->addItems({QStringLiteral("Thumbnail View"), QStringLiteral("Detail View")});
    CombViews->setToolTip(QStringLiteral("selection option to view images in browsed folder"));
    Label10->setBuddy(CombViews);

    SSFrame2 = new QGroupBox(QStringLiteral("&select image filter options"), SSPanel2);
    SSFrame2->setObjectName(QStringLiteral("SSFrame2"));
    SSFrame2->setToolTip(QStringLiteral(" image file filters for quick view"));
    // The captions go by position while the layout and the default ticks below use the Filter
    // constants, so this order has to agree with the values of those constants. FilterImgLst hands
    // the ticks on by the same positions.
    const QStringList extNames = {QStringLiteral("PNG"), QStringLiteral("GIF"), QStringLiteral("BMP"),
                                  QStringLiteral("JPG"), QStringLiteral("TIF"), QStringLiteral("PSD")};
    auto* filters = new QGridLayout(SSFrame2);
    for (int i = 0; i < 6; ++i) {
        ChkExt[i] = new QCheckBox(extNames.at(i), SSFrame2);
        ChkExt[i]->setObjectName(QStringLiteral("ChkExt(%1)").arg(i));
        connect(ChkExt[i], &QCheckBox::clicked, this, &frmAddtoDB::ChkExt_Click);
    }
    // Top row GIF, BMP, JPG; bottom row PNG, TIF, PSD.
    filters->addWidget(ChkExt[FilterGIF], 0, 0);
    filters->addWidget(ChkExt[FilterBMP], 0, 1);
    filters->addWidget(ChkExt[FilterJPG], 0, 2);
    filters->addWidget(ChkExt[FilterPNG], 1, 0);
    filters->addWidget(ChkExt[FilterTIF], 1, 1);
    filters->addWidget(ChkExt[FilterPSD], 1, 2);
    ChkExt[FilterJPG]->setChecked(true);
    ChkExt[FilterBMP]->setChecked(true);
    ChkExt[FilterGIF]->setChecked(true);

    SSFrame1 = new QGroupBox(SSPanel2);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    ChkLockFill = new QCheckBox(QStringLiteral("A&uto browse Lock, if selected click scan to view "), SSFrame1);
    ChkLockFill->setObjectName(QStringLiteral("ChkLockFill"));
    ChkLockFill->setToolTip(QStringLiteral("click to lock to avoid auto filling upon folder browsing"));
    CmdView = new QPushButton(SSFrame1);
    CmdView->setObjectName(QStringLiteral("CmdView"));
    CmdView->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    CmdView->setToolTip(QStringLiteral("click to view product images for browsed folder"));
    CmdView->setEnabled(false);
    auto* lockLayout = new QHBoxLayout(SSFrame1);
    lockLayout->addWidget(ChkLockFill, 1);
    lockLayout->addWidget(CmdView);

    CmdRefresh = new QPushButton(QStringLiteral("Refresh"), SSPanel2);
    CmdRefresh->setObjectName(QStringLiteral("CmdRefresh"));
    CmdRefresh->setToolTip(QStringLiteral("click to refresh view"));

    cmdNavigation[0] = new QPushButton(SSPanel2);
    cmdNavigation[0]->setObjectName(QStringLiteral("cmdNavigation(0)"));
    cmdNavigation[0]->setIcon(style()->standardIcon(QStyle::SP_ArrowLeft));
    cmdNavigation[1] = new QPushButton(SSPanel2);
    cmdNavigation[1]->setObjectName(QStringLiteral("cmdNavigation(1)"));
    cmdNavigation[1]->setIcon(style()->standardIcon(QStyle::SP_ArrowRight));
    chkSelectallfolder = new QCheckBox(QStringLiteral("Select all in folder"), SSPanel2);
    chkSelectallfolder->setObjectName(QStringLiteral("chkSelectallfolder"));
    chkSelectcurrpg = new QCheckBox(QStringLiteral("Select all in current page"), SSPanel2);
    chkSelectcurrpg->setObjectName(QStringLiteral("chkSelectcurrpg"));

    LstView = new QStackedWidget(SSPanel2);
    LstView->setObjectName(QStringLiteral("LstView"));
    LstThumbs = new QListWidget(LstView);
    LstThumbs->setObjectName(QStringLiteral("LstThumbs"));
    LstThumbs->setViewMode(QListView::IconMode);
    LstThumbs->setIconSize(QSize(kThumbnailBox, kThumbnailBox));
    LstThumbs->setResizeMode(QListView::Adjust);
    LstThumbs->setMovement(QListView::Static);
    LstThumbs->setSpacing(4);
    LstThumbs->setWordWrap(true);
    LstThumbs->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LstDetail = new QTreeWidget(LstView);
    LstDetail->setObjectName(QStringLiteral("LstDetail"));
    LstDetail->setRootIsDecorated(false);
    LstDetail->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LstView->addWidget(LstThumbs);
    LstView->addWidget(LstDetail);

    Thumb_back = new QFrame(SSPanel2);
    Thumb_back->setObjectName(QStringLiteral("Thumb_back"));
    Thumb_back->setFrameShape(QFrame::Box);
    Thumb = new QLabel(Thumb_back);
    Thumb->setObjectName(QStringLiteral("Thumb"));
    Thumb->setAlignment(Qt::AlignCenter);
    Thumb->setFixedSize(100, 100);   // 1500 x 1500 twips
    auto* thumbLayout = new QHBoxLayout(Thumb_back);
    thumbLayout->addWidget(Thumb);
    Thumb_back->hide();

    auto* options = new QHBoxLayout;
    auto* viewBox = new QVBoxLayout;
    viewBox->addWidget(Label10);
    viewBox->addWidget(CombViews);
    options->addLayout(viewBox);
    options->addWidget(SSFrame2);
    options->addWidget(SSFrame1);
    options->addWidget(CmdRefresh);
    auto* pager = new QHBoxLayout;
    pager->addWidget(cmdNavigation[0]);
    pager->addWidget(cmdNavigation[1]);
    pager->addStretch();
    pager->addWidget(chkSelectallfolder);
    pager->addWidget(chkSelectcurrpg);
    auto* paneRow = new QHBoxLayout;
    paneRow->addWidget(LstView, 1);
    paneRow->addWidget(Thumb_back, 0, Qt::AlignBottom);
    auto* rightLayout = new QVBoxLayout(SSPanel2);
    rightLayout->setContentsMargins(3, 3, 3, 3);
    rightLayout->addWidget(Label2);
    rightLayout->addLayout(options);
    rightLayout->addLayout(pager);
    rightLayout->addLayout(paneRow, 1);
    lblLeftOut = new QLabel(SSPanel2);
    lblLeftOut->setObjectName(QStringLiteral("lblLeftOut"));
    lblLeftOut->setWordWrap(true);
    lblLeftOut->setTextFormat(Qt::PlainText);
    lblLeftOut->hide();
    rightLayout->addWidget(lblLeftOut);

    // ----- bottom strip
    auto* SSPanel4 = new QFrame(this);
    SSPanel4->setObjectName(QStringLiteral("SSPanel4"));
    SSPanel4->setFrameShape(QFrame::StyledPanel);
    sldNavigate = new QSlider(Qt::Horizontal, SSPanel4);
    sldNavigate->setObjectName(QStringLiteral("sldNavigate"));
    PanelSProgress = new QProgressBar(SSPanel4);
    PanelSProgress->setObjectName(QStringLiteral("PanelSProgress"));
    // The bar counts tenths of a percent, as setProgress delivers them, so it moves smoothly in
    // folders with many files.
    PanelSProgress->setRange(0, 1000);
    // This text takes the place of the percentage that a progress bar shows by default.
    PanelSProgress->setFormat(QStringLiteral("click escape to stop the process"));
    PanelSProgress->setTextVisible(true);
    lblPressEsp = new QLabel(QStringLiteral("Press ESC to skip process"), SSPanel4);
    lblPressEsp->setObjectName(QStringLiteral("lblPressEsp"));
    lblPressEsp->setStyleSheet(QStringLiteral("color: white; background: red; font-weight: bold; padding: 2px;"));
    auto* bottomLayout = new QGridLayout(SSPanel4);
    bottomLayout->setContentsMargins(3, 3, 3, 3);
    bottomLayout->addWidget(sldNavigate, 0, 0, 1, 2);
    bottomLayout->addWidget(PanelSProgress, 1, 0);
    bottomLayout->addWidget(lblPressEsp, 1, 1);

    auto* right = new QVBoxLayout;
    right->addWidget(SSPanel2, 1);
    right->addWidget(SSPanel4);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(SSPanel3, 1);
    layout->addLayout(right, 3);

    // ----- events
    connect(DirTree->selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& index) {
        // The change of the current entry is followed, so moving through the tree with the arrow
        // keys chooses folders as a mouse click does. Code that moves the entry has to block this
        // signal, as showFolderInTree does.
        DirTree_FolderChosen(m_dirModel->filePath(index));
    });
    connect(CatTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { CatTree_NodeClick(node); });
    connect(cmdCatogerymaster, &QPushButton::clicked, this, &frmAddtoDB::cmdCatogerymaster_Click);
    connect(CmdAction[0], &QPushButton::clicked, this, [this] { CmdAction_Click(); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so setView
    // and Form_Load call CombViews_Click themselves after setting the index.
    connect(CombViews, qOverload<int>(&QComboBox::activated), this, [this] { CombViews_Click(); });
    connect(ChkLockFill, &QCheckBox::clicked, this, &frmAddtoDB::ChkLockFill_Click);
    connect(CmdView, &QPushButton::clicked, this, &frmAddtoDB::CmdView_Click);
    connect(CmdRefresh, &QPushButton::clicked, this, &frmAddtoDB::CmdRefresh_Click);
    connect(cmdNavigation[0], &QPushButton::clicked, this, [this] { cmdNavigation_Click(0); });
    connect(cmdNavigation[1], &QPushButton::clicked, this, [this] { cmdNavigation_Click(1); });
    // valueChanged is also sent when code sets the range or the value. m_settingSlider marks those
    // changes, so that they do not turn the page.
    connect(sldNavigate, &QSlider::valueChanged, this, [this] {
        if (!m_settingSlider) sldNavigate_Click();
    });
    // The clicked signal is not sent by setChecked, so clearSelectAllBoxes can reset both boxes
    // without starting a pass over the list.
    connect(chkSelectallfolder, &QCheckBox::clicked, this, &frmAddtoDB::chkSelectallfolder_Click);
    connect(chkSelectcurrpg, &QCheckBox::clicked, this, &frmAddtoDB::chkSelectcurrpg_Click);
    connect(LstThumbs, &QListWidget::itemDoubleClicked, this, [this] { LstView_DblClick(); });
    connect(LstDetail, &QTreeWidget::itemDoubleClicked, this, [this] { LstView_DblClick(); });
    connect(LstDetail, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // While a listing fills the pane, clicks on its rows are ignored, since making a preview
        // would start further picture work inside the listing.
        if (item && !m_busy) ShowFilePreview(item->data(0, kKeyRole).toString());
    });
    // Key preview: Esc reaches the window whichever control has the focus.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

    // Comes last because it reads the filter boxes, fills both trees and lists the start folder,
    // and so needs the widgets made above.
    Form_Load();
}

frmAddtoDB::~frmAddtoDB()
{
    if (m_run) m_run->requestStop();
}

void frmAddtoDB::Form_Load()
{
    try {
        CurrentProductId.clear();
        ApplyFormStyle(this);
        // The red note is one line, as wide as its text.
        lblPressEsp->setWordWrap(false);
        lblPressEsp->setMinimumWidth(lblPressEsp->sizeHint().width());
        Ext = 0;
        ProcessRunning = false;
        m_folder = zk::DriveRoot();
        // The pattern has to be set before CombViews_Click below, whose FillFileView lists the
        // folder with it.
        FilterImgLst();
        PageTable.clear();
        // The tree shows the start folder; its first event is not the user's choice.
        TreeEventArmed = true;
        showFolderInTree(m_folder);
        CombViews->setCurrentIndex(0);
        CombViews_Click();
        AutoItemCode = true;
        fillCategoryTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::Form_Activate()
{
    try {
        if (MainFormLoaded()) {
            if (QToolButton* back = Frame()->ToolButton(QStringLiteral("cmdBack"))) back->setEnabled(true);
        }
        SetModeCaption(QStringLiteral("Add to category group"));
        // The tree is refilled just when CategoriesChanged is set; refreshCatTree then looks for
        // the selected category again by its id, as the old nodes are gone.
        if (CategoriesChanged) refreshCatTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window is maximized at its first show alone, so a size the user gives it later survives
    // hiding and showing. Form_Activate runs at every show.
    if (!m_shownOnce) {
        m_shownOnce = true;
        // A maximized child of the frame.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->showMaximized();
    }
    Form_Activate();
}

void frmAddtoDB::closeEvent(QCloseEvent* event)
{
    // A window can be closed while a run yields to events, so the run is asked to stop. An error
    // in the tidying below is reported and does not keep the window open.
    if (m_run) m_run->requestStop();
    try {
        DeleteWorkFiles();
        TreeEventArmed = false;
    } catch (...) {
        ReportError(kLabel, false);
    }
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------
// Keys

void frmAddtoDB::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        Form_KeyPress();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool frmAddtoDB::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Esc is taken from the focused control just while a listing or a run is active. At other
        // times it goes on to the control, so that an open combo box, for example, still closes on
        // it.
        if (ProcessRunning || m_run) {
            Form_KeyPress();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmAddtoDB::Form_KeyPress()
{
    // A run keeps its own stop state, so the request goes to it and ProcessRunning merely mirrors
    // its flag. StopRequest is left alone here, as it belongs to the listings.
    if (m_run) {
        m_run->requestStop();
        ProcessRunning = m_run->ProcessRunning;
        return;
    }
    // For a listing the key sets StopRequest, which its waits and its loop poll. ProcessRunning
    // goes down at the same time, so a second Esc before the listing has reacted does nothing.
    if (ProcessRunning) {
        StopRequest = true;
        ProcessRunning = false;
    }
}

// A listing (the detail rows, the thumbnails of a page) owns the stop of the
// Esc pressed while it runs. The thumbnail maker yields to the window system,
// also for a page's last picture, after the listing's last stop test: an Esc
// taken there must not stop the next listing at its first file.
void frmAddtoDB::BeginListing()
{
    StopRequest = false;
    ProcessRunning = true;
}

void frmAddtoDB::EndListing()
{
    ProcessRunning = false;
    StopRequest = false;
}

// ---------------------------------------------------------------------------
// Folder, filters, views

void frmAddtoDB::DirTree_FolderChosen(const QString& path)
{
    try {
        // While the flag is down one folder event is swallowed, and that event raises the flag
        // again, so the following one counts.
        if (!TreeEventArmed) {
            TreeEventArmed = true;
            return;
        }
        // With the browse lock ticked the folder is just remembered in m_treeFolder. The pane and
        // m_folder keep the old one until CmdView_Click or RefreshFolder takes the remembered
        // folder over.
        if (ChkLockFill->isChecked()) {
            m_treeFolder = path;
            return;
        }
        m_treeFolder = path;
        FilterImgLst();
        m_folder = path;
        FillFileView();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::showFolderInTree(const QString& path)
{
    const QModelIndex index = m_dirModel->index(path);
    // A path the model does not know leaves the tree's current entry as it is.
    if (!index.isValid()) return;
    // Signals are blocked so that moving the entry from code does not reach DirTree_FolderChosen
    // and fill the pane.
    DirTree->selectionModel()->blockSignals(true);
    DirTree->setCurrentIndex(index);
    DirTree->selectionModel()->blockSignals(false);
    DirTree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void frmAddtoDB::chooseFolder(const QString& path)
{
    showFolderInTree(path);
    // showFolderInTree is silent, so the handler is called directly, with the flag raised first
    // because it would otherwise swallow the call. A ticked browse lock still applies: the folder
    // is then just remembered.
    TreeEventArmed = true;
    DirTree_FolderChosen(path);
}

void frmAddtoDB::RefreshFolder()
{
    try {
        // m_treeFolder stays empty until a folder has been chosen in the tree, and the start
        // folder in m_folder serves until then. The filter boxes are not read here, in contrast to
        // CmdView_Click.
        m_folder = m_treeFolder.isEmpty() ? m_folder : m_treeFolder;
        FillFileView();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::CmdView_Click()
{
    try {
        FilterImgLst();
        if (!m_treeFolder.isEmpty()) m_folder = m_treeFolder;
        FillFileView();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::ChkLockFill_Click()
{
    CmdView->setEnabled(ChkLockFill->isChecked());
}

void frmAddtoDB::FilterImgLst()
{
    QVector<bool> ticked(FilterBoxCount, false);
    for (int i = 0; i < FilterBoxCount; ++i) ticked[i] = ChkExt[i]->isChecked();
    m_pattern = ImportFilterPattern(ticked);
}

void frmAddtoDB::ChkExt_Click()
{
    try {
        // A tick changes just the pattern. The pane keeps its files until the next fill, so
        // several filters can be set without listing the folder each time.
        FilterImgLst();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::CmdRefresh_Click()
{
    try {
        // The category tree is filled again below, so the insert button goes off until a category
        // is chosen anew. The file pane is not listed again here.
        CmdAction[0]->setEnabled(false);
        const QString folder = m_treeFolder.isEmpty() ? m_folder : m_treeFolder;
        // The folder tree reads the file system again and shows the same folder.
        m_dirModel->reload();
        showFolderInTree(folder);
        fillCategoryTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

bool frmAddtoDB::detailView() const
{
    // Index 1 is "Detail View", the second entry added to CombViews. The list helpers further down
    // use this test to choose between LstDetail and LstThumbs, so the entries' order matters.
    return CombViews->currentIndex() == 1;
}

void frmAddtoDB::setView(int index)
{
    CombViews->setCurrentIndex(index);
    CombViews_Click();
}

void frmAddtoDB::CombViews_Click()
{
    try {
        if (detailView()) {
            LstView->setCurrentWidget(LstDetail);
            Thumb_back->show();
            Thumb->show();
        } else {
            LstView->setCurrentWidget(LstThumbs);
            Thumb_back->hide();
            Thumb->hide();
        }
        // Both views start from a fresh listing: FillFileView clears PageTable, so ticks made in
        // the other view are lost on a switch.
        FillFileView();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::setProgress(double percent)
{
    // Turns percent into the bar's tenths and keeps them in range: 12.34 becomes 123, and 104
    // becomes 1000.
    PanelSProgress->setValue(int(std::clamp(percent, 0.0, 100.0) * 10.0));
}

void frmAddtoDB::clearList()
{
    LstThumbs->clear();
    LstDetail->clear();
    // The icon store has to be emptied with the lists. ShowPage makes one item per stored icon, so
    // icons left from the last page would turn up on the next.
    m_images->clear();
}

void frmAddtoDB::setPagerEnabled(bool enabled)
{
    sldNavigate->setEnabled(enabled);
    cmdNavigation[0]->setEnabled(enabled);
    cmdNavigation[1]->setEnabled(enabled);
}

void frmAddtoDB::FillFileView()
{
    // Taken before anything is cleared, so a call the guard does not let in leaves the pane
    // untouched. The fill lets events run, and one of them may ask for another fill.
    zk::YieldGuard guard(QStringLiteral("frmAddtoDB"));
    if (!guard.entered()) return;
    // While this is set, ShowPage, CmdAction_Click and clicks on detail rows return without doing
    // anything.
    m_busy = true;
    struct Busy { bool& flag; ~Busy() { flag = false; } } busy{m_busy};
    try {
        clearList();
        Thumb->clear();
        setProgress(0);
        if (!WorkFolderPath.isEmpty()) QFile::remove(zk::JoinPath(WorkFolderPath, QStringLiteral("temp.bmp")));

        const QStringList files = ListImportFiles(m_folder, m_pattern);
        // A folder without matching files leaves an empty pane and no pages.
        PageTable.clear();
        // The folder is checked anew: no answer of an earlier showing is kept.
        m_leftOut.clear();
        // Also redraws the line of left-out files at once, which is why PageTable and m_leftOut
        // are emptied first: the line disappears before the new folder is checked.
        setPendingFiles({});
        clearSelectAllBoxes();
        if (files.isEmpty()) {
            chkSelectallfolder->setEnabled(false);
            chkSelectcurrpg->setEnabled(false);
            setPagerEnabled(false);
            return;
        }

        zk::WaitCursor hourglass;
        chkSelectallfolder->setEnabled(false);
        chkSelectcurrpg->setEnabled(false);
        // The flag keeps the placeholder range and value from running pageChange while the table
        // holds no pages yet.
        m_settingSlider = true;
        sldNavigate->setRange(0, 1);
        sldNavigate->setValue(1);
        m_settingSlider = false;
        setPagerEnabled(false);

        PageTable.addInArray(files);
        if (detailView()) {
            LstDetail->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Type"), QStringLiteral("Size"),
                                        QStringLiteral("Modified")});
            LstDetail->setColumnWidth(0, 200);
            LstDetail->setColumnWidth(2, 67);
            LstDetail->setColumnWidth(3, 167);
            LstDetail->headerItem()->setTextAlignment(2, Qt::AlignRight);
            LstDetail->headerItem()->setTextAlignment(3, Qt::AlignRight);
            // The pages first: they enable the select-all box, which then
            // stays locked with the rest of the window until every row is in.
            BuildPages(int(files.size()));
            BeginListing();
            Enable_Diable(false);
            // The list stays hidden while rows are added, so it is not laid out and painted for
            // each one.
            LstView->hide();
            QMimeDatabase mime;
            const QLocale locale = QLocale::system();
            const int n = int(files.size());
            // Events run during the waits can destroy the window. The pointer turns null then, and
            // the loop tests it before it touches a member.
            QPointer<frmAddtoDB> alive(this);
            // A row for each file whose picture can be made, as the
            // thumbnail view shows them (a sound header is not enough).
            const auto answers = FileAnswers::Start(files, [](const QString& path, QImage&, LeftOutReason& reason) {
                QImage thumbnail;
                return AskThumbnail(path, thumbnail, reason);
            });
            struct Cancel {
                std::shared_ptr<FileAnswers> answers;
                // Runs on every way out of this branch, by Esc, an error or the normal end, so
                // that files nobody waits for any more are not decoded.
                ~Cancel() { answers->cancel(); }
            } cancel{answers};
            setPendingFiles(files);
            for (int i = 0; i < n; ++i) {
                const QString path = files.at(i);
                // False means that the window is gone or Esc was pressed. Which of the two is
                // asked first, because StopRequest is a member of the window.
                if (!answers->waitFor(i, [&] { return !alive || StopRequest; })) {
                    if (!alive) return;
                    StopRequest = false;
                    break;
                }
                // Files from this index on count as not yet checked. With 20 files and an Esc
                // during the wait for the fifth (i is 4), the value is still 4 from the round
                // before, and the left-out line names the last 16 as not checked.
                m_pendingFrom = i + 1;
                if (!answers->good(i)) {
                    // In the detail view one page holds the whole folder, so file i is slot i + 1
                    // of page 1: the first file, i 0, is slot 1.
                    hideFile(1, i + 1, answers->reason(i));
                } else {
                    const QFileInfo info(path);
                    auto* item = new QTreeWidgetItem(LstDetail);
                    item->setText(0, info.fileName());
                    item->setData(0, kKeyRole, path);
                    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                    item->setCheckState(0, Qt::Unchecked);
                    item->setText(1, mime.mimeTypeForFile(info).comment());
                    // The division drops the remainder: a file of 2047 bytes shows as 1 Kb and one
                    // of 1000 bytes as 0 Kb.
                    item->setText(2, locale.toString(info.size() / 1024) + QStringLiteral(" Kb"));
                    item->setTextAlignment(2, Qt::AlignRight);
                    item->setText(3, locale.toString(info.lastModified(), QLocale::ShortFormat));
                    item->setTextAlignment(3, Qt::AlignRight);
                    if (StopRequest) {
                        StopRequest = false;
                        break;
                    }
                }
                // Counts files answered, shown or left out: the fifth of 20 gives 25 percent.
                setProgress(double(i + 1) / double(n) * 100.0);
                updateLeftOutLine(false);
                zk::DoEvents();
                if (StopRequest) {
                    StopRequest = false;
                    break;
                }
            }
            LstView->show();
            if (LstDetail->topLevelItemCount() > 0) {
                if (LstDetail->isEnabled() && LstDetail->isVisible()) LstDetail->setFocus();
                LstDetail->setCurrentItem(LstDetail->topLevelItem(0));
                // Setting the current row does not send itemClicked, so the preview of the first
                // row is asked for directly.
                ShowFilePreview(LstDetail->topLevelItem(0)->data(0, kKeyRole).toString());
            }
            EndListing();
            Enable_Diable(true);
            updateLeftOutLine(true);
            // Has to follow Enable_Diable(true), which turns both select boxes on whatever the
            // pane holds; here they go off again when there is nothing to tick.
            settleSelectBoxes();
        } else {
            // A setting of 0 or less falls back to 200 thumbnails a page, so 450 files then make
            // three pages.
            BuildPages(ThumbsPerPage > 0 ? ThumbsPerPage : 200);
            // Lowered by hand because ShowPage returns at once while the flag is set; ShowPage
            // raises it again for its own work.
            m_busy = false;
            ShowPage(1);
        }
    } catch (...) {
        // The error may have come while the list was hidden and the window locked, so both are
        // undone before the report. Files without an answer stay named in the left-out line.
        LstView->show();
        EndListing();
        Enable_Diable(true);
        updateLeftOutLine(true);
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::ShowFilePreview(const QString& path)
{
    try {
        const QString preview = MakePreviewPicture(nullptr, path, Thumb->height(), Thumb->width(), this);
        // The preview is made as a picture file and decoded from there. An empty path means that
        // none could be made, and the label is cleared so it does not keep the previous file's
        // picture.
        Thumb->setPixmap(preview.isEmpty() ? QPixmap() : QPixmap::fromImage(PictureClient::Decode(preview)));
        Thumb->setVisible(true);
    } catch (...) {
        zk::MsgBox(QStringLiteral("System unable to read ") + FileNameOfPath(path) + QStringLiteral(" file"),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
        ReportError(kLabel, false);
    }
}

// ---------------------------------------------------------------------------
// The pane's pages

void frmAddtoDB::addInArray()
{
    PageTable.addInArray(ListImportFiles(m_folder, m_pattern));
}

void frmAddtoDB::BuildPages(int plThumbsPerPage)
{
    if (PageTable.FolderFiles().isEmpty()) return;
    PageTable.BuildPages(plThumbsPerPage);
    chkSelectallfolder->setEnabled(true);
    // A single page needs no pager, so the slider, the arrows and the page box are turned on here
    // just for two pages or more. The slider then runs from 1 to the page count, and its value is
    // the page number.
    if (PageTable.PageCount() > 1) {
        m_settingSlider = true;
        sldNavigate->setRange(1, PageTable.PageCount());
        sldNavigate->setValue(1);
        m_settingSlider = false;
        setPagerEnabled(true);
        chkSelectcurrpg->setEnabled(true);
    }
}

void frmAddtoDB::ShowPage(int plPage)
{
    // Pages count from 1, so a table without pages turns down every number here.
    if (plPage < 1 || plPage > PageTable.PageCount()) return;
    if (m_busy) return;
    m_busy = true;
    struct Busy { bool& flag; ~Busy() { flag = false; } } busy{m_busy};
    const bool paged = PageTable.PageCount() > 1;
    zk::WaitCursor wait;
    try {
        // Set before the fill, so that ticks stored later, by pageChange or the run, go to the
        // page whose items the pane shows.
        PageTable.setCurrentPage(plPage);
        setProgress(0);
        clearList();
        LstView->setCurrentWidget(LstThumbs);
        Enable_Diable(false);
        BeginListing();
        if (paged) sldNavigate->setEnabled(false);

        const int size = PageTable.PageSize();
        // The page's thumbnails are made off the window thread, all asked at
        // once; the page takes them in its order, the window running meanwhile.
        QStringList shown;
        for (int slot = 1; slot <= size; ++slot) {
            const QString path = PageTable.path(plPage, slot);
            // A page can have slots without a file, such as the tail of the last page; they are
            // passed over.
            if (path.trimmed().isEmpty()) continue;
            // Each file of the page is checked again.
            m_leftOut.remove(path);
            // Files that have vanished since the folder was listed are left out here, without a
            // task for them.
            if (QFileInfo(path).isFile())
                shown.append(path);
            else
                hideFile(plPage, slot, LeftOutReason::Unreadable);
        }
        setPendingFiles(shown);
        const auto answers = FileAnswers::Start(shown, &AskThumbnail);
        struct Cancel {
            std::shared_ptr<FileAnswers> answers;
            ~Cancel() { answers->cancel(); }
        } cancel{answers};
        QPointer<frmAddtoDB> alive(this);
        for (int slot = 1; slot <= size; ++slot) {
            // A slot's progress stands at its middle, so the bar moves from the first file on and
            // does not claim the end early: with 200 slots the first gives 0.25 percent and the
            // last 99.75.
            setProgress(double(2 * slot - 1) / double(2 * size) * 100.0);
            const QString path = PageTable.path(plPage, slot);
            // The tasks were numbered without the empty slots and missing files, so the slot
            // number cannot serve as their index. With slot 2 missing, slot 3 has index 1.
            const int i = answers->indexOf(path);
            if (i < 0) continue;
            zk::DoEvents();
            // The window's existence is tested before StopRequest is read, since DoEvents may have
            // destroyed it. The result of the wait is not needed, because both conditions are
            // tested again below.
            if (alive && !StopRequest) answers->waitFor(i, [&] { return !alive || StopRequest; });
            if (!alive) return;
            if (StopRequest) {
                StopRequest = false;
                break;
            }
            // Moves the start of the unchecked files past this one, so the left-out line stops
            // naming it as not yet checked.
            m_pendingFrom = i + 1;
            // A file whose thumbnail cannot be made is left out: no item, no
            // tick, and the line under the pane names it with the reason.
            if (answers->good(i))
                AddFileThumb(PageTable.flag(plPage, slot), path, answers->takeThumbnail(i));
            else
                hideFile(plPage, slot, answers->reason(i));
            updateLeftOutLine(false);
        }
        EndListing();
        // The items are made after the loop from the icons gathered so far, so a page stopped by
        // Esc still shows the thumbnails that were ready.
        const QStringList keys = m_images->keys();
        for (int i = 0; i < keys.size(); ++i) {
            const QString& key = keys.at(i);
            // The keys count from 0 but the store's icons and tags from 1, hence i + 1 here and
            // for the tick below.
            auto* item = new QListWidgetItem(m_images->icon(i + 1), FileNameOfPath(key), LstThumbs);
            item->setData(kKeyRole, key);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(m_images->tag(i + 1).toString() == QLatin1String("1") ? Qt::Checked : Qt::Unchecked);
            item->setToolTip(zk::PlainToolTip(key));
        }
        Enable_Diable(true);
        // Enable_Diable(false) switches the pager off but Enable_Diable(true) does not bring it
        // back, so it is done here, and just when there is a page to turn to.
        if (paged) setPagerEnabled(true);
        updateLeftOutLine(true);
        settleSelectBoxes();
    } catch (...) {
        EndListing();
        if (paged) setPagerEnabled(true);
        Enable_Diable(true);
        updateLeftOutLine(true);
    }
}

void frmAddtoDB::AddFileThumb(const QString& flag, const QString& path, const QImage& thumbnail)
{
    try {
        // The page's flag becomes the tick: an empty flag or "0" gives an unticked item, any other
        // text a ticked one.
        const QString tag = (flag.isEmpty() || flag == QLatin1String("0")) ? QStringLiteral("0") : QStringLiteral("1");
        // The path is the icon's key, so a path already in the store is not added a second time
        // and gets no second item.
        if (!thumbnail.isNull() && !m_images->contains(path)) m_images->add(path, QPixmap::fromImage(thumbnail), tag);
    } catch (...) {
        zk::MsgBox(QStringLiteral("System unable to read ") + FileNameOfPath(path) + QStringLiteral(" file"),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
    }
}

void frmAddtoDB::pageChange()
{
    if (listCount() == 0) return;
    // The ticks are stored before ShowPage clears the list. CurrentPage is still the page being
    // left at this point, although the slider already stands on the new one.
    chk_unchkInarray(0, true, PageTable.CurrentPage());
    ShowPage(sldNavigate->value());
    // Read after ShowPage, which has switched both arrows on. On page 1 of 3 the back arrow goes
    // off, on page 3 the forward arrow.
    cmdNavigation[1]->setEnabled(sldNavigate->maximum() != PageTable.CurrentPage());
    cmdNavigation[0]->setEnabled(sldNavigate->minimum() != PageTable.CurrentPage());
}

void frmAddtoDB::sldNavigate_Click()
{
    pageChange();
}

void frmAddtoDB::cmdNavigation_Click(int index)
{
    if (index == 1) {
        if (sldNavigate->value() == sldNavigate->maximum()) return;
        // The slider is moved under the flag so that its valueChanged does not turn the page;
        // pageChange at the end does it once.
        m_settingSlider = true;
        sldNavigate->setValue(sldNavigate->value() + 1);
        m_settingSlider = false;
    } else {
        if (sldNavigate->value() == 1) return;
        m_settingSlider = true;
        sldNavigate->setValue(sldNavigate->value() - 1);
        m_settingSlider = false;
    }
    pageChange();
}

void frmAddtoDB::clearSelectAllBoxes()
{
    chkSelectallfolder->setChecked(false);
    chkSelectcurrpg->setChecked(false);
    chkSelectallfolder->setText(QStringLiteral("Select all in folder"));
    chkSelectcurrpg->setText(QStringLiteral("Select all in current page"));
}

void frmAddtoDB::tickAllItems(bool checked)
{
    // The count is asked anew in every round, because events taken in between may change the list;
    // setListChecked passes over an index that no longer has an item.
    for (int i = 0; i < listCount(); ++i) {
        setListChecked(i, checked);
        zk::DoEvents();
        if (StopRequest) {
            StopRequest = false;
            break;
        }
    }
}

void frmAddtoDB::chkSelectallfolder_Click(bool checked)
{
    // When every file of the folder is left out there is nothing to tick, so the box springs back
    // and is locked.
    if (checked && !anySelectable()) {
        chkSelectallfolder->setChecked(false);
        chkSelectallfolder->setEnabled(false);
        return;
    }
    if (checked) {
        chkSelectallfolder->setText(QStringLiteral("Deselect All in folder"));
        // This ticks the items of the page in view. The files of the other pages have no items and
        // get their ticks as flags in PageTable, through action 2 at the end.
        tickAllItems(true);
    } else {
        chkSelectallfolder->setText(QStringLiteral("select All in folder"));
        // Once the folder is deselected the page box may not go on claiming a full page.
        // setChecked sends no clicked signal, so its handler is called directly to reset the
        // caption and the page's flags.
        if (chkSelectcurrpg->isChecked()) {
            chkSelectcurrpg->setChecked(false);
            chkSelectcurrpg_Click(false);
        }
        tickAllItems(false);
    }
    if (listCount() > 0) chk_unchkInarray(2, checked, 0);
}

void frmAddtoDB::chkSelectcurrpg_Click(bool checked)
{
    if (checked && listCount() == 0) {
        chkSelectcurrpg->setChecked(false);
        chkSelectcurrpg->setEnabled(false);
        return;
    }
    if (checked) {
        chkSelectcurrpg->setText(QStringLiteral("Deselect All in currentpage"));
        tickAllItems(true);
    } else {
        chkSelectcurrpg->setText(QStringLiteral("select All in current page"));
        tickAllItems(false);
    }
    // Action 1 sets the flags of the page in view alone, in contrast to action 2 of the folder
    // box.
    if (listCount() > 0) chk_unchkInarray(1, checked, PageTable.CurrentPage());
}

QList<QPair<QString, bool>> frmAddtoDB::listMarks() const
{
    QList<QPair<QString, bool>> marks;
    for (int i = 0; i < listCount(); ++i) marks.append({listKey(i), listChecked(i)});
    return marks;
}

void frmAddtoDB::chk_unchkInarray(int action, bool checkFlag, int Pageno)
{
    // Action 0 copies the ticks of the items in view into the table, so it alone needs the marks;
    // the bulk actions go by checkFlag and get an empty list.
    PageTable.chk_unchkInarray(action, checkFlag, Pageno, action == 0 ? listMarks() : QList<QPair<QString, bool>>());
    // A bulk action works on the table and may flag files that have no item in the pane. Their
    // flags are taken back right after, so the run does not insert a file the user cannot see.
    untickHiddenFiles();
}

void frmAddtoDB::hideFile(int page, int slot, LeftOutReason reason)
{
    // The reason and the cleared flag go together: the file is named under the pane and cannot be
    // taken by the run. The path comes from the table, so page and slot have to exist in it.
    m_leftOut.insert(PageTable.path(page, slot), reason);
    PageTable.setFlag(page, slot, QStringLiteral("0"));
}

void frmAddtoDB::untickHiddenFiles()
{
    if (m_leftOut.isEmpty()) return;
    // Goes through every page, because selecting the whole folder also flags files on pages that
    // are not in view.
    for (int page = 1; page <= PageTable.PageCount(); ++page) {
        for (const auto& [slot, path] : PageTable.pageFiles(page))
            if (m_leftOut.contains(path)) PageTable.setFlag(page, slot, QStringLiteral("0"));
    }
}

void frmAddtoDB::setPendingFiles(const QStringList& paths)
{
    // From here on the files at m_pendingFrom and later count as unanswered; the listing moves
    // that index forward with each answer.
    m_pendingFiles = paths;
    m_pendingFrom = 0;
    updateLeftOutLine(true);
}

QList<LeftOutFile> frmAddtoDB::leftOutFiles() const
{
    QList<LeftOutFile> files;
    // Files with a known reason come first, in folder order, then those still waiting. A waiting
    // file that already has a reason is skipped below, so it is not named twice.
    for (const QString& path : PageTable.FolderFiles()) {
        const auto it = m_leftOut.constFind(path);
        if (it != m_leftOut.constEnd()) files.append({path, it.value()});
    }
    for (int i = m_pendingFrom; i < m_pendingFiles.size(); ++i) {
        if (!m_leftOut.contains(m_pendingFiles.at(i)))
            files.append({m_pendingFiles.at(i), LeftOutReason::NotYetChecked});
    }
    return files;
}

void frmAddtoDB::updateLeftOutLine(bool now)
{
    // While a pane fills, a few times a second: the line is made from the
    // whole folder's files.
    if (!now && m_lineClock.isValid() && m_lineClock.elapsed() < 150) return;
    // Skipped calls return before this point, so they do not put off the next update; the line is
    // refreshed at most about every 150 ms during a fill.
    m_lineClock.start();
    const QList<LeftOutFile> files = leftOutFiles();
    lblLeftOut->setText(LeftOutLine(files));
    lblLeftOut->setToolTip(files.isEmpty() ? QString() : zk::PlainToolTip(LeftOutDetails(files)));
    lblLeftOut->setVisible(!files.isEmpty());
}

bool frmAddtoDB::anySelectable() const
{
    // Files of pages that have not been shown yet count as selectable, as nothing is known against
    // them.
    for (const QString& path : PageTable.FolderFiles())
        if (!m_leftOut.contains(path)) return true;
    return false;
}

void frmAddtoDB::settleSelectBoxes()
{
    // Nothing to tick: the boxes claim no selection.
    if (!anySelectable()) chkSelectallfolder->setEnabled(false);
    if (listCount() == 0) chkSelectcurrpg->setEnabled(false);
}

int frmAddtoDB::filledElementscount(const ImportPageTable& ImgArr) const
{
    return ImgArr.filledElementscount();
}

// ---------------------------------------------------------------------------
// The list

int frmAddtoDB::listCount() const
{
    // Both lists exist at the same time, and the one of the current view counts. After a change of
    // view the figure is right once FillFileView has filled the new list.
    return detailView() ? LstDetail->topLevelItemCount() : LstThumbs->count();
}

QString frmAddtoDB::listKey(int i) const
{
    if (detailView()) {
        QTreeWidgetItem* item = LstDetail->topLevelItem(i);
        return item ? item->data(0, kKeyRole).toString() : QString();
    }
    QListWidgetItem* item = LstThumbs->item(i);
    return item ? item->data(kKeyRole).toString() : QString();
}

bool frmAddtoDB::listChecked(int i) const
{
    if (detailView()) {
        QTreeWidgetItem* item = LstDetail->topLevelItem(i);
        return item && item->checkState(0) == Qt::Checked;
    }
    QListWidgetItem* item = LstThumbs->item(i);
    return item && item->checkState() == Qt::Checked;
}

void frmAddtoDB::setListChecked(int i, bool checked)
{
    const Qt::CheckState state = checked ? Qt::Checked : Qt::Unchecked;
    if (detailView()) {
        if (QTreeWidgetItem* item = LstDetail->topLevelItem(i)) item->setCheckState(0, state);
    } else if (QListWidgetItem* item = LstThumbs->item(i)) {
        item->setCheckState(state);
    }
}

void frmAddtoDB::setListSelected(int i, bool selected)
{
    if (detailView()) {
        if (QTreeWidgetItem* item = LstDetail->topLevelItem(i)) item->setSelected(selected);
    } else if (QListWidgetItem* item = LstThumbs->item(i)) {
        item->setSelected(selected);
    }
}

int frmAddtoDB::listIndexOf(const QString& path) const
{
    // Searches the items in view and gives -1 for a file of another page or one that was left out.
    for (int i = 0; i < listCount(); ++i) {
        if (listKey(i) == path) return i;
    }
    return -1;
}

short frmAddtoDB::ReturnSelCount()
{
    // Answers whether anything is selected: 1 for one or more items, 0 for none.
    if (detailView()) return LstDetail->selectedItems().isEmpty() ? 0 : 1;
    return LstThumbs->selectedItems().isEmpty() ? 0 : 1;
}

void frmAddtoDB::LstView_DblClick()
{
    try {
        if (ReturnSelCount() == 0) return;
        QString path;
        if (detailView()) path = LstDetail->selectedItems().first()->data(0, kKeyRole).toString();
        else path = LstThumbs->selectedItems().first()->data(kKeyRole).toString();
        if (path.isEmpty()) return;
        const int type = GetPictureType(path.toLower());
        QString shown = path;
        // Photoshop and TIFF files are first turned into a bitmap in the work folder, while other
        // types are shown from where they are. A failed conversion ends here and opens no viewer.
        if (type == PictureType::Psd || type == PictureType::Tiff) {
            // "Shoe.psd" is viewed as "Shoepsd.bmp" in the work folder.
            const QFileInfo info(path);
            const QString name = info.completeBaseName() + info.suffix() + QStringLiteral(".bmp");
            // The name is built from the picture's own name, so it is checked before it is joined
            // to the work folder and written to.
            if (!zk::IsSafeFileName(name)) return;
            const QString target = zk::JoinPath(WorkFolderPath, name);
            const bool ok = type == PictureType::Psd ? PictureClient::ConvertWithFreeImage(path, target, this)
                                                      : ResizeToBmp(path, target, nullptr, false, 0, 0, nullptr);
            if (!ok) return;
            shown = target;
        }
        // The viewer gets the file to display and the original path, which differ for a converted
        // picture. Without a viewer set, a double click has no visible effect.
        if (g_viewer) g_viewer(shown, path);
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// ---------------------------------------------------------------------------
// The category tree

void frmAddtoDB::fillCategoryTree()
{
    FillCategoryTree(CatTree);
}

void frmAddtoDB::CatTree_NodeClick(QTreeWidgetItem* node)
{
    try {
        // Cleared first, so that a click on the root entry, or a call without a node, leaves no
        // category selected.
        SelectedCatId.clear();
        if (!node) return;
        // Just the first top-level entry is the root; it stands for no category, so nothing can be
        // inserted there.
        const bool root = !node->parent() && CatTree->indexOfTopLevelItem(node) == 0;
        if (root) {
            CmdAction[0]->setEnabled(false);
        } else {
            CmdAction[0]->setEnabled(true);
            SelectedCatId = CategoryNodeTag(node);
        }
    } catch (...) {
        ReportError(kLabel, false);
    }
}

bool frmAddtoDB::selectCategory(const QString& id)
{
    QTreeWidgetItem* node = FindCategoryNode(CatTree, id);
    if (!node) return false;
    CatTree->setCurrentItem(node);
    // Setting the current item sends no itemClicked, so the handler is called directly to store
    // the id and switch the insert button.
    CatTree_NodeClick(node);
    return true;
}

void frmAddtoDB::refreshCatTree()
{
    try {
        FillCategoryTree(CatTree);
        QTreeWidgetItemIterator it(CatTree);
        for (; *it; ++it) {
            // The insert button goes off at each node that does not match and on at the match,
            // where the walk ends. If the category has been deleted, the walk runs to the end and
            // leaves the button off.
            if (CategoryNodeTag(*it) != SelectedCatId) {
                CmdAction[0]->setEnabled(false);
                continue;
            }
            CatTree->setCurrentItem(*it);
            if ((*it)->parent()) (*it)->parent()->setExpanded(true);
            CmdAction[0]->setEnabled(true);
            break;
        }
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmAddtoDB::cmdCatogerymaster_Click()
{
    try {
        if (!AdminMode) return;
        FrmCategory window(this);
        window.exec();
        // The tree is refilled after the dialog closes just when a category was changed, so a mere
        // look keeps the tree as it was.
        if (CategoriesChanged) refreshCatTree();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// ---------------------------------------------------------------------------
// Disabling the window around long work

void frmAddtoDB::Enable_Diable(bool blnEnabled)
{
    setFrameCommandsEnabled(blnEnabled);
    const QList<QWidget*> controls = {DirTree,   CatTree,        CombViews, ChkExt[0],          ChkExt[1],
                                      ChkExt[2], ChkExt[3],      ChkExt[4], ChkExt[5],          ChkLockFill,
                                      CmdRefresh, chkSelectallfolder, chkSelectcurrpg, LstView, PanelSProgress,
                                      Thumb};
    if (!blnEnabled) {
        // These two buttons depend on the chosen category and the browse lock, so their state is
        // remembered and given back instead of being switched on. Calls have to alternate: a
        // second one with false would remember both as off.
        ActionWasEnabled = CmdAction[0]->isEnabled();
        ViewWasEnabled = CmdView->isEnabled();
        for (QWidget* w : controls) w->setEnabled(false);
        CmdAction[0]->setEnabled(false);
        CmdView->setEnabled(false);
        setPagerEnabled(false);
    } else {
        for (QWidget* w : controls) w->setEnabled(true);
        CmdAction[0]->setEnabled(ActionWasEnabled);
        CmdView->setEnabled(ViewWasEnabled);
        ActionWasEnabled = false;
        ViewWasEnabled = false;
    }
    cmdCatogerymaster->setEnabled(blnEnabled);
}

// ---------------------------------------------------------------------------
// Product insertion members

QString frmAddtoDB::GetItemID(const QString& column)
{
    return ProductInsertion::GetItemID(column);
}

bool frmAddtoDB::makeThumbs(const QString& SelFile)
{
    // The leading colons name the free function; without them the member of the same name would
    // hide it.
    return ::makeThumbs(SelFile, SelectedCatId);
}

bool frmAddtoDB::chkCodeNameExist(const QString& path, bool code)
{
    ProductInsertion creation;
    return creation.chkCodeNameExist(path, code);
}

QString frmAddtoDB::SeparateFilename1(const QString& path)
{
    return ProductInsertion::SeparateFilename1(path);
}

int frmAddtoDB::FunGetSecqId()
{
    return ProductInsertion::FunGetSecqId();
}

void frmAddtoDB::rbackInsertion()
{
    // Each creation of the run undoes itself (see ImportRun); nothing is left
    // to undo between runs.
}

// ---------------------------------------------------------------------------
// The insertion run

void frmAddtoDB::CmdAction_Click()
{
    // One run at a time, and none while a listing fills the pane: the run yields to events, so a
    // second click can arrive here before the first has ended.
    if (m_run || m_busy) return;
    try {
        StopRequest = false;
        if (listCount() == 0) return;
        // The run reads PageTable and not the list, so the ticks of the page in view have to be
        // stored before it starts.
        chk_unchkInarray(0, true, PageTable.CurrentPage());

        ImportRun run(PageTable, SelectedCatId);
        // The run lives on this function's stack. The pointer lets Esc and closing the window
        // reach it, and has to be reset on the normal way and after an error before the run ends
        // its life.
        m_run = &run;
        ImportRun::Hooks hooks;
        hooks.yield = [] { zk::DoEvents(); };
        hooks.progress = [this](double percent) { setProgress(percent); };
        hooks.fileStarted = [this](int page, const QString& path) {
            ProcessRunning = m_run ? m_run->ProcessRunning : ProcessRunning;
            FilePath = path;
            // The run goes through all pages, but just the page in view has items to mark; for
            // files of other pages the window merely takes over the path.
            if (page != PageTable.CurrentPage()) return;
            const int i = listIndexOf(path);
            if (i < 0) return;
            LstThumbs->clearSelection();
            LstDetail->clearSelection();
            setListSelected(i, true);
        };
        hooks.fileDone = [this](int page, const QString& path) {
            if (page != PageTable.CurrentPage()) return;
            const int i = listIndexOf(path);
            // The tick goes off as each file is finished, so after a stop the items still ticked
            // are those the run has not dealt with.
            if (i >= 0) setListChecked(i, false);
        };
        hooks.enableWindow = [this](bool enabled) { Enable_Diable(enabled); };
        ProcessRunning = true;
        const ImportRun::Result result = run.run(listCount(), hooks);
        m_run = nullptr;
        // The run has cleared the ticks of the files it took: the folder (or
        // the page) is no longer wholly ticked, and the boxes say so.
        if (result == ImportRun::Result::Completed || result == ImportRun::Result::Failed) clearSelectAllBoxes();
        ProcessRunning = false;
        StopRequest = false;
        // The pager comes back with the window.
        if (PageTable.PageCount() > 1) {
            // Enable_Diable(true) leaves the pager off, so it is brought back here, with the arrow
            // at either end of the pages switched off again.
            setPagerEnabled(true);
            cmdNavigation[1]->setEnabled(sldNavigate->maximum() != PageTable.CurrentPage());
            cmdNavigation[0]->setEnabled(sldNavigate->minimum() != PageTable.CurrentPage());
        }
    } catch (...) {
        // The run has already been destroyed when this handler executes, so the pointer is reset
        // before the report, whose message may let further events in.
        m_run = nullptr;
        ProcessRunning = false;
        ReportError(kLabel, false);
    }
}
