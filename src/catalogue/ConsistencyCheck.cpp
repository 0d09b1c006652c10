#include "catalogue/ConsistencyCheck.h"

#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include "catalogue/ProductUpkeep.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureIO.h"
#include "imaging/PicturePipeline.h"
#include "imaging/PictureWorkers.h"
#include "imaging/cGDIP.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <deque>
#include <future>
#include <memory>
#include <vector>

#include <sqlite3.h>

namespace {

// The files of one folder of the data folder, listed once per check: a name
// lookup that takes the exact spelling first and else any letter case, so a
// large catalogue costs one listing per folder instead of a file-system call
// per name. The check keeps it up to date: it adds the files it makes and
// forgets those that a product deletion removed.
//
// A catalogue's folders hold tens of thousands of names, each looked up a
// few times between picture reads: the names lie in one block of text and
// the two lookup tables (by spelling, by lower-case form) are flat arrays of
// hash and number, so that a lookup touches two places in memory instead of
// a string of its own for every name.
class FolderIndex {
public:
    void open(const QString& folder)
    {
        m_folder = folder;
        // A listed name holds no separator and is no "." or "..": joined to
        // the clean folder, it gives a clean path as it stands.
        m_prefix = QDir::cleanPath(folder);
        if (!m_prefix.endsWith(QLatin1Char('/')))
            m_prefix += QLatin1Char('/');
        m_text.clear();
        m_names.clear();
        m_others.clear();
        // Plain files and links to plain files, in listing order; whatever
        // else stands there apart, by the name's key in any letter case.
        m_listing = zk::ForEachFileIn(
            folder, [this](const QString& name) { append(name); },
            [this](const QString& name, int error) {
                const QString key = zk::NameKeyIgnoringCase(name);
                if (!m_others.contains(key))   // (the first listed stays)
                    m_others.insert(key, {name, error});
            });
        rebuild();
    }
    const QString& folder() const { return m_folder; }
    // How the folder's listing ended (a name it lacks is missing only when it
    // ended whole).
    const zk::FolderListing& listing() const { return m_listing; }
    // The path of a listed name.
    QString listedPath(const QString& name) const { return m_prefix + name; }
    // Path of an existing file (not a folder) of that name; "" when none.
    QString existing(const QString& name) const
    {
        const int i = spelling(name);
        return i < 0 ? QString() : pathOf(i);
    }
    bool exists(const QString& name) const { return spelling(name) >= 0; }
    // The path a new file of that name gets ("" for a name that cannot stand in the folder).
    QString target(const QString& name) const
    {
        return zk::IsSafeFileName(name) ? m_prefix + name : QString();
    }
    void add(const QString& name)
    {
        if (exact(name) >= 0)
            return;
        append(name);
        if (2 * (m_used + 1) > m_exact.size())
            rebuild();
        else
            enter(int(m_names.size()) - 1);
    }
    // What other than a file was listed under a name: its name on disk, and
    // 0 for a folder, a pipe or a device, else the system's error of the look
    // at what it names (a link to nothing, ...).
    struct Other {
        QString name;
        int error = 0;
    };
    // What other than a file was listed under that name in any letter case
    // and Unicode normal form; null when nothing was.
    const Other* other(const QString& name) const
    {
        if (m_others.isEmpty() || !zk::IsSafeFileName(name))
            return nullptr;
        const auto it = m_others.constFind(zk::NameKeyIgnoringCase(name));
        return it == m_others.cend() ? nullptr : &it.value();
    }
    // Forgets the file of that name when it is no longer there.
    void recheck(const QString& name)
    {
        const int i = spelling(name);
        if (i < 0 || QFileInfo(pathOf(i)).isFile())
            return;
        m_names[size_t(i)].gone = true;
    }

private:
    // A name listed or made: its spelling and lower-case form in m_text.
    struct Name {
        qsizetype at = 0;
        qsizetype lowerAt = 0;   // == at for a name in lower case
        int length = 0;
        bool gone = false;       // deleted since: no lookup finds it
    };
    // A slot of a lookup table: the name's number + 1 (0 for a free slot)
    // and the upper bits of its hash, tested before the text is.
    struct Slot {
        quint32 hash = 0;
        quint32 name = 0;
    };

    QStringView spellingOf(int i) const { return QStringView(m_text).mid(m_names[size_t(i)].at, m_names[size_t(i)].length); }
    QStringView lowerOf(int i) const { return QStringView(m_text).mid(m_names[size_t(i)].lowerAt, m_names[size_t(i)].length); }
    size_t hashOf(QStringView text) const { return qHash(text, m_seed); }
    QString pathOf(int i) const
    {
        const QStringView name = spellingOf(i);
        QString path;
        path.reserve(m_prefix.size() + name.size());
        path += m_prefix;
        path += name;
        return path;
    }

