/*
 * Gathers the products a presentation may contain and writes the chosen ones to the database.
 * CandidateList keeps the rows in order, a set of their ids to catch duplicates, and a grid array
 * that shows them only after ReBind. The ProductCriteria functions turn a criterion, a tree node
 * or a stored presentation into queries and feed the records to the list. insertInimagesDB then
 * takes the ids in list order and writes Images first and tblProjectCollection second, since the
 * second step reads what the first has written.
 */
#include "presentations/ProjectProducts.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "presentations/ProjectOptions.h"
#include "presentations/Projects.h"

#include <QHash>

#include <cstdio>

namespace {

// Keeps null apart from empty text: null stays null, and everything else becomes trimmed text.
QVariant trimmedOrNull(const QVariant& v)
{
    return v.isNull() ? QVariant() : QVariant(v.toString().trimmed());
}

// The columns carry the alias p, so each query that uses them must name tblPictures p. They
// include the four fields fromRecord reads.
const QString kProductColumns = QStringLiteral("p.IDPict, p.PictFileName, p.ItemName, p.ItemCode");

// Rows of texts as one JSON array of arrays: many rows go into the database
// with one statement (json_each), in their order.
class JsonRows {
public:
    void add(std::initializer_list<QStringView> texts)
    {
        // The first row also opens the outer array, whose closing bracket is left to param().
        // After add({"7", "A"}) the buffer holds [["7","A"] and param() supplies the last bracket.
        m_text += m_text.isEmpty() ? "[[" : ",[";
        bool first = true;
        for (QStringView text : texts) {
            if (!first)
                m_text += ',';
            first = false;
            appendString(text);
        }
        m_text += ']';
    }
    // Without rows the parameter is an empty array, so json_each yields nothing and the insert
    // writes no row. The buffer itself stays open, so further rows could still be added.
    QVariant param() const { return QVariant::fromValue(zk::Utf8Text{m_text.isEmpty() ? QByteArray("[]") : m_text + ']'}); }

private:
    void appendString(QStringView text)
    {
        m_text += '"';
        // Works on UTF-8 bytes: quotes, backslashes and control characters are escaped, and the
        // bytes of longer characters pass through unchanged.
        for (const char c : text.toUtf8()) {
            if (c == '"' || c == '\\') {
                m_text += '\\';
                m_text += c;
            } else if (uchar(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", unsigned(uchar(c)));
                m_text += escaped;
            } else {
                m_text += c;
            }
        }
        m_text += '"';
    }
    QByteArray m_text;
};

}  // namespace

// ---------------------------------------------------------------------------
// CandidateList

CandidateList::CandidateList()
{
    // Rows 1 to 0 describe an empty grid with the columns 0 to 3. The file name and id columns
    // have no caption.
    m_array.ReDim(1, 0, 0, 3);
    m_array.SetCaptions({QStringLiteral("Name"), QStringLiteral("Code"), QString(), QString()});
}

// Returns the ids in list order, the order in which insertInimagesDB writes its candidates when
// the whole list is stored.
QStringList CandidateList::ids() const
{
    QStringList out;
    out.reserve(qsizetype(m_rows.size()));
    for (const Candidate& c : m_rows)
        out << c.id;
    return out;
}

Candidate CandidateList::fromRecord(const zk::Recordset& rs)
{
    return {trimmedOrNull(rs.value(QStringLiteral("ItemName"))), trimmedOrNull(rs.value(QStringLiteral("ItemCode"))),
            trimmedOrNull(rs.value(QStringLiteral("PictFileName"))), rs.text(QStringLiteral("IdPict")).trimmed()};
}

// Adds one record unless its trimmed id is already listed; a duplicate leaves the earlier row in
// its place. The grid is not refreshed here, so a caller must ReBind after its last row.
bool CandidateList::Addintoimglst(const zk::Recordset& rs)
{
    const QString id = rs.text(QStringLiteral("IdPict")).trimmed();
    if (m_ids.contains(id))
        return false;
    m_rows.push_back(fromRecord(rs));
    m_ids.insert(id);
    return true;
}

void CandidateList::AddInImgLst(zk::Recordset& rs, int mode)
{
    // Mode 0 replaces the list and mode 1 appends to it. Any other mode returns without touching
    // the rows or the grid.
    if (mode == 0) {
        ClearImgLst();
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            // Only mode 0 leaves out products without a picture file name; mode 1 and Load keep
            // them.
            if (rs.text(QStringLiteral("PictFileName")).isEmpty())
                continue;
            m_rows.push_back(fromRecord(rs));
            m_ids.insert(m_rows.back().id);
        }
    } else if (mode == 1) {
        // The result is ignored on purpose of the loop: a record already listed is simply passed
        // over.
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            Addintoimglst(rs);
    } else {
        return;
    }
    ReBind();
}

