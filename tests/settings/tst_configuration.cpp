// The configuration editor: its checks, a full save and reload, hostile typed
// values, the one-transaction save, the volume statements and the bulk changes.
#include "SettingsFixture.h"
#include "PinnedLocale.h"
#include "../support/NumberLocales.h"

#include "core/SharedState.h"
#include "settings/ConfigurationStore.h"
#include "settings/FrmMaster.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

namespace {

// A wrong control name ends the run through qFatal, so callers use the pointer without testing it
// for null.
template <class T> T* C(QWidget* w, const QString& name) { return SettingsFixture::control<T>(w, name); }
QLineEdit* Box(QWidget* w, const QString& name) { return C<QLineEdit>(w, name); }
QRadioButton* Opt(QWidget* w, const QString& name) { return C<QRadioButton>(w, name); }
QCheckBox* Chk(QWidget* w, const QString& name) { return C<QCheckBox>(w, name); }

// Types into a box as the user would (the signals of editing run).
void Type(QLineEdit* box, const QString& text)
{
    // The old text is deleted in a step of its own, so typing an empty string still empties the
    // box as an edit. A plain setText would not emit textEdited.
    box->selectAll();
    box->del();
    box->insert(text);
}

// Matches the whole text exactly and returns the first hit. With no match it gives -1, which as a
// current index leaves the combo without a selection, so a later check of the saved value fails.
int ComboIndex(QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (combo->itemText(i) == text)
            return i;
    return -1;
}

// Closes whatever modal window is open once the event loop runs.
void CloseModalSoon()
{
    // Must be called before the window is opened: opening a modal window blocks the caller, and
    // the timer fires inside that window's own event loop. When no modal window is open it does
    // nothing.
    QTimer::singleShot(0, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
}

}  // namespace

// Every test builds its own fixture and at least one window on it. Values are then checked in up
// to three places: the database rows, the shared globals, and the boxes of a newly opened window.
class TestConfiguration : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void freshDatabaseShowsCartDefaults();
    void saveAndReloadRoundTrip();
    void numberBoxesRoundTrip_data();
    void numberBoxesRoundTrip();
    void validationMessages_data();
    void validationMessages();
    void hostileTaxRateIsRefused_data();
    void hostileTaxRateIsRefused();
    void hostileTextsAreStoredAsTyped();
    void storedScriptsSurviveASave_data();
    void storedScriptsSurviveASave();
    void failedSaveStoresNothingAndKeepsWindowOpen_data();
    void failedSaveStoresNothingAndKeepsWindowOpen();
    void volumesFollowTheUnit_data();
    void volumesFollowTheUnit();
    void titleDefaults();
    void paymentWithoutAddressFallsBackToEmailOrder();
    void dimensionChangedWithoutApply();
    void editsSurviveTheCaptionEditor();
    void currencyChangeShowsTheNewSymbol();
    void caseChangeAsksPerColumn();
    void dimensionApplyConvertsProducts();
};

// The texts below are written as a C desktop shows them.
void TestConfiguration::initTestCase()
{
    // Runs once before the other slots, so texts such as 7.5 are read and shown with a decimal
    // point. Only numberBoxesRoundTrip works under other locales, each for the length of one row.
    PinCLocale();
}

void TestConfiguration::freshDatabaseShowsCartDefaults()
{
    SettingsFixture f;
    FrmMaster w;
    w.show();
    // The name is passed as the failure text, because a bare check inside a loop would not tell
    // which box was unticked.
    for (const char* name : {"chkAddmsg", "chkShippingvalue", "chkShippingsubtotal", "chkDisplaytaxrow", "chkTaxbyregion"})
        QVERIFY2(Chk(&w, QString::fromLatin1(name))->isChecked(), name);
    QCOMPARE(Box(&w, "txtTaxrate")->text(), QStringLiteral("0"));
    QCOMPARE(Box(&w, "txtTaxableprompt")->text(), QStringLiteral("Local Tax"));
    QCOMPARE(Box(&w, "txtNontaxableprompt")->text(), QStringLiteral("Other Tax"));
    QCOMPARE(Box(&w, "txtMinimnumorder")->text(), QStringLiteral("2"));
    // Payment type 0 needs no processor, so both processor panels and the account box start
    // disabled.
    QVERIFY(Opt(&w, "optPaymenttype(0)")->isChecked());
    QVERIFY(!C<QWidget>(&w, "SSPPeymentProcess(0)")->isEnabled());
    QVERIFY(!C<QWidget>(&w, "SSPPeymentProcess(1)")->isEnabled());
    QVERIFY(Box(&w, "txtAccountid")->text().isEmpty());
    QVERIFY(!Box(&w, "txtAccountid")->isEnabled());
    // Unticking "Tax by region" empties and disables the prompts.
    Chk(&w, "chkTaxbyregion")->click();
    QVERIFY(Box(&w, "txtTaxableprompt")->text().isEmpty());
    QVERIFY(!Box(&w, "txtNontaxableprompt")->isEnabled());
    Chk(&w, "chkTaxbyregion")->click();
    QVERIFY(Box(&w, "txtTaxableprompt")->isEnabled());
    // Ticking the box again enables the prompts but does not bring back Local Tax and Other Tax. A
    // save at this point would be refused, since validationMessages shows that an empty prompt is
    // not accepted.
    QVERIFY(Box(&w, "txtTaxableprompt")->text().isEmpty());
    QCOMPARE(w.paymentProcessRows().Count(1), 4);
}

