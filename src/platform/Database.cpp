#include "platform/Database.h"

#include "platform/NameOrder.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QTime>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace zk {

// ---------------------------------------------------------------- Recordset

int Recordset::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Recordset::value(int column) const
{
    if (eof() || m_pos < 0)
        throw AppError(3021, kDatabaseSource, QStringLiteral("Either BOF or EOF is True, or the current record has been deleted."));
    const QVariantList& row = m_rows[m_pos];
    if (column < 0 || column >= row.size())
        throw AppError(3265, kDatabaseSource, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal."));
    return row[column];
}

QVariant Recordset::value(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        throw AppError(3265, kDatabaseSource, QStringLiteral("Item cannot be found in the collection corresponding to the requested name or ordinal: %1").arg(name));
    return value(i);
}

QString Recordset::text(const QString& name, const QString& ifNull) const
{
    const QVariant v = value(name);
    return v.isNull() ? ifNull : v.toString();
}

double Recordset::number(const QString& name, double ifNull) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return ifNull;
    if (v.typeId() == QMetaType::QString)
        return JetVal(v.toString());
    return v.toDouble();
}

qint64 Recordset::integer(const QString& name, qint64 ifNull) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return ifNull;
    if (v.typeId() == QMetaType::QString)
        return qint64(JetVal(v.toString()));
    return v.toLongLong();
}

bool Recordset::flag(const QString& name) const
{
    const QVariant v = value(name);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        return JetVal(s) != 0;
    }
    return v.toDouble() != 0;
}

QVariantList Recordset::column(int i) const
{
    QVariantList out;
    out.reserve(m_rows.size());
    for (const QVariantList& row : m_rows)
        out.append(row.value(i));
    return out;
}

// ---------------------------------------------------------------- errors

static QString firstWord(const QString& sql)
{
    const QString s = sql.trimmed();
    int end = 0;
    while (end < s.size() && s[end].isLetter())
        ++end;
    return s.left(end).toLower();
}

int EngineErrorNumber(int code, const QString& sql)
{
    const QString verb = firstWord(sql);
    switch (code) {
    case SQLITE_CONSTRAINT_UNIQUE:
    case SQLITE_CONSTRAINT_PRIMARYKEY:
        return 3022;
    case SQLITE_CONSTRAINT_FOREIGNKEY:
        return (verb == QLatin1String("delete") || verb == QLatin1String("update")) ? 3200 : 3201;
    case SQLITE_CONSTRAINT_NOTNULL:
        return 3314;
    default:
        break;
    }
    switch (code & 0xff) {
    case SQLITE_CONSTRAINT:
        return 3317;
    case SQLITE_BUSY:
        return 3211;
    case SQLITE_LOCKED:
        return 3008;
    case SQLITE_READONLY:
        if (verb == QLatin1String("insert"))
            return 3107;
        if (verb == QLatin1String("delete"))
            return 3109;
        return 3108;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return 3033;
    case SQLITE_CANTOPEN:
        return 3024;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return 3343;
    case SQLITE_FULL:
        return 3026;
    case SQLITE_IOERR:
        return 3043;
    case SQLITE_MISMATCH:
        return 3464;
    case SQLITE_TOOBIG:
        return 3163;
    case SQLITE_NOMEM:
        return 7;
    default:
        return 3000;
    }
}

static int errorNumberForMessage(int code, const QString& message, const QString& sql)
{
    if ((code & 0xff) == SQLITE_ERROR) {
        if (message.startsWith(QLatin1String("no such table")))
            return 3078;
        if (message.startsWith(QLatin1String("no such column")))
            return 3061;
        if (message.contains(QLatin1String("syntax error")))
            return 3075;
        if (message.startsWith(QLatin1String("Data type mismatch")))
            return 3464;
        if (message.startsWith(QLatin1String("Invalid use of Null")))
            return 94;
        if (message.startsWith(QLatin1String("Overflow")))
            return 6;
        if (message.startsWith(QLatin1String("Invalid procedure call")))
            return 5;
        return 3000;
    }
    return EngineErrorNumber(code, sql);
}

[[noreturn]] static void throwDb(sqlite3* db, int rc, const QString& sql)
{
    const int ext = db ? sqlite3_extended_errcode(db) : rc;
    const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    throw AppError(errorNumberForMessage(ext ? ext : rc, msg, sql), kDatabaseSource, msg);
}

// ---------------------------------------------------------------- Jet functions

