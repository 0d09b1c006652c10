#pragma once
// A fresh world per test: a temporary drive root ($ZOMELEKALTO_DRIVE) with its
// own settings folder ($XDG_CONFIG_HOME below it), the
// program folder of the build (the installed files beside the programs), a data
// folder holding a fresh copy of the empty database, and the scripted prompts.
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class TestEnv {
public:
    // `withDataFolder`: also create <drive>/ZomeleKalto_Files/Images with thumbs.mdb.
    explicit TestEnv(bool withDataFolder = true);
    ~TestEnv();

    QString drive() const { return m_drive.path(); }
    QString programFolder() const;
    QString dataFolder() const { return m_dataFolder; }
    QString databasePath() const;
    // Opens `db` on the data folder's database.
    void open(zk::Connection& db) const;

    zk::ScriptedPrompts& prompts() { return *m_prompts; }

    // Writes a file (creating folders) and returns its path.
    QString writeFile(const QString& relativeToDrive, const QByteArray& bytes) const;
    // Path of a committed fixture file (tests/fixtures/...).
    static QString fixture(const QString& name);
    // A plain red picture of w x h pixels in an image format ("JPEG", "PNG", "BMP").
    static QByteArray encodedPicture(const char* format, int w = 64, int h = 48);
    // A 1 x 1 GIF (the image writers make none).
    static QByteArray tinyGif();

private:
    QTemporaryDir m_drive;
    QString m_dataFolder;
    QByteArray m_oldDrive;
    QByteArray m_oldConfig;
    std::unique_ptr<zk::ScriptedPrompts> m_prompts;
};
