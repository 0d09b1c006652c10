// The caption catalogue and its seeding, the caption loader, the language
// settings and the language lists.
#include "TestEnv.h"
#include "captions/Captions.h"
#include "core/SharedState.h"
#include "platform/XArray.h"

#include <QComboBox>
#include <QtTest>

#include <memory>

namespace {

int Count(const QString& sql, const zk::Params& params = {})
{
    return DbConnection.scalar(sql, params).toInt();
}

QVariant EnglishText(const QString& code)
{
    return DbConnection.scalar(
        QStringLiteral("select Captiontext from tblLanguageCaption where Langcode='en' and Captioncode=?"), {code});
}

// Deleting first leaves exactly one row for the language and code, whether or not there was one
// before. The text is a QVariant so that a null can be stored as well as an empty string.
void SetText(const QString& language, const QString& code, const QVariant& text)
{
    DbConnection.execute(QStringLiteral("delete from tblLanguageCaption where Langcode=? and Captioncode=?"),
                         {language, code});
    DbConnection.execute(QStringLiteral("insert into tblLanguageCaption(Captioncode,Langcode,Captiontext) values(?,?,?)"),
                         {code, language, text});
}

// Each binding pairs a code with a pointer to its caption variable, so this reads the value as it
// is now. The comparison is exact, case included; an unknown code ends the test program.
QString ValueOf(const QString& code)
{
    for (const CaptionBinding& b : CaptionBindings())
        if (QString::fromLatin1(b.code) == code)
            return *b.value;
    qFatal("unknown caption code %s", qPrintable(code));
    return QString();
}

}  // namespace

// init() leaves the caption tables empty, and each test starts the catalogue itself. That lets a
// test look at the empty tables or put an obstacle in place before the seeding.
class TestCaptions : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void firstStartFillsTablesOnce();
    void laterStartsKeepUserChanges();
    void failingInsertSkipsOnlyItsRow();
    void loadFallsBackPerCode_data();
    void loadFallsBackPerCode();
    void resetThenLoadRestoresDefaults();
    void languageCodeWithApostrophe();
    void languageSettings_data();
    void languageSettings();
    void missingOptionsRecord();
    void languageList();
    void translationScript();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestCaptions::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    // Names English as the output language, which the catalogue loads at the end of its start.
    DbConnection.execute(QStringLiteral("insert into [Default](Languagecode,Paymentprocesscode) values('en','mailto')"));
}

void TestCaptions::cleanup()
{
    // The connection is closed before the environment that opened it is destroyed.
    DbConnection.close();
    m_env.reset();
}

void TestCaptions::firstStartFillsTablesOnce()
{
    QCOMPARE(Count(QStringLiteral("select count(*) from tblCaption")), 0);
    InitCaptionCatalog();

    QCOMPARE(Count(QStringLiteral("select count(*) from tblCaption")), 89);
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguage")), 1);
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguage where Langname='english' and Langcode='en'")), 1);
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguageCaption where Langcode='en'")), 89);
    // The same number without a language filter shows that no text was stored under any other
    // language.
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguageCaption")), 89);

    // Lengths and texts as the catalogue lists them.
    const auto length = [](const char* code) {
        return DbConnection.scalar(QStringLiteral("select Captionlength from tblCaption where Captioncode=?"),
                                   {QString::fromLatin1(code)}).toInt();
    };
    QCOMPARE(length("itmcd"), 10);
    QCOMPARE(length("nxt"), 25);
    QCOMPARE(length("prev"), 25);
    QCOMPARE(length("fx"), 20);
    QCOMPARE(length("utnm"), 75);
    QCOMPARE(EnglishText(QStringLiteral("cfmsg")).toString(),
             QStringLiteral("I'm Sorry, your cart is full, please proceed to checkout."));
    QCOMPARE(EnglishText(QStringLiteral("rmcartmsg")).toString(),
             QStringLiteral("Click 'Ok' to remove this product from your shopping cart."));
    // tblCaption holds the description of a code and tblLanguageCaption its text in a language.
    // Both columns are called Captiontext, so take care which table a query names.
    QCOMPARE(DbConnection.scalar(QStringLiteral("select Captiontext from tblCaption where Captioncode='mv'")).toString(),
             QStringLiteral("Magnifying Mapping View"));
    // Every default fits its length.
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguageCaption c join tblCaption t "
                                  "on t.Captioncode=c.Captioncode where length(c.Captiontext) > t.Captionlength")),
             0);

    // The output language is loaded, the captions outside the catalogue included.
    QCOMPARE(CaptionItemCode, QStringLiteral("Code"));
    QCOMPARE(CaptionMinOrderQuantity, QStringLiteral("M.O.Q"));
    QCOMPARE(CaptionRemoveLink, QStringLiteral("Remove"));
    QCOMPARE(CaptionSeeAlso, QStringLiteral("See Also"));
    QCOMPARE(CaptionNewItems, QStringLiteral("New Items"));
    // Walks all bindings, not only the captions named above, so a new binding without a default
    // text fails here with its code in the message.
    for (const CaptionBinding& b : CaptionBindings())
        QVERIFY2(!b.value->trimmed().isEmpty(), b.code);

    // A second start adds nothing and says nothing.
    InitCaptionCatalog();
    QCOMPARE(Count(QStringLiteral("select count(*) from tblCaption")), 89);
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguage")), 1);
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguageCaption")), 89);
    QCOMPARE(m_env->prompts().count(), 0);
}

