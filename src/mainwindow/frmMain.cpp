/*
 * Runs the catalogue window: the category tree, the thumbnail pane, the detail page and the
 * basket. A click on a tree node stores its tag and goes through Fill_Thumbs to the pane, which
 * reaches back through the callbacks set in BuildLayout. A click on a thumbnail sets
 * CurrentProductId, and the detail page, editing, full-size view and moving work from that shared
 * value. LoadCatalogueBrowser creates the window once and keeps it in g_browser; closeEvent
 * refuses to close it until UnloadCatalogueBrowser has set m_allowClose.
 */
#include "mainwindow/frmMain.h"

#include "core/BasketPanel.h"
#include "core/CategoryListing.h"
#include "outsidepage/OutsidePage.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
#include "core/WindowParts.h"
#include "catalogue/frmSplash.h"
#include "imaging/PicturePipeline.h"
#include "imaging/cGDIP.h"
#include "mainwindow/Basket.h"
#include "catalogue/CategoryTree.h"
#include "mainwindow/DetailPage.h"
#include "core/ExternalWindows.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/MailBasket.h"
#include "mainwindow/MenuIcons.h"
#include "mainwindow/MenuProfiles.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/IconStore.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"
#include "platform/Yield.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <qdrawutil.h>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTextBrowser>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself when the window is destroyed, so CatalogueBrowser returns
// nullptr then instead of a dangling pointer.
QPointer<frmMain> g_browser;

constexpr int kTagRole = ThumbPane::TagRole;   // item tag: the product key

bool HasProducts(const QMimeData* data)
{
    return data && data->hasFormat(ThumbListView::mimeType());
}

// Dynamic property names are case-sensitive in Qt, so "tag" and "Tag" are two properties; both are
// written to keep them equal whichever one is read.
void SetTag(QWidget* w, const QString& tag)
{
    w->setProperty("tag", tag);
    w->setProperty("Tag", tag);
}

// Enable_Diable reads this mark and passes over the widgets marked "Threed.SSPanel".
void SetKind(QWidget* w, const char* kind)
{
    w->setProperty("controlKind", QString::fromLatin1(kind));
}

}  // namespace

// ---------------------------------------------------------------------------
// The list controls' drag and drop

