#pragma once
// The registry access class over the settings file registry.ini (SettingsFile.h).
// Each method opens the file, does one thing and leaves it; nothing is held
// between calls. No method throws or shows a message: failures come back as
// false, the caller's default, or a single empty list item.
//
// A key lives in the group "<root name>\<sub key>", e.g.
// [HKEY_LOCAL_MACHINE\Software\Zomel! eKalto\Zomel! eKalto]. Key paths use "\"
// between levels and compare case-insensitively.
//
// HKEY_CLASSES_ROOT\Excel.Sheet\CurVer carries a built-in default value naming
// the workbook writer (Workbook.h), so the spreadsheet program's presence check
// finds it; it can be overridden by a key of that name in the file.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

// Predefined registry roots (32-bit handles).
inline constexpr qint32 HKEY_CLASSES_ROOT = qint32(0x80000000u);
inline constexpr qint32 HKEY_CURRENT_USER = qint32(0x80000001u);
inline constexpr qint32 HKEY_LOCAL_MACHINE = qint32(0x80000002u);
inline constexpr qint32 HKEY_USERS = qint32(0x80000003u);
inline constexpr qint32 HKEY_CURRENT_CONFIG = qint32(0x80000005u);

// Value type numbers.
inline constexpr qint32 REG_NONE = 0;
inline constexpr qint32 REG_SZ = 1;
inline constexpr qint32 REG_EXPAND_SZ = 2;
inline constexpr qint32 REG_BINARY = 3;
inline constexpr qint32 REG_DWORD = 4;

// One sub-key name of a listing.
class cRegKey {
public:
    QString Key;
};

// One value of a listing: name, type number and data (text for 1/2, QByteArray
// for 3, qint32 for 4, an invalid QVariant for any other type).
class cRegValue {
public:
    QString Key;
    qint32 DataType = 0;
    QVariant Value;
};

// Ordered list with positions from 1 and optional text keys. Item/Remove with a
// position out of range or an unknown text key throw zk::AppError 9 / 5.
template <class T>
class cRegList {
public:
    int Count() const { return int(m_items.size()); }
    // vntIndexKey: a position counted from 1, or a text key.
    T& Item(const QVariant& vntIndexKey);
    void Remove(const QVariant& vntIndexKey);

    // Iteration over the whole list (the collection's enumerator); yields T*.
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

protected:
    T& append(T item, const QString& sKey);
    int indexOf(const QVariant& vntIndexKey) const;

    QList<T*> m_items;                       // in order
    QList<std::shared_ptr<T>> m_owned;       // same order
    QList<QString> m_keys;                   // same order; empty = no text key
};

class cRegKeys : public cRegList<cRegKey> {
public:
    cRegKey& Add(const QString& Key, const QString& sKey = QString());
};

class cRegValues : public cRegList<cRegValue> {
public:
    cRegValue& Add(const QString& sRegKey, qint32 lDataType, const QVariant& Value, const QString& sKey = QString());
};

class clsReg {
public:
    // `settingsPath` empty: the user's registry.ini (RegistryFilePath()).
    explicit clsReg(const QString& settingsPath = QString());

    bool KeyExist(qint32 Key, const QString& sSubKey) const;
    bool CreateKey(qint32 Key, const QString& sSubKey) const;
    // Fails when the key is missing or still has sub-keys.
    bool DeleteKey(qint32 Key, const QString& sSubKey) const;
    // Removes one value (an addition of this layer; the key stays).
    bool DeleteValue(qint32 Key, const QString& SubKey, const QString& sName) const;

    bool WriteString(qint32 Key, const QString& SubKey, const QString& sName, const QString& sData) const;
    // The stored text (REG_SZ / REG_EXPAND_SZ of up to 254 characters), else sDefault.
    QString ReadString(qint32 Key, const QString& SubKey, const QString& sName, const QString& sDefault = QString()) const;
    bool WriteDWord(qint32 Key, const QString& SubKey, const QString& sName, qint32 lData) const;
    // The stored number (REG_DWORD only), else lDefault.
    qint32 ReadDWord(qint32 Key, const QString& SubKey, const QString& sName, qint32 lDefault = 0) const;
    bool WriteBinary(qint32 Key, const QString& SubKey, const QString& sName, const QByteArray& byData) const;
    // A QByteArray; fallbacks: byDefault when it holds bytes, else the number 0
    // (key missing) or a one-byte array {0} (value missing or not binary).
    QVariant ReadBinary(qint32 Key, const QString& SubKey, const QString& sName, const QVariant& byDefault = QVariant()) const;

    // Both listings append to the object's list and return it.
    cRegKeys& ListKeys(qint32 Key, const QString& SubKey);
    cRegValues& ListValues(qint32 Key, const QString& SubKey);

    // The object's lists (created on first use).
    cRegKeys& RegKeys();
    cRegValues& RegValues();

    // "HKEY_LOCAL_MACHINE" etc.; empty for a value that is not a root.
    static QString RootName(qint32 Key);

private:
    QString m_path;
    std::unique_ptr<cRegKeys> m_keys;
    std::unique_ptr<cRegValues> m_values;
};

// ------------------------------------------------------------------ inline list code

#include "platform/Error.h"

template <class T>
int cRegList<T>::indexOf(const QVariant& vntIndexKey) const
{
    if (vntIndexKey.typeId() == QMetaType::QString) {
        const QString k = vntIndexKey.toString();
        for (int i = 0; i < m_keys.size(); ++i)
            if (!m_keys[i].isEmpty() && m_keys[i].compare(k, Qt::CaseInsensitive) == 0)
                return i;
        throw zk::AppError(zk::RuntimeError::InvalidProcedureCall, zk::kRuntimeSource,
                           QStringLiteral("Invalid procedure call or argument"));
    }
    bool ok = false;
    const int pos = vntIndexKey.toInt(&ok);
    if (!ok || pos < 1 || pos > m_items.size())
        throw zk::AppError(zk::RuntimeError::SubscriptOutOfRange, zk::kRuntimeSource, QStringLiteral("Subscript out of range"));
    return pos - 1;
}

template <class T>
T& cRegList<T>::Item(const QVariant& vntIndexKey)
{
    return *m_items[indexOf(vntIndexKey)];
}

template <class T>
void cRegList<T>::Remove(const QVariant& vntIndexKey)
{
    const int i = indexOf(vntIndexKey);
    m_items.removeAt(i);
    m_owned.removeAt(i);
    m_keys.removeAt(i);
}

template <class T>
T& cRegList<T>::append(T item, const QString& sKey)
{
    if (!sKey.isEmpty()) {
        for (const QString& k : std::as_const(m_keys))
            if (k.compare(sKey, Qt::CaseInsensitive) == 0)
                throw zk::AppError(457, zk::kRuntimeSource,
                                   QStringLiteral("This key is already associated with an element of this collection"));
    }
    auto p = std::make_shared<T>(std::move(item));
    m_owned.append(p);
    m_items.append(p.get());
    m_keys.append(sKey);
    return *p;
}
