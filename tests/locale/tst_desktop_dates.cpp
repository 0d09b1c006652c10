// Dates under a real desktop locale: the test starts itself again with LC_ALL
// and LANG set to de_DE.UTF-8, fr_FR.UTF-8 or en_US.UTF-8, and the child shows
// one offer date (15 December 2026) in every window and document that shows
// a date, names a workbook and runs the colour sample's clock. The parent
// checks that each reads in its pattern with the month as the desktop's dates
// show it standing alone ("Dez", not "Dez."), and the clock in the desktop's
// weekday and time form. Further children type into the offer editor's date
// box as a user does and save the offer with Alt+S, and type into the project
// dialog's date box and add the products up to that date.
#include "../support/LocaleChild.h"
#include "../support/TestEnv.h"

#include "captions/Captions.h"
#include "catalogue/DateBox.h"
#include "catalogue/NumberFormat.h"
#include "catalogue/ProductUpkeep.h"
#include "core/SharedState.h"
#include "documents/FrmCustOffer.h"
#include "documents/FrmOfferSheet.h"
#include "documents/OfferPages.h"
#include "platform/XArray.h"
#include "presentations/FrmWizard.h"
#include "presentations/Projects.h"
#include "presentations/WizardDialogs.h"
#include "presentations/frmStart.h"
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
#include <QPushButton>
#include <QRadioButton>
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

// The offer Q-1 of 15 December 2026 to customer 7, one line.
void SeedOffer(const TestEnv& env)
{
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
}

// Types `text` into `w` key by key; a letter beyond ASCII comes with its own
// key code, as a keyboard that has it sends it.
void TypeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

// Types `script` key by key into the widget that has the focus (`w` at
// first): its text as it stands, and "{Key}" or "{Key*n}" for the keys Tab,
// Home, End, Right, Up, Down, Backspace, Delete, Return, Enter (the keypad's)
// and SelectAll (Ctrl+A).
void TypeKeys(QWidget* w, const QString& script)
{
    const QMap<QString, Qt::Key> keys = {{"Tab", Qt::Key_Tab},         {"Home", Qt::Key_Home}, {"End", Qt::Key_End},
                                         {"Right", Qt::Key_Right},     {"Up", Qt::Key_Up},     {"Down", Qt::Key_Down},
                                         {"Backspace", Qt::Key_Backspace}, {"Delete", Qt::Key_Delete},
                                         {"Return", Qt::Key_Return}};
    const auto focused = [w] { return QApplication::focusWidget() ? QApplication::focusWidget() : w; };
    const QRegularExpression token(QStringLiteral("\\{(\\w+)(?:\\*(\\d+))?\\}"));
    qsizetype at = 0;
    for (auto it = token.globalMatch(script); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        TypeText(focused(), script.mid(at, m.capturedStart() - at));
        for (int n = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt(); n > 0; --n) {
            if (m.captured(1) == QLatin1String("SelectAll"))
                QTest::keyClick(focused(), Qt::Key_A, Qt::ControlModifier);
            else if (m.captured(1) == QLatin1String("Enter"))
                QTest::keyClick(focused(), Qt::Key_Enter, Qt::KeypadModifier);
            else
                QTest::keyClick(focused(), keys.value(m.captured(1)));
        }
        at = m.capturedEnd();
    }
    TypeText(focused(), script.mid(at));
}

