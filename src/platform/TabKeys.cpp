#include "platform/TabKeys.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPointer>
#include <QTableView>

namespace zk {

namespace {

// Reaches a view's own protected moves: the cell Tab or Shift+Tab would make
// current, and the end of an edit.
struct ViewAccess : QAbstractItemView {
    static QModelIndex nextCell(QAbstractItemView* view, bool forward)
    {
        const auto move = &ViewAccess::moveCursor;
        return (view->*move)(forward ? MoveNext : MovePrevious, Qt::NoModifier);
    }
    static void finishEdit(QAbstractItemView* view, QWidget* editor)
    {
        const auto commit = &ViewAccess::commitData;
        const auto close = &ViewAccess::closeEditor;
        (view->*commit)(editor);
        (view->*close)(editor, QAbstractItemDelegate::NoHint);
    }
};

// The cell's place in the order the grid shows: row, then column.
std::pair<int, int> VisualPlace(const QTableView* view, const QModelIndex& index)
{
    return {view->verticalHeader()->visualIndex(index.row()), view->horizontalHeader()->visualIndex(index.column())};
}

// The grid an editor is open in, when `w` is (inside) such an editor.
QAbstractItemView* EditorsView(QWidget* w)
{
    for (QWidget* p = w->parentWidget(); p && !p->isWindow(); p = p->parentWidget()) {
        if (auto* view = qobject_cast<QAbstractItemView*>(p))
            return view->viewport()->isAncestorOf(w) ? view : nullptr;
    }
    return nullptr;
}

class TabKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || m_passing || !watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier);
        auto* widget = static_cast<QWidget*>(watched);
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        const bool inEditor = !view && (view = EditorsView(widget)) != nullptr;
        // A popup's list (a combo box's, a completer's) keeps its own keys.
        if (!view || view->window()->windowType() == Qt::Popup)
            return false;
        if (TabWalksCells(view) && !atEnd(view, forward))
            return false;   // the grid moves to the next cell
        if (inEditor) {
            // The cell keeps what was typed into it, and the view takes the focus back.
            QWidget* editor = widget;
            while (editor->parentWidget() != view->viewport())
                editor = editor->parentWidget();
            ViewAccess::finishEdit(view, editor);
            view->setFocus(Qt::TabFocusReason);
        }
        leave(view, forward);
        return true;
    }

private:
    // Whether Tab (or Shift+Tab) would wrap round or stay on the cell it is on.
    static bool atEnd(QAbstractItemView* view, bool forward)
    {
        const QModelIndex current = view->currentIndex();
        if (!current.isValid())
            return true;
        const QModelIndex next = ViewAccess::nextCell(view, forward);
        if (!next.isValid() || next == current)
            return true;
        const auto* grid = qobject_cast<const QTableView*>(view);
        if (!grid)
            return false;
        return forward ? VisualPlace(grid, next) <= VisualPlace(grid, current)
                       : VisualPlace(grid, next) >= VisualPlace(grid, current);
    }

    // Moves the focus on from the view as from any other control.
    void leave(QAbstractItemView* view, bool forward)
    {
        QPointer<QAbstractItemView> guard(view);
        const bool cells = view->tabKeyNavigation();
        view->setTabKeyNavigation(false);
        QKeyEvent press(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        m_passing = true;
        QCoreApplication::sendEvent(view, &press);
        m_passing = false;
        if (guard)
            guard->setTabKeyNavigation(cells);
    }

    bool m_passing = false;
};

}  // namespace

bool TabWalksCells(const QAbstractItemView* view)
{
    const auto* grid = qobject_cast<const QTableView*>(view);
    if (!grid || !grid->tabKeyNavigation() || grid->editTriggers() == QAbstractItemView::NoEditTriggers || !grid->model())
        return false;
    const QAbstractItemModel* model = grid->model();
    const QModelIndex current = grid->currentIndex();
    const int row = current.isValid() ? current.row() : 0;
    for (int column = 0; column < model->columnCount(grid->rootIndex()); ++column) {
        if (model->flags(model->index(row, column, grid->rootIndex())) & Qt::ItemIsEditable)
            return true;
    }
    return false;
}

void InstallTabKeys()
{
    static QPointer<QObject> installed;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed)
        return;
    installed = new TabKeys(app);
    app->installEventFilter(installed);
}

}  // namespace zk
