#include "search/FrmMainSearch.h"

#include "core/BasketRows.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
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
#include <QHeaderView>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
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

QPointer<frmMainSearch> g_search;

QLabel* Header(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignCenter);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, FormStyle::ToQColor(FormStyle::HeaderBlue));
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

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
    setAttribute(Qt::WA_DeleteOnClose);
    XrrLst1 = new zk::XArray(this);
    BuildLayout();
    // Load
    try {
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
    Pane->Gdip = nullptr;
    delete Xgdip;
}

QPushButton* frmMainSearch::SSCmdToolB(int index) const
{
    return index >= 0 && index < 14 ? m_toolB[index] : nullptr;
}

QPushButton* frmMainSearch::SSCmdToolBar(int index) const
{
    return index >= 0 && index < 5 ? m_toolBar[index] : nullptr;
}

void frmMainSearch::BuildLayout()
{
    auto button = [this](QWidget* parent, int index, const QString& caption, const QString& tip) {
        auto* b = new QPushButton(caption, parent);
        b->setObjectName(QStringLiteral("SSCmdToolB(%1)").arg(index));
        b->setProperty("arrayName", QStringLiteral("SSCmdToolB"));
        b->setToolTip(tip);
        m_toolB[index] = b;
        m_controls << b;
        connect(b, &QPushButton::clicked, this, [this, index] { SSCmdToolB_Click(index); });
        return b;
    };
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    // Left: quick search and the build buttons.
    auto* left = new QVBoxLayout;
    left->addWidget(Header(this, QStringLiteral("Label2"), QStringLiteral("Quick Search")));
    TxtSercgTxt = new QLineEdit(this);
    TxtSercgTxt->setObjectName(QStringLiteral("TxtSercgTxt"));
    m_controls << TxtSercgTxt;
    left->addWidget(TxtSercgTxt);
    static const char* const options[] = {"Name / Title", "Code / SKU", "Category", "Keyword"};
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
    Pane->EnableWindow = [this](bool on) { Enable_Diable(on); };
    Pane->Cleared = [this] {
        CurrentProductId.clear();
        SetDetailBlank();
    };
    Pane->ItemClick = [this](QListWidgetItem* item) { LstView_ItemClick(item); };
    connect(LstView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LstView_ItemClick(item); });
    connect(LstView, &QListWidget::itemDoubleClicked, this, [this] { LstView_DblClick(); });
    connect(LstView, &ThumbListView::rightButtonPressed, this, [] {
        if (SearchServices().PopupMenu)
            SearchServices().PopupMenu();
    });
    outer->addWidget(Pane, 6855);

    // Right: the detail page and the basket.
    auto* right = new QVBoxLayout;
    right->addWidget(Header(this, QStringLiteral("Label5"), QStringLiteral(" Content")));
    WebBrowser = new QTextBrowser(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    WebBrowser->setOpenLinks(false);
    m_controls << WebBrowser;
    right->addWidget(WebBrowser, 2400);
    QLabel* basketHeading = Header(this, QStringLiteral("Label4"), QStringLiteral(" &Selection Basket"));
    right->addWidget(basketHeading);
    LstEnquiry = MakeBasketList(this, XrrLst1, this);
    basketHeading->setBuddy(LstEnquiry);   // "&S" is the access key of the basket list
    m_controls << LstEnquiry;
    connect(LstEnquiry, &QAbstractItemView::doubleClicked, this, [this] {
        const QModelIndex current = LstEnquiry->currentIndex();
        if (current.isValid())
            ShowPicturePopUp(XrrLst1->Value(XrrLst1->TableRow(current.row()), 3).toString());
    });
    right->addWidget(LstEnquiry, 2700);
    auto* basket = new QFrame(this);
    basket->setObjectName(QStringLiteral("SSPanel3"));
    auto* bl = new QHBoxLayout(basket);
    static const char* const tips[] = {"Add to basket", "Add all to basket", "Add current page to basket",
                                       "Remove selected from basket", "Remove all from basket"};
    static const char* const marks[] = {"+", "++", "+p", "-", "--"};
    for (int i = 0; i < 5; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(marks[i]), basket);
        b->setObjectName(QStringLiteral("SSCmdToolBar(%1)").arg(i));
        b->setProperty("arrayName", QStringLiteral("SSCmdToolBar"));
        b->setToolTip(QString::fromLatin1(tips[i]));
        // Picture-sized buttons: the row may narrow to its marks, so the
        // maximised window fits the main window.
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
        m_toolBar[i] = b;
        m_controls << b;
        bl->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i] { SSCmdToolBar_Click(i); });
    }
    right->addWidget(basket);
    outer->addLayout(right, 2400);

    // The memo pop-ups (they show the text only).
    static const char* const noteFields[] = {"Remember", "CheckList", "RevNotes", "Memo"};
    const QColor colours[] = {QColor(192, 255, 255), QColor(255, 255, 225), QColor(255, 192, 192), QColor(192, 255, 192)};
    for (int i = 0; i < 4; ++i) {
        auto* note = new QTextEdit(this);
        note->setObjectName(QStringLiteral("PopUpNote(%1)").arg(i));
        note->setProperty("tag", QString::fromLatin1(noteFields[i]));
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
        delete Xgdip;
        Xgdip = new cGDIP;
        connect(Xgdip, &cGDIP::ErrorEvent, this, &frmMainSearch::Xgdip_Error);
        Pane->Gdip = Xgdip;
        if (SearchServices().SetBackEnabled)
            SearchServices().SetBackEnabled(true);
        SetModeCaption(QStringLiteral("Search"));
        if (SearchServices().SetMenuProfile)
            SearchServices().SetMenuProfile(objectName());
        m_opt[0]->setChecked(true);
    } catch (...) {
        ReportError(QStringLiteral("frmMainSearch"), false);
    }
}

