/*
 * Checks the registry class clsReg, the lists it fills and the program and mail settings groups by
 * writing through them and reading the results back. init() runs before each test function and
 * data row, so a case starts from a new, empty folder, and cleanup() puts the environment back
 * afterwards. The settings path follows XDG_CONFIG_HOME, so separate clsReg and Settings objects
 * in one test meet in the same file. Within a test the order of statements matters, since later
 * checks build on keys and values written earlier.
 */
#include "platform/Registry.h"
#include "platform/SettingsFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace zk;

// Every test works on a settings file below a temporary XDG_CONFIG_HOME: the
// real home is never touched.
class TestRegistry : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void honoursXdgConfigHome();
    void stringAndDWordRoundTrip();
    void readsWithWrongTypeGiveDefault_data();
    void readsWithWrongTypeGiveDefault();
    void missingKeyOrValueGivesDefault();
    void stringLengthLimit();
    void keysCreateDeleteAndExist();
    void binaryValues();
    void listings();
    void fileSurvivesHostileText();
    void workbookWriterRegistered();
    void programAndMailGroups();
    void unwritableFileFailsQuietly();

private:
    // Owns the folder; resetting the pointer deletes it together with the settings file in it.
    std::unique_ptr<QTemporaryDir> m_home;
    // Value to put back after the test. An unset variable and an empty one both read as empty
    // here, and cleanup() unsets the variable for both.
    QByteArray m_oldXdg;
};

// Backslashes separate the levels of a key path. The last two levels share a name, so a test can
// address the parent key as well as this leaf.
static const QString kTipKey = QStringLiteral("Software\\Zomel! eKalto\\Zomel! eKalto");
static const QString kTipValue = QStringLiteral("Show Tips at Startup");

void TestRegistry::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    m_oldXdg = qgetenv("XDG_CONFIG_HOME");
    // Has to be in place before the test body asks for the settings path, or the test would work
    // on the user's own file.
    qputenv("XDG_CONFIG_HOME", m_home->path().toUtf8());
}

void TestRegistry::cleanup()
{
    if (m_oldXdg.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", m_oldXdg);
    // Comes after the variable is restored, so the environment never points at a deleted folder.
    m_home.reset();
}

void TestRegistry::honoursXdgConfigHome()
{
    QCOMPARE(RegistryFilePath(), m_home->path() + QStringLiteral("/ZomeleKalto/registry.ini"));
    clsReg reg;
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 1));
    QVERIFY(QFile::exists(RegistryFilePath()));
    // The file holds the key as a group and the value typed, and only its owner may read it.
    QFile f(RegistryFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("[HKEY_LOCAL_MACHINE\\Software\\Zomel! eKalto\\Zomel! eKalto]"));
    // A dword is stored as eight digits padded with zeros, so 1 becomes 00000001.
    QVERIFY(text.contains("\"Show Tips at Startup\"=dword:00000001"));
    // The mask keeps the two read bits for group and others, and the comparison passes when both
    // are clear. Write and execute bits are not looked at.
    QCOMPARE(f.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

void TestRegistry::stringAndDWordRoundTrip()
{
    clsReg reg;
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 1));
    // The default 7 differs from the stored 1, so a read that fell back to its default would show.
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 7), 1);
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, -5));
    // A second object does the reading, so the value cannot come from state kept inside reg. The
    // number must also keep its sign in storage.
    QCOMPARE(clsReg().ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue), -5);

    const QString path = QStringLiteral("/opt/zk/eKalto.chm");
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Microsoft\\Windows\\HTML.Help"), QStringLiteral("eKalto.chm"), path));
    // Key paths and value names ignore letter case.
    QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, QStringLiteral("software\\MICROSOFT\\windows\\html.help"), QStringLiteral("EKALTO.CHM"), QStringLiteral("x")), path);
    // An empty text reads back empty, not as the default.
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, kTipKey, QStringLiteral("Empty"), QString()));
    // The default is deliberately not empty: if an empty text were treated as missing, this would
    // return "default".
    const QString empty = reg.ReadString(HKEY_LOCAL_MACHINE, kTipKey, QStringLiteral("Empty"), QStringLiteral("default"));
    QVERIFY(empty.isEmpty());
    // The key's unnamed default value.
    QVERIFY(reg.WriteString(HKEY_CURRENT_USER, QStringLiteral("A\\B"), QString(), QStringLiteral("unnamed")));
    // An empty value name stands for the key's own value. A\B was not created beforehand, so
    // WriteString must also make the missing levels of the path.
    QCOMPARE(reg.ReadString(HKEY_CURRENT_USER, QStringLiteral("A\\B"), QString()), QStringLiteral("unnamed"));
    // Roots are separate.
    QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, QStringLiteral("A\\B"), QString(), QStringLiteral("d")), QStringLiteral("d"));
}

