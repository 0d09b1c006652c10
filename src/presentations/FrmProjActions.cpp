/*
 * Builds and runs the presentation manager window. A click in the presentation tree sets Projectid
 * and Catalogtype, synchronises the product list with its source where the kind has one, and fills
 * the category and collection trees; a click there sets msNodeKey and fills the thumbnail pane.
 * The action buttons work on this state and pass it to other windows through shared variables such
 * as CurrentProjectId, which must be set before the window's entry is called. Database work runs
 * inside handlers that catch exceptions and report them. After an action or an activation, the
 * list is rebuilt if ProjectListStale is raised.
 */
#include "presentations/FrmProjActions.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "core/ThumbPane.h"
#include "core/ExternalWindows.h"
#include "core/FrameServices.h"
#include "platform/Cursor.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "presentations/ContentTree.h"
#include "presentations/ProjectManager.h"
#include "presentations/Projects.h"
#include "presentations/StartPage.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QIcon>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

constexpr int KeyRole = Qt::UserRole;        // node key
constexpr int TagRole = Qt::UserRole + 1;    // "parent" / "child"

// A QPointer turns null by itself once the widget is destroyed, so Instance() cannot return a
// dangling pointer.
QPointer<FrmProjActions> g_instance;

const QString kAll = QStringLiteral("allimgs");
const QString kNoProducts = QStringLiteral("There are no products in your selected eKalto presentation.");

// The tree pictures, made once: a style makes a new icon on every request.
QIcon icon(QStyle::StandardPixmap which)
{
    static QHash<int, QIcon> made;
    auto it = made.find(int(which));
    if (it == made.end())
        it = made.insert(int(which), QApplication::style()->standardIcon(which));
    return *it;
}

// A null node gives an empty key, so callers can pass currentItem() directly and read an empty
// result as nothing selected.
QString nodeKey(const QTreeWidgetItem* node) { return node ? node->data(0, KeyRole).toString() : QString(); }

// Runs `body`; a failure goes to the error reporter with the window's name.
template <class F>
void trapped(F&& body)
{
    // Qt does not support exceptions travelling out of a slot into its event loop, so they end
    // here.
    try {
        body();
    } catch (...) {
        ReportError(QStringLiteral("FrmProjActions"), false);
    }
}

// Brings a presentation's product list in line with its source document. An
// eOffer, eOrder or eAlbum that names no source keeps its list: an empty key
// would match no items and empty it.
void syncWithSource(const QString& projectId, const QString& sourceId, int kind)
{
    // Other kinds go on with an empty source; kind 7, for example, is synchronised that way before
    // publishing.
    if (sourceId.trimmed().isEmpty() && (kind == 2 || kind == 3 || kind == 4))
        return;
    syncProjectImages(projectId, sourceId, kind);
}

void runIfWired(const std::function<void()>& entry)
{
    // Calling an empty std::function throws std::bad_function_call, so a window that is not wired
    // is passed over quietly.
    if (entry)
        entry();
}

// The path label's caption for a presentation's output folder.
QString projectPathCaption(const QString& path)
{
    if (path.isEmpty())
        return QStringLiteral("Not Created");
    if (QFileInfo::exists(path))
        return QStringLiteral("Catalog Path - ") + path;
    return QStringLiteral("Folder not exist ");
}

}  // namespace

// May stay unset; FullView tests it before the call.
std::function<void(const QString&, const QString&)> FrmProjActions::ShowPicture;

FrmProjActions* FrmProjActions::Instance()
{
    return g_instance.data();
}

FrmProjActions::FrmProjActions(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmProjActions"));
    // The main window names the manager in its title while it is in front.
    setWindowTitle(QStringLiteral("Presentation Manager"));
    // The window built last is the one Instance() returns. The destructor clears the pointer only
    // if it still names the window being destroyed, so an older window cannot unregister a newer
    // one.
    g_instance = this;
    BuildLayout();
    // Load.
    Projectid.clear();
    ProjectListStale = false;
    SetMenuProfile();
    ApplyFormStyle(this);
    trapped([this] { FillProjInfo(); });
    // The collection tab starts hidden; fillSpCollection shows it once a presentation with
    // collection rows is chosen.
    SSIndexTab1->setCurrentIndex(0);
    SSIndexTab1->setTabVisible(1, false);
}

FrmProjActions::~FrmProjActions()
{
    if (g_instance == this)
        g_instance = nullptr;
}

