#pragma once
// The state of one publishing run: every value the run driver, the page-frame
// builders and the listing, detail, caption, cart and slide-show builders share.
//
// One RunState lives for one showing of the publishing window (FrmProgress);
// every field starts empty (text), false (flag) or zero (number) and is set only
// by the step named beside it. Builders of every area read and write these
// fields by these names; nothing of a run is kept in globals.
#include "publishing/ListingPageNames.h"
#include "publishing/PageCaptions.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace zk::publishing {

struct ProductTable;
struct ListingCellLook;

// The presentation's settings row (CustomCD), read once at the start of the run
// and kept for the whole run. Columns are found case-insensitively; a Null or
// missing column reads as "" / 0 / false. The run's own switch-offs (support
// files, the slide-show question) update this copy together with the database,
// so a feature switched off during the run counts as off for the rest of it.
class RunSettings {
public:
    RunSettings() = default;

    bool isLoaded() const { return m_loaded; }
    void clear() { m_values.clear(); m_loaded = false; touch(); }
    // Replaces the whole row (column name -> value).
    void load(const QStringList& names, const QVariantList& values);

    bool has(const QString& column) const { return m_values.contains(column.toLower()); }
    QVariant value(const QString& column) const { return m_values.value(column.toLower()); }
    // Text of the column; Null reads as "". Numbers are written with "." as
    // decimal separator and no grouping.
    QString text(const QString& column) const;
    double number(const QString& column) const;
    int integer(const QString& column) const { return int(number(column)); }
    // Non-zero (or the text "true") is on.
    bool flag(const QString& column) const;
    void set(const QString& column, const QVariant& v) { m_values.insert(column.toLower(), v); touch(); }
    // Changes with every change of the values (a number no other state of
    // any settings had): readers may keep what they read while it stays.
    quint64 revision() const { return m_revision; }
    // The column names held (lower case).
    QStringList columns() const { return m_values.keys(); }

private:
    void touch();
    QHash<QString, QVariant> m_values;
    bool m_loaded = false;
    quint64 m_revision = 0;
};

struct RunState {
    // ---- Identity and output -------------------------------------------------
    QString RunProjectId;           // IdProject of the project being published (from CurrentProjectId)
    bool RunStarted = false;        // the run was started once; never started again by this window
    bool StopRequested = false;     // Stop or Esc pressed; tested by the driver at its Stop tests
    QString OutputFolder;           // the folder handed to the run (from PublishOutputFolder), as its caller wrote it
    QString OutputPath;             // the presentation folder (OutputFolder, cleaned); every page and folder lies below it
    QString LogText;                // problem lines, each preceded by CR LF
    QString StartPageName = QStringLiteral("Products");  // start page base name by kind
    int Kind = 0;                   // CustomCD.Catalogtype of the run (1..6 published here)
    bool RootLevel = false;         // kinds 1, 4, 5, 6: start page, gateway and menus also at the root
    bool CdBuild = false;           // a build for a CD (copy of CdBuildMode at the start)
    QString ThemeName;              // CustomCD.Template (a plain folder name, else ignored)
    QString DocTypeLine;            // the line opening every page (see DocTypeLineText)
    QString CompanyName;            // Person.compname
    bool FitToScreen = false;       // CustomCD.Fittoscreen
    RunSettings Settings;           // the settings row of the run (see RunSettings)
    bool CreatedOutputFolder = false;  // this run created OutputPath (only then may it delete it)

    // ---- Page parts built once per run --------------------------------------
    QString LanguageTranslationScript;  // languageTranslation()
    QString NoRightClickScript;         // RightClickScript() when CustomCD.RightClick is on
    QString BodyTag;                    // body tag of detail, close-out and slide-show pages
    QString SubNavigationBlockCss;      // fullpgContentCSS(5), the sub-navigation block style
    bool CartWritten = false;           // shoppingCart() wrote the cart files
    QString NavigationMenu;             // navigation menu of pages in product_page
    QString NavigationMenuRoot;         // the same for root-level pages (kinds 1, 4, 5, 6)
    QString ExtraLinksBar;              // additionalTreelinks() for pages in product_page
    QString ExtraLinksBarRoot;          // ... for root-level pages
    QString SubNavigationBar;           // collectionsubnavigation() for pages in product_page
    QString SubNavigationBarRoot;       // ... for root-level pages
    int CheckoutMode = 0;               // 0 mail, 1 script at CheckoutScriptUrl, 2 payment processor
    QString CheckoutScriptUrl;          // [Default].SecureurlPath for mode 1
    bool SingleGroupMode = false;       // only one category, collection or group is published
    QString SingleGroupId;              // ... and which
    QString ListingKey;                 // key of the first or only listing
    ListingKind ListingKeyKind = ListingKind::Category;  // ... and what it names
    QString PageCurrency;               // currency text beside prices (currencysymbol)
    QString FullPageHeader;             // header of detail pages (makeHeaderPage)
    QString CatalogPageHeader;          // header of listing pages (makeHeaderPage)
    QString BodyAlignAttr;              // body_width_alignment: " align=..." or ""
    QString BodyWidthAttr;              // " width=..." of the page body table
    QString BodyHeightAttr;             // " height=800" or ""
    int DetailBoxWidth = 0;             // detail picture box (SetImgHeightWidth)
    int DetailBoxHeight = 0;
    QString EnlargeViewScript;          // enlarged-view pop-up script (AddLgViewScript)