void TestConfiguration::saveAndReloadRoundTrip()
{
    SettingsFixture f;
    // The explicit Id makes it possible to check that DefUnitofm stores the Id of the chosen row,
    // 7, and not its text.
    f.exec(QStringLiteral("insert into TblUnitOfMeasure (Id, UnitofM) values (7, 'Gram')"));
    {
        FrmMaster w;
        w.show();
        // The choices from here on are meant to differ from what a new database shows, so that
        // reading them back proves they were stored and not merely defaulted.
        Opt(&w, "OptProdCode(1)")->click();
        Opt(&w, "OptProdName(1)")->click();
        Chk(&w, "CheCodeEdit")->setChecked(true);
        Chk(&w, "CheNameEdit")->setChecked(true);
        Opt(&w, "OptDuplicate(0)")->click();
        Chk(&w, "optImgresizing(0)")->setChecked(false);
        Chk(&w, "optImgresizing(3)")->setChecked(false);
        auto* thumbs = C<QComboBox>(&w, "cboThumbsperpg");
        thumbs->setCurrentIndex(ComboIndex(thumbs, "500"));
        auto* unit = C<QComboBox>(&w, "CmbUnit");
        unit->setCurrentIndex(ComboIndex(unit, "Gram"));
        Opt(&w, "SSOptPFPS(2)")->click();
        Opt(&w, "SSOptVolume(1)")->click();
        Opt(&w, "SSOptemailoutlook(0)")->click();
        Opt(&w, "SSOptSize(0)")->click();
        Type(Box(&w, "TxtOptSize"), "120");
        // The value goes in through the spin box, while the check after reopening reads TxtComp,
        // so the pair has to stay in step.
        C<QSpinBox>(&w, "UpDown1")->setValue(75);
        Type(Box(&w, "Text2"), "Colour");
        // Cart and payment.
        Chk(&w, "chkAddmsg")->click();
        Type(Box(&w, "txtTaxrate"), "7.5");
        Type(Box(&w, "txtTaxableprompt"), "Ohio");
        Type(Box(&w, "txtNontaxableprompt"), "Elsewhere");
        Type(Box(&w, "txtMinimnumorder"), "25.5");
        Opt(&w, "optPaymenttype(2)")->click();
        auto* processors = C<QComboBox>(&w, "tdbcPaymentprocess");
        processors->setCurrentIndex(ComboIndex(processors, "Paypal"));
        // The index was set from code, so the handler for a user's pick is called explicitly. The
        // account box has to be enabled afterwards, before an account is typed.
        w.tdbcPaymentprocess_ItemChange();
        QVERIFY(Box(&w, "txtAccountid")->isEnabled());
        Type(Box(&w, "txtAccountid"), "shop@example.org");
        // Queued before the save, because the changed title Text2 makes the save ask its caption
        // question while CmdOk_Click is still running.
        f.prompts().answer(zk::MsgResult::No);   // the caption question after a changed title
        QVERIFY(w.CmdOk_Click());
        QVERIFY(!w.isVisible());
        QVERIFY(f.prompts().messages().contains(
            QStringLiteral("You will require to update language setting driven user defined captions for contents")));
    }
    // The database.
    QCOMPARE(f.value("select code from [Default]").toString(), QStringLiteral("filename"));
    QCOMPARE(f.value("select Name from [Default]").toString(), QStringLiteral("filename"));
    QCOMPARE(f.value("select thumbsperpage from [Default]").toInt(), 500);
    QCOMPARE(f.value("select DefUnitofm from [Default]").toInt(), 7);
    QCOMPARE(f.value("select emailsendby from [Default]").toInt(), 0);
    QCOMPARE(f.value("select Languagecode from [Default]").toString(), QStringLiteral("en"));
    QCOMPARE(f.value("select Paymentprocesstype from [Default]").toInt(), 2);
    // The combo shows Paypal but the row stores the processor's code, pp, which is also the key
    // for the account below.
    QCOMPARE(f.value("select Paymentprocesscode from [Default]").toString(), QStringLiteral("pp"));
    QCOMPARE(f.value("select SecureurlPath from [Default]").toString(), QString());
    QCOMPARE(f.value("select accountid from tblPaymentprocess where paymentprocesscode = 'pp'").toString(),
             QStringLiteral("shop@example.org"));
    // Only the chosen processor takes the typed account. The others keep '0', the value that
    // stands for no account.
    QCOMPARE(f.value("select accountid from tblPaymentprocess where paymentprocesscode = 'lp'").toString(), QStringLiteral("0"));
    QCOMPARE(f.value("select Taxrate from tblShoppingcart").toDouble(), 7.5);
    QCOMPARE(f.value("select MinimumOrder from tblShoppingcart").toDouble(), 25.5);
    QCOMPARE(f.value("select Displaynotice from tblShoppingcart").toInt(), 0);
    QCOMPARE(f.value("select Captiontext from tblCaption where Captioncode = 'addinfo2'").toString(), QStringLiteral("Colour"));
    // A title is kept in two tables, the plain captions and those per language, and the save has
    // to change both.
    QCOMPARE(f.value("select Captiontext from tblLanguageCaption where Captioncode = 'addinfo2' and Langcode = 'en'").toString(),
             QStringLiteral("Colour"));
    // The shared values the rest of the program reads.
    QCOMPARE(ThumbsPerPage, 500);
    QCOMPARE(ItemCodeRule, QStringLiteral("filename"));
    QVERIFY(ItemCodeEditable && ItemNameEditable && AllowDuplicatePictures);
    QVERIFY(!KeepJpgOriginal && !ResizeGif);
    QCOMPARE(FullPageLinkSetting, 2);
    QCOMPARE(DefaultUnitId, 7);
    QCOMPARE(VolumeUnit, 1);
    // The outlook option has index 0 and is stored as emailsendby 0, yet the global it drives is
    // true.
    QVERIFY(MailByOutlook);

    // Opening the window again shows what was saved.
    FrmMaster again;
    again.show();
    QVERIFY(Opt(&again, "OptProdCode(1)")->isChecked());
    QVERIFY(Opt(&again, "OptDuplicate(0)")->isChecked());
    QVERIFY(!Chk(&again, "optImgresizing(0)")->isChecked());
    QVERIFY(Chk(&again, "optImgresizing(1)")->isChecked());
    QCOMPARE(C<QComboBox>(&again, "cboThumbsperpg")->currentText(), QStringLiteral("500"));
    QCOMPARE(C<QComboBox>(&again, "CmbUnit")->currentText(), QStringLiteral("Gram"));
    QVERIFY(Opt(&again, "SSOptPFPS(2)")->isChecked());
    QVERIFY(Opt(&again, "SSOptVolume(1)")->isChecked());
    QVERIFY(Opt(&again, "SSOptemailoutlook(0)")->isChecked());
    QVERIFY(Opt(&again, "SSOptSize(0)")->isChecked());
    QCOMPARE(Box(&again, "TxtOptSize")->text(), QStringLiteral("120"));
    QCOMPARE(Box(&again, "TxtComp")->text(), QStringLiteral("75"));
    QCOMPARE(Box(&again, "Text2")->text(), QStringLiteral("Colour"));
    QVERIFY(!Chk(&again, "chkAddmsg")->isChecked());
    QCOMPARE(Box(&again, "txtTaxrate")->text(), QStringLiteral("7.5"));
    QCOMPARE(Box(&again, "txtTaxableprompt")->text(), QStringLiteral("Ohio"));
    QCOMPARE(Box(&again, "txtMinimnumorder")->text(), QStringLiteral("25.5"));
    QVERIFY(Opt(&again, "optPaymenttype(2)")->isChecked());
    QCOMPARE(C<QComboBox>(&again, "tdbcPaymentprocess")->currentText(), QStringLiteral("Paypal"));
    QCOMPARE(Box(&again, "txtAccountid")->text(), QStringLiteral("shop@example.org"));
}

