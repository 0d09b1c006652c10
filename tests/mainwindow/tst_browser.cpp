// The catalogue browser: the category tree loader, the paged thumbnail pane,
// the detail page, the selection basket, dragging thumbnails, the product
// buttons and the classified view.
#include "BrowserFixture.h"

#include "core/Cipher.h"
#include "core/SharedState.h"
#include "../imaging/OutsidePageWait.h"
#include "mainwindow/Basket.h"
#include "catalogue/CategoryTree.h"
#include "catalogue/FrmUpdatePrice.h"
#include "catalogue/FrmUpdatePriceCurrency.h"
#include "catalogue/NumberFormat.h"
#include "catalogue/ProductUpkeep.h"
#include "mainwindow/DetailPage.h"
#include "core/ExternalWindows.h"
#include "mainwindow/FrmClass.h"
#include "mainwindow/MDIFormCat.h"
#include "mainwindow/frmMain.h"
#include "platform/XArray.h"
#include "search/FrmMainSearch.h"

#include <QAction>
#include <QComboBox>
#include <QDropEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QtTest>

#include <sqlite3.h>

namespace {

// Returns the whole file as text without translating line ends. A file that cannot be opened gives
// an empty string, so a comparison with expected page text still fails.
QString readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return QString::fromUtf8(f.readAll());
}

// Drops thumbnails (their product keys) onto a list or tree.
void dropProducts(QAbstractItemView* target, const QStringList& ids)
{
    // The payload is the list of product keys, one per line in UTF-8, under the type the thumbnail
    // list uses for its own drags. The events are built by hand because a real drag would run its
    // own modal loop and wait for the mouse.
    QMimeData data;
    data.setData(ThumbListView::mimeType(), ids.join(QLatin1Char('\n')).toUtf8());
    const QPointF at(5, 5);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Both events go to the viewport, which is where an item view gets its drag events, and in the
    // order of a real drag: enter first, then drop at the same point.
    QCoreApplication::sendEvent(target->viewport(), &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target->viewport(), &drop);
}

// Reads the basket from its table and not from the list on screen, so it proves what was stored.
// Sorting by key makes the result independent of the order of adding, and a product stored twice
// would appear twice.
QStringList basketIds()
{
    QStringList ids;
    for (const QVariantList& r : DbConnection.query(QStringLiteral("select PictId from Enquiry order by PictId")).rows())
        ids << r.value(0).toString();
    return ids;
}

// Product keys of the selected thumbnails. Each list item carries its key under Qt::UserRole; the
// visible text is the caption.
QStringList selectedTags(frmMain& b)
{
    QStringList tags;
    for (QListWidgetItem* item : b.LstView->selectedItems())
        tags << item->data(Qt::UserRole).toString();
    return tags;
}

// Makes the given keys the whole selection: the old one is cleared first, and a key that the
// current page does not list is passed over silently. LstView_ItemClick is not called from here,
// so tests that need the effect of a click call it themselves.
void selectItems(frmMain& b, const QStringList& ids)
{
    b.LstView->clearSelection();
    for (int i = 0; i < b.LstView->count(); ++i)
        if (ids.contains(b.LstView->item(i)->data(Qt::UserRole).toString()))
            b.LstView->item(i)->setSelected(true);
}

// Counts the listing queries (one product query per category) run on the connection.
int g_listingQueries = 0;
// Trace callback for sqlite3_trace_v2. For SQLITE_TRACE_STMT the third argument is the prepared
// statement that starts to run, which is why it is cast to sqlite3_stmt.
int countListing(unsigned, void*, void* statement, void*)
{
    // sqlite3_sql gives the text as it was prepared, with its placeholders unfilled. That lets one
    // fixed pattern, "CatId = ?", match whichever category is bound.
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql && QByteArray(sql).contains("CatId = ?"))
        ++g_listingQueries;
    return 0;
}

// The browser loaded and shown in the main window.
frmMain& openBrowser()
{
    // Loading comes before showing, and the reference returned is the loaded browser itself, so
    // tests call its handlers and read its members directly. Rows that the tree must show from the
    // start have to be in the database before this call.
    frmMain& b = LoadCatalogueBrowser();
    ShowCatalogueBrowser();
    return b;
}

}  // namespace

// QtTest runs each private slot as a test, except that a slot ending in _data supplies the rows
// for the slot of the same name without the ending. Tests share globals such as DbConnection,
// ThumbsPerPage and ClassifiedMode, so each one builds a BrowserFixture and sets the values it
// depends on before it checks anything.
class TestBrowser : public QObject {
    Q_OBJECT

private slots:
    void categoryTree();
    void categoryTreeWithoutRoot();
    void nodeClickFillsThePane();
    void paging_data();
    void paging();
    void movingBetweenPagesRunsNoQuery();
    void missingThumbnailIsLeftOff();
    void escapeStopsTheFill();
    void clickOnVanishedProduct();
    void detailPage();
    void basketAddRemoveClear();
    void basketAddAllAndCurrentPage();
    void removeWithoutSelection();
    void dropOnCategory_data();
    void dropOnCategory();
    void rightClickShowsThePopupMenu();
    void deleteFlow();
    void editShowsTheSavedPage();
    void bulkPriceCommandsRefreshTheInfoPanes_data();
    void bulkPriceCommandsRefreshTheInfoPanes();
    void captionsOfTallerThumbnailsShow();
    void batchesJoinTheListInOrder();
    void deleteMenuNeedsASelection();
    void classifiedPassword_data();
    void classifiedPassword();
    void classifiedListing();
    void activationRebuildsTheTreeOnly();
};

