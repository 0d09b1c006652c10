/*
 * Lets the user choose which search keywords belong to the product in CurrentProductId, using a
 * list of all keywords beside a list of the included ones. Both lists are loaded in the
 * constructor into MasterKeywordRows and ProductKeywordRows, and bindList copies these into the
 * tables. The transfer buttons and double clicks change ProductKeywordRows in memory and then
 * redraw its table. The included keywords are stored only by cmdSave_Click, so Cancel drops the
 * changes. CurrentProductId is shared state read at loading and again at saving, so it must stay
 * the same while the window is open.
 */
#include "catalogue/frmProductkeyword.h"

#include "catalogue/Keywords.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kLabel = QStringLiteral("frmProductkeyword");
// KeywordId has to stay the first column and KeywordName the second, because fillProductkeyword
// reads this result by position.
const QString kAllKeywords =
    QStringLiteral("select KeywordId, KeywordName from TblKeyword order by KeywordName COLLATE LOCALIZED");

// Column 0 shows the name and hidden column 1 holds the id. Cells are read-only because the row
// lists, not the table cells, are what gets transferred and saved.
QTableWidget* keywordList(QWidget* parent, const QString& name, const QString& heading)
{
    auto* list = new QTableWidget(0, 2, parent);
    list->setObjectName(name);
    list->setHorizontalHeaderLabels({heading, QStringLiteral("Id")});
    list->setColumnHidden(1, true);
    list->horizontalHeader()->setStretchLastSection(true);
    list->verticalHeader()->hide();
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return list;
}

// The selected rows of a list in the order of the selection.
QList<int> selectedRows(QTableWidget* list)
{
    QList<int> rows;
    for (const QModelIndex& index : list->selectionModel()->selectedRows()) rows.append(index.row());
    return rows;
}

}  // namespace

