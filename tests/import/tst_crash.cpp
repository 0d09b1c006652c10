// Killing the program in the middle of an import leaves a sound database and
// a catalogue that the start-up consistency check repairs; importing the same
// folder again then completes the catalogue without duplicates.
#include "ImportFixture.h"
#include "PngChunks.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/ImportEngine.h"
#include "catalogue/ConsistencyCheck.h"
#include "core/ImportWorkFiles.h"
#include "core/SharedState.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

class TestCrash : public QObject {
    Q_OBJECT
private slots:
    void killedImportLeavesARepairableCatalogue()
    {
        ImportFixture f;
        f.addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1);
        constexpr int kFiles = 40;
        for (int i = 0; i < kFiles; ++i) f.writePicture(QStringLiteral("pics/%1.jpg").arg(i, 3, 10, QLatin1Char('0')), 1600, 1200);
        DbConnection.close();

        QProcess child;
        child.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("import_crash_helper")));
        child.setArguments({DataFolderPath, WorkFolderPath, f.drivePath(QStringLiteral("pics")), QStringLiteral("rings")});
        // However slowly this test runs, the kill comes before the last file.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("ZK_IMPORT_HOLD_AFTER"), QString::number(kFiles / 2));
        child.setProcessEnvironment(environment);
        child.start();
        QVERIFY2(child.waitForStarted(-1), qPrintable(child.errorString()));
        // Wait for a few finished files, then kill it without warning.
        QByteArray out;
        while (out.count("done ") < 5) {
            QVERIFY2(child.waitForReadyRead(-1), "the import helper ended without reporting");
            out += child.readAllStandardOutput();
            QVERIFY2(!out.contains("finished"), "the import ended before it could be killed");
        }
        child.kill();   // SIGKILL
        QVERIFY(child.waitForFinished(-1));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        out += child.readAllStandardOutput();
        const int reported = int(out.count("done "));

        // The next start opens the database and sweeps the import's work
        // files: a product committed just before the kill gets the final
        // names of its files there.
        DbConnection.open(DatabasePath);
        QCOMPARE(DbConnection.scalar(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
        SweepImportWorkFiles();
        const int stored = f.count(QStringLiteral("tblPictures"));
        QVERIFY(stored >= reported);
        QVERIFY(stored < kFiles);
        // Every committed product is complete: its picture and thumbnail exist.
        zk::Recordset rs = DbConnection.query(QStringLiteral("select PictFileName, OFileName from tblPictures"));
        for (; !rs.eof(); rs.moveNext()) {
            QVERIFY(QFileInfo(f.dataPath(rs.text(QStringLiteral("PictFileName")))).isFile());
            QVERIFY(QFileInfo(f.dataPath(QStringLiteral("Th_Images/") + rs.text(QStringLiteral("OFileName")))).isFile());
        }
        // The counters agree with what was committed.
        QCOMPARE(f.value(QStringLiteral("select tblPictures from Label")).toInt(), stored + 1);
        QCOMPARE(f.value(QStringLiteral("select LastVal from tblCategories where IDCat = 'rings'")).toInt(), stored + 1);

        // The consistency check keeps every product and adds the cost rows.
        DataFolderSync sync;
        sync.SynchronizeDataFolder();
        QCOMPARE(f.count(QStringLiteral("tblPictures")), stored);
        QCOMPARE(f.count(QStringLiteral("CostInfo")), stored);

        // Importing the folder again adds only what was missing.
        const FolderImportResult again = ImportFolderIntoCategory(f.drivePath(QStringLiteral("pics")), QStringLiteral("rings"));
        QCOMPARE(again.inserted, kFiles - stored);
        QCOMPARE(again.refused, stored);
        QCOMPARE(f.count(QStringLiteral("tblPictures")), kFiles);
        QCOMPARE(f.count(QStringLiteral("tblPictures"), QStringLiteral("1=1 group by Path having count(*) > 1")), 0);
        QCOMPARE(f.value(QStringLiteral("pragma integrity_check")).toString(), QStringLiteral("ok"));
    }

    // One picture, however it is made, never takes more than half a gigabyte:
    // it is decoded at a reduced size, or refused as too large before decoding.
    void onePictureStaysUnderHalfAGigabyte_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bits");   // per channel; 0 for a Photoshop picture
        QTest::addColumn<bool>("refused");
        QTest::newRow("16-bit PNG 8000 x 8000") << "deep.png" << 8000 << 8000 << 16 << false;
        QTest::newRow("16-bit PNG 12000 x 9000") << "deeper.png" << 12000 << 9000 << 16 << true;
        QTest::newRow("PNG 10000 x 10000") << "wide.png" << 10000 << 10000 << 8 << false;
        QTest::newRow("Photoshop 10000 x 10000") << "layers.psd" << 10000 << 10000 << 0 << true;
    }

    void onePictureStaysUnderHalfAGigabyte()
    {
        QFETCH(QString, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bits);
        QFETCH(bool, refused);
        ImportFixture f;
        f.addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1);
        const QString relative = QStringLiteral("big/") + file;
        if (bits == 0)
            f.writeFlatPsd(relative, width, height);
        else
            f.writeFlatPng(relative, width, height, bits);
        DbConnection.close();

        QProcess child;
        child.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("import_crash_helper")));
        child.setArguments({DataFolderPath, WorkFolderPath, f.drivePath(QStringLiteral("big")), QStringLiteral("rings"),
                            QStringLiteral("*.PNG;*.PSD")});
        child.start();
        QVERIFY2(child.waitForFinished(-1), qPrintable(child.errorString()));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QRegularExpressionMatch peak = QRegularExpression(QStringLiteral("peak (\\d+)")).match(QString::fromUtf8(out));
        QVERIFY2(peak.hasMatch(), out.constData());
        const qint64 kilobytes = peak.captured(1).toLongLong();
        QVERIFY2(kilobytes < 512 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(kilobytes)));
        // Imported within the bound, or refused with the reason before decoding.
        QVERIFY2(out.contains(refused ? "finished 0" : "finished 1"), out.constData());
        QCOMPARE(out.contains(": the picture is too large to import"), refused);
        DbConnection.open(DatabasePath);
    }

    // A folder imports under half a gigabyte however many pictures the pool
    // works on at once: PNGs whose chunks declare gigabytes are refused as too
    // large before any decoder sees them, and deep pictures that each take
    // much of the budget are not all decoded at once.
    void folderStaysUnderHalfAGigabyte_data()
    {
        QTest::addColumn<int>("bombs");   // copies of each chunk bomb
        QTest::addColumn<int>("deep");    // 16-bit PNGs of 3000 x 2000
        QTest::newRow("chunk bombs") << 4 << 0;
        QTest::newRow("deep pictures") << 0 << 8;
    }

    void folderStaysUnderHalfAGigabyte()
    {
        QFETCH(int, bombs);
        QFETCH(int, deep);
        ImportFixture f;
        f.addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1);
        const QStringList types = {"tEXt", "zTXt", "iTXt", "sPLT", "sCAL", "pCAL"};
        QStringList refused;
        for (int i = 0; i < bombs; ++i) {
            for (const QString& type : types) {
                const QString name = QStringLiteral("huge_%1_chunk_%2.png").arg(type).arg(i);
                f.env().writeFile(QStringLiteral("pics/") + name, ChunkBombPng(qPrintable(type)));
                refused << name;
            }
        }
        for (int i = 0; i < deep; ++i) f.writeFlatPng(QStringLiteral("pics/deep%1.png").arg(i), 3000, 2000, 16);
        const int good = bombs > 0 ? 2 : deep;
        if (bombs > 0) {
            f.writePicture(QStringLiteral("pics/good1.png"));
            f.writePicture(QStringLiteral("pics/good2.png"));
        }
        DbConnection.close();

        QProcess child;
        child.setProgram(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("import_crash_helper")));
        child.setArguments({DataFolderPath, WorkFolderPath, f.drivePath(QStringLiteral("pics")), QStringLiteral("rings"),
                            QStringLiteral("*.PNG")});
        child.start();
        QVERIFY2(child.waitForFinished(-1), qPrintable(child.errorString()));
        const QByteArray out = child.readAllStandardOutput();
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QRegularExpressionMatch peak = QRegularExpression(QStringLiteral("peak (\\d+)")).match(QString::fromUtf8(out));
        QVERIFY2(peak.hasMatch(), out.constData());
        const qint64 kilobytes = peak.captured(1).toLongLong();
        qInfo("peak %lld kB", kilobytes);
        QVERIFY2(kilobytes < 512 * 1024, qPrintable(QStringLiteral("peak %1 kB").arg(kilobytes)));
        QVERIFY2(out.contains("finished " + QByteArray::number(good) + "\n"), out.constData());
        // Each bomb is listed with the reason, and nothing else is.
        QCOMPARE(int(out.count("failed ")), int(refused.size()));
        for (const QString& name : refused)
            QVERIFY2(out.contains(("failed " + name + ": the picture is too large to import").toUtf8()), out.constData());
        DbConnection.open(DatabasePath);
    }
};

QTEST_MAIN(TestCrash)
#include "tst_crash.moc"
