-- The empty database (Thumbs.mdb) is built from this file.
PRAGMA journal_mode = DELETE;

-- Conventions of this database
--   * Yes/no values are INTEGER holding -1 (yes) or 0 (no); readers test "<> 0".
--   * Dates are TEXT in ISO form 'yyyy-MM-dd HH:mm:ss' (local time).
--   * Prices, amounts, measures and percentages are REAL.
--   * Keys, codes, names and paths compare without regard to case
--     (COLLATE NOCASE), so "=" and unique keys ignore case.
--   * Rows of companion tables outlive the rows they refer to (a deleted
--     product keeps its basket, offer and presentation rows, ...): there are
--     no foreign-key constraints; readers join with INNER JOIN.
--   * Autonumber keys are INTEGER PRIMARY KEY; AUTOINCREMENT where a number
--     must never come back after a delete because other rows still carry it.

BEGIN;

-- ---------------------------------------------------------------------------
-- Settings and single-row records
-- ---------------------------------------------------------------------------

-- Options record: the one row of program-wide settings. Updated without a
-- WHERE clause. Column defaults are the values of the seeded row, so a row
-- created with a partial column list never holds Null in a switch.
CREATE TABLE [Default] (
    TaxablePrompt               TEXT,
    NonTaxablePrompt            TEXT,
    Zomelmail                   INTEGER DEFAULT 0,
    CodeAuto                    INTEGER DEFAULT 0,      -- automatic item codes
    GoldPrice                   REAL,
    Confiden                    INTEGER DEFAULT 0,
    OptSize                     INTEGER DEFAULT 2,      -- KB: mail picture shrink threshold
    AskOpt                      INTEGER DEFAULT 0,      -- yes/no: optimise mailed pictures
    CompSize                    INTEGER DEFAULT 50,     -- JPEG quality 40..100 of mailed pictures
    Dimension                   INTEGER DEFAULT 1,      -- 0 centimetres, 1 inches
    Volume                      INTEGER DEFAULT 0,      -- 0 cubic metres, 1 cubic feet
    Template                    TEXT COLLATE NOCASE,    -- theme folder for new presentations
    Languagecode                TEXT COLLATE NOCASE,    -- output language (tblLanguage.Langcode)
    Paymentprocesscode          TEXT COLLATE NOCASE,    -- tblPaymentprocess.paymentprocesscode
    emailsendby                 INTEGER DEFAULT -1,     -- no: mail program, yes: platform mail
    code                        TEXT,                   -- item code rule: categorydriven / filename
    Name                        TEXT,                   -- item name rule: categorydriven / filename
    EditCode                    INTEGER DEFAULT 0,
    EditName                    INTEGER DEFAULT 0,
    AllowDuplicate              INTEGER DEFAULT 0,
    KeepJPGOrginal              INTEGER DEFAULT -1,
    ResizeJPG                   INTEGER DEFAULT -1,
    KeepGIFOrginal              INTEGER DEFAULT -1,
    ResizeGIF                   INTEGER DEFAULT -1,
    Thumbsperpage               INTEGER DEFAULT 200,
    currencysymbol              TEXT,
    fullpgLinksetting           INTEGER,                -- 0/1/2: rule for a missing web address (Null reads 0)
    DefUnitofm                  INTEGER DEFAULT 1,      -- TblUnitOfMeasure.Id of new products
    Paymentprocesstype          INTEGER DEFAULT 0,      -- 0 e-mail, 1 secure script, 2 processor
    Languagetranslationscript   TEXT,
    SecureurlPath               TEXT,
    visittrackingscript         TEXT
);

-- Users of the program. The administrator row is seeded with id 1.
CREATE TABLE HUsers (
    UserId      INTEGER PRIMARY KEY,
    UserName    TEXT COLLATE NOCASE,
    PassWord    TEXT                                    -- stored credential, compared exactly
);

-- Labels of the custom fields, key counters and standing offer notes (one
-- row). A counter holds the next number to hand out; Null reads as 1.
CREATE TABLE Label (
    Label1          TEXT,
    Label2          TEXT,
    Label3          TEXT,
    Label4          TEXT,
    Label5          TEXT,
    Label6          TEXT,
    Label7          TEXT,
    NewProduct      TEXT,
    HotProduct      TEXT,
    Speciality      TEXT,
    SpecialOffer    TEXT,
    tblPictures     INTEGER,                            -- product key counter ("dc" + n)
    TblStyleSku     INTEGER,
    project         INTEGER,
    Catalogid       INTEGER,                            -- presentation key counter
    Note1           TEXT,
    Note2           TEXT,
    Note3           TEXT,
    Note4           TEXT,
    Note5           TEXT,
    Note6           TEXT
);

-- Company profile (one row). RepAdd2 carries a copy of the currency symbol.
CREATE TABLE Person (
    compname    TEXT,
    Address     TEXT,
    Phone       TEXT,
    Fax         TEXT,
    Email       TEXT,
    Email1      TEXT,
    ContactP    TEXT,
    web         TEXT,
    Briefnote   TEXT,
    RepAdd2     TEXT,
    Repcomp     TEXT,
    RepAdd      TEXT,
    RepCity     TEXT,
    RepPhone1   TEXT,
    RepPhone2   TEXT,
    RepFax      TEXT,
    RepMail     TEXT,
    SpFoot      TEXT,
    ChkCont     INTEGER DEFAULT 0,
    ImgPage     INTEGER,
    num         INTEGER
);

-- Company documents: FAQ and terms and conditions, the row with Id 1.
-- A document is either a copy in the profile folder (…WLFile yes) or a web link.
CREATE TABLE TblFAQ (
    Id                  INTEGER PRIMARY KEY,
    FAQDesName          TEXT,
    FAQDesPath          TEXT,
    FAQDesNote          TEXT,
    FAQDesDisplayNote   TEXT,
    FAQWLFile           INTEGER DEFAULT 0,
    FAQFileName         TEXT,
    DesName             TEXT,
    DesPath             TEXT,
    DesNote             TEXT,
    DesDisplayNote      TEXT,
    WLFile              INTEGER DEFAULT 0,
    FileName            TEXT
);

-- Payment processors of the published shopping cart (ids 1..4 seeded).
CREATE TABLE tblPaymentprocess (
    id                  INTEGER PRIMARY KEY,
    Paymentprocess      TEXT,
    paymentprocesscode  TEXT COLLATE NOCASE,
    paymentprocessurl   TEXT,
    accountid           TEXT
);

-- Shopping-cart settings of published presentations (one row).
CREATE TABLE tblShoppingcart (
    Displaynotice       INTEGER DEFAULT 0,
    DisplayShippingcol  INTEGER DEFAULT 0,
    DisplayShippingrow  INTEGER DEFAULT 0,
    Displaytaxrow       INTEGER DEFAULT 0,
    Taxbyregion         INTEGER DEFAULT 0,
    Taxrate             REAL,
    MinimumOrder        REAL,
    TaxablePrompt       TEXT,
    NonTaxablePrompt    TEXT,
    Taxprompt           TEXT
);