bool frmMainSearch::eventFilter(QObject* watched, QEvent* event)
{
    // Thumbnails dropped on the basket list join the basket.
    if (watched == LstEnquiry->viewport()) {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (!ThumbListView::DraggedIds(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            if (!ThumbListView::DraggedIds(drop->mimeData()).isEmpty()) {
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                AddSelectedToBasket();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmMainSearch::keyPressEvent(QKeyEvent* event)
{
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
    QStringList ids;
    for (int i = 1; i < Pane->Pages.ThumbIds.size(); ++i)
        ids << Pane->Pages.ThumbIds[i].IDPict;
    return ids;
}

void frmMainSearch::CmdGo_Click()
{
    int option = 0;
    for (int i = 0; i < 4; ++i)
        if (m_opt[i]->isChecked())
            option = i;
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
    WebBrowser->clear();
}

void frmMainSearch::FunFillImfo(const QString& Itemid)
{
    const SearchHooks& h = SearchServices();
    if (!h.WriteProductDetailPage || !h.ProductDetailPagePath)
        return;
    h.WriteProductDetailPage(Itemid);
    const QString path = h.ProductDetailPagePath();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    WebBrowser->document()->setBaseUrl(QUrl::fromLocalFile(path));
    WebBrowser->setHtml(QString::fromUtf8(f.readAll()));
}

void frmMainSearch::LstView_ItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    try {
        const QString tag = item->data(ThumbPane::TagRole).toString();
        if (ProductExists(tag)) {
            CurrentProductId = tag;
            FunFillImfo(tag);
            return;
        }
        zk::MsgBox(QStringLiteral("Selected product(s)no longer exist in the selected section or program."),
                   zk::MsgButtons::OK, zk::MsgIcon::Information);
        const int row = LstView->row(item);
        delete LstView->takeItem(row);
        if (LstView->count() > 0) {
            QListWidgetItem* next = LstView->item(qMin(row, LstView->count() - 1));
            LstView->clearSelection();
            LstView->setCurrentItem(next);
            next->setSelected(true);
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
    if (SearchServices().SetTopMenusEnabled)
        SearchServices().SetTopMenusEnabled(blnEnabled);
    static const QStringList keep = {QStringLiteral("sldnavigate"), QStringLiteral("webbrowser"),
                                     QStringLiteral("popupnote"), QStringLiteral("cmdnavigation")};
    for (QWidget* w : std::as_const(m_controls)) {
        QString name = w->property("arrayName").toString();
        if (name.isEmpty())
            name = w->objectName();
        if (!keep.contains(name.toLower()))
            w->setEnabled(blnEnabled);
    }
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
        RefreshList();
        if (!CurrentProductId.isEmpty() && ProductExists(CurrentProductId))
            FunFillImfo(CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("SSCmdToolB_Click"), false);
    }
}

void frmMainSearch::NewPresentation(int kind)
{
    CurrentProjectType = kind;
    NewProjectName.clear();
    NewProjectEmail.clear();
    NewProjectSourceId.clear();
    NewProjectMode = true;
    if (SearchServices().frmStart)
        SearchServices().frmStart();
}

void frmMainSearch::DeleteSelected()
{
    if (ReturnSelCount() == 0 || !AdminMode)
        return;
    if (zk::MsgBox(QStringLiteral("Are you sure to delete selected product(s)? Once deleted, product(s) will be "
                                  "automatically removed from all related presentations ad will not be available "
                                  "for future reference. Click Yes to delete selected products and Click No to "
                                  "skip deletion."),
                   zk::MsgButtons::YesNo, zk::MsgIcon::None) != zk::MsgResult::Yes)
        return;
    int i = 0;
    while (i < LstView->count()) {
        QListWidgetItem* item = LstView->item(i);
        if (!item->isSelected()) {
            ++i;
            continue;
        }
        const QString key = item->data(ThumbPane::TagRole).toString();
        bool gone = true;
        if (ProductExists(key))
            gone = SearchServices().DeleteProducts ? SearchServices().DeleteProducts(key) : false;
        if (gone)
            delete LstView->takeItem(i);
        else
            ++i;   // a product that could not be deleted keeps its thumbnail
    }
    Pane->SyncPageWithList();
    if (SearchServices().PurgeEmptyDocuments)
        SearchServices().PurgeEmptyDocuments();
    if (LstView->count() == 0) {
        SetDetailBlank();
        CmdGo_Click();
    } else {
        QListWidgetItem* first = LstView->item(0);
        LstView->clearSelection();
        LstView->setCurrentItem(first);
        first->setSelected(true);
        LstView_ItemClick(first);
    }
}

void frmMainSearch::EditItemDetail()
{
    if (CurrentProductId.isEmpty() || ReturnSelCount() == 0)
        return;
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
// The basket

void frmMainSearch::RefreshList()
{
    try {
        FillListFromSql(LstEnquiry, *XrrLst1, QStringLiteral("select * from Enquiry order by EnName"),
                        {QStringLiteral("EnName"), QStringLiteral("PathP"), QStringLiteral("Content"),
                         QStringLiteral("PictId")});
        for (int c = 1; c < XrrLst1->columnCount(); ++c)
            LstEnquiry->setColumnHidden(c, true);
        if (XrrLst1->rowCount() > 0)
            LstEnquiry->setCurrentIndex(XrrLst1->index(0, 0));
    } catch (...) {
        ReportError(QStringLiteral("RefreshList"), false);
    }
}

void frmMainSearch::AddSelectedToBasket()
{
    try {
        if (ReturnSelCount() == 0) {
            zk::MsgBox(QStringLiteral("Select atleast one item from thumbnail pane to add to selection basket"),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        if (SearchServices().AddToBasket) {
            zk::Transaction tx(DbConnection);
            for (const QString& id : Pane->SelectedTags())
                SearchServices().AddToBasket(id);
            tx.commit();
        }
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("AddSelectedToBasket"), false);
    }
}

void frmMainSearch::AddMailAll()
{
    // The products of the result on show (every page), each once, as a single add stores them.
    try {
        if (SearchServices().AddToBasket) {
            zk::Transaction tx(DbConnection);
            for (const QString& id : ResultIds())
                SearchServices().AddToBasket(id);
            tx.commit();
        }
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("AddMailAll"), false);
    }
}

void frmMainSearch::AddCurrentpgimgs()
{
    try {
        AddToBasketInOneTransaction(Pane->Pages.PageIds(Pane->Pages.CurrentPage), SearchServices().AddToBasket);
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("AddCurrentpgimgs"), false);
    }
}

void frmMainSearch::RemoveSelected()
{
    try {
        const QStringList keys = ChosenBasketKeys(LstEnquiry, *XrrLst1, true);
        if (keys.isEmpty()) {
            zk::MsgBox(QStringLiteral("There is no list item selected from selection basket for this operation."),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
            LstEnquiry->setFocus();
            return;
        }
        zk::WaitCursor wait;
        RemoveFromBasket(keys);
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("RemoveSelected"), false);
    }
}

void frmMainSearch::SSCmdToolBar_Click(int index)
{
    switch (index) {
    case 0: AddSelectedToBasket(); break;
    case 1: AddMailAll(); break;
    case 2: AddCurrentpgimgs(); break;
    case 3: RemoveSelected(); break;
    case 4:
        try {
            zk::WaitCursor wait;
            DbConnection.execute(QStringLiteral("delete from Enquiry"));
            RefreshList();
        } catch (...) {
            ReportError(QStringLiteral("ClearSelectionBasket"), false);
        }
        break;
    default: break;
    }
}

void frmMainSearch::ShowMemoFields(int index, const QString& caption)
{
    try {
        if (CurrentProductId.isEmpty() || !AdminMode || index < 0 || index > 3)
            return;
        if (m_lastNote >= 0)
            m_notes[m_lastNote]->hide();
        m_lastNote = index;
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("select * from tblPictures where IDPict = ?"), {CurrentProductId});
        QTextEdit* note = m_notes[index];
        note->setGeometry(QRect(mapToGlobal(QPoint(2250 / 15, 2250 / 15)), QSize(6000 / 15, 5500 / 15)));
        note->setWindowTitle(caption);
        note->setPlainText(rs.isEmpty() ? QString() : rs.text(note->property("tag").toString()));
        note->show();
    } catch (...) {
        ReportError(QStringLiteral("ShowMemoFields"), false);
    }
}
