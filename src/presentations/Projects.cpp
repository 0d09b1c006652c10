/*
 * Keeps the stored presentations in order: it makes their keys, brings their product rows in
 * Images into line with a source document, renumbers and deletes them, hands them to a publisher
 * and picks the collections they can show. Most functions work straight on the database through
 * the shared DbConnection and keep no state of their own; steps that belong together run in one
 * transaction whose commit is the last call. Publishing is the exception, since it passes its work
 * on through the shared CurrentProjectId and PublishOutputFolder. The collection functions form a
 * chain: CandidateCollectionIds supplies the keys against which fillSpCollection tests the tree.
 * The colour functions at the end touch no database.
 */
#include "presentations/Projects.h"

#include "presentations/FrmProjActions.h"

#include "core/DataHelpers.h"
#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "core/ExternalWindows.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/NameOrder.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "core/ProjectHelpers.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

// Upper limit of the sums in the colour functions. They add up in double, which holds this value
// exactly, so the comparison is exact and the final cast to qint32 stays in range.
constexpr qint64 kMaxLong = std::numeric_limits<qint32>::max();

[[noreturn]] void overflow()
{
    zk::throwRuntimeError(zk::RuntimeError::Overflow, QStringLiteral("Overflow"));
}

// Trailing digits compared by value without any limit on their length:
// leading zeros carry no weight, a longer run of significant digits is larger.
int compareDigitRuns(const QString& a, const QString& b)
{
    // The views returned here point into the caller's strings, so the parameter has to stay a
    // reference; a copy would be gone before the comparison.
    auto significant = [](const QString& s) {
        qsizetype i = 0;
        while (i < s.size() && s.at(i) == QLatin1Char('0'))
            ++i;
        return QStringView(s).mid(i);
    };
    const QStringView x = significant(a);
    const QStringView y = significant(b);
    // Without leading zeros the longer run is the larger number: "007" against "12" becomes "7"
    // against "12", 1 digit against 2, so -1. An empty run equals "0", as both have no significant
    // digits. With equal lengths, comparing the characters gives the numeric order.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

// The columns SQLite's NOCASE collation compares: ASCII letters folded.
int compareNoCase(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a.at(i).unicode();
        char16_t y = b.at(i).unicode();
        if (x >= 'A' && x <= 'Z')
            x = char16_t(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = char16_t(y + 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // Reached when the shorter text is a prefix of the other, or both are equal: the shorter one
    // sorts first, so "ab" comes before "ABC".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

// ---------------------------------------------------------------------------
// Kinds

QString ProjectKindWord(int kind)
{
    // The word becomes the front part of new keys in NewProjectKey, so changing one changes the
    // keys made from then on. ProjectKind::Catalog has no case of its own and takes the default,
    // as does an unknown kind.
    switch (kind) {
    case ProjectKind::EKalto: return QStringLiteral("icatalog");
    case ProjectKind::EOffer: return QStringLiteral("offer");
    case ProjectKind::EOrder: return QStringLiteral("order");
    case ProjectKind::EAlbum: return QStringLiteral("album");
    case ProjectKind::DiscountStore: return QStringLiteral("discountstore");
    case ProjectKind::Supplement: return QStringLiteral("supplement");
    case ProjectKind::ECampaign: return QStringLiteral("salescampign");
    default: return QStringLiteral("catalog");
    }
}

// Unlike ProjectKindWord, an unknown kind yields a null string here instead of passing for a
// catalog.
QString ProjectKindName(int kind)
{
    switch (kind) {
    case ProjectKind::Catalog: return QStringLiteral("Catalog");
    case ProjectKind::EKalto: return QStringLiteral("eKalto Presentation");
    case ProjectKind::EOffer: return QStringLiteral("eOffer");
    case ProjectKind::EOrder: return QStringLiteral("eOrder");
    case ProjectKind::EAlbum: return QStringLiteral("eAlbum");
    case ProjectKind::DiscountStore: return QStringLiteral("Discount Store Catalog");
    case ProjectKind::Supplement: return QStringLiteral("Catalog Supplement");
    case ProjectKind::ECampaign: return QStringLiteral("eCampaign");
    default: return QString();
    }
}

// Joins the kind's word and the next value of the counter "catalogid"; a counter value of 12 gives
// "album12" for an album. All kinds draw on the same counter.
QString NewProjectKey(int kind)
{
    return ProjectKindWord(kind) + NextCounterId(QStringLiteral("catalogid"));
}

bool ProjectHasItems(const QString& projectId)
{
    if (projectId.isEmpty())
        return false;
    // A row whose product was deleted is no item of the presentation.
    return !DbConnection
                .query(QStringLiteral("select Images.PictId from Images inner join tblPictures "
                                      "on tblPictures.IdPict = Images.PictId where Images.ProjectId = ? limit 1"),
                       {projectId})
                .isEmpty();
}

// Clears the four tables that refer to the presentation before its own row in Project. The commit
// follows the last delete, so an error on the way never reaches it.
void DeletePresentation(const QString& projectId)
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("delete from Images where ProjectId = ?"), {projectId});
    DbConnection.execute(QStringLiteral("delete from tblProjectCollection where ProjectId = ?"), {projectId});
    DbConnection.execute(QStringLiteral("delete from tblProjectgatewaypgimgs where Projectid = ?"), {projectId});
    DbConnection.execute(QStringLiteral("delete from CustomCD where ProjectId = ?"), {projectId});
    DbConnection.execute(QStringLiteral("delete from Project where IdProject = ?"), {projectId});
    tx.commit();
}

// ---------------------------------------------------------------------------
// Product list upkeep

void syncProjectImages(const QString& projectId, const QString& sourceId, int kind)
{
    // These three kinds mirror a document: rows that left it are deleted, new ones are added and
    // the rest stay untouched, row ids included. With A, B, B in the document and A, C in Images,
    // C goes, A stays and B is inserted once. An empty document therefore removes every row that
    // has a product key.
    if (kind == ProjectKind::EOffer || kind == ProjectKind::EOrder || kind == ProjectKind::EAlbum) {
        QString itemsOfDocument;
        QVariant source;
        if (kind == ProjectKind::EAlbum) {
            bool ok = false;
            const qlonglong album = sourceId.trimmed().toLongLong(&ok);
            if (!ok)   // an album key is a number; anything else would empty the list
                zk::throwRuntimeError(zk::RuntimeError::TypeMismatch,
                                      QStringLiteral("The album key \"%1\" is not a number.").arg(sourceId));
            // The album key is bound as a number, the offer keys below as text. The conversion is
            // done before the transaction begins, so a bad key changes nothing.
            source = album;
            itemsOfDocument = QStringLiteral(
                "select tblPictures.IDPict from tblPictures inner join AlbumItem on tblPictures.IDPict = AlbumItem.PictId "
                "where AlbumItem.AlbumId = ? order by tblPictures.SequenceI");
        } else {
            source = sourceId;
            const QString table = kind == ProjectKind::EOffer ? QStringLiteral("OfferItem") : QStringLiteral("SupplierOfferItem");
            // A table name cannot be a bound parameter, so it is put into the text; the one arg
            // call fills all three places. It comes from the two literals above, never from the
            // caller.
            itemsOfDocument = QStringLiteral(
                                  "select tblPictures.IDPict from tblPictures inner join %1 on tblPictures.IDPict = %1.PictId "
                                  "where %1.OfferId = ? order by tblPictures.SequenceI")
                                  .arg(table);
        }
        zk::Transaction tx(DbConnection);
        const zk::Recordset items = DbConnection.query(itemsOfDocument, {source});
        QSet<QString> inDocument;
        for (const QVariantList& row : items.rows())
            inDocument.insert(row.value(0).toString().toLower());
        // Products that left the document lose every row of theirs.
        const zk::Recordset current =
            DbConnection.query(QStringLiteral("select distinct PictId from Images where ProjectId = ?"), {projectId});
        QSet<QString> present;
        for (const QVariantList& row : current.rows()) {
            const QString id = row.value(0).toString();
            if (row.value(0).isNull())
                continue;
            // Keys are compared in lower case, but the delete uses the spelling found in Images.
            // Rows without a product key were skipped above and stay.
            if (!inDocument.contains(id.toLower()))
                DbConnection.execute(QStringLiteral("delete from Images where PictId = ? and ProjectId = ?"), {id, projectId});
            else
                present.insert(id.toLower());
        }
        // Products new in the document join at the end, once each.
        for (const QVariantList& row : items.rows()) {
            const QString id = row.value(0).toString();
            if (present.contains(id.toLower()))
                continue;
            DbConnection.execute(QStringLiteral("insert into Images (ProjectId, PictId) values (?, ?)"), {projectId, id});
            // Recording the key at once is what keeps a product listed twice in the document from
            // being inserted twice.
            present.insert(id.toLower());
        }
        tx.commit();
        return;
    }
    // A discount store keeps only products with a discount. A product whose Discount is Null also
    // stays, because Null <= 0 is not true in SQL.
    if (kind == ProjectKind::DiscountStore) {
        zk::Transaction tx(DbConnection);
        const QString undiscounted = QStringLiteral(
            "select IDPict from tblPictures where IDPict in (select PictId from Images where ProjectId = ?) and Discount <= 0");
        // This delete must come before the one on Images: the subquery finds the products through
        // Images and would find none once those rows are gone. The key is bound twice, for the
        // outer condition and for the subquery.
        DbConnection.execute(QStringLiteral("delete from tblProjectCollection where ProjectId = ? and Pictid in (%1)").arg(undiscounted),
                             {projectId, projectId});
        DbConnection.execute(QStringLiteral("delete from Images where ProjectId = ? and PictId in (%1)").arg(undiscounted),
                             {projectId, projectId});
        tx.commit();
        return;
    }
    if (kind == ProjectKind::ECampaign) {
        const zk::Recordset rs =
            DbConnection.query(QStringLiteral("select Gatewaypagetype from CustomCD where ProjectId = ?"), {projectId});
        if (rs.isEmpty() || rs.value(0).isNull())
            return;
        // Only gateway page types 1 and 2 take their product list from the gateway rows; with any
        // other type, a Null or no CustomCD row, Images is left as it is.
        const qint64 type = rs.value(0).toLongLong();
        if (type != 1 && type != 2)
            return;
        zk::Transaction tx(DbConnection);
        // The list is replaced, not merged: a campaign without gateway rows ends up with no
        // products. The insert runs in SequenceI order, so the new row ids follow it.
        DbConnection.execute(QStringLiteral("delete from Images where ProjectId = ?"), {projectId});
        DbConnection.execute(QStringLiteral("insert into Images (ProjectId, PictId) "
                                            "select ?, g.Pictid from tblProjectgatewaypgimgs g "
                                            "inner join tblPictures p on p.IDPict = g.Pictid "
                                            "where g.Projectid = ? order by p.SequenceI, g.rowid"),
                             {projectId, projectId});
        tx.commit();
    }
}

// Key 0 sorts by category and then item code, 1 by item code alone, 2 by item name. Any other key
// throws before the database is touched.
void ResequenceProjectItems(const QString& projectId, int sortKey, const QString& direction)
{
    QString field;
    if (sortKey == 0 || sortKey == 1)
        field = QStringLiteral("ItemCode");
    else if (sortKey == 2)
        field = QStringLiteral("ItemName");
    else
        zk::throwRuntimeError(zk::RuntimeError::InvalidProcedureCall,
                              QStringLiteral("Sort key %1 is not one of 0, 1 and 2.").arg(sortKey));

    // One row of Images with its sort columns. The text is split once while reading, so the
    // comparison does not repeat the split each time it is called.
    struct Item {
        qint64 rowid;
        QString catId;
        QString text;
        QString digits;
    };
    zk::Transaction tx(DbConnection);
    // Rows whose product is missing or has a Flag other than 0 are not read and so keep their old
    // [Index]. Reading by rowid fixes the order that the stable sort preserves among equal rows.
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select i.rowid, p.CatId, p.%1 from Images i inner join tblPictures p on p.IDPict = i.PictId "
                       "where i.ProjectId = ? and p.Flag = 0 order by i.rowid")
            .arg(field),
        {projectId});
    std::vector<Item> items;
    items.reserve(size_t(rs.recordCount()));
    for (const QVariantList& row : rs.rows()) {
        const QString value = row.value(2).toString();
        items.push_back({row.value(0).toLongLong(), row.value(1).toString(), SplitTrailingDigits(value, 1),
                         SplitTrailingDigits(value, 0)});
    }
    // "Desc" turns only the last sort column round, the trailing number:
    // categories and text parts stay ascending (B1, A10, A1b, A2 descending
    // is A10, A2, A1b, B1). Rows equal on every column keep their read order.
    const bool byCategory = sortKey == 0;
    const bool descending = direction.compare(QLatin1String("Desc"), Qt::CaseInsensitive) == 0;
    // Compares category, text part and trailing number in turn, each only when the one before is
    // equal. Ascending, B1, A10, A1b, A2 becomes A2, A10, A1b, B1. Descending swaps the two
    // arguments instead of negating the final result, so equal items still compare as equal, which
    // the sort requires.
    std::stable_sort(items.begin(), items.end(), [byCategory, descending](const Item& a, const Item& b) {
        int c = byCategory ? compareNoCase(a.catId, b.catId) : 0;
        if (c == 0)
            c = zk::CompareNames(a.text, b.text);
        if (c == 0)
            c = descending ? compareDigitRuns(b.digits, a.digits) : compareDigitRuns(a.digits, b.digits);
        return c < 0;
    });
    // Every row's number in one statement: the rows in their new order as one
    // JSON array of row ids, numbered from 1.
    QByteArray order = "[";
    // The opening bracket is already in place, so a size above 1 means that an id precedes and a
    // comma is due.
    for (const Item& item : items) {
        if (order.size() > 1)
            order += ',';
        order += QByteArray::number(item.rowid);
    }
    order += ']';
    // json_each gives array positions from 0 as key, hence the + 1: [7,3,9] numbers row 7 as 1,
    // row 3 as 2 and row 9 as 3. An empty array updates nothing.
    DbConnection.execute(QStringLiteral("update Images set [Index] = j.key + 1 from json_each(?) j where Images.rowid = j.value"),
                         {QVariant::fromValue(zk::Utf8Text{order})});
    tx.commit();
}

