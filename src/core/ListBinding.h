#pragma once
// Filling data-bound lists, combos and grids from the database.
//
// The caller keeps the table (a zk::XArray, usually a member of its window)
// and reads the chosen row back from it.
#include "platform/Database.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QObject;
namespace zk { class XArray; }

// Runs sql (its values bound from params) and copies the fields named by
// columns of every row into the table: rows from 1, column i from columns[i].
// Texts are trimmed (Null stays Null), numbers stay numbers (Null gives 0),
// dates (columns named ...Date...) show as ShortDateText.
// Binds the table to control (a list, combo or grid; may be null). Reports its
// errors: the rows copied so far stay, the control is not re-bound.
void FillListFromSql(QObject* control, zk::XArray& table, const QString& sql, const QStringList& columns,
                     const zk::Params& params = {});
// A stored date (ISO text, QDate or QDateTime) as the desktop shows it: its
// short date, followed by the time when that is not midnight. "" when the
// value is no date.
QString ShortDateText(const QVariant& value);
// Copies two fields of a whole table into a two-column table (rows from 0) and
// binds it to the combo. An empty table empties the table and leaves the combo
// as it was. Errors reach the caller.
void FillComboFromTable(QComboBox* combo, const QString& tableName, const QString& firstField,
                        const QString& secondField, zk::XArray& table);