// Creates the controls and places them in the frames afterwards, since the bars show the buttons
// in another order than their indexes: 0, 1, 2, 7, 6 on the left and 10, 9, 8, 11 on the right.
// The object names are more than labels, because Enable_Disable selects controls by them.
void FrmProjActions::BuildLayout()
{
    auto* root = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    root->addLayout(top, 1);

    auto heading = [this](const QString& name, const QString& text) {
        auto* l = new QLabel(text, this);
        l->setObjectName(name);
        l->setProperty("tag", QStringLiteral("7"));
        l->setStyleSheet(QStringLiteral("font: bold 8.25pt 'Verdana'; color: white; background: grey;"));
        return l;
    };
    auto tree = [this](const QString& name) {
        auto* t = new QTreeWidget(this);
        t->setObjectName(name);
        t->setHeaderHidden(true);
        return t;
    };

    auto* left = new QVBoxLayout;
    Label2 = heading(QStringLiteral("Label2"), QStringLiteral(" Browse Presentation"));
    treeviewCatalogs = tree(QStringLiteral("treeviewCatalogs"));
    Label3 = heading(QStringLiteral("Label3"), QStringLiteral("Categorized Navigation"));
    TVCategory = tree(QStringLiteral("TVCategory"));
    left->addWidget(Label2);
    left->addWidget(treeviewCatalogs, 1);
    left->addWidget(Label3);
    left->addWidget(TVCategory, 1);
    top->addLayout(left, 1);

    // The collection tab lies off the visible area.
    SSIndexTab1 = new QTabWidget(this);
    SSIndexTab1->setObjectName(QStringLiteral("SSIndexTab1"));
    // The page at index 0 is only a placeholder. The current index tells the removal actions which
    // tree they work on: 0 means TVCategory and 1 means collectionTree, so the order of the two
    // addTab calls matters.
    SSIndexTab1->addTab(new QWidget, QStringLiteral("Collection"));
    collectionTree = tree(QStringLiteral("collectionTree"));
    SSIndexTab1->addTab(collectionTree, QStringLiteral("Special Collection"));
    SSIndexTab1->setGeometry(-448, 0, 209, 225);

    SSPanel2 = new QFrame(this);
    SSPanel2->setObjectName(QStringLiteral("SSPanel2"));
    SSPanel2->setProperty("tag", QStringLiteral("1"));
    SSPanel2->setFrameShape(QFrame::StyledPanel);
    auto* right = new QVBoxLayout(SSPanel2);
    auto button = [this](QWidget* parent, const QString& name, const QString& tip, QStyle::StandardPixmap icon) {
        auto* b = new QPushButton(parent);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setIcon(style()->standardIcon(icon));
        b->setIconSize(QSize(24, 24));
        return b;
    };
    // The label and the button come in as references to pointers, so the lambda fills the window's
    // own fields while it builds the row.
    auto row = [&](QLabel*& label, const QString& name, const QString& text, QPushButton*& b, const QString& bname,
                   const QString& tip) {
        auto* h = new QHBoxLayout;
        label = new QLabel(SSPanel2);
        // By default a label guesses whether its text is rich text, and a stored path or name
        // containing tags would then be rendered as markup.
        label->setTextFormat(Qt::PlainText);   // a path, a theme's name
        label->setText(text);
        label->setObjectName(name);
        label->setStyleSheet(QStringLiteral("font: 8.25pt 'Verdana';"));
        b = button(SSPanel2, bname, tip, QStyle::SP_FileDialogContentsView);
        h->addWidget(label, 1);
        h->addWidget(b);
        right->addLayout(h);
    };
    row(LblCataLogPath, QStringLiteral("LblCataLogPath"), QStringLiteral(" Path"), CmdPrjPreview,
        QStringLiteral("CmdPrjPreview"), QStringLiteral("click to preview previously created presentation, if any"));
    row(LblCatalogTemp, QStringLiteral("LblCatalogTemp"), QStringLiteral(" Theme"), CmdProjTemp,
        QStringLiteral("CmdProjTemp"), QStringLiteral("click to preview theme selected for catalog"));

    struct ActionSpec {
        int index;
        const char* tip;
        const char* tag;
        QStyle::StandardPixmap icon;
    };
    const ActionSpec specs[] = {
        {0, "click to create new eKalto Presentation ", "", QStyle::SP_FileIcon},
        {1, "click to edit eKalto Presentation", "", QStyle::SP_FileDialogDetailedView},
        {2, "click to delete selected eKalto Presentation", "", QStyle::SP_TrashIcon},
        {3, "click to delete all catalog items of collection group", "s", QStyle::SP_DialogDiscardButton},
        {4, "Delete selected catalog item", "s", QStyle::SP_DialogCancelButton},
        {5, "click to publish slide show", "s", QStyle::SP_MediaPlay},
        {6, "click to configure theme template", "", QStyle::SP_DesktopIcon},
        {7, "click to configure design setting", "", QStyle::SP_FileDialogListView},
        {8, "click to build for CD / Multimedia distribution", "", QStyle::SP_DriveCDIcon},
        {9, "click to build for  web", "", QStyle::SP_DriveNetIcon},
        {10, "click to build for email driven distribution", "4", QStyle::SP_DirLinkIcon},
        {11, "click to build desktop driven slide show ", "", QStyle::SP_MediaSeekForward},
    };
    SSFrame3 = new QGroupBox(SSPanel2);
    SSFrame3->setObjectName(QStringLiteral("SSFrame3"));
    SSFrame1 = new QGroupBox(this);
    SSFrame1->setObjectName(QStringLiteral("SSFrame1"));
    SSFrame2 = new QGroupBox(this);
    SSFrame2->setObjectName(QStringLiteral("SSFrame2"));
    for (const ActionSpec& s : specs) {
        // Buttons 3 and 4, the removals, go to SSFrame3, and 8 to 11, the builds, to SSFrame2. The
        // rest go to SSFrame1. The parent chosen here must be the frame whose layout takes the
        // button below.
        QWidget* parent = (s.index == 3 || s.index == 4) ? static_cast<QWidget*>(SSFrame3)
                          : (s.index >= 8 && s.index <= 11) ? static_cast<QWidget*>(SSFrame2)
                                                             : static_cast<QWidget*>(SSFrame1);
        QPushButton* b = button(parent, QStringLiteral("CmdAction(%1)").arg(s.index), QString::fromLatin1(s.tip), s.icon);
        b->setProperty("arrayName", QStringLiteral("CmdAction"));
        b->setProperty("index", s.index);
        b->setProperty("tag", QString::fromLatin1(s.tag));
        m_action[s.index] = b;
        // The index is copied into the lambda; a reference to s would dangle once this method
        // returns.
        connect(b, &QPushButton::clicked, this, [this, i = s.index] { CmdAction_Click(i); });
    }
    m_action[5]->hide();
    auto* f3 = new QHBoxLayout(SSFrame3);
    f3->addWidget(m_action[3]);
    f3->addWidget(m_action[4]);
    f3->addStretch();
    right->addWidget(SSFrame3);

    Label1 = heading(QStringLiteral("Label1"), QStringLiteral(" Preview Filtered for Category"));
    right->addWidget(Label1);
    Pane = new ThumbPane(SSPanel2);
    Pane->setObjectName(QStringLiteral("ThumbPane"));
    Pane->LstView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Hands the pane the window's own switch, so the pane can lock and release controls it does
    // not know.
    Pane->EnableWindow = [this](bool on) { Enable_Disable(on); };
    // A page shows with nothing selected: the removal buttons act only on the
    // products the user picks.
    Pane->ItemClick = [](QListWidgetItem* first) { first->setSelected(false); };
    Pane->cmdNavigation(0)->setToolTip(QStringLiteral("click to move to previous thumbnail page"));
    Pane->cmdNavigation(1)->setToolTip(QStringLiteral("click to move to next thumbnail page"));
    right->addWidget(Pane, 1);
    lblPressEsp = new QLabel(QStringLiteral("Press ESC to skip process"), SSPanel2);
    lblPressEsp->setObjectName(QStringLiteral("lblPressEsp"));
    lblPressEsp->setProperty("tag", QStringLiteral("4"));
    lblPressEsp->setStyleSheet(QStringLiteral("color: white; background: darkred; font-weight: bold;"));
    right->addWidget(lblPressEsp);
    top->addWidget(SSPanel2, 3);

    cmdSetgatewaypg = button(SSFrame1, QStringLiteral("cmdSetgatewaypg"), QString(), QStyle::SP_DirHomeIcon);
    SSCmdExcel = button(SSFrame2, QStringLiteral("SSCmdExcel"), QString(), QStyle::SP_DialogSaveButton);
    auto* f1 = new QHBoxLayout(SSFrame1);
    for (int i : {0, 1, 2, 7, 6})
        f1->addWidget(m_action[i]);
    f1->addWidget(cmdSetgatewaypg);
    f1->addWidget(m_action[5]);
    auto* f2 = new QHBoxLayout(SSFrame2);
    for (int i : {10, 9, 8, 11})
        f2->addWidget(m_action[i]);
    f2->addWidget(SSCmdExcel);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(SSFrame1);
    bottom->addStretch();
    bottom->addWidget(SSFrame2);
    root->addLayout(bottom);

    // The three tree handlers catch their own errors. They answer itemClicked, which a selection
    // made by code does not emit, so SelectPresentation calls the handler itself.
    connect(treeviewCatalogs, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { treeviewCatalogs_NodeClick(n); });
    connect(TVCategory, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { TVCategory_NodeClick(n); });
    connect(collectionTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* n) { collectionTree_NodeClick(n); });
    connect(TVCategory, &QTreeWidget::itemExpanded, this,
            [](QTreeWidgetItem* n) { n->setIcon(0, icon(QStyle::SP_DirOpenIcon)); });
    connect(TVCategory, &QTreeWidget::itemCollapsed, this,
            [](QTreeWidgetItem* n) { n->setIcon(0, icon(QStyle::SP_DirClosedIcon)); });
    // This handler and the three connected after it let exceptions out, so they are wrapped here;
    // CmdAction_Click wraps its work inside.
    connect(cmdSetgatewaypg, &QPushButton::clicked, this, [this] { trapped([this] { cmdSetgatewaypg_Click(); }); });
    connect(SSCmdExcel, &QPushButton::clicked, this, [this] { trapped([this] { SSCmdExcel_Click(); }); });
    connect(CmdPrjPreview, &QPushButton::clicked, this, [this] { trapped([this] { projPreview(); }); });
    connect(CmdProjTemp, &QPushButton::clicked, this, [this] { trapped([this] { tempPreview(); }); });
    connect(Pane->LstView, &QListWidget::itemDoubleClicked, this, [this] { FullView(); });
}

