// The basket panel the browsing windows share: what a drop takes, what a
// double click shows, which rows a removal takes (also in the offer window),
// what the refresh runs first, and the picture path each add-all stores.
#include "CoreTestEnv.h"

#include "core/BasketPanel.h"
#include "core/SharedState.h"
#include "core/ThumbPane.h"
#include "documents/FrmAlbumAll.h"
#include "documents/FrmCustOffer.h"
#include "mainwindow/Basket.h"
#include "platform/Database.h"
#include "platform/XArray.h"

#include <QComboBox>
#include <QDir>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

namespace {

// Reads the stored basket from the table instead of the panel's rows, so a test can check the two
// separately. Sorting by id makes the result independent of the order of insertion.
QStringList BasketIds()
{
    QStringList ids;
    for (const QVariantList& r : DbConnection.query(QStringLiteral("select PictId from Enquiry order by PictId")).rows())
        ids << r.value(0).toString();
    return ids;
}

// Replaces the whole basket table; id a gets the name na, and an empty list leaves the table
// empty. Only the table is written, so a panel that already exists shows the change after its next
// refresh.
void FillBasket(const QStringList& ids)
{
    DbConnection.execute(QStringLiteral("delete from Enquiry"));
    for (const QString& id : ids)
        DbConnection.execute(QStringLiteral("insert into Enquiry (PictId, EnName) values (?, ?)"), {id, QStringLiteral("n") + id});
}

// Sends a drag over and a drop onto the list; whether the list took the drag.
bool Drop(QTableView* list, const QString& format)
{
    // The payload names p1 and p2, ids that no test expects in the basket. That way a panel that
    // read the payload instead of asking the window for its selection would be noticed.
    QMimeData data;
    data.setData(format, QByteArrayLiteral("p1\np2"));
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Item views take drag and drop events through their viewport, so both events go there and not
    // to the view itself.
    QCoreApplication::sendEvent(list->viewport(), &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Sent even when the drag was refused, so a caller can also check that the drop on its own
    // adds nothing.
    QCoreApplication::sendEvent(list->viewport(), &drop);
    return enter.isAccepted() && drop.isAccepted();
}

}  // namespace

// Each test makes its own CoreTestEnv and opens an unseeded database, so no basket rows carry over
// from one test or data row to the next. The slots ending in _data supply the rows for the test of
// the same name.
class TestBasket : public QObject {
    Q_OBJECT
private slots:
    void dropAddsTheSelectedProducts();
    void removeTakesTheChosenRows_data();
    void removeTakesTheChosenRows();
    void refreshRunsItsFirstStep();
    void addStoresThePicturePath_data();
    void addStoresThePicturePath();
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
    // Takes one tool out to show that buttons keep their own numbers: 2 is then null, while 4 is
    // still found as 4 and has not moved down to 3.
    setup.tools.removeAt(2);
    // Writes to the table but never touches rows, so the count of 2 checked after the drop shows
    // that the panel reloaded its list itself.
    setup.addOne = [&added](const QString& id) {
        added << id;
        DbConnection.execute(QStringLiteral("insert into Enquiry (PictId, EnName) values (?, ?)"), {id, id});
    };
    setup.selectedIds = [] { return QStringList{QStringLiteral("s1"), QStringLiteral("s2")}; };
    setup.showPicture = [&shown](const QString& id) { shown << id; };
    BasketPanel basket(&window, &rows, setup);
    QCOMPARE(basket.ToolButton(2), nullptr);
    QCOMPARE(basket.ToolButton(4)->objectName(), QStringLiteral("SSCmdToolBar(4)"));
    QVERIFY(basket.ToolButton(4)->text().isEmpty());
    QVERIFY(!basket.ToolButton(4)->icon().isNull());

    // Another drag is left to the list; dragged thumbnails add what the window calls selected.
    QVERIFY(!Drop(basket.List(), QStringLiteral("text/plain")));
    QVERIFY(added.isEmpty());
    QVERIFY(Drop(basket.List(), ThumbListView::mimeType()));
    QCOMPARE(added, (QStringList{"s1", "s2"}));
    QCOMPARE(rows.rowCount(), 2);

