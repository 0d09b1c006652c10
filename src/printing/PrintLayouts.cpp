/*
 * Holds the fixed table of page layouts, answers lookups by list index through the bounds check in
 * LayoutAt, and works out how many pages a number of products fills.
 */
#include "printing/PrintLayouts.h"

namespace printing {

namespace {
// Position is the lookup key: kDefaultLayout relies on 6(2*3) standing at index 2. In the grid
// rows perPage equals columns times rows, and columns times columnWidth stays within 100.
constexpr PrintLayout kLayouts[kLayoutCount] = {
    {"2", PageKind::Pair, 2, 450, 0, 0, 0, 8},
    {"4(2*2)", PageKind::Grid, 4, 250, 2, 2, 50, 8},
    {"6(2*3)", PageKind::Grid, 6, 175, 2, 3, 40, 8},
    {"8(2*4)", PageKind::Grid, 8, 150, 2, 4, 40, 6},
    {"12(3*4)", PageKind::Grid, 12, 125, 3, 4, 30, 3},
    {"15(3*5)", PageKind::Grid, 15, 105, 3, 5, 30, 3},
    {"16(4*4)", PageKind::Grid, 16, 105, 4, 4, 25, 2},
    {"18(3*6)", PageKind::Grid, 18, 90, 3, 6, 30, 2},
    {"20(4*5)", PageKind::Grid, 20, 90, 4, 5, 25, 2},
    {"24(4*6)", PageKind::Grid, 24, 80, 4, 6, 25, 2},
    {"25(5*5)", PageKind::Grid, 25, 80, 5, 5, 20, 2},
    {"30(5*6)", PageKind::Grid, 30, 70, 5, 6, 20, 1},
    {"32(4*8)", PageKind::Grid, 32, 70, 4, 8, 25, 1},
    {"36(6*6)", PageKind::Grid, 36, 70, 6, 6, 15, 1},
    {"40(5*8)", PageKind::Grid, 40, 60, 5, 8, 20, 1},
    {"Office File", PageKind::Office, 6, 105, 2, 3, 0, 1},
    {"Single Product", PageKind::Single, 1, 500, 0, 0, 0, 8},
};
}  // namespace

const PrintLayout* LayoutAt(int index)
{
    return index >= 0 && index < kLayoutCount ? &kLayouts[index] : nullptr;
}

int PageCountFor(int products, int perPage)
{
    if (products <= 0 || perPage <= 0)
        return 0;
    // 13 products at 6 per page give 2 full pages plus 1 for the remainder, so 3; 12 give exactly
    // 2.
    return products / perPage + (products % perPage ? 1 : 0);
}

int MaxPrintFieldsFor(int index)
{
    const PrintLayout* layout = LayoutAt(index);
    return layout ? layout->maxPrintFields : 8;
}

}  // namespace printing