// ---------------------------------------------------------------------------
// Presentation list

void FrmProjActions::FillProjInfo()
{
    const QStringList ids = AllPresentationIds();
    if (!ids.isEmpty()) {
        // Each presentation starts with the flag "0", meaning not yet synchronised. Rebuilding the
        // list therefore makes refreshImagetable synchronise a document's presentation again at
        // its next click. Without any presentations the old flags stay, but no node is left to use
        // them.
        ProjImgRefreshArr.clear();
        for (const QString& id : ids)
            ProjImgRefreshArr.append({id, QStringLiteral("0")});
    }
    // This deletes the nodes, so pointers to them and the current item do not survive a refill;
    // refreshProjlst finds its node again by id.
    treeviewCatalogs->clear();
    for (int kind : ManagedKinds()) {
        auto* folder = new QTreeWidgetItem(treeviewCatalogs, {KindFolderCaption(kind)});
        // The folder of kind 4 gets the key "4type". The kind is read back from the first
        // character alone, which works only while kinds have a single digit.
        folder->setData(0, KeyRole, QStringLiteral("%1type").arg(kind));
        folder->setData(0, TagRole, QStringLiteral("parent"));
        folder->setIcon(0, icon(QStyle::SP_DirIcon));
        for (const ListedPresentation& p : PresentationsOfKind(kind)) {
            auto* node = new QTreeWidgetItem(folder, {p.name});
            node->setData(0, KeyRole, p.id);
            node->setData(0, TagRole, QStringLiteral("child"));
            node->setIcon(0, icon(QStyle::SP_FileIcon));
        }
        folder->setExpanded(true);
    }
}

