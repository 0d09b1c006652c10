/*
 * Exercises the picture wrapper classes on fixture files and on small images built in memory,
 * checking return values, pixels, error numbers and messages. Qt Test runs init() before each test
 * function, so files saved to the environment's drive and messages left in its prompts belong to
 * one test run. The wrappers report failure in several ways, and the tests pin which one applies
 * where: a status number with 0 for success, a bool, a null result, or a thrown zk::AppError.
 * Apart from m_env the tests share no state, so they can run in any order or singly.
 */
#include "PictureFixtures.h"
#include "imaging/ImageProperties.h"
#include "imaging/cBitmap.h"
#include "imaging/cDIBSection.h"
#include "imaging/cGDIP.h"
#include "imaging/cSaveOptions.h"
#include "imaging/cThumbnailGenerator.h"
#include "platform/Error.h"

#include <QSignalSpy>
#include <QtTest>

class TestWrappers : public QObject {
    Q_OBJECT
private slots:
    // The new environment is built before the assignment destroys the previous one, so for a
    // moment two exist side by side.
    void init() { m_env = std::make_unique<TestEnv>(false); }
    void imageProperties();
    void propertyItems();
    void statusConvention();
    void graphicsClearAndDraw();
    void bitmapEncodersAndSave();
    void bitmapTransparencyAndPalette();
    void font();
    void thumbnailGenerator();
    void memoryDeviceContext();
    void saveOptionsDefaults();
    void dibSectionLayout_data();
    void dibSectionLayout();
    void dibSectionLifecycle();
    void dibSectionResample();

private:
    // With no cleanup slot, the last environment lives until the test object itself is destroyed.
    std::unique_ptr<TestEnv> m_env;
};

void TestWrappers::imageProperties()
{
    ImageProperties missing;
    QVERIFY(!missing.OpenImage(QStringLiteral("/nonexistent/picture.jpg")));
    // The error is caught by hand because two of its fields are compared: the readable message is
    // carried in source(), not in a separate text. QFAIL leaves the function, so a silent Width()
    // cannot pass.
    try {
        missing.Width();
        QFAIL("Width raised nothing");
    } catch (const zk::AppError& e) {
        QCOMPARE(e.number(), -2147221504);
        QCOMPARE(e.source(), QStringLiteral("Can't get the image width."));
    }
    QVERIFY_THROWS_EXCEPTION(zk::AppError, missing.Count());
    missing.CloseImage();   // nothing open: nothing happens

    ImageProperties png;
    QVERIFY(png.OpenImage(Picture(QStringLiteral("logo.png"))));
    QCOMPARE(png.Width(), 40);
    QCOMPARE(png.Height(), 30);
    // A picture without property items still opens and counts 0, but asking for an absent item
    // throws instead of giving an empty value.
    QCOMPARE(png.Count(), 0);
    QVERIFY_THROWS_EXCEPTION(zk::AppError, png.Item(0x010F));
    png.CloseImage();
}

void TestWrappers::propertyItems()
{
    ImageProperties jpeg;
    QVERIFY(jpeg.OpenImage(Picture(QStringLiteral("exif.jpg"))));
    QCOMPARE(jpeg.NewEnum(), (QList<int>{0x010F, 0x011A, 0x0128}));
    QCOMPARE(jpeg.Item(0x010F).toString(), QStringLiteral("ZK Camera"));
    // The item's stored type decides the variant's content: text becomes a string, a fraction a
    // list of 32-bit integers, a short a list of 16-bit integers, even when it holds a single
    // element.
    QCOMPARE(jpeg.Item(0x011A).value<QList<qint32>>(), (QList<qint32>{72, 1}));   // a fraction: two integers
    QCOMPARE(jpeg.Item(0x0128).value<QList<qint16>>(), (QList<qint16>{2}));
    QCOMPARE(jpeg.PixelFormat(), 0x21808);   // 24-bit RGB

    ImageProperties dpi;
    const QString path = QDir(m_env->drive()).filePath(QStringLiteral("dpi.png"));
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setDotsPerMeterX(3780);   // 96 dpi
    image.setDotsPerMeterY(3780);
    QVERIFY(image.save(path));
    QVERIFY(dpi.OpenImage(path));
    // 3780 dots per metre times 0.0254 is 96.012, so the value has to be rounded before it is
    // compared.
    QCOMPARE(qRound(dpi.HorizontalResolution()), 96);

    cBitmap bitmap;
    QCOMPARE(bitmap.LoadFromFile(Picture(QStringLiteral("exif.jpg"))), 0);
    // All three calls return 0, so v alone tells the outcomes apart. It is carried from call to
    // call: the 99 shows a value left untouched, and the 2 read next shows that an index past the
    // end overwrites it with 0.
    QVariant v = 99;
    QCOMPARE(bitmap.GetPropertyItem(0x011A, v, 0), 0);   // a fraction is not read element-wise: value kept
    QCOMPARE(v.toInt(), 99);
    QCOMPARE(bitmap.GetPropertyItem(0x0128, v, 0), 0);
    QCOMPARE(v.toInt(), 2);
    QCOMPARE(bitmap.GetPropertyItem(0x0128, v, 5), 0);   // past the end: 0
    QCOMPARE(v.toInt(), 0);
    QCOMPARE(bitmap.GetLoopCount(), 0);
    QCOMPARE(bitmap.GetDelay(0), 0);
}

