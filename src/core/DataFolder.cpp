/*
 * Finds or sets up the folder that holds the database, records it in the ini file and prepares the
 * folders around it. LoadDataFolder reads the recorded path and turns to AskDataFolder when it is
 * unusable; that asks until a folder with a database is chosen, the default folder is created or
 * the program ends. DataFolderPath carries the result between these routines and the chooser
 * window, so EnsureDataFolders needs it set, along with TempFolderPath. File errors are thrown by
 * the helpers; LoadDataFolder reports them, while ClearWorkFolder swallows them.
 */
#include "core/DataFolder.h"

#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FrmFld.h"
#include "platform/ProgramEnd.h"
#include "core/SharedState.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace {
FolderChooserHook g_chooserHook;

// Does nothing when the folder exists; otherwise missing parents are created too, and a failure is
// thrown.
void makeFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        zk::throwFileError(path, QStringLiteral("create folder"));
}

// Copies a folder with all its contents, overwriting files of the same name.
void copyFolder(const QString& from, const QString& to)
{
    makeFolder(to);
    QDirIterator it(from, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir source(from);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString target = QDir(to).filePath(source.relativeFilePath(path));
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            makeFolder(target);
        } else {
            // QFile::copy refuses to overwrite, so an older file has to go first.
            if (QFileInfo::exists(target))
                QFile::remove(target);
            if (!QFile::copy(path, target))
                zk::throwFileError(target, QStringLiteral("copy"));
        }
    }
}

// Deletes a folder with its contents, read-only files included.
bool removeTree(const QString& path)
{
    if (QFileInfo(path).isSymLink() || QFileInfo(path).isFile())
        return QFile::remove(path);   // a link is removed, never followed
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // On Unix, deleting an entry needs write and search rights on its folder, so subfolders
        // get them before the recursive removal. Links are passed over because setPermissions
        // would act on their target.
        if (info.isDir() && !info.isSymLink())
            QFile::setPermissions(info.filePath(), QFile::permissions(info.filePath()) | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner);
    }
    return QDir(path).removeRecursively();
}

void showFolderChooser()
{
    // The choice comes back in DataFolderPath, not as a return value. A hook gets the window
    // without exec, so Form_Load is called by hand for it.
    FrmFld frm;
    frm.Nbtn = true;
    if (g_chooserHook) {
        frm.Form_Load();
        g_chooserHook(frm);
    } else {
        frm.exec();
    }
}
}  // namespace

void SetFolderChooserHook(FolderChooserHook hook) { g_chooserHook = std::move(hook); }

QString IniFilePath()
{
    return zk::ProgramPath(DataNames::IniFile);
}

// Takes the first field of a comma-separated line. Spaces before an opening quote are skipped, and
// an empty line gives an empty path.
QString ParseIniDataPath(const QString& firstLine)
{
    QString line = firstLine;
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    int start = 0;
    while (start < line.size() && line[start] == QLatin1Char(' '))
        ++start;
    QString field;
    if (start < line.size() && line[start] == QLatin1Char('"')) {
        // Inside quotes a comma belongs to the path: "D:\A, B",x gives D:\A, B, while the same
        // text unquoted stops at D:\A. Without a closing quote the rest of the line counts.
        const int close = line.indexOf(QLatin1Char('"'), start + 1);
        field = close < 0 ? line.mid(start + 1) : line.mid(start + 1, close - start - 1);
    } else {
        const int comma = line.indexOf(QLatin1Char(','));
        field = comma < 0 ? line : line.left(comma);
    }
    return field.trimmed();
}

QString ReadIniDataPath(const QString& iniPath)
{
    QFile f(iniPath);
    if (!f.open(QIODevice::ReadOnly))
        zk::throwFileError(iniPath, QStringLiteral("read"));
    QByteArray bytes = f.readLine();
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder does its work when the result is converted to QString, so hasError has to be
    // asked after this line. Bytes that are not valid UTF-8 are then read as Latin-1, which
    // accepts any byte.
    QString line = utf8(bytes);
    if (utf8.hasError())
        line = QString::fromLatin1(bytes);
    return ParseIniDataPath(line);
}

