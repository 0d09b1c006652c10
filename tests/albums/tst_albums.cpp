// Albums: the basket copy, the header's name rules, album prices by
// percentage and by hand, the item price, and the album manager window.
#include "AlbumFixture.h"
#include "PinnedLocale.h"
#include "../printing/EnginePages.h"
#include "../support/NumberLocales.h"

#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "documents/AlbumHooks.h"
#include "documents/AlbumStore.h"
#include "documents/FrmAlbum.h"
#include "documents/FrmAlbumAll.h"
#include "documents/FrmAlbumPrice.h"
#include "documents/FrmUAlbumPrice.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

// Qt Test runs these slots in order: initTestCase once, init before every test row, and a slot
// ending in _data to supply the rows of its namesake. Every test builds its own AlbumFixture,
// drives the album windows through their controls and handlers, and then reads the database to see
// what was really written.
class TestAlbums : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void basketCopy();
    void failedSaveWritesNothing();
    void notesKeepTheirLineEnds_data();
    void notesKeepTheirLineEnds();
    void nameRules_data();
    void nameRules();
    void percentage_data();
    void percentage();
    void userDefinedPrices();
    void gridShowsStandardPrices();
    void transfers();
    void itemPrice();
    void numberBoxesRoundTrip_data();
    void numberBoxesRoundTrip();
    void untouchedPriceKeepsItsDecimals_data();
    void untouchedPriceKeepsItsDecimals();
    void smallItemPriceKeptAsTyped_data();
    void smallItemPriceKeptAsTyped();
    void twoReadingsNamedInEveryBox_data();
    void twoReadingsNamedInEveryBox();
    void managerPagesAndClicks();
    void managerPaneEmptyUntilPicked();
    void managerBasketAndViewer();
    void managerDeletes();
    void guestMatrix();
    void managerPaneHoldsNoPage_data();
    void managerPaneHoldsNoPage();
};

namespace {

using Albums::Direction;

// Runs `act` on the next modal window that opens.
void OnModal(std::function<void(QWidget*)> act)
{
    // The zero timer fires when an event loop next turns, which is the modal window's own loop if
    // that window opens right after. OnModal therefore has to be called before the click that
    // opens it. If no modal window is up at that moment, act is not run, and callers notice it by
    // a variable they set beforehand.
    QTimer::singleShot(0, [act] {
        if (QWidget* w = QApplication::activeModalWidget())
            act(w);
    });
}

// Picks the album row whose name is `name` in a list of name/id rows.
void PickAlbum(QTableView* list, zk::XArray& albums, const QString& name)
{
    // The array's own row numbers run from LowerBound, while the view counts from 0, so ViewRow
    // translates between them. Making the index current sets off the window's reaction to a picked
    // album. A name that is not in the list picks nothing.
    for (int r = albums.LowerBound(1); r <= albums.UpperBound(1); ++r)
        if (albums.Value(r, 0).toString() == name)
            list->setCurrentIndex(albums.index(albums.ViewRow(r), 0));
}

// Types `text` into a grid cell through its editor and leaves the cell.
void TypeCell(QTableView* view, int row, int column, const QString& text, bool leave = true)
{
    const QModelIndex index = view->model()->index(row, column);
    // findChild below returns the first line edit it meets. An editor that was closed but still
    // waits for its deferred deletion could be found in place of the new one, so those deletions
    // are carried out first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // editors closed before
    view->setCurrentIndex(index);
    view->edit(index);
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    // On failure QVERIFY returns from this helper alone; the calling test is marked as failed but
    // runs on.
    QVERIFY(editor);
    editor->setText(text);
    // Moving to another cell makes the view commit the editor's text and close it. With leave
    // false the editor stays open, as when a user goes straight to the save button.
    if (leave)
        view->setCurrentIndex(view->model()->index(row, 1));
}

// Reads from the database and not from a window, so the tests see what was saved. A Null price
// comes out as 0 here; a test that has to tell the two apart asks value() with isNull.
double Price(AlbumFixture& f, int albumId, const QString& id, const char* column = "PriceInd")
{
    return f.value(QStringLiteral("select %1 from AlbumItem where AlbumId = ? and PictId = ?").arg(QLatin1String(column)),
                   {albumId, id})
        .toDouble();
}

}  // namespace

// The texts below are written as a C desktop shows them.
void TestAlbums::initTestCase()
{
    PinCLocale();
}

void TestAlbums::init()
{
    // The hooks are shared by the whole program, and several tests store lambdas in them that hold
    // references to their own local variables. Fresh hooks before each row keep a later test from
    // calling into variables that are gone.
    AlbumServices() = AlbumHooks{};
}

// Follows one album from its creation out of the basket, through a save with a different basket,
// to a save with an empty one. On each successful save the album's items are replaced by what the
// basket holds at that moment.
void TestAlbums::basketCopy()
{
    AlbumFixture f;
    // The sequence numbers (a 3, b 1, c 2) differ from the order in the basket, so the expected
    // list b, a can come from SequenceI alone.
    f.addProduct("a", 3, {{"PriceInd", 200}, {"MainPrice", 210}, {"Discount", 5}, {"Comments", "about a"},
                          {"AddInfo1", "one"}, {"AddInfo4", "four"}, {"Memo", "memo a"}});
    f.addProduct("b", 1, {{"PriceInd", QVariant()}, {"MainPrice", QVariant()}});
    f.addProduct("c", 2, {{"Flag", -1}, {"PriceInd", 30}});
    f.addProduct("z", 4, {{"PriceInd", 70}});
    const int other = f.addAlbum("Other");
    const int stale = f.addItem(other, "z", {{"PriceInd", QVariant()}});
    f.setBasket({"a", "b", "c"});

    FrmAlbum dialog;
    dialog.MAlbumID = 0;
    dialog.Form_Load();
    dialog.TxtAlbumName->setText("  Spring Fair ");
    dialog.TxtAuthor->setText("Ann");
    QVERIFY(dialog.SSCmdOk_Click());
    const int id = dialog.SavedAlbumId();
    QCOMPARE(f.value("select AName from AlbumDetail where IdAlbum = ?", {id}).toString(), QString("Spring Fair"));
    QVERIFY(!f.value("select ADate from AlbumDetail where IdAlbum = ?", {id}).toString().isEmpty());
    // Flagged c left out; ItemId follows the display order.
    QCOMPARE(f.column("select PictId from AlbumItem where AlbumId = ? order by ItemId", {id}), QStringList({"b", "a"}));
    const zk::Recordset a = DbConnection.query("select * from AlbumItem where AlbumId = ? and PictId = 'a'", {id});
    QCOMPARE(a.number("PriceInd"), 200.0);
    QCOMPARE(a.number("MainPrice"), 210.0);
    QCOMPARE(a.number("Discount"), 5.0);
    QCOMPARE(a.text("Comments"), QString("about a"));
    QCOMPARE(a.text("AddInfo1"), QString("one"));
    QCOMPARE(a.text("AddInfo4"), QString("four"));
    QCOMPARE(a.text("Memo"), QString("memo a"));
    QCOMPARE(a.text("ItemCode"), QString("A"));
    // Empty album prices become 0, in this album and elsewhere.
    QCOMPARE(f.value("select PriceInd from AlbumItem where AlbumId = ? and PictId = 'b'", {id}), QVariant(0.0));
    QCOMPARE(f.value("select PriceInd from AlbumItem where ItemId = ?", {stale}), QVariant(0.0));
    QCOMPARE(f.count("Enquiry"), 3);   // the basket stays

    // Saving again with another basket replaces the items; an emptied author box keeps the author.
    f.setBasket({"z"});
    FrmAlbum edit;
    edit.MAlbumID = id;
    edit.Form_Load();
    QCOMPARE(edit.TxtAlbumName->text(), QString("Spring Fair"));
    QCOMPARE(edit.TxtAuthor->text(), QString("Ann"));
    edit.TxtAuthor->clear();
    QVERIFY(edit.SSCmdOk_Click());
    QCOMPARE(f.column("select PictId from AlbumItem where AlbumId = ?", {id}), QStringList({"z"}));
    QCOMPARE(f.value("select Author from AlbumDetail where IdAlbum = ?", {id}).toString(), QString("Ann"));
    // Replacing the items is limited to the edited album: the z item of the other album is still
    // there.
    QCOMPARE(f.count("AlbumItem", "AlbumId = ?", {other}), 1);

    // An empty basket leaves the edited album without items; a new album needs a basket.
    f.setBasket({});
    FrmAlbum emptied;
    emptied.MAlbumID = id;
    emptied.Form_Load();
    QVERIFY(emptied.SSCmdOk_Click());
    QCOMPARE(f.count("AlbumItem", "AlbumId = ?", {id}), 0);
    QCOMPARE(f.count("AlbumDetail", "IdAlbum = ?", {id}), 1);
    FrmAlbum fresh;
    fresh.Form_Load();
    fresh.TxtAlbumName->setText("Winter");
    QVERIFY(!fresh.SSCmdOk_Click());
    QCOMPARE(f.prompts().lastMessage(), Albums::kBasketEmpty);
    // The two headers are Other and Spring Fair; the refused Winter added none.
    QCOMPARE(f.count("AlbumDetail"), 2);
}

