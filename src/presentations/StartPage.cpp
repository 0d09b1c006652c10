/*
 * Maps a presentation kind to a start page file and hands that page to the desktop; opening goes
 * through the same lookup that callers can use alone, so both give the same page.
 */
#include "presentations/StartPage.h"

#include "platform/Paths.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFileInfo>

QString PresentationStartPage(const QString& folder, int kind)
{
    static const char* const pages[] = {"icatalog.htm", "eoffer.htm", "eorder.htm", "ealbum.htm",
                                        "store.htm",    "catalog.htm", "salescampaign.htm"};
    // Kind 5 reads pages[4], store.htm; kind 0 or 8 misses the table and tries index.htm first.
    const QString first = kind >= 1 && kind <= 7 ? QString::fromLatin1(pages[kind - 1]) : QStringLiteral("index.htm");
    for (const QString& name : {first, QStringLiteral("home.htm"), QStringLiteral("index.htm")}) {
        const QString path = zk::FindCaseInsensitive(QDir(folder).filePath(name));
        if (QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

QString OpenPresentationStartPage(const QString& folder, int kind)
{
    if (folder.isEmpty())
        return QString();
    const QString page = PresentationStartPage(folder, kind);
    if (!page.isEmpty())
        zk::ShellOpen(page);
    return page;
}
