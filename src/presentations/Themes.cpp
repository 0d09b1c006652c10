/*
 * Finds themes as folders of the template library, reads their colour and header files, writes
 * them into a presentation's design row, and copies new theme folders in. Lookups inside a theme
 * go through ThemeFolder, which turns down names that are no single folder name, so reading and
 * applying share one check. Applying keeps its database writes in one transaction and touches the
 * shared ThemeName only afterwards. Adding a theme works on the file system alone and needs no
 * database.
 */
#include "presentations/Themes.h"

#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/NameOrder.h"
#include "platform/Paths.h"
#include "presentations/DesignDefaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace {

const QString kThemeFiles = QStringLiteral("t_files");

// A file below the theme's t_files folder, found ignoring letter case; "" when missing.
QString themeFile(const QString& theme, const QString& name)
{
    const QString folder = ThemeFolder(theme);
    if (folder.isEmpty())
        return QString();
    const QString path = zk::FindCaseInsensitive(QDir(QDir(folder).filePath(kThemeFiles)).filePath(name));
    // A folder that happens to carry the wanted name fails isFile and counts as missing.
    return QFileInfo(path).isFile() ? path : QString();
}

bool isInside(const QString& canonicalPath, const QString& canonicalRoot)
{
    // The added slash keeps siblings out: with root /lib/red, /lib/red2/a.htm is not inside. Both
    // arguments must be canonical, or ".." parts and links would defeat the prefix test.
    return canonicalPath == canonicalRoot || canonicalPath.startsWith(canonicalRoot + QLatin1Char('/'));
}

// Copies the tree below `from` into `to`. A link is followed only when it
// leads to a file inside `root`; links to folders are not followed at all.
void copyTree(const QString& from, const QString& to, const QString& root)
{
    if (!QDir().mkpath(to))
        zk::throwFileError(to, QStringLiteral("create"));
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString target = QDir(to).filePath(entry.fileName());
        if (entry.isSymLink()) {
            const QString resolved = entry.canonicalFilePath();
            // canonicalFilePath gives "" for a dangling link, which is skipped like one that leads
            // outside. Skipping folder links also keeps the recursion from running in circles.
            if (resolved.isEmpty() || !isInside(resolved, root) || !QFileInfo(resolved).isFile())
                continue;
        }
        if (entry.isDir()) {
            copyTree(entry.filePath(), target, root);
        } else if (entry.isFile()) {
            // Replace what is there; a link in its place is removed, never written through.
            const QFileInfo existing(target);
            // exists() follows links and is false for a dangling one, so isSymLink is asked too.
            // The old entry has to go first because QFile::copy refuses to overwrite.
            if (existing.isSymLink() || existing.exists()) {
                QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
                QFile::remove(target);
            }
            if (!QFile::copy(entry.filePath(), target))
                zk::throwFileError(target, QStringLiteral("write"));
        }
    }
}

}  // namespace

QString ThemeLibraryPath()
{
    const QString root = ParentFolderOfPath(DataFolderPath);
    // An empty parent folder gives "", which each user of this path tests before building on it.
    if (root.isEmpty())
        return QString();
    return QDir(root).filePath(DataNames::TemplateFolder);
}

QStringList ThemeNames()
{
    const QString library = ThemeLibraryPath();
    if (library.isEmpty() || !QFileInfo(library).isDir())
        return {};
    QStringList names = QDir(library).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // entryList has already sorted by name; the stable sort keeps that order among names that
    // NameLess treats as equal.
    std::stable_sort(names.begin(), names.end(), zk::NameLess);
    return names;
}

QString ThemeFolder(const QString& theme)
{
    const QString library = ThemeLibraryPath();
    // Only the library path and the name are vetted here, not that the folder exists; themeFile
    // tests the file it finds.
    if (library.isEmpty() || !zk::IsSafeFileName(theme))
        return QString();
    return zk::FindCaseInsensitive(QDir(library).filePath(theme));
}