// Looks at the two levels below the category, not at the category itself; its own products do not
// make the result true.
bool HasChildCategoryItems(const QString& categoryId, const QString& projectId)
{
    const QString children = QStringLiteral("select IDCat from tblCategories where ParentId = ?");
    const QString products = QStringLiteral(
        "select 1 from tblPictures p inner join Images i on p.IDPict = i.PictId where i.ProjectId = ? and p.CatId = ? limit 1");
    for (const QVariantList& child : DbConnection.query(children, {categoryId}).rows()) {
        const QString childId = child.value(0).toString();
        if (!DbConnection.query(products, {projectId, childId}).isEmpty())
            return true;
        for (const QVariantList& grandchild : DbConnection.query(children, {childId}).rows())
            if (!DbConnection.query(products, {projectId, grandchild.value(0).toString()}).isEmpty())
                return true;
    }
    return false;
}

void cleanGatewayPageProducts(const QString& projectId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select Newitem, Hotitem, Specialty, Specialoffer, Gatewaypagetype from CustomCD where ProjectId = ?"),
        {projectId});
    if (rs.isEmpty())
        return;
    zk::Transaction tx(DbConnection);
    bool allOff = true;
    // Types 1 to 4 match the first four columns of the query in order, so the column list above
    // must not be rearranged. With 0, 1, 0, 0 the rows of types 1, 3 and 4 are deleted and type 2
    // stays.
    for (int type = 1; type <= 4; ++type) {
        const QVariant v = rs.value(type - 1);
        // Only a stored 0 counts as off. A Null keeps the rows of its type and also prevents the
        // reset of the gateway page below.
        const bool off = !v.isNull() && v.toLongLong() == 0;
        if (off)
            DbConnection.execute(QStringLiteral("delete from tblProjectgatewaypgimgs where type = ? and Projectid = ?"),
                                 {type, projectId});
        else
            allOff = false;
    }
    const QVariant gateway = rs.value(4);
    // Page type 2 falls back to 0 only when all four switches are off; other page types are kept.
    if (allOff && !gateway.isNull() && gateway.toLongLong() == 2)
        DbConnection.execute(
            QStringLiteral("update CustomCD set Gatewaypagetype = 0 where Gatewaypagetype = 2 and ProjectId = ?"), {projectId});
    tx.commit();
}

