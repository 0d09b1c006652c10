// The company profile: its checks, the Person row, and the FAQ and terms
// documents copied into PersionalInfo and found again.
#include "SettingsFixture.h"
#include "../support/TextFit.h"

#include "core/SharedState.h"
#include "platform/PlainText.h"
#include "settings/CompanyProfile.h"
#include "settings/FrmPersonInfo.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

namespace {

QLineEdit* Box(QWidget* w, const QString& name) { return SettingsFixture::control<QLineEdit>(w, name); }
QRadioButton* Opt(QWidget* w, const QString& name) { return SettingsFixture::control<QRadioButton>(w, name); }

// Reads DataFolderPath at the moment of the call, so it is right only after a fixture has set that
// global. An empty name gives the folder itself, which emptyTables relies on.
QString CopyPath(const QString& name)
{
    return QDir(QDir(DataFolderPath).filePath(DataNames::CompanyDocuments)).filePath(name);
}

// A file that cannot be opened reads as empty bytes, so an absent copy fails the comparison with
// its expected text instead of stopping the test.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

// Each slot that needs the database builds its own fixture, so no test sees rows left by another.
// A slot ending in _data supplies the rows for the slot of the same name, which then runs once per
// row.
class TestCompany : public QObject {
    Q_OBJECT
private slots:
    void validationMessages_data();
    void validationMessages();
    void profileIsSavedAsTyped();
    void storedTextsSurviveASave_data();
    void storedTextsSurviveASave();
    void documentsAreCopiedAndFoundAgain();
    void changedExtensionKeepsTheEarlierCopy();
    void failedCopyWritesNothing();
    void webLinks();
    void emptyTables();
    void copyName_data();
    void copyName();
    void labelsShowTheirWholeText();
};

// The two required boxes treat blanks differently: three spaces count as an empty e-mail but pass
// as a name. An empty message column marks the row whose save must succeed.
void TestCompany::validationMessages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message");
    QTest::newRow("no name") << "" << "sales@example.com" << "Fill enterprise name.";
    QTest::newRow("blank e-mail") << "Acme" << "   " << "Fill enterprise email Id.";
    QTest::newRow("bad e-mail") << "Acme" << "sales@@example" << "Fill valid email Id.";
    QTest::newRow("blank name passes") << "   " << "sales@example.com" << "";
}

void TestCompany::validationMessages()
{
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, message);
    // The fixture must stand before the window, because the window fills its boxes from the shared
    // connection. Destruction runs in reverse, so the window is also gone before the connection
    // closes.
    SettingsFixture f;
    FrmPersonInfo w;
    w.show();
    Box(&w, "txtCompanyName")->setText(name);
    Box(&w, "txtEmail")->setText(email);
    const bool saved = w.CmdSave_Click();
    if (message.isEmpty()) {
        QVERIFY(saved);
        QVERIFY(f.prompts().messages().isEmpty());
        // The stored name is compared with the typed one unchanged, so the three spaces of the
        // last row must arrive untrimmed.
        QCOMPARE(f.value("select compname from Person").toString(), name);
        return;
    }
    QVERIFY(!saved);
    QVERIFY(w.isVisible());
    // Comparing the whole list also fails when a refused save shows a second message.
    QCOMPARE(f.prompts().messages(), QStringList{message});
    QCOMPARE(f.prompts().records().last().icon, zk::MsgIcon::Critical);
    QCOMPARE(f.value("select compname from Person").toString(), QStringLiteral("My Company"));
}

void TestCompany::profileIsSavedAsTyped()
{
    SettingsFixture f;
    // A null RepAdd2 must open as US$ and be stored as US$ by the save. The brief note is planted
    // so that a save which wiped it would be noticed.
    f.exec("update Person set RepAdd2 = null, Briefnote = 'kept note'");
    {
        FrmPersonInfo w;
        QCOMPARE(Box(&w, "TxtAdd2")->text(), QStringLiteral("US$"));
        Box(&w, "txtCompanyName")->setText("O'Brien, Sons; Ltd");
        SettingsFixture::control<QPlainTextEdit>(&w, "txtAddress")->setPlainText("1 Main St\nSpringfield");
        Box(&w, "txtEmail")->setText("sales@example.com");
        Box(&w, "TxtEmail1")->setText("not checked");
        Box(&w, "txtPhone")->setText("+1 555");
        Box(&w, "TxtWeb")->setText("www.example.org");
        QVERIFY(w.CmdSave_Click());
    }
    QCOMPARE(f.value("select compname from Person").toString(), QStringLiteral("O'Brien, Sons; Ltd"));
    // The box separates lines with a bare LF, and the save stores CR LF in its place.
    QCOMPARE(f.value("select Address from Person").toString(), QStringLiteral("1 Main St\r\nSpringfield"));
    QCOMPARE(f.value("select Email1 from Person").toString(), QStringLiteral("not checked"));
    QCOMPARE(f.value("select RepAdd2 from Person").toString(), QStringLiteral("US$"));
    QCOMPARE(f.value("select Briefnote from Person").toString(), QStringLiteral("kept note"));
    QCOMPARE(f.value("select RepCity from Person").toString(), QStringLiteral("My City"));
    QCOMPARE(f.count("Person"), 1);
}

