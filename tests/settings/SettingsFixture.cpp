/*
 * Opens a seeded test database behind the global DbConnection, points the shared paths and flags
 * at the test environment, and wraps that connection for SQL in the tests. The constructor has a
 * fixed order: open, set the paths, seed the rows, then load the options from them.
 */
#include "SettingsFixture.h"

#include "core/Options.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"

#include <QDir>

SettingsFixture::SettingsFixture() : m_env(std::make_unique<TestEnv>())
{
    if (DbConnection.isOpen())
        DbConnection.close();
    m_env->open(DbConnection);
    DatabasePath = m_env->databasePath();
    DataFolderPath = m_env->dataFolder();
    TempFolderPath = QDir(m_env->drive()).filePath(QStringLiteral("zomelekaltotemp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
    AdminMode = true;
    CategoriesChanged = false;
    SeedDefaultRecords();
    LoadOptions();
    LoadGlobalSettings();
    // Prompts raised while seeding or loading would otherwise show up in a test's own message
    // checks.
    m_env->prompts().clear();
}

SettingsFixture::~SettingsFixture()
{
    DbConnection.close();
}

QVariant SettingsFixture::value(const QString& sql, const zk::Params& params)
{
    return DbConnection.scalar(sql, params);
}

int SettingsFixture::count(const QString& table, const QString& where, const zk::Params& params)
{
    return DbConnection.scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), params).toInt();
}

void SettingsFixture::exec(const QString& sql, const zk::Params& params)
{
    DbConnection.execute(sql, params);
}

void SettingsFixture::addProduct(const QString& id, const QVariantMap& columns)
{
    QStringList names{QStringLiteral("IDPict")};
    QVariantList values{id};
    for (auto it = columns.begin(); it != columns.end(); ++it) {
        names << it.key();
        values << it.value();
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i)
        marks << QStringLiteral("?");
    // Column names go into the SQL text and values are bound, so one extra column ItemL gives
    // (IDPict,ItemL) values (?,?).
    DbConnection.execute(QStringLiteral("insert into tblPictures (%1) values (%2)").arg(names.join(','), marks.join(',')), values);
}
