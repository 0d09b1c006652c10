// Customer offers: the item grid, the save, the offer manager's commands and
// the offer pages' folder and line rules.
#include "SearchFixture.h"
#include "../printing/EnginePages.h"
#include "../support/NumberLocales.h"
#include "../support/TextFit.h"

#include "captions/Captions.h"
#include "core/SharedState.h"
#include "documents/FrmCustOffer.h"
#include "documents/FrmOfferSheet.h"
#include "documents/OfferPages.h"
#include "documents/OfferSheet.h"
#include "core/ExternalWindows.h"
#include "mainwindow/MDIFormCat.h"
#include "platform/Shell.h"
#include "platform/XArray.h"
#include "search/SearchHooks.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QStyle>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Three products (p1 weight 2, unit volume 0.12; p2 with a PNG picture stored as
// FileType 1; p3 without unit), a customer, a unit, the Label and Person rows.
void Catalogue(SearchFixture& f)
{
    f.addCategory(QStringLiteral("c1"), QStringLiteral("Cups"));
    // p1 is the product whose derived figures the tests trace: three pieces give amount 3 x 2.5 =
    // 7.5, volume 3 x 0.12 = 0.36 and weight 3 x 2 = 6. Changing a value here means changing those
    // expected numbers too.
    f.addProduct(QStringLiteral("p1"), QStringLiteral("c1"), 1,
                 {{QStringLiteral("CoName"), QStringLiteral("P1-Cup")}, {QStringLiteral("PriceInd"), 2.5},
                  {QStringLiteral("ItemWeight"), 2}, {QStringLiteral("CBM"), QStringLiteral("0.12")},
                  {QStringLiteral("ItemUnit"), 1}});
    // p2 gets no CBM here, which is why a volume typed on its line is kept instead of being worked
    // out from the quantity. Its .png name with FileType 1 is what the snapshot rule in
    // saveStoresLinesAndSnapshot turns into p2.jpg.
    f.addProduct(QStringLiteral("p2"), QStringLiteral("c1"), 2,
                 {{QStringLiteral("CoName"), QStringLiteral("P2-Jug")}, {QStringLiteral("PriceInd"), 10},
                  {QStringLiteral("FileType"), 1}, {QStringLiteral("PictFileName"), QStringLiteral("p2.png")},
                  {QStringLiteral("ItemUnit"), 1}});
    // Unit 99 matches no row that this helper adds to TblUnitOfMeasure, so a list or page that
    // dropped lines with an unknown unit would lose p3. It gets neither price nor CBM, so a test
    // can type both.
    f.addProduct(QStringLiteral("p3"), QStringLiteral("c1"), 3,
                 {{QStringLiteral("CoName"), QStringLiteral("P3-Pot")}, {QStringLiteral("ItemUnit"), 99}});
    DbConnection.execute(QStringLiteral("insert into TblUnitOfMeasure (Id, UnitofM) values (1, 'Kg')"));
    // Customer 7 is the default of StoredOffer and the id the tests hand to Pick.
    DbConnection.execute(QStringLiteral("insert into CustomerMast (CustomerId, CustomerName) values (7, 'Acme')"));
    DbConnection.execute(QStringLiteral("insert into Label (Note1) values ('standing note')"));
    DbConnection.execute(QStringLiteral("insert into Person (compname) values ('Maker')"));
    // VolumeUnit is a global and not a row, so it is set here and does not carry over from
    // whatever ran before.
    VolumeUnit = 0;
}

// Makes the selection basket hold exactly the given products, one Enquiry row each; an empty list
// leaves it empty. The order of the ids is not the order in which the grid loads them.
void Basket(const QStringList& ids)
{
    // Without the delete a second call in one test would add to the first basket:
    // saveStoresLinesAndSnapshot goes from three products to p2 alone and then expects p2 in row
    // 0.
    DbConnection.execute(QStringLiteral("delete from Enquiry"));
    for (const QString& id : ids)
        DbConnection.execute(QStringLiteral("insert into Enquiry (PictId) values (?)"), {id});
}

// An offer with lines (product, qty, rate).
void StoredOffer(const QString& id, const QList<std::tuple<QString, double, double>>& lines, int customer = 7)
{
    // The header goes in by plain SQL, past the sheet's own checks, so ids such as ".." can be
    // stored. All offers made here share one date; a test that depends on the order by date must
    // change it, as offerManagerCommands does.
    DbConnection.execute(QStringLiteral("insert into OfferDetail (OfferId, CustomerId, OfferDate) values (?, ?, '2024-03-05')"),
                         {id, customer});
    // Amount is worked out here, 3 x 2.5 = 7.5, and CBM is copied from the product as it stands
    // now. Volume, ProductWeight and CoName are not given, so a test that looks at them has to
    // fill them itself or go through a save.
    for (const auto& [pid, qty, rate] : lines)
        DbConnection.execute(QStringLiteral("insert into OfferItem (OfferId, PictId, Quantity, Rate, Amount, CBM) "
                                            "values (?, ?, ?, ?, ?, (select CBM from tblPictures where IDPict = ?))"),
                             {id, pid, qty, rate, qty * rate, pid});
}