void TestAlbums::failedSaveWritesNothing()
{
    AlbumFixture f;
    f.addProduct("a", 1, {{"PriceInd", 10}});
    f.addProduct("b", 2, {{"PriceInd", 20}});
    const int id = f.addAlbum("Kept");
    f.addItem(id, "a");
    f.setBasket({"b"});
    // The trigger makes every insert into AlbumItem fail, so header and items have to be saved as
    // one unit: a header already added or renamed must be taken back. It is created after addItem,
    // which needs a working insert.
    DbConnection.execute("create trigger fail_items before insert on AlbumItem begin select raise(abort, 'injected'); end");
    // 0 takes the path of a new album and id that of an edited one. The prompts are cleared in
    // each pass, so the count of 1 belongs to that pass.
    for (int albumId : {0, id}) {
        f.prompts().clear();
        FrmAlbum dialog;
        dialog.MAlbumID = albumId;
        dialog.Form_Load();
        dialog.TxtAlbumName->setText("Renamed");
        QVERIFY(!dialog.SSCmdOk_Click());
        QCOMPARE(f.prompts().count(), 1);          // the failure is shown
        QCOMPARE(dialog.TxtAlbumName->text(), QString("Renamed"));
        QCOMPARE(f.column("select AName from AlbumDetail"), QStringList({"Kept"}));
        QCOMPARE(f.column("select PictId from AlbumItem"), QStringList({"a"}));
    }
}

void TestAlbums::notesKeepTheirLineEnds_data()
{
    // The stored text, and a product memo's text after "!" is typed at its end.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::newRow("CR LF lines") << QString("Spring\r\nfair\r\n") << QString("Spring\r\nfair\r\n!");
    // Typing into the memo writes the whole text back with CR LF line ends, so a lone CR changes
    // with the first key. Text that is just shown keeps its CR.
    QTest::newRow("lone CR") << QString("Spring\rfair") << QString("Spring\r\nfair!");
}

void TestAlbums::notesKeepTheirLineEnds()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    AlbumFixture f;
    f.addProduct("p1", 1, {{"Remember", stored}});
    const int fair = f.addAlbum("Fair");
    f.addItem(fair, "p1");
    // Saving the album replaces its items with the basket, so p1 has to be in it; otherwise the
    // album manager further down would find no item to click.
    f.setBasket({"p1"});
    DbConnection.execute("update AlbumDetail set AlbumCommant = ? where IdAlbum = ?", {stored, fair});

    // The album's notes, untouched, are saved back byte for byte.
    {
        FrmAlbum dialog;
        dialog.MAlbumID = fair;
        dialog.show();
        QTest::mouseClick(dialog.SSCmdOk, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
    }
    QCOMPARE(f.value("select AlbumCommant from AlbumDetail where IdAlbum = ?", {fair}).toString(), stored);

    // A product memo typed in keeps the CR LF line ends it was stored with.
    FrmAlbumAll w;
    PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");
    QCOMPARE(CurrentProductId, QString("p1"));   // the first item is clicked
    w.ShowMemoFields(0, "Remember");
    QTextEdit* memo = w.PopUpNote(0);
    QVERIFY(memo->isVisible());
    // Filling the pop-up must not count as an edit: the stored text is compared after it was shown
    // and before a key is pressed.
    QCOMPARE(f.value("select Remember from tblPictures where IDPict = 'p1'").toString(), stored);
    // Ctrl+End goes behind the last character. In the first row that is after the closing line
    // break, so the mark lands on a line of its own.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, "!");
    QCOMPARE(f.value("select Remember from tblPictures where IDPict = 'p1'").toString(), typed);
}

void TestAlbums::nameRules_data()
{
    QTest::addColumn<bool>("editExisting");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");          // "" : nothing saved
    QTest::addColumn<QStringList>("messages");
    // The reserved word and the apostrophe are expected to show both messages, in this order. A
    // duplicate name shows the first one only, and a blank name the second one only.
    const QStringList refused{Albums::kNameRefusal, Albums::kNameMissing};
    QTest::newRow("the word thumbs") << false << " thumbs " << "" << refused;
    QTest::newRow("longer name beginning with it") << false << "Thumbs2" << "Thumbs2" << QStringList();
    QTest::newRow("apostrophe") << false << "O'Neil" << "" << refused;
    QTest::newRow("duplicate in other case") << false << "spring FAIR" << "" << QStringList{Albums::kNameRefusal};
    QTest::newRow("duplicate after trimming") << false << " Spring Fair  " << "" << QStringList{Albums::kNameRefusal};
    // An album's own name must not be taken for a duplicate when the album is edited.
    QTest::newRow("edit without renaming") << true << "Spring Fair" << "Spring Fair" << QStringList();
    QTest::newRow("blanks around") << false << "  Padded  " << "Padded" << QStringList();
    QTest::newRow("empty") << false << "   " << "" << QStringList{Albums::kNameMissing};
}

void TestAlbums::nameRules()
{
    QFETCH(bool, editExisting);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QStringList, messages);
    AlbumFixture f;
    f.addProduct("a", 1);
    const int existing = f.addAlbum("Spring Fair");
    f.setBasket({"a"});
    FrmAlbum dialog;
    dialog.MAlbumID = editExisting ? existing : 0;
    dialog.Form_Load();
    dialog.TxtAlbumName->setText(typed);
    // An empty `stored` marks a refused name, so this one column gives both the expected result of
    // the click and the expected text in the table.
    QCOMPARE(dialog.SSCmdOk_Click(), !stored.isEmpty());
    QCOMPARE(f.prompts().messages(), messages);
    if (!stored.isEmpty())
        QCOMPARE(f.value("select AName from AlbumDetail where IdAlbum = ?", {dialog.SavedAlbumId()}).toString(), stored);
    else
        QCOMPARE(f.count("AlbumDetail"), 1);
}