// Checks order, depth and refilling of the tree. The rows hold two categories of the same name,
// names in mixed case and a chain four levels deep, so one fill meets all these cases.
void TestBrowser::categoryTree()
{
    BrowserFixture fx;
    // Bangles goes in before the two anklets, and a plain byte comparison would also put the
    // capital B before the small a. Only a sort that ignores letter case gives the order expected
    // below.
    fx.addCategory(QStringLiteral("catB"), QStringLiteral("Bangles"), QStringLiteral("Root"));
    fx.addCategory(QStringLiteral("catA"), QStringLiteral("anklets"), QStringLiteral("Root"));
    fx.addCategory(QStringLiteral("catA2"), QStringLiteral("anklets"), QStringLiteral("Root"));
    fx.addCategory(QStringLiteral("catL2"), QStringLiteral("Gold"), QStringLiteral("catB"));
    fx.addCategory(QStringLiteral("catL3"), QStringLiteral("Thin"), QStringLiteral("catL2"));
    // Bangles, Gold and Thin take up levels one to three below the top node, so Deep would be the
    // fourth.
    fx.addCategory(QStringLiteral("catL4"), QStringLiteral("Deep"), QStringLiteral("catL3"));
    QTreeWidget tree;
    FillCategoryTree(&tree);
    FillCategoryTree(&tree);   // a second fill duplicates nothing
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem* top = tree.topLevelItem(0);
    QCOMPARE(top->text(0), QStringLiteral("Category"));
    QCOMPARE(CategoryNodeTag(top), QStringLiteral("Root"));
    QCOMPARE(CategoryNodeKey(top), QStringLiteral("CategoryRoot"));
    // Filling leaves the top node current, so code that reads the current node after a fill finds
    // one.
    QCOMPARE(tree.currentItem(), top);
    QCOMPARE(top->childCount(), 3);
    QCOMPARE(top->child(0)->text(0), QStringLiteral("anklets"));   // alphabetical whatever the table order
    QCOMPARE(top->child(1)->text(0), QStringLiteral("anklets"));
    QCOMPARE(top->child(2)->text(0), QStringLiteral("Bangles"));
    // Looks a node up by its key and not by its name, since names may repeat, as the two anklets
    // do.
    QTreeWidgetItem* thin = FindCategoryNode(&tree, QStringLiteral("catL3"));
    QVERIFY(thin);
    QVERIFY(thin->isExpanded() || thin->childCount() == 0);
    QCOMPARE(thin->childCount(), 0);   // the fourth level gets no node
    QVERIFY(!FindCategoryNode(&tree, QStringLiteral("catL4")));
}

// With the root's own row gone, the tree still gets exactly one top node, with empty text and no
// children, and makes it current. Callers can therefore rely on topLevelItem(0) after a fill.
void TestBrowser::categoryTreeWithoutRoot()
{
    BrowserFixture fx;
    DbConnection.execute(QStringLiteral("delete from tblCategories"));
    // This row names Root as its parent although no such row is left. It shows that an orphan is
    // not attached to the blank top node.
    fx.addCategory(QStringLiteral("catX"), QStringLiteral("Orphans"), QStringLiteral("Root"));
    QTreeWidget tree;
    FillCategoryTree(&tree);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QCOMPARE(tree.topLevelItem(0)->text(0), QString());
    QCOMPARE(tree.topLevelItem(0)->childCount(), 0);
    QCOMPARE(tree.currentItem(), tree.topLevelItem(0));
}

// Follows one pane through three clicks: a category with a flagged product, a second category, and
// the top node, which empties everything again.
void TestBrowser::nodeClickFillsThePane()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    // The apostrophe is in the name; the key is the plain catQ.
    fx.addCategory(QStringLiteral("catQ"), QStringLiteral("Quote's"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 3);
    // The last argument is the first product number, giving dc10 and dc11, so the keys do not
    // collide with dc1 to dc3 of the other category.
    fx.addProducts(QStringLiteral("catQ"), 2, 10);
    DbConnection.execute(QStringLiteral("update tblPictures set Flag = -1 where IDPict = 'dc2'"));
    frmMain& b = openBrowser();
    // A maximised child's caption follows the frame's in brackets, as MDI frames show it.
    QVERIFY(MainForm().windowTitle().startsWith(QStringLiteral("Zomel! eKalto 3.1          Admin")));
    QCOMPARE(MainForm().ModeLabel()->text(), QStringLiteral("Product Show Case"));
    // Opening the browser fills the tree but lists no products; that waits for a click on a node.
    QCOMPARE(b.ItemCount(), 0);

    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));
    QCOMPARE(CurrentCategoryTag, QStringLiteral("catR"));
    QCOMPARE(b.ItemTags(), (QStringList{QStringLiteral("dc1"), QStringLiteral("dc3")}));   // flagged product left out
    QCOMPARE(CurrentProductId, QStringLiteral("dc1"));   // the first item is treated as clicked
    // The product's page is shown once the page worker laid it out.
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(b.WebBrowser).contains(QStringLiteral("C1")), 60'000);

    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catQ")));   // a key holding a quote
    QCOMPARE(b.ItemTags(), (QStringList{QStringLiteral("dc10"), QStringLiteral("dc11")}));

    // No product was put directly under the top node, so the click must clear the list, the
    // current product and the detail page together. A page left standing would show a product that
    // is no longer listed.
    b.CatTree_NodeClick(b.CatTree->topLevelItem(0));
    QCOMPARE(b.ItemCount(), 0);
    QVERIFY(CurrentProductId.isEmpty());
    QVERIFY(ShownText(b.WebBrowser).trimmed().isEmpty());
}

// The edit command must show the page as it is stored after the editor returns. The editor is
// replaced by a function that changes the row, so only the browser's own rereading is tested.
void TestBrowser::editShowsTheSavedPage()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    frmMain& b = openBrowser();
    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));
    QCOMPARE(CurrentProductId, QStringLiteral("dc1"));
    // The editor saves a new page for the product.
    External().frmNewItem_Edit = [] {
        // The function captures nothing, so it may stay installed after the test ends without
        // pointing at dead locals. SQLite accepts the square brackets around File as quotes for a
        // column name.
        DbConnection.execute(QStringLiteral("update tblPictures set [File] = ? where IDPict = 'dc1'"),
                             {QStringLiteral("<p>Name Blue Widget</p>")});
    };
    // Button 3 edits the current product, dc1 here, which the check above made sure of.
    b.SSCmdToolB_Click(3);
    // The page is laid out by a worker and appears later, so the check polls for up to 60 seconds
    // instead of comparing at once.
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(b.WebBrowser).contains(QStringLiteral("Blue Widget")), 60'000);
}

void TestBrowser::bulkPriceCommandsRefreshTheInfoPanes_data()
{
    QTest::addColumn<bool>("currency");   // the currency change, else the bulk price update
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<double>("price");
    // Every product starts at 12.5. Raised by 2.5 per cent that is 12.5 x 1.025 = 12.8125,
    // expected on the page as 12.81.
    QTest::newRow("price update, up 2.5 per cent") << false << "$" << 12.81;
    // Here 12.5 x 2 = 25. The blank at the end of the symbol belongs to the expected text, as the
    // amount follows it directly.
    QTest::newRow("currency change, times 2") << true << "EUR " << 25.0;
}

