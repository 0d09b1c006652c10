#pragma once
// A fresh, seeded database for the settings tests, with the shared state the
// windows read, and small helpers over the rows.
#include "../support/TestEnv.h"

#include "platform/Database.h"

#include <QString>
#include <QVariant>

#include <memory>

class QWidget;

class SettingsFixture {
public:
    SettingsFixture();
    ~SettingsFixture();

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }

    QVariant value(const QString& sql, const zk::Params& params = {});
    int count(const QString& table, const QString& where = QStringLiteral("1=1"), const zk::Params& params = {});
    void exec(const QString& sql, const zk::Params& params = {});
    // A product row with the given columns.
    void addProduct(const QString& id, const QVariantMap& columns = {});

    // A control of a window by its name.
    template <class T> static T* control(QWidget* window, const QString& name);

private:
    std::unique_ptr<TestEnv> m_env;
};

#include <QWidget>
#include <QtTest>

template <class T>
T* SettingsFixture::control(QWidget* window, const QString& name)
{
    T* w = window->findChild<T*>(name);
    if (!w)
        qFatal("no control %s", qPrintable(name));
    return w;
}