void TestWrappers::statusConvention()
{
    cGDIP gdip;
    QSignalSpy spy(&gdip, &cGDIP::ErrorEvent);
    QVERIFY(gdip.token() != 0);
    cBitmap bitmap;
    // The wrapper is handed the address of a local. gdip is declared first and therefore destroyed
    // last, so the address stays valid for as long as bitmap exists.
    bitmap.gdip = &gdip;
    QCOMPARE(bitmap.LoadFromFile(QStringLiteral("/nonexistent.png")), 10);
    QCOMPARE(spy.count(), 3);   // the load and the two refresh queries
    QCOMPARE(spy.first().at(1).toString(), QStringLiteral("File Not Found"));
    QCOMPARE(spy.first().at(2).toString(), QStringLiteral("cBitmap"));
    QCOMPARE(bitmap.Width(), 0);
    // A successful load resets the kept error to 0 and emits nothing, which is why the spy still
    // counts 3 below.
    QCOMPARE(bitmap.LoadFromFile(Picture(QStringLiteral("photo.jpg"))), 0);
    QCOMPARE(bitmap.CurErr(), 0);
    QCOMPARE(spy.count(), 3);
    QCOMPARE(cGDIP::StatusText(21), QStringLiteral("Unknown GDI+ Error"));
    QCOMPARE(cGDIP::StatusText(13), QStringLiteral("Unknown Image Format"));
    // Without a cGDIP the status is kept and nothing is raised.
    cGraphics graphics;
    QCOMPARE(graphics.DrawImageI(nullptr, 0, 0), 2);
    QCOMPARE(graphics.CurErr(), 2);
    // The same failing call now also raises the event, and its third argument names the wrapper
    // class that failed.
    graphics.gdip = &gdip;
    graphics.DrawImageI(nullptr, 0, 0);
    QCOMPARE(spy.last().at(2).toString(), QStringLiteral("cGraphics"));
}

void TestWrappers::graphicsClearAndDraw()
{
    QImage surface(4, 4, QImage::Format_ARGB32);
    surface.fill(Qt::red);
    cGraphics g;
    QCOMPARE(g.GetGraphicsContext(&surface), 0);
    QCOMPARE(g.Clear(), 0);
    g.Dispose();
    // Clear() replaces pixels instead of blending: fully transparent white painted over red would
    // have left the red visible.
    QCOMPARE(surface.pixel(2, 2), 0x00FFFFFFu);
    QImage big(40, 40, QImage::Format_RGB32);
    big.fill(Qt::blue);
    // Left unfilled on purpose of the check: the blue read at the centre has to come from the
    // scaled 40 x 40 source.
    QImage small(10, 10, QImage::Format_RGB32);
    QCOMPARE(g.GetGraphicsContext(&small), 0);
    QCOMPARE(g.SetInterpolationMode(6), 0);
    QCOMPARE(g.DrawImageRectI(&big, 0, 0, 10, 10), 0);
    g.Dispose();
    QCOMPARE(small.pixel(5, 5), qRgb(0, 0, 255));
}

