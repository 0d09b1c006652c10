/*
 * Reads the category tree out of tblCategories, where a row names its parent in ParentId, and adds
 * rows to it. The walks up and down the tree run one query per category and remember the keys
 * already met, case-folded, so a loop in the parent links ends them. Creating a row goes in steps:
 * a key from name and time, a suffix if that key is taken, the next IndexId under the parent, then
 * the insert. These are separate statements, and no transaction is opened here.
 */
#include "catalogue/CategoryRecords.h"

#include "core/SharedState.h"
#include "platform/Database.h"

#include <QLocale>
#include <QSet>


namespace {

// Keeps "no number" apart from 0: Null and blank text give nothing, other values are read through
// their text form.
std::optional<qint64> optionalNumber(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) return std::nullopt;
    if (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()) return std::nullopt;
    return qint64(zk::JetVal(v.toString()));
}

CategoryRecord recordOf(const zk::Recordset& rs)
{
    CategoryRecord r;
    r.id = rs.text(QStringLiteral("IDCat"));
    r.name = rs.text(QStringLiteral("Category"));
    r.parentId = rs.text(QStringLiteral("ParentId"));
    r.code = rs.text(QStringLiteral("CatCode"));
    r.indexId = int(rs.integer(QStringLiteral("IndexId")));
    r.startVal = optionalNumber(rs.value(QStringLiteral("StartVal")));
    r.lastVal = optionalNumber(rs.value(QStringLiteral("LastVal")));
    return r;
}

// recordOf reads these columns by name, so a field added there must be listed here too.
const QString kColumns = QStringLiteral("IDCat, Category, ParentId, CatCode, IndexId, StartVal, LastVal");

}  // namespace

std::optional<CategoryRecord> ReadCategory(const QString& id)
{
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select %1 from tblCategories where IDCat = ?").arg(kColumns), {id});
    if (rs.eof()) return std::nullopt;
    return recordOf(rs);
}

bool GetChildRecord(const QString& id)
{
    return !DbConnection.query(QStringLiteral("select IDCat from tblCategories where ParentId = ? limit 1"), {id})
                .isEmpty();
}

bool CategoryHasProducts(const QString& id)
{
    return !DbConnection.query(QStringLiteral("select IDPict from tblPictures where CatId = ? limit 1"), {id})
                .isEmpty();
}

// Climbs one parent per pass until the row whose ParentId is HeadRoot. For a top-level category
// the first pass finds Root and counts 1, the second finds HeadRoot and returns 1.
int CategoryLevel(const QString& id)
{
    QString current = id;
    QSet<QString> seen;
    int level = 0;
    while (true) {
        zk::Recordset rs =
            DbConnection.query(QStringLiteral("select ParentId from tblCategories where IDCat = ?"), {current});
        if (rs.eof()) return -1;
        const QString parent = rs.text(QStringLiteral("ParentId"));
        if (parent.compare(CategoryIds::HeadRoot, Qt::CaseInsensitive) == 0) return level;
        // A key met twice means the parent links form a loop that never reaches the root row.
        if (seen.contains(current.toCaseFolded())) return -1;
        seen.insert(current.toCaseFolded());
        current = parent;
        ++level;
    }
}

QStringList CategorySubtree(const QString& id)
{
    // Walked with a stack of its own (never the call stack, which a crafted
    // chain of categories could exhaust): a category, then its descendants,
    // then its next sibling.
    QStringList out;
    QSet<QString> seen;
    QStringList pending{id};
    while (!pending.isEmpty()) {
        // The last entry is taken first, which is what makes the walk go deep before it goes
        // sideways.
        const QString cat = pending.takeLast();
        if (seen.contains(cat.toCaseFolded())) continue;
        seen.insert(cat.toCaseFolded());
        out.append(cat);
        QStringList children;
        zk::Recordset rs =
            DbConnection.query(QStringLiteral("select IDCat from tblCategories where ParentId = ?"), {cat});
        for (; !rs.eof(); rs.moveNext()) children.append(rs.text(QStringLiteral("IDCat")));
        // Pushed in reverse so that the first child is taken next: with children A and B, and A1
        // below A, the result is id, A, A1, B.
        for (auto it = children.crbegin(); it != children.crend(); ++it) pending.append(*it);
    }
    return out;
}

