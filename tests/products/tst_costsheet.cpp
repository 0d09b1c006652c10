// The cost sheet's arithmetic, the price box rules and the storage of cost lines and records.
#include "ProductFixture.h"
#include "PinnedLocale.h"

#include "catalogue/CostSheet.h"
#include "core/SharedState.h"
#include "platform/XArray.h"

#include <QtTest>

// Exercises the cost arithmetic, the price box rules and the storage routines directly, without
// opening a window. Most slots build a fresh CostSheet, feed it totals, charges and a margin, and
// read the derived cost, margin, selling price and record back. A slot ending in _data fills the
// table that its namesake runs through once per row. Only storage() opens a ProductFixture, and it
// chains its steps: lines are loaded and saved first, then the record, then two failures are
// provoked on the same data.
class TestCostSheet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void priceRules_data();
    void priceRules();
    void marginFollowsPercentOnlyWhenTyped();
    void percentText_data();
    void percentText();
    void switchingMargin();
    void negativeOverheadsAndLumpSum();
    void loadRecord();
    void lines();
    void quantity_data();
    void quantity();
    void storage();
};

// The texts below are written as a C desktop shows them.
void TestCostSheet::initTestCase()
{
    // QtTest calls initTestCase once before the first test slot, so the pinned locale is in force
    // for the whole run.
    PinCLocale();
}

// A row gives the boxes before the event, which box is typed into, the typed value and the boxes
// afterwards. In all rows the expected net is price minus discount, for instance 20 - 4 = 16.
void TestCostSheet::priceRules_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("discount");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expectedPrice");
    QTest::addColumn<double>("expectedDiscount");
    QTest::addColumn<double>("expectedNet");
    // The two directions treat equality differently. A typed price of 10 against a discount of 10
    // drops the discount to 0 and leaves net 10, while in the next row a typed discount of 10
    // against a price of 10 is kept and net becomes 0.
    QTest::newRow("price equal to discount") << 10.0 << 10.0 << "price" << 10.0 << 10.0 << 0.0 << 10.0;
    QTest::newRow("discount equal to price stays") << 10.0 << 0.0 << "discount" << 10.0 << 10.0 << 10.0 << 0.0;
    QTest::newRow("negative price turns positive") << 0.0 << 0.0 << "price" << -25.0 << 25.0 << 0.0 << 25.0;
    QTest::newRow("discount below price kept") << 0.0 << 4.0 << "price" << 20.0 << 20.0 << 4.0 << 16.0;
    // A discount above the price is reset to 0, not capped at the price: 12 against 10 leaves net
    // at the full 10.
    QTest::newRow("discount above price dropped") << 10.0 << 0.0 << "discount" << 12.0 << 10.0 << 0.0 << 10.0;
    QTest::newRow("negative discount turns positive") << 10.0 << 0.0 << "discount" << -3.0 << 10.0 << 3.0 << 7.0;
}

void TestCostSheet::priceRules()
{
    QFETCH(double, price);
    QFETCH(double, discount);
    QFETCH(QString, rule);
    QFETCH(double, value);
    // The fields are assigned directly, so the starting state is set without running either rule.
    PriceBoxes boxes;
    boxes.price = price;
    boxes.discount = discount;
    if (rule == "price")
        boxes.priceChanged(value);
    else
        boxes.discountChanged(value);
    QTEST(boxes.price, "expectedPrice");
    QTEST(boxes.discount, "expectedDiscount");
    QTEST(boxes.net, "expectedNet");
    // The flag is raised even when the rule ends on the values it began with, as in the row where
    // 12 is dropped and price 10 with discount 0 remain.
    QVERIFY(boxes.changed);
}