// Child: the offer editor opened on Q-1, its date box entered by Tab, the
// keys of `script` typed from there, then the offer saved with Alt+S.
int TypingScenario(const QString& script)
{
    TestEnv env;
    SeedOffer(env);
    env.prompts().setDefaultAnswer(zk::MsgResult::OK);
    FrmOfferSheet editor;
    editor.EditOff = true;
    editor.OffId = QStringLiteral("Q-1");
    editor.Form_Load();
    editor.show();
    editor.activateWindow();
    if (!QTest::qWaitForWindowActive(&editor))
        return 3;
    DateBox* box = editor.CalOfferDate;
    box->setFocus(Qt::TabFocusReason);
    TypeKeys(box, script);
    Put(QStringLiteral("shown"), box->text());
    Put(QStringLiteral("focus left"), box->hasFocus() ? QStringLiteral("no") : QStringLiteral("yes"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::AltModifier);
    // The button clicks a moment after its mnemonic.
    const bool saved = QTest::qWaitFor([&editor] { return editor.result() == QDialog::Accepted; }, 60000);
    Put(QStringLiteral("saved"), saved ? QStringLiteral("yes") : QStringLiteral("no"));
    Put(QStringLiteral("messages"), env.prompts().messages().join(QStringLiteral(" | ")));
    Put(QStringLiteral("stored"),
        DbConnection.scalar(QStringLiteral("select OfferDate from OfferDetail where OfferId = 'Q-1'")).toString().left(10));
    DbConnection.close();
    return 0;
}

// Child: a new catalogue supplement in the project dialog with three products
// inserted on 10 January 2026, 1 February 2027 and 1 June 2027; on its
// products page the date box (15 December 2026) is entered by Tab, the keys
// of `script` are typed from there, then "Step II" is clicked, which adds the
// products inserted up to the box's date.
int ProjectScenario(const QString& script)
{
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    env.prompts().setDefaultAnswer(zk::MsgResult::OK);
    ThemeName = QStringLiteral("Default");
    DbConnection.execute("insert into [Default] (Template, Languagecode) values ('Default', 'en')");
    DbConnection.execute("insert into tblLanguage (Langname, Langcode) values ('English', 'en')");
    DbConnection.execute("insert into Person (Email) values ('sales@shop.test')");
    DbConnection.execute("insert into tblPictures (IDPict, ItemCode, ItemName, PictFileName, DateInDB) values "
                         "('p1', 'A', 'Cup', 'p1.jpg', '2026-01-10'), ('p2', 'B', 'Jug', 'p2.jpg', '2027-02-01'), "
                         "('p3', 'C', 'Pot', 'p3.jpg', '2027-06-01')");
    CurrentProjectType = ProjectKind::Supplement;
    NewProjectMode = true;
    NewProjectName = QStringLiteral("Spring");
    frmStart project;
    project.show();
    project.activateWindow();
    if (!QTest::qWaitForWindowActive(&project))
        return 3;
    QTest::mouseClick(project.findChild<QPushButton*>(QStringLiteral("CmdNext")), Qt::LeftButton);
    auto* box = project.findChild<DateBox*>(QStringLiteral("Calendar1"));
    auto* afterDate = project.findChild<QRadioButton*>(QStringLiteral("optAvailableopts(0)"));
    if (project.shownPage() != 1 || !box->isVisible() || !box->isEnabled() || !afterDate->isChecked())
        return 4;
    box->setDate(QDate(2026, 12, 15));
    box->setFocus(Qt::TabFocusReason);
    TypeKeys(box, script);
    Put(QStringLiteral("shown"), box->text());
    Put(QStringLiteral("focus left"), box->hasFocus() ? QStringLiteral("no") : QStringLiteral("yes"));
    Put(QStringLiteral("listed before"), project.candidates().ids().join(QLatin1Char(' ')));
    QTest::mouseClick(project.findChild<QPushButton*>(QStringLiteral("CmdAddSel")), Qt::LeftButton);
    Put(QStringLiteral("listed"), project.candidates().ids().join(QLatin1Char(' ')));
    Put(QStringLiteral("messages"), env.prompts().messages().join(QStringLiteral(" | ")));
    DbConnection.close();
    return 0;
}

// Child: an offer of 15 December 2026 shown everywhere a person reads a date.
int DatesScenario(const QString& folder)
{
    TestEnv env;
    SeedOffer(env);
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
        QTest::keyClick(editor.CalOfferDate, Qt::Key_A, Qt::ControlModifier);
        TypeText(editor.CalOfferDate, typed);
        QTest::keyClick(editor.CalOfferDate, Qt::Key_Return);
        Put(QStringLiteral("offer editor typed"), editor.CalOfferDate->date().toString(Qt::ISODate));
    }

    // The project dialog's date of "Products after Date Inserted".
    {
        frmStart project;
        if (auto* calendar = project.findChild<QDateEdit*>(QStringLiteral("Calendar1"))) {
            calendar->setDate(QDate(2026, 12, 15));
            Put(QStringLiteral("project calendar"), calendar->text());
            const QString typed = calendar->text().replace(QStringLiteral("2026"), QStringLiteral("2027"));
            calendar->setEnabled(true);   // as choosing "Products after Date Inserted" does
            QTest::keyClick(calendar, Qt::Key_A, Qt::ControlModifier);
            TypeText(calendar, typed);
            QTest::keyClick(calendar, Qt::Key_Return);
            Put(QStringLiteral("project calendar typed"), calendar->date().toString(Qt::ISODate));
        }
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
    if (args.value(0) == QLatin1String("typing") && args.size() == 2)
        return TypingScenario(args.at(1));
    if (args.value(0) == QLatin1String("project") && args.size() == 2)
        return ProjectScenario(args.at(1));
    return 2;
}

}  // namespace

class TestDesktopDates : public QObject {
    Q_OBJECT
private slots:
    void everyWindowAndDocument_data();
    void everyWindowAndDocument();
    void offerDateTyped_data();
    void offerDateTyped();
    void projectDateTyped_data();
    void projectDateTyped();
};

