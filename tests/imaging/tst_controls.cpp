/*
 * Checks the canvas, the bitmap and the colour swatch by driving them directly and comparing exact
 * pixels, rectangles and signal counts. Qt Test runs the private slots as separate tests; they
 * share only the picture() helper, as each builds its own controls on the stack. The canvas layout
 * tests set a size, a picture and a zoom or fit mode, call Resize(), and only then read the
 * result. Signal spies are created after the setup, so that only the steps under test are counted.
 */
#include "imaging/ColorConversions.h"
#include "imaging/KEColorContainer.h"
#include "imaging/ucCanvas.h"

#include <QSignalSpy>
#include <QtTest>

class TestControls : public QObject {
    Q_OBJECT
private slots:
    void zoomReadsAtLeastOne();
    void zoomLayoutAndPaint();
    void fitLayout();
    void dragHoldsTheOffsetAndScrolls();
    void keyDuringDragIsSwallowed();
    void quarterTurnAndMirrors();
    void bestFit();
    void swatchFrameFollowsStyle();
    void swatchLayoutAndProperties();
};

namespace {
// Each pixel carries its position, red as x * 10 and green as y * 10, so a moved pixel can be
// traced to where it came from. qRgb keeps the low 8 bits of a value, so x = 26 gives 4, not 260;
// the orientation test stays at 3 x 2, where all six pixels differ.
QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(x * 10, y * 10, 7));
    return image;
}
}  // namespace

void TestControls::zoomReadsAtLeastOne()
{
    ucCanvas canvas;
    canvas.setZoom(0);
    QCOMPARE(canvas.Zoom(), 1);
    canvas.setZoom(-3);
    QCOMPARE(canvas.Zoom(), 1);
    canvas.setZoom(4);
    QCOMPARE(canvas.Zoom(), 4);
}

void TestControls::zoomLayoutAndPaint()
{
    ucCanvas canvas;
    canvas.resize(200, 200);
    QCOMPARE(canvas.DIB.CreateFromStdPicture(picture(100, 50)), 32);
    canvas.setZoom(3);
    QSignalSpy resized(&canvas, &ucCanvas::Resized);
    // The canvas is not shown, and Qt holds back the resize event of a hidden widget, so the
    // layout is asked for explicitly.
    canvas.Resize();
    QCOMPARE(resized.count(), 1);
    // At zoom 3 the 100 x 50 picture measures 300 x 150. Its width exceeds the canvas by 100,
    // which is the scroll limit, and the offset starts in the middle at 50. Its height fits, so
    // the box is centred with (200 - 150) / 2 = 25 above it and there is nothing to scroll.
    QCOMPARE(canvas.limitX(), 100);
    QCOMPARE(canvas.boxRect(), QRect(0, 25, 200, 150));
    QCOMPARE(canvas.scrollX(), 50);
    QCOMPARE(canvas.limitY(), 0);
    QCOMPARE(canvas.scrollY(), 0);
    // Only whole picture pixels are painted. Offset 50 lies in pixel 50 / 3 = 16, whose first 2
    // screen pixels are cut off, hence dstX = -2. 68 source pixels give 68 * 3 = 204, which
    // reaches from -2 to 202 and so covers the 200 wide box.
    const ucCanvas::PaintRects r = canvas.paintRects();
    QCOMPARE(r.srcX, 16);
    QCOMPARE(r.srcW, 68);
    QCOMPARE(r.dstX, -2);
    QCOMPARE(r.dstW, 204);
    QCOMPARE(canvas.toPicture(QPointF(0, 0)), QPoint(16, 0));
}

void TestControls::fitLayout()
{
    ucCanvas canvas;
    canvas.resize(200, 200);
    canvas.setFitMode(true);
    canvas.DIB.CreateFromStdPicture(picture(400, 300));
    canvas.Resize();
    // 400 x 300 is halved to fit the width of 200, which leaves 25 above and below.
    QCOMPARE(canvas.boxRect(), QRect(0, 25, 200, 150));
    canvas.DIB.CreateFromStdPicture(picture(100, 50));
    canvas.Resize();
    QCOMPARE(canvas.boxRect(), QRect(50, 75, 100, 50));   // not enlarged
    canvas.DIB.Destroy();
    canvas.Resize();
    QCOMPARE(canvas.boxRect().size(), QSize(0, 0));
}

