// The customer master: create, rename, refuse a duplicate name, delete, and
// the checks before any write.
#include "SettingsFixture.h"
#include "core/SharedState.h"

#include "mainwindow/MDIFormCat.h"
#include "settings/CustomerMaster.h"
#include "settings/frmCustomersMaster.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

namespace {

// Only for line edits; the comments box, the buttons and the list have other types and go through
// SettingsFixture::control directly.
QLineEdit* Box(QWidget* w, const QString& name) { return SettingsFixture::control<QLineEdit>(w, name); }

// The defaults pass every check, so a test can vary the name alone. All four boxes are overwritten
// on each call, which means an omitted email empties that box; address, phone, fax and comments
// keep what they held.
void Fill(frmCustomersMaster& w, const QString& name, const QString& city = QStringLiteral("Paris"),
          const QString& country = QStringLiteral("France"), const QString& email = QString())
{
    Box(&w, "TxtCustName")->setText(name);
    Box(&w, "TxtCity")->setText(city);
    Box(&w, "TxtCountry")->setText(country);
    Box(&w, "TxtEmail")->setText(email);
}

// Makes the customer of that name current, as a click in the list would.
void Pick(frmCustomersMaster& w, const QString& name)
{
    // The row counted in customerRows is used as the row of the list's model too, so both have to
    // be in the same order. Names are compared exactly, letter case included. QFAIL returns from
    // this helper only: the test is marked failed, but the caller carries on with its next line.
    auto* list = SettingsFixture::control<QTableView>(&w, "TDBLCustomer");
    for (int r = 0; r < w.customerRows().Count(1); ++r) {
        if (w.customerRows().Value(w.customerRows().TableRow(r), 0).toString() == name) {
            list->setCurrentIndex(list->model()->index(r, 0));
            return;
        }
    }
    QFAIL("no such customer");
}

// Stands in for the customer-offer window.
class OfferWindow : public QWidget {
    Q_OBJECT
public:
    // Counts the calls, so a test can tell one refill from none or several.
    int refills = 0;
    // Q_INVOKABLE lets the method be called by its name through the meta-object, without the
    // caller knowing this class.
    Q_INVOKABLE void FunFillcombo() { ++refills; }
};

}  // namespace

class TestCustomers : public QObject {
    Q_OBJECT
private slots:
    void createRenameDuplicateDelete();
    // QtTest pairs a _data slot with the slot of the same name and runs that one once per row; the
    // _data slot is not a test itself.
    void validationMessages_data();
    void validationMessages();
    void valuesAreStoredAsTyped();
    void storedCommentsSurviveASave_data();
    void storedCommentsSurviveASave();
    void controlCharactersLeaveTheName();
    void customerWithOffersIsNotDeleted();
    void emptyTableAndEditOnEmptyList();
    void closingRefillsTheOfferWindow();
};