// Rebuilds the list and puts the selection back by id. Selecting by code emits no itemClicked, so
// the content trees and the thumbnails stay as they are. If the presentation is no longer listed,
// its category tree and thumbnails are emptied.
void FrmProjActions::refreshProjlst()
{
    FillProjInfo();
    for (QTreeWidgetItemIterator it(treeviewCatalogs); *it; ++it) {
        if (nodeKey(*it) == Projectid && !Projectid.isEmpty()) {
            treeviewCatalogs->setCurrentItem(*it);
            return;
        }
    }
    TVCategory->clear();
    ClearPane();
}

// The kind comes from the parent folder's key: "7type" gives "7" and then 7. Without a selection,
// or with a folder selected, the result is -1, which callers must test before using it as a kind.
int FrmProjActions::SelectedNodeKind() const
{
    const QTreeWidgetItem* node = treeviewCatalogs->currentItem();
    if (!node || !node->parent())
        return -1;
    return nodeKey(node->parent()).left(1).toInt();
}

// Does in code what a click does. True means that the node was found; an error while loading its
// contents is reported by the click handler and does not change the result.
bool FrmProjActions::SelectPresentation(const QString& projectId)
{
    for (QTreeWidgetItemIterator it(treeviewCatalogs); *it; ++it) {
        if ((*it)->data(0, TagRole).toString() == QLatin1String("child") && nodeKey(*it) == projectId) {
            treeviewCatalogs->setCurrentItem(*it);
            treeviewCatalogs_NodeClick(*it);
            return true;
        }
    }
    return false;
}

// Loads the clicked presentation, or clears the view for a folder. The order matters: Catalogtype
// is set before refreshImagetable reads it, and the synchronisation runs before the trees are
// filled, so that they show the updated product list.
void FrmProjActions::treeviewCatalogs_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    trapped([this, node] {
        // The former choice goes first. After a click on a folder Projectid stays empty, and
        // actions that need a presentation return at their first test.
        Projectid.clear();
        TVCategory->clear();
        ClearPane();
        if (node->data(0, TagRole).toString() == QLatin1String("child")) {
            Projectid = nodeKey(node);
            Catalogtype = nodeKey(node->parent()).left(1).toInt();
            // Only kinds 6 and 7 are carried over to the next new presentation; newCatalog turns
            // the 0 into kind 1.
            NewCatalogtype = (Catalogtype == 7 || Catalogtype == 6) ? Catalogtype : 0;
            setProjectPath();
            refreshImagetable();
            fillCategorytree();
            fillSpCollection();
            // Kinds 2 and 3 get no gateway page, so the button and the main window's menu entry
            // are switched together.
            const bool gateway = Catalogtype != 2 && Catalogtype != 3;
            cmdSetgatewaypg->setEnabled(gateway);
            if (MainFormLoaded())
                if (QAction* menu = Frame()->MenuItem(QStringLiteral("MnuGatewayPage")))
                    menu->setEnabled(gateway);
        } else {
            const QString text = node->text(0);
            // The folder is recognised by its caption, so these two texts have to equal what
            // KindFolderCaption returns for kinds 6 and 7.
            NewCatalogtype = text == QLatin1String("Catalog Supplement") ? 6 : text == QLatin1String("eCampaign") ? 7 : 0;
            // With Projectid empty, these two calls only clear the trees and hide the collection
            // tab.
            fillCategorytree();
            fillSpCollection();
        }
    });
}

void FrmProjActions::Enable_Disable(bool blnEnabled)
{
    static const QStringList kept = {QStringLiteral("cmdsetgatewaypg"), QStringLiteral("imglist"),
                                     QStringLiteral("icons1"),          QStringLiteral("lblpressesp"),
                                     QStringLiteral("sldnavigate"),     QStringLiteral("cmdnavigation")};
    for (QWidget* w : findChildren<QWidget*>()) {
        // The index is cut off and the rest lower-cased: "CmdAction(3)" becomes "cmdaction". The
        // names in the kept list must therefore be lower case and without brackets.
        const QString name = w->objectName().section(QLatin1Char('('), 0, 0).toLower();
        if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) || kept.contains(name) || w == Pane)
            continue;
        // Only direct children of the window and of its own containers are switched. Widgets
        // further down, such as the viewport of a tree, follow their parent through Qt.
        if (w->parentWidget() != this && w->parentWidget() != SSPanel2 && w->parentWidget() != Pane &&
            w->parentWidget() != SSFrame1 && w->parentWidget() != SSFrame2 && w->parentWidget() != SSFrame3 &&
            w->parentWidget() != SSIndexTab1->widget(1))
            continue;
        w->setEnabled(blnEnabled);
    }
}

void FrmProjActions::SetMenuProfile()
{
    // The frame is used only once the main form is loaded, since this window can be built without
    // it.
    if (MainFormLoaded())
        Frame()->SetMenuProfile(QStringLiteral("FrmProjActions"));
}

// Runs when the window comes to the front. The chosen presentation is synchronised each time,
// whatever its flag in ProjImgRefreshArr says, because its source may have been changed in another
// window. Kinds 0, 1 and 6 are left out.
void FrmProjActions::Form_Activate()
{
    if (MainFormLoaded())
        if (QToolButton* back = Frame()->ToolButton(QStringLiteral("cmdBack")))
            back->setEnabled(true);
    SetModeCaption(QStringLiteral("Presentation Management"));
    SetMenuProfile();
    trapped([this] {
        if (!Projectid.isEmpty() && Catalogtype != 0 && Catalogtype != 1 && Catalogtype != 6) {
            const zk::Recordset rs =
                DbConnection.query(QStringLiteral("select TypeId from Project where IdProject = ?"), {Projectid});
            if (!rs.isEmpty())
                syncWithSource(Projectid, rs.text(QStringLiteral("TypeId")), Catalogtype);
        }
    });
    if (ProjectListStale) {
        trapped([this] { refreshProjlst(); });
        // Lowered even when the refresh failed, since trapped swallows the error; otherwise the
        // same failure would be reported at each activation.
        ProjectListStale = false;
    }
}

