/*
 * Checks the colour helpers with 32-bit values that hold either a plain colour, with red in the
 * lowest byte, or a system colour given by its index. The first three tests are driven by tables:
 * Qt Test runs each `_data` slot first, then its partner once per row. The two system-colour tests
 * set the application palette themselves before they resolve anything, because the expected values
 * come from its Button entry. The last test compares the web colour lists under their different
 * orders.
 */
#include "imaging/ColorConversions.h"

#include <QApplication>
#include <QPalette>
#include <QtTest>

using namespace OleColor;

// The palette is shared by the whole process and is not restored, so a test that depends on a
// system colour has to set it first.
class TestColors : public QObject {
    Q_OBJECT
private slots:
    void colorToHtml_data();
    void colorToHtml();
    void webSafe_data();
    void webSafe();
    void colorName_data();
    void colorName();
    void systemColorsResolveToTheDesktopColours();
    void invertAlwaysGivesAPlainColour();
    void webOrders();
};

void TestColors::colorToHtml_data()
{
    QTest::addColumn<qint32>("color");
    QTest::addColumn<QString>("html");
    QTest::newRow("red") << Rgb(255, 0, 0) << "#FF0000";
    QTest::newRow("leading zeros") << Rgb(10, 0, 255) << "#0A00FF";
    // The low byte 0x78 is red, then 0x56 green and 0x34 blue; the top byte 0x12 is dropped.
    QTest::newRow("high bits ignored") << qint32(0x12345678) << "#785634";
    QTest::newRow("black") << 0 << "#000000";
}

void TestColors::colorToHtml()
{
    QFETCH(qint32, color);
    QTEST(ColorToHtml(color), "html");
}

// Each channel goes to the nearest multiple of 51: 25 is nearer 0 and 26 nearer 51, while 127 and
// 128 lie either side of the midpoint between 102 and 153.
void TestColors::webSafe_data()
{
    QTest::addColumn<int>("in");
    QTest::addColumn<int>("out");
    QTest::newRow("25") << 25 << 0;
    QTest::newRow("26") << 26 << 51;
    QTest::newRow("127") << 127 << 102;
    QTest::newRow("128") << 128 << 153;
    QTest::newRow("230") << 230 << 255;
    QTest::newRow("255") << 255 << 255;
}

void TestColors::webSafe()
{
    QFETCH(int, in);
    QFETCH(int, out);
    QCOMPARE(ToWebSafeColor(Rgb(in, in, in)), Rgb(out, out, out));
    // Unequal channels show that each is rounded by itself.
    QCOMPARE(ToWebSafeColor(Rgb(25, 26, 255)), Rgb(0, 51, 255));
}

void TestColors::colorName_data()
{
    QTest::addColumn<qint32>("color");
    QTest::addColumn<bool>("aqua");
    QTest::addColumn<bool>("fuchsia");
    QTest::addColumn<QString>("name");
    QTest::newRow("black") << 0 << false << false << "Black";
    QTest::newRow("cyan") << Rgb(0, 255, 255) << false << false << "Cyan";
    QTest::newRow("aqua") << Rgb(0, 255, 255) << true << false << "Aqua";
    QTest::newRow("fuchsia flag no effect on cyan") << Rgb(0, 255, 255) << false << true << "Cyan";
    QTest::newRow("magenta") << Rgb(255, 0, 255) << false << false << "Magenta";
    QTest::newRow("fuchsia") << Rgb(255, 0, 255) << false << true << "Fuchsia";
    QTest::newRow("light goldenrod yellow") << Rgb(250, 250, 210) << false << false << "Light Goldenrod Yellow";
    QTest::newRow("unnamed") << Rgb(1, 2, 3) << false << false << "";
    // The lower bytes alone would be pure blue; unlike the HTML conversion, the name lookup does
    // not mask the top byte.
    QTest::newRow("high bits make it unnamed") << qint32(0x01FF0000) << false << false << "";
    QTest::newRow("button face") << System(ButtonFace) << false << false << "Button Face";
    QTest::newRow("tooltip") << System(24) << false << false << "ToolTip";
    QTest::newRow("index 25") << System(25) << false << false << "";
    QTest::newRow("index 28") << System(28) << false << false << "Inactive Title Bar Gradient";
    QTest::newRow("index 29") << System(29) << false << false << "";
    // The low byte is 0, so masking would turn this into index 0; the bits above it must leave it
    // unnamed. The cast keeps the value's type equal to the column's.
    QTest::newRow("negative with bits 8-30") << qint32(0x80000100u) << false << false << "";
}

