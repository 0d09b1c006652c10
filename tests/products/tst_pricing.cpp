// Bulk price update and currency change.
#include "ProductFixture.h"
#include "PinnedLocale.h"
#include "../support/NumberLocales.h"

#include "catalogue/CurrencyChange.h"
#include "catalogue/FrmUpdatePrice.h"
#include "catalogue/FrmUpdatePriceCurrency.h"
#include "catalogue/NumberFormat.h"
#include "catalogue/PriceUpdate.h"
#include "catalogue/ProductDetail.h"
#include "catalogue/frmNewItem.h"
#include "core/SharedState.h"

#include "catalogue/CategoryTree.h"

#include <QCalendarWidget>
#include <QDate>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

// Tests price changes at two levels: PriceUpdate and CurrencyChange called directly, and the
// windows that call them. The windows are driven through their click handlers, and their controls
// are found by name with ctl. Each test builds its own ProductFixture, while DbConnection,
// CurrencySymbol, CurrentProductId and the default locale are global, so a test sets those it
// depends on. The check for a transaction depth of 0 shows that a run closed what it opened, after
// success and failure alike.
class TestPricing : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void applyChangesNetAndListPrice();
    void textsFollowEveryChosenPrice_data();
    void textsFollowEveryChosenPrice();
    void changeWrittenWithTextsAsTheStatement_data();
    void changeWrittenWithTextsAsTheStatement();
    void refusedTextsLeaveThePricesChanged();
    void processRefusals();
    void percentageReadingTwoWaysIsNamed();
    void percentageAsTypedAndCentsStored_data();
    void percentageAsTypedAndCentsStored();
    void processWithEmptyListAndFailure();
    void directionAndCostSheet_data();
    void directionAndCostSheet();
    void listsAndTransfers();
    void currencyConversion_data();
    void currencyConversion();
    void currencyWrittenWithTextsAsTheStatement_data();
    void currencyWrittenWithTextsAsTheStatement();
    void currencyWindow();
    void numberBoxesRoundTrip_data();
    void numberBoxesRoundTrip();
    void currencyChangeIsAtomic();
};

namespace {

// Many expected numbers below come from these four products. Net prices are 200, 100 and 50, and
// dc4 has none and carries a flag that keeps it out of the windows' lists. dc1 is the one with a
// discount, so its list price is 200 + 10 = 210. The sequence numbers put dc2 before dc1, which
// lets a test tell display order from id order.
void catalogue(ProductFixture& f)
{
    f.addUnit("Kg", 1);
    f.addCategory("Root", "HeadRoot", "Category");
    f.addCategory("CatA", "Root", "Rings");
    f.addCategory("CatB", "Root", "Bags");
    f.addProduct("dc1", {{"CatId", "CatA"}, {"SequenceI", 2}, {"ItemCode", "r2"}, {"ItemName", "Ring"},
                         {"PriceInd", 200}, {"Discount", 10}, {"MainPrice", 210}, {"ItemUnit", 1},
                         {"DateInDB", "2020-01-01 10:00:00"}});
    f.addProduct("dc2", {{"CatId", "CatA"}, {"SequenceI", 1}, {"ItemCode", "R1"}, {"ItemName", "Ring"},
                         {"PriceInd", 100}, {"MainPrice", 100}, {"ItemUnit", 1}, {"DateInDB", "2024-06-01 10:00:00"}});
    f.addProduct("dc3", {{"CatId", "CatB"}, {"SequenceI", 3}, {"ItemCode", "B1"}, {"PriceInd", 50}, {"ItemUnit", 1}});
    f.addProduct("dc4", {{"CatId", "CatB"}, {"SequenceI", 4}, {"ItemCode", "FL"}, {"Flag", -1}});
}

// Collects one column of a list from top to bottom, going by the array's own bounds. In the
// windows' lists column 0 is the item code and column 1 the product id.
QStringList listed(zk::XArray& table, int column)
{
    QStringList out;
    for (int r = table.LowerBound(1); r <= table.UpperBound(1); ++r)
        out << table.Value(r, column).toString();
    return out;
}

}  // namespace

// The texts below are written as a C desktop shows them.
void TestPricing::initTestCase()
{
    PinCLocale();
}

