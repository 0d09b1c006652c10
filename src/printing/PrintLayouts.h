#pragma once
// The seventeen page layouts of the printed catalogue ("Catalog items per
// page"), by their index in the wizard's list.
#include <QString>

namespace printing {

enum class PageKind { Pair, Grid, Office, Single };

struct PrintLayout {
    const char* text;        // the list entry
    PageKind kind;
    int perPage;             // products on a full page
    int pictureSize;         // side of the square every picture is fitted into (px)
    int columns;             // grid and office pages
    int rows;
    int columnWidth;         // grid pages: each column's share of the page width (%)
    int maxPrintFields;      // field boxes that may be ticked
};

inline constexpr int kLayoutCount = 17;
inline constexpr int kDefaultLayout = 2;   // "6(2*3)"

// The layout of a list index; nullptr outside 0..16.
const PrintLayout* LayoutAt(int index);
// Products divided by products per page, rounded up (0 for no products).
int PageCountFor(int products, int perPage);
// The field limit of a list index (8 for an index outside the table).
int MaxPrintFieldsFor(int index);

}  // namespace printing
