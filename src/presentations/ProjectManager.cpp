/*
 * Lists presentations by kind, builds the queries for the products under a category or collection
 * node, and removes such products from a presentation. The node key "allimgs" stands for all
 * products of the presentation in most of these functions. Removal by category or collection first
 * collects product keys and then hands them to RemoveProducts, the one place here that deletes.
 * Product records themselves are never touched, only their links to the presentation. The last
 * function passes a presentation on for spreadsheet export.
 */
#include "presentations/ProjectManager.h"

#include "core/SharedState.h"
#include "platform/Paths.h"
#include "presentations/Projects.h"

#include "core/Handover.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The products of a category node, two category levels below it.
const QString kCategoryGroupProducts = QStringLiteral(
    "select IDPict from tblPictures, Images where tblPictures.IDPict = Images.PictId and Images.ProjectId = ? "
    "and (CatId = ? or CatId in (select IDCat from tblCategories where ParentId = ?) "
    "or CatId in (select IDCat from tblCategories where ParentId in "
    "(select IDCat from tblCategories where ParentId = ?)))");
const QString kAllProducts = QStringLiteral(
    "select IDPict from tblPictures, Images where tblPictures.IDPict = Images.PictId and Images.ProjectId = ?");

// Takes the first column by position, so a query passed here must select the key first; an empty
// result gives an empty list.
QStringList firstColumn(const zk::Recordset& rs)
{
    QStringList out;
    for (const QVariantList& row : rs.rows())
        out << row.value(0).toString();
    return out;
}

}  // namespace

const QList<int>& ManagedKinds()
{
    static const QList<int> kinds = {ProjectKind::EKalto, ProjectKind::EOffer, ProjectKind::EAlbum,
                                     ProjectKind::Supplement, ProjectKind::ECampaign};
    return kinds;
}

// A kind outside ManagedKinds gives an empty caption, so a kind added there needs its case here
// too.
QString KindFolderCaption(int kind)
{
    switch (kind) {
    case ProjectKind::EKalto: return QStringLiteral("eKalto Presentation");
    case ProjectKind::EOffer: return QStringLiteral("eOffer");
    case ProjectKind::EAlbum: return QStringLiteral("eAlbum");
    case ProjectKind::Supplement: return QStringLiteral("Catalog Supplement");
    case ProjectKind::ECampaign: return QStringLiteral("eCampaign");
    default: return QString();
    }
}

QList<ListedPresentation> PresentationsOfKind(int kind)
{
    QList<ListedPresentation> out;
    // The kind is stored in CustomCD, not in Project, so a project without a design settings row
    // is not listed under any kind.
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select Name, IdProject from Project, CustomCD where Project.IdProject = CustomCD.ProjectId "
                       "and Catalogtype = ?"),
        {kind});
    // The query returns name then key, while the entry is built with the key first, hence the
    // swapped indexes.
    for (const QVariantList& row : rs.rows())
        out.append({row.value(1).toString(), row.value(0).toString()});
    return out;
}

QStringList AllPresentationIds()
{
    return firstColumn(DbConnection.query(QStringLiteral("select IdProject from Project")));
}

// An empty result means the name cannot be used as a file name or the folder is already taken.
// Only the path is worked out here; nothing is created.
QString BuildOutputFolder(const QString& chosen, const QString& name)
{
    if (!zk::IsSafeFileName(name) || OutputFolderTaken(chosen, name))
        return QString();
    return QDir::toNativeSeparators(QDir(chosen).filePath(name));
}

