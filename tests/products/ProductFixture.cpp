/*
 * Gives each test a database, folders and program settings of its own, kept in a TestEnv, and
 * takes them down again. The constructor opens the global DbConnection on that environment and
 * sets the global paths, options and captions, so a fixture must exist before program code uses
 * them, and two must not be alive at once. The writing helpers then put files on the test drive,
 * while the adding helpers go through insert into the same connection. Files the program would
 * open in the shell are caught by a hook and listed in openedFiles.
 */
#include "ProductFixture.h"

#include "captions/Captions.h"
#include "core/SharedState.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QStringList>

namespace {
// Answers true for every verb, so the caller believes the shell did its work, but notes the path
// only for open.
bool recordShell(const QString& verb, const QString& path)
{
    if (verb == QLatin1String("open"))
        ProductFixture::openedFiles().append(path);
    return true;
}
}  // namespace

QStringList& ProductFixture::openedFiles()
{
    // Static because the hook is a plain function with no fixture at hand. The list therefore
    // outlives a fixture and is emptied by the next constructor.
    static QStringList files;
    return files;
}

ProductFixture::ProductFixture()
    : m_env(std::make_unique<TestEnv>())
{
    zk::SetShellHook(&recordShell);
    openedFiles().clear();
    // The connection is global and may still be open from before; it has to be closed before it
    // can be opened on the new environment.
    if (DbConnection.isOpen())
        DbConnection.close();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    // The work folder is built from this path, so it must be set first. Both lie on the test
    // drive.
    TempFolderPath = QDir(m_env->drive()).filePath(QStringLiteral("zomelekaltotemp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
    QDir(DataFolderPath).mkpath(QStringLiteral("Th_Images"));
    // From here on every global is given a fixed value, because a test may have changed it and
    // globals last as long as the process.
    AdminMode = true;
    CurrencySymbol = QStringLiteral("$");
    DimensionUnit = 0;
    VolumeUnit = 0;
    ItemCodeEditable = true;
    ItemNameEditable = true;
    KeepGifOriginal = true;
    ResizeGif = true;
    KeepJpgOriginal = true;
    ResizeJpg = true;
    CurrentProductId.clear();
    DialogProductId.clear();
    CaptionItemCode = QStringLiteral("Code");
    CaptionItemName = QStringLiteral("Name");
    CaptionPrice = QStringLiteral("Price");
    CaptionDimension = QStringLiteral("Dimension");
    CaptionLength = QStringLiteral("Length");
    CaptionWidth = QStringLiteral("Width");
    CaptionHeight = QStringLiteral("Height");
    CaptionVolume = QStringLiteral("Volume");
    CaptionWeight = QStringLiteral("Weight");
    CaptionShippingRate = QStringLiteral("Shipping");
    CaptionCustomField1 = QStringLiteral("F1");
    CaptionCustomField2 = QStringLiteral("F2");
    CaptionCustomField3 = QStringLiteral("F3");
    CaptionCustomField4 = QStringLiteral("F4");
    CaptionCustomField5 = QStringLiteral("F5");
    CaptionBriefNotes = QStringLiteral("Notes");
}

ProductFixture::~ProductFixture()
{
    zk::SetShellHook(nullptr);
    // Closed here in the body, since m_env, which holds the database's environment, is destroyed
    // only after the body has run.
    DbConnection.close();
}

QString ProductFixture::data(const QString& relative) const
{
    return QDir(m_env->dataFolder()).filePath(relative);
}

QString ProductFixture::writeData(const QString& relative, const QByteArray& bytes) const
{
    return m_env->writeFile(QStringLiteral("ZomeleKalto_Files/Images/") + relative, bytes);
}

QString ProductFixture::writePicture(const QString& relativeToDrive, int width, int height,
                                     const QByteArray& format) const
{
    const QString path = QDir(m_env->drive()).filePath(relativeToDrive);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (format == "GIF") {
        // Qt reads GIF but cannot write it: a 1 x 1 picture, whatever the size asked.
        static const char gif[] = "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00"
                                  "\x00\x00,\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;";
        // The length is given because the data contains zero bytes, at which a plain C string
        // would end. One is taken off for the zero the compiler adds.
        return m_env->writeFile(relativeToDrive, QByteArray(gif, sizeof(gif) - 1));
    }
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    // The upper left quarter: 60 by 45 pixels of a 120 by 90 picture. The print tests look for
    // this red.
    p.fillRect(0, 0, width / 2, height / 2, Qt::red);
    // Painting must be finished before the image is saved.
    p.end();
    // With an empty format Qt goes by the file's suffix. A picture that cannot be written ends the
    // whole test run.
    if (!image.save(path, format.isEmpty() ? nullptr : format.constData()))
        qFatal("cannot write picture %s", qPrintable(path));
    return path;
}

int ProductFixture::addUnit(const QString& name, int id)
{
    // A negative id asks for the next free one: 1 in an empty table, 8 when the highest is 7.
    if (id < 0)
        id = DbConnection.scalar(QStringLiteral("SELECT ifnull(max(Id), 0) + 1 FROM TblUnitOfMeasure")).toInt();
    DbConnection.execute(QStringLiteral("INSERT INTO TblUnitOfMeasure (Id, UnitofM) VALUES (?, ?)"), {id, name});
    return id;
}

void ProductFixture::addCategory(const QString& id, const QString& parent, const QString& name, const QString& code,
                                 int startVal, int lastVal)
{
    insert(QStringLiteral("tblCategories"), {{QStringLiteral("IDCat"), id},
                                             {QStringLiteral("ParentId"), parent},
                                             {QStringLiteral("Category"), name.isEmpty() ? id : name},
                                             {QStringLiteral("CatCode"), code},
                                             {QStringLiteral("StartVal"), startVal},
                                             {QStringLiteral("LastVal"), lastVal}});
}

QString ProductFixture::addProduct(const QString& id, const QVariantMap& columns)
{
    QVariantMap c = columns;
    // Set last, so the id passed in replaces an IDPict that the columns may already hold.
    c.insert(QStringLiteral("IDPict"), id);
    insert(QStringLiteral("tblPictures"), c);
    return id;
}

qint64 ProductFixture::insert(const QString& table, const QVariantMap& columns)
{
    QStringList names, marks;
    zk::Params params;
    // Names, marks and values are collected in one pass, so they stay in step. ItemCode and IDPict
    // for tblPictures become INSERT INTO [tblPictures] ([IDPict],[ItemCode]) VALUES (?,?), in the
    // map's key order.
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        names << QLatin1Char('[') + it.key() + QLatin1Char(']');
        marks << QStringLiteral("?");
        params << it.value();
    }
    DbConnection.execute(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                             .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                         params);
    return DbConnection.lastInsertId();
}

QVariant ProductFixture::value(const QString& sql, const zk::Params& params)
{
    return DbConnection.scalar(sql, params);
}

int ProductFixture::count(const QString& table, const QString& where, const zk::Params& params)
{
    // The table and the condition become part of the SQL text; only values for question marks in
    // the condition are bound. Both are filled in by one call of arg, so a percent sign in the
    // condition, as in LIKE, is left alone.
    return DbConnection.scalar(QStringLiteral("SELECT count(*) FROM [%1] WHERE %2").arg(table, where), params).toInt();
}
