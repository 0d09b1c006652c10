#include "app/ZomeleKalto/MainModule.h"

#include "core/BackupRestore.h"
#include "core/ImportWorkFiles.h"
#include "core/frmLogin.h"
#include "outsidepage/OutsidePage.h"
#include "platform/Error.h"
#include "platform/Instance.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Screen.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <unistd.h>

#include "mainwindow/MDIFormCat.h"

namespace {

// Deletes the temporary work folder with all its contents, read-only files
// included. A folder of it that is in use as a mount point (the system says
// EBUSY) cannot go: it is emptied and stays.
void removeTempFolder(const QString& path)
{
    if (QFileInfo(path).isSymLink() || QFileInfo(path).isFile()) {
        // Never follow a link out of the drive root: only the link goes.
        if (!QFile::remove(path))
            zk::throwFileError(path, QStringLiteral("delete"));
        return;
    }
    const auto cannotDelete = [&](const QString& what, int error) {
        if (error == EACCES || error == EPERM)
            zk::throwRuntimeError(zk::RuntimeError::PermissionDenied,
                                  QStringLiteral("Permission denied: the work folder %1 cannot be deleted")
                                      .arg(QDir::toNativeSeparators(path)));
        zk::throwFileError(what, QStringLiteral("delete"), error);
    };
    // Folders are made writable (deepest last, as listed), every other entry
    // goes, then the folders, deepest first. (Links are not followed.)
    QStringList folders{path};
    QStringList others;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo& info = it.fileInfo();
        if (info.isDir() && !info.isSymLink()) {
            QFile::setPermissions(it.filePath(), info.permissions() | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner);
            folders << it.filePath();
        } else {
            others << it.filePath();
        }
    }
    QFile::setPermissions(path, QFileInfo(path).permissions() | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOwner);
    for (const QString& other : std::as_const(others))
        if (::unlink(QFile::encodeName(other).constData()) != 0 && errno != ENOENT)
            cannotDelete(other, errno);
    QStringList kept;   // the folders in use, and those that hold one
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        if (::rmdir(QFile::encodeName(*folder).constData()) == 0 || errno == ENOENT)
            continue;
        const int error = errno;
        const QString below = *folder + QLatin1Char('/');
        const bool holdsKept = std::any_of(kept.cbegin(), kept.cend(), [&](const QString& k) { return k.startsWith(below); });
        if (error == EBUSY || ((error == ENOTEMPTY || error == EEXIST) && holdsKept))
            kept << *folder;
        else
            cannotDelete(*folder, error);
    }
}

}  // namespace

void GetScreenMetrics(int& width, int& height, int& bitsPerPixel)
{
    const zk::ScreenMetrics m = zk::GetScreenMetrics();
    width = m.width;
    height = m.height;
    bitsPerPixel = m.bitsPerPixel;
}

StartOutcome Main(const StartHooks& hooks)
{
    try {
        DataFolderPrompt = QStringLiteral(
            "Program data folder path not found. Click Yes to browse for program data folder path. If you are new user, "
            "then click No for application to auto set program data folder path.");
        AdminMode = true;
        AskProjectDetails = true;

        // A second instance ends at once, without a message.
        if (zk::PreviousInstanceRunning())
            return StartOutcome::Ended;

        TempFolderPath = zk::DrivePath(DataNames::TempFolder);
        if (QFileInfo::exists(TempFolderPath))
            removeTempFolder(TempFolderPath);
        if (!QFileInfo(TempFolderPath).isDir() && !QDir().mkpath(TempFolderPath))
            zk::throwFileError(TempFolderPath, QStringLiteral("create folder"));
        WorkFolderPath = zk::JoinPath(TempFolderPath, DataNames::WorkFolder);

        ClearWorkFolder();
        LoadDataFolder();
        // One data folder, one program: a second start on the same folder
        // (through another drive root) ends as silently as one on the same drive.
        if (zk::DataFolderInUse(DataFolderPath))
            return StartOutcome::Ended;
        // A restore that was cut short is finished or undone before anything
        // reads the folder; one that was undone is told.
        if (FinishInterruptedRestore(DataFolderPath) == InterruptedRestore::RolledBack)
            zk::MsgBox(QStringLiteral("The last restore of a backup did not finish. The catalogue and the data folder "
                                      "are as they were before it; restore the backup again if you still want it."),
                       zk::MsgButtons::OK, zk::MsgIcon::Exclamation, zk::kAppTitle);
        EnsureDataFolders();
        OpenDatabase();
        SweepImportWorkFiles();

        const QString helpFile = zk::ProgramPath(DataNames::HelpFile);
        HelpReference = helpFile + QStringLiteral(">hWindow");
        CoreSettings::RegisterHelpFile(QDir::toNativeSeparators(helpFile));

        GetScreenMetrics(ScreenWidth, ScreenHeight, ScreenBitsPerPixel);

        CoreSettings::EnsureTipSwitch();
        CoreSettings::EnsurePasswordSettings();

        SeedDefaultRecords();
        LoadCurrencySymbol();

        LoginAccepted = 0;
        {
            frmLogin login;
            if (hooks.driveLogin) {
                login.Form_Load();
                login.Form_Activate();
                hooks.driveLogin(login);
            } else {
                // The web engine starts while the login window waits for the
                // password, once the window is on screen: the first page of
                // the run does not wait on it.
                QTimer::singleShot(150, &login, [] { OutsidePage::StartEngine(); });
                login.exec();
            }
            if (login.EndRequested())
                return StartOutcome::Ended;
        }
        if (LoginAccepted != 0)
            return StartOutcome::ShowSplash;
        UnloadAllForms();
        return StartOutcome::Ended;
    } catch (const ProgramEnd&) {
        return StartOutcome::Ended;
    } catch (const zk::AppError& e) {
        ReportError(e, QString(), false);
        // The reporter is silent for file-system errors; a start that cannot
        // go on still says why before the program ends.
        const QString cls = ErrorClassOf(e.number());
        if (cls == QLatin1String("u") || cls == QLatin1String("x"))
            zk::MsgBox(QStringLiteral("The program cannot start.\n%1").arg(e.description()), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical, zk::kAppTitle);
        return StartOutcome::Ended;
    } catch (...) {
        try {
            ReportError(QString(), false);
        } catch (const ProgramEnd&) {
        }
        return StartOutcome::Ended;
    }
}
