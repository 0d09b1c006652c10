#include "platform/Shell.h"

#include "platform/Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace zk {

namespace {
ShellHook g_hook = nullptr;

bool isWebAddress(const QString& s)
{
    const QString l = s.trimmed().toLower();
    return l.startsWith(QLatin1String("http://")) || l.startsWith(QLatin1String("https://"))
        || l.startsWith(QLatin1String("mailto:")) || l.startsWith(QLatin1String("ftp://"));
}
}  // namespace

void SetShellHook(ShellHook hook)
{
    g_hook = hook;
}

namespace {
QString CannotOpenText(const QString& shown)
{
    return QStringLiteral("The desktop could not open %1.\nNo program is set to open it, or the program failed.").arg(shown);
}

void tellCannotOpen(const QString& shown)
{
    MsgBox(CannotOpenText(shown), MsgButtons::OK, MsgIcon::Exclamation);
}
}  // namespace

bool ShellOpen(const QString& pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    const bool web = isWebAddress(pathOrUrl);
    if (!web && !QFileInfo::exists(pathOrUrl))
        return false;
    if (g_hook)
        return g_hook(QStringLiteral("open"), pathOrUrl);
    const QString target = web ? QUrl(pathOrUrl.trimmed()).toString() : QFileInfo(pathOrUrl).absoluteFilePath();
    const QString shown = web ? target : QDir::toNativeSeparators(target);
    // The desktop's opener, asked without waiting for it: it may run the
    // program it chooses until that program ends. Whether it found one is
    // known when it ends; a failure is told then, with the file's path.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        tellCannotOpen(shown);
        return false;
    }
    // Not owned by the application: an opener still running when the program
    // ends is left to finish its work, never killed with the program.
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({target});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Told by the prompt service that asked; none when that service has been
    // replaced meanwhile (a scripted one that ended) or the program is ending.
    const PromptService* asking = &Prompts();
    QObject::connect(process, &QProcess::finished, process,
                     [process, shown, asking](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if ((status != QProcess::NormalExit || code != 0) && !QCoreApplication::closingDown()
                             && &Prompts() == asking)
                             // Told while other work may run (an import that yields):
                             // the message does not hold it.
                             Notice(CannotOpenText(shown), MsgIcon::Exclamation);
                     });
    process->start();
    if (!process->waitForStarted()) {
        delete process;
        tellCannotOpen(shown);
        return false;
    }
    return true;
}

bool ShellPrint(const QString& path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return false;
    if (g_hook)
        return g_hook(QStringLiteral("print"), path);
    // The file goes to lp as one argument after "--": no shell, no option injection.
    return QProcess::startDetached(QStringLiteral("lp"), {QStringLiteral("--"), info.absoluteFilePath()});
}

}  // namespace zk
