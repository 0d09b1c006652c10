#pragma once
// Presentation projects: the records of a presentation and the routines that
// other areas (publishing, the design wizard, the presentation manager, albums,
// offers, campaigns) call on them.
//
// A presentation is a Project row, its design settings record (one CustomCD
// row), its product list (Images rows, ordered by [Index]), its collections
// (tblProjectCollection) and its gateway pictures (tblProjectgatewaypgimgs).
//
// Every routine here runs on DbConnection and binds every value. Unless a
// comment says otherwise a routine has no error trap of its own: a database
// error (zk::AppError) reaches the caller, whose trap hands it to ReportError.
// Routines that write several rows run in one transaction (nested inside the
// caller's when there is one).
#include <QString>
#include <QStringList>

class QWidget;

// ---------------------------------------------------------------------------
// Kinds

// The kinds of presentation, kept in CustomCD.Catalogtype and CurrentProjectType.
namespace ProjectKind {
constexpr int Catalog = 0;
constexpr int EKalto = 1;
constexpr int EOffer = 2;
constexpr int EOrder = 3;
constexpr int EAlbum = 4;
constexpr int DiscountStore = 5;
constexpr int Supplement = 6;
constexpr int ECampaign = 7;
}  // namespace ProjectKind

// The key word of a kind ("icatalog", "offer", ... "salescampign"); "catalog"
// for 0 and any number outside 1..7.
QString ProjectKindWord(int kind);
// The display name ("Catalog", "eKalto Presentation", ... "eCampaign"); "" for
// a number outside 0..7.
QString ProjectKindName(int kind);
// A new presentation key: the kind word and the next number of the shared
// "catalogid" counter ("icatalogdc7"). Advances the counter.
QString NewProjectKey(int kind);

// True when the presentation has at least one Images row. "" gives false
// without touching the database.
bool ProjectHasItems(const QString& projectId);

// Deletes a presentation with all its rows (Project, CustomCD, Images,
// tblProjectCollection, tblProjectgatewaypgimgs) in one transaction.
void DeletePresentation(const QString& projectId);

// ---------------------------------------------------------------------------
// Product list upkeep

// Brings a presentation's product list back in line with what it follows:
// kinds 2/3/4 their offer, supplier order or album (`sourceId`, as stored in
// Project.Typeid), kind 5 the products with a discount, kind 7 (when its
// gateway page shows picked products or special groups) its gateway products.
// Other kinds are left alone. One transaction.
void syncProjectImages(const QString& projectId, const QString& sourceId, int kind);

// Gives the presentation's usable products (Flag not set) the order numbers
// 1..n in Images.[Index]. sortKey 0: category key, then code (text part, then
// trailing number); 1: code; 2: name. direction "" ascending, "Desc" the
// trailing number descending (category and text part stay ascending). A
// product listed twice keeps one number per row. Throws (run-time 5) for any
// other sort key. One transaction.
void ResequenceProjectItems(const QString& projectId, int sortKey, const QString& direction);

// True when a child or grandchild category of `categoryId` holds a product of
// the presentation (the category itself and deeper levels are not looked at).
bool HasChildCategoryItems(const QString& categoryId, const QString& projectId);

// Removes the presentation's gateway pictures of the special groups its design
// record no longer shows, and falls a special-groups gateway page back to the
// plain page when no group is shown. One transaction.
void cleanGatewayPageProducts(const QString& projectId);

// ---------------------------------------------------------------------------
// Publishing

// Asks for a destination folder (owned by `owner`), refuses an output folder
// name that already exists there (letter case ignored) or that is no single
// folder name, requires products, and opens the publisher of the kind
// modally with the output folder in PublishOutputFolder: the entry
// External().frmSalesCampaign for kind 7, External().FrmProgress_Publish for
// every other kind (mainwindow/ExternalWindows.h). An empty entry is said.
// The run records the folder in Project.Path and CustomCD.PPath once it
// completes: no run that ends short of that changes them.
void publishProject(QWidget* owner, const QString& projectId, const QString& name, int kind);
// True when `folder` already holds an entry named `name`, letter case ignored
// (the output-folder check of a build).
bool OutputFolderTaken(const QString& folder, const QString& name);

// ---------------------------------------------------------------------------
// Special collections of a candidate product list

// One admitted collection of the candidate list: its key, name and level
// (1..3 below the collection root), in tree order (parents before children).
struct AdmittedCollection {
    QString id;
    QString name;
    int level = 1;
};

// The collection key of every membership of every product, in list order
// (duplicates kept).
QStringList CandidateCollectionIds(const QStringList& productIds);
// True when `collectionId` is one of `candidateIds` (exact comparison).
bool chkCollectionexistence(const QString& collectionId, const QStringList& candidateIds);
// True when a child or grandchild collection of `collectionId` is one of
// `candidateIds`.
bool GetChildRecord1(const QString& collectionId, const QStringList& candidateIds);
// The collections (three levels) that hold a candidate product or whose child
// or grandchild does, in tree order; sub-collections are examined only below
// an admitted collection.
QList<AdmittedCollection> fillSpCollection(const QStringList& candidateIds);

// ---------------------------------------------------------------------------
// Colours

// "#RRGGBB" (the "#" optional) to a colour value red + 256*green + 65536*blue.
// The argument is left without its leading "#" and in upper case. A pair that
// is not two hexadecimal digits adds 0. Throws run-time 6 (overflow) beyond
// 2147483647.
qint32 ColorFromHex(QString& text);
qint32 ColorFromHex(const QString& text);
// Hexadecimal digits to a number; 0 for any non-digit or for 256 characters
// or more. Throws run-time 6 (overflow) beyond 2147483647.
qint32 HexToNumber(const QString& text);