void TestAlbums::percentage_data()
{
    QTest::addColumn<bool>("decrease");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<bool>("chooseAll");
    QTest::addColumn<double>("priceA");          // item priced 200 before
    QTest::addColumn<double>("priceB");          // item priced 80 before
    QTest::addColumn<QString>("message");        // refusal, "" when it runs
    // The new price is the old one times (1 + percent / 100): 200 becomes 220 and 80 becomes 88.
    // With 2.5 percent they become 205 and 82.
    QTest::newRow("up 10") << false << "10" << true << 220.0 << 88.0 << "";
    QTest::newRow("down 10") << true << "10" << true << 180.0 << 72.0 << "";
    QTest::newRow("up 2.5") << false << "2.5" << true << 205.0 << 82.0 << "";
    // A decrease of 100 percent would bring every price to 0, and one of 150 percent would turn
    // 200 into -100. Both are refused and the prices stay at 200 and 80.
    QTest::newRow("down 100") << true << "100" << true << 200.0 << 80.0 << Albums::kDecreaseTooLarge;
    QTest::newRow("down 150") << true << "150" << true << 200.0 << 80.0 << Albums::kDecreaseTooLarge;
    QTest::newRow("zero") << false << "0.00" << true << 200.0 << 80.0 << Albums::kFillDiscount;
    QTest::newRow("negative") << false << "-5" << true << 200.0 << 80.0 << Albums::kFillDiscount;
    QTest::newRow("nothing chosen") << false << "10" << false << 200.0 << 80.0 << Albums::kSelectProduct;
}

void TestAlbums::percentage()
{
    QFETCH(bool, decrease);
    QFETCH(QString, percent);
    QFETCH(bool, chooseAll);
    QFETCH(double, priceA);
    QFETCH(double, priceB);
    QFETCH(QString, message);
    AlbumFixture f;
    f.addProduct("a", 1, {{"PriceInd", 200}});
    f.addProduct("b", 2, {{"PriceInd", 80}});
    const int fair = f.addAlbum("Fair");
    const int other = f.addAlbum("Other");
    // MainPrice starts with 1, 2 and 999, values that no percentage row produces. A run that
    // succeeds writes the result worked out from PriceInd into both columns; a refused run has to
    // leave these markers alone.
    f.addItem(fair, "a", {{"PriceInd", 200}, {"MainPrice", 1}});
    f.addItem(fair, "b", {{"PriceInd", 80}, {"MainPrice", 2}});
    f.addItem(other, "a", {{"PriceInd", 200}, {"MainPrice", 999}});

    FrmAlbumPrice w;
    w.Form_Activate();
    QCOMPARE(w.VAlbumID, fair);   // the first album by name
    if (chooseAll)
        w.CmdTransfer_Click(2);
    // Button 1 stands for a decrease and button 0 for an increase. Setting both makes the choice
    // independent of the one the window opens with.
    w.ctl<QRadioButton>("SSOptUC(1)")->setChecked(decrease);
    w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(!decrease);
    w.ctl<QLineEdit>("NEautodiscount")->setText(percent);
    QCOMPARE(w.CmdSave_Click(), message.isEmpty());
    // For a row that runs, the message is empty, so this also checks that a successful save says
    // nothing.
    QCOMPARE(f.prompts().lastMessage(), message);
    QCOMPARE(Price(f, fair, "a"), priceA);
    QCOMPARE(Price(f, fair, "b"), priceB);
    if (message.isEmpty()) {
        QCOMPARE(Price(f, fair, "a", "MainPrice"), priceA);
        QCOMPARE(Price(f, fair, "b", "MainPrice"), priceB);
        // The item's detail text shows its new album price.
        QVERIFY2(f.value("select Comments from AlbumItem where AlbumId = ? and PictId = 'a'", {fair})
                     .toString()
                     .contains(QString::number(priceA)),
                 "detail text");
    } else {
        QCOMPARE(Price(f, fair, "a", "MainPrice"), 1.0);
    }
    // The other album holds the same product at the same price, so this would catch an update made
    // by product and not limited to the album.
    QCOMPARE(Price(f, other, "a"), 200.0);
    QCOMPARE(Price(f, other, "a", "MainPrice"), 999.0);
}

void TestAlbums::userDefinedPrices()
{
    AlbumFixture f;
    f.addProduct("a", 1);
    f.addProduct("b", 2);
    f.addProduct("c", 3);
    const int fair = f.addAlbum("Fair");
    f.addItem(fair, "a", {{"PriceInd", 200}});
    f.addItem(fair, "b", {{"PriceInd", 80}});
    f.addItem(fair, "c", {{"PriceInd", 50}, {"MainPrice", 7}});

    {
        FrmAlbumPrice w;
        w.show();
        w.Form_Activate();
        w.CmdTransfer_Click(2);
        // This option changes from a percentage to prices typed by hand, and with it the grid
        // becomes editable.
        w.ctl<QRadioButton>("SSOptDisSeting(1)")->click();
        auto* grid = w.ctl<QTableView>("TdbgItemDiscount");
        QVERIFY(grid->isEnabled());
        QCOMPARE(w.grid().Count(1), 3);
        TypeCell(grid, 0, 3, "250");
        TypeCell(grid, 1, 3, "abc");                  // not a number: refused, the cell keeps 80
        QCOMPARE(f.prompts().lastMessage(), Albums::kNumbersOnly);
        TypeCell(grid, 1, 3, "");                     // blank: the previous price stays
        TypeCell(grid, 1, 3, "90.5");
        // Cleared so that the list compared below holds just the answer to the 0, without the
        // refusal of "abc".
        f.prompts().clear();
        TypeCell(grid, 2, 3, "0");
        QCOMPARE(f.prompts().messages(), QStringList{Albums::kPriceNotZero});
        // The refused 0 in the third row does not stop the save; the rows with accepted prices are
        // written.
        QVERIFY(w.CmdSave_Click());
    }
    QCOMPARE(Price(f, fair, "a"), 250.0);
    QCOMPARE(Price(f, fair, "b"), 90.5);
    QCOMPARE(Price(f, fair, "c"), 50.0);            // the 0 row keeps its price
    // The row that kept its price is written as well: MainPrice moves from 7 to the album price of
    // 50.
    QCOMPARE(Price(f, fair, "c", "MainPrice"), 50.0);

    // One chosen item: the price still being typed is written.
    FrmAlbumPrice w;
    w.show();
    w.Form_Activate();
    auto* all = w.ctl<QTableView>("TDBLMasterkeywords");
    // View row 1 is product b, and button 0 takes over that row alone. The grid then holds a
    // single row, which is why b's price is typed into row 0 below.
    all->setCurrentIndex(w.allItems().index(1, 0));
    w.CmdTransfer_Click(0);
    w.ctl<QRadioButton>("SSOptDisSeting(1)")->click();
    // The editor is still open when the save is clicked, so the save itself has to take in the 95.
    TypeCell(w.ctl<QTableView>("TdbgItemDiscount"), 0, 3, "95", false);
    QVERIFY(w.CmdSave_Click());
    QCOMPARE(Price(f, fair, "b"), 95.0);
    QCOMPARE(Price(f, fair, "b", "MainPrice"), 95.0);
}