// Crosses three number boxes with the shared list of typed numbers, each with its locale, text and
// expected value. The select statement travels with the row, so one test body serves boxes stored
// in different tables.
void TestConfiguration::numberBoxesRoundTrip_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    const struct {
        const char* box;
        const char* stored;
    } boxes[] = {
        {"txtTaxrate", "select Taxrate from tblShoppingcart"},
        {"txtMinimnumorder", "select MinimumOrder from tblShoppingcart"},
        {"TxtOptSize", "select OptSize from [Default]"},
    };
    for (const auto& b : boxes)
        for (const TypedNumber& n : TypedNumbers()) {
            // An optimised size of 0 opens as 1 (the box's own rule for "none").
            if (QByteArray(b.box) == "TxtOptSize" && n.value == 0)
                continue;
            // Box, locale and label together form the row name, so a failure can be traced to one
            // combination.
            QTest::addRow("%s %s %s", b.box, qPrintable(n.locale), qPrintable(n.label))
                << QString::fromLatin1(b.box) << QString::fromLatin1(b.stored) << n.locale << n.typed << n.value;
        }
}

// Fill, save, reopen, save untouched, reopen: the stored value is the typed
// number and neither it nor the shown text moves on the second save.
void TestConfiguration::numberBoxesRoundTrip()
{
    QFETCH(QString, box);
    QFETCH(QString, stored);
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    // The locale is set before the window exists, because it governs both how the typed text is
    // read and how the stored number is shown. The scope is declared first and so ends last, after
    // every window is gone.
    const LocaleScope scope(locale);
    SettingsFixture f;
    {
        FrmMaster w;
        w.show();
        Opt(&w, "SSOptSize(0)")->click();
        Type(Box(&w, box), typed);
        // A refused save prints the last prompt, which tells why the typed number was not
        // accepted.
        QVERIFY2(w.CmdOk_Click(), qPrintable(f.prompts().lastMessage()));
    }
    const double first = f.value(stored).toDouble();
    // QCOMPARE compares doubles with a small relative tolerance, so binary rounding of a value
    // such as 7.5 or 25.4 cannot fail the test.
    QCOMPARE(first, value);
    QString shownFirst;
    {
        FrmMaster w;
        w.show();
        shownFirst = Box(&w, box)->text();
        // Nothing is typed before this save. A number that lost digits when shown would be read
        // back from its own box and stored changed, which the comparisons below would catch.
        QVERIFY(w.CmdOk_Click());
    }
    QCOMPARE(shownFirst, ShownNumber(value, -1, locale));
    QCOMPARE(f.value(stored).toDouble(), first);
    FrmMaster w;
    w.show();
    QCOMPARE(Box(&w, box)->text(), shownFirst);
}