double JetVal(const QString& text)
{
    // Leading number; blanks, tabs and line feeds are ignored anywhere in it;
    // stops at the first other character (a comma included); 0 when none.
    QString digits;
    digits.reserve(text.size());
    bool seenDigit = false, seenPoint = false, seenExp = false, expDigits = false;
    int i = 0;
    const int n = int(text.size());
    auto skipBlanks = [&]() {
        while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t') || text[i] == QLatin1Char('\n') || text[i] == QLatin1Char('\r')))
            ++i;
    };
    skipBlanks();
    // &H / &O prefixes
    if (i + 1 < n && text[i] == QLatin1Char('&')) {
        const QChar kind = text[i + 1].toUpper();
        int base = kind == QLatin1Char('H') ? 16 : (kind == QLatin1Char('O') ? 8 : 0);
        if (base) {
            i += 2;
            qint64 v = 0;
            bool any = false;
            for (; i < n; ++i) {
                if (text[i] == QLatin1Char(' '))
                    continue;
                const int d = QString(text[i]).toInt(nullptr, base);
                bool ok = false;
                QString(text[i]).toInt(&ok, base);
                if (!ok)
                    break;
                v = v * base + d;
                any = true;
            }
            return any ? double(v) : 0.0;
        }
    }
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        digits += text[i];
        ++i;
    }
    for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        if (c.isDigit() && c.unicode() < 128) {
            digits += c;
            if (seenExp)
                expDigits = true;
            else
                seenDigit = true;
        } else if (c == QLatin1Char('.') && !seenPoint && !seenExp) {
            digits += c;
            seenPoint = true;
        } else if ((c == QLatin1Char('e') || c == QLatin1Char('E') || c == QLatin1Char('d') || c == QLatin1Char('D')) && seenDigit && !seenExp) {
            // only an exponent when followed by digits (optionally signed)
            int j = i + 1;
            while (j < n && text[j] == QLatin1Char(' '))
                ++j;
            if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-')))
                ++j;
            while (j < n && text[j] == QLatin1Char(' '))
                ++j;
            if (j >= n || !text[j].isDigit())
                break;
            digits += QLatin1Char('e');
            seenExp = true;
            ++i;
            while (i < n && text[i] == QLatin1Char(' '))
                ++i;
            if (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))
                digits += text[i];
            else
                --i;
        } else {
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    if (seenExp && !expDigits)
        digits.chop(1);
    bool ok = false;
    const double v = QLocale::c().toDouble(digits, &ok);
    return ok ? v : 0.0;
}

int JetInStr(int start, const QString& haystack, const QString& needle)
{
    if (start < 1)
        start = 1;
    if (start > haystack.size())
        return needle.isEmpty() && start == haystack.size() + 1 ? 0 : 0;
    if (needle.isEmpty())
        return start;
    const qsizetype pos = haystack.indexOf(needle, start - 1, Qt::CaseInsensitive);
    return pos < 0 ? 0 : int(pos) + 1;
}

static QString argText(sqlite3_value* v)
{
    const unsigned char* t = sqlite3_value_text(v);
    const int bytes = sqlite3_value_bytes(v);
    return t ? QString::fromUtf8(reinterpret_cast<const char*>(t), bytes) : QString();
}

static void resultText(sqlite3_context* ctx, const QString& s)
{
    const QByteArray utf8 = s.toUtf8();
    sqlite3_result_text(ctx, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

static bool anyNull(int argc, sqlite3_value** argv)
{
    for (int i = 0; i < argc; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return true;
    return false;
}

static bool numericArg(sqlite3_value* v, double* out)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
    case SQLITE_FLOAT:
        *out = sqlite3_value_double(v);
        return true;
    case SQLITE_TEXT: {
        QString s = argText(v).trimmed();
        if (s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) { *out = -1; return true; }
        if (s.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) { *out = 0; return true; }
        s.remove(QLatin1Char(','));
        bool ok = false;
        *out = QLocale::c().toDouble(s, &ok);
        return ok;
    }
    default:
        return false;
    }
}

static double bankersRound(double v)
{
    return std::nearbyint(v);  // default rounding mode: to nearest, ties to even
}

static void fnVal(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) { sqlite3_result_int64(ctx, sqlite3_value_int64(argv[0])); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) { sqlite3_result_double(ctx, sqlite3_value_double(argv[0])); return; }
    const double d = JetVal(argText(argv[0]));
    if (d == std::floor(d) && std::fabs(d) < 9.0e15)
        sqlite3_result_int64(ctx, qint64(d));
    else
        sqlite3_result_double(ctx, d);
}

static void fnLcase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    resultText(ctx, argText(argv[0]).toLower());
}