// Replaces the list with every record as it comes, without looking for duplicates or missing file
// names, so the query decides what appears.
void CandidateList::Load(zk::Recordset& rs)
{
    m_rows.clear();
    m_ids.clear();
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        m_rows.push_back(fromRecord(rs));
        m_ids.insert(m_rows.back().id);
    }
    ReBind();
}

void CandidateList::ClearImgLst()
{
    m_rows.clear();
    m_ids.clear();
    ReBind();
}

void CandidateList::Remove(const QSet<QString>& ids)
{
    std::vector<Candidate> kept;
    kept.reserve(m_rows.size());
    for (Candidate& c : m_rows)
        if (!ids.contains(c.id))
            kept.push_back(std::move(c));
    m_rows.swap(kept);
    // The set is rebuilt from the rows that remain, so the removed products can be added again
    // later.
    m_ids.clear();
    for (const Candidate& c : m_rows)
        m_ids.insert(c.id);
    ReBind();
}

void CandidateList::ReBind()
{
    // The grid counts rows from 1 and the vector from 0, so m_rows[0] goes to grid row 1. An empty
    // list gives the bounds 1 to 0, and the loop does not run.
    m_array.ReDim(1, int(m_rows.size()), 0, 3);
    for (int r = 0; r < int(m_rows.size()); ++r) {
        const Candidate& c = m_rows[size_t(r)];
        m_array.SetValue(r + 1, 0, c.name);
        m_array.SetValue(r + 1, 1, c.code);
        m_array.SetValue(r + 1, 2, c.file);
        m_array.SetValue(r + 1, 3, c.id);
    }
    m_array.ReBind();
}

// ---------------------------------------------------------------------------
// Criteria

namespace ProductCriteria {

// The position of a caption is the criterion number that ChkImgOpts switches on, so both must keep
// the same order.
QStringList CriterionCaptions()
{
    return {QStringLiteral("Products after Date Inserted"), QStringLiteral("Selection Basket"),
            QStringLiteral("Category wise"), QStringLiteral("Special Collection view items"), QStringLiteral("New Items"),
            QStringLiteral("Special offer"), QStringLiteral("Speciality"), QStringLiteral("Hot items"),
            QStringLiteral("Discount items")};
}

void AddEntireCatalog(CandidateList& list)
{
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select IDPict, ItemName, ItemCode, PictFileName from tblPictures order by ItemCode"));
    // Mode 0 replaces whatever was listed and drops products that have no picture file name.
    list.AddInImgLst(rs, 0);
}

namespace {

void appendProductsOf(CandidateList& list, const QString& categoryId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select %1 from tblPictures p where p.CatId = ? and p.Flag = 0 order by p.SequenceI").arg(kProductColumns),
        {categoryId});
    // moveFirst and moveNext change the record position, so the loop runs on a copy that is not
    // const.
    zk::Recordset r = rs;
    for (r.moveFirst(); !r.eof(); r.moveNext())
        list.Addintoimglst(r);
}

void appendMembersOf(CandidateList& list, const QString& collectionId)
{
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select %1 from tblPictures p inner join tblCollectionProduct c on p.IDPict = c.IDPict "
                       "where c.IDCat = ? and p.Flag = 0 order by p.SequenceI")
            .arg(kProductColumns),
        {collectionId});
    // A product that belongs to several visited collections stays where it was first added.
    for (rs.moveFirst(); !rs.eof(); rs.moveNext())
        list.Addintoimglst(rs);
}

// The two-level walk: own products, then for each child (by name) the
// products of its children and then its own.
void walk(CandidateList& list, const QString& id, const QString& table,
          void (*append)(CandidateList&, const QString&))
{
    // For a node A with the children B and C, where B has a child D, the order is A, D, B, C.
    // Levels below the grandchildren are not visited.
    append(list, id);
    // A table name cannot be bound as a value, so it is put into the text; the two callers pass
    // fixed names. The id is bound.
    const QString children = QStringLiteral("select IDCat from %1 where ParentId = ? "
                                            "order by Category COLLATE LOCALIZED").arg(table);
    for (const QVariantList& child : DbConnection.query(children, {id}).rows()) {
        const QString childId = child.value(0).toString();
        for (const QVariantList& grandchild : DbConnection.query(children, {childId}).rows())
            append(list, grandchild.value(0).toString());
        append(list, childId);
    }
    // The append functions do not refresh the grid, so one ReBind covers the whole walk.
    list.ReBind();
}

}  // namespace

