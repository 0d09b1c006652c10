#include "mainwindow/DetailPage.h"

#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

QString ProductDetailPagePath()
{
    return QDir(WorkFolderPath).filePath(QStringLiteral("productdetailinfo.html"));
}

void WriteProductDetailPage(const QString& id, int itemId, const QString& table)
{
    const QString path = ProductDetailPagePath();
    WriteTextFile(QStringLiteral(" "), path);
    zk::Recordset rs;
    if (table == QLatin1String("tblPictures") || table == QLatin1String("OfferItem") ||
        table == QLatin1String("SupplierOfferItem")) {
        // Offer and order items show the product's current page, not a copy.
        rs = DbConnection.query(QStringLiteral("select [File] from tblPictures where IDPict = ?"), {id});
    } else {
        if (itemId == 0)
            throw zk::AppError(3704, zk::kRuntimeSource,
                               QStringLiteral("Operation is not allowed when the object is closed."));
        rs = DbConnection.query(QStringLiteral("select [File] from AlbumItem where ItemId = ?"), {itemId});
    }
    if (!rs.isEmpty()) {
        const QString page = rs.text(QStringLiteral("File"));
        if (page.length() > 0)
            WriteTextFile(page, path);
    }
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void SetMemoFieldLayout(QWidget* note)
{
    try {
        if (!note)
            throw zk::AppError(91, zk::kRuntimeSource, QStringLiteral("Object variable or With block variable not set"));
        // Left 6000, top 5500, 2250 x 2250 twips: the same place and size for every note.
        note->setGeometry(6000 / 15, 5500 / 15, 2250 / 15, 2250 / 15);
    } catch (...) {
        ReportError(QStringLiteral("SetMemoFieldLayout"), false);
    }
}
