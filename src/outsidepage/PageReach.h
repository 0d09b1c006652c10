#pragma once
// What a page from outside may reach: each page on show has an entry under
// the host of its own address, with the page itself and its own folder; its
// requests are answered from that folder and the program's support files,
// looked up and read off the window thread, and any other address is refused.
#include "outsidepage/FolderListing.h"

#include "imaging/PictureDocument.h"
#include "platform/Paths.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QString>

#include <atomic>
#include <memory>

#include <sys/stat.h>

class QWebEngineProfile;

namespace OutsidePage::detail {

// The pages on show, by the host of the address each was loaded from. The
// table is the window thread's; each page's entry is shared with the threads
// that look its files up and read them.

struct Entry {
    QByteArray html;     // the page itself
    QString pagePath;    // its path in its address ("/name")
    QString folder;      // its own folder (canonical; "" for none)
    std::atomic<bool> gone{false};   // replaced or let go: what it still asks for is refused
    bool listed = false;             // its folder's listing has been asked for (window thread)

    // The name on disk of `part` in `folder`, letter case and normal form
    // aside ("" for none). Each folder is listed when first asked, and again
    // for a name its listing lacks once the folder changed, at most once in
    // kRelistMs.
    QString nameIn(const QString& folder, const QString& part)
    {
        const QString key = zk::NameKeyIgnoringCase(part);
        QMutexLocker lock(&m_mutex);
        auto it = m_listings.find(folder);
        if (it == m_listings.end()) {
            it = m_listings.insert(folder, TakeListing(folder));
        } else if (!it->names.contains(key)) {
            const qint64 now = NowMs();
            if (now - it->takenMs >= kRelistMs && ChangedSince(*it, folder, now) != Since::Same)
                *it = TakeListing(folder);
        }
        return it->names.value(key);
    }
    // Lists the page's own folder (ahead of its requests).
    void listFolder()
    {
        if (!folder.isEmpty())
            nameIn(folder, QString());
    }
    // Whether `name` is known to be missing from the page's own folder; false
    // when not known (the handler then looks it up). Never waits: the listing
    // must be made and not being made now. A name the listing lacks is
    // missing while the folder's time has not moved since (one stat); once it
    // moved, while the name is not in the folder as written either (a second
    // stat), until the listing is taken again. `recheck` is set when the
    // listing is due to be taken again: the caller has recheckFolder run, the
    // listing answering meanwhile.
    bool knownMissing(const QString& name, bool& recheck)
    {
        if (folder.isEmpty())
            return true;
        if (!m_mutex.tryLock())
            return false;
        const auto it = m_listings.constFind(folder);
        bool missing = false;
        if (it != m_listings.cend() && !it->names.contains(zk::NameKeyIgnoringCase(name))) {
            const qint64 now = NowMs();
            const Since since = ChangedSince(*it, folder, now);
            struct stat st {};
            missing = since != Since::Moved
                      || ::stat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &st) != 0;
            if (since != Since::Same && missing && !m_rechecking && now - it->takenMs >= kRelistMs)
                recheck = m_rechecking = true;
        }
        m_mutex.unlock();
        return missing;
    }
    // Takes the page folder's listing again (off the window thread; the
    // listing it replaces answers meanwhile).
    void recheckFolder()
    {
        Listing fresh = TakeListing(folder);
        QMutexLocker lock(&m_mutex);
        m_rechecking = false;
        const auto it = m_listings.find(folder);
        if (it != m_listings.end() && it->takenMs <= fresh.takenMs)
            *it = std::move(fresh);
    }
    // Takes `bytes` more of the page's budget; false (nothing taken) when past it.
    bool take(qint64 bytes)
    {
        QMutexLocker lock(&m_mutex);
        if (m_served + bytes > kPageBudgetBytes)
            return false;
        m_served += bytes;
        return true;
    }

private:
    QMutex m_mutex;
    qint64 m_served = 0;   // the bytes of its files handed out so far
    QHash<QString, Listing> m_listings;
    bool m_rechecking = false;   // recheckFolder is on its way
};

// The entries of the pages on show, by host (the window thread's).
QHash<QString, std::shared_ptr<Entry>>& Entries();

// A host label no page can guess: 128 bits of the system's random source.
QString UnguessableLabel();

// Whether `name` is one of the program folder's support folders a page may name.
bool IsSupportFolder(const QString& name);

// Has `profile`'s page addresses answered by the pages' handler, and every
// request of its pages pass the gate.
void ServePages(QWebEngineProfile* profile);

}  // namespace OutsidePage::detail
