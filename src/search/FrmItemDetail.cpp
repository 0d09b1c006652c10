/*
 * Shows one product in a modal dialog with three tabs: its detail page, a table of its multimedia
 * documents and a list of closeout pictures. ShowItemDetail drives it: it creates the dialog, sets
 * VarItemId, calls Form_Load and then blocks in exec. The constructor builds and wires the widgets
 * without reading any product data, so VarItemId has to be set before Form_Load. Form_Load first
 * enables or disables the second and third tabs from quick existence queries, then fills all
 * three. The table keeps a hidden document id, which the launch button later turns into a document
 * to open.
 */
#include "search/FrmItemDetail.h"

#include "catalogue/ProductLookups.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
#include "platform/IconStore.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"
#include "imaging/PicturePipeline.h"
#include "outsidepage/OutsidePage.h"
#include "search/DocumentFiles.h"
#include "search/SearchHooks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>

FrmItemDetail::FrmItemDetail(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmItemDetail"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Integer division gives a size of 692 by 462 pixels.
    resize(10380 / 15, 6930 / 15);
    auto* layout = new QVBoxLayout(this);
    SSIndexTabDetail = new QTabWidget(this);
    SSIndexTabDetail->setObjectName(QStringLiteral("SSIndexTabDetail"));
    auto* content = new QWidget;
    auto* cl = new QVBoxLayout(content);
    TxtWebBrowser = new OutsidePageView(content);
    TxtWebBrowser->setObjectName(QStringLiteral("TxtWebBrowser"));
    CmdRefresh = new QPushButton(QStringLiteral("&Refresh"), content);
    CmdRefresh->setObjectName(QStringLiteral("CmdRefresh"));
    cl->addWidget(TxtWebBrowser);
    cl->addWidget(CmdRefresh, 0, Qt::AlignLeft);
    SSIndexTabDetail->addTab(content, QStringLiteral("Content"));
    auto* multimedia = new QWidget;
    auto* ml = new QHBoxLayout(multimedia);
    // The dialog owns the model, because setModel does not take ownership. Both FunFillImfo and
    // the launch button work on this same array.
    Annexure = new zk::XArray(this);
    TDBListAnnexure = new QTableView(multimedia);
    TDBListAnnexure->setObjectName(QStringLiteral("TDBListAnnexure"));
    TDBListAnnexure->setModel(Annexure);
    TDBListAnnexure->setSelectionBehavior(QAbstractItemView::SelectRows);
    TDBListAnnexure->setSelectionMode(QAbstractItemView::SingleSelection);
    TDBListAnnexure->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TDBListAnnexure->horizontalHeader()->setStretchLastSection(true);
    TDBListAnnexure->verticalHeader()->setVisible(false);
    SSCMDAdditionalView = new QPushButton(QStringLiteral("Launch View"), multimedia);
    SSCMDAdditionalView->setObjectName(QStringLiteral("SSCMDAdditionalView(3)"));
    SSCMDAdditionalView->setToolTip(QStringLiteral("click to view the selected document"));
    ml->addWidget(TDBListAnnexure, 1);
    ml->addWidget(SSCMDAdditionalView, 0, Qt::AlignTop);
    SSIndexTabDetail->addTab(multimedia, QStringLiteral("Multimedia"));
    ListViewAdditionalImages = new QListWidget;
    ListViewAdditionalImages->setObjectName(QStringLiteral("ListViewAdditionalImages"));
    ListViewAdditionalImages->setViewMode(QListView::IconMode);
    ListViewAdditionalImages->setIconSize(QSize(105, 105));
    ListViewAdditionalImages->setResizeMode(QListView::Adjust);
    SSIndexTabDetail->addTab(ListViewAdditionalImages, QStringLiteral("Closeout"));
    layout->addWidget(SSIndexTabDetail);
    CmdClose = new QPushButton(QStringLiteral("Close"), this);
    CmdClose->setObjectName(QStringLiteral("CmdClose"));
    CmdClose->setToolTip(QStringLiteral("click to close window"));
    layout->addWidget(CmdClose, 0, Qt::AlignRight);
    connect(CmdClose, &QPushButton::clicked, this, &QDialog::accept);
    // Reloads what the view already shows; the detail page is not written again.
    connect(CmdRefresh, &QPushButton::clicked, this, [this] {
        TxtWebBrowser->reload();
    });
    connect(SSCMDAdditionalView, &QPushButton::clicked, this, [this] { SSCMDAdditionalView_Click(); });
}

// FunTabHasData and FunFillImfo catch their own exceptions, so a failure there still leaves a
// usable dialog. An exception from the styling or title steps lands here and skips the filling.
void FrmItemDetail::Form_Load()
{
    try {
        ApplyFormStyle(this);
        setWindowTitle(QStringLiteral("Product Info Sheet (View Only) - ") + GetProductCode(CurrentProductId));
        // Tab 0 is selected before the others may be disabled, and PgAnableDesable never touches
        // it, so the dialog opens on an enabled tab.
        SSIndexTabDetail->setCurrentIndex(0);
        PgAnableDesable();
        FunFillImfo(VarItemId);
    } catch (...) {
        ReportError(QStringLiteral("FrmItemDetail"), false);
    }
}

