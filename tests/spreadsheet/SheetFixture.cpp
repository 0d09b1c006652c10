/*
 * Sets up a temporary program folder, data folder and database for the spreadsheet export tests,
 * runs the export and reads the workbook back as JSON. The constructor redirects
 * ZOMELEKALTO_PROGRAM_DIR before opening the database, and the destructor restores it, so the
 * fixture has to surround everything a test does. A test usually fills tables, hands over a
 * document type with its SQL, calls run() and looks cells up with the free functions at the end.
 * Setup failures end the process through qFatal, because the results after them would mean
 * nothing.
 */
#include "SheetFixture.h"

#include "spreadsheet/ExportRun.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetState.h"

#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>

namespace {
// Kept at file level because the shell hook is a plain function that carries no state. The
// constructor empties the list, so one test does not see files opened in another.
QStringList opened;
// Records the path instead of starting a program. Other verbs are also answered with true but
// leave no entry.
bool recordOpen(const QString& verb, const QString& path)
{
    if (verb == QLatin1String("open"))
        opened << path;
    return true;
}
}  // namespace

SheetFixture::SheetFixture(bool withIni)
{
    m_oldProgram = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    qputenv("ZOMELEKALTO_PROGRAM_DIR", m_program.path().toUtf8());
    if (withIni) {
        QFile ini(QDir(m_program.path()).filePath(QStringLiteral("dataCatalog.ini")));
        if (!ini.open(QIODevice::WriteOnly))
            qFatal("cannot write dataCatalog.ini");
        // The ini holds just the data folder, in native separators and double quotes, ended by
        // CRLF.
        ini.write("\"" + QDir::toNativeSeparators(dataFolder()).toUtf8() + "\"\r\n");
    }
    QDir(dataFolder()).mkpath(QStringLiteral("Th_Images"));
    QDir().mkpath(outputFolder());
    m_env.open(m_db);
    // setLanguage() only updates, so a row has to exist for it to have an effect.
    if (m_db.scalar(QStringLiteral("SELECT count(*) FROM [Default]")).toInt() == 0)
        m_db.execute(QStringLiteral("INSERT INTO [Default] (Languagecode) VALUES ('en')"));
    ResetSheetState();
    ClearSheetErrors();
    opened.clear();
    zk::SetShellHook(recordOpen);
}

SheetFixture::~SheetFixture()
{
    zk::SetShellHook(nullptr);
    ResetSheetState();
    ClearSheetErrors();
    m_db.close();
    // qgetenv gives an empty value for an unset variable, so empty is put back as unset.
    if (m_oldProgram.isEmpty())
        qunsetenv("ZOMELEKALTO_PROGRAM_DIR");
    else
        qputenv("ZOMELEKALTO_PROGRAM_DIR", m_oldProgram);
}

QString SheetFixture::outputFolder() const
{
    return QDir(m_env.drive()).filePath(QStringLiteral("Out"));
}

// Names, marks and parameters grow in the same loop, so the n-th mark belongs to the n-th column.
// Column names are put in brackets here, so callers pass them bare. Values are bound and need no
// quoting.
void SheetFixture::insert(const QString& table, const QVariantMap& values)
{
    QStringList names, marks;
    zk::Params params;
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << QStringLiteral("[%1]").arg(it.key());
        marks << QStringLiteral("?");
        params << it.value();
    }
    m_db.execute(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')), params);
}

void SheetFixture::handOver(int documentType, const QString& sql)
{
    // Clears earlier requests, so that the table holds exactly the one handed over last.
    m_db.execute(QStringLiteral("DELETE FROM TblExporttoExcel"));
    insert(QStringLiteral("TblExporttoExcel"), {{"DocumentType", documentType}, {"DocumentSql", sql}});
}

void SheetFixture::caption(const QString& language, const QString& code, const QVariant& text)
{
    insert(QStringLiteral("tblLanguageCaption"), {{"Langcode", language}, {"Captioncode", code}, {"Captiontext", text}});
}

void SheetFixture::setLanguage(const QVariant& code)
{
    m_db.execute(QStringLiteral("UPDATE [Default] SET Languagecode = ?"), {code});
}

