#include "ImportFixture.h"

#include "core/ErrModule.h"
#include "core/ProgramEnd.h"
#include "core/Seeding.h"
#include "core/SharedState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
void failOnProgramEnd(int code)
{
    qFatal("the program would end here (exit code %d)", code);
}
}  // namespace

ImportFixture::ImportFixture() : m_env(std::make_unique<TestEnv>())
{
    SetEndProgramHook(&failOnProgramEnd);
    if (DbConnection.isOpen()) DbConnection.close();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    DatabasePath = m_env->databasePath();
    TempFolderPath = QDir(m_env->drive()).filePath(QStringLiteral("zomelekaltotemp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
    QDir(DataFolderPath).mkpath(QStringLiteral("Th_Images"));
    SeedDefaultRecords();
    AdminMode = true;
    ItemCodeRule = QStringLiteral("categorydriven");
    ItemNameRule = QStringLiteral("categorydriven");
    AllowDuplicatePictures = false;
    KeepJpgOriginal = true;
    ResizeJpg = true;
    KeepGifOriginal = true;
    ResizeGif = true;
    DefaultUnitId = 1;
    ThumbsPerPage = 200;
    CategoriesChanged = false;
    CallerFormTag.clear();
    CurrentProductId.clear();
    DialogProductId.clear();
    MoveSourceCategoryTag.clear();
}

ImportFixture::~ImportFixture()
{
    DbConnection.close();
}

QString ImportFixture::drivePath(const QString& relative) const
{
    return QDir(m_env->drive()).filePath(relative);
}

QString ImportFixture::dataPath(const QString& relative) const
{
    return QDir(m_env->dataFolder()).filePath(relative);
}

QString ImportFixture::writePicture(const QString& relativeToDrive, int width, int height) const
{
    const QString path = drivePath(relativeToDrive);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(200, 30, 30));
    p.end();
    const QString suffix = QFileInfo(path).suffix().toLower();
    const char* format = suffix == QLatin1String("png")   ? "PNG"
                         : suffix == QLatin1String("bmp") ? "BMP"
                         : suffix == QLatin1String("gif") ? "GIF"
                                                          : "JPEG";
    if (!image.save(path, format)) {
        // No GIF writer: a PNG body under the .gif name still reads as a picture.
        if (!image.save(path, "PNG")) qFatal("cannot write picture %s", qPrintable(path));
    }
    return path;
}

QString ImportFixture::writeJunk(const QString& relativeToDrive) const
{
    return m_env->writeFile(relativeToDrive, QByteArray("this is not a picture at all"));
}

QString ImportFixture::addCategory(const QString& id, const QString& parent, const QString& name,
                                   const QString& code, int startVal, const QVariant& lastVal)
{
    const int index =
        DbConnection.scalar(QStringLiteral("select ifnull(max(IndexId), 0) + 1 from tblCategories where ParentId = ?"),
                            {parent})
            .toInt();
    DbConnection.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId, IndexId, CatCode, "
                                        "StartVal, LastVal) values (?, ?, ?, ?, ?, ?, ?)"),
                         {id, name, parent, index, code, startVal, lastVal});
    return id;
}

QString ImportFixture::addProduct(const QString& id, const QString& catId, const QVariantMap& columns)
{
    QStringList names{QStringLiteral("IDPict"), QStringLiteral("CatId")};
    zk::Params params{id, catId};
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << it.key();
        params << it.value();
    }
    QStringList marks;
    for (int i = 0; i < names.size(); ++i) marks << QStringLiteral("?");
    DbConnection.execute(QStringLiteral("insert into tblPictures (%1) values (%2)")
                             .arg(names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         params);
    return id;
}

QVariant ImportFixture::value(const QString& sql, const zk::Params& params)
{
    return DbConnection.scalar(sql, params);
}

int ImportFixture::count(const QString& table, const QString& where, const zk::Params& params)
{
    return DbConnection.scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), params).toInt();
}

QStringList ImportFixture::column(const QString& sql, const zk::Params& params)
{
    QStringList out;
    zk::Recordset rs = DbConnection.query(sql, params);
    for (; !rs.eof(); rs.moveNext()) out << rs.value(0).toString();
    return out;
}
