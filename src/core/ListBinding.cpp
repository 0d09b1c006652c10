/*
 * Copies query rows into a zk::XArray and binds that table to a list, combo or grid.
 * FillListFromSql runs the query on the shared DbConnection, asks declaredKinds to classify the
 * result columns as text, number or date, and passes each cell through convert, which uses
 * ShortDateText for dates. FillComboFromTable is the plainer path: it builds its own select from
 * names vetted by checkedName and only trims texts. The first reports errors itself, the second
 * lets them reach the caller.
 */
#include "core/ListBinding.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/FormBuilder.h"
#include "platform/XArray.h"

#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QWidget>

#include <sqlite3.h>

namespace {

enum class FieldKind { Text, Number, Date };

// The declared types of the query's result columns, by name (lower case).
QHash<QString, FieldKind> declaredKinds(const QString& sql)
{
    // Prepares the statement without stepping it, since the column metadata is available then and
    // parameters may stay unbound. With no connection or a failed prepare the map is empty, and
    // the caller then treats the columns as Text.
    QHash<QString, FieldKind> kinds;
    sqlite3* db = DbConnection.handle();
    if (!db)
        return kinds;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &stmt, nullptr) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return kinds;
    }
    const int n = sqlite3_column_count(stmt);
    for (int i = 0; i < n; ++i) {
        const char* decl = sqlite3_column_decltype(stmt, i);
        // An expression has no declared type, so it counts as an empty one and only its name can
        // still make it a date.
        const QString type = QString::fromLatin1(decl ? decl : "").toUpper();
        const bool number = type.contains(QLatin1String("INT")) || type.contains(QLatin1String("REAL"))
                            || type.contains(QLatin1String("FLOA")) || type.contains(QLatin1String("DOUB"))
                            || type.contains(QLatin1String("NUM")) || type.contains(QLatin1String("DEC"));
        // Dates are stored as ISO text in columns whose names say so
        // (DateInDB, OfferDate, LastUpdated, ...).
        const char* origin = sqlite3_column_origin_name(stmt, i);
        // The table's own column name is preferred over the alias: "select OfferDate as d" is
        // still recognised as a date, though its key below is "d".
        const QString name = QString::fromUtf8(origin ? origin : sqlite3_column_name(stmt, i));
        const bool date = type.contains(QLatin1String("DATE")) || type.contains(QLatin1String("TIME"))
                          || (!number && name.contains(QLatin1String("date"), Qt::CaseInsensitive));
        // Number wins over Date, so an INTEGER column named DateKey stays a number. The names are
        // copied here because SQLite's strings do not outlive the finalize.
        kinds.insert(QString::fromUtf8(sqlite3_column_name(stmt, i)).toLower(),
                     number ? FieldKind::Number : date ? FieldKind::Date : FieldKind::Text);
    }
    sqlite3_finalize(stmt);
    return kinds;
}

QVariant convert(const QVariant& v, FieldKind kind)
{
    // Must come before the general Null test, because a Null number becomes 0 while other Nulls
    // pass through.
    if (kind == FieldKind::Number) {
        if (v.isNull())
            return QVariant(0);
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
            return v;
        default:
            return QVariant(zk::JetVal(v.toString()));
        }
    }
    if (v.isNull())
        return v;
    if (kind == FieldKind::Date) {
        // A value in a date column that does not read as a date falls through and is shown as
        // trimmed text.
        const QString shown = ShortDateText(v);
        if (!shown.isEmpty())
            return QVariant(shown);
    }
    if (v.typeId() == QMetaType::QString)
        return QVariant(v.toString().trimmed());
    return v;
}

// Names cannot be bound as SQL parameters, so they are checked before being pasted into the
// statement. The brackets allow blanks: Order Items becomes [Order Items].
QString checkedName(const QString& name)
{
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ ]*$"));
    if (!ok.match(name).hasMatch())
        throw zk::AppError(3001, zk::kDatabaseSource, QStringLiteral("Invalid argument: %1").arg(name));
    return QLatin1Char('[') + name + QLatin1Char(']');
}

}  // namespace