-- Units of measure of product weights. Ids 1..3 are system rows; later
-- units are numbered above them.
CREATE TABLE TblUnitOfMeasure (
    Id          INTEGER PRIMARY KEY,
    UnitofM     TEXT COLLATE NOCASE,
    Desctiption TEXT
);

-- Currency change history, one row per change, in the order of the changes.
CREATE TABLE TblUpdateCurrencyRate (
    Id              INTEGER PRIMARY KEY,
    UpdateDate      TEXT DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime')),
    OldCurrency     TEXT,
    NewCurrency     TEXT,
    VarOperator     INTEGER DEFAULT 0,                  -- yes: divide, no: multiply
    ExchangeRate    REAL
);

-- ---------------------------------------------------------------------------
-- Output captions and languages
-- ---------------------------------------------------------------------------

-- Caption catalogue: one row per caption code. The start-up seeding offers
-- every code again at each start and relies on a repeated code being refused.
CREATE TABLE tblCaption (
    Captiontext     TEXT,                               -- description shown in the caption editor
    Captioncode     TEXT NOT NULL COLLATE NOCASE UNIQUE,
    Captionlength   INTEGER                             -- maximum text length in any language
);

-- Output languages.
CREATE TABLE tblLanguage (
    langid      INTEGER PRIMARY KEY,
    Langname    TEXT,
    Langcode    TEXT NOT NULL COLLATE NOCASE UNIQUE
);

-- Caption text of each code in each language; a pair is stored once (the
-- seeding relies on a repeated pair being refused).
CREATE TABLE tblLanguageCaption (
    Captioncode TEXT NOT NULL COLLATE NOCASE,
    Langcode    TEXT NOT NULL COLLATE NOCASE,
    Captiontext TEXT,
    UNIQUE (Langcode, Captioncode)
);

-- ---------------------------------------------------------------------------
-- Catalogue structure
-- ---------------------------------------------------------------------------

-- Category tree: "Root" (parent "HeadRoot") and its descendants.
CREATE TABLE tblCategories (
    IDCat       TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    Category    TEXT COLLATE NOCASE,
    ParentId    TEXT COLLATE NOCASE,
    IndexId     INTEGER,
    CatCode     TEXT COLLATE NOCASE,                    -- prefix of category-driven item codes
    StartVal    INTEGER,
    LastVal     INTEGER                                 -- last running number handed out
);
CREATE INDEX idx_tblCategories_ParentId ON tblCategories (ParentId);

-- Special-collection tree, shaped like the category tree.
CREATE TABLE tblCollection (
    IDCat       TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    Category    TEXT COLLATE NOCASE,
    ParentId    TEXT COLLATE NOCASE,
    IndexId     INTEGER,
    CatCode     TEXT COLLATE NOCASE,
    StartVal    INTEGER
);
CREATE INDEX idx_tblCollection_ParentId ON tblCollection (ParentId);

-- Members of the special collections.
CREATE TABLE tblCollectionProduct (
    IDCat       TEXT COLLATE NOCASE,
    IDPict      TEXT COLLATE NOCASE,
    ParentId    TEXT COLLATE NOCASE
);
CREATE INDEX idx_tblCollectionProduct_IDCat ON tblCollectionProduct (IDCat);
CREATE INDEX idx_tblCollectionProduct_IDPict ON tblCollectionProduct (IDPict);

-- Search keywords and the keywords of each product. Keyword ids are never
-- reused: product rows of a deleted keyword stay behind.
CREATE TABLE TblKeyword (
    KeywordId   INTEGER PRIMARY KEY AUTOINCREMENT,
    KeywordName TEXT COLLATE NOCASE
);

CREATE TABLE TblProductKeyword (
    ProductID   TEXT COLLATE NOCASE,
    KeywordId   INTEGER
);
CREATE INDEX idx_TblProductKeyword_ProductID ON TblProductKeyword (ProductID);
CREATE INDEX idx_TblProductKeyword_KeywordId ON TblProductKeyword (KeywordId);

-- ---------------------------------------------------------------------------
-- Products
-- ---------------------------------------------------------------------------

-- The product table. The picture import writes the identity, file and date
-- columns; every other column starts with the default below. New products are
-- active. CBM is the cubic-metre volume as text ("" or "0.0000": none).
CREATE TABLE tblPictures (
    IDPict                  TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,   -- "dc" + counter
    SequenceI               INTEGER,                    -- display order
    CatId                   TEXT COLLATE NOCASE,        -- tblCategories.IDCat
    ItemCode                TEXT COLLATE NOCASE,
    ItemName                TEXT COLLATE NOCASE,
    CoName                  TEXT,                       -- ItemCode-ItemName
    itemactive              INTEGER DEFAULT -1,
    Flag                    INTEGER DEFAULT 0,          -- unusable in the current publishing run
    Class                   INTEGER DEFAULT 0,          -- reserved for listed customers
    DateInDB                TEXT,
    LngTemplateId           INTEGER DEFAULT 1,
    Path                    TEXT COLLATE NOCASE,        -- source file of the picture
    PictFileName            TEXT COLLATE NOCASE,
    OFileName               TEXT COLLATE NOCASE,
    Properties              TEXT,                       -- "##,##0 Kb"
    AdditionalThumbPath     TEXT DEFAULT '' COLLATE NOCASE,
    AdditionalThumbPathMain TEXT,
    ImgMapFName             TEXT DEFAULT '' COLLATE NOCASE,
    OImgMapFName            TEXT DEFAULT '',
    FileType                INTEGER DEFAULT 0,
    ImagefilePath           TEXT DEFAULT '',            -- web addresses
    ThumbPath               TEXT DEFAULT '',
    ProductFullPageDetail   TEXT DEFAULT '',
    Buynow                  TEXT DEFAULT '',
    MainPrice               REAL DEFAULT 0,
    Discount                REAL DEFAULT 0,
    PriceInd                REAL DEFAULT 0,             -- net price = MainPrice - Discount
    GValue                  REAL DEFAULT 0,             -- cost value
    ShippingRate            REAL DEFAULT 0,
    ItemUnit                INTEGER DEFAULT 1,          -- TblUnitOfMeasure.Id
    ItemWeight              REAL DEFAULT 0,
    Dimension               TEXT,
    ItemL                   REAL DEFAULT 0,
    ItemW                   REAL DEFAULT 0,
    ItemH                   REAL DEFAULT 0,
    CBM                     TEXT DEFAULT '',
    CBF                     REAL DEFAULT 0,
    Volume                  TEXT,
    Finish                  TEXT,
    Material                TEXT,
    Flat                    TEXT,
    Briefnote               TEXT,
    notes                   TEXT,
    htmlText                TEXT DEFAULT '',
    GeneralCap              TEXT,
    AddInfo1                TEXT,
    AddInfo2                TEXT,
    AddInfo3                TEXT,
    AddInfo4                TEXT,
    AddInfo5                TEXT,
    AddInfo6                TEXT,
    AddInfo7                TEXT,
    Comments                TEXT,                       -- plain detail text
    File                    TEXT,                       -- HTML detail text
    Remember                TEXT,
    CheckList               TEXT,
    RevNotes                TEXT,
    Memo                    TEXT,
    ChkNew                  INTEGER DEFAULT 0,          -- special groups
    ChkHote                 INTEGER DEFAULT 0,
    ChkSpeciality           INTEGER DEFAULT 0,
    SpecialOffer            INTEGER DEFAULT 0,
    CollectionId            TEXT COLLATE NOCASE,
    DiscountAllow           INTEGER DEFAULT 0,
    UpdateMainPrice         INTEGER DEFAULT 0
);
CREATE INDEX idx_tblPictures_CatId ON tblPictures (CatId, SequenceI);
CREATE INDEX idx_tblPictures_SequenceI ON tblPictures (SequenceI);
CREATE INDEX idx_tblPictures_ItemCode ON tblPictures (ItemCode);
CREATE INDEX idx_tblPictures_Path ON tblPictures (Path);
CREATE INDEX idx_tblPictures_Listing ON tblPictures (CatId, Flag, SequenceI, IDPict);
CREATE INDEX idx_tblPictures_Search ON tblPictures (IDPict, Flag, SequenceI, CatId);