void TestControls::dragHoldsTheOffsetAndScrolls()
{
    ucCanvas canvas;
    canvas.resize(200, 200);
    canvas.DIB.CreateFromStdPicture(picture(100, 50));
    canvas.setZoom(3);
    canvas.Resize();
    QSignalSpy scrolled(&canvas, &ucCanvas::Scroll);
    QWidget* box = canvas.iCanvas();
    QTest::mousePress(box, Qt::LeftButton, {}, QPoint(100, 50));
    // The move is built by hand so that it reports the left button as held: a move has no button
    // of its own (NoButton), and the held ones go in the next argument.
    QMouseEvent move(QEvent::MouseMove, QPointF(0, 50), box->mapToGlobal(QPointF(0, 50)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &move);   // drags 100 to the left: offset 50 + 100, held at 100
    QCOMPARE(canvas.scrollX(), 100);
    QCOMPARE(scrolled.count(), 1);
    QMouseEvent again(QEvent::MouseMove, QPointF(-50, 50), box->mapToGlobal(QPointF(-50, 50)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box, &again);   // already at the limit: no scroll
    QCOMPARE(canvas.scrollX(), 100);
    QCOMPARE(scrolled.count(), 1);
    QTest::mouseRelease(box, Qt::LeftButton, {}, QPoint(-50, 50));
}

void TestControls::keyDuringDragIsSwallowed()
{
    ucCanvas canvas;
    canvas.resize(100, 100);
    canvas.DIB.CreateFromStdPicture(picture(20, 20));
    canvas.Resize();
    QSignalSpy keys(&canvas, &ucCanvas::KeyDown);
    QTest::mousePress(canvas.iCanvas(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::keyClick(canvas.iCanvas(), Qt::Key_A);
    QCOMPARE(keys.count(), 0);
    QTest::mouseRelease(canvas.iCanvas(), Qt::LeftButton, {}, QPoint(5, 5));
    // The same key now arrives, which shows that the release ended the drag; the spy still counts
    // from the start, so 1 means the earlier key was not delivered late.
    QTest::keyClick(canvas.iCanvas(), Qt::Key_A);
    QCOMPARE(keys.count(), 1);
}

void TestControls::quarterTurnAndMirrors()
{
    cDIB32 dib;
    dib.CreateFromStdPicture(picture(3, 2));
    // A copy by value, so it keeps the unturned pixels to compare with after the bitmap changes.
    // It serves the second bitmap too, which is made from an equal picture.
    const QImage before = *dib.hDIBDC();
    QSignalSpy done(&dib, &cDIB32::ProgressEnd);
    dib.Orientation(true, false, false);
    QCOMPARE(QSize(dib.Width(), dib.Height()), QSize(2, 3));
    // A quarter turn anticlockwise: old (x, y) goes to (y, 2 - x), so (2, 0) lands on (0, 0) and
    // (0, 1) on (1, 2).
    QCOMPARE(dib.hDIBDC()->pixel(0, 0), before.pixel(2, 0));   // top-left was top-right
    QCOMPARE(dib.hDIBDC()->pixel(1, 2), before.pixel(0, 1));
    QCOMPARE(done.count(), 1);
    cDIB32 mirror;
    mirror.CreateFromStdPicture(picture(3, 2));
    mirror.Orientation(false, true, false);
    QCOMPARE(mirror.hDIBDC()->pixel(0, 0), before.pixel(2, 0));
    mirror.Orientation(false, false, true);
    // The mirrors add up: this bitmap is already flipped left to right, so the flip top to bottom
    // brings the opposite corner, (2, 1), to the top left.
    QCOMPARE(mirror.hDIBDC()->pixel(0, 0), before.pixel(2, 1));
    // 3 pixels of 4 bytes make a line of 12, and 2 lines make 24.
    QCOMPARE(mirror.BytesPerScanLine(), 12);
    QCOMPARE(mirror.SIZE(), 24);
}

void TestControls::bestFit()
{
    cDIB32 dib;
    dib.Create(50, 25, 0);
    int x, y, w, h;
    dib.GetBestFitInfo(100, 100, x, y, w, h, true);
    // With the last argument true the picture may grow: 50 x 25 is doubled to 100 x 50. With false
    // it keeps its size and is only centred, where (100 - 25) / 2 = 37.5 is cut to 37.
    QCOMPARE(QRect(x, y, w, h), QRect(0, 25, 100, 50));
    dib.GetBestFitInfo(100, 100, x, y, w, h, false);
    QCOMPARE(QRect(x, y, w, h), QRect(25, 37, 50, 25));
    dib.Cls(OleColor::Rgb(255, 0, 0));
    QCOMPARE(dib.hDIBDC()->pixel(3, 3), qRgb(255, 0, 0));
}

void TestControls::swatchFrameFollowsStyle()
{
    KEColorContainer swatch;
    swatch.setEdgePressedColor(OleColor::Rgb(255, 0, 0));
    swatch.setEdgeUnPressedColor(OleColor::Rgb(0, 0, 255));
    QCOMPARE(swatch.FrameColor(), OleColor::Rgb(0, 0, 255));
    swatch.setEdgePressedColor(OleColor::Rgb(0, 255, 0));   // Style 0: nothing visible changes
    QCOMPARE(swatch.FrameColor(), OleColor::Rgb(0, 0, 255));
    // Style 1 frames the swatch in the pressed colour, including the green set while it was not
    // showing; styles 0 and 2 use the unpressed one.
    swatch.setStyle(1);
    QCOMPARE(swatch.FrameColor(), OleColor::Rgb(0, 255, 0));
    swatch.setStyle(2);
    QCOMPARE(swatch.FrameColor(), OleColor::Rgb(0, 0, 255));
}

void TestControls::swatchLayoutAndProperties()
{
    KEColorContainer swatch;
    swatch.resize(27, 27);   // 405 x 405 twips
    // Qt delivers the resize of a hidden widget only when it is shown, so the geometry is read
    // after this.
    swatch.show();
    QCOMPARE(swatch.picColor()->geometry(), QRect(2, 2, 23, 23));   // (30, 30), 345 x 345 twips
    // The cast is needed because a literal with the top bit set is unsigned, while the property is
    // a signed 32-bit value and QCOMPARE wants matching types.
    QCOMPARE(swatch.BackColor(), qint32(0x80000012u));
    QCOMPARE(swatch.EdgeUnPressedColor(), qint32(0x80000010u));
    QCOMPARE(swatch.EdgePressedColor(), 0xFFFFFF);
    QSignalSpy changed(&swatch, &KEColorContainer::PropertyChanged);
    swatch.setBackColor(OleColor::Rgb(1, 2, 3));
    swatch.setColorTipText(QStringLiteral("Pick"));
    swatch.setStyle(1);
    QCOMPARE(changed.count(), 3);
    QVariantMap store;
    swatch.WriteProperties(store);
    QCOMPARE(store.size(), 7);
    KEColorContainer loaded;
    loaded.ReadProperties(store);
    QCOMPARE(loaded.BackColor(), OleColor::Rgb(1, 2, 3));
    QCOMPARE(loaded.ColorTipText(), QStringLiteral("Pick"));
    QCOMPARE(loaded.FrameColor(), qint32(0x80000010u));   // stored, not shown yet
    // Loading happens in two steps: ReadProperties() fills the values but leaves the frame at its
    // default, and ShowLoaded() applies them. The stored style 1 then selects the pressed colour,
    // white by default.
    loaded.ShowLoaded();
    QCOMPARE(loaded.FrameColor(), 0xFFFFFF);
    QSignalSpy clicks(&loaded, &KEColorContainer::Click);
    loaded.resize(27, 27);
    loaded.show();
    QTest::mouseClick(loaded.picColor(), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(clicks.count(), 1);
}

// Creates the application object before the tests, as widgets cannot exist without one. The moc
// include must stay below, since the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