void TestWrappers::bitmapEncodersAndSave()
{
    cBitmap bitmap;
    // The result is an encoder index, so 0 is a valid hit and -1 means no match. The whole pattern
    // including "*." is compared, without regard to case, and one encoder can answer to several
    // patterns, as *.bmp and *.RLE do.
    const int bmp = bitmap.ExtensionExists(QStringLiteral("*.bmp"));
    QVERIFY(bmp >= 0);
    QCOMPARE(bitmap.ExtensionExists(QStringLiteral("*.BMP")), bmp);
    QCOMPARE(bitmap.ExtensionExists(QStringLiteral("*.RLE")), bmp);
    QCOMPARE(bitmap.ExtensionExists(QStringLiteral("bmp")), -1);
    QCOMPARE(bitmap.ExtensionExists(QStringLiteral("*.xyz")), -1);
    QCOMPARE(bitmap.EncoderClsid(bmp), QUuid::fromString(kBmpEncoderClsid));
    QVERIFY_THROWS_EXCEPTION(zk::AppError, bitmap.EncoderClsid(99));

    QCOMPARE(bitmap.LoadFromFile(Picture(QStringLiteral("wide.jpg"))), 0);
    cBitmap thumb;
    QCOMPARE(thumb.CreateThumbFromImage(100, 52, bitmap.handle()), 0);
    QCOMPARE(thumb.Width(), 100);
    EncoderParameters params{{QUuid::fromString(kEncoderQuality), 4, {20}}};
    const QString low = QDir(m_env->drive()).filePath(QStringLiteral("low.jpg"));
    const QString high = QDir(m_env->drive()).filePath(QStringLiteral("high.jpg"));
    QCOMPARE(bitmap.SaveToFile(low, QUuid::fromString(kJpegEncoderClsid), &params), 0);
    // The same parameter list is changed in place and passed again, so the two files differ in
    // quality alone. Sizes are compared with each other because exact byte counts depend on the
    // JPEG codec.
    params[0].Values = {100};
    QCOMPARE(bitmap.SaveToFile(high, QUuid::fromString(kJpegEncoderClsid), &params), 0);
    QVERIFY(QFileInfo(low).size() < QFileInfo(high).size());
    QByteArray bytes;
    // Success is a positive number here, unlike SaveToFile(), where it is 0.
    QVERIFY(bitmap.SaveToBytes(bytes, bitmap.EncoderClsid(bmp), nullptr) > 0);
    QVERIFY(bytes.startsWith("BM"));
    cBitmap fromStream;
    QCOMPARE(fromStream.CreateFromStream(bytes), 0);
    QCOMPARE(fromStream.Width(), 1000);
    QCOMPARE(fromStream.RotateFlip(RotateFlipType::Rotate90FlipNone), 0);
    // The picture is 1000 x 525, so a quarter turn swaps the sides and the width becomes 525.
    QCOMPARE(fromStream.handle()->width(), 525);
    fromStream.Dispose();
    // Disposing twice must be harmless, and Picture() then gives a null image.
    fromStream.Dispose();
    QVERIFY(fromStream.Picture().isNull());
}

void TestWrappers::bitmapTransparencyAndPalette()
{
    cBitmap empty;
    // With no image loaded the call still reports 0 and must not create one.
    QCOMPARE(empty.MakeTransparent(0xFFFF0000u), 0);
    QVERIFY(!empty.handle());

    cBitmap bitmap;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    image.setPixel(0, 0, qRgb(0, 255, 0));
    QCOMPARE(bitmap.CreateFromHBitmap(image), 0);
    QCOMPARE(bitmap.MakeTransparent(0xFFFF0000u), 0);
    // The source format has no alpha channel, so the matching red pixels can read as alpha 0 only
    // if the bitmap now holds one. The green pixel must stay opaque.
    QCOMPARE(qAlpha(bitmap.GetPixelLong(2, 2)), 0);
    QCOMPARE(qAlpha(bitmap.GetPixelLong(0, 0)), 255);

    QImage indexed(2, 2, QImage::Format_Indexed8);
    // All 256 entries share one opaque colour, so the change below can be told apart by index but
    // not by colour.
    indexed.setColorTable(QList<QRgb>(256, 0xFF102030u));
    indexed.fill(1);
    cBitmap paletted;
    paletted.CreateFromHBitmap(indexed);
    // 257 is beyond the last entry, 255, and lands on entry 1 (257 - 256), leaving entry 0 opaque.
    paletted.SetTransColor(257);
    QList<QRgb> palette;
    paletted.GetPalette(palette, 256);
    QCOMPARE(qAlpha(palette[1]), 0);
    QCOMPARE(qAlpha(palette[0]), 255);
}