    // A double click shows the current row's product.
    basket.List()->setCurrentIndex(rows.index(1, 0));
    // The signal is emitted directly, without a mouse event. Row 1 is the second product added,
    // hence s2.
    emit basket.List()->doubleClicked(rows.index(1, 0));
    QCOMPARE(shown, QStringList{QStringLiteral("s2")});
}

// Where selectedRow is -1 the test still makes row 1 current, so from a, b, c it is b that goes if
// the current row counts. Otherwise the basket stays whole and the message appears.
void TestBasket::removeTakesTheChosenRows_data()
{
    // window: "" a bare panel (with currentRowCounts as given), "offer" the offer window's basket.
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("currentRowCounts");
    QTest::addColumn<QStringList>("basket");
    QTest::addColumn<int>("selectedRow");   // -1: none, only a current row
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<QString>("message");   // what is said; "" nothing
    const QStringList abc{"a", "b", "c"};
    const QString offerMessage = QStringLiteral(
        "Please select atleast one product from the selection basket.\r\nYou may select the selection basket item by "
        "clicking the item from the selection basket");
    QTest::newRow("selected row") << QString() << false << abc << 0 << QStringList{"b", "c"} << QString();
    QTest::newRow("current row counts") << QString() << true << abc << -1 << QStringList{"a", "c"} << QString();
    QTest::newRow("current row does not count") << QString() << false << abc << -1 << abc << QStringLiteral("choose one");
    // For the offer window currentRowCounts is not passed on; the window brings its own setup, and
    // the column only states the behaviour expected of it.
    QTest::newRow("offer window: selected row") << QStringLiteral("offer") << true << abc << 0 << QStringList{"b", "c"}
                                                << QString();
    QTest::newRow("offer window: current row counts") << QStringLiteral("offer") << true << abc << -1
                                                      << QStringList{"a", "c"} << QString();
    QTest::newRow("offer window: empty basket") << QStringLiteral("offer") << true << QStringList() << -1
                                                << QStringList() << offerMessage;
}

// Both branches fill the same handles (owner, list, rows and remove), so the steps after them run
// unchanged for a bare panel and for the offer window. The basket table is filled first, because
// the offer window is never refreshed explicitly here.
void TestBasket::removeTakesTheChosenRows()
{
    QFETCH(QString, window);
    QFETCH(bool, currentRowCounts);
    QFETCH(QStringList, basket);
    QFETCH(int, selectedRow);
    QFETCH(QStringList, left);
    QFETCH(QString, message);
    CoreTestEnv env;
    env.openDatabase(false);
    FillBasket(basket);
    std::unique_ptr<QWidget> owner;
    QTableView* list = nullptr;
    zk::XArray* rows = nullptr;
    std::function<void()> remove;
    zk::XArray panelRows;
    if (window == QLatin1String("offer")) {
        auto* offer = new FrmCustOffer;
        owner.reset(offer);
        list = offer->LstEnquiry;
        rows = offer->XrrLst1;
        remove = [offer] { offer->SSCmdToolBar_Click(3); };
    } else {
        owner = std::make_unique<QWidget>();
        BasketPanel::Setup setup;
        setup.currentRowCounts = currentRowCounts;
        setup.nothingChosen = QStringLiteral("choose one");
        auto* panel = new BasketPanel(owner.get(), &panelRows, setup);
        panel->Refresh();
        list = panel->List();
        rows = &panelRows;
        remove = [panel] { panel->Click(3); };
    }
    QCOMPARE(rows->rowCount(), basket.size());
    list->setCurrentIndex(rows->index(1, 0));
    // Making a row current can select it as well. Clearing the selection keeps the current row,
    // which separates the two cases: selected, or merely current.
    list->clearSelection();
    if (selectedRow >= 0)
        list->selectRow(selectedRow);
    // Drops anything said while the window was being set up, so that the comparison below sees
    // only what the removal says.
    env.prompts().clear();
    remove();
    QCOMPARE(BasketIds(), left);
    QCOMPARE(env.prompts().messages(), message.isEmpty() ? QStringList() : QStringList{message});
    // The list must shrink along with the table, which shows that it was reloaded after the
    // removal.
    QCOMPARE(rows->rowCount(), left.size());
}

// Counts how often the panel runs beforeRefresh. Button 1 calls addAll and reloads, giving two
// rows; button 4 empties the basket and reloads, giving none.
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
    // One run per click. Had building the panel run the step too, the count would be 3.
    QCOMPARE(firstSteps, 2);
}

