/*
 * Exercises the picture import, measuring, resizing, thumbnail, preview and slideshow functions,
 * together with the decoder under them, on fixture files and on pictures built in the test. A test
 * sets the global options it depends on, calls one of these functions, then reads the result back
 * from disk and checks its format, size, bytes or colours. Several tests also look for what must
 * be absent: stray work files, a second copy, or a target left by a failed call. The helpers in
 * the unnamed namespaces build JPEG and TIFF files whose stored pixels are turned, so that the
 * expected upright picture is known exactly. Global options and measured sizes are shared state,
 * so their assignment has to come before the call under test.
 */
#include "PictureFixtures.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "imaging/PicturePipeline.h"
#include "imaging/cGDIP.h"
#include "platform/IconStore.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageWriter>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtTest>

#include <tiffio.h>

#include <cstring>

#include <vector>

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row and picks up its values
// with QFETCH.
class TestPipeline : public QObject {
    Q_OBJECT
private slots:
    void init();
    void fitInsideBox_data();
    void fitInsideBox();
    void importRule_data();
    void importRule();
    void importSameFileLeavesItUntouched();
    void orientationTag_data();
    void orientationTag();
    void importUnknownWritesNothing();
    void pictureTargetName_data();
    void pictureTargetName();
    void measurePicture();
    void copyResizedPicture();
    void narrowPictureKeepsOnePixel();
    void addThumbnailToImageList();
    void makePreviewPicture();
    void makeSlideshowPicture();
    void failuresReachTheGdipEvent();
    void deepCmykTiffInItsColours();
    void deepCmykTiffTurnedAndTiled_data();
    void deepCmykTiffTurnedAndTiled();
    void deepTiffNotDecodedIsNamedSo();

private:
    // Owns the folders and files of the running test. Paths taken from it belong to the current
    // environment only, because init() replaces it.
    std::unique_ptr<TestEnv> m_env;
};

// Qt Test calls this before each test function and again before each data row, so a file such as
// Images/P1.jpg from one row is not found by the next. The new environment is built before the
// assignment destroys the old one, and the work folder is then set up from the new one.
void TestPipeline::init()
{
    m_env = std::make_unique<TestEnv>(false);
    UseWorkFolder(*m_env);
}

void TestPipeline::fitInsideBox_data()
{
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("boxW");
    QTest::addColumn<int>("boxH");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("fitW");
    QTest::addColumn<int>("fitH");
    // The first two rows show that a picture is not enlarged and that equality with the box counts
    // as fitting. The rows after them scale both sides by the tighter ratio: 50 x 300 in a box of
    // 100 gives 50 * 100 / 300 = 16.67, hence 17 x 100.
    QTest::newRow("smaller stays") << 699 << 699 << 700 << 700 << true << 699 << 699;
    QTest::newRow("at the box stays") << 700 << 700 << 700 << 700 << true << 700 << 700;
    QTest::newRow("wide") << 1400 << 700 << 700 << 700 << true << 700 << 350;
    QTest::newRow("tall") << 700 << 1400 << 700 << 700 << true << 350 << 700;
    QTest::newRow("52.5 rounds to even") << 1000 << 525 << 100 << 100 << true << 100 << 52;
    QTest::newRow("53.5 rounds to even") << 1000 << 535 << 100 << 100 << true << 100 << 54;
    // 2 * 105 / 1025 is about 0.2, which rounds to a width of 0. FitInsideBox reports that zero as
    // it is; narrowPictureKeepsOnePixel() checks that the written file still has one column.
    QTest::newRow("needle") << 2 << 1025 << 105 << 105 << true << 0 << 105;
    QTest::newRow("tall only") << 50 << 300 << 100 << 100 << true << 17 << 100;
    // A box without area is refused, and the caller's width and height must come back unchanged.
    QTest::newRow("zero box") << 100 << 100 << 0 << 100 << false << 100 << 100;
}

void TestPipeline::fitInsideBox()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, boxW);
    QFETCH(int, boxH);
    QFETCH(bool, ok);
    // FitInsideBox changes w and h in place, so the two QTEST lines below compare the fitted
    // values, not the fetched ones, with the row's columns.
    QCOMPARE(FitInsideBox(w, h, boxW, boxH), ok);
    QTEST(w, "fitW");
    QTEST(h, "fitH");
}

