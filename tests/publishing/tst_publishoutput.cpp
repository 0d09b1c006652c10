// What a publishing run does to an output folder that exists already: it
// writes only inside it, and leaves no part file of an unfinished write.
#include "KilledWrite.h"
#include "PublishFixture.h"

#include "platform/FileWriter.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QtTest>

#include <unistd.h>

using namespace zk::publishing;

class TestPublishOutput : public QObject {
    Q_OBJECT
private slots:
    void linkedFolderInOutputIsNotWrittenThrough_data();
    void linkedFolderInOutputIsNotWrittenThrough();
    void killedWriteLeavesNoPartFileAfterTheNextRun();
};

static void addProducts(PublishFixture& fx)
{
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes"));
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Cat1"));
    fx.addProduct(QStringLiteral("dc2"), QStringLiteral("Cat1"));
}

void TestPublishOutput::linkedFolderInOutputIsNotWrittenThrough_data()
{
    QTest::addColumn<QString>("link");   // below the output folder
    QTest::addColumn<bool>("dangling");  // the folder it points to is gone
    QTest::newRow("thumbnails") << "product_page/th_images" << false;
    QTest::newRow("pages") << "product_page" << false;
    QTest::newRow("theme files") << "t_files" << false;
    QTest::newRow("close-out pictures") << "product_page/closeout/fullsizeimgs" << false;
    QTest::newRow("pages, dangling") << "product_page" << true;
    QTest::newRow("thumbnails, dangling") << "product_page/th_images" << true;
    QTest::newRow("theme files, dangling") << "t_files" << true;
}

void TestPublishOutput::linkedFolderInOutputIsNotWrittenThrough()
{
    // A folder of the output that is a symbolic link to a folder elsewhere,
    // or to one that is gone: nothing is written there, the link stays, and
    // the run ends Failed naming it as a link.
    QFETCH(QString, link);
    QFETCH(bool, dangling);
    PublishFixture fx(1, {{"Additionalforms", -1}});
    addProducts(fx);
    const QString outside = fx.env().drive() + QStringLiteral("/outside");
    fx.env().writeFile(QStringLiteral("outside/keep.txt"), "keep");
    const QString linked = QDir(fx.output()).filePath(link);
    QVERIFY(QDir().mkpath(QFileInfo(linked).absolutePath()));
    QVERIFY(QFile::link(dangling ? fx.env().drive() + QStringLiteral("/gone") : outside, linked));

    auto run = fx.makeRun();
    QVERIFY(!run->PublishPresentation());
    QCOMPARE(run->end(), RunEnd::Failed);
    QCOMPARE(run->failedStep(), 11);
    QVERIFY2(fx.view.statusLine.startsWith(QStringLiteral("Publishing failed at step 11: ")), qPrintable(fx.view.statusLine));
    QVERIFY2(fx.view.statusLine.contains(QDir::toNativeSeparators(linked)), qPrintable(fx.view.statusLine));
    QVERIFY2(fx.view.statusLine.contains(QLatin1String("symbolic link")), qPrintable(fx.view.statusLine));
    QVERIFY(fx.view.status[int(StatusRow::Thumbnails)].isEmpty());
    QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"keep.txt"});
    QVERIFY(QFileInfo(linked).isSymLink());
    QCOMPARE(fx.value("SELECT Created FROM Project").toInt(), 0);
}

void TestPublishOutput::killedWriteLeavesNoPartFileAfterTheNextRun()
{
    // A write into the output killed before its rename leaves a part file;
    // the next run removes it before it writes. A part file of a process
    // that still runs is its write in progress and stays.
    PublishFixture fx(1);
    addProducts(fx);
    QVERIFY(fx.makeRun()->PublishPresentation());
    const QString thumb = fx.output() + QStringLiteral("/product_page/th_images/th_dc1.jpg");
    QVERIFY(QFileInfo(thumb).isFile());

    QString error;
    const QString part = killedwrite::KillBeforeRename(thumb, &error);
    QVERIFY2(!part.isEmpty(), qPrintable(error));
    QVERIFY(QFileInfo(part).isFile());
    const QString running = fx.output() + QStringLiteral("/product_page/.~%1-0.part").arg(::getppid());
    {
        QFile f(running);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    fx.view = RecordingView();
    auto again = fx.makeRun();
    QVERIFY(again->PublishPresentation());
    QCOMPARE(again->end(), RunEnd::Completed);
    const QStringList tree = fx.tree();
    for (const QString& file : tree)
        QVERIFY2(!zk::IsPartFileName(QFileInfo(file).fileName()) || QFileInfo(file).fileName() == QFileInfo(running).fileName(),
                 qPrintable(file));
    QVERIFY(QFileInfo(running).isFile());
    QVERIFY(!QImage(thumb).isNull());
}

int main(int argc, char** argv)
{
    // The child of the killed-write test replaces the file it is given.
    if (killedwrite::RunChildIfAsked(argc, argv, [](const QString& path) { zk::WriteFileReplacing(path, "new version"); }))
        return 3;
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPublishOutput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_publishoutput.moc"
