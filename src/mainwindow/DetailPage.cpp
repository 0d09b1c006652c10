#include "mainwindow/DetailPage.h"

#include "catalogue/ProductDetail.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "platform/Error.h"

#include <QDir>
#include <QGuiApplication>
#include <QWidget>

#include <functional>

namespace {
// A page longer than this is encoded and written off the window thread; the
// views read the file once it is written.
constexpr qsizetype kWriteAtOnceChars = 256 * 1024;
// As much of a stored page as tells a page the program built.
constexpr qsizetype kHeadBytes = 4096;

void WriteDetailBehind(const QString& path, std::function<QByteArray()> bytes)
{
    OutsidePage::WritePageFileBehind(path, std::move(bytes), [](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            ReportError(QString(), false);
        }
    });
}

// Writes `text` to the page file as WriteTextFile does (the same bytes; a
// failure is reported the same way).
void WriteDetailText(const QString& text, const QString& path)
{
    if (text.size() <= kWriteAtOnceChars && !OutsidePage::PageFileBeingWritten(path)) {
        WriteTextFile(text, path);
        return;
    }
    WriteDetailBehind(path, [text, path] { return WebFileBytes(text, path); });
}

// Writes the page a product or item holds, given as its stored bytes (UTF-8),
// as WriteDetailText writes its text; a long one is made text and encoded off
// the window thread too.
void WriteStoredDetail(const QByteArray& stored, const QString& path)
{
    if (stored.size() <= kWriteAtOnceChars && !OutsidePage::PageFileBeingWritten(path)) {
        WriteTextFile(QString::fromUtf8(stored), path);
        return;
    }
    WriteDetailBehind(path, [stored, path] { return WebFileBytes(QString::fromUtf8(stored), path); });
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
    // (a page of megabytes is read as its stored bytes, and made text off
    // the window thread)
    QByteArray stored;
    const bool product = table == QLatin1String("tblPictures") || table == QLatin1String("OfferItem") ||
                         table == QLatin1String("SupplierOfferItem");
    if (product) {
        // Offer and order items show the product's current page, not a copy.
        stored = DbConnection.valueBytes(QStringLiteral("tblPictures"), QStringLiteral("File"), QStringLiteral("IDPict"), id);
    } else {
        if (itemId == 0)
            throw zk::AppError(3704, zk::kRuntimeSource,
                               QStringLiteral("Operation is not allowed when the object is closed."));
        stored = DbConnection.valueBytes(QStringLiteral("AlbumItem"), QStringLiteral("File"), QStringLiteral("ItemId"), itemId);
    }
    if (!stored.isEmpty()) {
        // A stored detail page has the prices and measures in the number
        // form of the desktop it was saved on; it is made again now, in
        // this desktop's form (as every other window shows them). A page
        // of another origin, or one that cannot be made now, is shown as
        // stored.
        const QString page = IsBuiltDetailPage(QString::fromUtf8(stored.left(kHeadBytes)))
                                 ? BuildProductDetailHtml(true, product ? id : QString::number(itemId), !product)
                                 : QString();
        if (page.isEmpty())
            WriteStoredDetail(stored, path);
        else
            WriteDetailText(page, path);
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