void TestPricing::applyChangesNetAndListPrice()
{
    ProductFixture f;
    catalogue(f);
    // The cost sheet belongs to dc3, which is not in the list passed to Apply. Its percentage
    // still has to become 0, so the reset is not limited to the chosen products.
    f.insert("CostInfo", {{"PictId", "dc3"}, {"PercentMarzin", -4}});
    f.insert("Enquiry", {{"PictId", "dc1"}});
    // The net price goes from 200 to 175, and the list price is worked out anew as net plus
    // discount: 175 + 10 = 185. Lowering 210 by 12.5 per cent would give 183.75 instead.
    PriceUpdate::Apply(12.5, PriceUpdate::Direction::Decrease, {"dc1"});
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc1'").toDouble(), 175.0);
    QCOMPARE(f.value("SELECT MainPrice FROM tblPictures WHERE IDPict='dc1'").toDouble(), 185.0);
    QCOMPARE(f.value("SELECT DateInDB FROM tblPictures WHERE IDPict='dc1'").toString(),
             QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(f.value("SELECT PercentMarzin FROM CostInfo").toDouble(), 0.0);
    QCOMPARE(f.value("SELECT EnName FROM Enquiry").toString(), QString("r2-Ring"));   // propagated
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc2'").toDouble(), 100.0);
    // Each run applies to the price of the moment; a product listed twice changes twice.
    PriceUpdate::Apply(10, PriceUpdate::Direction::Increase, {"dc2", "dc2"});
    // The two entries compound: 100 becomes 110, and 110 becomes 121, not 120.
    QCOMPARE(f.value("SELECT round(PriceInd, 6) FROM tblPictures WHERE IDPict='dc2'").toDouble(), 121.0);
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

void TestPricing::textsFollowEveryChosenPrice_data()
{
    QTest::addColumn<QStringList>("chosen");
    QTest::newRow("each once") << QStringList{"dc1", "dc3"};
    // The ids differ in case but mean the same product, so dc1 is changed twice, from 200 to 220
    // and then to 242, and its texts have to show the last price.
    QTest::newRow("one listed twice") << QStringList{"dc1", "dc3", "DC1"};
    QTest::newRow("an empty id among them") << QStringList{"dc3", "", "dc2"};
}

// Whatever the list, every chosen product's stored texts are those its row
// gives after the change, and the others keep theirs.
void TestPricing::textsFollowEveryChosenPrice()
{
    // Both text columns are first set to "old", which makes an untouched row recognisable
    // afterwards.
    QFETCH(QStringList, chosen);
    ProductFixture f;
    catalogue(f);
    DbConnection.execute("UPDATE tblPictures SET Comments = 'old', [File] = 'old'");
    PriceUpdate::Apply(10, PriceUpdate::Direction::Increase, chosen);
    for (const QString id : {"dc1", "dc2", "dc3"}) {
        // Ids are matched without regard to case, so that "DC1" also counts as dc1.
        const bool listed = chosen.contains(id, Qt::CaseInsensitive);
        const QString plain = f.value("SELECT Comments FROM tblPictures WHERE IDPict = ?", {id}).toString();
        const QString html = f.value("SELECT [File] FROM tblPictures WHERE IDPict = ?", {id}).toString();
        // The first argument selects the form: false gives the plain text kept in Comments, true
        // the HTML kept in File. The expected text is built after the change, from the row as it
        // now stands.
        QCOMPARE(plain, listed ? BuildProductDetailHtml(false, id, false) : QString("old"));
        QCOMPARE(html, listed ? BuildProductDetailHtml(true, id, false) : QString("old"));
        // Comparing with the builder alone would not show that the new price is in the text, so
        // the formatted price is looked for as well, for example "55.00" for dc3.
        if (listed)
            QVERIFY(plain.contains(NumberFormat::Format(
                f.value("SELECT PriceInd FROM tblPictures WHERE IDPict = ?", {id}).toDouble(), NumberFormat::PricePlain)));
    }
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

void TestPricing::changeWrittenWithTextsAsTheStatement_data()
{
    // Price and discount are QVariants because the rows also hold text and null. SQLite counts
    // text that is not a number as 0 in arithmetic and makes any sum with NULL a NULL, and a price
    // worked out in C++ has to come to the same result.
    QTest::addColumn<double>("percent");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("discount");
    QTest::newRow("plain") << 10.0 << true << QVariant(200.0) << QVariant(10.0);
    // 0.05 plus 10 per cent is 0.055, a tie at the cent that binary arithmetic cannot hold
    // exactly.
    QTest::newRow("half cent up") << 10.0 << true << QVariant(0.05) << QVariant(0.0);          // 0.055
    QTest::newRow("half cent down") << 10.0 << false << QVariant(13.45) << QVariant(0.005);    // 12.105
    QTest::newRow("no change of a half cent") << 0.0 << true << QVariant(12.345) << QVariant(0.0);
    // Rounded by the shown digits (up), where a rounding of the binary value would go down.
    QTest::newRow("a hair under a half cent") << 0.0 << true << QVariant(699.5449999999995) << QVariant(0.0);
    QTest::newRow("negative half cent") << 10.0 << true << QVariant(-10.05) << QVariant(0.25); // -11.055
    // A decrease of 100 per cent leaves 0 of a tiny negative price. The bitwise comparison of the
    // test also notices if the result carries a minus sign where the statement gives none.
    QTest::newRow("negative to nothing") << 100.0 << false << QVariant(-0.004) << QVariant(-0.001);
    QTest::newRow("a third") << 33.3333 << true << QVariant(1.0 / 3) << QVariant(1.0 / 7);
    QTest::newRow("large") << 7.5 << true << QVariant(98765432.105) << QVariant(0.5);
    QTest::newRow("text price") << 10.0 << true << QVariant(QString("abc")) << QVariant(1.0);
    QTest::newRow("no price") << 10.0 << true << QVariant() << QVariant(1.0);
    QTest::newRow("no discount") << 10.0 << true << QVariant(20.0) << QVariant();
}

// A product listed once gets its new prices in the same write as its texts:
// the stored values (type and bits) are those the update statement gives a
// twin row, and the texts show them.
void TestPricing::changeWrittenWithTextsAsTheStatement()
{
    // dcA and dcB start with equal prices. Apply changes dcA, and the statement written out below
    // changes dcB, which is not in the list, so any difference between the two rows comes from the
    // way the price was written.
    QFETCH(double, percent);
    QFETCH(bool, up);
    QFETCH(QVariant, price);
    QFETCH(QVariant, discount);
    ProductFixture f;
    catalogue(f);
    // The item code contains the id, so the two rows do not share a code; for dcA the code and
    // name later make up "CdcA-Cup".
    for (const char* id : {"dcA", "dcB"})
        f.addProduct(id, {{"CatId", "CatA"}, {"ItemCode", QString("C") + id}, {"ItemName", "Cup"},
                          {"PriceInd", price}, {"Discount", discount}, {"MainPrice", 1}, {"ItemUnit", 1}});
    // A decrease is passed as a positive percentage with a direction, while the statement for the
    // twin takes one signed fraction: 10 down becomes -0.1. The centround in that statement is not
    // a built-in SQLite function, so it has to run on the program's own connection.
    PriceUpdate::Apply(percent, up ? PriceUpdate::Direction::Increase : PriceUpdate::Direction::Decrease,
                       {"dcA", "dc1"});
    // The statement of a product listed more than once, on the twin.
    DbConnection.execute("UPDATE tblPictures SET PriceInd = centround(PriceInd + PriceInd * ?1), "
                         "MainPrice = round(centround(PriceInd + PriceInd * ?1) + Discount, 2) WHERE IDPict = 'dcB'",
                         {(up ? percent : -percent) / 100.0});
    for (const char* column : {"PriceInd", "MainPrice"}) {
        const QString sql = QString("SELECT typeof(%1) || ':' || ifnull(hex(CAST(%1 AS BLOB)), '') || ':' || "
                                    "ifnull(printf('%!.17g', %1), '') FROM tblPictures WHERE IDPict = ?").arg(column);
        QCOMPARE(f.value(sql, {"dcA"}).toString(), f.value(sql, {"dcB"}).toString());
    }
    QCOMPARE(f.value("SELECT DateInDB FROM tblPictures WHERE IDPict='dcA'").toString(),
             QDate::currentDate().toString(Qt::ISODate));
    QCOMPARE(f.value("SELECT Comments FROM tblPictures WHERE IDPict='dcA'").toString(),
             BuildProductDetailHtml(false, "dcA", false));
    QCOMPARE(f.value("SELECT [File] FROM tblPictures WHERE IDPict='dcA'").toString(),
             BuildProductDetailHtml(true, "dcA", false));
    QCOMPARE(f.value("SELECT CoName FROM tblPictures WHERE IDPict='dcA'").toString(), QString("CdcA-Cup"));
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

// A product whose texts cannot be written still gets its new price, as do the
// others with their texts; only its own failure is shown.
void TestPricing::refusedTextsLeaveThePricesChanged()
{
    // The trigger refuses updates that touch Comments, for dc3 alone. A write of price and texts
    // together therefore fails for that product, and its price has to be written without them.
    // RAISE(ABORT) undoes the failing statement but leaves the transaction open, so the rest of
    // the run can still be kept.
    ProductFixture f;
    catalogue(f);
    DbConnection.execute("UPDATE tblPictures SET Comments = 'old', [File] = 'old'");
    DbConnection.execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF Comments ON tblPictures "
                         "WHEN new.IDPict = 'dc3' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    PriceUpdate::Apply(10, PriceUpdate::Direction::Increase, {"dc1", "dc3"});
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc1'").toDouble(), 220.0);
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc3'").toDouble(), 55.0);
    QCOMPARE(f.value("SELECT Comments FROM tblPictures WHERE IDPict='dc1'").toString(),
             BuildProductDetailHtml(false, "dc1", false));
    // The price of dc3 has gone from 50 to 55 while its text is still the marker: the two may part
    // when the texts are refused.
    QCOMPARE(f.value("SELECT Comments FROM tblPictures WHERE IDPict='dc3'").toString(), QString("old"));
    QVERIFY(f.prompts().lastMessage().contains("refused"));
    QCOMPARE(DbConnection.transactionDepth(), 0);
    DbConnection.execute("DROP TRIGGER refuse");
}

// A percentage that reads two ways is refused naming both readings; the
// window's own sentence stays for any other refusal.
void TestPricing::percentageReadingTwoWaysIsNamed()
{
    // The locale is set before the window is built and before the text is read. The comma is not
    // the decimal mark in de_CH, yet "1,234" can be meant as one or as a grouping mark, which is
    // why both readings are named.
    const LocaleScope scope(QStringLiteral("de_CH"));
    ProductFixture f;
    catalogue(f);
    FrmUpdatePrice w;
    w.CmdTransfer_Click(2);
    w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
    auto* margin = w.ctl<QLineEdit>("TxtMargin");
    margin->setText("1,234");
    w.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(),
             QString("\"1,234\" could be read as 1.234 or as 1234; please type the one you mean."));
    // The letter leaves no reading at all, so the general sentence appears instead of the one with
    // two readings.
    margin->setText("1,23a");
    w.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Fill the valid price."));
    // One message for each refused save, and a result still at 0 because the window was not
    // closed.
    QCOMPARE(f.prompts().count(), 2);
    QCOMPARE(w.result(), 0);
    QCOMPARE(f.value("SELECT group_concat(PriceInd) FROM (SELECT PriceInd FROM tblPictures ORDER BY IDPict)")
                 .toString(),
             QString("200.0,100.0,50.0,0.0"));
}

// Goes through the refusals in one window and then saves a valid percentage in it. This shows that
// a refusal leaves the window and its chosen list usable.
void TestPricing::processRefusals()
{
    ProductFixture f;
    catalogue(f);
    FrmUpdatePrice w;
    auto* margin = w.ctl<QLineEdit>("TxtMargin");
    QCOMPARE(margin->text(), QString("0.00"));
    w.CmdTransfer_Click(2);   // every product into the chosen list
    // Three of the four products: the flagged dc4 is left out.
    QCOMPARE(w.chosen().Count(1), 3);
    // A percentage of 0 is neither an error nor a run: no message appears, and the box is
    // rewritten from "0.00" to "0".
    w.CmdSave_Click();
    QCOMPARE(margin->text(), QString("0"));
    QCOMPARE(f.prompts().count(), 0);
    margin->setText("");
    w.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Fill the valid price."));
    // The text begins with a digit, but a number followed by anything else is not accepted as a
    // percentage.
    margin->setText("5%; DROP TABLE tblPictures");
    w.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Fill the valid price."));
    // A decrease of more than 100 per cent would make prices negative.
    margin->setText("150");
    w.ctl<QRadioButton>("SSOptUC(1)")->setChecked(true);
    w.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QString("Fill the valid price."));
    // Read in id order from dc1 to dc4, the prices are still those of the fixture after all the
    // refused saves. The inner SELECT sets the order in which the values are joined.
    QCOMPARE(f.value("SELECT group_concat(PriceInd) FROM (SELECT PriceInd FROM tblPictures ORDER BY IDPict)")
                 .toString(),
             QString("200.0,100.0,50.0,0.0"));
    QCOMPARE(w.result(), 0);
    // The same window now accepts: 50 plus 10 per cent is 55 for dc3.
    margin->setText("10");
    w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
    w.CmdSave_Click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc3'").toDouble(), 55.0);
}

// With a direction the percentage is applied to the net price. Without one the percentage must
// still be given, but the new price comes from the product's cost sheet. The last four columns
// describe dc1 after the save.
void TestPricing::directionAndCostSheet_data()
{
    QTest::addColumn<int>("direction");   // -1 none, 0 increase, 1 decrease
    QTest::addColumn<QString>("percent");
    QTest::addColumn<QVariantMap>("costSheet");   // empty: no CostInfo row
    QTest::addColumn<double>("netPrice");
    QTest::addColumn<double>("costValue");
    QTest::addColumn<double>("listPrice");
    QTest::addColumn<bool>("accepted");
    const QVariantMap none;
    // Expected net price 125: the cost of 100 raised by 25 per cent. The typed 5 plays no part in
    // it, and the stored selling price of 0 is not used.
    const QVariantMap perCent{{"TotCost", 100}, {"MarginOpt", 0}, {"PercentMarzin", 25}, {"ProfitMargin", 25},
                              {"TotSellingPrice", 0}};
    // With this margin option the stored selling price of 150 is taken as it is. Cost plus margin
    // would be 80 + 30 = 110, so the figures tell the two ways apart.
    const QVariantMap lumpSum{{"TotCost", 80}, {"MarginOpt", 1}, {"ProfitMargin", 30}, {"TotSellingPrice", 150}};
    // A sheet without a cost, here and in the blank one with nulls, must not pull the price down
    // to 0: net price, cost value and list price all stay.
    const QVariantMap defaults{{"MarginOpt", 0}};
    const QVariantMap blank{{"TotCost", QVariant()}, {"ProfitMargin", QVariant()}, {"TotSellingPrice", QVariant()}};
    // dc1 starts at net price 200, discount 10, cost value 7.
    QTest::newRow("decrease 100 gives 0") << 1 << "100" << none << 0.0 << 7.0 << 10.0 << true;
    // Refused, so the row expects the starting values: 200 - 300 would leave a net price of -100.
    // Exactly 100 per cent is still allowed and gives 0, with the discount of 10 as the whole list
    // price.
    QTest::newRow("decrease 150 refused") << 1 << "150" << none << 200.0 << 7.0 << 210.0 << false;
    QTest::newRow("increase 150") << 0 << "150" << none << 500.0 << 7.0 << 510.0 << true;
    QTest::newRow("no direction, per-cent sheet") << -1 << "5" << perCent << 125.0 << 100.0 << 135.0 << true;
    QTest::newRow("no direction, lump-sum sheet") << -1 << "5" << lumpSum << 150.0 << 80.0 << 160.0 << true;
    QTest::newRow("no direction, sheet never filled") << -1 << "5" << defaults << 200.0 << 7.0 << 210.0 << true;
    QTest::newRow("no direction, blank sheet") << -1 << "5" << blank << 200.0 << 7.0 << 210.0 << true;
    QTest::newRow("no direction, no sheet") << -1 << "5" << none << 200.0 << 7.0 << 210.0 << true;
    // No direction and a percentage of 0: the window stays open and no price changes, although a
    // filled sheet exists.
    QTest::newRow("no direction needs a percentage") << -1 << "0.00" << perCent << 200.0 << 7.0 << 210.0 << false;
}

void TestPricing::directionAndCostSheet()
{
    QFETCH(int, direction);
    QFETCH(QString, percent);
    QFETCH(QVariantMap, costSheet);
    ProductFixture f;
    catalogue(f);
    // A cost value of 7 occurs in none of the sheets, so a 7 afterwards shows that the column was
    // left alone.
    DbConnection.execute("UPDATE tblPictures SET GValue = 7 WHERE IDPict = 'dc1'");
    // An empty map means that dc1 gets no CostInfo row at all, which is a different case from a
    // row whose fields are null.
    if (!costSheet.isEmpty()) {
        costSheet.insert("PictId", "dc1");
        f.insert("CostInfo", costSheet);
    }
    FrmUpdatePrice w;
    w.CmdTransfer_Click(2);
    w.ctl<QLineEdit>("TxtMargin")->setText(percent);
    // For -1 neither button is touched, so the run depends on the window opening without a
    // direction.
    if (direction >= 0)
        w.ctl<QRadioButton>(direction == 0 ? "SSOptUC(0)" : "SSOptUC(1)")->setChecked(true);
    w.CmdSave_Click();
    QTEST(w.result() == int(QDialog::Accepted), "accepted");
    QTEST(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc1'").toDouble(), "netPrice");
    QTEST(f.value("SELECT GValue FROM tblPictures WHERE IDPict='dc1'").toDouble(), "costValue");
    QTEST(f.value("SELECT MainPrice FROM tblPictures WHERE IDPict='dc1'").toDouble(), "listPrice");
    // A decrease above 100 per cent is refused with a message. The other save that is not
    // accepted, the one with a percentage of 0, is silent and so belongs to the second branch.
    if (direction == 1 && w.result() != int(QDialog::Accepted))
        QCOMPARE(f.prompts().lastMessage(), QString("Fill the valid price."));
    else
        QCOMPARE(f.prompts().count(), 0);
    // Products without a cost sheet keep their net price in every run.
    if (direction < 0)
        QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc3'").toDouble(), 50.0);
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

// The "shown" column is the net price as the product editor displays it after the save, in the
// marks of the row's locale: the raised price where the text was accepted, the old 13.75 where it
// was not.
void TestPricing::percentageAsTypedAndCentsStored_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("shown");
    QTest::newRow("de 10,5") << "de_DE" << "10,5" << true << "15,19";
    QTest::newRow("de 10.5") << "de_DE" << "10.5" << false << "13,75";   // a point is no decimal mark there
    QTest::newRow("en 10.5") << "en_US" << "10.5" << true << "15.19";
    // The comma groups thousands in en_US, but "10,5" is not a valid grouping. It has to be
    // refused and not read as 105.
    QTest::newRow("en 10,5") << "en_US" << "10,5" << false << "13.75";
    QTest::newRow("C 10,5") << "C" << "10,5" << false << "13.75";
}

void TestPricing::percentageAsTypedAndCentsStored()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(bool, applied);
    QFETCH(QString, shown);
    // The default locale has to be in place before the windows are created, because it decides how
    // the typed text is read and how the editor shows the price.
    QLocale::setDefault(QLocale(locale));
    ProductFixture f;
    catalogue(f);
    // 13.75 + 10.5 % = 15.19375: stored and shown as 15.19.
    f.addProduct("dc9", {{"CatId", "CatA"}, {"ItemCode", "C9"}, {"ItemName", "Cup"}, {"PriceInd", 13.75},
                         {"Discount", 0.5}, {"MainPrice", 14.25}});
    {
        FrmUpdatePrice w;
        w.CmdTransfer_Click(2);
        w.ctl<QLineEdit>("TxtMargin")->setText(typed);
        w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
        w.CmdSave_Click();
        QCOMPARE(w.result() == int(QDialog::Accepted), applied);
        // (A point on a comma desktop: the desktop's mark is named.)
        if (!applied)
            QCOMPARE(f.prompts().lastMessage(),
                     QString("Fill the valid price.")
                         + (locale == "de_DE" ? QString(" The decimal mark here is \",\"; please type 10,5.") : QString()));
    }
    // The list price is built on the rounded net price: 15.19 + 0.5 = 15.69. Rounding the sum of
    // 15.19375 and 0.5 gives 15.69 as well, while an unrounded net price would fail the first
    // check.
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc9'").toDouble(), applied ? 15.19 : 13.75);
    QCOMPARE(f.value("SELECT MainPrice FROM tblPictures WHERE IDPict='dc9'").toDouble(), applied ? 15.69 : 14.25);
    // The editor takes the product to open from this global, and EdRs is set before Form_Load
    // runs, so both have to come first.
    CurrentProductId = "dc9";
    frmNewItem editor;
    editor.EdRs = true;
    editor.Form_Load();
    QCOMPARE(editor.ctl<QLineEdit>("TxtPrice")->text(), shown);
    // The tests that run after this one expect texts in the C form again.
    QLocale::setDefault(QLocale::c());
}

void TestPricing::processWithEmptyListAndFailure()
{
    ProductFixture f;
    catalogue(f);
    // The null percentage makes the reset visible: it must be 0 afterwards, although no product
    // has been chosen.
    f.insert("CostInfo", {{"PictId", "dc1"}, {"PercentMarzin", QVariant()}});
    {
        // The chosen list is empty, and the save is still accepted. No price changes, but the
        // reset of the cost sheets runs.
        FrmUpdatePrice w;
        w.ctl<QLineEdit>("TxtMargin")->setText("5");
        w.ctl<QRadioButton>("SSOptUC(1)")->setChecked(true);
        w.CmdSave_Click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(f.value("SELECT PercentMarzin FROM CostInfo").toDouble(), 0.0);
        QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc1'").toDouble(), 200.0);
    }
    // A failing statement rolls the whole run back.
    DbConnection.execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF MainPrice ON tblPictures "
                         "WHEN new.IDPict = 'dc3' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The reset would turn -1 into 0. Finding -1 after the failed run shows that the reset was
    // rolled back together with the prices.
    DbConnection.execute("UPDATE CostInfo SET PercentMarzin = -1");
    // Here the trigger refuses the price itself and not just the texts, so nothing of the run may
    // stay: dc1 keeps 200 instead of going to 300. In refusedTextsLeaveThePricesChanged the other
    // products keep their changes.
    FrmUpdatePrice w;
    w.CmdTransfer_Click(2);
    w.ctl<QLineEdit>("TxtMargin")->setText("50");
    w.ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
    w.CmdSave_Click();
    QVERIFY(w.result() != int(QDialog::Accepted));
    QCOMPARE(f.value("SELECT PriceInd FROM tblPictures WHERE IDPict='dc1'").toDouble(), 200.0);
    QCOMPARE(f.value("SELECT PercentMarzin FROM CostInfo").toDouble(), -1.0);
    // The chosen list survives the failure, so the run can be tried again without selecting the
    // products anew.
    QCOMPARE(w.chosen().Count(1), 3);
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

void TestPricing::listsAndTransfers()
{
    ProductFixture f;
    catalogue(f);
    // A code that begins with "--" may be put into the chosen list more than once. Its sequence
    // number 5 places it last in display order, although it sorts first by code.
    f.addProduct("dc5", {{"CatId", "CatA"}, {"SequenceI", 5}, {"ItemCode", "--x"}});
    FrmUpdatePrice w;
    w.CmdGo_Click();
    QCOMPARE(listed(w.candidates(), 0), (QStringList{"R1", "r2", "B1", "--x"}));   // by display order, no flagged one
    // Category wise: only that category, and ">>" orders by code.
    w.ctl<QRadioButton>("OptCat")->setChecked(true);
    // setChecked does not send the clicked signal, so the handler that follows a user's click is
    // called directly.
    w.Option_Click();
    // isHidden is asked because the window is never shown: isVisible would be false for any of its
    // controls, whatever the option.
    QVERIFY(!w.ctl<QTreeWidget>("CatTree")->isHidden());
    auto* tree = w.ctl<QTreeWidget>("CatTree");
    QTreeWidgetItem* rings = FindCategoryNode(tree, "CatA");
    QVERIFY(rings);
    tree->setCurrentItem(rings);
    w.CmdTransfer_Click(2);
    QCOMPARE(listed(w.chosen(), 0), (QStringList{"--x", "R1", "r2"}));
    // 3 empties the chosen list. The other arguments used here are 0 to add the selected row, 1 to
    // remove one and 2 to add all.
    w.CmdTransfer_Click(3);
    QCOMPARE(w.chosen().Count(1), 0);
    // ">" adds a product once; a "--" code every time.
    w.CmdGo_Click();
    // The category is still CatA, so the candidates are R1, r2 and --x in display order. Row 0 is
    // therefore R1 and row 2 is --x; with every category listed, row 2 would be B1.
    auto* candidates = w.ctl<QTableView>("TDBLMasterkeywords");
    candidates->selectRow(0);
    w.CmdTransfer_Click(0);
    w.CmdTransfer_Click(0);
    // The first selection is cleared so that the next transfers take the row of --x alone.
    candidates->clearSelection();
    candidates->selectRow(2);
    w.CmdTransfer_Click(0);
    w.CmdTransfer_Click(0);
    QCOMPARE(listed(w.chosen(), 0), (QStringList{"R1", "--x", "--x"}));
    // "<" removes the selected row; Reset leaves the chosen list alone.
    w.ctl<QTableView>("TDBLProductkeyword")->selectRow(0);
    // R1 was the selected first row; the two entries of dc5 that remain show that a repeated
    // product keeps its separate rows.
    w.CmdTransfer_Click(1);
    QCOMPARE(listed(w.chosen(), 1), (QStringList{"dc5", "dc5"}));
    w.cmdReset_Click();
    QCOMPARE(w.candidates().Count(1), 0);
    QCOMPARE(w.chosen().Count(1), 2);
    QVERIFY(w.ctl<QRadioButton>("OptSel")->isChecked());
    // Supplements up to a day.
    w.ctl<QRadioButton>("OptDate")->setChecked(true);
    w.Option_Click();
    // dc1 dates from 2020 and is listed, while dc2 from June 2024 is past the chosen day. dc3 and
    // dc5 were added without a date and must not appear.
    w.ctl<QCalendarWidget>("Calendar1")->setSelectedDate(QDate(2021, 1, 1));
    w.CmdGo_Click();
    QCOMPARE(listed(w.candidates(), 1), QStringList{"dc1"});
}

// The list price is converted at a rate of 2 and rounded to the cent, while the discount keeps its
// figure. The net price is the difference.
void TestPricing::currencyConversion_data()
{
    QTest::addColumn<bool>("divide");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<double>("newPrice");
    QTest::addColumn<double>("newDiscount");
    QTest::addColumn<double>("newNet");
    QTest::newRow("divide") << true << 100.0 << 10.0 << 50.0 << 10.0 << 40.0;
    QTest::newRow("multiply") << false << 100.0 << 10.0 << 200.0 << 10.0 << 190.0;
    // 100 / 2 = 50 is less than the discount of 60, which would make the net price negative. The
    // discount therefore becomes 0, and the net price equals the new list price.
    QTest::newRow("discount dropped") << true << 100.0 << 60.0 << 50.0 << 0.0 << 50.0;
    QTest::newRow("zero price") << true << 0.0 << 10.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("to the cent") << false << 3.333 << 0.0 << 6.67 << 0.0 << 6.67;
}

void TestPricing::currencyConversion()
{
    QFETCH(bool, divide);
    QFETCH(double, price);
    QFETCH(double, discount);
    ProductFixture f;
    f.addUnit("Kg", 1);
    // The product and the album item start with the same figures, so one set of expected values
    // serves both tables.
    f.addProduct("dc1", {{"ItemCode", "A"}, {"ItemName", "B"}, {"ItemUnit", 1}, {"MainPrice", price},
                         {"Discount", discount}, {"PriceInd", price - discount}});
    f.insert("AlbumItem", {{"AlbumId", 1}, {"PictId", "dc1"}, {"MainPrice", price}, {"Discount", discount}});
    f.insert("Person", {{"RepAdd2", "$"}});
    f.insert("Default", {{"currencysymbol", "$"}});
    // The blanks around the symbol are part of the value: the checks below expect " EUR "
    // unchanged in the global, in both tables that hold the symbol and in the record of the
    // change.
    QVERIFY(CurrencyChange::Apply("$", " EUR ", divide, 2));
    for (const QString table : {"tblPictures", "AlbumItem"}) {
        QTEST(f.value(QString("SELECT MainPrice FROM %1").arg(table)).toDouble(), "newPrice");
        QTEST(f.value(QString("SELECT Discount FROM %1").arg(table)).toDouble(), "newDiscount");
        QTEST(f.value(QString("SELECT PriceInd FROM %1").arg(table)).toDouble(), "newNet");
    }
    QCOMPARE(CurrencySymbol, QString(" EUR "));
    QCOMPARE(f.value("SELECT RepAdd2 FROM Person").toString(), QString(" EUR "));
    QCOMPARE(f.value("SELECT currencysymbol FROM [Default]").toString(), QString(" EUR "));
    // The change leaves a record with the old and new symbol, the operator (-1 for dividing, 0 for
    // multiplying) and the rate.
    QCOMPARE(f.value("SELECT OldCurrency || '|' || NewCurrency || '|' || VarOperator || '|' || ExchangeRate "
                     "FROM TblUpdateCurrencyRate").toString(),
             QString("$| EUR |%1|2.0").arg(divide ? -1 : 0));
    // Every product's texts show the new symbol.
    QFETCH(double, newNet);
    // The symbol is looked for in the text when the product has a net price; the row with a price
    // of 0 is left out of this check.
    if (newNet > 0)
        QVERIFY(f.value("SELECT Comments FROM tblPictures").toString().contains(" EUR "));
}

void TestPricing::currencyWrittenWithTextsAsTheStatement_data()
{
    QTest::addColumn<bool>("divide");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<QVariant>("discount");
    QTest::newRow("multiply") << false << 0.9 << QVariant(100.0) << QVariant(10.0);
    QTest::newRow("half cent") << false << 1.1 << QVariant(0.05) << QVariant(0.0);           // 0.055
    QTest::newRow("divide, a third") << true << 3.0 << QVariant(1.0) << QVariant(0.1);
    QTest::newRow("a hair under a half cent") << false << 1.0 << QVariant(699.5449999999995) << QVariant(0.0);
    // 100 / 2 = 50 is less than 60.005, so the discount becomes 0 and the net price 50.
    QTest::newRow("discount dropped") << true << 2.0 << QVariant(100.0) << QVariant(60.005);
    // A price that is not above 0 is not converted. The discount still falls to 0, because -10.005
    // - (-1) is below 0.
    QTest::newRow("negative price kept") << false << 2.0 << QVariant(-10.005) << QVariant(-1.0);
    QTest::newRow("negative discount") << false << 1.1 << QVariant(10.005) << QVariant(-0.005);
    // SQLite ranks text above every number, so "abc" > 0 is true and the price is converted; the
    // arithmetic then counts it as 0. With a new price of 0 the discount of 1 is dropped.
    QTest::newRow("text price") << false << 2.0 << QVariant(QString("abc")) << QVariant(1.0);
    QTest::newRow("text discount") << false << 2.0 << QVariant(10.0) << QVariant(QString("x"));
    // Without a price the comparisons give NULL and take the ELSE branch, so the discount of 1
    // stays while price and net price are NULL.
    QTest::newRow("no price") << false << 2.0 << QVariant() << QVariant(1.0);
    QTest::newRow("no discount") << true << 2.0 << QVariant(10.0) << QVariant();
}

// The products' converted prices are written with their texts: the stored
// values (type and bits) are those the conversion statement gives a twin row,
// and the texts show them.
void TestPricing::currencyWrittenWithTextsAsTheStatement()
{
    QFETCH(bool, divide);
    QFETCH(double, rate);
    QFETCH(QVariant, price);
    QFETCH(QVariant, discount);
    ProductFixture f;
    f.addUnit("Kg", 1);
    f.addProduct("dc1", {{"ItemCode", "A"}, {"ItemName", "B"}, {"ItemUnit", 1}, {"MainPrice", price},
                         {"Discount", discount}, {"PriceInd", 5}});
    // The REAL columns turn the integer 0 of the CASE expression into 0.0 when it is stored, which
    // matters because the comparison below includes the storage class.
    DbConnection.execute("CREATE TEMP TABLE twin (MainPrice REAL, Discount REAL, PriceInd REAL)");
    DbConnection.execute("INSERT INTO twin VALUES (?, ?, 5)", {price, discount});
    QVERIFY(CurrencyChange::Apply("$", "EUR", divide, rate));
    // The expression for the new price is built once and used in all three assignments. In an
    // UPDATE the right-hand sides see the old row, so the discount and the net price have to
    // repeat the conversion and cannot refer to the new MainPrice.
    const QString main = QString("(CASE WHEN MainPrice > 0 THEN round(MainPrice %1 ?1, 2) ELSE MainPrice END)")
                             .arg(divide ? "/" : "*");
    const QString less = "(CASE WHEN " + main + " - Discount < 0 THEN 0 ELSE Discount END)";
    DbConnection.execute("UPDATE twin SET MainPrice = " + main + ", Discount = " + less + ", PriceInd = round(" + main
                             + " - " + less + ", 2)",
                         {rate});
    for (const char* column : {"MainPrice", "Discount", "PriceInd"}) {
        // The first arg fills the column name and leaves %2 open. The same text is then completed
        // with each of the two tables, which hold one row each and need no condition.
        const QString sql = QString("SELECT typeof(%1) || ':' || ifnull(hex(CAST(%1 AS BLOB)), '') || ':' || "
                                    "ifnull(printf('%!.17g', %1), '') FROM %2").arg(column);
        QCOMPARE(f.value(sql.arg("tblPictures")).toString(), f.value(sql.arg("temp.twin")).toString());
    }
    QCOMPARE(f.value("SELECT Comments FROM tblPictures").toString(), BuildProductDetailHtml(false, "dc1", false));
    QCOMPARE(f.value("SELECT [File] FROM tblPictures").toString(), BuildProductDetailHtml(true, "dc1", false));
    QCOMPARE(f.value("SELECT CoName FROM tblPictures").toString(), QString("A-B"));
    DbConnection.execute("DROP TABLE temp.twin");
}

void TestPricing::currencyWindow()
{
    ProductFixture f;
    CurrencySymbol = "$";
    {
        // The block destroys the first window before the second is opened, so the values seen
        // later come from what was saved. At the start the new currency repeats the old symbol and
        // the rate is 1.
        FrmUpdatePriceCurrency w;
        QCOMPARE(w.ctl<QLineEdit>("TxtOldCurrency")->text(), QString("$"));
        QCOMPARE(w.ctl<QLineEdit>("TxtNewCurrency")->text(), QString("$"));
        QVERIFY(w.ctl<QRadioButton>("SSOptionExRate(0)")->isChecked());
        QCOMPARE(w.ctl<QLineEdit>("NumericEditExRate")->text(), QString("1"));
        // Blanks alone do not count as a currency: the save is refused, and no record of a change
        // is written.
        w.ctl<QLineEdit>("TxtNewCurrency")->setText("   ");
        w.CmdOk_Click();
        QCOMPARE(f.prompts().lastMessage(), QString("Fill the new currency."));
        QCOMPARE(f.count("TblUpdateCurrencyRate"), 0);
        w.ctl<QLineEdit>("TxtNewCurrency")->setText("GBP");
        w.ctl<QRadioButton>("SSOptionExRate(1)")->setChecked(true);
        w.ctl<QLineEdit>("NumericEditExRate")->setText("1.25");
        w.CmdOk_Click();
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }
    // The second window opens with the saved symbol as the old currency and with the operator and
    // rate of the last change.
    FrmUpdatePriceCurrency w;
    QCOMPARE(w.ctl<QLineEdit>("TxtOldCurrency")->text(), QString("GBP"));
    QVERIFY(w.ctl<QRadioButton>("SSOptionExRate(1)")->isChecked());
    QCOMPARE(w.ctl<QLineEdit>("NumericEditExRate")->text(), QString("1.25"));
    // A negative rate is not refused with a message; the change handler puts 1 in its place.
    w.ctl<QLineEdit>("NumericEditExRate")->setText("-2");
    w.NumericEditExRate_Change();
    QCOMPARE(w.ctl<QLineEdit>("NumericEditExRate")->text(), QString("1"));
}

void TestPricing::numberBoxesRoundTrip_data()
{
    QTest::addColumn<bool>("currency");   // the exchange rate box, else the percentage box
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    // Each typed number is tried in both boxes, and the row name gives the box, the locale and the
    // label.
    for (bool currency : {false, true})
        for (const TypedNumber& n : TypedNumbers()) {
            if (currency && n.value == 0)
                continue;   // a rate of 0 or less becomes 1 (the window's own rule)
            QTest::addRow("%s %s %s", currency ? "NumericEditExRate" : "TxtMargin", qPrintable(n.locale),
                          qPrintable(n.label))
                << currency << n.locale << n.typed << n.value;
        }
}

// Fill, apply, reopen, apply untouched, reopen. The percentage is applied as
// typed and the box opens empty again (0.00), so the untouched run changes no
// price; the exchange rate is stored, shown again and stays as stored.
void TestPricing::numberBoxesRoundTrip()
{
    QFETCH(bool, currency);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    const LocaleScope scope(locale);
    ProductFixture f;
    catalogue(f);   // dc2 at 100
    f.insert("Default", {{"currencysymbol", "$"}});
    CurrencySymbol = "$";
    // Reads back what the run stored: the rate of the newest change record, found by its highest
    // Id, or the price of dc2.
    const auto stored = [&] {
        return currency ? f.value("SELECT ExchangeRate FROM TblUpdateCurrencyRate ORDER BY Id DESC LIMIT 1").toDouble()
                        : f.value("SELECT PriceInd FROM tblPictures WHERE IDPict = 'dc2'").toDouble();
    };
    const auto apply = [&](QDialog& w, const QString& text, bool runs) {
        auto* box = w.findChild<QLineEdit*>(currency ? "NumericEditExRate" : "TxtMargin");
        // A null QString means that the box is left as it opened; an empty text would be typed
        // into it.
        if (!text.isNull()) {
            box->setFocus();
            box->selectAll();
            // The text is typed key by key and the box left with Tab, so that input checks and
            // whatever happens on leaving the field take part, which setText would bypass.
            TypeKeys(box, text);
            QTest::keyClick(box, Qt::Key_Tab);
        }
        // The two windows have different controls and handlers, so the cast decides which steps
        // apply; make builds no third type, which allows the static_cast in the other branch.
        if (auto* c = qobject_cast<FrmUpdatePriceCurrency*>(&w)) {
            c->ctl<QLineEdit>("TxtNewCurrency")->setText("EUR");
            c->CmdOk_Click();
        } else {
            auto* p = static_cast<FrmUpdatePrice*>(&w);
            p->CmdTransfer_Click(2);
            p->ctl<QRadioButton>("SSOptUC(0)")->setChecked(true);
            p->CmdSave_Click();
        }
        // A percentage of 0 runs nothing and leaves the window open.
        QCOMPARE(w.result(), runs ? int(QDialog::Accepted) : 0);
    };
    const auto make = [&]() -> std::unique_ptr<QDialog> {
        std::unique_ptr<QDialog> w;
        if (currency)
            w = std::make_unique<FrmUpdatePriceCurrency>();
        else
            w = std::make_unique<FrmUpdatePrice>();
        // Key presses and focus changes need a shown, active window, so the windows are opened for
        // real here, unlike in the tests that call setText.
        w->show();
        w->activateWindow();
        return w;
    };
    const QString boxName = currency ? "NumericEditExRate" : "TxtMargin";
    {
        auto w = make();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // A rate always runs, since rates of 0 are left out of the table. A percentage runs when
        // it is above 0.
        apply(*w, typed, currency || value > 0);
        if (!currency)   // the percentage as read back into the box
            QCOMPARE(w->findChild<QLineEdit*>(boxName)->text(), ShownNumber(value, -1, locale));
    }
    const double first = stored();
    // For a percentage the starting price is 100, so 10.5 has to give 110.5, rounded to cents. A
    // value of 0 leaves 100.
    QCOMPARE(first, currency ? value : NumberFormat::Round(100 * (1 + value / 100), 2));
    QString shownFirst;
    {
        auto w = make();
        // The text is taken before the window is used again, as it is needed to compare with the
        // third window.
        shownFirst = w->findChild<QLineEdit*>(boxName)->text();
        apply(*w, QString(), currency);
    }
    QCOMPARE(shownFirst, currency ? ShownNumber(value, -1, locale) : ShownNumber(0, 2, locale));
    // The second run must store the same value: a rate that lost digits or changed its marks when
    // shown would come back different here.
    QCOMPARE(stored(), first);
    auto w = make();
    QCOMPARE(w->findChild<QLineEdit*>(boxName)->text(), shownFirst);
}

// In a currency change the texts belong to the transaction, unlike in a price update: if one
// product's texts fail, no price may stay converted, or the catalogue would mix two currencies.
void TestPricing::currencyChangeIsAtomic()
{
    ProductFixture f;
    f.addUnit("Kg", 1);
    f.addProduct("dc1", {{"ItemCode", "A"}, {"ItemUnit", 1}, {"MainPrice", 100}, {"PriceInd", 100}});
    f.addProduct("dc2", {{"ItemCode", "B"}, {"ItemUnit", 1}, {"MainPrice", 100}, {"PriceInd", 100}});
    f.insert("Person", {{"RepAdd2", "$"}});
    f.insert("Default", {{"currencysymbol", "$"}});
    CurrencySymbol = "$";
    // The refresh of the second product fails: nothing of the change may stay.
    DbConnection.execute("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF Comments ON tblPictures "
                         "WHEN new.IDPict = 'dc2' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QVERIFY(!CurrencyChange::Apply("$", "EUR", false, 3));
    // The symbol in memory has to stay with the database, so a failed change must leave this
    // global alone as well.
    QCOMPARE(CurrencySymbol, QString("$"));
    QCOMPARE(f.count("TblUpdateCurrencyRate"), 0);
    QCOMPARE(f.value("SELECT RepAdd2 FROM Person").toString(), QString("$"));
    QCOMPARE(f.value("SELECT currencysymbol FROM [Default]").toString(), QString("$"));
    // Both prices are still 100. Had dc1 kept its conversion, the sum would be 400.
    QCOMPARE(f.value("SELECT sum(MainPrice) FROM tblPictures").toDouble(), 200.0);
    QCOMPARE(DbConnection.transactionDepth(), 0);
    // Run again once the fault is gone: converted exactly once.
    DbConnection.execute("DROP TRIGGER refuse");
    QVERIFY(CurrencyChange::Apply("$", "EUR", false, 3));
    // 200 times 3 is 600. A price left over from the failed run would have been multiplied twice
    // and raised the sum.
    QCOMPARE(f.value("SELECT sum(MainPrice) FROM tblPictures").toDouble(), 600.0);
}

// These tests create windows, so they need the full application object that QTEST_MAIN sets up.
QTEST_MAIN(TestPricing)
#include "tst_pricing.moc"