// ---------------------------------------------------------------------------
// Publishing

namespace {

// True when `folder` holds an entry named `name`, letter case ignored: a CD
// built here is read where names do not differ by case.
bool folderHoldsName(const QString& folder, const QString& name)
{
    if (QFileInfo::exists(QDir(folder).filePath(name)))
        return true;
    // The exact test above settles the common case without a listing. This one catches "SPRING"
    // when "Spring" is asked for on a file system that tells them apart, hidden entries included.
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&name](const QString& e) { return e.compare(name, Qt::CaseInsensitive) == 0; });
}

}  // namespace

// Gives callers outside the same name test that publishProject applies, so both agree on what is
// taken.
bool OutputFolderTaken(const QString& folder, const QString& name)
{
    return folderHoldsName(folder, name);
}

void publishProject(QWidget* owner, const QString& projectId, const QString& name, int kind)
{
    if (projectId.isEmpty())
        return;
    if (zk::MsgBox(QStringLiteral("Provide valid destination path to publish catalog"), zk::MsgButtons::OKCancel,
                   zk::MsgIcon::Information) == zk::MsgResult::Cancel)
        return;
    const QString chosen = BrowseForFolder(owner, QString());
    // Set once the first message is confirmed, even if no folder is then chosen; cancelling that
    // message leaves the current presentation unchanged.
    CurrentProjectId = projectId;
    if (chosen.isEmpty())
        return;
    // The name becomes one folder below the chosen one: nothing that names the
    // folder itself, its parent or a deeper path.
    if (!zk::IsSafeFileName(name) || folderHoldsName(chosen, name)) {
        zk::MsgBox(QStringLiteral("Provided catalog path already contains a catalog folder.\r\n"
                                  "Click yes for change the project path"),
                   zk::MsgButtons::OK, zk::MsgIcon::Information);
        return;
    }
    // The folder is handed to the publisher; the run stores it in Project.Path
    // and CustomCD.PPath once it completes, never before.
    const QString output = QDir::toNativeSeparators(QDir(chosen).filePath(name));
    if (!ProjectHasItems(projectId)) {
        zk::MsgBox(QStringLiteral("There are no catalog items in selected catalog"), zk::MsgButtons::OK,
                   zk::MsgIcon::Information);
        return;
    }
    const std::function<void()>& publisher =
        kind == ProjectKind::ECampaign ? External().frmSalesCampaign : External().FrmProgress_Publish;
    // An unset std::function would throw when called, so it is tested before the output folder is
    // handed over.
    if (!publisher) {
        zk::MsgBox(QStringLiteral("The publisher is not available in this build; the presentation was not published."),
                   zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
        return;
    }
    PublishOutputFolder = output;
    // The publisher takes no arguments and the folder reaches it through PublishOutputFolder. The
    // guard clears that on every way out, exceptions included, and only after setProjectPath below
    // has run.
    const auto handed = qScopeGuard([] { PublishOutputFolder.clear(); });
    publisher();
    // The presentation manager, when it is open on this presentation, shows
    // the folder the build went to.
    if (FrmProjActions* manager = FrmProjActions::Instance();
        manager && manager->Projectid.compare(projectId, Qt::CaseInsensitive) == 0)
        manager->setProjectPath();
}

// ---------------------------------------------------------------------------
// Special collections

QStringList CandidateCollectionIds(const QStringList& productIds)
{
    // The whole table is read once and grouped by product, which saves a query for each product.
    // Product keys are folded to lower case here and again at the lookup.
    QHash<QString, QStringList> memberships;
    const zk::Recordset rs =
        DbConnection.query(QStringLiteral("select IDPict, IDCat from tblCollectionProduct order by rowid"));
    for (const QVariantList& row : rs.rows())
        memberships[row.value(0).toString().toLower()].append(row.value(1).toString());
    // The result follows the order of the products and may repeat a collection: if P1 is in C1 and
    // C2 and P2 in C2, it is C1, C2, C2. A product in no collection adds nothing.
    QStringList ids;
    for (const QString& product : productIds)
        ids += memberships.value(product.toLower());
    return ids;
}

// Collection keys must match in letter case too, unlike the product keys in
// CandidateCollectionIds.
bool chkCollectionexistence(const QString& collectionId, const QStringList& candidateIds)
{
    return candidateIds.contains(collectionId, Qt::CaseSensitive);
}

// Tests the two levels below the collection, each child before its own children, and stops at the
// first match. The collection itself is left to the caller.
bool GetChildRecord1(const QString& collectionId, const QStringList& candidateIds)
{
    const QString children = QStringLiteral("select IDCat from tblCollection where ParentId = ?");
    for (const QVariantList& child : DbConnection.query(children, {collectionId}).rows()) {
        const QString childId = child.value(0).toString();
        if (chkCollectionexistence(childId, candidateIds))
            return true;
        for (const QVariantList& grandchild : DbConnection.query(children, {childId}).rows())
            if (chkCollectionexistence(grandchild.value(0).toString(), candidateIds))
                return true;
    }
    return false;
}

QList<AdmittedCollection> fillSpCollection(const QStringList& candidateIds)
{
    QList<AdmittedCollection> admitted;
    const QString children = QStringLiteral("select IDCat, Category from tblCollection where ParentId = ? "
                                            "order by Category COLLATE LOCALIZED");
    // Goes down from "Root" through at most three levels, which also ends the recursion should the
    // parent links form a loop.
    std::function<void(const QString&, int)> walk = [&](const QString& parent, int level) {
        for (const QVariantList& row : DbConnection.query(children, {parent}).rows()) {
            const QString id = row.value(0).toString();
            // A collection that is no candidate itself is still admitted when one or two levels
            // below it holds one, so that the path to it is shown. If only B under A is a
            // candidate, the list gets A at level 1, then B at level 2.
            if (!chkCollectionexistence(id, candidateIds) && !GetChildRecord1(id, candidateIds))
                continue;
            // Appending before going down places each parent ahead of its children, and siblings
            // follow in name order.
            admitted.append({id, row.value(1).toString(), level});
            if (level < 3)
                walk(id, level + 1);
        }
    };
    walk(QStringLiteral("Root"), 1);
    return admitted;
}

// ---------------------------------------------------------------------------
// Colours

qint32 HexToNumber(const QString& text)
{
    // Texts of 256 characters or more count as 0, without an overflow error. Below that length the
    // weight remains finite as a double.
    if (text.size() >= 256)
        return 0;
    // One character that is no hex digit, a sign or a blank included, makes the whole text 0. An
    // empty text also gives 0.
    auto isHex = [](char16_t c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); };
    for (const QChar c : text)
        if (!isHex(c.unicode()))
            return 0;
    double sum = 0;
    double weight = 1;
    // Adds the digits from the right: "1A" is 10 * 1 + 1 * 16 = 26. Leading zeros add nothing, so
    // length alone does not overflow; "7FFFFFFF" still fits and "80000000" throws.
    for (qsizetype i = text.size() - 1; i >= 0; --i, weight *= 16) {
        const int digit = QString(text.at(i)).toInt(nullptr, 16);
        sum += digit * weight;
        if (sum > double(kMaxLong))
            overflow();
    }
    return qint32(sum);
}

// Also changes the caller's text: a leading '#' is removed and the letters become upper case.
// Callers that need their text unchanged use the const overload.
qint32 ColorFromHex(QString& text)
{
    if (text.startsWith(QLatin1Char('#')))
        text.remove(0, 1);
    text = text.toUpper();
    double sum = 0;
    double weight = 1;
    // The first pair has the lowest weight, so red of an RRGGBB text lands in the low byte:
    // "#FF8000" gives 255 + 128 * 256 + 0 = 33023. A pair that is not hex counts as 0, and a
    // single last digit is read as a number of its own.
    for (qsizetype i = 0; i < text.size(); i += 2, weight *= 256) {
        sum += HexToNumber(text.mid(i, 2)) * weight;
        if (sum > double(kMaxLong))
            overflow();
    }
    return qint32(sum);
}

qint32 ColorFromHex(const QString& text)
{
    // The named, non-const copy selects the overload that edits its argument; passing the
    // parameter itself would call this function again without end.
    QString copy = text;
    return ColorFromHex(copy);
}
