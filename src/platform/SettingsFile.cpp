/*
 * Keeps typed settings as groups of named values in one text file. A read or change passes through
 * lockAndRun, which takes the lock file, has load() parse the text into m_groups, runs the
 * caller's function on that fresh copy and, for a change, has save() write everything back.
 * Settings and the mail functions sit on top and hold no contents between calls, so each call sees
 * what is in the file at that moment. Functions handed to lockAndRun run while the lock is held,
 * so they should be short.
 */
#include "platform/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

namespace zk {

QString ConfigFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME counts as unset; otherwise the file's place would depend on the
    // working directory.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    // cleanPath drops a doubled slash: a base of /cfg/ gives /cfg/ZomeleKalto.
    return QDir::cleanPath(base + QStringLiteral("/ZomeleKalto"));
}

QString RegistryFilePath()
{
    return ConfigFolder() + QStringLiteral("/registry.ini");
}

// ---------------------------------------------------------------- text form

namespace {

// Escapes line breaks above all, because parse() splits the text at each newline before it looks
// at quotes. A value of a"b is written as "a\"b". unquote() must undo every escape added here.
QString quote(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case 0: out += QLatin1String("\\0"); break;
        default: out += c; break;
        }
    }
    out += QLatin1Char('"');
    return out;
}

// Reads a quoted string starting at text[pos] == '"'; leaves pos after the closing quote.
bool unquote(const QString& text, int& pos, QString* out)
{
    // On failure *out keeps its old value; it is assigned only once the closing quote is found.
    if (pos >= text.size() || text[pos] != QLatin1Char('"'))
        return false;
    ++pos;
    QString s;
    while (pos < text.size()) {
        const QChar c = text[pos++];
        if (c == QLatin1Char('"')) {
            *out = s;
            return true;
        }
        if (c == QLatin1Char('\\') && pos < text.size()) {
            const QChar e = text[pos++];
            switch (e.unicode()) {
            case 'n': s += QLatin1Char('\n'); break;
            case 'r': s += QLatin1Char('\r'); break;
            case 't': s += QLatin1Char('\t'); break;
            case '0': s += QChar(0); break;
            default: s += e; break;
            }
            continue;
        }
        s += c;
    }
    return false;
}

}  // namespace

QByteArray SettingsFile::serialize() const
{
    QString out = QStringLiteral("; ZomeleKalto settings. Edit only while the programs are closed.\n");
    for (const Group& g : m_groups) {
        out += QLatin1Char('\n');
        out += QLatin1Char('[') + g.name + QLatin1String("]\n");
        for (const Entry& e : g.entries) {
            // An unquoted @ marks the empty name, so a value really named "@" stays distinct: it
            // is written in quotes.
            out += e.name.isEmpty() ? QStringLiteral("@") : quote(e.name);
            out += QLatin1Char('=');
            switch (e.value.type) {
            case SettingValue::DWord:
                // The cast to unsigned gives negative numbers their 32-bit pattern: -1 is written
                // as ffffffff, and 1 as 00000001.
                out += QStringLiteral("dword:%1").arg(quint32(e.value.number), 8, 16, QLatin1Char('0'));
                break;
            case SettingValue::Binary: {
                out += QLatin1String("hex:");
                out += QString::fromLatin1(e.value.bytes.toHex(','));
                break;
            }
            case SettingValue::ExpandString:
                out += QLatin1String("expand:") + quote(e.value.text);
                break;
            case SettingValue::String:
                out += quote(e.value.text);
                break;
            // A value without a known type keeps its name in the file but no data.
            default:
                out += QStringLiteral("none:");
                break;
            }
            out += QLatin1Char('\n');
        }
    }
    return out.toUtf8();
}