// Runs the action behind a button of the CmdAction array. An exception from the action is reported
// inside trapped, so the check for a stale list below still takes place.
void FrmProjActions::CmdAction_Click(int index)
{
    trapped([this, index] {
        switch (index) {
        case 0:
            if (LookupValue(QStringLiteral("tblPictures"), QString(), QString()) > 0)
                newCatalog();
            break;
        case 1: editCatalog(); break;
        case 2: delCatalog(); break;
        case 3: delGroup(); break;
        case 4:
            if (SSIndexTab1->currentIndex() == 0)
                delCategoryitem();
            else if (SSIndexTab1->currentIndex() == 1)
                delCollectionitem();
            break;
        case 6: setTemplate(); break;
        case 7: setAdvanceSetting(); break;
        case 8:
        case 9:
        case 10:
            // The three build buttons share one path and differ here only in this flag. It is
            // assigned for 9 and 10 as well, so a web or e-mail build does not inherit the mode of
            // an earlier CD build.
            CdBuildMode = index == 8;
            publishCatalog();
            break;
        case 11: publishSshow(); break;
        default: break;
        }
    });
    // Tested after the action, so that a change the action made to the list shows at once.
    if (ProjectListStale) {
        trapped([this] { refreshProjlst(); });
        ProjectListStale = false;
    }
}

// ---------------------------------------------------------------------------
// Actions

void FrmProjActions::newCatalog()
{
    NewProjectMode = true;
    // After a click on the eCampaign folder NewCatalogtype is 7 and the new presentation is of
    // kind 7; with 0 it becomes kind 1.
    CurrentProjectType = (NewCatalogtype == 7 || NewCatalogtype == 6) ? NewCatalogtype : 1;
    // CreateEDocument fills the same shared values for its own proposal. Left in place, the name
    // and source of that document would be offered for this presentation.
    NewProjectName.clear();
    NewProjectEmail.clear();
    NewProjectSourceId.clear();
    runIfWired(External().frmStart);
}

void FrmProjActions::editCatalog()
{
    // Projectid alone is not enough: the kind is read from the selected node, which may be a
    // folder or missing after a refill.
    if (Projectid.isEmpty() || SelectedNodeKind() < 0)
        return;
    NewProjectMode = false;
    CurrentProjectId = Projectid;
    CurrentProjectType = SelectedNodeKind();
    runIfWired(External().frmStart);
}

void FrmProjActions::delCatalog()
{
    if (Projectid.isEmpty())
        return;
    if (zk::MsgBox(QStringLiteral("Are you sure to delete selected presentation? Once deleted, this will not be "
                                  "available for creation. However, you may always create new presentation"),
                   zk::MsgButtons::YesNo, zk::MsgIcon::Exclamation) != zk::MsgResult::Yes)
        return;
    // If this throws, the lines below do not run, and the window goes on showing the presentation
    // that could not be deleted.
    DeletePresentation(Projectid);
    Projectid.clear();
    ClearPane();
    FillProjInfo();
    TVCategory->clear();
    collectionTree->clear();
    LblCataLogPath->clear();
    LblCatalogTemp->clear();
    CmdPrjPreview->setEnabled(false);
    CmdProjTemp->setEnabled(false);
}

void FrmProjActions::setTemplate()
{
    CurrentProjectId = Projectid;
    // The theme window is for the secured mode only, as the main window's menu.
    if (!Projectid.isEmpty() && AdminMode)
        runIfWired(External().FrmTemplate);
    // Read after the theme window's entry has returned, so the label picks up a theme stored by
    // then. It also runs when that window was not opened.
    setProjTemplate();
}

void FrmProjActions::setAdvanceSetting()
{
    if (Projectid.isEmpty())
        return;
    // Projectid may outlive the selection after a refill, so the node is checked as well before
    // its kind is used.
    const QTreeWidgetItem* node = treeviewCatalogs->currentItem();
    if (!node || node->data(0, TagRole).toString() != QLatin1String("child"))
        return;
    CurrentProjectId = Projectid;
    CurrentProjectType = SelectedNodeKind();
    runIfWired(External().FrmWizard);
}

