/*
 * Tests the colour picker in two layers: plain functions that build the palette, place the window
 * and map points to cells, and whole picker sessions driven by synthetic input. ShowColorPicker
 * does not return until its picker has closed, so a session test first queues its actions with
 * whenOpen, then makes the call, then checks the returned colour and view. Each queued step has to
 * end the session itself, by a key, a click, a dialog answer or the loss of the owner. init gives
 * every test fresh windows, a fixed button colour and no screen sampler. main pins the fonts
 * before the application object exists, because one test compares text pixel by pixel.
 */
#include "PinnedFonts.h"
#include "TestEnv.h"
#include "TextFit.h"
#include "imaging/ColorConversions.h"
#include "imaging/ColorPicker.h"
#include "imaging/ColorPickerModel.h"
#include "imaging/ColorPickerView.h"

#include <QApplication>
#include <QColorDialog>
#include <QListWidget>
#include <QPainter>
#include <QPalette>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstdio>

using namespace PickerModel;
using OleColor::Rgb;

namespace {
// Runs `step` once the picker is open.
void whenOpen(std::function<void(ColorPickerSession*)> step)
{
    // The timer fires only when an event loop runs, which is the one inside ShowColorPicker, so
    // this must be queued before that call. Steps may capture the test's locals by reference
    // because the call keeps them alive meanwhile.
    QTimer::singleShot(0, [step] {
        ColorPickerSession* s = CurrentColorPicker();
        // Inside a lambda a failed check returns from the lambda only. The test is marked as
        // failed, but the test function itself goes on.
        QVERIFY(s);
        step(s);
    });
}
ColorPickerClient* client(ColorPickerSession* s) { return s->view()->client(); }
// Uses the client's own left margin, which is smaller when the scroll bar shows, so clicks land on
// the right column in both layouts.
QPoint cellCentre(ColorPickerSession* s, int cell) { return CellRect(cell, 0, s->view()->client()->m_x0).center(); }
}  // namespace

// Qt Test runs the private slots as tests, except init and cleanup, which it runs around every
// test and every data row, and the _data slots, which fill the table for the slot of the same
// name.
class TestPicker : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void buildPalette_data();
    void buildPalette();
    void hitTest_data();
    void hitTest();
    void initialView_data();
    void initialView();
    void placement();
    void returnRules();
    void geometryOfTheRest();
    void escReturnsTheDefaultColour();
    void secondPickerRefused();
    void clickOnACellReturnsIt();
    void hintLineShowsWhole();
    void webViewSelectsTheNamedColour();
    void systemViewListsTheNames();
    void ownerClosedCancels();
    void outsidePressClosesWithTheDefault();
    void rightClickOpensTheColourDialog();
    void cancelledDialogKeepsThePickerOpen();
    void fallbackWithoutHost();
    void eyedropperSamplesTheScreen();
    void wheelScrollsThePalette();

private:
    // Declared first so that it is destroyed last, after the windows, in the same order that
    // cleanup uses.
    std::unique_ptr<TestEnv> m_env;
    std::unique_ptr<QWidget> m_host;
    std::unique_ptr<QWidget> m_owner;
};

void TestPicker::init()
{
    // Made before the windows and released after them in cleanup.
    m_env = std::make_unique<TestEnv>(false);
    m_owner = std::make_unique<QWidget>();
    m_owner->resize(400, 300);
    m_owner->show();
    // The host is not shown here: opening the picker shows it and closing hides it, which the
    // Escape test checks.
    m_host = std::make_unique<QWidget>();
    m_host->setWindowTitle(QStringLiteral("Color Picker"));
    QPalette palette = QApplication::palette();
    // System colour 15 resolves through this palette entry. The tests that expect 0xC0C0C0 for it
    // depend on this line, whatever the desktop theme is.
    palette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    QApplication::setPalette(palette);
    // Drops a sampler installed by an earlier test, so that its fixed colour cannot leak into this
    // one.
    SetScreenSampler({});
}

void TestPicker::cleanup()
{
    // Resetting an empty pointer does nothing, so this also works after the test that destroys the
    // owner itself.
    m_host.reset();
    m_owner.reset();
    m_env.reset();
}