void TestBrowser::bulkPriceCommandsRefreshTheInfoPanes()
{
    // The product on show in the browser and the one in the search window
    // show their new prices as soon as the command ends, without a click.
    QFETCH(bool, currency);
    QFETCH(QString, symbol);
    QFETCH(double, price);
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    CurrencySymbol = QStringLiteral("$");
    DbConnection.execute(QStringLiteral("insert into TblUnitOfMeasure(Id, UnitofM) values(1, 'Pcs')"));
    // All prices are set to the same 12.5 without a discount, so both products have one known
    // starting price and one expected result.
    DbConnection.execute(
        QStringLiteral("update tblPictures set ItemUnit = 1, MainPrice = 12.5, Discount = 0, PriceInd = 12.5"));
    // The update above is plain SQL and passes by the program's own handling of price changes.
    // This call follows it for both products, and the waits further down expect the pages to show
    // the 12.5.
    PropagateProductChanges(QStringList{QStringLiteral("dc1"), QStringLiteral("dc2")});
    // Builds the expected price with the program's own number format, symbol first, so the test
    // does not depend on how amounts are grouped or how the decimal mark is written.
    auto shown = [](double amount, const QString& sign) {
        return sign + NumberFormat::Format(amount, NumberFormat::PriceHtml);
    };

    frmMain& b = openBrowser();
    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));
    QCOMPARE(CurrentProductId, QStringLiteral("dc1"));
    QTRY_VERIFY2_WITH_TIMEOUT(ShownText(b.WebBrowser).contains(shown(12.5, QStringLiteral("$"))),
                              qPrintable(ShownText(b.WebBrowser)), 60'000);
    // The search window shows dc2 while the browser shows dc1. With two products in two windows,
    // refreshing only the active window or only one product would be noticed.
    QWidget* searchWindow = MakeSearchWindow();
    AddMdiChild(searchWindow);
    // The factory returns a plain QWidget, and the cast gives null if it is not a search window.
    // The check after it stops the test before the pointer is used.
    auto* search = qobject_cast<frmMainSearch*>(searchWindow);
    QVERIFY(search);
    search->Fill_Thumbs(QStringList{QStringLiteral("dc2")});
    QCOMPARE(search->ItemCount(), 1);
    search->LstView_ItemClick(search->LstView->item(0));
    // The old price has to be visible in this pane too before the command runs. Otherwise its
    // absence afterwards would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(search->WebBrowser).contains(shown(12.5, QStringLiteral("$"))), 60'000);

    if (currency) {
        FrmUpdatePriceCurrency w;
        w.ctl<QLineEdit>("TxtNewCurrency")->setText(symbol);
        w.ctl<QRadioButton>("SSOptionExRate(0)")->setChecked(true);
        // An exchange rate of 2 makes the new price twice the old one.
        w.ctl<QLineEdit>("NumericEditExRate")->setText(QStringLiteral("2"));
        // The handler is called directly on a dialog that was never run with exec(), so result()
        // is what shows that the command was accepted.
        w.CmdOk_Click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    } else {
        FrmUpdatePrice w;
        w.CmdTransfer_Click(2);   // every product
        // The field is typed in the user's notation: where the comma is the decimal mark, 2.5 has
        // to be entered as 2,5.
        w.ctl<QLineEdit>("TxtMargin")->setText(QLocale().toString(2.5));   // (as the desktop writes it)
        w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
        w.CmdSave_Click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    QCOMPARE(fx.prompts().count(), 0);   // no message: the panes show the outcome
    // No waiting here, unlike the earlier checks: by the time the command has returned, both panes
    // must already show the new price and no longer the old one.
    for (OutsidePageView* pane : {b.WebBrowser, search->WebBrowser}) {
        const QString text = ShownText(pane);
        QVERIFY2(text.contains(shown(price, symbol)), qPrintable(text));
        QVERIFY2(!text.contains(shown(12.5, QStringLiteral("$"))), qPrintable(text));
    }
    // The new price alone could come from either product, as both have the same one. The codes
    // prove that each pane kept its own product.
    QVERIFY(ShownText(b.WebBrowser).contains(QStringLiteral("C1")));
    QVERIFY(ShownText(search->WebBrowser).contains(QStringLiteral("C2")));
}

void TestBrowser::captionsOfTallerThumbnailsShow()
{
    // Pictures of other proportions give thumbnails of other heights; one
    // thumbnail's height must not decide the room of the others.
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    // The list begins with the fixture's own thumbnails. Those from index 15 on are overwritten
    // below with much flatter ones, so the first page holds 15 of the one kind and 35 of the
    // other.
    const QStringList ids = fx.addProducts(QStringLiteral("catR"), 60);
    QImage flat(105, 40, QImage::Format_RGB32);
    flat.fill(Qt::darkGreen);
    for (int i = 15; i < ids.size(); ++i)
        QVERIFY(flat.save(fx.thumbnailPath(ids.at(i)), "JPG"));
    // With 60 products and 50 to a page, the first page is full and mixes both heights.
    ThumbsPerPage = 50;
    frmMain& b = openBrowser();
    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));
    QCOMPARE(b.LstView->count(), 50);
    const int textHeight = b.LstView->fontMetrics().height();
    for (int i = 0; i < b.LstView->count(); ++i) {
        QListWidgetItem* item = b.LstView->item(i);
        // actualSize gives the height at which the icon is really drawn, which can be less than
        // the list's icon size. The item needs room for that height plus one line of caption.
        const QSize icon = item->icon().actualSize(b.LstView->iconSize());
        const QRect rect = b.LstView->visualItemRect(item);
        QVERIFY2(rect.height() >= icon.height() + textHeight,
                 qPrintable(QStringLiteral("%1: %2 < %3 + %4").arg(item->text()).arg(rect.height()).arg(icon.height()).arg(textHeight)));
    }
}