void TestBasket::addStoresThePicturePath_data()
{
    QTest::addColumn<QString>("add");
    QTest::newRow("offer window, add all") << QStringLiteral("offer");
    QTest::newRow("album window, add all") << QStringLiteral("album");
    QTest::newRow("one product") << QStringLiteral("one");
}

void TestBasket::addStoresThePicturePath()
{
    // Every add stores the data folder, a separator and the picture file: the
    // path names the product's picture.
    QFETCH(QString, add);
    CoreTestEnv env;
    env.openDatabase(false);
    DbConnection.execute(QStringLiteral("insert into tblPictures(IDPict, SequenceI, CatId, ItemCode, ItemName, CoName, "
                                        "PictFileName, OFileName, Comments, itemactive, Flag) "
                                        "values('dc2', 1, 'c', 'C2', 'Ring', 'C2-Ring', 'dc2.jpg', 'dc2.jpg', 'text', -1, 0)"));
    // The file has to exist on disk, as the end of the test follows the stored path to it.
    const QString picture = env.writeFile(QStringLiteral("ZomeleKalto_Files/Images/dc2.jpg"), QByteArrayLiteral("jpeg"));
    std::unique_ptr<QWidget> window;
    if (add == QLatin1String("offer")) {
        DbConnection.execute(QStringLiteral("insert into CustomerMast(CustomerId, CustomerName) values(4, 'Acme')"));
        DbConnection.execute(QStringLiteral("insert into OfferDetail(OfferId, CustomerId, OfferDate) values('OF7', 4, '2026-12-01')"));
        DbConnection.execute(QStringLiteral("insert into OfferItem(OfferId, PictId, Quantity, Rate, Amount) values('OF7', 'dc2', 1, 5, 5)"));
        auto* offer = new FrmCustOffer;
        window.reset(offer);
        offer->CmbCustomer->setCurrentIndex(offer->CmbCustomer->findText(QStringLiteral("Acme")));
        // Called by hand once the index is set, to load Acme's offer. The check for OF7 makes sure
        // the right offer is open before its items are added.
        offer->CmbCustomer_Click();
        QCOMPARE(offer->CurrentOfferId(), QStringLiteral("OF7"));
        offer->SSCmdToolBar_Click(1);
    } else if (add == QLatin1String("album")) {
        DbConnection.execute(QStringLiteral("insert into AlbumDetail(IdAlbum, AName) values(5, 'Fair')"));
        DbConnection.execute(QStringLiteral("insert into AlbumItem(AlbumId, PictId, Comments) values(5, 'dc2', 'item')"));
        auto* album = new FrmAlbumAll;
        window.reset(album);
        album->LstAlbum->setCurrentIndex(album->AlbumList->index(0, 0));
        // Confirms that making the first row current picked album 5, since add-all takes the items
        // of the chosen album.
        QCOMPARE(album->AlbumId, 5);
        album->SSCmdToolBar_Click(1);
    } else {
        AddToBasket(QStringLiteral("dc2"));
    }
    const QString stored = DbConnection.scalar(QStringLiteral("select PathP from Enquiry where PictId = 'dc2'")).toString();
    // DataFolderPath was set by openDatabase. If nothing was added, stored is empty and the
    // comparison fails here.
    QCOMPARE(stored, QDir::toNativeSeparators(DataFolderPath + QStringLiteral("/dc2.jpg")));
    QVERIFY(QFileInfo(QDir::fromNativeSeparators(stored)).isFile());
    // canonicalFilePath resolves symbolic links, so two spellings of one location compare equal.
    // It is empty for a missing file, which is why isFile is checked first: two empty results
    // would match.
    QCOMPARE(QFileInfo(QDir::fromNativeSeparators(stored)).canonicalFilePath(), QFileInfo(picture).canonicalFilePath());
}

// The tests create widgets, so the generated main needs a QApplication. The moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestBasket)
#include "tst_basket.moc"
