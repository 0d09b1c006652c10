// The documents the main program hands over become workbooks through the real
// spreadsheet program, started as a desktop of each locale starts it: its
// numbers are the file format's (a point, whatever the desktop writes), so a
// reader of the format finds the same values and formula results; the
// measures, volumes and weights written as text read as the desktop writes
// numbers, and the offer date carries the desktop's month.
#include "SheetFixture.h"

#include "core/Handover.h"
#include "core/SharedState.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <locale.h>

namespace {

// One member of a written workbook (a zip), read with unzip.
QByteArray zipMember(const QString& zip, const QString& member)
{
    // With -p, unzip writes the member's bytes to standard output and nothing else. A missing
    // member ends with a non-zero exit code and so gives an empty array, which the caller takes as
    // a failure.
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        return QByteArray();
    return p.readAllStandardOutput();
}

}  // namespace

// Runs the real spreadsheet program as a separate process for each locale and document kind. The
// test process writes the rows and makes the hand-over, then starts the program with the locale in
// its environment and a driver plugin that presses the buttons. The saved file is examined twice:
// its raw XML for numbers with a decimal comma, and its cells through openpyxl for values and
// texts. The hand-over must be complete and its connection closed before the program starts.
class TestLocales : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void handedOverDocuments_data();
    void handedOverDocuments();
};

// A skip here skips every test of the class, so a machine without openpyxl reports skipped tests,
// not failed ones. A missing spreadsheet program is a failure instead, since the test has nothing
// to run without it.
void TestLocales::initTestCase()
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    // Covers a Python that cannot start or hangs, one that crashes, and one that runs but cannot
    // import the module.
    if (!python.waitForFinished(120000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0)
        QSKIP("python3 with openpyxl is not installed");
    QVERIFY2(QFileInfo(QStringLiteral(ZK_TABULEX)).isExecutable(), ZK_TABULEX);
}

void TestLocales::handedOverDocuments_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QString>("document");
    // Sheet and cell: the value a reader finds there (a formula's stored result
    // for a formula cell).
    QTest::addColumn<QStringList>("cells");
    // Sheet and cell: the text a reader finds there.
    QTest::addColumn<QStringList>("texts");
    // The same numbers are expected under every locale. The amounts follow from rate and quantity:
    // 7.99 x 3 = 23.97 and 1234.56 x 2.5 = 3086.4. Items start at row 10 on the estimation sheet
    // and row 14 on the response sheet.
    const QStringList offer = {
        "Estimation Sheet!F10=7.99",   "Estimation Sheet!G10=3",   "Estimation Sheet!H10=23.97",
        "Estimation Sheet!F11=1234.56", "Estimation Sheet!G11=2.5", "Estimation Sheet!H11=3086.4",
        "Response Sheet!E14=7.99",     "Response Sheet!F14=3",     "Response Sheet!G14=23.97",
        "Response Sheet!E15=1234.56",  "Response Sheet!F15=2.5",   "Response Sheet!G15=3086.4",
    };
    // F12 is the amount formula with the quantity still blank, so its stored result is 0.
    const QStringList catalogue = {
        "Thumbnail view!E7=2.5", "Thumbnail view!E8=1234.56", "Response Sheet!D12=2.5", "Response Sheet!D13=1234.56",
        "Response Sheet!F12=0",
    };
    // These cells are text, so they follow the desktop: the first argument is its decimal mark,
    // giving "12,5" in German and "12.5" in American English. The date 2026-12-15 becomes
    // "15-Dec,2026" with the desktop's month.
    const auto offerTexts = [](const QString& comma, const QString& month) {
        return QStringList{"Estimation Sheet!K10=12" + comma + "5", "Estimation Sheet!N10=0" + comma + "25",
                           "Estimation Sheet!O10=6" + comma + "75 Kg", "Estimation Sheet!C4=15-" + month + ",2026"};
    };
    const auto catalogueTexts = [](const QString& comma) {
        return QStringList{"Thumbnail view!H7=12" + comma + "5", "Thumbnail view!I7=50" + comma + "5",
                           "Thumbnail view!K7=2" + comma + "25", "Thumbnail view!L7=6" + comma + "75 Kg"};
    };
    for (const char* locale : {"de_DE.UTF-8", "fr_FR.UTF-8"}) {
        const QByteArray l(locale);
        // (An abbreviation's own full stop, French "déc.", is dropped before the comma.)
        QString month = QLocale(QString::fromLatin1(l.left(5))).standaloneMonthName(12, QLocale::ShortFormat);
        if (month.endsWith(QLatin1Char('.')))
            month.chop(1);
        QTest::newRow(locale + QByteArray(" offer")) << l << "offer" << offer << offerTexts(",", month);
        QTest::newRow(locale + QByteArray(" album")) << l << "album" << catalogue << catalogueTexts(",");
        QTest::newRow(locale + QByteArray(" presentation")) << l << "presentation" << catalogue << catalogueTexts(",");
    }
    // The American rows are the counterpart with a decimal point, so a program that always wrote
    // commas into its texts would fail here.
    QTest::newRow("en_US.UTF-8 offer") << QByteArray("en_US.UTF-8") << "offer" << offer << offerTexts(".", "Dec");
    QTest::newRow("en_US.UTF-8 album") << QByteArray("en_US.UTF-8") << "album" << catalogue << catalogueTexts(".");
}