void TestPipeline::importRule_data()
{
    QTest::addColumn<QString>("source");   // fixture, or "big.bmp"/"big.jpg" made on the fly
    QTest::addColumn<int>("options");      // bits: 1 KeepJpg, 2 ResizeJpg, 4 KeepGif, 8 ResizeGif
    QTest::addColumn<QString>("expect");   // "copy", or the JPEG size written
    // The two families of options have opposite precedence: for a JPEG resizing beats keeping,
    // while for GIF and PNG, which share the GIF options, keeping beats resizing. The fitted
    // height of wide.jpg, which is 1000 x 525, is 525 * 0.7 = 367.5, rounded to the even 368.
    QTest::newRow("jpeg resize wins over keep") << "wide.jpg" << (1 | 2) << "700x368";
    QTest::newRow("jpeg resize") << "wide.jpg" << 2 << "700x368";
    QTest::newRow("jpeg keep") << "wide.jpg" << 1 << "copy";
    QTest::newRow("jpeg re-encode") << "wide.jpg" << 0 << "1000x525";
    QTest::newRow("gif keep wins over resize") << "drawing.gif" << (4 | 8) << "copy";
    QTest::newRow("gif resize") << "drawing.gif" << 8 << "40x30";
    QTest::newRow("png re-encode") << "logo.png" << 0 << "40x30";
    QTest::newRow("png keep") << "logo.png" << 4 << "copy";
    QTest::newRow("big png fitted") << "big.png" << 8 << "700x350";
    // Both keep bits are set and neither resize bit is, yet the BMP is still fitted and
    // re-encoded: the options have no say for this format. The rows with 15 switch on all four
    // bits and expect a JPEG for the same reason.
    QTest::newRow("bmp always fitted") << "big.bmp" << (1 | 4) << "700x350";
    QTest::newRow("dib") << "picture.dib" << 15 << "40x30";
    QTest::newRow("rle") << "picture.rle" << 15 << "40x30";
    QTest::newRow("tiff") << "picture.tif" << 15 << "40x30";
    QTest::newRow("tiff 16-bit cmyk") << "cmyk16.tif" << 15 << "40x30";
    QTest::newRow("psd") << "layered.psd" << 15 << "40x30";
    QTest::newRow("psd cmyk") << "cmyk.psd" << 0 << "40x30";
    QTest::newRow("gray jpeg re-encode") << "gray.jpg" << 0 << "40x30";
}

