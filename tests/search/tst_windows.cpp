// The search window, the full-size viewer and the picture views.
#include "SearchFixture.h"
#include "PinnedLocale.h"

#include "core/SharedState.h"
#include "mainwindow/Basket.h"
#include "platform/Shell.h"
#include "platform/XArray.h"
#include "search/DocumentFiles.h"
#include "search/FrmFullSizedView.h"
#include "search/FrmFullScale.h"
#include "search/FrmMainSearch.h"
#include "search/PictureView.h"
#include "search/PictureWindows.h"
#include "search/SearchDialogs.h"
#include "search/SearchHooks.h"

#include <QComboBox>
#include <QGroupBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest>

namespace {

// RecordShell appends here and documentResolution reads it. The list outlives a data row, so it
// has to be cleared before each use.
QStringList g_opened;
bool RecordShell(const QString& verb, const QString& path)
{
    // Verb and path are joined by one blank, so opening /a/b.pdf is recorded as "open /a/b.pdf",
    // the form documentResolution compares with.
    g_opened << verb + QLatin1Char(' ') + path;
    return true;
}

// Lists each node as "text|key", a parent before its children and siblings from top to bottom. One
// comparison thus covers texts, keys and order, but not the depth of a node.
QStringList TreeTexts(QTreeWidget* tree)
{
    QStringList out;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        out << (*it)->text(0) + QLatin1Char('|') + (*it)->data(0, FrmFullSizedView::KeyRole).toString();
    return out;
}

}  // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table for the test of
// the same name, which then runs once per row and fetches the columns by name and type.
class TestWindows : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    // Runs before every test and every data row, so a hook set by one test, such as the basket
    // hook in addAllTakesTheResultOnShow, does not reach the next.
    void init() { SearchServices() = SearchHooks{}; }
    void resultPaging_data();
    void resultPaging();
    void emptyQuickSearchLooksForNA();
    void classifiedFullScaleShowsEachProductOnce_data();
    void classifiedFullScaleShowsEachProductOnce();
    void fullScalePageButtons_data();
    void fullScalePageButtons();
    void addAllTakesTheResultOnShow();
    void multiWordPagesReadTheirProducts();
    void advancedRowRules();
    void viewerNextBack_data();
    void viewerNextBack();
    void sourceTree();
    void documentResolution_data();
    void documentResolution();
    void largePictureDecodesToTheView();
    void productPicturePage();
};

// The texts below are written as a C desktop shows them.
void TestWindows::initTestCase()
{
    // sourceTree compares dates with month names such as "Mar", which another locale could write
    // differently.
    PinCLocale();
}

void TestWindows::resultPaging_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<int>("pages");
    // The full last page is the edge here: 8 products at 4 a page give 2 pages with 4 on the last,
    // while 5 give 2 pages with 1 on the last.
    QTest::addColumn<int>("lastPageItems");
    QTest::newRow("ThumbsPerPage") << 4 << 1 << 4;
    QTest::newRow("one more") << 5 << 2 << 1;
    QTest::newRow("twice") << 8 << 2 << 4;
}

void TestWindows::resultPaging()
{
    QFETCH(int, products);
    QFETCH(int, pages);
    QFETCH(int, lastPageItems);
    SearchFixture fx;
    // The page size is a global. It is set before the search fills the window, because all rows
    // count on 4 items a page.
    ThumbsPerPage = 4;
    fx.addCategory(QStringLiteral("c"), QStringLiteral("Rings"));
    for (int i = 1; i <= products; ++i)
        fx.addProduct(QStringLiteral("r%1").arg(i), QStringLiteral("c"), i);
    frmMainSearch w;
    // The test sets this word only as the category's name "Rings", with a capital, so the match
    // has to ignore case.
    w.TxtSercgTxt->setText(QStringLiteral("rings"));
    w.OptSearch(2)->setChecked(true);
    w.CmdGo_Click();
    QCOMPARE(w.Pane->Pages.PageCount(), pages);
    QCOMPARE(w.ItemCount(), qMin(products, 4));
    // A search also makes the first product on the page the current one.
    QCOMPARE(CurrentProductId, QStringLiteral("r1"));
    QCOMPARE(w.Pane->sldNavigate->isEnabled(), pages > 1);
    // Button 7 goes to the next page. In the one-page row it must change nothing, so the 4 items
    // stay.
    w.SSCmdToolB_Click(7);
    QCOMPARE(w.ItemCount(), pages > 1 ? lastPageItems : 4);
    // Button 6 goes back. From page 2 it reaches page 1, and in the one-page row it must stop at 1
    // instead of going to 0.
    w.SSCmdToolB_Click(6);
    QCOMPARE(w.Pane->Pages.CurrentPage, 1);
}

