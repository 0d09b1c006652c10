#pragma once
// The product detail page shared by every browsing window, and the fixed place
// of a product memo note.
#include <QString>

class QWidget;

// Writes the detail page of a product (table "tblPictures", "OfferItem" or
// "SupplierOfferItem": the product's own page) or of an album item (any other
// table name, by `itemId`) to the work file productdetailinfo.html; a product
// without a page leaves a single blank there. A stored page that the detail
// builder made is made anew from the row (BuildProductDetailHtml), so that its
// numbers are in the form of the desktop the program runs on, whatever desktop
// stored it; any other page, or one that cannot be made now, is written as
// stored. Errors reach the caller. A long page is encoded and written off the
// window thread (OutsidePage::WritePageFileBehind): a view given the file
// reads it once written, and a failed write is reported as a short one's is.
void WriteProductDetailPage(const QString& id, int itemId, const QString& table);

// The work file written above: WorkFolderPath/productdetailinfo.html.
QString ProductDetailPagePath();

// Gives a memo note its fixed size and place (every note the same).
void SetMemoFieldLayout(QWidget* note);