void TestLocales::handedOverDocuments()
{
    QFETCH(QByteArray, locale);
    QFETCH(QString, document);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, texts);
    // Only asks whether the C library knows the locale, and frees the result at once. The test's
    // own locale stays as it was; the spreadsheet program gets its locale through the environment.
    // Without this check an ungenerated locale would look like a wrong decimal mark.
    const locale_t desktop = newlocale(LC_ALL_MASK, locale.constData(), locale_t(nullptr));
    if (desktop == locale_t(nullptr))
        QSKIP("the locale is not generated on this machine (scripts/install-deps generates it)");
    freelocale(desktop);
    SheetFixture f;
    f.products(2);
    f.insert("TblUnitOfMeasure", {{"Id", 1}, {"UnitofM", "Kg"}});
    // Ties the products to the unit Kg, which the expected weight texts end in.
    f.db().execute(QStringLiteral("UPDATE tblPictures SET ItemUnit = 1"));
    f.db().execute(QStringLiteral("UPDATE tblPictures SET ItemL = 12.5, ItemWeight = 6.75 WHERE IDPict = 'dc1'"));
    // These prices match the ones given to the album lines below, so album and presentation share
    // one list of expected cells.
    f.db().execute(QStringLiteral("UPDATE tblPictures SET PriceInd = 2.5 WHERE IDPict = 'dc1'"));
    f.db().execute(QStringLiteral("UPDATE tblPictures SET PriceInd = 1234.56 WHERE IDPict = 'dc2'"));

    // The main program's hand-over, on its own connection.
    if (DbConnection.isOpen())
        DbConnection.close();
    f.env().open(DbConnection);
    if (document == QLatin1String("offer")) {
        f.insert("CustomerMast", {{"CustomerId", 5}, {"CustomerName", "Acme Imports"}});
        f.insert("OfferDetail", {{"OfferId", "OF-1"}, {"CustomerId", 5}, {"OfferDate", "2026-12-15"}});
        f.insert("OfferItem", {{"OfferId", "OF-1"}, {"ItemId", 1}, {"PictId", "dc1"}, {"ItemCode", "00123"},
                               {"ItemName", "Oak chair"}, {"ExportName", "Chair"}, {"Rate", 7.99}, {"Quantity", 3}, {"Amount", 23.97},
                               {"ItemL", 12.5}, {"Volume", 0.25}, {"ProductWeight", 6.75}});
        // The second line has no measures; only the first line's texts are checked, while the
        // fractional quantity of 2.5 tests the numbers.
        f.insert("OfferItem", {{"OfferId", "OF-1"}, {"ItemId", 2}, {"PictId", "dc2"}, {"ItemCode", "B-2"},
                               {"ItemName", "Table"}, {"ExportName", "Table"}, {"Rate", 1234.56}, {"Quantity", 2.5}, {"Amount", 3086.4}});
        ExportOfferDetail(1, QStringLiteral("C"), 9, QStringLiteral("OF-1"));
    } else if (document == QLatin1String("album")) {
        f.insert("AlbumDetail", {{"IdAlbum", 12}, {"AName", "Spring"}});
        f.insert("AlbumItem", {{"AlbumId", 12}, {"ItemId", 1}, {"PictId", "dc1"}, {"PriceInd", 2.5}});
        f.insert("AlbumItem", {{"AlbumId", 12}, {"ItemId", 2}, {"PictId", "dc2"}, {"PriceInd", 1234.56}});
        ExportDocument(2, 12);
    } else {
        f.insert("Project", {{"IdProject", "P1"}, {"Name", "Spring"}});
        f.insert("Images", {{"ProjectId", "P1"}, {"PictId", "dc1"}, {"Index", 1}});
        f.insert("Images", {{"ProjectId", "P1"}, {"PictId", "dc2"}, {"Index", 2}});
        // A presentation has no export call of its own here: its query is built from the project
        // number and handed over directly as type 1.
        HandToSpreadsheet(1, PresentationProductsSql(QStringLiteral("P1")), QString());
    }
    DbConnection.close();
    // Read through the fixture's own connection, so the row must really be in the database and not
    // just visible to the connection that wrote it. There must be exactly one, as the program
    // takes its document from this table.
    QCOMPARE(f.db().scalar(QStringLiteral("SELECT count(*) FROM TblExporttoExcel")).toInt(), 1);
    QVERIFY(f.messages().isEmpty());

    // The spreadsheet program as the desktop starts it: from the program
    // folder, without arguments. The person chooses the output folder and
    // presses OK.
    const QString log = QDir(f.env().drive()).filePath(QStringLiteral("driver.log"));
    // Starts from the test's own environment so that paths and libraries are still found, then
    // overrides what matters. LC_ALL takes precedence over LANG and the other LC_ variables, so
    // nothing set on the machine can mix in another locale.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
    environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
    // The offscreen platform needs no display, and the generic plugin is loaded by Qt inside the
    // program, where it can reach the dialog's buttons.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(ZK_DRIVER_PLUGINS));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("zkdialogdriver"));
    // One step to a line, carried out in this order: open the folder choice, answer it with the
    // output folder, then start the export.
    environment.insert(QStringLiteral("ZK_DRIVE_STEPS"),
                       QStringLiteral("click:SSCommand1\nfolder:%1\nclick:SSCmdGO").arg(f.outputFolder()));
    environment.insert(QStringLiteral("ZK_DRIVE_LOG"), log);
    QProcess tabulex;
    tabulex.setProcessEnvironment(environment);
    tabulex.setWorkingDirectory(f.programFolder());
    tabulex.setProgram(QStringLiteral(ZK_TABULEX));
    tabulex.start();
    QVERIFY2(tabulex.waitForStarted(120000), qPrintable(tabulex.errorString()));
    // Waits up to ten minutes. A program that is still running is killed and waited for before the
    // failure is reported, so that no process is left behind using the fixture's folders.
    if (!tabulex.waitForFinished(600000)) {
        tabulex.kill();
        tabulex.waitForFinished(-1);
        QFAIL("the spreadsheet program did not end");
    }
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString done = QString::fromUtf8(logFile.readAll());
    // The exit code means something only after a normal exit, so the status is checked first.
    QCOMPARE(tabulex.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tabulex.exitCode(), 0);
    // Nothing but the two steps of the person: no message box.
    QCOMPARE(done, QStringLiteral("click SSCommand1\nfolder %1\nclick SSCmdGO\n").arg(f.outputFolder()));
    // The program picks the file name itself, so the workbook is found by listing the folder, and
    // a second file would be an error.
    const QStringList written = QDir(f.outputFolder() + QStringLiteral("/Excel")).entryList({QStringLiteral("*.xlsx")}, QDir::Files);
    QCOMPARE(written.size(), 1);
    const QString path = f.outputFolder() + QStringLiteral("/Excel/") + written.first();

    // Every number in the file's sheets has the point form.
    const QRegularExpression localNumber(QStringLiteral("(<v>|=\")-?\\d+,\\d+(</v>|\")"));
    // All six sheets are expected in the file; a missing one comes back empty from zipMember() and
    // fails here.
    for (int i = 1; i <= 6; ++i) {
        const QByteArray xml = zipMember(path, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i));
        QVERIFY(!xml.isEmpty());
        QStringList found;
        for (const QRegularExpressionMatch& m : localNumber.globalMatch(QString::fromUtf8(xml)))
            found << m.captured();
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("sheet%1: %2").arg(i).arg(found.join(u' '))));
    }

    // A reader of the format opens it and finds the values.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZK_READBACK_SCRIPT), path});
    QVERIFY(reader.waitForFinished(120000));
    // The script's error output becomes the failure text, so a workbook that openpyxl refuses
    // shows the reason.
    QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
    const QJsonObject book = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    for (const QString& expected : cells) {
        const QString sheet = expected.section(u'!', 0, 0);
        const QString address = expected.section(u'!', 1).section(u'=', 0, 0);
        const double value = expected.section(u'=', 1).toDouble();
        const QJsonObject cell = CellOf(book, sheet, address);
        // A formula cell has type "f" and keeps its result under "cached"; other cells have their
        // value under "v".
        const QJsonValue found = cell.value(cell.value(QStringLiteral("t")).toString() == QLatin1String("f")
                                                ? QStringLiteral("cached") : QStringLiteral("v"));
        QVERIFY2(found.isDouble(), qPrintable(expected + QStringLiteral(": ") + QJsonDocument(cell).toJson(QJsonDocument::Compact)));
        // Products such as 7.99 x 3 are not exact in binary, so a tiny difference is allowed. The
        // failure text prints 17 digits to make it visible.
        QVERIFY2(qAbs(found.toDouble() - value) < 1e-9, qPrintable(expected + QStringLiteral(": ") + QString::number(found.toDouble(), 'g', 17)));
    }
    for (const QString& expected : texts) {
        const QString sheet = expected.section(u'!', 0, 0);
        const QString address = expected.section(u'!', 1).section(u'=', 0, 0);
        const QJsonObject cell = CellOf(book, sheet, address);
        // The cell must be a string as well as read correctly: "12,5" is right as text, while the
        // same characters in a number cell would break the format.
        QCOMPARE(cell.value(QStringLiteral("t")).toString(), QStringLiteral("s"));
        QCOMPARE(cell.value(QStringLiteral("v")).toString(), expected.section(u'=', 1));
    }
}

QTEST_MAIN(TestLocales)
#include "tst_locales.moc"
