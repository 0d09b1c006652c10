/*
 * Pairs a folder's names with its modification time, so that one stat later tells whether they may
 * be stale. The folder's age is measured by the wall clock, as file times are, but the recheck is
 * set on the monotonic clock, so nowMs must come from NowMs.
 */
#include "outsidepage/FolderListing.h"

#include "platform/Paths.h"

#include <QFile>

#include <algorithm>
#include <chrono>

#include <sys/stat.h>

namespace OutsidePage::detail {

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FolderTime(const QString& folder, timespec& time)
{
    struct stat st {};
    if (::stat(QFile::encodeName(folder).constData(), &st) != 0)
        return false;
    time = st.st_mtim;
    return true;
}

Listing TakeListing(const QString& folder)
{
    Listing listing;
    listing.takenMs = NowMs();
    // If this fails the time stays zero, so a folder readable later compares as Moved.
    if (FolderTime(folder, listing.changed)) {
        timespec now {};
        clock_gettime(CLOCK_REALTIME, &now);
        const qint64 sinceMs = (qint64(now.tv_sec) - listing.changed.tv_sec) * 1000
                               + (qint64(now.tv_nsec) - listing.changed.tv_nsec) / 1'000'000;
        // Changed 300 ms ago, it is due in 1700 ms; 1900 ms ago, the 100 left is raised to 500; a
        // time in the future is capped at 2000.
        if (sinceMs < kYoungMs)
            listing.recheckMs = listing.takenMs + std::clamp(kYoungMs - sinceMs, kRelistMs, kYoungMs);
    }
    listing.names = zk::NamesIgnoringCase(folder);
    return listing;
}

Since ChangedSince(const Listing& listing, const QString& folder, qint64 nowMs)
{
    timespec time {};
    if (!FolderTime(folder, time))
        return Since::Same;   // gone or unreadable: nothing more to find in it
    // An earlier time counts as well.
    if (time.tv_sec != listing.changed.tv_sec || time.tv_nsec != listing.changed.tv_nsec)
        return Since::Moved;
    return listing.recheckMs != 0 && nowMs >= listing.recheckMs ? Since::Due : Since::Same;
}

}  // namespace OutsidePage::detail