    void append(const QString& name)
    {
        Name n;
        n.at = m_text.size();
        n.length = int(name.size());
        m_text += name;
        const QString lower = name.toLower();
        n.lowerAt = n.at;
        if (lower != name) {
            n.lowerAt = m_text.size();
            m_text += lower;
        }
        m_names.push_back(n);
    }
    // Puts a name in both tables (which have room for it).
    void enter(int i)
    {
        place(m_exact, hashOf(spellingOf(i)), i);
        place(m_lower, hashOf(lowerOf(i)), i);
        ++m_used;
    }
    static void place(std::vector<Slot>& table, size_t hash, int i)
    {
        const size_t mask = table.size() - 1;
        size_t at = hash & mask;
        while (table[at].name != 0)
            at = (at + 1) & mask;
        table[at] = {quint32(hash >> 32), quint32(i + 1)};
    }
    // Makes both tables afresh for the names still there, at most half full.
    void rebuild()
    {
        size_t size = 64;
        while (size < 2 * (m_names.size() + 1))
            size *= 2;
        m_exact.assign(size, Slot());
        m_lower.assign(size, Slot());
        m_used = 0;
        for (size_t i = 0; i < m_names.size(); ++i)
            if (!m_names[i].gone)
                enter(int(i));
    }
    // The number of the name of that exact spelling; -1 when none.
    int exact(QStringView name) const
    {
        if (m_exact.empty())
            return -1;
        const size_t hash = hashOf(name), mask = m_exact.size() - 1;
        for (size_t at = hash & mask; m_exact[at].name != 0; at = (at + 1) & mask) {
            const Slot& slot = m_exact[at];
            const int i = int(slot.name) - 1;
            if (slot.hash == quint32(hash >> 32) && !m_names[size_t(i)].gone && spellingOf(i) == name)
                return i;
        }
        return -1;
    }
    // The listed file that a name names: the exact spelling, else the one of
    // that lower-case form listed or made last; -1 when none.
    int spelling(const QString& name) const
    {
        if (!zk::IsSafeFileName(name))
            return -1;
        const int found = exact(name);
        if (found >= 0 || m_lower.empty())
            return found;
        const QString lower = name.toLower();
        const size_t hash = hashOf(lower), mask = m_lower.size() - 1;
        int latest = -1;
        for (size_t at = hash & mask; m_lower[at].name != 0; at = (at + 1) & mask) {
            const Slot& slot = m_lower[at];
            const int i = int(slot.name) - 1;
            if (slot.hash == quint32(hash >> 32) && i > latest && !m_names[size_t(i)].gone && lowerOf(i) == lower)
                latest = i;
        }
        return latest;
    }

    QString m_folder;
    QString m_prefix;   // the folder and a separator
    QString m_text;     // the names' texts
    std::vector<Name> m_names;
    std::vector<Slot> m_exact, m_lower;
    QHash<QString, Other> m_others;   // key in any letter case -> an entry that is no file
    zk::FolderListing m_listing{ENOENT};   // (not listed yet: no name it lacks is missing)
    size_t m_used = 0;   // slots taken in each table
    size_t m_seed = QHashSeed::globalSeed();
};

QString text(const zk::Recordset& rs, const char* column)
{
    return rs.text(QString::fromLatin1(column));
}

// A phase's snapshot of its query, read whole when the phase starts (before it
// repairs anything): the cells in one table and their texts in one block, so
// that a large catalogue's snapshot is a few allocations instead of one per
// cell. Cells are read by column number.
class Snapshot {
public:
    // Reads every row of the query; throws what the engine reports.
    void read(const QString& sql)
    {
        m_columns = 0;
        m_cells.clear();
        m_texts.clear();
        DbConnection.forEachRow(sql, {}, [this](sqlite3_stmt* st) {
            m_columns = sqlite3_column_count(st);
            for (int c = 0; c < m_columns; ++c) {
                Cell cell;
                cell.type = sqlite3_column_type(st, c);
                if (cell.type == SQLITE_INTEGER) {
                    cell.integer = sqlite3_column_int64(st, c);
                } else if (cell.type == SQLITE_FLOAT) {
                    cell.real = sqlite3_column_double(st, c);
                } else if (cell.type != SQLITE_NULL) {
                    const char* bytes = cell.type == SQLITE_TEXT
                                            ? reinterpret_cast<const char*>(sqlite3_column_text(st, c))
                                            : static_cast<const char*>(sqlite3_column_blob(st, c));
                    cell.at = m_texts.size();
                    cell.length = sqlite3_column_bytes(st, c);
                    m_texts.resize(m_texts.size() + size_t(cell.length));
                    if (cell.length > 0)
                        std::memcpy(m_texts.data() + cell.at, bytes, size_t(cell.length));
                }
                m_cells.push_back(cell);
            }
        });
    }
    int rows() const { return m_columns > 0 ? int(m_cells.size() / size_t(m_columns)) : 0; }
    bool isNull(int row, int column) const { return cell(row, column).type == SQLITE_NULL; }
    // The cell as a text; a Null cell gives an empty text.
    QString text(int row, int column) const
    {
        const Cell& c = cell(row, column);
        switch (c.type) {
        case SQLITE_NULL:
            return QString();
        case SQLITE_INTEGER:
            return QString::number(c.integer);
        case SQLITE_FLOAT:
            return QVariant(c.real).toString();
        default:
            return QString::fromUtf8(m_texts.data() + c.at, c.length);
        }
    }
    // The cell as the engine gave it (a key to bind again).
    QVariant value(int row, int column) const
    {
        const Cell& c = cell(row, column);
        switch (c.type) {
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_INTEGER:
            return QVariant(qlonglong(c.integer));
        case SQLITE_FLOAT:
            return QVariant(c.real);
        case SQLITE_TEXT:
            return QVariant(text(row, column));
        default:
            return QVariant(QByteArray(m_texts.data() + c.at, c.length));
        }
    }

private:
    struct Cell {
        int type = SQLITE_NULL;
        int length = 0;
        size_t at = 0;
        union {
            qint64 integer = 0;
            double real;
        };
    };
    const Cell& cell(int row, int column) const { return m_cells[size_t(row) * size_t(m_columns) + size_t(column)]; }

    int m_columns = 0;
    std::vector<Cell> m_cells;
    std::vector<char> m_texts;
};

// The source files that rows name by a full path (outside the data folder):
// the path as spelled on disk when a file exists there, else "". A path not
// found as written is looked up in a letter-case-free listing of its folder,
// made once per folder and check (a folder of the data folder, where the
// check itself writes, is looked up afresh each time). A row may name any
// path: only a plain file that may be copied into the data folder counts
// (IsSafeCopySource), never a device, a link out of its folder, the settings
// folder or a system file.
class SourceFiles {
public:
    QString existing(const QString& path)
    {
        if (path.isEmpty())
            return QString();
        QString found = path;
        if (!QFileInfo(found).isFile())
            found = onDisk(path);
        return IsSafeCopySource(found) ? found : QString();
    }

private:
    struct Listing {
        bool listed = false;
        QSet<QString> exact;
        QHash<QString, QString> folded;   // case-folded name -> the first name in listing order
    };