void TestPicker::buildPalette_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QVariantList>("custom");
    QTest::addColumn<int>("size");
    // True when entries 48 to 55 are expected to be the built-in corner row, false when custom
    // colours displace it.
    QTest::addColumn<bool>("cornerRow");
    QTest::newRow("defaults and the corner row") << 0 << QVariantList() << 56 << true;
    QTest::newRow("one custom colour") << 0 << QVariantList{Rgb(1, 2, 3)} << 56 << false;
    // 48 fixed entries and 9 custom ones make 57, filled up to the next whole row of 8: 64.
    QTest::newRow("nine custom colours") << 0 << QVariantList{1, 2, 3, 4, 5, 6, 7, 8, 9} << 64 << false;
    QTest::newRow("custom palette without colours") << 0x400 << QVariantList() << 56 << true;
    QTest::newRow("byte array of 10 bytes") << 0x400 << QVariantList{QByteArray(10, '\x01')} << 56 << false;
    // One variant holding a list counts as all its elements: 48 + 20 = 68, filled up to 72.
    QTest::newRow("list of ints") << 0 << QVariantList{QVariant::fromValue(QList<int>(20, 5))} << 72 << false;
    // The palette is cut at 4000 entries, however many colours are passed.
    QTest::newRow("too many") << 0 << QVariantList{QVariant::fromValue(QList<int>(5000, 5)), 7} << 4000 << false;
    QTest::newRow("palette view off") << 0x2 << QVariantList{1} << 4 << false;
}

void TestPicker::buildPalette()
{
    QFETCH(int, options);
    QFETCH(QVariantList, custom);
    QFETCH(int, size);
    QFETCH(bool, cornerRow);
    const QList<qint32> palette = BuildPalette(options, custom);
    QCOMPARE(palette.size(), size);
    // With the palette view off there are only 4 entries, so there is no row at index 48 to
    // compare.
    if (size == 4)
        return;
    QCOMPARE(palette.mid(48, 8) == CornerRow(), cornerRow);
    // A single custom colour takes the first place of the last row, and the rest of that row is
    // filled with white.
    if (QTest::currentDataTag() == QByteArray("one custom colour")) {
        QCOMPARE(palette[48], Rgb(1, 2, 3));
        QCOMPARE(palette[55], Rgb(255, 255, 255));
    }
    // With 0x400 the custom colours start at index 0. Ten bytes hold two whole 32-bit colours, so
    // index 1 comes from bytes 4 to 7, each 0x01.
    if (QTest::currentDataTag() == QByteArray("byte array of 10 bytes"))
        QCOMPARE(palette[1], qint32(0x01010101));
    // Three bytes are less than one colour, so the result is the same as with no custom colours:
    // 56 entries with the corner row.
    QCOMPARE(BuildPalette(0x400, {QByteArray(3, '\x01')}).size(), 56);
    QVERIFY(BuildPalette(0x400, {QByteArray(3, '\x01')}).mid(48, 8) == CornerRow());
}

void TestPicker::hitTest_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<bool>("icon");
    QTest::addColumn<int>("cell");   // -1 no hit
    QTest::newRow("first cell") << 16 << 30 << true << 0;
    // Rows are 18 pixels high from y = 23, so y = 42 gives (42 - 23) / 18 = 1, the second row,
    // whose first cell is 8.
    QTest::newRow("lower part of a first-row swatch") << 20 << 42 << true << 8;
    QTest::newRow("left of the grid") << 10 << 30 << true << -1;
    QTest::newRow("tab strip") << 30 << 10 << true << -1;
    // Column 6 of row 7: 7 * 8 + 6 = 62. Columns are 17 pixels wide from the left margin of 15.
    QTest::newRow("current colour box") << 15 + 6 * 17 + 3 << 23 + 7 * 18 + 2 << true << 62;
    QTest::newRow("icon") << 15 + 7 * 17 + 3 << 23 + 7 * 18 + 2 << true << 63;
    QTest::newRow("icon not counted") << 15 + 7 * 17 + 3 << 23 + 7 * 18 + 2 << false << -1;
}

