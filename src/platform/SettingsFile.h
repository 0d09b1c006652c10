#pragma once
// The settings file `registry.ini` in the user's configuration folder
// ($XDG_CONFIG_HOME/ZomeleKalto, default ~/.config/ZomeleKalto). It holds the
// registry keys the program keeps (one group per root and key, e.g.
// [HKEY_LOCAL_MACHINE\Software\Zomel! eKalto\Zomel! eKalto]) and the program's
// own settings groups ([Mail], [Program]). Values are typed:
//
//     "Show Tips at Startup"=dword:00000001
//     "eKalto.chm"="/opt/zk/eKalto.chm"
//     @="the key's default value"
//     "Blob"=hex:01,02,ff
//
// Group and value names compare case-insensitively and keep the spelling they
// were first written with. Every change is a read-modify-write of the whole
// file under a lock file, saved atomically, so the two programs can share it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace zk {

// $XDG_CONFIG_HOME/ZomeleKalto (default ~/.config/ZomeleKalto). Not created here.
QString ConfigFolder();
// ConfigFolder()/registry.ini
QString RegistryFilePath();

// One typed value. Type numbers are the registry's: 1 text, 2 expandable text,
// 3 bytes, 4 32-bit number.
struct SettingValue {
    enum Type { None = 0, String = 1, ExpandString = 2, Binary = 3, DWord = 4 };
    int type = None;
    QString text;       // String / ExpandString
    QByteArray bytes;   // Binary
    qint32 number = 0;  // DWord

    static SettingValue fromString(const QString& s) { SettingValue v; v.type = String; v.text = s; return v; }
    static SettingValue fromDWord(qint32 n) { SettingValue v; v.type = DWord; v.number = n; return v; }
    static SettingValue fromBinary(const QByteArray& b) { SettingValue v; v.type = Binary; v.bytes = b; return v; }
};

// The parsed contents of one settings file. Plain data: load() and save() do
// the file work; the static helpers below do a locked read or change.
class SettingsFile {
public:
    struct Entry {
        QString name;         // "" is the group's default value ("@" in the file)
        SettingValue value;
    };
    struct Group {
        QString name;
        QList<Entry> entries;
    };

    explicit SettingsFile(QString path = RegistryFilePath());

    const QString& path() const { return m_path; }

    // Reads the file; a missing file is an empty store (true). False when the
    // file exists and cannot be read.
    bool load();
    // Writes the whole file atomically (creating the folder, mode 0600). False on failure.
    bool save() const;

    // Groups (case-insensitive names).
    bool hasGroup(const QString& group) const;
    QStringList groups() const;
    // Creates the group when missing; returns its spelling in the file.
    QString ensureGroup(const QString& group);
    bool removeGroup(const QString& group);

    // Values of one group, in file order.
    QStringList valueNames(const QString& group) const;
    const SettingValue* find(const QString& group, const QString& name) const;
    void set(const QString& group, const QString& name, const SettingValue& value);  // creates the group
    bool remove(const QString& group, const QString& name);

    // Runs `change` on the current contents under the file lock and saves when
    // it returns true. Returns false when the file could not be read, locked or
    // written (or `change` returned false).
    template <class F> static bool modify(F change, const QString& path = RegistryFilePath());
    // Reads the current contents (under the lock). False when unreadable.
    static bool read(SettingsFile& out, const QString& path = RegistryFilePath());

    // Serialisation (exposed for tests).
    QByteArray serialize() const;
    bool parse(const QByteArray& text);

private:
    static bool lockAndRun(const QString& path, bool write, const std::function<bool(SettingsFile&)>& f);
    Group* group(const QString& name);
    const Group* group(const QString& name) const;

    QString m_path;
    QList<Group> m_groups;
};

template <class F>
bool SettingsFile::modify(F change, const QString& path)
{
    return lockAndRun(path, true, std::function<bool(SettingsFile&)>(change));
}

// Typed access to one program settings group, e.g. Settings("Mail").
// Reads return the default for a missing value or one of another type.
class Settings {
public:
    explicit Settings(QString group, QString path = RegistryFilePath())
        : m_group(std::move(group)), m_path(std::move(path)) {}

    QString readString(const QString& name, const QString& fallback = QString()) const;
    qint32 readDWord(const QString& name, qint32 fallback = 0) const;
    bool readBool(const QString& name, bool fallback = false) const;  // a DWORD, non-zero is true
    bool writeString(const QString& name, const QString& value) const;
    bool writeDWord(const QString& name, qint32 value) const;
    bool writeBool(const QString& name, bool value) const { return writeDWord(name, value ? 1 : 0); }
    bool remove(const QString& name) const;
    bool contains(const QString& name) const;

    const QString& group() const { return m_group; }

private:
    QString m_group;
    QString m_path;
};

// Names of the program's own groups.
inline const QString kMailGroup = QStringLiteral("Mail");
inline const QString kProgramGroup = QStringLiteral("Program");

// The [Program] group: small program-wide settings that do not belong in the
// database (e.g. the last folder a chooser showed).
inline Settings ProgramSettings() { return Settings(kProgramGroup); }

// The [Mail] group: the SMTP server that mail goes through.
//   Host (text), Port (dword, default 587), TLS (dword 1/0, default 1),
//   User (text, empty: no login), From (text, the sender address),
//   Password (text "secretbox:<base64>", see Mail.h; never the password itself).
struct MailSettings {
    QString host;
    int port = 587;
    bool tls = true;
    QString user;
    QString from;

    bool isConfigured() const { return !host.trimmed().isEmpty(); }
};
MailSettings LoadMailSettings(const QString& path = RegistryFilePath());
bool SaveMailSettings(const MailSettings& settings, const QString& path = RegistryFilePath());

}  // namespace zk