// A plain text edit hands its lines back separated by LF only. Writing the box text back would
// therefore change both rows, which is why an untouched text needs separate care.
void TestCompany::storedTextsSurviveASave_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("CR LF lines") << QString("1 Main St\r\nSpringfield\r\n");
    QTest::newRow("lone CR") << QString("1 Main St\rSpringfield");
}

void TestCompany::storedTextsSurviveASave()
{
    // The address and the brief note, left untouched, are stored back byte for byte.
    QFETCH(QString, text);
    SettingsFixture f;
    // The prefix makes the two columns differ, so a save that mixed them up could not pass.
    f.exec("update Person set Address = ?, Briefnote = ?", {text, QStringLiteral("note:") + text});
    FrmPersonInfo w;
    w.show();
    QTest::mouseClick(SettingsFixture::control<QPushButton>(&w, "CmdSave"), Qt::LeftButton);
    QVERIFY(!w.isVisible());
    QCOMPARE(f.value("select Address from Person").toString(), text);
    QCOMPARE(f.value("select Briefnote from Person").toString(), QStringLiteral("note:") + text);
}

void TestCompany::documentsAreCopiedAndFoundAgain()
{
    SettingsFixture f;
    // The upper-case extension is deliberate: Guide.PDF must become PIFAQ.PDF, the fixed prefix
    // plus the source's extension in its own letter case.
    const QString faqSource = f.env().writeFile("docs/Guide.PDF", "faq v1");
    const QString termsSource = f.env().writeFile("docs/terms.txt", "terms v1");
    {
        FrmPersonInfo w;
        w.show();
        Opt(&w, "TxtFAQOptWL(1)")->click();
        // The answer is queued before the handler runs, because the file dialog takes it from the
        // scripted prompts while the handler is still at work.
        f.prompts().answerFile(faqSource);
        w.SSCommand1_Click();
        // Until the save the box holds the chosen source path; the copy is made by CmdSave_Click.
        QCOMPARE(Box(&w, "TxtFAQpath")->text(), faqSource);
        QCOMPARE(f.prompts().records().last().title, QStringLiteral("Open"));
        QVERIFY(f.prompts().records().last().filter.contains(QStringLiteral("*.PDF")));
        Opt(&w, "OptWL(1)")->click();
        f.prompts().answerFile(termsSource);
        w.CmdPath_Click();
        QVERIFY(w.CmdSave_Click());
    }
    QCOMPARE(Read(CopyPath("PIFAQ.PDF")), QByteArray("faq v1"));
    QCOMPARE(Read(CopyPath("PITC.txt")), QByteArray("terms v1"));
    QCOMPARE(f.value("select FAQFileName from TblFAQ where Id = 1").toString(), QStringLiteral("PIFAQ.PDF"));
    QCOMPARE(f.value("select FAQDesPath from TblFAQ where Id = 1").toString(), faqSource);
    QVERIFY(f.value("select FAQWLFile from TblFAQ where Id = 1").toInt() != 0);
    QCOMPARE(f.value("select FileName from TblFAQ where Id = 1").toString(), QStringLiteral("PITC.txt"));

    // Found again: the boxes show the copies; saving again copies nothing.
    QFile::remove(faqSource);
    // The source comes back with other content, so a second save that copied from it would turn
    // the stored copy into v2.
    f.env().writeFile("docs/Guide.PDF", "faq v2");
    FrmPersonInfo again;
    again.show();
    QCOMPARE(Box(&again, "TxtFAQpath")->text(), CopyPath("PIFAQ.PDF"));
    QCOMPARE(Box(&again, "TxtBSDPath")->text(), CopyPath("PITC.txt"));
    // The box now shows the copy, and only the tooltip still tells where the terms document came
    // from.
    QCOMPARE(Box(&again, "TxtBSDPath")->toolTip(), zk::PlainToolTip(termsSource));
    QVERIFY(Opt(&again, "TxtFAQOptWL(1)")->isChecked());
    QVERIFY(SettingsFixture::control<QPushButton>(&again, "SSCommand1")->isEnabled());
    QVERIFY(again.CmdSave_Click());
    QCOMPARE(Read(CopyPath("PIFAQ.PDF")), QByteArray("faq v1"));
    QCOMPARE(f.value("select FAQFileName from TblFAQ where Id = 1").toString(), QStringLiteral("PIFAQ.PDF"));
}