void TestBrowser::batchesJoinTheListInOrder()
{
    // The first batch shows while the page fills; the batches below the
    // list's visible part join it by the end of the fill: every thumbnail in
    // listing order, each in its own place, left to right and row by row.
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    const QStringList ids = fx.addProducts(QStringLiteral("catR"), 100);
    ThumbsPerPage = 100;
    frmMain& b = openBrowser();
    int shownWhileFilling = 0;
    QTimer watch;
    // A timer with interval 0 fires whenever the event loop gets a turn. The fill lets events
    // through while it works, so this sees the list in its half-filled states.
    watch.setInterval(0);
    // Passing the browser as context ends the connection if the browser goes away. The function
    // notes the largest item count seen while PageFilling is set, so the complete list after the
    // fill does not count.
    connect(&watch, &QTimer::timeout, &b, [&b, &shownWhileFilling] {
        if (b.PageFilling)
            shownWhileFilling = qMax(shownWhileFilling, b.ItemCount());
    });
    watch.start();
    b.Fill_Thumbs(QStringLiteral("catR"));
    watch.stop();
    // A fill that added everything only at its end would leave this at 0. At least 29 of the 100
    // thumbnails must have been in the list while it was still filling.
    QVERIFY(shownWhileFilling >= 29);
    QCOMPARE(b.ItemTags(), ids);
    QRect previous;
    for (int i = 0; i < b.LstView->count(); ++i) {
        const QRect rect = b.LstView->visualItemRect(b.LstView->item(i));
        QVERIFY(rect.isValid());
        // The first item has nothing before it. Each later one must start in a lower row, or in
        // the same row to the right of its neighbour's edge, which rules out overlaps and swapped
        // places.
        if (i > 0)
            QVERIFY2(rect.top() > previous.top() || (rect.top() == previous.top() && rect.left() > previous.right()),
                     qPrintable(QStringLiteral("item %1").arg(i)));
        previous = rect;
    }
}

// All rows assume 5 thumbnails to a page, and pages are rounded up: 6 products give 2 pages with 1
// on the last, 10 give 2 full ones, and 0 give no page at all.
void TestBrowser::paging_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("lastPageItems");
    QTest::newRow("none") << 0 << 0 << 0;
    QTest::newRow("one full page") << 5 << 1 << 5;
    QTest::newRow("one more") << 6 << 2 << 1;
    QTest::newRow("two full pages") << 10 << 2 << 5;
}

void TestBrowser::paging()
{
    QFETCH(int, products);
    QFETCH(int, pages);
    QFETCH(int, lastPageItems);
    BrowserFixture fx;
    ThumbsPerPage = 5;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), products);
    frmMain& b = openBrowser();
    b.Fill_Thumbs(QStringLiteral("catR"));
    QCOMPARE(b.Pages.PageCount(), pages);
    QCOMPARE(b.ItemCount(), qMin(products, 5));
    // Straight after a fill the slider and both buttons follow one rule: enabled if there is more
    // than one page. Even the back button is then enabled on page 1; it is disabled only after the
    // user has moved back there, as checked further down.
    QCOMPARE(b.sldNavigate->isEnabled(), pages > 1);
    QCOMPARE(b.cmdNavigation(0)->isEnabled(), pages > 1);
    QCOMPARE(b.cmdNavigation(1)->isEnabled(), pages > 1);
    // With no pages the slider still ends at 1 and not at 0, although PageCount is 0.
    if (pages == 0)
        QCOMPARE(b.sldNavigate->maximum(), 1);
    if (pages < 2)
        return;
    QCOMPARE(b.sldNavigate->minimum(), 1);
    QCOMPARE(b.sldNavigate->maximum(), pages);
    // Argument 1 goes forward and 0 goes back. With 5 to a page, page 2 begins at the sixth
    // product, dc6.
    b.cmdNavigation_Click(1);
    QCOMPARE(b.Pages.CurrentPage, 2);
    QCOMPARE(b.ItemCount(), lastPageItems);
    QCOMPARE(b.ItemTags().first(), QStringLiteral("dc6"));
    QVERIFY(!b.cmdNavigation(1)->isEnabled());
    QVERIFY(b.cmdNavigation(0)->isEnabled());
    b.cmdNavigation_Click(1);   // at the last page: nothing
    QCOMPARE(b.Pages.CurrentPage, 2);
    b.cmdNavigation_Click(0);
    QCOMPARE(b.Pages.CurrentPage, 1);
    QVERIFY(!b.cmdNavigation(0)->isEnabled());
    QVERIFY(b.cmdNavigation(1)->isEnabled());
    // The slider moved by the user shows its page.
    b.sldNavigate->setValue(2);
    // setValue only places the slider; the handler is then called as it would be after a user's
    // move, and must turn that position into the current page.
    b.sldNavigate_Click();
    QCOMPARE(b.Pages.CurrentPage, 2);
}

// Ten products at 4 to a page make pages of 4, 4 and 2. The test counts the statements that reach
// SQLite, which is the only sure sign that a page was kept and not read again.
void TestBrowser::movingBetweenPagesRunsNoQuery()
{
    BrowserFixture fx;
    ThumbsPerPage = 4;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 10);
    frmMain& b = openBrowser();
    // Tracing starts after the browser is open, and the counter is set to 0 afterwards, so queries
    // made while loading are not counted.
    sqlite3_trace_v2(DbConnection.handle(), SQLITE_TRACE_STMT, &countListing, nullptr);
    g_listingQueries = 0;
    // The category is read a page at a time: its count and page 1, then each
    // page once, when it is first shown (page 2 again reads nothing).
    b.Fill_Thumbs(QStringLiteral("catR"));
    QCOMPARE(g_listingQueries, 2);
    // Page 2 is shown for the first time and costs the third query; the next call shows page 3 and
    // costs the fourth. Going back to page 2 then adds nothing, which gives the 4 expected below.
    b.cmdNavigation_Click(1);
    b.cmdNavigation_Click(1);
    b.cmdNavigation_Click(0);
    // An empty mask and a null callback switch the tracing off, so later tests on this connection
    // are not counted.
    sqlite3_trace_v2(DbConnection.handle(), 0, nullptr, nullptr);
    QCOMPARE(g_listingQueries, 4);
    QCOMPARE(b.ItemTags(), (QStringList{"dc5", "dc6", "dc7", "dc8"}));
}

void TestBrowser::missingThumbnailIsLeftOff()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 4);
    // Only the picture file goes; the product's row stays. The product is therefore still found by
    // the query and must be dropped when its thumbnail is loaded, with the others keeping their
    // order.
    QFile::remove(fx.thumbnailPath(QStringLiteral("dc2")));
    // A thumbnail stored under another letter case is still found.
    QFile::rename(fx.thumbnailPath(QStringLiteral("dc3")), fx.thumbnailPath(QStringLiteral("DC3")));
    frmMain& b = openBrowser();
    b.Fill_Thumbs(QStringLiteral("catR"));
    QCOMPARE(b.ItemTags(), (QStringList{"dc1", "dc3", "dc4"}));
}