void TestWrappers::font()
{
    QFont source(QStringLiteral("Tahoma"));
    source.setPointSize(12);
    source.setBold(true);
    cFont font;
    QCOMPARE(font.CreateFont(source, GdipFontStyle::Bold, GdipUnit::Point), 0);
    QCOMPARE(font.Name(), source.family());
    QCOMPARE(font.SIZE(), 12.0f);
    QVERIFY(font.Bold());
    QCOMPARE(font.Height(), 0);
    QVERIFY(font.handle());
    QImage surface(80, 30, QImage::Format_ARGB32);
    surface.fill(Qt::white);
    cGraphics g;
    g.GetGraphicsContext(&surface);
    QCOMPARE(g.DrawString(QStringLiteral("Hi"), 0xFF000000u, font, 2, 2), 0);
    g.Dispose();
    QVERIFY(surface != QImage(80, 30, QImage::Format_ARGB32));
    font.Dispose();
    font.Dispose();
    QVERIFY(!font.handle());
}

void TestWrappers::thumbnailGenerator()
{
    cThumbnailGenerator generator;
    QCOMPARE(generator.Options(), 296);
    QCOMPARE(generator.DesiredWidth(), 41);
    generator.setOptions(36);
    generator.setDesiredWidth(105);
    generator.setDesiredHeight(105);
    generator.setFilename(Picture(QStringLiteral("wide.jpg")));
    std::unique_ptr<pcMemDC> dc = generator.GetThumbnail();
    QVERIFY(dc);
    // The 1000 x 525 picture keeps its proportions inside the 105 x 105 box: 105 x 525 / 1000 =
    // 55.125, cut to 55.
    QCOMPARE(QSize(dc->Width(), dc->Height()), QSize(105, 55));
    generator.setFilename(QStringLiteral("wide.jpg"));   // no folder part
    QVERIFY(!generator.GetThumbnail());
    // The copy is named Shot.JPG, and asking for shot.jpg must fail even on a file system that
    // ignores case. The generator is reused, so a failed request must not spoil the next one.
    const QString upper = CopyFixture(*m_env, QStringLiteral("photo.jpg"), QStringLiteral("Shot.JPG"));
    generator.setFilename(QDir(m_env->drive()).filePath(QStringLiteral("shot.jpg")));   // other case
    QVERIFY(!generator.GetThumbnail());
    generator.setFilename(upper);
    QVERIFY(generator.GetThumbnail());
}

void TestWrappers::memoryDeviceContext()
{
    pcMemDC dc;
    QVERIFY(dc.Picture(0, 0, -1, -1).isNull());
    QImage image(100, 40, QImage::Format_RGB32);
    image.fill(Qt::green);
    dc.CreateFromHBitmap(image);
    QCOMPARE(dc.Width(), 100);
    // The size grows but does not shrink: 50 is ignored with 100 in place, while height 60 extends
    // 40. Passing -1, -1 to Picture() takes the full 100 x 60, and pixel (99, 39), the last of the
    // old area, shows that the content survived the growth.
    dc.setWidth(50);
    QCOMPARE(dc.Width(), 100);
    dc.setHeight(60);
    QCOMPARE(dc.Height(), 60);
    QCOMPARE(dc.Picture(0, 0, -1, -1).size(), QSize(100, 60));
    QCOMPARE(dc.Picture(0, 0, -1, -1).pixel(99, 39), qRgb(0, 255, 0));
}

void TestWrappers::saveOptionsDefaults()
{
    cSaveOptions options;
    QCOMPARE(options.JpgQuality(), 100);
    QCOMPARE(options.JpgTransformation(), 0);
    QCOMPARE(options.TiffCompression(), 6);
    QCOMPARE(options.TiffBitDepth(), 24);
    options.setJpgQuality(250);   // stored unchecked
    QCOMPARE(options.JpgQuality(), 250);
}

void TestWrappers::dibSectionLayout_data()
{
    // A row takes three bytes per pixel, rounded up to a multiple of four: 1 pixel gives 3, so 4;
    // 3 pixels give 9, so 12; 4 pixels give exactly 12 and need no padding.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("stride");
    QTest::newRow("1") << 1 << 4;
    QTest::newRow("2") << 2 << 8;
    QTest::newRow("3") << 3 << 12;
    QTest::newRow("4") << 4 << 12;
}

