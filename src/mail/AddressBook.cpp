/*
 * Keeps the newsletter's recipients in the AddressBook table and its attachments in an in-memory
 * XArray. The address functions check an entry, write it by id and join the selected addresses
 * into one recipient text. The attachment functions share one table shape, which ClearAttachments
 * sets up; rows are appended from the basket or a chosen file, and RemoveUntickedAttachments drops
 * those whose flag was cleared.
 */
#include "mail/AddressBook.h"

#include "core/FileHelpers.h"
#include "platform/Paths.h"
#include "platform/XArray.h"

#include <QDir>
#include <QFileInfo>

namespace zk::mail {

void RebuildAddressBook(zk::Connection& db)
{
    zk::Transaction t(db);
    // A comparison with Null is not true in SQL, so rows whose fcust is 0 or Null survive;
    // AddAddress writes typed entries without an fcust and depends on that.
    db.execute(QStringLiteral("DELETE FROM AddressBook WHERE fcust <> 0"));
    db.execute(QStringLiteral("INSERT INTO AddressBook (fcust, CustId, name, address) "
                              "SELECT -1, CustomerId, CustomerName, Email FROM CustomerMast WHERE Email IS NOT NULL"));
    t.commit();
}

QString RecipientList(const QStringList& selectedAddresses, const QString& currentAddress)
{
    if (selectedAddresses.isEmpty())
        return currentAddress;
    QString list;
    for (int i = 0; i < selectedAddresses.size(); ++i) {
        const QString& address = selectedAddresses.at(i);
        if (address.isEmpty())
            continue;
        list += address;
        // The test looks at the position, not at what follows: "a", "b", "" gives "a;b;", while
        // "a", "", "b" gives "a;b".
        if (i != selectedAddresses.size() - 1)
            list += QLatin1Char(';');
    }
    return list;
}

QString AddressEntryProblem(const QString& name, const QString& address, int* box)
{
    auto fault = [box](int which, const char* text) {
        if (box)
            *box = which;
        return QString::fromLatin1(text);
    };
    if (name.trimmed().isEmpty())
        return fault(0, "Fill the Name");
    if (address.trimmed().isEmpty())
        return fault(1, "Fill the address");
    if (!IsValidEmail(address))
        return fault(1, "Fill valid email address");
    return QString();
}

void AddAddress(zk::Connection& db, const QString& name, const QString& address)
{
    db.execute(QStringLiteral("INSERT INTO AddressBook (name, address) VALUES (?, ?)"), {name, address});
}

bool UpdateAddress(zk::Connection& db, qint64 id, const QString& name, const QString& address)
{
    return db.execute(QStringLiteral("UPDATE AddressBook SET name = ?, address = ? WHERE id = ?"), {name, address, id}) > 0;
}

void DeleteAddress(zk::Connection& db, qint64 id)
{
    db.execute(QStringLiteral("DELETE FROM AddressBook WHERE id = ?"), {id});
}

void ClearAttachments(zk::XArray& table)
{
    table.Clear();
    // An upper row bound of 0 below the lower bound of 1 means no rows.
    table.ReDim(1, 0, 0, 2);
}

void LoadBasketAttachments(zk::XArray& table, zk::Connection& db, const QString& dataFolder)
{
    ClearAttachments(table);
    const zk::Recordset rs = db.query(QStringLiteral(
        "SELECT tblPictures.PictFileName, tblPictures.ItemCode FROM tblPictures INNER JOIN Enquiry "
        "ON tblPictures.IDPict = Enquiry.PictId WHERE tblPictures.Flag = 0 ORDER BY tblPictures.SequenceI"));
    for (const QVariantList& row : rs.rows()) {
        const QString fileName = row.value(0).toString().trimmed();
        if (fileName.isEmpty() || !zk::IsSafeFileName(fileName))
            continue;
        const QString path = zk::FindCaseInsensitive(QDir(dataFolder).filePath(fileName));
        if (!QFileInfo(path).isFile())
            continue;
        table.AppendRow({-1, row.value(1).toString().trimmed(), path});
    }
}

bool AddAttachmentFile(zk::XArray& table, const QString& path)
{
    const QString chosen = path.trimmed();
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return false;
    // A table that was not sized yet has no columns, and the new row needs three.
    if (table.Count(2) == 0)
        ClearAttachments(table);
    table.AppendRow({-1, QStringLiteral("N - ") + QFileInfo(chosen).fileName(), chosen});
    return true;
}

void RemoveUntickedAttachments(zk::XArray& table)
{
    // The index moves on only past a kept row: after DeleteRows the next row sits at the same
    // index, and the upper bound is read again for each pass.
    int row = table.LowerBound(1);
    while (row <= table.UpperBound(1)) {
        if (table.Value(row, 0).toString().trimmed() != QLatin1String("-1"))
            table.DeleteRows(row);
        else
            ++row;
    }
}

void CopyAttachments(const zk::XArray& from, zk::XArray& to)
{
    // The target is emptied before the source is read, so the two must be different tables.
    to.Clear();
    to.ReDim(from.LowerBound(1), from.UpperBound(1), from.LowerBound(2), from.UpperBound(2));
    for (int r = from.LowerBound(1); r <= from.UpperBound(1); ++r)
        for (int c = from.LowerBound(2); c <= from.UpperBound(2); ++c)
            to.SetValue(r, c, from.Value(r, c));
}

}  // namespace zk::mail