void TestCaptions::laterStartsKeepUserChanges()
{
    InitCaptionCatalog();
    // Changes one description and one English text as a user could. Both rows exist at the next
    // start, so neither may be overwritten by its default.
    DbConnection.execute(QStringLiteral("update tblCaption set Captiontext='Colour' where Captioncode='addinfo1'"));
    SetText(QStringLiteral("en"), QStringLiteral("pr"), QStringLiteral("Cost"));
    // Language "en" and some of its texts lost: the next start puts back what is missing only.
    DbConnection.execute(QStringLiteral("delete from tblLanguage"));
    DbConnection.execute(QStringLiteral("delete from tblLanguageCaption where Captioncode in ('qu','wt')"));

    InitCaptionCatalog();
    QCOMPARE(DbConnection.scalar(QStringLiteral("select Captiontext from tblCaption where Captioncode='addinfo1'")).toString(),
             QStringLiteral("Colour"));
    QCOMPARE(EnglishText(QStringLiteral("pr")).toString(), QStringLiteral("Cost"));
    QCOMPARE(EnglishText(QStringLiteral("qu")).toString(), QStringLiteral("Quantity"));
    QCOMPARE(EnglishText(QStringLiteral("wt")).toString(), QStringLiteral("Weight"));
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguage where Langcode='en'")), 1);
    QCOMPARE(CaptionPrice, QStringLiteral("Cost"));
    QCOMPARE(m_env->prompts().count(), 0);
}

void TestCaptions::failingInsertSkipsOnlyItsRow()
{
    // The very first row the seeding offers is refused by something other than
    // a duplicate key.
    DbConnection.execute(QStringLiteral("create trigger refuse_code before insert on tblCaption "
                                        "when new.Captioncode='itmcd' begin select raise(abort,'refused'); end"));
    InitCaptionCatalog();

    // One of the 89 rows is refused and the other 88 arrive, although the refusal comes at the
    // very first. An error on one row must not end the seeding.
    QCOMPARE(Count(QStringLiteral("select count(*) from tblCaption")), 88);
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguage where Langcode='en'")), 1);
    // The language texts are seeded apart from the catalogue rows: itmcd has its English text even
    // though its row in tblCaption is missing.
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguageCaption where Langcode='en'")), 89);
    // The list of built-in texts is complete as well. It has more entries than the catalogue
    // because some captions have no catalogue row.
    QCOMPARE(DefaultCaptionTexts.size(), 100);
    QCOMPARE(CaptionPrice, QStringLiteral("Price"));
    QCOMPARE(CaptionItemCode, QStringLiteral("Code"));
}