void TestConfiguration::validationMessages_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("taxable prompt empty") << "txtTaxableprompt" << ""
                                          << "Fill the state/region for which tax calculation is required.";
    QTest::newRow("other prompt empty")
        << "txtNontaxableprompt" << ""
        << "Fill the state/region for which tax calculation is not required.\n"
           "If tax is not applicable to other states then fill 'other states'.";
    QTest::newRow("tax rate") << "txtTaxrate" << "ten" << "Enter the valid tax rate.";
    QTest::newRow("negative tax rate") << "txtTaxrate" << "-3" << "Enter the valid tax rate.";
    // With the C locale the comma is not a decimal sign, so 1,5 is refused and not taken as 1.5 or
    // 15.
    QTest::newRow("minimum order") << "txtMinimnumorder" << "1,5" << "Enter the valid minimum order amount.";
}

void TestConfiguration::validationMessages()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, message);
    SettingsFixture f;
    // Fixes the starting units, so that Volume still being 0 at the end shows that the valid
    // choice of option 1 was not stored along with the refused save.
    f.exec(QStringLiteral("update [Default] set Volume = 0, Dimension = 1"));
    FrmMaster w;
    w.show();
    Opt(&w, "SSOptVolume(1)")->click();
    Box(&w, box)->setText(text);
    QVERIFY(!w.CmdOk_Click());
    // The list must hold this one message and nothing more, so checking stops at the first problem
    // found.
    QCOMPARE(f.prompts().messages(), QStringList{message});
    QCOMPARE(f.prompts().records().last().icon, zk::MsgIcon::Information);
    QVERIFY(w.isVisible());
    QCOMPARE(f.value("select Volume from [Default]").toInt(), 0);
}

void TestConfiguration::hostileTaxRateIsRefused_data()
{
    QTest::addColumn<QString>("rate");
    // If this text were placed in an update statement as it stands, it would set a second column.
    // The later check that MinimumOrder is still 2 would show it.
    QTest::newRow("comma and column") << "0,MinimumOrder=0";
    QTest::newRow("quote") << "5'";
    QTest::newRow("semicolon") << "5;drop table x";
    QTest::newRow("not a number") << "abc";
    QTest::newRow("decimal comma") << "7,5";
}

void TestConfiguration::hostileTaxRateIsRefused()
{
    QFETCH(QString, rate);
    SettingsFixture f;
    FrmMaster w;
    w.show();
    Type(Box(&w, "txtTaxrate"), rate);
    // The address and the payment type are valid edits made beside the bad rate. They must be held
    // back too, so Paymentprocesstype is expected to stay 0.
    Type(Box(&w, "TxtSecureurlPath"), "https://example.org/cgi");
    Opt(&w, "optPaymenttype(1)")->click();
    QVERIFY(!w.CmdOk_Click());
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Enter the valid tax rate."));
    QVERIFY(w.isVisible());
    // The refused text stays in the box as typed, so the user can correct it.
    QCOMPARE(Box(&w, "txtTaxrate")->text(), rate);
    QCOMPARE(f.value("select MinimumOrder from tblShoppingcart").toDouble(), 2.0);
    QCOMPARE(f.value("select Taxrate from tblShoppingcart").toDouble(), 0.0);
    QCOMPARE(f.value("select Paymentprocesstype from [Default]").toInt(), 0);
    QCOMPARE(f.count("tblPaymentprocess"), 4);
}

void TestConfiguration::hostileTextsAreStoredAsTyped()
{
    SettingsFixture f;
    // The symbol is set in the shared global and not in a box; the save is expected to write it to
    // [Default] with its quote and comma intact.
    CurrencySymbol = QStringLiteral("a'b,");
    FrmMaster w;
    w.show();
    Type(Box(&w, "txtTaxableprompt"), "it's, here;x");
    Type(Box(&w, "txtNontaxableprompt"), " a/b:c ");
    Type(Box(&w, "TxtSecureurlPath"), "x',Paymentprocesstype=2,y='");
    Opt(&w, "optPaymenttype(1)")->click();
    Type(Box(&w, "Text1"), "O'Neil, Co");
    // A default answer covers every question of the save, here the caption question caused by the
    // new title in Text1.
    f.prompts().setDefaultAnswer(zk::MsgResult::No);
    QVERIFY(w.CmdOk_Click());
    QCOMPARE(f.value("select currencysymbol from [Default]").toString(), QStringLiteral("a'b,"));
    // The prompts lose the quote and the file-name characters, nothing else.
    QCOMPARE(f.value("select TaxablePrompt from tblShoppingcart").toString(), QStringLiteral("its, here;x"));
    // The slash and the colon are dropped and the outer spaces go as well, so " a/b:c " ends as
    // abc.
    QCOMPARE(f.value("select NonTaxablePrompt from tblShoppingcart").toString(), QStringLiteral("abc"));
    // The whole text must land in this one column. The next check expects type 1, the option
    // clicked, and not the 2 that appears inside the text.
    QCOMPARE(f.value("select SecureurlPath from [Default]").toString(), QStringLiteral("x',Paymentprocesstype=2,y='"));
    QCOMPARE(f.value("select Paymentprocesstype from [Default]").toInt(), 1);
    QCOMPARE(f.value("select Captiontext from tblCaption where Captioncode = 'addinfo1'").toString(),
             QStringLiteral("O'Neil, Co"));
    QCOMPARE(f.value("select MinimumOrder from tblShoppingcart").toDouble(), 2.0);
}