// Checks step by step before anything is built: products present, destination confirmed, folder
// chosen, folder name free, publisher available. A failed step returns before the publisher is
// called, so the stored path and the preview stay as they were.
void FrmProjActions::publishCatalog()
{
    if (Projectid.isEmpty())
        return;
    if (!ProjectHasItems(Projectid)) {
        zk::MsgBox(kNoProducts, zk::MsgButtons::OK, zk::MsgIcon::Information);
        return;
    }
    // An eCampaign's product list follows its gateway page; a campaign
    // without products of its own is refused above, whatever its gateway lists.
    if (Catalogtype == 7)
        syncProjectImages(Projectid, QString(), 7);
    if (zk::MsgBox(QStringLiteral("Please provide a valid destination path, where you want to save new presentation "
                                  "for further distribution and/or publishing."),
                   zk::MsgButtons::OKCancel, zk::MsgIcon::Information) != zk::MsgResult::OK)
        return;
    const QString chosen = BrowseForFolder(this, QString());
    CurrentProjectId = Projectid;
    if (chosen.isEmpty())
        return;
    // The node's text is used only when that node is the presentation being published; otherwise
    // the name comes from the database.
    const QTreeWidgetItem* node = treeviewCatalogs->currentItem();
    const QString name = node && nodeKey(node) == Projectid
                             ? node->text(0)
                             : DbConnection.scalar(QStringLiteral("select Name from Project where IdProject = ?"), {Projectid})
                                   .toString();
    // An empty result is taken to mean that the name is already in use at the destination, and
    // nothing is published.
    const QString output = BuildOutputFolder(chosen, name);
    if (output.isEmpty()) {
        zk::MsgBox(QStringLiteral("At given destination path, another folder exist with the same name of new "
                                  "presentation, which you want to create.\r\nClick yes for change the project path"),
                   zk::MsgButtons::OK, zk::MsgIcon::Information);
        return;
    }
    const std::function<void()>& publisher = Catalogtype == 7 ? External().frmSalesCampaign : External().FrmProgress_Publish;
    if (!publisher) {
        zk::MsgBox(QStringLiteral("The publisher is not available in this build; the presentation was not published."),
                   zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
        return;
    }
    // The publisher builds into the folder handed to it; the presentation's
    // rows are given the folder by the run once it completes, so that a run
    // that does not (Stop, a refusal, a failure, the program killed) leaves
    // them naming the last complete build (the label, its tag and Preview
    // stay on it as well).
    PublishOutputFolder = output;
    // Clears the handed folder on each way out, an exception included, so a later run cannot pick
    // up this one's destination.
    const auto handed = qScopeGuard([] { PublishOutputFolder.clear(); });
    publisher();
    // The publisher returns no result. Success is read from the row: only a stored path equal to
    // the requested output lets the label and the preview move to the new folder.
    const QString stored =
        DbConnection.scalar(QStringLiteral("select Path from Project where IdProject = ?"), {Projectid}).toString();
    if (stored != output)
        return;
    // The label shows the folder just built; its tag and the preview button
    // follow it (a CD build after a web build previews the CD build).
    LblCataLogPath->setText(output);
    if (QFileInfo::exists(output)) {
        LblCataLogPathTag = output;
        CmdPrjPreview->setEnabled(true);
    }
}

void FrmProjActions::publishSshow()
{
    // Cleared before the checks, so a refused start does not leave the tag of an earlier slide
    // show behind.
    CallerFormTag.clear();
    if (Projectid.isEmpty())
        return;
    if (!ProjectHasItems(Projectid)) {
        zk::MsgBox(kNoProducts, zk::MsgButtons::OK, zk::MsgIcon::Information);
        return;
    }
    CurrentProjectType = Catalogtype;
    CurrentProjectId = Projectid;
    CallerFormTag = QStringLiteral("ProjMang");
    if (External().FrmSshowGenerator)
        External().FrmSshowGenerator(CallerFormTag);
}

void FrmProjActions::cmdSetgatewaypg_Click()
{
    if (Projectid.isEmpty())
        return;
    CurrentProjectId = Projectid;
    CurrentProjectType = Catalogtype;
    runIfWired(External().frmGatewaypage);
}

void FrmProjActions::projPreview()
{
    // The path is kept apart from the label, whose text may carry the prefix "Catalog Path - " or
    // say that the folder is missing.
    if (LblCataLogPathTag.isEmpty())
        return;
    OpenPresentationStartPage(LblCataLogPathTag, Catalogtype);
}

void FrmProjActions::tempPreview()
{
    // The theme name comes from the database and becomes part of a path, so a name that is not a
    // plain file name opens nothing.
    if (!zk::IsSafeFileName(LblCatalogTempTag))
        return;
    // The template folder lies beside the data folder, hence the step up to the parent. The lookup
    // ignores letter case, so a page stored as "Index.HTM" is found too.
    const QString page = zk::FindCaseInsensitive(
        QDir(QDir(QDir(ParentFolderOfPath(DataFolderPath)).filePath(DataNames::TemplateFolder)).filePath(LblCatalogTempTag))
            .filePath(QStringLiteral("index.htm")));
    if (!QFileInfo(page).isFile())
        return;
    int show = 1;
    ShellOpenFile(page, false, show);
}

void FrmProjActions::SSCmdExcel_Click()
{
    if (Projectid.isEmpty())
        return;
    const int kind = SelectedNodeKind();
    if (kind < 0)
        return;   // the presentation is no longer in the list
    CurrentProjectType = kind;
    HandPresentationToSpreadsheet(Projectid, kind);
}

// ---------------------------------------------------------------------------
// Content trees and labels

void FrmProjActions::fillCategorytree()
{
    TVCategory->clear();
    // The remembered key belongs to a node that has just been deleted. While it is empty, delGroup
    // does nothing until a node is clicked again.
    msNodeKey.clear();
    if (Projectid.isEmpty())
        return;
    const QList<ContentTreeNode> nodes = PresentationCategoryNodes(Projectid);
    if (nodes.isEmpty())
        return;
    // Added only when there are categories. A presentation without them keeps an empty tree, which
    // Main_Thumbs takes as the sign to clear the pane.
    auto* all = new QTreeWidgetItem(TVCategory, {QStringLiteral("All Items")});
    all->setData(0, KeyRole, kAll);
    all->setIcon(0, icon(QStyle::SP_FileIcon));
    FillContentTree(TVCategory, nullptr, nodes);
}

// Shows the collection tab only for a presentation that has rows in tblProjectCollection, and
// fills its tree. ProjCollectionArr is filled in the same pass; chkCollectionexistence and
// GetChildRecord1 answer from it, so their results hold for the presentation loaded last.
void FrmProjActions::fillSpCollection()
{
    collectionTree->clear();
    ProjCollectionArr.clear();
    try {
        const bool filed = !Projectid.isEmpty() &&
                           !DbConnection
                                .query(QStringLiteral("select CollectionId from tblProjectCollection where ProjectId = ? limit 1"),
                                       {Projectid})
                                .isEmpty();
        if (!filed) {
            SSIndexTab1->setTabVisible(1, false);
            // Goes back to the first tab, because the removal actions choose their tree by the
            // current index and must not act on a hidden one.
            SSIndexTab1->setCurrentIndex(0);
            return;
        }
        SSIndexTab1->setTabVisible(1, true);
        zk::WaitCursor wait;
        const QList<ContentTreeNode> nodes = PresentationCollectionNodes(Projectid, &ProjCollectionArr);
        if (nodes.isEmpty())
            return;
        auto* all = new QTreeWidgetItem(collectionTree, {QStringLiteral("All Items")});
        all->setData(0, KeyRole, kAll);
        all->setIcon(0, icon(QStyle::SP_FileIcon));
        FillContentTree(collectionTree, nullptr, nodes);
    } catch (...) {
        // What was built stays; the tab keeps the visibility already set.
    }
}

bool FrmProjActions::chkCollectionexistence(const QString& collectionId) const
{
    // The leading :: is needed: inside the class the member's name hides the free function, and
    // the call would not compile without it.
    return ::chkCollectionexistence(collectionId, ProjCollectionArr);
}

bool FrmProjActions::GetChildRecord1(const QString& collectionId) const
{
    return ::GetChildRecord1(collectionId, ProjCollectionArr);
}

void FrmProjActions::setProjectPath()
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select Path from Project where IdProject = ?"), {Projectid});
    if (!rs.isEmpty()) {
        const QString path = rs.text(QStringLiteral("Path"));
        LblCataLogPath->setText(projectPathCaption(path));
        // An empty path and a folder missing from the disk both switch the preview off, although
        // the label words them differently.
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            LblCataLogPathTag = path;
            CmdPrjPreview->setEnabled(true);
        } else {
            CmdPrjPreview->setEnabled(false);
        }
    }
    setProjTemplate();
}

