#include "publishing/ListingInfo.h"

#include "core/SharedState.h"

namespace zk::publishing {

int getDisplayInfoCount(const QString& projectId)
{
    const zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT ShowCode, ShowName, ShowDimen, ShowPrice, ShowVolume, ShowNotes, PView FROM CustomCD "
                       "WHERE ProjectId = ?"),
        {projectId});
    if (rs.isEmpty())
        return 0;
    int n = 0;
    for (const char* c : {"ShowCode", "ShowName", "ShowDimen", "ShowPrice", "ShowVolume"})
        n += rs.flag(QLatin1String(c)) ? 1 : 0;
    if (rs.text(QStringLiteral("PView")) != QLatin1String("0") && rs.flag(QStringLiteral("ShowNotes")))
        ++n;
    return n;
}

}  // namespace zk::publishing