// The price column shows the "Standard" form; the stored prices stay as they are.
void TestAlbums::gridShowsStandardPrices()
{
    AlbumFixture f;
    f.addProduct("a", 1);
    f.addProduct("b", 2);
    f.addProduct("c", 3);
    const int fair = f.addAlbum("Fair");
    // 134.95499999 lies just below 134.955, so two decimals give 134.95 and not 134.96. The second
    // price brings in the grouping marks, and the Null price shows as empty text, not as 0.00.
    f.addItem(fair, "a", {{"PriceInd", 134.95499999}});
    f.addItem(fair, "b", {{"PriceInd", 1234567.5}});
    f.addItem(fair, "c", {{"PriceInd", QVariant()}});
    FrmAlbumPrice w;
    w.show();
    w.Form_Activate();
    w.CmdTransfer_Click(2);
    QStringList shown;
    for (int r = 0; r < 3; ++r)
        shown << Albums::PriceText(w.grid().Value(r, 3));
    QCOMPARE(shown, QStringList({"134.95", "1,234,567.50", ""}));
    QCOMPARE(Price(f, fair, "a"), 134.95499999);
}

void TestAlbums::transfers()
{
    AlbumFixture f;
    f.addProduct("a", 1);
    f.addProduct("d", 2, {{"ItemCode", "--dash"}});
    const int fair = f.addAlbum("Fair");
    f.addItem(fair, "a");
    f.addItem(fair, "d");
    const int other = f.addAlbum("Other");
    f.addItem(other, "a");
    FrmAlbumPrice w;
    w.show();
    w.Form_Activate();
    auto* all = w.ctl<QTableView>("TDBLMasterkeywords");
    // Two rounds over both rows send every item across twice. That separates the item that is kept
    // once from the one whose code begins with "--", which is entered again each time.
    for (int i = 0; i < 2; ++i) {
        for (int row : {0, 1}) {
            all->setCurrentIndex(w.allItems().index(row, 0));
            all->selectionModel()->select(all->currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            w.CmdTransfer_Click(0);
        }
    }
    // "a" once; a code beginning with "--" at each transfer.
    QStringList codes;
    // The chosen items count from 1 in the array, while index() below takes view rows counted from
    // 0. Array row 1 and view row 0 are the same item.
    for (int r = 1; r <= w.selectedItems().UpperBound(1); ++r)
        codes << w.selectedItems().Value(r, 0).toString();
    QCOMPARE(codes, QStringList({"A", "--dash", "--dash"}));
    // "<" takes out exactly the marked rows.
    auto* chosen = w.ctl<QTableView>("TDBLProductkeyword");
    chosen->selectionModel()->select(w.selectedItems().index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.CmdTransfer_Click(1);
    QCOMPARE(w.selectedItems().Count(1), 2);
    QCOMPARE(w.selectedItems().Value(1, 0).toString(), QString("--dash"));
    w.CmdTransfer_Click(2);
    // Taking over all items fills the choice anew, so the doubled entry is gone: the two rows are
    // A and --dash, not A and three others.
    QCOMPARE(w.grid().Count(1), 2);
    w.CmdTransfer_Click(3);
    QCOMPARE(w.selectedItems().Count(1), 0);
    QCOMPARE(w.grid().Count(1), 0);
    // Choosing another album empties the choice.
    w.CmdTransfer_Click(2);
    PickAlbum(w.ctl<QTableView>("LstAlbum"), w.albums(), "Other");
    QCOMPARE(w.VAlbumID, other);
    QCOMPARE(w.allItems().Count(1), 1);
    QCOMPARE(w.selectedItems().Count(1), 0);
    QCOMPARE(w.grid().Count(1), 0);
}

void TestAlbums::itemPrice()
{
    AlbumFixture f;
    // The product's own price of 40 differs from the album item's 12.5, so the box showing 12.5
    // proves that the window works on the item.
    f.addProduct("a", 1, {{"PriceInd", 40}});
    const int fair = f.addAlbum("Fair");
    const int other = f.addAlbum("Other");
    const int item = f.addItem(fair, "a", {{"PriceInd", 12.5}, {"MainPrice", 3}, {"Discount", 4}});
    const int empty = f.addItem(other, "a", {{"PriceInd", QVariant()}, {"MainPrice", 9}});

    {
        FrmUAlbumPrice d;
        d.VItemid = item;
        d.Form_Load();
        // value_or(-1) turns a box that holds no readable number into a value that none of these
        // checks expects, so that case fails as a plain mismatch.
        QCOMPARE(NumberInput::Value(d.NumericEditPrice).value_or(-1), 12.5);
        QCOMPARE(d.txtItemCode->text(), QString("A"));
        QCOMPARE(d.TxtItemName->text(), QString("Name a"));
        // The change handler lifts a typed 0 to 1, and the negative number further down likewise.
        // It is called by hand here so that the correction has happened before the box is read.
        d.NumericEditPrice->setText("0");
        d.NumericEditPrice_Change();
        QCOMPARE(NumberInput::Value(d.NumericEditPrice).value_or(-1), 1.0);
        d.NumericEditPrice->setText("-3");
        d.NumericEditPrice_Change();
        QCOMPARE(NumberInput::Value(d.NumericEditPrice).value_or(-1), 1.0);
        d.NumericEditPrice->setText("15");
        d.CmdUpdate_Click();
        // VItemid goes back to 0 once the window has done its work. A refused price leaves it at
        // the item's id, which twoReadingsNamedInEveryBox relies on.
        QCOMPARE(d.VItemid, 0);
    }
    QCOMPARE(f.value("select PriceInd from AlbumItem where ItemId = ?", {item}).toDouble(), 15.0);
    QCOMPARE(f.value("select MainPrice from AlbumItem where ItemId = ?", {item}).toDouble(), 15.0);
    QCOMPARE(f.value("select Discount from AlbumItem where ItemId = ?", {item}).toDouble(), 4.0);
    QVERIFY(f.value("select Comments from AlbumItem where ItemId = ?", {item}).toString().contains("15"));
    // The other album's item belongs to the same product, so its untouched 9 shows that the update
    // went by ItemId.
    QCOMPARE(f.value("select MainPrice from AlbumItem where ItemId = ?", {empty}).toDouble(), 9.0);

    // An empty price opens as 0; Cancel writes nothing.
    FrmUAlbumPrice d;
    d.VItemid = empty;
    d.Form_Load();
    // Loading the box must not be treated like a typed 0, which the change handler would have
    // turned into 1.
    QCOMPARE(NumberInput::Value(d.NumericEditPrice).value_or(-1), 0.0);
    d.NumericEditPrice->setText("22");
    d.CmdCancel_Click();
    QVERIFY(f.value("select PriceInd from AlbumItem where ItemId = ?", {empty}).isNull());
}

void TestAlbums::numberBoxesRoundTrip_data()
{
    QTest::addColumn<QString>("box");   // "grid": the price cell; "item": the item price window; "percent"
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    for (const char* box : {"grid", "item", "percent"})
        for (const TypedNumber& n : TypedNumbers()) {
            // A price of 0 is passed over or refused, a percentage of 0 refused: nothing to keep.
            if (n.value == 0)
                continue;
            // The row name holds box, locale and label, so one failing combination can be run
            // alone by its name.
            QTest::addRow("%s %s %s", box, qPrintable(n.locale), qPrintable(n.label))
                << QString::fromLatin1(box) << n.locale << n.typed << n.value;
        }
}

// Fill, save, reopen, save untouched, reopen: the stored price is the typed
// number (a percentage raises the price of 100 by it) and neither it nor the
// shown text moves on the second save.
void TestAlbums::numberBoxesRoundTrip()
{
    QFETCH(QString, box);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    // Set before any window is built, because the boxes read and show numbers by the locale in
    // force.
    const LocaleScope scope(locale);
    AlbumFixture f;
    f.addProduct("a", 1, {{"PriceInd", 100}});
    const int fair = f.addAlbum("Fair");
    const int item = f.addItem(fair, "a", {{"PriceInd", 100}, {"MainPrice", 100}});
    QString shownFirst;
    double first = 0;
    // Pass 0 types the number and saves, pass 1 saves without an edit, and pass 2 only looks. The
    // text is read on opening, before any typing, so in pass 0 it still belongs to the old price
    // and is not compared.
    for (int pass = 0; pass < 3; ++pass) {
        QString shown;
        if (box == "item") {
            FrmUAlbumPrice d;
            d.VItemid = item;
            d.show();
            shown = d.NumericEditPrice->text();
            if (pass == 0) {
                d.NumericEditPrice->selectAll();
                TypeKeys(d.NumericEditPrice, typed);
            }
            if (pass < 2)
                d.CmdUpdate_Click();
        } else {
            FrmAlbumPrice w;
            w.show();
            w.Form_Activate();
            w.CmdTransfer_Click(2);
            if (box == "grid") {
                w.ctl<QRadioButton>("SSOptDisSeting(1)")->click();
                shown = Albums::PriceText(w.grid().Value(0, 3));
                if (pass == 0)
                    TypeCell(w.ctl<QTableView>("TdbgItemDiscount"), 0, 3, typed);
            } else {
                auto* percent = w.ctl<QLineEdit>("NEautodiscount");
                shown = percent->text();
                if (pass == 0) {
                    percent->selectAll();
                    // insert replaces the selected text and lets the box's validator judge the
                    // result, as typing would; setText would go past the validator.
                    percent->insert(typed);
                }
                w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
            }
            // An untouched percentage of 0.00 is refused and changes nothing.
            if (pass < 2)
                QCOMPARE(w.CmdSave_Click(), box == "grid" || pass == 0);
        }
        if (pass == 0) {
            first = Price(f, fair, "a");
            // Starting from a price of 100, a percentage adds just its own number: 2.5 gives
            // 102.5. QCOMPARE allows doubles a tiny relative difference, so the rounding of the
            // multiplication does not matter.
            QCOMPARE(first, box == "percent" ? 100 + value : value);
        } else if (pass == 1) {
            shownFirst = shown;
            // The price boxes reopen with the saved price. The percentage is not stored with the
            // album, so its box reopens at 0 with two decimals.
            QCOMPARE(shownFirst, box == "grid"      ? ShownNumber(first, 2, locale, true)
                                 : box == "item"    ? ShownNumber(first, 2, locale)
                                                    : ShownNumber(0, 2, locale));
            QCOMPARE(Price(f, fair, "a"), first);
        } else {
            QCOMPARE(shown, shownFirst);
        }
    }
}

void TestAlbums::untouchedPriceKeepsItsDecimals_data()
{
    QTest::addColumn<QString>("box");   // "item": the item price window; "grid": the price cell
    QTest::addColumn<QString>("locale");
    for (const char* box : {"item", "grid"})
        for (const char* locale : {"C", "de_AT", "de_CH", "fr_FR"})
            QTest::addRow("%s %s", box, locale) << QString::fromLatin1(box) << QString::fromLatin1(locale);
}

// A percentage run leaves a price of three decimals (103 + 2.5 % = 105.575),
// which the price boxes show to the cent. Opened and confirmed without an
// edit (the box or cell entered and left), the stored price stays; the shown
// text typed over it is the typed price.
void TestAlbums::untouchedPriceKeepsItsDecimals()
{
    QFETCH(QString, box);
    QFETCH(QString, locale);
    const LocaleScope scope(locale);
    AlbumFixture f;
    f.addProduct("a", 1, {{"PriceInd", 103}});
    const int fair = f.addAlbum("Fair");
    const int item = f.addItem(fair, "a", {{"PriceInd", 103}, {"MainPrice", 103}});
    {
        FrmAlbumPrice w;
        w.Form_Activate();
        w.CmdTransfer_Click(2);
        w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
        w.ctl<QLineEdit>("NEautodiscount")->setText(ShownNumber(2.5, 1, locale));
        QVERIFY(w.CmdSave_Click());
    }
    const double stored = Price(f, fair, "a");
    // 105.575 has no exact binary form, so the result is checked with a small tolerance. The value
    // really stored is kept in `stored`, and the untouched pass compares against that.
    QVERIFY2(qAbs(stored - 105.575) < 1e-9, qPrintable(QString::number(stored, 'g', 17)));
    const QString shown = ShownNumber(105.58, 2, locale);
    // The untouched pass has to come first. Typing the shown text replaces the three decimals by
    // 105.58, after which there would be nothing left to lose.
    for (const bool typed : {false, true}) {
        if (box == "item") {
            FrmUAlbumPrice d;
            d.VItemid = item;
            d.show();
            d.activateWindow();
            // Focus changes take effect only in an active window, and leaving the box is the very
            // step under test, so the test waits until the window is active.
            QVERIFY(QTest::qWaitForWindowActive(&d));
            QCOMPARE(d.NumericEditPrice->text(), shown);
            d.NumericEditPrice->setFocus();
            if (typed) {
                d.NumericEditPrice->selectAll();
                TypeKeys(d.NumericEditPrice, shown);
            }
            d.CmdUpdate->setFocus();   // the box is left
            d.CmdUpdate_Click();
        } else {
            FrmAlbumPrice w;
            w.show();
            w.Form_Activate();
            w.CmdTransfer_Click(2);
            w.ctl<QRadioButton>("SSOptDisSeting(1)")->click();
            auto* grid = w.ctl<QTableView>("TdbgItemDiscount");
            const QModelIndex cell = grid->model()->index(0, 3);
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            auto* editor = grid->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            // The editor opens with the rounded text although the cell holds 105.575. Leaving it
            // unchanged must therefore not be read as typing 105.58.
            QCOMPARE(editor->text(), shown);
            if (typed) {
                editor->selectAll();
                TypeKeys(editor, shown);
            }
            grid->setCurrentIndex(grid->model()->index(0, 1));   // the cell is left
            QVERIFY(w.CmdSave_Click());
        }
        QCOMPARE(f.prompts().count(), 0);
        const double expected = typed ? 105.58 : stored;
        QCOMPARE(Price(f, fair, "a"), expected);
        QCOMPARE(Price(f, fair, "a", "MainPrice"), expected);
    }
}

void TestAlbums::smallItemPriceKeptAsTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("stored");
    QTest::newRow("de_AT ten-thousandth") << "de_AT" << "0,0001" << 0.0001;
    QTest::newRow("C half cent") << "C" << "0.005" << 0.005;
    // The comma is the decimal mark under de_AT, so this text has a single reading, 12.345. Under
    // de_CH a text of the same shape, "1,234", is refused as ambiguous.
    QTest::newRow("de_AT three decimals") << "de_AT" << "12,345" << 12.345;
}

// A price below a cent typed into the item price window and left is kept as
// typed: the box does not round it to 0, which would then become 1.
void TestAlbums::smallItemPriceKeptAsTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, stored);
    const LocaleScope scope(locale);
    AlbumFixture f;
    f.addProduct("a", 1, {{"PriceInd", 100}});
    const int fair = f.addAlbum("Fair");
    const int item = f.addItem(fair, "a", {{"PriceInd", 100}, {"MainPrice", 100}});
    FrmUAlbumPrice d;
    d.VItemid = item;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    d.NumericEditPrice->setFocus();
    d.NumericEditPrice->selectAll();
    TypeKeys(d.NumericEditPrice, typed);
    d.CmdUpdate->setFocus();   // the box is left
    // Checked before the save, because it is the loss of focus that could reformat the box: two
    // decimals would turn 0,0001 into 0,00.
    QCOMPARE(d.NumericEditPrice->text(), typed);
    d.CmdUpdate_Click();
    QCOMPARE(f.prompts().count(), 0);
    QCOMPARE(Price(f, fair, "a"), stored);
    QCOMPARE(Price(f, fair, "a", "MainPrice"), stored);
}