void TestCaptions::loadFallsBackPerCode_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariant>("french");    // invalid: no row
    QTest::addColumn<QVariant>("english");   // invalid: no row
    QTest::addColumn<QString>("expected");

    // An invalid QVariant means that no row is written. A QVariant with a type but no value is
    // valid and null, so it writes a row whose text is null. The loader treats the two
    // differently.
    const QVariant none;
    const QVariant null = QVariant(QMetaType::fromType<QString>());
    QTest::newRow("french text") << "pr" << QVariant("Prix") << QVariant("Price") << "Prix";
    QTest::newRow("no french row: english") << "pr" << none << QVariant("Cost") << "Cost";
    QTest::newRow("empty french: english") << "pr" << QVariant("") << QVariant("Cost") << "Cost";
    QTest::newRow("spaces in french: english") << "pr" << QVariant("  ") << QVariant("Cost") << "Cost";
    // The blank French text sends the loader to English, but there is no row to take its place, so
    // the two spaces stay.
    QTest::newRow("spaces without english row stay") << "pr" << QVariant("  ") << none << "  ";
    // The built-in text comes in when the English row exists but has no text. With no row at all,
    // as in the next case, the caption ends up empty.
    QTest::newRow("null english: built-in") << "qu" << none << null << "Quantity";
    QTest::newRow("no row at all: empty") << "qu" << none << none << "";
    // For addimg a blank text in the chosen language leads straight to the built-in Closeouts and
    // passes over the English Extras. Only a missing row, as in the next case, leads to English.
    QTest::newRow("addimg empty: built-in first") << "addimg" << QVariant("") << QVariant("Extras") << "Closeouts";
    QTest::newRow("addimg no row: english") << "addimg" << none << QVariant("Extras") << "Extras";
    // Some captions bring a text of their own. It replaces a null or empty English text here and,
    // for hi below, serves even when no row exists, where qu would be empty.
    QTest::newRow("see also: own text") << "sa" << none << null << "See Also";
    QTest::newRow("new items: own text") << "ni" << none << QVariant("") << "New Items";
    QTest::newRow("hot items without rows") << "hi" << none << none << "Hot Items";
    QTest::newRow("vendor stored") << "vdr" << QVariant("Lieferant") << none << "Lieferant";
}

void TestCaptions::loadFallsBackPerCode()
{
    QFETCH(QString, code);
    QFETCH(QVariant, french);
    QFETCH(QVariant, english);
    QFETCH(QString, expected);

    InitCaptionCatalog();
    DbConnection.execute(QStringLiteral("insert into tblLanguage(Langname,Langcode) values('french','fr')"));
    // Removes the code in every language, the seeded English row included, so that only the rows
    // of this case count. This has to follow InitCaptionCatalog, which would put a missing English
    // row back.
    DbConnection.execute(QStringLiteral("delete from tblLanguageCaption where Captioncode=?"), {code});
    // isValid() is true for a typed null as well, so the null cases do get their row; only the
    // invalid value is left out.
    if (french.isValid())
        SetText(QStringLiteral("fr"), code, french);
    if (english.isValid())
        SetText(QStringLiteral("en"), code, english);

    // Loads the language directly, without starting the catalogue again, since a start would fill
    // the gaps that the case has just made.
    LoadCaptions(QStringLiteral("fr"));
    QCOMPARE(ValueOf(code), expected);
    QCOMPARE(CaptionWeight, QStringLiteral("Weight"));   // untouched codes: English
}

void TestCaptions::resetThenLoadRestoresDefaults()
{
    InitCaptionCatalog();
    // Empties the caption variables but not the tables, so every value seen after the next load
    // must come from that load.
    ClearCaptions();
    for (const CaptionBinding& b : CaptionBindings())
        QVERIFY2(b.value->isEmpty(), b.code);

    // A language without a "wt" text and an English "wt" row without text.
    DbConnection.execute(QStringLiteral("insert into tblLanguage(Langname,Langcode) values('german','de')"));
    SetText(QStringLiteral("de"), QStringLiteral("pr"), QStringLiteral("Preis"));
    // German has no wt row and the English one is null, so the load goes through both and ends at
    // the built-in Weight. For pr it stops at the German Preis.
    SetText(QStringLiteral("en"), QStringLiteral("wt"), QVariant(QMetaType::fromType<QString>()));
    LoadCaptions(QStringLiteral("de"));
    QCOMPARE(CaptionPrice, QStringLiteral("Preis"));
    QCOMPARE(CaptionWeight, QStringLiteral("Weight"));

    // A code written in capitals is not the code.
    SetText(QStringLiteral("de"), QStringLiteral("ITMCD"), QStringLiteral("Artikel"));
    // The German row is stored under ITMCD while the caption asks for itmcd. Codes are compared
    // with case, so Artikel is passed over and the English Code is used.
    LoadCaptions(QStringLiteral("de"));
    QCOMPARE(CaptionItemCode, QStringLiteral("Code"));
}

