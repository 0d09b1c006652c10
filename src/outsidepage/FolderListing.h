#pragma once
// A folder's names, letter case aside, listed once and listed again only
// when the folder changed: the names a page's files are looked up by.
#include <QHash>
#include <QString>

#include <ctime>

namespace OutsidePage::detail {

// A folder's names, letter case aside, as listed once: the folder's
// modification time, read before the listing, tells whether it changed since.
struct Listing {
    QHash<QString, QString> names;   // by zk::NameKeyIgnoringCase
    timespec changed{};              // the folder's modification time when listed
    qint64 takenMs = 0;              // when it was listed (NowMs)
    // When to take it again although the time stayed (0: never). The folder
    // changed shortly before it was listed, and a change in the same tick of
    // its file system's clock leaves the time as it was: such a listing is
    // taken again once, when that change is kYoungMs old.
    qint64 recheckMs = 0;
};

// A folder is listed again at most once in this time, however often it changes.
constexpr qint64 kRelistMs = 500;
// A listing taken this soon after its folder changed is taken again once.
constexpr qint64 kYoungMs = 2000;

// Now, in milliseconds of the monotonic clock.
qint64 NowMs();
// The modification time of `folder` (false: it cannot be read).
bool FolderTime(const QString& folder, timespec& time);
// Lists `folder` now.
Listing TakeListing(const QString& folder);

// Whether `folder` may hold names its listing does not (one stat): its
// modification time moved, or stayed but the listing is due to be taken again.
enum class Since { Same, Moved, Due };
Since ChangedSince(const Listing& listing, const QString& folder, qint64 nowMs);

}  // namespace OutsidePage::detail
