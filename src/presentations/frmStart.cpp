/*
 * A four-page dialog creates or edits a presentation: details, products, navigation and options.
 * User edits on the option widgets go into m_opts, and showOptions then redraws the widgets from
 * it, so m_opts, not the widgets, holds the state. Candidate products live in m_list. Next and
 * Back follow a path that depends on DialogKind, with CurrentPage as the position. Finish packs
 * everything into a FinishRequest for WriteProject and, for a new presentation, offers the design
 * wizard or publishing. The constructor reads its input from shared globals such as NewProjectMode
 * and CurrentProjectId, so callers set them first.
 */
#include "presentations/frmStart.h"

#include "captions/Captions.h"
#include "platform/ErrModule.h"
#include "platform/NameOrder.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "catalogue/CategoryTree.h"
#include "catalogue/DateBox.h"
#include "core/ExternalWindows.h"
#include "core/FrameServices.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/FormBuilder.h"
#include "platform/Prompt.h"
#include "presentations/ProjectFinish.h"
#include "core/ProjectHelpers.h"

#include <QApplication>
#include <QStyle>

#include <deque>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shown when the company profile has no e-mail address.
const QString kFallbackEmail = QStringLiteral("info@example.com");

// Builds the control-array form of a name: indexed("optShoppingtype", 1) gives
// "optShoppingtype(1)". Widgets and the enabled flags in m_opts must use the same spelling.
QString indexed(const char* name, int index)
{
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

// Names a widget and hands the same pointer back, so creation, naming and assignment fit in one
// expression. The names matter beyond lookup by control(): showOptions asks m_opts by object name
// whether a widget is enabled.
template <class W>
W* named(W* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

void critical(const QString& text)
{
    zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Critical);
}

QColor blue() { return QColor(0, 0, 255); }

}  // namespace

// The order is fixed: connectEdits and Form_Load use widgets that buildForm creates. Connecting
// before loading is harmless for the option widgets, because their clicked and activated signals
// come from user actions and not from setChecked or setCurrentIndex.
frmStart::frmStart(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmStart"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    setFont(QFont(QStringLiteral("Verdana"), 9));
    buildForm();
    connectEdits();
    Form_Load();
}

frmStart::~frmStart() = default;

// ---------------------------------------------------------------------------
// The form