void TestBrowser::escapeStopsTheFill()
{
    BrowserFixture fx;
    ThumbsPerPage = 10;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 10);
    frmMain& b = openBrowser();
    // Esc pressed once the second thumbnail is in (the fill yields after each picture).
    bool sent = false;
    QTimer watch;
    watch.setInterval(0);
    connect(&watch, &QTimer::timeout, &b, [&b, &sent] {
        // The flag makes sure that Esc is sent just once, and PageFilling that it arrives during
        // the fill. sendEvent delivers the key at once, so the fill can see it before it goes on
        // to the third picture.
        if (!sent && b.PageFilling && b.ImgList.size() >= 2) {
            sent = true;
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(b.LstView, &esc);
        }
    });
    watch.start();
    b.Fill_Thumbs(QStringLiteral("catR"));
    watch.stop();
    // Without this check the test could pass without having pressed Esc at all.
    QVERIFY(sent);
    // The two thumbnails already loaded stay in the list. Stopping must also end the filling state
    // and give back the list, the basket and the File menu, or the window would stay locked.
    QCOMPARE(b.ItemCount(), 2);
    QVERIFY(!b.PageFilling);
    QVERIFY(b.LstView->isEnabled());
    QVERIFY(b.LstEnquiry->isEnabled());
    QVERIFY(MainForm().TopMenu(QStringLiteral("mnuFile"))->menuAction()->isEnabled());
    // Esc afterwards changes nothing for the next fill.
    QTest::keyClick(b.LstView, Qt::Key_Escape);
    // An Esc pressed while nothing is filling must not be remembered; otherwise this fill would
    // stop early and show fewer than 10.
    b.Fill_Thumbs(QStringLiteral("catR"));
    QCOMPARE(b.ItemCount(), 10);
}

// The pane can list products that have since been deleted. Clicking one removes it and treats the
// next item as clicked, and this repeats until a product that still exists is found.
void TestBrowser::clickOnVanishedProduct()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 4);
    frmMain& b = openBrowser();
    b.Fill_Thumbs(QStringLiteral("catR"));
    // Deleted after the fill, so the pane still shows both of them.
    DbConnection.execute(QStringLiteral("delete from tblPictures where IDPict in ('dc2', 'dc3')"));
    fx.prompts().clear();
    // Item 1 is dc2, which is gone: first message. dc3 moves up and is gone as well: second
    // message. Then dc4 is found, and it becomes both the current product and the selection.
    b.LstView_ItemClick(b.LstView->item(1));
    QCOMPARE(fx.prompts().messages(),
             QStringList(2, QStringLiteral("Selected product(s)no longer exist in the selected section or program.")));
    QCOMPARE(b.ItemTags(), (QStringList{"dc1", "dc4"}));
    QCOMPARE(CurrentProductId, QStringLiteral("dc4"));
    QCOMPARE(selectedTags(b), QStringList{QStringLiteral("dc4")});
}

// Checks which stored text ends up in the page file for each source table. All calls write to the
// same path, so each result replaces the one before it.
void TestBrowser::detailPage()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 2);
    DbConnection.execute(QStringLiteral("update tblPictures set [File] = '' where IDPict = 'dc2'"));
    DbConnection.execute(QStringLiteral("insert into AlbumItem(ItemId, AlbumId, PictId, [File]) values(7, 1, 'dc1', ?)"),
                         {QStringLiteral("<html><body>album copy</body></html>")});
    const QString page = ProductDetailPagePath();
    WriteProductDetailPage(QStringLiteral("dc1"), 0, QStringLiteral("tblPictures"));
    const QString own = readFile(page);
    QVERIFY(own.contains(QStringLiteral("C1")));
    // With item number 0 the offer table leads to the product's own page, the same text as from
    // tblPictures.
    WriteProductDetailPage(QStringLiteral("dc1"), 0, QStringLiteral("OfferItem"));
    QCOMPARE(readFile(page), own);
    // Number 7 picks the album's own copy of the page, which differs from the page in the
    // catalogue.
    WriteProductDetailPage(QStringLiteral("dc1"), 7, QStringLiteral("AlbumItem"));
    // Written as a page: it declares its encoding.
    QCOMPARE(readFile(page), QStringLiteral("<html><meta charset=\"utf-8\"><body>album copy</body></html>"));
    // A product with an empty page, and below it a product that does not exist, both write a
    // single blank. The file is overwritten either way, so the previous product's page never stays
    // on show.
    WriteProductDetailPage(QStringLiteral("dc2"), 0, QStringLiteral("tblPictures"));
    QCOMPARE(readFile(page), QStringLiteral(" "));
    WriteProductDetailPage(QStringLiteral("nope"), 0, QStringLiteral("SupplierOfferItem"));
    QCOMPARE(readFile(page), QStringLiteral(" "));
}