// Case folding for comparisons without regard to case in every script (the
// folding that instr's text comparison uses).
static void fnFoldCase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    resultText(ctx, argText(argv[0]).toCaseFolded());
}

static void fnUcase(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    resultText(ctx, argText(argv[0]).toUpper());
}

static void fnCDbl(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_error(ctx, "Invalid use of Null", -1); return; }
    double d = 0;
    if (!numericArg(argv[0], &d)) { sqlite3_result_error(ctx, "Data type mismatch in criteria expression.", -1); return; }
    sqlite3_result_double(ctx, d);
}

template <qint64 Lo, qint64 Hi>
static void fnCInteger(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_error(ctx, "Invalid use of Null", -1); return; }
    double d = 0;
    if (!numericArg(argv[0], &d)) { sqlite3_result_error(ctx, "Data type mismatch in criteria expression.", -1); return; }
    const double r = bankersRound(d);
    if (r < double(Lo) || r > double(Hi)) { sqlite3_result_error(ctx, "Overflow", -1); return; }
    sqlite3_result_int64(ctx, qint64(r));
}

static void fnCStr(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_error(ctx, "Invalid use of Null", -1); return; }
    if (sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
        resultText(ctx, QString::number(sqlite3_value_double(argv[0]), 'g', 15));
        return;
    }
    resultText(ctx, argText(argv[0]));
}

static void fnNz(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) != SQLITE_NULL) { sqlite3_result_value(ctx, argv[0]); return; }
    if (argc > 1) { sqlite3_result_value(ctx, argv[1]); return; }
    sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

static void fnStrConv(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const QString s = argText(argv[0]);
    const int mode = sqlite3_value_int(argv[1]);
    if (mode == 1) { resultText(ctx, s.toUpper()); return; }
    if (mode == 2) { resultText(ctx, s.toLower()); return; }
    if (mode == 3) {
        QString out = s.toLower();
        bool start = true;
        for (QChar& c : out) {
            if (start && c.isLetter())
                c = c.toUpper();
            start = !(c.isLetterOrNumber() || c == QLatin1Char('\''));
        }
        resultText(ctx, out);
        return;
    }
    resultText(ctx, s);
}

static void fnInStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    if (argc == 2) {
        sqlite3_result_int(ctx, JetInStr(1, argText(argv[0]), argText(argv[1])));
        return;
    }
    // instr(start, string, find [, compare]): compare 0 is binary (case-sensitive).
    const int start = sqlite3_value_int(argv[0]);
    if (start < 1) { sqlite3_result_error(ctx, "Invalid procedure call or argument", -1); return; }
    const QString hay = argText(argv[1]);
    const QString needle = argText(argv[2]);
    if (argc == 4 && sqlite3_value_int(argv[3]) == 0) {
        if (start > hay.size()) { sqlite3_result_int(ctx, 0); return; }
        if (needle.isEmpty()) { sqlite3_result_int(ctx, start); return; }
        const qsizetype pos = hay.indexOf(needle, start - 1, Qt::CaseSensitive);
        sqlite3_result_int(ctx, pos < 0 ? 0 : int(pos) + 1);
        return;
    }
    sqlite3_result_int(ctx, JetInStr(start, hay, needle));
}

static void fnLen(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    sqlite3_result_int(ctx, int(argText(argv[0]).size()));
}

static void fnMid(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (anyNull(argc, argv)) { sqlite3_result_null(ctx); return; }
    const QString s = argText(argv[0]);
    const int start = qMax(1, sqlite3_value_int(argv[1]));
    if (argc == 3)
        resultText(ctx, s.mid(start - 1, qMax(0, sqlite3_value_int(argv[2]))));
    else
        resultText(ctx, s.mid(start - 1));
}

static void fnInt(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    double d = 0;
    if (!numericArg(argv[0], &d)) { sqlite3_result_error(ctx, "Data type mismatch in criteria expression.", -1); return; }
    sqlite3_result_int64(ctx, qint64(std::floor(d)));
}

static void fnNow(sqlite3_context* ctx, int, sqlite3_value**)
{
    resultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

static void fnDateValue(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) { sqlite3_result_null(ctx); return; }
    const QString s = argText(argv[0]).trimmed();
    resultText(ctx, s.left(10));
}

