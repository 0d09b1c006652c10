/*
 * Runs the album window: albums on the left, thumbnails of the chosen album in the middle, product
 * information and the selection basket on the right. Picking an album sets AlbumId and fills the
 * pane page by page; clicking a thumbnail sets ActiveItem and CurrentProductId, and the commands
 * work on these three values. The pane knows products while prices and deletions go by album item,
 * so m_itemIds translates between them. Menus, pictures and detail windows are reached through the
 * AlbumServices() hooks, which are tested before use because they may be unset.
 */
#include "documents/FrmAlbumAll.h"

#include "core/BasketPanel.h"
#include "core/BasketRows.h"
#include "catalogue/ProductLookups.h"
#include "core/DataHelpers.h"
#include "outsidepage/OutsidePage.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
#include "core/WindowParts.h"
#include "documents/AlbumHooks.h"
#include "documents/AlbumStore.h"
#include "documents/FrmAlbum.h"
#include "documents/FrmUAlbumPrice.h"
#include "imaging/cGDIP.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/FormBuilder.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"
#include "presentations/EDocument.h"

#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The window deletes itself when closed, and the QPointer then turns null by itself. That is how
// MakeAlbumWindow knows whether to hand out the open window or build a new one.
QPointer<FrmAlbumAll> g_album;

// Dialogs are owned by the main window when the hook supplies one, otherwise by the given
// fallback.
QWidget* Owner(QWidget* fallback)
{
    if (AlbumServices().MainWindow)
        if (QWidget* w = AlbumServices().MainWindow())
            return w;
    return fallback;
}

// The memo fields a pop-up shows and writes, by pop-up index.
const char* const kNoteFields[] = {"Remember", "CheckList", "RevNotes", "Memo"};

// The album list. Taking the focus (when the window opens, or when a dialog
// over it closes) makes no row current: an album is shown only once the user
// picks it with the mouse or the keyboard.
class AlbumListView : public QTableView {
public:
    using QTableView::QTableView;

protected:
    // Qt's own handler makes the first cell current when a view without a current index gets the
    // focus, which would load the first album unasked. The selection model's signals stay blocked
    // until that index has been cleared again, so LstAlbum_Click does not run. With a row already
    // current, or no selection model, the normal handling is enough.
    void focusInEvent(QFocusEvent* event) override
    {
        if (currentIndex().isValid() || !selectionModel()) {
            QTableView::focusInEvent(event);
            return;
        }
        const QSignalBlocker block(selectionModel());
        QTableView::focusInEvent(event);
        selectionModel()->clearCurrentIndex();
    }
};

}  // namespace

QWidget* MakeAlbumWindow()
{
    if (!g_album)
        g_album = new FrmAlbumAll;
    return g_album.data();
}

// The two arrays must exist before BuildLayout, which hands them to the album list and the basket
// panel as their models. Styling, captions and the first load follow, since they need the finished
// controls. An error in that later part is reported and the window still opens.
FrmAlbumAll::FrmAlbumAll(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmAlbumAll"));
    setWindowTitle(QStringLiteral("eKalto Album"));
    setAttribute(Qt::WA_DeleteOnClose);
    XrrLst1 = new zk::XArray(this);
    AlbumList = new zk::XArray(this);
    BuildLayout();
    // Load
    try {
        zk::WaitCursor wait;
        ApplyFormStyle(this);
        // Outside admin mode Edit_Detail opens the product's detail window instead of the price
        // dialog, so button 3 is captioned to match.
        if (!AdminMode)
            m_toolB[3]->setText(QStringLiteral("View Detail"));
        CurrentProductId.clear();
        delete Xgdip;
        Xgdip = new cGDIP;
        connect(Xgdip, &cGDIP::ErrorEvent, this, &FrmAlbumAll::Xgdip_Error);
        Pane->Gdip = Xgdip;
        ReloadAlbums();
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("FrmAlbumAll"), false);
    }
}

FrmAlbumAll::~FrmAlbumAll()
{
    // The pane is a child widget and is destroyed only after this body, so it must let go of the
    // imaging object before that is deleted.
    Pane->Gdip = nullptr;
    delete Xgdip;
    // The memo pop-ups are created without a parent, so Qt does not delete them along with the
    // window.
    for (QTextEdit* note : m_notes)
        delete note;
}