// Takes the basket through its whole life. The toolbar index chooses the action: 0 adds the
// selection, 3 removes the selected row and 4 empties the basket.
void TestBrowser::basketAddRemoveClear()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 4);
    DbConnection.execute(QStringLiteral("update tblPictures set itemactive = 0 where IDPict = 'dc4'"));
    frmMain& b = openBrowser();
    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));

    // Add-selected with nothing selected speaks of the basket.
    b.LstView->clearSelection();
    fx.prompts().clear();
    b.SSCmdToolBar_Click(0);
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("There is no list item selected from selection basket for this operation."));
    // The same sentence comes with a critical icon here, but with an information icon when
    // RemoveSelected is called on an empty basket.
    QCOMPARE(fx.prompts().records().last().icon, zk::MsgIcon::Critical);

    // Dropping thumbnails onto the basket adds the selected products, once each, active ones only.
    selectItems(b, {QStringLiteral("dc1"), QStringLiteral("dc2"), QStringLiteral("dc4")});
    dropProducts(b.LstEnquiry, selectedTags(b));
    selectItems(b, {QStringLiteral("dc1")});
    b.SSCmdToolBar_Click(0);
    // dc1 was added by the drop and again by the button, yet it is stored once. dc4 was in the
    // drop as well but is inactive, so it is left out.
    QCOMPARE(basketIds(), (QStringList{"dc1", "dc2"}));
    QCOMPARE(b.XrrLst1->rowCount(), 2);
    // Value counts rows from 1, so row 1 is dc1. Column 0 holds the caption, column 1 the
    // picture's path with native separators and column 3 the product key.
    QCOMPARE(b.XrrLst1->Value(1, 0).toString(), QStringLiteral("C1-Product 1"));
    QCOMPARE(b.XrrLst1->Value(1, 1).toString(),
             QDir::toNativeSeparators(fx.dataFolder() + QStringLiteral("/dc1.jpg")));
    QCOMPARE(b.XrrLst1->Value(1, 3).toString(), QStringLiteral("dc1"));
    QVERIFY(!b.DragArmed);

    // Remove the selected basket row.
    b.LstEnquiry->clearSelection();
    // The view counts rows from 0, unlike Value above, so this is the second row, dc2.
    b.LstEnquiry->selectRow(1);
    b.SSCmdToolBar_Click(3);
    QCOMPARE(basketIds(), QStringList{QStringLiteral("dc1")});

    // A product deleted from the catalogue keeps its basket row.
    DbConnection.execute(QStringLiteral("delete from tblPictures where IDPict = 'dc1'"));
    // The list is read again from the basket table. The row must survive although its product is
    // gone from tblPictures.
    b.RefreshList();
    QCOMPARE(b.XrrLst1->rowCount(), 1);

    // Empty the basket.
    b.SSCmdToolBar_Click(4);
    QVERIFY(basketIds().isEmpty());
    QCOMPARE(b.XrrLst1->rowCount(), 0);
}

// Tells the two bulk actions apart: button 1 adds the whole category over all its pages, button 2
// only the page on show.
void TestBrowser::basketAddAllAndCurrentPage()
{
    BrowserFixture fx;
    ThumbsPerPage = 3;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addCategory(QStringLiteral("catS"), QStringLiteral("Small rings"), QStringLiteral("catR"));
    fx.addProducts(QStringLiteral("catR"), 5);
    // These get the keys dc20 and dc21, so products from the sub-category would be easy to spot in
    // the basket.
    fx.addProducts(QStringLiteral("catS"), 2, 20);
    DbConnection.execute(QStringLiteral("update tblPictures set itemactive = 0 where IDPict = 'dc3'"));
    frmMain& b = openBrowser();

    // Before any node was clicked, add-all adds nothing.
    b.SSCmdToolBar_Click(1);
    QVERIFY(basketIds().isEmpty());

    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));
    // dc2 is put in beforehand so that add-all meets a product that is already there.
    AddToBasket(QStringLiteral("dc2"));
    b.SSCmdToolBar_Click(1);
    // Only the category's own active products, not its sub-category's; dc2 stays single.
    QCOMPARE(basketIds(), (QStringList{"dc1", "dc2", "dc4", "dc5"}));
    QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from Enquiry where PictId = 'dc2'")).toInt(), 1);

    // Add-current-page on the short last page adds only what it shows.
    b.SSCmdToolBar_Click(4);
    b.cmdNavigation_Click(1);
    // The inactive dc3 still takes its place on page 1, so page 2 starts at dc4. Being inactive
    // keeps a product out of the basket but not out of the pane.
    QCOMPARE(b.ItemTags(), (QStringList{"dc4", "dc5"}));
    b.SSCmdToolBar_Click(2);
    QCOMPARE(basketIds(), (QStringList{"dc4", "dc5"}));
}

void TestBrowser::removeWithoutSelection()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 2);
    frmMain& b = openBrowser();
    fx.prompts().clear();
    b.RemoveSelected();
    QCOMPARE(fx.prompts().lastMessage(), QStringLiteral("There is no list item selected from selection basket for this operation."));
    QCOMPARE(fx.prompts().records().last().icon, zk::MsgIcon::Information);

    AddToBasket(QStringLiteral("dc1"));
    AddToBasket(QStringLiteral("dc2"));
    b.RefreshList();
    // No row selected, but the list has a current row: that row goes.
    b.LstEnquiry->clearSelection();
    // Making a row current also selects it, so the selection is cleared once more below.
    // clearSelection leaves the current index alone, which gives the wanted state: a current row
    // but no selected one.
    b.LstEnquiry->setCurrentIndex(b.XrrLst1->index(1, 0));
    b.LstEnquiry->clearSelection();
    b.RemoveSelected();
    // Model rows count from 0, so the current row was the second one, dc2, and dc1 remains.
    QCOMPARE(basketIds(), QStringList{QStringLiteral("dc1")});
}

// The columns say whether the fixture runs in secured mode, whether a category and a thumbnail are
// clicked first, whether the move dialog should open, and which thumbnail gets the click.
void TestBrowser::dropOnCategory_data()
{
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("clicked");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<int>("clickedRow");
    QTest::newRow("secured mode") << true << true << true << 1;
    QTest::newRow("guest mode") << false << true << false << 1;
    // The last value has no effect in this row, because nothing is clicked.
    QTest::newRow("no category clicked yet") << true << false << false << 1;
    // The drag starts on a press, so another thumbnail may be the last one clicked.
    QTest::newRow("dragged item not the clicked one") << true << true << true << 0;
}

void TestBrowser::dropOnCategory()
{
    QFETCH(bool, admin);
    QFETCH(bool, clicked);
    QFETCH(bool, opens);
    QFETCH(int, clickedRow);
    BrowserFixture fx(admin);
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addCategory(QStringLiteral("catS"), QStringLiteral("Stones"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 3);
    int moves = 0;
    // Stands in for the move dialog and only counts its calls, so the test needs no modal window.
    External().FrmMoveCategory = [&moves] { ++moves; };
    frmMain& b = openBrowser();
    if (clicked) {
        b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));
        b.LstView_ItemClick(b.LstView->item(clickedRow));
    }
    // The dragged product is dc2 in every row, whichever thumbnail was clicked before.
    dropProducts(b.CatTree, {QStringLiteral("dc2")});
    QCOMPARE(moves, opens ? 1 : 0);
    if (opens) {
        // These globals carry the request to the dialog: who called, which category the product
        // comes from and which product it is. With clickedRow 0 the clicked product is dc1, yet
        // dc2 must be handed over, so the key has to come from the drop data.
        QCOMPARE(CallerFormTag, QStringLiteral("MainFrm"));
        QCOMPARE(MoveSourceCategoryTag, QStringLiteral("catR"));
        QCOMPARE(DialogProductId, QStringLiteral("dc2"));
    }
}