void TestWrappers::dibSectionLayout()
{
    QFETCH(int, width);
    cDIBSection dib;
    QVERIFY(dib.Create(width, 2));
    // QTEST fetches the expected value from the named column itself, so stride needs no QFETCH.
    QTEST(dib.BytesPerScanLine(), "stride");
    QCOMPARE(dib.hdc()->sizeInBytes(), qsizetype(dib.BytesPerScanLine() * 2));
}

void TestWrappers::dibSectionLifecycle()
{
    cDIBSection dib;
    dib.ClearUp();
    QVERIFY(!dib.DIBSectionBitsPtr() && !dib.hdc() && !dib.hDIB());
    QVERIFY(dib.Create(2, 2));
    // Creating again without ClearUp() replaces the first section.
    QVERIFY(dib.Create(3, 3));
    QCOMPARE(dib.Width(), 3);
    // Bottom row first, blue-green-red.
    QImage upright(3, 3, QImage::Format_RGB32);
    upright.fill(Qt::white);
    upright.setPixel(0, 2, qRgb(10, 20, 30));   // bottom-left
    dib.LoadPictureBlt(upright);
    const uchar* bits = dib.DIBSectionBitsPtr();
    QCOMPARE(int(bits[0]), 30);
    QCOMPARE(int(bits[2]), 10);
    QCOMPARE(dib.ToImage().pixel(0, 2), qRgb(10, 20, 30));
    dib.RandomiseBits(false);
    // Rows are stepped by the stride, 12 bytes here, since 9 colour bytes are followed by 3 of
    // padding. The first byte of each pixel is the one checked.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            QCOMPARE(int(dib.DIBSectionBitsPtr()[y * dib.BytesPerScanLine() + x * 3]), 0);
    QVERIFY(!dib.CopyToClipboard(true));
    QCOMPARE(m_env->prompts().lastMessage(), QStringLiteral("Use Copy / Paste function instead!!!"));
    // 800000000 pixels need 2400000000 bytes per row, more than a signed 32-bit integer holds
    // (2147483647), so the request must throw.
    QVERIFY_THROWS_EXCEPTION(zk::AppError, dib.Create(800000000, 1));
    dib.ClearUp();
    dib.ClearUp();
    QCOMPARE(dib.Width(), 0);
}

void TestWrappers::dibSectionResample()
{
    cDIBSection dib;
    QImage upright(2, 2, QImage::Format_RGB32);
    upright.setPixel(0, 0, qRgb(0, 0, 0));
    upright.setPixel(1, 0, qRgb(100, 100, 100));
    upright.setPixel(0, 1, qRgb(200, 200, 200));
    upright.setPixel(1, 1, qRgb(40, 40, 40));
    QVERIFY(dib.FromImage(upright));
    std::unique_ptr<cDIBSection> same = dib.Resample(2, 2);
    QCOMPARE(same->ToImage(), dib.ToImage());
    // The height comes first in Resample(): 5, 8 yields a section 8 wide and 5 high.
    std::unique_ptr<cDIBSection> other = dib.Resample(5, 8);
    QCOMPARE(other->Width(), 8);
    QCOMPARE(other->Height(), 5);
    std::unique_ptr<cDIBSection> four = dib.Resample(4, 4);
    const QImage out = four->ToImage();
    // Scale 1/4: every target pixel mixes the four source pixels; the first is the source's first.
    QCOMPARE(qRed(four->ToImage().pixel(0, 3)), 200);
    // The source's top-right value is 100, so copying the nearest pixel would give exactly 100; a
    // smaller value shows that darker neighbours were mixed in.
    QVERIFY(qRed(out.pixel(3, 0)) > 0 && qRed(out.pixel(3, 0)) < 100);
    cDIBSection line;
    // A source one pixel wide is refused with an exception, although it has five rows.
    line.Create(1, 5);
    QVERIFY_THROWS_EXCEPTION(zk::AppError, line.Resample(3, 3));
}

// The font and text drawing test needs a GUI application object, which this macro creates and
// QTEST_GUILESS_MAIN would not.
QTEST_MAIN(TestWrappers)
#include "tst_wrappers.moc"
