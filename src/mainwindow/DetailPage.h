#pragma once
// The product detail page shared by every browsing window, and the fixed place
// of a product memo note.
#include <QString>

class QWidget;

// Writes the detail page of a product (table "tblPictures", "OfferItem" or
// "SupplierOfferItem": the product's own page) or of an album item (any other
// table name, by `itemId`) to the work file productdetailinfo.html; a product
// without a page leaves a single blank there. Errors reach the caller.
void WriteProductDetailPage(const QString& id, int itemId, const QString& table);

// The work file written above: WorkFolderPath/productdetailinfo.html.
QString ProductDetailPagePath();

// Gives a memo note its fixed size and place (every note the same).
void SetMemoFieldLayout(QWidget* note);
