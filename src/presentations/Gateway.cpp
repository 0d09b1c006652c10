/*
 * Reads and writes what a presentation shows on its gateway page: a type and header in its
 * CustomCD row, and numbered product rows in tblProjectgatewaypgimgs, where type 0 marks
 * individually picked products and 1 to 4 a special group. Group rows come from SaveGroupPicks and
 * must be stored before ApplyGateway can switch the page to groups, because Apply only checks for
 * them. The list functions at the end work purely in memory on two-column lists; PickListKeys
 * turns such a list into the ordered keys that the two writers store.
 */
#include "presentations/Gateway.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/XArray.h"
#include "presentations/Projects.h"

namespace {

// Indexed by group number minus one, so the order must stay that of the cases in GatewayGroupFlag.
const char* const kGroupMessages[] = {
    "There is no product in selected presentation with special flag as New Item",
    "There is no product in selected presentation with special flag as Hot Picks",
    "There is no product in selected presentation with special flag as Speciality Item",
    "There is no product in selected presentation with special flag as Special Offer Item",
};

// Opens no transaction and removes nothing: both callers delete the old rows of this type first,
// inside their own transaction. The numbers start at 1 and follow the order of the keys, so keys
// A, B get sequenceno 1 and 2.
void insertRows(const QString& projectId, const QStringList& picked, int type)
{
    int n = 0;
    for (const QString& id : picked)
        DbConnection.execute(QStringLiteral("insert into tblProjectgatewaypgimgs (Pictid, Projectid, type, sequenceno) "
                                            "values (?, ?, ?, ?)"),
                             {id, projectId, type, ++n});
}

}  // namespace

// The result is pasted into SQL as a column name, which cannot be bound as a parameter, so it must
// come from this fixed set. Any other number gives an empty string, which GatewayGroupHasProducts
// takes as "no products".
QString GatewayGroupFlag(int group)
{
    switch (group) {
    case 1: return QStringLiteral("ChkNew");
    case 2: return QStringLiteral("ChkHote");
    case 3: return QStringLiteral("ChkSpeciality");
    case 4: return QStringLiteral("SpecialOffer");
    default: return QString();
    }
}

bool GatewayGroupHasProducts(const QString& projectId, int group)
{
    const QString flag = GatewayGroupFlag(group);
    if (flag.isEmpty())
        return false;
    return !DbConnection
                .query(QStringLiteral("select IDPict from tblPictures, Images where tblPictures.IDPict = Images.PictId "
                                      "and %1 <> 0 and Images.ProjectId = ? limit 1")
                           .arg(flag),
                       {projectId})
                .isEmpty();
}

QList<int> GatewayStoredGroups(const QString& projectId)
{
    QList<int> groups;
    // The join with tblPictures leaves out rows whose product is no longer there, so a group made
    // up only of such rows is not reported.
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select type from tblPictures, tblProjectgatewaypgimgs where "
                       "tblPictures.IDPict = tblProjectgatewaypgimgs.Pictid and Projectid = ? group by type"),
        {projectId});
    for (const QVariantList& row : rs.rows()) {
        const int t = row.value(0).toInt();
        // Type 0 rows are the individually picked products, not a group.
        if (t >= 1 && t <= 4)
            groups << t;
    }
    return groups;
}

GatewaySettings LoadGatewaySettings(const QString& projectId)
{
    GatewaySettings s;
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("select Gatewaypagetype, Cpgheader from CustomCD where ProjectId = ?"), {projectId});
    // Without a design settings row the defaults go back with found still false, which tells this
    // case apart from a stored Null type.
    if (rs.isEmpty())
        return s;
    s.found = true;
    s.type = rs.value(QStringLiteral("Gatewaypagetype"));
    s.header = rs.text(QStringLiteral("Cpgheader"));
    return s;
}

// Both refusals up front happen before the transaction starts. An option other than 0, 1 or 2
// leaves the type and the product rows alone but still stores the header.
QString ApplyGateway(const QString& projectId, int kind, int option, const QStringList& picked,
                     const QList<int>& groups, const QString& header)
{
    if (option == 1 && picked.isEmpty())
        return QStringLiteral("There is no product in selection list. First select products and include them in "
                              "selection list for the operation");
    if (option == 2 && groups.isEmpty())
        return QStringLiteral("Select atleast one special group for gateway page construction");
    zk::Transaction tx(DbConnection);
    if (option == 0) {
        DbConnection.execute(QStringLiteral("update CustomCD set Gatewaypagetype = 0 where ProjectId = ?"), {projectId});
        DbConnection.execute(QStringLiteral("delete from tblProjectgatewaypgimgs where Projectid = ?"), {projectId});
    } else if (option == 1) {
        DbConnection.execute(QStringLiteral("update CustomCD set Gatewaypagetype = 1 where ProjectId = ?"), {projectId});
        // Takes the group rows away as well as the old picks, so going back to groups later means
        // picking their products again.
        DbConnection.execute(QStringLiteral("delete from tblProjectgatewaypgimgs where Projectid = ?"), {projectId});
        insertRows(projectId, picked, 0);
    } else if (option == 2) {
        // Only the individual picks go here; the rows of ticked groups are kept, as they are the
        // content of the page.
        DbConnection.execute(QStringLiteral("delete from tblProjectgatewaypgimgs where type = 0 and Projectid = ?"),
                             {projectId});
        for (int k = 1; k <= 4; ++k) {
            if (groups.contains(k)) {
                // A ticked group needs rows already stored. With groups 1 and 3 ticked and nothing
                // stored for 3, the loop accepts 1, deletes the rows of 2, then returns the
                // message at index 2; leaving without a commit brings back the rows of 2 and the
                // type 0 rows.
                if (DbConnection
                        .query(QStringLiteral("select Pictid from tblProjectgatewaypgimgs where type = ? and Projectid = ? "
                                              "limit 1"),
                               {k, projectId})
                        .isEmpty())
                    return QString::fromLatin1(kGroupMessages[k - 1]);   // rolled back: nothing written
            } else {
                DbConnection.execute(QStringLiteral("delete from tblProjectgatewaypgimgs where type = ? and Projectid = ?"),
                                     {k, projectId});
            }
        }
        DbConnection.execute(QStringLiteral("update CustomCD set Gatewaypagetype = 2 where ProjectId = ?"), {projectId});
    }
    // Runs before the commit so that the product list and the gateway settings are stored or
    // dropped together.
    if (kind == ProjectKind::ECampaign)
        syncProjectImages(projectId, QString(), kind);
    DbConnection.execute(QStringLiteral("update CustomCD set Cpgheader = ? where ProjectId = ?"), {header, projectId});
    tx.commit();
    return QString();
}