void RegisterJetFunctions(sqlite3* db)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    struct Fn { const char* name; int args; void (*fn)(sqlite3_context*, int, sqlite3_value**); bool deterministic; };
    const Fn fns[] = {
        {"val", 1, fnVal, true},
        {"lcase", 1, fnLcase, true},
        {"ucase", 1, fnUcase, true},
        {"foldcase", 1, fnFoldCase, true},
        {"cdbl", 1, fnCDbl, true},
        {"clng", 1, fnCInteger<-2147483648LL, 2147483647LL>, true},
        {"cint", 1, fnCInteger<-32768, 32767>, true},
        {"cstr", 1, fnCStr, true},
        {"nz", 1, fnNz, true},
        {"nz", 2, fnNz, true},
        {"strconv", 2, fnStrConv, true},
        {"instr", 2, fnInStr, true},
        {"instr", 3, fnInStr, true},
        {"instr", 4, fnInStr, true},
        {"len", 1, fnLen, true},
        {"mid", 2, fnMid, true},
        {"mid", 3, fnMid, true},
        {"int", 1, fnInt, true},
        {"now", 0, fnNow, false},
        {"datevalue", 1, fnDateValue, true},
    };
    for (const Fn& f : fns)
        sqlite3_create_function_v2(db, f.name, f.args, f.deterministic ? flags : SQLITE_UTF8, nullptr, f.fn, nullptr, nullptr, nullptr);
    RegisterNameCollation(db);
}

// ---------------------------------------------------------------- Connection

struct Connection::StatementCache {
    QHash<QString, sqlite3_stmt*> idle;   // prepared, reset, ready for the next use
};

static constexpr int kStatementCacheSize = 64;
// Bytes the database log file is cut back to once it has been copied.
static constexpr qint64 kLogSizeLimit = 16 * 1024 * 1024;

// The log is copied into the database once it holds this many pages.
static constexpr int kLogCopyPages = 1000;

// A commit that wrote at least kLogCopyPages pages (a bulk command) does not
// copy the log itself: this thread does, on a connection of its own, right
// after. The copy is passive: it never waits for or blocks a writer, and what
// a writer adds meanwhile stays in the log for the next copy. The copy syncs
// the log before and the database after, as SQLite's own checkpoint does, and
// the next write after a complete copy starts the log again from its
// beginning and cuts its file back to kLogSizeLimit.
//
// A writer that commits large commands back to back can keep every copy
// short of the log's end, so that the log is never started again: a commit
// that takes the log past kLogSizeLimit bytes with more than kLogCopyPages
// pages behind the log's first command copies the whole log itself
// (logWritten). Before a commit the log then holds at most the larger of
// kLogSizeLimit and its first command plus kLogCopyPages pages.
class Connection::LogCopier {
public:
    explicit LogCopier(const QString& path) : m_path(path.toUtf8()), m_thread([this] { run(); }) {}

    ~LogCopier()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void request()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_wanted = true;
        }
        m_wake.notify_one();
    }

    // Drops a copy asked for and not begun, and waits for one under way to
    // end (it holds the log's copy lock meanwhile).
    void settle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wanted = false;
        m_idle.wait(lock, [this] { return !m_copying; });
    }

private:
    void run()
    {
        sqlite3* db = nullptr;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_copying = false;
                m_idle.notify_all();
                m_wake.wait(lock, [this] { return m_wanted || m_stop; });
                if (!m_wanted)
                    break;   // stopped with nothing asked
                m_wanted = false;
                m_copying = true;
            }
            if (!db) {
                if (sqlite3_open_v2(m_path.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
                    != SQLITE_OK) {
                    sqlite3_close_v2(db);
                    db = nullptr;
                    continue;   // the next large commit copies inline
                }
                // A first read opens the log of the file.
                sqlite3_exec(db, "PRAGMA synchronous=NORMAL; PRAGMA schema_version", nullptr, nullptr, nullptr);
            }
            sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        }
        if (db)
            sqlite3_close_v2(db);
    }

    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_wanted = false;
    bool m_copying = true;   // until the thread waits for its first request
    bool m_stop = false;
    std::thread m_thread;   // last: starts once the rest is set up
};