void TestPipeline::importRule()
{
    QFETCH(QString, source);
    QFETCH(int, options);
    QFETCH(QString, expect);
    // Each option is one bit of the row's number: 12, for example, turns both GIF options on and
    // both JPEG options off. All four are assigned for each row, so nothing carries over from the
    // row before.
    KeepJpgOriginal = options & 1;
    ResizeJpg = options & 2;
    KeepGifOriginal = options & 4;
    ResizeGif = options & 8;
    QString path;
    if (source == QLatin1String("big.bmp"))
        path = MakePicture(*m_env, source, 1400, 700, "bmp");
    else if (source == QLatin1String("big.png"))
        path = MakePicture(*m_env, source, 1400, 700, "png");
    else
        path = CopyFixture(*m_env, source, QStringLiteral("in/") + source);
    // The target is named .jpg for every row, also where a GIF or PNG is kept. The extension
    // therefore proves nothing, and the checks below look at the bytes or at the detected format.
    const QString target = QDir(m_env->drive()).filePath(QStringLiteral("Images/P1.jpg"));
    QDir().mkpath(QFileInfo(target).absolutePath());
    cGDIP gdip;
    QVERIFY(ImportProductPicture(path, target, &gdip, nullptr));
    QVERIFY(QFileInfo(target).isFile());
    QFile a(path), b(target);
    QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    if (expect == QLatin1String("copy")) {
        QCOMPARE(b.readAll(), a.readAll());
    } else {
        QCOMPARE(FormatOf(target), QByteArray("jpeg"));
        const QSize size = SizeOf(target);
        QCOMPARE(QStringLiteral("%1x%2").arg(size.width()).arg(size.height()), expect);
    }
    // An import must clean up after itself: no intermediate bitmap in the work folder, and exactly
    // one file beside the target. Hidden files are counted too, so a temporary file with a leading
    // dot would also be noticed.
    QVERIFY(!QFileInfo::exists(QDir(WorkFolderPath).filePath(QStringLiteral("tempbmp.bmp"))));
    QCOMPARE(QDir(QFileInfo(target).absolutePath()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

namespace {

// An upright picture of four coloured quarters.
const QColor kQuarter[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};   // top-left, top-right, bottom-left, bottom-right

// Where a stored pixel (x, y) of a w x h picture lands in the upright picture,
// for each orientation tag.
QPoint Upright(int tag, int x, int y, int w, int h)
{
    // Here w and h are the stored size, not the upright one. For tags 5 to 8 the axes swap: with
    // tag 6 and a stored size of 96 x 64, the stored pixel (0, 0) lands at (63, 0), the top right
    // corner of the 64 x 96 upright picture.
    switch (tag) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {h - 1 - y, x};
    case 7: return {h - 1 - y, w - 1 - x};
    case 8: return {y, w - 1 - x};
    default: return {x, y};
    }
}

// A JPEG that stores the quarters turned as `tag` says, with the tag in an
// EXIF block; the upright picture is uw x uh.
QByteArray TaggedJpeg(int tag, int uw, int uh)
{
    // Tags 5 to 8 turn the picture by a quarter, so the stored picture is as wide as the upright
    // one is high. Upright() relies on receiving these swapped sides.
    const bool turned = tag >= 5;
    const int w = turned ? uh : uw, h = turned ? uw : uh;
    QImage stored(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QPoint u = Upright(tag, x, y, w, h);
            // Asks for each stored pixel where it will be seen and paints it in the colour of that
            // quarter. The index is row * 2 + column: in a 64 x 96 picture the upright point (40,
            // 10) is in row 0, column 1, giving kQuarter[1], green.
            stored.setPixelColor(x, y, kQuarter[(u.y() >= uh / 2) * 2 + (u.x() >= uw / 2)]);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(95);
    writer.write(stored);
    // APP1 "Exif": a little-endian TIFF block with one entry, Orientation (0x0112).
    QByteArray exif("Exif\0\0II*\0\x08\0\0\0\x01\0\x12\x01\x03\0\x01\0\0\0", 24);
    // Completes the entry with its value: the tag as a little-endian 16-bit number, padded to the
    // four bytes a TIFF entry reserves, then a zero offset saying that no further directory
    // follows.
    exif.append(char(tag)).append('\0').append(2, '\0').append(4, '\0');
    QByteArray segment("\xFF\xE1", 2);
    // A JPEG segment length is big-endian and counts its own two bytes. The block is 24 + 8 = 32
    // bytes long, so the length written is 34.
    segment.append(char((exif.size() + 2) >> 8)).append(char((exif.size() + 2) & 0xFF)).append(exif);
    // The first two bytes are the start-of-image marker, which has to stay in front; the Exif
    // segment goes directly behind it, ahead of everything the writer produced.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

// True when the picture shows the four quarters upright.
bool ShowsUpright(const QImage& image)
{
    if (image.isNull())
        return false;
    const int w = image.width(), h = image.height();
    // Samples the middle of each quarter, far from the edges where JPEG compression and scaling
    // blend neighbouring colours. For 64 x 96 the points are (16, 24), (48, 24), (16, 72) and (48,
    // 72). Any two of the four colours differ by 255 in at least one channel, so a tolerance of 60
    // cannot confuse them.
    const QPoint at[4] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
    for (int i = 0; i < 4; ++i) {
        const QColor c = image.pixelColor(at[i]);
        if (qAbs(c.red() - kQuarter[i].red()) > 60 || qAbs(c.green() - kQuarter[i].green()) > 60
            || qAbs(c.blue() - kQuarter[i].blue()) > 60)
            return false;
    }
    return true;
}

// Reads the pixels as they lie in the file, ignoring any orientation tag. With automatic turning
// on, a picture that still needs its tag would pass for one stored upright.
QImage ReadStored(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read();
}

}  // namespace

void TestPipeline::orientationTag_data()
{
    QTest::addColumn<int>("tag");
    for (int tag = 1; tag <= 8; ++tag)
        QTest::addRow("orientation %d", tag) << tag;
}

void TestPipeline::orientationTag()
{
    QFETCH(int, tag);
    const QByteArray bytes = TaggedJpeg(tag, 64, 96);
    const QString source = m_env->writeFile(QStringLiteral("in/phone.jpg"), bytes);
    // Guards the test itself: for tags 2 to 8 the source must really look wrong without its tag,
    // otherwise the later checks would pass even if the tag were ignored.
    QVERIFY(!ShowsUpright(ReadStored(source)) || tag == 1);   // stored turned
    const QString target = QDir(m_env->drive()).filePath(QStringLiteral("Images/P1.jpg"));
    QDir().mkpath(QFileInfo(target).absolutePath());

    // Measured upright.
    int w = 0, h = 0;
    QVERIFY(GetPictureSize(w, h, source));
    QCOMPARE(QSize(w, h), QSize(64, 96));

    // A part of the upright picture, at its own scale (the picture view's actual size).
    for (int quarter = 0; quarter < 4; ++quarter) {
        // Takes a part lying 4 pixels inside each quarter, in upright coordinates. Quarter 3 gives
        // x = 36, y = 52, size 24 x 40, and (12, 20) in the region is its middle, the upright
        // point (48, 72).
        const QRect part((quarter % 2) * 32 + 4, (quarter / 2) * 48 + 4, 24, 40);
        const QImage region = PictureClient::DecodeRegion(source, part);
        QCOMPARE(region.size(), part.size());
        const QColor c = region.pixelColor(12, 20);
        QVERIFY2(qAbs(c.red() - kQuarter[quarter].red()) <= 60 && qAbs(c.green() - kQuarter[quarter].green()) <= 60
                     && qAbs(c.blue() - kQuarter[quarter].blue()) <= 60,
                 qPrintable(c.name()));
    }

    // Re-encoded: stored upright, without a tag.
    KeepJpgOriginal = false;
    ResizeJpg = true;
    QVERIFY(ImportProductPicture(source, target, nullptr, nullptr));
    // Read without turning, so the pixels themselves must have been turned. The check for no
    // transformation further down matters as well: a tag left on a picture already upright would
    // make viewers turn it a second time.
    const QImage stored = ReadStored(target);
    QCOMPARE(stored.size(), QSize(64, 96));
    QVERIFY(ShowsUpright(stored));
    QImageReader again(target);
    QCOMPARE(int(again.transformation()), int(QImageIOHandler::TransformationNone));

    // Kept as it is: byte for byte, tag included; every view made from it is upright.
    KeepJpgOriginal = true;
    ResizeJpg = false;
    // Removes the re-encoded file first, so that the byte comparison can only be met by the second
    // import.
    QFile::remove(target);
    QVERIFY(ImportProductPicture(source, target, nullptr, nullptr));
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), bytes);
    zk::IconStore list;
    QVERIFY(AddThumbnailToImageList(target, QStringLiteral("P1"), 105, 105, nullptr, nullptr, list));
    const QImage thumb = list.pixmap(target).toImage();
    QVERIFY(thumb.height() > thumb.width());
    QVERIFY(ShowsUpright(thumb));
    // A box height of 0 stands for the same limit as the width: 64 x 96 is held to 48 on its
    // longer side and becomes 32 x 48. Limiting the width alone would have allowed 48 x 64 * 96 /
    // 64, that is 48 x 72.
    const QImage preview = ReadStored(MakePreviewPicture(nullptr, target, 48, 0, nullptr));
    QCOMPARE(preview.size(), QSize(32, 48));
    QVERIFY(ShowsUpright(preview));
    const QString slide = QDir(m_env->drive()).filePath(QStringLiteral("slide.jpg"));
    QVERIFY(MakeSlideshowPicture(nullptr, target, slide, true, 48, 48, true, nullptr));
    QVERIFY(ShowsUpright(ReadStored(slide)));
}

void TestPipeline::importSameFileLeavesItUntouched()
{
    KeepJpgOriginal = true;
    ResizeJpg = false;
    const QString source = CopyFixture(*m_env, QStringLiteral("wide.jpg"), QStringLiteral("Pics/A.JPG"));
    const QDateTime before = QDateTime::currentDateTime().addDays(-3);
    {
        // The time is set through an open file, and the inner block closes it before the import
        // runs. Moving it three days back makes a rewrite of the file show up as a newer time.
        QFile f(source);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(before, QFileDevice::FileModificationTime));
    }
    // Differs from the source path only in upper and lower case, and the import has to recognise
    // both as one file. The last check needs a case-sensitive file system, since elsewhere the
    // source itself would be found under this spelling.
    const QString target = QDir(m_env->drive()).filePath(QStringLiteral("pics/a.jpg"));
    QVERIFY(ImportProductPicture(source, target, nullptr, nullptr));
    QCOMPARE(QFileInfo(source).lastModified().toSecsSinceEpoch(), before.toSecsSinceEpoch());
    QVERIFY(!QFileInfo::exists(target));   // no second file made in another spelling
}

void TestPipeline::importUnknownWritesNothing()
{
    // With the options off a real JPEG would be re-encoded rather than copied. The text file
    // carries a .jpg name, so the refusal has to come from its content, and no empty or partial
    // target may remain.
    KeepJpgOriginal = ResizeJpg = KeepGifOriginal = ResizeGif = false;
    const QString source = m_env->writeFile(QStringLiteral("notes.jpg"), "just some text, not a picture");
    const QString target = QDir(m_env->drive()).filePath(QStringLiteral("P2.jpg"));
    QVERIFY(!ImportProductPicture(source, target, nullptr, nullptr));
    QVERIFY(!QFileInfo::exists(target));
}

void TestPipeline::pictureTargetName_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<bool>("resize");
    QTest::addColumn<QString>("name");
    // The original extension survives only when keeping is on and the file can be read as a
    // picture; otherwise the name gets .jpg, matching what the import would write. Keeping wins
    // over resizing here just as in importRule().
    QTest::newRow("kept gif") << "drawing.gif" << "gif" << true << false << "dc12.gif";
    QTest::newRow("kept png") << "logo.png" << "png" << true << true << "dc12.png";
    QTest::newRow("gif not kept") << "drawing.gif" << "gif" << false << false << "dc12.jpg";
    QTest::newRow("gif resized") << "drawing.gif" << "gif" << false << true << "dc12.jpg";
    QTest::newRow("unreadable gif") << "" << "gif" << true << false << "dc12.jpg";
}