// Replaces the rows of this one group and leaves the others and the page type as they are. An
// empty pick list simply empties the group.
void SaveGroupPicks(const QString& projectId, int group, const QStringList& picked)
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("delete from tblProjectgatewaypgimgs where type = ? and Projectid = ?"),
                         {group, projectId});
    insertRows(projectId, picked, group);
    tx.commit();
}

void ClearPickList(zk::XArray& list)
{
    // An upper row bound of 0 under a lower bound of 1 means no rows, while columns 0 and 1 stay
    // defined; loops from LowerBound to UpperBound then run zero times.
    list.ReDim(1, 0, 0, 1);
    list.ReBind();
}

// The query must return the name first and the key second, since columns are taken by position. An
// empty result leaves the same shape as ClearPickList.
void FillPickList(zk::XArray& list, const QString& sql, const QVariantList& params)
{
    const zk::Recordset rs = DbConnection.query(sql, params);
    list.ReDim(1, rs.recordCount(), 0, 1);
    int r = 1;
    for (const QVariantList& row : rs.rows()) {
        list.SetValue(r, 0, row.value(0).toString().trimmed());
        list.SetValue(r, 1, row.value(1).toString().trimmed());
        ++r;
    }
    list.ReBind();
}

QStringList PickListKeys(const zk::XArray& list)
{
    QStringList keys;
    for (int r = list.LowerBound(1); r <= list.UpperBound(1); ++r)
        keys << list.Value(r, 1).toString();
    return keys;
}

bool isInSelectedList(const zk::XArray& list, const QString& key)
{
    for (int r = list.LowerBound(1); r <= list.UpperBound(1); ++r)
        if (list.Value(r, 1).toString().compare(key, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int AddPicked(zk::XArray& picked, const zk::XArray& candidates, const QList<int>& candidateRows)
{
    if (picked.Count(2) < 2)
        picked.ReDim(1, 0, 0, 1);
    int added = 0;
    // Each key is checked against the list as it grows, so repeats among the candidates are caught
    // too: keys A, a, B added to an empty list give A and B, and the result is 2.
    for (int row : candidateRows) {
        const QString key = candidates.Value(row, 1).toString().trimmed();
        if (isInSelectedList(picked, key))
            continue;
        picked.AppendRow({candidates.Value(row, 0).toString().trimmed(), key});
        ++added;
    }
    picked.ReBind();
    return added;
}

void RemovePicked(zk::XArray& picked, const QList<int>& rows)
{
    if (picked.Count(1) == 0)
        return;
    // The keys are collected before anything is deleted, because each deletion shifts the rows
    // below it. Removing rows 2 and 3 of A, B, C by number would miss C, which moves up to row 2
    // once B is gone.
    QStringList keys;
    for (int row : rows)
        keys << picked.Value(row, 1).toString();
    for (const QString& key : keys) {
        for (int r = picked.LowerBound(1); r <= picked.UpperBound(1); ++r) {
            if (picked.Value(r, 1).toString() == key) {
                picked.DeleteRows(r);
                break;
            }
        }
    }
    picked.ReBind();
}

int MovePicked(zk::XArray& picked, int row, bool up)
{
    if (picked.Count(1) < 2 || row < picked.LowerBound(1) || row > picked.UpperBound(1))
        return row;
    const int other = up ? row - 1 : row + 1;
    // At either end there is no neighbour to swap with: row 1 moved up gives 0, below the lower
    // bound, so 1 is returned unchanged.
    if (other < picked.LowerBound(1) || other > picked.UpperBound(1))
        return row;
    // Name and key must be swapped together, or a name would end up beside another product's key.
    for (int c = 0; c <= 1; ++c) {
        const QVariant v = picked.Value(row, c);
        picked.SetValue(row, c, picked.Value(other, c));
        picked.SetValue(other, c, v);
    }
    picked.ReBind();
    return other;
}
