/*
 * Reads and changes the rows of TblUnitOfMeasure through the shared DbConnection, with values from
 * callers passed as bound parameters. None of the functions traps an error or opens a transaction,
 * and none calls another: the caller checks UnitNameTaken before StoreUnit and UnitInUse before
 * RemoveUnit, because the two writers do not check for themselves.
 */
#include "catalogue/Units.h"

#include "core/DataHelpers.h"
#include "core/SharedState.h"
#include "platform/Database.h"

QList<UnitRow> AllUnits()
{
    QList<UnitRow> out;
    zk::Recordset rs = DbConnection.query(QStringLiteral("select Id, UnitofM, Desctiption from TblUnitOfMeasure"));
    for (; !rs.eof(); rs.moveNext())
        out.append({int(rs.integer(QStringLiteral("Id"))), rs.text(QStringLiteral("UnitofM")).trimmed(),
                    rs.text(QStringLiteral("Desctiption"))});
    return out;
}

bool UnitNameTaken(const QString& name, int exceptId)
{
    // The typed name is cleaned as StoreUnit cleans it, so the comparison is made with the text
    // that would be stored; with case folding "KG" matches a stored "Kg".
    const QString wanted = RemoveControlCharacters(name).toCaseFolded();
    zk::Recordset rs =
        DbConnection.query(QStringLiteral("select UnitofM from TblUnitOfMeasure where Id <> ?"), {exceptId});
    for (; !rs.eof(); rs.moveNext()) {
        if (rs.text(QStringLiteral("UnitofM")).toCaseFolded() == wanted) return true;
    }
    return false;
}

bool UnitInUse(int id)
{
    // The join means that an id without a unit row gives false, even when products still hold that
    // id.
    return !DbConnection
                .query(QStringLiteral("select u.Id from tblPictures p join TblUnitOfMeasure u on p.ItemUnit = u.Id "
                                      "where u.Id = ? limit 1"),
                       {id})
                .isEmpty();
}

int StoreUnit(int id, const QString& typedName, const QString& description)
{
    const QString name = RemoveControlCharacters(typedName);
    if (id != 0) {
        DbConnection.execute(QStringLiteral("update TblUnitOfMeasure set UnitofM = ?, Desctiption = ? where Id = ?"),
                             {name, description, id});
        return id;
    }
    DbConnection.execute(QStringLiteral("insert into TblUnitOfMeasure (UnitofM, Desctiption) values (?, ?)"),
                         {name, description});
    return int(DbConnection.lastInsertId());
}

void RemoveUnit(int id)
{
    DbConnection.execute(QStringLiteral("delete from TblUnitOfMeasure where Id = ?"), {id});
}

void EnsureDefaultUnit()
{
    if (DbConnection.query(QStringLiteral("select Id from TblUnitOfMeasure limit 1")).isEmpty())
        DbConnection.execute(QStringLiteral("insert into TblUnitOfMeasure (Id, UnitofM) values (1, 'Kg')"));
}
