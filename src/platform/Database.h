#pragma once
// The database layer: one SQLite connection per program, static client-side
// recordsets, bound parameters only, and a transaction guard.
//
// Every value reaches SQL as a bound parameter ('?' positional or ':name').
// Booleans bind as -1 / 0; dates bind as ISO text. Failures throw zk::AppError
// carrying the database-engine number the error reporter knows (3022 unique key,
// 3200/3201 related record, 3008/3211/3261 locked, 3107-3109 read-only, 3343
// unrecognised database, 3024 file not found, ...).
#include "platform/Error.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace zk {

using Params = QVariantList;
using NamedParams = QVariantMap;

// Text already in UTF-8, for a parameter: bound as text without converting
// it again (a plain QByteArray binds as a blob).
struct Utf8Text {
    QByteArray bytes;
};

class Recordset {
public:
    Recordset() = default;
    // A snapshot of the given rows (say, a part of a larger query's rows).
    Recordset(QStringList fields, QVector<QVariantList> rows) : m_fields(std::move(fields)), m_rows(std::move(rows)) {}

    // Field access of the current row. Null fields are null QVariants.
    int fieldCount() const { return int(m_fields.size()); }
    QString fieldName(int i) const { return m_fields.value(i); }
    int fieldIndex(const QString& name) const;          // case-insensitive; -1 when absent
    bool hasField(const QString& name) const { return fieldIndex(name) >= 0; }
    QVariant value(int column) const;
    QVariant value(const QString& name) const;          // throws 3265 when the field is absent
    QVariant operator[](const QString& name) const { return value(name); }
    QString text(const QString& name, const QString& ifNull = QString()) const;
    double number(const QString& name, double ifNull = 0) const;
    qint64 integer(const QString& name, qint64 ifNull = 0) const;
    bool flag(const QString& name) const;               // non-zero is true

    // Navigation.
    int recordCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool eof() const { return m_pos >= m_rows.size() || m_rows.isEmpty(); }
    bool bof() const { return m_pos < 0 || m_rows.isEmpty(); }
    void moveFirst() { m_pos = 0; }
    void moveLast() { m_pos = m_rows.isEmpty() ? 0 : m_rows.size() - 1; }
    void moveNext() { if (m_pos < m_rows.size()) ++m_pos; }
    void movePrevious() { if (m_pos >= 0) --m_pos; }
    void move(int absolutePosition) { m_pos = absolutePosition; }
    int position() const { return int(m_pos); }

    // Whole-snapshot access.
    // On a temporary recordset these hand the data out by value, so that
    // `for (auto& r : db.query(...).rows())` never reads a destroyed snapshot.
    const QStringList& fields() const& { return m_fields; }
    QStringList fields() && { return std::move(m_fields); }
    const QVector<QVariantList>& rows() const& { return m_rows; }
    QVector<QVariantList> rows() && { return std::move(m_rows); }
    QVariantList column(int i) const;

private:
    friend class Connection;
    QStringList m_fields;
    QVector<QVariantList> m_rows;
    qsizetype m_pos = 0;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens an existing database file (3024 when missing, 3343 when it is not a database).
    void open(const QString& path);
    // Creates or opens `path` (tests and tools only).
    void openOrCreate(const QString& path);
    void close();
    bool isOpen() const { return m_db != nullptr; }
    QString path() const { return m_path; }