void TestWindows::emptyQuickSearchLooksForNA()
{
    SearchFixture fx;
    fx.addCategory(QStringLiteral("c"), QStringLiteral("C"));
    // The name is stored in lower case, so the product is found only if the "NA" put in for an
    // empty text matches without regard to case.
    fx.addProduct(QStringLiteral("n1"), QStringLiteral("c"), 1, {{QStringLiteral("ItemName"), QStringLiteral("na")}});
    frmMainSearch w;
    w.CmdGo_Click();
    QCOMPARE(w.TxtSercgTxt->text(), QStringLiteral("NA"));
    QCOMPARE(w.ItemTags(), QStringList{QStringLiteral("n1")});
}

void TestWindows::classifiedFullScaleShowsEachProductOnce_data()
{
    QTest::addColumn<int>("customer");
    QTest::addColumn<QStringList>("shown");
    // Customer 0 stands for no restriction, so "c" appears although nobody has it assigned, and
    // "a" must appear once in spite of its two assignments.
    QTest::newRow("all customers") << 0 << QStringList{"a", "b", "c"};
    QTest::newRow("customer with two products") << 8 << QStringList{"a", "b"};
    QTest::newRow("customer with one") << 7 << QStringList{"a"};
}

void TestWindows::classifiedFullScaleShowsEachProductOnce()
{
    QFETCH(int, customer);
    QFETCH(QStringList, shown);
    SearchFixture fx;
    fx.addCategory(QStringLiteral("cat"), QStringLiteral("Rings"));
    fx.addProduct(QStringLiteral("a"), QStringLiteral("cat"), 1);
    fx.addProduct(QStringLiteral("b"), QStringLiteral("cat"), 2);
    fx.addProduct(QStringLiteral("c"), QStringLiteral("cat"), 3);
    // "a" is assigned to two customers, "b" to one, "c" to none.
    for (const auto& [id, cust] : {std::pair{"a", 7}, std::pair{"a", 8}, std::pair{"b", 8}})
        DbConnection.execute(QStringLiteral("insert into Classified(PictId, CustomerId) values(?, ?)"),
                             {QString::fromLatin1(id), cust});
    ClassifiedMode = true;
    ThumbsPerPage = 3;   // one page holds the category's three products
    FrmFullScale w;
    w.CustId = customer;
    w.Fill_Thumbs(QStringLiteral("cat"));
    // Switched off before the checks, because a failing QCOMPARE leaves the function at once and
    // would leave the global mode on for later tests.
    ClassifiedMode = false;
    QCOMPARE(w.ItemTags(), shown);
    // The page counter must count products, not assignments. With "a" counted twice, customer 0
    // would have 4 entries and, at 3 a page, a second page.
    QCOMPARE(w.Pane->Pages.ProductCount(), shown.size());
    QCOMPARE(w.Pane->Pages.PageCount(), 1);
}