namespace {

// The refusal of a typed text in a date box of `pattern` whose date stays
// `kept`, under `locale` ("de_DE.UTF-8"): the form it wants is shown with
// today's date.
QString Refusal(const QString& typed, const QString& kept, const QString& pattern, const QString& locale)
{
    const QString example = NumberFormat::FormatDate(QDate::currentDate(), pattern, QLocale(locale.section(u'.', 0, 0)));
    return QStringLiteral("\"%1\" is not a date. The date stays %2. Type the date as %3.").arg(typed, kept, example);
}

// The desktop's short form of 18 December 2027 with a four- and a two-digit
// year.
struct ShortForm {
    const char* locale;
    QString full, twoDigit;
};
const ShortForm kShortForms[] = {{"de_DE", "18.12.2027", "18.12.27"},
                                 {"fr_FR", "18/12/2027", "18/12/27"},
                                 {"en_US", "12/18/2027", "12/18/27"}};

}  // namespace

void TestDesktopDates::everyWindowAndDocument_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("month");   // December as the desktop's dates show it standing alone, before a mark
    QTest::addColumn<QString>("clock");   // the clock's form
    const auto weekdays = [](const char* name) {
        QStringList days;
        for (int d = 1; d <= 7; ++d)
            days << QLocale(QString::fromLatin1(name)).dayName(d, QLocale::LongFormat);
        return QStringLiteral("(%1)").arg(days.join(QLatin1Char('|')));
    };
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "Dez" << weekdays("de_DE") + QStringLiteral(", \\d\\d:\\d\\d:\\d\\d");
    // (Its own full stop, "déc.", dropped before the form's marks.)
    QTest::newRow("fr_FR") << "fr_FR.UTF-8" << "d\u00e9c"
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
        {"project calendar", "15 " + month + ",2026"},   // DD MMM,YYYY
        {"project calendar typed", "2027-12-15"},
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

void TestDesktopDates::offerDateTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("keys");      // typed into the date box entered by Tab (the day selected)
    QTest::addColumn<QString>("shown");     // the box afterwards
    QTest::addColumn<QString>("stored");    // the offer date saved
    QTest::addColumn<QString>("refused");   // the date the message says stays, none when taken
    struct Month {
        const char* locale;
        QString dec, jan, feb, mar;
    };
    const Month months[] = {{"de_DE", "Dez", "Jan", "Feb", "Mär"},
                            {"fr_FR", "déc", "janv", "févr", "mars"},   // (no full stop before a mark)
                            {"en_US", "Dec", "Jan", "Feb", "Mar"}};
    for (int i = 0; i < 3; ++i) {
        const Month& m = months[i];
        const ShortForm& f = kShortForms[i];
        const QString locale = QString::fromLatin1(m.locale) + QStringLiteral(".UTF-8");
        const auto row = [&m](const char* name) -> QTestData& { return QTest::addRow("%s %s", m.locale, name); };
        const QString shownBefore = "15-" + m.dec + "-2026";
        row("whole date") << locale << "{SelectAll}03-" + m.mar + "-2026{Tab}" << "03-" + m.mar + "-2026" << "2026-03-03" << "";
        row("whole date, saved from the box") << locale << "{SelectAll}03-" + m.mar + "-2025" << "03-" + m.mar + "-2025"
                                              << "2025-03-03" << "";
        row("two-digit year") << locale << "{SelectAll}03-" + m.mar + "-26{Tab}" << "03-" + m.mar + "-2026" << "2026-03-03"
                              << "";
        row("impossible date") << locale << "{SelectAll}31-" + m.feb + "-2026{Tab}" << shownBefore << "2026-12-15"
                               << "31-" + m.feb + "-2026";
        row("unfinished year") << locale << "{SelectAll}03-" + m.mar + "-202{Tab}" << shownBefore << "2026-12-15"
                               << "03-" + m.mar + "-202";
        row("day typed") << locale << "03{Tab}" << "03-" + m.dec + "-2026" << "2026-12-03" << "";
        row("month typed") << locale << QStringLiteral("{Home}{Right*3}{Delete*%1}").arg(m.dec.size()) + m.mar + "{Tab}"
                           << "15-" + m.mar + "-2026" << "2026-03-15" << "";
        row("year typed") << locale << "{End}{Backspace*4}2027{Tab}" << "15-" + m.dec + "-2027" << "2027-12-15" << "";
        row("arrows") << locale << "{Home}{Up}{Home}{Right*4}{Up}{End}{Down}{Down}{Tab}" << "16-" + m.jan + "-2025"
                      << "2025-01-16" << "";
        // Return (or the keypad's Enter) takes the date and stays in the box.
        row("whole date, Return") << locale << "{SelectAll}03-" + m.mar + "-2027{Return}" << "03-" + m.mar + "-2027"
                                  << "2027-03-03" << "";
        row("day typed, Enter") << locale << "03{Enter}" << "03-" + m.dec + "-2026" << "2026-12-03" << "";
        row("impossible date, Return") << locale << "{SelectAll}31-" + m.feb + "-2027{Return}" << shownBefore << "2026-12-15"
                                       << "31-" + m.feb + "-2027";
        row("short form, Return") << locale << "{SelectAll}" + f.full + "{Return}" << "18-" + m.dec + "-2027"
                                  << "2027-12-18" << "";
        row("short form, two-digit year") << locale << "{SelectAll}" + f.twoDigit + "{Tab}" << "18-" + m.dec + "-2027"
                                          << "2027-12-18" << "";
        // Return in the currency box (after Today and None; the stored offer's
        // number is locked) leaves the date.
        row("Return in the currency box") << locale << "{SelectAll}03-" + m.mar + "-2027{Tab*3}{Return}"
                                          << "03-" + m.mar + "-2027" << "2027-03-03" << "";
    }
}

