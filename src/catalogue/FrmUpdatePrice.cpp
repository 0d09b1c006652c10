/*
 * Raises or lowers the prices of chosen products by a percentage. A filter (all products, a date
 * or a category) fills the candidate list, the transfer buttons move products into the chosen
 * list, and CmdSave_Click hands the ids of that list to PriceUpdate::Apply. Both lists are XArray
 * tables with the same layout, the visible text in column 0 and the product's IDPict in a hidden
 * column 1. The filter is read from the option buttons whenever it is needed, so no copy of it has
 * to be kept in step.
 */
#include "catalogue/FrmUpdatePrice.h"

#include "catalogue/NumberFormat.h"
#include "core/NumberInput.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/FrameServices.h"
#include "core/SharedState.h"
#include "catalogue/CategoryTree.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QCalendarWidget>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>

#include <algorithm>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

FrmUpdatePrice::FrmUpdatePrice(QWidget* parent)
    : QDialog(parent)
    , m_form(this, 10200, 6780)
{
    using zk::Ctl;
    setObjectName(QStringLiteral("FrmUpdatePrice"));
    setModal(true);
    // Calendar1 and CatTree take the same rectangle; Option_Click shows at most one of them.
    // Controls that share a name are told apart by the last number of their entry, which gives
    // object names such as "CmdTransfer(2)".
    m_form.build({
        {Ctl::Frame3D, "SSFrame2", {120, 60, 4800, 3840}, "Step I- Product selection "},
        {Ctl::Option3D, "OptSel", {120, 300, 2200, 255}, "All products", {}, {}, "SSFrame2"},
        {Ctl::Option3D, "OptDate", {120, 600, 2200, 255}, "Supplements / Updates", {}, {}, "SSFrame2"},
        {Ctl::Option3D, "OptCat", {120, 900, 2200, 255}, "Category wise", {}, {}, "SSFrame2"},
        {Ctl::Calendar, "Calendar1", {120, 1260, 4560, 2040}, {}, {}, {}, "SSFrame2"},
        {Ctl::TreeView, "CatTree", {120, 1260, 4560, 2040}, {}, {}, {}, "SSFrame2"},
        {Ctl::Button3D, "CmdGo", {120, 3360, 2400, 375}, "Click to apply filter", {}, {}, "SSFrame2"},
        {Ctl::Button3D, "cmdReset", {2640, 3360, 1200, 375}, "&Reset", {}, {}, "SSFrame2"},
        {Ctl::Frame3D, "SSFrame1", {5040, 60, 5040, 1500}, "Step II - Price Update Criterion"},
        {Ctl::Option3D, "SSOptUC", {120, 300, 2000, 255}, "Increase by", {}, {}, "SSFrame1", -1, 0},
        {Ctl::Option3D, "SSOptUC", {120, 660, 2000, 255}, "Decrease by", {}, {}, "SSFrame1", -1, 1},
        {Ctl::TextBox, "TxtMargin", {2400, 450, 1500, 315}, "0.00", {}, {}, "SSFrame1"},
        {Ctl::Label, "LblPercent", {3960, 480, 300, 255}, "%", {}, {}, "SSFrame1"},
        {Ctl::Frame3D, "SSFrame3", {120, 3960, 9960, 2100}, "Step III - Select  products for price updates"},
        {Ctl::Label, "LblMaster", {120, 270, 4200, 255}, "Catalog Products", {}, {}, "SSFrame3"},
        {Ctl::DataList, "TDBLMasterkeywords", {120, 540, 4200, 1440}, {}, {}, {}, "SSFrame3"},
        {Ctl::Button3D, "CmdTransfer", {4500, 300, 960, 315}, ">", {}, {}, "SSFrame3", -1, 0},
        {Ctl::Button3D, "CmdTransfer", {4500, 690, 960, 315}, "<", {}, {}, "SSFrame3", -1, 1},
        {Ctl::Button3D, "CmdTransfer", {4500, 1080, 960, 315}, ">>", {}, {}, "SSFrame3", -1, 2},
        {Ctl::Button3D, "CmdTransfer", {4500, 1470, 960, 315}, "<<", {}, {}, "SSFrame3", -1, 3},
        {Ctl::Label, "LblChosen", {5640, 270, 4200, 255}, "Selected Products", {}, {}, "SSFrame3"},
        {Ctl::DataList, "TDBLProductkeyword", {5640, 540, 4200, 1440}, {}, {}, {}, "SSFrame3"},
        {Ctl::Frame3D, "SSFrame4", {5040, 1680, 5040, 1500}, "Step IV- Click to Process for Price Update"},
        {Ctl::Button3D, "CmdSave", {240, 480, 2100, 615}, "&Process", "click to process price update", {}, "SSFrame4"},
        {Ctl::Button3D, "CmdExit", {2640, 480, 2100, 615}, "&Cancel", "click to skip price update process and exit",
         {}, "SSFrame4"},
    });
    m_form.get<QLineEdit>(QStringLiteral("TxtMargin"))->setAlignment(Qt::AlignRight);
    m_form.get<QLineEdit>(QStringLiteral("TxtMargin"))->setText(NumberInput::Show(0, 2));
    NumberInput::Bind(m_form.get<QLineEdit>(QStringLiteral("TxtMargin")), -1);
    m_form.get<QRadioButton>(QStringLiteral("OptSel"))->setChecked(true);
    // Neither direction is chosen when the window opens.
    auto* increase = m_form.get<QRadioButton>(QStringLiteral("SSOptUC(0)"));
    auto* decrease = m_form.get<QRadioButton>(QStringLiteral("SSOptUC(1)"));
    // With auto-exclusion on, a checked button could not be cleared by clicking it. Switched off,
    // a second click leaves neither direction chosen, and the two handlers below keep both from
    // being on at once. Clearing the other button emits toggled(false), which its handler ignores,
    // so the two do not call each other in a circle.
    increase->setAutoExclusive(false);
    decrease->setAutoExclusive(false);
    connect(increase, &QRadioButton::toggled, this, [decrease](bool on) {
        if (on)
            decrease->setChecked(false);
    });
    connect(decrease, &QRadioButton::toggled, this, [increase](bool on) {
        if (on)
            increase->setChecked(false);
    });
    m_form.control(QStringLiteral("Calendar1"))->hide();
    m_form.control(QStringLiteral("CatTree"))->hide();
    for (const char* list : {"TDBLMasterkeywords", "TDBLProductkeyword"}) {
        auto* view = m_form.get<QTableView>(QString::fromLatin1(list));
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    }
    m_candidates.SetCaptions({QStringLiteral("Catalog Products"), QString()});
    m_chosen.SetCaptions({QStringLiteral("Selected Products"), QString()});

    // These react to clicked, which setChecked does not emit; cmdReset_Click therefore calls
    // Option_Click itself.
    for (const char* option : {"OptSel", "OptDate", "OptCat"})
        connect(m_form.get<QRadioButton>(QString::fromLatin1(option)), &QRadioButton::clicked, this,
                &FrmUpdatePrice::Option_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdGo")), &QPushButton::clicked, this, &FrmUpdatePrice::CmdGo_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("cmdReset")), &QPushButton::clicked, this,
            &FrmUpdatePrice::cmdReset_Click);
    for (int i = 0; i < 4; ++i)
        connect(m_form.get<QPushButton>(QStringLiteral("CmdTransfer(%1)").arg(i)), &QPushButton::clicked, this,
                [this, i] { CmdTransfer_Click(i); });
    // A double click acts as the ">" button in this list and as "<" in the other, and so takes in
    // all the selected rows.
    connect(m_form.get<QTableView>(QStringLiteral("TDBLMasterkeywords")), &QTableView::doubleClicked, this,
            [this] { CmdTransfer_Click(0); });
    connect(m_form.get<QTableView>(QStringLiteral("TDBLProductkeyword")), &QTableView::doubleClicked, this,
            [this] { CmdTransfer_Click(1); });
    connect(m_form.get<QPushButton>(QStringLiteral("CmdSave")), &QPushButton::clicked, this,
            &FrmUpdatePrice::CmdSave_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdExit")), &QPushButton::clicked, this,
            &FrmUpdatePrice::CmdExit_Click);
    m_form.applyDesignSize();

    // Load.
    try {
        ApplyFormStyle(this);
        setWindowTitle(QStringLiteral("Update Price"));
        FillCategoryTree(m_form.get<QTreeWidget>(QStringLiteral("CatTree")));
    } catch (...) {
        ReportError(QStringLiteral("FrmUpdatePrice"), false);
    }
    for (zk::XArray* table : {&m_candidates, &m_chosen}) {
        // Rows 1 to 0 make an empty table, while columns 0 to 1 stay defined so that rows can be
        // appended.
        table->ReDim(1, 0, 0, 1);
        table->ReBind();
    }
    zk::BindXArray(m_form.control(QStringLiteral("TDBLMasterkeywords")), &m_candidates);
    zk::BindXArray(m_form.control(QStringLiteral("TDBLProductkeyword")), &m_chosen);
    for (const char* list : {"TDBLMasterkeywords", "TDBLProductkeyword"})
        m_form.get<QTableView>(QString::fromLatin1(list))->setColumnHidden(1, true);
}

