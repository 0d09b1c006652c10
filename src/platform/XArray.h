#pragma once
// XArray: the in-memory two-dimensional table of values that data-bound lists,
// combos and grids display. Rows and columns have explicit lower and upper
// bounds (rows usually from 0 or 1, columns from 0). The window owns the table,
// fills it (see the core's list binding) and reads the chosen row back.
//
// It is also a QAbstractTableModel: view row 0 is the table's lower row bound,
// view column 0 its lower column bound. Give a QTableView / QListView /
// QComboBox the table as its model; ReBind() after filling tells the views.
// Column captions are the header texts; a hidden column is one the view hides
// (see XArrayView helpers in FormBuilder.h).
#include <QAbstractTableModel>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace zk {

class XArray : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit XArray(QObject* parent = nullptr);

    // Empties the table: no rows, no columns (bounds 0..-1 on both).
    void Clear();
    // Sizes the table to rows rowLower..rowUpper and columns colLower..colUpper.
    // Existing values inside the new bounds are kept (same index), others dropped.
    void ReDim(int rowLower, int rowUpper, int colLower, int colUpper);

    // dimension 1 = rows, 2 = columns.
    int LowerBound(int dimension) const;
    int UpperBound(int dimension) const;
    int Count(int dimension) const;
    int rowCountTotal() const { return Count(1); }
    int columnCountTotal() const { return Count(2); }

    // Value at (row, column) in the table's own numbering. Out of bounds throws
    // zk::AppError 9 (subscript out of range).
    QVariant Value(int row, int column) const;
    void SetValue(int row, int column, const QVariant& value);
    QVariant operator()(int row, int column) const { return Value(row, column); }

    // Inserts `count` empty rows before row `row` (row == UpperBound(1)+1 appends).
    void InsertRows(int row, int count = 1);
    // Appends one row at the end; returns its index.
    int AppendRow(const QVariantList& values = {});
    // Deletes `count` rows starting at `row`.
    void DeleteRows(int row, int count = 1);

    // Column captions shown by the views' headers (index in the table's numbering).
    void SetCaption(int column, const QString& caption);
    QString Caption(int column) const;
    void SetCaptions(const QStringList& captions);   // from the lower column bound on

    // Table row of a view row and back (-1 when none).
    int TableRow(int viewRow) const;
    int ViewRow(int tableRow) const;
    int TableColumn(int viewColumn) const { return viewColumn + m_colLower; }

    // Let the views edit cells (grids); read-only by default.
    void SetEditable(bool editable) { m_editable = editable; }
    bool Editable() const { return m_editable; }

    // Re-announces the whole table to the views (after filling it).
    void ReBind();

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    void checkCell(int row, int column) const;

    int m_rowLower = 0;
    int m_colLower = 0;
    int m_cols = 0;
    QVector<QVariantList> m_rows;
    QStringList m_captions;   // view-column indexed
    bool m_editable = false;
};

}  // namespace zk