// Each row names the type that is stored; the test then tries the readers of the other two types.
void TestRegistry::readsWithWrongTypeGiveDefault_data()
{
    QTest::addColumn<int>("storedType");
    QTest::newRow("dword read as text") << int(REG_DWORD);
    QTest::newRow("text read as dword") << int(REG_SZ);
    QTest::newRow("binary read as dword and text") << int(REG_BINARY);
}

// Stores one value v with the row's type and expects the other readers to give their fallback
// instead of converting. For the REG_DWORD row, ReadString must give "0" and ReadBinary one zero
// byte, while ReadDWord is not tried.
void TestRegistry::readsWithWrongTypeGiveDefault()
{
    QFETCH(int, storedType);
    clsReg reg;
    const QString key = QStringLiteral("Software\\T");
    switch (storedType) {
    case REG_DWORD: QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, key, QStringLiteral("v"), 1)); break;
    // The text is a valid number on purpose: it must still not be read as a dword.
    case REG_SZ: QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, key, QStringLiteral("v"), QStringLiteral("1"))); break;
    // Four bytes have exactly the size of a dword, so the type and not the length has to decide.
    // The length is passed explicitly because a zero byte would otherwise end the array after 01.
    default: QVERIFY(reg.WriteBinary(HKEY_LOCAL_MACHINE, key, QStringLiteral("v"), QByteArray("\x01\x00\x00\x00", 4))); break;
    }
    if (storedType != REG_SZ)
        QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, key, QStringLiteral("v"), QStringLiteral("0")), QStringLiteral("0"));
    if (storedType != REG_DWORD)
        QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, key, QStringLiteral("v"), 42), 42);
    // No default is passed, so the fallback for an existing key applies: an array of one zero
    // byte, not an empty array.
    if (storedType != REG_BINARY)
        QCOMPARE(reg.ReadBinary(HKEY_LOCAL_MACHINE, key, QStringLiteral("v")).toByteArray(), QByteArray(1, '\0'));
}

void TestRegistry::missingKeyOrValueGivesDefault()
{
    clsReg reg;
    // At this point the key itself is missing; after CreateKey below, the key exists but the value
    // does not. Both cases must give the default.
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 9), 9);
    QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, QStringLiteral("0")), QStringLiteral("0"));
    QVERIFY(reg.CreateKey(HKEY_LOCAL_MACHINE, kTipKey));
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 9), 9);
    // ReadBinary: the number 0 for a missing key, a one-byte array for a missing value,
    // and a byte-array default wins in both cases.
    QCOMPARE(reg.ReadBinary(HKEY_LOCAL_MACHINE, QStringLiteral("Nope"), QStringLiteral("x")), QVariant(0));
    // The key exists from CreateKey above but holds no value x, which makes this the missing-value
    // case.
    QCOMPARE(reg.ReadBinary(HKEY_LOCAL_MACHINE, kTipKey, QStringLiteral("x")).toByteArray(), QByteArray(1, '\0'));
    QCOMPARE(reg.ReadBinary(HKEY_LOCAL_MACHINE, QStringLiteral("Nope"), QStringLiteral("x"), QByteArray("ab")).toByteArray(), QByteArray("ab"));
    // An unknown root is a failure, not a crash.
    QVERIFY(!reg.WriteDWord(12345, kTipKey, kTipValue, 1));
    QCOMPARE(reg.ReadDWord(12345, kTipKey, kTipValue, 3), 3);
}

