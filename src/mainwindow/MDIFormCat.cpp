/*
 * Runs the main window: an MDI frame with its menus, tool strip, child windows and title, and the
 * routines that open or close windows around it. Menu items and tool buttons are known by name; a
 * click passes the name to Dispatch, which finds the command in one table. AddChild wraps a window
 * in a sub-window, and its Form_Activate call is held back until the activation has settled.
 * MainForm() creates the frame on first use and installs the hooks other areas use; UnloadAllForms
 * closes the windows and lets the frame go. g_frame and g_unloadingAll are shared by all of this.
 */
#include "mainwindow/MDIFormCat.h"

#include "core/DataFolder.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "platform/ProgramEnd.h"
#include "core/SharedState.h"
#include "mainwindow/Backup.h"
#include "catalogue/CategoryTree.h"
#include "mainwindow/Basket.h"
#include "core/ExternalWindows.h"
#include "mainwindow/FrmClass.h"
#include "mainwindow/MailBasket.h"
#include "mainwindow/MenuIcons.h"
#include "mainwindow/MenuProfiles.h"
#include "mainwindow/frmMain.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QActionEvent>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFontMetricsF>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMetaObject>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// Becomes null by itself when the frame is destroyed. MainForm() makes a new frame whenever this
// is null, so code that must not create one tests g_frame instead.
QPointer<MDIFormCat> g_frame;
// True while windows are closed in bulk. It holds back the activation calls, the question about
// missing products and a second round of asking the windows whether they agree.
bool g_unloadingAll = false;

const QString kBrowser = QStringLiteral("frmMain");
const QString kImport = QStringLiteral("frmAddtoDB");

// The names are object names, compared exactly and with their case. Basket commands of the menu do
// nothing while any other window is in front.
bool IsBasketWindow(const QString& name)
{
    return name == QLatin1String("frmMain") || name == QLatin1String("frmMainSearch") ||
           name == QLatin1String("FrmCustOffer") || name == QLatin1String("FrmAlbumAll");
}

bool IsMailWindow(const QString& name)
{
    return IsBasketWindow(name) || name == QLatin1String("FrmMapEditor");
}

// Calls a member of the active child window by name (nothing when it has none).
bool CallActive(const char* member)
{
    return CallMember(ActiveChildWindow(), member);
}

// Calling an empty std::function throws std::bad_function_call, so an entry that was never filled
// is passed over here without a message.
template <class F>
void RunIfWired(const F& entry)
{
    if (entry)
        entry();
}

// The tool strip: the 3-D panel behind the mode label and the buttons.
class ToolPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        const QColor base = palette().color(QPalette::Highlight);
        g.setColorAt(0, base.lighter(125));
        g.setColorAt(1, base.darker(135));
        p.fillRect(rect(), g);
        p.setPen(base.darker(170));
        // Pixel rows count from 0, so the last row of a strip 37 pixels high is 36.
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

// The mode label's type: 18 points (24 pixels) as designed.
constexpr int kModeLabelPixels = 24;

// Installed by MainForm() as the receiver of the mode caption. A caption that arrives while there
// is no frame or no label is dropped.
void WriteModeLabel(const QString& text)
{
    if (!g_frame || !g_frame->ModeLabel())
        return;
    QLabel* label = g_frame->ModeLabel();
    // The label keeps its box; a screen name wider than the box in the
    // desktop's font is set in smaller type, never cut.
    QFont font = label->font();
    // Each caption starts again from the full size; otherwise a short name after a long one would
    // keep the smaller type.
    font.setPixelSize(kModeLabelPixels);
    const int room = label->contentsRect().width();
    // Tries 24, 23 and so on down to 9 and stops at the first size that fits. If none does, the
    // loop ends at 8, which is taken without measuring.
    for (; font.pixelSize() > 8; font.setPixelSize(font.pixelSize() - 1)) {
        const QFontMetricsF metrics(font);
        // The last glyph can reach beyond its advance width, so the larger of the advance and the
        // drawn right edge counts.
        if (std::max(metrics.horizontalAdvance(text), metrics.boundingRect(text).right()) <= room)
            break;
    }
    label->setFont(font);
    label->setText(text);
}

// The error reporter's "close the window loaded last".
void UnloadLastWindow()
{
    // A modal window blocks those behind it, so it has to go before any child of the frame.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        return;
    }
    if (!g_frame)
        return;
    // The list runs from the oldest window to the newest and is walked backwards. The catalogue
    // browser is skipped, so with only the browser open nothing is closed.
    const auto list = g_frame->MdiArea()->subWindowList(QMdiArea::CreationOrder);
    for (auto it = list.crbegin(); it != list.crend(); ++it) {
        QMdiSubWindow* sub = *it;
        if (sub->widget() && sub->widget()->objectName() != kBrowser) {
            sub->close();
            return;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// The frame

MDIFormCat::MDIFormCat(QWidget* parent) : QMainWindow(parent)
{
    // g_frame is still null while this runs, as MainForm() assigns it only after the constructor
    // returns. Code called from here must not call MainForm(), which would start to build another
    // frame. Work that needs the frame to be known belongs in Form_Load.
    setObjectName(QStringLiteral("MDIFormCat"));
    m_frameTitle = zk::kAppTitle;
    setWindowTitle(m_frameTitle);
    setWindowIcon(MenuIcon(QStringLiteral("MDIFormCat")));
    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("MdiArea"));
    m_mdi->setBackground(palette().brush(QPalette::Dark));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Closing the window in front (Back) brings back the one that was in
    // front before it, not the next one in the order they were opened.
    m_mdi->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &MDIFormCat::OnSubWindowActivated);
    BuildMenus();
    BuildToolStrip();
    resize(1024, 740);
}

MDIFormCat::~MDIFormCat()
{
    // After UnloadAllForms the frame is deleted later, when a new one may already have installed
    // its own caption sink. Only the frame that is still the current one takes the sink away.
    if (g_frame == this)
        SetModeCaptionSink(nullptr);
}

// Makes one menu entry and registers it under `name`, which is both its object name and its key in
// Dispatch's command table. The caption "-" makes a separator, which is registered too but runs no
// command. Names must differ from each other, since a second entry of the same name would replace
// the first in m_items.
QAction* MDIFormCat::AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut,
                             bool hidden, bool disabled)
{
    QAction* a = nullptr;
    if (caption == QLatin1String("-")) {
        a = menu->addSeparator();
    } else {
        a = menu->addAction(caption);
        if (!shortcut.isEmpty())
            a->setShortcut(QKeySequence(shortcut));
        // `name` is copied into the lambda because the caller's string is gone by the time the
        // item is clicked.
        connect(a, &QAction::triggered, this, [this, name] { Dispatch(name); });
    }
    a->setObjectName(name);
    a->setVisible(!hidden);
    a->setEnabled(!disabled);
    m_items.insert(name, a);
    return a;
}

