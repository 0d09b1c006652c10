// Tab and Shift+Tab in lists and grids: a list or grid only read is left at
// once; a grid typed into walks its cells and is left after its last cell
// (and, by Shift+Tab, before its first), keeping what was typed into it.
#include "platform/TabKeys.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QTableWidget>
#include <QtTest>

namespace {

// A window of: a box before, the view, a box after.
struct Window {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    QLineEdit* after = new QLineEdit;
    QAbstractItemView* view = nullptr;

    explicit Window(QAbstractItemView* v) : view(v)
    {
        auto* layout = new QHBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(view);
        layout->addWidget(after);
        window.show();
    }
    void press(bool forward)
    {
        QWidget* at = window.focusWidget();
        QVERIFY(at);
        if (forward)
            QTest::keyClick(at, Qt::Key_Tab);
        else
            QTest::keyClick(at, Qt::Key_Backtab, Qt::ShiftModifier);
    }
};

QTableWidget* Grid(QAbstractItemView::EditTriggers triggers)
{
    auto* grid = new QTableWidget(2, 3);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("%1%2").arg(r).arg(c)));
    grid->setEditTriggers(triggers);
    return grid;
}

}  // namespace

class TestTabKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { zk::InstallTabKeys(); }
    void leavesAViewOnlyRead_data();
    void leavesAViewOnlyRead();
    void walksTheCellsOfAGridTypedInto();
    void keepsWhatWasTypedWhenLeavingFromAnEditor();
};

void TestTabKeys::leavesAViewOnlyRead_data()
{
    QTest::addColumn<int>("kind");   // 0 a read-only grid, 1 a list
    QTest::addColumn<bool>("forward");
    QTest::newRow("grid, Tab") << 0 << true;
    QTest::newRow("grid, Shift+Tab") << 0 << false;
    QTest::newRow("list, Tab") << 1 << true;
    QTest::newRow("list, Shift+Tab") << 1 << false;
}

void TestTabKeys::leavesAViewOnlyRead()
{
    QFETCH(int, kind);
    QFETCH(bool, forward);
    QAbstractItemView* view = nullptr;
    if (kind == 0) {
        view = Grid(QAbstractItemView::NoEditTriggers);
    } else {
        auto* list = new QListWidget;
        list->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
        view = list;
    }
    Window w(view);
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(view->model()->index(0, 0));
    w.press(forward);
    QCOMPARE(w.window.focusWidget(), forward ? w.after : w.before);
    QCOMPARE(view->currentIndex(), view->model()->index(0, 0));   // arrows move inside, Tab does not
}

void TestTabKeys::walksTheCellsOfAGridTypedInto()
{
    QTableWidget* grid = Grid(QAbstractItemView::DoubleClicked);
    grid->setColumnHidden(2, true);
    Window w(grid);
    QVERIFY(zk::TabWalksCells(grid));
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(0, 0);
    QStringList cells;
    for (int press = 0; press < 10 && w.window.focusWidget() == grid; ++press) {
        cells << grid->currentItem()->text();
        w.press(true);
    }
    QCOMPARE(cells, QStringList({"00", "01", "10", "11"}));   // the hidden column is passed over
    QCOMPARE(w.window.focusWidget(), w.after);
    // Shift+Tab goes back through the cells and leaves before the first.
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(0, 1);
    w.press(false);
    QCOMPARE(w.window.focusWidget(), grid);
    QCOMPARE(grid->currentItem()->text(), QStringLiteral("00"));
    w.press(false);
    QCOMPARE(w.window.focusWidget(), w.before);
}

void TestTabKeys::keepsWhatWasTypedWhenLeavingFromAnEditor()
{
    QTableWidget* grid = Grid(QAbstractItemView::AllEditTriggers);
    Window w(grid);
    grid->setFocus(Qt::TabFocusReason);
    grid->setCurrentCell(1, 2);
    grid->editItem(grid->item(1, 2));
    auto* editor = qobject_cast<QLineEdit*>(w.window.focusWidget());
    QVERIFY(editor);
    editor->setText(QStringLiteral("typed"));
    w.press(true);
    QCOMPARE(w.window.focusWidget(), w.after);
    QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("typed"));
}

QTEST_MAIN(TestTabKeys)
#include "tst_tabkeys.moc"