// The limit applies on reading, not on writing. Both writes report success, but 254 characters
// come back whole while 255 give the default, so a true result from WriteString does not promise
// that ReadString can return the text.
void TestRegistry::stringLengthLimit()
{
    clsReg reg;
    const QString k = QStringLiteral("Software\\Len");
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, k, QStringLiteral("a"), QString(254, QLatin1Char('x'))));
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, k, QStringLiteral("b"), QString(255, QLatin1Char('x'))));
    QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, k, QStringLiteral("a")).size(), 254);
    QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, k, QStringLiteral("b"), QStringLiteral("d")), QStringLiteral("d"));
}

void TestRegistry::keysCreateDeleteAndExist()
{
    clsReg reg;
    QVERIFY(!reg.KeyExist(HKEY_LOCAL_MACHINE, kTipKey));
    // Creates the whole path in one call; the parent level is checked two lines below.
    QVERIFY(reg.CreateKey(HKEY_LOCAL_MACHINE, kTipKey));
    QVERIFY(reg.KeyExist(HKEY_LOCAL_MACHINE, kTipKey));
    QVERIFY(reg.KeyExist(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Zomel! eKalto")));  // every level was made
    QVERIFY(reg.CreateKey(HKEY_LOCAL_MACHINE, kTipKey));                                      // again: true, no change
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 0));
    // A value name is not a key.
    QVERIFY(!reg.KeyExist(HKEY_LOCAL_MACHINE, kTipKey + QStringLiteral("\\") + kTipValue));
    // A key with sub-keys is not deleted; a leaf is.
    QVERIFY(!reg.DeleteKey(HKEY_LOCAL_MACHINE, QStringLiteral("Software\\Zomel! eKalto")));
    // The leaf still holds the value written above. Values do not block deletion, sub-keys do.
    QVERIFY(reg.DeleteKey(HKEY_LOCAL_MACHINE, kTipKey));
    QVERIFY(!reg.KeyExist(HKEY_LOCAL_MACHINE, kTipKey));
    // Deleting a key that is already gone reports failure.
    QVERIFY(!reg.DeleteKey(HKEY_LOCAL_MACHINE, kTipKey));
    // The value went with its key, so the read gives its default.
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 5), 5);
    QVERIFY(reg.KeyExist(HKEY_LOCAL_MACHINE, QString()));   // the root itself
    // DeleteValue keeps the key.
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 1));
    QVERIFY(reg.DeleteValue(HKEY_LOCAL_MACHINE, kTipKey, kTipValue));
    QVERIFY(reg.KeyExist(HKEY_LOCAL_MACHINE, kTipKey));
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 5), 5);
}

void TestRegistry::binaryValues()
{
    clsReg reg;
    // Ten bytes 0, 25, 50 up to 225: a zero byte and several above 127, which would show a store
    // that cuts at zero or mishandles high bytes.
    QByteArray ten;
    for (int i = 0; i < 10; ++i)
        ten.append(char(i * 25));
    QVERIFY(reg.WriteBinary(HKEY_LOCAL_MACHINE, QStringLiteral("B"), QStringLiteral("bytes"), ten));
    QCOMPARE(reg.ReadBinary(HKEY_LOCAL_MACHINE, QStringLiteral("B"), QStringLiteral("bytes")).toByteArray(), ten);
}