void TestWindows::fullScalePageButtons_data()
{
    // Clicks on the page buttons ("<" previous, ">" next) after the window
    // became active, then the page shown and which page buttons can be used.
    QTest::addColumn<int>("products");
    QTest::addColumn<QString>("clicks");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<bool>("next");
    QTest::newRow("one page") << 3 << "" << 1 << false << false;
    // Exactly 4 products fill one page, so "next" must stay off and not lead to an empty second
    // page.
    QTest::newRow("one full page") << 4 << "" << 1 << false << false;
    QTest::newRow("two pages, first") << 5 << "" << 1 << false << true;
    QTest::newRow("two pages, last") << 5 << ">" << 2 << true << false;
    QTest::newRow("two pages, back to the first") << 5 << "><" << 1 << false << true;
    // 9 products at 4 a page give pages of 4, 4 and 1. Only the middle one has a neighbour on both
    // sides.
    QTest::newRow("three pages, middle") << 9 << ">" << 2 << true << true;
    QTest::newRow("three pages, last") << 9 << ">>" << 3 << true << false;
    // With no products the page number is 0, not 1, and both buttons are expected to stay enabled.
    QTest::newRow("empty category") << 0 << "" << 0 << true << true;
}

void TestWindows::fullScalePageButtons()
{
    QFETCH(int, products);
    QFETCH(QString, clicks);
    QFETCH(int, page);
    QFETCH(bool, previous);
    QFETCH(bool, next);
    SearchFixture fx;
    fx.addCategory(QStringLiteral("cat"), QStringLiteral("Rings"));
    for (int i = 1; i <= products; ++i)
        fx.addProduct(QStringLiteral("r%1").arg(i), QStringLiteral("cat"), i);
    ThumbsPerPage = 4;
    // The window gets its category through this global, so it is set before activation. It is
    // cleared again before the first check that could leave the function.
    CurrentCategoryTag = QStringLiteral("cat");
    FrmFullScale w;
    w.show();
    // Called directly, so the test does not depend on the window system really activating the
    // window.
    w.Form_Activate();
    // click() does nothing on a disabled button, so a row reaches its page only if each button is
    // enabled at the moment it is clicked.
    for (const QChar c : clicks)
        w.Pane->cmdNavigation(c == QLatin1Char('<') ? 0 : 1)->click();
    CurrentCategoryTag.clear();
    QCOMPARE(w.Pane->Pages.CurrentPage, page);
    QCOMPARE(w.Pane->cmdNavigation(0)->isEnabled(), previous);
    QCOMPARE(w.Pane->cmdNavigation(1)->isEnabled(), next);
}

void TestWindows::addAllTakesTheResultOnShow()
{
    SearchFixture fx;
    // init() has just reset the hooks, so the window has to be connected to the real basket here.
    SearchServices().AddToBasket = [](const QString& id) { AddToBasket(id); };
    fx.addCategory(QStringLiteral("c"), QStringLiteral("C"));
    for (int i = 1; i <= 3; ++i)
        fx.addProduct(QStringLiteral("b%1").arg(i), QStringLiteral("c"), i, {{QStringLiteral("Notes"), QStringLiteral("blue")}});
    fx.addProduct(QStringLiteral("other"), QStringLiteral("c"), 9);
    // b2 is in the basket beforehand. Adding the whole result must not enter it a second time, as
    // the expected list has each id once.
    AddToBasket(QStringLiteral("b2"));
    frmMainSearch w;
    w.TxtSercgTxt->setText(QStringLiteral("other"));   // the quick-search text names another product
    w.Fill_Thumbs(MultiWordSearchIds({QStringLiteral("blue")}));
    w.AddMailAll();
    // Sorting by id makes the check independent of the order of adding, and ensures that the first
    // row, whose path is compared below, is b1.
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select PictId, PathP from Enquiry order by PictId"));
    QStringList ids;
    for (const QVariantList& row : rs.rows())
        ids << row.value(0).toString();
    QCOMPARE(ids, (QStringList{"b1", "b2", "b3"}));
    QCOMPARE(QDir::fromNativeSeparators(rs.rows().first().value(1).toString()), QDir::fromNativeSeparators(fx.picturePath("b1")));
}

