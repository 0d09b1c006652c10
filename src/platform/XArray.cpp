/*
 * Holds a two-dimensional array of variants whose row and column bounds can start at any number,
 * and serves it to Qt views as a table model. Callers address cells by table numbers, while
 * storage and the Qt side count from 0, so each access shifts by the lower bounds. Every stored
 * row has as many entries as the column count, which lets the model read a cell after comparing
 * its index with the two sizes. Changes to the shape are bracketed by the model's begin and end
 * calls so that attached views stay in step.
 */
#include "platform/XArray.h"

#include "platform/Error.h"

namespace zk {

XArray::XArray(QObject* parent) : QAbstractTableModel(parent) {}

// Guards Value and SetValue. With a lower row bound of 1 and three rows, rows 1 to 3 pass, while 0
// and 4 throw.
void XArray::checkCell(int row, int column) const
{
    if (row < m_rowLower || row >= m_rowLower + m_rows.size() || column < m_colLower || column >= m_colLower + m_cols)
        throw AppError(RuntimeError::SubscriptOutOfRange, kRuntimeSource,
                       QStringLiteral("Subscript out of range (%1, %2)").arg(row).arg(column));
}

void XArray::Clear()
{
    beginResetModel();
    m_rows.clear();
    m_rowLower = 0;
    m_colLower = 0;
    m_cols = 0;
    endResetModel();
}

// Cells keep their table numbers, not their positions. Going from rows 1..3 to 2..5, new position
// 0 maps to old position 2 + 0 - 1 = 1, so row 2 survives; row 1 is dropped, and rows 4 and 5
// start empty. An upper bound below the lower one gives zero rows or columns.
void XArray::ReDim(int rowLower, int rowUpper, int colLower, int colUpper)
{
    const int rows = qMax(0, rowUpper - rowLower + 1);
    const int cols = qMax(0, colUpper - colLower + 1);
    beginResetModel();
    QVector<QVariantList> fresh(rows, QVariantList(cols));
    for (int r = 0; r < rows; ++r) {
        const int oldR = rowLower + r - m_rowLower;
        if (oldR < 0 || oldR >= m_rows.size())
            continue;
        for (int c = 0; c < cols; ++c) {
            const int oldC = colLower + c - m_colLower;
            if (oldC >= 0 && oldC < m_cols)
                fresh[r][c] = m_rows[oldR][oldC];
        }
    }
    // Captions follow their table column.
    QStringList captions;
    // Tested against the caption list's own length, not the old column count, so a caption set
    // ahead for a column that did not exist yet is kept.
    for (int c = 0; c < cols; ++c) {
        const int oldC = colLower + c - m_colLower;
        captions << ((oldC >= 0 && oldC < m_captions.size()) ? m_captions[oldC] : QString());
    }
    m_rows = std::move(fresh);
    m_captions = captions;
    m_rowLower = rowLower;
    m_colLower = colLower;
    m_cols = cols;
    endResetModel();
}

int XArray::LowerBound(int dimension) const
{
    return dimension == 2 ? m_colLower : m_rowLower;
}

// With no rows or columns this is the lower bound minus 1, so a loop from lower to upper bound
// runs zero times.
int XArray::UpperBound(int dimension) const
{
    return dimension == 2 ? m_colLower + m_cols - 1 : m_rowLower + int(m_rows.size()) - 1;
}

int XArray::Count(int dimension) const
{
    return dimension == 2 ? m_cols : int(m_rows.size());
}

QVariant XArray::Value(int row, int column) const
{
    checkCell(row, column);
    return m_rows[row - m_rowLower][column - m_colLower];
}

// Writes whether or not the model is editable; that switch only governs edits coming through
// setData.
void XArray::SetValue(int row, int column, const QVariant& value)
{
    checkCell(row, column);
    m_rows[row - m_rowLower][column - m_colLower] = value;
    const QModelIndex i = index(row - m_rowLower, column - m_colLower);
    emit dataChanged(i, i);
}

void XArray::InsertRows(int row, int count)
{
    if (count <= 0)
        return;
    const int at = row - m_rowLower;
    // One past the last row is accepted and appends. The check comes before beginInsertRows, so a
    // throw cannot leave an insertion half announced.
    if (at < 0 || at > m_rows.size())
        throw AppError(RuntimeError::SubscriptOutOfRange, kRuntimeSource, QStringLiteral("Subscript out of range (row %1)").arg(row));
    beginInsertRows(QModelIndex(), at, at + count - 1);
    for (int i = 0; i < count; ++i)
        m_rows.insert(at, QVariantList(m_cols));
    endInsertRows();
}

// Extra values are ignored and missing ones stay empty, keeping the row at the column count.
// Returns the new row's table number.
int XArray::AppendRow(const QVariantList& values)
{
    const int at = int(m_rows.size());
    beginInsertRows(QModelIndex(), at, at);
    QVariantList row(m_cols);
    for (int c = 0; c < m_cols && c < values.size(); ++c)
        row[c] = values[c];
    m_rows.append(row);
    endInsertRows();
    return m_rowLower + at;
}

void XArray::DeleteRows(int row, int count)
{
    if (count <= 0)
        return;
    const int at = row - m_rowLower;
    // The whole block must exist; a count reaching past the last row throws and removes nothing.
    if (at < 0 || at + count > m_rows.size())
        throw AppError(RuntimeError::SubscriptOutOfRange, kRuntimeSource, QStringLiteral("Subscript out of range (row %1)").arg(row));
    beginRemoveRows(QModelIndex(), at, at + count - 1);
    m_rows.remove(at, count);
    endRemoveRows();
}

void XArray::SetCaption(int column, const QString& caption)
{
    const int c = column - m_colLower;
    if (c < 0)
        return;
    // Pads with empty captions so that the list can be indexed at c.
    while (m_captions.size() <= c)
        m_captions << QString();
    m_captions[c] = caption;
    emit headerDataChanged(Qt::Horizontal, c, c);
}

QString XArray::Caption(int column) const
{
    return m_captions.value(column - m_colLower);
}

void XArray::SetCaptions(const QStringList& captions)
{
    m_captions = captions;
    if (m_cols > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_cols - 1);
}

int XArray::TableRow(int viewRow) const
{
    return viewRow >= 0 && viewRow < m_rows.size() ? viewRow + m_rowLower : -1;
}

int XArray::ViewRow(int tableRow) const
{
    const int r = tableRow - m_rowLower;
    return r >= 0 && r < m_rows.size() ? r : -1;
}

// The empty reset makes attached views read everything again; the data stays as it is, but model
// indexes held from before become invalid.
void XArray::ReBind()
{
    beginResetModel();
    endResetModel();
}

// A valid parent is a cell, and cells have no children in a table model.
int XArray::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int XArray::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_cols;
}

QVariant XArray::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= m_cols)
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows[index.row()][index.column()];
    return QVariant();
}

bool XArray::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_editable || role != Qt::EditRole || !index.isValid() || index.row() >= m_rows.size() || index.column() >= m_cols)
        return false;
    m_rows[index.row()][index.column()] = value;
    emit dataChanged(index, index);
    return true;
}

QVariant XArray::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return m_captions.value(section);
    // Row headers show table numbers, so the first row reads 1 when the lower bound is 1.
    return section + m_rowLower;
}

Qt::ItemFlags XArray::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable)
        f |= Qt::ItemIsEditable;
    return f;
}

}  // namespace zk