-- Customers a product is reserved for.
CREATE TABLE Classified (
    PictId      TEXT COLLATE NOCASE,
    CustomerId  INTEGER
);
CREATE INDEX idx_Classified_PictId ON Classified (PictId, CustomerId);

-- Cost sheet totals and margin, one row per product. Rows are created holding
-- only the product id, so every amount starts at 0.
CREATE TABLE CostInfo (
    PictId          TEXT COLLATE NOCASE,
    MakingCh        REAL DEFAULT 0,
    OtherCh         REAL DEFAULT 0,
    TotPrice        REAL DEFAULT 0,
    TotValue        REAL DEFAULT 0,
    TotCost         REAL DEFAULT 0,
    MarginOpt       INTEGER DEFAULT 0,                  -- 0 percentage, 1 lump sum
    PercentMarzin   REAL DEFAULT 0,
    ProfitMargin    REAL DEFAULT 0,
    TotSellingPrice REAL DEFAULT 0
);
CREATE INDEX idx_CostInfo_PictId ON CostInfo (PictId);

-- Gold-value cost rows of a product.
CREATE TABLE GoldInfo (
    PictId      TEXT COLLATE NOCASE,
    GoldW       REAL DEFAULT 0,
    MakingCh    REAL DEFAULT 0,
    OtherCh     REAL DEFAULT 0,
    TotValue    REAL DEFAULT 0
);
CREATE INDEX idx_GoldInfo_PictId ON GoldInfo (PictId);

-- Raw-material components and finished inputs of the cost sheet: master
-- lists and the lines of each product.
CREATE TABLE ComponentMaster (
    ComponentId     INTEGER PRIMARY KEY,
    ComponentName   TEXT,
    Price           REAL DEFAULT 0,
    LastUpdated     TEXT
);

CREATE TABLE ComponentValue (
    LineId          INTEGER PRIMARY KEY,
    PictId          TEXT COLLATE NOCASE,
    ComponentId     INTEGER,
    ComponentName   TEXT,
    ComponentQty    REAL DEFAULT 0,
    ComponentRate   REAL DEFAULT 0,
    ComponentValue  REAL DEFAULT 0                      -- quantity x rate
);
CREATE INDEX idx_ComponentValue_PictId ON ComponentValue (PictId);

CREATE TABLE LotMaster (
    LotId       INTEGER PRIMARY KEY,
    Description TEXT,
    Rate        REAL DEFAULT 0
);

CREATE TABLE LotValue (
    PictId      TEXT COLLATE NOCASE,
    LotId       INTEGER DEFAULT 0,
    LotQty      REAL DEFAULT 0,
    LotRate     REAL DEFAULT 0,
    LotValue    REAL DEFAULT 0                          -- quantity x rate
);
CREATE INDEX idx_LotValue_PictId ON LotValue (PictId);

-- Close-out (additional) graphics of a product, copies in the Closeout folder.
-- A product's rows are shown in the order they were added.
CREATE TABLE tblCloseout (
    CloseID     INTEGER PRIMARY KEY,
    PictId      TEXT COLLATE NOCASE,
    PathC       TEXT,                                   -- source file
    CFileName   TEXT COLLATE NOCASE,                    -- stored copy
    ImgName     TEXT
);
CREATE INDEX idx_tblCloseout_PictId ON tblCloseout (PictId, CloseID);
CREATE INDEX idx_tblCloseout_CFileName ON tblCloseout (CFileName);

-- Multimedia files of a product (copies in BSDA) and its external documents
-- (copies in EFA): a copy when WLFile is yes, else DesPath is a link.
CREATE TABLE TblDisplayBigSizeNote (
    ID              INTEGER PRIMARY KEY,
    IDPict          TEXT COLLATE NOCASE,
    DesName         TEXT COLLATE NOCASE,
    DesPath         TEXT,
    DesNote         TEXT,
    DesDisplayNote  TEXT,
    WLFile          INTEGER DEFAULT 0,
    FileName        TEXT COLLATE NOCASE
);
CREATE INDEX idx_TblDisplayBigSizeNote_IDPict ON TblDisplayBigSizeNote (IDPict);

CREATE TABLE TblExternalFile (
    ID              INTEGER PRIMARY KEY,
    IDPict          TEXT COLLATE NOCASE,
    DesName         TEXT COLLATE NOCASE,
    DesPath         TEXT,
    DesNote         TEXT,
    DesDisplayNote  TEXT,
    WLFile          INTEGER DEFAULT 0,
    FileName        TEXT COLLATE NOCASE
);
CREATE INDEX idx_TblExternalFile_IDPict ON TblExternalFile (IDPict);

-- See-also pairs; a pair links both ways.
CREATE TABLE TblProductSeeAlso (
    IdPict1     TEXT COLLATE NOCASE,
    IdPict2     TEXT COLLATE NOCASE
);
CREATE INDEX idx_TblProductSeeAlso_IdPict1 ON TblProductSeeAlso (IdPict1);
CREATE INDEX idx_TblProductSeeAlso_IdPict2 ON TblProductSeeAlso (IdPict2);

-- Styles, their variations and the products of each variation.
CREATE TABLE TblStyleMaster (
    StyleId     INTEGER PRIMARY KEY,
    StyleName   TEXT
);