// The log's checkpoint sequence number and salts, read from its header
// through the connection's own handle of the log; they change whenever the
// log is started again. Empty when they cannot be read (no log yet).
static QByteArray logStamp(sqlite3* db, const char* name)
{
    sqlite3_file* log = nullptr;
    if (sqlite3_file_control(db, name, SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK || !log || !log->pMethods)
        return {};
    char header[24];
    if (log->pMethods->xRead(log, header, int(sizeof header), 0) != SQLITE_OK)
        return {};
    return QByteArray(header + 12, 12);
}

// After each commit in log mode: the log holds `frames` pages.
int Connection::logWritten(void* self, sqlite3* db, const char* name, int frames)
{
    Connection* c = static_cast<Connection*>(self);
    // The pages of earlier commits still in the log: none when it was started
    // again for this commit, which is then the log's first.
    const QByteArray stamp = logStamp(db, name);
    const int earlier = frames < c->m_logFrames || stamp != c->m_logStamp ? 0 : c->m_logFrames;
    const int written = frames - earlier;
    if (earlier == 0) {
        c->m_logFirstFrames = frames;
        c->m_logRetryFrames = 0;
    }
    c->m_logFrames = frames;
    c->m_logStamp = stamp;
    if (frames < kLogCopyPages)
        return SQLITE_OK;
    if (earlier > 0 && frames >= c->m_logLimitFrames && frames - c->m_logFirstFrames >= kLogCopyPages
        && frames >= c->m_logRetryFrames) {
        // Commands went on writing while the log was being copied: past
        // kLogSizeLimit, with more than a threshold's worth behind the log's
        // first command (whose copy a small commit after it does not wait
        // for), this commit copies all of it, and the next write starts it
        // again. The wait for readers is the connection's usual wait; should
        // a reader keep the log busy, the next try waits until it has grown by
        // kLogSizeLimit again.
        if (c->m_logCopier)
            c->m_logCopier->settle();
        const int rc = sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_RESTART, nullptr, nullptr);
        c->m_logRetryFrames = rc == SQLITE_OK ? 0 : frames + c->m_logLimitFrames;
        return SQLITE_OK;
    }
    if (written >= kLogCopyPages) {
        if (!c->m_logCopier)
            c->m_logCopier = std::make_unique<LogCopier>(c->m_path);
        c->m_logCopier->request();
        return SQLITE_OK;
    }
    // Small commits that took the log past the threshold copy it here, as
    // SQLite's own checkpoint would (busy at once when the copier is at it).
    sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return SQLITE_OK;
}

Connection::Connection() = default;

Connection::~Connection()
{
    close();
}

void Connection::clearStatements()
{
    if (!m_cache)
        return;
    for (sqlite3_stmt* st : std::as_const(m_cache->idle))
        sqlite3_finalize(st);
    m_cache->idle.clear();
}

// A statement for `sql`: the idle prepared one, or a new one (nullptr for an
// empty statement). Throws for SQL that does not prepare or holds a second statement.
sqlite3_stmt* Connection::acquire(const QString& sql)
{
    if (!m_cache)
        m_cache = std::make_unique<StatementCache>();
    auto it = m_cache->idle.find(sql);
    if (it != m_cache->idle.end()) {
        sqlite3_stmt* st = it.value();
        m_cache->idle.erase(it);   // in use: a nested run of the same text prepares its own
        return st;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &st, &tail);
    if (rc != SQLITE_OK)
        throwDb(m_db, rc, sql);
    if (!st)
        return nullptr;
    if (tail) {
        const QByteArray rest = QByteArray(tail).trimmed();
        if (!rest.isEmpty() && rest != ";") {
            sqlite3_finalize(st);
            throw AppError(3142, kDatabaseSource, QStringLiteral("Characters found after end of SQL statement."));
        }
    }
    return st;
}

void Connection::release(const QString& sql, sqlite3_stmt* st)
{
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    // A statement of a handle that has been closed since it was prepared (or
    // of a failed open) is finalized: kept, it would hold that handle open
    // and run against it on the next use of the same text.
    if (!m_cache || !m_db || sqlite3_db_handle(st) != m_db || m_cache->idle.contains(sql)
        || m_cache->idle.size() >= kStatementCacheSize) {
        sqlite3_finalize(st);
        return;
    }
    m_cache->idle.insert(sql, st);
}

void Connection::open(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw AppError(3024, kDatabaseSource, QStringLiteral("Could not find file '%1'.").arg(path));
    openWith(path, SQLITE_OPEN_READWRITE);
}

