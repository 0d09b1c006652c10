// The export run: the data folder, the hand-over row and its dispatch, the
// query check, the save and the export dialog.
#include "SheetFixture.h"
#include "PinnedLocale.h"
#include "../support/NumberLocales.h"

#include "spreadsheet/ExportRun.h"
#include "spreadsheet/FrmDCatlog.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetState.h"

#include "platform/ProgramEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <optional>

// Runs the export against a SheetFixture and checks what comes out: the path returned, the
// messages shown, the files opened and the workbook read back. A typical slot inserts products,
// leaves a hand-over row holding a kind and a query, and calls the run; an empty path back means
// that nothing was saved. Slots with a _data partner run once for each row it adds. The export
// keeps its data folder and workbook path in shared variables, so a second run inside one slot has
// to reset them first.
class TestRun : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readDataFolder_data();
    void readDataFolder();
    void dispatch_data();
    void dispatch();
    void refusedQuery_data();
    void refusedQuery();
    void existingFileKeptWhenNotReplaced();
    void failedSaveIsReported();
    void proposedPath_data();
    void proposedPath();
    void dialogRunsOnceAndCloses();
};

// The texts below are written as a C desktop shows them.
void TestRun::initTestCase()
{
    // Qt Test calls this slot before the others, so the "Mar" expected without a named locale does
    // not depend on the machine's language.
    PinCLocale();
}

void TestRun::readDataFolder_data()
{
    QTest::addColumn<QByteArray>("ini");       // "-": no file; %1: the data folder
    QTest::addColumn<bool>("withDatabase");
    // True when ReadDataFolder() has to throw ProgramEnd for this row.
    QTest::addColumn<bool>("ends");
    QTest::newRow("no ini") << QByteArray("-") << true << true;
    QTest::newRow("empty ini") << QByteArray("") << true << true;
    QTest::newRow("blank line") << QByteArray("   \r\n") << true << true;
    // The blanks around the quotes and the field after the comma must go, while the blanks inside
    // the folder name must stay.
    QTest::newRow("quoted path with blanks") << QByteArray("   \"%1\"  ,x\r\n") << true << false;
    // The database is copied to the parent folder here, which must not make up for the missing
    // one.
    QTest::newRow("missing folder") << QByteArray("\"%1/nowhere\"\r\n") << true << true;
    // The folder exists in this row, so it is the absent Thumbs.mdb alone that ends the run.
    QTest::newRow("no database") << QByteArray("\"%1\"\r\n") << false << true;
}