void TestWindows::multiWordPagesReadTheirProducts()
{
    // The search delivers ids in display order; each page shows its own
    // products' codes and pictures.
    SearchFixture fx;
    ThumbsPerPage = 4;
    fx.addCategory(QStringLiteral("c"), QStringLiteral("C"));
    // The display number falls as the id rises: b1 gets 9 and b6 gets 4. Display order is
    // therefore b6 to b1, which tells it apart from order by id or by insertion.
    for (int i = 1; i <= 6; ++i)
        fx.addProduct(QStringLiteral("b%1").arg(i), QStringLiteral("c"), 10 - i,
                      {{QStringLiteral("Notes"), QStringLiteral("blue")}, {QStringLiteral("ItemCode"), QStringLiteral("Code%1").arg(i)}});
    // With display number 1 this product would come first, but its Flag of -1 keeps it out of the
    // result. Seven products would still make two pages, so only the lists of texts reveal it.
    fx.addProduct(QStringLiteral("b7"), QStringLiteral("c"), 1,
                  {{QStringLiteral("Notes"), QStringLiteral("blue")}, {QStringLiteral("Flag"), -1}});
    frmMainSearch w;
    w.Fill_Thumbs(MultiWordSearchIds({QStringLiteral("blue")}));
    QCOMPARE(w.Pane->Pages.PageCount(), 2);
    // Reads the list afresh at each call, so it serves both pages. A picture that does not belong
    // to its id adds an extra entry, which makes the comparison fail.
    const auto shown = [&] {
        QStringList texts;
        for (int i = 0; i < w.Pane->LstView->count(); ++i) {
            const QListWidgetItem* item = w.Pane->LstView->item(i);
            const QString id = item->data(ThumbPane::TagRole).toString();
            texts << id + QLatin1Char(' ') + item->text();
            if (QDir::fromNativeSeparators(item->data(ThumbPane::KeyRole).toString()) != QDir::fromNativeSeparators(fx.picturePath(id)))
                texts << QStringLiteral("wrong picture");
        }
        return texts;
    };
    QCOMPARE(shown(), (QStringList{"b6 Code6", "b5 Code5", "b4 Code4", "b3 Code3"}));
    w.SSCmdToolB_Click(7);
    QCOMPARE(shown(), (QStringList{"b2 Code2", "b1 Code1"}));
}

// Walks through one dialog step by step. Each step builds on the state left by the one before, so
// the order of the calls matters.
void TestWindows::advancedRowRules()
{
    SearchFixture fx;
    frmMainSearch w;
    FrmASearch d(&w);
    QVERIFY(d.Operator(1)->isHidden() && d.Field(2)->isHidden());
    d.ChooseField(1, QStringLiteral("Code"));
    QCOMPARE(d.OperatorOf(1), SearchOperator::Equal);
    QVERIFY(!d.Operator(1)->isHidden() && !d.Text(1)->isHidden());
    d.ChooseOperator(1, SearchOperator::NotEqual);            // a text field takes no <>
    // The refused operator is replaced by Exact, not by the Equal that stood there before.
    QCOMPARE(d.OperatorOf(1), SearchOperator::Exact);
    d.Text(1)->setText(QStringLiteral("A1"));
    // Text in row 1 is what brings up row 2, together with the frame for joining the two.
    QVERIFY(!d.Field(2)->isHidden() && !d.JoinFrame(2)->isHidden());
    d.Text(1)->setText(QStringLiteral("   "));                 // blanks: the next row goes away again
    QVERIFY(d.Field(2)->isHidden());
    d.Text(1)->setText(QStringLiteral("A1"));
    d.ChooseField(2, QStringLiteral("Price"));
    d.ChooseOperator(2, SearchOperator::AnyWord);              // Price takes no text operator
    QCOMPARE(d.OperatorOf(2), SearchOperator::Equal);
    d.JoinAnd(2)->setChecked(true);
    d.Text(2)->setText(QStringLiteral("100"));
    const QList<SearchCriterion> c = d.Criteria();
    QCOMPARE(c.size(), 2);
    // Rows in the dialog count from 1 and the list of criteria from 0, so row 2 is c[1].
    QCOMPARE(c[1].field, QStringLiteral("Price"));
    QVERIFY(c[1].joinAnd);
    // Earlier messages are dropped so that the comparison sees only the one caused by emptying the
    // text, which appears without any search being started.
    fx.prompts().clear();
    d.Text(2)->setText(QString());                            // emptied: refused with a message
    QCOMPARE(fx.prompts().messages(), QStringList{QStringLiteral("Fill input for search.")});
    // "All" resets the dialog: the text of row 1 is emptied, its operator is hidden and row 2 goes
    // away.
    d.ChooseField(1, QStringLiteral("All"));
    QVERIFY(d.Field(2)->isHidden() && d.Text(1)->text().isEmpty() && d.Operator(1)->isHidden());
}

