#pragma once
// The engine's page of a view: it goes to no address but its own page (a
// clicked link is told to the view, not followed), opens no window and keeps
// no console.
#include "outsidepage/OutsidePage.h"

#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

class OutsideWebPage : public QWebEnginePage {
public:
    OutsideWebPage(QWebEngineProfile* profile, OutsidePageView* view) : QWebEnginePage(profile, view), m_owner(view) {}

    QUrl expected;   // the address the view loads now

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        if (!isMainFrame)
            return url.scheme() == QLatin1String(OutsidePage::kScheme) && url.host() == expected.host();
        if (url.adjusted(QUrl::RemoveFragment) == expected.adjusted(QUrl::RemoveFragment)
            && (type == NavigationTypeTyped || type == NavigationTypeReload || url.hasFragment()))
            return true;   // the page itself, or a place on it
        if (type == NavigationTypeLinkClicked && m_owner)
            QMetaObject::invokeMethod(m_owner, [owner = m_owner, url] {
                if (owner)
                    emit owner->linkClicked(url);
            }, Qt::QueuedConnection);
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    QPointer<OutsidePageView> m_owner;
};

