#include "TestEnv.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QtTest>

using namespace zk;

class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void findCaseInsensitive_data();
    void findCaseInsensitive();
    void existsTestsTellFilesFromFolders();
    void safeFileNames_data();
    void safeFileNames();
    void scriptedPrompts();
};

// <drive>/Data/Template/Default/T_Files/DefaultColors.TXT and <drive>/Data/Images/th_images/a.JPG
static void makeTree(const TestEnv& env)
{
    env.writeFile(QStringLiteral("Data/Template/Default/T_Files/DefaultColors.TXT"), "bg=#FFFFFF\n");
    env.writeFile(QStringLiteral("Data/Images/th_images/a.JPG"), "x");
}

void TestPaths::findCaseInsensitive_data()
{
    QTest::addColumn<QString>("asked");      // relative to the drive
    QTest::addColumn<QString>("found");      // relative to the drive; empty: unchanged (not found)
    QTest::newRow("exact") << "Data/Images/th_images/a.JPG" << "Data/Images/th_images/a.JPG";
    QTest::newRow("every level in other case") << "data/template/DEFAULT/t_files/defaultcolors.txt"
                                              << "Data/Template/Default/T_Files/DefaultColors.TXT";
    QTest::newRow("only the file") << "Data/Images/th_images/A.jpg" << "Data/Images/th_images/a.JPG";
    QTest::newRow("folder") << "DATA/IMAGES/TH_IMAGES" << "Data/Images/th_images";
    QTest::newRow("missing file") << "Data/Images/th_images/b.jpg" << "";
    QTest::newRow("missing level") << "Data/Nope/th_images/a.jpg" << "";
}

void TestPaths::findCaseInsensitive()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    TestEnv env(false);
    makeTree(env);
    const QString path = env.drive() + QLatin1Char('/') + asked;
    const QString expected = found.isEmpty() ? QDir::cleanPath(QDir::fromNativeSeparators(path)) : env.drive() + QLatin1Char('/') + found;
    QCOMPARE(FindCaseInsensitive(path), expected);
}

void TestPaths::existsTestsTellFilesFromFolders()
{
    TestEnv env(false);
    makeTree(env);
    QVERIFY(FileExistsNoCase(env.drive() + QStringLiteral("/data/images/TH_IMAGES/a.jpg")));
    QVERIFY(!FileExistsNoCase(env.drive() + QStringLiteral("/data/images/TH_IMAGES")));   // a folder is not a file
    QVERIFY(FolderExistsNoCase(env.drive() + QStringLiteral("/data/images/TH_IMAGES")));
    QVERIFY(!FolderExistsNoCase(env.drive() + QStringLiteral("/data/images/TH_IMAGES/a.jpg")));
    QVERIFY(!FileExistsNoCase(QString()));
    QCOMPARE(DrivePath(QStringLiteral("zomelekaltotemp")), env.drive() + QStringLiteral("/zomelekaltotemp"));
}

void TestPaths::safeFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QString>("made");
    QTest::newRow("plain") << "Spring Offer 2005" << true << "Spring Offer 2005";
    QTest::newRow("parent") << ".." << false << "__";
    QTest::newRow("slash") << "../../etc/passwd" << false << ".._.._etc_passwd";
    QTest::newRow("backslash") << "a\\b" << false << "a_b";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("windows specials") << "a:b*c?\"<>|" << true << "a_b_c_____";
}

void TestPaths::safeFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, safe);
    QFETCH(QString, made);
    QCOMPARE(IsSafeFileName(name), safe);
    QCOMPARE(SafeFileName(name), made);
}

void TestPaths::scriptedPrompts()
{
    ScriptedPrompts prompts;
    QCOMPARE(&Prompts(), static_cast<PromptService*>(&prompts));
    prompts.answer(MsgResult::No);
    QCOMPARE(MsgBox(QStringLiteral("This will end your appliation session. Do you want to Exit?"), MsgButtons::YesNo, MsgIcon::Question),
             MsgResult::No);
    // An empty queue answers the first button.
    QCOMPARE(MsgBox(QStringLiteral("Retry?"), MsgButtons::RetryCancel), MsgResult::Retry);
    QVERIFY(AskYesNo(QStringLiteral("Sure?")));
    prompts.setDefaultAnswer(MsgResult::Cancel);
    QCOMPARE(MsgBox(QStringLiteral("x"), MsgButtons::OKCancel), MsgResult::Cancel);
    QCOMPARE(prompts.records().first().title, kAppTitle);
    QCOMPARE(prompts.records().first().icon, MsgIcon::Question);
    QCOMPARE(prompts.messages().size(), 4);
    // Dialogs answer from their queues and are cancelled when empty.
    prompts.answerFolder(QStringLiteral("/tmp/out"));
    QCOMPARE(Prompts().browseFolder(QStringLiteral("Specify Location of the Excel Files"), QString()), QStringLiteral("/tmp/out"));
    QVERIFY(Prompts().browseFolder(QStringLiteral("again"), QString()).isEmpty());
    prompts.answerInput(QStringLiteral("typed"));
    bool ok = false;
    QCOMPARE(Prompts().inputText(QStringLiteral("t"), QStringLiteral("l"), QString(), &ok), QStringLiteral("typed"));
    QVERIFY(ok);
    QVERIFY(Prompts().inputSecret(QStringLiteral("t"), QStringLiteral("Password"), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!Prompts().chooseColor(Qt::red, QStringLiteral("c")).isValid());
    QCOMPARE(prompts.records().last().kind, QStringLiteral("color"));
}

QTEST_MAIN(TestPaths)
#include "tst_paths.moc"