void MDIFormCat::BuildMenus()
{
    QMenuBar* bar = menuBar();
    // Makes a top menu and gives its name to both the menu and its action. m_topMenuOrder keeps
    // the order on the bar, which TopMenuNames returns.
    auto top = [this, bar](const QString& name, const QString& caption) {
        QMenu* m = bar->addMenu(caption);
        m->setObjectName(name);
        m->menuAction()->setObjectName(name);
        m_topMenus.insert(name, m);
        m_topMenuOrder << name;
        return m;
    };

    QMenu* m = top(QStringLiteral("mnuFile"), QStringLiteral("&File"));
    AddItem(m, QStringLiteral("MnuAddCat"), QStringLiteral("&Category Management"), QStringLiteral("Ctrl+N"));
    AddItem(m, QStringLiteral("MnuL212"), QStringLiteral("-"));
    AddItem(m, QStringLiteral("MnuAddCust"), QStringLiteral("New &Customer"), QStringLiteral("Ctrl+C"));
    // The flags at the end are first hidden, then disabled: this separator is only hidden, while
    // the printing items after it are both.
    AddItem(m, QStringLiteral("L111"), QStringLiteral("-"), {}, true);
    AddItem(m, QStringLiteral("MnuPrintCat"), QStringLiteral("Print Catalog"), QStringLiteral("Ctrl+P"), true, true);
    AddItem(m, QStringLiteral("MnuPrintOffer"), QStringLiteral("Print O&ffer"), QStringLiteral("Ctrl+H"), true, true);
    AddItem(m, QStringLiteral("MnuPrinterSetup"), QStringLiteral("P&rinter Setup"), {}, true, true);
    AddItem(m, QStringLiteral("MnuPrint"), QStringLiteral("&Print"), {}, true, true);
    AddItem(m, QStringLiteral("l1"), QStringLiteral("-"));
    AddItem(m, QStringLiteral("Mnuemail"), QStringLiteral("&Email"));
    AddItem(m, QStringLiteral("Li"), QStringLiteral("-"));
    AddItem(m, QStringLiteral("MnuBackup"), QStringLiteral("&Back up"), QStringLiteral("Ctrl+F7"));
    AddItem(m, QStringLiteral("MnuRestore"), QStringLiteral("&Restore"), QStringLiteral("Ctrl+F8"), true, true);
    AddItem(m, QStringLiteral("L76"), QStringLiteral("-"));
    AddItem(m, QStringLiteral("MnuExit"), QStringLiteral("E&xit"), QStringLiteral("Ctrl+Q"));

    m = top(QStringLiteral("mnuCatalogProduct"), QStringLiteral("&Catalog Product"));
    AddItem(m, QStringLiteral("MnuAddImg"), QStringLiteral("&Insert New Catalog Product(s)"), QStringLiteral("Ctrl+G"));
    AddItem(m, QStringLiteral("MnuEditDetail"), QStringLiteral("&Edit Catalog Product Contents"), QStringLiteral("Ctrl+T"));
    AddItem(m, QStringLiteral("MnuContentViewer"), QStringLiteral("Content Viewer"));
    AddItem(m, QStringLiteral("MnuDeleteCatalogItem"), QStringLiteral("&Delete Catalog Product"));
    AddItem(m, QStringLiteral("MnuSearch"), QStringLiteral("&Search Catalog Product"), QStringLiteral("Ctrl+S"));
    AddItem(m, QStringLiteral("MnuCloseouts"), QStringLiteral("Closeouts"));
    AddItem(m, QStringLiteral("MnuMapView"), QStringLiteral("Special Map View"));
    AddItem(m, QStringLiteral("Mnu_Multimedia"), QStringLiteral("Multimedia Files"));
    AddItem(m, QStringLiteral("MnuReviewNotes"), QStringLiteral("Review Notes"), {}, true, true);
    AddItem(m, QStringLiteral("MnuRemember"), QStringLiteral("Remember"), {}, true, true);
    AddItem(m, QStringLiteral("MnuMemo"), QStringLiteral("Memo"), {}, true, true);
    AddItem(m, QStringLiteral("MnuChecklist"), QStringLiteral("Check List"), {}, true, true);
    AddItem(m, QStringLiteral("L4"), QStringLiteral("-"));
    AddItem(m, QStringLiteral("MnuMail1"), QStringLiteral("Add Selected Products to Selection Basket"), QStringLiteral("Ctrl+F1"));
    AddItem(m, QStringLiteral("Mnu_SelBasket_Current"), QStringLiteral("Add Current Page Products to Selection Basket"));
    AddItem(m, QStringLiteral("Mnu_SelBasket_All"), QStringLiteral("Add All products to Selection Basket"));
    AddItem(m, QStringLiteral("MnuMail2"), QStringLiteral("Remove Selected Products from Basket"), QStringLiteral("Ctrl+F2"));
    AddItem(m, QStringLiteral("MnuMail3"), QStringLiteral("Empty Selection Basket"), QStringLiteral("Ctrl+F3"));

    m = top(QStringLiteral("mnuViewer"), QStringLiteral("&Viewer"));
    AddItem(m, QStringLiteral("MnuFView"), QStringLiteral("&Full View"), QStringLiteral("Ctrl+F"));
    AddItem(m, QStringLiteral("MnuFSV"), QStringLiteral("Full Size View"));
    AddItem(m, QStringLiteral("L9"), QStringLiteral("-"));
    AddItem(m, QStringLiteral("Mnu_CollectionView"), QStringLiteral("Product Show Case"));
    AddItem(m, QStringLiteral("MnuCatSearch"), QStringLiteral("Catalog Search"));
    AddItem(m, QStringLiteral("MnuAlbumManager"), QStringLiteral("Customer / Event driven eKalto Album"));
    AddItem(m, QStringLiteral("MnuCustomerOfferManager"), QStringLiteral("eKalto Quotation Tracker"));
    AddItem(m, QStringLiteral("MnuVView"), QStringLiteral("&Virtual Viewer"), QStringLiteral("Ctrl+W"));
    AddItem(m, QStringLiteral("MnuFSView"), QStringLiteral("Expanded Thumbnail Pane View"));
    // Qt inverts the mark of a checkable item before it sends triggered, so the command for
    // MnuClass finds the new state, not the one before the click.
    AddItem(m, QStringLiteral("MnuClass"), QStringLiteral("Classified Catalog Items "), QStringLiteral("Shift+F9"), true, true)
        ->setCheckable(true);

    m = top(QStringLiteral("mnuPresentation"), QStringLiteral("eKalto &Presentation"));
    AddItem(m, QStringLiteral("MnuiCatalog"), QStringLiteral("ePresentation (for effective emails)"), QStringLiteral("Ctrl+I"));
    AddItem(m, QStringLiteral("MnueAlbum"), QStringLiteral("Customer / Event Specific eKalto Album"), QStringLiteral("Ctrl+U"));
    AddItem(m, QStringLiteral("MnuSalesCampaign"), QStringLiteral("eCampaign"));
    AddItem(m, QStringLiteral("MnuCreateEOffer"), QStringLiteral("eOffer"));
    AddItem(m, QStringLiteral("mnuDiscountstore"), QStringLiteral("Create Discount Announcement"), {}, true, true);
    AddItem(m, QStringLiteral("Mnu_PrintedCatalog"), QStringLiteral("Printed Catalog"));
    AddItem(m, QStringLiteral("mnuCatalogsupplement"), QStringLiteral("Catalog Supplement"));
    AddItem(m, QStringLiteral("MnuL504"), QStringLiteral("-"));
    {
        QMenu* sub = m->addMenu(QStringLiteral("Exhibition/Trade Show Presentation"));
        sub->setObjectName(QStringLiteral("MnuSlideshow"));
        sub->menuAction()->setObjectName(QStringLiteral("MnuSlideshow"));
        // A submenu is registered through its menu action, so MenuItem finds it like any other
        // entry. It isn't connected to Dispatch, and RunMenuCommand recognises it by its menu and
        // doesn't trigger it.
        m_items.insert(QStringLiteral("MnuSlideshow"), sub->menuAction());
        AddItem(sub, QStringLiteral("MnuSEC"), QStringLiteral("Entire Catalog Products"));
        AddItem(sub, QStringLiteral("MnuSC"), QStringLiteral("With Catalog Products  in Selected Category"));
        AddItem(sub, QStringLiteral("MnuSCSC"), QStringLiteral("With Catalog Products in Selected Category including Sub Groups"));
        AddItem(sub, QStringLiteral("MNUSCI"), QStringLiteral("With Catalog Products in Selection Basket"));
        AddItem(sub, QStringLiteral("MnuSA"), QStringLiteral("With Catalog Products in Selected Event/Customer Driven Album Only"));
    }
    {
        QMenu* sub = m->addMenu(QStringLiteral("Presentation Management"));
        sub->setObjectName(QStringLiteral("MnuProjManagement"));
        sub->menuAction()->setObjectName(QStringLiteral("MnuProjManagement"));
        m_items.insert(QStringLiteral("MnuProjManagement"), sub->menuAction());
        AddItem(sub, QStringLiteral("MnuPrjAction"), QStringLiteral("Presentation Manager"));
        AddItem(sub, QStringLiteral("MnuTheme"), QStringLiteral("Theme Setting"));
        AddItem(sub, QStringLiteral("MnuGatewayPage"), QStringLiteral("Gateway Page Setting"));
        AddItem(sub, QStringLiteral("MnuDesignSetting"), QStringLiteral("Design Setting"));
    }

    m = top(QStringLiteral("mnuBusiness"), QStringLiteral("e&Business"));
    AddItem(m, QStringLiteral("MnuCust"), QStringLiteral("&Customer Details"));
    AddItem(m, QStringLiteral("MnuNewAlbum"), QStringLiteral("New &Event / Customer Specific Album"), QStringLiteral("Ctrl+A"));
    AddItem(m, QStringLiteral("MnuNewOffer"), QStringLiteral("New C&ustomer Offer"), QStringLiteral("Ctrl+O"));
    AddItem(m, QStringLiteral("MnueOffer"), QStringLiteral("eOffer"), QStringLiteral("Ctrl+M"));
    // The doubled ampersand shows as a single one; one alone would mark a shortcut letter.
    AddItem(m, QStringLiteral("MnuOfferReg"), QStringLiteral("Customer Offer Viewer && Tracker"), QStringLiteral("Ctrl+J"));
    AddItem(m, QStringLiteral("MnuAlbumKit"), QStringLiteral("&Event / Customer Driven Album Viewer"));
    AddItem(m, QStringLiteral("MnuNewsLetter"), QStringLiteral("&News Letter"));

    m = top(QStringLiteral("mnureferencesxcxc"), QStringLiteral("&References"));
    AddItem(m, QStringLiteral("mnuLanguage"), QStringLiteral("Language"), {}, true, true);
    AddItem(m, QStringLiteral("Mnukeywords"), QStringLiteral("Search Keywords"), QStringLiteral("Ctrl+K"));
    AddItem(m, QStringLiteral("Mnu_UM"), QStringLiteral("Unit of Measurement (Weight)"));

    m = top(QStringLiteral("mnuUtility"), QStringLiteral("&Utility"));
    AddItem(m, QStringLiteral("mnucoInfo"), QStringLiteral("Business Details"));
    AddItem(m, QStringLiteral("MnuInfo"), QStringLiteral("Options / Configuration Setting"));
    AddItem(m, QStringLiteral("mnuLanguageSetting"), QStringLiteral("Content Caption Setting"));
    AddItem(m, QStringLiteral("MnuCPass"), QStringLiteral("&Change Password"));
    AddItem(m, QStringLiteral("MnuUpdatePrice"), QStringLiteral("&Update Price"));
    AddItem(m, QStringLiteral("MnuUAlbumPrice"), QStringLiteral("Update Product Price in Album"));
    AddItem(m, QStringLiteral("MnuRRSeq"), QStringLiteral("Rearrange Catalog Product Display Sequence"));
    AddItem(m, QStringLiteral("MnuPCT"), QStringLiteral("Currency Log"));

    m = top(QStringLiteral("mnuHelp"), QStringLiteral("&Help"));
    AddItem(m, QStringLiteral("MnuHelp"), QStringLiteral("&Help"), QStringLiteral("F1"));
    AddItem(m, QStringLiteral("MnuAbout"), QStringLiteral("&About us"));
    AddItem(m, QStringLiteral("MnuTip"), QStringLiteral("&Tip"));

    // Pop-up menus that other windows show as context menus.
    m_thumbMenu = new QMenu(QString(), this);
    m_thumbMenu->setObjectName(QStringLiteral("ThumbMenu"));
    // The pop-up isn't on the menu bar, so SetTopMenusEnabled leaves it alone, but its entries are
    // made by AddItem and run through Dispatch like the others.
    m_mnuPop = new QMenu(QStringLiteral("MnuPop"), this);
    m_mnuPop->setObjectName(QStringLiteral("MnuPop"));
    AddItem(m_mnuPop, QStringLiteral("MnuFfView"), QStringLiteral("Full View"));
    AddItem(m_mnuPop, QStringLiteral("Mnu_MIV"), QStringLiteral("Magnifying Map View"));
    AddItem(m_mnuPop, QStringLiteral("L25"), QStringLiteral("-"));
    AddItem(m_mnuPop, QStringLiteral("OpThumb"), QStringLiteral("Cancel"));
}