    // Font markup of captions and values (AssignFFormatVal).
    QString ListCaptionFontOpen, ListCaptionFontClose;
    QString ListValueFontOpen, ListValueFontClose;
    QString DetailCaptionFontOpen, DetailCaptionFontClose;
    QString DetailValueFontOpen, DetailValueFontClose;
    QString CategoryBarColor;

    // ---- Published captions (setCaptionValue) -------------------------------
    QString PubCaptionNewItems;            // ni
    QString PubCaptionHotItems;            // hi
    QString PubCaptionSpecialOffers;       // so
    QString PubCaptionSpeciality;          // sp
    QString PubCaptionCategory;            // coll
    QString PubCaptionSpecialCollection;   // spcoll
    QString PubCaptionBriefNotes;          // bnts
    QString PubCaptionEntireCatalog;       // ecoll
    QString PubCaptionEnquiryForm;         // enqs
    QString PubCaptionICatalog;            // icat
    QString PubCaptionCompanyFaq;          // cfaq
    QString PubCaptionTermsAndConditions;  // ctac
    QString PubCaptionAlbum;               // album
    QString PubCaptionDiscountStore;       // ds
    QString PubCaptionOfferOrder;          // offr (kind 2) / odr (kind 3)
    QString PubCaptionCloseouts;           // addimg
    QString strAllimagescaption;           // allimgs
    QString strSlideshowcaption;           // sldshow
    QString strSearchcaption;              // srch
    QString strReviewcartcaption;          // revcrt
    QString strCheckoutcaption;            // chkout
    QString strMaterial;                   // mt
    QString StrPacking;                    // pk
    QString CartLanguageCode;              // CustomCD.Shopcartlanguagecode

    // Every caption of the pages and the cart, by its own name (setCaptionValue).
    PageCaptions Captions;
    // Checkout of the cart (LoadPaymentProcessor).
    PaymentSettings Payment;

    // ---- Detail pages --------------------------------------------------------
    QString strCloseout;                // close-out section of the product in hand
    // Sections of the product in hand and their headings (AddLg_Zm_Sv_CloutRf).
    QString strSeealso, strExternalfiles, strAnnexures;
    QString strSeealsohead, strExternalfileshead, strAnnexureshead;
    int lngPicwidth = 0, lngPicheight = 0;  // last larger-view picture measured
    QString DetailCaptionCss, DetailValueCss, DetailHeaderCss, DetailNavigationCss;

    // ---- Product and picture rules ------------------------------------------
    bool MissingAddressQuestionAsked = false;  // the missing-web-address question was asked
    bool MissingAddressAnswer = false;         // its answer (Yes = true), reused for the run
    bool ThumbnailStepDone = false;            // CreateThumbnails ran once this run
    int ThumbFromWebAddress = 0;               // 1 when listing thumbnails come from web addresses

    // ---- Page styles, footers and navigation --------------------------------
    QString CollectionBorderStyle;      // makeCSS(): the .collectionBorder style block
    QString FooterTable;                // page footer for pages in product_page
    QString FooterTableRoot;            // ... for root-level pages
    QString FooterStyleBlock;           // style of the footer block
    bool VolumeInCbm = false;           // volumes in CBM (true) or CBF (false); currencysymbol()
    QString NavNewItemsLink, NavHotItemsLink, NavSpecialityLink, NavSpecialOffersLink;
    QString NavHeaderStyleBlock;        // style of the navigation header block
    QString NavContentStyleBlock;       // style of the navigation content block
    QStringList ProjectCollectionIds;   // collections of the presentation (tblProjectCollection)

