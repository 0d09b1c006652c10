/*
 * Makes the picker's decisions as plain functions of their arguments, with no state kept between
 * calls. BuildPalette and ChooseInitialView both ask ViewDisabled, which applies EffectiveOptions
 * first, so they agree on which views can be used. The geometry rests on cell numbers: CellRect
 * turns a number into pixels and HitTestCell turns a point into a number, 0 to 55 for the visible
 * grid and 62 and 63 for the two boxes below it. ReturnColor treats a negative value as a system
 * colour with its index in the low byte.
 */
#include "imaging/ColorPickerModel.h"

#include "imaging/ColorConversions.h"
#include "imaging/ColorPicker.h"

namespace PickerModel {

QList<qint32> DefaultPalette()
{
    static const quint32 rgb[48] = {
        0xFFFFFF, 0xFFC0C0, 0xFFE0C0, 0xFFFFC0, 0xC0FFC0, 0xC0FFFF, 0xC0C0FF, 0xFFC0FF,
        0xE0E0E0, 0xFF8080, 0xFFC080, 0xFFFF80, 0x80FF80, 0x80FFFF, 0x8080FF, 0xFF80FF,
        0xC0C0C0, 0xFF0000, 0xFF8000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF,
        0x808080, 0xC00000, 0xC04000, 0xC0C000, 0x00C000, 0x00C0C0, 0x0000C0, 0xC000C0,
        0x404040, 0x800000, 0x804000, 0x808000, 0x008000, 0x008080, 0x000080, 0x800080,
        0x000000, 0x400000, 0x804040, 0x404000, 0x004000, 0x004040, 0x000040, 0x400040};
    QList<qint32> list;
    // Each table entry is 0xRRGGBB, so it is taken apart and rebuilt with red in the low byte:
    // 0xFF8000 becomes Rgb(255, 128, 0).
    for (quint32 c : rgb)
        list.append(OleColor::Rgb(int(c >> 16) & 255, int(c >> 8) & 255, int(c) & 255));
    return list;
}

QList<qint32> CornerRow()
{
    using OleColor::Rgb;
    return {Rgb(0, 0, 0), Rgb(0, 0, 255), Rgb(255, 0, 255), Rgb(255, 0, 0),
            Rgb(0, 255, 0), Rgb(255, 255, 0), Rgb(0, 255, 255), Rgb(255, 255, 255)};
}

// A view number outside 0 to 2 counts as disabled.
bool ViewDisabled(int view, int options)
{
    const int o = EffectiveOptions(options);
    switch (view) {
    case 0: return o & PickerOption::NoPalette;
    case 1: return o & PickerOption::NoWeb;
    case 2: return o & PickerOption::NoSystem;
    default: return true;
    }
}

int EffectiveOptions(int options)
{
    const int all = PickerOption::NoPalette | PickerOption::NoWeb | PickerOption::NoSystem;
    // Clearing just NoPalette leaves at least one view usable, which the fallback in
    // ChooseInitialView relies on.
    return (options & all) == all ? options & ~PickerOption::NoPalette : options;
}

QList<qint32> BuildPalette(int options, const QVariantList& customColors)
{
    if (ViewDisabled(0, options))
        return QList<qint32>(4, 0);
    const bool customOnly = options & PickerOption::CustomPaletteOnly;
    QList<qint32> palette = customOnly ? QList<qint32>() : DefaultPalette();
    for (const QVariant& arg : customColors) {
        if (palette.size() > kMaxEntries)
            break;
        switch (arg.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UChar:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UShort:
        case QMetaType::UInt:
            // Unsigned values above 0x7FFFFFFF wrap to negative ones, so 0x80000005 passed as an
            // unsigned int still arrives as system colour 5.
            palette.append(qint32(arg.toLongLong()));
            break;
        case QMetaType::QByteArray: {
            const QByteArray bytes = arg.toByteArray();
            // One to three bytes left over at the end are dropped. The bytes 10 20 30 00 (hex)
            // give 0x00302010.
            for (int i = 0; i + 3 < bytes.size(); i += 4)
                palette.append(qint32(quint32(uchar(bytes[i])) | quint32(uchar(bytes[i + 1])) << 8 |
                                      quint32(uchar(bytes[i + 2])) << 16 | quint32(uchar(bytes[i + 3])) << 24));
            break;
        }
        default:
            // QList<int> has no constant among the case labels above, so it is tested here. The
            // exact type is required; a list that could merely be converted adds nothing.
            if (arg.canConvert<QList<int>>() && arg.typeId() == qMetaTypeId<QList<int>>()) {
                for (int v : arg.value<QList<int>>())
                    palette.append(v);
            }
            break;
        }
        // The cut comes after each argument, so one long list cannot push the palette past the
        // limit.
        if (palette.size() > kMaxEntries)
            palette.resize(kMaxEntries);
    }
    const int last = int(palette.size()) - 1;
    // Untouched defaults (48 entries) or an empty custom palette end as the defaults plus the
    // corner row, 56 in all. Exactly 48 custom entries under CustomPaletteOnly are padded with
    // white below instead.
    if ((last == 47 && !customOnly) || last == -1) {
        if (last == -1)
            palette = DefaultPalette();
        palette += CornerRow();
        return palette;
    }
    // Rounds up to whole rows of 8, at least 7 rows: 50 entries grow to 56, 60 entries to 64. The
    // limit of 4000 is itself a multiple of 8, so padding cannot exceed it.
    const int end = qMax((last / 8) * 8 + 7, 55);
    while (palette.size() <= end)
        palette.append(OleColor::Rgb(255, 255, 255));
    return palette;
}

int ChooseInitialView(int preferredView, int options, qint32 defaultColor)
{
    int view = (preferredView >= 0 && preferredView <= 2) ? preferredView : 0;
    if (ViewDisabled(view, options)) {
        // Only the first alternative is checked; if it is disabled too, the remaining view must be
        // enabled.
        switch (view) {
        case 0: view = ViewDisabled(1, options) ? 2 : 1; break;
        case 1: view = ViewDisabled(0, options) ? 2 : 0; break;
        default: view = ViewDisabled(0, options) ? 1 : 0; break;
        }
    }
    // Without NoAutoView the default colour outranks the caller's preferred view: a negative value
    // opens System, a colour with a name opens Web. The preference stands if neither applies or
    // the matching view is disabled.
    if (!(options & PickerOption::NoAutoView)) {
        if (defaultColor < 0 && !ViewDisabled(2, options))
            view = 2;
        else if (!ViewDisabled(1, options) && !GetColorName(defaultColor).isEmpty())
            view = 1;
    }
    return view;
}

QRect CellRect(int cell, int inset, int x0)
{
    // Cells are 18 pixels wide at a pitch of 17, so neighbours share one pixel line. Cell 9 with
    // x0 = 15 and no inset starts at (32, 45) and ends at (49, 62).
    const int left = x0 + 17 * (cell % 8), top = 28 + 17 * (cell / 8);
    return QRect(QPoint(left + inset, top + inset), QPoint(left + 18 - inset - 1, top + 18 - inset - 1));
}

Hit HitTestCell(int x, int y, bool iconCounts, int x0)
{
    Hit h;
    // The test against x0 comes first because integer division rounds toward zero: a point 5
    // pixels left of the grid would otherwise land in column 0. The row is guarded the same way.
    h.column = x < x0 ? -1 : (x - x0) / 17;
    h.row = y < 23 ? -1 : (y - 23) / 18;
    if (h.column >= 0 && h.column <= 7 && h.row >= 0 && h.row <= 6) {
        h.hit = true;
        h.cell = h.row * 8 + h.column;
    } else if (h.column == 6 && h.row == 7) {
        h.hit = true;
        h.cell = kCurrentCell;
    } else if (h.column == 7 && h.row == 7 && iconCounts) {
        h.hit = true;
        h.cell = kIconCell;
    }
    return h;
}

int TabAt(int x, int y, int currentView)
{
    if (y < 2 || y > 22)
        return -1;
    // Indexed by current view, then tab, as the active tab is wider. The right bound is excluded
    // and gaps give -1. Where ranges overlap the lower tab wins: x = 110 in the System view is
    // Web.
    static const int ranges[3][3][2] = {
        {{2, 58}, {62, 112}, {114, 167}},
        {{2, 54}, {60, 114}, {114, 167}},
        {{2, 54}, {58, 112}, {110, 167}},
    };
    const int v = qBound(0, currentView, 2);
    for (int tab = 0; tab < 3; ++tab)
        if (x >= ranges[v][tab][0] && x < ranges[v][tab][1])
            return tab;
    return -1;
}

int FirstScrollPosition(const QList<qint32>& resolved, qint32 resolvedDefault)
{
    const int index = int(resolved.lastIndexOf(resolvedDefault));
    const int rows = int(resolved.size()) / 8;
    if (index < 0 || rows <= kVisibleRows)
        return 0;
    // With 80 entries (10 rows) and a match at index 70, row 8 less 6 gives position 2, so rows 2
    // to 8 show. The upper bound of 3 keeps the last page full.
    return qBound(0, index / 8 - 6, rows - kVisibleRows);
}

QRect PlacePicker(int x, int y, int options, const QRect& workArea, const QPoint& pointer)
{
    const int extra = (options & PickerOption::Border3D) ? kBorder3DExtra : 0;
    const int w = kWidth + extra, h = kHeight + extra;
    if (x < 0 || y < 0) {
        x = pointer.x();
        y = pointer.y();
    }
    // Centring wins when both it and an edge alignment are set for the same axis.
    if (options & PickerOption::CenterHorizontally)
        x -= w / 2;
    else if (options & PickerOption::RightAlign)
        x -= w;
    if (options & PickerOption::CenterVertically)
        y -= h / 2;
    else if (options & PickerOption::BottomAlign)
        y -= h;
    const int right = workArea.x() + workArea.width(), bottom = workArea.y() + workArea.height();
    if (x + w > right)
        x = right - w;
    // The left edge is corrected last, so it stays in view even if the work area is narrower than
    // the picker.
    x = qMax(x, workArea.x());
    y = qMax(y, workArea.y());
    if (y + h > bottom)
        y = bottom - h;
    return QRect(x, y, w, h);
}

qint32 ReturnColor(qint32 color, int options, qint32 defaultColor)
{
    if (color == -1)
        color = defaultColor;
    if (color < 0) {
        const int index = color & 0xFF;
        // A system colour is returned unresolved only with ReturnSystemColors, and an index above
        // 24 also needs ExtendedSystemColors. Otherwise the caller gets the resolved colour.
        if (!(options & PickerOption::ReturnSystemColors) ||
            (!(options & PickerOption::ExtendedSystemColors) && index > 24))
            return ResolveColor(color);
        return color;
    }
    return ResolveColor(color);
}

QPoint ZoomWindowOrigin(const QPoint& pointer, const QSize& screen)
{
    // Starts 49 pixels up and left of the pointer, then moves back from the far edges: on a screen
    // 1920 wide, a pointer at x = 1900 gives 1851, which becomes 1822.
    int left = qMax(0, pointer.x() - 49), top = qMax(0, pointer.y() - 49);
    if (top + 97 > screen.height())
        top = screen.height() - 98;
    if (left + 97 > screen.width())
        left = screen.width() - 98;
    return QPoint(left, top);
}

}  // namespace PickerModel