void MDIFormCat::BuildToolStrip()
{
    auto* bar = new QToolBar(QStringLiteral("SSPanelTool"), this);
    bar->setObjectName(QStringLiteral("SSPanelToolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    // A main window's own context menu offers the toggle action of its tool bars. Hiding that
    // action keeps the strip from being switched off there.
    bar->toggleViewAction()->setVisible(false);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->setStyleSheet(QStringLiteral("QToolBar { border: 0px; padding: 0px; spacing: 0px; }"));
    auto* panel = new ToolPanel(bar);
    panel->setObjectName(QStringLiteral("SSPanelTool"));
    // Sizes are given in twips, at 15 to the pixel: 555 gives a height of 37 pixels, and 11520 a
    // least width of 768.
    panel->setFixedHeight(555 / 15);
    panel->setMinimumWidth(11520 / 15);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bar->addWidget(panel);
    addToolBar(Qt::TopToolBarArea, bar);

    m_lblmode = new QLabel(panel);
    m_lblmode->setObjectName(QStringLiteral("lblmode"));
    // In pixels this is a box of 344 by 27 at (12, 5). WriteModeLabel shrinks the type to its
    // inner width, so a change of the box changes the captions' size as well.
    m_lblmode->setGeometry(180 / 15, 75 / 15, 5160 / 15, 405 / 15);
    m_lblmode->setAttribute(Qt::WA_TranslucentBackground);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(kModeLabelPixels);
    f.setBold(true);
    m_lblmode->setFont(f);
    QPalette pal = m_lblmode->palette();
    // The panel is painted in shades of the highlight colour, so the text takes the colour that
    // the palette pairs with it.
    pal.setColor(QPalette::WindowText, palette().color(QPalette::HighlightedText));
    m_lblmode->setPalette(pal);

    // One row for each button. The name serves as object name, icon key and command name at once,
    // so it must match an entry in Dispatch. `left` is in twips, and a null `tip` leaves the
    // button without a tool tip.
    struct ToolDef {
        const char* name;
        int left;
        const char* tip;
    };
    static const ToolDef tools[] = {
        {"cmdBack", 5520, nullptr},
        {"cmdCategorymaster", 6480, "click to manage product category / sub category"},
        {"cmdCategoryItems", 7200, "click to view digital catalog"},
        {"CmdAddtoDb", 7920, "click to insert new products into catalog"},
        {"CmdNewCatalog", 8640, "click to manage distributable eKalto presentation"},
        {"CmdSearch", 9360, "click to search catalog items"},
        {"CmdAlbum", 10080, "click to view / manage  eKalto album"},
        {"CmdOffer", 10800, "click to view and manage customer offer"},
    };
    for (const ToolDef& s : tools) {
        const QString name = QString::fromLatin1(s.name);
        auto* b = new QToolButton(panel);
        b->setObjectName(name);
        b->setAutoRaise(false);
        b->setIcon(MenuIcon(name));
        // Back is wider and carries text: it covers pixels 368 to 421, and the next button starts
        // at 432. The other buttons stand 48 pixels apart and are 43 wide, so the last one ends at
        // 763, inside the panel's 768.
        if (name == QLatin1String("cmdBack")) {
            b->setGeometry(s.left / 15, 75 / 15, 795 / 15, 375 / 15);
            b->setText(QStringLiteral("Back"));
            b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            b->setIconSize(QSize(16, 16));
        } else {
            b->setGeometry(s.left / 15, 45 / 15, 645 / 15, 450 / 15);
            b->setIconSize(QSize(22, 22));
        }
        if (s.tip)
            b->setToolTip(QString::fromLatin1(s.tip));
        connect(b, &QToolButton::clicked, this, [this, name] { Dispatch(name); });
        m_buttons.insert(name, b);
    }
}

QAction* MDIFormCat::MenuItem(const QString& name) const
{
    // An unknown name gives null, so callers test the result before using it.
    return m_items.value(name);
}

QToolButton* MDIFormCat::ToolButton(const QString& name) const
{
    return m_buttons.value(name);
}

QMenu* MDIFormCat::TopMenu(const QString& name) const
{
    return m_topMenus.value(name);
}

QStringList MDIFormCat::TopMenuNames() const
{
    return m_topMenuOrder;
}

namespace {

// Holds back the menu bar's reaction to changed actions: a menu bar measures
// and places all its entries again for every entry that changes, so the
// entries change together and the bar lays itself out once, at the end.
class ActionChangeHold : public QObject {
public:
    explicit ActionChangeHold(QMenuBar* bar) : m_bar(bar)
    {
        if (m_bar)
            m_bar->installEventFilter(this);
    }
    // The filter must come off before the event is sent, or it would swallow this one as well. If
    // no entry changed, nothing is sent and the bar isn't laid out.
    ~ActionChangeHold() override
    {
        if (!m_bar)
            return;
        m_bar->removeEventFilter(this);
        if (m_changed) {
            QActionEvent changed(QEvent::ActionChanged, m_changed);
            QCoreApplication::sendEvent(m_bar, &changed);
        }
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_bar && event->type() == QEvent::ActionChanged) {
            // Only the last changed action is remembered. One event is enough to make the bar
            // measure all its entries again.
            m_changed = static_cast<QActionEvent*>(event)->action();
            return true;
        }
        return false;
    }

private:
    QMenuBar* m_bar;
    QAction* m_changed = nullptr;
};

}  // namespace

void MDIFormCat::SetTopMenusEnabled(bool enabled)
{
    // A native menu bar keeps its own copy of each entry: it hears of every change.
    QMenuBar* bar = menuBar();
    // Lives until the function returns, so the bar is laid out after the loop: eight changed top
    // menus cost one layout instead of eight. Given a null bar, the hold does nothing.
    ActionChangeHold hold(bar->isNativeMenuBar() ? nullptr : bar);
    for (const QString& name : m_topMenuOrder)
        m_topMenus.value(name)->menuAction()->setEnabled(enabled);
}

void MDIFormCat::ApplyMenuIcons()
{
    for (auto it = m_items.cbegin(); it != m_items.cend(); ++it) {
        QAction* a = it.value();
        if (a->isSeparator() || it.key() == QLatin1String("mnureferencesxcxc"))
            continue;
        // A name without a picture gives a null icon, and the item keeps what it had.
        const QIcon icon = MenuIcon(it.key());
        if (!icon.isNull())
            a->setIcon(icon);
    }
}

void MDIFormCat::LoadOptionsForFrame()
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select Dimension, emailsendby, Volume from [Default]"));
    // Without a row in the options table, the shared units and the mail choice keep the values
    // they have.
    if (rs.isEmpty())
        return;
    const QVariant dimension = rs.value(QStringLiteral("Dimension"));
    // Only a stored 0 gives unit 0; null and any other number give 1.
    DimensionUnit = (!dimension.isNull() && dimension.toDouble() == 0) ? 0 : 1;
    const QVariant sendBy = rs.value(QStringLiteral("emailsendby"));
    // Null works the other way here: the Outlook route is taken only if a 0 is really stored.
    MailByOutlook = !sendBy.isNull() && sendBy.toDouble() == 0;
    VolumeUnit = quint8(NullToDefault(rs.value(QStringLiteral("Volume")), QStringLiteral("0")).toInt());
}

