// The basket panel the browsing windows share: what a drop takes, what a
// double click shows, which rows a removal takes and what the refresh runs first.
#include "CoreTestEnv.h"

#include "core/BasketPanel.h"
#include "core/SharedState.h"
#include "core/ThumbPane.h"
#include "platform/Database.h"
#include "platform/XArray.h"

#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

QStringList BasketIds()
{
    QStringList ids;
    for (const QVariantList& r : DbConnection.query(QStringLiteral("select PictId from Enquiry order by PictId")).rows())
        ids << r.value(0).toString();
    return ids;
}

void FillBasket(const QStringList& ids)
{
    DbConnection.execute(QStringLiteral("delete from Enquiry"));
    for (const QString& id : ids)
        DbConnection.execute(QStringLiteral("insert into Enquiry (PictId, EnName) values (?, ?)"), {id, QStringLiteral("n") + id});
}

// Sends a drag over and a drop onto the list; whether the list took the drag.
bool Drop(QTableView* list, const QString& format)
{
    QMimeData data;
    data.setData(format, QByteArrayLiteral("p1\np2"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &drop);
    return enter.isAccepted() && drop.isAccepted();
}

}  // namespace

class TestBasket : public QObject {
    Q_OBJECT
private slots:
    void dropAddsTheSelectedProducts();
    void removeTakesTheChosenRows_data();
    void removeTakesTheChosenRows();
    void refreshRunsItsFirstStep();
};

void TestBasket::dropAddsTheSelectedProducts()
{
    CoreTestEnv env;
    env.openDatabase(false);
    QWidget window;
    zk::XArray rows;
    QStringList added;
    QStringList shown;
    BasketPanel::Setup setup;
    setup.tools.removeAt(2);
    setup.addOne = [&added](const QString& id) {
        added << id;
        DbConnection.execute(QStringLiteral("insert into Enquiry (PictId, EnName) values (?, ?)"), {id, id});
    };
    setup.selectedIds = [] { return QStringList{QStringLiteral("s1"), QStringLiteral("s2")}; };
    setup.showPicture = [&shown](const QString& id) { shown << id; };
    BasketPanel basket(&window, &rows, setup);
    QCOMPARE(basket.ToolButton(2), nullptr);
    QCOMPARE(basket.ToolButton(4)->objectName(), QStringLiteral("SSCmdToolBar(4)"));
    QCOMPARE(basket.ToolButton(4)->text(), QStringLiteral("--"));

    // Another drag is left to the list; dragged thumbnails add what the window calls selected.
    QVERIFY(!Drop(basket.List(), QStringLiteral("text/plain")));
    QVERIFY(added.isEmpty());
    QVERIFY(Drop(basket.List(), ThumbListView::mimeType()));
    QCOMPARE(added, (QStringList{"s1", "s2"}));
    QCOMPARE(rows.rowCount(), 2);

    // A double click shows the current row's product.
    basket.List()->setCurrentIndex(rows.index(1, 0));
    emit basket.List()->doubleClicked(rows.index(1, 0));
    QCOMPARE(shown, QStringList{QStringLiteral("s2")});
}

void TestBasket::removeTakesTheChosenRows_data()
{
    QTest::addColumn<bool>("currentRowCounts");
    QTest::addColumn<int>("selectedRow");   // -1: none, only a current row
    QTest::addColumn<QStringList>("left");
    QTest::newRow("selected row") << false << 0 << QStringList{"b", "c"};
    QTest::newRow("current row counts") << true << -1 << QStringList{"a", "c"};
    QTest::newRow("current row does not count") << false << -1 << QStringList{"a", "b", "c"};
}

void TestBasket::removeTakesTheChosenRows()
{
    QFETCH(bool, currentRowCounts);
    QFETCH(int, selectedRow);
    QFETCH(QStringList, left);
    CoreTestEnv env;
    env.openDatabase(false);
    FillBasket({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    QWidget window;
    zk::XArray rows;
    BasketPanel::Setup setup;
    setup.currentRowCounts = currentRowCounts;
    setup.nothingChosen = QStringLiteral("choose one");
    BasketPanel basket(&window, &rows, setup);
    basket.Refresh();
    basket.List()->setCurrentIndex(rows.index(1, 0));
    basket.List()->clearSelection();
    if (selectedRow >= 0)
        basket.List()->selectRow(selectedRow);
    env.prompts().clear();
    basket.Click(3);
    QCOMPARE(BasketIds(), left);
    QCOMPARE(env.prompts().messages(), left.size() == 3 ? QStringList{QStringLiteral("choose one")} : QStringList());
    QCOMPARE(rows.rowCount(), left.size());
}

void TestBasket::refreshRunsItsFirstStep()
{
    CoreTestEnv env;
    env.openDatabase(false);
    FillBasket({QStringLiteral("a")});
    QWidget window;
    zk::XArray rows;
    int firstSteps = 0;
    BasketPanel::Setup setup;
    setup.beforeRefresh = [&firstSteps] { ++firstSteps; };
    setup.addAll = [] { FillBasket({QStringLiteral("a"), QStringLiteral("b")}); };
    BasketPanel basket(&window, &rows, setup);
    basket.Click(1);
    QCOMPARE(rows.rowCount(), 2);
    basket.Click(4);
    QVERIFY(BasketIds().isEmpty());
    QCOMPARE(rows.rowCount(), 0);
    QCOMPARE(firstSteps, 2);
}

QTEST_MAIN(TestBasket)
#include "tst_basket.moc"