void TestRegistry::listings()
{
    clsReg reg;
    // The list belongs to the clsReg object and is returned by reference, so it must not be used
    // after that object is gone.
    cRegKeys& missing = reg.ListKeys(HKEY_LOCAL_MACHINE, QStringLiteral("Nope"));
    // A missing key gives one entry with an empty name, not an empty list, so a caller has to look
    // at the first Key and not just at Count(). Items count from 1.
    QCOMPARE(missing.Count(), 1);
    QVERIFY(missing.Item(1).Key.isEmpty());

    QVERIFY(reg.CreateKey(HKEY_LOCAL_MACHINE, QStringLiteral("L\\One")));
    // Deep lies a level lower and must not appear in the listing of L, which shows direct
    // sub-keys.
    QVERIFY(reg.CreateKey(HKEY_LOCAL_MACHINE, QStringLiteral("L\\Two\\Deep")));
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, QStringLiteral("L"), QStringLiteral("s"), QStringLiteral("text")));
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, QStringLiteral("L"), QStringLiteral("d"), 4));
    QVERIFY(reg.WriteBinary(HKEY_LOCAL_MACHINE, QStringLiteral("L"), QStringLiteral("b"), QByteArray("xy")));

    // A new object, because the list in reg already holds the empty entry from the missing key and
    // listings append.
    clsReg lister;
    cRegKeys& keys = lister.ListKeys(HKEY_LOCAL_MACHINE, QStringLiteral("L"));
    QCOMPARE(keys.Count(), 2);
    QCOMPARE(keys.Item(1).Key, QStringLiteral("One"));
    QCOMPARE(keys.Item(2).Key, QStringLiteral("Two"));
    // A second listing on the same object appends.
    QCOMPARE(&lister.ListKeys(HKEY_LOCAL_MACHINE, QStringLiteral("L")), &keys);
    // Two keys from the first listing and the same two again.
    QCOMPARE(keys.Count(), 4);
    QVERIFY_THROWS_EXCEPTION(AppError, keys.Item(5));

    // Values have a list of their own: it starts at 3 entries although the key list of this object
    // already holds 4.
    cRegValues& values = lister.ListValues(HKEY_LOCAL_MACHINE, QStringLiteral("L"));
    QCOMPARE(values.Count(), 3);
    // Entries come in the order of writing, s, d, b, which is not alphabetical.
    QCOMPARE(values.Item(1).DataType, REG_SZ);
    QCOMPARE(values.Item(1).Value.toString(), QStringLiteral("text"));
    QCOMPARE(values.Item(2).DataType, REG_DWORD);
    QCOMPARE(values.Item(2).Value.toInt(), 4);
    QCOMPARE(values.Item(3).Value.toByteArray(), QByteArray("xy"));

    // A value whose data does not fit the listing buffer ends the listing there.
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, QStringLiteral("M"), QStringLiteral("first"), QStringLiteral("ok")));
    // The write is accepted; the length matters when the key is listed.
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, QStringLiteral("M"), QStringLiteral("long"), QString(300, QLatin1Char('z'))));
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, QStringLiteral("M"), QStringLiteral("after"), QStringLiteral("ok")));
    clsReg other;
    // "first" is listed, "long" stops the listing and "after" is not reached, so the count is 1
    // and not 2.
    QCOMPARE(other.ListValues(HKEY_LOCAL_MACHINE, QStringLiteral("M")).Count(), 1);

    // Text keys of the list classes.
    cRegKeys list;
    list.Add(QStringLiteral("a"), QStringLiteral("ka"));
    list.Add(QStringLiteral("b"));
    // Finds the first entry by its text key, again ignoring letter case.
    QCOMPARE(list.Item(QStringLiteral("KA")).Key, QStringLiteral("a"));
    list.Remove(QStringLiteral("ka"));
    // The entry added without a text key remains.
    QCOMPARE(list.Count(), 1);
    QVERIFY_THROWS_EXCEPTION(AppError, list.Item(QStringLiteral("ka")));
}

void TestRegistry::fileSurvivesHostileText()
{
    // Quotes, backslashes, line breaks and group-like text stay data.
    clsReg reg;
    const QString nasty = QStringLiteral("a \"quoted\" C:\\path\nnext line\n[HKEY_LOCAL_MACHINE\\Evil]\n\"x\"=dword:1");
    // The text is well under 200 characters, so the cut leaves it whole and it stays below the
    // length ReadString can return. The value name carries a quote to test escaping there too.
    QVERIFY(reg.WriteString(HKEY_LOCAL_MACHINE, QStringLiteral("K"), QStringLiteral("n\"ame"), nasty.left(200)));
    QCOMPARE(reg.ReadString(HKEY_LOCAL_MACHINE, QStringLiteral("K"), QStringLiteral("n\"ame")), nasty.left(200));
    // If the line breaks reached the file unescaped, the third line of the text would be parsed as
    // a group and this key would exist.
    QVERIFY(!reg.KeyExist(HKEY_LOCAL_MACHINE, QStringLiteral("Evil")));
    // A key name with a line break cannot be written.
    QVERIFY(!reg.CreateKey(HKEY_LOCAL_MACHINE, QStringLiteral("bad\nkey")));
}