void TestBrowser::rightClickShowsThePopupMenu()
{
    BrowserFixture fx;
    fx.addProducts(QStringLiteral("Root"), 1);
    frmMain& b = openBrowser();
    // Set by hand so that the check below proves the right press clears it, and not merely that it
    // was never set.
    b.DragArmed = true;
    QTest::mousePress(b.LstView->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!b.DragArmed);
    QVERIFY(MainForm().MnuPop()->isVisible());
    MainForm().MnuPop()->close();
    // A left press arms the drag and its release disarms it again. Without the second step, a
    // plain click would leave the next mouse move ready to start a drag.
    QTest::mousePress(b.LstView->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(b.DragArmed);
    QTest::mouseRelease(b.LstView->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    QVERIFY(!b.DragArmed);
}

void TestBrowser::deleteFlow()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 5);
    QStringList deleted;
    int purges = 0;
    // Replaces the real deletion: it notes the key, removes the row and reports success. Updating
    // the pane is left to the browser, which is what this test checks.
    External().DeleteProducts = [&deleted](const QString& id) {
        deleted << id;
        DbConnection.execute(QStringLiteral("delete from tblPictures where IDPict = ?"), {id});
        return true;
    };
    External().PurgeEmptyDocuments = [&purges] { ++purges; };
    frmMain& b = openBrowser();
    b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));

    // Three neighbours selected, one of them deleted meanwhile elsewhere.
    DbConnection.execute(QStringLiteral("delete from tblPictures where IDPict = 'dc3'"));
    selectItems(b, {QStringLiteral("dc2"), QStringLiteral("dc3"), QStringLiteral("dc4")});
    fx.prompts().clear();
    // Answers are queued before the command runs, because the question is asked inside the call.
    fx.prompts().answer(zk::MsgResult::Yes);
    b.SSCmdToolB_Click(4);
    QVERIFY(fx.prompts().messages().first().startsWith(QStringLiteral("Are you sure to delete selected product(s)?")));
    // dc3 had no row left, so no deletion is asked for it, but it leaves the pane with the other
    // two.
    QCOMPARE(deleted, (QStringList{"dc2", "dc4"}));
    QCOMPARE(b.ItemTags(), (QStringList{"dc1", "dc5"}));
    // The stored page is closed up as well, not just the list: the remaining keys move to the
    // front and an empty entry follows them. Otherwise a return to this page would bring the
    // deleted products back.
    QCOMPARE(b.Pages.PageIds(1).mid(0, 3), (QStringList{"dc1", "dc5", ""}));
    QCOMPARE(CurrentProductId, QStringLiteral("dc1"));
    // The clean-up of empty documents runs once for the whole command, not once for each product.
    QCOMPARE(purges, 1);

    // Deleting every product of the page refills the pane for the remembered node.
    b.LstView->selectAll();
    fx.prompts().answer(zk::MsgResult::Yes);
    fx.prompts().answer(zk::MsgResult::OK);   // the empty-catalogue gate afterwards
    b.SSCmdToolB_Click(4);
    QCOMPARE(b.ItemCount(), 0);
    QVERIFY(ShownText(b.WebBrowser).trimmed().isEmpty());
    QCOMPARE(fx.prompts().lastMessage(),
             QStringLiteral("There is no catalog product in product showcase, you need to insert atleast one catalog item."));
}

// Covers deletion in guest mode and deletion from the menu. The first part has its own block so
// that its fixture is gone before the second one is built.
void TestBrowser::deleteMenuNeedsASelection()
{
    {
        // Guest mode: no question, no deletion, but the empty-catalogue check still runs.
        BrowserFixture fx(false);
        fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
        fx.addProducts(QStringLiteral("catR"), 2);
        int calls = 0;
        External().DeleteProducts = [&calls](const QString&) { ++calls; return true; };
        frmMain& b = openBrowser();
        b.CatTree_NodeClick(FindCategoryNode(b.CatTree, QStringLiteral("catR")));
        b.LstView->selectAll();
        // Emptying the table behind the browser's back gives the empty-catalogue check something
        // to report.
        DbConnection.execute(QStringLiteral("delete from tblPictures"));
        fx.prompts().clear();
        fx.prompts().answer(zk::MsgResult::OK);
        b.SSCmdToolB_Click(4);
        QCOMPARE(calls, 0);
        QCOMPARE(fx.prompts().count(), 1);   // only the gate's question
    }
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 3);
    QStringList deleted;
    External().DeleteProducts = [&deleted](const QString& id) {
        deleted << id;
        DbConnection.execute(QStringLiteral("delete from tblPictures where IDPict = ?"), {id});
        return true;
    };
    frmMain& b = openBrowser();
    QTreeWidgetItem* rings = FindCategoryNode(b.CatTree, QStringLiteral("catR"));
    // The node is made current and its handler is called, which together give the state that a
    // real click on it leaves.
    b.CatTree->setCurrentItem(rings);
    b.CatTree_NodeClick(rings);
    b.LstView->clearSelection();
    MainForm().RunMenuCommand(QStringLiteral("MnuDeleteCatalogItem"));
    QVERIFY(deleted.isEmpty());
    b.LstView_ItemClick(b.LstView->item(1));
    // The handler was called directly, so the selection that a real mouse click would make is set
    // by hand.
    b.LstView->item(1)->setSelected(true);
    fx.prompts().clear();
    MainForm().RunMenuCommand(QStringLiteral("MnuDeleteCatalogItem"));
    QCOMPARE(deleted, QStringList{QStringLiteral("dc2")});
    QCOMPARE(fx.prompts().count(), 0);   // no question from the menu
    QCOMPARE(b.ItemTags(), (QStringList{"dc1", "dc3"}));
}

// Accepted passwords have an empty message. The first two rows differ from the stored ones in
// letter case only, so case does not count, while a leading blank does. The last row has a wrong
// password too, yet expects the customer message, so the missing customer is reported first.
void TestBrowser::classifiedPassword_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("chooseCustomer");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("any user's password") << false << false << "Secret2" << "";
    QTest::newRow("typed in capitals") << false << false << "SECRET" << "";
    QTest::newRow("one customer") << true << true << "secret" << "";
    QTest::newRow("blanks only") << false << false << "   " << "Fill  password";
    QTest::newRow("blanks around are kept") << false << false << " secret" << "Fill valid user name. In secured mode, Admin is default user nam.";
    QTest::newRow("wrong password") << false << false << "guess" << "Fill valid user name. In secured mode, Admin is default user nam.";
    QTest::newRow("customer option without customer") << true << false << "guess" << "Select the Customer";
}

