// The dated folders the program names itself under a real desktop locale: the
// test starts itself again with LC_ALL and LANG set to de_DE.UTF-8,
// fr_FR.UTF-8 or en_US.UTF-8, and the child makes a backup and names a saved
// slide show's folder for 15 December 2026. The month reads as the desktop's
// dates show it standing alone ("Dez"); a backup folder named by an earlier
// build in English restores all the same.
#include "../support/LocaleChild.h"
#include "../support/TestEnv.h"

#include "core/SharedState.h"
#include "mainwindow/Backup.h"
#include "platform/Error.h"
#include "publishing/SlideShowFolders.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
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

int FoldersScenario(const QString& folder)
{
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    DatabasePath = env.databasePath();
    const QDate day(2026, 12, 15);
    Put(QStringLiteral("slide show stamp"), zk::publishing::SlideShowStamp(QDateTime(day, QTime(17, 5, 9))));

    const QString chosen = QDir(folder).filePath(QStringLiteral("Backups"));
    QDir().mkpath(chosen);
    DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict) values ('dc-backup')"));
    try {
        BackupDataFolder(chosen, day);
        Put(QStringLiteral("backup folder"), QDir(chosen).entryList(QDir::Dirs | QDir::NoDotAndDotDot).join(QLatin1Char(',')));
        // The same backup under the English name of an earlier build.
        const QString english = QDir(chosen).filePath(QStringLiteral("15-Dec-2026"));
        const QString made = QDir(chosen).filePath(BackupFolderName(day));
        if (made != english && !QDir().rename(made, english))
            return 3;
        DbConnection.execute(QStringLiteral("update tblPictures set IDPict = 'dc-later'"));
        RestoreDataFolder(english);
        Put(QStringLiteral("restored from English name"),
            DbConnection.scalar(QStringLiteral("select group_concat(IDPict) from tblPictures")).toString());
    } catch (const zk::AppError& e) {
        Put(QStringLiteral("error"), e.description());
    }
    Put(QStringLiteral("locale"), QLocale().name());
    DbConnection.close();
    return 0;
}

int RunScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = LocaleChildArguments();
    if (args.value(0) == QLatin1String("folders") && args.size() == 2)
        return FoldersScenario(args.at(1));
    return 2;
}

}  // namespace

class TestFolderDates : public QObject {
    Q_OBJECT
private slots:
    void datedFolders_data();
    void datedFolders();
};

void TestFolderDates::datedFolders_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("month");   // December as the desktop's dates show it standing alone
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "Dez";
    QTest::newRow("fr_FR") << "fr_FR.UTF-8" << "d\u00e9c";   // "déc." without its stop before the "-"
    QTest::newRow("en_US") << "en_US.UTF-8" << "Dec";
}

void TestFolderDates::datedFolders()
{
    QFETCH(QString, locale);
    QFETCH(QString, month);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("folders"), folder.path()});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> shown = ChildLines(r.out);
    QCOMPARE(shown.value(QStringLiteral("locale")), locale.section(QLatin1Char('.'), 0, 0));
    QCOMPARE(shown.value(QStringLiteral("error")), QString());
    QCOMPARE(shown.value(QStringLiteral("backup folder")), "15-" + month + "-2026");
    QCOMPARE(shown.value(QStringLiteral("slide show stamp")), "15-" + month + "-2026-05-05-09-PM");
    QCOMPARE(shown.value(QStringLiteral("restored from English name")), QStringLiteral("dc-backup"));
}

int main(int argc, char** argv)
{
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QCoreApplication app(argc, argv);
    TestFolderDates test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_folder_dates.moc"