FrmUpdatePrice::~FrmUpdatePrice() = default;

PriceUpdate::Filter FrmUpdatePrice::filter() const
{
    if (m_form.get<QRadioButton>(QStringLiteral("OptCat"))->isChecked())
        return PriceUpdate::Filter::Category;
    if (m_form.get<QRadioButton>(QStringLiteral("OptDate"))->isChecked())
        return PriceUpdate::Filter::Supplements;
    return PriceUpdate::Filter::AllProducts;
}

void FrmUpdatePrice::Option_Click()
{
    const PriceUpdate::Filter f = filter();
    m_form.control(QStringLiteral("CatTree"))->setVisible(f == PriceUpdate::Filter::Category);
    m_form.control(QStringLiteral("Calendar1"))->setVisible(f == PriceUpdate::Filter::Supplements);
}

// Runs the product query for the filter as it is set at this moment and replaces the table's rows
// with the result. Both lists are filled this way and differ only in table, view and sort order.
void FrmUpdatePrice::fill(zk::XArray& table, QWidget* list, const QString& orderBy)
{
    try {
        QString categoryId;
        if (filter() == PriceUpdate::Filter::Category) {
            QTreeWidgetItem* node = m_form.get<QTreeWidget>(QStringLiteral("CatTree"))->currentItem();
            // With no node selected the category id stays empty and goes to ProductQuery like
            // that.
            categoryId = node ? CategoryNodeTag(node) : QString();
        }
        const QDate upTo = m_form.get<QCalendarWidget>(QStringLiteral("Calendar1"))->selectedDate();
        zk::Params params;
        // The call also fills params, so it has to come before the query that uses them.
        const QString sql = PriceUpdate::ProductQuery(filter(), categoryId, upTo, orderBy, params);
        const zk::Recordset rs = DbConnection.query(sql, params);
        // The old rows are dropped only after the query has succeeded, so an error in it leaves
        // the list as it was.
        table.Clear();
        table.ReDim(1, rs.recordCount(), 0, 1);
        int row = 1;
        for (const QVariantList& r : rs.rows()) {
            // The query returns the id first and the text second; the table holds them the other
            // way round because its first column is the visible one. Three records fill rows 1 to
            // 3, and none leaves the table empty.
            table.SetValue(row, 0, r.value(1).toString().trimmed());
            table.SetValue(row, 1, r.value(0).toString().trimmed());
            ++row;
        }
        zk::BindXArray(list, &table);
        table.ReBind();
        if (auto* view = qobject_cast<QTableView*>(list))
            view->setColumnHidden(1, true);
    } catch (...) {
        ReportError(QStringLiteral("FrmUpdatePrice"), false);
    }
}