void TestCustomers::createRenameDuplicateDelete()
{
    // Declared before the window, so it is destroyed after it. The row counts below are absolute
    // and rely on the table starting out empty.
    SettingsFixture f;
    frmCustomersMaster w;
    w.show();
    QCOMPARE(w.mode(), frmCustomersMaster::Mode::Browsing);
    QVERIFY(!Box(&w, "TxtCustName")->isEnabled());

    // Create two customers; after a save the first by name is current.
    for (const QString& name : {QStringLiteral("Zeta Traders"), QStringLiteral("Acme")}) {
        w.cmdAdd_Click();
        QCOMPARE(w.mode(), frmCustomersMaster::Mode::Adding);
        QVERIFY(Box(&w, "TxtCustName")->isEnabled());
        // Add stays disabled until the entry is saved or cancelled, so the second pass depends on
        // the first save having gone back to Browsing.
        QVERIFY(!SettingsFixture::control<QPushButton>(&w, "cmdAdd")->isEnabled());
        Fill(w, name);
        QVERIFY(w.cmdUpdate_Click());
    }
    QCOMPARE(f.count("CustomerMast"), 2);
    QCOMPARE(w.mode(), frmCustomersMaster::Mode::Browsing);
    QCOMPARE(Box(&w, "TxtCustName")->text(), QStringLiteral("Acme"));

    // A name taken in any letter case, with blanks around it, is refused.
    w.cmdAdd_Click();
    // Trimmed and compared without case, " ACME " equals the stored "Acme".
    Fill(w, QStringLiteral(" ACME "));
    QVERIFY(!w.cmdUpdate_Click());
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Fill unique customer name"));
    QCOMPARE(w.mode(), frmCustomersMaster::Mode::Adding);
    // A refused save leaves the text exactly as typed, blanks included, and the form still in
    // Adding, so the entry can be corrected.
    QCOMPARE(Box(&w, "TxtCustName")->text(), QStringLiteral(" ACME "));
    QCOMPARE(f.count("CustomerMast"), 2);
    // Cancel drops the entry and shows the current customer again.
    w.cmdCancel_Click();
    QCOMPARE(Box(&w, "TxtCustName")->text(), QStringLiteral("Acme"));

    // Rename: into another customer's name refused, into a new name stored.
    Pick(w, QStringLiteral("Zeta Traders"));
    QCOMPARE(Box(&w, "TxtCustName")->text(), QStringLiteral("Zeta Traders"));
    w.cmdEdit_Click();
    // "acme" belongs to the other record, so the check refuses it here although the same kind of
    // case change on the customer's own name passes below.
    Box(&w, "TxtCustName")->setText(QStringLiteral("acme"));
    QVERIFY(!w.cmdUpdate_Click());
    QCOMPARE(w.mode(), frmCustomersMaster::Mode::Editing);
    Box(&w, "TxtCustName")->setText(QStringLiteral("ZETA traders"));   // its own name in another case is fine
    QVERIFY(w.cmdUpdate_Click());
    QCOMPARE(f.count("CustomerMast", "CustomerName = 'ZETA traders'"), 1);
    QCOMPARE(f.count("CustomerMast"), 2);
    // The store refuses a duplicate on its own too.
    CustomerStore::Customer dup;
    // Goes round the form and its checks; the name differs from the stored "ZETA traders" in
    // letter case only.
    dup.name = QStringLiteral("Zeta TRADERS");
    QVERIFY_THROWS_EXCEPTION(zk::AppError, CustomerStore::InsertCustomer(dup));

    // Delete asks first: No keeps, Yes deletes.
    Pick(w, QStringLiteral("ZETA traders"));
    f.prompts().clear();
    // The answer has to be in place before the click, because cmdDelete_Click asks for it while it
    // runs.
    f.prompts().answer(zk::MsgResult::No);
    w.cmdDelete_Click();
    QCOMPARE(f.prompts().lastMessage(),
             QStringLiteral("Are you sure to delete selected customer? Click Yes to delete and click No to skip deletion, "));
    QCOMPARE(f.count("CustomerMast"), 2);
    QCOMPARE(Box(&w, "TxtCustName")->text(), QStringLiteral("Acme"));   // the list was read again
    // Even a No reads the list again and makes the first customer current, so the one to delete
    // must be picked anew; otherwise Yes would hit Acme.
    Pick(w, QStringLiteral("ZETA traders"));
    f.prompts().answer(zk::MsgResult::Yes);
    w.cmdDelete_Click();
    QCOMPARE(f.count("CustomerMast"), 1);
    // The rows held by the form must shrink along with the table.
    QCOMPARE(w.customerRows().Count(1), 1);
}

// Each failing row spoils one field and keeps the others good, so its message can come from that
// check alone. An empty message marks a row that must save; focus names the box the cursor should
// land in.
void TestCustomers::validationMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("city");
    QTest::addColumn<QString>("country");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::newRow("blank name") << "  " << "Paris" << "France" << "" << "Fill unique customer name" << "TxtCustName";
    QTest::newRow("blank city") << "Acme" << " " << "France" << "" << "Fill city" << "TxtCity";
    QTest::newRow("blank country") << "Acme" << "Paris" << "" << "" << "Fill country" << "TxtCountry";
    // Blanks alone are refused, while a truly empty address passes, as the last row shows.
    QTest::newRow("blank e-mail") << "Acme" << "Paris" << "France" << "   " << "Fill valid email ID" << "TxtEmail";
    QTest::newRow("bad e-mail") << "Acme" << "Paris" << "France" << "acme.example.com" << "Fill valid email ID" << "TxtEmail";
    QTest::newRow("empty e-mail passes") << "Acme" << "Paris" << "France" << "" << "" << "";
}