void TestPipeline::pictureTargetName()
{
    QFETCH(QString, fixture);
    QFETCH(QString, extension);
    QFETCH(bool, keep);
    QFETCH(bool, resize);
    KeepGifOriginal = keep;
    ResizeGif = resize;
    // An empty fixture name selects a file that starts like a GIF but holds no usable picture,
    // which shows that neither the extension nor the first bytes are enough to keep the extension.
    const QString path = fixture.isEmpty() ? m_env->writeFile(QStringLiteral("broken.gif"), "GIF89a broken")
                                           : CopyFixture(*m_env, fixture, QStringLiteral("src.") + extension);
    QTEST(PictureTargetName(path, QStringLiteral("dc12"), extension, nullptr), "name");
}

void TestPipeline::measurePicture()
{
    // Two different marker values, so that an unwanted write, or a swap of height and width, would
    // be seen. The order of the checks matters: the failures that preserve the markers come first,
    // because the broken BMP resets them to 0.
    MeasuredPictureHeight = 11;
    MeasuredPictureWidth = 22;
    QVERIFY(!MeasurePicture(QDir(m_env->drive()).filePath(QStringLiteral("missing.jpg")), nullptr, nullptr));
    QCOMPARE(MeasuredPictureHeight, 11);
    QCOMPARE(MeasuredPictureWidth, 22);

    // A GIF, PNG or PSD that cannot be read leaves the values as they were.
    QVERIFY(!MeasurePicture(m_env->writeFile(QStringLiteral("bad.png"), "\x89PNG\r\n\x1a\n broken"), nullptr, nullptr));
    QCOMPARE(MeasuredPictureHeight, 11);
    QVERIFY(!MeasurePicture(m_env->writeFile(QStringLiteral("bad.psd"), "8BPS broken"), nullptr, nullptr));
    QCOMPARE(MeasuredPictureWidth, 22);

    // Any other file that cannot be read sets both values to 0.
    QVERIFY(!MeasurePicture(m_env->writeFile(QStringLiteral("bad.bmp"), "BM not really"), nullptr, nullptr));
    QCOMPARE(MeasuredPictureHeight, 0);
    QCOMPARE(MeasuredPictureWidth, 0);

    for (const char* name : {"photo.jpg", "drawing.gif", "logo.png", "picture.bmp", "picture.tif", "layered.psd",
                             "gray-alpha.psd", "picture.rle"}) {
        // Cleared before each picture, since all of them are 40 x 30 and a value left from the
        // previous one would otherwise hide a failure to store the size.
        MeasuredPictureHeight = MeasuredPictureWidth = 0;
        QVERIFY2(MeasurePicture(Picture(QString::fromLatin1(name)), nullptr, nullptr), name);
        QCOMPARE(MeasuredPictureWidth, 40);
        QCOMPARE(MeasuredPictureHeight, 30);
    }
    // A lower-case spelling of a path finds the file as it is on disk.
    const QString mixed = CopyFixture(*m_env, QStringLiteral("wide.jpg"), QStringLiteral("Mixed/Case.JPG"));
    // Lower-cases the whole path, folders included, so each part of it has to be matched against
    // the names on disk.
    QVERIFY(MeasurePicture(mixed.toLower(), nullptr, nullptr));
    QCOMPARE(MeasuredPictureWidth, 1000);

    int w = 5, h = 5;
    QVERIFY(GetPictureSize(w, h, Picture(QStringLiteral("wide.jpg"))));
    QCOMPARE(QSize(w, h), QSize(1000, 525));
    // Unlike MeasurePicture(), which leaves its globals alone for a missing file, GetPictureSize()
    // sets the caller's variables to 0, so the previous 1000 x 525 must be gone.
    QVERIFY(!GetPictureSize(w, h, QStringLiteral("/nonexistent/x.jpg")));
    QCOMPARE(QSize(w, h), QSize(0, 0));
}

