#include "mainwindow/DetailPage.h"

#include "catalogue/ProductDetail.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "imaging/OutsidePage.h"
#include "platform/Error.h"

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

namespace {
// A page longer than this is encoded and written off the window thread; the
// views read the file once it is written.
constexpr qsizetype kWriteAtOnceChars = 256 * 1024;

// Writes `text` to the page file as WriteTextFile does (the same bytes; a
// failure is reported the same way).
void WriteDetailText(const QString& text, const QString& path)
{
    if (text.size() <= kWriteAtOnceChars && !OutsidePage::PageFileBeingWritten(path)) {
        WriteTextFile(text, path);
        return;
    }
    OutsidePage::WritePageFileBehind(
        path, [text, path] { return WebFileBytes(text, path); },
        [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                ReportError(QString(), false);
            }
        });
}
}  // namespace

QString ProductDetailPagePath()
{
    return QDir(WorkFolderPath).filePath(QStringLiteral("productdetailinfo.html"));
}

void WriteProductDetailPage(const QString& id, int itemId, const QString& table)
{
    const QString path = ProductDetailPagePath();
    WriteDetailText(QStringLiteral(" "), path);
    zk::Recordset rs;
    const bool product = table == QLatin1String("tblPictures") || table == QLatin1String("OfferItem") ||
                         table == QLatin1String("SupplierOfferItem");
    if (product) {
        // Offer and order items show the product's current page, not a copy.
        rs = DbConnection.query(QStringLiteral("select [File] from tblPictures where IDPict = ?"), {id});
    } else {
        if (itemId == 0)
            throw zk::AppError(3704, zk::kRuntimeSource,
                               QStringLiteral("Operation is not allowed when the object is closed."));
        rs = DbConnection.query(QStringLiteral("select [File] from AlbumItem where ItemId = ?"), {itemId});
    }
    if (!rs.isEmpty()) {
        const QString stored = rs.text(QStringLiteral("File"));
        if (stored.length() > 0) {
            // A stored detail page has the prices and measures in the number
            // form of the desktop it was saved on; it is made again now, in
            // this desktop's form (as every other window shows them). A page
            // of another origin, or one that cannot be made now, is shown as
            // stored.
            const QString page = IsBuiltDetailPage(stored)
                                     ? BuildProductDetailHtml(true, product ? id : QString::number(itemId), !product)
                                     : QString();
            WriteDetailText(page.isEmpty() ? stored : page, path);
        }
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
