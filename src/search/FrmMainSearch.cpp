/*
 * Builds the search window and carries out its commands. A quick search becomes a statement that
 * fills the thumbnail pane; clicking a thumbnail makes its product the shared CurrentProductId and
 * shows its detail page, and the tool buttons then act on that product or on the selection. Work
 * outside the window goes through the SearchServices hooks, which are tested before they are
 * called because they may be unset. BuildLayout has to run before anything else touches the pane,
 * the detail page or the basket.
 */
#include "search/FrmMainSearch.h"

#include "core/BasketPanel.h"
#include "core/DataHelpers.h"
#include "outsidepage/OutsidePage.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "core/WindowParts.h"
#include "imaging/cGDIP.h"
#include "platform/Cursor.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"
#include "search/FrmFullSizedView.h"
#include "search/FrmItemDetail.h"
#include "search/PictureWindows.h"
#include "search/SearchDialogs.h"
#include "search/SearchHooks.h"
#include "search/SearchQueries.h"

#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// A QPointer turns null by itself when the window is destroyed, so after a close SearchWindow
// gives nullptr and MakeSearchWindow builds a fresh window.
QPointer<frmMainSearch> g_search;

}  // namespace

frmMainSearch* SearchWindow()
{
    return g_search.data();
}

QWidget* MakeSearchWindow()
{
    if (!g_search)
        g_search = new frmMainSearch;
    return g_search.data();
}

frmMainSearch::frmMainSearch(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmMainSearch"));
    setWindowTitle(QStringLiteral("Search"));
    // Closing destroys the window instead of hiding it; g_search relies on this to become null.
    setAttribute(Qt::WA_DeleteOnClose);
    // Made before BuildLayout, which hands this array to the basket panel.
    XrrLst1 = new zk::XArray(this);
    BuildLayout();
    // Load
    try {
        // The steps below use the controls made by BuildLayout: SetDetailBlank needs WebBrowser
        // and RefreshList needs m_basket.
        zk::WaitCursor wait;
        ApplyFormStyle(this);
        CurrentProductId.clear();
        SetDetailBlank();
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("frmMainSearch"), false);
    }
}

frmMainSearch::~frmMainSearch()
{
    // Pane is a child widget and is destroyed only after this body, by the QWidget base, so it is
    // still valid here. Its pointer is cleared first so that it cannot reach the deleted Xgdip.
    Pane->Gdip = nullptr;
    // Xgdip is created without a parent, so nothing else deletes it.
    delete Xgdip;
}