void TestCaptions::languageCodeWithApostrophe()
{
    InitCaptionCatalog();
    // Joined into a statement between quotes, this code would read as two conditions, Langcode='x'
    // or Langcode='en', and match the English rows. As a bound value it is one name with its own
    // row.
    const QString code = QStringLiteral("x' or Langcode='en");
    DbConnection.execute(QStringLiteral("insert into tblLanguage(Langname,Langcode) values('odd',?)"), {code});
    SetText(code, QStringLiteral("pr"), QStringLiteral("Odd price"));

    LoadCaptions(code);
    // The price comes from the row of the odd code, and the item code, which has no row there,
    // from English. Together they show that the code is matched as a whole.
    QCOMPARE(CaptionPrice, QStringLiteral("Odd price"));
    QCOMPARE(CaptionItemCode, QStringLiteral("Code"));

    // As the configured output language it is known, kept and loaded.
    DbConnection.execute(QStringLiteral("update [Default] set Languagecode=?"), {code});
    // Clears the captions so that the price checked below cannot be left over from the load above.
    ClearCaptions();
    InitCaptionCatalog();
    QCOMPARE(DbConnection.scalar(QStringLiteral("select Languagecode from [Default]")).toString(), code);
    QCOMPARE(CaptionPrice, QStringLiteral("Odd price"));
    // The second start finds every English text in place and adds none, whatever the output
    // language is.
    QCOMPARE(Count(QStringLiteral("select count(*) from tblLanguageCaption where Langcode='en'")), 89);
    QCOMPARE(m_env->prompts().count(), 0);
}

void TestCaptions::languageSettings_data()
{
    QTest::addColumn<QVariant>("language");
    QTest::addColumn<QVariant>("payment");
    QTest::addColumn<QVariant>("script");
    QTest::addColumn<QString>("expectedLanguage");
    QTest::addColumn<QString>("expectedPrice");
    QTest::addColumn<QString>("expectedPayment");
    QTest::addColumn<bool>("defaultScript");

    const QVariant null = QVariant(QMetaType::fromType<QString>());
    // All three values are usable, so all stay as they are. Prix shows that the captions were
    // loaded in the language that was kept.
    QTest::newRow("known language kept") << QVariant("fr") << QVariant("paypal") << QVariant("<script/>")
                                         << "fr" << "Prix" << "paypal" << false;
    // A code that is not in tblLanguage is replaced by en. The payment code and the script in the
    // same record are judged on their own and stay.
    QTest::newRow("unknown language") << QVariant("xx") << QVariant("mailto") << QVariant("x") << "en" << "Price"
                                      << "mailto" << false;
    QTest::newRow("null language") << null << null << null << "en" << "Price" << "mailto" << true;
    QTest::newRow("empty language") << QVariant("") << QVariant("") << QVariant("") << "en" << "Price" << "mailto"
                                    << true;
    // The two settings are checked differently: two spaces count as a payment code and are kept,
    // but count as no script and are replaced by the default.
    QTest::newRow("blank payment kept, blank script replaced")
        << QVariant("en") << QVariant("  ") << QVariant("  ") << "en" << "Price" << "  " << true;
}

void TestCaptions::languageSettings()
{
    QFETCH(QVariant, language);
    QFETCH(QVariant, payment);
    QFETCH(QVariant, script);
    QFETCH(QString, expectedLanguage);
    QFETCH(QString, expectedPrice);
    QFETCH(QString, expectedPayment);
    QFETCH(bool, defaultScript);

    InitCaptionCatalog();
    DbConnection.execute(QStringLiteral("insert into tblLanguage(Langname,Langcode) values('french','fr')"));
    // The only French text. InitCaptionCatalog has already loaded the English Price, so Prix can
    // appear only if the settings step loads the captions again.
    SetText(QStringLiteral("fr"), QStringLiteral("pr"), QStringLiteral("Prix"));
    DbConnection.execute(
        QStringLiteral("update [Default] set Languagecode=?, Paymentprocesscode=?, Languagetranslationscript=?"),
        {language, payment, script});

    EnsureLanguageSettings();
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select Languagecode,Paymentprocesscode,Languagetranslationscript from [Default]"));
    // The settings are corrected in the existing record; no second one may be added beside it.
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("Languagecode")), expectedLanguage);
    QCOMPARE(rs.text(QStringLiteral("Paymentprocesscode")), expectedPayment);
    // When the script is expected to stay, it is compared with the exact text put in, so any
    // trimming or rewriting would fail the case.
    QCOMPARE(rs.text(QStringLiteral("Languagetranslationscript")),
             defaultScript ? DefaultTranslationScript() : script.toString());
    QCOMPARE(CaptionPrice, expectedPrice);
}