void Connection::openOrCreate(const QString& path)
{
    openWith(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void Connection::openWith(const QString& path, int flags)
{
    close();
    // No allocation counting: SQLite would take a global lock around every
    // allocation for it, and nothing here reads the counts.
    static const int unCounted = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    Q_UNUSED(unCounted);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        if (db)
            sqlite3_close_v2(db);
        throw AppError(EngineErrorNumber(rc, QString()), kDatabaseSource, QStringLiteral("%1: %2").arg(msg, path));
    }
    m_db = db;
    m_path = path;
    m_depth = 0;
    sqlite3_extended_result_codes(m_db, 1);
    sqlite3_busy_timeout(m_db, 5000);
    RegisterJetFunctions(m_db);
    try {
        // A file that is not a database fails here with 3343.
        const bool wal = query(QStringLiteral("PRAGMA journal_mode=WAL")).rows().value(0).value(0).toString()
                             .compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
        execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
        execute(QStringLiteral("PRAGMA foreign_keys=ON"));
        // A page cache that holds a large catalogue's working set: bulk
        // commands (price and currency changes over every product) otherwise
        // spill pages to the log and read them back within one transaction.
        execute(QStringLiteral("PRAGMA cache_size=-65536"));
        execute(QStringLiteral("PRAGMA temp_store=MEMORY"));
        if (wal) {
            // The log is copied into the database file once a commit takes
            // it past 1,000 pages (logWritten); the next writer then starts
            // the log again from its beginning, and the file is cut back to
            // this size. A session's log stays below the larger of this size
            // and its largest transaction plus the threshold, plus its
            // largest transaction.
            execute(QStringLiteral("PRAGMA journal_size_limit=%1").arg(kLogSizeLimit));
            const qint64 pageSize = qMax<qint64>(512, scalar(QStringLiteral("PRAGMA page_size")).toLongLong());
            // A log frame is a page and its 24-byte header.
            m_logLimitFrames = int(kLogSizeLimit / (pageSize + 24));
            m_logRetryFrames = 0;
            m_logFirstFrames = 0;
            m_logFrames = 0;
            m_logStamp = logStamp(m_db, "main");
            sqlite3_wal_hook(m_db, &Connection::logWritten, this);
        }
    } catch (...) {
        // The failed pragma's statement is back in the cache: finalized with
        // the others, the handle really closes and the file is let go.
        clearStatements();
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        m_path.clear();
        throw;
    }
}

void Connection::close()
{
    clearStatements();
    if (!m_db)
        return;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    // Lets the planner's statistics follow the data as catalogues grow (cheap:
    // it analyses only what the connection's queries would profit from).
    if (sqlite3_db_readonly(m_db, "main") == 0)
        sqlite3_exec(m_db, "PRAGMA optimize", nullptr, nullptr, nullptr);
    // The copier ends (its copy done) and closes first, so this connection
    // is the file's last: its close copies the rest and removes the log.
    m_logCopier.reset();
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_depth = 0;
}

namespace {
// The UTF-8 forms of the texts bound to a statement while it runs: SQLite
// reads them in place (no copy of its own) until the statement is reset and
// its bindings cleared.
using BoundTexts = QVarLengthArray<QByteArray, 8>;
}  // namespace

static void bindText(sqlite3_stmt* st, int index, const QByteArray& utf8)
{
    sqlite3_bind_text(st, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

static void bindValue(sqlite3_stmt* st, int index, const QVariant& v, BoundTexts& texts)
{
    if (!v.isValid() || v.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int(st, index, v.toBool() ? -1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        sqlite3_bind_int64(st, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, index, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDate: {
        const QByteArray t = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QDateTime: {
        const QByteArray t = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QTime: {
        const QByteArray t = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
        sqlite3_bind_text(st, index, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QString:
        texts.append(static_cast<const QString*>(v.constData())->toUtf8());
        bindText(st, index, texts.last());
        break;
    default:
        if (v.metaType() == QMetaType::fromType<Utf8Text>()) {
            // Lives in the caller's parameters for the whole run.
            bindText(st, index, static_cast<const Utf8Text*>(v.constData())->bytes);
            break;
        }
        texts.append(v.toString().toUtf8());
        bindText(st, index, texts.last());
        break;
    }
}

static void bindAll(sqlite3* db, sqlite3_stmt* st, const Params& params, const QString& sql, BoundTexts& texts)
{
    const int count = sqlite3_bind_parameter_count(st);
    if (params.size() != count) {
        throw AppError(3061, kDatabaseSource, QStringLiteral("Expected %1 parameters, got %2: %3").arg(count).arg(params.size()).arg(sql));
    }
    Q_UNUSED(db);
    for (int i = 0; i < count; ++i)
        bindValue(st, i + 1, params[i], texts);
}

static void bindAll(sqlite3* db, sqlite3_stmt* st, const NamedParams& params, const QString& sql, BoundTexts& texts)
{
    Q_UNUSED(db);
    const int count = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= count; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        QString name = raw ? QString::fromUtf8(raw) : QString();
        if (!name.isEmpty() && (name[0] == QLatin1Char(':') || name[0] == QLatin1Char('@') || name[0] == QLatin1Char('$')))
            name.remove(0, 1);
        auto it = params.constFind(name);
        if (it == params.constEnd()) {
            throw AppError(3061, kDatabaseSource, QStringLiteral("No value given for parameter '%1': %2").arg(name, sql));
        }
        bindValue(st, i, it.value(), texts);
    }
}

template <class P>
Recordset Connection::run(const QString& sql, const P& params, bool collect, int* changes,
                          const std::function<void(sqlite3_stmt*)>* onRow)
{
    if (!m_db)
        throw AppError(3704, kDatabaseSource, QStringLiteral("Operation is not allowed when the object is closed."));
    sqlite3_stmt* st = acquire(sql);
    if (!st)
        return Recordset();  // empty statement
    BoundTexts texts;   // outlives the release below, which clears the bindings
    // Reset and hand back on every way out (the error path included).
    struct Release {
        Connection* c;
        const QString& sql;
        sqlite3_stmt* st;
        ~Release() { c->release(sql, st); }
    } release{this, sql, st};
    int rc = SQLITE_OK;
    bindAll(m_db, st, params, sql, texts);
    Recordset rs;
    const int cols = sqlite3_column_count(st);
    if (collect) {
        rs.m_fields.reserve(cols);
        for (int c = 0; c < cols; ++c)
            rs.m_fields.append(QString::fromUtf8(sqlite3_column_name(st, c)));
    }
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        if (onRow) {
            (*onRow)(st);
            // The row's handler closed (or reopened) the connection: the
            // statement's handle is closing and is not stepped again.
            if (sqlite3_db_handle(st) != m_db)
                throw AppError(3704, kDatabaseSource, QStringLiteral("Operation is not allowed when the object is closed."));
        }
        if (!collect)
            continue;
        QVariantList row;
        row.reserve(cols);
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                row.append(QVariant(qlonglong(sqlite3_column_int64(st, c))));
                break;
            case SQLITE_FLOAT:
                row.append(QVariant(sqlite3_column_double(st, c)));
                break;
            case SQLITE_TEXT:
                row.append(QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c))));
                break;
            case SQLITE_BLOB:
                row.append(QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, c)), sqlite3_column_bytes(st, c))));
                break;
            default:
                row.append(QVariant());
                break;
            }
        }
        rs.m_rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) {
        if (m_depth > 0 && sqlite3_get_autocommit(m_db))
            m_depth = 0;  // the engine rolled the whole transaction back
        throwDb(sqlite3_db_handle(st), rc, sql);
    }
    if (changes)
        *changes = sqlite3_changes(m_db);
    rs.m_pos = 0;
    return rs;
}