bool SettingsFile::parse(const QByteArray& bytes)
{
    m_groups.clear();
    const QString text = QString::fromUtf8(bytes);
    // Points into m_groups, where appending a group may move the elements, so it is fetched again
    // after every header. The set() call at the end of the loop finds the group already there and
    // appends none.
    Group* current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString t = line.trimmed();
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            continue;
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            const QString name = t.mid(1, t.size() - 2);
            // A repeated header, even in other letter case, continues the first group of that
            // name. When a value name occurs twice, the later line wins.
            ensureGroup(name);
            current = group(name);
            continue;
        }
        if (!current)
            continue;  // a value outside any group is ignored
        int pos = 0;
        QString name;
        if (t.startsWith(QLatin1Char('@'))) {
            pos = 1;
        } else if (!unquote(t, pos, &name)) {
            continue;  // unreadable line
        }
        // The equals sign must follow the name directly; a line with a space before it is skipped.
        if (pos >= t.size() || t[pos] != QLatin1Char('='))
            continue;
        ++pos;
        const QString rest = t.mid(pos);
        SettingValue v;
        if (rest.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
            bool ok = false;
            // Parsed as unsigned so that ffffffff fits, then cast back to -1. More than 32 bits or
            // a non-hex character clears ok, and the line is skipped.
            const quint32 n = rest.mid(6).trimmed().toUInt(&ok, 16);
            if (!ok)
                continue;
            v.type = SettingValue::DWord;
            v.number = qint32(n);
        } else if (rest.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
            QByteArray hex = rest.mid(4).toLatin1();
            // Removing the separators turns 01,02,ff into 0102ff, which fromHex reads as three
            // bytes.
            hex.replace(',', QByteArray());
            hex = hex.trimmed();
            v.type = SettingValue::Binary;
            v.bytes = QByteArray::fromHex(hex);
        } else if (rest.startsWith(QLatin1String("expand:"), Qt::CaseInsensitive)) {
            int p = 0;
            const QString q = rest.mid(7);
            if (!unquote(q, p, &v.text))
                continue;
            v.type = SettingValue::ExpandString;
        } else if (rest.startsWith(QLatin1Char('"'))) {
            int p = 0;
            if (!unquote(rest, p, &v.text))
                continue;
            v.type = SettingValue::String;
        } else if (rest.startsWith(QLatin1String("none:"), Qt::CaseInsensitive)) {
            v.type = SettingValue::None;
        } else {
            continue;
        }
        set(current->name, name, v);
    }
    // Skipped lines do not count as failure. They are not kept either: serialize() writes only
    // what m_groups holds, so comments and unreadable lines disappear from the file at the next
    // save.
    return true;
}

// ---------------------------------------------------------------- store

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

bool SettingsFile::load()
{
    // Cleared before the file is opened, so a failed load leaves an empty store and not the
    // earlier contents.
    m_groups.clear();
    QFile f(m_path);
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    return parse(f.readAll());
}