void TestPipeline::copyResizedPicture()
{
    const QString big = MakePicture(*m_env, QStringLiteral("big.jpg"), 1400, 700, "jpeg");
    const QString thumb = QDir(m_env->drive()).filePath(QStringLiteral("Th_Images/P1.jpg"));
    QDir().mkpath(QFileInfo(thumb).absolutePath());
    QVERIFY(CopyResizedPicture(big, thumb, nullptr, true, 105, 105, true, nullptr));
    QCOMPARE(FormatOf(thumb), QByteArray("jpeg"));
    QCOMPARE(SizeOf(thumb), QSize(105, 52));   // 52.5 rounds to the even 52

    // Unfitted and not as JPEG: a BMP at the picture's own size, whatever the extension.
    const QString copy = QDir(m_env->drive()).filePath(QStringLiteral("copy.jpg"));
    // The first false switches fitting off, so the 10 x 10 box has no effect on the 40 x 30
    // picture. The second false selects BMP although the target is named .jpg.
    QVERIFY(CopyResizedPicture(Picture(QStringLiteral("drawing.gif")), copy, nullptr, false, 10, 10, false, nullptr));
    QCOMPARE(FormatOf(copy), QByteArray("bmp"));
    QCOMPARE(SizeOf(copy), QSize(40, 30));

    // A box with a zero side fails and writes nothing.
    const QString none = QDir(m_env->drive()).filePath(QStringLiteral("none.jpg"));
    QVERIFY(!CopyResizedPicture(big, none, nullptr, true, 0, 105, true, nullptr));
    QVERIFY(!QFileInfo::exists(none));
    QVERIFY(!ResizeToBmp(big, none, nullptr, true, 105, 0, nullptr));

    // A PSD source.
    QVERIFY(CopyResizedPicture(Picture(QStringLiteral("rgba.psd")), thumb, nullptr, true, 20, 20, true, nullptr));
    QCOMPARE(SizeOf(thumb), QSize(20, 15));
}

void TestPipeline::narrowPictureKeepsOnePixel()
{
    const QString thumb = QDir(m_env->drive()).filePath(QStringLiteral("needle.jpg"));
    // The fitted width of such a picture can round to 0, as the needle row of fitInsideBox_data()
    // shows. An image needs at least one pixel per side, so the width is raised to 1 before
    // writing.
    QVERIFY(CopyResizedPicture(Picture(QStringLiteral("needle.png")), thumb, nullptr, true, 105, 105, true, nullptr));
    QCOMPARE(SizeOf(thumb), QSize(1, 105));
}