// The percentage is turned into an amount when its text is set. Later changes of the cost add that
// fixed amount and do not apply the percentage again.
void TestCostSheet::marginFollowsPercentOnlyWhenTyped()
{
    CostSheet sheet;
    sheet.setRawTotal(200);
    sheet.setPercentText("10");
    QCOMPARE(sheet.totalCost(), 200.0);
    QCOMPARE(*sheet.marginAmount(), 20.0);
    QCOMPARE(sheet.sellingPrice(), 220.0);
    QCOMPARE(sheet.prices().price, 220.0);
    // A raw material worth 50 more: the margin stays 20.
    sheet.setRawTotal(250);
    QCOMPARE(sheet.totalCost(), 250.0);
    QCOMPARE(*sheet.marginAmount(), 20.0);
    // 250 + 20 gives 270; applying 10 per cent to the new total would give 275.
    QCOMPARE(sheet.sellingPrice(), 270.0);
    // Thousands are kept whole.
    sheet.setLotTotal(1234.5);
    // The lot total is added to the raw total: 250 + 1234.5 = 1484.5. The record must carry this
    // number and not a value read back from the grouped display text.
    QCOMPARE(sheet.totalCost(), 1484.5);
    QCOMPARE(CostSheet::Shown(sheet.totalCost()), QString("1,484.50"));
    QCOMPARE(sheet.toRecord().totalCost, 1484.5);
}

// Each text is entered after "10" has already produced a margin of 20 on a cost of 200. Empty,
// zero and unreadable texts leave that 20 alone, and "25" replaces it with 50.
void TestCostSheet::percentText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("margin");
    QTest::newRow("cleared") << "" << 20.0;
    QTest::newRow("zero") << "0" << 20.0;
    QTest::newRow("not a number") << "12abc" << 20.0;
    QTest::newRow("quarter") << "25" << 50.0;
}

void TestCostSheet::percentText()
{
    QFETCH(QString, text);
    QFETCH(double, margin);
    CostSheet sheet;
    sheet.setRawTotal(200);
    sheet.setPercentText("10");
    sheet.setPercentText(text);
    QCOMPARE(*sheet.marginAmount(), margin);
    QCOMPARE(sheet.sellingPrice(), 200 + margin);
}

void TestCostSheet::switchingMargin()
{
    CostSheet sheet;
    sheet.setRawTotal(100);
    sheet.setPercentText("10");
    // Changing the kind of margin discards the old one: the per cent text is emptied and
    // marginAmount() holds no value, so the selling price falls back to the bare cost of 100 until
    // a lump sum arrives.
    sheet.chooseMargin(CostSheet::Margin::LumpSum);
    QVERIFY(sheet.percentText().isEmpty());
    QVERIFY(!sheet.marginAmount());
    QCOMPARE(sheet.sellingPrice(), 100.0);
    sheet.setLumpSum(30);
    QCOMPARE(sheet.sellingPrice(), 130.0);
    QCOMPARE(sheet.toRecord().marginOpt, 1);
    QCOMPARE(sheet.toRecord().profitMargin, 30.0);
    // Going back drops the lump sum of 30 as well. With no per cent typed since, the record reads
    // 0 for both the percentage and the profit.
    sheet.chooseMargin(CostSheet::Margin::Percentage);
    QCOMPARE(sheet.lumpSum(), 0.0);
    QCOMPARE(sheet.sellingPrice(), 100.0);
    const CostSheet::Record r = sheet.toRecord();
    QCOMPARE(r.marginOpt, 0);
    QCOMPARE(r.percent.toDouble(), 0.0);
    QCOMPARE(r.profitMargin, 0.0);
}

// Charges lose their sign but a lump sum keeps it: the charges add up to 5 + 7 = 12, and a lump
// sum of -20 then gives 12 - 20 = -8.
void TestCostSheet::negativeOverheadsAndLumpSum()
{
    CostSheet sheet;
    sheet.setMakingCharge(-5);
    sheet.setOtherCharge(-7);
    QCOMPARE(sheet.makingCharge(), 5.0);
    QCOMPARE(sheet.totalCost(), 12.0);
    sheet.chooseMargin(CostSheet::Margin::LumpSum);
    sheet.setLumpSum(-20);
    QCOMPARE(sheet.sellingPrice(), -8.0);
    QCOMPARE(sheet.prices().price, 8.0);   // a negative selling price goes in as its positive value
    // The discount equals the price of 8 at this point. The next lump sum gives 12 - 19 = -7,
    // which enters the boxes as 7; that no longer exceeds the discount of 8, so the discount is
    // dropped to 0.
    sheet.prices().discount = 8;
    sheet.setLumpSum(-19);
    QCOMPARE(sheet.prices().discount, 0.0);
}

