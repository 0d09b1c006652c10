#pragma once
// Product upkeep: the shared routines that keep a product's rows, files and
// copies in line. Windows of many areas call them; none of them needs a window
// except UpdateAllContents, which shows its progress window.
//
// Every value reaches SQL as a bound parameter. Routines marked "reports its
// own errors" trap every error, hand it to ReportError and return the neutral
// value; routines marked "throws" leave a zk::AppError to the caller's trap.
//
// The product lookups (GetProductCode, AlbumItemExists, GetAlbumItemPictId) and
// the detail text (BuildProductDetailHtml, DetailHtmlRow) have their own
// headers, included here so that one include serves every caller.
#include "catalogue/ProductDetail.h"
#include "catalogue/ProductLookups.h"

#include <QString>
#include <QStringList>

namespace ProductFiles {
class FileRemoval;
}

// ---------------------------------------------------------------------------
// Deletion and document purge

// Deletes one product with its files and rows, logging it in DeleteI.
// Nothing happens (false) for an empty id or in guest mode (AdminMode false).
// An id without a product writes nothing and gives true. On success the DeleteI
// row, the deleted rows and the removed files all belong together: a product
// that cannot be deleted keeps its row and every file, gets no DeleteI row, and
// the result is false (the error is reported). Reports its own errors.
bool DeleteProducts(const QString& productId);

// Deletes a product's files (picture and thumbnail only when the picture name
// is not empty; map picture; special thumbnail; close-out pictures; external
// files; multimedia copies that no row of another product names) and its rows:
// tblPictures, AlbumItem, SupplierOfferItem, and the rows that readers would
// trip over without their product (basket Enquiry, print selection SelectItem,
// presentation rows in Images, tblProjectCollection, tblProjectgatewaypgimgs).
// Writes no DeleteI row. All or nothing: when a file cannot be removed or a
// statement fails, the files are put back, the rows stay, the error is reported
// and the result is false. Callers that need no result may ignore it.
// A caller that deletes several products in one transaction passes
// `afterCommit`: the files are then moved aside into it, and the caller
// deletes them once its transaction has committed (or puts them back).
bool DeleteProductWithFiles(const QString& pictureFileName, const QString& thumbnailFileName,
                            const QString& productId, const QString& mapFileName,
                            const QString& specialThumbnailFileName,
                            ProductFiles::FileRemoval* afterCommit = nullptr);

// True when a product of the category (otherCategories false) or of any other
// category (true) has `picturePath` as its Path, compared without regard to
// case. Throws.
bool PicturePathExists(const QString& picturePath, const QString& categoryId, bool otherCategories);

// Deletes customer offers, supplier orders and albums without items, with the
// CustomCD and Project rows of the eOffer / eAlbum presentations made from
// them. One transaction. Throws.
void PurgeEmptyDocuments();

// ---------------------------------------------------------------------------
// Category numbering

// The shared list of CollectSubcategoryIds: comma-separated category ids, each
// quoted as an SQL text constant (single quotes, embedded quotes doubled). The
// caller sets the first element (the starting category) before the call.
inline QString SubCategoryIdList;

// Gives every product directly in the category, in SequenceI order, the code
// (codeMode true) or name (false) `text` followed by `counter`, counting up,
// propagates each product and stores the next free number in LastVal. One
// transaction: on a failure nothing is changed, `counter` keeps its value on
// entry and the error is reported (result false). An empty category changes
// nothing, not even LastVal. Reports its own errors.
bool RenumberCategoryProducts(const QString& text, int& counter, const QString& categoryId, bool codeMode);

// Puts LastVal back to StartVal when the category holds no product. Reports its
// own errors.
void ResetCategoryCounter(const QString& categoryId);

// Appends "," and the quoted id of every category below `parentId` to
// SubCategoryIdList, depth first (a child, then its descendants, then the next
// child). Throws.
void CollectSubcategoryIds(const QString& parentId);

// ---------------------------------------------------------------------------
// Propagation of product changes

// Brings the product's CoName and detail texts, its album items (snapshot
// columns and their own detail texts), its basket rows and the weights and
// volumes of its offer and supplier order lines into line with its row. Opens
// no transaction of its own (runs inside the caller's). Reports its own errors.
void PropagateProductChanges(const QString& productId);

// The same for many products at once, set-based (for callers that change many
// products: price update, renumbering, moves). Runs inside the caller's
// transaction; when a statement fails every product is propagated again on its
// own (each step recomputes its rows from the product, so what the set had
// already written is simply written again), so that a failing product is
// reported and the others are still refreshed. Reports its own errors.
// `idSetFilled`: the caller has just filled the connection's id set with
// exactly `productIds` (ProductUpkeepDetail::FillIdSet), and it is used as it is.
void PropagateProductChanges(const QStringList& productIds, bool idSetFilled = false);

// Sets Null album item prices to 0 and propagates every product, showing the
// progress window FrmUpdateContentProgress. One transaction: all or nothing.
// Reports its own errors; returns true when every product was refreshed.
bool UpdateAllContents();

// ---------------------------------------------------------------------------
// Dimensions and volume

// Converts one product's length, width and height (to centimetres when
// `toCentimetres`, else to inches) and stores both volumes again, computed in
// the unit DimensionUnit now holds. A missing product is skipped. Reports its
// own errors.
void ComputeItemVolume(bool toCentimetres, const QString& productId);

// ComputeItemVolume for every product: direction 1 converts to centimetres, any
// other value to inches. One transaction. Reports its own errors.
void RecomputeAllVolumes(int direction);

// ---------------------------------------------------------------------------
// Currency history

// Writes the currency history as CurrencyFile.txt in the work folder and opens
// it. An empty history writes nothing. Reports its own errors.
void ExportCurrencyLog();