    // What zk::FindCaseInsensitive answers, from the folder's listing.
    QString onDisk(const QString& path)
    {
        const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
        const int slash = clean.lastIndexOf(QLatin1Char('/'));
        const QString parent = slash > 0 ? clean.left(slash) : QString();
        if (parent.isEmpty() || isDataFolder(parent))
            return zk::FindCaseInsensitive(path);
        auto it = m_folders.find(parent);
        if (it == m_folders.end()) {
            Listing listing;
            listing.listed = QFileInfo(parent).isDir();
            if (listing.listed) {
                const QStringList entries =
                    QDir(parent).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
                for (const QString& entry : entries) {
                    listing.exact.insert(entry);
                    const QString folded = entry.toCaseFolded();
                    if (!listing.folded.contains(folded))
                        listing.folded.insert(folded, entry);
                }
            }
            it = m_folders.insert(parent, listing);
        }
        if (!it->listed)   // the folder itself is spelled otherwise on disk
            return zk::FindCaseInsensitive(path);
        const QString name = clean.mid(slash + 1);
        if (it->exact.contains(name))
            return clean;
        const QString actual = it->folded.value(name.toCaseFolded());
        return actual.isEmpty() ? clean : zk::JoinPath(parent, actual);
    }
    static bool isDataFolder(const QString& folder)
    {
        const QString data = QDir::cleanPath(DataFolderPath);
        return folder.compare(data, Qt::CaseInsensitive) == 0
               || folder.startsWith(data + QLatin1Char('/'), Qt::CaseInsensitive);
    }

    QHash<QString, Listing> m_folders;
};

QString makeFolder(const QString& relative)
{
    const QString path = zk::JoinPath(DataFolderPath, relative);
    const QString onDisk = zk::FindCaseInsensitive(path);
    if (QFileInfo(onDisk).isDir())
        return onDisk;
    if (!QDir().mkpath(path))
        zk::throwFileError(path, QStringLiteral("create folder"));
    return path;
}

// Copies a file unchanged, replacing the target.
void copyReplacing(const QString& source, const QString& target)
{
    if (target.isEmpty())
        zk::throwRuntimeError(zk::RuntimeError::BadFileName, QStringLiteral("Bad file name or number"));
    if (QFileInfo(target).isFile() && !QFile::remove(target))
        zk::throwFileError(target, QStringLiteral("replace"));
    if (!QFile::copy(source, target))
        zk::throwFileError(target, QStringLiteral("copy"));
}

// Copies a file unchanged into the index's folder under `name`, replacing a
// file of that name; the index follows what is on disk afterwards.
void copyInto(FolderIndex& index, const QString& source, const QString& name)
{
    try {
        copyReplacing(source, index.target(name));
    } catch (...) {
        index.recheck(name);
        throw;
    }
    index.add(name);
}

// The file name without its folder and its last extension.
QString baseNameOf(const QString& path)
{
    const QString name = FileNameOfPath(path);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// The product columns that the picture and thumbnail phases read, in the order
// of the enumeration below.
const QString kProductColumns = QStringLiteral(
    "select IDPict, Path, PictFileName, OFileName, AdditionalThumbPath, AdditionalThumbPathMain, ImgMapFName, "
    "ItemCode from tblPictures");
enum ProductColumn { Id, Path, Picture, Thumb, Special, SpecialSource, Map, Code };

}  // namespace

struct DataFolderSync::Impl {
    QWidget* window = nullptr;
    std::unique_ptr<cGDIP> gdip;
    FolderIndex data, thumbs, special, closeout, maps;
    SourceFiles sources;

