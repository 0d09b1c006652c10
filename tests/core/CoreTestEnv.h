#pragma once
// A fresh world for the application core's tests: a drive root, a program
// folder of its own (the empty database, the themes and the tips copied from
// the build), a configuration folder for registry.ini, and the shared state
// back at its start values.
#include "TestEnv.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

class CoreTestEnv {
public:
    // withDataFolder: <drive>/ZomeleKalto_Files/Images with a fresh database.
    explicit CoreTestEnv(bool withDataFolder = true);
    ~CoreTestEnv();

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }
    QString drive() const { return m_env->drive(); }
    QString dataFolder() const { return m_env->dataFolder(); }
    QString programFolder() const { return m_program.path(); }
    QString path(const QString& relativeToDrive) const;
    QString writeFile(const QString& relativeToDrive, const QByteArray& bytes) const
    {
        return m_env->writeFile(relativeToDrive, bytes);
    }
    // Opens DbConnection on the data folder's database (and seeds it when asked).
    void openDatabase(bool seed = true);

    static void resetSharedState();
    static QByteArray readFile(const QString& path);

private:
    QTemporaryDir m_program;
    QTemporaryDir m_config;
    QByteArray m_oldProgram;
    QByteArray m_oldConfig;
    std::unique_ptr<TestEnv> m_env;
};
