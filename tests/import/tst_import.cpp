// The picture import: the page table, the file listing, the picture gate, the
// creation of one product (codes, names, counters, undo) and the insertion run
// with Esc, refusals and the closing cost rows; and the import window itself.
#include "StoppedWorkers.h"
#include "UnansweringWorkers.h"
#include "ImportFixture.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/FolderTreeModel.h"
#include "catalogue/ImportEngine.h"
#include "catalogue/frmAddtoDB.h"
#include "core/SharedState.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PictureWorkPool.h"
#include "imaging/PictureWorkers.h"
#include "HangGuard.h"

#include <QBuffer>
#include <QCheckBox>
#include <QtEndian>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <locale.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>

using zk::MsgResult;

class TestImport : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ImportFixture> f;

    QString product(const QString& id, const QString& column)
    {
        return f->value(QStringLiteral("select %1 from tblPictures where IDPict = ?").arg(column), {id}).toString();
    }
    QVariant category(const QString& id, const QString& column)
    {
        return f->value(QStringLiteral("select %1 from tblCategories where IDCat = ?").arg(column), {id});
    }
    bool createFrom(const QString& path, const QString& catId)
    {
        ProductInsertion creation;
        creation.FilePath = path;
        creation.SelectedCatId = catId;
        if (creation.InsertPictureAsProduct()) return true;
        creation.rbackInsertion();
        return false;
    }
    // A page table over `n` fake paths, all ticked.
    static ImportPageTable table(int n, int pageSize)
    {
        ImportPageTable t;
        QStringList paths;
        for (int i = 1; i <= n; ++i) paths << QStringLiteral("/f/%1.jpg").arg(i, 4, 10, QLatin1Char('0'));
        t.addInArray(paths);
        t.BuildPages(pageSize);
        return t;
    }