void FrmProjActions::setProjTemplate()
{
    const zk::Recordset rs =
        DbConnection.query(QStringLiteral("select Template from CustomCD where ProjectId = ?"), {Projectid});
    if (rs.isEmpty())
        return;
    const QString theme = rs.text(QStringLiteral("Template"));
    if (!theme.isEmpty()) {
        LblCatalogTemp->setText(QStringLiteral("Catalog Template - ") + theme);
        // The bare name is kept beside the label text, which carries a prefix; tempPreview builds
        // its path from this value.
        LblCatalogTempTag = theme;
        CmdProjTemp->setEnabled(true);
    } else {
        LblCatalogTemp->clear();
        CmdProjTemp->setEnabled(false);
    }
}

void FrmProjActions::SetThemeCaption(const QString& caption)
{
    LblCatalogTemp->setText(caption);
}

// Synchronises a document's presentation at its first click after the list was filled, and skips
// it on later clicks until FillProjInfo resets the flags. This keeps moving about in the tree
// quick.
void FrmProjActions::refreshImagetable()
{
    zk::WaitCursor wait;
    // Kind 7 is left out here although it is synchronised elsewhere: when the window is activated
    // and before publishing.
    if (Catalogtype == 0 || Catalogtype == 1 || Catalogtype == 6 || Catalogtype == 7)
        return;
    for (QPair<QString, QString>& row : ProjImgRefreshArr) {
        if (row.first != Projectid)
            continue;
        if (row.second.toInt() == 0) {
            const zk::Recordset rs =
                DbConnection.query(QStringLiteral("select TypeId from Project where IdProject = ?"), {Projectid});
            if (!rs.isEmpty())
                syncWithSource(Projectid, rs.text(QStringLiteral("TypeId")), Catalogtype);
            // Set after the synchronisation has returned. If that throws, the flag stays "0" and
            // the next click tries again.
            row.second = QStringLiteral("1");
        }
        return;
    }
}

void FrmProjActions::TVCategory_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    // Remembered so that the same page can be filled again after a removal.
    msNodeKey = nodeKey(node);
    Main_Thumbs(msNodeKey, false);
}

void FrmProjActions::collectionTree_NodeClick(QTreeWidgetItem* node)
{
    if (!node)
        return;
    msNodeKey = nodeKey(node);
    Main_Thumbs(msNodeKey, true);
}

// ---------------------------------------------------------------------------
// Thumbnail pane

void FrmProjActions::ClearPane()
{
    Pane->Clear();
}

// Fills the pane with the products of a node. Without nodes or a presentation it clears the pane
// and sends no query. The parameter hides the nodeKey function of this file, so that function
// cannot be called by its plain name in here.
void FrmProjActions::Main_Thumbs(const QString& nodeKey, bool specialCollection)
{
    QTreeWidget* tree = specialCollection ? collectionTree : TVCategory;
    if (tree->topLevelItemCount() == 0 || Projectid.isEmpty()) {
        ClearPane();
        return;
    }
    try {
        const PaneQuery q = ThumbsQuery(Projectid, nodeKey, specialCollection);
        Pane->FillFromQuery(q.sql, q.params);
    } catch (...) {
        ReportError(QString(), false);
    }
}

int FrmProjActions::ReturnSelCount() const
{
    return Pane->ReturnSelCount();
}

// Shows the first selected product in the large view, if a viewer is set.
void FrmProjActions::FullView()
{
    QListWidgetItem* item = nullptr;
    for (QListWidgetItem* i : Pane->LstView->selectedItems()) {
        item = i;
        break;
    }
    if (!item)
        return;
    // A double click also selects the product. The selection is taken back because the removal
    // buttons act on whatever is selected.
    item->setSelected(false);
    if (ShowPicture)
        ShowPicture(item->data(ThumbPane::KeyRole).toString(), item->text());
}

