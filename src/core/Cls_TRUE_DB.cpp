/*
 * Copies a recordset row by row into an XArray sized beforehand, with the cell treatment chosen by
 * mode and field name. The recordset's cursor and the holder's row index advance together, and in
 * mode 1 the extra columns are filled after the last data row.
 */
#include "core/Cls_TRUE_DB.h"

#include "core/DataHelpers.h"
#include "platform/Database.h"
#include "platform/XArray.h"

namespace {

// The recordset's column of a field name; -1 when it has none.
int FieldOf(const zk::Recordset& rs, const QString& name)
{
    if (name.isEmpty())
        return -1;
    int i = rs.fieldIndex(name);
    if (i < 0) {
        // The qualified name is tried whole first; after that "tblPictures.PriceInd" is looked up
        // as "PriceInd".
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0)
            i = rs.fieldIndex(name.mid(dot + 1));
    }
    return i;
}

QVariant TrimmedText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return QVariant();
    return v.toString().trimmed();
}

}  // namespace

void Cls_TRUE_DB::Fill_Xarray(zk::Recordset& rs, const QStringList& names, zk::XArray& holder, int mode)
{
    const int rows = rs.recordCount();
    const int n = int(names.size()) - 1;
    if (n < 0) {
        holder.Clear();
        return;
    }
    // Four names in mode 1 give n = 3 and 6 columns: 0 to 2 for data, 3 for "N", 4 for the number
    // 1, 5 left unset.
    const int columns = mode == 1 ? n + 3 : n;
    holder.Clear();
    if (rows > 0 && columns > 0)
        holder.ReDim(0, rows - 1, 0, columns - 1);
    if (rows <= 0)
        return;
    rs.moveFirst();
    for (int i = 0; i < rows; ++i, rs.moveNext()) {
        for (int j = 0; j < n; ++j) {
            const QString& name = names[j];
            if (mode == 1 && name.isEmpty())
                continue;
            const int field = FieldOf(rs, name);
            // The names are the same for every row, so a missing field stops the fill in row 0,
            // before the mode 1 columns are written.
            if (field < 0) {
                while (!rs.eof())
                    rs.moveNext();
                return;   // silently: the holder keeps what was written
            }
            const QVariant v = rs.value(field);
            if (mode == 1 && (name == QLatin1String("Quantity") || name == QLatin1String("Rate")
                              || name == QLatin1String("tblPictures.PriceInd")))
                holder.SetValue(i, j, NullToDefault(v, QStringLiteral("0")));
            else
                holder.SetValue(i, j, TrimmedText(v));
        }
    }
    if (mode == 1) {
        for (int i = 0; i < rows; ++i)
            holder.SetValue(i, n, QStringLiteral("N"));
        for (int i = 0; i < rows; ++i)
            holder.SetValue(i, n + 1, 1);
    }
}