// Called by MainForm() once g_frame and the hooks are set, so that errors reported from here
// already find the frame. It leaves the frame hidden; showing it is left to the caller.
void MDIFormCat::Form_Load()
{
    ApplyMenuIcons();
    setStyleSheet(QStringLiteral("QMenu::item:selected { background-color: #000080; color: white; }"
                                 "QMenu::item:disabled { color: #808080; }"));
    hide();
    try {
        DeleteWorkFiles();
        LoadOptionsForFrame();
        if (!AdminMode)
            mnuongest();
    } catch (const zk::AppError& e) {
        // Error 35601 is passed over without a message; any other is reported, and start-up goes
        // on in both cases.
        if (e.number() != 35601)
            ReportError(QStringLiteral("MDIFormCat"), false);
    } catch (...) {
        ReportError(QStringLiteral("MDIFormCat"), false);
    }
}

// Greys out the items closed to a session without AdminMode. Names the menu doesn't have are
// ignored. It only ever disables, so running it after AdminMode has changed doesn't bring an item
// back.
void MDIFormCat::mnuongest()
{
    if (AdminMode)
        return;
    for (const QString& name : GuestGateItems())
        if (QAction* a = MenuItem(name))
            a->setEnabled(false);
}

QWidget* MDIFormCat::ActiveChild() const
{
    // currentSubWindow still gives the child in front while another window has the focus, when
    // activeSubWindow may give null.
    QMdiSubWindow* sub = m_mdi->currentSubWindow();
    if (!sub)
        sub = m_mdi->activeSubWindow();
    // While the frame comes back from a dialog or another program, the area
    // may for a moment have no active child at all: the child in front is
    // then the one activated last.
    if (!sub) {
        const auto history = m_mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
        // The history lists the window activated last at its end, hence the backward walk. Hidden
        // ones are skipped, because a closing child is hidden before it is deleted.
        for (auto it = history.crbegin(); it != history.crend() && !sub; ++it)
            if (!(*it)->isHidden())
                sub = *it;
    }
    return sub ? sub->widget() : nullptr;
}

QString MDIFormCat::ActiveChildName() const
{
    QWidget* w = ActiveChild();
    return w ? w->objectName() : QString();
}

QWidget* MDIFormCat::FindChild(const QString& name) const
{
    // Finds hidden children too, and returns the first whose object name matches exactly. A window
    // without an object name can't be found, which is why those who make a window give it one.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->widget() && sub->widget()->objectName() == name)
            return sub->widget();
    return nullptr;
}

// Shows `child` inside the frame and brings it to the front, wrapping it in a sub-window if it has
// none yet. When it returns, the child has had its Form_Activate call if this made it the newly
// active window. A null child gives null.
QMdiSubWindow* MDIFormCat::AddChild(QWidget* child, bool maximised)
{
    if (!child)
        return nullptr;
    QMdiSubWindow* sub = nullptr;
    // A child that is already in the area keeps its sub-window; adding it again is how
    // BringForward raises an open window.
    for (QMdiSubWindow* s : m_mdi->subWindowList())
        if (s->widget() == child)
            sub = s;
    if (!sub) {
        sub = m_mdi->addSubWindow(child);
        // Closing the sub-window deletes it together with the child in it, so a pointer to the
        // child mustn't be used after a close unless a QPointer guards it.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setObjectName(child->objectName() + QStringLiteral("Window"));
        if (sub->windowIcon().isNull() || child->windowIcon().isNull())
            sub->setWindowIcon(MenuIcon(child->objectName()));
    }
    // The frame hears of the child's state, title and closing (for its own
    // title), and the import window's close box asks the same question as Back.
    sub->installEventFilter(this);
    if (maximised)
        sub->showMaximized();
    else
        sub->show();
    child->show();
    m_mdi->setActiveSubWindow(sub);
    sub->raise();
    // The window brought forward has the focus, also when the frame is not
    // the active window yet (a question is up, the window manager has not
    // activated it): when the frame gets the focus, the focus goes there and
    // does not bring back the window that had it before.
    if (!sub->isAncestorOf(focusWidget())) {
        // The widget that had the focus in this child before; null for a child that never had it,
        // and then the first usable field is looked for.
        QWidget* target = child->focusWidget();
        if (!target) {
            // The focus chain is a ring, so the walk ends when it is back at the child. It takes
            // the first descendant that is shown, enabled and reachable with Tab; if there is
            // none, the child itself gets the focus.
            for (QWidget* w = child->nextInFocusChain(); w && w != child; w = w->nextInFocusChain())
                if (child->isAncestorOf(w) && w->isVisibleTo(child) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)) {
                    target = w;
                    break;
                }
        }
        (target ? target : child)->setFocus(Qt::OtherFocusReason);
    }
    // setActiveSubWindow above has only noted the activation. Running it now means the caller gets
    // back a child that has been told; the timer queued for the same activation then finds nothing
    // pending.
    RunPendingActivation();
    return sub;
}

void MDIFormCat::BringForward(QWidget* child)
{
    AddChild(child);
}

void MDIFormCat::OnSubWindowActivated(QMdiSubWindow* window)
{
    // The title is set now and once more when the event is over, since the area may still be
    // changing which child is in front.
    ComposeTitle();
    ComposeTitleLater();
    // The area reports null when no child is active. During a bulk close each closing window would
    // activate the next one, which is about to go as well, so those reports are dropped.
    if (!window || !window->widget() || g_unloadingAll)
        return;
    // The area reports one activation several times while the frame shows or
    // comes back from a dialog; the child hears of it once, when the showing is
    // over (at the end of AddChild or from the event loop), and only if it is
    // still the active one then.
    m_pendingActivation = window;
    // Several reports in a row queue several timers, but the first to run takes the pending window
    // and the others return at once.
    QTimer::singleShot(0, this, [this] { RunPendingActivation(); });
}

void MDIFormCat::RunPendingActivation()
{
    // Taken and cleared before anything is called, because Form_Activate may itself bring another
    // window forward and note a new pending one. The QPointer turns null if the window is deleted
    // meanwhile.
    QPointer<QMdiSubWindow> sub = m_pendingActivation;
    m_pendingActivation = nullptr;
    if (!sub || !sub->widget() || g_unloadingAll)
        return;
    // If another window has become active since, this report is out of date and is dropped.
    if (m_mdi->activeSubWindow() != sub)
        return;
    ComposeTitle();
    // A window is told only if it differs from the one told last: going from A to a dialog and
    // back to A makes one call, from A to B and back to A three. The new value is stored before
    // the call, so a nested activation of the same window doesn't repeat it.
    if (m_lastActivated == sub)
        return;
    m_lastActivated = sub;
    CallMember(sub->widget(), "Form_Activate");
}

void MDIFormCat::SetFrameTitle(const QString& title)
{
    m_frameTitle = title;
    ComposeTitle();
}

void MDIFormCat::ComposeTitle()
{
    // The frame's own title, and the child in front by name while it is
    // maximised: "Zomel! eKalto 3.1 ... Admin - [Product Show Case]". The child
    // in front is the one that is active, or that becomes active again when the
    // program gets the focus back from a dialog or another program.
    QString title = m_frameTitle;
    // m_mdi can still be null here: setting the title in the constructor sends a title event to
    // event(), which calls this before the area exists.
    QMdiSubWindow* sub = m_mdi ? m_mdi->currentSubWindow() : nullptr;
    if (sub && !sub->isHidden() && sub->widget() && sub->isMaximized()) {
        QString child = sub->widget()->windowTitle();
        if (child.isEmpty())
            child = sub->windowTitle();
        if (!child.isEmpty())
            title += QStringLiteral(" - [%1]").arg(child);
    }
    // Nothing is written when the title is already right. This also ends the chain of events, as
    // each change of title sends one.
    if (windowTitle() == title)
        return;
    // setWindowTitle sends its event before it returns. The flag tells event() that this write is
    // the frame's own and needs no correction.
    m_composingTitle = true;
    setWindowTitle(title);
    m_composingTitle = false;
}

void MDIFormCat::ComposeTitleLater()
{
    // Once more when the event in hand is over: a child that closes is hidden
    // and the next one activated only after its close event.
    if (m_titleQueued)
        return;
    m_titleQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before composing, so that a change during ComposeTitle can queue another round.
        m_titleQueued = false;
        ComposeTitle();
    });
}

void MDIFormCat::CmdBack_Click()
{
    try {
        QMdiSubWindow* sub = m_mdi->currentSubWindow();
        if (!sub || !sub->widget())
            return;
        // The import window may be left only once the catalogue has a product. Closing it then
        // passes the same test in eventFilter, which by that time finds a product and asks
        // nothing.
        if (sub->widget()->objectName() == kImport && RequireProducts() != 1)
            return;
        sub->close();
    } catch (...) {
        ReportError(QStringLiteral("CmdBack_Click"), false);
    }
}