    // Runs one step; a failure is reported and the check goes on.
    template <class F> void step(F f)
    {
        try {
            f();
        } catch (...) {
            ReportError(QString(), false);
        }
    }
    // A phase's snapshot; a query that cannot be opened skips the phase.
    bool snapshot(const QString& sql, zk::Recordset& rs)
    {
        try {
            rs = DbConnection.query(sql);
            return true;
        } catch (...) {
            ReportError(QString(), false);
            return false;
        }
    }
    bool snapshot(const QString& sql, Snapshot& rows)
    {
        try {
            rows.read(sql);
            return true;
        } catch (...) {
            ReportError(QString(), false);
            return false;
        }
    }
    // What a reading of the file says: opened once (header and completeness;
    // GIF, PNG and PSD decoded), no photo metadata. A file that is not there
    // counts as damaged.
    PictureVerdict judge(const QString& path)
    {
        return path.isEmpty() ? PictureVerdict::Damaged : JudgePicture(path);
    }
    // Set at the first picture no worker answered for, or when the workers'
    // verdicts cannot be trusted: the picture phases stop there, having
    // deleted and replaced nothing on it, and say so once.
    bool unanswered = false;
    bool toldUnanswered = false;
    void stopPictures(const QString& reason)
    {
        unanswered = true;
        if (toldUnanswered)
            return;
        toldUnanswered = true;
        zk::MsgBox(QStringLiteral("The start-up check stopped checking pictures and deleted or replaced none: %1.")
                       .arg(reason),
                   zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
    }
    void stopUnanswered() { stopPictures(NoPictureAnswerReason()); }
    // Whether the workers' verdicts may be acted on: before the first file
    // is deleted, replaced or dropped on one, the workers read the program's
    // own sound picture (once a run). When they do not, the picture phases
    // stop.
    int trusted = 0;   // 1 yes, -1 no, 0 not asked yet
    bool verdictsHold()
    {
        if (trusted == 0) {
            QString reason;
            trusted = WorkersReadSoundPicture(&reason) ? 1 : -1;
            if (trusted < 0)
                stopPictures(reason);
        }
        return trusted > 0;
    }
    // The pictures kept because they were too large to check (a limit met
    // while they were read), said once the check is done.
    // Pictures stored in a way the program does not decode are kept the same
    // way, and named apart.
    QStringList tooCostly;
    QStringList storedUnread;
    void keptTooCostly(const QString& path)
    {
        QStringList& list = PictureIO::LastFailure() == PictureIO::Failure::Unsupported ? storedUnread : tooCostly;
        const QString name = QFileInfo(path).fileName();
        if (!list.contains(name))
            list << name;
    }
    static QString namesOf(const QStringList& list)
    {
        constexpr int kNamed = 10;
        QString names = list.mid(0, kNamed).join(QStringLiteral(", "));
        if (list.size() > kNamed)
            names += QStringLiteral(" and %1 more").arg(list.size() - kNamed);
        return names;
    }
    // Says, in one box once the check is done, what it deleted and which
    // files it kept without a verdict, a sentence each.
    void tellKept()
    {
        QStringList said;
        if (!deleted.isEmpty()) {
            const QString sentence =
                QStringLiteral("The start-up check deleted %1 %2, with %3 pictures and thumbnails, because %3 "
                               "pictures were missing or damaged and could not be imported again: %4.")
                    .arg(deleted.size())
                    .arg(deleted.size() == 1 ? QStringLiteral("product") : QStringLiteral("products"))
                    .arg(deleted.size() == 1 ? QStringLiteral("its") : QStringLiteral("their"))
                    .arg(namesOf(deleted));
            said << sentence;
            qWarning().noquote() << sentence;
        }
        if (!notRead.isEmpty())
            said << QStringLiteral("These files could not be read here, and the check kept them and their products as "
                                   "they are: %1.")
                        .arg(namesOf(notRead));
        if (!tooCostly.isEmpty())
            said << QStringLiteral("These pictures were too large to check on this machine now, and the check kept "
                                   "them and their products as they are: %1.")
                        .arg(namesOf(tooCostly));
        if (!storedUnread.isEmpty())
            said << QStringLiteral("These pictures are stored in a way the program cannot read, and the check kept "
                                   "them and their products as they are: %1.")
                        .arg(namesOf(storedUnread));
        if (!said.isEmpty())
            zk::MsgBox(said.join(QStringLiteral("\n\n")), zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
        deleted.clear();
        notRead.clear();
        notReadNames.clear();
        tooCostly.clear();
        storedUnread.clear();
    }
    // The files that could not be read here (this user may not open them,
    // a read failed, something else stands under the name, gone meanwhile):
    // no verdict on them, so they and their products are kept as they are,
    // and named once the check is done with the reason of each.
    QStringList notRead;
    QSet<QString> notReadNames;
    void keptNotRead(const QString& path, const QString& reason)
    {
        const QString name = QFileInfo(path).fileName();
        if (notReadNames.contains(name))
            return;
        notReadNames.insert(name);
        notRead << QStringLiteral("%1 (%2)").arg(name, reason);
    }
    void keptNotRead(const QString& path) { keptNotRead(path, PictureNotReadReason(path)); }
    // Whether the file a row names under `name` in the index's folder, which
    // the index holds no file of, is missing: the one proof on which a step
    // deletes a product or a row, or puts another file in its place, for a
    // file it does not find. Missing only when the folder was listed whole,
    // is still the folder listed, and nothing stands under the name (lstat
    // finds nothing). Anything else
    // (a listing cut short or refused, something other than a file under the
    // name in any letter case, a link that cannot be followed, a look that
    // fails) is no proof: the file is kept as one that could not be read
    // here, with its cause, and false. (A name that cannot stand in the
    // folder names no file there: missing.)
    bool provedMissing(const FolderIndex& index, const QString& name)
    {
        const QString target = index.target(name);
        if (target.isEmpty())
            return true;
        if (const FolderIndex::Other* other = index.other(name)) {
            keptNotRead(index.listedPath(other->name),
                        other->error == 0 ? QStringLiteral("not a regular file") : LookFailureReason(other->error));
            return false;
        }
        const QString reason = NoFileReason(target);
        if (reason.isEmpty() && index.listing().stillThere(index.folder()))
            return true;
        if (!index.listing().stillThere(index.folder()))
            keptNotRead(target, index.listing().error == EACCES || index.listing().error == EPERM
                                    ? QStringLiteral("permission denied on its folder")
                                    : QStringLiteral("its folder could not be listed"));
        else
            keptNotRead(target, reason);
        return false;
    }
    // The products the check deleted (their codes, else their keys), said
    // once it is done and written to the error log.
    QStringList deleted;
    // Judges a file; false, with the picture phases stopped, when no worker
    // answered. A picture too large to check, or one that could not be read
    // here, counts as readable (it is kept).
    bool judged(const QString& path, bool& readable)
    {
        const PictureVerdict verdict = judge(path);
        if (verdict == PictureVerdict::NoAnswer) {
            stopUnanswered();
            return false;
        }
        if (verdict == PictureVerdict::TooCostly)
            keptTooCostly(path);
        if (verdict == PictureVerdict::NotRead)
            keptNotRead(path);
        readable = verdict != PictureVerdict::Damaged;
        return true;
    }
    // After a picture routine failed on `path`: true when the step may act
    // on it (a verdict the workers' reading of a sound picture backs); false,
    // acting on nothing, when no worker answered (the phases stop), the
    // picture met a limit or could not be read here (kept, said at the end)
    // or the verdicts cannot be trusted.
    bool failureHolds(const QString& path)
    {
        if (NoPictureAnswer()) {
            stopUnanswered();
            return false;
        }
        if (PictureTooCostly()) {
            keptTooCostly(path);
            return false;
        }
        if (notReadHere(path))
            return false;
        return verdictsHold();
    }
    // After a picture routine failed on `path`: true, the file kept as one
    // that could not be read, when no decoder refused it (a write of the
    // result that failed is the routine's own failure, not this).
    bool notReadHere(const QString& path)
    {
        if (PictureRefused() || PictureIO::LastFailure() == PictureIO::Failure::NotWritten)
            return false;
        keptNotRead(path);
        return true;
    }
    // The readable tests of the files that `add` names for a phase's rows are
    // asked many at a time, two runs of rows ahead: at the first row of each
    // run the run's tests are answered (measure then finds them) and the
    // next runs' are asked while this one's rows are worked (two runs asked
    // at once keep the workers busy while each run's files are opened and
    // its answers taken). Once a phase has asked its last run, the first run
    // of the next phase that judges pictures is asked (the files `next`
    // names, from what is known of them then).
    static constexpr int kRun = 1024;
    static constexpr size_t kRunsAhead = 2;
    std::deque<std::future<void>> ahead;   // (in the order asked)
    bool aheadForNextPhase = false;        // the first of `ahead` is the next phase's first run
    int askedUpTo = 0;                     // the rows of the phase asked so far
    bool nextAsked = false;                // the phase asked the next phase's first run
    template <class F, class N> void measureAhead(int r, int rows, F add, N next)
    {
        if (r % kRun != 0 || unanswered)
            return;
        try {
            const auto pathsOf = [&](int from) {
                QStringList paths;
                for (int i = from; i < qMin(rows, from + kRun); ++i)
                    add(i, paths);
                return paths;
            };
            if (r == 0) {
                // (What a phase before asked and this one does not use is waited for and dropped.)
                while (ahead.size() > (aheadForNextPhase ? 1 : 0)) {
                    ahead.front().wait();
                    ahead.pop_front();
                }
                askedUpTo = aheadForNextPhase && !ahead.empty() ? kRun : 0;
                aheadForNextPhase = false;
                nextAsked = false;
            }
            if (askedUpTo > r && !ahead.empty()) {
                ahead.front().wait();
                ahead.pop_front();
            } else {
                PrefetchReadable(pathsOf(r));
                askedUpTo = r + kRun;
            }
            // (Asked on another thread within this thread's wall-clock limit.)
            const auto askAhead = [wall = PictureWorkers::ScopedWallLimit::Current()](const QStringList& paths) {
                return std::async(std::launch::async, [paths, wall] {
                    const PictureWorkers::ScopedWallLimit limit(wall);
                    PrefetchReadable(paths);
                });
            };
            while (ahead.size() < kRunsAhead) {
                if (askedUpTo < rows) {
                    ahead.push_back(askAhead(pathsOf(askedUpTo)));
                    askedUpTo += kRun;
                    continue;
                }
                if (nextAsked)
                    break;
                nextAsked = true;
                QStringList paths;
                next(paths);
                if (paths.isEmpty())
                    break;
                ahead.push_back(askAhead(paths));
                aheadForNextPhase = true;
            }
        } catch (...) {
            // (Only time is lost: each file is then asked when measured.)
        }
    }
    // The rows of the product snapshot the product phase would delete: the
    // products go together once the phase is done, after a question when
    // they are many (keepProducts set when the answer is No).
    std::vector<int> doomed;
    bool keepProducts = false;
    // Deletes the products of `doomed`, asking first when they are more than
    // a tenth of the catalogue's `total` (and more than three).
    void deleteDoomed(const Snapshot& rows, int total)
    {
        const int count = int(doomed.size());
        if (count > 3 && qint64(count) * 10 > total) {
            const QString question =
                QStringLiteral("The start-up check would delete %1 of the %2 products of the catalogue, with their "
                               "pictures and thumbnails, because their pictures are missing or damaged and cannot be "
                               "imported again. Delete these %1 products?")
                    .arg(count)
                    .arg(total);
            if (!zk::AskYesNo(question, zk::MsgIcon::Exclamation, zk::kAppTitle, zk::MsgResult::No))
                keepProducts = true;
        }
        if (!keepProducts)
            for (int r : doomed)
                step([&] { deleteProduct(rows, r); });
        doomed.clear();
    }
    // Deletes the product of a row of the product snapshot (none once the
    // user chose to keep them).
    void deleteProduct(const Snapshot& rows, int r)
    {
        if (keepProducts)
            return;
        const QString picture = rows.text(r, Picture), thumb = rows.text(r, Thumb), map = rows.text(r, Map),
                      specialName = rows.text(r, Special);
        if (DeleteProductWithFiles(picture, thumb, rows.text(r, Id), map, specialName)) {
            const QString code = rows.text(r, Code).trimmed();
            deleted << (code.isEmpty() ? rows.text(r, Id) : code);
        }
        // Another row may name the same files: they count as gone from now on.
        data.recheck(picture);
        thumbs.recheck(thumb);
        special.recheck(specialName);
        maps.recheck(map);
    }
    bool ensureThumbnail(const QString& id, const QString& thumbName, const QString& pictureName);
    // Set when ensureThumbnail made no thumbnail because the picture met a
    // limit or could not be read here, or something other than a file stands
    // under the thumbnail's name: the product is kept as it is.
    bool keptOnLimit = false;
};

DataFolderSync::DataFolderSync(QWidget* window) : d(new Impl)
{
    d->window = window;
    d->gdip = std::make_unique<cGDIP>();
}

DataFolderSync::~DataFolderSync()
{
    delete d;
}

void DataFolderSync::getNewfilename(const QString& sourcePath, QString& baseName)
{
    PictureIO::ClearFailure();
    // The path as spelled on disk (its lower-case form may name no file here).
    const int type = GetPictureType(sourcePath, 16);
    if (type == PictureType::Gif)
        baseName = PictureTargetName(sourcePath, baseName, QStringLiteral("gif"), d->window);
    else if (type == PictureType::Png)
        baseName = PictureTargetName(sourcePath, baseName, QStringLiteral("png"), d->window);
    else
        baseName += QStringLiteral(".jpg");
}

bool DataFolderSync::EnsureProductThumbnail(const zk::Recordset& product)
{
    try {
        // A run of its own: the workers read the sound picture again before
        // a thumbnail is replaced on their verdict.
        d->unanswered = false;
        d->trusted = 0;
        const bool made =
            d->ensureThumbnail(text(product, "IDPict"), text(product, "OFileName"), text(product, "PictFileName"));
        d->tellKept();
        return made;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

bool DataFolderSync::Impl::ensureThumbnail(const QString& id, const QString& name, const QString& pictureName)
{
    try {
        keptOnLimit = false;
        const QString existing = thumbs.existing(name);
        bool readable = false;
        if (!existing.isEmpty() && (!judged(existing, readable) || readable))
            return readable;
        if (existing.isEmpty() && !provedMissing(thumbs, name)) {
            keptOnLimit = true;
            return false;
        }
        // A damaged thumbnail is replaced only on a verdict that holds.
        if (!existing.isEmpty() && !verdictsHold())
            return false;
        // Missing, empty or damaged: a thumbnail is always made again from
        // the product's picture, under its recorded name (or, without one,
        // under the product key).
        const QString picture = data.existing(pictureName);
        if (picture.isEmpty()) {
            keptOnLimit = !provedMissing(data, pictureName);
            return false;
        }
        QString thumbName = name.trimmed().isEmpty() ? zk::SafeFileName(id) + QStringLiteral(".jpg") : name;
        if (thumbs.target(thumbName).isEmpty())
            thumbName = zk::SafeFileName(id) + QStringLiteral(".jpg");
        // A damaged file is replaced where it lies (its spelling on disk).
        const QString target = !existing.isEmpty() && thumbName == name ? existing : thumbs.target(thumbName);
        if (target.isEmpty())
            return false;
        PictureIO::ClearFailure();
        if (!CopyResizedPicture(picture, target, gdip.get(), true, kThumbnailBox, kThumbnailBox, true, nullptr)) {
            if (NoPictureAnswer()) {
                stopUnanswered();
            } else if (PictureTooCostly()) {
                keptTooCostly(picture);
                keptOnLimit = true;
            } else if (notReadHere(picture)) {
                keptOnLimit = true;
            }
            return false;
        }
        thumbs.add(thumbName);
        if (thumbName != name)
            DbConnection.execute(QStringLiteral("update tblPictures set OFileName = ? where IDPict = ?"), {thumbName, id});
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

void DataFolderSync::SynchronizeDataFolder()
{
    Impl& s = *d;
    s.unanswered = false;
    s.toldUnanswered = false;
    s.trusted = 0;
    s.keepProducts = false;
    s.doomed.clear();
    s.deleted.clear();
    s.ahead.clear();   // (waits for what an earlier check left asking)
    s.aheadForNextPhase = false;
    zk::Transaction tx(DbConnection);
    zk::Recordset rs;
    Snapshot snapshot;

    // 1. Preparation.
    QString thumbDir, specialDir;
    s.step([&] { thumbDir = makeFolder(DataNames::Thumbnails); });
    s.step([&] { specialDir = makeFolder(DataNames::Thumbnails + QLatin1Char('/') + DataNames::SpecialThumbnails); });
    s.data.open(DataFolderPath);
    s.thumbs.open(thumbDir.isEmpty() ? zk::JoinPath(DataFolderPath, DataNames::Thumbnails) : thumbDir);
    s.special.open(specialDir.isEmpty()
                       ? zk::JoinPath(DataFolderPath, DataNames::Thumbnails + QLatin1Char('/') + DataNames::SpecialThumbnails)
                       : specialDir);
    // (The map pictures' folder is listed here already: the phases before
    // the map pictures' own ask their first tests ahead.)
    QString mapDir;
    s.step([&] { mapDir = makeFolder(DataNames::MapPictures); });
    s.maps.open(mapDir.isEmpty() ? zk::JoinPath(DataFolderPath, DataNames::MapPictures) : mapDir);

    // The files the thumbnail phase and the map pictures' phase judge for a
    // row of the product snapshot.
    const auto thumbnailsOf = [&](int i, QStringList& paths) {
        paths.append(s.thumbs.existing(snapshot.text(i, Thumb)));
        if (!snapshot.text(i, Special).trimmed().isEmpty())
            paths.append(s.special.existing(snapshot.text(i, Special)));
    };
    const auto firstRun = [&](auto add) {
        return [&, add](QStringList& paths) {
            for (int i = 0, n = 0; i < snapshot.rows() && n < Impl::kRun; ++i)
                n += add(i, paths) ? 1 : 0;
        };
    };

    // 2. Product pictures. The products to delete go together at the end of
    // the phase; a row naming a picture deleted with one of them is looked
    // at again then.
    if (s.snapshot(kProductColumns, snapshot)) {
        bool deferred = true;
        const auto doom = [&](int r) {
            if (deferred)
                s.doomed.push_back(r);
            else
                s.deleteProduct(snapshot, r);
        };
        const auto productRow = [&](int r) {
            s.step([&] {
                if (snapshot.isNull(r, Path) || snapshot.isNull(r, Picture)) {
                    doom(r);
                    return;
                }
                const QString picture = s.data.existing(snapshot.text(r, Picture));
                bool readable = false;
                if (!picture.isEmpty() && (!s.judged(picture, readable) || readable))
                    return;
                // A damaged picture is replaced, or its product deleted, only
                // on a verdict that holds.
                if (!picture.isEmpty() && !s.verdictsHold())
                    return;
                // A picture not found is imported again, or its product
                // deleted, only when it is proved missing.
                if (picture.isEmpty() && !s.provedMissing(s.data, snapshot.text(r, Picture)))
                    return;
                const QString source = s.sources.existing(snapshot.text(r, Path));
                if (source.isEmpty()) {
                    doom(r);
                    return;
                }
                const QString id = snapshot.text(r, Id);
                QString newName = zk::SafeFileName(id);
                getNewfilename(source, newName);
                if (NoPictureAnswer()) {
                    s.stopUnanswered();
                    return;
                }
                const QString target = s.data.target(newName);
                PictureIO::ClearFailure();
                if (!target.isEmpty() && ImportProductPicture(source, target, s.gdip.get(), s.window)) {
                    s.data.add(newName);
                    DbConnection.execute(QStringLiteral("update tblPictures set PictFileName = ? where IDPict = ?"),
                                         {newName, id});
                } else {
                    s.data.recheck(newName);
                    if (target.isEmpty() || s.failureHolds(source))
                        doom(r);
                }
            });
        };
        for (int r = 0; r < snapshot.rows() && !s.unanswered; ++r) {
            s.measureAhead(
                r, snapshot.rows(),
                [&](int i, QStringList& paths) {
                    if (!snapshot.isNull(i, Path) && !snapshot.isNull(i, Picture))
                        paths.append(s.data.existing(snapshot.text(i, Picture)));
                },
                firstRun([&](int i, QStringList& paths) {
                    thumbnailsOf(i, paths);
                    return true;
                }));
            productRow(r);
        }
        // The products to delete go now (after a question when they are
        // many), unless the check stopped: then none goes.
        if (s.unanswered)
            s.doomed.clear();
        QSet<QString> gone;
        for (int r : s.doomed)
            gone.insert(snapshot.text(r, Picture).toLower());
        const std::vector<int> doomedRows = s.doomed;
        s.deleteDoomed(snapshot, snapshot.rows());
        deferred = false;
        if (!s.keepProducts && !gone.isEmpty()) {
            for (int r = 0; r < snapshot.rows() && !s.unanswered; ++r)
                if (std::find(doomedRows.begin(), doomedRows.end(), r) == doomedRows.end()
                    && gone.contains(snapshot.text(r, Picture).toLower()))
                    productRow(r);
        }
    }

    // 3. Thumbnails and special thumbnails.
    if (!s.unanswered && s.snapshot(kProductColumns, snapshot)) {
        for (int r = 0; r < snapshot.rows() && !s.unanswered; ++r) {
            s.measureAhead(r, snapshot.rows(), thumbnailsOf, firstRun([&](int i, QStringList& paths) {
                               const QString map = snapshot.text(i, Map);
                               if (map.isEmpty())
                                   return false;
                               paths.append(s.maps.existing(map));
                               return true;
                           }));
            s.step([&] {
                // A product goes only with its picture: a thumbnail that is
                // missing, empty or damaged is made again from the picture.
                const QString id = snapshot.text(r, Id);
                if (!s.ensureThumbnail(id, snapshot.text(r, Thumb), snapshot.text(r, Picture))) {
                    if (s.unanswered || s.keptOnLimit)
                        return;
                    const QString picture = s.data.existing(snapshot.text(r, Picture));
                    bool readable = false;
                    if (!s.judged(picture, readable))
                        return;
                    if (!readable) {
                        if (picture.isEmpty() || s.verdictsHold())
                            s.deleteProduct(snapshot, r);
                        return;
                    }
                    zk::throwFileError(s.thumbs.target(snapshot.text(r, Thumb)), QStringLiteral("write"));
                }
                const QString specialName = snapshot.text(r, Special);
                if (specialName.trimmed().isEmpty())
                    return;
                const QString clear = QStringLiteral("update tblPictures set AdditionalThumbPath = '' where IDPict = ?");
                const QString special = s.special.existing(specialName);
                if (!special.isEmpty()) {
                    bool readable = false;
                    if (s.judged(special, readable) && !readable && s.verdictsHold())
                        DbConnection.execute(clear, {id});
                    return;
                }
                if (!s.provedMissing(s.special, specialName))
                    return;
                const QString source = s.sources.existing(snapshot.text(r, SpecialSource));
                if (!source.isEmpty()) {
                    copyInto(s.special, source, specialName);
                } else {
                    DbConnection.execute(clear, {id});
                }
            });
        }
    }

    // 4. Close-out graphics.
    QString closeoutDir;
    s.step([&] { closeoutDir = makeFolder(DataNames::Closeout); });
    s.closeout.open(closeoutDir.isEmpty() ? zk::JoinPath(DataFolderPath, DataNames::Closeout) : closeoutDir);
    if (!s.unanswered && s.snapshot(QStringLiteral("select CloseId, PictId, PathC, CFileName from tblCloseout"), snapshot)) {
        enum { CloseId, PictId, PathC, CFileName };
        for (int r = 0; r < snapshot.rows() && !s.unanswered; ++r) {
            s.step([&] {
                const QString fileName = snapshot.text(r, CFileName);
                if (s.closeout.exists(fileName) || !s.provedMissing(s.closeout, fileName))
                    return;
                const QVariant key = snapshot.value(r, CloseId);
                const QString remove = QStringLiteral("delete from tblCloseout where CloseId = ?");
                const QString sourcePath = snapshot.text(r, PathC);
                const QString source = s.sources.existing(sourcePath);
                if (source.isEmpty() || fileName.isEmpty()) {
                    DbConnection.execute(remove, {key});
                    return;
                }
                QString newName = zk::SafeFileName(snapshot.text(r, PictId) + QLatin1Char('_') + baseNameOf(sourcePath));
                getNewfilename(source, newName);
                if (NoPictureAnswer()) {
                    s.stopUnanswered();
                    return;
                }
                const QString target = s.closeout.target(newName);
                PictureIO::ClearFailure();
                if (!target.isEmpty() && ImportProductPicture(source, target, s.gdip.get(), s.window)) {
                    s.closeout.add(newName);
                    DbConnection.execute(QStringLiteral("update tblCloseout set CFileName = ? where CloseId = ?"), {newName, key});
                } else {
                    s.closeout.recheck(newName);
                    if (target.isEmpty() || s.failureHolds(source))
                        DbConnection.execute(remove, {key});
                }
            });
        }
    }

    // 5. Map pictures.
    if (!s.unanswered
        && s.snapshot(QStringLiteral("select IDPict, ImgMapFName, OImgMapFName from tblPictures "
                                     "where ImgMapFName is not null and ImgMapFName <> ''"),
                      snapshot)) {
        enum { IDPict, ImgMapFName, OImgMapFName };
        for (int r = 0; r < snapshot.rows() && !s.unanswered; ++r) {
            s.measureAhead(
                r, snapshot.rows(), [&](int i, QStringList& paths) { paths.append(s.maps.existing(snapshot.text(i, ImgMapFName))); },
                [](QStringList&) {});
            s.step([&] {
                const QString key = snapshot.text(r, IDPict);
                const QString clear = QStringLiteral("update tblPictures set OImgMapFName = '', ImgMapFName = '' where IDPict = ?");
                const QString map = s.maps.existing(snapshot.text(r, ImgMapFName));
                if (!map.isEmpty()) {
                    bool readable = false;
                    if (s.judged(map, readable) && !readable && s.verdictsHold())
                        DbConnection.execute(clear, {key});
                    return;
                }
                const QString sourcePath = snapshot.text(r, OImgMapFName);
                const QString source = s.sources.existing(sourcePath);
                if (!s.provedMissing(s.maps, snapshot.text(r, ImgMapFName)))
                    return;
                if (source.isEmpty()) {
                    DbConnection.execute(clear, {key});
                    return;
                }
                QString newName = zk::SafeFileName(key);
                getNewfilename(sourcePath, newName);
                const QString target = s.maps.target(newName);
                if (source.toLower() == target.toLower())
                    return;
                copyInto(s.maps, source, newName);
                if (QFileInfo(target).isFile()) {
                    DbConnection.execute(QStringLiteral("update tblPictures set ImgMapFName = ? where IDPict = ?"), {newName, key});
                } else {
                    s.maps.recheck(newName);
                    DbConnection.execute(clear, {key});
                }
            });
        }
    }

    // 6 and 7. Multimedia files and external documents kept in the data folder.
    const auto attachments = [&](const QString& folderName, const QString& table) {
        QString dir;
        s.step([&] { dir = makeFolder(folderName); });
        FolderIndex index;
        index.open(dir.isEmpty() ? zk::JoinPath(DataFolderPath, folderName) : dir);
        zk::Recordset rows;
        if (!s.snapshot(QStringLiteral("select ID, DesName, DesPath, FileName from %1 where WLFile <> 0").arg(table), rows))
            return;
        for (rows.moveFirst(); !rows.eof(); rows.moveNext()) {
            s.step([&] {
                const QString fileName = text(rows, "FileName");
                if (index.exists(fileName) || !s.provedMissing(index, fileName))
                    return;
                const QString source = s.sources.existing(text(rows, "DesPath"));
                if (!source.isEmpty()) {
                    copyInto(index, source, fileName);
                } else {
                    DbConnection.execute(QStringLiteral("delete from %1 where ID = ?").arg(table), {rows.value(QStringLiteral("ID"))});
                }
            });
        }
    };
    attachments(DataNames::Multimedia, QStringLiteral("TblDisplayBigSizeNote"));
    attachments(DataNames::ExternalFiles, QStringLiteral("TblExternalFile"));

    // 8. Company documents.
    QString docDir;
    s.step([&] { docDir = makeFolder(DataNames::CompanyDocuments); });
    FolderIndex docs;
    docs.open(docDir.isEmpty() ? zk::JoinPath(DataFolderPath, DataNames::CompanyDocuments) : docDir);
    if (s.snapshot(QStringLiteral("select Id, FAQDesName, FAQDesPath, FAQDesNote, FAQDesDisplayNote, FAQWLFile, FAQFileName, "
                                  "DesName, DesPath, DesNote, DesDisplayNote, WLFile, FileName from TblFAQ where Id = 1"),
                   rs)
        && !rs.isEmpty()) {
        rs.moveFirst();
        const auto document = [&](const char* flag, const char* path, const char* file, const QString& clear) {
            s.step([&] {
                if (!rs.flag(QString::fromLatin1(flag)) || docs.exists(text(rs, file)) || !s.provedMissing(docs, text(rs, file)))
                    return;
                const QString source = s.sources.existing(text(rs, path));
                if (!source.isEmpty()) {
                    copyInto(docs, source, text(rs, file));
                } else {
                    DbConnection.execute(clear);
                }
            });
        };
        document("FAQWLFile", "FAQDesPath", "FAQFileName",
                 QStringLiteral("update TblFAQ set FAQWLFile = 0, FAQDesPath = '', FAQFileName = ''"));
        document("WLFile", "DesPath", "FileName", QStringLiteral("update TblFAQ set WLFile = 0, DesPath = '', FileName = ''"));
    }

    // 9. Product codes and names.
    if (s.snapshot(QStringLiteral("select IDPict, ItemCode, ItemName from tblPictures"), snapshot)) {
        for (int r = 0; r < snapshot.rows(); ++r) {
            for (const int column : {1, 2}) {
                s.step([&] {
                    if (snapshot.isNull(r, column))
                        return;
                    const QString value = snapshot.text(r, column);
                    QString cleaned = value;
                    SanitizeFileName(cleaned);
                    if (cleaned != value)
                        DbConnection.execute(column == 1 ? QStringLiteral("update tblPictures set ItemCode = ? where IDPict = ?")
                                                         : QStringLiteral("update tblPictures set ItemName = ? where IDPict = ?"),
                                             {cleaned, snapshot.text(r, 0)});
                });
            }
        }
    }

    // 10. Closing statements.
    s.step([] { PurgeEmptyDocuments(); });
    s.step([] {
        DbConnection.execute(QStringLiteral("update OfferItem set ProductWeight = OfferItem.Quantity * p.ItemWeight "
                                            "from tblPictures as p where p.IDPict = OfferItem.PictId"));
    });
    s.step([] {
        DbConnection.execute(QStringLiteral("update SupplierOfferItem set ProductWeight = SupplierOfferItem.Quantity * p.ItemWeight "
                                            "from tblPictures as p where p.IDPict = SupplierOfferItem.PictId"));
    });
    s.step([] {
        DbConnection.execute(QStringLiteral("insert into CostInfo (PictId) select IDPict from tblPictures "
                                            "where IDPict not in (select PictId from CostInfo where PictId is not null) "
                                            "order by IDPict"));
    });
    bool committed = false;
    s.step([&] {
        tx.commit();
        committed = true;
    });
    // (Nothing was deleted when the transaction did not commit.)
    if (!committed)
        s.deleted.clear();
    s.tellKept();
}

void RunPendingUpkeep()
{
    try {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select Task from PendingUpkeep where Task = ?"), {QStringLiteral("DetailTexts")});
        if (rs.isEmpty())
            return;
        if (!UpdateAllContents())
            return;   // reported; tried again at the next start
        DbConnection.execute(QStringLiteral("delete from PendingUpkeep where Task = ?"), {QStringLiteral("DetailTexts")});
    } catch (...) {
        ReportError(QStringLiteral("RunPendingUpkeep"), false);
    }
}