void TestPicker::hitTest()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(bool, icon);
    QFETCH(int, cell);
    const Hit hit = HitTestCell(x, y, icon, 15);
    // A miss is told by the hit flag; the cell number is replaced by -1 here so that one column of
    // the table covers both outcomes.
    QCOMPARE(hit.hit ? hit.cell : -1, cell);
}

void TestPicker::initialView_data()
{
    QTest::addColumn<int>("preferred");
    QTest::addColumn<int>("options");
    QTest::addColumn<qint32>("color");
    QTest::addColumn<int>("view");
    // Views are numbered 0 palette, 1 Web, 2 System. Options 0x2, 0x4 and 0x8 turn them off in
    // that order.
    QTest::newRow("system colour opens the System view") << 0 << 0 << OleColor::System(15) << 2;
    QTest::newRow("unless 0x10") << 0 << 0x10 << OleColor::System(15) << 0;
    QTest::newRow("named colour opens the Web view") << 0 << 0 << Rgb(255, 0, 0) << 1;
    QTest::newRow("web off") << 0 << 0x4 << Rgb(255, 0, 0) << 0;
    // A colour that is neither a system colour nor a named one leaves the choice to the preferred
    // view.
    QTest::newRow("unnamed stays") << 2 << 0 << Rgb(1, 2, 3) << 2;
    QTest::newRow("palette off goes to web") << 0 << 0x2 << Rgb(1, 2, 3) << 1;
    QTest::newRow("palette and web off") << 0 << 0x6 << Rgb(1, 2, 3) << 2;
    // 0xE turns off all three views; the palette is used even so, because some view has to open.
    QTest::newRow("all off: palette") << 1 << 0xE << Rgb(1, 2, 3) << 0;
    QTest::newRow("other preferred counts as 0") << 7 << 0 << Rgb(1, 2, 3) << 0;
}

void TestPicker::initialView()
{
    QFETCH(int, preferred);
    QFETCH(int, options);
    QFETCH(qint32, color);
    QTEST(ChooseInitialView(preferred, options, color), "view");
}

void TestPicker::placement()
{
    const QRect work(0, 0, 1000, 700);
    // 0x1000 centres the picker on x: 100 - 85 = 15, half of a width of 170. The next line would
    // give 30 - 85 = -55 and is held at the left edge of the work area.
    QCOMPARE(PlacePicker(100, 50, 0x1000, work, QPoint()).topLeft(), QPoint(15, 50));
    QCOMPARE(PlacePicker(30, 50, 0x1000, work, QPoint()).topLeft(), QPoint(0, 50));
    // An x of -1 means the given cursor position is used, and the y of 500 is then ignored.
    QCOMPARE(PlacePicker(-1, 500, 0, work, QPoint(300, 200)).topLeft(), QPoint(300, 200));
    // QRect::bottom() and right() are the last pixel inside the rectangle, hence the + 1 to
    // compare with the edge of the work area.
    QCOMPARE(PlacePicker(100, 650, 0, work, QPoint()).bottom() + 1, 700);
    QCOMPARE(PlacePicker(990, 10, 0, work, QPoint()).right() + 1, 1000);
    // The two flags put the picker to the left of the point and above it: 500 - 170 = 330 and 500
    // - 175 = 325.
    QCOMPARE(PlacePicker(500, 500, 0x2000 | 0x4000, work, QPoint()).topLeft(), QPoint(330, 325));
    QCOMPARE(PlacePicker(500, 500, 0x1 | 0x800, work, QPoint()).size(), QSize(174, 179));
}

