#pragma once
// The builders that the publishing run calls but that other parts of the
// publisher provide: the listing and detail pages, captions, cart, enquiry,
// offer and order pages, slide shows and the search page. Each entry is a plain
// function object; an empty entry is skipped by the run (its page is simply not
// written). An area installs its builders once, at start-up or in a test, by
// assigning the entries of Hooks().
//
// Every builder receives the run (PublishRun) and through it the run's state
// (run.state(): RunState), the database (run.db()), the settings row
// (run.state().Settings), the status grid and progress (run.setStatus(),
// run.setCount(), run.StepProgress()), yielding (run.yieldNow()) and the log.
// The page-frame helpers they need (styles, header, footer, menus, value
// helpers, picture paths) are free functions of this folder taking the run.
//
// Names: every folder and fixed file of the output is spelled as in
// PublishedNames.h (lower case, links joined with "/"). A listing writer names
// page n of a listing run.state().ListingNames.pageFile(CatName,
// ListingKindOf(Collectiontype, blnCaption), n), and every link to a listing
// (menus, bars, trails, page numbers, offer and order pages) reads the same
// table, so writers and linkers always agree. Thumbnails are linked through
// returnThumbimgpath(), reduced full-size pictures through ReducedPictureName()
// (Pictures.h). Text users typed goes through the escaping helpers of
// core/HtmlText.h; stored page headers, font formats and configured scripts are
// HTML by design and are placed as stored.
//
// Errors: a builder may throw zk::AppError; the run then ends with a status
// line naming the step (never silently).
#include "platform/Database.h"

#include <QString>

#include <functional>

namespace zk::publishing {

class PublishRun;

// SQL text with its bound values (the product query of a presentation).
struct SqlText {
    QString sql;
    zk::Params params;
};

// Which listing a listing writer writes (the arguments of the two writers).
struct ListingArgs {
    QString CatName;          // listing key, or the caption when blnCaption
    int Collectiontype = 0;   // 0 category, 1 collection
    bool blnCaption = false;  // CatName is a caption shown unchanged
    bool forRootlevel = false;// the start page in the presentation folder
};

// The views-row arguments of a detail page (all in-out, as the writer passes them).
struct ViewsRowArgs {
    QString pictureRef;
    QString enlargedFile;
    QString mapPictureFile;
    QString productKey;
    bool closeoutsOnOwnPage = false;
    QString closeoutHeading;
};

struct PublishingHooks {
    // ---- Listing and product pages ------------------------------------------
    std::function<void(PublishRun&)> SetImgHeightWidth;       // detail picture box (DetailBoxWidth/Height)
    std::function<void(PublishRun&)> DetermineSingleCat;      // SingleGroupMode/Id, CollectionMode, ListingKey
    std::function<void(PublishRun&)> MakeSingleListing;       // the one listing of the single-listing layout
    std::function<void(PublishRun&)> categoryThumbView;       // one thumbnail listing per category
    std::function<void(PublishRun&)> categoryListView;        // one list-view listing per category
    std::function<void(PublishRun&, const zk::Recordset& RsProductC, const ListingArgs&)> MakeThumbViewPages;
    std::function<void(PublishRun&, const zk::Recordset& RsProductC, const ListingArgs&)> MakeListViewPages;
    std::function<void(PublishRun&)> MakeProductPages;        // detail pages (moves the bar 66-75)
    std::function<void(PublishRun&)> makeProductPg;           // gateway (start) page, kinds 1, 4, 5, 6
    std::function<void(PublishRun&, int style)> collectionView;  // 0 thumbnail, 1 list view
    std::function<SqlText(PublishRun&)> catalogTypesql;       // product query, ends in a condition
    std::function<void(PublishRun&)> newitemCollection;
    std::function<void(PublishRun&)> hotitemCollection;
    std::function<void(PublishRun&)> specialityCollection;
    std::function<void(PublishRun&)> specialofferCollection;
    std::function<QString(PublishRun&)> AddLgViewScript;
    std::function<QString(PublishRun&, ViewsRowArgs&)> AddLg_Zm_Sv_CloutRf;
    std::function<QString(PublishRun&, int noPages, int currPage, const QString& CatName,
                          const zk::Recordset& rs1, bool forRootlevel)> collectionCommonstr;
    std::function<QString(PublishRun&, int intTRCount, const zk::Recordset& RsProductC,
                          const zk::Recordset& rs1, bool forRootlevel)> thumbviewContent;
    std::function<QString(PublishRun&, const zk::Recordset& Rs, const zk::Recordset& rs1,
                          bool forRootlevel)> listviewContent;
    std::function<int(PublishRun&)> getDisplayInfoCount;
    std::function<QString(PublishRun&, const QString& Catid, int Collectiontype)> getCategoryName;
    std::function<void(PublishRun&, const QString& Catid, int Collectiontype)> getCatlevelstr;
    std::function<void(PublishRun&)> CopyFullSizeImgs;
    std::function<QString(PublishRun&)> Additionallinkcontent;
    std::function<QString(PublishRun&, const zk::Recordset& product)> extraFieldsString;

    // ---- Captions, cart, checkout, enquiry, offer and order pages -----------
    std::function<void(PublishRun&)> setCaptionValue;         // fills the PubCaption... fields
    std::function<bool(PublishRun&)> shoppingCart;            // writes the cart; result -> CartWritten
    std::function<void(PublishRun&)> checkoutPage;
    std::function<void(PublishRun&)> responseSheet;           // enquiry page
    std::function<void(PublishRun&)> eOffer;                  // kind 2 document page
    std::function<void(PublishRun&)> eOrder;                  // kind 3 document page
    std::function<QString(PublishRun&, const QString& productId, int pageType)> styleInfo;

    // ---- Slide shows and search page -----------------------------------------
    std::function<void(PublishRun&)> Createslideshow;         // moves the bar 76-85
    std::function<void(PublishRun&, bool makeSpg)> SearchPage;
};

// The hooks in use (process-wide; tests may replace entries and restore them).
PublishingHooks& Hooks();

}  // namespace zk::publishing
