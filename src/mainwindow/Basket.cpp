/*
 * Keeps the selection basket in the Enquiry table: rows are added one product at a time or through
 * a caller's select, and all are deleted together. Failures are reported here and not passed on,
 * so callers get no sign of them.
 */
#include "mainwindow/Basket.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "mainwindow/MDIFormCat.h"
#include "platform/Cursor.h"
#include "platform/Error.h"

#include <QDir>
#include <QMetaObject>
#include <QWidget>

namespace {
// The data folder followed by the separator, as a basket row's path begins.
QString DataFolderPrefix()
{
    // The slash is added before the conversion so that it becomes a native separator too.
    return QDir::toNativeSeparators(DataFolderPath + QLatin1Char('/'));
}
}  // namespace

// Contains a placeholder, to which the statement using it must bind the folder prefix.
QString BasketPicturePathExpression()
{
    return QStringLiteral("? || tblPictures.PictFileName");
}

void AddToBasket(const QString& productId)
{
    try {
        // Adding a product already in the basket changes nothing.
        const zk::Recordset there =
            DbConnection.query(QStringLiteral("SELECT Enquiry.PictId FROM Enquiry WHERE Enquiry.PictId = ?"), {productId});
        if (!there.isEmpty())
            return;
        // The prefix is bound first because its placeholder, inserted through %1, comes before the
        // one for IDPict. An inactive or unknown product adds no row.
        DbConnection.execute(
            QStringLiteral("insert into Enquiry(PictId,EnName,PathP,Content) "
                           "select IDPict, CoName, %1, Comments from tblPictures "
                           "where itemactive <> 0 and IDPict = ?")
                .arg(BasketPicturePathExpression()),
            {DataFolderPrefix(), productId});
    } catch (...) {
        ReportError(QStringLiteral("AddToBasket"), false);
    }
}

void InsertBasketRow(const QString& selectPart, const zk::Params& params)
{
    try {
        // selectPart must yield four columns in the order listed here.
        DbConnection.execute(QStringLiteral("insert into Enquiry(PictId,EnName,PathP,Content) ") + selectPart, params);
    } catch (...) {
        ReportError(QStringLiteral("InsertBasketRow"), false);
    }
}

void ClearSelectionBasket()
{
    try {
        zk::WaitCursor wait;
        DbConnection.execute(QStringLiteral("delete from Enquiry"));
        QWidget* active = ActiveChildWindow();
        // The rows are already deleted when this error is raised.
        if (active && !CallMember(active, "RefreshList"))
            throw zk::AppError(438, zk::kRuntimeSource, QStringLiteral("Object doesn't support this property or method"));
    } catch (...) {
        ReportError(QStringLiteral("ClearSelectionBasket"), false);
    }
}
