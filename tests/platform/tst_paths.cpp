/*
 * Checks case-insensitive path lookup, file name cleaning, scripted answers to message boxes and
 * dialogs, and the conversion of file dialog filters. The path tests build a small tree on a
 * temporary drive and ask for its entries in other spellings. The prompt tests queue answers, call
 * the same functions the program calls, then read back what was recorded. The filter test goes
 * further: after the scripted service it switches to the Qt one and looks at a real file dialog,
 * so the order of those steps matters.
 */
#include "FileDialogAnswer.h"
#include "TestEnv.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QDir>
#include <QtTest>

using namespace zk;

// Qt Test runs a slot once per row of the slot with the same name plus _data, and QFETCH reads the
// row's columns by name and type. A renamed column has to be renamed in both places.
class TestPaths : public QObject {
    Q_OBJECT
private slots:
    void findCaseInsensitive_data();
    void findCaseInsensitive();
    void existsTestsTellFilesFromFolders();
    void safeFileNames_data();
    void safeFileNames();
    void scriptedPrompts();
    void fileDialogFilters_data();
    void fileDialogFilters();
};

// <drive>/Data/Template/Default/T_Files/DefaultColors.TXT and <drive>/Data/Images/th_images/a.JPG
static void makeTree(const TestEnv& env)
{
    // Case is mixed at several levels, so a lookup has to correct each folder as well as the file
    // name.
    env.writeFile(QStringLiteral("Data/Template/Default/T_Files/DefaultColors.TXT"), "bg=#FFFFFF\n");
    env.writeFile(QStringLiteral("Data/Images/th_images/a.JPG"), "x");
    // One name with its accented letter composed (NFC), one with it decomposed (NFD).
    env.writeFile(QString::fromUtf8("Data/Images/Gr\u00fcn.jpg"), "x");
    env.writeFile(QString::fromUtf8("Data/Images/Cafe\u0301.jpg"), "x");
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
    // The row asks with U and a combining U+0308, while the name on disk has the single letter
    // U+00FC. A match needs both normalisation and case folding, and the result keeps the spelling
    // on disk.
    QTest::newRow("decomposed asks for composed") << "data/images/GRU\u0308N.JPG" << "Data/Images/Gr\u00fcn.jpg";
    QTest::newRow("composed asks for decomposed") << "DATA/Images/caf\u00c9.jpg" << "Data/Images/Cafe\u0301.jpg";
    // A plain u must not match U+00FC: accents are significant, only case and composition are
    // ignored.
    QTest::newRow("other letter") << "Data/Images/Grun.jpg" << "";
}

void TestPaths::findCaseInsensitive()
{
    QFETCH(QString, asked);
    QFETCH(QString, found);
    TestEnv env(false);
    makeTree(env);
    const QString path = env.drive() + QLatin1Char('/') + asked;
    // A path that is not found comes back as asked, with separators and redundant parts tidied.
    // Rows with an empty "found" therefore expect the drive plus "asked", not an empty string.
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

// The two results are independent. The last row counts as safe and is still rewritten: each of : *
// ? " < > | becomes one underscore, so the five after c give five.
void TestPaths::safeFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("safe");
    QTest::addColumn<QString>("made");
    QTest::newRow("plain") << "Spring Offer 2005" << true << "Spring Offer 2005";
    QTest::newRow("parent") << ".." << false << "__";
    // Only the slashes are replaced here and the dots stay, because without separators they no
    // longer climb folders. A name that is nothing but ".." has its dots replaced instead.
    QTest::newRow("slash") << "../../etc/passwd" << false << ".._.._etc_passwd";
    QTest::newRow("backslash") << "a\\b" << false << "a_b";
    // Cleaning does not invent a name, so an empty input stays empty and still fails the safety
    // test.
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
    // Constructing the object is enough to make it the current service; no separate call installs
    // it.
    QCOMPARE(&Prompts(), static_cast<PromptService*>(&prompts));
    // One answer is queued and the next box uses it up, so the boxes after that run on defaults.
    prompts.answer(MsgResult::No);
    QCOMPARE(MsgBox(QStringLiteral("This will end your appliation session. Do you want to Exit?"), MsgButtons::YesNo, MsgIcon::Question),
             MsgResult::No);
    // An empty queue answers as Return does: the default button, the first
    // unless the box names another of its buttons.
    QCOMPARE(MsgBox(QStringLiteral("Retry?"), MsgButtons::RetryCancel), MsgResult::Retry);
    QVERIFY(AskYesNo(QStringLiteral("Sure?")));
    QVERIFY(!AskYesNo(QStringLiteral("Delete?"), MsgIcon::Exclamation, kAppTitle, MsgResult::No));
    QCOMPARE(prompts.records().last().defaultButton, MsgResult::No);
    QCOMPARE(MsgBox(QStringLiteral("Again?"), MsgButtons::AbortRetryIgnore, MsgIcon::None, kAppTitle, MsgResult::Ignore),
             MsgResult::Ignore);
    // A default the box does not have falls back to its first button.
    QCOMPARE(MsgBox(QStringLiteral("Done."), MsgButtons::OK, MsgIcon::None, kAppTitle, MsgResult::No), MsgResult::OK);
    // From here an empty queue gives Cancel, although OK is the first button of the box below.
    prompts.setDefaultAnswer(MsgResult::Cancel);
    QCOMPARE(MsgBox(QStringLiteral("x"), MsgButtons::OKCancel), MsgResult::Cancel);
    QCOMPARE(prompts.records().first().title, kAppTitle);
    QCOMPARE(prompts.records().first().icon, MsgIcon::Question);
    // Seven boxes so far, the two asked through AskYesNo included.
    QCOMPARE(prompts.messages().size(), 7);
    // Dialogs answer from their queues and are cancelled when empty.
    prompts.answerFolder(QStringLiteral("/tmp/out"));
    QCOMPARE(Prompts().browseFolder(QStringLiteral("Specify Location of the Excel Files"), QString()), QStringLiteral("/tmp/out"));
    QVERIFY(Prompts().browseFolder(QStringLiteral("again"), QString()).isEmpty());
    prompts.answerInput(QStringLiteral("typed"));
    bool ok = false;
    QCOMPARE(Prompts().inputText(QStringLiteral("t"), QStringLiteral("l"), QString(), &ok), QStringLiteral("typed"));
    QVERIFY(ok);
    // ok is still true from the call before, so the check below proves that a cancelled input sets
    // it to false.
    QVERIFY(Prompts().inputSecret(QStringLiteral("t"), QStringLiteral("Password"), &ok).isEmpty());
    QVERIFY(!ok);
    QVERIFY(!Prompts().chooseColor(Qt::red, QStringLiteral("c")).isValid());
    QCOMPARE(prompts.records().last().kind, QStringLiteral("color"));
}

