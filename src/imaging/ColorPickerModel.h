#pragma once
// The colour picker's logic that needs no window: palette building, the grid
// geometry and hit tests, the first view, the placement and the return rules.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QVariant>

namespace PickerModel {

constexpr int kWidth = 170, kHeight = 175, kBorder3DExtra = 4;
constexpr int kVisibleRows = 7;
constexpr int kCurrentCell = 62, kIconCell = 63;
constexpr int kMaxEntries = 4000;

// The 48 default colours (colour values, red in the low byte).
QList<qint32> DefaultPalette();
// The eight corners of the colour cube: black, blue, magenta, red, lime, yellow, cyan, white.
QList<qint32> CornerRow();

// The palette from the options and the custom colour arguments (a whole
// number: one entry; a QList<int>: all; a QByteArray: one per 4 bytes,
// little-endian; anything else: nothing). Length a multiple of 8, 56 to 4000.
// With the Palette view disabled: 4 entries of 0.
QList<qint32> BuildPalette(int options, const QVariantList& customColors);

bool ViewDisabled(int view, int options);
// All three views disabled count as the Palette view enabled again.
int EffectiveOptions(int options);
// The first view from the preferred one, the options and the default colour.
int ChooseInitialView(int preferredView, int options, qint32 defaultColor);

// Grid origin: 15 for exactly 56 entries, else 7.
inline int GridOrigin(int entries) { return entries == 56 ? 15 : 7; }
QRect CellRect(int cell, int inset, int x0);   // right and bottom exclusive
struct Hit {
    bool hit = false;
    int column = -1;
    int row = -1;
    int cell = -1;
};
Hit HitTestCell(int x, int y, bool iconCounts, int x0);
// The tab under (x, y) for the current view, or -1 (Palette 0, Web 1, System 2).
int TabAt(int x, int y, int currentView);

// The scroll position that shows the last entry equal to `resolvedDefault`
// as the bottom visible row (0 when absent); entries are resolved colours.
int FirstScrollPosition(const QList<qint32>& resolved, qint32 resolvedDefault);

// The picker's rectangle on the screen.
QRect PlacePicker(int x, int y, int options, const QRect& workArea, const QPoint& pointer);

// The colour handed back for `color` (-1: the default colour) by the options.
qint32 ReturnColor(qint32 color, int options, qint32 defaultColor);

// The zoom window's top-left corner for the pointer and the screen size.
QPoint ZoomWindowOrigin(const QPoint& pointer, const QSize& screen);

}  // namespace PickerModel
