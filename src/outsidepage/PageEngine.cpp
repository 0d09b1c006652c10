// The web engine the views show pages with: prepared before the application
// object, its one profile, and its start ahead of the first page.
#include "outsidepage/OutsidePage.h"
#include "outsidepage/PageReach.h"

#include <QApplication>
#include <QPointer>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

#include <cerrno>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString g_sandboxOff;

// Whether the kernel lets this user make the namespaces the engine's sandbox
// puts a renderer in (tried in a child, which ends at once).
bool NamespacesAllowed()
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Runs before main in every program that links the view: the scheme must be
// registered, and the engine's flags set, before the application object is made.
[[maybe_unused]] const bool g_prepared = (OutsidePage::PrepareEngine(), true);

}  // namespace

namespace OutsidePage {

void PrepareEngine()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QWebEngineUrlScheme scheme(kScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
    QWebEngineUrlScheme::registerScheme(scheme);

    // At most two renderers for every view together (the user's own flags kept).
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("--renderer-process-limit"))
        flags = (flags.trimmed() + " --renderer-process-limit=2").trimmed();
    if (geteuid() == 0)
        g_sandboxOff = QStringLiteral("the program runs as root");
    else if (!NamespacesAllowed())
        g_sandboxOff = QStringLiteral("the system does not let the program make the namespaces it needs");
    if (!g_sandboxOff.isEmpty()) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        if (!flags.contains("--no-sandbox"))
            flags += " --no-sandbox";
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    if (!QCoreApplication::instance())
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QString SandboxOffReason()
{
    return g_sandboxOff;
}

QWebEngineProfile* Profile()
{
    static QPointer<QWebEngineProfile> profile;
    if (profile)
        return profile;
    if (!g_sandboxOff.isEmpty())
        qWarning("Pages from outside are shown without the web engine's sandbox: %s.", qPrintable(g_sandboxOff));
    profile = new QWebEngineProfile(qApp);   // no storage name: off the record
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    QWebEngineSettings* s = profile->settings();
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    s->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    s->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    s->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    s->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    s->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    s->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    s->setAttribute(QWebEngineSettings::TouchIconsEnabled, false);
    s->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    s->setDefaultTextEncoding(QStringLiteral("utf-8"));
    detail::ServePages(profile);
    QObject::connect(profile, &QWebEngineProfile::downloadRequested, profile,
                     [](QWebEngineDownloadRequest* download) { download->cancel(); });
    return profile;
}

void StartEngine()
{
    static bool started = false;
    if (started || !qApp)
        return;
    started = true;
    // A page of no view, given an empty document: the engine starts (its
    // context, its helper processes, a renderer) and the page goes once it
    // is loaded. The views' pages come in renderers of their own sites.
    // A page still there when the program ends goes before the profile.
    static QPointer<QWebEnginePage> warm;
    warm = new QWebEnginePage(Profile());
    QObject::connect(warm, &QWebEnginePage::loadFinished, warm, &QObject::deleteLater);
    QObject::connect(warm, &QWebEnginePage::renderProcessTerminated, warm, &QObject::deleteLater);
    qAddPostRoutine([] { delete warm.data(); });
    warm->load(QUrl(QStringLiteral("data:text/html,%3Chtml%3E%3C/html%3E")));
}

}  // namespace OutsidePage
