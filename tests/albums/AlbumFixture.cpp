/*
 * Sets up the small catalogue the album tests run on and gives them short ways to fill and query
 * it. The constructor points the application's globals (DbConnection, the folder paths, AdminMode,
 * ThumbsPerPage, CurrentProductId) at a new TestEnv, so two fixtures cannot be in use at once.
 * Rows for products, albums and items go through InsertRow, and the query helpers read over the
 * same global connection.
 */
#include "AlbumFixture.h"

#include "core/SharedState.h"

#include <QDir>
#include <QImage>

namespace {

// Names, marks and values grow in one pass over the map, so they stay aligned. Values are bound
// while table and column names go in as text: {AName: "Fair"} becomes insert into AlbumDetail
// ([AName]) values (?).
qint64 InsertRow(const QString& table, const QVariantMap& columns)
{
    QStringList names, marks;
    QVariantList values;
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << QLatin1Char('[') + it.key() + QLatin1Char(']');
        marks << QStringLiteral("?");
        values << it.value();
    }
    DbConnection.execute(
        QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
        values);
    return DbConnection.lastInsertId();
}

}  // namespace

AlbumFixture::AlbumFixture()
{
    m_env = std::make_unique<TestEnv>();
    // A connection left open by an earlier test would still point at that test's database.
    if (DbConnection.isOpen())
        DbConnection.close();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    TempFolderPath = QDir(m_env->drive()).filePath(DataNames::TempFolder);
    WorkFolderPath = QDir(TempFolderPath).filePath(DataNames::WorkFolder);
    QDir().mkpath(WorkFolderPath);
    QDir(DataFolderPath).mkpath(DataNames::Thumbnails);
    AdminMode = true;
    ThumbsPerPage = 200;
    CurrentProductId.clear();
    // Products added by addProduct refer to this row through ItemUnit 1.
    DbConnection.execute(QStringLiteral("insert into TblUnitOfMeasure (Id, UnitofM) values (1, 'Pc')"));
}

AlbumFixture::~AlbumFixture()
{
    // Closed here because m_env is destroyed after this body has run.
    DbConnection.close();
}

void AlbumFixture::addProduct(const QString& id, int sequence, const QVariantMap& fields)
{
    QVariantMap row{{QStringLiteral("IDPict"), id},
                    {QStringLiteral("SequenceI"), sequence},
                    {QStringLiteral("PictFileName"), id + QStringLiteral(".jpg")},
                    {QStringLiteral("OFileName"), id + QStringLiteral(".jpg")},
                    {QStringLiteral("ItemCode"), id.toUpper()},
                    {QStringLiteral("ItemName"), QStringLiteral("Name ") + id},
                    {QStringLiteral("CoName"), id.toUpper() + QStringLiteral("-Name ") + id},
                    {QStringLiteral("ItemUnit"), 1}};
    // Inserting an existing key replaces its value, so the caller's fields win over the defaults
    // above.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        row.insert(it.key(), it.value());
    InsertRow(QStringLiteral("tblPictures"), row);
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::darkCyan);
    img.save(QDir(DataFolderPath).filePath(id + QStringLiteral(".jpg")), "JPG");
    img.save(QDir(QDir(DataFolderPath).filePath(DataNames::Thumbnails)).filePath(id + QStringLiteral(".jpg")), "JPG");
}

void AlbumFixture::setBasket(const QStringList& ids)
{
    DbConnection.execute(QStringLiteral("delete from Enquiry"));
    for (const QString& id : ids)
        DbConnection.execute(QStringLiteral("insert into Enquiry (PictId, EnName, Content) values (?, ?, 'basket')"),
                             {id, id.toUpper()});
}

int AlbumFixture::addAlbum(const QString& name)
{
    return int(InsertRow(QStringLiteral("AlbumDetail"), {{QStringLiteral("AName"), name}}));
}

int AlbumFixture::addItem(int albumId, const QString& productId, const QVariantMap& fields)
{
    QVariantMap row{{QStringLiteral("AlbumId"), albumId}, {QStringLiteral("PictId"), productId}};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it)
        row.insert(it.key(), it.value());
    return int(InsertRow(QStringLiteral("AlbumItem"), row));
}

QVariant AlbumFixture::value(const QString& sql, const QVariantList& params)
{
    return DbConnection.scalar(sql, params);
}

QStringList AlbumFixture::column(const QString& sql, const QVariantList& params)
{
    QStringList out;
    for (const QVariant& v : DbConnection.query(sql, params).column(0))
        out << v.toString();
    return out;
}

int AlbumFixture::count(const QString& table, const QString& where, const QVariantList& params)
{
    // The table and the condition are pasted in as text; params alone are bound.
    return DbConnection.scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), params).toInt();
}