void TestPicker::returnRules()
{
    const qint32 index27 = OleColor::System(27);
    // A chosen colour of -1 stands for the default. Index 27 comes back unresolved only when 0x200
    // is set along with 0x100; 0x200 is also the option that lengthens the System list from 25 to
    // 28 names.
    QCOMPARE(ReturnColor(-1, 0x100, index27), ResolveColor(index27));
    QCOMPARE(ReturnColor(-1, 0x300, index27), index27);
    QCOMPARE(ReturnColor(OleColor::System(15), 0x100, 0), OleColor::System(15));
    QCOMPARE(ReturnColor(OleColor::System(15), 0, 0), Rgb(0xC0, 0xC0, 0xC0));
    // OLE colours keep blue in the third byte, so 0xFF0000 is pure blue. The stray top byte 0x11
    // is removed.
    QCOMPARE(ReturnColor(qint32(0x11FF0000), 0, 0), Rgb(0, 0, 255));
}

void TestPicker::geometryOfTheRest()
{
    // Both corners belong to the rectangle, so a cell is 18 pixels wide on a step of 17, and
    // neighbours share one pixel column (x = 134 here).
    QCOMPARE(CellRect(62, 0, 15), QRect(QPoint(117, 147), QPoint(134, 164)));
    QCOMPARE(CellRect(63, 0, 15), QRect(QPoint(134, 147), QPoint(151, 164)));
    // The zoom window is 98 pixels high and centred on the point: 300 - 49 = 251. Near the left or
    // bottom edge it is pushed back onto the screen.
    QCOMPARE(ZoomWindowOrigin(QPoint(10, 300), QSize(800, 600)), QPoint(0, 251));
    QCOMPARE(ZoomWindowOrigin(QPoint(400, 580), QSize(800, 600)).y() + 98, 600);
    QList<qint32> palette(64, 0);
    palette[10] = 5;
    palette[60] = 5;
    // Index 60 lies in row 7 and seven rows show at once, so the view has to start at row 1. Index
    // 10 alone would have given 0.
    QCOMPARE(FirstScrollPosition(palette, 5), 1);   // the later occurrence decides
    QCOMPARE(TabAt(30, 10, 0), 0);
    QCOMPARE(TabAt(59, 10, 0), -1);
    QCOMPARE(TabAt(112, 10, 2), 2);
}

void TestPicker::escReturnsTheDefaultColour()
{
    whenOpen([](ColorPickerSession* s) {
        QCOMPARE(s->currentView(), 2);
        QCOMPARE(s->list()->currentItem()->text(), QStringLiteral("Button Face"));
        QTest::keyClick(client(s), Qt::Key_Escape);
    });
    // Starts with a value different from the expected one, so a call that never writes the colour
    // fails the test.
    qint32 color = 1;
    int view = 0;
    // Escape counts as success: the call returns true with the default colour. Only the loss of
    // the owner or a second picker makes it return false.
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, OleColor::System(15), color, view, 0));
    QCOMPARE(color, Rgb(0xC0, 0xC0, 0xC0));   // without 0x100 a system colour comes back resolved
    QCOMPARE(view, 2);
    QVERIFY(!ColorPickerIsOpen());
    QVERIFY(!m_host->isVisible());
}

