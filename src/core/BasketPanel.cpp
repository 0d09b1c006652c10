/*
 * Builds the basket list and its buttons and carries out their commands. A button press goes
 * through Click to a handler, which changes the basket through the window's Setup callbacks or the
 * BasketRows functions and then calls Refresh to read the Enquiry table back into the rows the
 * list shows. The command handlers catch and report their own exceptions, while Add lets them
 * through to its caller. A drop on the list arrives through eventFilter and by default ends in
 * AddSelected.
 */
#include "core/BasketPanel.h"

#include "core/BasketIcons.h"
#include "core/BasketRows.h"
#include "platform/ErrModule.h"
#include "core/ListBinding.h"
#include "core/SharedState.h"
#include "core/ThumbPane.h"
#include "core/WindowParts.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/XArray.h"

#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

QString BasketPanel::NoRowChosen()
{
    return QStringLiteral("There is no list item selected from selection basket for this operation.");
}

QList<BasketPanel::Tool> BasketPanel::StandardTools()
{
    return {{0, QStringLiteral("Add to basket")},
            {1, QStringLiteral("Add all to basket")},
            {2, QStringLiteral("Add current page to basket")},
            {3, QStringLiteral("Remove selected from basket")},
            {4, QStringLiteral("Remove all from basket")}};
}

// The window owns the panel as its QObject parent, but `rows` is only borrowed and must stay valid
// as long as the panel is used. `setup` is moved from here, so the body reads m_setup.
BasketPanel::BasketPanel(QWidget* window, zk::XArray* rows, Setup setup)
    : QObject(window), m_rows(rows), m_setup(std::move(setup))
{
    // The list: one column of names, no grid lines, no row numbers.
    m_list = MakeBasketList(window, rows, this);
    m_list->setShowGrid(false);
    m_list->setProperty("controlKind", QStringLiteral("TrueDBList50.TDBList"));
    m_list->verticalHeader()->setDefaultSectionSize(18);
    m_list->setDragDropMode(QAbstractItemView::DropOnly);
    if (m_setup.heading)
        m_setup.heading->setBuddy(m_list);   // "&S" is the access key of the basket list
    connect(m_list, &QAbstractItemView::doubleClicked, this, [this] { ShowCurrentPicture(); });
    // The buttons: pictures without captions in a raised panel.
    m_tools = new QFrame(window);
    m_tools->setObjectName(QStringLiteral("SSPanel3"));
    m_tools->setFrameShape(QFrame::Panel);
    m_tools->setFrameShadow(QFrame::Raised);
    m_tools->setProperty("controlKind", QStringLiteral("Threed.SSPanel"));
    auto* row = new QHBoxLayout(m_tools);
    row->setContentsMargins(4, 4, 4, 4);
    for (const Tool& tool : std::as_const(m_setup.tools)) {
        const int index = tool.index;
        // m_buttons has five slots, so a tool with another index gets no button.
        if (index < 0 || index > 4)
            continue;
        QPushButton* b = ArrayButton(m_tools, QStringLiteral("SSCmdToolBar"), index, QString(), tool.tip,
                                     [this, index] { Click(index); });
        b->setIcon(BasketToolIcon(index));
        b->setIconSize(QSize(26, 26));
        b->setMinimumSize(36, 36);
        b->setProperty("controlKind", QStringLiteral("Threed.SSCommand"));
        m_buttons[index] = b;
        row->addWidget(b);
    }
}

QPushButton* BasketPanel::ToolButton(int index) const
{
    // A slot stays null when the window's tool list left that button out, so callers must check
    // the result even for 0 to 4.
    return index >= 0 && index < 5 ? m_buttons[index] : nullptr;
}

QList<QWidget*> BasketPanel::Controls() const
{
    QList<QWidget*> controls{m_list};
    for (QPushButton* b : m_buttons)
        if (b)
            controls << b;
    return controls;
}

void BasketPanel::Click(int index)
{
    switch (index) {
    case 0: AddSelected(); break;
    case 1: AddAll(); break;
    case 2: AddCurrentPage(); break;
    case 3: RemoveSelected(); break;
    case 4: Clear(); break;
    default: break;
    }
}

void BasketPanel::Refresh()
{
    try {
        // A throw from here skips the fill below and is reported as a failed refresh.
        if (m_setup.beforeRefresh)
            m_setup.beforeRefresh();
        // The order of the fields matters: PictId is the fourth, column 3, which
        // ShowCurrentPicture and the default key column of ChosenBasketKeys rely on.
        FillListFromSql(m_list, *m_rows, QStringLiteral("select * from Enquiry order by EnName COLLATE LOCALIZED"),
                        {QStringLiteral("EnName"), QStringLiteral("PathP"), QStringLiteral("Content"),
                         QStringLiteral("PictId")});
        // Only the name is shown, but the hidden columns stay in m_rows, where the handlers read
        // the path, content and key.
        for (int c = 1; c < m_rows->columnCount(); ++c)
            m_list->setColumnHidden(c, true);
        // Making the first row current also selects it, so the previous selection is not kept.
        // Pressing Remove right after a refresh therefore acts on the top row.
        if (m_rows->rowCount() > 0)
            m_list->setCurrentIndex(m_rows->index(0, 0));
    } catch (...) {
        ReportError(QStringLiteral("RefreshList"), false);
    }
}

