#pragma once
// The pop-up colour picker. It takes over a blank host window of the program,
// shows it as a small pop-up with three views (Palette, Web, System), an
// eyedropper and, on a right click, the full colour dialog, and returns when
// the pick ends.
#include <QList>
#include <QVariant>

class QWidget;

namespace PickerOption {
constexpr int Border3D = 0x1;
constexpr int NoPalette = 0x2;
constexpr int NoWeb = 0x4;
constexpr int NoSystem = 0x8;
constexpr int NoAutoView = 0x10;
constexpr int WebAlphabetical = 0x20;
constexpr int WebByHue = 0x40;
constexpr int WebBySaturation = 0x80;
constexpr int ReturnSystemColors = 0x100;
constexpr int ExtendedSystemColors = 0x200;
constexpr int CustomPaletteOnly = 0x400;
constexpr int CenterVertically = 0x800;
constexpr int CenterHorizontally = 0x1000;
constexpr int RightAlign = 0x2000;
constexpr int BottomAlign = 0x4000;
constexpr int NoCustomSelection = int(0xFFFF8000u);   // bits 15 to 31 all set
}  // namespace PickerOption

// Views: 0 Palette, 1 Web, 2 System; 3 (out only) the colour dialog was shown instead.
//
// host: the blank window that becomes the picker (frmColorPicker); owner: the
// calling window. x, y: screen pixels (either negative: the mouse pointer).
// defaultColor: the starting colour, returned when the picker closes without
// a pick. customColors: each an int, a QList<int> (all elements) or a
// QByteArray (one colour per 4 bytes, little-endian).
// Returns true when the picker closed with a colour, false when it was
// cancelled (owner or host destroyed) or, with nothing done, when a picker is
// already open.
bool ShowColorPicker(QWidget* host, QWidget* owner, int x, int y, qint32 defaultColor, qint32& colorOut,
                     int& view, int options, const QVariantList& customColors = QVariantList());

// True while a picker is open.
bool ColorPickerIsOpen();
