/*
 * Checks how picture files are recognised by type code, how a format name maps to a code, and how
 * files are converted through PictureClient. Most tests are driven by tables: a _data function
 * lists the rows, and the function of the same name runs once for each. Rows name a fixture, which
 * the test copies under another name or reads in place, and an empty fixture name stands for a
 * file of junk text written on the spot. Files are written to a TestEnv that is renewed before
 * every run.
 */
#include "PictureFixtures.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureClient.h"

#include <QFileInfo>
#include <QtTest>

#include <atomic>
#include <thread>
#include <vector>

class TestFreeImage : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees
    // files left by another. The count of files at the end of convert() relies on that.
    void init() { m_env = std::make_unique<TestEnv>(false); }
    void pictureType_data();
    void pictureType();
    void pictureTypeOnManyThreads();
    void formatCodeFromName_data();
    void formatCodeFromName();
    void convert_data();
    void convert();
    void bmpSourceKeepsItsDepth();

private:
    // Renewed after the _data functions have run, and still null during the first of them, so the
    // tables hold plain names and the paths are built in the tests.
    std::unique_ptr<TestEnv> m_env;
};

void TestFreeImage::pictureType_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::newRow("jpeg") << "photo.jpg" << "a.jpg" << 2;
    QTest::newRow("png") << "logo.png" << "a.png" << 13;
    QTest::newRow("bmp") << "picture.bmp" << "a.bmp" << 0;
    QTest::newRow("dib") << "picture.dib" << "a.dib" << 0;
    QTest::newRow("rle") << "picture.rle" << "a.rle" << 0;
    QTest::newRow("tiff") << "picture.tif" << "a.tif" << 18;
    QTest::newRow("psd") << "layered.psd" << "a.psd" << 20;
    // The extension gif decides by itself and gives 12, even for PNG content. Under the name jpg
    // the content decides, so the same GIF file gives 25 there.
    QTest::newRow("gif by its extension") << "drawing.gif" << "a.gif" << 12;
    QTest::newRow("a png named gif is still gif") << "logo.png" << "b.GIF" << 12;
    QTest::newRow("a gif named jpg is read by content") << "drawing.gif" << "c.jpg" << 25;
    QTest::newRow("a png named jpg is read by content") << "logo.png" << "d.jpg" << 13;
    // An empty fixture makes the test write plain text under this name; -1 is the answer for
    // content that is not recognised.
    QTest::newRow("text") << "" << "e.jpg" << -1;
}

void TestFreeImage::pictureType()
{
    QFETCH(QString, fixture);
    QFETCH(QString, name);
    const QString path = fixture.isEmpty() ? m_env->writeFile(name, "not a picture at all")
                                           : CopyFixture(*m_env, fixture, name);
    // The path is passed in lower case, so the row b.GIF asks about b.gif.
    QTEST(GetPictureType(path.toLower()), "type");
}