void TestCostSheet::loadRecord()
{
    CostSheet percent;
    CostSheet::Record r;
    r.making = -3;
    r.rawTotal = 100;
    r.totalCost = 103;
    r.percent = 10.0;
    r.profitMargin = 12.0;   // the stored amount replaces the one the per cent gives
    r.sellingPrice = 115;
    percent.load(r);
    QCOMPARE(percent.makingCharge(), 3.0);
    QCOMPARE(percent.percentText(), QString("10"));
    QCOMPARE(*percent.marginAmount(), 12.0);
    // In percentage mode the loaded lump sum stays 0, although the record carries a profit of 12.
    QCOMPARE(percent.loadedLumpSum(), 0.0);

    CostSheet lump;
    r.marginOpt = 7;   // anything but 0 is a lump sum
    r.profitMargin = -4;
    lump.load(r);
    QCOMPARE(lump.margin(), CostSheet::Margin::LumpSum);
    // Unlike the making charge above, a lump sum keeps its minus sign on loading, and
    // loadedLumpSum() reports the same amount as it came from the record.
    QCOMPARE(lump.lumpSum(), -4.0);
    QCOMPARE(lump.loadedLumpSum(), -4.0);
}

void TestCostSheet::lines()
{
    zk::XArray holder;
    // The bounds are inclusive, so this makes rows 0 to 3 and columns 0 to 7, matching the four
    // lists of eight values below.
    holder.ReDim(0, 3, 0, 7);
    const QVariantList rows[] = {{1, 1, "Gold", 2, 10.0, 20.0, "E", 5},
                                 {0, 2, "Silver", 1, 5.0, 5.0, "E", 6},
                                 {QVariant(), QVariant(), "", 3, 4.0, 12.0, QVariant(), QVariant()},
                                 {"1", 4, "Stone", QVariant(), QVariant(), QVariant(), "E", 7}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 8; ++c)
            holder.SetValue(r, c, rows[r].value(c));
    // Row 0 supplies the 20. Row 1 is unmarked, row 2 has an empty mark and row 3 has no value to
    // add yet.
    QCOMPARE(CostLines::SumMarkedLineValues(holder, CostLines::Value), 20.0);
    CostLines::UpdateLineValue(holder, 3);
    QCOMPARE(holder.Value(3, CostLines::Quantity).toDouble(), 0.0);
    QCOMPARE(holder.Value(3, CostLines::Value).toDouble(), 0.0);
    CostLines::FlipMark(holder, 2);   // a fresh line becomes marked
    CostLines::FlipMark(holder, 0);   // a marked line is unmarked
    // After the flips, row 2 contributes its 12 and the 20 of row 0 is gone.
    QCOMPARE(CostLines::SumMarkedLineValues(holder, CostLines::Value), 12.0);
    QVERIFY(CostLines::IsMarked(holder.Value(2, CostLines::Mark)));
    QVERIFY(!CostLines::IsMarked(holder.Value(0, CostLines::Mark)));
}

// The whole text has to be a number of zero or more. A readable beginning is not enough, as the
// last row shows, and zero itself is accepted.
void TestCostSheet::quantity_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("blank") << QVariant("") << false;
    QTest::newRow("null") << QVariant() << false;
    QTest::newRow("letters") << QVariant("abc") << false;
    QTest::newRow("negative") << QVariant("-1") << false;
    QTest::newRow("zero") << QVariant("0") << true;
    QTest::newRow("decimal") << QVariant("2.5") << true;
    QTest::newRow("sql") << QVariant("1,0);DROP TABLE x") << false;
}

void TestCostSheet::quantity()
{
    QFETCH(QVariant, value);
    QFETCH(bool, valid);
    QCOMPARE(CostLines::IsValidQuantity(value), valid);
}

