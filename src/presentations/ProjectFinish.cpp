#include "presentations/ProjectFinish.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "presentations/DesignDefaults.h"
#include "presentations/ProjectProducts.h"
#include "presentations/Projects.h"

#include <QDateTime>

namespace {

QString now()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// setDefaultDesignSettings decides between creating and renumbering by the
// shared mode; this keeps it right for the request and restores it after.
class ModeScope {
public:
    explicit ModeScope(bool mode) : m_saved(NewProjectMode) { NewProjectMode = mode; }
    ~ModeScope() { NewProjectMode = m_saved; }

private:
    bool m_saved;
};

}  // namespace

QString WriteProject(const FinishRequest& r)
{
    ModeScope mode(r.newProject);
    zk::Transaction tx(DbConnection);
    QString key = r.projectId;
    if (r.newProject) {
        key = NewProjectKey(r.kind);
        DbConnection.execute(QStringLiteral("insert into Project (IdProject, Name, Emailid, Description, DtCreated, "
                                            "DtModified, Created, Typeid) values (?, ?, ?, ?, ?, ?, 0, ?)"),
                             {key, r.name.trimmed(), r.email, r.description.trimmed(), now(), now(), r.sourceId});
        insertInimagesDB(key, true, r.candidateIds, r.options, r.collectionIds);
        setDefaultDesignSettings(key, r.kind);
    } else {
        DbConnection.execute(
            QStringLiteral("update Project set Description = ?, Emailid = ?, DtModified = ? where IdProject = ?"),
            {r.description, r.email, now(), key});
        // The list is rewritten first, then numbered by the stored sort, so
        // that every row of the presentation has its place.
        insertInimagesDB(key, false, r.candidateIds, r.options, r.collectionIds);
        setDefaultDesignSettings(key, r.kind);
    }
    ProjectOptions::Save(r.options, key);
    cleanGatewayPageProducts(key);
    tx.commit();
    ProjectListStale = true;
    return key;
}