void TestRun::readDataFolder()
{
    QFETCH(QByteArray, ini);
    QFETCH(bool, withDatabase);
    QFETCH(bool, ends);
    SheetFixture f(false);
    // A data folder whose name holds blanks.
    const QString folder = QDir(f.env().drive()).filePath(QStringLiteral("My Data Folder"));
    QDir().mkpath(folder);
    if (withDatabase)
        QVERIFY(QFile::copy(f.env().databasePath(), QDir(folder).filePath(QStringLiteral("Thumbs.mdb"))));
    // With "-" no file is written, while the empty row writes one of zero bytes, so absence and
    // emptiness are separate cases.
    if (ini != "-") {
        QFile file(QDir(f.programFolder()).filePath(QStringLiteral("dataCatalog.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A row without %1 is written unchanged, since arg() then finds nothing to replace.
        file.write(QString::fromUtf8(ini).arg(folder).toUtf8());
    }
    bool ended = false;
    // Catching the exception here lets the test go on to check the state left behind.
    try {
        ReadDataFolder();
    } catch (const ProgramEnd&) {
        ended = true;
    }
    QCOMPARE(ended, ends);
    QCOMPARE(SheetDataFolderPath, ends ? QString() : folder);
    // A run that ends there writes nothing and says nothing.
    if (ends) {
        // A valid query is handed over, so the empty result cannot be put down to a lack of work.
        f.handOver(1, SheetFixture::catalogueSql());
        QCOMPARE(f.run(), QString());
        QVERIFY(QDir(f.outputFolder() + QStringLiteral("/Excel")).isEmpty());
        QVERIFY(f.messages().isEmpty());
    }
}

void TestRun::dispatch_data()
{
    QTest::addColumn<int>("kind");         // -1: no hand-over row
    // The name expected on the first sheet, which is what tells the kinds apart.
    QTest::addColumn<QString>("itemSheet");  // empty: nothing saved
    QTest::newRow("9 customer offer") << 9 << "Estimation Sheet";
    QTest::newRow("10 supplier order") << 10 << "Order Sheet";
    QTest::newRow("1 presentation") << 1 << "Thumbnail view";
    QTest::newRow("2 album") << 2 << "Thumbnail view";
    QTest::newRow("0 other") << 0 << "Thumbnail view";
    QTest::newRow("empty hand-over") << -1 << QString();
}

void TestRun::dispatch()
{
    QFETCH(int, kind);
    QFETCH(QString, itemSheet);
    SheetFixture f;
    f.products(1);
    // Kinds 9 and 10 read this offer line and the others read the product, so either query finds
    // one row.
    f.insert(QStringLiteral("OfferItem"), {{"OfferId", "OF-1"}, {"ItemCode", "A1"}, {"ItemName", "Chair"}, {"ExportName", "Ch"}});
    // The two NULL columns keep their names in the result without reading a value from OfferItem.
    const QString offerSql = QStringLiteral("SELECT OfferId, ItemCode, ItemName, ExportName, Rate, Quantity, Amount, PictFileName, "
                                            "OFileName, NULL AS Buynow, Dimension, ItemL, ItemW, ItemH, Volume, ProductWeight, "
                                            "NULL AS UnitofM, AddInfo1, AddInfo2, AddInfo3, AddInfo4, AddInfo5 FROM OfferItem");
    if (kind >= 0)
        f.handOver(kind, kind == 9 || kind == 10 ? offerSql : SheetFixture::catalogueSql());
    const QString saved = f.run();
    if (itemSheet.isEmpty()) {
        QCOMPARE(saved, QString());
        QVERIFY(f.messages().isEmpty());
        return;
    }
    // On failure the messages shown are printed, as they tell why no path came back.
    QVERIFY2(!saved.isEmpty(), qPrintable(f.messages().join('\n')));
    QCOMPARE(f.openedFiles(), QStringList{saved});
    const QJsonObject book = f.readBack(saved);
    const QStringList sheets = book.value("sheets").toVariant().toStringList();
    QCOMPARE(sheets.mid(0, 3), (QStringList{itemSheet, "Full scale view", "Response Sheet"}));
    QCOMPARE(sheets.size(), 6);   // the new workbook's own sheets stay
    // The hand-over row stays for another run.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM TblExporttoExcel")).toInt(), 1);
}

void TestRun::refusedQuery_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("delete") << "DELETE FROM tblPictures";
    // It begins with a harmless SELECT, so looking at the first word alone would let the DELETE
    // through.
    QTest::newRow("select then delete") << "SELECT * FROM tblPictures; DELETE FROM tblPictures";
    // WITH can introduce a SELECT too, so the statement after the bracket has to decide.
    QTest::newRow("update in a with") << "WITH x AS (SELECT 1) UPDATE tblPictures SET ItemName = 'x'";
    QTest::newRow("attach") << "ATTACH DATABASE 'other.db' AS other";
    QTest::newRow("pragma") << "PRAGMA user_version = 4242";
    QTest::newRow("not sql") << "hello";
}

void TestRun::refusedQuery()
{
    QFETCH(QString, sql);
    SheetFixture f;
    f.products(3);
    f.handOver(2, sql);
    QCOMPARE(f.run(), QString());
    QCOMPARE(f.messages(), QStringList{kRefusedQueryMessage});
    // All three products must still be there, which a DELETE that got through would change.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM tblPictures")).toInt(), 3);
    QCOMPARE(f.db().scalar(QStringLiteral("PRAGMA user_version")).toInt() == 4242, false);
    QVERIFY(QDir(f.outputFolder() + QStringLiteral("/Excel")).isEmpty());
}

void TestRun::existingFileKeptWhenNotReplaced()
{
    SheetFixture f;
    f.products(1);
    f.handOver(1, SheetFixture::catalogueSql());
    const QString first = f.run();
    QVERIFY(!first.isEmpty());
    const QDateTime written = QFileInfo(first).lastModified();
    // The second run must start without the state of the first, yet meet the file it saved.
    ResetSheetState();
    // The answer has to be waiting before the run, because the question comes up in the middle of
    // it.
    f.prompts().answer(zk::MsgResult::No);
    QCOMPARE(f.run(), QString());
    const QStringList shown = f.messages();
    QCOMPARE(shown.size(), 2);   // the replace question, then the failure
    QVERIFY(shown[0].contains(QStringLiteral("already exists")));
    QVERIFY(shown[1].contains(QStringLiteral("not saved")));
    // An unchanged time of writing shows that the refused run left the first file alone.
    QCOMPARE(QFileInfo(first).lastModified(), written);
}

void TestRun::failedSaveIsReported()
{
    SheetFixture f;
    f.products(1);
    f.handOver(1, SheetFixture::catalogueSql());
    // The path is set by hand and RunExport() called directly, so the save meets a folder that was
    // never made.
    WorkbookPath = QDir(f.outputFolder()).filePath(QStringLiteral("no such folder/Book.xlsx"));
    QCOMPARE(RunExport(), QString());
    QCOMPARE(f.messages().size(), 1);
    QVERIFY(f.messages().first().contains(QStringLiteral("does not exist")));
    QVERIFY(f.openedFiles().isEmpty());
}

void TestRun::proposedPath_data()
{
    QTest::addColumn<QString>("locale");   // empty: the process's own
    QTest::addColumn<int>("monthNumber");
    QTest::addColumn<QString>("month");
    // Without a name no LocaleScope is made, and the locale pinned in initTestCase() applies.
    QTest::newRow("this desktop") << QString() << 3 << QStringLiteral("Mar");
    // The month as a date shows it standing alone, not as a running date
    // writes it ("M\u00e4rz", "Dez.").
    QTest::newRow("de_DE March") << "de_DE" << 3 << QStringLiteral("M\u00e4r");
    QTest::newRow("de_DE December") << "de_DE" << 12 << QStringLiteral("Dez");
    // An abbreviation's own full stop ("déc.", "dec.") is dropped before the "-".
    QTest::newRow("fr_FR December") << "fr_FR" << 12 << QStringLiteral("d\u00e9c");
    QTest::newRow("sv_SE December") << "sv_SE" << 12 << QStringLiteral("dec");
    // A locale with digits of its own: the month is its, the digits stay 0 to 9.
    QTest::newRow("ar_EG") << "ar_EG" << 3 << QStringLiteral("\u0645\u0627\u0631\u0633");
}

void TestRun::proposedPath()
{
    QFETCH(QString, locale);
    QFETCH(int, monthNumber);
    QFETCH(QString, month);
    // Optional, so that a scope exists just for rows that name a locale; it ends with the row.
    std::optional<LocaleScope> scope;
    if (!locale.isEmpty())
        scope.emplace(locale);
    // The name is built from hour, minute, day, month and year: 14:05 on 7 March 2005 gives
    // Excel14-05-07-Mar-2005.xlsx.
    const QDateTime when(QDate(2005, monthNumber, 7), QTime(14, 5));
    QCOMPARE(ProposedWorkbookPath(QStringLiteral("/d/Offers"), when),
             QStringLiteral("/d/Offers/Excel/Excel14-05-07-%1-2005.xlsx").arg(month));
}

void TestRun::dialogRunsOnceAndCloses()
{
    SheetFixture f;
    f.products(2);
    f.handOver(2, SheetFixture::catalogueSql());
    FrmDCatlog dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Export to Excel"));
    QVERIFY(dialog.TxtFilePath->isReadOnly());
    // OK without a path asks for one and stays.
    dialog.SSCmdGO->click();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Enter the File Path.")});
    // A result of 0 shows that the dialog has not been accepted.
    QCOMPARE(dialog.result(), 0);
    // Browse cancelled keeps the text; a chosen folder gets its Excel folder.
    dialog.SSCommand1->click();
    QCOMPARE(dialog.TxtFilePath->text(), QString());
    // The folder must be set before the click, which asks for it at once.
    f.prompts().answerFolder(f.outputFolder());
    dialog.SSCommand1->click();
    // Browse itself makes the Excel folder, before OK is pressed.
    QVERIFY(QFileInfo(f.outputFolder() + QStringLiteral("/Excel")).isDir());
    // The box may show the platform's own separators, while the paths compared here use "/".
    const QString proposed = QDir::fromNativeSeparators(dialog.TxtFilePath->text());
    QVERIFY(proposed.startsWith(f.outputFolder() + QStringLiteral("/Excel/Excel")));
    QVERIFY(proposed.endsWith(QStringLiteral(".xlsx")));
    dialog.SSCmdGO->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(QFileInfo(proposed).isFile());
    QCOMPARE(f.openedFiles(), QStringList{QFileInfo(proposed).absoluteFilePath()});
}

QTEST_MAIN(TestRun)
#include "tst_run.moc"