void TestConfiguration::storedScriptsSurviveASave_data()
{
    // Texts that a multi-line box does not keep as they are.
    QTest::addColumn<QString>("script");
    QTest::newRow("CR LF lines") << QString("<script>\r\n  var a = 1;\r\n</script>\r\n");
    QTest::newRow("lone CR, LF and CR LF") << QString("a\rb\nc\r\nd");
    // A text document returns U+00A0 as an ordinary space, so passing the script through a text
    // box would change it even where no line end is involved.
    QTest::newRow("no-break space and tab") << QString("x\u00a0y\tz\r\n");
}

void TestConfiguration::storedScriptsSurviveASave()
{
    // The two scripts are never shown: a Save keeps them byte for byte.
    QFETCH(QString, script);
    SettingsFixture f;
    // The prefix keeps the two scripts different, so storing one in the other's column would be
    // noticed.
    f.exec(QStringLiteral("update [Default] set visittrackingscript = ?, Languagetranslationscript = ?"),
           {script, QStringLiteral("t:") + script});
    FrmMaster w;
    w.show();
    f.prompts().setDefaultAnswer(zk::MsgResult::No);
    // The button itself is clicked, which also covers its connection to the save; success shows in
    // the window closing.
    QTest::mouseClick(C<QPushButton>(&w, "CmdOk"), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(f.value("select visittrackingscript from [Default]").toString(), script);
    QCOMPARE(f.value("select Languagetranslationscript from [Default]").toString(), QStringLiteral("t:") + script);
}

// Each row names a table whose update is made to fail, so the save breaks off at different stages
// and must undo whatever it had already written.
void TestConfiguration::failedSaveStoresNothingAndKeepsWindowOpen_data()
{
    QTest::addColumn<QString>("table");
    QTest::newRow("cart statement") << "tblShoppingcart";
    QTest::newRow("processor account") << "tblPaymentprocess";
}

void TestConfiguration::failedSaveStoresNothingAndKeepsWindowOpen()
{
    QFETCH(QString, table);
    SettingsFixture f;
    // The trigger aborts any update of the chosen table, which makes an otherwise valid save fail
    // inside the database and not in the window's own checks.
    f.exec(QStringLiteral("create trigger refuse before update on %1 begin select raise(abort, 'refused'); end").arg(table));
    const QString rulesBefore = f.value("select code from [Default]").toString();
    FrmMaster w;
    w.show();
    // From here one edit is made for each stage of the save: the code rule, a title, the tax rate,
    // and the payment type with its processor and account. Each has its own check below.
    Opt(&w, "OptProdCode(1)")->click();
    Type(Box(&w, "Text3"), "Grade");
    Type(Box(&w, "txtTaxrate"), "9");
    Opt(&w, "optPaymenttype(2)")->click();
    auto* processors = C<QComboBox>(&w, "tdbcPaymentprocess");
    processors->setCurrentIndex(ComboIndex(processors, "WorldPay"));
    w.tdbcPaymentprocess_ItemChange();
    Type(Box(&w, "txtAccountid"), "inst-42");
    QVERIFY(!w.CmdOk_Click());
    QVERIFY(w.isVisible());
    // The error went to the reporter (which passes this engine number over
    // silently); the caption question of a completed save was not asked.
    QVERIFY(!f.prompts().messages().contains(
        QStringLiteral("You will require to update language setting driven user defined captions for contents")));
    // The window still holds the typed values after the failure, so the user can try again without
    // entering them anew.
    QCOMPARE(Box(&w, "txtAccountid")->text(), QStringLiteral("inst-42"));
    QCOMPARE(Box(&w, "Text3")->text(), QStringLiteral("Grade"));
    // No stage was stored.
    QCOMPARE(f.value("select code from [Default]").toString(), rulesBefore);
    QCOMPARE(f.value("select Paymentprocesstype from [Default]").toInt(), 0);
    QCOMPARE(f.value("select Paymentprocesscode from [Default]").toString(), QStringLiteral("mailto"));
    QCOMPARE(f.value("select Taxrate from tblShoppingcart").toDouble(), 0.0);
    QCOMPARE(f.value("select accountid from tblPaymentprocess where paymentprocesscode = 'wp'").toString(), QStringLiteral("0"));
    // Only the typed title is ruled out here, as the test did not record which text stood there
    // before.
    QVERIFY(f.value("select Captiontext from tblCaption where Captioncode = 'addinfo3'").toString() != QLatin1String("Grade"));
    // The shared value must stay behind as well. If it changed while the row did not, the program
    // would work with a rule the database does not hold.
    QCOMPARE(ItemCodeRule, QStringLiteral("categorydriven"));
}

// The expected figure is the quantity 3 times the product's volume in the chosen unit: 3 x 0.25 =
// 0.75 for unit 0 and 3 x 8.83 = 26.49 for unit 1.
void TestConfiguration::volumesFollowTheUnit_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("volume");
    QTest::newRow("CBM") << 0 << 3 * 0.25;
    QTest::newRow("CBF") << 1 << 3 * 8.83;
}