void Connection::forEachRow(const QString& sql, const Params& params, const std::function<void(sqlite3_stmt*)>& row)
{
    run(sql, params, false, nullptr, &row);
}

int Connection::execute(const QString& sql, const Params& params)
{
    int changes = 0;
    run(sql, params, false, &changes);
    return changes;
}

int Connection::execute(const QString& sql, const NamedParams& params)
{
    int changes = 0;
    run(sql, params, false, &changes);
    return changes;
}

void Connection::executeScript(const QString& sql)
{
    if (!m_db)
        throw AppError(3704, kDatabaseSource, QStringLiteral("Operation is not allowed when the object is closed."));
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        throw AppError(errorNumberForMessage(sqlite3_extended_errcode(m_db), msg, sql), kDatabaseSource, msg);
    }
}

Recordset Connection::query(const QString& sql, const Params& params)
{
    return run(sql, params, true, nullptr);
}

Recordset Connection::query(const QString& sql, const NamedParams& params)
{
    return run(sql, params, true, nullptr);
}

QVariant Connection::scalar(const QString& sql, const Params& params)
{
    Recordset rs = query(sql, params);
    if (rs.eof() || rs.fieldCount() == 0)
        return QVariant();
    return rs.value(0);
}

QByteArray Connection::valueBytes(const QString& table, const QString& column, const QString& key, const QVariant& value)
{
    // (typeof reads neither the value nor its overflow pages)
    const QString sql = QStringLiteral("select rowid, typeof([%2]) from [%1] where [%3] = ? limit 1").arg(table, column, key);
    const Recordset rs = query(sql, {value});
    if (rs.isEmpty())
        return QByteArray();
    const QString type = rs.rows().first().value(1).toString();
    if (type != QLatin1String("text") && type != QLatin1String("blob"))
        return QByteArray();
    sqlite3_blob* blob = nullptr;
    int rc = sqlite3_blob_open(m_db, "main", table.toUtf8().constData(), column.toUtf8().constData(),
                               rs.rows().first().value(0).toLongLong(), 0, &blob);
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(blob);
        throwDb(m_db, rc, sql);
    }
    QByteArray bytes(sqlite3_blob_bytes(blob), Qt::Uninitialized);
    rc = sqlite3_blob_read(blob, bytes.data(), int(bytes.size()), 0);
    sqlite3_blob_close(blob);
    if (rc != SQLITE_OK)
        throwDb(m_db, rc, sql);
    return bytes;
}