void TestDesktopDates::offerDateTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, stored);
    QFETCH(QString, refused);
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("typing"), keys});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> child = ChildLines(r.out);
    QCOMPARE(child.value(QStringLiteral("shown")), shown);
    QCOMPARE(child.value(QStringLiteral("stored")), stored);
    QCOMPARE(child.value(QStringLiteral("saved")), QStringLiteral("yes"));
    const QString message = refused.isEmpty() ? QString() : Refusal(refused, shown, QStringLiteral("dd-mmm-yyyy"), locale);
    QCOMPARE(child.value(QStringLiteral("messages")), message);
    // Tab leaves a box whose date was taken; a refused text keeps the focus,
    // and so does Return.
    if (keys.endsWith(QLatin1String("{Tab}")))
        QCOMPARE(child.value(QStringLiteral("focus left")), refused.isEmpty() ? QStringLiteral("yes") : QStringLiteral("no"));
    if (keys.endsWith(QLatin1String("{Return}")) && !keys.contains(QLatin1String("{Tab")))
        QCOMPARE(child.value(QStringLiteral("focus left")), QStringLiteral("no"));
}

void TestDesktopDates::projectDateTyped_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("keys");      // typed into the date box entered by Tab
    QTest::addColumn<QString>("shown");     // the box afterwards
    QTest::addColumn<QString>("listed");    // the products "Step II" adds
    QTest::addColumn<QString>("refused");   // the text refused, none when taken
    struct Month {
        const char* locale;
        QString dec, mar, feb;
    };
    const Month months[] = {{"de_DE", "Dez", "Mär", "Feb"}, {"fr_FR", "déc", "mars", "févr"}, {"en_US", "Dec", "Mar", "Feb"}};
    for (int i = 0; i < 3; ++i) {
        const Month& m = months[i];
        const ShortForm& f = kShortForms[i];
        const QString locale = QString::fromLatin1(m.locale) + QStringLiteral(".UTF-8");
        const auto row = [&m](const char* name) -> QTestData& { return QTest::addRow("%s %s", m.locale, name); };
        row("whole date, Return") << locale << "{SelectAll}03 " + m.mar + ",2027{Return}" << "03 " + m.mar + ",2027"
                                  << "p1 p2" << "";
        row("short form, Enter") << locale << "{SelectAll}" + f.full + "{Enter}" << "18 " + m.dec + ",2027" << "p1 p2 p3"
                                 << "";
        row("impossible date, Return") << locale << "{SelectAll}29 " + m.feb + ",2027{Return}" << "15 " + m.dec + ",2026"
                                       << "p1" << "29 " + m.feb + ",2027";
    }
}

void TestDesktopDates::projectDateTyped()
{
    QFETCH(QString, locale);
    QFETCH(QString, keys);
    QFETCH(QString, shown);
    QFETCH(QString, listed);
    QFETCH(QString, refused);
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("project"), keys});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> child = ChildLines(r.out);
    QCOMPARE(child.value(QStringLiteral("shown")), shown);
    // Return reads the date and nothing more: no button of the dialog runs.
    QCOMPARE(child.value(QStringLiteral("focus left")), QStringLiteral("no"));
    QCOMPARE(child.value(QStringLiteral("listed before")), QString());
    QCOMPARE(child.value(QStringLiteral("listed")), listed);
    const QString message = refused.isEmpty() ? QString() : Refusal(refused, shown, QStringLiteral("dd mmm,yyyy"), locale);
    QCOMPARE(child.value(QStringLiteral("messages")), message);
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
