/*
 * Answers three small questions about products and album items, with one parameterised query each
 * on the shared DbConnection. Two of them let a database failure reach the caller; the PictId
 * lookup catches it, reports it and returns an empty string, which its caller cannot tell from a
 * missing row.
 */
#include "catalogue/ProductLookups.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"

QString GetProductCode(const QString& productId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT ItemCode, ItemName FROM tblPictures WHERE IDPict = ?"), {productId});
    if (rs.eof())
        return QString();
    return rs.text(QStringLiteral("ItemCode"));
}

bool AlbumItemExists(int albumId, int itemId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT AlbumId, PictId FROM AlbumItem WHERE AlbumId = ? AND ItemId = ?"), {albumId, itemId});
    return !rs.eof();
}

QString GetAlbumItemPictId(int itemId)
{
    try {
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("SELECT PictId FROM AlbumItem WHERE ItemId = ?"), {itemId});
        if (rs.eof())
            return QString();
        return rs.text(QStringLiteral("PictId"));
    } catch (...) {
        ReportError(QString(), false);
        return QString();
    }
}