bool SettingsFile::save() const
{
    const QFileInfo info(m_path);
    QDir dir = info.absoluteDir();
    if (!dir.exists()) {
        if (!QDir().mkpath(dir.absolutePath()))
            return false;
        // Only the last folder of the path is restricted to its owner; parents made by mkpath keep
        // their default permissions.
        QFile::setPermissions(dir.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // QSaveFile collects the output in a temporary file that replaces the real one at commit().
    // Returning before that leaves the old file as it was.
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    // Set before the contents are written, so they are limited to the owner from the start.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (f.write(serialize()) < 0)
        return false;
    return f.commit();
}

// The pointer holds only until groups are added, removed or loaded again.
SettingsFile::Group* SettingsFile::group(const QString& name)
{
    for (Group& g : m_groups)
        if (g.name.compare(name, Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

const SettingsFile::Group* SettingsFile::group(const QString& name) const
{
    for (const Group& g : m_groups)
        if (g.name.compare(name, Qt::CaseInsensitive) == 0)
            return &g;
    return nullptr;
}

bool SettingsFile::hasGroup(const QString& name) const
{
    return group(name) != nullptr;
}

QStringList SettingsFile::groups() const
{
    QStringList out;
    for (const Group& g : m_groups)
        out << g.name;
    return out;
}

// With a stored group "Mail", asking for "mail" adds nothing and returns "Mail".
QString SettingsFile::ensureGroup(const QString& name)
{
    if (const Group* g = group(name))
        return g->name;
    m_groups.append(Group{name, {}});
    return name;
}

bool SettingsFile::removeGroup(const QString& name)
{
    for (int i = 0; i < m_groups.size(); ++i) {
        if (m_groups[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            m_groups.removeAt(i);
            return true;
        }
    }
    return false;
}

QStringList SettingsFile::valueNames(const QString& name) const
{
    QStringList out;
    if (const Group* g = group(name))
        for (const Entry& e : g->entries)
            out << e.name;
    return out;
}

// Null means that either the group or the value is missing. The pointer leads into this object's
// lists, so use it before the next change and while the object lives.
const SettingValue* SettingsFile::find(const QString& groupName, const QString& name) const
{
    const Group* g = group(groupName);
    if (!g)
        return nullptr;
    for (const Entry& e : g->entries)
        if (e.name.compare(name, Qt::CaseInsensitive) == 0)
            return &e.value;
    return nullptr;
}

void SettingsFile::set(const QString& groupName, const QString& name, const SettingValue& value)
{
    ensureGroup(groupName);
    Group* g = group(groupName);
    for (Entry& e : g->entries) {
        if (e.name.compare(name, Qt::CaseInsensitive) == 0) {
            // Replaces type and data together; the entry keeps its position and the spelling of
            // its name.
            e.value = value;
            return;
        }
    }
    g->entries.append(Entry{name, value});
}

bool SettingsFile::remove(const QString& groupName, const QString& name)
{
    Group* g = group(groupName);
    if (!g)
        return false;
    for (int i = 0; i < g->entries.size(); ++i) {
        if (g->entries[i].name.compare(name, Qt::CaseInsensitive) == 0) {
            // Removing the last entry leaves the empty group in place, and its header is still
            // written.
            g->entries.removeAt(i);
            return true;
        }
    }
    return false;
}

// The lock is held until return, so it covers load, f and save as one step and no other change
// made through here can fall in between. f must not call read() or modify() on the same path: the
// inner call would wait for the lock held here and fail.
bool SettingsFile::lockAndRun(const QString& path, bool write, const std::function<bool(SettingsFile&)>& f)
{
    const QFileInfo info(path);
    if (write && !info.absoluteDir().exists()) {
        if (!QDir().mkpath(info.absolutePath()))
            return false;
        QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    SettingsFile file(path);
    // Only a read gets here with the folder missing. The lock file could not be created there, so
    // f runs on an empty store and the folder is not made just for reading.
    if (!info.absoluteDir().exists()) {
        // Nothing stored yet and nothing to write.
        return f(file);
    }
    QLockFile lock(path + QStringLiteral(".lock"));
    // A lock file older than 10 seconds is treated as left behind and may be taken over, while a
    // caller waits at most 5 seconds for one in use.
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(5000)) {
        // A reader in a folder it may not write reads without the lock.
        if (write || lock.error() != QLockFile::PermissionError)
            return false;
    }
    if (!file.load())
        return false;
    // A false from f ends the call before save(), so the file stays untouched.
    if (!f(file))
        return false;
    return write ? file.save() : true;
}

bool SettingsFile::read(SettingsFile& out, const QString& path)
{
    return lockAndRun(path, false, [&out](SettingsFile& f) {
        // Copies the whole store, path included; out is left alone when the read fails.
        out = f;
        return true;
    });
}

// ---------------------------------------------------------------- Settings

QString Settings::readString(const QString& name, const QString& fallback) const
{
    SettingsFile f(m_path);
    if (!SettingsFile::read(f, m_path))
        return fallback;
    const SettingValue* v = f.find(m_group, name);
    // The type is checked because a number or binary value has an empty text, which would
    // otherwise hide the fallback.
    if (!v || (v->type != SettingValue::String && v->type != SettingValue::ExpandString))
        return fallback;
    return v->text;
}

qint32 Settings::readDWord(const QString& name, qint32 fallback) const
{
    SettingsFile f(m_path);
    if (!SettingsFile::read(f, m_path))
        return fallback;
    const SettingValue* v = f.find(m_group, name);
    if (!v || v->type != SettingValue::DWord)
        return fallback;
    return v->number;
}

bool Settings::readBool(const QString& name, bool fallback) const
{
    // The fallback travels through readDWord as 1 or 0, so a text value such as "yes" also yields
    // the fallback.
    return readDWord(name, fallback ? 1 : 0) != 0;
}

bool Settings::writeString(const QString& name, const QString& value) const
{
    const QString group = m_group;
    return SettingsFile::modify([&](SettingsFile& f) {
        f.set(group, name, SettingValue::fromString(value));
        return true;
    }, m_path);
}

bool Settings::writeDWord(const QString& name, qint32 value) const
{
    const QString group = m_group;
    return SettingsFile::modify([&](SettingsFile& f) {
        f.set(group, name, SettingValue::fromDWord(value));
        return true;
    }, m_path);
}

bool Settings::remove(const QString& name) const
{
    const QString group = m_group;
    // Gives false when the value was not there, since f.remove() then returns false and nothing is
    // saved.
    return SettingsFile::modify([&](SettingsFile& f) { return f.remove(group, name); }, m_path);
}

bool Settings::contains(const QString& name) const
{
    SettingsFile f(m_path);
    return SettingsFile::read(f, m_path) && f.find(m_group, name) != nullptr;
}

// ---------------------------------------------------------------- [Mail]

MailSettings LoadMailSettings(const QString& path)
{
    MailSettings m;
    // All fields come from one read, so they belong to the same state of the file; a Settings call
    // for each could mix values from before and after a change.
    SettingsFile f(path);
    if (!SettingsFile::read(f, path))
        return m;
    auto text = [&](const char* name) {
        const SettingValue* v = f.find(kMailGroup, QString::fromLatin1(name));
        // A missing value or one of another type reads as empty text.
        return v && (v->type == SettingValue::String || v->type == SettingValue::ExpandString) ? v->text : QString();
    };
    auto number = [&](const char* name, qint32 fallback) {
        const SettingValue* v = f.find(kMailGroup, QString::fromLatin1(name));
        return v && v->type == SettingValue::DWord ? v->number : fallback;
    };
    m.host = text("Host").trimmed();
    m.port = number("Port", 587);
    // A stored 0, -1 or 70000 falls back to 587, as none of them is a usable TCP port.
    if (m.port <= 0 || m.port > 65535)
        m.port = 587;
    m.tls = number("TLS", 1) != 0;
    m.user = text("User");
    m.from = text("From").trimmed();
    return m;
}

bool SaveMailSettings(const MailSettings& m, const QString& path)
{
    // The five values are set under one lock and saved together. Other entries of the group, which
    // MailSettings does not carry, stay as they are.
    return SettingsFile::modify([&](SettingsFile& f) {
        f.set(kMailGroup, QStringLiteral("Host"), SettingValue::fromString(m.host.trimmed()));
        f.set(kMailGroup, QStringLiteral("Port"), SettingValue::fromDWord(m.port));
        f.set(kMailGroup, QStringLiteral("TLS"), SettingValue::fromDWord(m.tls ? 1 : 0));
        f.set(kMailGroup, QStringLiteral("User"), SettingValue::fromString(m.user));
        f.set(kMailGroup, QStringLiteral("From"), SettingValue::fromString(m.from.trimmed()));
        return true;
    }, path);
}

}  // namespace zk