int CategorySubtreeHeight(const QString& id)
{
    // Level by level, so that the depth costs no call stack.
    QSet<QString> seen{id.toCaseFolded()};
    QStringList level{id};
    int height = 0;
    while (true) {
        QStringList next;
        for (const QString& cat : level) {
            zk::Recordset rs =
                DbConnection.query(QStringLiteral("select IDCat from tblCategories where ParentId = ?"), {cat});
            for (; !rs.eof(); rs.moveNext()) {
                const QString child = rs.text(QStringLiteral("IDCat"));
                if (seen.contains(child.toCaseFolded())) continue;
                seen.insert(child.toCaseFolded());
                next.append(child);
            }
        }
        // An empty next level ends the count: a category with children and grandchildren fills two
        // levels, and the third pass returns 2.
        if (next.isEmpty()) return height;
        ++height;
        level = std::move(next);
    }
}

QString MakeCategoryKey(const QString& name, const QDateTime& when)
{
    // The name "A/B lamp" gives the prefix "A_B_".
    QString prefix = name.left(4);
    for (QChar& c : prefix) {
        if (!c.isLetterOrNumber()) c = QLatin1Char('_');
    }
    // The C locale keeps the AM/PM text and the digits the same under any user language; 14:07:09
    // ends the key as "02_07_09_PM".
    const QLocale c = QLocale::c();
    QString key = QStringLiteral("Cat") + prefix + c.toString(when.date(), QStringLiteral("MM-dd-yy")) +
                  c.toString(when.time(), QStringLiteral("hh:mm:ss AP"));
    key.replace(QLatin1Char(' '), QLatin1Char('_'));
    key.replace(QLatin1Char(':'), QLatin1Char('_'));
    return key;
}

QString UniqueCategoryKey(const QString& name, const QDateTime& when)
{
    const QString base = MakeCategoryKey(name, when);
    QString key = base;
    // Names sharing their first four characters get the same base within one second. Each try
    // starts from the base again, giving "_2" and then "_3", not "_2_3".
    for (int n = 2; !DbConnection.query(QStringLiteral("select IDCat from tblCategories where IDCat = ?"), {key})
                         .isEmpty();
         ++n) {
        key = base + QLatin1Char('_') + QString::number(n);
    }
    return key;
}

int NextCategoryIndexId(const QString& parentId)
{
    const QVariant max =
        DbConnection.scalar(QStringLiteral("select max(IndexId) as Mid from tblCategories where ParentId = ?"),
                            {parentId});
    // max() over no rows is Null, hence 1 for the first child. Gaps are not filled: 1, 2 and 5
    // give 6.
    if (max.isNull() || max.toString().trimmed().isEmpty()) return 1;
    return int(zk::JetVal(max.toString())) + 1;
}

QString InsertCategoryRow(const QString& name, const QString& parentId, const QString& code, qint64 startVal,
                          const QDateTime& when)
{
    // The key must be settled before the insert, since it is both the row's IDCat and the value
    // handed back.
    const QString key = UniqueCategoryKey(name, when);
    const int indexId = NextCategoryIndexId(parentId);
    DbConnection.execute(QStringLiteral("insert into tblCategories (Category, ParentId, IndexId, IDCat, CatCode, "
                                        "StartVal) values (?, ?, ?, ?, ?, ?)"),
                         {name, parentId, indexId, key, code, startVal});
    return key;
}

bool IsCategoryDriven(const QString& rule)
{
    return rule.compare(QStringLiteral("categorydriven"), Qt::CaseInsensitive) == 0;
}