void TestPipeline::addThumbnailToImageList()
{
    zk::IconStore list;
    const QString jpeg = Picture(QStringLiteral("wide.jpg"));
    QVERIFY(AddThumbnailToImageList(jpeg, QStringLiteral("P1"), 105, 105, nullptr, nullptr, list));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.tag(jpeg).toString(), QStringLiteral("P1"));
    const QSize size = list.pixmap(jpeg).size();
    QVERIFY(size.width() <= 105 && size.height() <= 105);
    // 525 * 105 / 1000 = 55.125, so the height is 55. The stored pixmap has the fitted size and is
    // not padded to the square box.
    QCOMPARE(size, QSize(105, 55));

    // The same key again: false, the list as it was.
    QVERIFY(!AddThumbnailToImageList(jpeg, QStringLiteral("P2"), 105, 105, nullptr, nullptr, list));
    QCOMPARE(list.count(), 1);
    QCOMPARE(list.tag(jpeg).toString(), QStringLiteral("P1"));

    // Every readable format, PSD included; no work file is left behind.
    for (const char* name :
         {"drawing.gif", "logo.png", "picture.bmp", "picture.tif", "cmyk16.tif", "layered.psd", "cmyk-alpha.psd"})
        QVERIFY2(AddThumbnailToImageList(Picture(QString::fromLatin1(name)), QString::fromLatin1(name), 105, 105,
                                         nullptr, nullptr, list), name);
    // One entry from the JPEG plus the seven formats of the loop.
    QCOMPARE(list.count(), 8);
    QCOMPARE(QDir(WorkFolderPath).entryList(QDir::Files).size(), 0);

    // A file that is not a picture adds nothing.
    QVERIFY(!AddThumbnailToImageList(m_env->writeFile(QStringLiteral("a.txt"), "text"), QStringLiteral("x"), 105, 105,
                                     nullptr, nullptr, list));
    QCOMPARE(list.count(), 8);
}

// A TIFF of 16-bit CMYK samples (red left, blue right) is read as an 8-bit
// colour picture, whole and scaled.
void TestPipeline::deepCmykTiffInItsColours()
{
    const QString path = Picture(QStringLiteral("cmyk16.tif"));
    // An invalid QSize asks for the picture at its own size. The sample points lie an eighth of
    // the width from either side, x = 5 and 34 at full size and 2 and 17 when scaled, away from
    // the border between red and blue, so exact colours can be demanded even after scaling.
    for (const QSize& target : {QSize(), QSize(20, 15)}) {
        const QImage image = PictureClient::Decode(path, target);
        QCOMPARE(image.size(), target.isValid() ? target : QSize(40, 30));
        const int w = image.width(), h = image.height();
        QCOMPARE(image.pixel(w / 8, h / 2), qRgb(255, 0, 0));
        QCOMPARE(image.pixel(w - 1 - w / 8, h / 2), qRgb(0, 0, 255));
    }
}

namespace {

// The picture the deep CMYK TIFFs below hold, upright: 40 x 24, every pixel
// its own colour.
QImage uprightPicture()
{
    // Red reaches 39 * 6 = 234 and green 23 * 10 = 230, so neither wraps and together they
    // identify the pixel's position. A misplaced row, column or tile therefore cannot go unnoticed
    // in an exact comparison.
    QImage image(40, 24, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 6, y * 10, (x * 7 + y * 13) % 256));
    return image;
}

// Writes `upright` as a TIFF of CMYK samples of `bits` bits (no black ink)
// stored so that the orientation tag `orientation` shows it upright: in
// strips or 16 x 16 tiles, the samples interleaved or in planes.
bool writeCmykTiff(const QString& path, const QImage& upright, int orientation, bool tiled, bool planes, int bits = 16)
{
    // From ORIENTATION_LEFTTOP on, the stored rows are upright columns, so the stored sides are
    // swapped. The mapping below takes w and h as stored sides, in the same way as Upright().
    const bool across = orientation >= ORIENTATION_LEFTTOP;
    const int w = across ? upright.height() : upright.width(), h = across ? upright.width() : upright.height();
    // Where the stored pixel (x, y) is seen.
    const auto seen = [&](int x, int y) {
        switch (orientation) {
        case ORIENTATION_TOPRIGHT: return QPoint(w - 1 - x, y);
        case ORIENTATION_BOTRIGHT: return QPoint(w - 1 - x, h - 1 - y);
        case ORIENTATION_BOTLEFT: return QPoint(x, h - 1 - y);
        case ORIENTATION_LEFTTOP: return QPoint(y, x);
        case ORIENTATION_RIGHTTOP: return QPoint(h - 1 - y, x);
        case ORIENTATION_RIGHTBOT: return QPoint(h - 1 - y, w - 1 - x);
        case ORIENTATION_LEFTBOT: return QPoint(y, w - 1 - x);
        default: return QPoint(x, y);
        }
    };
    // Gives sample k of a stored pixel: cyan, magenta and yellow are the complements of red, green
    // and blue, and black is 0. The factors spread 8 bits over the full range without loss: 255 *
    // 257 = 65535 for 16 bits, and 255 * 16843009 = 4294967295 for 32.
    const auto ink = [&](int x, int y, int k) -> quint32 {
        const QRgb c = upright.pixel(seen(x, y));
        const int v = k == 3 ? 0 : 255 - (k == 0 ? qRed(c) : k == 1 ? qGreen(c) : qBlue(c));
        return bits == 16 ? quint32(v * 257) : quint32(v) * 16843009u;
    };
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return false;
    // The tags describing the layout have to be set before the first tile or scanline is written,
    // since libtiff sizes its buffers from them.
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(w));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(h));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(4));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_SEPARATED);
    TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, planes ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(orientation));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
    const int bytes = bits / 8, perPixel = planes ? 1 : 4;
    std::vector<uchar> piece;
    // Fills the buffer with one tile or row. Positions beyond the picture stay 0, because a tile
    // is written at full size even at the edge: with a width of 40 the tile at x0 = 32 has 8 real
    // columns and 8 of padding.
    const auto fill = [&](int x0, int y0, int pw, int ph, int plane) {
        piece.assign(size_t(pw) * ph * perPixel * bytes, 0);
        for (int y = y0; y < qMin(h, y0 + ph); ++y)
            for (int x = x0; x < qMin(w, x0 + pw); ++x)
                for (int k = 0; k < perPixel; ++k) {
                    const quint32 v = ink(x, y, planes ? plane : k);
                    // Offset example for an interleaved 16-bit tile at (32, 0): pixel (33, 1),
                    // sample 2 goes to ((1 * 16 + 1) * 4 + 2) * 2 = 140. On a little-endian
                    // machine the first two bytes of v are its low half, which holds the whole
                    // 16-bit sample.
                    std::memcpy(piece.data() + ((size_t(y - y0) * pw + (x - x0)) * perPixel + k) * bytes, &v, size_t(bytes));
                }
    };
    bool written = true;
    if (tiled) {
        // TIFF requires tile sides to be multiples of 16. Neither 40 nor 24 is one, so partly
        // filled tiles occur in both directions.
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, uint32_t(16));
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, uint32_t(16));
        for (int plane = 0; plane < (planes ? 4 : 1); ++plane)
            for (int y0 = 0; y0 < h; y0 += 16)
                for (int x0 = 0; x0 < w; x0 += 16) {
                    fill(x0, y0, 16, 16, plane);
                    // After one failed write the && skips the remaining ones, but the loops still
                    // end normally and the file is closed below. With interleaved samples the
                    // plane number is 0 throughout.
                    written = written && TIFFWriteTile(tiff, piece.data(), uint32_t(x0), uint32_t(y0), 0, uint16_t(plane)) > 0;
                }
    } else {
        // Strips of 5 rows leave a shorter last one for a height of 24: four full strips and one
        // of 4 rows. Rows are written from top to bottom, plane by plane, as a compressed strip
        // takes its rows in sequence.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(5));
        for (int plane = 0; plane < (planes ? 4 : 1); ++plane)
            for (int y = 0; y < h; ++y) {
                fill(0, y, w, 1, plane);
                written = written && TIFFWriteScanline(tiff, piece.data(), uint32_t(y), uint16_t(plane)) >= 0;
            }
    }
    // Closing also writes the directory with the tags, so the file can be read only after this. It
    // is reached after a failed write too, which releases the handle.
    TIFFClose(tiff);
    return written;
}