void TestAlbums::twoReadingsNamedInEveryBox_data()
{
    QTest::addColumn<QString>("box");   // "item", "grid" or "percent"
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");   // "{own}": the box's own refusal
    const QString ch = QStringLiteral("\"1,234\" could be read as 1.234 or as 1234; please type the one you mean.");
    const QString it = QStringLiteral("\"2,500\" could be read as 2.5 or as 2500; please type the one you mean.");
    for (const char* box : {"item", "grid", "percent"}) {
        QTest::addRow("%s de_CH lone comma", box) << QString::fromLatin1(box) << "de_CH" << "1,234" << ch;
        QTest::addRow("%s it_CH lone comma", box) << QString::fromLatin1(box) << "it_CH" << "2,500" << it;
        // The letter makes the text unreadable under either reading, so no pair of readings is
        // offered and the box's own sentence stands alone.
        QTest::addRow("%s de_CH letters", box) << QString::fromLatin1(box) << "de_CH" << "1,23a" << "{own}";
        // A point where the desktop's decimal mark is a comma: the mark is named.
        QTest::addRow("%s de_DE point", box) << QString::fromLatin1(box) << "de_DE" << "12.50"
                                             << "{own} The decimal mark here is \",\"; please type 12,50.";
    }
}

// A number that reads two ways is refused naming both readings, in every
// price box of the albums; any other text that is no number gets the box's
// own sentence. Nothing is written.
void TestAlbums::twoReadingsNamedInEveryBox()
{
    QFETCH(QString, box);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    const LocaleScope scope(locale);
    AlbumFixture f;
    f.addProduct("a", 1, {{"PriceInd", 100}});
    const int fair = f.addAlbum("Fair");
    const int item = f.addItem(fair, "a", {{"PriceInd", 100}, {"MainPrice", 100}});
    QString own;
    if (box == "item") {
        own = Albums::kFillPrice;
        FrmUAlbumPrice d;
        d.VItemid = item;
        d.show();
        d.NumericEditPrice->setText(typed);
        d.CmdUpdate_Click();
        QCOMPARE(d.VItemid, item);   // still open
    } else {
        own = Albums::kNumbersOnly;
        FrmAlbumPrice w;
        w.show();
        w.Form_Activate();
        w.CmdTransfer_Click(2);
        if (box == "grid") {
            w.ctl<QRadioButton>("SSOptDisSeting(1)")->click();
            TypeCell(w.ctl<QTableView>("TdbgItemDiscount"), 0, 3, typed);
            // The grid refuses the text when the cell is left, so the save afterwards finds the
            // old price and succeeds. The percentage is judged during the save, which is why that
            // save fails in the branch below.
            QVERIFY(w.CmdSave_Click());   // the cell kept its price
        } else {
            w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
            w.ctl<QLineEdit>("NEautodiscount")->setText(typed);
            QVERIFY(!w.CmdSave_Click());
        }
    }
    // The whole list is compared, so a message shown twice, say once on leaving the box and again
    // on saving, would fail here. The marker gives way to kFillPrice for the item window and to
    // kNumbersOnly for the other two boxes.
    QCOMPARE(f.prompts().messages(), QStringList{QString(message).replace(QStringLiteral("{own}"), own)});
    QCOMPARE(Price(f, fair, "a"), 100.0);
    QCOMPARE(Price(f, fair, "a", "MainPrice"), 100.0);
}