void FrmUpdatePrice::TDBFillinComboQy(const QString& orderBy)
{
    fill(m_candidates, m_form.control(QStringLiteral("TDBLMasterkeywords")), orderBy);
}

void FrmUpdatePrice::TDBFillinComboQySec(const QString& orderBy)
{
    fill(m_chosen, m_form.control(QStringLiteral("TDBLProductkeyword")), orderBy);
}

// Refills the candidates only; products already chosen stay, so a selection can be gathered
// through several filters in turn.
void FrmUpdatePrice::CmdGo_Click()
{
    TDBFillinComboQy(QStringLiteral("ORDER BY SequenceI"));
}

// Returns to "All products" and empties the candidates without running a query. The chosen
// products are not touched.
void FrmUpdatePrice::cmdReset_Click()
{
    m_form.get<QRadioButton>(QStringLiteral("OptSel"))->setChecked(true);
    Option_Click();
    m_candidates.Clear();
    m_candidates.ReDim(1, 0, 0, 1);
    m_candidates.ReBind();
}

// Gives the table rows, not the view rows, of the selection in ascending order. When no whole row
// is selected, the row of the current cell counts as the selection. The sorting is needed because
// a selection model does not promise its rows in table order.
QList<int> FrmUpdatePrice::selectedRows(const char* list) const
{
    auto* view = m_form.get<QTableView>(QString::fromLatin1(list));
    const zk::XArray& table = QLatin1String(list) == QLatin1String("TDBLMasterkeywords") ? m_candidates : m_chosen;
    QList<int> rows;
    if (view->selectionModel()) {
        for (const QModelIndex& index : view->selectionModel()->selectedRows())
            rows << table.TableRow(index.row());
    }
    if (rows.isEmpty() && view->currentIndex().isValid())
        rows << table.TableRow(view->currentIndex().row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Index 0 adds the selected candidates, 1 removes the selected chosen products, 2 replaces the
// chosen list with everything the filter finds, and 3 empties it.
void FrmUpdatePrice::CmdTransfer_Click(int index)
{
    try {
        if (index == 0) {
            if (m_candidates.Count(1) == 0)
                return;
            for (int row : selectedRows("TDBLMasterkeywords")) {
                // The product is read again, so the code put into the chosen list is the one
                // stored now. If it has gone, the error ends the transfer; rows handled before it
                // stay added.
                const zk::Recordset rs = DbConnection.query(
                    QStringLiteral("SELECT IDPict, ItemCode FROM tblPictures WHERE IDPict = ?"),
                    {m_candidates.Value(row, 1)});
                if (rs.eof())
                    zk::throwRuntimeError(3021, QStringLiteral("No current record."));
                const QString code = rs.text(QStringLiteral("ItemCode")).trimmed();
                // Collected anew for each row, so that a code added a moment ago in this same loop
                // is among those given to CodeListed.
                QStringList listed;
                for (int r = m_chosen.LowerBound(1); r <= m_chosen.UpperBound(1); ++r)
                    listed << m_chosen.Value(r, 0).toString();
                if (!PriceUpdate::CodeListed(code, listed))
                    m_chosen.AppendRow({code, rs.text(QStringLiteral("IDPict")).trimmed()});
                // Done inside the loop so that the rows added so far are already shown if a later
                // product raises the error.
                m_chosen.ReBind();
            }
        } else if (index == 1) {
            if (m_chosen.Count(1) == 0)
                return;
            // The ids are gathered before anything is deleted because each deletion moves the rows
            // below it up. With rows 2 and 3 selected, the former row 3 is row 2 once the first
            // has gone, so each product is looked up again by its id.
            QStringList ids;
            for (int row : selectedRows("TDBLProductkeyword"))
                ids << m_chosen.Value(row, 1).toString();
            for (const QString& id : ids) {
                for (int r = m_chosen.LowerBound(1); r <= m_chosen.UpperBound(1); ++r) {
                    if (m_chosen.Value(r, 1).toString() == id) {
                        m_chosen.DeleteRows(r);
                        break;
                    }
                }
            }
            m_chosen.ReBind();
        } else if (index == 2) {
            // Queries the database with the current filter instead of copying the candidate list,
            // so a filter changed since the last click on CmdGo already counts here. Rows chosen
            // earlier are replaced, not added to.
            TDBFillinComboQySec(QStringLiteral("ORDER BY ItemCode"));
        } else if (index == 3) {
            m_chosen.Clear();
            m_chosen.ReDim(1, 0, 0, 1);
            m_chosen.ReBind();
        }
    } catch (...) {
        ReportError(QStringLiteral("FrmUpdatePrice"), false);
    }
}

// Checks the percentage first, then the direction, and only then collects the ids and applies the
// change. Each early return leaves the window open with the lists unchanged.
void FrmUpdatePrice::CmdSave_Click()
{
    auto* margin = m_form.get<QLineEdit>(QStringLiteral("TxtMargin"));
    // The percentage is read whole, by the desktop's number rule ("10,5" is
    // 10.5 on a German desktop and refused on an English one).
    const std::optional<double> typed = NumberInput::Read(margin->text());
    if (margin->text().isEmpty() || !typed) {
        zk::MsgBox(NumberInput::Refusal(margin->text(), QStringLiteral("Fill the valid price.")), zk::MsgButtons::OK,
                   zk::MsgIcon::Critical);
        return;
    }
    const double percent = *typed;
    // Writes the number back as it was understood, so the user sees the value that will be used.
    margin->setText(NumberInput::Show(percent, -1));
    // Zero or a negative number ends the click without a message; a reduction is asked for through
    // the direction, not by a minus sign.
    if (percent <= 0)
        return;
    // Stays None when neither button is checked, and PercentAllowed is given that value to judge
    // too.
    PriceUpdate::Direction direction = PriceUpdate::Direction::None;
    if (m_form.get<QRadioButton>(QStringLiteral("SSOptUC(0)"))->isChecked())
        direction = PriceUpdate::Direction::Increase;
    else if (m_form.get<QRadioButton>(QStringLiteral("SSOptUC(1)"))->isChecked())
        direction = PriceUpdate::Direction::Decrease;
    if (!PriceUpdate::PercentAllowed(percent, direction)) {
        // A decrease of more than 100 per cent would leave negative prices.
        zk::MsgBox(QStringLiteral("Fill the valid price."), zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    QStringList ids;
    for (int r = m_chosen.LowerBound(1); r <= m_chosen.UpperBound(1); ++r)
        ids << m_chosen.Value(r, 1).toString();
    zk::WaitCursor wait;
    try {
        PriceUpdate::Apply(percent, direction, ids);
    } catch (...) {
        // The normal pointer comes back before the error is reported. The window then stays open
        // with the chosen list intact, so the user can try again.
        wait.restore();
        ReportError(QStringLiteral("FrmUpdatePrice"), false);
        return;
    }
    wait.restore();
    // The browsing windows' information panes show the new prices.
    if (FrameServices* frame = Frame())
        frame->RefreshInfoPanes();
    // Reached only when Apply has returned without an error, so an accepted dialog tells the
    // opener that the update ran.
    accept();
}

void FrmUpdatePrice::CmdExit_Click()
{
    reject();
}