void TestPicker::secondPickerRefused()
{
    // Starts as true, so the test also fails if the step never runs. The odd values below show
    // that a refused call leaves its outputs untouched.
    bool second = true;
    qint32 color2 = 77;
    int view2 = 9;
    whenOpen([&](ColorPickerSession* s) {
        QWidget other;
        second = ShowColorPicker(&other, m_owner.get(), 0, 0, 0, color2, view2, 0);
        QTest::keyClick(client(s), Qt::Key_Escape);
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
    QVERIFY(!second);
    QCOMPARE(color2, 77);
    QCOMPARE(view2, 9);
}

void TestPicker::clickOnACellReturnsIt()
{
    whenOpen([](ColorPickerSession* s) {
        QCOMPARE(s->currentView(), 0);
        QCOMPARE(s->palette().size(), 56);
        // The palette has 56 entries and does not scroll, so the cell number is also the palette
        // index.
        QTest::mouseClick(client(s), Qt::LeftButton, {}, cellCentre(s, 17));   // row 2, column 1: red
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
    QCOMPARE(color, Rgb(255, 0, 0));
    QCOMPARE(view, 0);
}

void TestPicker::hintLineShowsWhole()
{
    // "Right Click for More" fits the line left of the current-colour box
    // (in the fonts of a Debian desktop, pinned by this test): the picker
    // shows every stroke of the text and leaves the box whole. The text
    // drawn alone on a clear picture tells where its strokes are; each mostly
    // covered pixel must show the ink there.
    whenOpen([](ColorPickerSession* s) {
        QCOMPARE(s->currentView(), 0);
        ColorPickerClient* c = client(s);
        const QImage shown = c->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QImage alone(shown.size(), QImage::Format_ARGB32);
        alone.fill(Qt::transparent);
        const QString text = QStringLiteral("Right Click for More");
        const QRect room = c->hintRect();
        // The second argument shrinks the cell by 2 pixels on each side, which leaves the frame
        // out of the colour comparison.
        const QRect box = CellRect(kCurrentCell, 2, c->m_x0);   // inside its black frame
        QVERIFY(!room.intersects(CellRect(kCurrentCell, 0, c->m_x0)));
        const QFont font = ColorPickerClient::hintFont(text, room.width());
        QVERIFY2(font.pixelSize() >= 8, qPrintable(QString::number(font.pixelSize())));
        QVERIFY2(TextFitWidth(font, text) <= room.width(), qPrintable(QStringLiteral("%1 > %2").arg(TextFitWidth(font, text)).arg(room.width())));
        {
            // The scope ends the painter before the image is read. TextDontClip lets strokes run
            // past the room, so that the check of the rightmost stroke can notice them.
            QPainter p(&alone);
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, text);
        }
        // The current-colour box shows that colour alone.
        const QColor current = OleToQColor(ResolveColor(s->currentColor()));
        QStringList covered;
        for (int y = box.top(); y <= box.bottom(); ++y)
            for (int x = box.left(); x <= box.right(); ++x)
                if (shown.pixelColor(x, y) != current)
                    covered << QStringLiteral("(%1,%2)").arg(x).arg(y);
        const QColor ink = OleToQColor(OleColor::System(OleColor::ButtonHighlight));
        int strokes = 0, right = 0;
        QStringList missing;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x) {
                const int alpha = qAlpha(alone.pixel(x, y));
                // 204 of 255 is 80 percent coverage; the fainter edge pixels say too little about
                // the ink to be compared.
                if (alpha < 204)
                    continue;
                ++strokes;
                right = qMax(right, x);
                // A blend of the ink with anything differs from the ink by
                // at most the uncovered share (and a margin for gamma).
                const int bound = (255 - alpha) + 40;
                // At the lowest coverage accepted, 204, each channel may differ from the ink by 51
                // + 40 = 91; at full coverage by 40.
                const QColor at = shown.pixelColor(x, y);
                if (qAbs(at.red() - ink.red()) > bound || qAbs(at.green() - ink.green()) > bound
                    || qAbs(at.blue() - ink.blue()) > bound)
                    missing << QStringLiteral("(%1,%2)").arg(x).arg(y);
            }
        QTest::keyClick(c, Qt::Key_Escape);   // closes the picker whatever the outcome
        // Without this, a text that drew nothing would leave the list of missing pixels empty and
        // pass.
        QVERIFY(strokes > 20);
        QVERIFY2(right <= room.right(), qPrintable(QString::number(right)));
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QLatin1Char(' '))));
        QVERIFY2(covered.isEmpty(), qPrintable(covered.join(QLatin1Char(' '))));
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
}

void TestPicker::webViewSelectsTheNamedColour()
{
    whenOpen([](ColorPickerSession* s) {
        QCOMPARE(s->currentView(), 1);
        QCOMPARE(s->list()->count(), 140);
        // The web colour names Aqua and Cyan share the value 0, 255, 255, so this fixes which of
        // them is selected.
        QCOMPARE(s->list()->currentItem()->text(), QStringLiteral("Cyan"));
        QListWidgetItem* gold = s->list()->findItems(QStringLiteral("Gold"), Qt::MatchExactly).first();
        // The item has to be scrolled into view first, since the click goes to its rectangle
        // within the viewport.
        s->list()->scrollToItem(gold);
        QTest::mouseClick(s->list()->viewport(), Qt::LeftButton, {}, s->list()->visualItemRect(gold).center());
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(0, 255, 255), color, view, 0x20));
    QCOMPARE(color, Rgb(255, 215, 0));
    QCOMPARE(view, 1);
}

void TestPicker::systemViewListsTheNames()
{
    int count = 0;
    whenOpen([&](ColorPickerSession* s) {
        count = s->list()->count();
        QTest::keyClick(client(s), Qt::Key_Escape);
    });
    qint32 color = 0;
    // The view is also an input: it asks for the System view, which opens because the default
    // colour has no name.
    int view = 2;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0x200));
    QCOMPARE(count, 28);
    whenOpen([&](ColorPickerSession* s) {
        count = s->list()->count();
        QTest::keyClick(client(s), Qt::Key_Escape);
    });
    view = 2;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
    QCOMPARE(count, 25);
}