// Flattens a result into one string: cells joined by "|", rows by ";", so two offers read "Q1;Q5"
// and no rows give an empty string. Null is written as NULL to keep it apart from an empty text.
// Rows stay in the order the query returns them, so queries with several rows need their own order
// by.
QString Dump(const QString& sql, const zk::Params& p = {})
{
    QStringList out;
    for (const QVariantList& r : DbConnection.query(sql, p).rows()) {
        QStringList cells;
        for (const QVariant& v : r)
            cells << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

// Chooses by the customer id stored as item data, not by the shown name. An id that is not in the
// list gives index -1, which clears the choice. In the offer manager the tests call
// CmbCustomer_Click afterwards to load the offers.
void Pick(QComboBox* combo, int customerId)
{
    combo->setCurrentIndex(combo->findData(customerId));
}

}  // namespace

// Qt Test runs the private slots in the order declared and calls a slot once for each row of its
// _data namesake. The tests that touch the database build their own SearchFixture and Catalogue;
// hooks and globals such as AdminMode lie outside these, so a test that changes them puts them
// back at its end.
class TestOffers : public QObject {
    Q_OBJECT
private slots:
    // Runs before each test function and each data row. The C locale makes expected texts such as
    // "1,007.50" independent of the desktop, and it also undoes the German default when
    // saveStoresLinesAndSnapshot stops early on a failed check.
    void init() { QLocale::setDefault(QLocale::c()); }
    void gridLoadModes();
    void largestAmountShowsWhole_data();
    void largestAmountShowsWhole();
    void cellChecks_data();
    void cellChecks();
    void cellChecksNameTwoReadings_data();
    void cellChecksNameTwoReadings();
    void numberCellsRoundTrip_data();
    void numberCellsRoundTrip();
    void rowComputationIncludeAndDelete();
    void saveStoresLinesAndSnapshot();
    void failedSaveKeepsDialogAndDatabase();
    void headerChecks();
    void offerManagerCommands();
    void memoKeepsItsLineEnds_data();
    void memoKeepsItsLineEnds();
    void itemCodesShowWhole();
    void guestModeRefusesOfferWriting();
    void pagesKeepEveryLineAndStayInFolder();
    void secondStyleLoadingRowShowsPlaceOfDelivery();
    void headingLinksOnlyAddressesWithAHost_data();
    void headingLinksOnlyAddressesWithAHost();
    void eOfferProposal();
    void detailPaneHoldsNoPage_data();
    void detailPaneHoldsNoPage();
};

// Takes one store through the three load modes in turn. A load has to replace the rows and not
// append to them: the counts go from 3 to 1 and back to 3.
void TestOffers::gridLoadModes()
{
    SearchFixture f;
    Catalogue(f);
    // The ids are given out of order on purpose: p1 has to come first by its display order, not by
    // its place in the basket.
    Basket({QStringLiteral("p3"), QStringLiteral("p1"), QStringLiteral("p2")});
    zk::XArray store;
    LoadOfferItems(store, OfferGridMode::NewFromBasket, QString(), 0);
    QCOMPARE(store.rowCount(), 3);
    QCOMPARE(store.Value(0, OfferCol::PictId).toString(), QStringLiteral("p1"));   // display order
    QCOMPARE(store.Value(0, OfferCol::Price).toDouble(), 2.5);
    QCOMPARE(store.Value(0, OfferCol::UnitVolume).toString(), QStringLiteral("0.12"));
    // A new line starts with quantity 0 but included. That is why the totals just below are zero
    // although p1 and p2 carry prices.
    QCOMPARE(store.Value(2, OfferCol::Quantity).toInt(), 0);
    QCOMPARE(store.Value(2, OfferCol::Include).toInt(), 1);
    const OfferTotals empty = CalculateOfferTotals(store);
    QCOMPARE(FormatTotalAmount(empty.amount), QStringLiteral("0.00"));
    QCOMPARE(FormatTotalVolume(empty.volume), QStringLiteral("0.0000"));

    // The basket still holds all three products here, so the single row of the Existing mode shows
    // that this mode leaves the basket out.
    StoredOffer(QStringLiteral("Q1"), {{QStringLiteral("p1"), 3, 2.5}});
    LoadOfferItems(store, OfferGridMode::Existing, QStringLiteral("Q1"), 0);
    QCOMPARE(store.rowCount(), 1);
    QCOMPARE(store.Value(0, OfferCol::Amount).toString(), QStringLiteral("7.5"));
    // The offer brings p1 and the basket p1, p2 and p3, and the merge must give p1 one row. The
    // ids are sorted before comparing because the order of the merged rows is not part of this
    // check.
    LoadOfferItems(store, OfferGridMode::ExistingWithBasket, QStringLiteral("Q1"), 0);
    QStringList ids;
    for (int r = 0; r < store.rowCount(); ++r)
        ids << store.Value(r, OfferCol::PictId).toString();
    ids.sort();
    QCOMPARE(ids, (QStringList{QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")}));   // p1 once
}

void TestOffers::cellChecks_data()
{
    // An empty refusal means the cell is accepted. Only the price is compulsory among the blanks
    // tried: a blank price has its own sentence, while a blank quantity passes.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString price = QStringLiteral("Price need to be filled in positive numbers without comma or any special characters");
    const QString qty = QStringLiteral("Quantity need to be filled in positive numbers without comma or any special characters");
    QTest::newRow("blank price") << int(OfferCol::Price) << QStringLiteral(" ")
                                 << QStringLiteral("fill the offer price, this is compulsory input details");
    QTest::newRow("negative price") << int(OfferCol::Price) << QStringLiteral("-5") << price;
    QTest::newRow("decimal price") << int(OfferCol::Price) << QStringLiteral("2.5") << QString();
    // In the C locale the comma groups thousands. "2,5" and "1,50" have too few digits after it to
    // be a group and are refused, while "1,500" reads as 1500 and passes.
    QTest::newRow("comma decimal") << int(OfferCol::Price) << QStringLiteral("2,5") << price;
    QTest::newRow("blank qty") << int(OfferCol::Quantity) << QString() << QString();
    QTest::newRow("zero qty") << int(OfferCol::Quantity) << QStringLiteral("0") << QString();
    QTest::newRow("text qty") << int(OfferCol::Quantity) << QStringLiteral("abc") << qty;
    QTest::newRow("grouped qty") << int(OfferCol::Quantity) << QStringLiteral("1,500") << QString();
    QTest::newRow("wrongly grouped qty") << int(OfferCol::Quantity) << QStringLiteral("1,50") << qty;
    QTest::newRow("negative moq") << int(OfferCol::MinOrder) << QStringLiteral("-1")
                                  << QStringLiteral("Min. Order Quantity need to be filled in positive numbers without "
                                                    "comma or any special characters");
    QTest::newRow("text volume") << int(OfferCol::Volume) << QStringLiteral("big")
                                 << QStringLiteral("Volume need to be filled in positive numbers without comma or any "
                                                   "special characters");
    // Comments is free text: the minus sign, the comma and the angle brackets that a number cell
    // would refuse pass here.
    QTest::newRow("free comment") << int(OfferCol::Comments) << QStringLiteral("-5, <b>") << QString();
}

void TestOffers::cellChecks()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // CheckOfferCell returns the sentence to show, or an empty string, and needs neither sheet nor
    // database. That is why there is no fixture in this test.
    QCOMPARE(CheckOfferCell(column, text), refusal);
}

// On a desktop where a lone comma before three digits reads two ways, the
// checked cells refuse it naming both readings; other refusals keep their
// own sentence.
void TestOffers::cellChecksNameTwoReadings_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString ch = QStringLiteral("\"1,234\" could be read as 1.234 or as 1234; please type the one you mean.");
    // All four number columns are tried, since the sentence about two readings has to take the
    // place of each column's own refusal.
    for (const int column : {int(OfferCol::Price), int(OfferCol::Quantity), int(OfferCol::MinOrder), int(OfferCol::Volume)})
        QTest::addRow("de_CH column %d", column) << "de_CH" << column << "1,234" << ch;
    // The readings are shown as plain numbers without trailing zeros: "2,500" is offered as 2.5 or
    // 2500, not as 2.500.
    QTest::newRow("it_CH price") << "it_CH" << int(OfferCol::Price) << "2,500"
                                 << "\"2,500\" could be read as 2.5 or as 2500; please type the one you mean.";
    // Four digits after the comma cannot be a thousands group, so only the reading 1.2345 is left
    // and the cell is accepted.
    QTest::newRow("de_CH four decimals") << "de_CH" << int(OfferCol::Price) << "1,2345" << "";
    QTest::newRow("de_CH letters") << "de_CH" << int(OfferCol::Quantity) << "1,23a"
                                   << "Quantity need to be filled in positive numbers without comma or any special "
                                      "characters";
    QTest::newRow("de_CH negative") << "de_CH" << int(OfferCol::Price) << "-5"
                                    << "Price need to be filled in positive numbers without comma or any special "
                                       "characters";
    // In German (Germany) the comma is the decimal sign, so "1,234" has the one reading 1.234 and
    // there is nothing to ask.
    QTest::newRow("de_DE comma") << "de_DE" << int(OfferCol::Price) << "1,234" << "";
}

void TestOffers::cellChecksNameTwoReadings()
{
    QFETCH(QString, locale);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const LocaleScope scope(locale);
    QCOMPARE(CheckOfferCell(column, text), refusal);
}

void TestOffers::numberCellsRoundTrip_data()
{
    // Crosses the four number columns with each entry of TypedNumbers. The "stored" text is the
    // column's name in OfferItem, which can differ from the grid's: Price is kept as Rate and
    // MinOrder as MOQty.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    const struct {
        int column;
        const char* stored;
    } cells[] = {
        {OfferCol::Price, "Rate"}, {OfferCol::Quantity, "Quantity"}, {OfferCol::MinOrder, "MOQty"},
        {OfferCol::Volume, "Volume"}};
    for (const auto& c : cells)
        for (const TypedNumber& n : TypedNumbers()) {
            // Zero still gets tested for MinOrder and Volume, because the test gives those lines a
            // quantity of 1 and they are stored.
            if ((c.column == OfferCol::Quantity || c.column == OfferCol::Price) && n.value == 0)
                continue;   // a line of quantity or price 0 is not stored
            QTest::addRow("%s %s %s", c.stored, qPrintable(n.locale), qPrintable(n.label))
                << c.column << QString::fromLatin1(c.stored) << n.locale << n.typed << n.value;
        }
}

// Typed into the grid's editor, saved, reopened, saved untouched, reopened:
// the stored number is the typed one and neither it nor the shown cell moves.
void TestOffers::numberCellsRoundTrip()
{
    QFETCH(int, column);
    QFETCH(QString, stored);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    // Declared before the fixture and the sheets, so it is destroyed after them and the row's
    // locale covers every load, edit and save.
    const LocaleScope scope(locale);
    SearchFixture f;
    Catalogue(f);
    Basket({QStringLiteral("p2")});   // no per-unit volume: a typed volume stays
    // Prompts are answered by the fixture with OK, so a message raised during the save cannot
    // leave the test waiting for a user.
    f.prompts().setDefaultAnswer(zk::MsgResult::OK);
    // Queries the database at each call, so the same lambda serves before and after the second
    // save. The column name goes in through arg because SQL parameters can stand for values only,
    // not for names.
    const auto storedValue = [&] {
        return DbConnection.scalar(QStringLiteral("select %1 from OfferItem where OfferId = 'Q1'").arg(stored)).toDouble();
    };
    {
        // The sheet lives in its own block and is gone before the offer is opened again, so what
        // the next sheet shows must come from the database and not from a leftover grid.
        FrmOfferSheet sheet;
        sheet.show();
        sheet.Form_Load();
        Pick(sheet.TDBCmbCustomer, 7);
        sheet.TxtOfferId->setText(QStringLiteral("Q1"));
        QTableView* grid = sheet.TdbOffer;
        // Types the way a user does: it makes the cell current, opens the view's editor, fills it
        // and moves to another cell so that the view commits the text. CommitCell would skip the
        // editor, which is part of what is tested here.
        const auto typeCell = [&](int c, const QString& text) {
            const QModelIndex index = grid->model()->index(0, c);
            grid->setCurrentIndex(index);
            grid->edit(index);
            // An item view makes its cell editors children of the viewport, so the open one is
            // found there.
            auto* editor = grid->viewport()->findChild<QLineEdit*>();
            QVERIFY(editor);
            editor->setText(text);
            grid->setCurrentIndex(grid->model()->index(0, OfferCol::Comments));   // leaves the cell
            // The view disposes of a closed editor by a deferred delete. Flushing it now keeps the
            // next call's findChild from returning the old editor instead of the new one.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        // A line with quantity 0 is not stored, so the other columns need a quantity first. With 1
        // the amount equals the price, which the total check further down relies on.
        if (column != OfferCol::Quantity)
            typeCell(OfferCol::Quantity, QStringLiteral("1"));
        typeCell(column, typed);
        // A refused cell would leave the old value in the store and the save would go on with it.
        // The flag is checked first, and the prompt's text then says why the cell was refused.
        QVERIFY2(!sheet.CellRejected, qPrintable(f.prompts().lastMessage()));
        sheet.CmdSave_Click();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
    }
    const double first = storedValue();
    QCOMPARE(first, value);
    // EditOff and OffId must be set before Form_Load, which uses them to load the stored offer
    // instead of starting a new one. Returns the tested cell of the first row as the grid words
    // it.
    const auto open = [&](FrmOfferSheet& sheet) {
        sheet.EditOff = true;
        sheet.OffId = QStringLiteral("Q1");
        sheet.Form_Load();
        return OfferCellText(sheet.OfferItemArray->Value(0, column), column);
    };
    QString shownFirst;
    {
        FrmOfferSheet sheet;
        shownFirst = open(sheet);
        if (column == OfferCol::Price)   // quantity 1: the total is the price
            QCOMPARE(sheet.TxtTotValue->text(), ShownNumber(value, 2, locale, true));
        // Nothing was typed in this sheet. If loading or saving took its number from the shown
        // text, a digit lost in the display would reach the database here, and the comparison with
        // the first stored value would catch it.
        sheet.CmdSave_Click();
        QCOMPARE(sheet.result(), int(QDialog::Accepted));
    }
    // Prices are expected in the grouped money form that the total box uses; the other columns are
    // expected ungrouped.
    QCOMPARE(shownFirst, column == OfferCol::Price ? ShownNumber(value, 2, locale, true) : ShownNumber(value, -1, locale));
    QCOMPARE(storedValue(), first);
    // The third sheet only opens the offer, to show that the untouched save has not changed the
    // cell's text either.
    FrmOfferSheet sheet;
    QCOMPARE(open(sheet), shownFirst);
}

void TestOffers::largestAmountShowsWhole_data()
{
    // The three locales group and separate decimals with different signs, so the same amount
    // differs in width from one to the next.
    QTest::addColumn<QString>("locale");
    for (const char* locale : {"de_DE", "en_US", "de_CH"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

// A line of twelve digits and cents: its amount shows whole in the grid's
// Amount column and the total in its box, measured in their own fonts.
void TestOffers::largestAmountShowsWhole()
{
    QFETCH(QString, locale);
    const LocaleScope scope(locale);
    SearchFixture f;
    Catalogue(f);
    Basket({QStringLiteral("p1")});
    FrmOfferSheet sheet;
    sheet.Form_Load();
    sheet.show();
    // CommitCell reads the text as typed under the row's locale, so the price is worded in that
    // locale and without grouping. Times quantity 1 it becomes the amount and the total unchanged.
    QVERIFY(sheet.CommitCell(0, OfferCol::Price, ShownNumber(123456789012.34, 2, locale)));
    QVERIFY(sheet.CommitCell(0, OfferCol::Quantity, QStringLiteral("1")));
    const QString grouped = ShownNumber(123456789012.34, 2, locale, true);
    QTableView* grid = sheet.TdbOffer;
    const QString amount = OfferCellText(grid->model()->index(0, OfferCol::Amount).data(), OfferCol::Amount);   // as the cell shows it
    QCOMPARE(amount, grouped);
    // Qt's common style leaves the focus frame margin plus one pixel on both sides of an item's
    // text, hence twice this margin in the width needed.
    const int cellMargin = grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1;
    const int need = TextFitWidth(grid->font(), amount) + 2 * cellMargin;
    // A column's width includes the pixel of its grid line, which the text cannot use while the
    // grid is shown.
    const int room = grid->columnWidth(OfferCol::Amount) - (grid->showGrid() ? 1 : 0);
    QVERIFY2(need <= room, qPrintable(QStringLiteral("%1 pixels for %2").arg(need).arg(room)));
    QCOMPARE(sheet.TxtTotValue->text(), grouped);
    // A line edit has other margins than a cell, so the box is measured by its own helpers and not
    // by the arithmetic above.
    QVERIFY2(BoxShowsText(sheet.TxtTotValue, grouped), qPrintable(QStringLiteral("%1 pixels for %2")
                                                                      .arg(TextFitWidth(sheet.TxtTotValue->font(), grouped))
                                                                      .arg(BoxTextRoom(sheet.TxtTotValue))));
}

void TestOffers::rowComputationIncludeAndDelete()
{
    // The steps build on each other. Row 0 is p1 and row 1 is p3, and the expected totals follow
    // the state that the earlier commits left behind.
    SearchFixture f;
    Catalogue(f);
    Basket({QStringLiteral("p1"), QStringLiteral("p3")});
    FrmOfferSheet sheet;
    sheet.Form_Load();
    // On a new sheet the box called TxtCountryOrigin holds the currency symbol.
    QCOMPARE(sheet.TxtCountryOrigin->text(), CurrencySymbol);
    // The note boxes follow the Label columns: box 0 is filled from Note1, and box 1 belongs to
    // Note2, as the save test shows.
    QCOMPARE(sheet.TxtNote(0)->text(), QStringLiteral("standing note"));
    QVERIFY(sheet.OfferDate().isValid());
    // 3 x 2.5; per-unit volume 0.12 -> 0.36; weight 3 x 2.
    QVERIFY(sheet.CommitCell(0, OfferCol::Quantity, QStringLiteral("3")));
    // A reference to the sheet's own store and not a copy, so it shows the effect of each later
    // commit, toggle and delete.
    zk::XArray& s = *sheet.OfferItemArray;
    QCOMPARE(s.Value(0, OfferCol::Amount).toDouble(), 7.5);
    // 0.12 has no exact binary form, so the product is compared within a small tolerance.
    QVERIFY(qAbs(s.Value(0, OfferCol::Volume).toDouble() - 0.36) < 1e-9);
    QCOMPARE(s.Value(0, OfferCol::Weight).toDouble(), 6.0);
    // Without a per-unit volume a typed volume stays.
    QVERIFY(sheet.CommitCell(1, OfferCol::Volume, QStringLiteral("1.5")));
    QVERIFY(sheet.CommitCell(1, OfferCol::Price, QStringLiteral("1000")));
    // Price and quantity are committed after the volume, and each commit computes the row again.
    // The typed 1.5 must survive that, where p1's volume is replaced by quantity times unit
    // volume.
    QVERIFY(sheet.CommitCell(1, OfferCol::Quantity, QStringLiteral("1")));
    QCOMPARE(s.Value(1, OfferCol::Volume).toDouble(), 1.5);
    // Both rows add up: 7.5 + 1000 = 1007.5 for the amount and 0.36 + 1.5 = 1.86 for the volume,
    // shown with two and with four decimals.
    QCOMPARE(sheet.TxtTotValue->text(), QStringLiteral("1,007.50"));
    QCOMPARE(sheet.TxtTotCBM->text(), QStringLiteral("1.8600"));
    // A refused cell leaves the store and sets the flag.
    f.prompts().setDefaultAnswer(zk::MsgResult::OK);
    QVERIFY(!sheet.CommitCell(0, OfferCol::Quantity, QStringLiteral("1,50")));
    QVERIFY(sheet.CellRejected);
    // The quantity is still the 3 committed before, not 1, 50 or 150 from the refused text.
    QCOMPARE(s.Value(0, OfferCol::Quantity).toDouble(), 3.0);
    // Include toggle: the row leaves the totals, and comes back.
    sheet.TdbOffer_DblClick(1, OfferCol::Include);
    QCOMPARE(sheet.TxtTotValue->text(), QStringLiteral("7.50"));
    sheet.TdbOffer_DblClick(1, OfferCol::Include);
    QCOMPARE(sheet.TxtTotValue->text(), QStringLiteral("1,007.50"));
    // Deleting a row recomputes the totals at once.
    sheet.TdbOffer->selectRow(1);
    sheet.DeleteSelectedRows();
    QCOMPARE(s.rowCount(), 1);
    QCOMPARE(sheet.TxtTotValue->text(), QStringLiteral("7.50"));
    QCOMPARE(sheet.TxtTotCBM->text(), QStringLiteral("0.3600"));
}

void TestOffers::saveStoresLinesAndSnapshot()
{
    // The first half saves through the sheet, with a different fate for each basket line: p1 is
    // stored, p2 is left out by its Include mark and p3 is dropped for its quantity of 0. The
    // second half calls SaveOffer directly to look at the snapshot of p2.
    SearchFixture f;
    Catalogue(f);
    DbConnection.execute(QStringLiteral("update tblPictures set DateInDB = NULL where IDPict = 'p2'"));
    StoredOffer(QStringLiteral("other"), {{QStringLiteral("p1"), 5, 1}});
    // Puts a wrong weight on the other offer's line. Saving the new offer must correct it to 5 x 2
    // = 10 although that offer is never opened.
    DbConnection.execute(QStringLiteral("update OfferItem set ProductWeight = 0"));
    Basket({QStringLiteral("p1"), QStringLiteral("p2"), QStringLiteral("p3")});
    // Typed and stored under a comma-decimal desktop: the numbers keep their value.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    FrmOfferSheet sheet;
    sheet.Form_Load();
    Pick(sheet.TDBCmbCustomer, 7);
    // The id, the port and the note all contain an apostrophe, which would break an SQL statement
    // built by joining texts. They must come back unchanged.
    sheet.TxtOfferId->setText(QStringLiteral("O'Brien 1"));
    sheet.TxtPoload->setText(QStringLiteral("Piraeus's quay"));
    sheet.TxtNote(1)->setText(QStringLiteral("it's firm"));
    QVERIFY(sheet.CommitCell(0, OfferCol::Quantity, QStringLiteral("3")));   // p1 3 x 2.5
    QVERIFY(sheet.CommitCell(1, OfferCol::Quantity, QStringLiteral("2")));   // p2 2 x 10, then left out
    sheet.TdbOffer_DblClick(1, OfferCol::Include);
    // p3 keeps quantity 0: not stored.
    f.prompts().setDefaultAnswer(zk::MsgResult::OK);
    sheet.CmdSave_Click();
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    // The sheet leaves the saved number in OffId, where the code that opened it can read it.
    QCOMPARE(sheet.OffId, QStringLiteral("O'Brien 1"));
    // The date is only checked for being present, so the test does not depend on which day the
    // sheet filled in.
    QCOMPARE(Dump(QStringLiteral("select OfferId, CustomerId, OfferDate is not null, PoLoad, Note2, VolumeIn from OfferDetail "
                                 "where OfferId = 'O''Brien 1'")),
             QStringLiteral("O'Brien 1|7|1|Piraeus's quay|it's firm|0"));
    // The single row expected is p1: amount 3 x 2.5 = 7.5, volume 3 x 0.12 = 0.36, weight 3 x 2 =
    // 6. LTime was not typed and stays Null, while CoName and CBM are copied from the product into
    // the line.
    QCOMPARE(Dump(QStringLiteral("select PictId, Quantity, Rate, Amount, Volume, LTime, ProductWeight, CoName, CBM "
                                 "from OfferItem where OfferId = ?"),
                  {QStringLiteral("O'Brien 1")}),
             QStringLiteral("p1|3|2.5|7.5|0.36|NULL|6|P1-Cup|0.12"));
    // Saving an offer also writes its notes back to Label, where a new sheet takes its standing
    // notes from.
    QCOMPARE(Dump(QStringLiteral("select Note2 from Label")), QStringLiteral("it's firm"));
    // The weight recompute reaches every offer's lines.
    QCOMPARE(Dump(QStringLiteral("select ProductWeight from OfferItem where OfferId = 'other'")), QStringLiteral("10"));
    QLocale::setDefault(QLocale::c());

    // Snapshot rules: FileType not 0 stores the name as ".jpg", a Null DateInDB stays Null.
    OfferHeader h;
    h.customerId = 7;
    h.offerId = QStringLiteral("Q2");
    zk::XArray store;
    Basket({QStringLiteral("p2")});
    LoadOfferItems(store, OfferGridMode::NewFromBasket, QString(), 0);
    // Writing into the store directly skips what CommitCell does, so ComputeOfferRow has to be
    // called by hand. The quantity is 1 because a line with 0 would not be stored.
    store.SetValue(0, OfferCol::Quantity, 1);
    ComputeOfferRow(store, 0);
    QCOMPARE(SaveOffer(h, false, QString(), store), QStringLiteral("Q2"));
    QCOMPARE(Dump(QStringLiteral("select PictFileName, DateInDB, PriceInd from OfferItem where OfferId = 'Q2'")),
             QStringLiteral("p2.jpg|NULL|10"));
}

void TestOffers::failedSaveKeepsDialogAndDatabase()
{
    // Makes a save break halfway and compares the text of three tables from before and after. The
    // lines, the header and Label have to be undone together.
    SearchFixture f;
    Catalogue(f);
    StoredOffer(QStringLiteral("Q1"), {{QStringLiteral("p1"), 3, 2.5}, {QStringLiteral("p2"), 1, 10}});
    // All columns are taken, and the lines are sorted by ItemId, so lines that were deleted and
    // inserted again under other ids would show up as a difference.
    const QString before = Dump(QStringLiteral("select * from OfferItem order by ItemId")) +
                            Dump(QStringLiteral("select * from OfferDetail")) + Dump(QStringLiteral("select * from Label"));
    FrmOfferSheet sheet;
    sheet.EditOff = true;
    sheet.OffId = QStringLiteral("Q1");
    sheet.Form_Load();
    QCOMPARE(sheet.TxtOfferId->text(), QStringLiteral("Q1"));
    // The number of a stored offer cannot be edited. In headerChecks the box stays open, because
    // there the header is gone.
    QVERIFY(!sheet.TxtOfferId->isEnabled());
    // This text has two duties: it must still be in the box after the failed save, and it must not
    // have reached the database.
    sheet.TxtNote(0)->setText(QStringLiteral("typed"));
    // The second line's stored volume is no number: the save fails after the first line.
    sheet.OfferItemArray->SetValue(1, OfferCol::Volume, QStringLiteral("n/a"));
    f.prompts().setDefaultAnswer(zk::MsgResult::OK);
    sheet.CmdSave_Click();
    QVERIFY(sheet.result() != int(QDialog::Accepted));
    // The Save button has to be usable again, so that the user can correct the offer and try once
    // more in the same dialog.
    QVERIFY(sheet.CmdSave->isEnabled());
    QCOMPARE(sheet.TxtNote(0)->text(), QStringLiteral("typed"));
    QVERIFY(f.prompts().count() > 0);
    const QString after = Dump(QStringLiteral("select * from OfferItem order by ItemId")) +
                          Dump(QStringLiteral("select * from OfferDetail")) + Dump(QStringLiteral("select * from Label"));
    QCOMPARE(after, before);
}

void TestOffers::headerChecks()
{
    // Each attempt mends the previous mistake and leaves one other: first no customer, then a
    // number already taken, then no date. The last message therefore tells which check stopped the
    // save.
    SearchFixture f;
    Catalogue(f);
    StoredOffer(QStringLiteral("Q1"), {{QStringLiteral("p1"), 3, 2.5}});
    Basket({QStringLiteral("p1")});
    f.prompts().setDefaultAnswer(zk::MsgResult::OK);
    {
        FrmOfferSheet sheet;
        sheet.Form_Load();
        sheet.TxtOfferId->setText(QStringLiteral("Q9"));
        sheet.CmdSave_Click();
        QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Select customer name from dropdown list."));
        Pick(sheet.TDBCmbCustomer, 7);
        // Only the case differs from the stored "Q1", so the check for a unique number has to
        // ignore case.
        sheet.TxtOfferId->setText(QStringLiteral("q1"));
        sheet.CmdSave_Click();
        QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Fill unique quotation / offer ID"));
        sheet.TxtOfferId->setText(QStringLiteral("Q9"));
        // A default QDate is null and invalid, and stands for an empty date box.
        sheet.SetOfferDate(QDate());
        sheet.CmdSave_Click();
        QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Fill offer / quotation date"));
        QVERIFY(sheet.result() != int(QDialog::Accepted));
    }
    // An edited offer whose header vanished is saved as new, its number checked.
    FrmOfferSheet sheet;
    sheet.EditOff = true;
    sheet.OffId = QStringLiteral("gone");
    sheet.Form_Load();
    QVERIFY(sheet.TxtOfferId->isEnabled());
    // The customer has to be chosen by hand, as for a new offer, since there is no stored header
    // to take it from.
    Pick(sheet.TDBCmbCustomer, 7);
    sheet.TxtOfferId->setText(QStringLiteral("Q1"));
    sheet.CmdSave_Click();
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Fill unique quotation / offer ID"));
    sheet.TxtOfferId->setText(QStringLiteral("Q5"));
    sheet.CmdSave_Click();
    QCOMPARE(sheet.result(), int(QDialog::Accepted));
    // The save adds Q5 and leaves Q1 alone, and the vanished id "gone" does not come back.
    QCOMPARE(Dump(QStringLiteral("select OfferId from OfferDetail order by OfferId")), QStringLiteral("Q1;Q5"));
}

void TestOffers::offerManagerCommands()
{
    // One window goes through the manager's commands in sequence, each starting from the offer,
    // basket and current product that the previous one left. Inserting a step in the middle
    // changes the counts expected after it.
    SearchFixture f;
    Catalogue(f);
    // Belongs to customer 8, so it must not be among the two offers listed for customer 7.
    StoredOffer(QStringLiteral("NA"), {{QStringLiteral("p2"), 1, 10}}, 8);
    StoredOffer(QStringLiteral("Q'1"), {{QStringLiteral("p1"), 3, 2.5}, {QStringLiteral("p3"), 1, 1}});
    // The earlier date puts this offer before Q2, so it is the one selected when the customer is
    // chosen.
    DbConnection.execute(QStringLiteral("update OfferDetail set OfferDate = '2024-01-01' where OfferId = 'Q''1'"));
    StoredOffer(QStringLiteral("Q2"), {{QStringLiteral("p2"), 1, 10}});
    DbConnection.execute(QStringLiteral("insert into Project (IdProject, Typeid) values ('offerdc1', 'Q2')"));
    QStringList opened;
    // Returning true reports success without opening anything, so printing does not start a
    // browser on the test machine.
    zk::SetShellHook([](const QString&, const QString&) { return true; });
    // The opener belongs to the class and not to one window, so it would outlive this test. It is
    // cleared at the end together with the template chooser and the shell hook.
    FrmCustOffer::SetOfferSheetOpener([](const FrmCustOffer::OfferSheetRequest& r) {
        // The stand-in sheet edits the offer: one more line.
        if (r.editOff)
            DbConnection.execute(QStringLiteral("insert into OfferItem (OfferId, PictId, Quantity, Rate, Amount) "
                                                "values (?, 'p2', 2, 10, 20)"),
                                 {r.offerId});
    });
    FrmCustOffer w;
    QCOMPARE(w.LstView->topLevelItemCount(), 0);
    Pick(w.CmbCustomer, 7);
    w.CmbCustomer_Click();
    QCOMPARE(w.XrrOffer->rowCount(), 2);
    QCOMPARE(w.CurrentOfferId(), QStringLiteral("Q'1"));   // by date
    QCOMPARE(w.RecCount, 2);                               // its items show at once
    QCOMPARE(w.LstView->topLevelItemCount(), 2);           // the unit-less line too
    QCOMPARE(w.LstView->topLevelItem(0)->text(3), QStringLiteral("2.50"));
    // Showing the items also sets the global CurrentProductId to the first one. The memo pop-up
    // below takes its product from there.
    QCOMPARE(CurrentProductId, QStringLiteral("p1"));
    // A memo pop-up writes its changed text back into the product.
    w.ShowMemoFields(0, QStringLiteral("Remember"));
    w.PopUpNote(0)->setPlainText(QStringLiteral("call back"));
    // Hiding the pop-up is what saves it; there is no separate save call.
    w.PopUpNote(0)->hide();
    QCOMPARE(Dump(QStringLiteral("select Remember from tblPictures where IDPict = 'p1'")), QStringLiteral("call back"));
    // Edit without a basket asks nothing and shows the edited items.
    Basket({});
    f.prompts().clear();
    w.Edit_Offer();
    QCOMPARE(f.prompts().count(), 0);
    QCOMPARE(w.CurrentOfferId(), QStringLiteral("Q'1"));
    QCOMPARE(w.LstView->topLevelItemCount(), 3);
    // New with an empty basket is refused.
    w.New_Offer();
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("There are no products in selection basket to create new Offer."));
    // Add all: the offer's products not yet in the basket.
    w.AddMailAll();
    QCOMPARE(Dump(QStringLiteral("select PictId from Enquiry order by PictId")), QStringLiteral("p1;p2;p3"));
    // Print both styles and the picture page of the offer with the apostrophe.
    FrmCustOffer::SetTemplateChooser([] { return 1; });
    w.Print_Offer();
    QVERIFY(QFile::exists(OfferPagePath(QStringLiteral("Q'1"))));
    // The folder name is the offer id in lower case without the apostrophe, so Q'1 becomes q1. The
    // product's picture is copied beside the page.
    QVERIFY(QFile::exists(QDir(WorkFolderPath).filePath(QStringLiteral("q1/images/p1.jpg"))));
    FrmCustOffer::SetTemplateChooser([] { return -1; });
    // The page from the first print has to go, or its presence would hide whether the cancelled
    // print wrote one.
    QFile::remove(OfferPagePath(QStringLiteral("Q'1")));
    w.Print_Offer();
    QVERIFY(!QFile::exists(OfferPagePath(QStringLiteral("Q'1"))));
    // Return on the question deletes nothing: No is its default.
    w.Delete_Offer();
    QCOMPARE(f.prompts().records().last().defaultButton, zk::MsgResult::No);
    QCOMPARE(Dump(QStringLiteral("select count(*) from OfferDetail where OfferId = 'Q''1'")), QStringLiteral("1"));
    // Delete takes the header and lines; the presentation stays.
    f.prompts().answer(zk::MsgResult::Yes);
    w.Delete_Offer();
    QCOMPARE(Dump(QStringLiteral("select count(*) from OfferItem where OfferId = 'Q''1'")), QStringLiteral("0"));
    QCOMPARE(Dump(QStringLiteral("select OfferId from OfferDetail where CustomerId = 7")), QStringLiteral("Q2"));
    QCOMPARE(Dump(QStringLiteral("select count(*) from Project")), QStringLiteral("1"));
    // After the delete the manager moves on to the customer's remaining offer and lists its single
    // item.
    QCOMPARE(w.CurrentOfferId(), QStringLiteral("Q2"));
    QCOMPARE(w.LstView->topLevelItemCount(), 1);
    FrmCustOffer::SetOfferSheetOpener({});
    FrmCustOffer::SetTemplateChooser({});
    zk::SetShellHook(nullptr);
}

void TestOffers::memoKeepsItsLineEnds_data()
{
    // The stored memo, the text typed at its end, and the memo once the pop-up closes.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("saved");
    // The text edit keeps lines in a form of its own, so reading the memo back gives other line
    // ends than the stored ones. A memo that was only looked at must not be changed by that.
    QTest::newRow("CR LF, untouched") << QString("call\r\nback\r\n") << QString() << QString("call\r\nback\r\n");
    QTest::newRow("CR LF, a word added") << QString("call\r\nback") << QString(" soon") << QString("call\r\nback soon");
    // Once edited, the memo is written with CR LF throughout, so the lone CR is turned into a full
    // line end.
    QTest::newRow("lone CR, a word added") << QString("call\rback") << QString(" soon") << QString("call\r\nback soon");
}

void TestOffers::memoKeepsItsLineEnds()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, saved);
    SearchFixture f;
    Catalogue(f);
    DbConnection.execute(QStringLiteral("update tblPictures set Remember = ? where IDPict = 'p1'"), {stored});
    FrmCustOffer w;
    // Setting the global by hand replaces choosing a customer and an offer; the pop-up needs only
    // the current product.
    CurrentProductId = QStringLiteral("p1");
    w.ShowMemoFields(0, QStringLiteral("Remember"));
    QTextEdit* memo = w.PopUpNote(0);
    QVERIFY(memo->isVisible());
    // Ctrl+End puts the cursor behind the last character, so the typed word is appended. For the
    // untouched row the cursor moves but no text is entered.
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(memo, typed);
    memo->hide();
    QCOMPARE(Dump(QStringLiteral("select Remember from tblPictures where IDPict = 'p1'")), saved);
}

void TestOffers::itemCodesShowWhole()
{
    // The first column holds each item's picture (fitted into 105 x 105) and
    // its code: the code and the column's caption show whole, measured the
    // way the list draws them.
    SearchFixture f;
    Catalogue(f);
    DbConnection.execute(QStringLiteral("update tblPictures set ItemCode = 'RING-2041-GOLD-XL' where IDPict = 'p1'"));
    DbConnection.execute(QStringLiteral("update tblPictures set ItemCode = 'NAT 1' where IDPict = 'p2'"));
    // The pictures have the full 105 x 105 size, so they take their largest share of the column
    // and leave the code the least room. They must be on disk before the list is filled.
    QImage thumb(105, 105, QImage::Format_RGB32);
    thumb.fill(Qt::darkCyan);
    for (const char* id : {"p1", "p2"})
        QVERIFY(thumb.save(QDir(QDir(DataFolderPath).filePath(DataNames::Thumbnails)).filePath(QLatin1String(id) + ".jpg"), "JPG"));
    StoredOffer(QStringLiteral("Q1"), {{QStringLiteral("p1"), 1, 2.5}, {QStringLiteral("p2"), 2, 10}});
    FrmCustOffer w;
    w.resize(1200, 700);
    w.show();
    // The list is measured once the window is really on screen, after its style and layout have
    // taken effect.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    Pick(w.CmbCustomer, 7);
    w.CmbCustomer_Click();
    w.LstOffer_Choose();
    QCOMPARE(w.LstView->topLevelItemCount(), 2);
    QCoreApplication::processEvents();
    QCOMPARE(w.LstView->topLevelItem(0)->text(0), QStringLiteral("RING-2041-GOLD-XL"));
    // QTreeView makes this method protected while QAbstractItemView has it public. The cast lets
    // the test call it, and as it is virtual the tree's own version still runs.
    const int need = static_cast<QAbstractItemView*>(w.LstView)->sizeHintForColumn(0);
    QVERIFY2(need <= w.LstView->columnWidth(0), qPrintable(QStringLiteral("%1 > %2").arg(need).arg(w.LstView->columnWidth(0))));
    // The column hint covers the items only, so the caption is checked separately through the
    // header.
    QVERIFY(w.LstView->header()->sectionSizeHint(0) <= w.LstView->columnWidth(0));
}

void TestOffers::guestModeRefusesOfferWriting()
{
    SearchFixture f;
    Catalogue(f);
    StoredOffer(QStringLiteral("Q1"), {{QStringLiteral("p1"), 3, 2.5}});
    Basket({QStringLiteral("p1")});
    AdminMode = false;
    int sheets = 0;
    // Both ways to a new sheet, the manager's opener and the External entry behind
    // NewOfferFromBasket, count into the same variable. A sheet opened by either one would break
    // the check for 0.
    FrmCustOffer::SetOfferSheetOpener([&sheets](const FrmCustOffer::OfferSheetRequest&) { ++sheets; });
    const auto oldEntry = External().FrmOfferSheet_New;
    External().FrmOfferSheet_New = [&sheets] { ++sheets; };
    FrmCustOffer w;
    Pick(w.CmbCustomer, 7);
    w.CmbCustomer_Click();
    w.LstOffer_Choose();
    QVERIFY(!w.SSCmdToolB(0)->isEnabled());
    QVERIFY(!w.SSCmdToolB(2)->isEnabled());
    QVERIFY(w.SSCmdToolB(5)->isEnabled());
    // The commands are called directly, past the disabled buttons, because they have to refuse
    // guest mode themselves.
    w.New_Offer();
    w.Edit_Offer();
    // With Yes as the standing answer a delete that got as far as its question would go through,
    // so the header that is still there shows that Delete_Offer stopped before it.
    f.prompts().setDefaultAnswer(zk::MsgResult::Yes);
    w.Delete_Offer();
    NewOfferFromBasket();
    QCOMPARE(sheets, 0);
    QCOMPARE(Dump(QStringLiteral("select count(*) from OfferDetail")), QStringLiteral("1"));
    AdminMode = true;
    // The same call with the same basket opens a sheet once AdminMode is on, so the 0 above was
    // due to guest mode and not to an empty basket.
    NewOfferFromBasket();
    QCOMPARE(sheets, 1);
    External().FrmOfferSheet_New = oldEntry;
    FrmCustOffer::SetOfferSheetOpener({});
}

void TestOffers::pagesKeepEveryLineAndStayInFolder()
{
    SearchFixture f;
    Catalogue(f);
    // Used unchanged as a folder name, ".." would put the page in the parent of the work folder.
    StoredOffer(QStringLiteral(".."), {{QStringLiteral("p1"), 3, 2.5}, {QStringLiteral("p3"), 1, 4}});
    DbConnection.execute(QStringLiteral("update OfferItem set Amount = NULL where PictId = 'p3'"));
    // Company row, standing notes and p3's picture are all removed: the page has to be written
    // without them, not given up.
    DbConnection.execute(QStringLiteral("delete from Person"));
    DbConnection.execute(QStringLiteral("delete from Label"));
    QFile::remove(f.picturePath(QStringLiteral("p3")));
    // No character of ".." is usable in a name, so a fixed name steps in. In the next case the
    // letters are lowered and the space and slash dropped, which gives ab1.
    QCOMPARE(OfferDocumentName(QStringLiteral("..")), QStringLiteral("offer"));
    QCOMPARE(OfferDocumentName(QStringLiteral("Ab /1")), QStringLiteral("ab1"));
    const QString page = OfferPagePath(QStringLiteral(".."));
    QVERIFY(page.startsWith(WorkFolderPath + QLatin1Char('/')));
    // Both styles write to the same path, so the file is read inside the loop before the next
    // style replaces it.
    for (int style : {0, 1}) {
        QVERIFY(WriteOfferPage(OfferCompanyName(QStringLiteral("Zomel! eKalto")), QStringLiteral(".."), style));
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        QCOMPARE(html.count(QStringLiteral("class='item'")), 2);   // the unit-less line with a Null amount stays
        QVERIFY(html.contains(QStringLiteral("7.50")));
    }
    // An unknown offer must fail before anything is created, so that no empty folder is left
    // behind.
    QVERIFY(!WriteOfferPage(QString(), QStringLiteral("missing"), 0));
    QVERIFY(!QFileInfo::exists(QDir(WorkFolderPath).filePath(QStringLiteral("missing"))));
}

void TestOffers::secondStyleLoadingRowShowsPlaceOfDelivery()
{
    SearchFixture f;
    Catalogue(f);
    StoredOffer(QStringLiteral("Q5"), {{QStringLiteral("p1"), 3, 2.5}});
    // Two different places make it plain which field the page printed. In the second style the row
    // captioned with the port of loading carries PoDelivery, and PoLoad appears nowhere.
    DbConnection.execute(QStringLiteral("update OfferDetail set PoLoad = 'Hamburg', PoDelivery = 'Pune'"));
    QVERIFY(WriteOfferPage(OfferCompanyName(QStringLiteral("Maker")), QStringLiteral("Q5"), 1));
    QFile file(OfferPagePath(QStringLiteral("Q5")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(file.readAll());
    // The row is matched with its exact markup, including the CR LF between the two cells, so that
    // the place is found next to this caption and not just somewhere on the page.
    const QString row = QStringLiteral("<td width='19%'><b><font size='2'>2. ") + CaptionPortOfLoading +
                        QStringLiteral(" :-</font></b></td>\r\n<td width='33%'>");
    QVERIFY(html.contains(row + QStringLiteral("Pune</td>")));
    QVERIFY(!html.contains(QStringLiteral("Hamburg")));
}

void TestOffers::headingLinksOnlyAddressesWithAHost_data()
{
    QTest::addColumn<QString>("web");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QStringList>("links");   // the heading's anchors, in order
    // The email link comes first and the web link second, and a web address without a scheme gets
    // one in front.
    QTest::newRow("both sound") << "www.example.com" << "sales@example.com"
                                << QStringList{"mailto:sales@example.com", "http://www.example.com"};
    QTest::newRow("not available") << "not available" << "not available" << QStringList{};
    QTest::newRow("n/a") << "n/a" << "n/a" << QStringList{};
    QTest::newRow("blank") << "  " << "" << QStringList{};
    // A bare scheme with nothing behind it names no host, so the web field gives no link while the
    // email still gives its own.
    QTest::newRow("mailto alone") << "mailto:" << "sales@example.com" << QStringList{"mailto:sales@example.com"};
    // Neither half gives a link: the web text has a scheme that names no host, and the email's
    // host has no dot in it.
    QTest::newRow("script") << "javascript:alert(1)" << "x@y" << QStringList{};
    QTest::newRow("control character") << QStringLiteral("ht\x04tp://example.com") << "" << QStringList{};
}

void TestOffers::headingLinksOnlyAddressesWithAHost()
{
    QFETCH(QString, web);
    QFETCH(QString, email);
    QFETCH(QStringList, links);
    SearchFixture f;
    Catalogue(f);
    StoredOffer(QStringLiteral("Q9"), {{QStringLiteral("p1"), 1, 2.5}});
    DbConnection.execute(QStringLiteral("update Person set web = ?, Email = ?"), {web, email});
    for (int style : {0, 1}) {
        QVERIFY(WriteOfferPage(OfferCompanyName(QStringLiteral("Maker")), QStringLiteral("Q9"), style));
        QFile file(OfferPagePath(QStringLiteral("Q9")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(file.readAll());
        static const QRegularExpression anchor(QStringLiteral("<a\\b[^>]*>"), QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression href(QStringLiteral("href='([^']*)'"));
        // An anchor without a single-quoted href is collected as an empty string and so breaks the
        // comparison, instead of being passed over.
        QStringList found;
        for (auto it = anchor.globalMatch(html); it.hasNext();)
            found << href.match(it.next().captured(0)).captured(1);
        QCOMPARE(found, links);
        // What was typed is still on the page, as text.
        if (!web.trimmed().isEmpty() && !web.contains(QChar(4)))
            QVERIFY(html.contains(web.toHtmlEscaped().replace(QLatin1Char('\''), QLatin1String("&#39;"))));
        QVERIFY(!html.contains(QLatin1String("<a href=''")) && !html.contains(QLatin1String("></a>")));
    }
}

void TestOffers::eOfferProposal()
{
    SearchFixture f;
    Catalogue(f);
    StoredOffer(QStringLiteral("Q-17"), {{QStringLiteral("p1"), 3, 2.5}});
    QStringList calls;
    const auto oldEntry = External().frmStart;
    // The entry point is replaced by one that notes the three globals as they are at the moment of
    // the call, since that is how the proposal's data reaches it.
    External().frmStart = [&calls] {
        calls << QStringLiteral("%1|%2|%3").arg(CurrentProjectType).arg(NewProjectName, NewProjectSourceId);
    };
    FrmCustOffer w;
    w.Create_eOffer();   // no offer chosen: nothing
    Pick(w.CmbCustomer, 7);
    w.CmbCustomer_Click();
    AdminMode = false;
    w.Create_eOffer();   // guest mode: nothing
    AdminMode = true;
    w.Create_eOffer();
    // The offer stays chosen while the customer box is empty. The proposal must still start with
    // the right source offer, but without a customer name its project name is left empty.
    w.CmbCustomer->setCurrentIndex(-1);   // the customer master refilled the choice
    w.Create_eOffer();
    // Two entries for four calls show that the ones without an offer and in guest mode did
    // nothing. The name is made of customer and offer, Acme_Q-17.
    QCOMPARE(calls, (QStringList{QStringLiteral("2|Acme_Q-17|Q-17"), QStringLiteral("2||Q-17")}));
    External().frmStart = oldEntry;
}

void TestOffers::detailPaneHoldsNoPage_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : EngineTrialKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestOffers::detailPaneHoldsNoPage()
{
    // A product's page that costs its renderer dear never holds the window: it
    // shows, or a sentence shows in its place with the page kept, and the
    // next product's page shows.
    QFETCH(QString, kind);
    SearchFixture f;
    Catalogue(f);
    const QByteArray crafted = EngineTrialPage(kind);
    const QString path = QDir(WorkFolderPath).filePath(QStringLiteral("productdetailinfo.html"));
    // SearchServices returns the live set of hooks, so a copy of all of them is kept and written
    // back at the end. The page writer below holds a reference to a local and must not remain
    // installed after this test.
    const SearchHooks saved = SearchServices();
    // p1 gets the demanding page and any other id the sound one. The folder is created first
    // because the page may be the first file in it.
    SearchServices().WriteProductDetailPage = [&crafted, path](const QString& id) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(id == QLatin1String("p1") ? crafted : QByteArray("<html><body><p>sound page of p2</p></body></html>"));
    };
    SearchServices().ProductDetailPagePath = [path] { return path; };
    FrmCustOffer w;
    w.resize(900, 600);
    w.show();
    // The engine's start and the window's first showing are no page's doing.
    QVERIFY(StartEngine());
    QVERIFY(QTest::qWaitForWindowExposed(&w, 60'000));
    // Starts only now, so that the engine start and the first showing above do not count as time
    // the window was held.
    WindowGap gap;
    w.FunFillImfo(QStringLiteral("p1"));
    QVERIFY2(WaitShownOrRefused(*w.WebBrowser), "neither shown nor refused");
    // The page is kept byte for byte in both outcomes, shown or replaced by the sentence.
    QCOMPARE(w.WebBrowser->keptPage(), crafted);
    // The bound applies to the time without waits for a processor core; the message also gives the
    // figure including them, which helps tell a busy machine from a page that blocks.
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms with the waits for a core)").arg(gap.longestHeld()).arg(gap.longest())));
    // The next product's page shows. On a starved machine its load may pass
    // the view's time limit: that is the machine's doing, and it is asked again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        w.FunFillImfo(QStringLiteral("p2"));
        QVERIFY2(WaitShownOrRefused(*w.WebBrowser), "neither shown nor refused");
        // Only the sentence for a slow load leads to another attempt. A page that was shown, or
        // refused for another reason, ends the loop and is judged below.
        if (w.WebBrowser->sentence() != OutsidePage::SlowSentence())
            break;
    }
    QVERIFY2(w.WebBrowser->isShown(), qPrintable(w.WebBrowser->sentence()));
    // The text may become readable a little after the view reports the page as shown, so it is
    // polled for and not read once.
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(*w.WebBrowser).contains(QStringLiteral("sound page of p2")), 60'000);
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms with the waits for a core)").arg(gap.longestHeld()).arg(gap.longest())));
    SearchServices() = saved;
}

QTEST_MAIN(TestOffers)
#include "tst_offers.moc"
