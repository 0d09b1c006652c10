#pragma once
// The printed block of one product: its chosen fields as HTML table rows,
// each with its caption in the output language. FunReturnStr gives the
// two-cell rows (caption cell, value cell), SingleProductFunReturnStr the
// one-cell rows of the "Single Product" pages.
//
// The product is the current row of a recordset holding every tblPictures
// column and UnitofM. Every value and caption is written as HTML text.
#include <QString>

#include <array>

namespace zk { class Recordset; }

namespace printing {

// The sixteen field boxes of the print wizard, by box number.
using FieldChoices = std::array<bool, 16>;

QString FunReturnStr(const zk::Recordset& product, const FieldChoices& fields);
QString SingleProductFunReturnStr(const zk::Recordset& product, const FieldChoices& fields);

}  // namespace printing