void TestCustomers::validationMessages()
{
    QFETCH(QString, name);
    QFETCH(QString, city);
    QFETCH(QString, country);
    QFETCH(QString, email);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    SettingsFixture f;
    frmCustomersMaster w;
    w.show();
    // Keyboard focus goes to a widget in the active window, and the focus is checked below.
    QApplication::setActiveWindow(&w);
    w.cmdAdd_Click();
    Fill(w, name, city, country, email);
    const bool saved = w.cmdUpdate_Click();
    if (message.isEmpty()) {
        QVERIFY(saved);
        QCOMPARE(f.count("CustomerMast"), 1);
        return;
    }
    QVERIFY(!saved);
    // Compares the whole list, so a second prompt would fail the test as well.
    QCOMPARE(f.prompts().messages(), QStringList{message});
    QCOMPARE(f.prompts().records().last().icon, zk::MsgIcon::Information);
    QCOMPARE(w.focusWidget(), Box(&w, focus));
    QCOMPARE(w.mode(), frmCustomersMaster::Mode::Adding);
    QCOMPARE(f.count("CustomerMast"), 0);
}

void TestCustomers::controlCharactersLeaveTheName()
{
    SettingsFixture f;
    frmCustomersMaster w;
    w.show();
    w.cmdAdd_Click();
    // The tab and the line end are removed, not replaced by a blank: "Acme\tTrading\r\n" is stored
    // as "AcmeTrading".
    Fill(w, QStringLiteral("Acme\tTrading\r\n"));
    QVERIFY(w.cmdUpdate_Click());
    QCOMPARE(DbConnection.scalar(QStringLiteral("select CustomerName from CustomerMast")).toString(), QStringLiteral("AcmeTrading"));
    // The same name with a tab in it is the same name.
    w.cmdAdd_Click();
    // The duplicate check has to see the cleaned name; compared as typed, this one would differ
    // from the stored "AcmeTrading" and be let in.
    Fill(w, QStringLiteral("Acme\tTrading"));
    QVERIFY(!w.cmdUpdate_Click());
    QCOMPARE(f.count("CustomerMast"), 1);
}

void TestCustomers::valuesAreStoredAsTyped()
{
    SettingsFixture f;
    frmCustomersMaster w;
    w.show();
    w.cmdAdd_Click();
    // Quotes, ampersand, comma and semicolon must reach the table unchanged. The blanks around the
    // city stay too, although the duplicate check ignores those around a name.
    Fill(w, QStringLiteral("O'Hara & Co, Ltd"), QStringLiteral(" Dublin "), QStringLiteral("Ireland"));
    Box(&w, "TxtAdd1")->setText(QStringLiteral("1 King's Rd"));
    Box(&w, "TxtPhone")->setText(QStringLiteral("+353 (1) 555-01"));
    Box(&w, "TxtFax")->setText(QStringLiteral("+353 (1) 555-02"));
    SettingsFixture::control<QPlainTextEdit>(&w, "TxtComments")->setPlainText(QStringLiteral("pays; late'"));
    // Checked before the save: the phone box itself keeps only the digits, so "+353 (1) 555-01"
    // becomes 353155501. The fax box has no such filter.
    QCOMPARE(Box(&w, "TxtPhone")->text(), QStringLiteral("353155501"));
    QVERIFY(w.cmdUpdate_Click());
    QCOMPARE(f.value("select CustomerName from CustomerMast").toString(), QStringLiteral("O'Hara & Co, Ltd"));
    QCOMPARE(f.value("select City from CustomerMast").toString(), QStringLiteral(" Dublin "));
    QCOMPARE(f.value("select AddLine1 from CustomerMast").toString(), QStringLiteral("1 King's Rd"));
    QCOMPARE(f.value("select Phone from CustomerMast").toString(), QStringLiteral("353155501"));
    QCOMPARE(f.value("select Fax from CustomerMast").toString(), QStringLiteral("+353 (1) 555-02"));
    QCOMPARE(f.value("select Comments from CustomerMast").toString(), QStringLiteral("pays; late'"));
    QVERIFY(!f.value("select AddLine2 from CustomerMast").isNull());   // empty text, never Null
    QCOMPARE(Box(&w, "TxtAdd1")->text(), QStringLiteral("1 King's Rd"));
}

// QPlainTextEdit turns CR LF and a lone CR into its own line breaks and gives them back as LF.
// Text simply read from the box and saved would therefore differ from both of these values.
void TestCustomers::storedCommentsSurviveASave_data()
{
    QTest::addColumn<QString>("comments");
    QTest::newRow("CR LF lines") << QString("pays late\r\nask for cash\r\n");
    QTest::newRow("lone CR") << QString("pays late\rask for cash");
}

