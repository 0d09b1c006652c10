#pragma once
// Units of measure (TblUnitOfMeasure) in which product weights are given.
// Rows 1 to 3 are system rows; a unit in use is never deleted; the table is
// never left empty.
#include <QList>
#include <QString>

struct UnitRow {
    int id = 0;              // Id
    QString name;            // UnitofM
    QString description;     // Desctiption
};

// Every unit, in the table's order.
QList<UnitRow> AllUnits();
// True when a unit other than `exceptId` is named `name` (letter case ignored).
bool UnitNameTaken(const QString& name, int exceptId);
// True when a product names unit `id` as its ItemUnit.
bool UnitInUse(int id);
// Inserts (id 0) or updates unit `id`; returns its id. Throws zk::AppError.
int StoreUnit(int id, const QString& name, const QString& description);
// Deletes unit `id`. Throws zk::AppError.
void RemoveUnit(int id);
// Puts (1, "Kg") back when the table is empty.
void EnsureDefaultUnit();
