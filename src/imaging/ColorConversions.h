#pragma once
// Colour values and their names. A colour value is a signed 32-bit number: 0
// or more is a plain colour (red bits 0-7, green 8-15, blue 16-23); a negative
// value is a system colour (bit 31 set, the system colour index in the low byte).
#include <QColor>
#include <QString>
#include <QStringList>

namespace OleColor {
constexpr qint32 SystemBit = qint32(0x80000000u);
constexpr qint32 System(int index) { return qint32(0x80000000u | unsigned(index)); }
// System colour indices.
constexpr int ScrollBars = 0, Desktop = 1, ActiveTitleBar = 2, InactiveTitleBar = 3, MenuBar = 4,
              WindowBackground = 5, WindowFrame = 6, MenuText = 7, WindowText = 8, ActiveTitleBarText = 9,
              ActiveBorder = 10, InactiveBorder = 11, ApplicationWorkspace = 12, Highlight = 13,
              HighlightText = 14, ButtonFace = 15, ButtonShadow = 16, DisabledText = 17, ButtonText = 18,
              InactiveTitleBarText = 19, ButtonHighlight = 20, ButtonDarkShadow = 21, ButtonLightShadow = 22,
              ToolTipText = 23, ToolTip = 24, HotTracking = 26, ActiveTitleBarGradient = 27,
              InactiveTitleBarGradient = 28;
constexpr qint32 Rgb(int r, int g, int b) { return qint32((r & 255) | ((g & 255) << 8) | ((b & 255) << 16)); }
}  // namespace OleColor

// The plain colour a value shows now (system colours from the application's palette).
qint32 ResolveColor(qint32 color);
void SplitColor(qint32 color, int& red, int& green, int& blue);
qint32 InvertColor(qint32 color);
qint32 ToWebSafeColor(qint32 color);
// "#" and six upper-case hex digits, red first (#FF0000 for pure red).
QString ColorToHtml(qint32 color);
// English name of the exact value ("" when it has none); cyan is "Aqua" with
// `aqua`, magenta "Fuchsia" with `fuchsia`.
QString GetColorName(qint32 color, bool aqua = false, bool fuchsia = false);
// Web name of the resolved colour in lower case without spaces ("" when none).
QString GetHtmlColorName(qint32 color, bool aqua = false, bool fuchsia = false);

// Conversions to and from Qt colours (resolving system colours).
QColor OleToQColor(qint32 color);
qint32 QColorToOle(const QColor& color);

// The 140 web colour names in one of the picker's orders (sort option 0x20
// alphabetical, 0x40 hue, 0x80 saturation, none of them lightness), and the
// colour of a web name.
QStringList WebColorNames(int sortOption);
qint32 WebColorValue(const QString& name);
// Name of a system colour index ("" for 25 and above 28).
QString SystemColorName(int index);
