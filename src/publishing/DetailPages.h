#pragma once
// The product detail pages of a published presentation: the standard styles,
// the thumbnail-strip style, close-out pages and sections, the enlarged view,
// the zoom and magnifier pages, the see-also and attachment sections and the
// fields and purchase rows of a product.
#include "publishing/ListingPages.h"
#include "publishing/PublishingHooks.h"

#include <QString>

namespace zk { class Recordset; }

namespace zk::publishing {

class PublishRun;

void MakeProductPages(PublishRun& run);
void makeFullpg(PublishRun& run);
void Stye3(PublishRun& run);
// Copies a close-out picture as a thumbnail fitted into 90 x 90 to
// product_page/closeout/<name>.jpg; false when it cannot be read or written.
bool CopyPicture(PublishRun& run, const QString& picturePath, const QString& closeoutName);
QString MakeCloseOut(PublishRun& run, const QString& productKey, const QString& heading, bool pageMode);
QString AddLgViewScript(PublishRun& run);
void CopyFullSizeImgs(PublishRun& run);
void makeZoompg(PublishRun& run, const QString& filename, const QString& pictId);
void ImgMappig(PublishRun& run, const QString& filename, bool MapFileExist, const QString& pictId);
QString seeAlsoString(PublishRun& run, const QString& pictureId);
// linkType 0 external files, 1 annexures.
QString Filelinks(PublishRun& run, const QString& pictureId, int linkType);
QString AddLg_Zm_Sv_CloutRf(PublishRun& run, ViewsRowArgs& a);
QString extraFieldsString(PublishRun& run, const zk::Recordset& product);
QString extraFieldsString(PublishRun& run, const ProductRow& product);
QString Additionallinkcontent(PublishRun& run);
// The fields block (from the translation row to the brief notes) and the
// purchase rows of a standard detail page.
QString DetailFieldsBlock(PublishRun& run, const zk::Recordset& product);
QString DetailPurchaseRows(PublishRun& run, const zk::Recordset& product);
QString DetailFieldsBlock(PublishRun& run, const ProductRow& product);
QString DetailPurchaseRows(PublishRun& run, const ProductRow& product);

// Small pure helpers (exposed for tests).
int MagnifierShrinkFactor(int width);
// Base name (text before the last ".") of a picture file, as a page name.
QString ViewPageBase(const QString& pictureFile);
// Strip groups of six: the number of groups for `count` products.
int StripGroupCount(int count);

void InstallDetailBuilders(PublishingHooks& hooks);

}  // namespace zk::publishing
