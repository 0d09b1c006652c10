/*
 * Sets up one seeded catalogue database with its folders, then offers helpers that write picture
 * files, insert rows and read values back. The constructor opens DbConnection and points the
 * shared path and option globals at its own TestEnv; the row and query helpers then all work
 * through that one global connection. Since this state belongs to the whole process, two fixtures
 * cannot be used side by side. The picture writers end the program through qFatal when a file
 * cannot be opened or saved, so callers use the returned path unchecked.
 */
#include "ImportFixture.h"
#include "PngChunks.h"

#include "platform/ErrModule.h"
#include "platform/ProgramEnd.h"
#include "captions/Seeding.h"
#include "core/SharedState.h"

#include <QDir>
#include <zlib.h>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {
// Stands in for the real program end: qFatal aborts the test run with the exit code in its
// message, where a plain exit could pass for an orderly finish.
void failOnProgramEnd(int code)
{
    qFatal("the program would end here (exit code %d)", code);
}
}  // namespace

ImportFixture::ImportFixture() : m_env(std::make_unique<TestEnv>())
{
    SetEndProgramHook(&failOnProgramEnd);
    // DbConnection outlives a fixture, so a connection left open by earlier code is closed before
    // this one's database is opened.
    if (DbConnection.isOpen()) DbConnection.close();
    m_env->open(DbConnection);
    DataFolderPath = m_env->dataFolder();
    DatabasePath = m_env->databasePath();
    TempFolderPath = QDir(m_env->drive()).filePath(QStringLiteral("zomelekaltotemp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(WorkFolderPath);
    QDir(DataFolderPath).mkpath(QStringLiteral("Th_Images"));
    SeedDefaultRecords();
    // Tests change these globals, for instance AdminMode or ItemCodeRule, so they are all assigned
    // again here; otherwise one test's choice would reach the next.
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
    // Members are destroyed after this body, so the connection is closed while m_env still exists.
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
    // The suffix was lowered, so "A.PNG" is a PNG too; an unknown or missing suffix falls through
    // to JPEG.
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

namespace {
void putBe32(QByteArray& out, quint32 v)
{
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}
void putBe16(QByteArray& out, quint16 v)
{
    out.append(char(v >> 8)).append(char(v));
}
void writeChunk(QFile& file, const char* type, const QByteArray& body)
{
    file.write(PngChunk(type, body));
}
}  // namespace

QString ImportFixture::writeFlatPng(const QString& relativeToDrive, int width, int height, int bitsPerChannel) const
{
    const QString path = drivePath(relativeToDrive);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    file.write("\x89PNG\r\n\x1a\n", 8);
    QByteArray ihdr;
    putBe32(ihdr, quint32(width));
    putBe32(ihdr, quint32(height));
    ihdr.append(char(bitsPerChannel)).append(char(2)).append(char(0)).append(char(0)).append(char(0));
    writeChunk(file, "IHDR", ihdr);
    // Every row: filter byte 0 and black pixels, deflated as one stream.
    const QByteArray row(1 + qsizetype(width) * 3 * bitsPerChannel / 8, '\0');
    z_stream z{};
    deflateInit(&z, 6);
    QByteArray out(1 << 20, '\0');
    // Runs once more than there are rows: the pass with y == height feeds no input and makes
    // deflate finish the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : reinterpret_cast<Bytef*>(const_cast<char*>(row.constData()));
        z.avail_in = last ? 0 : uInt(row.size());
        int rc = Z_OK;
        // A full buffer means more output may be waiting, so deflate is called again with the same
        // input state; the last pass goes on until Z_STREAM_END. Each filled buffer becomes its
        // own IDAT chunk, which PNG reads as one joined stream.
        do {
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = uInt(out.size());
            rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const qsizetype produced = out.size() - qsizetype(z.avail_out);
            if (produced > 0) writeChunk(file, "IDAT", out.left(produced));
        } while (z.avail_out == 0 || (last && rc != Z_STREAM_END));
    }
    deflateEnd(&z);
    writeChunk(file, "IEND", QByteArray());
    return path;
}

QString ImportFixture::writeFlatPsd(const QString& relativeToDrive, int width, int height) const
{
    const QString path = drivePath(relativeToDrive);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
    constexpr int channels = 3;
    QByteArray head("8BPS", 4);
    putBe16(head, 1);
    head.append(QByteArray(6, '\0'));
    putBe16(head, channels);
    putBe32(head, quint32(height));
    putBe32(head, quint32(width));
    putBe16(head, 8);
    putBe16(head, 3);   // RGB
    putBe32(head, 0);   // colour mode data
    putBe32(head, 0);   // image resources
    putBe32(head, 0);   // layers and masks
    putBe16(head, 1);   // run-length coded rows
    // One black row in runs of at most 128 bytes.
    QByteArray row;
    // A header byte of 1 - n repeats the next byte n times, and 0 means one literal byte. A width
    // of 300 gives runs of 128, 128 and 44 with headers -127, -127 and -43, six bytes in all.
    for (int left = width; left > 0; left -= 128) {
        const int n = qMin(128, left);
        row.append(char(n == 1 ? 0 : 1 - n)).append('\0');
    }
    // The byte counts of all rows, channel after channel, come before the row data, 16 bits for
    // each.
    for (int i = 0; i < channels * height; ++i) putBe16(head, quint16(row.size()));
    file.write(head);
    QByteArray rows;
    for (int y = 0; y < 1024; ++y) rows.append(row);
    // Rows go out in blocks of up to 1024: a height of 1000 means 3000 rows, written as 1024, 1024
    // and 952.
    for (int done = 0; done < channels * height; done += 1024) {
        const int n = qMin(1024, channels * height - done);
        file.write(rows.constData(), qsizetype(n) * row.size());
    }
    return path;
}

QString ImportFixture::addCategory(const QString& id, const QString& parent, const QString& name,
                                   const QString& code, int startVal, const QVariant& lastVal)
{
    // The next IndexId among the siblings; max() is null when there are none, so the first child
    // gets 1.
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
    // Names and values grow in step, so the n-th question mark belongs to the n-th column. Keys
    // are pasted into the SQL as text and must be real column names.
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