void TestCustomers::storedCommentsSurviveASave()
{
    QFETCH(QString, comments);
    SettingsFixture f;
    // Written straight to the table with a bound parameter, so the line ends arrive unaltered, and
    // before the window is built, so that it opens on this customer.
    f.exec("insert into CustomerMast (CustomerName, City, Country, Comments) values ('Acme', 'Paris', 'France', ?)",
           {comments});
    frmCustomersMaster w;
    w.show();
    // Presses the real buttons, so the clicks travel through the form's signal connections instead
    // of calling the handlers directly.
    auto click = [&](const char* button) {
        QTest::mouseClick(SettingsFixture::control<QPushButton>(&w, button), Qt::LeftButton);
    };
    // Edit and Save with the comments untouched: they stay byte for byte.
    click("cmdEdit");
    Box(&w, "TxtAdd1")->setText(QStringLiteral("1 Rue Haute"));
    click("cmdUpdate");
    QCOMPARE(w.mode(), frmCustomersMaster::Mode::Browsing);
    // Proves that the save did write the record; without this, unchanged comments would say
    // nothing.
    QCOMPARE(f.value("select AddLine1 from CustomerMast").toString(), QStringLiteral("1 Rue Haute"));
    QCOMPARE(f.value("select Comments from CustomerMast").toString(), comments);

    // A new customer's comments take nothing from the one shown before; the
    // lines typed end in CR LF like the stored ones.
    click("cmdAdd");
    Fill(w, QStringLiteral("Zeta"));
    auto* box = SettingsFixture::control<QPlainTextEdit>(&w, "TxtComments");
    // Fill leaves the comments alone, so anything left over from Acme would show up next to the
    // typed text.
    QTest::keyClicks(box, QStringLiteral("new"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("line"));
    click("cmdUpdate");
    QCOMPARE(f.value("select Comments from CustomerMast where CustomerName = 'Zeta'").toString(),
             QStringLiteral("new\r\nline"));
}

void TestCustomers::customerWithOffersIsNotDeleted()
{
    SettingsFixture f;
    f.exec("insert into CustomerMast (CustomerName, City, Country) values ('Acme', 'Paris', 'France')");
    const qint64 id = f.value("select CustomerId from CustomerMast").toLongLong();
    f.exec("insert into OfferDetail (OfferId, CustomerId) values ('O1', ?)", {id});
    frmCustomersMaster w;
    w.show();
    // No answer is prepared: with an offer on file the deletion is refused by a single Critical
    // message, without the Yes or No question.
    w.cmdDelete_Click();
    QCOMPARE(f.prompts().count(), 1);
    QVERIFY(f.prompts().lastMessage().startsWith(QStringLiteral("There are sales offer records for selected customer")));
    QCOMPARE(f.prompts().records().last().icon, zk::MsgIcon::Critical);
    QCOMPARE(f.count("CustomerMast"), 1);
}

void TestCustomers::emptyTableAndEditOnEmptyList()
{
    SettingsFixture f;
    frmCustomersMaster w;
    w.show();
    QVERIFY(Box(&w, "TxtCustName")->text().isEmpty());
    // With no customer current, Delete does nothing and does not even ask.
    w.cmdDelete_Click();
    QVERIFY(f.prompts().messages().isEmpty());
    w.cmdEdit_Click();
    Fill(w, QStringLiteral("Nobody"));
    // Update reports success although there is no record to change: nothing is inserted, and the
    // form returns to Browsing.
    QVERIFY(w.cmdUpdate_Click());
    QCOMPARE(f.count("CustomerMast"), 0);
    QCOMPARE(w.mode(), frmCustomersMaster::Mode::Browsing);
}

void TestCustomers::closingRefillsTheOfferWindow()
{
    SettingsFixture f;
    MDIFormCat& frame = MainForm();
    auto* offers = new OfferWindow;
    offers->setObjectName(QStringLiteral("FrmCustOffer"));
    QMdiSubWindow* sub = frame.AddChild(offers);
    frame.MdiArea()->setActiveSubWindow(sub);
    // The refill depends on the name of the active child, so this makes sure the setup took hold
    // before the form is closed.
    QCOMPARE(ActiveChildName(), QStringLiteral("FrmCustOffer"));
    {
        frmCustomersMaster w;
        w.show();
        w.cmdClose_Click();
    }
    QCOMPARE(offers->refills, 1);

    // The same window stays active under another name. Closing the form must now leave it alone,
    // so the counter stays at 1 from the first close.
    offers->setObjectName(QStringLiteral("frmMain"));
    {
        frmCustomersMaster w;
        w.show();
        w.cmdClose_Click();
    }
    QCOMPARE(offers->refills, 1);
}

// Supplies main() and the application object the widgets need. The moc file is included after it
// because the Q_OBJECT classes are defined in this source file, not in a header.
QTEST_MAIN(TestCustomers)
#include "tst_customers.moc"
