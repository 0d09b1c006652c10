/*
 * Counts the switched-on product facts in a presentation's design record. The column order of the
 * query matters: when PView is "0" the count stops after five columns, which leaves out ShowNotes,
 * and NULL switches count as off.
 */
#include "publishing/ListingInfo.h"

#include "core/SharedState.h"
#include "platform/Database.h"

int getDisplayInfoCount(const QString& projectId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT ShowCode, ShowName, ShowDimen, ShowPrice, ShowVolume, ShowNotes, PView "
                       "FROM CustomCD WHERE ProjectId = ?"),
        {projectId});
    if (rs.isEmpty())
        return 0;
    const int counted = rs.text(QStringLiteral("PView")) == QLatin1String("0") ? 5 : 6;
    int count = 0;
    for (int i = 0; i < counted; ++i) {
        const QVariant v = rs.value(i);
        if (!v.isNull() && v.toLongLong() != 0)
            ++count;
    }
    return count;
}