void frmMainSearch::BuildLayout()
{
    // Makes one tool button and records it under its index, which is also the case that
    // SSCmdToolB_Click runs. The click handler captures the index by value because it outlives
    // this call.
    auto button = [this](QWidget* parent, int index, const QString& caption, const QString& tip) {
        m_toolB[index] = ArrayButton(parent, QStringLiteral("SSCmdToolB"), index, caption, tip,
                                     [this, index] { SSCmdToolB_Click(index); });
        // Enable_Diable works on m_controls only, so a control left out of this list is not
        // switched with the others.
        m_controls << m_toolB[index];
        return m_toolB[index];
    };
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    // Left: quick search and the build buttons.
    auto* left = new QVBoxLayout;
    left->addWidget(HeadingLabel(this, QStringLiteral("Label2"), QStringLiteral("Quick Search")));
    TxtSercgTxt = new QLineEdit(this);
    TxtSercgTxt->setObjectName(QStringLiteral("TxtSercgTxt"));
    m_controls << TxtSercgTxt;
    left->addWidget(TxtSercgTxt);
    static const char* const options[] = {"Name / Title", "Code / SKU", "Category", "Keyword"};
    // The position of an option is the number CmdGo_Click passes to FunAfterFromSql, so the
    // captions cannot be reordered on their own.
    for (int i = 0; i < 4; ++i) {
        m_opt[i] = new QRadioButton(QString::fromLatin1(options[i]), this);
        m_opt[i]->setObjectName(QStringLiteral("OptSearch(%1)").arg(i));
        m_controls << m_opt[i];
        left->addWidget(m_opt[i]);
    }
    m_opt[0]->setChecked(true);
    CmdGo = new QPushButton(QStringLiteral("       Start Quick Search"), this);
    CmdGo->setObjectName(QStringLiteral("CmdGo"));
    CmdGo->setToolTip(QStringLiteral("click to start quick search"));
    m_controls << CmdGo;
    connect(CmdGo, &QPushButton::clicked, this, [this] { CmdGo_Click(); });
    // Enter in the text box runs the same search as the button.
    connect(TxtSercgTxt, &QLineEdit::returnPressed, this, [this] { CmdGo_Click(); });
    left->addWidget(CmdGo);
    left->addWidget(button(this, 0, QStringLiteral("Multiple Search"), QStringLiteral("click for search on catalog contents")));
    left->addWidget(button(this, 1, QStringLiteral("Advance Search"), QStringLiteral("click to advanced search")));
    auto* frame = new QGroupBox(QStringLiteral("Build New Presentation"), this);
    frame->setObjectName(QStringLiteral("SSFrame1"));
    auto* fl = new QVBoxLayout(frame);
    fl->addWidget(button(frame, 12, QStringLiteral("eKalto Album"), QStringLiteral("click to build new eKalto Album")));
    fl->addWidget(button(frame, 11, QStringLiteral("Customer Offer"), QStringLiteral("click to make new quotation / offer for customer")));
    fl->addWidget(button(frame, 5, QStringLiteral("        eKalto Presentation"), QStringLiteral("click for new eKalto presentation")));
    fl->addWidget(button(frame, 2, QStringLiteral("Printed Catalog"), QStringLiteral("click to print new catalog")));
    fl->addWidget(button(frame, 13, QStringLiteral("eCampaign"), QStringLiteral("click to build new eCampaign")));
    left->addWidget(frame);
    left->addStretch(1);
    // The column numbers are stretch factors, not pixels: 2415, 6855 and 2400 add up to 11670, so
    // the columns get about 21, 59 and 21 percent of the width, as far as their minimum sizes
    // allow.
    outer->addLayout(left, 2415);

    // Middle: the thumbnail pane with the product buttons.
    Pane = new ThumbPane(this);
    Pane->setObjectName(QStringLiteral("SSPanel2"));
    Pane->AddButton(button(Pane, 3, QStringLiteral("Edit"), QString()));
    Pane->AddButton(button(Pane, 8, QStringLiteral("View Info"), QStringLiteral("View Detail")));
    Pane->AddButton(button(Pane, 9, QStringLiteral("Preview"), QStringLiteral("click to view product in full size")));
    Pane->AddButton(button(Pane, 10, QStringLiteral("Select All"), QStringLiteral("Sellect All")));
    Pane->AddButton(button(Pane, 4, QStringLiteral("Delete"), QString()));
    Pane->PanelSProgress->setToolTip(QStringLiteral("Press ESC to stop the filling process"));
    LstView = Pane->LstView;
    m_controls << LstView << Pane->PanelSProgress << Pane->sldNavigate << Pane->cmdNavigation(0) << Pane->cmdNavigation(1);
    // The pane calls back into the window through these function members, so they have to be set
    // before the first search fills it.
    Pane->EnableWindow = [this](bool on) { Enable_Diable(on); };
    // When the pane is cleared, the current product goes too, so that Edit and View Info do not
    // act on a product that is no longer shown.
    Pane->Cleared = [this] {
        CurrentProductId.clear();
        SetDetailBlank();
    };
    Pane->ItemClick = [this](QListWidgetItem* item) { LstView_ItemClick(item); };
    // The list's own click signal and the pane's ItemClick callback share one handler, so both
    // ways of choosing a thumbnail set the product and its page alike.
    connect(LstView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LstView_ItemClick(item); });
    connect(LstView, &QListWidget::itemDoubleClicked, this, [this] { LstView_DblClick(); });
    connect(LstView, &ThumbListView::rightButtonPressed, this, [] {
        if (SearchServices().PopupMenu)
            SearchServices().PopupMenu();
    });
    outer->addWidget(Pane, 6855);

    // Right: the detail page and the basket.
    auto* right = new QVBoxLayout;
    right->addWidget(HeadingLabel(this, QStringLiteral("Label5"), QStringLiteral(" Content")));
    WebBrowser = DetailPageView(this);
    m_controls << WebBrowser;
    right->addWidget(WebBrowser, 2400);
    BasketPanel::Setup basket;
    basket.heading = HeadingLabel(this, QStringLiteral("Label4"), QStringLiteral(" &Selection Basket"));
    right->addWidget(basket.heading);
    basket.addOne = [](const QString& id) {
        if (SearchServices().AddToBasket)
            SearchServices().AddToBasket(id);
    };
    // The basket panel knows nothing of the thumbnail pane; it asks for the selection, the whole
    // result and the current page through these callbacks each time it needs them.
    basket.selectedIds = [this] { return Pane->SelectedTags(); };
    basket.nothingSelected = QStringLiteral("Select atleast one item from thumbnail pane to add to selection basket");
    // The products of the result on show (every page), each once, as a single add stores them.
    basket.addAll = [this] { m_basket->Add(ResultIds()); };
    basket.pageIds = [this] { return Pane->Pages.PageIds(Pane->Pages.CurrentPage); };
    basket.showPicture = [](const QString& id) { ShowPicturePopUp(id); };
    // The addAll callback reads m_basket through this when it runs, not when it is made, so it
    // must not be called before this assignment is done. The setup is moved from and is not used
    // afterwards.
    m_basket = new BasketPanel(this, XrrLst1, std::move(basket));
    LstEnquiry = m_basket->List();
    right->addWidget(LstEnquiry, 2700);
    m_controls << m_basket->Controls();
    right->addWidget(m_basket->Tools());
    outer->addLayout(right, 2400);

    // The memo pop-ups (they show the text only).
    static const char* const noteFields[] = {"Remember", "CheckList", "RevNotes", "Memo"};
    // The colours pair with noteFields by index, as do the notes themselves: note 1 shows
    // CheckList on (255, 255, 225).
    const QColor colours[] = {QColor(192, 255, 255), QColor(255, 255, 225), QColor(255, 192, 192), QColor(192, 255, 192)};
    for (int i = 0; i < 4; ++i) {
        auto* note = new QTextEdit(this);
        note->setObjectName(QStringLiteral("PopUpNote(%1)").arg(i));
        // The property holds the column name that ShowMemoFields later reads from the product's
        // row.
        note->setProperty("tag", QString::fromLatin1(noteFields[i]));
        // As tool windows the notes float outside the layout, yet they still belong to this window
        // and are deleted with it.
        note->setWindowFlags(Qt::Tool);
        note->setReadOnly(true);
        QPalette pal = note->palette();
        pal.setColor(QPalette::Base, colours[i]);
        note->setPalette(pal);
        note->hide();
        m_notes[i] = note;
    }
}

