/*
 * Sets up an empty catalogue behind the global DbConnection and fills it with plain inserts. The
 * constructor opens the connection on a new TestEnv, points the global folder paths at it and
 * resets the global search state; the destructor closes the connection. The helpers all write
 * through that one connection, so two fixtures must not be alive at the same time.
 */
#include "SearchFixture.h"

#include "core/SharedState.h"

#include <QDir>
#include <QFile>
#include <QImage>

SearchFixture::SearchFixture()
{
    m_env = std::make_unique<TestEnv>();
    // The connection is global and may still be open from earlier use, so it is closed before
    // being opened on this environment's database.
    if (DbConnection.isOpen())
        DbConnection.close();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    TempFolderPath = QDir(m_env->drive()).filePath(DataNames::TempFolder);
    WorkFolderPath = QDir(TempFolderPath).filePath(DataNames::WorkFolder);
    // mkpath also creates missing parents, so this one call makes the temp folder as well as the
    // work folder inside it.
    QDir().mkpath(WorkFolderPath);
    QDir(DataFolderPath).mkpath(DataNames::Thumbnails);
    AdminMode = true;
    ClassifiedMode = false;
    ThumbsPerPage = 200;
    CurrentProductId.clear();
    CurrentCategoryTag.clear();
    // Root is left as the single category, and addCategory hangs new ones under it by default.
    DbConnection.execute(QStringLiteral("delete from tblCategories"));
    DbConnection.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId) values ('Root', 'Category', 'HeadRoot')"));
}

SearchFixture::~SearchFixture()
{
    DbConnection.close();
}

void SearchFixture::addCategory(const QString& id, const QString& name, const QString& parent)
{
    DbConnection.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId) values (?, ?, ?)"),
                         {id, name, parent});
}

QString SearchFixture::picturePath(const QString& id) const
{
    return QDir(DataFolderPath).filePath(id + QStringLiteral(".jpg"));
}

void SearchFixture::addProduct(const QString& id, const QString& category, int sequence, const QVariantMap& fields,
                               bool withFiles)
{
    QStringList columns{QStringLiteral("IDPict"), QStringLiteral("CatId"), QStringLiteral("SequenceI"),
                        QStringLiteral("PictFileName"), QStringLiteral("OFileName"), QStringLiteral("ItemCode")};
    zk::Params values{id, category, sequence, id + QStringLiteral(".jpg"), id + QStringLiteral(".jpg"), id.toUpper()};
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        const int at = int(columns.indexOf(it.key()));
        // A field naming one of the six fixed columns replaces that value instead of listing the
        // column twice. A SequenceI given here therefore wins over the int argument, and may be
        // null, fractional or text.
        if (at >= 0) {
            values[at] = it.value();
        } else {
            columns << it.key();
            values << it.value();
        }
    }
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    DbConnection.execute(QStringLiteral("insert into tblPictures (%1) values (%2)").arg(columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         values);
    if (withFiles) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        img.save(picturePath(id), "JPG");
        img.save(QDir(QDir(DataFolderPath).filePath(DataNames::Thumbnails)).filePath(id + QStringLiteral(".jpg")), "JPG");
    }
}

void SearchFixture::addKeyword(const QString& productId, const QString& keyword)
{
    zk::Recordset rs = DbConnection.query(QStringLiteral("select KeywordId from TblKeyword where KeywordName = ?"), {keyword});
    qint64 id = 0;
    if (rs.isEmpty()) {
        DbConnection.execute(QStringLiteral("insert into TblKeyword (KeywordName) values (?)"), {keyword});
        id = DbConnection.query(QStringLiteral("select max(KeywordId) from TblKeyword")).rows().first().value(0).toLongLong();
    } else {
        id = rs.rows().first().value(0).toLongLong();
    }
    DbConnection.execute(QStringLiteral("insert into TblProductKeyword (ProductID, KeywordId) values (?, ?)"), {productId, id});
}

void SearchFixture::addCollection(const QString& productId, const QString& collection)
{
    // The id is derived from the name, Summer giving col_Summer, so products added to the same
    // collection link to the same id.
    const QString id = QStringLiteral("col_") + collection;
    DbConnection.execute(QStringLiteral("insert or ignore into tblCollection (IDCat, Category) values (?, ?)"), {id, collection});
    DbConnection.execute(QStringLiteral("insert into tblCollectionProduct (IDCat, IDPict) values (?, ?)"), {id, productId});
}