void BasketPanel::AddSelected()
{
    try {
        const QStringList ids = m_setup.selectedIds ? m_setup.selectedIds() : QStringList();
        // With an empty message the code goes on: Add returns at once for the empty list, and the
        // basket list is still refreshed.
        if (ids.isEmpty() && !m_setup.nothingSelected.isEmpty()) {
            zk::MsgBox(m_setup.nothingSelected, zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        Add(ids);
        Refresh();
    } catch (...) {
        ReportError(QStringLiteral("AddSelectedToBasket"), false);
    }
}

// Has no try block of its own, so a throw from addOne leaves before the commit and reaches the
// caller. Unlike AddToBasketInOneTransaction, it passes the ids on untrimmed and does not skip
// blank ones.
void BasketPanel::Add(const QStringList& ids)
{
    if (ids.isEmpty() || !m_setup.addOne)
        return;
    zk::Transaction tx(DbConnection);
    for (const QString& id : ids)
        m_setup.addOne(id);
    tx.commit();
}

void BasketPanel::AddAll()
{
    try {
        if (m_setup.addAll)
            m_setup.addAll();
        Refresh();
    } catch (...) {
        ReportError(QStringLiteral("AddMailAll"), false);
    }
}

void BasketPanel::AddCurrentPage()
{
    if (!m_setup.pageIds)
        return;
    try {
        // The page's ids are collected before the transaction begins, because pageIds() is
        // evaluated as an argument.
        AddToBasketInOneTransaction(m_setup.pageIds(), m_setup.addOne);
        Refresh();
    } catch (...) {
        ReportError(QStringLiteral("AddCurrentpgimgs"), false);
    }
}

void BasketPanel::RemoveSelected()
{
    try {
        // The keys are copied out before anything is deleted, since Refresh refills the rows that
        // the selected indexes point into.
        const QStringList keys = ChosenBasketKeys(m_list, *m_rows, m_setup.currentRowCounts);
        if (keys.isEmpty()) {
            zk::MsgBox(m_setup.nothingChosen, zk::MsgButtons::OK, zk::MsgIcon::Information);
            if (m_setup.currentRowCounts)
                m_list->setFocus();
            return;
        }
        // Set up only after the early return, so the message box above does not appear under a
        // wait cursor.
        zk::WaitCursor wait;
        RemoveFromBasket(keys);
        Refresh();
    } catch (...) {
        ReportError(QStringLiteral("RemoveSelected"), false);
    }
}

void BasketPanel::Clear()
{
    try {
        if (m_setup.clear)
            m_setup.clear();
        else
            EmptyBasket();
        Refresh();
    } catch (...) {
        ReportError(QStringLiteral("ClearSelectionBasket"), false);
    }
}

void BasketPanel::ShowCurrentPicture()
{
    try {
        const QModelIndex current = m_list->currentIndex();
        // The list's row number is first turned into the row number that Value expects. Column 3
        // holds PictId, as filled by Refresh.
        if (current.isValid() && m_setup.showPicture)
            m_setup.showPicture(m_rows->Value(m_rows->TableRow(current.row()), 3).toString());
    } catch (...) {
        ReportError(QStringLiteral("LstEnquiry_DblClick"), false);
    }
}

bool BasketPanel::eventFilter(QObject* watched, QEvent* event)
{
    // Thumbnails dropped on the basket list join the basket.
    if (watched == m_list->viewport()) {
        const bool enter = event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove;
        if (enter || event->type() == QEvent::Drop) {
            // The cast holds for all three event types, because Qt derives the drag enter and drag
            // move events from QDropEvent.
            auto* drop = static_cast<QDropEvent*>(event);
            const bool takes = m_setup.takesDrop ? m_setup.takesDrop(drop->mimeData())
                                                 : !ThumbListView::DraggedIds(drop->mimeData()).isEmpty();
            if (takes && enter) {
                // Returning true keeps the event from the view, whose own handling could refuse
                // the drag again. Moves are accepted as well as the enter, since Qt asks again
                // while the pointer moves.
                drop->acceptProposedAction();
                return true;
            }
            if (takes) {
                // Reports a copy to the drag's source whatever action was proposed, so the source
                // has no reason to remove what was dragged.
                drop->setDropAction(Qt::CopyAction);
                drop->accept();
                if (m_setup.dropped)
                    m_setup.dropped();
                else
                    AddSelected();
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