void FrmAlbumAll::BuildLayout()
{
    // The index given here is stored in the object name and passed to SSCmdToolB_Click, so it must
    // agree with the switch there. The button also joins m_controls, the list that Enable_Diable
    // switches on and off.
    auto button = [this](QWidget* parent, int index, const QString& caption, const QString& tip) {
        m_toolB[index] = ArrayButton(parent, QStringLiteral("SSCmdToolB"), index, caption, tip,
                                     [this, index] { SSCmdToolB_Click(index); });
        m_controls << m_toolB[index];
        return m_toolB[index];
    };
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);

    // Left: the albums and their commands.
    auto* left = new QVBoxLayout;
    left->addWidget(HeadingLabel(this, QStringLiteral("Label3"), QStringLiteral("eKalto Albums")));
    LstAlbum = new AlbumListView(this);
    LstAlbum->setObjectName(QStringLiteral("LstAlbum"));
    LstAlbum->setToolTip(QStringLiteral("select album for detailed viewing, editing or deletion"));
    // The model has to be set before the selection signals are connected below, because setModel
    // gives the view a new selection model and a connection to the old one would be lost.
    LstAlbum->setModel(AlbumList);
    LstAlbum->setSelectionBehavior(QAbstractItemView::SelectRows);
    LstAlbum->setSelectionMode(QAbstractItemView::SingleSelection);
    LstAlbum->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LstAlbum->setShowGrid(false);
    LstAlbum->horizontalHeader()->setVisible(false);
    LstAlbum->horizontalHeader()->setStretchLastSection(true);
    LstAlbum->verticalHeader()->setVisible(false);
    m_controls << LstAlbum;
    // Picking a row with the mouse or the keyboard: one handling.
    connect(LstAlbum->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { LstAlbum_Click(); });
    // Clicking the row that is already current raises no currentRowChanged, so this loads the
    // album if none is held yet. After an ordinary pick AlbumId is already set by the first
    // handler, and the thumbnails are not filled twice.
    connect(LstAlbum, &QTableView::clicked, this, [this] {
        if (AlbumId == 0)
            LstAlbum_Click();
    });
    left->addWidget(LstAlbum, 1);
    left->addWidget(button(this, 0, QStringLiteral("New Album"), QStringLiteral("click to create new eKalto album")));
    left->addWidget(button(this, 1, QStringLiteral("Album Details"), QStringLiteral("click to edit eKalto album details")));
    left->addWidget(button(this, 2, QStringLiteral("Delete Album"), QStringLiteral("click to delete selected album")));
    left->addWidget(button(this, 5, QStringLiteral("eAlbum"), QStringLiteral("click to build distributable eAlbum")));
    // The number is a stretch factor, not a width. The three columns share 2400 + 6855 + 2400 =
    // 11655 parts, so each side gets about 21 percent of the width and the pane about 59, as far
    // as minimum sizes allow.
    outer->addLayout(left, 2400);

    // Middle: the thumbnail pane with the item buttons.
    Pane = new ThumbPane(this);
    Pane->setObjectName(QStringLiteral("SSPanel2"));
    Pane->AddButton(button(Pane, 3, QStringLiteral("Price"), QStringLiteral("Edit product price for specific eKalto Album")));
    Pane->AddButton(button(Pane, 4, QStringLiteral("Remove"), QStringLiteral("click to delete selected product from album")));
    Pane->AddButton(button(Pane, 8, QStringLiteral("View Info"), QStringLiteral("View Detail")));
    Pane->AddButton(button(Pane, 9, QStringLiteral("Preview"), QStringLiteral("click to view product in full size")));
    Pane->AddButton(button(Pane, 11, QStringLiteral("Select All"), QString()));
    // The pane's page buttons are this window's buttons 6 and 7.
    Pane->cmdNavigation(0)->setObjectName(QStringLiteral("SSCmdToolB(6)"));
    Pane->cmdNavigation(1)->setObjectName(QStringLiteral("SSCmdToolB(7)"));
    Pane->PanelSProgress->setToolTip(QStringLiteral("Press ESC to stop the filling process"));
    LstView = Pane->LstView;
    m_controls << LstView << Pane->PanelSProgress;
    Pane->EnableWindow = [this](bool on) { Enable_Diable(on); };
    // When the pane is emptied, the remembered product and item are dropped with it, so Price,
    // View Info and Preview cannot act on a thumbnail that is no longer shown.
    Pane->Cleared = [this] {
        CurrentProductId.clear();
        ActiveItem = 0;
        SetDetailBlank();
    };
    Pane->ItemClick = [this](QListWidgetItem* item) { LstView_ItemClick(item); };
    connect(LstView, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { LstView_ItemClick(item); });
    connect(LstView, &QListWidget::itemDoubleClicked, this, [this] { LstView_DblClick(); });
    connect(LstView, &ThumbListView::rightButtonPressed, this, [] {
        if (AlbumServices().PopupMenu)
            AlbumServices().PopupMenu();
    });
    outer->addWidget(Pane, 6855);

    // Right: the information pane and the basket.
    auto* right = new QVBoxLayout;
    right->addWidget(HeadingLabel(this, QStringLiteral("Label1"), QStringLiteral(" Content")));
    WebBrowser = new OutsidePageView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    right->addWidget(WebBrowser, 2400);
    BasketPanel::Setup basket;
    basket.heading = HeadingLabel(this, QStringLiteral("Label4"), QStringLiteral(" &Selection Basket"));
    right->addWidget(basket.heading);
    static const char* const tips[] = {"Add Selected products to basket", "Add all products to basket",
                                       "Add current page to basket", "Remove selected products from basket",
                                       "Remove all from basket"};
    // Tips are looked up by the tool's own index, not by its place in the loop. That index must
    // stay within 0 to 4, the five texts above.
    for (BasketPanel::Tool& tool : basket.tools)
        tool.tip = QString::fromLatin1(tips[tool.index]);
    basket.addOne = [](const QString& id) {
        if (AlbumServices().AddToBasket)
            AlbumServices().AddToBasket(id);
    };
    // Selected thumbnails go in by their album items' products.
    basket.selectedIds = [this] {
        QStringList ids;
        for (int i = 0; i < LstView->count(); ++i)
            if (LstView->item(i)->isSelected())
                ids << GetAlbumItemPictId(ItemTag(LstView->item(i)));
        return ids;
    };
    // This goes to the database by album id, so products on pages that the pane has not loaded are
    // added too.
    basket.addAll = [this] { Albums::AddAlbumToBasket(AlbumId); };
    basket.pageIds = [this] { return Pane->Pages.PageIds(Pane->Pages.CurrentPage); };
    basket.clear = [] {
        if (AlbumServices().ClearSelectionBasket)
            AlbumServices().ClearSelectionBasket();
        else
            EmptyBasket();
    };
    basket.showPicture = [](const QString& id) {
        if (AlbumServices().frmImage)
            AlbumServices().frmImage(id);
    };
    // The setup is moved into the panel, so every callback has to be assigned before this line and
    // the local must not be read after it.
    m_basket = new BasketPanel(this, XrrLst1, std::move(basket));
    LstEnquiry = m_basket->List();
    m_controls << m_basket->Controls();
    right->addWidget(LstEnquiry, 2700);
    right->addWidget(m_basket->Tools());
    outer->addLayout(right, 2400);

    // The memo pop-ups; what is typed goes back into the product.
    const QColor colours[] = {QColor(192, 255, 255), QColor(255, 255, 225), QColor(255, 192, 192), QColor(192, 255, 192)};
    // One index ties together the pop-up's colour, its database field in kNoteFields, its slot in
    // m_notes and the argument of MemoChanged. A fifth memo would need all of these extended,
    // along with the limit of 3 tested in ShowMemoFields and MemoChanged.
    for (int i = 0; i < 4; ++i) {
        auto* note = new QTextEdit;
        note->setObjectName(QStringLiteral("PopUpNote(%1)").arg(i));
        note->setProperty("tag", QString::fromLatin1(kNoteFields[i]));
        note->setWindowFlags(Qt::Tool);
        note->setAcceptRichText(false);
        QPalette pal = note->palette();
        pal.setColor(QPalette::Base, colours[i]);
        note->setPalette(pal);
        note->hide();
        m_notes[i] = note;
        connect(note, &QTextEdit::textChanged, this, [this, i] { MemoChanged(i); });
    }
}