void TestWindows::viewerNextBack_data()
{
    QTest::addColumn<int>("products");
    QTest::addColumn<QStringList>("steps");       // "n" next, "b" back
    QTest::addColumn<QStringList>("shown");       // CurrentPid after each step
    QTest::newRow("none") << 0 << QStringList{"n", "b"} << QStringList{"", ""};
    QTest::newRow("one") << 1 << QStringList{"n", "b"} << QStringList{"v1", "v1"};
    // The viewer starts at v1, so "back" wraps to v3, the first "next" wraps to v1 again, and two
    // more lead to v2 and v3.
    QTest::newRow("three wrap") << 3 << QStringList{"b", "n", "n", "n"} << QStringList{"v3", "v1", "v2", "v3"};
}

void TestWindows::viewerNextBack()
{
    QFETCH(int, products);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, shown);
    SearchFixture fx;
    fx.addCategory(QStringLiteral("c"), QStringLiteral("C"));
    for (int i = 1; i <= products; ++i)
        fx.addProduct(QStringLiteral("v%1").arg(i), QStringLiteral("c"), i);
    // Gives the empty case a product in another category, so an ItemCount of 0 shows that the
    // viewer keeps to the chosen category.
    if (products == 0)
        fx.addProduct(QStringLiteral("elsewhere"), QStringLiteral("Root"), 1);
    // The key is "CT" followed by the category id, here "c", the same form the tree keys have in
    // sourceTree.
    OpenFullSizedView(FullSizeSource::Criterion, QStringLiteral("CTN"), QStringLiteral("CTc"), QString());
    FrmFullSizedView* v = FullSizedView();
    QVERIFY(v);
    QCOMPARE(v->ItemCount, products);
    for (int i = 0; i < steps.size(); ++i) {
        if (steps[i] == QLatin1String("n"))
            v->SSCmdNext_Click();
        else
            v->SSCmdBack_Click();
        QCOMPARE(v->CurrentPid, shown[i]);
    }
    // The window was opened by a free function and is not bound to this scope. Deleting it lets
    // the next row start with a new one.
    delete v;
}