void AddCatWise(CandidateList& list, const QString& categoryId)
{
    walk(list, categoryId, QStringLiteral("tblCategories"), &appendProductsOf);
}

void AddSpecialcollectionwise(CandidateList& list, const QString& collectionId)
{
    walk(list, collectionId, QStringLiteral("tblCollection"), &appendMembersOf);
}

// Looks only below the node and stops at the first product found in a child or grandchild.
// Products of the node itself are not considered, so ChkImgOpts asks for those separately.
bool GetChildRecord(const QString& id, bool collection)
{
    const QString children = collection ? QStringLiteral("select IDCat from tblCollection where ParentId = ?")
                                        : QStringLiteral("select IDCat from tblCategories where ParentId = ?");
    // The second level of a collection is found through the members' parent.
    const QString grandchildren = collection ? QStringLiteral("select IDCat from tblCollectionProduct where ParentId = ?")
                                             : children;
    const QString products = collection ? QStringLiteral("select 1 from tblCollectionProduct where IDCat = ? limit 1")
                                        : QStringLiteral("select 1 from tblPictures where CatId = ? limit 1");
    for (const QVariantList& child : DbConnection.query(children, {id}).rows()) {
        const QString childId = child.value(0).toString();
        if (!DbConnection.query(products, {childId}).isEmpty())
            return true;
        for (const QVariantList& grandchild : DbConnection.query(grandchildren, {childId}).rows())
            if (!DbConnection.query(products, {grandchild.value(0)}).isEmpty())
                return true;
    }
    return false;
}