void TestPicker::ownerClosedCancels()
{
    // Destroys the owner while the picker is open. The raw pointer passed below dangles once the
    // call returns and must not be used again.
    whenOpen([this](ColorPickerSession*) { m_owner.reset(); });
    QWidget* owner = m_owner.get();
    qint32 color = 0;
    int view = 0;
    QVERIFY(!ShowColorPicker(m_host.get(), owner, 100, 100, Rgb(1, 2, 3), color, view, 0));
    // Even though the call returns false, the default colour is written.
    QCOMPARE(color, Rgb(1, 2, 3));
}

void TestPicker::outsidePressClosesWithTheDefault()
{
    whenOpen([this](ColorPickerSession* s) {
        // pickerRect is in global coordinates, while the press is sent to the host and needs the
        // host's own.
        const QPoint outside = m_host->mapFromGlobal(s->pickerRect().bottomRight() + QPoint(50, 50));
        QTest::mousePress(m_host.get(), Qt::LeftButton, {}, outside);
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
    QCOMPARE(color, Rgb(1, 2, 3));
}

void TestPicker::rightClickOpensTheColourDialog()
{
    m_env->prompts().answerColor(QColor(10, 20, 30));
    qint32 initial = 0;
    QList<qint32> custom;
    whenOpen([&](ColorPickerSession* s) {
        QTest::mouseClick(client(s), Qt::RightButton, {}, cellCentre(s, 17));
        // Read once the click has been handled. No key is needed to close the picker: the colour
        // accepted in the dialog ends the session.
        initial = s->dialogInitial();
        custom = s->dialogCustomColors();
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
    QCOMPARE(color, Rgb(10, 20, 30));
    // The dialog starts from the cell that was clicked, not from the default colour.
    QCOMPARE(initial, Rgb(255, 0, 0));
    QCOMPARE(custom.size(), 16);
    // The clicked colour comes first, followed by greys in steps of 15: entry 1 is 2 * 15 = 30 and
    // entry 15 is 16 * 15 = 240.
    QCOMPARE(custom[0], Rgb(255, 0, 0));
    QCOMPARE(custom[1], Rgb(30, 30, 30));
    QCOMPARE(custom[15], Rgb(240, 240, 240));
    QCOMPARE(m_env->prompts().records().last().kind, QStringLiteral("color"));
}

void TestPicker::cancelledDialogKeepsThePickerOpen()
{
    bool stillOpen = false;
    whenOpen([&](ColorPickerSession* s) {
        QTest::mouseClick(client(s), Qt::RightButton, {}, cellCentre(s, 3));   // the scripted dialog cancels
        // Recorded here and checked after the call, because Escape closes the picker on the next
        // line.
        stillOpen = s->isOpen() && s->state() == 0 && m_host->isVisible();
        QTest::keyClick(client(s), Qt::Key_Escape);
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
    QVERIFY(stillOpen);
    QCOMPARE(color, Rgb(1, 2, 3));
}

void TestPicker::fallbackWithoutHost()
{
    qint32 color = 0;
    int view = 0;
    // Without a host the colour dialog is used directly and reported as view 3. This one answer
    // serves the first call only; the second finds none and counts as cancelled.
    m_env->prompts().answerColor(QColor(1, 200, 3));
    QVERIFY(ShowColorPicker(nullptr, m_owner.get(), 100, 100, Rgb(9, 9, 9), color, view, 0));
    QCOMPARE(view, 3);
    QCOMPARE(color, Rgb(1, 200, 3));
    // Cancelled: the default colour.
    QVERIFY(ShowColorPicker(nullptr, m_owner.get(), 100, 100, Rgb(9, 9, 9), color, view, 0));
    QCOMPARE(color, Rgb(9, 9, 9));
    QVERIFY(!ColorPickerIsOpen());
}

void TestPicker::eyedropperSamplesTheScreen()
{
    // A fixed colour stands in for the screen, so the result does not depend on what the desktop
    // shows.
    SetScreenSampler([](const QPoint&) { return QColor(12, 34, 56); });
    bool wasOn = false;
    whenOpen([&](ColorPickerSession* s) {
        QTest::mouseClick(client(s), Qt::LeftButton, {}, cellCentre(s, 63));   // the icon
        wasOn = s->eyedropperOn();
        // The cursor has to be outside the picker for a sample to be taken.
        QCursor::setPos(s->pickerRect().bottomRight() + QPoint(200, 200));
        s->SampleScreenColor(false);
        QCOMPARE(s->currentColor(), Rgb(12, 34, 56));
        // Over the picker the last sample stays.
        SetScreenSampler([](const QPoint&) { return QColor(99, 99, 99); });
        QCursor::setPos(s->pickerRect().center());
        s->SampleScreenColor(false);
        QCOMPARE(s->currentColor(), Rgb(12, 34, 56));
        s->SetEyedropperMode(false);
        QVERIFY(!s->eyedropperOn());
        // A click on the current-colour box accepts the sampled colour and closes the picker.
        QTest::mouseClick(client(s), Qt::LeftButton, {}, cellCentre(s, 62));   // the current-colour box
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0));
    QVERIFY(wasOn);
    QCOMPARE(color, Rgb(12, 34, 56));
}

void TestPicker::wheelScrollsThePalette()
{
    QList<int> positions;
    whenOpen([&](ColorPickerSession* s) {
        // The nine custom colours passed below make 64 entries, or 8 rows. Seven show at once, so
        // the scroll bar appears with positions 0 and 1, and the grid moves left from 15 to 7.
        QCOMPARE(s->palette().size(), 64);
        QVERIFY(s->scrollBar()->isVisible());
        QCOMPARE(client(s)->m_x0, 7);
        s->scrollBar()->setValue(1);
        // 120 is one notch of a common mouse wheel, in eighths of a degree; positive values turn
        // away from the user and scroll up.
        QWheelEvent up(QPointF(50, 50), client(s)->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                       Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(client(s), &up);
        positions.append(s->scrollPosition());
        QApplication::sendEvent(client(s), &up);
        positions.append(s->scrollPosition());
        QTest::keyClick(client(s), Qt::Key_End);
        positions.append(s->scrollPosition());
        QTest::keyClick(client(s), Qt::Key_Escape);
    });
    qint32 color = 0;
    int view = 0;
    QVERIFY(ShowColorPicker(m_host.get(), m_owner.get(), 100, 100, Rgb(1, 2, 3), color, view, 0,
                            {1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // From position 1 the first notch gives 0, the second stays at 0, and End goes to the last
    // position, 1.
    QCOMPARE(positions, (QList<int>{0, 0, 1}));
}

int main(int argc, char** argv)
{
    // Declared before the application so that the directory outlives it. This order is why the
    // usual QTEST_MAIN is not used.
    QTemporaryDir fontDir;
    if (!fontDir.isValid() || !PinDejaVuFonts(fontDir)) {
        // Missing fonts end the run with an error instead of a skip, as the pixel comparison has
        // no meaning in other fonts.
        std::fprintf(stderr, "tst_picker: needs the DejaVu fonts (fonts-dejavu-core)\n");
        return 1;
    }
    QApplication app(argc, argv);
    // Fixes the resolution at 96 dpi, so that text sizes do not vary with the screen.
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestPicker test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_picker.moc"