frmProductkeyword::frmProductkeyword(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmProductkeyword"));
    setWindowTitle(QStringLiteral("  Manage Search Keywords for Selected Product"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    Label1 = new QLabel(QStringLiteral("Product - Name ( Code)"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    TDBLMasterkeywords = keywordList(this, QStringLiteral("TDBLMasterkeywords"), QStringLiteral("Search Keywords (All)"));
    TDBLProductkeyword =
        keywordList(this, QStringLiteral("TDBLProductkeyword"), QStringLiteral("Included Search Keywords"));
    const QStringList captions = {QStringLiteral(">"), QStringLiteral("<"), QStringLiteral(">>"),
                                  QStringLiteral("<<")};
    const QStringList tips = {QStringLiteral("click to include selected search keywords"),
                              QStringLiteral("click to remove selected search keywords"),
                              QStringLiteral("click to include all  search keywords"),
                              QStringLiteral("click to clear all search keywords")};
    auto* transfer = new QVBoxLayout;
    transfer->addStretch();
    for (int i = 0; i < 4; ++i) {
        CmdTransfer[i] = new QPushButton(captions.at(i), this);
        CmdTransfer[i]->setObjectName(QStringLiteral("CmdTransfer(%1)").arg(i));
        CmdTransfer[i]->setToolTip(tips.at(i));
        // Push buttons in a dialog are auto-default unless told otherwise; this keeps the Enter
        // key from starting a transfer.
        CmdTransfer[i]->setAutoDefault(false);
        transfer->addWidget(CmdTransfer[i]);
        // The index is captured by value, since the loop variable is gone by the time a button is
        // clicked.
        connect(CmdTransfer[i], &QPushButton::clicked, this, [this, i] { CmdTransfer_Click(i); });
    }
    transfer->addStretch();
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    cmdSave->setToolTip(QStringLiteral("click to apply changes and exit"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("click to skip changes and exit"));

    auto* lists = new QHBoxLayout;
    lists->addWidget(TDBLMasterkeywords, 1);
    lists->addLayout(transfer);
    lists->addWidget(TDBLProductkeyword, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdSave);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(lists, 1);
    layout->addLayout(buttons);
    resize(560, 380);

    connect(cmdSave, &QPushButton::clicked, this, &frmProductkeyword::cmdSave_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmProductkeyword::cmdCancel_Click);
    // A double click acts like ">" or "<" on the whole selection, not on the clicked cell alone.
    connect(TDBLMasterkeywords, &QTableWidget::cellDoubleClicked, this, [this] { CmdTransfer_Click(0); });
    connect(TDBLProductkeyword, &QTableWidget::cellDoubleClicked, this, [this] { CmdTransfer_Click(1); });

    // Filling comes last because bindList writes to the tables created above. An error here is
    // reported and the window is still constructed.
    try {
        ApplyFormStyle(this);
        fillMasterkeyword(kAllKeywords);
        fillProductkeyword(QStringLiteral("select k.KeywordId, k.KeywordName from TblKeyword k, TblProductKeyword p "
                                          "where k.KeywordId = p.KeywordId and p.ProductID = ? "
                                          "order by k.KeywordName COLLATE LOCALIZED"),
                           {CurrentProductId});
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// Table row r always shows rows[r], with no sorting in between. CmdTransfer_Click relies on this
// when it uses selected row numbers as list indexes, so rebind after every change to a list.
void frmProductkeyword::bindList(QTableWidget* list, const QList<QPair<QString, QString>>& rows)
{
    list->clearContents();
    list->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        list->setItem(r, 0, new QTableWidgetItem(rows.at(r).first));
        list->setItem(r, 1, new QTableWidgetItem(rows.at(r).second));
    }
}

// Handles its own errors, so the constructor goes on to load the product's keywords even when this
// list fails.
void frmProductkeyword::fillMasterkeyword(const QString& sql, const zk::Params& params)
{
    try {
        zk::Recordset rs = DbConnection.query(sql, params);
        MasterKeywordRows.clear();
        for (; !rs.eof(); rs.moveNext())
            MasterKeywordRows.append({rs.text(QStringLiteral("KeywordName")).trimmed(),
                                      rs.text(QStringLiteral("KeywordId")).trimmed()});
        bindList(TDBLMasterkeywords, MasterKeywordRows);
    } catch (...) {
        ReportError(kLabel, false);
    }
}

// Reads by position: column 0 must be the id and column 1 the name. Errors go to the caller, and
// as the query runs before the clear, a failing query leaves the old rows in place.
void frmProductkeyword::fillProductkeyword(const QString& sql, const zk::Params& params)
{
    zk::Recordset rs = DbConnection.query(sql, params);
    ProductKeywordRows.clear();
    for (; !rs.eof(); rs.moveNext())
        ProductKeywordRows.append({rs.value(1).toString().trimmed(), rs.value(0).toString().trimmed()});
    bindList(TDBLProductkeyword, ProductKeywordRows);
}

// Compares names without regard to case, so "Gold" matches "gold". Stored names are already
// trimmed, and the caller must trim the name it passes.
bool frmProductkeyword::KeywordInList(const QList<QPair<QString, QString>>& rows, const QString& name)
{
    try {
        const QString wanted = name.toLower();
        // Names starting with "--" are reported as absent, so the caller appends them without a
        // duplicate check.
        if (wanted.left(2) == QLatin1String("--")) return false;
        return std::any_of(rows.cbegin(), rows.cend(),
                           [&](const QPair<QString, QString>& row) { return row.first.toLower() == wanted; });
    } catch (...) {
        ReportError(kLabel, false);
        return false;
    }
}

void frmProductkeyword::CmdTransfer_Click(int Index)
{
    try {
        switch (Index) {
        case 0: {
            if (MasterKeywordRows.isEmpty()) return;
            for (int row : selectedRows(TDBLMasterkeywords)) {
                if (row < 0 || row >= MasterKeywordRows.size()) continue;
                // The keyword is read again by its id, so one deleted since loading is skipped and
                // a renamed one is added under its current name. Additions go to the end of the
                // list, not into name order.
                zk::Recordset rs = DbConnection.query(
                    QStringLiteral("select KeywordId, KeywordName from TblKeyword where KeywordId = ?"),
                    {MasterKeywordRows.at(row).second.toInt()});
                if (rs.eof()) continue;
                const QString name = rs.text(QStringLiteral("KeywordName")).trimmed();
                if (!KeywordInList(ProductKeywordRows, name)) {
                    ProductKeywordRows.append({name, rs.text(QStringLiteral("KeywordId")).trimmed()});
                    bindList(TDBLProductkeyword, ProductKeywordRows);
                }
            }
            break;
        }
        case 1: {
            if (ProductKeywordRows.isEmpty()) return;
            // Ids are collected before anything is removed because each removal shifts later rows:
            // with rows 1 and 2 selected, removing row 1 would move the other to index 1.
            QStringList ids;
            for (int row : selectedRows(TDBLProductkeyword)) {
                if (row >= 0 && row < ProductKeywordRows.size()) ids.append(ProductKeywordRows.at(row).second);
            }
            for (const QString& id : ids) {
                for (int r = 0; r < ProductKeywordRows.size(); ++r) {
                    if (ProductKeywordRows.at(r).second == id) {
                        ProductKeywordRows.removeAt(r);
                        break;
                    }
                }
            }
            bindList(TDBLProductkeyword, ProductKeywordRows);
            break;
        }
        case 2:
            // Replaces the included list with a fresh read of the whole keyword table, so keywords
            // added since the window opened are included too.
            fillProductkeyword(kAllKeywords);
            break;
        case 3:
            ProductKeywordRows.clear();
            bindList(TDBLProductkeyword, ProductKeywordRows);
            break;
        default:
            break;
        }
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmProductkeyword::cmdSave_Click()
{
    try {
        QList<int> ids;
        for (const auto& row : ProductKeywordRows) ids.append(row.second.toInt());
        // Passes the complete list of ids in display order, not just the changes; after "<<" that
        // list is empty.
        StoreProductKeywords(CurrentProductId, ids);
        // Reached only when storing did not throw; otherwise the error is reported and the window
        // stays open with the list intact.
        accept();
    } catch (...) {
        ReportError(kLabel, false);
    }
}

void frmProductkeyword::cmdCancel_Click()
{
    reject();
}
