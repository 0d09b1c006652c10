#pragma once
// Cls_TRUE_DB: copies the rows of a recordset into the XArray that a
// data-bound grid, list or combo shows. The caller binds the holder itself
// (hands it to the view, ReBind()).
//
// The name list holds the field names of the holder's columns 0..n-1 followed
// by one spare entry that is never read (n = names.size() - 1). Fields are
// found by name as the recordset knows them; "table.field" also finds "field".
//
// Mode 1 (editable document, price and costing grids): columns 0..n-1 by the
// cell rules below, then column n "N", column n+1 the number 1 and an empty
// column n+2 in every row.
//   - an empty name leaves its column empty;
//   - "Quantity", "Rate" and "tblPictures.PriceInd" (exact spelling): the
//     value unchanged, the text "0" when it is Null or blank;
//   - any other name: the value as trimmed text (Null stays Null).
// Mode 3 (pick lists): columns 0..n-1, each the trimmed text of its field.
//
// A field the recordset does not know (or an empty name in mode 3) ends the
// fill silently; the holder keeps the rows sized and the cells written so far.
// The recordset stands after its last row afterwards.
#include <QStringList>

namespace zk {
class Recordset;
class XArray;
}

class Cls_TRUE_DB {
public:
    void Fill_Xarray(zk::Recordset& rs, const QStringList& names, zk::XArray& holder, int mode);
};