// Returns the SQL with its values in the order of the question marks; the two are built side by
// side and must stay in step. For category key 12 in presentation P the values are 12, P; for
// "allimgs" the CatId condition is left out and only P remains.
PaneQuery ThumbsQuery(const QString& projectId, const QString& nodeKey, bool collection)
{
    const bool all = nodeKey == QLatin1String("allimgs");
    if (!collection) {
        QString sql = QStringLiteral("select IDPict, ItemCode, OFileName, PictFileName from tblPictures, Images where ");
        zk::Params params;
        if (!all) {
            sql += QStringLiteral("CatId = ? and ");
            params << nodeKey;
        }
        // A Null Flag counts as 0, so products that never had a flag set are shown as well.
        sql += QStringLiteral("tblPictures.IDPict = Images.PictId and Images.ProjectId = ? and ifnull(Flag, 0) = 0 "
                              "order by SequenceI");
        params << projectId;
        return {sql, params};
    }
    // A product can sit in several collections of the presentation, and the join then yields it
    // once for each; distinct brings identical rows down to one.
    QString sql = QStringLiteral("select distinct tblPictures.IDPict, ItemCode, OFileName, PictFileName "
                                 "from tblPictures, Images, tblProjectCollection where ");
    zk::Params params;
    if (!all) {
        sql += QStringLiteral("tblProjectCollection.CollectionId = ? and ");
        params << nodeKey;
    }
    sql += QStringLiteral("tblPictures.IDPict = Images.PictId and Images.PictId = tblProjectCollection.Pictid "
                          "and tblProjectCollection.ProjectId = ? and ifnull(Flag, 0) = 0");
    params << projectId;
    return {sql, params};
}

// The meaning of id depends on the last argument: a product key when category is false, otherwise
// a category key or "allimgs".
bool chkCollectionimg(const QString& projectId, const QString& id, bool category)
{
    if (!category)
        return !DbConnection
                    .query(QStringLiteral("select Pictid from tblProjectCollection where Pictid = ? and ProjectId = ? limit 1"),
                           {id, projectId})
                    .isEmpty();
    if (id == QLatin1String("allimgs"))
        return !DbConnection
                    .query(QStringLiteral("select Images.PictId from tblProjectCollection, Images where "
                                          "Images.PictId = tblProjectCollection.Pictid and "
                                          "Images.ProjectId = tblProjectCollection.ProjectId and Images.ProjectId = ? limit 1"),
                           {projectId})
                    .isEmpty();
    // Looks only at products filed directly under this category; CategoryRemovalQuestion therefore
    // asks again for each subcategory.
    return !DbConnection
                .query(QStringLiteral("select Pictid from tblProjectCollection where Pictid in "
                                      "(select IDPict from tblPictures where CatId = ?) and ProjectId = ? limit 1"),
                       {id, projectId})
                .isEmpty();
}

// The result is the code CategoryRemovalText expects: 1 for a category without subcategories, 0
// for one with subcategories, and 2 as soon as a checked category has a product in a special
// collection. With subcategories A and B where only B has such a product, A passes and B returns
// 2.
int CategoryRemovalQuestion(const QString& projectId, const QString& categoryKey)
{
    const QStringList subs = firstColumn(
        DbConnection.query(QStringLiteral("select IDCat from tblCategories where ParentId = ?"), {categoryKey}));
    if (subs.isEmpty())
        return chkCollectionimg(projectId, categoryKey, true) ? 2 : 1;
    for (const QString& sub : subs)
        if (chkCollectionimg(projectId, sub, true))
            return 2;
    return 0;
}

QString CategoryRemovalText(int showMsg)
{
    switch (showMsg) {
    case 0:
        return QStringLiteral("If selected category contain sub groups then its sub groups are also deleted. "
                              "Are you sure about deletion of selected category?");
    case 1:
        return QStringLiteral("Are you sure about deletion of selectedcategory?");
    default:
        return QStringLiteral("Selected category group contain products, which are also added in special collection "
                              "group ,if you delete selected category then it is removed from special collection "
                              "group as well. Are you sure about deletion of selected category?");
    }
}

// Deletes without asking, so any confirmation has to come first. The count returned is that of the
// products found by the query.
int RemoveCategoryGroup(const QString& projectId, const QString& categoryKey)
{
    const QStringList products =
        categoryKey == QLatin1String("allimgs")
            ? firstColumn(DbConnection.query(kAllProducts, {projectId}))
            : firstColumn(DbConnection.query(kCategoryGroupProducts, {projectId, categoryKey, categoryKey, categoryKey}));
    RemoveProducts(projectId, products, false);
    return int(products.size());
}

