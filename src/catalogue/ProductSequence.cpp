/*
 * Numbers the whole catalogue in display order. Each code or name is split into a text part and a
 * trailing number, both go into the scratch table tbltemp, the database sorts them there, and the
 * resulting positions are copied back to the products. Everything runs in one transaction, so the
 * scratch rows and the new positions appear together or not at all.
 */
#include "catalogue/ProductSequence.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "core/ProjectHelpers.h"

void SplitSortText(const QString& text, QString* prefix, qint64* number)
{
    // The text part is what stands in front of the trailing run of digits (the
    // whole text when there is none); the number is the run's value, 0 when
    // there is no run.
    if (prefix) *prefix = SplitTrailingDigits(text, 1);
    if (!number) return;
    const QString run = SplitTrailingDigits(text, 0);
    if (run.isEmpty()) {
        *number = 0;
        return;
    }
    // Leading zeros carry no weight; a run too long for a number keeps its
    // last 18 digits' value order well enough for sorting.
    bool ok = false;
    qint64 value = run.toLongLong(&ok);
    // Eighteen digits always fit a qint64, so this second conversion cannot overflow: the 20
    // digits 12345678901234567890 fail above and are sorted as 345678901234567890.
    if (!ok) value = run.right(18).toLongLong();
    *number = value;
}

bool ApplyDisplaySequence(int Criterion, const QString& SortOrder)
{
    try {
        const QString sortColumn = Criterion == 2 ? QStringLiteral("ItemName") : QStringLiteral("ItemCode");
        const QString direction =
            SortOrder.trimmed().compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0 ? QStringLiteral("desc")
                                                                                        : QStringLiteral("asc");
        QString ordering;
        switch (Criterion) {
        case 0: ordering = QStringLiteral("CatId COLLATE NOCASE, Parse1 COLLATE LOCALIZED, "); break;
        case 3: ordering = QStringLiteral("DtInsertDate, Parse1 COLLATE LOCALIZED, "); break;
        default: ordering = QStringLiteral("Parse1 COLLATE LOCALIZED, "); break;
        }
        // The direction belongs to the number alone. With "desc", the codes A1, A2, A10 and B1
        // come out as A10, A2, A1, B1: the text parts still ascend. The cast makes 10 sort after
        // 2, which a text comparison would not.
        ordering += QStringLiteral("cast(Parse2 as integer) ") + direction;

        zk::Transaction tx(DbConnection);
        // Rows left in the scratch table would be sorted and numbered along with the products.
        DbConnection.execute(QStringLiteral("delete from tbltemp"));
        zk::Recordset products = DbConnection.query(
            QStringLiteral("select IDPict, %1 as SortText, CatId, DateInDB from tblPictures").arg(sortColumn));
        for (; !products.eof(); products.moveNext()) {
            QString prefix;
            qint64 number = 0;
            SplitSortText(products.text(QStringLiteral("SortText")), &prefix, &number);
            DbConnection.execute(QStringLiteral("insert into tbltemp (PictId, CatId, Parse1, Parse2, DtInsertDate) "
                                                "values (?, ?, ?, ?, ?)"),
                                 {products.value(QStringLiteral("IDPict")), products.value(QStringLiteral("CatId")),
                                  prefix, number, products.value(QStringLiteral("DateInDB"))});
        }
        // Rows equal in every sort term fall back to rowid, the order of insertion, so each gets a
        // definite place.
        zk::Recordset ordered = DbConnection.query(
            QStringLiteral("select rowid as RowNo, PictId from tbltemp order by %1, rowid").arg(ordering));
        qint64 position = 0;
        for (; !ordered.eof(); ordered.moveNext()) {
            DbConnection.execute(QStringLiteral("update tbltemp set NIndexno = ? where rowid = ?"),
                                 {++position, ordered.value(QStringLiteral("RowNo"))});
        }
        DbConnection.execute(QStringLiteral(
            "update tblPictures set SequenceI = t.NIndexno from tbltemp t where t.PictId = tblPictures.IDPict"));
        DbConnection.execute(QStringLiteral("delete from tbltemp"));
        tx.commit();
        return true;
    } catch (...) {
        ReportError(QStringLiteral("FrmSecquence"), false);
        return false;
    }
}