// The import's picture threads and the window's thread ask for types at the
// same time: each answer must be the file's type, and the library's plugin
// list must survive them (a crash or a heap fault otherwise).
void TestFreeImage::pictureTypeOnManyThreads()
{
    const QString jpeg = CopyFixture(*m_env, QStringLiteral("photo.jpg"), QStringLiteral("a.jpg"));
    const QString png = CopyFixture(*m_env, QStringLiteral("logo.png"), QStringLiteral("b.png"));
    // Threads count their wrong answers here instead of using QCOMPARE, which on failure would
    // only return from the lambda and not from the test.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run; the
        // paths and the counter are shared by reference and outlive the threads, which are joined
        // below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                // Alternates the two files, and shifts the order by thread: at i = 0 thread 0 asks
                // for the JPEG and thread 1 for the PNG, so different types are likely to be
                // looked up at once.
                const bool first = (i + t) % 2 == 0;
                if (GetPictureType(first ? jpeg : png) != (first ? 2 : 13))
                    ++wrong;
            }
        });
    }
    // Every thread must be joined before the vector goes away, since destroying a running
    // std::thread ends the program; the count is also final only after this.
    for (std::thread& thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void TestFreeImage::formatCodeFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("code");
    QTest::newRow("jpg") << "jpg" << 2;
    QTest::newRow("JPEG") << "JPEG" << 2;
    QTest::newRow("tif") << "tif" << 18;
    QTest::newRow("UN") << "UN" << -1;
    QTest::newRow("psd") << "Psd" << 20;
    // The code for the name gif is 29, neither of the two that GetPictureType gives for GIF files,
    // so the two sets of codes are not interchangeable.
    QTest::newRow("gif") << "gif" << 29;
    // Unknown and empty names give 0, the code GetPictureType uses for BMP, which agrees with the
    // conversion row where an unknown extension yields a BMP. Only UN gives -1.
    QTest::newRow("unknown") << "xyz" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestFreeImage::formatCodeFromName()
{
    QFETCH(QString, name);
    QTEST(FormatCodeFromName(name), "code");
}

void TestFreeImage::convert_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("format");   // empty: nothing written
    QTest::newRow("psd to bmp") << "layered.psd" << "out.bmp" << QByteArray("bmp");
    QTest::newRow("psd to jpg") << "layered.psd" << "out.jpg" << QByteArray("jpeg");
    QTest::newRow("psd to png") << "layered.psd" << "out.png" << QByteArray("png");
    QTest::newRow("psd to tif") << "layered.psd" << "out.tif" << QByteArray("tiff");
    QTest::newRow("psd to gif refused") << "layered.psd" << "out.gif" << QByteArray();
    QTest::newRow("psd to ico refused") << "layered.psd" << "out.ico" << QByteArray();
    QTest::newRow("unknown extension gives bmp") << "layered.psd" << "out.xyz" << QByteArray("bmp");
    QTest::newRow("gray psd") << "gray.psd" << "g.bmp" << QByteArray("bmp");
    QTest::newRow("gray and alpha psd") << "gray-alpha.psd" << "ga.bmp" << QByteArray("bmp");
    QTest::newRow("cmyk psd") << "cmyk.psd" << "c.bmp" << QByteArray("bmp");
    QTest::newRow("cmyk and alpha psd") << "cmyk-alpha.psd" << "ca.bmp" << QByteArray("bmp");
    QTest::newRow("rgba psd") << "rgba.psd" << "r.bmp" << QByteArray("bmp");
    QTest::newRow("16-bit psd") << "deep.psd" << "d.bmp" << QByteArray("bmp");
    QTest::newRow("tiff to bmp") << "picture.tif" << "t.bmp" << QByteArray("bmp");
    QTest::newRow("gif source (code 25) refused") << "drawing.gif" << "gif.bmp" << QByteArray();
    QTest::newRow("unknown source refused") << "" << "u.bmp" << QByteArray();
}

void TestFreeImage::convert()
{
    QFETCH(QString, fixture);
    QFETCH(QString, target);
    QFETCH(QByteArray, format);
    // The junk file starts with the PSD signature 8BPS but has no valid header after it, so a
    // matching signature alone must not be enough. It lies outside the work folder and so does not
    // disturb the file count below.
    const QString source = fixture.isEmpty() ? m_env->writeFile(QStringLiteral("x.psd"), "8BPS nothing")
                                             : Picture(fixture);
    const QString out = QDir(m_env->drive()).filePath(QStringLiteral("work/") + target);
    // An empty format marks a refusal: the call must return false and leave no target behind.
    QCOMPARE(PictureClient::ConvertWithFreeImage(source, out, nullptr), !format.isEmpty());
    if (format.isEmpty()) {
        QVERIFY(!QFileInfo::exists(out));
        return;
    }
    QCOMPARE(FormatOf(out), format);
    QCOMPARE(SizeOf(out), QSize(40, 30));
    // Gray, CMYK and 16-bit sources must all end up in full colour. Qt reads a 24-bit BMP as
    // RGB32, so both forms are accepted, while an 8-bit result would fail.
    if (format == "bmp") {
        QImage image(out);
        QCOMPARE(image.depth() == 24 || image.format() == QImage::Format_RGB32, true);
    }
    // Only the target is left in the folder (the temporary name is gone).
    QCOMPARE(QDir(QFileInfo(out).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

void TestFreeImage::bmpSourceKeepsItsDepth()
{
    const QString out = QDir(m_env->drive()).filePath(QStringLiteral("copy.bmp"));
    QVERIFY(PictureClient::ConvertWithFreeImage(Picture(QStringLiteral("palette.bmp")), out, nullptr));
    QCOMPARE(SizeOf(out), QSize(40, 30));
    // The palette survives only if the source is written without the conversion that the BMP rows
    // of convert() expect, so this guards the opposite case.
    QVERIFY(QImage(out).depth() < 24);   // saved as loaded (paletted), no 24-bit conversion
}

QTEST_MAIN(TestFreeImage)
#include "tst_freeimage.moc"