QStringList ThemeFileNames(const QString& theme)
{
    const QString folder = ThemeFolder(theme);
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

QString GetDefaultcolors(const QString& fileText, const QString& key)
{
    QString text = fileText;
    // One split then serves all three line endings. With a lone CR left in, two entries would stay
    // on one line and the second would be read as part of the first value.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QString wanted = key.trimmed();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // The first line naming the key wins, even when its value is blank. "ThumbBgColor =
        // #FFEE00" asked for "thumbbgcolor" gives "#ffee00".
        if (line.left(eq).trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed().toLower();
    }
    return QString();
}

const QList<ThemeColourKey>& ThemeColourKeys()
{
    static const QList<ThemeColourKey> keys = {
        {"thumbbdrcolor", "TDBdColor"},           {"thumbbgcolor", "TDBgColor"},
        {"collectionbdrcolor", "TableBdrColor"},  {"collectionbgcolor", "TableBackGround"},
        {"collectionpgbgcolor", "PBackGround"},   {"fullpgbgcolor", "IPBackGround"},
        {"collectiontbgcolor", "CatBColor"},      {"collectiontfontcolor", "CatFColor"},
    };
    return keys;
}

void ApplyTheme(const QString& projectId, const QString& theme, bool applyColours, bool makeDefault)
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("update CustomCD set Template = ? where ProjectId = ?"), {theme, projectId});
    const QString colourFile = applyColours ? themeFile(theme, QStringLiteral("defaultcolors.txt")) : QString();
    if (!colourFile.isEmpty()) {
        const QString text = ReadThemeText(colourFile);
        QStringList sets;
        zk::Params values;
        QString thumbBorder, tableBorder;
        for (const ThemeColourKey& k : ThemeColourKeys()) {
            // A key the file lacks gives an empty value that still overwrites its column, so no
            // colour of the previous theme stays behind.
            const QString value = GetDefaultcolors(text, QString::fromLatin1(k.key));
            sets << QString::fromLatin1(k.column) + QStringLiteral(" = ?");
            values << value;
            if (qstrcmp(k.key, "thumbbdrcolor") == 0)
                thumbBorder = value;
            else if (qstrcmp(k.key, "collectionbdrcolor") == 0)
                tableBorder = value;
        }
        // Placeholders and values must be appended in the same order, with projectId last for the
        // where clause. A thumbnail border of "#cccccc" stores TDBorder -1 and TDBdWidth 1; a
        // blank one stores 0 and 0.
        sets << QStringLiteral("TDBorder = ?") << QStringLiteral("TDBdWidth = ?") << QStringLiteral("TableBorder = ?")
             << QStringLiteral("TableBdrWidth = ?");
        values << (thumbBorder.isEmpty() ? 0 : -1) << (thumbBorder.isEmpty() ? 0 : 1)
               << (tableBorder.isEmpty() ? 0 : -1) << (tableBorder.isEmpty() ? 0 : 1);
        values << projectId;
        DbConnection.execute(QStringLiteral("update CustomCD set %1 where ProjectId = ?").arg(sets.join(QStringLiteral(", "))),
                             values);
    }
    // Page headers do not depend on applyColours. A theme without the file leaves the
    // presentation's present header in place.
    const QString listingHeader = themeFile(theme, QStringLiteral("cpgheader.txt"));
    if (!listingHeader.isEmpty())
        DbConnection.execute(QStringLiteral("update CustomCD set Cpgheader = ? where ProjectId = ?"),
                             {ReadThemeText(listingHeader), projectId});
    const QString detailHeader = themeFile(theme, QStringLiteral("fpgheader.txt"));
    if (!detailHeader.isEmpty())
        DbConnection.execute(QStringLiteral("update CustomCD set FpgHeader = ? where ProjectId = ?"),
                             {ReadThemeText(detailHeader), projectId});
    if (makeDefault)
        DbConnection.execute(QStringLiteral("update [Default] set Template = ?"), {theme});
    tx.commit();
    // Set last, so that an update or commit that throws leaves ThemeName in step with the stored
    // default.
    if (makeDefault)
        ThemeName = theme;
}

QString IntegrateTheme(const QString& source)
{
    // cleanPath drops a trailing slash; without it "themes/red/" would give an empty file name.
    const QString name = QFileInfo(QDir::cleanPath(source)).fileName();
    const bool hasIndex = zk::FileExistsNoCase(QDir(source).filePath(QStringLiteral("index.html"))) ||
                          zk::FileExistsNoCase(QDir(source).filePath(QStringLiteral("index.htm")));
    if (!hasIndex)
        return QStringLiteral("specified folder (%1) does not contain index.htm or index.html file").arg(name);
    const QString library = ThemeLibraryPath();
    if (library.isEmpty() || !zk::IsSafeFileName(name))
        zk::throwFileError(source, QStringLiteral("copy"));
    // isInside compares canonical paths, so the root has to be canonical as well. When `source` is
    // itself a link, its real folder is copied, while the theme keeps the link's own name.
    const QString root = QFileInfo(source).canonicalFilePath();
    if (!QDir().mkpath(library))
        zk::throwFileError(library, QStringLiteral("create"));
    const QString target = QDir(library).filePath(name);
    // A theme folder that is a link is not written through.
    if (QFileInfo(target).isSymLink())
        QFile::remove(target);
    copyTree(root, target, root);
    const QString products = zk::FindCaseInsensitive(QDir(target).filePath(QStringLiteral("products.htm")));
    if (QFileInfo(products).isFile()) {
        // QFile::copy carries the permissions over, so a read-only products.htm is made writable
        // before it is removed.
        QFile::setPermissions(products, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(products);
    }
    return QString();
}