// Takes products out of the special collections only; their rows in Images stay, so they remain in
// the presentation.
int RemoveCollectionGroup(const QString& projectId, const QString& collectionKey)
{
    QString sql = QStringLiteral(
        "select tblCollectionProduct.IDPict from tblCollectionProduct, tblProjectCollection "
        "where tblCollectionProduct.IDPict = tblProjectCollection.Pictid and tblProjectCollection.ProjectId = ?");
    zk::Params params{projectId};
    if (collectionKey != QLatin1String("allimgs")) {
        // Covers the collection and its direct children, one level less than the category query.
        // The key is bound twice, once for each side of the "or".
        sql += QStringLiteral(" and (tblCollectionProduct.IDCat = ? or tblCollectionProduct.IDCat in "
                              "(select IDCat from tblCollection where tblCollection.ParentId = ?))");
        params << collectionKey << collectionKey;
    }
    const QStringList products = firstColumn(DbConnection.query(sql, params));
    RemoveProducts(projectId, products, true);
    return int(products.size());
}

// All deletions share one transaction, so a failure part way leaves every product in place. An
// empty list changes nothing.
void RemoveProducts(const QString& projectId, const QStringList& productIds, bool collectionsOnly)
{
    zk::Transaction tx(DbConnection);
    for (const QString& id : productIds) {
        // When a product leaves the presentation its collection rows must go too, or they would
        // point to a product the presentation no longer holds; the second delete therefore runs in
        // both cases.
        if (!collectionsOnly)
            DbConnection.execute(QStringLiteral("delete from Images where PictId = ? and ProjectId = ?"), {id, projectId});
        // No collection key is part of the condition, so the product leaves every special
        // collection of this presentation; other presentations keep theirs.
        DbConnection.execute(QStringLiteral("delete from tblProjectCollection where Pictid = ? and ProjectId = ?"),
                             {id, projectId});
    }
    tx.commit();
}

// Checks only products filed directly under the node, not those in its children, and gives
// "allimgs" no special treatment: it is compared as an ordinary key.
bool NodeStillHasProducts(const QString& projectId, const QString& nodeKey, bool collection)
{
    if (collection)
        return !DbConnection
                    .query(QStringLiteral("select tblCollectionProduct.IDPict from tblCollectionProduct, tblProjectCollection "
                                          "where tblCollectionProduct.IDPict = tblProjectCollection.Pictid and "
                                          "tblCollectionProduct.IDCat = ? and tblProjectCollection.ProjectId = ? limit 1"),
                           {nodeKey, projectId})
                    .isEmpty();
    return !DbConnection
                .query(QStringLiteral("select IDPict from tblPictures, Images where tblPictures.IDPict = Images.PictId "
                                      "and CatId = ? and Images.ProjectId = ? limit 1"),
                       {nodeKey, projectId})
                .isEmpty();
}

bool KindAllowsRemoval(int kind)
{
    return kind == ProjectKind::Catalog || kind == ProjectKind::EKalto || kind == ProjectKind::DiscountStore ||
           kind == ProjectKind::Supplement || kind == ProjectKind::ECampaign;
}

// Narrower than KindAllowsRemoval: Catalog and eCampaign allow products to be removed but not
// single collection items.
bool KindAllowsCollectionItemRemoval(int kind)
{
    return kind == ProjectKind::EKalto || kind == ProjectKind::DiscountStore || kind == ProjectKind::Supplement;
}

// An eOffer, eOrder or eAlbum exports the document it was made from, whose key WriteProject stores
// in Typeid; the other kinds hand over their own product query.
void HandPresentationToSpreadsheet(const QString& projectId, int kind)
{
    if (projectId.isEmpty())
        return;
    if (kind == ProjectKind::EOffer || kind == ProjectKind::EOrder || kind == ProjectKind::EAlbum) {
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("select TypeId from Project where IdProject = ?"), {projectId});
        if (rs.isEmpty())
            return;
        const QString source = rs.text(QStringLiteral("TypeId")).trimmed();
        // Without a source key there is no document to export, so the call ends without a message,
        // as it does for an unknown presentation.
        if (source.isEmpty())
            return;
        // Album 2, customer offer 3, supplier order 4.
        const int document = kind == ProjectKind::EAlbum ? 2 : kind == ProjectKind::EOffer ? 3 : 4;
        ExportDocument(document, source);
        return;
    }
    HandToSpreadsheet(1, PresentationProductsSql(projectId), QString());
}