void MDIFormCat::closeEvent(QCloseEvent* event)
{
    // The close box ends the program without the Exit question and clean-up,
    // unless a window refuses to close (Cancel at its save question).
    if (!g_unloadingAll && !WindowsAgreeToClose()) {
        event->ignore();
        return;
    }
    // The old value is put back at the end, since UnloadAllForms may already have set the flag and
    // still needs it.
    const bool wasUnloading = g_unloadingAll;
    g_unloadingAll = true;
    // With the flag set, closing the children raises neither the product question nor
    // Form_Activate calls for windows about to go.
    for (QMdiSubWindow* sub : m_mdi->subWindowList(QMdiArea::CreationOrder)) {
        sub->close();
    }
    g_unloadingAll = wasUnloading;
    event->accept();
}

bool MDIFormCat::eventFilter(QObject* watched, QEvent* event)
{
    // A filter sees an event before the window itself does, so the child's state is still the old
    // one here. That is why the title is queued and not composed at once.
    switch (event->type()) {
    case QEvent::WindowStateChange:
    case QEvent::WindowTitleChange:
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
        if (qobject_cast<QMdiSubWindow*>(watched))
            ComposeTitleLater();
        break;
    default:
        break;
    }
    // Covers the import window's own close box and any other close outside a bulk close.
    if (event->type() == QEvent::Close && !g_unloadingAll) {
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        if (sub && sub->widget() && sub->widget()->objectName() == kImport) {
            try {
                if (RequireProducts() != 1) {
                    // Both steps are needed: ignore() tells the closing code that the close was
                    // refused, and returning true keeps the event from the sub-window, which would
                    // otherwise go on to handle it.
                    event->ignore();
                    return true;
                }
            } catch (...) {
                ReportError(QStringLiteral("CmdBack_Click"), false);
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MDIFormCat::event(QEvent* event)
{
    if (event->type() == QEvent::WindowTitleChange && !m_composingTitle) {
        // The title is the frame's to compose: a write from elsewhere (the MDI
        // area naming or no longer naming a maximised child) is put right at once.
        const bool handled = QMainWindow::event(event);
        ComposeTitle();
        return handled;
    }
    if (event->type() == QEvent::Show)
        ComposeTitleLater();
    if (event->type() == QEvent::WindowDeactivate) {
        // A dialog of the program took the focus: its closing is no activation of the frame.
        m_skipActivation = QApplication::activeModalWidget() != nullptr;
    } else if (event->type() == QEvent::WindowActivate) {
        // The mark counts for one activation only; the next return to the frame asks about
        // products again.
        const bool skip = m_skipActivation;
        m_skipActivation = false;
        // With the import window in front the user is already where the
        // question would send them.
        if (!skip && isVisible() && !g_unloadingAll && !m_inActivation && ActiveChildName() != kImport) {
            // The message box or the import window that RequireProducts opens can activate the
            // frame again. The flag keeps that from starting a second round inside the first.
            m_inActivation = true;
            RequireProducts();
            m_inActivation = false;
        }
    }
    return QMainWindow::event(event);
}

// Runs a command by name as if the user had clicked it. True means that the name is known, not
// that something ran: a disabled item, a separator or a submenu also gives true. A tool button is
// looked for before a menu item.
bool MDIFormCat::RunMenuCommand(const QString& itemName)
{
    if (QToolButton* b = m_buttons.value(itemName)) {
        b->click();
        return true;
    }
    QAction* a = m_items.value(itemName);
    if (!a)
        return false;
    if (a->isEnabled() && !a->isSeparator() && !a->menu())
        a->trigger();
    return true;
}

// ---------------------------------------------------------------------------
// The command table: every menu item and tool button by name.

void MDIFormCat::Dispatch(const QString& itemName)
{
    using Command = std::function<void()>;
    // Built once, at the first command. The functions in it capture no frame pointer and reach the
    // frame through MainForm() and the free functions, so the table stays valid if the frame is
    // closed and made again.
    static const QHash<QString, Command> commands = [] {
        QHash<QString, Command> c;
        // AdminMode is read at each click, not when the table is built. Without it the command
        // does nothing and shows no message.
        auto secured = [](Command f) { return Command([f] { if (AdminMode) f(); }); };
        // Runs the command only if the catalogue has a product. Otherwise RequireProducts has
        // already put its question, and the command is dropped, not run afterwards.
        auto gated = [](Command f) { return Command([f] { if (RequireProducts() == 1) f(); }); };
        auto newPresentation = [](int kind) {
            return Command([kind] {
                if (RequireProducts() != 1)
                    return;
                // These shared values are the input of the window opened below, so they are set
                // first. Clearing the name, e-mail and source keeps those of an earlier
                // presentation from showing up in the new one.
                CurrentProjectType = kind;
                NewProjectName.clear();
                NewProjectEmail.clear();
                NewProjectSourceId.clear();
                NewProjectMode = true;
                RunIfWired(External().frmStart);
            });
        };
        auto forward = [](const QString& name, std::function<QWidget*()> make) {
            return Command([name, make] { BringForwardWindow(name, make); });
        };
        // Makes a test that also selects: when the presentation manager is in front with a project
        // chosen, it copies that project's id and kind into the shared values and returns true. In
        // every other case it returns false and leaves them unchanged. With `gateway` set, kinds 2
        // and 3 are refused.
        auto projectManager = [](bool gateway) {
            return [gateway]() -> bool {
                QWidget* w = ActiveChildWindow();
                if (!w || w->objectName() != QLatin1String("FrmProjActions"))
                    return false;
                const QString id = w->property("Projectid").toString();
                if (id.isEmpty())
                    return false;
                const int kind = w->property("Catalogtype").toInt();
                if (gateway && (kind == 2 || kind == 3))
                    return false;
                CurrentProjectId = id;
                CurrentProjectType = kind;
                return true;
            };
        };

        // Tool buttons.
        c.insert(QStringLiteral("cmdBack"), [] { MainForm().CmdBack_Click(); });
        c.insert(QStringLiteral("cmdCategorymaster"), secured([] { RunIfWired(External().FrmCategory); }));
        c.insert(QStringLiteral("cmdCategoryItems"), forward(kBrowser, [] { return static_cast<QWidget*>(&LoadCatalogueBrowser()); }));
        c.insert(QStringLiteral("CmdAddtoDb"), secured([] {
                     // The leading :: picks the free function; inside this member function the
                     // plain name would mean the frame's own method, which a lambda without `this`
                     // can't call.
                     if (::ActiveChildName() != kImport)
                         OpenProductInsertion();
                 }));
        c.insert(QStringLiteral("CmdNewCatalog"), forward(QStringLiteral("FrmProjActions"), [] { return External().FrmProjActions ? External().FrmProjActions() : nullptr; }));
        c.insert(QStringLiteral("CmdSearch"), [] { OpenSearchWindow(); });
        c.insert(QStringLiteral("CmdAlbum"), [] { OpenAlbumWindow(); });
        c.insert(QStringLiteral("CmdOffer"), [] { OpenOfferWindow(); });

        // &File
        c.insert(QStringLiteral("MnuAddCat"), secured([] { RunIfWired(External().FrmCategory); }));
        c.insert(QStringLiteral("MnuAddCust"), secured([] { RunIfWired(External().frmCustomersMaster); }));
        c.insert(QStringLiteral("MnuPrintCat"), [] { ShowPrintedCatalog(); });
        c.insert(QStringLiteral("MnuPrintOffer"), [] {
            if (::ActiveChildName() == QLatin1String("FrmCustOffer"))
                CallActive("Print_Offer");
        });
        c.insert(QStringLiteral("MnuPrinterSetup"), [] {});
        c.insert(QStringLiteral("MnuPrint"), [] { ShowPrintedCatalog(); });
        c.insert(QStringLiteral("Mnuemail"), [] {
            QWidget* w = ActiveChildWindow();
            if (!w || !IsMailWindow(w->objectName()))
                return;
            // Both routes send the products of the table Enquiry. The first hands over to the
            // external routine, if there is one; the second uses the mail session belonging to the
            // window in front.
            if (MailByOutlook) {
                if (External().MailProducts)
                    External().MailProducts(QStringLiteral("Enquiry"), QString(), QStringLiteral("Catlog"));
            } else {
                MailBasketProducts(MailSessionOf(w), QStringLiteral("Enquiry"));
            }
        });
        c.insert(QStringLiteral("MnuBackup"), [] { MnuBackup_Click(); });
        c.insert(QStringLiteral("MnuRestore"), [] { MnuRestore_Click(); });
        c.insert(QStringLiteral("MnuExit"), [] { MnuExit(); });

        // &Catalog Product
        c.insert(QStringLiteral("MnuAddImg"), secured([] { OpenProductInsertion(); }));
        c.insert(QStringLiteral("MnuEditDetail"), [] {
            const QString name = ::ActiveChildName();
            // In the browser a current product isn't enough: something must be selected there too.
            // For the album window the check for a current product is left to
            // EditCurrentItemDetail.
            if (name == kBrowser) {
                frmMain* b = CatalogueBrowser();
                if (!CurrentProductId.isEmpty() && b && b->ReturnSelCount() != 0)
                    EditCurrentItemDetail();
            } else if (name == QLatin1String("FrmAlbumAll")) {
                EditCurrentItemDetail();
            }
        });
        c.insert(QStringLiteral("MnuContentViewer"), [] {
            if (!CurrentProductId.isEmpty() && External().FrmItemDetail)
                External().FrmItemDetail(CurrentProductId);
        });
        c.insert(QStringLiteral("MnuDeleteCatalogItem"), secured([] {
                     frmMain* b = CatalogueBrowser();
                     if (::ActiveChildName() != kBrowser || !b || CurrentProductId.isEmpty() || b->ReturnSelCount() == 0)
                         return;
                     // DeleteProducts returns false when nothing was deleted, and the view is then
                     // left alone. After a deletion it is filled again, so that the product
                     // disappears from it.
                     if (!External().DeleteProducts || !External().DeleteProducts(CurrentProductId))
                         return;
                     b->RefillForSelectedNode();
                 }));
        c.insert(QStringLiteral("MnuSearch"), [] { OpenSearchWindow(); });
        c.insert(QStringLiteral("MnuCloseouts"), secured([] {
                     if (CurrentProductId.isEmpty())
                         return;
                     // frmMoreImgs is opened without an argument, so the product is handed over
                     // through this shared value, which must be set before the window opens.
                     DialogProductId = CurrentProductId;
                     RunIfWired(External().frmMoreImgs);
                 }));
        c.insert(QStringLiteral("MnuMapView"), [] {
            if (!CurrentProductId.isEmpty() && External().ShowMagnifyingMapView)
                External().ShowMagnifyingMapView(CurrentProductId);
        });
        c.insert(QStringLiteral("Mnu_Multimedia"), secured([] {
                     if (!CurrentProductId.isEmpty() && External().FrmBSD)
                         External().FrmBSD(CurrentProductId);
                 }));
        for (const char* hidden : {"MnuReviewNotes", "MnuRemember", "MnuMemo", "MnuChecklist"})
            c.insert(QString::fromLatin1(hidden), [] {});
        c.insert(QStringLiteral("MnuMail1"), [] {
            if (IsBasketWindow(::ActiveChildName()))
                CallActive("AddMailAll");
        });
        c.insert(QStringLiteral("Mnu_SelBasket_Current"), [] {
            if (IsBasketWindow(::ActiveChildName()))
                CallActive("AddCurrentpgimgs");
        });
        c.insert(QStringLiteral("Mnu_SelBasket_All"), [] {
            if (IsBasketWindow(::ActiveChildName()))
                CallActive("AddMailAll");
        });
        c.insert(QStringLiteral("MnuMail2"), [] {
            if (IsBasketWindow(::ActiveChildName()))
                CallActive("RemoveSelected");
        });
        // Tied to the basket windows like the other basket commands, as emptying the basket also
        // refreshes the child in front.
        c.insert(QStringLiteral("MnuMail3"), [] {
            if (IsBasketWindow(::ActiveChildName()))
                ClearSelectionBasket();
        });

        // &Viewer
        c.insert(QStringLiteral("MnuFView"), gated([] {
                     // The import window shows its own selected picture, so its double-click
                     // routine is called there; elsewhere the current product's picture is shown.
                     if (::ActiveChildName() == kImport)
                         CallActive("LstView_DblClick");
                     else
                         RunIfWired(External().ShowProductPicture);
                 }));
        c.insert(QStringLiteral("MnuFSV"), gated([] {
                     if (IsBasketWindow(::ActiveChildName()))
                         CallActive("FunFullSizeView");
                 }));
        c.insert(QStringLiteral("Mnu_CollectionView"), forward(kBrowser, [] { return static_cast<QWidget*>(&LoadCatalogueBrowser()); }));
        c.insert(QStringLiteral("MnuCatSearch"), [] { OpenSearchWindow(); });
        c.insert(QStringLiteral("MnuAlbumManager"), [] { OpenAlbumWindow(); });
        c.insert(QStringLiteral("MnuCustomerOfferManager"), [] { OpenOfferWindow(); });
        c.insert(QStringLiteral("MnuVView"), forward(QStringLiteral("FrmMapEditor"), [] { return External().FrmMapEditor ? External().FrmMapEditor() : nullptr; }));
        c.insert(QStringLiteral("MnuFSView"), forward(QStringLiteral("FrmFullScale"), [] { return External().FrmFullScale ? External().FrmFullScale() : nullptr; }));
        c.insert(QStringLiteral("MnuClass"), secured([] {
                     // The item's check mark has been inverted by the click.
                     QAction* item = MainForm().MenuItem(QStringLiteral("MnuClass"));
                     if (item->isChecked()) {
                         // Modal, so the lines after it see the outcome. After Apply the shared
                         // mode and the window's "CustId" are set; after Cancel the mode is as
                         // before, and the browser is filled again either way.
                         FrmClass dialog(&MainForm());
                         dialog.exec();
                         if (::ActiveChildName() == kBrowser)
                             if (frmMain* b = CatalogueBrowser())
                                 b->Fill_Thumbs(QString(CurrentCategoryTag));   // the shared tag itself stays as it is
                     } else {
                         ClassifiedMode = false;
                     }
                 }));

        // eKalto &Presentation
        c.insert(QStringLiteral("MnuiCatalog"), newPresentation(1));
        c.insert(QStringLiteral("MnuSalesCampaign"), newPresentation(7));
        c.insert(QStringLiteral("mnuDiscountstore"), newPresentation(5));
        c.insert(QStringLiteral("mnuCatalogsupplement"), newPresentation(6));
        // The window is tested first, so that the question about missing products doesn't come up
        // when the command wouldn't run in this window anyway.
        c.insert(QStringLiteral("MnueAlbum"), [] {
            if (::ActiveChildName().toLower() == QLatin1String("frmalbumall") && RequireProducts() == 1)
                CallActive("Create_eAlbum");
        });
        auto eOffer = [] {
            if (::ActiveChildName() == QLatin1String("FrmCustOffer") && RequireProducts() == 1)
                CallActive("Create_eOffer");
        };
        c.insert(QStringLiteral("MnuCreateEOffer"), eOffer);
        c.insert(QStringLiteral("MnueOffer"), eOffer);
        c.insert(QStringLiteral("Mnu_PrintedCatalog"), [] { ShowPrintedCatalog(); });
        c.insert(QStringLiteral("MnuSEC"), [] { if (External().MakeSlideShow) External().MakeSlideShow(QStringLiteral("EC")); });
        c.insert(QStringLiteral("MnuSC"), [] { if (External().MakeSlideShow) External().MakeSlideShow(QStringLiteral("SC")); });
        c.insert(QStringLiteral("MnuSCSC"), [] { if (External().MakeSlideShow) External().MakeSlideShow(QStringLiteral("SCSC")); });
        c.insert(QStringLiteral("MNUSCI"), [] { if (External().MakeSlideShow) External().MakeSlideShow(QStringLiteral("SCI")); });
        c.insert(QStringLiteral("MnuSA"), [] { if (External().MakeSlideShow) External().MakeSlideShow(QStringLiteral("SA")); });
        c.insert(QStringLiteral("MnuPrjAction"), forward(QStringLiteral("FrmProjActions"), [] { return External().FrmProjActions ? External().FrmProjActions() : nullptr; }));
        c.insert(QStringLiteral("MnuTheme"), [pm = projectManager(false)] {
            if (pm() && AdminMode)
                RunIfWired(External().FrmTemplate);
        });
        c.insert(QStringLiteral("MnuGatewayPage"), [pm = projectManager(true)] {
            if (pm())
                RunIfWired(External().frmGatewaypage);
        });
        c.insert(QStringLiteral("MnuDesignSetting"), [] {
            QWidget* w = ActiveChildWindow();
            // The slot takes an argument, so CallMember, which handles only slots without one,
            // can't be used. Its presence is looked up by the full signature before the call.
            if (w && w->objectName() == QLatin1String("FrmProjActions") && !w->property("Projectid").toString().isEmpty() &&
                w->metaObject()->indexOfMethod("CmdAction_Click(int)") >= 0)
                QMetaObject::invokeMethod(w, "CmdAction_Click", Q_ARG(int, 7));
        });

        // e&Business
        c.insert(QStringLiteral("MnuCust"), secured(gated([] { RunIfWired(External().frmCustomersMaster); })));
        c.insert(QStringLiteral("MnuNewAlbum"), [] {
            const QString name = ::ActiveChildName();
            // From the browser or the search window a new album starts from the basket; the album
            // window has its own routine for it.
            if (name == kBrowser || name == QLatin1String("frmMainSearch"))
                NewAlbumFromBasket();
            else if (name == QLatin1String("FrmAlbumAll"))
                CallActive("New_Album");
        });
        c.insert(QStringLiteral("MnuNewOffer"), secured([] {
                     const QString name = ::ActiveChildName();
                     if (name == kBrowser || name == QLatin1String("frmMainSearch"))
                         NewOfferFromBasket();
                     else if (name == QLatin1String("FrmCustOffer"))
                         CallActive("New_Offer");
                 }));
        c.insert(QStringLiteral("MnuOfferReg"), [] { OpenOfferWindow(); });
        c.insert(QStringLiteral("MnuAlbumKit"), [] { OpenAlbumWindow(); });
        c.insert(QStringLiteral("MnuNewsLetter"), [] { StartNewsletter(); });

        // &References
        c.insert(QStringLiteral("mnuLanguage"), [] {});
        c.insert(QStringLiteral("Mnukeywords"), secured([] { RunIfWired(External().FrmKeyWordMaster); }));
        c.insert(QStringLiteral("Mnu_UM"), [] { RunIfWired(External().FrmUnit); });

        // &Utility
        c.insert(QStringLiteral("mnucoInfo"), secured([] { RunIfWired(External().FrmPersonInfo); }));
        c.insert(QStringLiteral("MnuInfo"), secured([] { RunIfWired(External().FrmMaster); }));
        c.insert(QStringLiteral("mnuLanguageSetting"), secured([] { RunIfWired(External().frmCaptions); }));
        c.insert(QStringLiteral("MnuCPass"), secured([] { RunIfWired(External().FrmChangePass); }));
        // The order of the wrappers matters: `secured` is outermost, so a session without
        // AdminMode isn't asked about missing products for a command it can't run.
        c.insert(QStringLiteral("MnuUpdatePrice"), secured(gated([] { RunIfWired(External().FrmUpdatePrice); })));
        c.insert(QStringLiteral("MnuUAlbumPrice"), secured(gated([] { RunIfWired(External().FrmAlbumPrice); })));
        c.insert(QStringLiteral("MnuRRSeq"), secured([] { RunIfWired(External().FrmSecquence); }));
        c.insert(QStringLiteral("MnuPCT"), [] { RunIfWired(External().ExportCurrencyLog); });

        // &Help
        c.insert(QStringLiteral("MnuHelp"), [] {
            const QString help = zk::FindCaseInsensitive(zk::ProgramPath(DataNames::HelpFile));
            // A missing help file is passed over without a message.
            if (!QFileInfo(help).isFile())
                return;
            int show = 1;
            ShellOpenFile(help, false, show);
        });
        c.insert(QStringLiteral("MnuAbout"), [] { RunIfWired(External().frmAbout); });
        c.insert(QStringLiteral("MnuTip"), [] { RunIfWired(External().frmTip); });

        // MnuPop
        c.insert(QStringLiteral("MnuFfView"), [] { RunIfWired(External().ShowProductPicture); });
        c.insert(QStringLiteral("Mnu_MIV"), [] {
            if (!CurrentProductId.isEmpty() && External().ShowMagnifyingMapView)
                External().ShowMagnifyingMapView(CurrentProductId);
        });
        c.insert(QStringLiteral("OpThumb"), [] {});
        return c;
    }();

    try {
        // A name without an entry, such as that of a separator, does nothing.
        const auto it = commands.constFind(itemName);
        if (it != commands.cend())
            it.value()();
    } catch (...) {
        // Commands are started from Qt signals, through which an exception must not pass. This is
        // the last stop for anything a command throws, and the item's name goes into the report.
        ReportError(itemName, false);
    }
}

// ---------------------------------------------------------------------------
// Access to the one frame and its children

namespace {

// The frame's services for the windows of the lower areas.
class MainFrameServices final : public FrameServices {
public:
    // The methods here test g_frame at each call because this object outlives the frame. Once the
    // frame is gone, queries answer null or an empty name and actions do nothing, instead of
    // creating a frame.
    QWidget* Window() const override { return g_frame.data(); }
    QWidget* ActiveChild() const override { return g_frame ? g_frame->ActiveChild() : nullptr; }
    QString ActiveChildName() const override { return g_frame ? g_frame->ActiveChildName() : QString(); }
    QWidget* FindChild(const QString& name) const override { return g_frame ? g_frame->FindChild(name) : nullptr; }
    QAction* MenuItem(const QString& name) const override { return g_frame ? g_frame->MenuItem(name) : nullptr; }
    QToolButton* ToolButton(const QString& name) const override
    {
        return g_frame ? g_frame->ToolButton(name) : nullptr;
    }
    void SetTopMenusEnabled(bool enabled) override
    {
        if (g_frame)
            g_frame->SetTopMenusEnabled(enabled);
    }
    void SetMenuProfile(const QString& windowName) override { ::SetMenuProfile(windowName); }
    void RefreshCategoryTree(QWidget* browser) override
    {
        // The lower areas know the browser only as a QWidget. The cast gives null for a null
        // pointer or a window of another kind, and the call is then dropped.
        if (auto* b = qobject_cast<frmMain*>(browser))
            FillCategoryTree(b->CatTree);
    }
    void RefreshBrowser(QWidget* browser, const QString& categoryTag) override
    {
        if (auto* b = qobject_cast<frmMain*>(browser))
            b->Fill_Thumbs(categoryTag);
    }
    void RefreshInfoPanes() override
    {
        if (!g_frame)
            return;
        // Goes through every child; CallMember passes over those without a RefreshInfoPane() slot.
        for (QMdiSubWindow* sub : g_frame->MdiArea()->subWindowList())
            CallMember(sub->widget(), "RefreshInfoPane");
    }
};

// Static, because MainForm() installs its address and it must stay valid for as long as other
// areas may call it.
MainFrameServices g_frameServices;

}  // namespace

// Returns the frame and creates it if there is none, so merely calling this can start the main
// window. The reference is good until UnloadAllForms lets the frame go.
MDIFormCat& MainForm()
{
    if (!g_frame) {
        g_frame = new MDIFormCat;
        // The hooks and the prompt parent are set before Form_Load, which may already report an
        // error or write a caption and then needs them.
        InstallFrameServices(&g_frameServices);
        SetModeCaptionSink(&WriteModeLabel);
        SetUnloadLastWindowHook(&UnloadLastWindow);
        zk::SetPromptParent(g_frame);
        g_frame->Form_Load();
    }
    return *g_frame;
}

QMdiSubWindow* AddMdiChild(QWidget* child, bool maximised)
{
    // Creates the frame too, if it isn't there yet.
    return MainForm().AddChild(child, maximised);
}

// Calls a slot or invokable method without arguments by its name. The result says whether the call
// was made, not what the method did; a null window or a missing method gives false.
bool CallMember(QObject* window, const char* name)
{
    if (!window)
        return false;
    // The meta-object lists methods by signature, so "RefreshList" is looked up as
    // "RefreshList()". The lookup comes first because invokeMethod prints a warning for a method
    // that isn't there.
    const QByteArray signature = QByteArray(name) + "()";
    if (window->metaObject()->indexOfMethod(signature.constData()) < 0)
        return false;
    return QMetaObject::invokeMethod(window, name);
}

// Brings the named window to the front and makes it with `make` only if it isn't open. Null
// doesn't have to mean failure: it is also returned when the window is already in front or the
// catalogue has no products.
QWidget* BringForwardWindow(const QString& name, const std::function<QWidget*()>& make)
{
    // Comes before the product test, so that asking for the window already in front never raises a
    // question.
    if (ActiveChildName() == name)
        return nullptr;
    if (RequireProducts() != 1)
        return nullptr;
    QWidget* w = FindChildWindow(name);
    if (!w && make)
        w = make();
    if (!w)
        return nullptr;
    // A later FindChildWindow goes by the object name; without one a second window would be made
    // the next time.
    if (w->objectName().isEmpty())
        w->setObjectName(name);
    AddMdiChild(w);
    return w;
}

// ---------------------------------------------------------------------------
// Routines beside the frame

quint8 RequireProducts()
{
    // The question is up already (an activation while it waits for the answer).
    static bool asking = false;
    // A nested call answers 0, as if there were no products, so commands that depend on them don't
    // run while the question is up.
    if (asking)
        return 0;
    try {
        // `exists` gives 1 or 0 and can stop at the first row, so the test stays cheap with a
        // large catalogue.
        const QVariant any = DbConnection.scalar(QStringLiteral("select exists(select 1 from tblPictures)"));
        if (any.toInt() != 0)
            return 1;
        asking = true;
        const zk::MsgResult r = zk::MsgBox(
            QStringLiteral("There is no catalog product in product showcase, you need to insert atleast one catalog item."),
            zk::MsgButtons::OKCancel, zk::MsgIcon::Information);
        // Cleared as soon as the box is closed, so that opening the import window below isn't
        // treated as part of the question.
        asking = false;
        // OK leads to the import window, but the answer is still 0: the catalogue is empty until
        // the user has added something. An import window that is already open is used again.
        if (r == zk::MsgResult::OK) {
            if (ActiveChildName() != kImport && External().frmAddtoDB) {
                QWidget* w = FindChildWindow(kImport);
                if (!w)
                    w = External().frmAddtoDB();
                if (w) {
                    if (w->objectName().isEmpty())
                        w->setObjectName(kImport);
                    AddMdiChild(w);
                }
            }
            return 0;
        }
        // Any answer but OK ends the program.
        EndProgramNow(0);
        return 0;
    } catch (...) {
        // Without this, an exception from the message box would leave the flag set and every later
        // call would answer 0.
        asking = false;
        ReportError(QStringLiteral("RequireProducts"), false);
        return 0;
    }
}

void OpenProductInsertion()
{
    try {
        if (!AdminMode)
            return;
        // No product is current while new ones are inserted. This happens even if the import
        // window is open already and is only brought forward.
        CurrentProductId.clear();
        if (!External().frmAddtoDB)
            return;
        QWidget* w = FindChildWindow(kImport);
        if (!w)
            w = External().frmAddtoDB();
        if (!w)
            return;
        if (w->objectName().isEmpty())
            w->setObjectName(kImport);
        AddMdiChild(w);
    } catch (...) {
        ReportError(QStringLiteral("OpenProductInsertion"), false);
    }
}

namespace {

// The open windows: the frame's children in creation order, then the other
// visible top-level windows.
QList<QWidget*> OpenWindows()
{
    QList<QWidget*> windows;
    if (g_frame)
        for (QMdiSubWindow* sub : g_frame->MdiArea()->subWindowList(QMdiArea::CreationOrder))
            if (sub->widget())
                windows << sub->widget();
    // Pop-up menus are top-level widgets as well, but not windows to be asked.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != g_frame.data() && w->isVisible() && !w->inherits("QMenu"))
            windows << w;
    return windows;
}

}  // namespace

bool WindowsAgreeToClose()
{
    for (QWidget* w : OpenWindows()) {
        // A window without a QueryUnload() method has nothing to ask and counts as agreeing.
        if (w->metaObject()->indexOfMethod("QueryUnload()") < 0)
            continue;
        bool agreed = true;
        // The direct connection makes the call at once, which a return value needs. If the call
        // can't be made, `agreed` keeps its starting value and the window doesn't hold up the
        // closing. The first refusal ends the round, so later windows aren't asked.
        if (QMetaObject::invokeMethod(w, "QueryUnload", Qt::DirectConnection, Q_RETURN_ARG(bool, agreed)) && !agreed)
            return false;
    }
    return true;
}

bool UnloadAllForms()
{
    // Each window is asked first, so that a Cancel leaves every window as it was.
    if (!g_unloadingAll && !WindowsAgreeToClose())
        return false;
    // Put back on each way out, also on a refusal, so that a caller that had set the flag finds it
    // unchanged.
    const bool was = g_unloadingAll;
    g_unloadingAll = true;
    if (g_frame) {
        g_frame->SetUnloading(true);
        for (QMdiSubWindow* sub : g_frame->MdiArea()->subWindowList(QMdiArea::CreationOrder)) {
            // The catalogue browser has its own unload routine and isn't closed like the other
            // children.
            if (sub->widget() && sub->widget()->objectName() == kBrowser) {
                UnloadCatalogueBrowser();
            } else if (!sub->close()) {
                // A window can still refuse its close event although it agreed before. The flags
                // are reset and the program goes on, but windows closed up to this point stay
                // closed.
                g_frame->SetUnloading(false);
                g_unloadingAll = was;
                return false;
            }
        }
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == g_frame.data() || !w->isVisible() || w->inherits("QMenu"))
            continue;
        w->close();
    }
    if (g_frame) {
        MDIFormCat* frame = g_frame.data();
        // Cleared first, so that from here on the frame counts as gone and the hooks that point to
        // it can be taken away. MainForm() would now build a new one.
        g_frame.clear();
        SetModeCaptionSink(nullptr);
        SetUnloadLastWindowHook(nullptr);
        zk::SetPromptParent(nullptr);
        frame->hide();
        // Deleted from the event loop, not here: this may be running inside a command of the
        // frame's own menu, which must finish first.
        frame->deleteLater();
    }
    g_unloadingAll = was;
    return true;
}

void MnuExit()
{
    if (zk::MsgBox(QStringLiteral("This will end your appliation session. Do you want to Exit?"), zk::MsgButtons::YesNo,
                   zk::MsgIcon::Question) != zk::MsgResult::Yes)
        return;
    try {
        // Comes before the database is closed, because windows may still use it while they close.
        if (!UnloadAllForms())
            return;   // a window refused to close: the program goes on
        DeleteWorkFiles();
        DbConnection.close();
    } catch (...) {
    }
    // Reached even if the clean-up failed; its errors are dropped so that they can't keep the
    // program from ending.
    EndProgramNow(0);
}

void EditCurrentItemDetail()
{
    try {
        if (CurrentProductId.isEmpty())
            return;
        // Without AdminMode the product is only shown, in its detail window. With it, the album
        // window in front edits its own item, and otherwise the product's edit window opens.
        if (!AdminMode) {
            if (External().FrmItemDetail)
                External().FrmItemDetail(CurrentProductId);
        } else if (ActiveChildName() == QLatin1String("FrmAlbumAll")) {
            CallActive("Edit_Detail");
        } else {
            zk::WaitCursor wait;
            RunIfWired(External().frmNewItem_Edit);
        }
    } catch (...) {
        ReportError(QStringLiteral("EditCurrentItemDetail"), false);
    }
}

void ShowPrintedCatalog()
{
    try {
        if (RequireProducts() != 1)
            return;
        RunIfWired(External().FrmPrintSelection);
        // Read after the selection window has returned. The report is opened only if the print
        // wizard was finished, and one that is already open is brought forward instead of being
        // made again.
        if (PrintWizardFinished && External().FrmReport) {
            QWidget* w = FindChildWindow(QStringLiteral("FrmReport"));
            if (!w)
                w = External().FrmReport();
            if (w)
                AddMdiChild(w);
        }
        PrintWizardFinished = false;
    } catch (...) {
        // Cleared on failure too; a flag left over would open the report at the next call even if
        // the user had cancelled the wizard.
        PrintWizardFinished = false;
        ReportError(QStringLiteral("ShowPrintedCatalog"), false);
    }
}

namespace {
bool BasketHasRows()
{
    return DbConnection.scalar(QStringLiteral("select exists(select 1 from Enquiry)")).toInt() != 0;
}
const QString kBasketEmpty = QStringLiteral(
    "There are no products in selection basket. There must be atleast one product in selection basket for this operation.");
}  // namespace

void StartNewsletter()
{
    try {
        if (BasketHasRows())
            RunIfWired(External().frmAddress);
        else
            zk::MsgBox(kBasketEmpty, zk::MsgButtons::OK, zk::MsgIcon::Critical);
    } catch (...) {
        ReportError(QStringLiteral("StartNewsletter"), false);
    }
}

void NewAlbumFromBasket()
{
    try {
        // The table is read at each call, since any browsing window may have changed the basket.
        if (BasketHasRows())
            RunIfWired(External().FrmAlbum_New);
        else
            zk::MsgBox(QStringLiteral("There are no products in selection basket to create new Album."), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical);
    } catch (...) {
        ReportError(QStringLiteral("NewAlbumFromBasket"), false);
    }
}

void NewOfferFromBasket()
{
    try {
        // Offers are written in secured mode only, whichever window asks.
        if (!AdminMode)
            return;
        // The basket is checked before the customers, so with both empty only the message about
        // the basket appears.
        if (!BasketHasRows()) {
            zk::MsgBox(kBasketEmpty, zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        // An offer is made out to a customer, so at least one must exist before the offer window
        // opens.
        if (DbConnection.scalar(QStringLiteral("select exists(select 1 from CustomerMast)")).toInt() == 0) {
            zk::MsgBox(QStringLiteral("There are no customer records. First create atleast one customer details to create "
                                      "Offer / quotation."),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        RunIfWired(External().FrmOfferSheet_New);
    } catch (...) {
        ReportError(QStringLiteral("NewOfferFromBasket"), false);
    }
}

QString StripExtension(const QString& name)
{
    try {
        // The last dot counts: "lamp.front.jpg" becomes "lamp.front". A name without a dot isn't
        // returned as it is: it raises an error, which is reported below, and the result is an
        // empty string.
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        if (dot < 0)
            throw zk::AppError(zk::RuntimeError::BadFileName, zk::kRuntimeSource,
                               QStringLiteral("Bad file name or number"));
        return name.left(dot);
    } catch (...) {
        ReportError(QStringLiteral("StripExtension"), false);
        return QString();
    }
}

namespace {
// Shared by the three openers below. BringForwardWindow does the work, so nothing happens when the
// window is in front already, and without products the usual question comes up. Errors end here in
// a report.
void OpenShared(const QString& name, const std::function<QWidget*()>& factory)
{
    try {
        // The wrapper turns an empty factory into a null window, which BringForwardWindow accepts.
        // Holding the factory by reference is enough, because it is used before the call returns.
        BringForwardWindow(name, [&factory]() -> QWidget* { return factory ? factory() : nullptr; });
    } catch (...) {
        ReportError(QString(), false);
    }
}
}  // namespace

void OpenSearchWindow()
{
    OpenShared(QStringLiteral("frmMainSearch"), External().frmMainSearch);
}

void OpenAlbumWindow()
{
    OpenShared(QStringLiteral("FrmAlbumAll"), External().FrmAlbumAll);
}

void OpenOfferWindow()
{
    OpenShared(QStringLiteral("FrmCustOffer"), External().FrmCustOffer);
}