void FrmAlbumAll::Form_Activate()
{
    try {
        const AlbumHooks& h = AlbumServices();
        if (h.SetBackEnabled)
            h.SetBackEnabled(true);
        SetModeCaption(QStringLiteral("eKalto Album"));
        SetMenuProfile();
        RefreshList();
        // Override cursors form a stack and each restore removes one level, so the loop goes on
        // until none is left and the normal pointer is back.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    } catch (...) {
        ReportError(QStringLiteral("FrmAlbumAll"), false);
    }
}

void FrmAlbumAll::SetMenuProfile()
{
    if (AlbumServices().SetMenuProfile)
        AlbumServices().SetMenuProfile(objectName());
}

void FrmAlbumAll::keyPressEvent(QKeyEvent* event)
{
    // Escape is passed to the pane to stop a running fill. It is accepted here so that it does not
    // travel on to the parent widget.
    if (event->key() == Qt::Key_Escape) {
        Pane->KeyEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---------------------------------------------------------------------------
// The albums

QString FrmAlbumAll::CurrentAlbumName() const
{
    const int row = zk::CurrentXArrayRow(LstAlbum);
    return row >= 0 ? AlbumList->Value(row, 0).toString() : QString();
}

QString FrmAlbumAll::CurrentAlbumIdText() const
{
    // With no current row the result is an empty text, which the callers take as no album chosen.
    const int row = zk::CurrentXArrayRow(LstAlbum);
    return row >= 0 ? AlbumList->Value(row, 1).toString().trimmed() : QString();
}

void FrmAlbumAll::LoadAlbumList()
{
    {
        // Refilling and clearing would otherwise raise currentRowChanged and start a thumbnail
        // fill in the middle of the reload. The block ends with the inner braces, so later picks
        // are reported again.
        const QSignalBlocker block(LstAlbum->selectionModel());
        FillListFromSql(LstAlbum, *AlbumList, QStringLiteral("SELECT IdAlbum, AName FROM AlbumDetail "
                                                             "ORDER BY AName COLLATE LOCALIZED"),
                        {QStringLiteral("AName"), QStringLiteral("IdAlbum")});
        // The name goes in column 0 and the id in column 1, the reverse of the SELECT.
        // CurrentAlbumName and CurrentAlbumIdText rely on those positions, so the id is only
        // hidden, not left out.
        LstAlbum->setColumnHidden(1, true);
        LstAlbum->clearSelection();
        LstAlbum->selectionModel()->clearCurrentIndex();
    }
    AlbumId = CurrentAlbumName().isEmpty() ? 0 : NullToDefault(CurrentAlbumIdText(), QStringLiteral("0")).toInt();
}

void FrmAlbumAll::ReloadAlbums()
{
    LoadAlbumList();
    // Album 0 has no items, so this empties the pane to match a list in which no row is current.
    // The user picks an album again to see its thumbnails.
    Fill_Thumbs(0);
}

void FrmAlbumAll::LstAlbum_Click()
{
    try {
        AlbumId = CurrentAlbumName().isEmpty() ? 0 : NullToDefault(CurrentAlbumIdText(), QStringLiteral("0")).toInt();
        Fill_Thumbs(AlbumId);
    } catch (...) {
        ReportError(QStringLiteral("LstAlbum_Click"), false);
    }
}

void FrmAlbumAll::Refresh_Thumbs()
{
    LstAlbum_Click();
}

// Only the count is read up front; the pane then asks the callback for a page whenever it needs
// one. An offset of 40 with a limit of 20 gives products 41 to 60. The album id is captured by
// value, so a later page still belongs to the album the fill began with, whatever AlbumId holds by
// then.
void FrmAlbumAll::Fill_Thumbs(int albumId)
{
    try {
        m_itemIds.clear();
        const int count = albumId == 0 ? 0 : Albums::ItemCount(albumId);
        Pane->FillFromPager(count, [this, albumId](int offset, int limit) {
            QVector<ThumbRecord> records;
            const QVector<Albums::PageItem> items = Albums::PageItems(albumId, offset, limit);
            records.reserve(items.size());
            for (const Albums::PageItem& item : items) {
                // Entries are added page by page and dropped only at the next fill. The product id
                // works as a key because SaveAlbum puts a product into an album once.
                m_itemIds.insert(item.record.IDPict.trimmed().toLower(), item.itemId);
                records.append(item.record);
            }
            return records;
        });
    } catch (...) {
        ReportError(QStringLiteral("Fill_Thumbs"), false);
    }
}

// Finds the album item id behind a thumbnail by the product id it carries. Trimming and lower case
// must match the insert in Fill_Thumbs: " AB7 " and "ab7" give the same key. A null item or an
// unknown product gives 0, which callers treat as no item.
int FrmAlbumAll::ItemTag(const QListWidgetItem* item) const
{
    if (!item)
        return 0;
    return m_itemIds.value(item->data(ThumbPane::TagRole).toString().trimmed().toLower(), 0);
}

// ---------------------------------------------------------------------------
// The thumbnails

void FrmAlbumAll::SetDetailBlank()
{
    WebBrowser->clear();
}

void FrmAlbumAll::FunFillImfo(const QString&)
{
}

// Makes the clicked thumbnail the active one and shows its detail page. The old choice is cleared
// first, so a failure on the way does not leave the previous product active.
void FrmAlbumAll::LstView_ItemClick(QListWidgetItem* item)
{
    if (!item)
        return;
    try {
        CurrentProductId.clear();
        ActiveItem = 0;
        const int tag = ItemTag(item);
        if (tag != 0 && AlbumItemExists(AlbumId, tag)) {
            ActiveItem = tag;
            CurrentProductId = GetAlbumItemPictId(tag);
            if (!CurrentProductId.isEmpty() && AlbumServices().WriteProductDetailPage) {
                const QString path = AlbumServices().WriteProductDetailPage(CurrentProductId, ActiveItem,
                                                                            QStringLiteral("AlbumItem"));
                WebBrowser->showFile(path);
            }
            return;
        }
        // The item is gone from the database, perhaps deleted elsewhere, so its thumbnail is
        // removed and the one the pane offers next is tried in the same way. Each round takes one
        // thumbnail away, so the recursion ends at an item that exists or with a blank detail
        // pane.
        QListWidgetItem* next = Pane->TakeVanished(item);
        Pane->SyncPageWithList();
        if (next)
            LstView_ItemClick(next);
        else
            SetDetailBlank();
    } catch (...) {
        ReportError(QStringLiteral("LstView_ItemClick"), false);
    }
}

void FrmAlbumAll::LstView_DblClick()
{
    if (AlbumServices().ShowProductPicture)
        AlbumServices().ShowProductPicture();
}

// The pane calls this through its EnableWindow callback. The top menus are switched together with
// the window's controls, except those named in the keep list.
void FrmAlbumAll::Enable_Diable(bool blnEnabled)
{
    if (AlbumServices().SetTopMenusEnabled)
        AlbumServices().SetTopMenusEnabled(blnEnabled);
    // The album list stays usable while a page fills.
    static const QStringList keep = {QStringLiteral("sldnavigate"), QStringLiteral("webbrowser"),
                                     QStringLiteral("popupnote"), QStringLiteral("lstalbum")};
    EnableControls(m_controls, keep, blnEnabled);
}

void FrmAlbumAll::Xgdip_Error(int, const QString&, const QString&)
{
}

// ---------------------------------------------------------------------------
// Tool buttons

void FrmAlbumAll::SSCmdToolB_Click(int index)
{
    // Commands 1 and 2 need a chosen album and otherwise do nothing. The basket list is refreshed
    // after the command, also for an index without a case; only View Info without a product
    // returns before that.
    try {
        switch (index) {
        case 0: New_Album(); break;
        case 1:
            if (AlbumId > 0)
                Edit_Album();
            break;
        case 2:
            if (AlbumId > 0)
                Del_Album();
            break;
        case 3: Edit_Detail(); break;
        case 4: Delete_Thumb(); break;
        case 5: Create_eAlbum(); break;
        case 6: Pane->cmdNavigation_Click(0); break;
        case 7: Pane->cmdNavigation_Click(1); break;
        case 8:
            if (CurrentProductId.isEmpty())
                return;
            if (AlbumServices().FrmItemDetail)
                AlbumServices().FrmItemDetail(CurrentProductId);
            break;
        case 9: FunFullSizeView(); break;
        case 11: LstView->selectAll(); break;
        default: break;
        }
        RefreshList();
    } catch (...) {
        ReportError(QStringLiteral("SSCmdToolB_Click"), false);
    }
}

void FrmAlbumAll::New_Album()
{
    try {
        // Checked before the dialog opens, so the user does not fill in a header that Save would
        // then refuse for an empty basket.
        if (!Albums::BasketHasRows()) {
            zk::MsgBox(Albums::kBasketEmpty, zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        ShowAlbumDialog(0, Owner(this));
        ReloadAlbums();
    } catch (...) {
        ReportError(QStringLiteral("New_Album"), false);
    }
}

void FrmAlbumAll::Edit_Album()
{
    try {
        Albums::Header header;
        // The header is read only to learn whether the album still exists. Without this test the
        // dialog would open blank for a deleted album and save it as a new one.
        if (!Albums::LoadHeader(AlbumId, header))
            return;
        ShowAlbumDialog(AlbumId, Owner(this));
        ReloadAlbums();
    } catch (...) {
        ReportError(QStringLiteral("Edit_Album"), false);
    }
}

void FrmAlbumAll::Del_Album()
{
    try {
        if (zk::CurrentXArrayRow(LstAlbum) < 0 || AlbumId <= 0)
            return;
        if (zk::MsgBox(QStringLiteral("Are you sure to delete selected album? Once deleted, it can not be retrieved back. "
                                      "However, products included in this album will be available for new / existing "
                                      "albums. Click Yes to delete selected Album and Click No to skip deletion."),
                       zk::MsgButtons::YesNo, zk::MsgIcon::Exclamation, zk::kAppTitle, zk::MsgResult::No) != zk::MsgResult::Yes)
            return;
        Albums::DeleteAlbum(AlbumId);
        LoadAlbumList();
    } catch (...) {
        ReportError(QStringLiteral("Del_Album"), false);
    }
    // Reached after a deletion and after a failed one, so the list again shows what is stored and
    // the pane is emptied. The early returns above skip it and leave the current album on show.
    ReloadAlbums();
}

void FrmAlbumAll::Delete_Thumb()
{
    try {
        if (!AdminMode || ReturnSelCount() == 0)
            return;
        if (zk::MsgBox(QStringLiteral("Are you sure to delete selected product(s) from selected album? However, these "
                                      "products will be available in program for all purposes, including for new / "
                                      "existing albums. Click Yes to delete selected products from album and Click No "
                                      "to skip deletion."),
                       zk::MsgButtons::YesNo, zk::MsgIcon::None) == zk::MsgResult::Yes) {
            {
                // All selected items are deleted in one transaction. The inner braces end it
                // before Fill_Thumbs reads the album again.
                zk::Transaction tx(DbConnection);
                int i = 0;
                while (i < LstView->count()) {
                    QListWidgetItem* item = LstView->item(i);
                    if (!item->isSelected()) {
                        ++i;
                        continue;
                    }
                    ActiveItem = ItemTag(item);
                    Albums::DeleteItem(ActiveItem);
                    // Taking an item moves the later ones up, so i stays where it is. With rows 1
                    // and 2 of 0 to 3 selected, row 1 goes, the old row 2 is now row 1 and goes
                    // too, and the old row 3 is then passed over. takeItem hands over ownership,
                    // hence the delete.
                    delete LstView->takeItem(i);
                }
                tx.commit();
            }
            Fill_Thumbs(AlbumId);
            RefreshList();
        }
    } catch (...) {
        ReportError(QStringLiteral("Delete_Thumb"), false);
        // Thumbnails already taken out before the error are brought back by filling the pane from
        // the database.
        Fill_Thumbs(AlbumId);
    }
}

void FrmAlbumAll::Edit_Detail()
{
    try {
        if (LstView->count() == 0 || ActiveItem == 0)
            return;
        if (AdminMode) {
            ShowAlbumItemPrice(ActiveItem, Owner(this));
        } else if (AlbumServices().FrmItemDetail) {
            AlbumServices().FrmItemDetail(CurrentProductId);
        }
    } catch (...) {
        ReportError(QStringLiteral("Edit_Detail"), false);
    }
}

void FrmAlbumAll::Create_eAlbum()
{
    try {
        // With no album in the list's current row there is nothing to build.
        const QString id = CurrentAlbumIdText();
        if (id.isEmpty())
            return;
        // Proposed as the album's name and id ("Spring Fair_12"); the album id is the source.
        CreateEDocument(this, 4, CurrentAlbumName() + QLatin1Char('_') + id, id);
    } catch (...) {
        ReportError(QStringLiteral("Create_eAlbum"), false);
    }
}

void FrmAlbumAll::FunFullSizeView()
{
    try {
        if (CurrentAlbumIdText().isEmpty() || LstView->count() == 0 || CurrentProductId.isEmpty())
            return;
        // The second argument joins AL and the album id, so album 12 gives AL12.
        if (AlbumServices().FullSizedView)
            AlbumServices().FullSizedView(QStringLiteral("ALN"), QStringLiteral("AL") + QString::number(AlbumId),
                                          CurrentProductId);
    } catch (...) {
        ReportError(QStringLiteral("FunFullSizeView"), false);
    }
}

// ---------------------------------------------------------------------------
// Memo pop-ups

void FrmAlbumAll::ShowMemoFields(int index, const QString& caption)
{
    // Shows one memo field of the current product in its pop-up, for admins only. The column name
    // cannot be a bound value, so it comes from the fixed kNoteFields table once the index is
    // known to be 0 to 3; the product id is bound.
    try {
        if (CurrentProductId.isEmpty() || !AdminMode || index < 0 || index > 3)
            return;
        // The pop-up shown last is hidden first, so at most one memo is open. This matters because
        // all four share m_noteProduct.
        if (m_lastNote >= 0)
            m_notes[m_lastNote]->hide();
        m_lastNote = index;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select %1 from tblPictures where IDPict = ?").arg(QString::fromLatin1(kNoteFields[index])),
            {CurrentProductId});
        QTextEdit* note = m_notes[index];
        // The divisions are in whole numbers: the pop-up opens 150 by 150 pixels in from the
        // window's corner and is 400 wide and 366 high.
        note->setGeometry(QRect(mapToGlobal(QPoint(2250 / 15, 2250 / 15)), QSize(6000 / 15, 5500 / 15)));
        note->setWindowTitle(caption);
        // The pop-up remembers the product it was opened for. If another thumbnail is clicked
        // while it is open, typing still goes to the first product and not to the new
        // CurrentProductId.
        m_noteProduct = CurrentProductId;
        // Setting the text raises textChanged, and without this flag MemoChanged would write the
        // text just read straight back. The catch block resets it too, or later typing would no
        // longer be stored.
        m_fillingNote = true;
        zk::SetStoredText(note, rs.isEmpty() ? QString() : rs.text(QString::fromLatin1(kNoteFields[index])));
        m_fillingNote = false;
        note->show();
    } catch (...) {
        m_fillingNote = false;
        ReportError(QStringLiteral("ShowMemoFields"), false);
    }
}

// Runs on each change of the text and writes the whole memo at once, so there is no save step and
// closing the pop-up loses nothing already stored. Changes made while ShowMemoFields fills the box
// are passed over.
void FrmAlbumAll::MemoChanged(int index)
{
    if (m_fillingNote || m_noteProduct.isEmpty() || index < 0 || index > 3)
        return;
    try {
        DbConnection.execute(
            QStringLiteral("update tblPictures set %1 = ? where IDPict = ?").arg(QString::fromLatin1(kNoteFields[index])),
            {zk::StoredText(m_notes[index]), m_noteProduct});
    } catch (...) {
        ReportError(QStringLiteral("PopUpNote_Change"), false);
    }
}
