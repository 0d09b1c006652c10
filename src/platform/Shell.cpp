#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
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

bool ShellOpen(const QString& pathOrUrl)
{
    if (pathOrUrl.trimmed().isEmpty())
        return false;
    const bool web = isWebAddress(pathOrUrl);
    if (!web && !QFileInfo::exists(pathOrUrl))
        return false;
    if (g_hook)
        return g_hook(QStringLiteral("open"), pathOrUrl);
    const QUrl url = web ? QUrl(pathOrUrl.trimmed()) : QUrl::fromLocalFile(QFileInfo(pathOrUrl).absoluteFilePath());
    return QDesktopServices::openUrl(url);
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