void TestRegistry::workbookWriterRegistered()
{
    // The spreadsheet program's presence check reads this default value.
    clsReg reg;
    // The test has written nothing and the folder is new, so the value has to be there without any
    // earlier write. KeyExist must agree with the read.
    QVERIFY(!reg.ReadString(HKEY_CLASSES_ROOT, QStringLiteral("Excel.Sheet\\CurVer"), QString()).isEmpty());
    QVERIFY(reg.KeyExist(HKEY_CLASSES_ROOT, QStringLiteral("Excel.Sheet\\CurVer")));
}

void TestRegistry::programAndMailGroups()
{
    Settings program = ProgramSettings();
    QCOMPARE(program.readString(QStringLiteral("LastFolder"), QStringLiteral("none")), QStringLiteral("none"));
    QVERIFY(program.writeString(QStringLiteral("LastFolder"), QStringLiteral("/tmp/x")));
    QVERIFY(program.writeDWord(QStringLiteral("Count"), 3));
    QCOMPARE(program.readString(QStringLiteral("lastfolder")), QStringLiteral("/tmp/x"));
    QCOMPARE(program.readDWord(QStringLiteral("Count")), 3);
    QCOMPARE(program.readDWord(QStringLiteral("LastFolder"), -1), -1);   // wrong type
    QCOMPARE(program.readString(QStringLiteral("Count"), QStringLiteral("d")), QStringLiteral("d"));

    MailSettings m;
    // Nothing has been saved yet, so loading must give settings that count as not configured.
    QVERIFY(!LoadMailSettings().isConfigured());
    m.host = QStringLiteral("smtp.example.com");
    m.port = 465;
    m.tls = false;
    m.user = QStringLiteral("sales");
    m.from = QStringLiteral("sales@example.com");
    QVERIFY(SaveMailSettings(m));
    const MailSettings back = LoadMailSettings();
    QCOMPARE(back.host, m.host);
    QCOMPARE(back.port, 465);
    QCOMPARE(back.tls, false);
    QCOMPARE(back.user, m.user);
    QCOMPARE(back.from, m.from);
    // The registry keys and the program groups share the file without mixing.
    clsReg reg;
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 1));
    // Writing a registry key must keep the groups already in the file. The program object, made
    // before the mail and registry writes, must still read its own value too.
    QCOMPARE(LoadMailSettings().host, m.host);
    QCOMPARE(program.readDWord(QStringLiteral("Count")), 3);
}

// Covers two kinds of failure: a folder that cannot be created and a folder without write
// permission.
void TestRegistry::unwritableFileFailsQuietly()
{
    // A settings path that cannot exist (its folder is a file): writes fail, reads give defaults.
    QFile blocker(m_home->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The path goes in through the constructor, so this object does not use the settings file of
    // the temporary home. A regular file cannot act as a folder even for root, so this half runs
    // for any account.
    clsReg broken(m_home->filePath(QStringLiteral("blocker/registry.ini")));
    QVERIFY(!broken.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 1));
    QVERIFY(!broken.CreateKey(HKEY_LOCAL_MACHINE, kTipKey));
    QVERIFY(!broken.KeyExist(HKEY_LOCAL_MACHINE, kTipKey));
    QCOMPARE(broken.ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 9), 9);

    if (geteuid() == 0)
        return;  // root writes anywhere: the read-only folder case needs an ordinary account
    clsReg reg;
    // Makes the folder and file while writing is still allowed, and gives the later read a value
    // to find.
    QVERIFY(reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 1));
    const QString folder = ConfigFolder();
    // The write bit is taken from the folder, not from the file, so replacing the file through a
    // new one beside it is refused. Read and execute stay, which the read below needs.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(!reg.WriteDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 0));
    QCOMPARE(reg.ReadDWord(HKEY_LOCAL_MACHINE, kTipKey, kTipValue, 9), 1);   // the stored value stands
    // Without write permission here, cleanup() could not delete the temporary folder's contents.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
