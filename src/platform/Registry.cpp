/*
 * Maps registry-style calls to groups and values of a settings file. A call first turns its root
 * number and key path into a group name with groupName, and gives up with its fallback when that
 * fails. Reading calls then load the file through readStore, which adds the built-in entries,
 * while calls that change the file pass a callback to SettingsFile::modify. The object's state is
 * its path and two lists, and the lists grow with every listing call.
 */
#include "platform/Registry.h"

#include "platform/SettingsFile.h"

using zk::SettingsFile;
using zk::SettingValue;

namespace {

// Longest text a reader hands back: 255 bytes with the terminating null.
constexpr int kReadBuffer = 255;

// Normalises a key path: levels separated by "\", empty levels dropped.
// Returns false for a name that cannot stand in the file.
bool normalisedSubKey(const QString& subKey, QString* out)
{
    if (subKey.contains(QLatin1Char('\n')) || subKey.contains(QLatin1Char('\r')) || subKey.contains(QChar(0)))
        return false;
    // Leading, doubled and trailing separators vanish, so "\Software\\Zomel\" becomes
    // "Software\Zomel" and every spelling reaches the same group.
    const QStringList parts = subKey.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    *out = parts.join(QLatin1Char('\\'));
    return true;
}

// An empty sub key, or one made only of separators, gives the root name alone. `out` is written
// only on success.
bool groupName(qint32 root, const QString& subKey, QString* out)
{
    const QString rootName = clsReg::RootName(root);
    QString sub;
    if (rootName.isEmpty() || !normalisedSubKey(subKey, &sub))
        return false;
    *out = sub.isEmpty() ? rootName : rootName + QLatin1Char('\\') + sub;
    return true;
}

// A group below a root holds at least one separator, because groupName puts it after the root
// name.
bool isRootGroup(const QString& group)
{
    return !group.contains(QLatin1Char('\\'));
}

// The key exists when its group exists or a deeper key's group lies below it.
bool keyExists(const SettingsFile& f, const QString& group)
{
    // Roots exist even when the file has no group for them.
    if (isRootGroup(group))
        return true;
    if (f.hasGroup(group))
        return true;
    // The trailing separator keeps a sibling out: a search for "Software\Zom" must not match
    // "Software\Zomel".
    const QString prefix = group + QLatin1Char('\\');
    for (const QString& g : f.groups())
        if (g.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// Built-in entries the file does not hold: the workbook writer's registration.
void addBuiltIns(SettingsFile& f)
{
    // Either group in the file, the parent or CurVer itself, suppresses the built-in entry. Only
    // readStore calls this, so callbacks given to modify do not get the entry from here.
    const QString curVer = QStringLiteral("HKEY_CLASSES_ROOT\\Excel.Sheet\\CurVer");
    if (!f.hasGroup(curVer) && !f.hasGroup(QStringLiteral("HKEY_CLASSES_ROOT\\Excel.Sheet")))
        f.set(curVer, QString(), SettingValue::fromString(QStringLiteral("Excel.Sheet.xlsxwriter")));
}

bool readStore(const QString& path, SettingsFile& f)
{
    if (!SettingsFile::read(f, path))
        return false;
    addBuiltIns(f);
    return true;
}

// Text needs room for its terminating null, so 254 characters fit (254 + 1 = 255) and 255 do not.
// Binary data has no terminator and may fill all 255 bytes.
bool fitsReadBuffer(const SettingValue& v)
{
    switch (v.type) {
    case SettingValue::String:
    case SettingValue::ExpandString:
        return v.text.size() + 1 <= kReadBuffer;
    case SettingValue::Binary:
        return v.bytes.size() <= kReadBuffer;
    default:
        return true;
    }
}

}  // namespace

// The list owns the new item on the heap, so the returned reference survives later additions and
// ends when the item is removed. A non-empty sKey already in the list makes append throw error
// 457.
cRegKey& cRegKeys::Add(const QString& Key, const QString& sKey)
{
    cRegKey k;
    k.Key = Key;
    return append(std::move(k), sKey);
}

cRegValue& cRegValues::Add(const QString& sRegKey, qint32 lDataType, const QVariant& Value, const QString& sKey)
{
    cRegValue v;
    v.Key = sRegKey;
    v.DataType = lDataType;
    v.Value = Value;
    return append(std::move(v), sKey);
}

clsReg::clsReg(const QString& settingsPath)
    : m_path(settingsPath.isEmpty() ? zk::RegistryFilePath() : settingsPath)
{
}

// The empty result for an unknown number is what makes groupName refuse the call.
QString clsReg::RootName(qint32 Key)
{
    switch (Key) {
    case HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    default: return QString();
    }
}

// False also covers an unknown root, a refused path and a file that could not be read.
bool clsReg::KeyExist(qint32 Key, const QString& sSubKey) const
{
    QString group;
    SettingsFile f(m_path);
    if (!groupName(Key, sSubKey, &group) || !readStore(m_path, f))
        return false;
    return keyExists(f, group);
}

bool clsReg::CreateKey(qint32 Key, const QString& sSubKey) const
{
    QString group;
    if (!groupName(Key, sSubKey, &group))
        return false;
    if (isRootGroup(group))
        return true;
    return SettingsFile::modify([&](SettingsFile& f) {
        // Every missing level gets its own group, so each one exists on its own.
        const QStringList parts = group.split(QLatin1Char('\\'));
        // The root name gets no group of its own. For HKEY_CURRENT_USER\A\B the loop ensures
        // HKEY_CURRENT_USER\A, then HKEY_CURRENT_USER\A\B.
        QString path = parts.first();
        for (int i = 1; i < parts.size(); ++i) {
            path += QLatin1Char('\\') + parts[i];
            f.ensureGroup(path);
        }
        return true;
    }, m_path);
}

bool clsReg::DeleteKey(qint32 Key, const QString& sSubKey) const
{
    QString group;
    if (!groupName(Key, sSubKey, &group) || isRootGroup(group))
        return false;
    return SettingsFile::modify([&](SettingsFile& f) {
        // The key needs its own group here. One that KeyExist finds only through a deeper group is
        // refused.
        if (!f.hasGroup(group))
            return false;
        const QString prefix = group + QLatin1Char('\\');
        for (const QString& g : f.groups())
            if (g.startsWith(prefix, Qt::CaseInsensitive))
                return false;  // still has sub-keys
        return f.removeGroup(group);
    }, m_path);
}

// Unlike DeleteKey, this accepts a root, since values can stand directly under one.
bool clsReg::DeleteValue(qint32 Key, const QString& SubKey, const QString& sName) const
{
    QString group;
    if (!groupName(Key, SubKey, &group))
        return false;
    return SettingsFile::modify([&](SettingsFile& f) { return f.remove(group, sName); }, m_path);
}

// Common path of the three Write methods. Writing to a missing key creates it with all its parent
// levels, as CreateKey does; for a root the loop does nothing and the value goes into the root's
// group.
static bool writeValue(const QString& path, qint32 root, const QString& subKey, const QString& name, const SettingValue& v)
{
    QString group;
    if (!groupName(root, subKey, &group))
        return false;
    if (name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')))
        return false;
    return SettingsFile::modify([&](SettingsFile& f) {
        const QStringList parts = group.split(QLatin1Char('\\'));
        QString level = parts.first();
        for (int i = 1; i < parts.size(); ++i) {
            level += QLatin1Char('\\') + parts[i];
            f.ensureGroup(level);
        }
        f.set(group, name, v);
        return true;
    }, path);
}

bool clsReg::WriteString(qint32 Key, const QString& SubKey, const QString& sName, const QString& sData) const
{
    return writeValue(m_path, Key, SubKey, sName, SettingValue::fromString(sData));
}

bool clsReg::WriteDWord(qint32 Key, const QString& SubKey, const QString& sName, qint32 lData) const
{
    return writeValue(m_path, Key, SubKey, sName, SettingValue::fromDWord(lData));
}

bool clsReg::WriteBinary(qint32 Key, const QString& SubKey, const QString& sName, const QByteArray& byData) const
{
    return writeValue(m_path, Key, SubKey, sName, SettingValue::fromBinary(byData));
}

QString clsReg::ReadString(qint32 Key, const QString& SubKey, const QString& sName, const QString& sDefault) const
{
    QString group;
    SettingsFile f(m_path);
    if (!groupName(Key, SubKey, &group) || !readStore(m_path, f) || !keyExists(f, group))
        return sDefault;
    const SettingValue* v = f.find(group, sName);
    // Text that is too long gives the default, not a shortened string. An ExpandString comes back
    // as stored, with its variables unexpanded.
    if (!v || (v->type != SettingValue::String && v->type != SettingValue::ExpandString) || !fitsReadBuffer(*v))
        return sDefault;
    return v->text;
}

qint32 clsReg::ReadDWord(qint32 Key, const QString& SubKey, const QString& sName, qint32 lDefault) const
{
    QString group;
    SettingsFile f(m_path);
    if (!groupName(Key, SubKey, &group) || !readStore(m_path, f) || !keyExists(f, group))
        return lDefault;
    const SettingValue* v = f.find(group, sName);
    // No conversion is tried: a number stored as text yields lDefault.
    if (!v || v->type != SettingValue::DWord)
        return lDefault;
    return v->number;
}

QVariant clsReg::ReadBinary(qint32 Key, const QString& SubKey, const QString& sName, const QVariant& byDefault) const
{
    // A default of another type, such as a string or number, is ignored in favour of the fixed
    // fallbacks below.
    const bool defaultIsBytes = byDefault.typeId() == QMetaType::QByteArray;
    QString group;
    SettingsFile f(m_path);
    if (!groupName(Key, SubKey, &group) || !readStore(m_path, f) || !keyExists(f, group))
        return defaultIsBytes ? byDefault : QVariant(0);
    const SettingValue* v = f.find(group, sName);
    if (!v || v->type != SettingValue::Binary)
        return defaultIsBytes ? byDefault : QVariant(QByteArray(1, '\0'));
    // No length limit applies here, whereas ListValues stops at binary data over 255 bytes.
    return QVariant(v->bytes);
}

// The list is not emptied between listings, so a second ListKeys call adds its names after those
// of the first.
cRegKeys& clsReg::RegKeys()
{
    if (!m_keys)
        m_keys = std::make_unique<cRegKeys>();
    return *m_keys;
}

cRegValues& clsReg::RegValues()
{
    if (!m_values)
        m_values = std::make_unique<cRegValues>();
    return *m_values;
}

cRegKeys& clsReg::ListKeys(qint32 Key, const QString& SubKey)
{
    cRegKeys& list = RegKeys();
    QString group;
    SettingsFile f(m_path);
    if (!groupName(Key, SubKey, &group) || !readStore(m_path, f) || !keyExists(f, group)) {
        // One item with an empty name marks failure; an existing key without sub-keys adds
        // nothing.
        list.Add(QString());
        return list;
    }
    const QString prefix = group + QLatin1Char('\\');
    QStringList seen;
    for (const QString& g : f.groups()) {
        if (!g.startsWith(prefix, Qt::CaseInsensitive))
            continue;
        // Takes the first level below the key: listing HKEY_CURRENT_USER\A, the group
        // HKEY_CURRENT_USER\A\B\C gives "B".
        const QString child = g.mid(prefix.size()).section(QLatin1Char('\\'), 0, 0);
        // Several groups can share one child, as A\B and A\B\C do, so it is listed once. `seen`
        // covers this call only, not names left from earlier listings.
        if (child.isEmpty() || seen.contains(child, Qt::CaseInsensitive))
            continue;
        if (child.size() + 1 > kReadBuffer)
            break;  // a name that does not fit ends the listing
        seen << child;
        list.Add(child);
    }
    return list;
}

cRegValues& clsReg::ListValues(qint32 Key, const QString& SubKey)
{
    cRegValues& list = RegValues();
    QString group;
    SettingsFile f(m_path);
    if (!groupName(Key, SubKey, &group) || !readStore(m_path, f) || !keyExists(f, group)) {
        // The failure mark is an item with an empty name and type REG_NONE.
        list.Add(QString(), REG_NONE, QVariant(QString()));
        return list;
    }
    for (const QString& name : f.valueNames(group)) {
        const SettingValue* v = f.find(group, name);
        if (!v || name.size() + 1 > kReadBuffer || !fitsReadBuffer(*v))
            break;  // a name or data that does not fit ends the listing
        QVariant data;
        // SettingValue's type numbers are matched against the REG_ constants and stored as
        // DataType, so both numberings must stay equal.
        switch (v->type) {
        case REG_SZ:
        case REG_EXPAND_SZ:
            // The typed readers load the file again for their data, while name and type come from
            // `f`.
            data = ReadString(Key, SubKey, name, QString());
            break;
        case REG_BINARY:
            data = ReadBinary(Key, SubKey, name, QVariant(0));
            break;
        case REG_DWORD:
            data = ReadDWord(Key, SubKey, name, 0);
            break;
        // Other types are still listed, with an invalid QVariant as data.
        default:
            break;
        }
        list.Add(name, v->type, data);
    }
    return list;
}