// ---------------------------------------------------------------------------
// Removals

QString FrmProjActions::selectedNodeKey(QTreeWidget* tree) const
{
    return nodeKey(tree->currentItem());
}

// Removes the group selected in the visible tree. It needs a kind that allows removal and a node
// clicked since the category tree was last filled, because msNodeKey is empty until then.
void FrmProjActions::delGroup()
{
    if (Projectid.isEmpty() || !KindAllowsRemoval(Catalogtype) || msNodeKey.isEmpty())
        return;
    if (SSIndexTab1->currentIndex() == 0) {
        const QString key = selectedNodeKey(TVCategory);
        if (key.isEmpty())
            return;
        // The number returned chooses the wording of the question and tells DelCategory whether
        // the collection tree is affected.
        DelCategory(CategoryRemovalQuestion(Projectid, key));
    } else if (SSIndexTab1->currentIndex() == 1) {
        delCollection();
    }
}

void FrmProjActions::DelCategory(int showMsg)
{
    if (zk::MsgBox(CategoryRemovalText(showMsg), zk::MsgButtons::YesNo, zk::MsgIcon::Question) != zk::MsgResult::Yes)
        return;
    const QString key = selectedNodeKey(TVCategory);
    if (key.isEmpty())
        return;
    // Reached only after a Yes and with a node still selected. The trees are filled again
    // afterwards because their nodes show the content before the removal.
    RemoveCategoryGroup(Projectid, key);
    Main_Thumbs(msNodeKey, false);
    fillCategorytree();
    // Only the case numbered 2 makes the collection tree be read again; in the others it is left
    // as it stands.
    if (showMsg == 2)
        fillSpCollection();
    ClearPane();
}

void FrmProjActions::delCollection()
{
    if (zk::MsgBox(QStringLiteral("Upon deletion of selected category, all sub categories, included products and "
                                  "category products included in special collection groups are also going to be "
                                  "removed for this presentation. Are you sure to delete?"),
                   zk::MsgButtons::YesNo, zk::MsgIcon::Question) != zk::MsgResult::Yes)
        return;
    const QString key = selectedNodeKey(collectionTree);
    if (key.isEmpty())
        return;
    // Only the collection tree is filled again here; the category tree is left as it is.
    RemoveCollectionGroup(Projectid, key);
    Main_Thumbs(msNodeKey, true);
    fillSpCollection();
    ClearPane();
}

void FrmProjActions::delCategoryitem()
{
    // Exactly one product has to be selected; with none or several the action ends without a
    // message.
    if (Projectid.isEmpty() || !KindAllowsRemoval(Catalogtype) || ReturnSelCount() != 1)
        return;
    removeSelectedItems(false);
}

void FrmProjActions::delCollectionitem()
{
    // Collection items have their own rule for the kinds that allow removal, separate from the one
    // for groups and category items.
    if (Projectid.isEmpty() || !KindAllowsCollectionItemRemoval(Catalogtype) || ReturnSelCount() != 1)
        return;
    removeSelectedItems(true);
}

// Removes the selected products from the presentation or, with collection set, from its special
// collection. The items are gathered first, then the database is changed, then the list, and last
// the tree if the node has run out of products.
void FrmProjActions::removeSelectedItems(bool collection)
{
    if (zk::MsgBox(QStringLiteral("Are you sure to delete selected products from the presentation. However, you can "
                                  "always insert them to selected presentation through edit presentation operation."),
                   zk::MsgButtons::YesNo, zk::MsgIcon::Information) != zk::MsgResult::Yes)
        return;
    zk::WaitCursor wait;
    try {
        // Every question first; then the removals in one transaction.
        QList<QListWidgetItem*> going;
        QStringList ids;
        for (int i = 0; i < Pane->LstView->count(); ++i) {
            QListWidgetItem* item = Pane->LstView->item(i);
            if (!item->isSelected())
                continue;
            const QString id = item->data(ThumbPane::TagRole).toString();
            // Asked only for a removal by category, when the product is also in a special
            // collection. A No leaves out this product and the loop goes on with the next.
            if (!collection && chkCollectionimg(Projectid, id, false) &&
                zk::MsgBox(QStringLiteral("product") + item->text() +
                               QStringLiteral(" also included in special collection. Are you sure about the deletion "
                                              "of this images"),
                           zk::MsgButtons::YesNo, zk::MsgIcon::Question) != zk::MsgResult::Yes)
                continue;
            going << item;
            ids << id;
        }
        // The database goes first: if this throws, the thumbnails are still there and match the
        // stored rows.
        RemoveProducts(Projectid, ids, collection);
        // Deleting a QListWidgetItem also takes it out of its list, so no separate removal is
        // needed. The pane then has to bring its page in line with the shorter list.
        qDeleteAll(going);
        Pane->SyncPageWithList();
        QTreeWidget* tree = collection ? collectionTree : TVCategory;
        const QString key = selectedNodeKey(tree);
        // The tree is rebuilt only when the selected node has no products left, as rebuilding
        // loses the selection. If the node has products but the visible page is empty, the
        // thumbnails are fetched again.
        if (!NodeStillHasProducts(Projectid, key, collection)) {
            if (collection)
                fillSpCollection();
            else
                fillCategorytree();
        } else if (Pane->ItemCount() == 0) {
            Main_Thumbs(msNodeKey, collection);
        }
    } catch (...) {
        // Takes the wait cursor away before the error is reported, so that a message does not
        // appear under an hourglass.
        wait.restore();
        ReportError(QString(), false);
    }
}