void TestConfiguration::volumesFollowTheUnit()
{
    QFETCH(int, unit);
    QFETCH(double, volume);
    SettingsFixture f;
    f.addProduct("dc1", {{"CBM", "0.25"}, {"CBF", 8.83}});
    // This product has no volume in either unit, one of them stored as the text 0.0000, which has
    // to count as zero too.
    f.addProduct("dc2", {{"CBM", "0.0000"}, {"CBF", 0}});
    // The starting unit 5 is neither 0 nor 1, so a row that the save skipped stands out in both
    // data rows.
    f.exec("insert into OfferDetail (OfferId, VolumeIn) values ('O1', 5)");
    f.exec("insert into SupplierOfferDetail (OfferId, VolumeIn) values ('S1', 5)");
    f.exec("insert into OfferItem (OfferId, PictId, Quantity, Volume) values ('O1', 'dc1', 3, 1), ('O1', 'dc2', 2, 7)");
    f.exec("insert into SupplierOfferItem (OfferId, PictId, Quantity, Volume) values ('S1', 'dc1', 3, 1)");
    FrmMaster w;
    w.show();
    // Unit 0 is already the stored one in a seeded database, so the first data row shows that the
    // offers are brought into line even when the choice itself does not change.
    Opt(&w, QStringLiteral("SSOptVolume(%1)").arg(unit))->click();
    QVERIFY(w.CmdOk_Click());
    QCOMPARE(f.value("select VolumeIn from OfferDetail").toInt(), unit);
    QCOMPARE(f.value("select VolumeIn from SupplierOfferDetail").toInt(), unit);
    QCOMPARE(f.value("select Volume from OfferItem where PictId = 'dc1'").toDouble(), volume);
    QCOMPARE(f.value("select Volume from SupplierOfferItem where PictId = 'dc1'").toDouble(), volume);
    // Multiplying would give 2 x 0 = 0 here; the 7 already on the line has to stay.
    QCOMPARE(f.value("select Volume from OfferItem where PictId = 'dc2'").toDouble(), 7.0);   // no volume: kept
    QCOMPARE(f.value("select Volume from [Default]").toInt(), unit);
    QCOMPARE(VolumeUnit, unit);
}

void TestConfiguration::titleDefaults()
{
    SettingsFixture f;
    // Gives each title a known text of its own, so that a kept title can be told from one replaced
    // by a default.
    f.exec("update tblCaption set Captiontext = 'Old ' || Captioncode where Captioncode like 'addinfo%'");
    {
        FrmMaster w;
        w.show();
        QCOMPARE(Box(&w, "Text2")->text(), QStringLiteral("Old addinfo2"));
        Type(Box(&w, "Text1"), "   ");
        Type(Box(&w, "Text2"), "  ");
        Type(Box(&w, "Text3"), "");
        // Replaced titles count as changed, so this save asks the caption question and needs an
        // answer ready.
        f.prompts().answer(zk::MsgResult::No);
        QVERIFY(w.CmdOk_Click());
    }
    auto title = [&f](int n) {
        return f.value(QStringLiteral("select Captiontext from tblCaption where Captioncode = 'addinfo%1'").arg(n)).toString();
    };
    // The boxes treat blanks each in their own way: three spaces in the first give Custom Info1,
    // two spaces in the second keep the old title, and an empty third gives Custom Field 3. The
    // fourth was not touched.
    QCOMPARE(title(1), QStringLiteral("Custom Info1"));
    QCOMPARE(title(2), QStringLiteral("Old addinfo2"));
    QCOMPARE(title(3), QStringLiteral("Custom Field 3"));
    QCOMPARE(title(4), QStringLiteral("Old addinfo4"));
    QCOMPARE(f.value("select Captiontext from tblLanguageCaption where Captioncode = 'addinfo3' and Langcode = 'en'").toString(),
             QStringLiteral("Custom Field 3"));

    // Unchanged titles: no caption question.
    f.prompts().clear();
    // The prompts were cleared above because their record runs on from the first save, and its
    // question would fail the empty-list check below.
    FrmMaster w;
    w.show();
    QVERIFY(w.CmdOk_Click());
    QVERIFY(f.prompts().messages().isEmpty());
}

