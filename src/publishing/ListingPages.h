#pragma once
// The listing pages of a published presentation: the product query by kind,
// the listing frame and its heading bar, thumbnail cells and list rows, the
// paged writers, the category, collection, group and single listings, the
// single-listing decision and the gateway (start) page.
//
// Every listing page file is named through run.state().ListingNames; every
// product's detail page through DetailPageName(). Values typed by users (names,
// codes, captions, dimensions, notes) are escaped for where they land; stored
// font formats and page parts are HTML by design and are placed as stored.
#include "publishing/ListingPageNames.h"
#include "publishing/PublishingHooks.h"

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

#include <memory>

namespace zk { class Recordset; }

namespace zk::publishing {

class PublishRun;

// One product as the listing and detail pages read it: the columns they show,
// taken from the product's row as Column() reads them (a text column that is
// Null reads as "").
struct ProductRow {
    QString IdPict, CatId, ItemCode, ItemName, Dimension, Briefnote, Buynow, fullpgpath, PictFileName, ImagefilePath,
        ImgMapFName, GeneralCap, htmlText;
    QString AddInfo[5];
    QVariant fullpglink, MainPrice, PriceInd, Discount, ShippingRate, ItemWeight, ItemUnit, Volume, CBM, CBF;
    // Lines of offers and orders only.
    QVariant ExportName, Quantity, Amount, MOQty;
    // The picture of its listing cells (by page level), made once per run
    // and tool-tip setting.
    struct PictureCell {
        bool made = false;
        QString toolTip;
        QString html, anchor;
        bool web = false;
    };
    mutable PictureCell pictureCells[2];
};
// The product of the row the recordset stands on.
ProductRow ProductRowOf(const zk::Recordset& rs);
// The products of the presentation's product query (catalogTypesql), in their
// order: read once per run (again once the run has written to the database).
std::shared_ptr<const QVector<ProductRow>> CatalogProductRows(PublishRun& run);

// ---- Small pure helpers (exposed for tests) ---------------------------------

// "#,##.00": thousands grouped, two decimals, no digit before the point below 1,
// with the marks of the user's locale (the price a visitor reads).
QString PriceText(double value);
// "##.00": two decimals, no grouping, in the point form (the cart's price).
QString CartPriceText(double value);
// Pages of a listing of `count` products at `perPage` a page (SPage -> 1).
int ListingPageCount(int count, int perPage, bool singlePage);
// File name of a product's detail page in product_page.
QString DetailPageName(const QString& idPict);
// A column of the row the recordset stands on; Null when the query has no
// such column (the offer and order lists carry no PriceInd).
QVariant Column(const zk::Recordset& rs, const char* name);
// A value counts as present when it is neither Null nor "".
bool Present(const QVariant& v);
// A design setting of the run (text, switch, whole number), as
// RunSettings reads it; kept from read to read while the settings stay.
QString SettingText(PublishRun& run, const char* column);
bool SettingFlag(PublishRun& run, const char* column);
int SettingInteger(PublishRun& run, const char* column);
// An id as the database compares it in a NOCASE column (ASCII letters folded).
QString NoCaseKey(const QString& id);

// ---- Builders ---------------------------------------------------------------

SqlText catalogTypesql(PublishRun& run);
int getDisplayInfoCount(PublishRun& run);
QString getCategoryName(PublishRun& run, const QString& Catid, int Collectiontype);
void getCatlevelstr(PublishRun& run, const QString& Catid, int Collectiontype);
QString collectionCommonstr(PublishRun& run, int noPages, int currPage, const QString& CatName, bool forRootlevel,
                            ListingKind kind = ListingKind::Category);
QString thumbviewContent(PublishRun& run, int intTRCount, const zk::Recordset& product, bool forRootlevel);
QString listviewContent(PublishRun& run, const zk::Recordset& product, bool forRootlevel);
void MakeThumbViewPages(PublishRun& run, const zk::Recordset& rows, const ListingArgs& args);
void MakeListViewPages(PublishRun& run, const zk::Recordset& rows, const ListingArgs& args);
void MakeSingleListing(PublishRun& run);
void categoryThumbView(PublishRun& run);
void categoryListView(PublishRun& run);
void DetermineSingleCat(PublishRun& run);
void SetImgHeightWidth(PublishRun& run);
// Group 1 new, 2 hot, 3 speciality, 4 special offers.
void groupCollection(PublishRun& run, int group);
void collectionView(PublishRun& run, int style);
QString Gatewaypagestyle3(PublishRun& run, int group);
void makeProductPg(PublishRun& run);

// The pages the run writes at most for each listing (0: none, as for a key
// without products), from the products of its key and the run's view and
// paging settings. A category's and a collection's key compare as their
// columns do (NOCASE); a caption as written.
class ListingPageCounts {
public:
    explicit ListingPageCounts(PublishRun& run);
    int pages(const QString& key, ListingKind kind) const;

private:
    QHash<QString, int> m_pages;   // kind digit + key -> pages
};

// Installs the listing and detail-page builders into the run's hooks.
void InstallListingAndDetailBuilders(PublishingHooks& hooks);

}  // namespace zk::publishing