qint64 Connection::lastInsertId() const
{
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}

void Connection::beginTransaction()
{
    if (m_depth > 0 && sqlite3_get_autocommit(m_db))
        m_depth = 0;
    if (m_depth == 0)
        execute(QStringLiteral("BEGIN IMMEDIATE"));
    else
        execute(QStringLiteral("SAVEPOINT zk_sp%1").arg(m_depth));
    ++m_depth;
}

void Connection::commitTransaction()
{
    if (m_depth <= 0)
        return;
    if (sqlite3_get_autocommit(m_db)) {
        m_depth = 0;
        throw AppError(3034, kDatabaseSource, QStringLiteral("You tried to commit or rollback a transaction without first beginning a transaction."));
    }
    if (m_depth == 1)
        execute(QStringLiteral("COMMIT"));
    else
        execute(QStringLiteral("RELEASE zk_sp%1").arg(m_depth - 1));
    --m_depth;
}

void Connection::rollbackTransaction()
{
    if (m_depth <= 0)
        return;
    --m_depth;
    if (!m_db || sqlite3_get_autocommit(m_db)) {
        m_depth = 0;
        return;
    }
    if (m_depth == 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        const QByteArray sp = QStringLiteral("ROLLBACK TO zk_sp%1; RELEASE zk_sp%1").arg(m_depth).toUtf8();
        sqlite3_exec(m_db, sp.constData(), nullptr, nullptr, nullptr);
    }
}

QStringList Connection::tableNames()
{
    QStringList out;
    Recordset rs = query(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (; !rs.eof(); rs.moveNext())
        out << rs.value(0).toString();
    return out;
}

QStringList Connection::columnNames(const QString& table)
{
    QStringList out;
    Recordset rs = query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table});
    for (; !rs.eof(); rs.moveNext())
        out << rs.value(0).toString();
    return out;
}

// ---------------------------------------------------------- RepeatedStatement

RepeatedStatement::RepeatedStatement(Connection& db, const QString& sql) : m_db(db), m_sql(sql)
{
    if (!m_db.m_db)
        throw AppError(3704, kDatabaseSource, QStringLiteral("Operation is not allowed when the object is closed."));
    m_st = m_db.acquire(sql);
    if (!m_st)
        throw AppError(3061, kDatabaseSource, QStringLiteral("Expected a statement: %1").arg(sql));
}

RepeatedStatement::~RepeatedStatement()
{
    if (m_st)
        m_db.release(m_sql, m_st);
}

void RepeatedStatement::bindText(int index, const QByteArray& utf8)
{
    sqlite3_bind_text(m_st, index, utf8.constData(), int(utf8.size()), SQLITE_STATIC);
}

void RepeatedStatement::bind(int index, const QVariant& value)
{
    BoundTexts texts;
    bindValue(m_st, index, value, texts);
    for (const QByteArray& t : texts)
        m_texts.append(t);   // shares the bytes bound
}

int RepeatedStatement::run()
{
    // Reset for the next run on every way out (after the error is read).
    struct Reset {
        RepeatedStatement* s;
        ~Reset()
        {
            sqlite3_reset(s->m_st);
            sqlite3_clear_bindings(s->m_st);
            s->m_texts.clear();
        }
    } reset{this};
    // The connection was closed (or opened again) since: not run against it.
    if (!m_db.m_db || sqlite3_db_handle(m_st) != m_db.m_db)
        throw AppError(3704, kDatabaseSource, QStringLiteral("Operation is not allowed when the object is closed."));
    const int rc = sqlite3_step(m_st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        if (m_db.m_depth > 0 && sqlite3_get_autocommit(m_db.m_db))
            m_db.m_depth = 0;  // the engine rolled the whole transaction back
        throwDb(sqlite3_db_handle(m_st), rc, m_sql);
    }
    return sqlite3_changes(m_db.m_db);
}

// ---------------------------------------------------------------- Transaction

Transaction::Transaction(Connection& db) : m_db(db)
{
    m_db.beginTransaction();
}

Transaction::~Transaction()
{
    if (m_open) {
        try {
            m_db.rollbackTransaction();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_db.commitTransaction();
}

void Transaction::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    m_db.rollbackTransaction();
}

}  // namespace zk