void TestCompany::changedExtensionKeepsTheEarlierCopy()
{
    SettingsFixture f;
    const QString pdf = f.env().writeFile("docs/a.pdf", "pdf");
    const QString doc = f.env().writeFile("docs/b.doc", "doc");
    const QString upper = f.env().writeFile("docs/c.PDF", "PDF upper");
    // Each pass saves from a new window. After two passes PITC.pdf and PITC.doc lie side by side;
    // the third brings PITC.PDF, which has to take the place of PITC.pdf and leave PITC.doc alone.
    for (const QString& source : {pdf, doc, upper}) {
        FrmPersonInfo w;
        Opt(&w, "OptWL(1)")->click();
        Box(&w, "TxtBSDPath")->setText(source);
        QVERIFY(w.CmdSave_Click());
    }
    QCOMPARE(Read(CopyPath("PITC.doc")), QByteArray("doc"));
    // A copy of the same name in another letter case is replaced, not doubled.
    QCOMPARE(Read(CopyPath("PITC.PDF")), QByteArray("PDF upper"));
    // This check relies on a file system that tells letter case apart, where PITC.pdf and PITC.PDF
    // are two names.
    QVERIFY(!QFile::exists(CopyPath("PITC.pdf")));
    QCOMPARE(f.value("select FileName from TblFAQ where Id = 1").toString(), QStringLiteral("PITC.PDF"));
}

void TestCompany::failedCopyWritesNothing()
{
    SettingsFixture f;
    const QString source = f.env().writeFile("docs/faq.pdf", "faq");
    // Name and flag are joined so that one comparison covers both. The ifnull is needed because
    // joining a null with || makes the whole result null.
    const QString before = f.value("select FAQFileName || '|' || ifnull(FAQWLFile, '') from TblFAQ where Id = 1").toString();
    // The copy's name is taken by a folder: the copy cannot be put in place.
    QVERIFY(QDir().mkpath(CopyPath("PIFAQ.pdf") + "/inside"));
    FrmPersonInfo w;
    w.show();
    Box(&w, "txtCompanyName")->setText("Changed");
    Box(&w, "txtEmail")->setText("sales@example.com");
    Opt(&w, "TxtFAQOptWL(1)")->click();
    Box(&w, "TxtFAQpath")->setText(source);
    QVERIFY(!w.CmdSave_Click());
    QVERIFY(w.isVisible());
    QVERIFY2(f.prompts().lastMessage().startsWith(QStringLiteral("The document could not be copied.\n")),
             qPrintable(f.prompts().lastMessage()));
    QVERIFY(f.prompts().lastMessage().contains(QStringLiteral("PIFAQ.pdf")));
    QCOMPARE(f.prompts().records().last().icon, zk::MsgIcon::Critical);
    // The company name was valid and typed before the copy failed, so finding the old one shows
    // that the profile is not stored without its documents.
    QCOMPARE(f.value("select compname from Person").toString(), QStringLiteral("My Company"));
    QCOMPARE(f.value("select FAQFileName || '|' || ifnull(FAQWLFile, '') from TblFAQ where Id = 1").toString(), before);
    // Neither a half-made temporary copy nor an open transaction may remain, since the same window
    // saves again just below.
    QVERIFY(!QFile::exists(CopyPath("PIFAQ.pdf.tmp")));
    QCOMPARE(DbConnection.transactionDepth(), 0);
    // A source that names no file is stored without a copy.
    Box(&w, "TxtFAQpath")->setText(QDir(DataFolderPath).filePath("missing.pdf"));
    QVERIFY(w.CmdSave_Click());
    // The name was typed before the refused save and not again, so the window must have kept it.
    QCOMPARE(f.value("select compname from Person").toString(), QStringLiteral("Changed"));
    QCOMPARE(f.value("select FAQDesPath from TblFAQ where Id = 1").toString(),
             QDir(DataFolderPath).filePath("missing.pdf"));
}

