#include "core/SchemaUpgrade.h"

#include "platform/Database.h"

#include <QStringList>

namespace zk {
namespace {

struct Step {
    int version;
    const char* sql;   // one or more statements separated by ";\n"; idempotent (IF NOT EXISTS)
};

// Append new steps at the end with the next number, and make the same change
// in resources/schema.sql, whose last statement sets user_version to that
// number. Each step must be idempotent: it may run on a database whose
// objects already exist.
const Step kSteps[] = {
    {1, "select 1"},   // the first schema, as shipped
    // The import's duplicate test looks products up by their source path.
    {2, "CREATE INDEX IF NOT EXISTS idx_tblPictures_Path ON tblPictures (Path)"},
};

}  // namespace

int LatestSchemaVersion()
{
    return std::end(kSteps)[-1].version;
}

void UpgradeSchema(Connection& db)
{
    const int current = db.scalar(QStringLiteral("pragma user_version")).toInt();
    for (const Step& step : kSteps) {
        if (step.version <= current)
            continue;
        Transaction tx(db);
        const QStringList statements =
            QString::fromUtf8(step.sql).split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
        for (const QString& statement : statements)
            if (!statement.trimmed().isEmpty())
                db.execute(statement);
        db.execute(QStringLiteral("pragma user_version = %1").arg(step.version));
        tx.commit();
    }
}

}  // namespace zk