void frmMainSearch::Form_Activate()
{
    try {
        // Each activation starts with a new Xgdip. Deleting the old one also ends its signal
        // connection, so the handler is never connected twice, and the pane must then be given the
        // new pointer.
        delete Xgdip;
        Xgdip = new cGDIP;
        connect(Xgdip, &cGDIP::ErrorEvent, this, &frmMainSearch::Xgdip_Error);
        Pane->Gdip = Xgdip;
        if (SearchServices().SetBackEnabled)
            SearchServices().SetBackEnabled(true);
        SetModeCaption(QStringLiteral("Search"));
        if (SearchServices().SetMenuProfile)
            SearchServices().SetMenuProfile(objectName());
        // Coming back to the window resets the search option to Name / Title, whatever was chosen
        // before.
        m_opt[0]->setChecked(true);
    } catch (...) {
        ReportError(QStringLiteral("frmMainSearch"), false);
    }
}

void frmMainSearch::keyPressEvent(QKeyEvent* event)
{
    // Escape stops a running fill, as the tip on the progress panel says. It is accepted here so
    // that it does not travel on to the parent widget; other keys get the default handling.
    if (event->key() == Qt::Key_Escape) {
        Pane->KeyEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// Searching

void frmMainSearch::Fill_Thumbs(const QString& sql, const zk::Params& params)
{
    // An exception is reported here and goes no further, so callers such as CmdGo_Click cannot
    // tell from this call whether the fill worked.
    try {
        Pane->FillFromQuery(sql, params);
    } catch (...) {
        ReportError(QStringLiteral("Fill_Thumbs"), false);
    }
}

void frmMainSearch::Fill_Thumbs(const QStringList& ids)
{
    try {
        Pane->FillFromIds(ids);
    } catch (...) {
        ReportError(QStringLiteral("Fill_Thumbs"), false);
    }
}

QStringList frmMainSearch::ResultIds() const
{
    // Entry 0 of ThumbIds is not a product, so the loop starts at 1: a list of size 4 gives three
    // ids, and size 0 or 1 gives an empty result.
    QStringList ids;
    for (int i = 1; i < Pane->Pages.ThumbIds.size(); ++i)
        ids << Pane->Pages.ThumbIds[i].IDPict;
    return ids;
}

void frmMainSearch::CmdGo_Click()
{
    // Stays 0, the Name / Title search, if no option is checked.
    int option = 0;
    for (int i = 0; i < 4; ++i)
        if (m_opt[i]->isChecked())
            option = i;
    // FunAfterFromSql works on this copy and may change it. The box is rewritten only when the
    // text differs, so that an unchanged search leaves the cursor where it is.
    QString text = TxtSercgTxt->text();
    const SearchStatement s = FunAfterFromSql(option, text);
    if (text != TxtSercgTxt->text())
        TxtSercgTxt->setText(text);
    Fill_Thumbs(s.sql, s.params);
}

// ---------------------------------------------------------------------------
// The thumbnails

void frmMainSearch::SetDetailBlank()
{
    // Blanks the page and forgets its product together, so that RefreshInfoPane does not bring the
    // page back. CurrentProductId is left alone; callers that need it empty clear it themselves.
    WebBrowser->clear();
    m_infoId.clear();
}

void frmMainSearch::FunFillImfo(const QString& Itemid)
{
    const SearchHooks& h = SearchServices();
    // Both hooks are needed, one to write the page and one to say where it is. Without them the
    // pane keeps what it showed.
    if (!h.WriteProductDetailPage || !h.ProductDetailPagePath)
        return;
    // The page has to be written before its path is checked and loaded.
    h.WriteProductDetailPage(Itemid);
    const QString path = h.ProductDetailPagePath();
    if (!QFileInfo(path).isFile())
        return;
    WebBrowser->showFile(path);
    // Set only once the page is on show, so that m_infoId names the displayed product even after
    // an early return.
    m_infoId = Itemid;
}

void frmMainSearch::RefreshInfoPane()
{
    try {
        // A product deleted in the meantime is not written again; its last page stays on show.
        if (!m_infoId.isEmpty() && ProductExists(m_infoId))
            FunFillImfo(m_infoId);
    } catch (...) {
        ReportError(QStringLiteral("RefreshInfoPane"), false);
    }
}

void frmMainSearch::LstView_ItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    try {
        const QString tag = item->data(ThumbPane::TagRole).toString();
        // The product may have been deleted since the pane was filled, so the database is asked
        // before it becomes the current one.
        if (ProductExists(tag)) {
            CurrentProductId = tag;
            FunFillImfo(tag);
            return;
        }
        zk::MsgBox(QStringLiteral("Selected product(s)no longer exist in the selected section or program."),
                   zk::MsgButtons::OK, zk::MsgIcon::Information);
        // The row is taken before the item is deleted, as it decides which neighbour comes next.
        // takeItem hands over ownership, hence the delete.
        const int row = LstView->row(item);
        delete LstView->takeItem(row);
        if (LstView->count() > 0) {
            // The item that moved up into the row is chosen, or the last one if the end was
            // removed: with 5 thumbnails and row 4 gone, qMin(4, 3) picks row 3.
            QListWidgetItem* next = LstView->item(qMin(row, LstView->count() - 1));
            LstView->clearSelection();
            LstView->setCurrentItem(next);
            next->setSelected(true);
            // The neighbour may be missing too, so it goes through the same check. Each round
            // removes one item, so the recursion ends at an existing product or an empty list.
            LstView_ItemClick(next);
            return;
        }
        SetDetailBlank();
    } catch (...) {
        ReportError(QStringLiteral("LstView_ItemClick"), false);
    }
}

void frmMainSearch::LstView_DblClick()
{
    try {
        ShowProductPicture();
    } catch (...) {
        ReportError(QStringLiteral("LstView_DblClick"), false);
    }
}

void frmMainSearch::Enable_Diable(bool blnEnabled)
{
    // The pane calls this through its EnableWindow callback. The main window's menus are switched
    // along with the controls.
    if (SearchServices().SetTopMenusEnabled)
        SearchServices().SetTopMenusEnabled(blnEnabled);
    // Names are given in lower case and without an index, so one entry stands for a whole control
    // array.
    static const QStringList keep = {QStringLiteral("sldnavigate"), QStringLiteral("webbrowser"),
                                     QStringLiteral("popupnote"), QStringLiteral("cmdnavigation")};
    EnableControls(m_controls, keep, blnEnabled);
}

void frmMainSearch::Xgdip_Error(int, const QString&, const QString&)
{
}

// ---------------------------------------------------------------------------
// Tool buttons

void frmMainSearch::SSCmdToolB_Click(int index)
{
    try {
        const SearchHooks& h = SearchServices();
        switch (index) {
        case 0: {
            // The dialog runs modally, so the refresh after the switch sees what it changed.
            FrmMSearch dialog(this);
            dialog.exec();
            break;
        }
        case 1: {
            FrmASearch dialog(this);
            dialog.exec();
            break;
        }
        case 2:
            if (h.ShowPrintedCatalog)
                h.ShowPrintedCatalog();
            break;
        case 3: EditItemDetail(); break;
        case 4: DeleteSelected(); break;
        case 5: NewPresentation(1); break;
        // BuildLayout makes no buttons 6 and 7; these cases serve callers that pass the index
        // directly.
        case 6: Pane->cmdNavigation_Click(0); break;
        case 7: Pane->cmdNavigation_Click(1); break;
        case 8:
            if (!CurrentProductId.isEmpty()) {
                DialogProductId = CurrentProductId;
                ShowItemDetail(CurrentProductId, this);
            }
            break;
        case 9: FunFullSizeView(); break;
        case 10: LstView->selectAll(); break;
        case 11:
            if (h.NewOfferFromBasket)
                h.NewOfferFromBasket();
            break;
        case 12:
            if (h.NewAlbumFromBasket)
                h.NewAlbumFromBasket();
            break;
        case 13: NewPresentation(7); break;
        default: break;
        }
        // Any of the actions may have changed the basket or the product, so both are shown again.
        // The existence check covers a current product that was just deleted.
        RefreshList();
        if (!CurrentProductId.isEmpty() && ProductExists(CurrentProductId))
            FunFillImfo(CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("SSCmdToolB_Click"), false);
    }
}

void frmMainSearch::NewPresentation(int kind)
{
    // The preparation has to come before frmStart opens the presentation.
    PrepareNewPresentation(kind);
    if (SearchServices().frmStart)
        SearchServices().frmStart();
}

void frmMainSearch::DeleteSelected()
{
    // Does nothing, without a message, when nothing is selected or outside admin mode.
    if (ReturnSelCount() == 0 || !AdminMode)
        return;
    if (zk::MsgBox(QStringLiteral("Are you sure to delete selected product(s)? Once deleted, product(s) will be "
                                  "automatically removed from all related presentations ad will not be available "
                                  "for future reference. Click Yes to delete selected products and Click No to "
                                  "skip deletion."),
                   zk::MsgButtons::YesNo, zk::MsgIcon::None) != zk::MsgResult::Yes)
        return;
    int i = 0;
    // The index moves on only past items that stay, because removing one shifts the rest up. With
    // A, B and C and the first two selected, A and B are both removed at index 0, then C is
    // skipped.
    while (i < LstView->count()) {
        QListWidgetItem* item = LstView->item(i);
        if (!item->isSelected()) {
            ++i;
            continue;
        }
        const QString key = item->data(ThumbPane::TagRole).toString();
        // A product already missing from the database counts as gone and just loses its thumbnail.
        // Without a delete hook nothing is deleted and the thumbnail stays.
        bool gone = true;
        if (ProductExists(key))
            gone = SearchServices().DeleteProducts ? SearchServices().DeleteProducts(key) : false;
        if (gone)
            delete LstView->takeItem(i);
        else
            ++i;   // a product that could not be deleted keeps its thumbnail
    }
    // The items were taken straight from the list, so the pane has to bring its page into line
    // afterwards.
    Pane->SyncPageWithList();
    if (SearchServices().PurgeEmptyDocuments)
        SearchServices().PurgeEmptyDocuments();
    if (LstView->count() == 0) {
        SetDetailBlank();
        // With no thumbnails left, the quick search runs again with the text and option now set,
        // which need not be the search that filled the pane.
        CmdGo_Click();
    } else {
        QListWidgetItem* first = LstView->item(0);
        LstView->clearSelection();
        LstView->setCurrentItem(first);
        first->setSelected(true);
        // Selecting in code does not raise itemClicked, so the handler is called directly to set
        // the product and its page.
        LstView_ItemClick(first);
    }
}

void frmMainSearch::EditItemDetail()
{
    if (CurrentProductId.isEmpty() || ReturnSelCount() == 0)
        return;
    // Set first because the edit hook takes no argument. Outside admin mode the same button opens
    // the view-only sheet.
    DialogProductId = CurrentProductId;
    if (AdminMode) {
        if (SearchServices().frmNewItem_Edit)
            SearchServices().frmNewItem_Edit();
    } else {
        ShowItemDetail(CurrentProductId, this);
    }
}

void frmMainSearch::FunFullSizeView()
{
    try {
        if (LstView->count() == 0)
            return;
        OpenFullSizedView(FullSizeSource::EntireCatalog, QString(), CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("FunFullSizeView"), false);
    }
}

// ---------------------------------------------------------------------------
// Memo pop-ups

void frmMainSearch::ShowMemoFields(int index, const QString& caption)
{
    try {
        // The index is checked before it is used on m_notes, which has four entries.
        if (CurrentProductId.isEmpty() || !AdminMode || index < 0 || index > 3)
            return;
        // Only one note is visible at a time; -1 means none has been opened yet.
        if (m_lastNote >= 0)
            m_notes[m_lastNote]->hide();
        m_lastNote = index;
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("select * from tblPictures where IDPict = ?"), {CurrentProductId});
        QTextEdit* note = m_notes[index];
        // A tool window is placed in screen coordinates, hence mapToGlobal. Integer division gives
        // an offset of 150 by 150 and a size of 400 by 366 pixels.
        note->setGeometry(QRect(mapToGlobal(QPoint(2250 / 15, 2250 / 15)), QSize(6000 / 15, 5500 / 15)));
        note->setWindowTitle(caption);
        // A product without a row gives an empty note rather than the text of the one before.
        note->setPlainText(rs.isEmpty() ? QString() : rs.text(note->property("tag").toString()));
        note->show();
    } catch (...) {
        ReportError(QStringLiteral("ShowMemoFields"), false);
    }
}