// The mean difference of two pictures of one size, in levels of a channel.
double meanDifference(const QImage& a, const QImage& b)
{
    // Pictures that cannot be compared get the largest possible difference, so a missing or
    // wrongly sized result fails a limit instead of looking equal.
    if (a.size() != b.size() || a.isNull())
        return 255;
    qint64 sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    return double(sum) / (3.0 * a.width() * a.height());
}

}  // namespace

void TestPipeline::deepCmykTiffTurnedAndTiled_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("tiled");
    QTest::addColumn<bool>("planes");
    // Eight orientations in strips and in tiles make 16 rows. Separate planes are added for two
    // turned cases only, one in strips and one in tiles.
    for (int orientation = ORIENTATION_TOPLEFT; orientation <= ORIENTATION_LEFTBOT; ++orientation)
        for (bool tiled : {false, true})
            QTest::addRow("orientation %d, %s", orientation, tiled ? "tiles" : "strips") << orientation << tiled << false;
    QTest::newRow("planes in strips, turned") << int(ORIENTATION_RIGHTTOP) << false << true;
    QTest::newRow("planes in tiles, turned") << int(ORIENTATION_LEFTBOT) << true << true;
}

// A TIFF of 16-bit CMYK samples is seen as its orientation tag says, in
// strips or tiles, interleaved or in planes: its header gives the upright
// size, its decode the upright picture, and a thumbnail keeps its
// proportions.
void TestPipeline::deepCmykTiffTurnedAndTiled()
{
    QFETCH(int, orientation);
    QFETCH(bool, tiled);
    QFETCH(bool, planes);
    const QImage upright = uprightPicture();
    const QString path = QDir(m_env->drive()).filePath(QStringLiteral("deep.tif"));
    QVERIFY(writeCmykTiff(path, upright, orientation, tiled, planes));
    QSize size;
    QVERIFY(PictureClient::ReadHeader(path, size));
    QCOMPARE(size, upright.size());
    const QImage whole = PictureClient::Decode(path);
    QCOMPARE(whole.size(), upright.size());
    // Both sides are brought to one format first, because QImage treats pictures of different
    // formats as unequal. Equality is exact here since the 8-bit values survive the CMYK round
    // trip unchanged.
    QCOMPARE(whole.convertToFormat(QImage::Format_RGB32), upright);
    const QImage thumbnail = PictureClient::Decode(path, QSize(20, 12));
    QCOMPARE(thumbnail.size(), QSize(20, 12));
    // Two smooth scalers need not round alike, so the thumbnail is held to a mean difference below
    // 3 levels rather than to equality. The target halves both sides of 40 x 24.
    const QImage expected = upright.scaled(20, 12, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QVERIFY2(meanDifference(thumbnail.convertToFormat(QImage::Format_RGB32), expected) < 3,
             qPrintable(QString::number(meanDifference(thumbnail.convertToFormat(QImage::Format_RGB32), expected))));
    // A part of it, as it is seen.
    const QImage part = PictureClient::DecodeRegion(path, QRect(5, 3, 20, 10));
    // The rectangle is given in upright coordinates, so the decoder has to translate it to the
    // stored rows, strips or tiles for each orientation.
    QCOMPARE(part.convertToFormat(QImage::Format_RGB32), upright.copy(5, 3, 20, 10));
}

// A TIFF of CMYK samples of a depth the program does not decode is refused
// as stored in a way the program cannot read, not as no readable picture.
void TestPipeline::deepTiffNotDecodedIsNamedSo()
{
    const QString path = QDir(m_env->drive()).filePath(QStringLiteral("deeper.tif"));
    QVERIFY(writeCmykTiff(path, uprightPicture(), ORIENTATION_TOPLEFT, false, false, 32));
    // The last failure is kept between calls, so it is cleared to make sure that the reason
    // checked below comes from this decode.
    PictureIO::ClearFailure();
    QVERIFY(PictureClient::Decode(path).isNull());
    QCOMPARE(PictureIO::LastFailure(), PictureIO::Failure::Unsupported);
    QCOMPARE(PictureIO::FailureReason(path), QStringLiteral("the picture is stored in a way the program cannot read"));
}

void TestPipeline::makePreviewPicture()
{
    const QString big = MakePicture(*m_env, QStringLiteral("big.png"), 1400, 700, "png");
    // The result is a BMP with a fixed name in the work folder, so a further preview takes the
    // place of the previous one. The zero height again means the same limit as the width: 1400 x
    // 700 becomes 200 x 100.
    const QString preview = MakePreviewPicture(nullptr, big, 200, 0, nullptr);
    QCOMPARE(preview, QDir(WorkFolderPath).filePath(QStringLiteral("PriviewImg.bmp")));
    QCOMPARE(FormatOf(preview), QByteArray("bmp"));
    QCOMPARE(SizeOf(preview), QSize(200, 100));
    QCOMPARE(SizeOf(MakePreviewPicture(nullptr, Picture(QStringLiteral("gray-alpha.psd")), 180, 180, nullptr)),
             QSize(40, 30));
    // Failure is reported as an empty path, so callers have to test the returned string before
    // using it.
    QCOMPARE(MakePreviewPicture(nullptr, m_env->writeFile(QStringLiteral("x.gif"), "nope"), 200, 200, nullptr),
             QString());
    // The work folder is made when it is missing.
    QDir(WorkFolderPath).removeRecursively();
    QVERIFY(!MakePreviewPicture(nullptr, big, 50, 50, nullptr).isEmpty());
}

void TestPipeline::makeSlideshowPicture()
{
    const QString big = MakePicture(*m_env, QStringLiteral("big.tif"), 1400, 700, "tiff");
    const QString slide = QDir(m_env->drive()).filePath(QStringLiteral("show/slide1.jpg"));
    QDir().mkpath(QFileInfo(slide).absolutePath());
    QVERIFY(MakeSlideshowPicture(nullptr, big, slide, true, 300, 0, true, nullptr));
    QCOMPARE(FormatOf(slide), QByteArray("jpeg"));
    QCOMPARE(SizeOf(slide), QSize(300, 150));
    const QString bmp = QDir(m_env->drive()).filePath(QStringLiteral("show/slide2.bmp"));
    QVERIFY(MakeSlideshowPicture(nullptr, Picture(QStringLiteral("layered.psd")), bmp, false, 300, 400, false, nullptr));
    QCOMPARE(FormatOf(bmp), QByteArray("bmp"));
    QCOMPARE(SizeOf(bmp), QSize(40, 30));
    QVERIFY(!MakeSlideshowPicture(nullptr, QStringLiteral("/nonexistent.jpg"), bmp, true, 10, 10, false, nullptr));
    // Checked after two successful calls and a failed one: none of them may leave an intermediate
    // file behind.
    QCOMPARE(QDir(WorkFolderPath).entryList(QDir::Files).size(), 0);
}

void TestPipeline::failuresReachTheGdipEvent()
{
    cGDIP gdip;
    // Has to be connected before the call, as a spy records only signals sent after its creation.
    QSignalSpy spy(&gdip, &cGDIP::ErrorEvent);
    // The file has the two letters of a BMP followed by a meaningless header, so it is taken for a
    // bitmap at first and the failure arises while it is being loaded.
    const QString broken = m_env->writeFile(QStringLiteral("broken.bmp"), QByteArray("BM") + QByteArray(60, '\x01'));
    QVERIFY(!CopyResizedPicture(broken, QDir(m_env->drive()).filePath(QStringLiteral("t.jpg")), &gdip, true, 105,
                                105, true, nullptr));
    // One failure may raise the event more than once, so the count is only a lower bound. The
    // third argument of the first event must name cBitmap.
    QVERIFY(spy.count() >= 1);
    QCOMPARE(spy.first().at(2).toString(), QStringLiteral("cBitmap"));
}

// Supplies main() and runs the slots. The moc output is included below because the Q_OBJECT class
// is defined in a source file, so its meta-object code needs the class definition above it.
QTEST_MAIN(TestPipeline)
#include "tst_pipeline.moc"