void TestCostSheet::storage()
{
    ProductFixture f;
    f.addProduct("dc1", {{"PriceInd", 1}});
    f.insert("LotMaster", {{"LotId", 3}, {"Description", "Polish"}, {"Rate", 2}});
    f.insert("ComponentValue", {{"PictId", "dc1"}, {"ComponentName", "Gold"}, {"ComponentQty", 2},
                                {"ComponentRate", 10}, {"ComponentValue", 20}, {"ComponentId", 5}});
    f.insert("LotValue", {{"PictId", "dc1"}, {"LotId", 3}, {"LotQty", 1}, {"LotRate", 2}, {"LotValue", 2}});
    f.insert("LotValue", {{"PictId", "dc1"}, {"LotId", 99}, {"LotQty", 1}, {"LotRate", 9}, {"LotValue", 9}});
    // The GoldInfo row has to exist beforehand for the check further down, which reads the columns
    // that saving the record fills.
    f.insert("GoldInfo", {{"PictId", "dc1"}});

    zk::XArray components, lots;
    CostLines::LoadComponentLines("dc1", components);
    QCOMPARE(CostLines::LoadLotLines("dc1", lots), 1);   // the line without a master is not loaded
    QCOMPARE(components.Value(0, CostLines::Name).toString(), QString("Gold"));
    // A line without a component is never stored; an unmarked one goes.
    components.AppendRow({1, QVariant(), "", 1, 1, 1, QVariant(), 0});
    CostLines::SaveComponentLines("dc1", components);
    CostLines::SaveLotLines("dc1", lots);
    QCOMPARE(f.count("ComponentValue", "ComponentName = 'Gold' AND ComponentValue = 20"), 1);
    QCOMPARE(f.count("ComponentValue"), 1);
    // Saving replaces the product's stored lines with those in the array. The line for lot 99 was
    // not loaded, so it disappears here and one row remains of two.
    QCOMPARE(f.count("LotValue"), 1);

    CostSheet sheet;
    sheet.setRawTotal(20);
    sheet.setLotTotal(2);
    sheet.setPercentText("50");
    // A product without a stored record yields an empty optional, which is different from a record
    // of zeros.
    QVERIFY(!CostRecord::Load("dc1"));
    CostRecord::Save("dc1", sheet.toRecord());
    const std::optional<CostSheet::Record> stored = CostRecord::Load("dc1");
    QVERIFY(stored);
    // 20 + 2 = 22 is the cost, 50 per cent of it is 11, and the two add up to the selling price of
    // 33.
    QCOMPARE(stored->totalCost, 22.0);
    QCOMPARE(stored->profitMargin, 11.0);
    QCOMPARE(stored->sellingPrice, 33.0);
    QCOMPARE(stored->percent.toDouble(), 50.0);
    // Saving the record also copies figures to other tables: the total cost and selling price go
    // to the product row, the selling price and a 2 equal to the lot total to GoldInfo. SQLite
    // writes a real number as "22.0" when it is joined to text.
    QCOMPARE(f.value("SELECT GValue || '/' || PriceInd FROM tblPictures").toString(), QString("22.0/33.0"));
    QCOMPARE(f.value("SELECT GoldW || '/' || TotValue FROM GoldInfo").toString(), QString("33.0/2.0"));
    CostRecord::Save("dc1", sheet.toRecord());
    // The second save updates the existing record, so a product keeps one CostInfo row.
    QCOMPARE(f.count("CostInfo"), 1);

    // A per cent that is not a number cannot be stored.
    sheet.setPercentText("1);DELETE FROM CostInfo;--");
    QVERIFY_THROWS_EXCEPTION(zk::AppError, sheet.toRecord());
    // A failing line save rolls that table back and leaves the transaction level as it was.
    DbConnection.execute("CREATE TEMP TRIGGER no_lots BEFORE INSERT ON LotValue BEGIN SELECT RAISE(ABORT, 'no'); END");
    // The call returns normally although the trigger aborts the insert. RAISE(ABORT) undoes just
    // the failing statement, so it takes the rollback of the whole save to bring back lines
    // removed earlier in it.
    CostLines::SaveLotLines("dc1", lots);
    QCOMPARE(f.count("LotValue"), 1);
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

QTEST_MAIN(TestCostSheet)
#include "tst_costsheet.moc"