void WriteIniDataPath(const QString& dataFolder)
{
    const QString path = IniFilePath();
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        zk::throwFileError(path, QStringLiteral("write"));
    // The quotes keep a comma in the path from cutting it short when ParseIniDataPath reads it
    // back.
    const QByteArray line = "\"" + QDir::toNativeSeparators(dataFolder).toUtf8() + "\"\r\n";
    if (f.write(line) != line.size())
        zk::throwFileError(path, QStringLiteral("write"));
}

QString DataRootPath()
{
    return ParentFolderOfPath(DataFolderPath);
}

const QStringList& WorkFileNames()
{
    static const QStringList names = {
        QStringLiteral("tempbmp.bmp"),     QStringLiteral("tempbmpX.bmp"),   QStringLiteral("temp.bmp"),
        QStringLiteral("th_previewImg.bmp"), QStringLiteral("PriviewImg.bmp"), QStringLiteral("thimg.bmp"),
        QStringLiteral("thimg1.bmp"),      QStringLiteral("TempImage.html"), QStringLiteral("ProdInfo.html"),
        QStringLiteral("tempResize.bmp"),  QStringLiteral("thumbimg.bmp"),   QStringLiteral("psdimg.bmp"),
    };
    return names;
}

const QStringList& DataSubfolders()
{
    // A parent must stand before its child: EnsureDataFolders restricts just the folders it finds
    // missing, and creating the child first would create the parent along with it, which would
    // then be skipped.
    static const QStringList names = {
        DataNames::CompanyDocuments, DataNames::Multimedia,  DataNames::Closeout,   DataNames::ExternalFiles,
        DataNames::MapPictures,      DataNames::Thumbnails,  DataNames::Thumbnails + QLatin1Char('/') + DataNames::SpecialThumbnails,
    };
    return names;
}

bool DataFolderHasDatabase(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    return zk::FileExistsNoCase(zk::JoinPath(folder, DataNames::Database));
}