void TestWindows::sourceTree()
{
    SearchFixture fx;
    fx.addCategory(QStringLiteral("c1"), QStringLiteral("Rings"));
    fx.addCategory(QStringLiteral("c2"), QStringLiteral("Gold rings"), QStringLiteral("c1"));
    DbConnection.execute(QStringLiteral("insert into AlbumDetail (IdAlbum, AName, ADate) values (7, 'Summer', '2004-03-05')"));
    DbConnection.execute(QStringLiteral("insert into CustomerMast (CustomerId, CustomerName) values (3, 'Ann')"));
    // The doubled quote is SQL for a single one, so the stored id is O'1. It checks that such an
    // id survives in both text and key.
    DbConnection.execute(QStringLiteral("insert into OfferDetail (OfferId, CustomerId, OfferDate) values ('O''1', 3, '2005-01-02')"));
    FrmFullSizedView v;
    v.FunFillTreeFFVN();
    // Name and date are joined without a separator: "O'1" and "02-Jan-2005" give "O'102-Jan-2005".
    // Keys are a prefix plus the id, with AL for albums, CT for categories, CS for customers and
    // CSO for offers.
    QCOMPARE(TreeTexts(v.TreeFFVN), (QStringList{
                                        "Presentation Criterion|PC", "Album|AL", "Summer05-Mar-2004|AL7",
                                        "Category|CT", "Rings|CTc1", "Gold rings|CTc2",
                                        "Custommer & Offer|CS", "Ann|CS3", "O'102-Jan-2005|CSOO'1"}));
    v.ChooseSource(FullSizeSource::Criterion);
    QVERIFY(v.SelectNode(QStringLiteral("CSNV"), QStringLiteral("CSOO'1")));
    // No category has the id "np", so SelectNode has to report that it found nothing.
    QVERIFY(!v.SelectNode(QStringLiteral("CTN"), QStringLiteral("CTnp")));
}

void TestWindows::documentResolution_data()
{
    QTest::addColumn<bool>("library");
    QTest::addColumn<bool>("copyThere");
    QTest::addColumn<bool>("sourceThere");
    QTest::addColumn<QString>("desPath");        // "@src" for the attached file
    QTest::addColumn<QString>("expected");       // "@copy", "@src" or literal
    QTest::addColumn<QString>("opened");         // what the shell is asked to open ("" nothing)
    QTest::newRow("library copy") << true << true << true << "@src" << "@copy" << "@copy";
    // The copy must be made again from the source: the result is the copy's path, and it is
    // opened, which does not happen for a file that is missing.
    QTest::newRow("copy gone, source there") << true << false << true << "@src" << "@copy" << "@copy";
    QTest::newRow("both gone") << true << false << false << "@src" << "" << "";
    QTest::newRow("web address") << false << false << false << "www.example.com" << "www.example.com"
                                  << "http://www.example.com";
    QTest::newRow("mailto") << false << false << false << "mailto:a@b.c" << "mailto:a@b.c" << "mailto:a@b.c";
    // Resolving hands the text back unchanged; it is OpenDocument that refuses to pass it to the
    // shell. The missing file below is treated alike.
    QTest::newRow("script address") << false << false << false << "javascript:alert(1)" << "javascript:alert(1)" << "";
    QTest::newRow("missing file") << false << false << false << "/no/such/file.pdf" << "/no/such/file.pdf" << "";
}

void TestWindows::documentResolution()
{
    QFETCH(bool, library);
    QFETCH(bool, copyThere);
    QFETCH(bool, sourceThere);
    QFETCH(QString, desPath);
    QFETCH(QString, expected);
    QFETCH(QString, opened);
    SearchFixture fx;
    const QString src = fx.env().writeFile(QStringLiteral("docs/manual.pdf"), "pdf");
    const QString copy = QDir(QDir(DataFolderPath).filePath(DataNames::Multimedia)).filePath(QStringLiteral("manual.pdf"));
    if (copyThere) {
        // QFile::copy does not create folders, so the target folder has to exist first.
        QDir().mkpath(QFileInfo(copy).path());
        QFile::copy(src, copy);
    }
    // Removed only now, because the copy above is made from this file.
    if (!sourceThere)
        QFile::remove(src);
    // The table is filled before the fixture exists, so its rows use marks that are turned into
    // the real paths here. Other texts pass through unchanged.
    auto resolve = [&](const QString& t) { return t == "@src" ? src : t == "@copy" ? copy : t; };
    // WLFile is -1 for a document kept in the library and 0 otherwise. FileName has to equal the
    // name of the copy made above, and the ID is the one asked for below.
    DbConnection.execute(QStringLiteral("insert into TblDisplayBigSizeNote (ID, IDPict, DesName, DesPath, WLFile, FileName) "
                                        "values (5, 'p', 'Manual', ?, ?, 'manual.pdf')"),
                         {resolve(desPath), library ? -1 : 0});
    const QString doc = MultimediaDocument(5);
    QCOMPARE(doc, resolve(expected));
    g_opened.clear();
    zk::SetShellHook(&RecordShell);
    OpenDocument(doc);
    // Taken out before the comparison, so a failing row does not leave the recorder in place for
    // later tests.
    zk::SetShellHook(nullptr);
    QCOMPARE(g_opened, opened.isEmpty() ? QStringList{} : QStringList{QStringLiteral("open ") + resolve(opened)});
}