void CategoryTreeView::dragEnterEvent(QDragEnterEvent* event)
{
    // Qt sends the move and drop events only to a widget that has accepted the enter event.
    if (HasProducts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// Repeats the test of dragEnterEvent without calling the base class, so the answer does not depend
// on which node lies under the pointer.
void CategoryTreeView::dragMoveEvent(QDragMoveEvent* event)
{
    if (HasProducts(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CategoryTreeView::dropEvent(QDropEvent* event)
{
    if (!HasProducts(event->mimeData())) {
        event->ignore();
        return;
    }
    // Reporting a copy tells the source of the drag to keep its items; a move would tell it to
    // remove them. The signal carries the dragged ids but not the node they were dropped on.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit productsDropped(ThumbListView::DraggedIds(event->mimeData()));
}

// ---------------------------------------------------------------------------
// The window

frmMain::frmMain(QWidget* parent)
    : QWidget(parent),
      Pane(new ThumbPane),
      Pages(Pane->Pages),
      PageFilling(Pane->PageFilling),
      StopRequest(Pane->StopRequest),
      ImgList(Pane->ImgList)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Product Show Case"));
    setWindowIcon(MenuIcon(QStringLiteral("frmMain")));
    XrrLst1 = new zk::XArray(this);
    XrrLst1->setObjectName(QStringLiteral("XrrLst1"));
    MAPISession1 = &MailSessionOf(this);
    // Comes last because the layout hands XrrLst1 to the basket panel.
    BuildLayout();
}

// The pane is a child widget and is deleted only after this body has run, so its borrowed pointer
// is cleared before the object goes. After closeEvent Xgdip is already null and the delete does
// nothing.
frmMain::~frmMain()
{
    Pane->Gdip = nullptr;
    delete Xgdip;
}

// The index is a button's number in the two tables of BuildLayout, not its place on the screen.
// Those tables make no button for 6 and 7, and a number outside 0 to 11 gives nullptr.
QPushButton* frmMain::SSCmdToolB(int index) const
{
    return index >= 0 && index < 12 ? m_toolB[index] : nullptr;
}

// Creates the widgets, connects them and lists them in m_controls, which is the list Enable_Diable
// walks to lock the window. A control added here without going into m_controls is locked only if a
// parent widget is.
void frmMain::BuildLayout()
{
    auto named = [this](QWidget* w, const QString& name) {
        w->setObjectName(name);
        m_controls << w;
        return w;
    };
    // Names a member of a numbered group, for example "SSCmdToolB(3)". The bare group name is kept
    // in arrayName so that Enable_Diable can match the whole group without taking the number
    // apart.
    auto arrayMember = [this](QWidget* w, const QString& array, int index) {
        w->setObjectName(QStringLiteral("%1(%2)").arg(array).arg(index));
        w->setProperty("arrayName", array);
        w->setProperty("index", index);
        m_controls << w;
    };
    auto headerLabel = [this, &named](const QString& name, const QString& text, int pointSize) {
        auto* l = new QLabel(text, this);
        named(l, name);
        l->setAlignment(Qt::AlignCenter);
        l->setAutoFillBackground(true);
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, FormStyle::ToQColor(FormStyle::HeaderBlue));
        pal.setColor(QPalette::WindowText, Qt::white);
        l->setPalette(pal);
        l->setFrameShape(QFrame::Box);
        QFont f(QStringLiteral("Verdana"));
        f.setPointSizeF(pointSize);
        f.setBold(true);
        l->setFont(f);
        l->setFixedHeight(240 / 15 + 4);
        SetTag(l, QStringLiteral("7"));
        return l;
    };

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    QFont base(QStringLiteral("Verdana"));
    base.setPointSizeF(6.75 + 1.25);
    setFont(base);

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(6);

    // Left: the category tree and the presentation frame.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    Label3 = headerLabel(QStringLiteral("Label3"), QStringLiteral("Select Category"), 8);
    left->addWidget(Label3);
    CatTree = new CategoryTreeView(this);
    named(CatTree, QStringLiteral("CatTree"));
    CatTree->setHeaderHidden(true);
    CatTree->setToolTip(QStringLiteral("click collection group / sub group to view catalog items"));
    CatTree->setAcceptDrops(true);
    CatTree->setDragDropMode(QAbstractItemView::DropOnly);
    CatTree->viewport()->setAcceptDrops(true);
    CatTree->setSelectionMode(QAbstractItemView::SingleSelection);
    CatTree->setIconSize(QSize(16, 16));
    // The large numbers are stretch factors, of which only the ratio counts: 4140 to 2820 gives
    // the tree about 59 percent of the height the two share. The three columns divide the width in
    // the same way, 2415 to 6855 to 2400, so the pane gets about 59 percent.
    left->addWidget(CatTree, 4140);
    SSFrame1 = new QGroupBox(QStringLiteral("Build New Presentation"), this);
    named(SSFrame1, QStringLiteral("SSFrame1"));
    SetTag(SSFrame1, QStringLiteral("1"));
    SetKind(SSFrame1, "Threed.SSFrame");
    auto* frameLayout = new QVBoxLayout(SSFrame1);
    frameLayout->setSpacing(4);
    struct ButtonDef {
        int index;
        const char* caption;
        const char* tip;
        const char* icon;
    };
    // The order here is the order on the screen, which is why 5 stands between 1 and 2. The index
    // is what SSCmdToolB_Click switches on and the place in m_toolB, so rows can be moved freely
    // but not renumbered alone.
    static const ButtonDef docButtons[] = {
        {0, "eKalto Album", "click to build new eKalto Album", "MnuNewAlbum"},
        {1, "Customer Offer", "click to build new quotation / offer for customer", "MnuNewOffer"},
        {5, "         eKalto Presentation", "click to build eKalto presentation", "MnuiCatalog"},
        {2, "Printed Catalog", "click to build printed catalog", "Mnu_PrintedCatalog"},
        {8, "eCampaign", "click to make new eCampaign", "MnuSalesCampaign"},
    };
    for (const ButtonDef& s : docButtons) {
        auto* b = new QPushButton(MenuIcon(QString::fromLatin1(s.icon)), QString::fromLatin1(s.caption), SSFrame1);
        arrayMember(b, QStringLiteral("SSCmdToolB"), s.index);
        b->setToolTip(QString::fromLatin1(s.tip));
        b->setMinimumHeight(480 / 15);
        b->setIconSize(QSize(20, 20));
        SetTag(b, QStringLiteral("3"));
        SetKind(b, "Threed.SSCommand");
        m_toolB[s.index] = b;
        frameLayout->addWidget(b);
        // The lambda takes its own copy of the number, because it runs long after the loop
        // variable is gone.
        const int index = s.index;
        connect(b, &QPushButton::clicked, this, [this, index] { SSCmdToolB_Click(index); });
    }
    left->addWidget(SSFrame1, 2820);
    outer->addLayout(left, 2415);

    // Middle: the thumbnail pane.
    Pane->setParent(this);
    SSPanel2 = Pane;
    named(SSPanel2, QStringLiteral("SSPanel2"));
    SetTag(SSPanel2, QStringLiteral("1"));
    SetKind(SSPanel2, "Threed.SSPanel");
    static const ButtonDef productButtons[] = {
        {3, "Edit", "click to edit product contents", "MnuEditDetail"},
        {10, "View Info", "View Detail", "MnuContentViewer"},
        {9, "Preview", "click to view product in full size", "MnuFSV"},
        {11, "Select All", "click to select all catalog items", "Mnu_CollectionView"},
        {4, "Delete", "click to delete catalog items", "MnuDeleteCatalogItem"},
    };
    for (const ButtonDef& s : productButtons) {
        auto* b = new QPushButton(MenuIcon(QString::fromLatin1(s.icon)), QString::fromLatin1(s.caption), SSPanel2);
        arrayMember(b, QStringLiteral("SSCmdToolB"), s.index);
        b->setToolTip(QString::fromLatin1(s.tip));
        b->setIconSize(QSize(18, 18));
        // As wide as the caption needs in the desktop's font, at least the drawn width.
        const int captionWidth = b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 4 + 12;
        // The width is at least 960 / 15 + 8 = 72 pixels. A caption of 20 pixels needs 20 + 18 + 4
        // + 12 = 54 and gets 72, one of 60 pixels gets 94. The icon size has to be set before the
        // caption width is worked out, since it is part of the sum. The height is 700 / 15, cut to
        // 46.
        b->setFixedSize(qMax(960 / 15 + 8, captionWidth), 700 / 15);
        SetTag(b, QStringLiteral("s"));
        SetKind(b, "Threed.SSCommand");
        m_toolB[s.index] = b;
        Pane->AddButton(b);
        const int index = s.index;
        connect(b, &QPushButton::clicked, this, [this, index] { SSCmdToolB_Click(index); });
    }
    m_controls << Pane->cmdNavigation(0) << Pane->cmdNavigation(1);
    SetTag(Pane->cmdNavigation(0), QStringLiteral("n"));
    LstView = Pane->LstView;
    m_controls << LstView;
    sldNavigate = Pane->sldNavigate;
    m_controls << sldNavigate;
    PanelSProgress = Pane->PanelSProgress;
    m_controls << PanelSProgress;
    // Three callbacks let the pane act on this window. Cleared drops the current product together
    // with its details, so that the buttons which test CurrentProductId do not act on a product
    // that has left the pane.
    Pane->EnableWindow = [this](bool enabled) { Enable_Diable(enabled); };
    Pane->Cleared = [this] {
        CurrentProductId.clear();
        SetDetailBlank();
    };
    Pane->ItemClick = [this](QListWidgetItem* item) { LstView_ItemClick(item); };
    outer->addWidget(SSPanel2, 6855);

    // Right: the detail page and the basket.
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    Label1 = headerLabel(QStringLiteral("Label1"), QStringLiteral(" Content"), 9);
    right->addWidget(Label1);
    WebBrowser = DetailPageView(this);
    named(WebBrowser, QStringLiteral("WebBrowser"));
    right->addWidget(WebBrowser, 2400);
    Label4 = headerLabel(QStringLiteral("Label4"), QStringLiteral(" &Selection Basket"), 8);
    right->addWidget(Label4);
    // The panel receives its behaviour as functions, so all of them have to be set before the
    // struct is moved into BasketPanel below.
    BasketPanel::Setup basket;
    basket.heading = Label4;
    basket.addOne = [](const QString& id) { AddToBasket(id); };
    basket.selectedIds = [this] { return Pane->SelectedTags(); };
    basket.nothingSelected = BasketPanel::NoRowChosen();
    // Adds the active products of the current category that are not yet in Enquiry. The inner "is
    // not null" is needed because in SQL a single null in the list makes "not in" true for no row
    // at all. The folder path is bound before the category because the path expression stands
    // earlier in the statement than CatId.
    basket.addAll = [] {
        InsertBasketRow(QStringLiteral(" select IDPict, CoName, %1, Comments from tblPictures "
                                       "where IDPict not in (select PictId from Enquiry where PictId is not null) "
                                       "and itemactive <> 0 and CatId = ? order by SequenceI")
                            .arg(BasketPicturePathExpression()),
                        {QDir::toNativeSeparators(DataFolderPath + QLatin1Char('/')), CurrentCategoryTag});
    };
    // Before any page is built CurrentPage is 0, for which PageIds returns an empty list. On a
    // partly filled page the list includes the empty slots.
    basket.pageIds = [this] { return Pages.PageIds(Pages.CurrentPage); };
    basket.clear = [] { ClearSelectionBasket(); };
    basket.showPicture = [](const QString& key) {
        if (External().frmImage)
            External().frmImage(key);
    };
    basket.takesDrop = [](const QMimeData* data) { return HasProducts(data); };
    basket.dropped = [this] { LstEnquiry_DragDrop(); };
    m_basket = new BasketPanel(this, XrrLst1, std::move(basket));
    LstEnquiry = m_basket->List();
    named(LstEnquiry, QStringLiteral("LstEnquiry"));
    right->addWidget(LstEnquiry, 2700);
    SSPanel3 = m_basket->Tools();
    named(SSPanel3, QStringLiteral("SSPanel3"));
    for (int i = 0; i < 5; ++i)
        arrayMember(m_basket->ToolButton(i), QStringLiteral("SSCmdToolBar"), i);
    right->addWidget(SSPanel3, 1575);
    outer->addLayout(right, 2400);

    // Events.
    connect(CatTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { CatTree_NodeClick(item); });
    connect(CatTree, &CategoryTreeView::productsDropped, this, [this](const QStringList& ids) { CatTree_DragDrop(ids); });
    connect(LstView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LstView_ItemClick(item); });
    connect(LstView, &QListWidget::itemDoubleClicked, this, [this] { LstView_DblClick(); });
    connect(LstView, &ThumbListView::leftButtonPressed, this, [this] { LstView_MouseDown(Qt::LeftButton); });
    connect(LstView, &ThumbListView::rightButtonPressed, this, [this] { LstView_MouseDown(Qt::RightButton); });
    connect(LstView, &ThumbListView::buttonReleased, this, [this] { LstView_MouseUp(); });
    // A page fill changes the selection too. Without the test, EnableActionButtons would switch
    // buttons on again while the fill still has the window locked.
    connect(LstView, &QListWidget::itemSelectionChanged, this, [this] {
        if (!PageFilling)
            EnableActionButtons(true);
    });
}

// ---------------------------------------------------------------------------
// Load, activation and closing

void frmMain::Form_Load()
{
    try {
        ApplyFormStyle(this);
        if (MainFormLoaded())
            if (QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack")))
                back->setEnabled(false);
        SetModeCaption(QStringLiteral("Product Show Case"));
        SetMenuProfile(objectName());
        EnableActionButtons(true);
        // Deleting first keeps a second load from leaking the earlier object. The pane is given
        // the new one before Fill_Thumbs runs, so the first fill already has it.
        delete Xgdip;
        Xgdip = new cGDIP;
        connect(Xgdip, &cGDIP::ErrorEvent, this, &frmMain::Xgdip_Error);
        Pane->Gdip = Xgdip;
        MainForm().SetFrameTitle(zk::kAppTitle + QStringLiteral(" 3.1") + QString(10, QLatin1Char(' ')) +
                                  (AdminMode ? QStringLiteral("Admin") : QStringLiteral("Guest")));
        FillCategoryTree(CatTree);
        Fill_Thumbs(QString());
        UnloadStartupWindow();
        // Showing the frame activated the browser, whose question may have
        // opened the import window already.
        if (ActiveChildName() != QLatin1String("frmAddtoDB"))
            RequireProducts();
        // Override cursors form a stack and each restore takes off one, so the loop runs until
        // none is left, however many the steps above put there.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    } catch (...) {
        ReportError(QStringLiteral("frmMain"), false);
    }
}

void frmMain::Form_Activate()
{
    try {
        // The tip of the day is the start-up window's; the first activation only clears the mark.
        MainFirstActivation = false;
        if (MainFormLoaded())
            if (QToolButton* back = MainForm().ToolButton(QStringLiteral("cmdBack")))
                back->setEnabled(false);
        SetModeCaption(QStringLiteral("Product Show Case"));
        SetMenuProfile(objectName());
        // Unlike Form_Load, this makes no call to Fill_Thumbs, so coming back to the window does
        // not itself reload the thumbnails.
        RefreshList();
        FillCategoryTree(CatTree);
        RequireProducts();
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    } catch (...) {
        ReportError(QStringLiteral("frmMain"), false);
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The browser has no close box; only the program's unloading closes it.
    if (!m_allowClose) {
        event->ignore();
        return;
    }
    Pane->Gdip = nullptr;
    delete Xgdip;
    // The destructor deletes Xgdip again, so the pointer must be null by then.
    Xgdip = nullptr;
    event->accept();
}

// ---------------------------------------------------------------------------
// The tree

void frmMain::CatTree_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    try {
        const QString tag = CategoryNodeTag(node);
        // Both variables take the tag, and DeleteSelectedProducts later restores the first from
        // the second when the pane runs empty. The root node keeps its tag "Root" in them but
        // hands Fill_Thumbs an empty string, which becomes "NA" there.
        CurrentCategoryTag = tag;
        VarSelCatNode = tag;
        Fill_Thumbs(tag == QLatin1String("Root") ? QString() : tag);
    } catch (...) {
        ReportError(QStringLiteral("CatTree_NodeClick"), false);
    }
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void frmMain::RefillForSelectedNode()
{
    // Goes by the tree's current node and not by CurrentCategoryTag, and leaves that variable as
    // it is.
    const QString tag = CategoryNodeTag(CatTree->currentItem());
    Fill_Thumbs(tag == QLatin1String("Root") ? QString() : tag);
}

void frmMain::CatTree_DragDrop(const QStringList& droppedIds)
{
    DragArmed = false;
    // Moving products is for admin mode and needs a source category; otherwise the drop is ignored
    // without a message.
    if (!AdminMode || CurrentCategoryTag.isEmpty())
        return;
    try {
        // A drag starts on the press, so the dragged thumbnail may never have been clicked:
        // the product moved is the one dragged, not the one clicked before.
        if (!droppedIds.isEmpty() && !droppedIds.contains(CurrentProductId, Qt::CaseInsensitive)
            && ProductExists(droppedIds.first()))
            CurrentProductId = droppedIds.first();
        // The dialog's hook takes no arguments, so the caller, the source category and the product
        // are put into shared variables before it is called. As the drop names no target node,
        // none is passed on either.
        CallerFormTag = QStringLiteral("MainFrm");
        MoveSourceCategoryTag = CurrentCategoryTag;
        DialogProductId = CurrentProductId;
        if (External().FrmMoveCategory)
            External().FrmMoveCategory();
    } catch (...) {
        ReportError(QStringLiteral("CatTree_DragDrop"), false);
    }
}

// ---------------------------------------------------------------------------
// Dragging thumbnails

void frmMain::LstView_MouseDown(Qt::MouseButton button)
{
    // The right button opens the menu and must not leave a drag armed; popup returns at once and
    // does not wait for a choice.
    if (button == Qt::RightButton) {
        DragArmed = false;
        if (MainFormLoaded())
            MainForm().MnuPop()->popup(QCursor::pos());
        return;
    }
    DragArmed = true;
}

void frmMain::LstView_MouseMove()
{
    // Qt starts the drag itself once the pointer has moved far enough with the button down.
}

// Covers a press that ends without a drag. When a drag ends in a drop, the drop handlers clear the
// mark instead.
void frmMain::LstView_MouseUp()
{
    DragArmed = false;
}

void frmMain::LstView_DragDrop()
{
    DragArmed = false;
}

// ---------------------------------------------------------------------------
// The pane: query, pages and the page fill

void frmMain::Fill_Thumbs(QString& SqlStrIng)
{
    try {
        // The argument is a reference, so "NA" is also written back into the caller's string. With
        // no category given, the query then looks for products whose CatId is "NA".
        if (SqlStrIng.isEmpty())
            SqlStrIng = QStringLiteral("NA");
        // The parameters have to follow the question marks in order: the category comes first, and
        // CustId is added only in the branch that also adds its condition. With CustId 12 the list
        // is the category and 12; with 0 it is the category alone.
        zk::Params params{SqlStrIng};
        QString sql;
        // The left join also keeps products that have no row in Classified, as long as no customer
        // is chosen. The condition on CustomerId stands in the where clause, so with a customer
        // set those products drop out, because their CustomerId is null.
        if (ClassifiedMode) {
            sql = QStringLiteral(
                "select tblPictures.IDPict, tblPictures.PictFileName, tblPictures.ItemCode, tblPictures.OFileName "
                "from tblPictures left join Classified on tblPictures.IDPict = Classified.PictId "
                "where tblPictures.CatId = ?");
            if (CustId != 0) {
                sql += QStringLiteral(" and Classified.CustomerId = ?");
                params << CustId;
            }
            sql += QStringLiteral(" order by tblPictures.SequenceI");
        } else {
            sql = QStringLiteral("select IDPict, PictFileName, ItemCode, OFileName from tblPictures "
                                 "where CatId = ? and Flag = 0 order by SequenceI, IDPict");
        }
        // Set in both modes, although only the classified branch runs this statement here; the
        // other reads its rows through PageSource.
        ThumbSql = sql;
        ThumbSqlParams = params;
        if (ClassifiedMode) {
            Main_Thumbs(sql, params);
        } else {
            // A category is read a page at a time: its count for the slider,
            // then only the rows of the page on show.
            int count = 0;
            // The count is written through the pointer, so this call must be finished before count
            // is passed on. Put into the argument list of FillFromPager, it could run after count
            // had been read, because C++ leaves the order of arguments open.
            ThumbPages::PageFetch fetch = CategoryListing::PageSource(SqlStrIng, &count);
            Pane->FillFromPager(count, std::move(fetch));
            EnableActionButtons(true);
        }
    } catch (...) {
        ReportError(QStringLiteral("Fill_Thumbs"), false);
    }
}

void frmMain::Refresh_Thumbs()
{
    // Passes a copy, because Fill_Thumbs may write "NA" into its argument and CurrentCategoryTag
    // must not change with it.
    Fill_Thumbs(QString(CurrentCategoryTag));
}

// Hands the whole statement to the pane, in contrast to the paged reading in Fill_Thumbs. An
// exception is reported here under this method's name and does not reach Fill_Thumbs.
void frmMain::Main_Thumbs(const QString& sql, const zk::Params& params)
{
    try {
        Pane->FillFromQuery(sql, params);
        EnableActionButtons(true);
    } catch (...) {
        ReportError(QStringLiteral("Main_Thumbs"), false);
    }
}

// Like the short methods that follow, this only passes the call on; the records and pages belong
// to the pane.
void frmMain::addInArray(const zk::Recordset& rs)
{
    Pane->addInArray(rs);
}

void frmMain::BuildPages(int plThumbsPerPage)
{
    Pane->BuildPages(plThumbsPerPage);
}

void frmMain::ShowPage(int plPage)
{
    Pane->ShowPage(plPage);
}

void frmMain::keyPressEvent(QKeyEvent* event)
{
    // Escape is used up here, while other keys go on to the base class, which by default leaves
    // them to the parent widget.
    if (event->key() == Qt::Key_Escape) {
        KeyEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMain::KeyEscape()
{
    Pane->KeyEscape();
}

int frmMain::ReturnSelCount() const
{
    return Pane->ReturnSelCount();
}

int frmMain::ItemCount() const
{
    return Pane->ItemCount();
}

QStringList frmMain::ItemTags() const
{
    return Pane->ItemTags();
}

// Edit (3) and Delete (4) need admin mode and exactly one selected thumbnail, so with two selected
// both are off. Buttons 1 and 2 need admin mode, 0 and 5 follow the argument alone, and 8 to 11
// are not touched. The buttons are used without a null check, so BuildLayout must have run.
void frmMain::EnableActionButtons(bool enable)
{
    const bool selected = ReturnSelCount() == 1;
    m_toolB[3]->setEnabled(selected && enable && AdminMode);
    m_toolB[4]->setEnabled(selected && enable && AdminMode);
    m_toolB[0]->setEnabled(enable);
    m_toolB[1]->setEnabled(enable && AdminMode);
    m_toolB[2]->setEnabled(enable && AdminMode);
    m_toolB[5]->setEnabled(enable);
}

void frmMain::LstView_ItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    try {
        // Cleared first, so that no earlier product stays current if the check below throws or
        // finds the product gone.
        CurrentProductId.clear();
        const QString tag = item->data(kTagRole).toString();
        if (ProductExists(tag)) {
            CurrentProductId = tag;
        } else {
            // For a product that is no longer in the database, the method calls itself with the
            // item TakeVanished returns. This goes on until an existing product is found or no
            // item is left, in which case the details are blanked. The old item is not used again
            // after the call.
            if (QListWidgetItem* next = Pane->TakeVanished(item))
                LstView_ItemClick(next);
            else
                SetDetailBlank();
            return;
        }
        FunFillImfo(CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("LstView_ItemClick"), false);
    }
}

// The hook takes no argument. The first click of a double click has already gone through
// LstView_ItemClick, which set CurrentProductId.
void frmMain::LstView_DblClick()
{
    if (External().ShowProductPicture)
        External().ShowProductPicture();
}

void frmMain::sldNavigate_Click()
{
    Pane->sldNavigate_Click();
}

void frmMain::cmdNavigation_Click(int index)
{
    Pane->cmdNavigation_Click(index);
}

// ---------------------------------------------------------------------------
// The detail page

void frmMain::SetDetailBlank()
{
    WebBrowser->clear();
    // Forgetting the id keeps RefreshInfoPane from bringing the cleared page back.
    m_infoId.clear();
}

void frmMain::ShowDetailFile()
{
    const QString path = ProductDetailPagePath();
    // Without a file the view keeps what it is showing.
    if (!QFileInfo(path).isFile())
        return;
    // The product's page holds its text from outside (the catalogue's, a backup's).
    WebBrowser->showFile(path);
}

void frmMain::FunFillImfo(const QString& Itemid)
{
    // The path of the page does not depend on the product, so the file has to be written for this
    // product before it is shown. The id is remembered only if the file is there, which ties
    // m_infoId to a page that was handed to the view.
    WriteProductDetailPage(Itemid, 0, QStringLiteral("tblPictures"));
    if (QFileInfo(ProductDetailPagePath()).isFile()) {
        ShowDetailFile();
        m_infoId = Itemid;
    }
}

void frmMain::RefreshInfoPane()
{
    try {
        // Goes by the product whose page is on show, which need not be CurrentProductId. If that
        // product has been deleted, the page stays as it is.
        if (!m_infoId.isEmpty() && ProductExists(m_infoId))
            FunFillImfo(m_infoId);
    } catch (...) {
        ReportError(QStringLiteral("RefreshInfoPane"), false);
    }
}

// Takes the signal and does nothing, so an error reported this way brings up no message here.
void frmMain::Xgdip_Error(int, const QString&, const QString&)
{
}

// ---------------------------------------------------------------------------
// Locking the window during a page fill

void frmMain::Enable_Diable(bool blnEnabled)
{
    // The menus have a try block of their own, so a failure there is reported and the controls
    // below are still switched.
    if (MainFormLoaded()) {
        try {
            MainForm().SetTopMenusEnabled(blnEnabled);
        } catch (...) {
            ReportError(QStringLiteral("Enable_Diable"), false);
        }
    }
    // These stay as they are while the window is locked, among them the tree, the slider and the
    // navigation buttons. The names are compared after toLower, so an entry with a capital letter
    // would never match.
    static const QStringList keep = {
        QStringLiteral("sldnavigate"),     QStringLiteral("imagelistadditionalimages"), QStringLiteral("imagepreview_shape"),
        QStringLiteral("imagelistseealso"), QStringLiteral("imagelisttoolbar"),        QStringLiteral("cattree"),
        QStringLiteral("webbrowser"),      QStringLiteral("mapimessages1"),            QStringLiteral("mapisession1"),
        QStringLiteral("popupnote"),       QStringLiteral("imglist"),                  QStringLiteral("icons1"),
        QStringLiteral("webbrowser1"),     QStringLiteral("imgicons"),                 QStringLiteral("lblpressesp"),
        QStringLiteral("cmdnavigation"),
    };
    for (QWidget* w : std::as_const(m_controls)) {
        try {
            if (qobject_cast<QLabel*>(w))
                continue;
            const QString kind = w->property("controlKind").toString();
            // Disabling a widget in Qt disables its children too. Switching off the pane's panel
            // would therefore also stop the slider and the other controls inside it that the list
            // above keeps.
            if (kind == QLatin1String("Threed.SSPanel"))
                continue;
            // A button named "SSCmdToolB(3)" is looked up as "SSCmdToolB"; a control outside a
            // group goes by its object name.
            QString name = w->property("arrayName").toString();
            if (name.isEmpty())
                name = w->objectName();
            if (keep.contains(name.toLower()))
                continue;
            // Unlocking switches controls on without regard to admin mode or selection. That is
            // why the fills in this window are followed by EnableActionButtons, which switches off
            // again what does not apply.
            w->setEnabled(blnEnabled);
        } catch (...) {
            ReportError(QStringLiteral("Enable_Diable"), false);
        }
    }
}

// ---------------------------------------------------------------------------
// The basket

void frmMain::LstEnquiry_DragDrop()
{
    // The drop's own data is not read; what goes into the basket is the selection.
    AddSelectedToBasket();
    DragArmed = false;
}

// ---------------------------------------------------------------------------
// The product and document buttons

void frmMain::SSCmdToolB_Click(int index)
{
    try {
        // The numbers are the indexes from the button tables in BuildLayout, and a number without
        // a case does nothing. Cases 3 and 10 test for a current product and a selection here,
        // whereas deleting and the full-size view make their tests in their own methods.
        switch (index) {
        case 0: NewAlbumFromBasket(); break;
        case 1: NewOfferFromBasket(); break;
        case 2: ShowPrintedCatalog(); break;
        case 3:
            if (!CurrentProductId.isEmpty() && ReturnSelCount() != 0 && AdminMode)
                EditSelectedProduct();
            break;
        case 4: DeleteSelectedProducts(); break;
        case 5: NewPresentation(1); break;
        case 8: NewPresentation(7); break;
        case 9: FunFullSizeView(); break;
        case 10:
            if (!CurrentProductId.isEmpty() && ReturnSelCount() != 0 && External().FrmItemDetail)
                External().FrmItemDetail(CurrentProductId);
            break;
        case 11: LstView->selectAll(); break;
        default: break;
        }
    } catch (...) {
        ReportError(QStringLiteral("SSCmdToolB_Click"), false);
    }
}

void frmMain::NewPresentation(int kind)
{
    // Must come before the start window opens, because that hook takes no argument and cannot be
    // told the kind.
    PrepareNewPresentation(kind);
    if (External().frmStart)
        External().frmStart();
}

void frmMain::EditSelectedProduct()
{
    try {
        if (ReturnSelCount() == 0 || CurrentProductId.isEmpty())
            return;
        zk::WaitCursor wait;
        if (External().frmNewItem_Edit) {
            // The editor may change CurrentProductId while it is open. The copy lets the details
            // be redrawn only if the same product is still current and still exists.
            const QString id = CurrentProductId;
            External().frmNewItem_Edit();
            // The detail pane shows what the editor saved.
            if (CurrentProductId == id && ProductExists(id))
                FunFillImfo(id);
        }
    } catch (...) {
        ReportError(QStringLiteral("EditSelectedProduct"), false);
    }
}

void frmMain::DeleteSelectedProducts()
{
    if (ReturnSelCount() != 0 && AdminMode && External().DeleteProducts) {
        const bool yes = zk::MsgBox(
                             QStringLiteral("Are you sure to delete selected product(s)? Once deleted, product(s) will be "
                                            "automatically removed from all related presentations ad will not be available "
                                            "for future reference. Click Yes to delete selected products and Click No to "
                                            "skip deletion."),
                             zk::MsgButtons::YesNo, zk::MsgIcon::None) == zk::MsgResult::Yes;
        if (yes) {
            int i = 0;
            // The index moves on only past items that stay, since removing one shifts the next
            // into its place. With A and B selected out of A, B and C, A goes at 0, then B goes at
            // 0, then C is passed over and the loop ends at 1.
            while (i < LstView->count()) {
                QListWidgetItem* item = LstView->item(i);
                if (!item->isSelected()) {
                    ++i;
                    continue;
                }
                const QString key = item->data(kTagRole).toString();
                // Starts as true so that a product already missing from the database loses its
                // thumbnail without the delete hook being called.
                bool gone = true;
                if (ProductExists(key))
                    gone = External().DeleteProducts(key);
                // takeItem hands the item over to the caller, so it has to be deleted here.
                if (gone)
                    delete LstView->takeItem(i);
                else
                    ++i;   // a product that could not be deleted keeps its thumbnail
            }
            // The page on show lists the remaining thumbnails.
            Pane->SyncPageWithList();
            // If nothing is left on the page, the details are blanked and the category last
            // clicked in the tree is read again; otherwise the first remaining thumbnail is
            // selected.
            if (LstView->count() == 0) {
                SetDetailBlank();
                CurrentCategoryTag = VarSelCatNode;
                Fill_Thumbs(VarSelCatNode == QLatin1String("Root") ? QString() : VarSelCatNode);
            } else {
                QListWidgetItem* first = LstView->item(0);
                LstView->clearSelection();
                LstView->setCurrentItem(first);
                first->setSelected(true);
                // Selecting an item from code does not emit itemClicked, so the handler is called
                // directly to set CurrentProductId and fill the detail page.
                LstView_ItemClick(first);
            }
            RefreshList();
            // A failure in the purge is reported on its own and does not keep RequireProducts from
            // running.
            try {
                if (External().PurgeEmptyDocuments)
                    External().PurgeEmptyDocuments();
            } catch (...) {
                ReportError(QStringLiteral("PurgeEmptyDocuments"), false);
            }
        }
    }
    // Runs in every case, also when the question was answered with No or nothing was selected.
    RequireProducts();
}

void frmMain::FunFullSizeView()
{
    try {
        // The view opens on a category and a product, so an empty pane or no current product ends
        // the call quietly.
        if (LstView->count() == 0 || CurrentProductId.isEmpty())
            return;
        if (External().FrmFullSizedView_Open)
            External().FrmFullSizedView_Open(CurrentCategoryTag, CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("FunFullSizeView"), false);
    }
}

// ---------------------------------------------------------------------------
// The hand-over from the start-up window

frmMain* CatalogueBrowser()
{
    // Gives nullptr before the window is loaded and again once unloading has begun, so callers
    // have to test the result.
    return g_browser.data();
}

frmMain& LoadCatalogueBrowser()
{
    if (g_browser)
        return *g_browser;
    MDIFormCat& frame = MainForm();
    auto* browser = new frmMain;
    // Set before Form_Load runs, because loading can show and activate windows. A nested call to
    // this function then gets the same browser instead of creating a second one.
    g_browser = browser;
    // With these hints the subwindow has a title bar but asks for no system menu or close button.
    QMdiSubWindow* sub = frame.MdiArea()->addSubWindow(browser, Qt::SubWindow | Qt::CustomizeWindowHint |
                                                                    Qt::WindowTitleHint);
    sub->setObjectName(QStringLiteral("frmMainWindow"));
    sub->setWindowIcon(MenuIcon(QStringLiteral("frmMain")));
    sub->setAttribute(Qt::WA_DeleteOnClose);
    browser->Form_Load();
    return *browser;
}

void ShowCatalogueBrowser()
{
    frmMain& browser = LoadCatalogueBrowser();
    MDIFormCat& frame = MainForm();
    // The frame is shown before the browser is added to it, and a frame already visible keeps its
    // present size.
    if (!frame.isVisible())
        frame.showMaximized();
    frame.AddChild(&browser, true);
}

void InstallMainWindowHandOver()
{
    // Registers loading and showing as functions, so the start-up side can open this window
    // without including its class.
    MainWindowHandOver h;
    h.loadMain = [] { LoadCatalogueBrowser(); };
    h.showMain = [] { ShowCatalogueBrowser(); };
    SetMainWindowHandOver(std::move(h));
}

void UnloadCatalogueBrowser()
{
    frmMain* browser = g_browser.data();
    if (!browser)
        return;
    // Cleared before the close, so that code running meanwhile finds no browser through
    // CatalogueBrowser; the local pointer carries on from here.
    g_browser.clear();
    // Without this, closeEvent would ignore the close request below.
    browser->m_allowClose = true;
    // The parent is read before closing, so that what follows does not depend on what the close
    // does to the browser.
    QWidget* sub = browser->parentWidget();
    browser->close();
    if (auto* mdiSub = qobject_cast<QMdiSubWindow*>(sub)) {
        // Only one of the two is deleted: the subwindow takes the browser along as its child, and
        // without a subwindow the browser goes by itself. deleteLater waits for the event loop, so
        // handlers still running can finish first.
        mdiSub->hide();
        mdiSub->deleteLater();
    } else {
        browser->deleteLater();
    }
}