// The filters of the program's file dialogs as their windows pass them: each
// dialog gets Qt's form, whichever form its window uses, and the program's own
// Qt file dialog lists a file the filter is for.
void TestPaths::fileDialogFilters_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("file");   // a file the first filter lists
    QTest::newRow("mail editor, Open and Save")
        << "HTML (*.html)|*.html|All Files (*.*)|*.*|" << "HTML (*.html);;All Files (*)" << "page.html";
    QTest::newRow("mail editor, Insert Picture") << "Pictures|*.jpg;*.jpeg;*.gif;*.png|All Files|*.*"
                                                 << "Pictures (*.jpg *.jpeg *.gif *.png);;All Files (*)" << "p.png";
    // The file has no dot in its name. As a wildcard *.* asks for one, which is why the filter
    // offered is a bare *.
    QTest::newRow("newsletter, Add attachment") << "All Files|*.*" << "All Files (*)" << "notes";
    QTest::newRow("personal document")
        << "TEXT Document|*.txt;*.Doc|HTML Document|*.htm;*.html|PDF Document|*.PDF|All FILES|*.*|"
        << "TEXT Document (*.txt *.Doc);;HTML Document (*.htm *.html);;PDF Document (*.PDF);;All FILES (*)" << "cv.txt";
    // The patterns keep their case, yet the dialog must list thumb.png under *.PNG.
    QTest::newRow("product picture, upper-case patterns")
        << "PICTURE FILES|*.GIF;*.PNG|GIF FILES|*.GIF|PNG FILES|*.PNG|"
        << "PICTURE FILES (*.GIF *.PNG);;GIF FILES (*.GIF);;PNG FILES (*.PNG)" << "thumb.png";
    // The patterns in the description are dropped for those after the bar, hence *.MP3 and not
    // *.mp3.
    QTest::newRow("start music, described patterns")
        << "Music files (*.mp3;*.wav)|*.MP3;*.wav" << "Music files (*.MP3 *.wav)" << "song.mp3";
    QTest::newRow("already Qt's form, one filter") << "VVF Files (*.vvf)" << "VVF Files (*.vvf)" << "map.vvf";
    QTest::newRow("already Qt's form, two filters")
        << "PDF files (*.pdf);;All (*)" << "PDF files (*.pdf);;All (*)" << "out.pdf";
}

void TestPaths::fileDialogFilters()
{
    QFETCH(QString, given);
    QFETCH(QString, offered);
    QFETCH(QString, file);
    QCOMPARE(QtFileFilter(given), offered);
    QCOMPARE(QtFileFilter(offered), offered);   // converting twice changes nothing

    {
        ScriptedPrompts prompts;
        // Nothing is queued, so the calls count as cancelled; only the filter each one records
        // matters.
        Prompts().openFile(QStringLiteral("o"), QString(), given);
        Prompts().openFiles(QStringLiteral("m"), QString(), given);
        Prompts().saveFile(QStringLiteral("s"), QString(), given);
        QCOMPARE(prompts.count(), 3);
        for (const PromptRecord& r : prompts.records())
            QCOMPARE(r.filter, offered);
    }

    // The Qt dialog the service shows lists the file, and not one of another suffix.
    TestEnv env(false);
    const QString picked = env.writeFile(QStringLiteral("folder/") + file, "x");
    env.writeFile(QStringLiteral("folder/other.zzz"), "x");
    const QString folder = QFileInfo(picked).absolutePath();
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // With no scripted service set, Prompts() shows Qt's own dialogs, which the code below can
    // inspect.
    SetPromptService(nullptr);
    SeenFileDialog seen;
    // Must be armed before openFile, which does not return until its dialog has closed.
    AnswerNextFileDialog(folder, file, file, seen);
    QCOMPARE(QFileInfo(Prompts().openFile(QStringLiteral("Open"), QString(), given)), QFileInfo(picked));
    QVERIFY(seen.answered);
    QCOMPARE(seen.filters.join(QStringLiteral(";;")), offered);
    QVERIFY2(seen.listed.contains(file), qPrintable(seen.listed.join(QLatin1Char(','))));
    // A first filter of (*) lists every file, other.zzz too, so the check is only for narrower
    // ones.
    if (!offered.section(QStringLiteral(";;"), 0, 0).contains(QLatin1String("(*)")))
        QVERIFY2(!seen.listed.contains(QStringLiteral("other.zzz")), qPrintable(seen.listed.join(QLatin1Char(','))));
}

QTEST_MAIN(TestPaths)
#include "tst_paths.moc"