void TestWindows::largePictureDecodesToTheView()
{
    SearchFixture fx;
    const QString path = QDir(DataFolderPath).filePath(QStringLiteral("big.jpg"));
    {
        // At one byte a pixel this takes about 48 million bytes. The inner block frees it before
        // the view loads the file.
        QImage big(8000, 6000, QImage::Format_Grayscale8);
        big.fill(128);
        QVERIFY(big.save(path, "JPG", 50));
    }
    PictureView view;
    // The frame is added on both sides so that the inner area is exactly 800 by 600, the same 4:3
    // shape as the picture.
    view.resize(800 + 2 * view.frameWidth(), 600 + 2 * view.frameWidth());
    view.show();
    view.SetFit(true);
    QVERIFY(view.SetPicture(path));
    // Fitting 8000 by 6000 into the view is a reduction to a tenth, 800 by 600. The upper limit
    // rules out a full-size decode, the lower one a picture much too small.
    QVERIFY(view.DecodedSize().width() <= 800 && view.DecodedSize().height() <= 600);
    QVERIFY(view.DecodedSize().width() >= 700);
    view.SetFit(false);
    // Without fitting, the decoded picture may be larger than the view, but at most one and a half
    // times its width and height.
    QVERIFY(view.DecodedSize().width() <= 1200 && view.DecodedSize().height() <= 900);
    QVERIFY(view.DecodedSize().width() >= 800);
}

void TestWindows::productPicturePage()
{
    SearchFixture fx;
    fx.addCategory(QStringLiteral("c"), QStringLiteral("C"));
    // The apostrophe in the id tests the database access, the caption and the quoting in the HTML
    // page at once.
    fx.addProduct(QStringLiteral("q'1"), QStringLiteral("c"), 1);
    QString caption;
    QString shown;
    // Receives the viewer and notes its title and path in the two locals. They are captured by
    // reference, so the function must be taken out before this test returns.
    SetPictureViewerShow([&](FrmViveImage& v) {
        caption = v.windowTitle();
        shown = v.Picture->Path();
    });
    // Without a current product no viewer may be shown, so the caption stays empty.
    CurrentProductId.clear();
    ShowProductPicture();
    QVERIFY(caption.isEmpty());
    CurrentProductId = QStringLiteral("q'1");
    ShowProductPicture();
    QCOMPARE(caption, QStringLiteral("Q'1"));
    QCOMPARE(shown, fx.picturePath(QStringLiteral("q'1")));
    QFile page(QDir(WorkFolderPath).filePath(kTempImagePage));
    // Opened without the Text flag, so "\r\n" is not turned into "\n" and the line ends can be
    // counted as written.
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QCOMPARE(html.count(QStringLiteral("\r\n")), 5);
    QVERIFY(html.contains(QStringLiteral("src='file://")));
    // The src value stands in single quotes, which a bare apostrophe would end. Either the HTML
    // entity or the percent form is accepted.
    QVERIFY(html.contains(QStringLiteral("q&#39;1.jpg")) || html.contains(QStringLiteral("q%271.jpg")));
    // A file under a caption of the caller's.
    ShowPictureFile(fx.picturePath(QStringLiteral("q'1")), QStringLiteral("My caption"));
    QCOMPARE(caption, QStringLiteral("My caption"));
    SetPictureViewerShow(nullptr);
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// after it because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