    // ---- Listings ------------------------------------------------------------
    QString ListingHeadingBar;          // heading bar of the listing page in hand
    QString ListingHeading;             // trail of the listing in hand
    QString ListingTitle;               // title of the listing in hand
    bool CollectionMode = false;        // the single listing is a collection
    QString CatLevelPath;               // category trail of the product in hand (getCatlevelstr)
    ListingKind CurrentListingKind = ListingKind::Category;  // kind of the listing being written

    // Per-run lookups of the listing and detail builders (filled on first use).
    struct Lookups {
        QHash<QString, QString> altText;          // tool-tip setting + id -> text
        QHash<QString, QString> thumbPath;        // id + level -> thumbnail reference
        QSet<QString> webThumb;                   // the same keys, for web thumbnails
        // Each product's thumbnail columns (ThumbPath, AdditionalThumbPath) by
        // its id as stored, read with one query on first use.
        bool thumbColumnsLoaded = false;
        QHash<QString, std::pair<QString, QString>> thumbColumns;
        QHash<int, QString> weightSymbol;         // unit id -> symbol
        QHash<QString, QString> categoryName;     // kind + id -> category or collection name
        // The category and the collection tree (by kind), read whole once
        // per run: NOCASE id -> id as stored, name, parent id (Null when none).
        struct TreeNode {
            QString id, name;
            QVariant parent;
        };
        bool treeLoaded[2] = {false, false};
        QHash<QString, TreeNode> tree[2];
        QHash<QString, bool> holdsProducts;       // kind + id -> the run lists a product of it
        QHash<QString, QString> styleChoices;     // id + page kind -> style selects
        QSet<QString> copiedBackgrounds;          // cell/page backgrounds copied to t_files
        int displayInfoCount = -1;                // getDisplayInfoCount of the run
        bool zoomFolderCopied = false;            // product_page/zoom prepared
        bool mapFolderPrepared = false;           // product_page/mappig prepared
        QSet<QString> replacedSettings;           // design columns logged as replaced
        // The page links of the listing in hand, built once per listing: the
        // link of each page as it shows on the other pages and on its own.
        QString pageBarKey;
        QVector<QString> pageBarLinks, pageBarOwnLinks;
        QString logoBlock;                        // putLogoImg of the run
        bool logoBlockRead = false;
        // See-also pairs (NOCASE ids, both ways) and the products that may be
        // shown as partners (NOCASE id -> place in the product index, name, id).
        struct SeeAlsoProduct {
            int order = 0;
            QString name, id;
        };
        bool seeAlsoLoaded = false;
        QHash<QString, QVector<QString>> seeAlsoPartners;
        QHash<QString, SeeAlsoProduct> seeAlsoShown;
        // Attachment rows (external files, annexures) and close-outs by NOCASE
        // product id, in their table's order.
        bool fileLinksLoaded[2] = {false, false};
        QHash<QString, QVector<QVariantList>> fileLinks[2];
        // Their files in the data folder by stored name, looked up once with
        // the rows (path and size; no path when there is no such file), and
        // whether the output folder of their copies was made.
        QHash<QString, std::pair<QString, qint64>> fileLinkSources[2];
        bool fileLinkFolderMade[2] = {false, false};
        bool closeoutsLoaded = false;
        QHash<QString, QVector<QVariantList>> closeouts;
        // The products of the run as the pages read them (ListingPages.cpp):
        // every product of the presentation, and those of the catalogue
        // query where the kind has one of its own; read again once the run
        // has written to the database since.
        std::shared_ptr<const ProductTable> pictureProducts, catalogProducts;
        // The design settings of the listing cells, made once per state of
        // the settings.
        std::shared_ptr<const ListingCellLook> cellLook;
        // The support files of the detail views, looked up once.
        struct {
            bool read = false;
            bool zoomDir = false;
            bool mapFiles = false;
            QString mapJs, dragGif;
        } supportFiles;
    } Cache;

    // One page-file name per listing key, computed before the menus are built;
    // every writer and every linker of a listing reads its name here.
    ListingPageNames ListingNames;

    // Appends one problem line to LogText (CR LF in front).
    void log(const QString& line) { LogText += QStringLiteral("\r\n") + line; }
};

// "<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.0 Transitional//EN">" CR LF.
QString DocTypeLineText();

}  // namespace zk::publishing
