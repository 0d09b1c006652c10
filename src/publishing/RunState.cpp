/*
 * Reads the settings row as text, numbers and flags. load() fills a map keyed by lower-case column
 * name, and the typed readers convert the stored variant afresh on each call. Loading also takes a
 * new revision, which tells readers that values they kept are stale.
 */
#include "publishing/RunState.h"

#include <atomic>

namespace zk::publishing {

void RunSettings::load(const QStringList& names, const QVariantList& values)
{
    m_values.clear();
    // Stops at the shorter list; of names differing only in case, the last value wins.
    for (int i = 0; i < names.size() && i < values.size(); ++i)
        m_values.insert(names.at(i).toLower(), values.at(i));
    m_loaded = true;
    touch();
}

void RunSettings::touch()
{
    // One counter serves all objects, so separately loaded settings never share a revision.
    static std::atomic<quint64> last{0};
    m_revision = ++last;
}

QString RunSettings::text(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        // Whole numbers skip the 'g' format, which would write 1e15 as "1e+15".
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

double RunSettings::number(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // The whole text must parse: " 12 " gives 12, "12 cm" gives 0.
    return ok ? d : 0;
}

bool RunSettings::flag(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull() || !v.isValid())
        return false;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    bool ok = false;
    const double d = t.toDouble(&ok);
    // So "-1" is on, while "yes" is off.
    return ok && d != 0;
}

QString DocTypeLineText()
{
    return QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\r\n");
}

}  // namespace zk::publishing