CREATE TABLE TblStypleVariation (
    VarId       INTEGER PRIMARY KEY,
    StyleId     INTEGER,
    VarName     TEXT
);

CREATE TABLE TblStyleVarProduct (
    VarId       INTEGER,
    IDPict      TEXT COLLATE NOCASE
);
CREATE INDEX idx_TblStyleVarProduct_IDPict ON TblStyleVarProduct (IDPict);

-- Log of deleted products (Id is the deleted product's key).
CREATE TABLE DeleteI (
    Id      TEXT COLLATE NOCASE,
    Dated   TEXT
);

-- Selection basket shared by the browsing windows.
CREATE TABLE Enquiry (
    PictId  TEXT COLLATE NOCASE,
    EnName  TEXT,
    PathP   TEXT,
    Content TEXT
);
CREATE INDEX idx_Enquiry_PictId ON Enquiry (PictId);

-- Products chosen for printing and export (duplicates allowed).
CREATE TABLE SelectItem (
    PictId  TEXT COLLATE NOCASE
);

-- Scratch table of the ordering routines.
CREATE TABLE tbltemp (
    PictId          TEXT COLLATE NOCASE,
    CatId           TEXT COLLATE NOCASE,
    Parse1          TEXT COLLATE NOCASE,                -- text part of a code or name
    Parse2          INTEGER,                            -- trailing number, sorts numerically
    NIndexno        INTEGER,
    DtInsertDate    TEXT
);

-- ---------------------------------------------------------------------------
-- Presentations
-- ---------------------------------------------------------------------------

-- Presentations; IdProject is the kind word + "dc" + counter.
CREATE TABLE Project (
    IdProject   TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    Name        TEXT COLLATE NOCASE,                    -- also the output folder name
    Description TEXT,
    Emailid     TEXT,
    DtCreated   TEXT,
    DtModified  TEXT,
    Created     INTEGER DEFAULT 0,                      -- published at least once
    Typeid      TEXT COLLATE NOCASE,                    -- source album / offer / order id
    Path        TEXT COLLATE NOCASE                     -- output folder of the last publishing
);

-- Products of each presentation, with the publishing run's working columns
-- (includeimage .. fullpgpath), which the run sets and resets.
CREATE TABLE Images (
    ProjectId       TEXT COLLATE NOCASE,
    PictId          TEXT COLLATE NOCASE,
    CodeName        TEXT,
    [Index]         INTEGER,                            -- place in the presentation, 1..n
    includeimage    INTEGER DEFAULT 0,
    validimage      INTEGER DEFAULT 0,
    Thumbrule       INTEGER DEFAULT 0,                  -- 0 none, 1 own file, 2 web address
    Imagerule       INTEGER DEFAULT 0,
    fullpglink      INTEGER DEFAULT 0,                  -- 0 none, 1 own page, 2 web address, 3 no link
    fullpgpath      TEXT DEFAULT '',
    NFlag           INTEGER DEFAULT 0
);
CREATE INDEX idx_Images_ProjectId ON Images (ProjectId, PictId);
CREATE INDEX idx_Images_PictId ON Images (PictId);

-- Special collections of each presentation: one row per (presentation,
-- collection, product).
CREATE TABLE tblProjectCollection (
    ProjectId       TEXT COLLATE NOCASE,
    CollectionId    TEXT COLLATE NOCASE,
    Pictid          TEXT COLLATE NOCASE
);
CREATE INDEX idx_tblProjectCollection_ProjectId ON tblProjectCollection (ProjectId, CollectionId, Pictid);

-- Products placed on a presentation's gateway page; type 0 picked,
-- 1 New, 2 Hot, 3 Speciality, 4 Special offer.
CREATE TABLE tblProjectgatewaypgimgs (
    Projectid   TEXT COLLATE NOCASE,
    Pictid      TEXT COLLATE NOCASE,
    type        INTEGER DEFAULT 0,
    sequenceno  INTEGER
);
CREATE INDEX idx_tblProjectgatewaypgimgs_Projectid ON tblProjectgatewaypgimgs (Projectid, type, sequenceno);

-- Design settings record of each presentation (one row per ProjectId).
-- Pview, IStyle and SlideOpt hold digits as text; colours are colour texts;
-- the …fontformat and …CFformat/…VFformat columns hold "html^description".
-- Sortby, SortOrder, NaviP and NevigationPenWisth stay Null until chosen.
CREATE TABLE CustomCD (
    ProjectId                   TEXT COLLATE NOCASE,
    Catalogtype                 INTEGER,                -- kind 0..7
    PPath                       TEXT COLLATE NOCASE,
    Template                    TEXT COLLATE NOCASE,
    Cataloglangcode             TEXT COLLATE NOCASE,
    Shopcartlanguagecode        TEXT COLLATE NOCASE,
    Thumbspickfrom              INTEGER,                -- 0 own, 1 special thumbnail, 2 web address
    Imgspickfrom                INTEGER,                -- 0 own files, 1 web addresses
    CreateFullPage              INTEGER DEFAULT 0,
    Fullpgpickfrom              INTEGER,
    catalogpgswidth             INTEGER,
    catalogpgsalign             INTEGER,
    Sortby                      INTEGER,                -- 0 category, 1 code, 2 name, 3 date added
    SortOrder                   INTEGER,                -- 0 ascending, 1 descending
    Gatewaypagetype             INTEGER DEFAULT 0,      -- 0 plain, 1 picked products, 2 special groups
    ThumbSize                   INTEGER,
    Comp                        INTEGER,
    SPage                       INTEGER DEFAULT 0,
    ColPage                     INTEGER,
    RowPage                     INTEGER,
    cellpad                     INTEGER,
    cellspace                   INTEGER,
    CellHAlign                  TEXT COLLATE NOCASE,
    CellVAlign                  TEXT COLLATE NOCASE,
    Pview                       TEXT,                   -- "0" thumbnails, "1" table
    NaviP                       INTEGER,                -- 0 top, 1 bottom, 2 both
    ToolTip                     TEXT DEFAULT '',        -- alt-text token or own text
    ShowCode                    INTEGER DEFAULT 0,
    ShowName                    INTEGER DEFAULT 0,
    ShowPrice                   INTEGER DEFAULT 0,
    ShowDimen                   INTEGER DEFAULT 0,
    ShowVolume                  INTEGER DEFAULT 0,
    Shownotes                   INTEGER DEFAULT 0,
    Showweight                  INTEGER DEFAULT 0,
    Discount                    INTEGER DEFAULT 0,
    Buynow                      INTEGER DEFAULT 0,
    IStyle                      TEXT,                   -- "0", "1" (with enquiry sheet), "2" (strip)
    Fittoscreen                 INTEGER DEFAULT 0,
    IPageTitle                  TEXT,
    IAddText                    TEXT,
    IShowCode                   INTEGER DEFAULT 0,
    IShowName                   INTEGER DEFAULT 0,
    IShowDimen                  INTEGER DEFAULT 0,
    IShowPrice                  INTEGER DEFAULT 0,
    IShowNotes                  INTEGER DEFAULT 0,
    IShowVolume                 INTEGER DEFAULT 0,
    IShowweight                 INTEGER DEFAULT 0,
    IShowBriefnotes             INTEGER DEFAULT 0,
    IShowAdditioninfo1          INTEGER DEFAULT 0,
    IShowAdditioninfo2          INTEGER DEFAULT 0,
    IShowAdditioninfo3          INTEGER DEFAULT 0,
    IShowAdditioninfo4          INTEGER DEFAULT 0,
    IShowAdditioninfo5          INTEGER DEFAULT 0,
    IShowExportName             INTEGER DEFAULT 0,
    IShowQuantity               INTEGER DEFAULT 0,
    IShowRate                   INTEGER DEFAULT 0,
    IShowAmount                 INTEGER DEFAULT 0,
    IShowLtime                  INTEGER DEFAULT 0,
    IShowMOQty                  INTEGER DEFAULT 0,
    ImgMap                      INTEGER DEFAULT 0,
    IncludeOnlyMapImg           INTEGER DEFAULT 0,
    IPageImgColor               INTEGER DEFAULT 0,      -- 0 colour, 1 picture in IPBackGround
    IPBackGround                TEXT,
    PageImgColor                INTEGER DEFAULT 0,      -- 0 colour, 1 picture in PBackGround
    PBackGround                 TEXT,
    TableImgColor               INTEGER DEFAULT 0,      -- 0 colour, 1 picture in TableBackGround
    TableBackGround             TEXT,
    TDBorder                    INTEGER DEFAULT 0,
    TDBdWidth                   INTEGER,
    TDBdColor                   TEXT,
    TDBgColor                   TEXT,
    TableBorder                 INTEGER DEFAULT 0,
    TableBdrWidth               INTEGER,
    TableBdrColor               TEXT,
    CatBColor                   TEXT,
    CatFColor                   TEXT,
    FullContentcontainerbgcolor TEXT,
    NavHeaderbd                 INTEGER DEFAULT 0,
    NavHeaderbdcolor            TEXT,
    NavHeaderbdwidth            INTEGER,
    NavHeaderbgcolor            TEXT,
    NavHeaderfontformat         TEXT,
    NavHeaderAlign              TEXT COLLATE NOCASE,
    NavContentbd                INTEGER DEFAULT 0,
    NavContentbdcolor           TEXT,
    NavContentbdwidth           INTEGER,
    NavContentbgcolor           TEXT,
    NavContentfontformat        TEXT,
    NavContentAlign             TEXT COLLATE NOCASE,
    FullContentbdC              INTEGER DEFAULT 0,
    FullContentbdcolorC         TEXT,
    FullContentbdwidthC         INTEGER,
    FullContentbgcolorC         TEXT,
    FullContentfontformatC      TEXT,
    FullContentAlignC           TEXT COLLATE NOCASE,
    FullContentbdV              INTEGER DEFAULT 0,
    FullContentbdcolorV         TEXT,
    FullContentbdwidthV         INTEGER,
    FullContentbgcolorV         TEXT,
    FullContentfontformatV      TEXT,
    FullContentAlignV           TEXT COLLATE NOCASE,
    FullContentbdH              INTEGER DEFAULT 0,
    FullContentbdcolorH         TEXT,
    FullContentbdwidthH         INTEGER,
    FullContentbgcolorH         TEXT,
    FullContentfontformatH      TEXT,
    FullContentAlignH           TEXT COLLATE NOCASE,
    FullpageNavbd               INTEGER DEFAULT 0,
    FullpageNavbdcolor          TEXT,
    FullpageNavbdwidth          INTEGER,
    FullpageNavbgcolor          TEXT,
    FullpageNavfontformat       TEXT,
    FullpageNavAlign            TEXT COLLATE NOCASE,
    PageFooterbd                INTEGER DEFAULT 0,
    pageFooterbdcolor           TEXT,
    pageFooterbdwidth           INTEGER,
    pageFooterbgcolor           TEXT,
    pageFooterfontformat        TEXT,
    pageFooterAlign             TEXT COLLATE NOCASE,
    SubNavbd                    INTEGER DEFAULT 0,
    SubNavbdcolor               TEXT,
    SubNavbdwidth               INTEGER,
    SubNavbgcolor               TEXT,
    SubNavfontformat            TEXT,
    SubNavAlign                 TEXT COLLATE NOCASE,
    CPgCFformat                 TEXT,
    CpgVFformat                 TEXT,
    FpgCFformat                 TEXT,
    FpgVFformat                 TEXT,
    Cpgheader                   TEXT,                   -- listing / gateway page header (HTML)
    FpgHeader                   TEXT,                   -- detail / collection page header (HTML)
    NevigationPenWisth          REAL,                   -- navigation pane width
    NevigationPenWisthin        INTEGER DEFAULT 0,      -- yes: width in per cent
    SlideShow                   INTEGER DEFAULT 0,
    SlideOpt                    TEXT,                   -- slide-show pattern "0".."6", "" none
    Music                       INTEGER DEFAULT 0,
    MusicOpt                    TEXT,
    SearchPage                  INTEGER DEFAULT 0,
    fullScreen                  INTEGER DEFAULT 0,
    ShopCart                    INTEGER DEFAULT 0,
    RightClick                  INTEGER DEFAULT 0,
    responseSheet               INTEGER DEFAULT 0,
    Additionalforms             INTEGER DEFAULT 0,
    visittrackingservice        INTEGER DEFAULT 0,
    Languagetranslationservice  INTEGER DEFAULT 0,
    PStyle                      INTEGER,                -- navigation style 0/1
    Categorywise                INTEGER DEFAULT 0,
    Collectionwise              INTEGER DEFAULT 0,
    Allimages                   INTEGER DEFAULT 0,
    Newitem                     INTEGER DEFAULT 0,
    Hotitem                     INTEGER DEFAULT 0,
    Specialty                   INTEGER DEFAULT 0,
    Specialoffer                INTEGER DEFAULT 0,
    Zoomview                    INTEGER DEFAULT 0,
    Enlargeview                 INTEGER DEFAULT 0,
    Additionalimgs              INTEGER DEFAULT 0,
    Seealso                     INTEGER DEFAULT 0,
    Annexure                    INTEGER DEFAULT 0,
    Externalfiles               INTEGER DEFAULT 0
);
CREATE INDEX idx_CustomCD_ProjectId ON CustomCD (ProjectId);

-- ---------------------------------------------------------------------------
-- Customers and mailing
-- ---------------------------------------------------------------------------

-- Customers. Ids are never reused: reserved-product rows and address-book
-- rows keep the id of a deleted customer.
CREATE TABLE CustomerMast (
    CustomerId      INTEGER PRIMARY KEY AUTOINCREMENT,
    CustomerName    TEXT COLLATE NOCASE,
    AddLine1        TEXT,
    AddLine2        TEXT,
    City            TEXT,
    Zip             TEXT,
    Country         TEXT,
    Phone           TEXT,
    Fax             TEXT,
    Email           TEXT,
    Comments        TEXT
);

-- Contact names read by the spreadsheet program's offer header.
CREATE TABLE Contacts (
    ContID      INTEGER PRIMARY KEY,
    ShownName   TEXT
);

-- E-mail address book of the campaign mailer; rows copied from the
-- customers carry fcust yes and CustId.
CREATE TABLE AddressBook (
    id      INTEGER PRIMARY KEY,
    name    TEXT COLLATE NOCASE,
    address TEXT COLLATE NOCASE,
    fcust   INTEGER DEFAULT 0,
    CustId  INTEGER
);

-- ---------------------------------------------------------------------------
-- Albums
-- ---------------------------------------------------------------------------

-- Albums. Ids are never reused: an album's presentation keeps its id after
-- the album is deleted.
CREATE TABLE AlbumDetail (
    IdAlbum         INTEGER PRIMARY KEY AUTOINCREMENT,
    AName           TEXT COLLATE NOCASE,
    Author          TEXT,
    AlbumCommant    TEXT,
    ADate           TEXT
);

-- Products of an album with a snapshot of the product and the album's own
-- prices. ItemId grows in insertion order, which is the display order.
CREATE TABLE AlbumItem (
    ItemId          INTEGER PRIMARY KEY,
    AlbumId         INTEGER,
    PictId          TEXT COLLATE NOCASE,
    PriceInd        REAL DEFAULT 0,
    MainPrice       REAL DEFAULT 0,
    Discount        REAL DEFAULT 0,
    ImagefilePath   TEXT,
    ThumbPath       TEXT,
    Path            TEXT,
    Properties      TEXT,
    DateInDB        TEXT,
    PictFileName    TEXT,
    Comments        TEXT,
    Remember        TEXT,
    CheckList       TEXT,
    RevNotes        TEXT,
    Memo            TEXT,
    CoName          TEXT,
    ItemCode        TEXT COLLATE NOCASE,
    ItemName        TEXT COLLATE NOCASE,
    Dimension       TEXT,
    ItemL           REAL,
    ItemW           REAL,
    ItemH           REAL,
    CBM             TEXT,
    CBF             REAL,
    AddInfo1        TEXT,
    AddInfo2        TEXT,
    AddInfo3        TEXT,
    AddInfo4        TEXT,
    AddInfo5        TEXT,
    AddInfo6        TEXT,
    AddInfo7        TEXT,
    Notes           TEXT,
    GValue          REAL DEFAULT 0,
    File            TEXT,
    Flag            INTEGER DEFAULT 0,
    OFileName       TEXT,
    Finish          TEXT,
    Material        TEXT,
    Volume          TEXT,
    Flat            TEXT
);
CREATE INDEX idx_AlbumItem_AlbumId ON AlbumItem (AlbumId);
CREATE INDEX idx_AlbumItem_PictId ON AlbumItem (PictId);

-- ---------------------------------------------------------------------------
-- Customer offers and supplier orders (same shape)
-- ---------------------------------------------------------------------------

-- Offer header; OfferId is typed by the user. OriginCountry holds the
-- offer's currency text; VolumeIn 0 cubic metres, 1 cubic feet.
CREATE TABLE OfferDetail (
    OfferId         TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    VolumeIn        INTEGER,
    CustomerId      INTEGER,
    OfferDate       TEXT,
    OriginCountry   TEXT,
    PoLoad          TEXT,
    PoDischarge     TEXT,
    TPayDelivery    TEXT,
    PoDelivery      TEXT,
    EDSchedule      TEXT,
    FDestincountry  TEXT,
    Note1           TEXT,
    Note2           TEXT,
    Note3           TEXT,
    Note4           TEXT,
    Note5           TEXT,
    Note6           TEXT,
    offerItem       INTEGER
);
CREATE INDEX idx_OfferDetail_CustomerId ON OfferDetail (CustomerId);

-- Offer lines with a snapshot of the product. ItemId grows in insertion
-- order (the line order) and is never given twice, also after lines were
-- deleted (each save of an offer writes its lines anew). LTime takes a
-- number or a text.
CREATE TABLE OfferItem (
    ItemId          INTEGER PRIMARY KEY AUTOINCREMENT,
    OfferId         TEXT COLLATE NOCASE,
    PictId          TEXT COLLATE NOCASE,
    ExportName      TEXT,
    Quantity        REAL,
    Rate            REAL,
    Amount          REAL,                               -- quantity x rate
    LTime           REAL,
    Volume          REAL,                               -- line volume
    MOQty           REAL,
    ProductWeight   REAL,                               -- quantity x product weight
    Path            TEXT,
    ImagefilePath   TEXT,
    ThumbPath       TEXT,
    Properties      TEXT,
    DateInDB        TEXT,
    PictFileName    TEXT,
    Comments        TEXT,
    Remember        TEXT,
    CheckList       TEXT,
    RevNotes        TEXT,
    Memo            TEXT,
    CoName          TEXT,
    ItemCode        TEXT COLLATE NOCASE,
    ItemName        TEXT COLLATE NOCASE,
    PriceInd        REAL DEFAULT 0,
    Dimension       TEXT,
    ItemL           REAL,
    ItemW           REAL,
    ItemH           REAL,
    CBM             TEXT,
    CBF             REAL,
    AddInfo1        TEXT,
    AddInfo2        TEXT,
    AddInfo3        TEXT,
    AddInfo4        TEXT,
    AddInfo5        TEXT,
    AddInfo6        TEXT,
    AddInfo7        TEXT,
    Notes           TEXT,
    GValue          REAL DEFAULT 0,
    File            TEXT,
    Flag            INTEGER DEFAULT 0,
    OFileName       TEXT,
    Finish          TEXT,
    Material        TEXT,
    discount        REAL DEFAULT 0
);
CREATE INDEX idx_OfferItem_OfferId ON OfferItem (OfferId);
CREATE INDEX idx_OfferItem_PictId ON OfferItem (PictId);

-- Supplier orders: the columns of OfferDetail / OfferItem; CustomerId is a
-- SupplierMaster id.
CREATE TABLE SupplierMaster (
    CustomerId      INTEGER PRIMARY KEY,
    CustomerName    TEXT
);

CREATE TABLE SupplierOfferDetail (
    OfferId         TEXT NOT NULL PRIMARY KEY COLLATE NOCASE,
    VolumeIn        INTEGER,
    CustomerId      INTEGER,
    OfferDate       TEXT,
    OriginCountry   TEXT,
    PoLoad          TEXT,
    PoDischarge     TEXT,
    TPayDelivery    TEXT,
    PoDelivery      TEXT,
    EDSchedule      TEXT,
    FDestincountry  TEXT,
    Note1           TEXT,
    Note2           TEXT,
    Note3           TEXT,
    Note4           TEXT,
    Note5           TEXT,
    Note6           TEXT,
    offerItem       INTEGER
);

CREATE TABLE SupplierOfferItem (
    ItemId          INTEGER PRIMARY KEY,
    OfferId         TEXT COLLATE NOCASE,
    PictId          TEXT COLLATE NOCASE,
    ExportName      TEXT,
    Quantity        REAL,
    Rate            REAL,
    Amount          REAL,
    LTime           REAL,
    Volume          REAL,
    MOQty           REAL,
    ProductWeight   REAL,
    Path            TEXT,
    ImagefilePath   TEXT,
    ThumbPath       TEXT,
    Properties      TEXT,
    DateInDB        TEXT,
    PictFileName    TEXT,
    Comments        TEXT,
    Remember        TEXT,
    CheckList       TEXT,
    RevNotes        TEXT,
    Memo            TEXT,
    CoName          TEXT,
    ItemCode        TEXT COLLATE NOCASE,
    ItemName        TEXT COLLATE NOCASE,
    PriceInd        REAL DEFAULT 0,
    Dimension       TEXT,
    ItemL           REAL,
    ItemW           REAL,
    ItemH           REAL,
    CBM             TEXT,
    CBF             REAL,
    AddInfo1        TEXT,
    AddInfo2        TEXT,
    AddInfo3        TEXT,
    AddInfo4        TEXT,
    AddInfo5        TEXT,
    AddInfo6        TEXT,
    AddInfo7        TEXT,
    Notes           TEXT,
    GValue          REAL DEFAULT 0,
    File            TEXT,
    Flag            INTEGER DEFAULT 0,
    OFileName       TEXT,
    Finish          TEXT,
    Material        TEXT,
    discount        REAL DEFAULT 0
);
CREATE INDEX idx_SupplierOfferItem_OfferId ON SupplierOfferItem (OfferId);
CREATE INDEX idx_SupplierOfferItem_PictId ON SupplierOfferItem (PictId);

-- Hand-over row to the spreadsheet program (at most one row): the kind of
-- document (1 presentation, 2 album, 9 customer offer, 10 supplier order)
-- and the SELECT that lists its lines.
CREATE TABLE TblExporttoExcel (
    DocumentType    INTEGER,
    DocumentSql     TEXT,
    OfferOrder      TEXT                                -- "C" customer offer, "S" supplier order
);

-- Upkeep a newer build must run once over an older data folder (one row per
-- task, removed when the task has run): "DetailTexts" rebuilds the stored
-- detail pages of every product and album item.
CREATE TABLE PendingUpkeep (
    Task    TEXT PRIMARY KEY COLLATE NOCASE
);

-- The multi-word search's text index: each product's fifteen searched texts,
-- case-folded, in a trigram index kept in step by the triggers below.
-- SearchKey also holds each product's Flag, SequenceI and CatId as tblPictures
-- holds them (kept by SearchText_insert and SearchKey_listing): the search
-- tests and orders what the index finds without reading tblPictures.
CREATE TABLE IF NOT EXISTS SearchKey (KeyId INTEGER PRIMARY KEY, IDPict TEXT NOT NULL UNIQUE COLLATE NOCASE, Flag INTEGER, SequenceI INTEGER, CatId TEXT COLLATE NOCASE);
CREATE VIRTUAL TABLE IF NOT EXISTS SearchText USING fts5(body, tokenize = 'trigram case_sensitive 1');
-- SearchBody is the text the index holds for each product: the fifteen texts,
-- each control character a space (the tokenizer stops at NUL), case-folded,
-- one line each (written by zk::SearchIndexObjectsSql; keep the two alike).
CREATE VIEW SearchBody AS SELECT tblPictures.IDPict AS IDPict, foldcase((case when json_array(cast(tblPictures.[Comments] as text), cast(tblPictures.[Properties] as text), cast(tblPictures.[ItemCode] as text), cast(tblPictures.[ItemName] as text), cast(tblPictures.[Dimension] as text), cast(tblPictures.[AddInfo1] as text), cast(tblPictures.[AddInfo2] as text), cast(tblPictures.[AddInfo3] as text), cast(tblPictures.[AddInfo4] as text), cast(tblPictures.[AddInfo5] as text), cast(tblPictures.[Notes] as text), cast(tblPictures.[Remember] as text), cast(tblPictures.[CheckList] as text), cast(tblPictures.[RevNotes] as text), cast(tblPictures.[Memo] as text)) like '%\%' or coalesce(tblPictures.[Comments], '') || char(10) || coalesce(tblPictures.[Properties], '') || char(10) || coalesce(tblPictures.[ItemCode], '') || char(10) || coalesce(tblPictures.[ItemName], '') || char(10) || coalesce(tblPictures.[Dimension], '') || char(10) || coalesce(tblPictures.[AddInfo1], '') || char(10) || coalesce(tblPictures.[AddInfo2], '') || char(10) || coalesce(tblPictures.[AddInfo3], '') || char(10) || coalesce(tblPictures.[AddInfo4], '') || char(10) || coalesce(tblPictures.[AddInfo5], '') || char(10) || coalesce(tblPictures.[Notes], '') || char(10) || coalesce(tblPictures.[Remember], '') || char(10) || coalesce(tblPictures.[CheckList], '') || char(10) || coalesce(tblPictures.[RevNotes], '') || char(10) || coalesce(tblPictures.[Memo], '') like '%' || char(127) || '%' then (select group_concat(j.value, char(10)) from (select replace(replace(replace(replace(replace(replace(replace(v, char(3) || '5', ' '), char(3) || '6', ' '), char(3) || '7', ' '), char(3) || '8', ' '), char(3) || '9', ' '), char(3) || 'a', ' '), char(3) || 'b', ' ') as v from (select replace(replace(replace(replace(replace(replace(replace(v, char(2) || '0', char(3)), char(2) || '1', char(3)), char(3) || '0', ' '), char(3) || '1', ' '), char(3) || '2', ' '), char(3) || '3', ' '), char(3) || '4', ' ') as v from (select replace(replace(replace(replace(replace(replace(replace(json_array(cast(tblPictures.[Comments] as text), cast(tblPictures.[Properties] as text), cast(tblPictures.[ItemCode] as text), cast(tblPictures.[ItemName] as text), cast(tblPictures.[Dimension] as text), cast(tblPictures.[AddInfo1] as text), cast(tblPictures.[AddInfo2] as text), cast(tblPictures.[AddInfo3] as text), cast(tblPictures.[AddInfo4] as text), cast(tblPictures.[AddInfo5] as text), cast(tblPictures.[Notes] as text), cast(tblPictures.[Remember] as text), cast(tblPictures.[CheckList] as text), cast(tblPictures.[RevNotes] as text), cast(tblPictures.[Memo] as text)), '\\', char(1)), '\b', ' '), '\t', ' '), '\n', ' '), '\f', ' '), '\r', ' '), '\u00', char(2)) as v))) s, json_each(replace(replace(replace(replace(replace(replace(s.v, char(3) || 'c', ' '), char(3) || 'd', ' '), char(3) || 'e', ' '), char(3) || 'f', ' '), char(127), ' '), char(1), '\\')) j) else coalesce(tblPictures.[Comments], '') || char(10) || coalesce(tblPictures.[Properties], '') || char(10) || coalesce(tblPictures.[ItemCode], '') || char(10) || coalesce(tblPictures.[ItemName], '') || char(10) || coalesce(tblPictures.[Dimension], '') || char(10) || coalesce(tblPictures.[AddInfo1], '') || char(10) || coalesce(tblPictures.[AddInfo2], '') || char(10) || coalesce(tblPictures.[AddInfo3], '') || char(10) || coalesce(tblPictures.[AddInfo4], '') || char(10) || coalesce(tblPictures.[AddInfo5], '') || char(10) || coalesce(tblPictures.[Notes], '') || char(10) || coalesce(tblPictures.[Remember], '') || char(10) || coalesce(tblPictures.[CheckList], '') || char(10) || coalesce(tblPictures.[RevNotes], '') || char(10) || coalesce(tblPictures.[Memo], '') end)) AS body FROM tblPictures;
CREATE TRIGGER SearchText_insert AFTER INSERT ON tblPictures BEGIN INSERT OR REPLACE INTO SearchKey (IDPict, Flag, SequenceI, CatId) VALUES (new.IDPict, new.Flag, new.SequenceI, new.CatId); INSERT INTO SearchText (rowid, body) SELECT SearchKey.KeyId, SearchBody.body FROM SearchKey, SearchBody WHERE SearchKey.IDPict = new.IDPict AND SearchBody.IDPict = new.IDPict; END;
CREATE TRIGGER SearchKey_listing AFTER UPDATE OF Flag, SequenceI, CatId ON tblPictures WHEN old.Flag IS NOT new.Flag OR old.SequenceI IS NOT new.SequenceI OR old.CatId IS NOT new.CatId COLLATE BINARY BEGIN UPDATE SearchKey SET Flag = new.Flag, SequenceI = new.SequenceI, CatId = new.CatId WHERE IDPict = new.IDPict; END;
CREATE TRIGGER IF NOT EXISTS SearchText_delete AFTER DELETE ON tblPictures BEGIN DELETE FROM SearchText WHERE rowid = (SELECT KeyId FROM SearchKey WHERE IDPict = old.IDPict); DELETE FROM SearchKey WHERE IDPict = old.IDPict; END;
-- An edit marks the product stale; the search re-reads stale products
-- itself and brings the index up to date in one go (zk::CatchUpSearchIndex).
CREATE TABLE IF NOT EXISTS SearchStale (IDPict TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS SearchText_update AFTER UPDATE OF IDPict, Comments, Properties, ItemCode, ItemName, Dimension, AddInfo1, AddInfo2, AddInfo3, AddInfo4, AddInfo5, Notes, Remember, CheckList, RevNotes, Memo ON tblPictures WHEN old.IDPict IS NOT new.IDPict COLLATE BINARY OR old.Comments IS NOT new.Comments COLLATE BINARY OR old.Properties IS NOT new.Properties COLLATE BINARY OR old.ItemCode IS NOT new.ItemCode COLLATE BINARY OR old.ItemName IS NOT new.ItemName COLLATE BINARY OR old.Dimension IS NOT new.Dimension COLLATE BINARY OR old.AddInfo1 IS NOT new.AddInfo1 COLLATE BINARY OR old.AddInfo2 IS NOT new.AddInfo2 COLLATE BINARY OR old.AddInfo3 IS NOT new.AddInfo3 COLLATE BINARY OR old.AddInfo4 IS NOT new.AddInfo4 COLLATE BINARY OR old.AddInfo5 IS NOT new.AddInfo5 COLLATE BINARY OR old.Notes IS NOT new.Notes COLLATE BINARY OR old.Remember IS NOT new.Remember COLLATE BINARY OR old.CheckList IS NOT new.CheckList COLLATE BINARY OR old.RevNotes IS NOT new.RevNotes COLLATE BINARY OR old.Memo IS NOT new.Memo COLLATE BINARY BEGIN INSERT OR IGNORE INTO SearchStale (IDPict) VALUES (old.IDPict); INSERT OR IGNORE INTO SearchStale (IDPict) SELECT new.IDPict WHERE new.IDPict IS NOT old.IDPict COLLATE NOCASE; END;
-- The number of products each category lists (CatId = ? AND Flag = 0), kept
-- by the triggers below, so that the browser learns it without counting them.
CREATE TABLE IF NOT EXISTS CategoryListed (CatId TEXT PRIMARY KEY COLLATE NOCASE, Products INTEGER NOT NULL) WITHOUT ROWID;
CREATE TRIGGER IF NOT EXISTS CategoryListed_insert AFTER INSERT ON tblPictures WHEN new.CatId IS NOT NULL AND new.Flag = 0 BEGIN INSERT INTO CategoryListed (CatId, Products) VALUES (new.CatId, 1) ON CONFLICT (CatId) DO UPDATE SET Products = Products + 1; END;
CREATE TRIGGER IF NOT EXISTS CategoryListed_delete AFTER DELETE ON tblPictures WHEN old.CatId IS NOT NULL AND old.Flag = 0 BEGIN UPDATE CategoryListed SET Products = Products - 1 WHERE CatId = old.CatId; END;
CREATE TRIGGER IF NOT EXISTS CategoryListed_update AFTER UPDATE OF CatId, Flag ON tblPictures WHEN (old.CatId IS NOT new.CatId OR old.Flag IS NOT new.Flag) AND ((old.CatId IS NOT NULL AND old.Flag = 0) OR (new.CatId IS NOT NULL AND new.Flag = 0)) BEGIN UPDATE CategoryListed SET Products = Products - 1 WHERE old.CatId IS NOT NULL AND old.Flag = 0 AND CatId = old.CatId; INSERT INTO CategoryListed (CatId, Products) SELECT new.CatId, 1 WHERE new.CatId IS NOT NULL AND new.Flag = 0 ON CONFLICT (CatId) DO UPDATE SET Products = Products + 1; END;

COMMIT;

-- Newest schema step (see src/core/SchemaUpgrade.cpp); raise it with every step added there.
PRAGMA user_version = 13;