void TestAlbums::managerPagesAndClicks()
{
    AlbumFixture f;
    // This has to follow the fixture, whose constructor sets 200. With two thumbnails a page and
    // the sequence p2, p3, p1, the first page holds p2 and p3 and the second p1.
    ThumbsPerPage = 2;
    f.addProduct("p1", 3);
    f.addProduct("p2", 1, {{"itemactive", 0}});
    f.addProduct("p3", 2, {{"Flag", -1}});
    const int fair = f.addAlbum("Fair");
    f.addAlbum("Another");
    const int i1 = f.addItem(fair, "p1", {{"File", "<p>album text of p1</p>"}});
    const int i2 = f.addItem(fair, "p2");
    const int i3 = f.addItem(fair, "p3");
    QList<QPair<int, QString>> pages;
    // This writer returns the item's own text when asked for AlbumItem and the bare product id
    // otherwise. Finding the album text in the browser later proves that the manager asked for the
    // album's version. The local file object closes as the lambda returns, so the bytes are on
    // disk before the page is loaded.
    AlbumServices().WriteProductDetailPage = [&f](const QString& id, int itemId, const QString& table) {
        const QString path = QDir(WorkFolderPath).filePath("productdetailinfo.html");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(table == "AlbumItem" ? f.value("select File from AlbumItem where ItemId = ?", {itemId}).toByteArray()
                                        : id.toUtf8());
        return path;
    };

    FrmAlbumAll w;
    QCOMPARE(w.AlbumId, 0);
    QCOMPARE(w.ItemCount(), 0);
    QCOMPARE(w.AlbumList->Value(1, 0).toString(), QString("Another"));   // by name
    PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");
    QCOMPARE(w.AlbumId, fair);
    // Display order, inactive and flagged products included, two a page.
    QCOMPARE(w.Pane->Pages.PageCount(), 2);
    QCOMPARE(w.Pane->ItemTags(), QStringList({"p2", "p3"}));
    QCOMPARE(w.ItemTag(w.LstView->item(0)), i2);
    QCOMPARE(w.ItemTag(w.LstView->item(1)), i3);
    QCOMPARE(w.ActiveItem, i2);                    // the first item is clicked
    QCOMPARE(CurrentProductId, QString("p2"));
    w.SSCmdToolB_Click(6);                         // page 1: previous does nothing
    QCOMPARE(w.Pane->Pages.CurrentPage, 1);
    w.SSCmdToolB_Click(7);
    QCOMPARE(w.Pane->ItemTags(), QStringList({"p1"}));
    QCOMPARE(w.ActiveItem, i1);
    // The page loads while events are processed, so its text can be read only after the view has
    // either shown or refused it.
    QVERIFY(WaitShownOrRefused(*w.WebBrowser));
    QVERIFY(ShownText(*w.WebBrowser).contains("album text of p1"));
    w.SSCmdToolB_Click(7);                         // last page: next does nothing
    QCOMPARE(w.Pane->Pages.CurrentPage, 2);

    // An item removed meanwhile: message, the thumbnail goes.
    DbConnection.execute("delete from AlbumItem where ItemId = ?", {i1});
    // The row was deleted without the window knowing, so the click has to look the item up again.
    // It was the sole one on page 2, hence the count of 0, and neither ActiveItem nor
    // CurrentProductId may go on naming it.
    w.LstView_ItemClick(w.LstView->item(0));
    QCOMPARE(f.prompts().lastMessage(), QString("Selected product(s)no longer exist in the selected section or program."));
    QCOMPARE(w.ItemCount(), 0);
    QCOMPARE(w.ActiveItem, 0);
    QVERIFY(CurrentProductId.isEmpty());
}