// Tab 1 asks for multimedia documents; any other number asks for closeout rows. "limit 1" is
// enough because just the existence of a row matters. A failed query is reported and counts as no
// data, which disables the tab.
bool FrmItemDetail::FunTabHasData(int tab)
{
    try {
        if (tab == 1) {
            if (VarItemId.isEmpty())
                return false;
            return !DbConnection.query(QStringLiteral("select ID from TblDisplayBigSizeNote where IDPict = ? limit 1"),
                                       {VarItemId}).isEmpty();
        }
        return !DbConnection.query(QStringLiteral("select CloseId from tblCloseout where PictId = ? limit 1"), {VarItemId})
                    .isEmpty();
    } catch (...) {
        ReportError(QStringLiteral("FunTabHasData"), false);
        return false;
    }
}

void FrmItemDetail::PgAnableDesable()
{
    SSIndexTabDetail->setTabEnabled(1, FunTabHasData(1));
    SSIndexTabDetail->setTabEnabled(2, FunTabHasData(2));
}

// Fills the page, the document table and the pictures in that order, so an exception in one step
// leaves the later ones unfilled.
void FrmItemDetail::FunFillImfo(const QString& productId)
{
    try {
        const SearchHooks& h = SearchServices();
        QString page;
        // Both hooks must be set before either is called, since the page is written first and its
        // path asked for afterwards. Otherwise the path stays empty and the view is cleared.
        if (h.WriteProductDetailPage && h.ProductDetailPagePath) {
            h.WriteProductDetailPage(productId);
            page = h.ProductDetailPagePath();
        }
        if (!page.isEmpty() && QFileInfo(page).isFile())
            TxtWebBrowser->showFile(page);
        else
            TxtWebBrowser->clear();

        FillListFromSql(TDBListAnnexure, *Annexure,
                        QStringLiteral("select distinct DesName as name, ID as id from TblDisplayBigSizeNote where IDPict = ?"),
                        {QStringLiteral("name"), QStringLiteral("id")}, {productId});
        Annexure->SetCaptions({QStringLiteral("Multimedia Files for Product"), QStringLiteral("id")});
        // The id column is hidden from the user but stays in the array, where
        // FunSSCMDAdditionalViewClick reads it.
        TDBListAnnexure->setColumnHidden(1, true);

        ListViewAdditionalImages->clear();
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select CloseId, ImgName, CFileName from tblCloseout where PictId = ?"), {productId});
        const QString folder = QDir(DataFolderPath).filePath(DataNames::Closeout);
        zk::IconStore icons(QSize(105, 105));
        for (const QVariantList& row : rs.rows()) {
            const QString name = row.value(2).toString();
            // The name comes from a table row, and QDir::filePath returns an absolute name
            // unchanged, ignoring the folder. It is therefore checked before joining.
            if (name.trimmed().isEmpty() || !zk::IsSafeFileName(name))
                continue;
            const QString path = QDir(folder).filePath(name);
            if (!QFileInfo(path).isFile())
                continue;
            // A picture without a thumbnail is left out (no other entry's icon is borrowed).
            if (!AddThumbnailToImageList(path, row.value(0).toString(), 105, 105, nullptr, this, icons))
                continue;
            auto* item = new QListWidgetItem(icons.icon(path), row.value(1).toString());
            // Each entry carries its CloseId under UserRole and its full picture path under
            // UserRole + 1.
            item->setData(Qt::UserRole, row.value(0));
            item->setData(Qt::UserRole + 1, path);
            ListViewAdditionalImages->addItem(item);
        }
    } catch (...) {
        ReportError(QStringLiteral("FunFillImfo"), false);
    }
}

// Returns an empty string when no row is current or an exception occurs. The argument is ignored.
QString FrmItemDetail::FunSSCMDAdditionalViewClick(int)
{
    try {
        const QModelIndex current = TDBListAnnexure->currentIndex();
        if (!current.isValid())
            return QString();
        // TableRow converts the view's row to the array's own row number. The id is the second
        // column, so with a lower bound of 0 it is read from column 1.
        const QVariant id = Annexure->Value(Annexure->TableRow(current.row()), Annexure->LowerBound(2) + 1);
        return MultimediaDocument(id.toLongLong());
    } catch (...) {
        ReportError(QStringLiteral("FunSSCMDAdditionalViewClick"), false);
        return QString();
    }
}

void FrmItemDetail::SSCMDAdditionalView_Click()
{
    const QString document = FunSSCMDAdditionalViewClick(3);
    // An empty result covers a failed lookup as well as a missing selection, so both lead to this
    // message.
    if (document.isEmpty()) {
        zk::MsgBox(QStringLiteral("Select document from the list for viewing or printing"), zk::MsgButtons::OK,
                   zk::MsgIcon::Critical);
        return;
    }
    OpenDocument(document);
}

// Without an owner the main window becomes the parent, if there is one. The dialog lives on the
// stack and is destroyed with its child widgets once exec returns.
void ShowItemDetail(const QString& productId, QWidget* owner)
{
    FrmItemDetail sheet(owner ? owner : MainWindowOrNull());
    sheet.VarItemId = productId;
    sheet.Form_Load();
    sheet.exec();
}