void TestCaptions::missingOptionsRecord()
{
    InitCaptionCatalog();
    // The record is removed only after the catalogue has started, so EnsureLanguageSettings alone
    // has to create it. The cleared captions show below that it loads the texts too.
    DbConnection.execute(QStringLiteral("delete from [Default]"));
    ClearCaptions();
    EnsureLanguageSettings();
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select Languagecode,Paymentprocesscode,Languagetranslationscript,Thumbsperpage from [Default]"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.text(QStringLiteral("Languagecode")), QStringLiteral("en"));
    QCOMPARE(rs.text(QStringLiteral("Paymentprocesscode")), QStringLiteral("mailto"));
    QCOMPARE(rs.text(QStringLiteral("Languagetranslationscript")), DefaultTranslationScript());
    QCOMPARE(rs.integer(QStringLiteral("Thumbsperpage")), 200);   // the database's default
    QCOMPARE(CaptionItemCode, QStringLiteral("Code"));
}

void TestCaptions::languageList()
{
    InitCaptionCatalog();
    // The spaces around the name and the code are stored on purpose: the list must hold both
    // trimmed, as french and fr.
    DbConnection.execute(QStringLiteral("insert into tblLanguage(Langname,Langcode) values('  french ',' fr ')"));
    QComboBox list;
    zk::XArray rows;
    for (int pass = 0; pass < 2; ++pass) {   // a second fill gives the same rows once
        FillLanguageList(&list, rows);
        // The first dimension counts languages and starts at 1. The second starts at 0 and holds
        // the name and then the code, so Value(2, 1) is the code of the second language.
        QCOMPARE(rows.LowerBound(1), 1);
        QCOMPARE(rows.Count(1), 2);
        QCOMPARE(rows.Value(1, 0).toString(), QStringLiteral("english"));
        QCOMPARE(rows.Value(1, 1).toString(), QStringLiteral("en"));
        QCOMPARE(rows.Value(2, 0).toString(), QStringLiteral("french"));
        QCOMPARE(rows.Value(2, 1).toString(), QStringLiteral("fr"));
        QCOMPARE(list.count(), 2);
    }
    // With no languages left, a fill must still clear the array, which holds two rows from the
    // passes above.
    DbConnection.execute(QStringLiteral("delete from tblLanguage"));
    FillLanguageList(&list, rows);
    QCOMPARE(rows.Count(1), 0);
}

void TestCaptions::translationScript()
{
    const QString script = DefaultTranslationScript();
    const QStringList lines = script.split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 17);   // 16 lines, each ending in CR LF
    QVERIFY(lines.last().isEmpty());
    QCOMPARE(lines.at(0), QStringLiteral("<script language='JavaScript' type='text/javascript'>"));
    // Only the start and the end of this line are checked, so the host in the form's target may
    // change without breaking the test.
    QVERIFY(lines.at(2).startsWith(QStringLiteral("document.write ('<FORM action=http://")));
    QVERIFY(lines.at(2).contains(QStringLiteral("/translate>')")));
    // The address of the page is not part of the script: the browser puts in location.href when
    // the line runs. The blank at the end of the expected text belongs to the line and is compared
    // too.
    QCOMPARE(lines.at(4), QStringLiteral("document.write (\"<INPUT type=hidden size=55 value='\"+ location.href + \"' "
                                         "name=u>\") "));
    QCOMPARE(lines.at(8), QStringLiteral("document.write ('<OPTION value=en|fr>English to French</OPTION>') "));
    QCOMPARE(lines.at(13), QStringLiteral("document.write ('<INPUT type=hidden value=/language_tools name=prev>"
                                          "<INPUT type=submit value=Go></FORM>')"));
    QCOMPARE(lines.at(15), QStringLiteral("</script>"));
}

// The test class is declared in this source file, so the generated moc code has to be included
// below, after the class.
QTEST_MAIN(TestCaptions)
#include "tst_captions.moc"