// Writes a picture of one colour below the data folder, creating folders on the way. The extension
// in relative decides the image format.
QString SheetFixture::picture(const QString& relative, const QSize& size)
{
    const QString path = QDir(dataFolder()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 200));
    if (!image.save(path))
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Looks in the program folder that was set before the constructor redirected the variable, and
// copies the logo into the temporary one. The test therefore has to be started with
// ZOMELEKALTO_PROGRAM_DIR set.
void SheetFixture::installLogo()
{
    // The logo the build installs beside the programs.
    const QString installed = QDir(QString::fromLocal8Bit(m_oldProgram)).filePath(QStringLiteral("jsfiles/Logo.jpg"));
    if (m_oldProgram.isEmpty() || !QFileInfo(installed).isFile())
        qFatal("no logo installed in the program folder");
    const QString path = QDir(m_program.path()).filePath(QStringLiteral("jsfiles/Logo.jpg"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (!QFile::copy(installed, path))
        qFatal("cannot copy %s", qPrintable(installed));
}

void SheetFixture::products(int count)
{
    picture(QStringLiteral("p1.png"), QSize(1000, 600));
    picture(QStringLiteral("Th_Images/t1.png"), QSize(120, 90));
    picture(QStringLiteral("p2.jpg"), QSize(120, 90));
    picture(QStringLiteral("Th_Images/t2.jpg"), QSize(105, 80));
    // The rows cover different cases: dc1 has a code with leading zeros, a zero height and a text
    // that starts like a formula; dc2 leaves many columns unset; dc3 has a zero price, a picture
    // that is not on disk and a thumbnail name that leads out of its folder. A count above three
    // adds no more rows.
    const QList<QVariantMap> rows = {
        {{"IDPict", "dc1"}, {"SequenceI", 1}, {"ItemCode", "00123"}, {"ItemName", "Oak chair"}, {"PriceInd", 1250.5},
         {"Buynow", "https://shop.example/buy?id=1"}, {"Dimension", "45 x 50 x 90"}, {"ItemL", 45}, {"ItemW", 50.5},
         {"ItemH", 0}, {"CBF", 2.25}, {"ItemWeight", 2.5}, {"PictFileName", "p1.png"}, {"OFileName", "t1.png"},
         {"AddInfo1", "=HYPERLINK(\"http://evil.example\",\"x\")"}, {"AddInfo5", "Last"}},
        {{"IDPict", "dc2"}, {"SequenceI", 2}, {"ItemCode", "B-2"}, {"ItemName", "Table"}, {"PriceInd", 0.5},
         {"PictFileName", "p2.jpg"}, {"OFileName", "t2.jpg"}},
        {{"IDPict", "dc3"}, {"SequenceI", 3}, {"ItemCode", "C-3"}, {"ItemName", "Lamp"}, {"PriceInd", 0},
         {"PictFileName", "missing.jpg"}, {"OFileName", "../p1.png"}},
    };
    for (int i = 0; i < count && i < rows.size(); ++i)
        insert(QStringLiteral("tblPictures"), rows[i]);
}

QString SheetFixture::catalogueSql()
{
    // The CASE has no ELSE, so UnitofM is null when the weight is zero or null: dc1 with 2.5 gets
    // "kg", dc2 and dc3 get nothing.
    return QStringLiteral(
        "SELECT p.*, CASE WHEN p.ItemWeight <> 0 THEN 'kg' END AS UnitofM FROM tblPictures p ORDER BY p.SequenceI;");
}

QString SheetFixture::run(const QString& name)
{
    // RunExport() takes no arguments and finds its target in this global, so it must be set first.
    WorkbookPath = QDir(outputFolder()).filePath(QStringLiteral("Excel/") + name);
    QDir().mkpath(QFileInfo(WorkbookPath).absolutePath());
    return RunExport();
}

QJsonObject SheetFixture::readBack(const QString& path) const
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZK_READBACK_SCRIPT), path});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qFatal("readback failed: %s", p.readAllStandardError().constData());
    // Output that is not a JSON object gives an empty object, and the lookups below then find
    // nothing.
    return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

QStringList SheetFixture::messages() const
{
    QStringList out;
    for (const zk::PromptRecord& r : const_cast<SheetFixture*>(this)->prompts().records())
        out << r.text;
    return out;
}

QStringList SheetFixture::openedFiles() const
{
    return opened;
}

// A missing key gives an empty object at each level, so CellOf() and ValueOf() can be chained
// freely. An absent sheet or cell ends as an invalid QVariant.
QJsonObject SheetOf(const QJsonObject& book, const QString& name)
{
    return book.value(QStringLiteral("sheet")).toObject().value(name).toObject();
}

QJsonObject CellOf(const QJsonObject& book, const QString& sheet, const QString& address)
{
    return SheetOf(book, sheet).value(QStringLiteral("cells")).toObject().value(address).toObject();
}

QVariant ValueOf(const QJsonObject& book, const QString& sheet, const QString& address)
{
    return CellOf(book, sheet, address).value(QStringLiteral("v")).toVariant();
}

QByteArray Cp1252(const QString& text)
{
    // Test-side table of the code page's 0x80..0x9F codes.
    static const char16_t high[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
        0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
    };
    QByteArray out;
    for (QChar c : text) {
        // Codes below 0x100 stand for themselves and others start as a question mark, until the
        // table supplies a code: U+0192 at index 3 becomes 0x83. A character outside the basic
        // plane is two UTF-16 units and gives two question marks.
        int code = c.unicode() < 0x100 ? c.unicode() : '?';
        for (int i = 0; i < 32; ++i)
            if (high[i] == c.unicode())
                code = 0x80 + i;
        out.append(char(code));
    }
    return out;
}

QString LegacyPasswordHash(const QByteArray& password)
{
    unsigned hash = 0;
    for (int i = 0; i < password.size(); ++i) {
        // Shifts by position and folds the bits above the 15th back to the bottom, a rotation
        // within 15 bits. Byte 0x62 at index 8 becomes 0xC400, which splits into 0x4400 and 1 and
        // gives 0x4401.
        unsigned value = unsigned(uchar(password[i])) << (i + 1);
        const unsigned rotated = value >> 15;
        value &= 0x7fff;
        hash ^= (value | rotated);
    }
    // Length and constant go in last. For "a" the loop gives 0xC2, the length makes it 0xC3 and
    // the constant 0xCE88, returned as "CE88" without padding. An empty password gives "CE4B".
    hash ^= unsigned(password.size());
    hash ^= 0xCE4B;
    return QString::number(hash & 0xFFFF, 16).toUpper();
}