private slots:
    void init() { f = std::make_unique<ImportFixture>(); }
    void cleanup() { f.reset(); }

    // ----- page table, listing, filter

    void pages_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("lastPageFiles");
        QTest::newRow("200") << 200 << 1 << 200;
        QTest::newRow("400") << 400 << 2 << 200;
        QTest::newRow("401") << 401 << 3 << 1;
    }
    void pages()
    {
        QFETCH(int, files);
        QFETCH(int, pages);
        QFETCH(int, lastPageFiles);
        ImportPageTable t = table(files, 200);
        QCOMPARE(t.PageCount(), pages);
        QCOMPARE(t.CurrentPage(), 1);
        QCOMPARE(t.pageFiles(pages).size(), lastPageFiles);
        QCOMPARE(t.path(pages, lastPageFiles), QStringLiteral("/f/%1.jpg").arg(files, 4, 10, QLatin1Char('0')));
        QCOMPARE(t.flag(1, 1), QStringLiteral("0"));
        QCOMPARE(t.flag(pages, lastPageFiles + 1), lastPageFiles == 200 ? QString() : QString());
    }

    void ticksFollowTheirFiles()
    {
        ImportPageTable t = table(5, 3);
        // The list of page 1 lacks the unreadable second file: the marks still
        // land on their own files.
        t.chk_unchkInarray(0, true, 1, {{QStringLiteral("/f/0001.jpg"), false}, {QStringLiteral("/f/0003.jpg"), true}});
        QCOMPARE(t.flag(1, 1), QStringLiteral("0"));
        QCOMPARE(t.flag(1, 2), QStringLiteral("0"));
        QCOMPARE(t.flag(1, 3), QStringLiteral("1"));
        // Select all in folder reaches unseen pages; the empty slots stay empty.
        t.chk_unchkInarray(2, true, 0);
        QCOMPARE(t.filledElementscount(), 5);
        QCOMPARE(t.flag(2, 3), QString());
        t.chk_unchkInarray(1, false, 2);
        QCOMPARE(t.filledElementscount(), 3);
        QCOMPARE(t.firstTickedPage(), 1);
    }

    void filterPattern_data()
    {
        QTest::addColumn<QVector<bool>>("boxes");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("none") << QVector<bool>(6, false) << "*.no_files";
        QTest::newRow("opening") << QVector<bool>{false, true, true, true, false, false}
                                 << "*.GIF;*.BMP;*.DIB;*.RLE;*.JPG;*.JFIF;*.JPEG;*.JPE";
        QTest::newRow("png psd") << QVector<bool>{true, false, false, false, false, true} << "*.PNG;*.PSD";
    }
    void filterPattern()
    {
        QFETCH(QVector<bool>, boxes);
        QFETCH(QString, pattern);
        QCOMPARE(ImportFilterPattern(boxes), pattern);
    }

    void listingIgnoresLetterCase()
    {
        f->writePicture(QStringLiteral("p/b.jpg"));
        f->writePicture(QStringLiteral("p/A.JPG"));
        f->writePicture(QStringLiteral("p/c.Jpeg"));
        f->writePicture(QStringLiteral("p/d.png"));
        QDir().mkpath(f->drivePath(QStringLiteral("p/folder.jpg")));
        const QStringList files = ListImportFiles(f->drivePath(QStringLiteral("p")), DefaultImportFilterPattern());
        QStringList names;
        for (const QString& path : files) names << QFileInfo(path).fileName();
        QCOMPARE(names, QStringList({"A.JPG", "b.jpg", "c.Jpeg"}));
        QVERIFY(ListImportFiles(f->drivePath(QStringLiteral("p")), QStringLiteral("*.no_files")).isEmpty());
    }

    // ----- the picture gate

    void gate_data()
    {
        QTest::addColumn<QString>("existingCategory");   // "" none, "same", "other"
        QTest::addColumn<bool>("allowDuplicates");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<bool>("passes");
        QTest::newRow("new file") << "" << false << true << true;
        QTest::newRow("unreadable") << "" << true << false << false;
        QTest::newRow("same category") << "same" << false << true << false;
        QTest::newRow("same category, duplicates allowed") << "same" << true << true << false;
        QTest::newRow("other category") << "other" << false << true << false;
        QTest::newRow("other category, duplicates allowed") << "other" << true << true << true;
    }
    void gate()
    {
        QFETCH(QString, existingCategory);
        QFETCH(bool, allowDuplicates);
        QFETCH(bool, readable);
        QFETCH(bool, passes);
        AllowDuplicatePictures = allowDuplicates;
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"));
        const QString path = readable ? f->writePicture(QStringLiteral("p/Ring.jpg")) : f->writeJunk(QStringLiteral("p/Ring.jpg"));
        if (!existingCategory.isEmpty()) {
            // Stored in another letter case.
            f->addProduct(QStringLiteral("dc1"),
                          existingCategory == QLatin1String("same") ? QStringLiteral("rings") : CategoryIds::DefaultCategory,
                          {{QStringLiteral("Path"), path.toUpper()}});
        }
        QCOMPARE(makeThumbs(path, QStringLiteral("rings")), passes);
    }

    // ----- one product

    void categoryDrivenProduct()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1, 7);
        const QString source = f->writePicture(QStringLiteral("p/big.jpg"), 1400, 900);
        QVERIFY(createFrom(source, QStringLiteral("rings")));
        const QString id = QStringLiteral("dc1");
        QCOMPARE(product(id, QStringLiteral("ItemCode")), QStringLiteral("RG 7"));
        QCOMPARE(product(id, QStringLiteral("ItemName")), QStringLiteral("Rings 7"));
        QCOMPARE(product(id, QStringLiteral("CoName")), QStringLiteral("RG 7-Rings 7"));
        QCOMPARE(product(id, QStringLiteral("SequenceI")).toInt(), 1);
        QCOMPARE(product(id, QStringLiteral("Path")), source);
        QCOMPARE(product(id, QStringLiteral("PictFileName")), QStringLiteral("dc1.jpg"));
        QCOMPARE(product(id, QStringLiteral("OFileName")), QStringLiteral("dc1.jpg"));
        QCOMPARE(product(id, QStringLiteral("ItemUnit")).toInt(), 1);
        QVERIFY(!product(id, QStringLiteral("DateInDB")).isEmpty());
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), 8);
        QCOMPARE(QImageReader(f->dataPath(QStringLiteral("dc1.jpg"))).size(), QSize(700, 450));
        const QSize thumb = QImageReader(f->dataPath(QStringLiteral("Th_Images/dc1.jpg"))).size();
        QCOMPARE(thumb, QSize(105, 68));
        // The next product takes the next key and display position.
        QVERIFY(createFrom(f->writePicture(QStringLiteral("p/second.jpg")), QStringLiteral("rings")));
        QCOMPARE(product(QStringLiteral("dc2"), QStringLiteral("SequenceI")).toInt(), 2);
        QCOMPARE(product(QStringLiteral("dc2"), QStringLiteral("ItemCode")), QStringLiteral("RG 8"));
    }

    // The stored size text carries the user's group mark, as the product
    // editor stores it: the case runs here and again in a child of this test
    // started as a German and a French desktop start it.
    void propertiesText_data()
    {
        QTest::addColumn<QByteArray>("locale");   // empty: this process
        QTest::newRow("here") << QByteArray();
        QTest::newRow("de_DE") << QByteArray("de_DE.UTF-8");
        QTest::newRow("fr_FR") << QByteArray("fr_FR.UTF-8");
    }
    void propertiesText()
    {
        QFETCH(QByteArray, locale);
        if (!locale.isEmpty()) {
            const locale_t desktop = newlocale(LC_ALL_MASK, locale.constData(), locale_t(nullptr));
            if (desktop == locale_t(nullptr))
                QSKIP("the locale is not generated on this machine (scripts/install-deps generates it)");
            freelocale(desktop);
            QProcess child;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LANG"), QString::fromLatin1(locale));
            environment.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(locale));
            environment.insert(QStringLiteral("ZK_EXPECTED_GROUP_MARK"),
                               QLocale(QString::fromLatin1(locale.left(5))).groupSeparator());
            child.setProcessEnvironment(environment);
            child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("propertiesText:here")});
            QVERIFY(child.waitForFinished(600000));
            const QByteArray out = child.readAllStandardOutput();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
            QVERIFY2(out.contains("PASS   : TestImport::propertiesText(here)"), out.constData());
            return;
        }
        const QString source = f->writePicture(QStringLiteral("p/large.bmp"), 800, 500);
        const qint64 kilobytes = QFileInfo(source).size() / 1024;
        QVERIFY(kilobytes >= 1000 && kilobytes < 1000000);
        QVERIFY(createFrom(source, CategoryIds::DefaultCategory));
        const QString mark = qEnvironmentVariableIsSet("ZK_EXPECTED_GROUP_MARK")
            ? qEnvironmentVariable("ZK_EXPECTED_GROUP_MARK")
            : QLocale().groupSeparator();   // the desktop's own, when the test runs on one
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("Properties")),
                 QStringLiteral("%1%2%3 Kb").arg(kilobytes / 1000).arg(mark).arg(kilobytes % 1000, 3, 10, QLatin1Char('0')));
    }

    void keyCounter_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("after");
        QTest::newRow("null") << QVariant() << true << "dc1" << 2;
        QTest::newRow("zero") << QVariant(0) << true << "dc1" << 2;
        QTest::newRow("twelve") << QVariant(12) << true << "dc12" << 13;
        QTest::newRow("no row") << QVariant() << false << "dc1" << 2;
    }
    void keyCounter()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, row);
        QFETCH(QString, key);
        QFETCH(int, after);
        if (row) DbConnection.execute(QStringLiteral("update Label set tblPictures = ?"), {stored});
        else DbConnection.execute(QStringLiteral("delete from Label"));
        QVERIFY(createFrom(f->writePicture(QStringLiteral("p/a.jpg")), CategoryIds::DefaultCategory));
        QCOMPARE(f->value(QStringLiteral("select IDPict from tblPictures")).toString(), key);
        QCOMPARE(f->value(QStringLiteral("select tblPictures from Label")).toInt(), after);
    }

    void fileNameRules()
    {
        ItemCodeRule = QStringLiteral("filename");
        ItemNameRule = QStringLiteral("filename");
        QVERIFY(createFrom(f->writePicture(QStringLiteral("p/Gold, Ring.jpg")), CategoryIds::DefaultCategory));
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemCode")), QStringLiteral("Gold Ring"));
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemName")), QStringLiteral("Gold Ring"));
        QCOMPARE(f->prompts().count(), 0);
    }

    void duplicateCodeAsksForAnother()
    {
        ItemCodeRule = QStringLiteral("filename");
        f->addProduct(QStringLiteral("dc50"), CategoryIds::DefaultCategory,
                      {{QStringLiteral("ItemCode"), QStringLiteral("ring1")}, {QStringLiteral("ItemName"), QStringLiteral("taken")}});
        f->addProduct(QStringLiteral("dc51"), CategoryIds::DefaultCategory,
                      {{QStringLiteral("ItemCode"), QStringLiteral("ring2")}});
        const QString source = f->writePicture(QStringLiteral("p/RING1.jpg"));

        // No: skipped, nothing written.
        f->prompts().answer(MsgResult::No);
        QVERIFY(!createFrom(source, CategoryIds::DefaultCategory));
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 2);
        QCOMPARE(f->prompts().lastMessage(),
                 QStringLiteral("Item Code already exist in catalog. Click yes to give the new code, click no to skip this product"));

        // Yes, a taken code (asked again), then a free one.
        f->prompts().answer(MsgResult::Yes);
        f->prompts().answerInput(QStringLiteral("RING2"));
        f->prompts().answer(MsgResult::Yes);
        f->prompts().answerInput(QStringLiteral(" ring3 "));
        QVERIFY(createFrom(source, CategoryIds::DefaultCategory));
        QCOMPARE(f->value(QStringLiteral("select ItemCode from tblPictures where Path = ?"), {source}).toString(),
                 QStringLiteral("ring3"));

        // An empty answer skips.
        f->prompts().answer(MsgResult::Yes);
        f->prompts().answerInput(QString());
        QVERIFY(!createFrom(f->writePicture(QStringLiteral("q/ring1.jpg")), CategoryIds::DefaultCategory));
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 3);
    }

    void failedThumbnailLeavesNothing()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1, 7);
        // The thumbnail folder cannot be written: a file stands in its place.
        QDir(f->dataPath(QStringLiteral("Th_Images"))).removeRecursively();
        f->env().writeFile(QStringLiteral("ZomeleKalto_Files/Images/Th_Images"), "not a folder");
        QVERIFY(!createFrom(f->writePicture(QStringLiteral("p/a.jpg")), QStringLiteral("rings")));
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 0);
        QVERIFY(!QFileInfo::exists(f->dataPath(QStringLiteral("dc1.jpg"))));
        QCOMPARE(f->value(QStringLiteral("select tblPictures from Label")).toInt(), 0);
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), 7);
    }

    void counterBehindSkipsTakenKeys()
    {
        // The key counter hands out a key that a product already has: the
        // creation takes the next free key; the existing product keeps its row
        // and files.
        f->addProduct(QStringLiteral("dc1"), CategoryIds::DefaultCategory,
                      {{QStringLiteral("PictFileName"), QStringLiteral("dc1.jpg")}, {QStringLiteral("OFileName"), QStringLiteral("dc1.jpg")}});
        f->env().writeFile(QStringLiteral("ZomeleKalto_Files/Images/dc1.jpg"), "existing picture");
        f->env().writeFile(QStringLiteral("ZomeleKalto_Files/Images/Th_Images/dc1.jpg"), "existing thumbnail");
        QVERIFY(createFrom(f->writePicture(QStringLiteral("p/a.jpg")), CategoryIds::DefaultCategory));
        QCOMPARE(f->column(QStringLiteral("select IDPict from tblPictures order by IDPict")), QStringList({"dc1", "dc2"}));
        QCOMPARE(f->value(QStringLiteral("select tblPictures from Label")).toInt(), 3);
        QFile picture(f->dataPath(QStringLiteral("dc1.jpg")));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(picture.readAll(), QByteArray("existing picture"));
        QVERIFY(QFileInfo::exists(f->dataPath(QStringLiteral("Th_Images/dc1.jpg"))));
    }

    // ----- the run

    void runProcessesTickedFilesOnly()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 5);
        const QString dup = f->writePicture(QStringLiteral("p/a_dup.jpg"));
        f->writePicture(QStringLiteral("p/b_new.jpg"));
        f->writeJunk(QStringLiteral("p/c_bad.jpg"));
        f->writePicture(QStringLiteral("p/d_unticked.jpg"));
        f->addProduct(QStringLiteral("old"), QStringLiteral("rings"), {{QStringLiteral("Path"), dup.toUpper()}});
        // A product made elsewhere without a cost row gets one too.
        f->addProduct(QStringLiteral("other"), CategoryIds::DefaultCategory);

        ImportPageTable t;
        t.addInArray(ListImportFiles(f->drivePath(QStringLiteral("p")), DefaultImportFilterPattern()));
        t.BuildPages(200);
        t.chk_unchkInarray(2, true, 0);
        t.setFlag(1, 4, QStringLiteral("0"));
        ImportRun run(t, QStringLiteral("rings"));
        QList<double> progress;
        ImportRun::Hooks hooks;
        hooks.progress = [&](double p) { progress << p; };
        QCOMPARE(run.run(4, hooks), ImportRun::Result::Completed);
        QCOMPARE(run.insertedCount(), 1);
        QCOMPARE(run.refusedCount(), 2);
        QCOMPARE(t.flag(1, 1), QStringLiteral("1"));   // refused: stays ticked
        QCOMPARE(t.flag(1, 2), QStringLiteral("0"));   // done
        QCOMPARE(t.flag(1, 3), QStringLiteral("1"));   // unreadable: stays ticked
        QCOMPARE(progress.last(), 100.0);
        // The category held a product: no reset, the counter goes on.
        QCOMPARE(f->value(QStringLiteral("select ItemCode from tblPictures where Path like '%b_new.jpg'")).toString(),
                 QStringLiteral("RG 0"));
        QCOMPARE(f->count(QStringLiteral("CostInfo")), 3);
        QCOMPARE(f->count(QStringLiteral("CostInfo"), QStringLiteral("PictId = 'other'")), 1);
    }

    // Files that cannot be imported are named in one message with the reason,
    // and stay ticked; nothing of theirs is left in the data folder.
    void failedFilesAreListedAndStayTicked()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1);
        f->writePicture(QStringLiteral("m/a_good.jpg"));
        const QString cut = f->writePicture(QStringLiteral("m/b_cut.jpg"), 640, 480);
        QFile::resize(cut, QFileInfo(cut).size() / 2);
        // Past the pixel limit: refused from its header.
        f->writeFlatPng(QStringLiteral("m/c_deep.png"), 12000, 9000, 16);
        f->writePicture(QStringLiteral("m/d_gone.jpg"));

        ImportPageTable t;
        t.addInArray(ListImportFiles(f->drivePath(QStringLiteral("m")), QStringLiteral("*.JPG;*.PNG")));
        t.BuildPages(200);
        t.chk_unchkInarray(2, true, 0);
        ImportRun run(t, QStringLiteral("rings"));
        ImportRun::Hooks hooks;
        // The file vanishes right after the gate let it through.
        hooks.gate = [](const QString& path) {
            const bool passes = makeThumbs(path, QStringLiteral("rings"));
            if (path.endsWith(QLatin1String("d_gone.jpg"))) QFile::remove(path);
            return passes;
        };
        QCOMPARE(run.run(4, hooks), ImportRun::Result::Completed);
        QCOMPARE(run.insertedCount(), 1);
        QCOMPARE(run.failures().size(), 3);
        QCOMPARE(f->prompts().messages().size(), 1);
        QCOMPARE(f->prompts().lastMessage(),
                 QStringLiteral("3 files were not imported:\n"
                                "\nb_cut.jpg: the file is not a readable picture"
                                "\nc_deep.png: the picture is too large to import"
                                "\nd_gone.jpg: the file is no longer there"));
        QCOMPARE(t.flag(1, 1), QStringLiteral("0"));
        for (int slot = 2; slot <= 4; ++slot) QCOMPARE(t.flag(1, slot), QStringLiteral("1"));
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 1);
        for (const QString& folder : {f->dataPath(QString()), f->dataPath(QStringLiteral("Th_Images"))})
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral(".zk-*")},
                                            QDir::Files | QDir::Hidden),
                     QStringList{f->value(QStringLiteral("select PictFileName from tblPictures")).toString()});
    }

    // However many files fail, the message names every one of them.
    void everyFailedFileIsNamed()
    {
        QList<ImportFailure> failures;
        for (int i = 1; i <= 23; ++i)
            failures.append({QStringLiteral("/in/f%1.tif").arg(i), QStringLiteral("the file is not a readable picture")});
        const QString text = ImportFailureMessage(failures);
        QVERIFY(text.startsWith(QStringLiteral("23 files were not imported:\n")));
        QVERIFY(text.contains(QStringLiteral("\nf20.tif: the file is not a readable picture")));
        QVERIFY(text.endsWith(QStringLiteral("\n\nAlso: f21.tif, f22.tif, f23.tif.")));
    }

    // With no picture worker to answer, no file is judged: the run stops at
    // the first, imports and refuses nothing, leaves every file ticked and
    // nothing in the data folder, and says why in one message. With a worker
    // the same files are imported, the one that is no picture refused.
    void noWorkerAnswerImportsAndRefusesNothing()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1);
        f->writePicture(QStringLiteral("n/a.jpg"));
        f->writeJunk(QStringLiteral("n/b.jpg"));
        f->writePicture(QStringLiteral("n/c.jpg"));
        ImportPageTable t;
        t.addInArray(ListImportFiles(f->drivePath(QStringLiteral("n")), QStringLiteral("*.JPG")));
        t.BuildPages(200);
        t.chk_unchkInarray(2, true, 0);
        {
            const UnansweringWorkers unanswering(NoAnswerWay::Missing);
            QVERIFY(unanswering.ready());
            ImportRun run(t, QStringLiteral("rings"));
            QCOMPARE(run.run(3), ImportRun::Result::Failed);
            QCOMPARE(run.insertedCount() + run.refusedCount() + run.failedCount(), 0);
        }
        QCOMPARE(f->prompts().messages().size(), 1);
        QVERIFY(f->prompts().lastMessage().contains(QLatin1String("no picture worker answered")));
        QCOMPARE(t.filledElementscount(), 3);
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 0);
        for (const QString& folder : {f->dataPath(QString()), f->dataPath(QStringLiteral("Th_Images"))})
            QCOMPARE(QDir(folder).entryList({QStringLiteral("*.jpg"), QStringLiteral(".zk-*")}, QDir::Files | QDir::Hidden),
                     QStringList());

        ImportRun again(t, QStringLiteral("rings"));
        QCOMPARE(again.run(3), ImportRun::Result::Completed);
        QCOMPARE(again.insertedCount(), 2);
        QCOMPARE(again.refusedCount(), 1);
    }

    // A JPEG whose coded data was overwritten with zeros in its middle (as a
    // broken copy leaves it) would decode with grey bands: it is refused with
    // the reason, whether the import fits JPEGs or copies them; the sound
    // photos are imported, and so is one with a few stray bytes before its end
    // marker, as cameras write them. A pipe and a link to a device under a
    // picture's name are refused as no regular files.
    void damagedAndIrregularFilesAreRefused_data()
    {
        QTest::addColumn<bool>("fit");   // ResizeJpg; else the original is copied
        QTest::newRow("fitted") << true;
        QTest::newRow("copied") << false;
    }
    void damagedAndIrregularFilesAreRefused()
    {
        QFETCH(bool, fit);
        ResizeJpg = fit;
        KeepJpgOriginal = true;
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1);
        const QString folder = f->drivePath(QStringLiteral("d"));
        QDir().mkpath(folder);
        // Photos of over a megabyte: colour gradients under sensor grain.
        QImage image(1600, 1200, QImage::Format_RGB32);
        QRandomGenerator grain(7);
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                line[x] = qRgb((x / 7 + int(grain.bounded(40))) & 255, (y / 5 + int(grain.bounded(40))) & 255,
                               ((x + y) / 9) & 255);
        }
        const auto encode = [&](bool progressive) {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            QImageWriter writer(&buffer, "jpeg");
            writer.setQuality(95);
            writer.setProgressiveScanWrite(progressive);
            writer.write(image);
            return bytes;
        };
        const auto damaged = [](QByteArray bytes) { return bytes.replace(bytes.size() / 2, 65536, QByteArray(65536, '\0')); };
        const QByteArray photo = encode(false), progressive = encode(true);
        QVERIFY(photo.size() > 1'000'000 && progressive.size() > 1'000'000);
        QByteArray camera = progressive;
        camera.insert(camera.size() - 2, QByteArray(2, '\0'));
        const QList<QPair<QString, QByteArray>> files = {
            {QStringLiteral("a_photo.jpg"), photo},           {QStringLiteral("b_photo_damaged.jpg"), damaged(photo)},
            {QStringLiteral("c_progressive.jpg"), progressive}, {QStringLiteral("d_progressive_damaged.jpg"), damaged(progressive)},
            {QStringLiteral("e_camera.jpg"), camera}};
        QStringList paths;
        for (const auto& [name, bytes] : files) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
            paths << file.fileName();
        }
        paths << QDir(folder).filePath(QStringLiteral("f_pipe.jpg")) << QDir(folder).filePath(QStringLiteral("g_device.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(paths.at(5)).constData(), 0644), 0);
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), paths.at(6)));

        ImportPageTable t;
        t.addInArray(paths);
        t.BuildPages(200);
        t.chk_unchkInarray(2, true, 0);
        ImportRun run(t, QStringLiteral("rings"));
        QCOMPARE(run.run(int(paths.size()), ImportRun::Hooks()), ImportRun::Result::Completed);
        QCOMPARE(f->prompts().lastMessage(),
                 QStringLiteral("4 files were not imported:\n"
                                "\nb_photo_damaged.jpg: the picture's data is damaged"
                                "\nd_progressive_damaged.jpg: the picture's data is damaged"
                                "\nf_pipe.jpg: the file is not a regular file"
                                "\ng_device.jpg: the file is not a regular file"));
        QCOMPARE(run.insertedCount(), 3);
        QCOMPARE(f->value(QStringLiteral("select group_concat(Path, '|') from (select Path from tblPictures order by Path)"))
                     .toString(),
                 QStringList({paths.at(0), paths.at(2), paths.at(4)}).join(QLatin1Char('|')));
    }

    // The run asks what each ticked file takes off the window thread: with
    // every picture worker stopped the window keeps turning, a stop ends the
    // page without waiting for the workers, and once they go on a new run
    // imports the files.
    void stalledWorkerLeavesTheRunStoppable()
    {
        HangGuard guard(180'000, "the import run waited on a stalled picture worker");
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 5, 42);
        f->writePicture(QStringLiteral("p/a.jpg"));
        f->writePicture(QStringLiteral("p/b.jpg"));
        QSize size;
        QVERIFY(PictureClient::ReadHeader(f->drivePath(QStringLiteral("p/a.jpg")), size));   // a worker is started
        StoppedWorkers stopped;   // (a worker started meanwhile waits too)
        stopped.start();
        QVERIFY(!stopped.pids.isEmpty());

        ImportPageTable t;
        t.addInArray(ListImportFiles(f->drivePath(QStringLiteral("p")), DefaultImportFilterPattern()));
        t.BuildPages(200);
        t.chk_unchkInarray(2, true, 0);
        ImportRun run(t, QStringLiteral("rings"));
        QElapsedTimer running, sinceTurn;
        qint64 longest = 0;
        ImportRun::Hooks hooks;
        hooks.yield = [&] {
            longest = qMax(longest, sinceTurn.restart());
            if (running.elapsed() > 1500) run.requestStop();
        };
        running.start();
        sinceTurn.start();
        QCOMPARE(run.run(2, hooks), ImportRun::Result::Completed);
        QVERIFY2(running.elapsed() < 60'000, qPrintable(QStringLiteral("%1 ms").arg(running.elapsed())));
        QVERIFY2(longest < 1000, qPrintable(QStringLiteral("the window waited %1 ms").arg(longest)));
        QCOMPARE(run.insertedCount(), 0);
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 0);

        stopped.resume();
        QCOMPARE(ImportFolderIntoCategory(f->drivePath(QStringLiteral("p")), QStringLiteral("rings")).inserted, 2);
    }

    void runResetsTheCounterOfAnEmptyCategory()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 5, 42);
        f->writePicture(QStringLiteral("p/a.jpg"));
        QCOMPARE(ImportFolderIntoCategory(f->drivePath(QStringLiteral("p")), QStringLiteral("rings")).inserted, 1);
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemCode")), QStringLiteral("RG 5"));
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), 6);
    }

    // The type of a listed file is read from that file, also where its name
    // in lower case names another file (a JPEG beside, in a folder whose name
    // differs in letter case only): a PNG stays a PNG.
    void typeReadFromTheListedFile()
    {
        // A folder whose whole path is in lower case: in the temporary folder,
        // or where its path has capitals, in one of the system's own.
        QString base;
        for (const QString& place : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp"),
                                     QStringLiteral("/dev/shm")}) {
            const QString candidate = place + QStringLiteral("/zkcase%1").arg(QCoreApplication::applicationPid());
            if (candidate == candidate.toLower() && QFileInfo(place).isDir() && QFileInfo(place).isWritable()) {
                base = candidate;
                break;
            }
        }
        if (base.isEmpty()) QSKIP("no writable folder whose path is in lower case");
        QDir(base).removeRecursively();
        struct Remove {
            QString path;
            ~Remove() { QDir(path).removeRecursively(); }
        } remove{base};
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"));
        const QString png = f->writePicture(QStringLiteral("Pic.png"));
        const QString jpeg = f->writePicture(QStringLiteral("pic.jpg"));
        QVERIFY(QDir().mkpath(base + QStringLiteral("/Sub")) && QDir().mkpath(base + QStringLiteral("/sub")));
        QVERIFY(QFile::rename(png, base + QStringLiteral("/Sub/Pic.png")));
        QVERIFY(QFile::rename(jpeg, base + QStringLiteral("/sub/pic.png")));
        const FolderImportResult result =
            ImportFolderIntoCategory(base + QStringLiteral("/Sub"), QStringLiteral("rings"), QStringLiteral("*.PNG"));
        QCOMPARE(result.inserted, 1);
        const QString stored = product(QStringLiteral("dc1"), QStringLiteral("PictFileName"));
        QCOMPARE(stored, QStringLiteral("dc1.png"));
        QCOMPARE(QImageReader(f->dataPath(stored)).format(), QByteArray("png"));
    }

    void runWithNothingToDo()
    {
        ImportPageTable t = table(3, 200);
        ImportRun run(t, CategoryIds::DefaultCategory);
        QCOMPARE(run.run(0), ImportRun::Result::NothingListed);
        QCOMPARE(f->prompts().count(), 0);
        QCOMPARE(run.run(3), ImportRun::Result::NothingTicked);
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("There is no products selected for insertion into program catalog"));
        QCOMPARE(f->count(QStringLiteral("CostInfo")), 0);
    }

    void escOnPageTwoOfThree()
    {
        for (int i = 1; i <= 7; ++i) f->writePicture(QStringLiteral("p/%1.jpg").arg(i));
        f->addProduct(QStringLiteral("other"), CategoryIds::DefaultCategory);
        ImportPageTable t;
        t.addInArray(ListImportFiles(f->drivePath(QStringLiteral("p")), DefaultImportFilterPattern()));
        t.BuildPages(3);
        QCOMPARE(t.PageCount(), 3);
        t.chk_unchkInarray(2, true, 0);
        ImportRun run(t, CategoryIds::DefaultCategory);
        double last = 0;
        ImportRun::Hooks hooks;
        hooks.progress = [&](double p) { last = p; };
        // Esc while the second file of page 2 is in work.
        hooks.fileStarted = [&](int page, const QString& path) {
            if (page == 2 && path.endsWith(QStringLiteral("5.jpg"))) run.requestStop();
        };
        QCOMPARE(run.run(3, hooks), ImportRun::Result::Completed);
        QCOMPARE(run.insertedCount(), 6);
        QCOMPARE(t.flag(2, 2), QStringLiteral("0"));
        QCOMPARE(t.flag(2, 3), QStringLiteral("1"));   // left for the next run
        QCOMPARE(t.flag(3, 1), QStringLiteral("0"));   // page 3 processed
        QVERIFY(last < 100.0);
        QCOMPARE(f->count(QStringLiteral("CostInfo")), 7);
        // Esc when no page is in work does nothing.
        run.requestStop();
        QVERIFY(!run.StopRequest);
    }

    // The same folder imported with one and with four picture threads gives
    // the same files, byte for byte, and the same rows (keys, order and import
    // time aside): imported twice into two categories of one catalogue.
    void sameResultWhateverTheThreadCount()
    {
        for (int i = 0; i < 9; ++i) f->writePicture(QStringLiteral("p/%1.jpg").arg(i), 300 + 170 * i, 900 - 60 * i);
        f->writePicture(QStringLiteral("p/wide.bmp"), 1600, 90);
        f->writePicture(QStringLiteral("p/small.gif"), 40, 30);
        f->writeJunk(QStringLiteral("p/junk.jpg"));
        QFile cut(f->writePicture(QStringLiteral("p/cut.jpg"), 800, 600));
        QVERIFY(cut.resize(cut.size() / 2));
        f->addCategory(QStringLiteral("one"), CategoryIds::Root, QStringLiteral("One"), QStringLiteral("O"), 1);
        f->addCategory(QStringLiteral("four"), CategoryIds::Root, QStringLiteral("Four"), QStringLiteral("F"), 1);
        const bool allowed = AllowDuplicatePictures;
        AllowDuplicatePictures = true;
        QStringList results[2];
        const char* cats[2] = {"one", "four"};
        for (int run = 0; run < 2; ++run) {
            PictureWorkPool::SetDefaultThreadCount(run == 0 ? 1 : 4);
            const FolderImportResult r =
                ImportFolderIntoCategory(f->drivePath(QStringLiteral("p")), QString::fromLatin1(cats[run]));
            QCOMPARE(r.listed, 13);
            QCOMPARE(r.inserted, 11);
            QCOMPARE(r.refused, 2);
            const zk::Recordset rs = DbConnection.query(
                QStringLiteral("select ItemCode, ItemName, Path, Properties, PictFileName, OFileName from tblPictures "
                               "where CatId = ? order by SequenceI"),
                {QString::fromLatin1(cats[run])});
            for (const QVariantList& row : rs.rows()) {
                auto hashOf = [](const QString& path) {
                    QFile file(path);
                    return file.open(QIODevice::ReadOnly)
                               ? QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex())
                               : QStringLiteral("missing");
                };
                // Codes and names carry the category's text: their running numbers are compared.
                results[run] << QStringList{row.value(0).toString().section(QLatin1Char(' '), -1),
                                            row.value(1).toString().section(QLatin1Char(' '), -1), row.value(2).toString(),
                                            row.value(3).toString(), QFileInfo(row.value(4).toString()).suffix(),
                                            hashOf(f->dataPath(row.value(4).toString())),
                                            hashOf(f->dataPath(QStringLiteral("Th_Images/") + row.value(5).toString()))}
                                    .join(QLatin1Char('|'));
            }
        }
        PictureWorkPool::SetDefaultThreadCount(0);
        AllowDuplicatePictures = allowed;
        QCOMPARE(results[0].size(), 11);
        QCOMPARE(results[1], results[0]);
        QVERIFY(!results[0].join(QString()).contains(QStringLiteral("missing")));
    }

    // ----- files the pane leaves out

    // The reason for a file whose picture could not be made: only a file
    // that reads whole and whose bytes a decoder refused is damaged; a read
    // error (EIO from /proc/self/mem), a folder, a pipe or a missing name is
    // "could not be read" whatever the picture routines said; a limit met
    // or no worker's answer is no verdict on the file.
    void leftOutReasons_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("failure");
        QTest::addColumn<int>("reason");
        using F = PictureIO::Failure;
        using R = LeftOutReason;
        const auto row = [](const char* name, const char* file, F failure, R reason) {
            QTest::newRow(name) << QString::fromLatin1(file) << int(failure) << int(reason);
        };
        row("refused bytes", "junk", F::Damaged, R::Damaged);
        row("header or data refused", "junk", F::Unreadable, R::Damaged);
        row("empty file", "empty", F::Unreadable, R::Damaged);
        row("read error called damaged", "eio", F::Damaged, R::Unreadable);
        row("read error", "eio", F::Unreadable, R::Unreadable);
        row("folder", "folder", F::Unreadable, R::Unreadable);
        row("pipe", "pipe", F::NotRegular, R::Unreadable);
        row("pipe, unnamed failure", "pipe", F::Unreadable, R::Unreadable);
        row("missing", "missing", F::Missing, R::Unreadable);
        row("denied", "junk", F::Denied, R::Unreadable);
        row("not decoded here", "junk", F::Unsupported, R::Unreadable);
        row("no reason noted", "junk", F::None, R::Unreadable);
        row("too large", "junk", F::TooLarge, R::TooLarge);
        row("CPU limit", "junk", F::Limit, R::TooCostlyNow);
        row("no answer", "junk", F::NoAnswer, R::TooCostlyNow);
        row("worker ended", "junk", F::Bounded, R::TooCostlyNow);
    }
    void leftOutReasons()
    {
        QFETCH(QString, file);
        QFETCH(int, failure);
        QFETCH(int, reason);
        const QString junk = f->writeJunk(QStringLiteral("kinds/junk.jpg"));
        const QString empty = f->env().writeFile(QStringLiteral("kinds/empty.jpg"), QByteArray());
        const QString eio = f->drivePath(QStringLiteral("kinds/eio.jpg"));
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), eio));
        const QString folder = f->drivePath(QStringLiteral("kinds/folder.jpg"));
        QVERIFY(QDir().mkpath(folder));
        const QString pipe = f->drivePath(QStringLiteral("kinds/pipe.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0644), 0);
        const QMap<QString, QString> files = {{QStringLiteral("junk"), junk},
                                              {QStringLiteral("empty"), empty},
                                              {QStringLiteral("eio"), eio},
                                              {QStringLiteral("folder"), folder},
                                              {QStringLiteral("pipe"), pipe},
                                              {QStringLiteral("missing"), f->drivePath(QStringLiteral("kinds/gone.jpg"))}};
        QCOMPARE(int(ClassifyLeftOutFile(files.value(file), PictureIO::Failure(failure))), reason);
    }

    // A file this user may not read could not be read, never damaged (the
    // same bytes readable are): checked as an ordinary user when the suite
    // runs as root.
    void fileTheUserMayNotReadCouldNotBeRead()
    {
        QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/zk-denied-XXXXXX"));
        QVERIFY(dir.isValid());
        QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                                      | QFileDevice::ReadOther | QFileDevice::ExeOther
                                                      | QFileDevice::ReadGroup | QFileDevice::ExeGroup));
        const QString path = dir.filePath(QStringLiteral("private.jpg"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("not a picture, but readable bytes");
        }
        QCOMPARE(int(ClassifyLeftOutFile(path, PictureIO::Failure::Unreadable)), int(LeftOutReason::Damaged));
        QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions()));
        if (::geteuid() != 0) {
            QCOMPARE(int(ClassifyLeftOutFile(path, PictureIO::Failure::Unreadable)), int(LeftOutReason::Unreadable));
            return;
        }
        const QByteArray name = QFile::encodeName(path);
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
            ::_exit(int(ClassifyLeftOutFile(QFile::decodeName(name), PictureIO::Failure::Unreadable)));
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), int(LeftOutReason::Unreadable));
    }

    void leftOutLine()
    {
        QCOMPARE(LeftOutLine({}), QString());
        QCOMPARE(LeftOutLine({{QStringLiteral("/p/a.jpg"), LeftOutReason::Unreadable}}),
                 QStringLiteral("1 file of this folder is left out - could not be read: a.jpg"));
        // Grouped by reason in a fixed order; the first few names of each.
        QList<LeftOutFile> files = {{QStringLiteral("/p/w.jpg"), LeftOutReason::NotYetChecked},
                                    {QStringLiteral("/p/x.tif"), LeftOutReason::TooCostlyNow},
                                    {QStringLiteral("/p/y.jpg"), LeftOutReason::TooLarge}};
        for (int i = 1; i <= 4; ++i) files.append({QStringLiteral("/p/d%1.png").arg(i), LeftOutReason::Damaged});
        QCOMPARE(LeftOutLine(files, 2),
                 QStringLiteral("7 files of this folder are left out - damaged: d1.png, d2.png and 2 more; "
                                "too large to import on this machine: y.jpg; "
                                "too large to check on this machine now: x.tif; not yet checked: w.jpg"));
        QCOMPARE(LeftOutDetails(files).split(QLatin1Char('\n')).size(), 7);
        QVERIFY(LeftOutDetails(files).contains(QStringLiteral("d4.png: damaged")));
        QCOMPARE(LeftOutDetails(files, 3), QStringLiteral("d1.png: damaged\nd2.png: damaged\nd3.png: damaged\nand 4 more"));
    }

    // ----- the window

    void windowImportsATickedFolder()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1);
        for (int i = 1; i <= 5; ++i) f->writePicture(QStringLiteral("pics/%1.jpg").arg(i));
        f->writeJunk(QStringLiteral("pics/3b.jpg"));
        ThumbsPerPage = 2;
        frmAddtoDB window;
        window.show();
        QVERIFY(!window.CmdAction[0]->isEnabled());
        window.chooseFolder(f->drivePath(QStringLiteral("pics")));
        QCOMPARE(window.PageTable.PageCount(), 3);
        QCOMPARE(window.listCount(), 2);
        QVERIFY(window.selectCategory(QStringLiteral("rings")));
        QVERIFY(window.CmdAction[0]->isEnabled());

        // Tick the first file, page forward and back: the tick stays.
        window.setListChecked(0, true);
        window.cmdNavigation_Click(1);
        QCOMPARE(window.PageTable.CurrentPage(), 2);
        // Page 2 holds 3.jpg and the unreadable 3b.jpg: one item.
        QCOMPARE(window.listCount(), 1);
        window.cmdNavigation_Click(0);
        QVERIFY(window.listChecked(0));
        QVERIFY(!window.listChecked(1));

        // Select all in folder, then insert: the file the pane does not show
        // is not ticked, so it is neither imported nor named as not imported.
        window.chkSelectallfolder->setChecked(true);
        window.chkSelectallfolder_Click(true);
        QCOMPARE(window.PageTable.filledElementscount(), 5);
        QCOMPARE(window.PageTable.flag(2, 2), QStringLiteral("0"));
        const int messages = int(f->prompts().messages().size());
        window.CmdAction_Click();
        QCOMPARE(f->count(QStringLiteral("tblPictures"), QStringLiteral("CatId = 'rings'")), 5);
        QCOMPARE(int(f->prompts().messages().size()), messages);
        QVERIFY(!window.listChecked(0));
        QVERIFY(window.CmdAction[0]->isEnabled());
        QCOMPARE(window.PageTable.filledElementscount(), 0);

        // The root disables the insert button; no filter box empties the pane.
        QVERIFY(window.selectCategory(CategoryIds::Root));
        QVERIFY(!window.CmdAction[0]->isEnabled());
        for (QCheckBox* box : window.ChkExt) box->setChecked(false);
        window.ChkExt_Click();
        window.CmdView_Click();
        QCOMPARE(window.listCount(), 0);
    }

    void selectAllInFolderByMouseThenInsert_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<int>("pages");
        QTest::newRow("thumbnails, one page") << 0 << 200 << 1;
        QTest::newRow("thumbnails, three pages") << 0 << 2 << 3;
        QTest::newRow("details") << 1 << 2 << 1;
    }

    void selectAllInFolderByMouseThenInsert()
    {
        // The user's way: mouse clicks on "Select all in folder" and Insert.
        QFETCH(int, view);
        QFETCH(int, perPage);
        QFETCH(int, pages);
        f->addCategory(QStringLiteral("bags"), CategoryIds::Root, QStringLiteral("Bags"), QStringLiteral("BG"), 1);
        for (int i = 1; i <= 5; ++i) f->writePicture(QStringLiteral("folder/%1.jpg").arg(i));
        ThumbsPerPage = perPage;
        frmAddtoDB window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setView(view);
        window.chooseFolder(f->drivePath(QStringLiteral("folder")));
        QCOMPARE(window.PageTable.PageCount(), pages);
        QVERIFY(window.selectCategory(QStringLiteral("bags")));
        QVERIFY(window.chkSelectallfolder->isEnabled());
        QTest::mouseClick(window.chkSelectallfolder, Qt::LeftButton);
        QVERIFY(window.chkSelectallfolder->isChecked());
        QCOMPARE(window.PageTable.filledElementscount(), 5);
        // Every picture's box is ticked, on every page.
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                QTest::mouseClick(window.cmdNavigation[1], Qt::LeftButton);
            QCOMPARE(window.PageTable.CurrentPage(), page);
            QVERIFY(window.listCount() > 0);
            for (int i = 0; i < window.listCount(); ++i)
                QVERIFY2(window.listChecked(i), qPrintable(QStringLiteral("page %1, %2").arg(page).arg(window.listKey(i))));
        }
        QTest::mouseClick(window.CmdAction[0], Qt::LeftButton);
        QCOMPARE(f->count(QStringLiteral("tblPictures"), QStringLiteral("CatId = 'bags'")), 5);
    }

    // Both views list only the files whose picture can be made: not a PNG
    // whose pixel data fails its checksum (its header reads well), and a
    // TIFF of 16-bit CMYK samples is listed, as every sound picture is.
    void viewsListOnlyPicturesThatCanBeMade_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("thumbnails") << 0;
        QTest::newRow("details") << 1;
    }
    void viewsListOnlyPicturesThatCanBeMade()
    {
        QFETCH(int, view);
        const QString good = f->writePicture(QStringLiteral("mixed/a_good.jpg"));
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(&buffer, "PNG"));
        }
        const qsizetype idat = png.indexOf("IDAT");
        QVERIFY(idat > 4);
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + idat - 4);
        png[idat + 4 + length] = char(png[idat + 4 + length] ^ 0x5A);   // the pixel data's checksum
        QFile bad(f->drivePath(QStringLiteral("mixed/b_checksum.png")));
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write(png) == png.size());
        bad.close();
        QSize size;
        QVERIFY(PictureClient::ReadHeader(bad.fileName(), size));
        const QString deep = f->drivePath(QStringLiteral("mixed/c_cmyk16.tif"));
        QVERIFY(QFile::copy(TestEnv::fixture(QStringLiteral("pictures/cmyk16.tif")), deep));

        ThumbsPerPage = 200;
        frmAddtoDB window;
        window.show();
        window.setView(view);
        for (QCheckBox* box : window.ChkExt) box->setChecked(true);   // PNG and TIF too
        window.ChkExt_Click();
        window.chooseFolder(f->drivePath(QStringLiteral("mixed")));
        QStringList listed;
        for (int i = 0; i < window.listCount(); ++i) listed << window.listKey(i);
        QCOMPARE(listed.join(QLatin1Char('|')), QStringList({good, deep}).join(QLatin1Char('|')));
    }

    void selectAllInFolderWaitsForTheRows()
    {
        // The detail view lists a folder's files one by one, yielding after
        // each. "Select all in folder" cannot be used before every row is in
        // (a row added after it would show no tick while its file is to be
        // inserted); afterwards it ticks every row.
        for (int i = 1; i <= 6; ++i) f->writePicture(QStringLiteral("many/%1.jpg").arg(i));
        frmAddtoDB window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setView(1);
        bool clicked = false, enabled = true;
        QTimer::singleShot(0, &window, [&] {
            clicked = true;
            enabled = window.chkSelectallfolder->isEnabled();
            QTest::mouseClick(window.chkSelectallfolder, Qt::LeftButton);
        });
        window.chooseFolder(f->drivePath(QStringLiteral("many")));
        QVERIFY(clicked);   // during the fill
        QCOMPARE(window.listCount(), 6);
        // Each row shows its file's mark.
        for (int i = 0; i < window.listCount(); ++i)
            QVERIFY2(window.listChecked(i) == (window.PageTable.flag(1, i + 1) == QLatin1String("1")),
                     qPrintable(window.listKey(i)));
        QVERIFY(!enabled);
        QCOMPARE(window.PageTable.filledElementscount(), 0);
        QVERIFY(window.chkSelectallfolder->isEnabled());
        QTest::mouseClick(window.chkSelectallfolder, Qt::LeftButton);
        for (int i = 0; i < window.listCount(); ++i)
            QVERIFY(window.listChecked(i));
        QCOMPARE(window.PageTable.filledElementscount(), 6);
    }

    void treeKeepsTheChosenFolderThroughSelectAll()
    {
        // The window opens on the drive root, shown in the tree. A folder the
        // user then picks in the tree stays picked: a folder opened later
        // does not move the highlight back to the drive, and the ticks reach
        // the insert run.
        f->addCategory(QStringLiteral("bags"), CategoryIds::Root, QStringLiteral("Bags"), QStringLiteral("BG"), 1);
        for (int i = 1; i <= 3; ++i) f->writePicture(QStringLiteral("photos/%1.jpg").arg(i));
        f->writePicture(QStringLiteral("drive.jpg"));   // a picture at the drive root
        ThumbsPerPage = 200;
        frmAddtoDB window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* model = qobject_cast<FolderTreeModel*>(window.DirTree->model());
        QVERIFY(model);
        const QString drive = QDir::cleanPath(f->drivePath(QString()));
        QCOMPARE(QDir(model->filePath(window.DirTree->currentIndex())), QDir(drive));
        const QString folder = f->drivePath(QStringLiteral("photos"));
        QVERIFY(model->index(folder).isValid());
        // The user's choice in the tree (keyboard or mouse: the current item changes).
        window.DirTree->setCurrentIndex(model->index(folder));
        QCOMPARE(window.listCount(), 3);
        QVERIFY(window.selectCategory(QStringLiteral("bags")));
        QTest::mouseClick(window.chkSelectallfolder, Qt::LeftButton);
        // The user opens and closes the drive's parent folder.
        const QModelIndex above = model->index(QFileInfo(drive).path());
        window.DirTree->collapse(above);
        window.DirTree->expand(above);
        QCoreApplication::processEvents();
        QCOMPARE(QDir(model->filePath(window.DirTree->currentIndex())), QDir(folder));
        QCOMPARE(window.listCount(), 3);
        QTest::mouseClick(window.CmdAction[0], Qt::LeftButton);
        QCOMPARE(f->count(QStringLiteral("tblPictures"), QStringLiteral("CatId = 'bags'")), 3);
    }

    void doubleClickShowsAConvertedPhotoshopFile()
    {
        QDir().mkpath(f->drivePath(QStringLiteral("psd")));
        const QString psd = f->drivePath(QStringLiteral("psd/Shoe.psd"));
        QVERIFY(QFile::copy(TestEnv::fixture(QStringLiteral("pictures/gray.psd")), psd));
        QString shown, caption;
        frmAddtoDB::SetPictureViewer([&](const QString& picture, const QString& title) {
            shown = picture;
            caption = title;
        });
        frmAddtoDB window;
        window.ChkExt[FilterPSD]->setChecked(true);
        window.ChkExt_Click();
        window.setView(1);
        window.chooseFolder(f->drivePath(QStringLiteral("psd")));
        QCOMPARE(window.listCount(), 1);
        // Nothing selected: nothing happens.
        window.setListSelected(0, false);
        window.LstView_DblClick();
        QVERIFY(shown.isEmpty());
        window.setListSelected(0, true);
        window.LstView_DblClick();
        frmAddtoDB::SetPictureViewer({});
        QCOMPARE(shown, QDir(WorkFolderPath).filePath(QStringLiteral("Shoepsd.bmp")));
        QCOMPARE(caption, psd);
        QVERIFY(QImageReader(shown).canRead());
    }

    // The pane leaves out the files whose picture cannot be made, and the
    // line under it counts them and names each with its reason: a JPEG cut
    // in half, a PNG whose pixel data fails its checksum and an empty file
    // are damaged, a file whose reading fails could not be read; the sound
    // pictures still show. While the pane fills, the files not yet checked
    // are counted as such.
    void paneNamesTheFilesItLeavesOut_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("thumbnails") << 0;
        QTest::newRow("details") << 1;
    }
    void paneNamesTheFilesItLeavesOut()
    {
        QFETCH(int, view);
        const QString good = f->writePicture(QStringLiteral("bad/a_good.jpg"), 800, 600);
        QByteArray jpeg;
        {
            QFile file(good);
            QVERIFY(file.open(QIODevice::ReadOnly));
            jpeg = file.readAll();
        }
        f->env().writeFile(QStringLiteral("bad/b_cut.jpg"), jpeg.left(jpeg.size() / 2));
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(Qt::darkGreen);
            QVERIFY(image.save(&buffer, "PNG"));
        }
        const qsizetype idat = png.indexOf("IDAT");
        QVERIFY(idat > 4);
        const qsizetype length = qFromBigEndian<quint32>(png.constData() + idat - 4);
        png[idat + 4 + length] = char(png[idat + 4 + length] ^ 0x5A);   // the pixel data's checksum
        f->env().writeFile(QStringLiteral("bad/c_checksum.png"), png);
        f->env().writeFile(QStringLiteral("bad/d_empty.jpg"), QByteArray());
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), f->drivePath(QStringLiteral("bad/e_read_error.jpg"))));
        const QString png2 = f->writePicture(QStringLiteral("bad/f_good.png"));
        const QString deep = f->drivePath(QStringLiteral("bad/g_cmyk16.tif"));
        QVERIFY(QFile::copy(TestEnv::fixture(QStringLiteral("pictures/cmyk16.tif")), deep));

        ThumbsPerPage = 200;
        frmAddtoDB window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setView(view);
        for (QCheckBox* box : window.ChkExt) box->setChecked(true);
        window.ChkExt_Click();
        int pendingDuringFill = -1;
        QString lineDuringFill;
        QTimer::singleShot(0, &window, [&] {
            pendingDuringFill = 0;
            for (const LeftOutFile& file : window.leftOutFiles())
                pendingDuringFill += file.reason == LeftOutReason::NotYetChecked ? 1 : 0;
            lineDuringFill = window.lblLeftOut->text();
        });
        window.chooseFolder(f->drivePath(QStringLiteral("bad")));
        QCOMPARE(pendingDuringFill, 7);
        QVERIFY2(lineDuringFill.startsWith(QStringLiteral("7 files of this folder are left out - not yet checked: ")),
                 qPrintable(lineDuringFill));

        QStringList listed;
        for (int i = 0; i < window.listCount(); ++i) listed << window.listKey(i);
        QCOMPARE(listed.join(QLatin1Char('|')), QStringList({good, png2, deep}).join(QLatin1Char('|')));
        QStringList leftOut;
        for (const LeftOutFile& file : window.leftOutFiles())
            leftOut << QFileInfo(file.path).fileName() + QLatin1Char('=') + LeftOutReasonText(file.reason);
        QCOMPARE(leftOut.join(QLatin1Char('|')), QStringLiteral("b_cut.jpg=damaged|c_checksum.png=damaged|d_empty.jpg=damaged|"
                                                                "e_read_error.jpg=could not be read"));
        QVERIFY(window.lblLeftOut->isVisibleTo(&window));
        QCOMPARE(window.lblLeftOut->text(),
                 QStringLiteral("4 files of this folder are left out - damaged: b_cut.jpg, c_checksum.png, d_empty.jpg; "
                                "could not be read: e_read_error.jpg"));
        QVERIFY(window.chkSelectallfolder->isEnabled());

        // A folder of sound pictures only: no line.
        f->writePicture(QStringLiteral("sound/a.jpg"));
        window.chooseFolder(f->drivePath(QStringLiteral("sound")));
        QCOMPARE(window.listCount(), 1);
        QVERIFY(window.leftOutFiles().isEmpty());
        QVERIFY(!window.lblLeftOut->isVisibleTo(&window));
    }

    // In a folder where every file is left out, "Select all in folder"
    // claims no selection, and Insert adds nothing; the line says why.
    void selectAllClaimsNothingWhenNothingShows_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("thumbnails") << 0;
        QTest::newRow("details") << 1;
    }
    void selectAllClaimsNothingWhenNothingShows()
    {
        QFETCH(int, view);
        f->addCategory(QStringLiteral("bags"), CategoryIds::Root, QStringLiteral("Bags"), QStringLiteral("BG"), 1);
        f->env().writeFile(QStringLiteral("none/a_empty.jpg"), QByteArray());
        f->writeJunk(QStringLiteral("none/b_junk.jpg"));
        frmAddtoDB window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.setView(view);
        window.chooseFolder(f->drivePath(QStringLiteral("none")));
        QVERIFY(window.selectCategory(QStringLiteral("bags")));
        QCOMPARE(window.listCount(), 0);
        QCOMPARE(window.lblLeftOut->text(),
                 QStringLiteral("2 files of this folder are left out - damaged: a_empty.jpg, b_junk.jpg"));
        QVERIFY(!window.chkSelectallfolder->isEnabled());
        // Asked all the same (by code), the box stays as it was.
        window.chkSelectallfolder->setChecked(true);
        window.chkSelectallfolder_Click(true);
        QVERIFY(!window.chkSelectallfolder->isChecked());
        QCOMPARE(window.chkSelectallfolder->text(), QStringLiteral("Select all in folder"));
        QCOMPARE(window.PageTable.filledElementscount(), 0);
        QTest::mouseClick(window.CmdAction[0], Qt::LeftButton);
        QCOMPARE(f->count(QStringLiteral("tblPictures"), QStringLiteral("CatId = 'bags'")), 0);
    }

    // A picture whose check meets the worker's CPU limit is too large to
    // check here now, never damaged, and is checked again when the folder
    // is shown again (here, with the limit gone, its bytes are refused).
    void pictureMeetingALimitIsCheckedAgain()
    {
        const QString good = f->writePicture(QStringLiteral("costly/a_good.jpg"));
        // (The test switch has the worker spin on this file's first bytes.)
        f->env().writeFile(QStringLiteral("costly/b_costly.jpg"), QByteArray("zk-test:spin") + QByteArray(64, '\0'));
        const QByteArray testing = qgetenv("ZOMELEKALTO_PICTURE_WORKER_TESTING");
        const auto restore = qScopeGuard([&] {
            PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
            PictureWorkers::EndIdleWorkers();
            if (testing.isNull())
                qunsetenv("ZOMELEKALTO_PICTURE_WORKER_TESTING");
            else
                qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", testing);
        });
        qputenv("ZOMELEKALTO_PICTURE_WORKER_TESTING", "1");
        PictureWorkers::EndIdleWorkers();
        PictureAnswers::Clear();
        PictureWorkers::SetLimits({PictureWorkers::DefaultLimits().memoryBytes, 1, PictureWorkers::DefaultLimits().wallMilliseconds});

        ThumbsPerPage = 200;
        frmAddtoDB window;
        window.show();
        window.chooseFolder(f->drivePath(QStringLiteral("costly")));
        QCOMPARE(window.listCount(), 1);
        QCOMPARE(window.listKey(0), good);
        QCOMPARE(window.lblLeftOut->text(),
                 QStringLiteral("1 file of this folder is left out - too large to check on this machine now: b_costly.jpg"));

        PictureWorkers::SetLimits(PictureWorkers::DefaultLimits());
        qunsetenv("ZOMELEKALTO_PICTURE_WORKER_TESTING");
        PictureWorkers::EndIdleWorkers();
        window.CmdView_Click();
        QCOMPARE(window.listCount(), 1);
        QCOMPARE(window.lblLeftOut->text(), QStringLiteral("1 file of this folder is left out - damaged: b_costly.jpg"));
    }
};

QTEST_MAIN(TestImport)
#include "tst_import.moc"