// Types 1 and 2 each need a further entry, an address or a processor account. Without it the save
// still succeeds, shows no message in the first case, and stores type 0.
void TestConfiguration::paymentWithoutAddressFallsBackToEmailOrder()
{
    SettingsFixture f;
    {
        FrmMaster w;
        w.show();
        Opt(&w, "optPaymenttype(1)")->click();   // no secure address
        QVERIFY(w.CmdOk_Click());
        QVERIFY(f.prompts().messages().isEmpty());
    }
    QCOMPARE(f.value("select Paymentprocesstype from [Default]").toInt(), 0);
    {
        FrmMaster w;
        w.show();
        // An address belongs to type 1 only, so with type 2 chosen this text must not reach the
        // database.
        Type(Box(&w, "TxtSecureurlPath"), "kept in the box");
        Opt(&w, "optPaymenttype(2)")->click();   // no processor picked, no account
        QVERIFY(w.CmdOk_Click());
    }
    QCOMPARE(f.value("select Paymentprocesstype from [Default]").toInt(), 0);
    QCOMPARE(f.value("select SecureurlPath from [Default]").toString(), QString());
    // Three of the four processor rows must hold '0', so a save without an account writes nothing
    // to them.
    QCOMPARE(f.value("select count(*) from tblPaymentprocess where accountid = '0'").toInt(), 3);
}

// Choosing another dimension without Apply makes the save ask first. Yes returns to the window
// with nothing stored; No saves the other settings and drops the new dimension.
void TestConfiguration::dimensionChangedWithoutApply()
{
    SettingsFixture f;   // seeded in inches
    {
        FrmMaster w;
        w.show();
        QCOMPARE(w.OrignalDimen, 1);
        Opt(&w, "SSOptDimension(0)")->click();
        Opt(&w, "SSOptVolume(1)")->click();
        f.prompts().answer(zk::MsgResult::Yes);
        QVERIFY(!w.CmdOk_Click());
        QCOMPARE(f.prompts().lastMessage(), QStringLiteral("you need to click apply to update dimension values for catalog items."));
        QVERIFY(w.isVisible());
        // The volume choice was valid, but the save stopped at the question, so it must not be
        // stored yet.
        QCOMPARE(f.value("select Volume from [Default]").toInt(), 0);

        // The answers are used up one by one, so the second attempt needs its own.
        f.prompts().answer(zk::MsgResult::No);
        QVERIFY(w.CmdOk_Click());
    }
    // The dimension stays 1 in the row and in the global, while the volume option from the same
    // save is stored as 1.
    QCOMPARE(f.value("select Dimension from [Default]").toInt(), 1);
    QCOMPARE(f.value("select Volume from [Default]").toInt(), 1);
    QCOMPARE(DimensionUnit, 1);
}

// A child window may change captions in the database, so the titles have to be read again when it
// closes. Typed titles win over the new rows, untouched ones follow them, and the other settings
// stay as chosen.
void TestConfiguration::editsSurviveTheCaptionEditor()
{
    SettingsFixture f;
    FrmMaster w;
    w.show();
    Type(Box(&w, "Text1"), "Typed title");
    Opt(&w, "SSOptemailoutlook(0)")->click();
    Opt(&w, "SSOptSize(0)")->click();
    Type(Box(&w, "TxtOptSize"), "300");
    Opt(&w, "SSOptVolume(1)")->click();
    // Meanwhile another title changes in the database.
    f.exec("update tblCaption set Captiontext = 'Size' where Captioncode = 'addinfo2'");
    // Has to come before the handler, which does not return until the modal window has been
    // closed.
    CloseModalSoon();
    w.cmdApplylanguage_Click();
    QCOMPARE(Box(&w, "Text1")->text(), QStringLiteral("Typed title"));
    // Text2 was not edited here, so it shows the title changed in the database behind the window.
    QCOMPARE(Box(&w, "Text2")->text(), QStringLiteral("Size"));
    QVERIFY(Opt(&w, "SSOptemailoutlook(0)")->isChecked());
    QCOMPARE(Box(&w, "TxtOptSize")->text(), QStringLiteral("300"));
    QVERIFY(Opt(&w, "SSOptVolume(1)")->isChecked());
    // The same after the currency window, cancelled: the symbol stays.
    const QString symbol = Box(&w, "txtCurrcySymbol")->text();
    CloseModalSoon();
    w.SSCommand2_Click();
    QCOMPARE(Box(&w, "txtCurrcySymbol")->text(), symbol);
    QCOMPARE(Box(&w, "Text1")->text(), QStringLiteral("Typed title"));
    QVERIFY(Opt(&w, "SSOptemailoutlook(0)")->isChecked());
    // The save sees a changed title, Typed title, and asks about captions; the answer is queued
    // for that.
    f.prompts().answer(zk::MsgResult::No);
    QVERIFY(w.CmdOk_Click());
    // Checks that the edits kept on screen also reach the database, beside the title that was
    // changed from outside.
    QCOMPARE(f.value("select Captiontext from tblCaption where Captioncode = 'addinfo1'").toString(),
             QStringLiteral("Typed title"));
    QCOMPARE(f.value("select Captiontext from tblCaption where Captioncode = 'addinfo2'").toString(), QStringLiteral("Size"));
}