    // Runs one statement; returns the number of rows it changed.
    int execute(const QString& sql, const Params& params = {});
    int execute(const QString& sql, const NamedParams& params);
    // Runs several statements without parameters (schema scripts).
    void executeScript(const QString& sql);
    // Runs a query and returns its rows as a static snapshot.
    Recordset query(const QString& sql, const Params& params = {});
    Recordset query(const QString& sql, const NamedParams& params);
    // Runs a query and hands each row to `row` as the engine delivers it (read
    // its columns with sqlite3_column_*; they are valid during the call only).
    void forEachRow(const QString& sql, const Params& params, const std::function<void(sqlite3_stmt*)>& row);
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const Params& params = {});
    // The stored bytes (UTF-8 for a text) of column `column` of the first row
    // of `table` whose `key` column is `value`, read straight into the array:
    // no copy of the engine's own and no conversion, for values of megabytes.
    // A null array when there is no such row or the value is no text or blob.
    // `table`, `column` and `key` are the program's own names.
    QByteArray valueBytes(const QString& table, const QString& column, const QString& key, const QVariant& value);
    qint64 lastInsertId() const;

    // Transactions nest: the outermost level begins and commits, inner levels are savepoints.
    void beginTransaction();
    void commitTransaction();
    void rollbackTransaction();
    int transactionDepth() const { return m_depth; }

    QStringList tableNames();
    QStringList columnNames(const QString& table);

    sqlite3* handle() const { return m_db; }

private:
    friend class RepeatedStatement;
    void openWith(const QString& path, int flags);
    template <class P>
    Recordset run(const QString& sql, const P& params, bool collect, int* changes,
                  const std::function<void(sqlite3_stmt*)>* onRow = nullptr);
    // Prepared statements are kept per SQL text and reused (reset after every use).
    struct StatementCache;
    sqlite3_stmt* acquire(const QString& sql);
    void release(const QString& sql, sqlite3_stmt* st);
    void clearStatements();
    // Copies the log into the database on a thread and connection of its own.
    class LogCopier;
    static int logWritten(void* self, sqlite3* db, const char* name, int frames);

    sqlite3* m_db = nullptr;
    std::unique_ptr<LogCopier> m_logCopier;
    int m_logFrames = 0;        // frames in the log after the last commit
    int m_logFirstFrames = 0;   // frames of the log's first commit
    QByteArray m_logStamp;      // the log's header stamp after the last commit
    int m_logLimitFrames = 0;   // frames past which a commit may copy the log itself (kLogSizeLimit)
    int m_logRetryFrames = 0;   // frames before that copy is tried again after a busy one
    std::unique_ptr<StatementCache> m_cache;
    QString m_path;
    int m_depth = 0;
};

// One statement of the connection run many times in a loop, each value bound
// as it is (no parameter list built per run): bind the values of a run, then
// run(). Throws as Connection::execute does.
class RepeatedStatement {
public:
    RepeatedStatement(Connection& db, const QString& sql);
    ~RepeatedStatement();
    RepeatedStatement(const RepeatedStatement&) = delete;
    RepeatedStatement& operator=(const RepeatedStatement&) = delete;

    // Parameter `index` (from 1) of the next run; `utf8` must stay as it is
    // until that run.
    void bindText(int index, const QByteArray& utf8);
    // Bound as Connection::execute binds a parameter (a Utf8Text value must
    // stay as it is until the run).
    void bind(int index, const QVariant& value);
    // Runs the statement with the values bound since the last run and clears
    // them; the number of rows it changed.
    int run();

private:
    Connection& m_db;
    const QString m_sql;
    sqlite3_stmt* m_st = nullptr;
    QList<QByteArray> m_texts;   // converted values, kept until the run
};

// Commits on commit(); rolls back when it leaves scope without a commit.
class Transaction {
public:
    explicit Transaction(Connection& db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    void rollback();

private:
    Connection& m_db;
    bool m_open = true;
};

// Maps an SQLite result code (extended) and the statement to the engine number.
int EngineErrorNumber(int sqliteExtendedCode, const QString& sql);

// Jet-compatible helpers, also registered as SQL functions on every connection.
double JetVal(const QString& text);
int JetInStr(int start, const QString& haystack, const QString& needle);  // 1-based, case-insensitive, 0 = not found

// ISNULL, LEFT and RIGHT are SQLite keywords: write "x IS NULL" for isnull(x),
// substr(x, 1, n) for left(x, n) and substr(x, -n) for right(x, n).
// Registers the Jet functions and the name order on a raw connection (Connection::open does).
void RegisterJetFunctions(sqlite3* db);

}  // namespace zk

Q_DECLARE_METATYPE(zk::Utf8Text)
