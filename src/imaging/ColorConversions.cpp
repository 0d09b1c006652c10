/*
 * Converts between packed colour numbers, RGB parts, QColor, HTML text and colour names. A number
 * from 0 up holds red in its lowest byte, then green, then blue; a negative one refers to a system
 * colour by the index in its low byte. ResolveColor turns such a reference into a plain colour
 * through systemColor, and SplitColor builds on it, so the functions that work on the parts accept
 * both kinds. Names come from fixed tables, and the lookup from value to name is built on first
 * use by asking WebColorValue for each name.
 */
#include "imaging/ColorConversions.h"

#include <QGuiApplication>
#include <QHash>
#include <QPalette>

namespace {

// Besides being one of the sort orders, this list feeds webNamesByValue, so a name missing here
// would not be found by its value. WebColorNames reads 140 entries from whichever list it picks,
// without a bounds check, so each of the four has to hold that many.
const char* const kAlphabetical[] = {
    "Alice Blue", "Antique White", "Aqua", "Aquamarine", "Azure", "Beige", "Bisque", "Black",
    "Blanched Almond", "Blue", "Blue Violet", "Brown", "Burly Wood", "Cadet Blue", "Chartreuse", "Chocolate",
    "Coral", "Cornflower Blue", "Cornsilk", "Crimson", "Cyan", "Dark Blue", "Dark Cyan", "Dark Goldenrod",
    "Dark Gray", "Dark Green", "Dark Khaki", "Dark Magenta", "Dark Olive Green", "Dark Orange", "Dark Orchid",
    "Dark Red", "Dark Salmon", "Dark Sea Green", "Dark Slate Blue", "Dark Slate Gray", "Dark Turquoise",
    "Dark Violet", "Deep Pink", "Deep Sky Blue", "Dim Gray", "Dodger Blue", "Fire Brick", "Floral White",
    "Forest Green", "Fuchsia", "Gainsboro", "Ghost White", "Gold", "Goldenrod", "Gray", "Green",
    "Green Yellow", "Honeydew", "Hot Pink", "Indian Red", "Indigo", "Ivory", "Khaki", "Lavender",
    "Lavender Blush", "Lawn Green", "Lemon Chiffon", "Light Blue", "Light Coral", "Light Cyan",
    "Light Goldenrod Yellow", "Light Green", "Light Gray", "Light Pink", "Light Salmon", "Light Sea Green",
    "Light Sky Blue", "Light Slate Gray", "Light Steel Blue", "Light Yellow", "Lime", "Lime Green", "Linen",
    "Magenta", "Maroon", "Medium Aquamarine", "Medium Blue", "Medium Orchid", "Medium Purple",
    "Medium Sea Green", "Medium Slate Blue", "Medium Spring Green", "Medium Turquoise", "Medium Violet Red",
    "Midnight Blue", "Mint Cream", "Misty Rose", "Moccasin", "Navajo White", "Navy", "Old Lace", "Olive",
    "Olive Drab", "Orange", "Orange Red", "Orchid", "Pale Goldenrod", "Pale Green", "Pale Turquoise",
    "Pale Violet Red", "Papaya Whip", "Peach Puff", "Peru", "Pink", "Plum", "Powder Blue", "Purple", "Red",
    "Rosy Brown", "Royal Blue", "Saddle Brown", "Salmon", "Sandy Brown", "Sea Green", "Seashell", "Sienna",
    "Silver", "Sky Blue", "Slate Blue", "Slate Gray", "Snow", "Spring Green", "Steel Blue", "Tan", "Teal",
    "Thistle", "Tomato", "Turquoise", "Violet", "Wheat", "White", "White Smoke", "Yellow", "Yellow Green",
};
// Runs from the pinks through purple, blue, green and yellow to red. The greys, which have no hue,
// close the list from White to Black.
const char* const kByHue[] = {
    "Light Pink", "Pink", "Crimson", "Lavender Blush", "Pale Violet Red", "Hot Pink", "Deep Pink",
    "Medium Violet Red", "Orchid", "Thistle", "Plum", "Violet", "Fuchsia", "Magenta", "Dark Magenta",
    "Purple", "Medium Orchid", "Dark Violet", "Dark Orchid", "Indigo", "Blue Violet", "Medium Purple",
    "Medium Slate Blue", "Slate Blue", "Dark Slate Blue", "Lavender", "Ghost White", "Blue", "Medium Blue",
    "Midnight Blue", "Dark Blue", "Navy", "Royal Blue", "Cornflower Blue", "Light Steel Blue",
    "Light Slate Gray", "Slate Gray", "Dodger Blue", "Alice Blue", "Steel Blue", "Light Sky Blue", "Sky Blue",
    "Deep Sky Blue", "Light Blue", "Powder Blue", "Cadet Blue", "Azure", "Light Cyan", "Pale Turquoise",
    "Aqua", "Cyan", "Dark Turquoise", "Dark Slate Gray", "Dark Cyan", "Teal", "Medium Turquoise",
    "Light Sea Green", "Turquoise", "Aquamarine", "Medium Aquamarine", "Medium Spring Green", "Mint Cream",
    "Spring Green", "Medium Sea Green", "Sea Green", "Honeydew", "Light Green", "Pale Green",
    "Dark Sea Green", "Lime Green", "Lime", "Forest Green", "Green", "Dark Green", "Chartreuse", "Lawn Green",
    "Green Yellow", "Dark Olive Green", "Yellow Green", "Olive Drab", "Beige", "Light Goldenrod Yellow",
    "Ivory", "Light Yellow", "Yellow", "Olive", "Dark Khaki", "Lemon Chiffon", "Pale Goldenrod", "Khaki",
    "Gold", "Cornsilk", "Goldenrod", "Dark Goldenrod", "Floral White", "Old Lace", "Wheat", "Moccasin",
    "Orange", "Papaya Whip", "Blanched Almond", "Navajo White", "Antique White", "Tan", "Burly Wood",
    "Bisque", "Dark Orange", "Linen", "Peru", "Peach Puff", "Sandy Brown", "Chocolate", "Saddle Brown",
    "Seashell", "Sienna", "Light Salmon", "Coral", "Orange Red", "Dark Salmon", "Tomato", "Misty Rose",
    "Salmon", "Snow", "Light Coral", "Rosy Brown", "Indian Red", "Red", "Brown", "Fire Brick", "Dark Red",
    "Maroon", "White", "White Smoke", "Gainsboro", "Light Gray", "Silver", "Dark Gray", "Gray", "Dim Gray",
    "Black",
};
// Runs from White down to Black, and is the list used when no sort flag is set.
const char* const kByLightness[] = {
    "White", "White Smoke", "Snow", "Misty Rose", "Seashell", "Linen", "Antique White", "Blanched Almond",
    "Papaya Whip", "Old Lace", "Floral White", "Cornsilk", "Lemon Chiffon", "Beige", "Light Goldenrod Yellow",
    "Ivory", "Light Yellow", "Honeydew", "Mint Cream", "Azure", "Light Cyan", "Alice Blue", "Lavender",
    "Ghost White", "Lavender Blush", "Gainsboro", "Light Gray", "Peach Puff", "Bisque", "Navajo White",
    "Moccasin", "Wheat", "Pale Goldenrod", "Pale Turquoise", "Pink", "Light Pink", "Silver", "Light Coral",
    "Salmon", "Light Salmon", "Burly Wood", "Khaki", "Light Green", "Pale Green", "Aquamarine", "Powder Blue",
    "Light Blue", "Sky Blue", "Light Sky Blue", "Light Steel Blue", "Thistle", "Plum", "Violet", "Hot Pink",
    "Dark Gray", "Rosy Brown", "Tomato", "Dark Salmon", "Coral", "Sandy Brown", "Tan", "Dark Sea Green",
    "Medium Aquamarine", "Cornflower Blue", "Medium Slate Blue", "Medium Purple", "Orchid", "Pale Violet Red",
    "Gray", "Indian Red", "Red", "Orange Red", "Peru", "Dark Orange", "Orange", "Gold", "Dark Khaki",
    "Yellow", "Yellow Green", "Green Yellow", "Chartreuse", "Lime Green", "Lime", "Spring Green", "Turquoise",
    "Medium Turquoise", "Aqua", "Cyan", "Cadet Blue", "Deep Sky Blue", "Dodger Blue", "Light Slate Gray",
    "Slate Gray", "Royal Blue", "Blue", "Slate Blue", "Blue Violet", "Medium Orchid", "Fuchsia", "Magenta",
    "Deep Pink", "Dim Gray", "Brown", "Fire Brick", "Sienna", "Chocolate", "Goldenrod", "Lawn Green",
    "Medium Sea Green", "Medium Spring Green", "Light Sea Green", "Dark Turquoise", "Steel Blue",
    "Medium Blue", "Dark Orchid", "Dark Violet", "Medium Violet Red", "Crimson", "Saddle Brown",
    "Dark Goldenrod", "Olive Drab", "Dark Olive Green", "Forest Green", "Sea Green", "Dark Slate Blue",
    "Dark Red", "Maroon", "Olive", "Green", "Dark Slate Gray", "Dark Cyan", "Teal", "Midnight Blue",
    "Dark Blue", "Navy", "Indigo", "Dark Magenta", "Purple", "Dark Green", "Black",
};
// The order follows HSL saturation, which explains the pale names at the front: Snow is (255, 250,
// 250), and its saturation is (255 - 250) / (510 - 505) = 1, the full value. The greys, with
// saturation 0, come last.
const char* const kBySaturation[] = {
    "Snow", "Misty Rose", "Seashell", "Blanched Almond", "Papaya Whip", "Floral White", "Cornsilk",
    "Lemon Chiffon", "Ivory", "Light Yellow", "Honeydew", "Mint Cream", "Azure", "Light Cyan", "Alice Blue",
    "Ghost White", "Lavender Blush", "Peach Puff", "Bisque", "Navajo White", "Moccasin", "Pink", "Light Pink",
    "Light Salmon", "Aquamarine", "Hot Pink", "Tomato", "Coral", "Red", "Orange Red", "Dark Orange", "Orange",
    "Gold", "Yellow", "Green Yellow", "Chartreuse", "Lime", "Spring Green", "Aqua", "Cyan", "Deep Sky Blue",
    "Dodger Blue", "Blue", "Fuchsia", "Magenta", "Deep Pink", "Lawn Green", "Medium Spring Green",
    "Dark Turquoise", "Medium Blue", "Dark Violet", "Dark Red", "Maroon", "Olive", "Green", "Dark Cyan",
    "Teal", "Dark Blue", "Navy", "Indigo", "Dark Magenta", "Purple", "Dark Green", "Salmon", "Pale Green",
    "Light Sky Blue", "Old Lace", "Light Goldenrod Yellow", "Sandy Brown", "Medium Violet Red", "Crimson",
    "Dark Goldenrod", "Antique White", "Wheat", "Light Coral", "Khaki", "Light Green", "Sky Blue", "Violet",
    "Dark Salmon", "Cornflower Blue", "Medium Slate Blue", "Turquoise", "Royal Blue", "Blue Violet",
    "Chocolate", "Goldenrod", "Saddle Brown", "Linen", "Lavender", "Pale Goldenrod", "Pale Turquoise",
    "Yellow Green", "Lime Green", "Fire Brick", "Light Sea Green", "Dark Orchid", "Olive Drab",
    "Forest Green", "Midnight Blue", "Beige", "Burly Wood", "Powder Blue", "Light Blue", "Medium Aquamarine",
    "Medium Purple", "Orchid", "Pale Violet Red", "Indian Red", "Peru", "Medium Turquoise", "Slate Blue",
    "Medium Orchid", "Brown", "Sienna", "Sea Green", "Light Steel Blue", "Plum", "Tan", "Medium Sea Green",
    "Steel Blue", "Dark Khaki", "Dark Olive Green", "Dark Slate Blue", "Thistle", "Rosy Brown",
    "Dark Sea Green", "Cadet Blue", "Dark Slate Gray", "Light Slate Gray", "Slate Gray", "White",
    "White Smoke", "Gainsboro", "Light Gray", "Silver", "Dark Gray", "Gray", "Dim Gray", "Black",
};

// The position is the system colour index, so entries cannot be moved or removed. Slot 25 has no
// colour and just holds the place that keeps "Hot Tracking" at 26. SystemColorName's upper limit
// of 28 depends on the length of this list.
const char* const kSystemNames[] = {
    "Scroll Bars", "Desktop", "Active Title Bar", "Inactive Title Bar", "Menu Bar", "Window Background",
    "Window Frame", "Menu Text", "Window Text", "Active Title Bar Text", "Active Border", "Inactive Border",
    "Application Workspace", "Highlight", "Highlight Text", "Button Face", "Button Shadow", "Disabled Text",
    "Button Text", "Inactive Title Bar Text", "Button Highlight", "Button Dark Shadow", "Button Light Shadow",
    "ToolTip Text", "ToolTip", "", "Hot Tracking", "Active Title Bar Gradient", "Inactive Title Bar Gradient"};

// The alpha of the colour is dropped, as the packed number has no room for it.
qint32 fromQColor(const QColor& c) { return OleColor::Rgb(c.red(), c.green(), c.blue()); }

// The desktop's current colour for a system colour index (the application's
// palette stands in for the platform's colour table).
qint32 systemColor(int index)
{
    // The group and role pick the colour from the palette of a running GUI application; classic is
    // the fixed colour, written as 0xRRGGBB, used when there is none.
    struct Entry { QPalette::ColorGroup group; QPalette::ColorRole role; quint32 classic; };
    // Rows are found by position, so each must stay at the index in its remark. The table goes on
    // to 30, two further than kSystemNames: indexes 29 and 30 have a colour but no name.
    static const Entry table[] = {
        {QPalette::Active, QPalette::Button, 0xC8C8C8},           // 0 scroll bars
        {QPalette::Active, QPalette::Dark, 0x000000},             // 1 desktop
        {QPalette::Active, QPalette::Highlight, 0x000080},        // 2 active title bar
        {QPalette::Inactive, QPalette::Highlight, 0x808080},      // 3 inactive title bar
        {QPalette::Active, QPalette::Window, 0xC0C0C0},           // 4 menu bar
        {QPalette::Active, QPalette::Base, 0xFFFFFF},             // 5 window background
        {QPalette::Active, QPalette::Shadow, 0x000000},           // 6 window frame
        {QPalette::Active, QPalette::WindowText, 0x000000},       // 7 menu text
        {QPalette::Active, QPalette::Text, 0x000000},             // 8 window text
        {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // 9 active title bar text
        {QPalette::Active, QPalette::Button, 0xC0C0C0},           // 10 active border
        {QPalette::Inactive, QPalette::Button, 0xC0C0C0},         // 11 inactive border
        {QPalette::Active, QPalette::Mid, 0x808080},              // 12 application workspace
        {QPalette::Active, QPalette::Highlight, 0x000080},        // 13 highlight
        {QPalette::Active, QPalette::HighlightedText, 0xFFFFFF},  // 14 highlight text
        {QPalette::Active, QPalette::Button, 0xC0C0C0},           // 15 button face
        {QPalette::Active, QPalette::Dark, 0x808080},             // 16 button shadow
        {QPalette::Disabled, QPalette::Text, 0x808080},           // 17 disabled text
        {QPalette::Active, QPalette::ButtonText, 0x000000},       // 18 button text
        {QPalette::Inactive, QPalette::HighlightedText, 0xC0C0C0},// 19 inactive title bar text
        {QPalette::Active, QPalette::Light, 0xFFFFFF},            // 20 button highlight
        {QPalette::Active, QPalette::Shadow, 0x000000},           // 21 button dark shadow
        {QPalette::Active, QPalette::Midlight, 0xDFDFDF},         // 22 button light shadow
        {QPalette::Active, QPalette::ToolTipText, 0x000000},      // 23 tooltip text
        {QPalette::Active, QPalette::ToolTipBase, 0xFFFFE1},      // 24 tooltip
        {QPalette::Active, QPalette::NoRole, 0x000000},           // 25 (none)
        {QPalette::Active, QPalette::Link, 0x0000FF},             // 26 hot tracking
        {QPalette::Active, QPalette::Highlight, 0x1084D0},        // 27 active title bar gradient
        {QPalette::Inactive, QPalette::Highlight, 0xB5B5B5},      // 28 inactive title bar gradient
        {QPalette::Active, QPalette::Highlight, 0x316AC5},        // 29 menu highlight
        {QPalette::Active, QPalette::Window, 0xECE9D8},           // 30 menu bar
    };
    // An index past the table, or the NoRole row at 25, gives 0, which is the same number as
    // black.
    if (index < 0 || index >= int(std::size(table)) || table[index].role == QPalette::NoRole)
        return 0;
    const Entry& e = table[index];
    // The palette belongs to a QGuiApplication. In a program with just a QCoreApplication, or with
    // no application object yet, the cast gives null and the fixed colours below are used.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fromQColor(QGuiApplication::palette().color(e.group, e.role));
    const quint32 rgb = e.classic;
    // The table has red in the high byte while the packed number has it in the low one, so the
    // parts are taken out and put together again: 0x1084D0 is split into red 16, green 132 and
    // blue 208.
    return OleColor::Rgb(int(rgb >> 16) & 255, int(rgb >> 8) & 255, int(rgb) & 255);
}

// Gives the form that both QColor and HTML know: "Light Goldenrod Yellow" becomes
// "lightgoldenrodyellow".
QString nameKey(const QString& name)
{
    QString key = name;
    key.remove(QLatin1Char(' '));
    return key.toLower();
}

// The static is filled once, on the first call, and shared by later ones. Aqua and Cyan have one
// value between them, as have Fuchsia and Magenta; leaving two of them out maps each value to a
// single name.
const QHash<qint32, QString>& webNamesByValue()
{
    static const QHash<qint32, QString> names = [] {
        QHash<qint32, QString> h;
        for (const char* name : kAlphabetical) {
            const QString n = QString::fromLatin1(name);
            if (n == QLatin1String("Aqua") || n == QLatin1String("Fuchsia"))
                continue;   // the flags choose these two
            h.insert(WebColorValue(n), n);
        }
        return h;
    }();
    return names;
}

}  // namespace

// The flags are tested in turn and the first one set wins, so 0x60 gives the alphabetical list and
// not the one by hue.
QStringList WebColorNames(int sortOption)
{
    const char* const* list = kByLightness;
    if (sortOption & 0x20)
        list = kAlphabetical;
    else if (sortOption & 0x40)
        list = kByHue;
    else if (sortOption & 0x80)
        list = kBySaturation;
    QStringList names;
    for (int i = 0; i < 140; ++i)
        names.append(QString::fromLatin1(list[i]));
    return names;
}

// Returns -1 for a text QColor cannot read. Callers must test for it: as a negative number it
// would otherwise pass for a system colour, and ResolveColor would make it 0, black. Besides
// names, QColor also reads forms such as "#FF8000", which gives red 255, green 128, blue 0.
qint32 WebColorValue(const QString& name)
{
    const QColor c = QColor::fromString(nameKey(name));
    return c.isValid() ? fromQColor(c) : -1;
}

// An index outside the names gives an empty text, and that includes 29 and 30, which systemColor
// does resolve.
QString SystemColorName(int index)
{
    if (index < 0 || index > 28)
        return QString();
    return QString::fromLatin1(kSystemNames[index]);
}

// For example, 0x8000000F is negative as a qint32, and its low byte 15 stands for the button face.
// The bits between the low byte and the sign are ignored here, while GetColorName insists that
// they are clear. For a plain colour the top byte is cut off.
qint32 ResolveColor(qint32 color)
{
    if (color < 0)
        return systemColor(color & 0xFF);
    return color & 0x00FFFFFF;
}

// For example, 0x0080FF gives red 255, green 128 and blue 0. A plain colour needs no masking
// beforehand, because the three parts leave out its top byte.
void SplitColor(qint32 color, int& red, int& green, int& blue)
{
    const qint32 c = color < 0 ? ResolveColor(color) : color;
    red = c & 0xFF;
    green = (c >> 8) & 0xFF;
    blue = (c >> 16) & 0xFF;
}

// For example, (255, 128, 0) becomes (0, 127, 255). Inverting twice gives a plain colour back, but
// a system reference returns as the plain colour it stood for.
qint32 InvertColor(qint32 color)
{
    int r, g, b;
    SplitColor(ResolveColor(color), r, g, b);
    return OleColor::Rgb(255 - r, 255 - g, 255 - b);
}

// Each part moves to the nearest multiple of 51, the steps 0, 51, 102, 153, 204 and 255.
qint32 ToWebSafeColor(qint32 color)
{
    int c[3];
    SplitColor(color, c[0], c[1], c[2]);
    for (int& x : c) {
        const int m = x % 51;
        // As 51 is odd, there is never a tie: 76 leaves 25 and goes down to 51, while 77 leaves 26
        // and goes up to (77 + 26) / 51 = 2 steps, 102. The highest inputs end at 255, so the
        // result stays in range.
        x = m <= 25 ? x - m : ((x + 26) / 51) * 51;
    }
    return OleColor::Rgb(c[0], c[1], c[2]);
}

// HTML wants red first, the reverse of the packed number. Each part is padded to two digits, as
// (10, 0, 255) would otherwise lose its zeros; it gives "#0A00FF".
QString ColorToHtml(qint32 color)
{
    int r, g, b;
    SplitColor(color, r, g, b);
    return QStringLiteral("#%1%2%3")
        .arg(r, 2, 16, QLatin1Char('0'))
        .arg(g, 2, 16, QLatin1Char('0'))
        .arg(b, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// A system reference gets the name of its role, not of its current colour. A plain colour must
// match a web colour exactly, with the top byte clear, or the result is empty.
QString GetColorName(qint32 color, bool aqua, bool fuchsia)
{
    if (color == 0)
        return QStringLiteral("Black");
    if (color < 0) {
        // Bits 8 to 30 must be clear: 0x8000000F is named "Button Face", while 0x8000010F gets no
        // name.
        if ((color & 0x7FFFFF00) != 0)
            return QString();
        return SystemColorName(color & 0xFF);
    }
    // This value and the next one each have two web names, so the caller's flags decide before the
    // table is asked.
    if (color == OleColor::Rgb(0, 255, 255))
        return aqua ? QStringLiteral("Aqua") : QStringLiteral("Cyan");
    if (color == OleColor::Rgb(255, 0, 255))
        return fuchsia ? QStringLiteral("Fuchsia") : QStringLiteral("Magenta");
    return webNamesByValue().value(color);
}

// Resolving first means that a system reference gets the web name of the colour it has now:
// 0x80000005 gives "white" while the window background is white. The result is empty for a colour
// without a web name; ColorToHtml can write such a colour.
QString GetHtmlColorName(qint32 color, bool aqua, bool fuchsia)
{
    return nameKey(GetColorName(ResolveColor(color), aqua, fuchsia));
}

// A system reference is resolved on the way, so QColorToOle turns the result into a plain colour
// and not back into the reference.
QColor OleToQColor(qint32 color)
{
    int r, g, b;
    SplitColor(color, r, g, b);
    return QColor(r, g, b);
}

// An invalid colour becomes 0 and cannot be told from black afterwards.
qint32 QColorToOle(const QColor& color)
{
    return color.isValid() ? fromQColor(color) : 0;
}