void TestColors::colorName()
{
    QFETCH(qint32, color);
    QFETCH(bool, aqua);
    QFETCH(bool, fuchsia);
    QTEST(GetColorName(color, aqua, fuchsia), "name");
}

void TestColors::systemColorsResolveToTheDesktopColours()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0xC0));
    QApplication::setPalette(palette);
    QCOMPARE(ResolveColor(System(ButtonFace)), Rgb(0xC0, 0xC0, 0xC0));
    // The HTML name follows the resolved colour, while GetColorName names the system entry itself.
    QCOMPARE(GetHtmlColorName(System(ButtonFace)), QStringLiteral("silver"));
    QCOMPARE(GetColorName(System(ButtonFace)), QStringLiteral("Button Face"));
    QCOMPARE(ColorToHtml(System(ButtonFace)), QStringLiteral("#C0C0C0"));
    int r, g, b;
    SplitColor(System(ButtonFace), r, g, b);
    QCOMPARE(r, 0xC0);
    // An index with no colour resolves to black.
    QCOMPARE(ResolveColor(System(25)), 0);
    QCOMPARE(GetHtmlColorName(Rgb(250, 250, 210)), QStringLiteral("lightgoldenrodyellow"));
    QCOMPARE(ResolveColor(qint32(0x7F00FF00)), Rgb(0, 255, 0));
}

void TestColors::invertAlwaysGivesAPlainColour()
{
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, QColor(0xC0, 0xC0, 0x00));
    QApplication::setPalette(palette);
    // Each channel becomes 255 minus its resolved value: 0xC0 gives 0x3F and 0x00 gives 0xFF.
    QCOMPARE(InvertColor(System(ButtonFace)), Rgb(0x3F, 0x3F, 0xFF));
    QCOMPARE(InvertColor(Rgb(255, 0, 10)), Rgb(0, 255, 245));
}

void TestColors::webOrders()
{
    for (int option : {0x20, 0x40, 0x80, 0}) {
        const QStringList names = WebColorNames(option);
        QCOMPARE(names.size(), 140);
        // As many distinct names as entries means no duplicates.
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 140);
        QVERIFY(names.indexOf(QStringLiteral("Aqua")) < names.indexOf(QStringLiteral("Cyan")));
        QVERIFY(names.indexOf(QStringLiteral("Fuchsia")) < names.indexOf(QStringLiteral("Magenta")));
        for (const QString& n : names)
            QVERIFY2(WebColorValue(n) >= 0, qPrintable(n));
    }
    QCOMPARE(WebColorNames(0x20).first(), QStringLiteral("Alice Blue"));
    // A strict sort would put Gray before Green, so this pins the list's own order.
    QVERIFY(WebColorNames(0x20).indexOf(QStringLiteral("Light Green")) < WebColorNames(0x20).indexOf(QStringLiteral("Light Gray")));
    QCOMPARE(WebColorNames(0x40).first(), QStringLiteral("Light Pink"));
    QCOMPARE(WebColorNames(0).first(), QStringLiteral("White"));
    QCOMPARE(WebColorNames(0x80).first(), QStringLiteral("Snow"));
    // 0x60 sets both 0x20 and 0x40.
    QCOMPARE(WebColorNames(0x60).first(), QStringLiteral("Alice Blue"));   // alphabetical wins
    // 140 names, 138 colours.
    QSet<qint32> values;
    for (const QString& n : WebColorNames(0x20))
        values.insert(WebColorValue(n));
    // Aqua shares its value with Cyan, and Fuchsia with Magenta.
    QCOMPARE(values.size(), 138);
}

// The generated main creates the application object that the palette calls need.
QTEST_MAIN(TestColors)
#include "tst_colors.moc"