void TestAlbums::managerPaneEmptyUntilPicked()
{
    // The album list takes the focus when the window opens and again when a
    // dialog over it closes; neither picks an album. The keyboard does.
    AlbumFixture f;
    f.addProduct("p1", 1);
    const int fair = f.addAlbum("Fair");
    f.addItem(fair, "p1");
    FrmAlbumAll w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    for (Qt::FocusReason reason : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason}) {
        // The browser takes the focus first, so that giving it to the list is a real change of
        // focus in both rounds.
        w.WebBrowser->setFocus();
        w.LstAlbum->setFocus(reason);
        // Lets queued events run, so that a pick made with a delay would show in the checks below.
        QCoreApplication::processEvents();
        QVERIFY(w.LstAlbum->hasFocus());
        QCOMPARE(w.AlbumId, 0);
        QCOMPARE(w.ItemCount(), 0);
        QVERIFY(CurrentProductId.isEmpty());
    }
    // No row is current yet, so the Down key lands on the first album, which is the only one.
    QTest::keyClick(w.LstAlbum, Qt::Key_Down);
    QCOMPARE(w.AlbumId, fair);
    QCOMPARE(w.ItemCount(), 1);
}

void TestAlbums::managerBasketAndViewer()
{
    AlbumFixture f;
    f.addProduct("p1", 1, {{"Comments", "product text"}});
    f.addProduct("p2", 2, {{"Comments", "product text"}});
    f.addProduct("p3", 3, {{"itemactive", 0}});
    f.addProduct("p4", 4, {{"Flag", -1}});
    const int fair = f.addAlbum("Fair");
    for (const char* id : {"p1", "p2", "p3", "p4"})
        f.addItem(fair, id, {{"Comments", QString("item text ") + id}});
    f.setBasket({"p1"});
    QStringList added;
    QList<QStringList> viewer;
    AlbumServices().AddToBasket = [&added](const QString& id) { added << id; };
    AlbumServices().FullSizedView = [&viewer](const QString& tag, const QString& key, const QString& id) {
        viewer << QStringList{tag, key, id};
    };

    FrmAlbumAll w;
    w.FunFullSizeView();                            // no album: nothing
    QVERIFY(viewer.isEmpty());
    PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");
    // Of the four items only p2 is new to the basket: p1 is already there and keeps its content
    // "basket", p3 is inactive and p4 is flagged. The new entry takes the item's text and not the
    // product's.
    w.SSCmdToolBar_Click(1);                        // add all
    QCOMPARE(f.column("select PictId from Enquiry order by rowid"), QStringList({"p1", "p2"}));
    QCOMPARE(f.value("select Content from Enquiry where PictId = 'p2'").toString(), QString("item text p2"));
    QCOMPARE(f.value("select Content from Enquiry where PictId = 'p1'").toString(), QString("basket"));
    QCOMPARE(w.XrrLst1->Count(1), 2);

    // Selected thumbnails go in by their products.
    w.LstView->item(2)->setSelected(true);
    // The first thumbnail was clicked when the album was picked and may still be selected; taking
    // it out leaves p3 as the one selected item.
    w.LstView->item(0)->setSelected(false);
    w.SSCmdToolBar_Click(0);
    // The inactive p3, which adding all passes over, is handed to the hook when it is selected by
    // hand.
    QCOMPARE(added, QStringList({"p3"}));

    w.SSCmdToolB_Click(9);
    // The viewer gets the key "AL" followed by the album's id, and the clicked product p1,
    // although p3 is the selected one.
    QCOMPARE(viewer, QList<QStringList>({{"ALN", QString("AL%1").arg(fair), "p1"}}));

    // The memo pop-ups write back into the product.
    w.ShowMemoFields(0, "Remember");
    QVERIFY(w.PopUpNote(0)->isVisible());
    // Changing the text is enough to save it; no click or closing comes between this line and the
    // check.
    w.PopUpNote(0)->setPlainText("call back");
    QCOMPARE(f.value("select Remember from tblPictures where IDPict = 'p1'").toString(), QString("call back"));

    // A new album needs a basket.
    f.setBasket({});
    w.SSCmdToolB_Click(0);
    QCOMPARE(f.prompts().lastMessage(), Albums::kBasketEmpty);
}

void TestAlbums::managerDeletes()
{
    AlbumFixture f;
    f.addProduct("p1", 1);
    f.addProduct("p2", 2);
    const int fair = f.addAlbum("Fair");
    const int other = f.addAlbum("Other");
    f.addItem(fair, "p1");
    const int second = f.addItem(fair, "p2");
    f.addItem(other, "p1");
    f.setBasket({"p1"});
    // These rows in three other tables belong to the album through its id in Typeid. The sum of 3
    // checked near the end shows that deleting the album leaves them alone.
    DbConnection.execute("insert into Project (IdProject, Name, Typeid) values ('albumdc1', 'Fair_1', ?)", {QString::number(fair)});
    DbConnection.execute("insert into CustomCD (ProjectId, Catalogtype) values ('albumdc1', 4)");
    DbConnection.execute("insert into Images (ProjectId, PictId) values ('albumdc1', 'p1')");

    FrmAlbumAll w;
    PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");
    // Removing items: the selected one only, after Yes.
    w.LstView->clearSelection();
    w.LstView->item(0)->setSelected(true);
    // The answer is laid ready before the click, because the question is asked and answered inside
    // the click handler.
    f.prompts().answer(zk::MsgResult::No);
    w.SSCmdToolB_Click(4);
    QCOMPARE(f.count("AlbumItem", "AlbumId = ?", {fair}), 2);
    // The selection is made again, so the second try does not depend on what the declined one left
    // selected.
    w.LstView->clearSelection();
    w.LstView->item(0)->setSelected(true);
    f.prompts().answer(zk::MsgResult::Yes);
    w.SSCmdToolB_Click(4);
    QCOMPARE(f.column("select ItemId from AlbumItem where AlbumId = ?", {fair}), QStringList({QString::number(second)}));
    QCOMPARE(w.Pane->ItemTags(), QStringList({"p2"}));

    // Deleting the album: its header and items only.
    f.prompts().answer(zk::MsgResult::No);
    w.SSCmdToolB_Click(2);
    QCOMPARE(f.count("AlbumDetail"), 2);
    f.prompts().answer(zk::MsgResult::Yes);
    w.SSCmdToolB_Click(2);
    QCOMPARE(f.column("select AName from AlbumDetail"), QStringList({"Other"}));
    QCOMPARE(f.count("AlbumItem", "AlbumId = ?", {fair}), 0);
    QCOMPARE(f.count("AlbumItem", "AlbumId = ?", {other}), 1);
    QCOMPARE(f.count("Project") + f.count("CustomCD") + f.count("Images"), 3);
    QCOMPARE(f.count("tblPictures"), 2);
    QCOMPARE(f.count("Enquiry"), 1);
    QCOMPARE(w.AlbumId, 0);
    QCOMPARE(w.ItemCount(), 0);
    // With no album in hand buttons 1 and 2 do nothing.
    f.prompts().clear();
    w.SSCmdToolB_Click(2);
    w.SSCmdToolB_Click(1);
    QCOMPARE(f.prompts().count(), 0);
}