QString ShortDateText(const QVariant& value)
{
    QDateTime when;
    if (value.typeId() == QMetaType::QDateTime) {
        when = value.toDateTime();
    } else if (value.typeId() == QMetaType::QDate) {
        // Midnight stands for "no time", so a plain date is shown without one.
        when = QDateTime(value.toDate(), QTime(0, 0));
    } else {
        static const QRegularExpression iso(
            QStringLiteral("^(\\d{4}-\\d{2}-\\d{2})(?:[ T](\\d{2}:\\d{2}(?::\\d{2})?))?$"));
        // "2024-03-05 14:30" gives the date and a five-character time, read as HH:mm; with seconds
        // it is read as HH:mm:ss.
        const QRegularExpressionMatch m = iso.match(value.toString().trimmed());
        if (!m.hasMatch())
            return QString();
        const QDate date = QDate::fromString(m.captured(1), Qt::ISODate);
        QTime time(0, 0);
        if (m.capturedLength(2) > 0)
            time = QTime::fromString(m.captured(2), m.captured(2).size() == 5 ? QStringLiteral("HH:mm") : QStringLiteral("HH:mm:ss"));
        // The pattern checks only the shape: 2024-02-30 matches it but is rejected here.
        if (!date.isValid() || !time.isValid())
            return QString();
        when = QDateTime(date, time);
    }
    if (!when.isValid())
        return QString();
    const QLocale locale = QLocale::system();
    QString text = locale.toString(when.date(), QLocale::ShortFormat);
    if (when.time() != QTime(0, 0)) {
        // The desktop's time format without the time zone.
        QString format = locale.timeFormat(QLocale::LongFormat);
        format.remove(QLatin1Char('t'));
        text += QLatin1Char(' ') + when.time().toString(format.trimmed());
    }
    return text;
}

void FillListFromSql(QObject* control, zk::XArray& table, const QString& sql, const QStringList& columns,
                     const zk::Params& params)
{
    try {
        const int n = int(columns.size());
        table.Clear();
        // Starts with no rows: the upper bound 0 makes the first inserted row number 1.
        table.ReDim(1, 0, 0, n - 1);
        zk::Recordset rs = DbConnection.query(sql, params);
        const QHash<QString, FieldKind> kinds = declaredKinds(sql);
        QList<int> fieldIndex;
        QList<FieldKind> fieldKind;
        for (const QString& name : columns) {
            fieldIndex << rs.fieldIndex(name);
            fieldKind << kinds.value(name.toLower(), FieldKind::Text);
        }
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const int row = table.UpperBound(1) + 1;
            table.InsertRows(row, 1);
            for (int i = 0; i < n; ++i) {
                if (fieldIndex[i] < 0)
                    rs.value(columns[i]);   // throws: the query has no such field
                table.SetValue(row, i, convert(rs.value(fieldIndex[i]), fieldKind[i]));
            }
        }
        table.ReBind();
        // The cast gives null for a null control or one that is no widget; the table is then
        // filled but not bound.
        if (auto* w = qobject_cast<QWidget*>(control))
            zk::BindXArray(w, &table);
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FillComboFromTable(QComboBox* combo, const QString& tableName, const QString& firstField,
                        const QString& secondField, zk::XArray& table)
{
    zk::Recordset rs = DbConnection.query(QStringLiteral("select %1, %2 from %3")
                                              .arg(checkedName(firstField), checkedName(secondField), checkedName(tableName)));
    if (rs.recordCount() < 1) {
        table.Clear();
        return;
    }
    const int m = rs.recordCount();
    table.Clear();
    table.ReDim(0, m - 1, 0, 1);
    int row = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++row) {
        for (int c = 0; c < 2; ++c) {
            // No column kinds are consulted here, so a date stored as ISO text stays in that form.
            const QVariant v = rs.value(c);
            table.SetValue(row, c, v.typeId() == QMetaType::QString ? QVariant(v.toString().trimmed()) : v);
        }
    }
    table.ReBind();
    if (combo)
        zk::BindXArray(combo, &table);
}