void TestBrowser::classifiedPassword()
{
    QFETCH(bool, single);
    QFETCH(bool, chooseCustomer);
    QFETCH(QString, password);
    QFETCH(QString, message);
    BrowserFixture fx;
    // The table holds hashes, so the test stores them through the same HashPassword function that
    // the program offers.
    DbConnection.execute(QStringLiteral("insert into HUsers(UserId, UserName, PassWord) values(1, 'Admin', ?)"),
                         {HashPassword(QStringLiteral("secret"))});
    DbConnection.execute(QStringLiteral("insert into HUsers(UserId, UserName, PassWord) values(2, 'Mia', ?)"),
                         {HashPassword(QStringLiteral("secret2"))});
    DbConnection.execute(QStringLiteral("insert into CustomerMast(CustomerId, CustomerName) values(4, 'Acme')"));
    fx.addProducts(QStringLiteral("Root"), 1);
    frmMain& b = openBrowser();
    // An arbitrary value that no case expects as a result. It shows that a refused password leaves
    // the browser's customer untouched.
    b.CustId = 99;
    FrmClass dialog;
    // The dialog is never shown, so isVisible() would be false for all its controls. isHidden()
    // tells whether this one was hidden explicitly.
    QVERIFY(dialog.CmbCustomer->isHidden());
    if (single) {
        dialog.OptSingle->setChecked(true);
        QVERIFY(!dialog.CmbCustomer->isHidden());
        // Index 0 is the one customer inserted above, and -1 leaves the box without a choice.
        dialog.CmbCustomer->setCurrentIndex(chooseCustomer ? 0 : -1);
    }
    dialog.TxtPass->setText(password);
    fx.prompts().clear();
    dialog.CmdOk_Click();
    if (message.isEmpty()) {
        QCOMPARE(fx.prompts().count(), 0);
        QVERIFY(ClassifiedMode);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The single option passes on the chosen customer's id, 4. Without it the id becomes 0,
        // which stands for no particular customer.
        QCOMPARE(b.CustId, single ? 4 : 0);
    } else {
        QCOMPARE(fx.prompts().lastMessage(), message);
        QVERIFY(!ClassifiedMode);
        QCOMPARE(b.CustId, 99);
    }
}

// In classified mode the listing depends on CustId: a customer's id lists the products reserved
// for that customer, and 0 lists the whole category. Mode and customer are set directly, so no
// password is needed.
void TestBrowser::classifiedListing()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 4);
    DbConnection.execute(QStringLiteral("update tblPictures set Flag = -1 where IDPict = 'dc3'"));
    // dc1 is reserved for two customers, which gives a join two rows for it. dc3 is flagged and
    // would be missing from the ordinary listing.
    DbConnection.execute(QStringLiteral("insert into Classified(PictId, CustomerId) values('dc1', 4), ('dc1', 5), ('dc3', 4)"));
    frmMain& b = openBrowser();
    ClassifiedMode = true;
    b.CustId = 4;
    b.Fill_Thumbs(QStringLiteral("catR"));
    QCOMPARE(b.ItemTags(), (QStringList{"dc1", "dc3"}));   // the customer's products, flagged ones too
    b.CustId = 0;
    b.Fill_Thumbs(QStringLiteral("catR"));
    // Every product of the category; the one reserved twice does not cut the page short.
    QStringList tags = b.ItemTags();
    // Repeats are removed before comparing, so the test asks only that all four products are
    // there, in order.
    tags.removeDuplicates();
    QCOMPARE(tags, (QStringList{"dc1", "dc2", "dc3", "dc4"}));

    // Cancelling the dialog from the menu leaves the mode and unchecks the item.
    ClassifiedMode = false;
    QAction* item = MainForm().MenuItem(QStringLiteral("MnuClass"));
    // A click on the menu item checks it before the dialog opens, so that state is set up here.
    // Cancel has to take the check mark back.
    item->setChecked(true);
    FrmClass dialog;
    dialog.CmdCancel_Click();
    QVERIFY(!item->isChecked());
    QVERIFY(!ClassifiedMode);
}

// Coming back to the browser must pick up new categories and basket rows but leave the listed
// thumbnails alone.
void TestBrowser::activationRebuildsTheTreeOnly()
{
    BrowserFixture fx;
    fx.addCategory(QStringLiteral("catR"), QStringLiteral("Rings"), QStringLiteral("Root"));
    fx.addProducts(QStringLiteral("catR"), 2);
    frmMain& b = openBrowser();
    QTreeWidgetItem* rings = FindCategoryNode(b.CatTree, QStringLiteral("catR"));
    b.CatTree->setCurrentItem(rings);
    b.CatTree_NodeClick(rings);
    // Both rows are added while the browser is already open, so only a fresh read on activation
    // can bring them in.
    fx.addCategory(QStringLiteral("catN"), QStringLiteral("New"), QStringLiteral("Root"));
    DbConnection.execute(QStringLiteral("insert into Enquiry(PictId, EnName) values('dc1', 'C1-Product 1')"));
    b.Form_Activate();
    QVERIFY(FindCategoryNode(b.CatTree, QStringLiteral("catN")));
    // Rings was current before; after the rebuild the top node is. The pane still lists the
    // products of Rings, so tree and pane may differ at this point.
    QCOMPARE(b.CatTree->currentItem(), b.CatTree->topLevelItem(0));
    QCOMPARE(b.ItemTags(), (QStringList{"dc1", "dc2"}));
    QCOMPARE(b.XrrLst1->rowCount(), 1);
    // With the tree back at its top node, the two toolbar buttons checked here are disabled.
    QVERIFY(!MainForm().ToolButton(QStringLiteral("cmdBack"))->isEnabled());
    QVERIFY(!MainForm().ToolButton(QStringLiteral("cmdCategoryItems"))->isEnabled());
}

// Supplies main() with an application object and runs the test class. The class is declared in a
// source file, so the moc output has to be included after it for its slots to be known.
QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