void TestAlbums::guestMatrix()
{
    AlbumFixture f;
    f.addProduct("p1", 1);
    const int fair = f.addAlbum("Fair");
    const int item = f.addItem(fair, "p1", {{"PriceInd", 5}});
    QStringList sheets;
    AlbumServices().FrmItemDetail = [&sheets](const QString& id) { sheets << id; };

    // Secured: the item price dialog opens on the clicked item.
    {
        FrmAlbumAll w;
        QCOMPARE(w.SSCmdToolB(3)->text(), QString("Price"));
        PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");
        // -1 is no item's id, so the comparison below also fails when the dialog did not open at
        // all.
        int opened = -1;
        OnModal([&opened](QWidget* modal) {
            if (auto* d = qobject_cast<FrmUAlbumPrice*>(modal)) {
                opened = d->VItemid;
                // The modal window has to be closed from inside the callback; until then the click
                // that opened it does not return.
                d->CmdCancel_Click();
            }
        });
        w.SSCmdToolB_Click(3);
        QCOMPARE(opened, item);
        QVERIFY(sheets.isEmpty());
    }

    // Guest: the information sheet instead, no removal; the album commands still work.
    AdminMode = false;
    // Built after the change of mode, because the caption of button 3 is expected to differ
    // between the two modes.
    FrmAlbumAll w;
    QCOMPARE(w.SSCmdToolB(3)->text(), QString("View Detail"));
    PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");
    w.SSCmdToolB_Click(3);
    QCOMPARE(sheets, QStringList({"p1"}));
    w.LstView->selectAll();
    w.SSCmdToolB_Click(4);
    // For a guest the removal ends before the question: no prompt appears, so no answer has to be
    // prepared.
    QCOMPARE(f.prompts().count(), 0);
    QCOMPARE(f.count("AlbumItem"), 1);
    w.ShowMemoFields(0, "Remember");
    QVERIFY(!w.PopUpNote(0)->isVisible());
    f.setBasket({"p1"});
    bool saved = false;
    OnModal([&saved](QWidget* modal) {
        if (auto* d = qobject_cast<FrmAlbum*>(modal)) {
            d->TxtAlbumName->setText("Guest album");
            saved = d->SSCmdOk_Click();
        }
    });
    // This click opens the album dialog, and the callback set above fills in the name and saves
    // while the click is still running. The basket was filled first because a new album is refused
    // without one.
    w.SSCmdToolB_Click(0);
    QVERIFY(saved);
    QCOMPARE(f.count("AlbumDetail"), 2);
    // Fair is picked anew, so that the deletion is sure to hit it and not the album just made.
    PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");
    f.prompts().answer(zk::MsgResult::Yes);
    w.SSCmdToolB_Click(2);
    QCOMPARE(f.column("select AName from AlbumDetail"), QStringList({"Guest album"}));
    // The mode is a global that outlives the test. If a check above ends the test early, the next
    // fixture's constructor sets it again.
    AdminMode = true;
}

void TestAlbums::managerPaneHoldsNoPage_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : EngineTrialKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestAlbums::managerPaneHoldsNoPage()
{
    // An item's page that costs its renderer dear never holds the window: it
    // shows, or a sentence shows in its place with the page kept, and the
    // next item's page shows.
    QFETCH(QString, kind);
    AlbumFixture f;
    f.addProduct("p1", 1);
    f.addProduct("p2", 2);
    const int fair = f.addAlbum("Fair");
    const QByteArray crafted = EngineTrialPage(kind);
    f.addItem(fair, "p1");
    f.addItem(fair, "p2");
    // The trial page goes to p1 and a plain page to p2, so the second item shows whether the view
    // still works after the first. `crafted` is declared before the window and so outlives it.
    AlbumServices().WriteProductDetailPage = [&crafted](const QString& id, int, const QString&) {
        const QString path = QDir(WorkFolderPath).filePath("productdetailinfo.html");
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(id == "p1" ? crafted : QByteArray("<html><body><p>sound page of p2</p></body></html>"));
        return path;
    };
    FrmAlbumAll w;
    w.resize(900, 600);
    w.show();
    // The engine's start and the window's first showing are no page's doing.
    QVERIFY(StartEngine());
    QVERIFY(QTest::qWaitForWindowExposed(&w, 60'000));
    WindowGap gap;
    PickAlbum(w.LstAlbum, *w.AlbumList, "Fair");   // the first item's page
    QCOMPARE(CurrentProductId, QString("p1"));
    QVERIFY2(WaitShownOrRefused(*w.WebBrowser), "neither shown nor refused");
    // The page is kept byte for byte whether it was shown or a sentence took its place.
    QCOMPARE(w.WebBrowser->keptPage(), crafted);
    // Only the longest time the window was held counts against the bound. The other two figures go
    // into the message to help tell a blocked window from a busy machine.
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms of it on a core; %3 ms with the waits for a core)")
                            .arg(gap.longestHeld())
                            .arg(gap.longestHeldRan())
                            .arg(gap.longest())));
    // The next item's page shows. On a starved machine its load may pass the
    // view's time limit: that is the machine's doing, and it is asked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        w.LstView_ItemClick(w.LstView->item(1));
        QCOMPARE(CurrentProductId, QString("p2"));
        QVERIFY2(WaitShownOrRefused(*w.WebBrowser), "neither shown nor refused");
        // Only the sentence for a slow page leads to another try, three at most. A page that is
        // shown, or refused for another reason, ends the loop, and the check after it decides.
        if (w.WebBrowser->sentence() != OutsidePage::SlowSentence())
            break;
    }
    QVERIFY2(w.WebBrowser->isShown(), qPrintable(w.WebBrowser->sentence()));
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(*w.WebBrowser).contains("sound page of p2"), 60'000);
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms of it on a core; %3 ms with the waits for a core)")
                            .arg(gap.longestHeld())
                            .arg(gap.longestHeldRan())
                            .arg(gap.longest())));
    // The lambda refers to `crafted`, which ends with this function, so the hook is emptied here
    // and does not wait for the next init.
    AlbumServices().WriteProductDetailPage = nullptr;
}

// The macro supplies a main function with the application object that the windows need. The
// include after it brings in the generated meta-object code, because the Q_OBJECT class is
// declared in a source file and not in a header.
QTEST_MAIN(TestAlbums)
#include "tst_albums.moc"