void frmStart::buildForm()
{
    // Pages are added in the order 0 to 3, and those positions are the numbers used by showPage,
    // setButtonsForPage and CurrentPage. Widgets created without a parent get one when their
    // layout is installed on a page.
    auto* outer = new QVBoxLayout(this);
    SSTab1 = named(new QStackedWidget(this), QStringLiteral("SSTab1"));
    outer->addWidget(SSTab1, 1);

    // Page 0: details.
    auto* details = new QWidget;
    auto* dl = new QGridLayout(details);
    TxtPName = named(new QLineEdit, QStringLiteral("TxtPName"));
    TxtPName->setMaxLength(100);
    TxtPName->setToolTip(QStringLiteral("fill unique catalog title/name"));
    TxtDes = named(new QPlainTextEdit, QStringLiteral("TxtDes"));
    TxtDes->setTabChangesFocus(true);
    TxtDes->setToolTip(QStringLiteral("fill catalog related notes for internal works"));
    TxtEmail1 = named(new QLineEdit, QStringLiteral("TxtEmail1"));
    TxtEmail1->setToolTip(QStringLiteral("fill valid email id"));
    // The address is checked when the field loses focus; eventFilter below receives that event.
    TxtEmail1->installEventFilter(this);
    dl->addWidget(new QLabel(QStringLiteral("Catalog Name (*)")), 0, 0);
    dl->addWidget(TxtPName, 0, 1);
    dl->addWidget(new QLabel(QStringLiteral("Description")), 1, 0, Qt::AlignTop);
    dl->addWidget(TxtDes, 1, 1);
    dl->addWidget(new QLabel(QStringLiteral("Primary Email ID (*)")), 2, 0);
    dl->addWidget(TxtEmail1, 2, 1);
    auto* note = new QLabel(QStringLiteral(
        "Special Caractor ( \\ *  / : , \" . ' > < | ? ) not allowed in the user defined content captions."));
    note->setWordWrap(true);
    dl->addWidget(note, 3, 0, 1, 2);
    SSTab1->addWidget(details);

    // Page 1: products.
    auto* products = new QWidget;
    auto* pl = new QGridLayout(products);
    OptAllUsrDf[0] = named(new QRadioButton(QStringLiteral("Entire Catalog Collection")), indexed("OptAllUsrDf", 0));
    OptAllUsrDf[1] = named(new QRadioButton(QStringLiteral("Selected Catalog Products (Mini Catalog)")), indexed("OptAllUsrDf", 1));
    pl->addWidget(OptAllUsrDf[0], 0, 0);
    pl->addWidget(OptAllUsrDf[1], 1, 0);
    Frame2 = named(new QGroupBox, QStringLiteral("Frame2"));
    auto* fl = new QVBoxLayout(Frame2);
    // The list must hold at least nine captions, since they are read by position. The position is
    // also the criterion number stored in m_opts: 2 shows the category tree and 3 the collection
    // tree.
    const QStringList captions = ProductCriteria::CriterionCaptions();
    for (int i = 0; i < 9; ++i) {
        optAvailableopts[i] = named(new QRadioButton(captions.at(i)), indexed("optAvailableopts", i));
        fl->addWidget(optAvailableopts[i]);
    }
    pl->addWidget(Frame2, 2, 0);
    Calendar1 = named(new DateBox(QStringLiteral("dd mmm,yyyy")), QStringLiteral("Calendar1"));
    Calendar1->setDate(QDate::currentDate());
    CatTree = named(new QTreeWidget, QStringLiteral("CatTree"));
    CatTree->setHeaderHidden(true);
    spCollectiontree = named(new QTreeWidget, QStringLiteral("spCollectiontree"));
    spCollectiontree->setHeaderHidden(true);
    auto* inputs = new QVBoxLayout;
    inputs->addWidget(Calendar1);
    inputs->addWidget(CatTree);
    inputs->addWidget(spCollectiontree);
    pl->addLayout(inputs, 0, 1, 3, 1);
    CmdAddSel = named(new QPushButton(QStringLiteral("Step II - Add selection for inclusion into catalog")),
                      QStringLiteral("CmdAddSel"));
    pl->addWidget(CmdAddSel, 3, 0, 1, 2);
    auto* caption = new QLabel(QStringLiteral("To be inserted into catalog"));
    pl->addWidget(caption, 0, 2);
    ImgList = named(new QTableView, QStringLiteral("ImgList"));
    // The view shows the candidate array directly, so changes to m_list appear in it. The model is
    // set before columns are hidden, because without a model the view has no columns to hide.
    ImgList->setModel(&m_list.CandidateArray());
    ImgList->setSelectionBehavior(QAbstractItemView::SelectRows);
    ImgList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ImgList->setColumnHidden(2, true);
    // Column 3 holds the product's key. It is hidden from the user but read by CmdRmSel_Click to
    // identify the selected products.
    ImgList->setColumnHidden(3, true);
    ImgList->verticalHeader()->hide();
    ImgList->horizontalHeader()->setStretchLastSection(true);
    pl->addWidget(ImgList, 1, 2, 2, 1);
    auto* listButtons = new QHBoxLayout;
    CmdRmSel = named(new QPushButton(QStringLiteral("&Remove")), QStringLiteral("CmdRmSel"));
    CmdRmSel->setToolTip(QStringLiteral("Remove Selected catalog products"));
    CmdClrLst = named(new QPushButton(QStringLiteral("Clear &All")), QStringLiteral("CmdClrLst"));
    CmdClrLst->setToolTip(QStringLiteral("click to remove all selected catalog data "));
    Label6 = named(new QLabel(QStringLiteral("To be Inserted (Count)")), QStringLiteral("Label6"));
    listButtons->addWidget(Label6);
    listButtons->addWidget(CmdRmSel);
    listButtons->addWidget(CmdClrLst);
    pl->addLayout(listButtons, 3, 2);
    SSTab1->addWidget(products);

    // Page 2: navigation.
    auto* navigation = new QWidget;
    auto* nl = new QVBoxLayout(navigation);
    nl->addWidget(new QLabel(QStringLiteral("Step 4 -Catalog Navigation Settings")));
    optViewnavigationtype[0] = named(new QRadioButton(QStringLiteral("Show products with category wise segregation ")),
                                     indexed("optViewnavigationtype", 0));
    optViewnavigationtype[1] = named(new QRadioButton(QStringLiteral("Show products without segregation (all together)")),
                                     indexed("optViewnavigationtype", 1));
    nl->addWidget(optViewnavigationtype[0]);
    FraNavigationLinks = named(new QGroupBox(QStringLiteral("Applicable only if category wise segregation opted")),
                               QStringLiteral("FraNavigationLinks"));
    auto* linkLayout = new QVBoxLayout(FraNavigationLinks);
    const char* boxes[] = {"Navigation Menu for  categories / sub categories", "Special Collection Group Driven Navigation",
                           "Navigation link for all  products"};
    for (int i = 0; i < 3; ++i) {
        chkViewNavigation[i] = named(new QCheckBox(QString::fromLatin1(boxes[i])), indexed("chkViewNavigation", i));
        linkLayout->addWidget(chkViewNavigation[i]);
    }
    nl->addWidget(FraNavigationLinks);
    nl->addWidget(optViewnavigationtype[1]);
    SSFrame2 = named(new QGroupBox(QStringLiteral("Special Links in Catalog Navigation")), QStringLiteral("SSFrame2"));
    auto* sl = new QVBoxLayout(SSFrame2);
    const char* linkNames[] = {"chkNewitem", "chkHotitems", "chkSpecialty", "chkOffer"};
    const char* linkCaptions[] = {"What is New", "Hot Picks", "Specialty Products", "Special Offer"};
    for (int i = 0; i < 4; ++i) {
        specialLinkBoxes[i] = named(new QCheckBox(QString::fromLatin1(linkCaptions[i])), QString::fromLatin1(linkNames[i]));
        sl->addWidget(specialLinkBoxes[i]);
    }
    // The special links and the collection tree are kept hidden, yet they are still filled and
    // updated, so their values go on following m_opts and fillSpCollection.
    SSFrame2->hide();
    nl->addWidget(SSFrame2);
    collectionTreeView = named(new QTreeWidget, QStringLiteral("collectionTree"));
    collectionTreeView->hide();
    nl->addWidget(collectionTreeView);
    nl->addStretch(1);
    SSTab1->addWidget(navigation);

    // Page 3: options.
    auto* optionsPage = new QWidget;
    auto* ol = new QGridLayout(optionsPage);
    // The counter moves on in the last widget call of a line of controls: row++ gives that widget
    // the current row and the next control a new one.
    int row = 0;
    ChkSlide = named(new QCheckBox(QStringLiteral("Include Slide Show")), QStringLiteral("ChkSlide"));
    ChkSlide->setToolTip(QStringLiteral("click to select / deselect slide show viewing for catalog items"));
    CmbSlide = named(new QComboBox, QStringLiteral("CmbSlide"));
    CmbSlide->addItems(ProjectOptions::SlidePatterns());
    CmbSlide->setToolTip(QStringLiteral("select slide show pattern from selection dropdown"));
    ol->addWidget(ChkSlide, row, 0);
    ol->addWidget(CmbSlide, row++, 1, 1, 2);
    ChkMusic = named(new QCheckBox(QStringLiteral("Music on slide show")), QStringLiteral("ChkMusic"));
    ChkMusic->setToolTip(QStringLiteral("click to select/deselect background music on slide show"));
    TxtMusic = named(new QLineEdit, QStringLiteral("TxtMusic"));
    TxtMusic->setReadOnly(true);
    CmdMusic = named(new QPushButton(QStringLiteral("...")), QStringLiteral("CmdMusic"));
    CmdMusic->setToolTip(QStringLiteral("click to browse for music file"));
    ol->addWidget(ChkMusic, row, 0);
    ol->addWidget(TxtMusic, row, 1);
    ol->addWidget(CmdMusic, row++, 2);
    ChkSearch = named(new QCheckBox(QStringLiteral("Search Engine on Item Name, Code and Search Keywords")),
                      QStringLiteral("ChkSearch"));
    ChkSearch->setToolTip(QStringLiteral("click to include power search on catalog"));
    ol->addWidget(ChkSearch, row++, 0, 1, 3);
    ChkFull = named(new QCheckBox(QStringLiteral("Full Screen View")), QStringLiteral("ChkFull"));
    ChkFull->setToolTip(QStringLiteral("click to select / deselect full screen view (hide explorer navigation)"));
    ol->addWidget(ChkFull, row, 0);
    ol->addWidget(new QLabel(QStringLiteral(
                      "(This will open all pages in Full Window without Browser Tool Bar, Menu Bar and Status Bar.)")),
                  row++, 1, 1, 2);
    chkShoppingby = named(new QCheckBox(QStringLiteral("Online Order Processing")), QStringLiteral("chkShoppingby"));
    ol->addWidget(chkShoppingby, row++, 0, 1, 3);
    SSFrame5 = named(new QGroupBox, QStringLiteral("SSFrame5"));
    auto* cart = new QHBoxLayout(SSFrame5);
    optShoppingtype[0] = named(new QRadioButton(QStringLiteral("Selection Basket")), indexed("optShoppingtype", 0));
    optShoppingtype[1] = named(new QRadioButton(QStringLiteral("Link to Web Page")), indexed("optShoppingtype", 1));
    tdbcShoppinglanguage = named(new QComboBox, QStringLiteral("tdbcShoppinglanguage"));
    cart->addWidget(optShoppingtype[0]);
    cart->addWidget(tdbcShoppinglanguage);
    cart->addWidget(optShoppingtype[1]);
    ol->addWidget(SSFrame5, row++, 0, 1, 3);
    chkProductfullpg = named(new QCheckBox(QStringLiteral("Catalog Product Detail Page")), QStringLiteral("chkProductfullpg"));
    optProductfullpg[0] = named(new QRadioButton(QStringLiteral("Build Page in Catalog itself")), indexed("optProductfullpg", 0));
    optProductfullpg[1] = named(new QRadioButton(QStringLiteral("Link to Web")), indexed("optProductfullpg", 1));
    ol->addWidget(chkProductfullpg, row, 0);
    ol->addWidget(optProductfullpg[0], row, 1);
    ol->addWidget(optProductfullpg[1], row++, 2);
    ChkRightClick = named(new QCheckBox(QStringLiteral("Right click disabling image for saving")), QStringLiteral("ChkRightClick"));
    ChkRightClick->setToolTip(QStringLiteral("click to enable / disable right click image saving option on browser"));
    ol->addWidget(ChkRightClick, row++, 0, 1, 3);
    chkResponsesheet = named(new QCheckBox(QStringLiteral("Create Customer Response sheet")), QStringLiteral("chkResponsesheet"));
    ol->addWidget(chkResponsesheet, row++, 0, 1, 3);
    chkAdditionalforms = named(new QCheckBox(QStringLiteral("Additional forms (include custom pages) ")),
                               QStringLiteral("chkAdditionalforms"));
    chkVisittrackingservice = named(new QCheckBox(QStringLiteral("Include Visitor Statistics  Tracking Script")),
                                    QStringLiteral("chkVisittrackingservice"));
    chkLanguagetranslationservice = named(new QCheckBox(QStringLiteral("Include Language Translation Script")),
                                          QStringLiteral("chkLanguagetranslationservice"));
    // These three boxes are laid out but hidden. They keep showing the stored values through
    // showOptions, and their rows take no room while hidden.
    for (QCheckBox* hidden : {chkAdditionalforms, chkVisittrackingservice, chkLanguagetranslationservice}) {
        ol->addWidget(hidden, row++, 0, 1, 3);
        hidden->hide();
    }
    ol->setRowStretch(row, 1);
    SSTab1->addWidget(optionsPage);

    // The option buttons are exclusive by the options value, not by Qt.
    for (QRadioButton* r : findChildren<QRadioButton*>())
        r->setAutoExclusive(false);

    auto* buttons = new QHBoxLayout;
    CmdCancel = named(new QPushButton(QStringLiteral("&Cancel")), QStringLiteral("CmdCancel"));
    CmdBack = named(new QPushButton(QStringLiteral("&Back")), QStringLiteral("CmdBack"));
    CmdNext = named(new QPushButton(QStringLiteral("&Next")), QStringLiteral("CmdNext"));
    CmdOk2 = named(new QPushButton(QStringLiteral("&Finish")), QStringLiteral("CmdOk2"));
    for (QPushButton* b : {CmdCancel, CmdBack, CmdNext, CmdOk2}) {
        // In a dialog, Enter in a text field presses an auto-default button. Turning this off
        // keeps Enter from moving a page on, finishing or cancelling by accident.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    // Inserted at position 0 after the buttons were added, the stretch pushes them to the right.
    buttons->insertStretch(0, 1);
    outer->addLayout(buttons);
    resize(820, 560);
}

// Finds a widget by its object name, including the indexed form such as "chkViewNavigation(1)";
// the result is null when no widget has that name.
QWidget* frmStart::control(const QString& name) const
{
    return findChild<QWidget*>(name);
}

void frmStart::connectEdits()
{
    // Every user edit changes the options value, then the widgets show it.
    auto edit = [this](QAbstractButton* b, std::function<void(bool)> apply) {
        // The change is applied to m_opts first and then all the widgets are redrawn, because one
        // setter may alter or disable other options. The function is captured by value, since the
        // parameter is gone when the click arrives.
        connect(b, &QAbstractButton::clicked, this, [this, b, apply] {
            apply(b->isChecked());
            showOptions();
        });
    };
    edit(ChkSlide, [this](bool on) { m_opts.setSlideShow(on); });
    edit(ChkMusic, [this](bool on) { m_opts.setMusic(on); });
    edit(ChkSearch, [this](bool on) { m_opts.search = on; });
    edit(ChkFull, [this](bool on) { m_opts.fullScreen = on; });
    edit(chkShoppingby, [this](bool on) { m_opts.setOrdering(on, DialogKind); });
    edit(chkProductfullpg, [this](bool on) { m_opts.setDetailPage(on, DialogKind); });
    edit(ChkRightClick, [this](bool on) { m_opts.rightClick = on; });
    edit(chkResponsesheet, [this](bool on) { m_opts.responseSheet = on; });
    edit(chkAdditionalforms, [this](bool on) { m_opts.additionalForms = on; });
    edit(chkVisittrackingservice, [this](bool on) { m_opts.visitTracking = on; });
    edit(chkLanguagetranslationservice, [this](bool on) { m_opts.translation = on; });
    for (int i = 0; i < 2; ++i) {
        // For radio buttons the checked state is ignored and the index decides. With Qt's
        // exclusivity switched off, clicking a checked button unchecks it; showOptions then
        // restores the mark from m_opts.
        edit(optShoppingtype[i], [this, i](bool) { m_opts.selectOrderingType(i); });
        edit(optProductfullpg[i], [this, i](bool) { m_opts.detailSource = i; });
        edit(optViewnavigationtype[i], [this, i](bool) { m_opts.selectNavigationType(i); });
        // Button 1 is the mini catalog and button 0 the entire collection, so i == 1 is passed as
        // the flag.
        edit(OptAllUsrDf[i], [this, i](bool) { m_opts.selectScope(i == 1, DialogKind); });
    }
    for (int i = 0; i < 3; ++i)
        edit(chkViewNavigation[i], [this, i](bool on) { m_opts.setNavBox(i, on); });
    for (int i = 0; i < 4; ++i)
        edit(specialLinkBoxes[i], [this, i](bool on) { m_opts.specialLinks[i] = on; });
    for (int i = 0; i < 9; ++i)
        edit(optAvailableopts[i], [this, i](bool) { m_opts.selectCriterion(i); });
    // The activated signal reports a choice by the user, unlike currentIndexChanged, which would
    // also fire when code sets the index.
    connect(CmbSlide, &QComboBox::activated, this, [this](int index) {
        m_opts.slidePattern = index;
        showOptions();
    });
    connect(tdbcShoppinglanguage, &QComboBox::activated, this, [this](int index) {
        m_opts.languageRow = index;
        showOptions();
    });
    // QPlainTextEdit has no length limit of its own, so longer text is cut to its first 255
    // characters. The blocker keeps setPlainText from raising textChanged again and entering this
    // handler a second time.
    connect(TxtDes, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = TxtDes->toPlainText();
        if (text.size() > 255) {
            const QSignalBlocker block(TxtDes);
            TxtDes->setPlainText(text.left(255));
        }
    });
    connect(CmdMusic, &QPushButton::clicked, this, [this] { CmdMusic_Click(); });
    connect(CmdNext, &QPushButton::clicked, this, [this] { CmdNext_Click(); });
    connect(CmdBack, &QPushButton::clicked, this, [this] { CmdBack_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(CmdOk2, &QPushButton::clicked, this, [this] { CmdOk2_Click(); });
    connect(CmdAddSel, &QPushButton::clicked, this, [this] { CmdAddSel_Click(); });
    connect(CmdRmSel, &QPushButton::clicked, this, [this] { CmdRmSel_Click(); });
    connect(CmdClrLst, &QPushButton::clicked, this, [this] { CmdClrLst_Click(); });
}

// Redraws the option widgets from m_opts, both their values and their enabled state. It must
// follow a change of m_opts that should be visible, and it changes nothing in m_opts itself.
void frmStart::showOptions()
{
    // Signals of all child widgets are blocked until the function returns, so setting them here
    // cannot be taken for a change. A deque builds its blockers in place and does not move them as
    // it grows.
    std::deque<QSignalBlocker> blockers;
    for (QWidget* w : findChildren<QWidget*>())
        blockers.emplace_back(w);
    const PresentationOptions& o = m_opts;
    // The enabled flag is looked up by object name, so renaming a widget in buildForm without
    // changing the name used in the options would break the link.
    auto box = [&o](QAbstractButton* b, bool checked) {
        b->setChecked(checked);
        b->setEnabled(o.isEnabled(b->objectName()));
    };
    box(ChkSlide, o.slideShow);
    CmbSlide->setCurrentIndex(o.slidePattern);
    CmbSlide->setEnabled(o.isEnabled(QStringLiteral("CmbSlide")));
    box(ChkMusic, o.music);
    TxtMusic->setText(o.musicPath);
    CmdMusic->setEnabled(o.isEnabled(QStringLiteral("CmdMusic")));
    box(ChkSearch, o.search);
    box(ChkFull, o.fullScreen);
    box(chkShoppingby, o.ordering);
    SSFrame5->setEnabled(o.isEnabled(QStringLiteral("SSFrame5")));
    for (int i = 0; i < 2; ++i) {
        // A radio button is on when the stored number equals its index, so one of the pair at most
        // is checked. For miniCatalog the flag is compared with i == 1: true marks button 1, false
        // marks button 0.
        box(optShoppingtype[i], o.orderingType == i);
        box(optProductfullpg[i], o.detailSource == i);
        box(optViewnavigationtype[i], o.navigationType == i);
        box(OptAllUsrDf[i], o.miniCatalog == (i == 1));
    }
    tdbcShoppinglanguage->setCurrentIndex(o.languageRow);
    tdbcShoppinglanguage->setEnabled(o.isEnabled(QStringLiteral("tdbcShoppinglanguage")));
    box(chkProductfullpg, o.detailPage);
    box(ChkRightClick, o.rightClick);
    box(chkResponsesheet, o.responseSheet);
    box(chkAdditionalforms, o.additionalForms);
    box(chkVisittrackingservice, o.visitTracking);
    box(chkLanguagetranslationservice, o.translation);
    FraNavigationLinks->setEnabled(o.isEnabled(QStringLiteral("FraNavigationLinks")));
    for (int i = 0; i < 3; ++i)
        box(chkViewNavigation[i], o.navBox[i]);
    for (int i = 0; i < 4; ++i)
        box(specialLinkBoxes[i], o.specialLinks[i]);
    Frame2->setEnabled(o.isEnabled(QStringLiteral("Frame2")));
    for (int i = 0; i < 9; ++i)
        box(optAvailableopts[i], o.criterion == i);
    Calendar1->setEnabled(o.isEnabled(QStringLiteral("Calendar1")));
    // The trees share one area, and the criterion decides which is seen: 2 for categories, 3 for
    // collections. With the entire catalog selected both are hidden, while the date box stays
    // visible and is merely disabled.
    CatTree->setVisible(o.miniCatalog && o.criterion == 2);
    spCollectiontree->setVisible(o.miniCatalog && o.criterion == 3);
}

// ---------------------------------------------------------------------------
// Load

void frmStart::Form_Load()
{
    // Loads in stages, each guarded on its own: the form and project data, the stored options, the
    // limits of the kind. The closing showOptions runs even if one fails, so the widgets match
    // m_opts in the end.
    try {
        ApplyFormStyle(this);
        DialogKind = CurrentProjectType;
        ProjectListStale = false;
        setFormcaption();
        // Finish starts off. It is enabled at once for a new presentation whose kind lies between
        // EOffer and EAlbum, or for a stored one that already has items; other cases wait for
        // products or the last page.
        CmdOk2->setEnabled(false);
        if (NewProjectMode) {
            if (DialogKind >= ProjectKind::EOffer && DialogKind <= ProjectKind::EAlbum)
                CmdOk2->setEnabled(true);
        } else {
            // The stored presentation's key is taken from the global before ProjectHasItems and
            // loadProjectInfo use it. For a new presentation it is assigned from WriteProject's
            // result.
            DialogProjectId = CurrentProjectId;
            CmdOk2->setEnabled(ProjectHasItems(DialogProjectId));
        }
        FillLanguageList(tdbcShoppinglanguage, m_languages);
        // The codes come from column 1 of the language table, in table order, so a languageRow in
        // m_opts and a row of the combo box count the same languages.
        QStringList codes;
        for (int r = m_languages.LowerBound(1); r <= m_languages.UpperBound(1); ++r)
            codes << m_languages.Value(r, 1).toString();
        // This replaces the whole options value, enabled flags included. The setEnabled calls in
        // loadProjectInfo and below must therefore come after it, or they would be lost.
        m_opts = PresentationOptions::initial(codes);
        tdbcShoppinglanguage->setModelColumn(0);
        loadProjectInfo();
        showPage(0);
        CurrentPage = 0;
        // The candidate list starts empty; the products are filled in on first show by
        // fillImagearray.
        m_list.ClearImgLst();
        // For these three kinds the two trees behind criteria 2 and 3 are filled, and the
        // criterion frame begins disabled.
        if (DialogKind == ProjectKind::Catalog || DialogKind == ProjectKind::EKalto || DialogKind == ProjectKind::ECampaign) {
            FillCategoryTree(CatTree);
            Fill_Spcollection(spCollectiontree);
            m_opts.setEnabled(QStringLiteral("Frame2"), false);
        }
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
    // The options are loaded, then restricted by kind, even when the load met
    // a value it could not use.
    try {
        loadCatalogSts();
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
    try {
        Enable_Disable_opts();
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
    showOptions();
}

void frmStart::setFormcaption()
{
    const QString name = ProjectKindName(DialogKind);
    setWindowTitle(QStringLiteral("Create/Edit ") + name);
}

// Fills the details page from the proposed values of a new presentation or from the stored row of
// an existing one, and notes the source key for fillImagearray and WriteProject. When no stored
// row is found, the fields stay as they are.
void frmStart::loadProjectInfo()
{
    if (NewProjectMode) {
        // The name goes through a local copy because makeSafeFileName is given a variable of its
        // own, which leaves NewProjectName out of the call.
        QString proposed = NewProjectName;
        TxtPName->setText(makeSafeFileName(proposed, true));
        QString email = NewProjectEmail;
        // The address is looked for in three steps: the proposed one, then the one in Person, then
        // the fallback constant. An empty Person row counts like a missing one.
        if (email.isEmpty()) {
            const zk::Recordset rs = DbConnection.query(QStringLiteral("select Email from Person limit 1"));
            email = rs.isEmpty() ? QString() : rs.text(QStringLiteral("Email"));
            if (email.isEmpty())
                email = kFallbackEmail;
        }
        TxtEmail1->setText(email);
        DialogSourceId = NewProjectSourceId;
    } else {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select Name, Description, Emailid, Typeid from Project where IdProject = ?"), {DialogProjectId});
        if (!rs.isEmpty()) {
            DialogSourceId = rs.text(QStringLiteral("Typeid"));
            QString name = rs.text(QStringLiteral("Name"));
            TxtPName->setText(makeSafeFileName(name, true));
            zk::SetStoredText(TxtDes, rs.text(QStringLiteral("Description")));
            TxtEmail1->setText(rs.text(QStringLiteral("Emailid")));
            // An existing presentation cannot be renamed here; this also fits
            // validateProjectInput, which checks for a duplicate name on new presentations alone.
            TxtPName->setEnabled(false);
        }
    }
    // The range test relies on the numeric order of the kinds, with EOffer the lowest and EAlbum
    // the highest of the group. Outside it, criterion 1 is offered when Enquiry has at least one
    // row.
    if (DialogKind < ProjectKind::EOffer || DialogKind > ProjectKind::EAlbum) {
        const bool basket = !DbConnection.query(QStringLiteral("select 1 from Enquiry limit 1")).isEmpty();
        m_opts.setEnabled(indexed("optAvailableopts", 1), basket);
    }
}

// Builds the collection tree: one root from the 'HeadRoot' row, with up to three levels below it.
// If the first query fails or finds nothing, a blank root remains and no error is shown.
void frmStart::Fill_Spcollection(QTreeWidget* tree)
{
    tree->clear();
    auto* root = new zk::NameTreeItem(tree);
    root->setForeground(0, blue());
    zk::Recordset top;
    try {
        top = DbConnection.query(QStringLiteral("select IDCat, Category from tblCollection where ParentId = 'HeadRoot'"));
    } catch (const zk::AppError&) {
        return;
    }
    if (top.isEmpty())
        return;
    tree->setSortingEnabled(true);
    tree->sortByColumn(0, Qt::AscendingOrder);
    // The key joins name and id, so two collections with the same name still differ. The id alone
    // is kept under the tag role, which fillSpCollection also uses for its nodes.
    auto setNode = [](QTreeWidgetItem* node, const QString& id, const QString& name) {
        node->setText(0, name);
        node->setData(0, kCategoryTagRole, id);
        node->setData(0, kCategoryKeyRole, name + id);
        node->setForeground(0, blue());
        node->setIcon(0, QApplication::style()->standardIcon(QStyle::SP_DirClosedIcon));
        node->setExpanded(true);
    };
    setNode(root, top.text(QStringLiteral("IDCat")), top.text(QStringLiteral("Category")));
    std::function<void(QTreeWidgetItem*, const QString&, int)> add = [&](QTreeWidgetItem* parent, const QString& id, int level) {
        zk::Recordset rs;
        try {
            // A failed query at one node ends that branch quietly, and the rest of the tree is
            // still built.
            rs = DbConnection.query(QStringLiteral("select IDCat, Category from tblCollection where ParentId = ? "
                                                   "order by Category COLLATE LOCALIZED"),
                                    {id});
        } catch (const zk::AppError&) {
            return;
        }
        for (const QVariantList& row : rs.rows()) {
            auto* node = new zk::NameTreeItem(parent);
            setNode(node, row.value(0).toString(), row.value(1).toString());
            // The limit stops the descent: children of the root are added at level 1, theirs at 2
            // and 3, and nodes at level 3 get no children. It also ends the recursion should rows
            // in the table point at each other in a circle.
            if (level < 3)
                add(node, row.value(0).toString(), level + 1);
        }
    };
    // The children of the visible root are those whose ParentId is the literal 'Root', not the
    // root row's own IDCat.
    add(root, QStringLiteral("Root"), 1);
    root->setExpanded(true);
    tree->setCurrentItem(root);
}

void frmStart::loadCatalogSts()
{
    ProjectOptions::Load(m_opts, DialogKind, NewProjectMode, DialogProjectId);
}

void frmStart::Enable_Disable_opts()
{
    // Narrows what was loaded to what this kind allows, which is why Form_Load calls it after
    // loadCatalogSts.
    ProjectOptions::Restrict(m_opts, DialogKind);
}

bool frmStart::saveCatalogStgs()
{
    return ProjectOptions::Save(m_opts, DialogProjectId);
}

void frmStart::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The products are loaded once, on the first show. Later show events leave the list alone, so
    // what the user has added or removed is kept.
    if (!m_listLoaded) {
        m_listLoaded = true;
        fillImagearray();
    }
}

void frmStart::fillImagearray()
{
    try {
        // The list is filled from the kind, the presentation's key and its source key, all of
        // which Form_Load has set by the time the dialog is shown. The label is updated from the
        // resulting count.
        ProductCriteria::fillImagearray(m_list, DialogKind, DialogProjectId, DialogSourceId);
        Label6->setText(QStringLiteral("Total Images %1").arg(m_list.count()));
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
}

// ---------------------------------------------------------------------------
// Pages

int frmStart::shownPage() const
{
    return SSTab1->currentIndex();
}

// Switches the page and its buttons but not CurrentPage; callers change that themselves, and the
// two must agree because Next and Back decide by CurrentPage.
void frmStart::showPage(int page)
{
    SSTab1->setCurrentIndex(page);
    setButtonsForPage(page);
}

void frmStart::setButtonsForPage(int page)
{
    switch (page) {
    case 0:
        CmdBack->setEnabled(false);
        CmdNext->setEnabled(true);
        break;
    case 1:
        CmdBack->setEnabled(true);
        // Leaving the products page needs something to publish: candidates in the list, or items
        // already stored with an existing presentation. An empty list in a new presentation keeps
        // Next off.
        CmdNext->setEnabled(m_list.count() > 0 || (!NewProjectMode && ProjectHasItems(DialogProjectId)));
        break;
    case 2:
        CmdBack->setEnabled(true);
        CmdNext->setEnabled(true);
        break;
    default:
        CmdBack->setEnabled(true);
        CmdNext->setEnabled(false);
        // Reaching the last page enables Finish, and going back does not disable it again, since
        // the other cases leave that button untouched.
        CmdOk2->setEnabled(true);
        break;
    }
}

void frmStart::CmdNext_Click()
{
    try {
        // These kinds have no products page, so their path is 0, 2, 3. ECampaign skips navigation
        // and goes 0, 1, 3, and the remaining kinds visit all four pages. CmdBack_Click mirrors
        // the same steps and must be changed together with this method.
        const bool documents =
            DialogKind == ProjectKind::EOffer || DialogKind == ProjectKind::EOrder || DialogKind == ProjectKind::EAlbum;
        switch (CurrentPage) {
        case 0:
            // The details must be valid before page 0 can be left. The method has already shown
            // its message by the time it returns false.
            if (!validateProjectInput())
                return;
            if (DialogKind == ProjectKind::Catalog || DialogKind == ProjectKind::EAlbum ||
                DialogKind == ProjectKind::DiscountStore)
                fillSpCollection();
            if (documents) {
                showPage(2);
                CurrentPage += 2;
            } else {
                showPage(1);
                CurrentPage += 1;
            }
            break;
        case 1:
            // Leaving the products page works out the collections again, because the candidates
            // may have changed there since page 0.
            if (DialogKind == ProjectKind::Catalog || DialogKind == ProjectKind::EAlbum ||
                DialogKind == ProjectKind::DiscountStore || DialogKind == ProjectKind::Supplement)
                fillSpCollection();
            if (DialogKind == ProjectKind::ECampaign) {
                showPage(3);
                CurrentPage += 2;
            } else {
                showPage(2);
                CurrentPage += 1;
            }
            break;
        case 2:
            showPage(3);
            CurrentPage += 1;
            break;
        default:
            break;
        }
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
}

void frmStart::CmdBack_Click()
{
    try {
        const bool documents =
            DialogKind == ProjectKind::EOffer || DialogKind == ProjectKind::EOrder || DialogKind == ProjectKind::EAlbum;
        switch (CurrentPage) {
        case 1:
            showPage(0);
            CurrentPage -= 1;
            CmdNext->setFocus();
            break;
        case 2:
            if (documents) {
                showPage(0);
                CurrentPage -= 2;
            } else {
                showPage(1);
                CurrentPage -= 1;
            }
            break;
        case 3:
            // The step back mirrors Next: ECampaign returns from 3 to 1 because it never passed
            // page 2, the others return to 2.
            if (DialogKind == ProjectKind::ECampaign) {
                showPage(1);
                CurrentPage -= 2;
            } else {
                showPage(2);
                CurrentPage -= 1;
            }
            break;
        default:
            break;
        }
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
}

// Checks the details in order and stops at the first problem with a message: name present, name
// unused, address present, music file present. It also writes the cleaned name back to the field,
// so later reads see the cleaned text.
bool frmStart::validateProjectInput()
{
    try {
        QString name = TxtPName->text();
        if (!name.trimmed().isEmpty())
            TxtPName->setText(cleanCaptionText(name));
        // The field is tested again after cleaning, since a name made up of characters that the
        // cleaning removes would end up empty.
        if (TxtPName->text().trimmed().isEmpty()) {
            critical(QStringLiteral("Please fill the unique catalog tile"));
            TxtPName->setFocus();
            return false;
        }
        // The name becomes the output folder's name, whose check ignores case
        // in every script: the same folding here, not the A-Z of NOCASE.
        if (NewProjectMode &&
            !DbConnection
                 .query(QStringLiteral("select 1 from Project where foldcase(Name) = foldcase(?) limit 1"), {TxtPName->text()})
                 .isEmpty()) {
            critical(QStringLiteral("Please fill the unique catalog tile"));
            TxtPName->setFocus();
            return false;
        }
        if (TxtEmail1->text().trimmed().isEmpty()) {
            critical(QStringLiteral("Please fill the email Id"));
            TxtEmail1->setFocus();
            return false;
        }
        // Music can be switched on without a file on the options page, so this matters mainly when
        // Finish runs the check again for a new presentation.
        if (m_opts.music && TxtMusic->text().isEmpty()) {
            critical(QStringLiteral("Please provide the music file"));
            return false;
        }
        return true;
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
        return false;
    }
}

bool frmStart::EmailFormAccepted(const QString& address)
{
    if (address.trimmed().isEmpty())
        return true;
    // Adding 1 makes the position 1-based, so a missing @ gives 0 and is refused by the at < 3
    // test below. An @ as the last character gives a position equal to the length.
    const qsizetype at = address.indexOf(QLatin1Char('@')) + 1;   // 1-based, 0 when none
    if (at == address.size())
        return false;
    if (at < 3)
        return false;
    const qsizetype dot = address.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    // The first dot must not end the address: "ab@c." has its dot at index 4, which is also the
    // last index, and is refused.
    if (dot == address.size() - 1)
        return false;
    return true;
}

void frmStart::TxtEmail1_LostFocus()
{
    // The message box takes the focus and runs its own event loop, in which another check could
    // arrive. The flag makes such a nested call return at once instead of opening a second
    // message.
    if (m_emailChecking || EmailFormAccepted(TxtEmail1->text()))
        return;
    m_emailChecking = true;
    critical(QStringLiteral("Fill  valid email address"));
    TxtEmail1->setFocus();
    m_emailChecking = false;
}

bool frmStart::eventFilter(QObject* watched, QEvent* event)
{
    // The check waits for the event loop, because a modal message inside focus handling would
    // disturb the focus change still in progress. A hidden dialog is not checked, and a pending
    // call is dropped if the dialog is destroyed first. The event itself is passed on.
    if (watched == TxtEmail1 && event->type() == QEvent::FocusOut && isVisible())
        QTimer::singleShot(0, this, [this] { TxtEmail1_LostFocus(); });
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Products page

void frmStart::CmdAddSel_Click()
{
    try {
        const zk::WaitCursor wait;
        // Without the mini catalog the whole collection is added and the criterion is ignored.
        // Otherwise the criterion picks the tree, 3 for collections and the category tree for the
        // rest, and ChkImgOpts gets the date and node together.
        if (!m_opts.miniCatalog) {
            ProductCriteria::AddEntireCatalog(m_list);
        } else {
            QTreeWidget* tree = m_opts.criterion == 3 ? spCollectiontree : CatTree;
            QTreeWidgetItem* node = tree->currentItem();
            // The last argument is true when no node is current or the root is, meaning that no
            // particular category or collection was chosen.
            ProductCriteria::ChkImgOpts(m_list, m_opts.criterion, Calendar1->date(), CategoryNodeTag(node),
                                        node == nullptr || node == tree->topLevelItem(0));
        }
        Label6->setText(QStringLiteral("Total Images %1").arg(m_list.count()));
        if (m_list.count() > 0) {
            // With products in the list Next becomes available. Finish is enabled here for a
            // stored presentation; a new one gets it on reaching the last page, unless its kind
            // enabled it at load.
            if (!NewProjectMode)
                CmdOk2->setEnabled(true);
            CmdNext->setEnabled(true);
        }
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
}

void frmStart::CmdRmSel_Click()
{
    try {
        const zk::WaitCursor wait;
        // The keys are collected before anything is removed, because removal shifts the rows that
        // the selection refers to. Column 3 holds the key, and TableRow translates from the view's
        // row number.
        QSet<QString> ids;
        for (const QModelIndex& index : ImgList->selectionModel()->selectedRows()) {
            const int row = m_list.CandidateArray().TableRow(index.row());
            ids.insert(m_list.CandidateArray().Value(row, 3).toString());
        }
        // The current row is remembered before the removal so that the cursor can return to it; -1
        // stands for no current row.
        const int current = ImgList->currentIndex().isValid() ? ImgList->currentIndex().row() : -1;
        if (!ids.isEmpty())
            m_list.Remove(ids);
        if (m_list.count() > 0) {
            // The old position is kept if it still exists, otherwise the first row is used. With
            // five rows, the cursor on row 4 and two removed, three remain and the cursor goes to
            // row 0.
            const int row = current >= 0 && current < m_list.count() ? current : 0;
            ImgList->setCurrentIndex(m_list.CandidateArray().index(row, 0));
            ImgList->setFocus();
            Label6->setText(QStringLiteral("Total Image %1").arg(m_list.count()));
        } else {
            // An emptied list takes Next and Finish away from a new presentation. A stored one
            // keeps Finish as long as it has items in the database.
            if (NewProjectMode) {
                CmdNext->setEnabled(false);
                CmdOk2->setEnabled(false);
            } else if (!ProjectHasItems(DialogProjectId)) {
                CmdOk2->setEnabled(false);
            }
            Label6->setText(QStringLiteral("Total Image 0"));
            m_list.ClearImgLst();
        }
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
}

void frmStart::CmdClrLst_Click()
{
    try {
        // This clears the candidates in memory; a stored presentation's items are not touched,
        // which is why ProjectHasItems is asked before Finish is disabled.
        m_list.ClearImgLst();
        Label6->setText(QStringLiteral("Total Image 0"));
        if (NewProjectMode) {
            CmdNext->setEnabled(false);
            CmdOk2->setEnabled(false);
        } else if (!ProjectHasItems(DialogProjectId)) {
            CmdOk2->setEnabled(false);
        }
        CmdNext->setEnabled(false);
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
}

// Finds the collections that the candidates belong to and rebuilds the collection tree from them.
// Without any collection ids it returns early and leaves the earlier result in place.
void frmStart::fillSpCollection()
{
    // The :: prefix selects the free functions; inside this class the bare names mean its own
    // members.
    const QStringList ids = ::CandidateCollectionIds(m_list.ids());
    if (ids.isEmpty())
        return;
    CandidateCollectionIds = ids;
    const zk::WaitCursor wait;
    m_collections = ::fillSpCollection(CandidateCollectionIds);
    collectionTreeView->clear();
    QList<QTreeWidgetItem*> parents;
    for (const AdmittedCollection& c : m_collections) {
        // The list holds the chain of open ancestors, so collections must arrive parent first with
        // level at least 1. Level 1 cuts it to nothing and makes a top node; level 3 keeps two
        // entries, and the last of them is the parent. A level that jumped by two would leave a
        // null parent.
        parents.resize(c.level - 1);
        auto* node = parents.isEmpty() ? new QTreeWidgetItem(collectionTreeView) : new QTreeWidgetItem(parents.last());
        node->setText(0, c.name);
        node->setData(0, kCategoryTagRole, c.id);
        node->setCheckState(0, Qt::Checked);
        node->setExpanded(true);
        parents.append(node);
    }
    // With no collection to show, the second navigation box is cleared and disabled, and the
    // widgets are redrawn because no click has triggered that.
    if (m_collections.isEmpty()) {
        m_opts.setNavBox(1, false);
        m_opts.setEnabled(indexed("chkViewNavigation", 1), false);
        showOptions();
    }
}

// ---------------------------------------------------------------------------
// Options page

void frmStart::CmdMusic_Click()
{
    try {
        // The filter string pairs a description with its patterns, separated by a bar.
        const QString path = OpenFileDialog(
            QStringLiteral("Open"),
            QStringLiteral("Music files (*.mp3;*.wav;*.mid;*.ram;*.ra;*.aif;*.aifc;*.au;*.snd)|"
                           "*.MP3;*.wav;*.mid;*.ram;*.ra;*.aif;*.aifc;*.au;*.snd"),
            QString());
        // A blank path means that no file was chosen, so the earlier one is kept. A new path goes
        // to m_opts as well as to the field, because showOptions rewrites the field from m_opts.
        if (!path.trimmed().isEmpty()) {
            m_opts.musicPath = path;
            TxtMusic->setText(path);
        }
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
    }
}

// ---------------------------------------------------------------------------
// Finish

QWidget* frmStart::ownerForPublishing() const
{
    // The dialog is hidden by the time publishing starts, so the main window becomes the owner, or
    // this dialog's own parent when the main form is not loaded.
    return MainFormLoaded() ? Frame()->Window() : parentWidget();
}

void frmStart::CmdOk2_Click()
{
    // Saves through one FinishRequest and then, for a new presentation, leads into the wizard or
    // publishing. The dialog stays open when the check or the save fails, and the other paths end
    // in accept().
    QString name = TxtPName->text();
    name = cleanCaptionText(name);
    // The full check runs for a new presentation, because Finish may be pressed without page 0
    // having been left through Next. The name used below was read and cleaned beforehand.
    if (NewProjectMode && !validateProjectInput())
        return;
    FinishRequest request;
    request.kind = DialogKind;
    request.newProject = NewProjectMode;
    request.projectId = DialogProjectId;
    request.sourceId = DialogSourceId;
    request.name = name;
    request.description = zk::StoredText(TxtDes);
    request.email = TxtEmail1->text();
    request.candidateIds = m_list.ids();
    request.options = m_opts;
    // The collections come from the last fillSpCollection call, so kinds that do not call it send
    // an empty list.
    for (const AdmittedCollection& c : m_collections)
        request.collectionIds << c.id;
    try {
        const zk::WaitCursor wait;
        // WriteProject returns the key of the written presentation, which the wizard and
        // publishing steps below use. If it throws, the assignment does not take place.
        DialogProjectId = WriteProject(request);
    } catch (const zk::AppError& e) {
        zk::MsgBox(QStringLiteral("The presentation could not be saved; nothing was written.\n%1").arg(e.description()),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
        // A failed new presentation has no key, so the member is emptied and another press of
        // Finish starts afresh.
        if (request.newProject)
            DialogProjectId.clear();
        return;
    } catch (...) {
        ReportError(QStringLiteral("frmStart"), false);
        return;
    }
    // The flag is read from the request, which captured the mode before the write. An edited
    // presentation is done at this point and gets no further questions.
    if (!request.newProject) {
        accept();
        return;
    }
    if (zk::MsgBox(QStringLiteral("Do you want to run design setting Wizard ?"), zk::MsgButtons::YesNo,
                   zk::MsgIcon::Question) == zk::MsgResult::Yes) {
        hide();
        // The wizard is called without arguments, so the new key is passed through the global,
        // which must be set before the call.
        CurrentProjectId = DialogProjectId;
        if (External().FrmWizard)
            External().FrmWizard();
        else
            zk::MsgBox(QStringLiteral("The design setting Wizard is not available in this build."), zk::MsgButtons::OK,
                       zk::MsgIcon::Exclamation);
        accept();
        return;
    }
    if (zk::MsgBox(QStringLiteral("You want to create catalog now"), zk::MsgButtons::YesNo, zk::MsgIcon::Information) !=
        zk::MsgResult::Yes) {
        accept();
        return;
    }
    hide();
    const zk::MsgResult where =
        zk::MsgBox(QStringLiteral("Click Yes to create multimedia catalog or Click No to create web catalog "),
                   zk::MsgButtons::YesNoCancel, zk::MsgIcon::Information);
    if (where == zk::MsgResult::Cancel) {
        accept();
        return;
    }
    // Yes means a multimedia catalog and No a web catalog; Cancel has already left above. The mode
    // is a global and is set before publishProject is called.
    CdBuildMode = where == zk::MsgResult::Yes;
    try {
        publishProject(ownerForPublishing(), DialogProjectId, name, DialogKind);
    } catch (...) {
        // The presentation is already saved at this point, so a publishing error is reported and
        // the dialog still closes as accepted.
        ReportError(QStringLiteral("frmStart"), false);
    }
    accept();
}

// Opens the dialog modally over the main window, or without an owner when that is not loaded. The
// constructor reads the shared state, so kind, mode and presentation must be set before this call;
// the result of exec is not passed on.
void ShowProjectDialog()
{
    frmStart dialog(MainFormLoaded() ? Frame()->Window() : nullptr);
    dialog.exec();
}