// Appends the products of one criterion to the list, or tells the user that there are none. Cases
// 2 and 3 walk a tree and return by themselves; the other valid cases only prepare a query, a
// message and an icon for the common end.
void ChkImgOpts(CandidateList& list, int index, const QDate& date, const QString& nodeTag, bool rootNode)
{
    // The second placeholder takes the condition of the criterion: with "Discount > 0" the query
    // reads "where p.Discount > 0", so the condition must begin with a column name.
    const QString flagged = QStringLiteral("select %1 from tblPictures p where p.%2 order by p.ItemCode");
    QString sql;
    zk::Params params;
    QString nothing;
    zk::MsgIcon icon = zk::MsgIcon::Information;
    switch (index) {
    case 0:
        // Without a valid date nothing is asked and no message appears.
        if (!date.isValid())
            return;
        sql = QStringLiteral("select %1 from tblPictures p where date(p.DateInDB) <= date(?) order by p.ItemCode").arg(kProductColumns);
        params << date.toString(Qt::ISODate);
        nothing = QStringLiteral("There is no catalog supplement data for the date provided\r\nPlease try it with another Date");
        icon = zk::MsgIcon::Critical;
        break;
    case 1:
        // Basket rows whose product is gone are passed over.
        sql = QStringLiteral("select %1 from Enquiry e inner join tblPictures p on p.IDPict = e.PictId order by p.ItemCode, e.rowid")
                  .arg(kProductColumns);
        nothing = QStringLiteral("There is no catalog products in selection basket.");
        icon = zk::MsgIcon::Critical;
        break;
    case 2:
    case 3: {
        // The root and a node without a tag name no group, so the list stays as it is.
        if (rootNode || nodeTag.isEmpty())
            return;
        const bool collection = index == 3;
        // The node's own products are checked first, and GetChildRecord searches the two levels
        // below only when there are none.
        const bool holds =
            !DbConnection.query(collection ? QStringLiteral("select 1 from tblCollectionProduct where IDCat = ? limit 1")
                                           : QStringLiteral("select 1 from tblPictures where CatId = ? limit 1"),
                                {nodeTag})
                 .isEmpty() ||
            GetChildRecord(nodeTag, collection);
        if (!holds) {
            zk::MsgBox(collection ? QStringLiteral("There is no catalog products in the selected collection group.")
                                  : QStringLiteral("There is no catalog products assigned in the selected collection group."),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
            return;
        }
        if (collection)
            AddSpecialcollectionwise(list, nodeTag);
        else
            AddCatWise(list, nodeTag);
        // The walk has already added the rows and refreshed the grid, so the common query below
        // must not run.
        return;
    }
    case 4:
        sql = flagged.arg(kProductColumns, QStringLiteral("ChkNew <> 0"));
        nothing = QStringLiteral("There is no cataog products, assigned for new release / launch announcement");
        break;
    case 5:
        sql = flagged.arg(kProductColumns, QStringLiteral("SpecialOffer <> 0"));
        nothing = QStringLiteral("There is no cataog products, assigned for special offer");
        break;
    case 6:
        sql = flagged.arg(kProductColumns, QStringLiteral("ChkSpeciality <> 0"));
        nothing = QStringLiteral("There is no cataog products, assigned for speciality product announcement");
        break;
    case 7:
        sql = flagged.arg(kProductColumns, QStringLiteral("ChkHote <> 0"));
        nothing = QStringLiteral("There is no cataog products, assigned for hot pick products");
        break;
    case 8:
        sql = flagged.arg(kProductColumns, QStringLiteral("Discount > 0"));
        nothing = QStringLiteral("There is no cataog products, with discount assigned.");
        break;
    default:
        return;
    }
    // For the flag criteria and the basket params is empty; only the date criterion binds a value.
    zk::Recordset rs = DbConnection.query(sql, params);
    if (rs.isEmpty()) {
        zk::MsgBox(nothing, zk::MsgButtons::OK, icon);
        return;
    }
    // Mode 1 adds to the products already listed. A product that is in the basket twice therefore
    // appears once.
    list.AddInImgLst(rs, 1);
}

void fillImagearray(CandidateList& list, int kind, const QString& projectId, const QString& sourceId)
{
    const QString columns = QStringLiteral("p.IDPict, p.ItemCode, p.ItemName, p.PictFileName");
    QString sql;
    QVariant source;
    // These three kinds take their products from a source document, and the other kinds from their
    // own rows in Images.
    if (kind == ProjectKind::EAlbum || kind == ProjectKind::EOffer || kind == ProjectKind::EOrder) {
        bool ok = !sourceId.trimmed().isEmpty();
        if (kind == ProjectKind::EAlbum) {
            // An album id must be a whole number, so "" and "abc" both clear ok. The offer kinds
            // use their id as text and only need it not to be blank.
            source = sourceId.trimmed().toLongLong(&ok);
            sql = QStringLiteral("select %1 from tblPictures p where p.IDPict in (select PictId from AlbumItem where AlbumId = ?) "
                                 "order by p.SequenceI");
        } else {
            source = sourceId;
            // The two-argument arg replaces both placeholders in one pass. Passing "%1" for the
            // first puts it back, so that only the table name is settled here and the columns can
            // be filled in below.
            sql = QStringLiteral("select %1 from tblPictures p where p.IDPict in (select PictId from %2 where OfferId = ?) "
                                 "order by p.SequenceI")
                      .arg(QStringLiteral("%1"), kind == ProjectKind::EOffer ? QStringLiteral("OfferItem")
                                                                             : QStringLiteral("SupplierOfferItem"));
        }
        if (!ok) {
            // The list is emptied before the message, so that products loaded earlier are not
            // taken for those of this presentation.
            list.ClearImgLst();
            zk::MsgBox(QStringLiteral("The %1 has no source document (\"%2\"); its product list is empty.")
                           .arg(ProjectKindName(kind), sourceId),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
            return;
        }
        sql = sql.arg(columns);
    } else {
        source = projectId;
        // A product with several Images rows is listed once, at its smallest Index: with 4 and 2
        // it sorts as 2. A null Index is replaced by the largest 64-bit integer and so sorts to
        // the end, and equal values follow the order of the rows.
        sql = QStringLiteral("select %1 from tblPictures p inner join Images i on p.IDPict = i.PictId where i.ProjectId = ? "
                             "group by p.IDPict order by min(coalesce(i.[Index], 9223372036854775807)), min(i.rowid)")
                  .arg(columns);
    }
    zk::Recordset rs = DbConnection.query(sql, {source});
    list.Load(rs);
}

}  // namespace ProductCriteria

// ---------------------------------------------------------------------------
// Writing the list

void insertInimagesDB(const QString& projectId, bool newProject, const QStringList& candidateIds,
                      const PresentationOptions& options, const QStringList& collectionIds)
{
    const bool segregated = options.navigationType == 0;
    const bool together = options.navigationType == 1;
    const bool menu = options.navBox[0];
    const bool collections = options.navBox[1];
    const bool allLink = options.navBox[2];

    // The delete and the inserts belong together: the old product rows may only disappear along
    // with the arrival of the new ones.
    zk::Transaction tx(DbConnection);
    // The whole list is written unless the collection box is the only one checked under navigation
    // by category. In that case the rows already in Images stay and the second branch adds to
    // them.
    if (together || (segregated && (menu || allLink))) {
        // The whole list, in list order, replaces the presentation's products.
        DbConnection.execute(QStringLiteral("delete from Images where ProjectId = ?"), {projectId});
        // One query reads all products, so the loop needs no query for each candidate. The keys
        // are lower case to match ids in any letter case, while the value keeps the id as the
        // catalog spells it.
        QHash<QString, QPair<QString, QString>> products;   // lower-case key -> (IDPict, CoName)
        for (const QVariantList& row :
             DbConnection.query(QStringLiteral("select IDPict, CoName from tblPictures")).rows())
            products.insert(row.value(0).toString().toLower(), {row.value(0).toString(), row.value(1).toString()});
        QSet<QString> written;
        JsonRows rows;
        for (const QString& id : candidateIds) {
            const auto it = products.constFind(id.toLower());
            // A candidate that is no longer in the catalog is passed over.
            if (it == products.constEnd())
                continue;
            // For an existing presentation "A1" followed by "a1" gives one row. A new presentation
            // keeps repeated candidates.
            if (!newProject && written.contains(it.key()))
                continue;
            rows.add({it->first, it->second});
            written.insert(it.key());
        }
        // For an array, key is the position of the element, so ordering by it inserts the rows in
        // list order.
        DbConnection.execute(QStringLiteral("insert into Images (ProjectId, PictId, CodeName) select ?, "
                                            "json_extract(value, '$[0]'), json_extract(value, '$[1]') "
                                            "from json_each(?) order by key"),
                             {projectId, rows.param()});
    } else if (segregated && collections) {
        // Only the candidates that lie in a shown collection are added.
        QSet<QString> present;
        // Starts with the products already stored, so saving again does not add them a second
        // time.
        for (const QVariantList& row :
             DbConnection.query(QStringLiteral("select PictId from Images where ProjectId = ?"), {projectId}).rows())
            present.insert(row.value(0).toString().toLower());
        QSet<QString> candidates;
        for (const QString& id : candidateIds)
            candidates.insert(id.toLower());
        JsonRows rows;
        // New rows follow the order of the shown collections. A product in two of them is added
        // for the first, because present then holds it.
        for (const QString& collection : collectionIds) {
            for (const QVariantList& row :
                 DbConnection.query(QStringLiteral("select IDPict from tblCollectionProduct where IDCat = ?"), {collection})
                     .rows()) {
                const QString id = row.value(0).toString();
                if (present.contains(id.toLower()) || !candidates.contains(id.toLower()))
                    continue;
                rows.add({id});
                present.insert(id.toLower());
            }
        }
        DbConnection.execute(QStringLiteral("insert into Images (ProjectId, PictId) select ?, json_extract(value, '$[0]') "
                                            "from json_each(?) order by key"),
                             {projectId, rows.param()});
    }
    // Runs after Images has been written, because the memberships below are read for the products
    // stored there, including those just inserted.
    if (collections) {
        // File the products under the shown collections, each triple once.
        QSet<QString> filed;
        // The zero character keeps the two ids apart: without it "a" with "bc" and "ab" with "c"
        // would give the same key. The presentation is not part of the key, since all rows
        // compared belong to the same one.
        auto tripleKey = [](const QString& c, const QString& p) { return c.toLower() + QChar(0) + p.toLower(); };
        for (const QVariantList& row :
             DbConnection.query(QStringLiteral("select CollectionId, Pictid from tblProjectCollection where ProjectId = ?"),
                                {projectId})
                 .rows())
            filed.insert(tripleKey(row.value(0).toString(), row.value(1).toString()));
        // Takes every catalog membership of the presentation's products; the loop below narrows it
        // to the shown collections.
        const zk::Recordset memberships = DbConnection.query(
            QStringLiteral("select IDCat, IDPict from tblCollectionProduct where IDPict in "
                           "(select PictId from Images where ProjectId = ?) order by rowid"),
            {projectId});
        JsonRows rows;
        for (const QVariantList& row : memberships.rows()) {
            const QString collection = row.value(0).toString();
            if (!collectionIds.contains(collection, Qt::CaseSensitive))
                continue;
            const QString product = row.value(1).toString();
            const QString key = tripleKey(collection, product);
            // Skips pairs that were stored before as well as pairs the catalog lists twice, since
            // each accepted pair joins the set.
            if (filed.contains(key))
                continue;
            rows.add({collection, product});
            filed.insert(key);
        }
        DbConnection.execute(QStringLiteral("insert into tblProjectCollection (ProjectId, CollectionId, Pictid) select ?, "
                                            "json_extract(value, '$[0]'), json_extract(value, '$[1]') "
                                            "from json_each(?) order by key"),
                             {projectId, rows.param()});
    }
    // Nothing is committed before this point, so an error thrown on the way leaves the function
    // without completing the write.
    tx.commit();
}