void TestConfiguration::currencyChangeShowsTheNewSymbol()
{
    SettingsFixture f;
    FrmMaster w;
    w.show();
    // The fields are filled from a timer, because SSCommand2_Click blocks until the currency
    // window closes. The object name is checked first, so the values cannot go into some other
    // window.
    QTimer::singleShot(0, [] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal && modal->objectName() == QLatin1String("FrmUpdatePriceCurrency"));
        Box(modal, "TxtNewCurrency")->setText(QStringLiteral("EUR"));
        Box(modal, "NumericEditExRate")->setText(QStringLiteral("2"));
        // The window is known here only as a QWidget, so its handler is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(modal, "CmdOk_Click");
    });
    w.SSCommand2_Click();
    QVERIFY(CurrencySymbol.startsWith(QLatin1String("EUR")));
    // The box shows at most the first four characters of the symbol, while the global and the
    // saved row may hold more after EUR.
    QCOMPARE(Box(&w, "txtCurrcySymbol")->text(), CurrencySymbol.left(4));
    QVERIFY(w.CmdOk_Click());
    QVERIFY(f.value("select currencysymbol from [Default]").toString().startsWith(QLatin1String("EUR")));
}

void TestConfiguration::caseChangeAsksPerColumn()
{
    SettingsFixture f;
    // The product carries both a code and a name in lower case, so a change that reached an
    // unticked column would show.
    f.addProduct("dc1", {{"ItemCode", "ab-1"}, {"ItemName", "red chair"}, {"CatId", "Root"}});
    FrmMaster w;
    w.show();
    Chk(&w, "CheFormat(0)")->setChecked(true);
    Chk(&w, "CheFormat(1)")->setChecked(true);
    Opt(&w, "OptCase(2)")->click();
    // Answers are taken in the order of the questions: the categories ask first, then the product
    // names. Swapping these two lines would turn the expected results round.
    f.prompts().answer(zk::MsgResult::No);    // categories
    f.prompts().answer(zk::MsgResult::Yes);   // product names
    w.CmdChgCase_Click();
    QCOMPARE(f.prompts().count(), 2);
    QVERIFY(f.prompts().messages().at(1).startsWith(QStringLiteral("Click yes to apply changes on your products name.")));
    QCOMPARE(f.value("select ItemName from tblPictures").toString(), QStringLiteral("RED CHAIR"));
    QCOMPARE(f.value("select ItemCode from tblPictures").toString(), QStringLiteral("ab-1"));
    // No was the answer for the categories, so the root keeps its text and the flag that the
    // fixture cleared must stay clear.
    QCOMPARE(f.value("select Category from tblCategories where IDCat = 'Root'").toString(), QStringLiteral("Category"));
    QVERIFY(!CategoriesChanged);
    // CoName contains the item name, so it has to be rebuilt when the name changes or the two
    // would disagree.
    QVERIFY(f.value("select CoName from tblPictures").toString().contains(QStringLiteral("RED CHAIR")));

    // Proper case of the categories, the root included.
    f.prompts().clear();
    // Leaves only the categories ticked, so the product names are out of this second run.
    Chk(&w, "CheFormat(1)")->setChecked(false);
    Opt(&w, "OptCase(1)")->click();
    w.CmdChgCase_Click();
    // With option 1 the root's text goes from Category to category, which counts as a change and
    // sets the flag.
    QCOMPARE(f.value("select Category from tblCategories where IDCat = 'Root'").toString(), QStringLiteral("category"));
    QVERIFY(CategoriesChanged);
}

void TestConfiguration::dimensionApplyConvertsProducts()
{
    SettingsFixture f;   // seeded in inches
    // Going from unit 1 to unit 0 multiplies by 2.54, so 10, 5 and 2 become 25.4, 12.7 and 5.08.
    f.addProduct("dc1", {{"ItemL", 10}, {"ItemW", 5}, {"ItemH", 2}, {"CatId", "Root"}});
    // A width of zero stays zero, and the volume worked out from it must be zero too, although
    // length and height are set.
    f.addProduct("dc2", {{"ItemL", 10}, {"ItemW", 0}, {"ItemH", 2}, {"CatId", "Root"}});
    FrmMaster w;
    w.show();
    Opt(&w, "SSOptDimension(0)")->click();
    w.SSCommand1_Click();
    // The window's own record of the unit moves with Apply. That is why the save at the end finds
    // no unapplied change and asks nothing.
    QCOMPARE(w.OrignalDimen, 0);
    QCOMPARE(DimensionUnit, 0);
    // Apply writes the unit to [Default] at once, without waiting for the save; otherwise the
    // converted sizes could be read in the old unit.
    QCOMPARE(f.value("select Dimension from [Default]").toInt(), 0);
    QCOMPARE(f.value("select ItemL from tblPictures where IDPict = 'dc1'").toDouble(), 25.4);
    QCOMPARE(f.value("select ItemW from tblPictures where IDPict = 'dc1'").toDouble(), 12.7);
    QCOMPARE(f.value("select ItemH from tblPictures where IDPict = 'dc1'").toDouble(), 5.08);
    QCOMPARE(f.value("select ItemW from tblPictures where IDPict = 'dc2'").toDouble(), 0.0);
    QCOMPARE(f.value("select CBF from tblPictures where IDPict = 'dc2'").toDouble(), 0.0);
    // A second Apply of the same unit converts nothing; the save then asks nothing.
    w.SSCommand1_Click();
    // Converting twice would give 25.4 x 2.54 = 64.516.
    QCOMPARE(f.value("select ItemL from tblPictures where IDPict = 'dc1'").toDouble(), 25.4);
    QVERIFY(w.CmdOk_Click());
    QVERIFY(f.prompts().messages().isEmpty());
}

QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
