#pragma once
// The category table tblCategories: its special rows, the tree shape, the
// running number of category-driven codes and names, and the creation of a
// category row. Every value reaches SQL as a bound parameter: category keys are
// built from the user's category name and may hold any character.
//
// All routines work on the program's one connection (DbConnection) and throw
// zk::AppError on a database failure; the windows trap and report.
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace CategoryIds {
inline const QString Root = QStringLiteral("Root");            // IDCat of the root row
inline const QString HeadRoot = QStringLiteral("HeadRoot");    // ParentId of the root row
inline const QString DefaultCategory = QStringLiteral("newcollection");
inline const QString RootName = QStringLiteral("Category");    // Category of the root row
}  // namespace CategoryIds

// The deepest level below the root that the category trees show (root = 0).
constexpr int MaxCategoryLevel = 3;
// Longest category name and code that reach the table.
constexpr int kCategoryNameMax = 50;
constexpr int kCategoryCodeMax = 5;

// One row of tblCategories. StartVal and LastVal may be Null.
struct CategoryRecord {
    QString id;        // IDCat
    QString name;      // Category
    QString parentId;  // ParentId
    QString code;      // CatCode
    int indexId = 0;   // IndexId
    std::optional<qint64> startVal;
    std::optional<qint64> lastVal;
};

// The row of `id`, or nothing.
std::optional<CategoryRecord> ReadCategory(const QString& id);

// True when at least one row has `id` as its ParentId.
bool GetChildRecord(const QString& id);

// True when tblPictures holds a product of category `id`.
bool CategoryHasProducts(const QString& id);

// Number of steps from `id` up to the root row (root 0, top level 1); -1 when
// the row does not exist or the parent chain is broken.
int CategoryLevel(const QString& id);

// `id` followed by every category below it, depth first (a child, then its
// descendants, then the next child). Stops at cycles.
QStringList CategorySubtree(const QString& id);

// Number of levels below `id` (0 for a category without children).
int CategorySubtreeHeight(const QString& id);

// The key of a new category: "Cat", the first four characters of the name (the
// whole name when shorter), the date "MM-DD-YY" and the time of day
// ("hh:mm:ss AM"), every blank and ":" replaced by "_". Characters of the name
// part that are neither letters nor digits also become "_", so that a key never
// carries a quote, a path separator or markup. Locale-free.
QString MakeCategoryKey(const QString& name, const QDateTime& when);

// MakeCategoryKey made unique against tblCategories by appending "_2", "_3", ...
QString UniqueCategoryKey(const QString& name, const QDateTime& when = QDateTime::currentDateTime());

// One more than the largest IndexId among the rows with `parentId` (1 when none).
int NextCategoryIndexId(const QString& parentId);

// Inserts a category row (Category, ParentId, IndexId, IDCat, CatCode, StartVal;
// LastVal stays Null) and returns its new key.
QString InsertCategoryRow(const QString& name, const QString& parentId, const QString& code, qint64 startVal,
                          const QDateTime& when = QDateTime::currentDateTime());

// True when a code or name rule makes codes or names from the category
// ("categorydriven", letter case ignored).
bool IsCategoryDriven(const QString& rule);

// Thrown inside a user command when a routine has already reported its
// failure: the command rolls its transaction back and reports nothing more.
struct AlreadyReported {};