void TestCompany::webLinks()
{
    SettingsFixture f;
    // A document is stored first, so that the later switch to a web link has an earlier copy to
    // leave in place.
    const QString source = f.env().writeFile("docs/terms.pdf", "terms");
    {
        FrmPersonInfo w;
        Opt(&w, "OptWL(1)")->click();
        Box(&w, "TxtBSDPath")->setText(source);
        QVERIFY(w.CmdSave_Click());
    }
    {
        FrmPersonInfo w;
        Opt(&w, "OptWL(0)")->click();
        QVERIFY(!SettingsFixture::control<QPushButton>(&w, "CmdPath")->isEnabled());
        Box(&w, "TxtBSDPath")->setText("https://example.org/terms");
        Opt(&w, "TxtFAQOptWL(0)")->click();
        Box(&w, "TxtFAQpath")->setText("https://example.org/faq");
        QVERIFY(w.CmdSave_Click());
    }
    QVERIFY(QFile::exists(CopyPath("PITC.pdf")));   // the earlier copy stays
    QCOMPARE(f.value("select DesPath from TblFAQ where Id = 1").toString(), QStringLiteral("https://example.org/terms"));
    // For a link both columns hold the address, while for a document FileName holds the name of
    // the copy and DesPath its source.
    QCOMPARE(f.value("select FileName from TblFAQ where Id = 1").toString(), QStringLiteral("https://example.org/terms"));
    QCOMPARE(f.value("select WLFile from TblFAQ where Id = 1").toInt(), 0);
    FrmPersonInfo w;
    QVERIFY(Opt(&w, "OptWL(0)")->isChecked());
    QCOMPARE(Box(&w, "TxtBSDPath")->text(), QStringLiteral("https://example.org/terms"));
    QCOMPARE(Box(&w, "TxtFAQpath")->text(), QStringLiteral("https://example.org/faq"));
    QVERIFY(!SettingsFixture::control<QPushButton>(&w, "SSCommand1")->isEnabled());
}

// The two tables behave differently when empty. The save leaves Person at zero rows and still
// reports success, whereas TblFAQ gets its row with Id 1 back.
void TestCompany::emptyTables()
{
    SettingsFixture f;
    f.exec("delete from TblFAQ");
    f.exec("delete from Person");
    FrmPersonInfo w;
    QVERIFY(Opt(&w, "OptWL(1)")->isChecked());
    QVERIFY(Opt(&w, "TxtFAQOptWL(1)")->isChecked());
    QVERIFY(Box(&w, "TxtBSDPath")->text().isEmpty());
    QCOMPARE(Box(&w, "TxtFAQName")->text(), QStringLiteral("Company FAQ"));
    Box(&w, "txtCompanyName")->setText("Acme");
    Box(&w, "txtEmail")->setText("sales@example.com");
    QVERIFY(w.CmdSave_Click());
    QCOMPARE(f.count("Person"), 0);
    // An empty path has no extension, so the name is the bare prefix and its dot. No file stands
    // behind it, as the check of the folder below shows.
    QCOMPARE(f.value("select FAQFileName from TblFAQ where Id = 1").toString(), QStringLiteral("PIFAQ."));
    QCOMPARE(f.value("select FileName from TblFAQ where Id = 1").toString(), QStringLiteral("PITC."));
    QCOMPARE(f.value("select DesName from TblFAQ where Id = 1").toString(), QStringLiteral("Company terms and conditions"));
    QVERIFY(QDir(CopyPath(QString())).isEmpty());
}

// The extension is what follows the last dot of the file name, so a.b.html gives html. A dot in a
// folder does not count: /x.y/README ends as PIFAQ. with nothing after the dot.
void TestCompany::copyName_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("name");
    QTest::newRow("extension case kept") << "/x/Guide.PDF" << "PIFAQ.PDF";
    QTest::newRow("last dot") << "/x/a.b.html" << "PIFAQ.html";
    QTest::newRow("no dot") << "/x/README" << "PIFAQ.";
    QTest::newRow("dotted folder") << "/x.y/README" << "PIFAQ.";
}

void TestCompany::copyName()
{
    QFETCH(QString, source);
    QFETCH(QString, name);
    QCOMPARE(CompanyStore::DocumentCopyName(CompanyStore::kFaqPrefix, source), name);
}

// Every label of every page shows its whole text ("Telephone" kept its last
// stroke), measured in the label's own font.
void TestCompany::labelsShowTheirWholeText()
{
    SettingsFixture f;
    FrmPersonInfo w;
    w.show();
    // Pending layout events must run before anything is measured, or the labels may not have their
    // final sizes yet.
    QCoreApplication::processEvents();
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("SSIndexTab1"));
    QVERIFY(tabs);
    // Cut labels are gathered over all pages, so one failure lists them together instead of
    // stopping at the first.
    QStringList cut;
    for (int i = 0; i < tabs->count(); ++i) {
        // A page is made current before it is measured, because a hidden tab page need not be laid
        // out yet.
        tabs->setCurrentIndex(i);
        QCoreApplication::processEvents();
        cut << LabelsCutOff(tabs->widget(i));
    }
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
}

// The moc file is included at the end because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_MAIN(TestCompany)
#include "tst_company.moc"
