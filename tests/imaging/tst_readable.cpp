// The one-open readability test of the picture files: the same answers as
// MeasurePicture on whole, cut and false pictures of every kind.
#include "../support/TestEnv.h"

#include "imaging/PicturePipeline.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

class TestReadable : public QObject {
    Q_OBJECT
private slots:
    void sameAnswerAsMeasuring_data();
    void sameAnswerAsMeasuring();
};

namespace {

QByteArray encoded(const char* format) { return TestEnv::encodedPicture(format); }
const QByteArray kGif = TestEnv::tinyGif();

}  // namespace

void TestReadable::sameAnswerAsMeasuring_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    const QByteArray jpeg = encoded("JPEG"), png = encoded("PNG"), bmp = encoded("BMP");
    QTest::newRow("jpeg") << "a.jpg" << jpeg << true;
    QTest::newRow("jpeg cut") << "b.jpg" << jpeg.left(jpeg.size() / 2) << false;
    QTest::newRow("jpeg without end") << "c.jpg" << jpeg.left(jpeg.size() - 2) << false;
    QByteArray noFrame = jpeg;   // whole, but its frame header names a picture of no pixels
    const qsizetype sof = noFrame.indexOf("\xFF\xC0");
    QVERIFY(sof > 0);
    noFrame[sof + 5] = noFrame[sof + 6] = noFrame[sof + 7] = noFrame[sof + 8] = 0;
    QTest::newRow("jpeg with an empty frame") << "d.jpg" << noFrame << false;
    QTest::newRow("jpeg named gif") << "j.gif" << jpeg << true;
    QTest::newRow("png") << "a.png" << png << true;
    QTest::newRow("png cut") << "b.png" << png.left(png.size() - 12) << false;
    QTest::newRow("gif") << "a.gif" << kGif << true;
    QTest::newRow("gif cut") << "b.gif" << kGif.left(kGif.size() - 4) << false;
    QTest::newRow("gif named jpg") << "g.jpg" << kGif << true;
    QTest::newRow("gif named jpg, cut") << "h.jpg" << kGif.left(kGif.size() - 4) << false;
    QTest::newRow("bmp") << "a.bmp" << bmp << true;
    QTest::newRow("bmp cut") << "b.bmp" << bmp.left(bmp.size() / 2) << false;
    QTest::newRow("text named jpg") << "t.jpg" << QByteArray("no picture here") << false;
    QTest::newRow("empty") << "e.jpg" << QByteArray() << false;
    QTest::newRow("missing") << "" << QByteArray() << false;
}

void TestReadable::sameAnswerAsMeasuring()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    TestEnv env(false);
    const QString path = name.isEmpty() ? QDir(env.drive()).filePath("nothing.jpg")
                                        : env.writeFile("pictures/" + name, bytes);
    QCOMPARE(PictureIsReadable(path), readable);
    QCOMPARE(MeasurePicture(path, nullptr, nullptr), readable);
}

QTEST_GUILESS_MAIN(TestReadable)
#include "tst_readable.moc"