bool FileIsPresent(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

void LoadDataFolder()
{
    try {
        const QString ini = IniFilePath();
        if (!FileIsPresent(ini)) {
            AskDataFolder();
            return;
        }
        DataFolderPath = ReadIniDataPath(ini);
        if (DataFolderPath.isEmpty() || !QFileInfo(DataFolderPath).isDir() || !DataFolderHasDatabase(DataFolderPath))
            AskDataFolder();
    } catch (const ProgramEnd&) {
        // Ending the program travels as an exception, so it must get past the catch-all below.
        throw;
    } catch (...) {
        ReportError(QString(), false);
    }
}

void AskDataFolder()
{
    for (;;) {
        const zk::MsgResult first = zk::MsgBox(DataFolderPrompt, zk::MsgButtons::YesNo, zk::MsgIcon::None, zk::kAppTitle);
        if (first != zk::MsgResult::Yes) {
            // This writes the ini file itself, hence the return past the write after the loop.
            CreateDefaultDataFolder(zk::DrivePath(DataNames::DefaultDataBase));
            return;
        }
        showFolderChooser();
        if (DataFolderPath.isEmpty()) {
            // EndProgram throws, so the clean-up has to come before it.
            ClearWorkFolder();
            EndProgram();
        }
        if (DataFolderHasDatabase(DataFolderPath))
            break;
        const zk::MsgResult again = zk::MsgBox(
            QStringLiteral("Invalid Program data folder path!!\nPlease provide the valid directory.\nyou want to continue."),
            zk::MsgButtons::YesNo, zk::MsgIcon::None, zk::kAppTitle);
        if (again != zk::MsgResult::Yes) {
            ClearWorkFolder();
            EndProgram();
        }
        // Yes: ask again from the first question.
    }
    WriteIniDataPath(DataFolderPath);
}

void CreateDefaultDataFolder(const QString& baseFolder)
{
    const QString base = baseFolder.isEmpty() ? zk::DrivePath(DataNames::DefaultDataBase) : baseFolder;
    makeFolder(base);
    const QString images = zk::JoinPath(base, DataNames::DefaultDataSub);
    // Noted before makeFolder, as afterwards the folder exists either way; one that was already
    // there keeps its permissions.
    const bool created = !QFileInfo(images).isDir();
    makeFolder(images);
    if (created)
        RestrictToOwner(images);   // the catalogue is its owner's alone
    WriteIniDataPath(images);
    // Set last, so a failed write of the ini file leaves the former path in force.
    DataFolderPath = images;
}

void EnsureDataFolders()
{
    // 1. The empty database.
    const QString emptyDb = zk::ProgramPath(DataNames::EmptyDatabase);
    if (!DataFolderHasDatabase(DataFolderPath) && FileIsPresent(emptyDb)) {
        const QString target = zk::JoinPath(DataFolderPath, DataNames::Database);
        if (!QFile::copy(emptyDb, target))
            zk::throwFileError(target, QStringLiteral("copy"));
        RestrictToOwner(target);
    }
    // 2. The themes, in the data root.
    const QString root = DataRootPath();
    const QString templates = zk::ProgramPath(DataNames::TemplateFolder);
    // The themes are copied as a whole or not at all: once the folder exists, files missing from
    // it are not added.
    if (!root.isEmpty() && !zk::FolderExistsNoCase(zk::JoinPath(root, DataNames::TemplateFolder))
        && QFileInfo(templates).isDir())
        copyFolder(templates, zk::JoinPath(root, DataNames::TemplateFolder));
    // 3. The temporary subfolders.
    const QString mapEdit = zk::JoinPath(TempFolderPath, DataNames::MapEditFolder);
    if (QFileInfo::exists(mapEdit))
        removeTree(mapEdit);
    makeFolder(mapEdit);
    const QString report = zk::JoinPath(TempFolderPath, DataNames::ReportFolder);
    if (QFileInfo::exists(report))
        removeTree(report);
    makeFolder(report);
    makeFolder(zk::JoinPath(report, DataNames::ReportImages));
    // 4. The data folder's subfolders.
    for (const QString& sub : DataSubfolders()) {
        const QString path = zk::JoinPath(DataFolderPath, sub);
        if (!zk::FolderExistsNoCase(path)) {
            makeFolder(path);
            RestrictToOwner(path);
        }
    }
}

void ClearWorkFolder()
{
    try {
        QCoreApplication::processEvents();
        // If the work folder is itself a link, the link goes and the contents of its target stay;
        // work.exists() is then false and a real folder is created below.
        if (QFileInfo(WorkFolderPath).isSymLink())
            QFile::remove(WorkFolderPath);
        QDir work(WorkFolderPath);
        if (!WorkFolderPath.isEmpty() && work.exists()) {
            const QFileInfoList entries = work.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QFileInfo& info : entries) {
                if (!info.isDir() || info.isSymLink()) {
                    // Windows refuses to delete a read-only file, so the write permission is set
                    // first.
                    QFile::setPermissions(info.filePath(), info.permissions() | QFile::WriteOwner);
                    QFile::remove(info.filePath());
                }
            }
            for (const QFileInfo& info : entries) {
                if (info.isDir() && !info.isSymLink())
                    removeTree(info.filePath());
            }
        } else if (!WorkFolderPath.isEmpty()) {
            QDir().mkpath(WorkFolderPath);
        }
    } catch (...) {
    }
    // A separate try, so the fixed files are still attempted when the clearing above has thrown.
    try {
        DeleteWorkFiles();
    } catch (...) {
    }
}

void DeleteWorkFiles()
{
    // Missing files are passed over; the first one that cannot be deleted throws and leaves the
    // later names untried.
    for (const QString& name : WorkFileNames()) {
        const QString path = zk::JoinPath(WorkFolderPath, name);
        if (FileIsPresent(path) && !QFile::remove(path))
            zk::throwFileError(path, QStringLiteral("delete"));
    }
}
