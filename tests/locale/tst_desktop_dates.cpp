// Dates under a real desktop locale: the test starts itself again with LC_ALL
// and LANG set to de_DE.UTF-8, fr_FR.UTF-8 or en_US.UTF-8, and the child shows
// one offer date (15 December 2026) in every window and document that shows
// a date, names a workbook and runs the colour sample's clock. The parent
// checks that each reads in its pattern with the month as the desktop's dates
// show it standing alone ("Dez", not "Dez."), and the clock in the desktop's
// weekday and time form.
#include "../support/LocaleChild.h"
#include "../support/TestEnv.h"

#include "captions/Captions.h"
#include "catalogue/ProductUpkeep.h"
#include "core/SharedState.h"
#include "documents/FrmCustOffer.h"
#include "documents/FrmOfferSheet.h"
#include "documents/OfferPages.h"
#include "platform/XArray.h"
#include "presentations/FrmWizard.h"
#include "presentations/WizardDialogs.h"
#include "spreadsheet/ExportRun.h"
#include "spreadsheet/OfferWorkbook.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

void Put(const QString& key, const QString& value)
{
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    out << key << '=' << value << '\n';
}

QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Child: an offer of 15 December 2026 shown everywhere a person reads a date.
int DatesScenario(const QString& folder)
{
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    SetDefaultCaptionTexts();
    LoadCaptions(QStringLiteral("en"));
    DbConnection.execute("insert into TblUnitOfMeasure (Id, UnitofM) values (1, 'Kg')");
    DbConnection.execute("insert into CustomerMast (CustomerId, CustomerName) values (7, 'Acme')");
    DbConnection.execute("insert into Person (compname) values ('Maker')");
    DbConnection.execute("insert into tblPictures (IDPict, SequenceI, ItemCode, ItemName, PictFileName, ItemUnit, PriceInd) "
                         "values ('dc1', 1, 'C1', 'Cup', 'dc1.jpg', 1, 2.5)");
    DbConnection.execute("insert into OfferItem (OfferId, PictId, Quantity, Rate, Amount) values ('Q-1', 'dc1', 1, 2.5, 2.5)");
    DbConnection.execute("insert into OfferDetail (OfferId, CustomerId, OfferDate) values ('Q-1', 7, '2026-12-15')");
    DbConnection.execute("insert into TblUpdateCurrencyRate (UpdateDate, OldCurrency, NewCurrency, VarOperator, ExchangeRate) "
                         "values ('2026-12-15 10:00:00', '$', 'EUR', -1, 1.5)");
    DbConnection.execute("insert into Project (IdProject, Name, DtCreated, DtModified) "
                         "values ('P1', 'Spring', '2026-12-15 10:00:00', '2026-12-15')");

    // The offer sheet (a document).
    CaptionDate = QStringLiteral("Date");
    WorkFolderPath = QDir(folder).filePath(QStringLiteral("sheet"));
    if (!WriteOfferPage(QStringLiteral("Maker"), QStringLiteral("Q-1"), 0))
        return 3;
    const QString page = ReadText(QDir(WorkFolderPath).filePath(QStringLiteral("q-1/q-1.html")));
    const QRegularExpression dateCell(QStringLiteral("<b>%1</b></td><td>([^<]*)</td>").arg(CaptionDate));
    Put(QStringLiteral("offer sheet"), dateCell.match(page).captured(1));

    // The quotation tracker's offer list.
    {
        FrmCustOffer tracker;
        tracker.CmbCustomer->setCurrentIndex(tracker.CmbCustomer->findData(7));
        tracker.CmbCustomer_Click();
        Put(QStringLiteral("quotation tracker"), tracker.XrrOffer->Value(0, 1).toString());
    }

    // The offer editor's date box.
    {
        FrmOfferSheet editor;
        editor.SetOfferDate(QDate(2026, 12, 15));
        Put(QStringLiteral("offer editor"), editor.CalOfferDate->text());
        // A date typed in the box's own form is read back.
        editor.CalOfferDate->setDate(QDate(2000, 1, 1));
        const QString typed = editor.CalOfferDate->text().replace(QStringLiteral("2000"), QStringLiteral("2001"));
        QLineEdit* line = editor.CalOfferDate->findChild<QLineEdit*>();
        line->selectAll();
        QTest::keyClicks(line, typed);
        QTest::keyClick(line, Qt::Key_Return);
        Put(QStringLiteral("offer editor typed"), editor.CalOfferDate->date().toString(Qt::ISODate));
    }

    // The design wizard's header (created and modified dates).
    {
        CurrentProjectId = QStringLiteral("P1");
        FrmWizard wizard;
        wizard.show();   // the header is read when the window first shows
        Put(QStringLiteral("wizard created"), wizard.Label27->text().section(QLatin1Char(' '), -1));
        Put(QStringLiteral("wizard modified"), wizard.Label28->text().section(QLatin1Char(' '), -1));
    }

    // The colour sample's clock.
    {
        frmSample sample;
        Put(QStringLiteral("clock"), sample.lblTime->text());
    }

    // The currency log, the workbook's offer date and a proposed workbook name.
    WorkFolderPath = folder;
    ExportCurrencyLog();
    const QStringList log = ReadText(QDir(folder).filePath(QStringLiteral("CurrencyFile.txt"))).split(QStringLiteral("\r\n"));
    Put(QStringLiteral("currency log"), log.value(1).section(QStringLiteral("     "), 0, 0));
    Put(QStringLiteral("workbook date"), OfferDateText(QStringLiteral("2026-12-15")));
    Put(QStringLiteral("workbook name"),
        QFileInfo(ProposedWorkbookPath(folder, QDateTime(QDate(2026, 12, 15), QTime(5, 25)))).fileName());
    Put(QStringLiteral("locale"), QLocale().name());
    DbConnection.close();
    return 0;
}

int RunScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = LocaleChildArguments();
    if (args.value(0) == QLatin1String("dates") && args.size() == 2)
        return DatesScenario(args.at(1));
    return 2;
}

}  // namespace

class TestDesktopDates : public QObject {
    Q_OBJECT
private slots:
    void everyWindowAndDocument_data();
    void everyWindowAndDocument();
};

void TestDesktopDates::everyWindowAndDocument_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("month");   // December as the desktop's dates show it standing alone
    QTest::addColumn<QString>("clock");   // the clock's form
    const auto weekdays = [](const char* name) {
        QStringList days;
        for (int d = 1; d <= 7; ++d)
            days << QLocale(QString::fromLatin1(name)).dayName(d, QLocale::LongFormat);
        return QStringLiteral("(%1)").arg(days.join(QLatin1Char('|')));
    };
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "Dez" << weekdays("de_DE") + QStringLiteral(", \\d\\d:\\d\\d:\\d\\d");
    QTest::newRow("fr_FR") << "fr_FR.UTF-8" << QLocale(QStringLiteral("fr_FR")).standaloneMonthName(12, QLocale::ShortFormat)
                           << weekdays("fr_FR") + QStringLiteral(", \\d\\d:\\d\\d:\\d\\d");
    QTest::newRow("en_US") << "en_US.UTF-8" << "Dec"
                           << weekdays("en_US") + QStringLiteral(", \\d{1,2}:\\d\\d:\\d\\d[\\s\\x{202F}](AM|PM)");
}

void TestDesktopDates::everyWindowAndDocument()
{
    QFETCH(QString, locale);
    QFETCH(QString, month);
    QFETCH(QString, clock);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("dates"), folder.path()});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> shown = ChildLines(r.out);
    QCOMPARE(shown.value(QStringLiteral("locale")), locale.section(QLatin1Char('.'), 0, 0));
    const QList<QPair<QString, QString>> expected = {
        {"offer sheet", "15-" + month + "-26"},          // medium date
        {"quotation tracker", "15-" + month + ",2026"},  // dd-mmm,yyyy
        {"offer editor", "15-" + month + "-2026"},
        {"offer editor typed", "2001-01-01"},
        {"wizard created", "15-" + month + "-26"},       // DD-MMM-YY
        {"wizard modified", "15-" + month + "-26"},
        {"currency log", "15-" + month + ",2026"},
        {"workbook date", "15-" + month + ",2026"},
        {"workbook name", "Excel05-25-15-" + month + "-2026.xlsx"},   // hh-nn-dd-mmm-yyyy
    };
    QStringList wrong;
    for (const auto& [place, text] : expected)
        if (shown.value(place) != text)
            wrong << QStringLiteral("%1: %2, expected %3").arg(place, shown.value(place), text);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
    const QString ticking = shown.value(QStringLiteral("clock"));
    QVERIFY2(QRegularExpression(QStringLiteral("^%1$").arg(clock)).match(ticking).hasMatch(), qPrintable(ticking));
}

int main(int argc, char** argv)
{
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QCoreApplication app(argc, argv);
    TestDesktopDates test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_dates.moc"
