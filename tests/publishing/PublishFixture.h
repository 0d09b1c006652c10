#pragma once
// A small presentation to publish: a fresh data folder and database, the
// shared state a run reads, and helpers that insert the rows and pictures.
#include "../support/TestEnv.h"

#include "publishing/PublishRun.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <memory>

// Records what a run shows.
class RecordingView : public zk::publishing::RunView {
public:
    void setStatusCell(zk::publishing::StatusRow row, const QString& text) override
    {
        status[int(row)] = text;
        statusLog << QStringLiteral("%1=%2").arg(int(row)).arg(text);
    }
    void setCountCell(zk::publishing::StatusRow row, const QString& text) override { count[int(row)] = text; }
    void setProgress(int tenths) override { progress << tenths; }
    void setStatusLine(const QString& text) override { statusLine = text; }
    void processEvents() override;

    QString status[8];
    QString count[8];
    QStringList statusLog;
    QList<int> progress;
    QString statusLine;
    int yields = 0;
    std::function<void()> onYield;   // called at every yield (e.g. to press Stop)
};

class PublishFixture {
public:
    explicit PublishFixture(int kind = 1, const QVariantMap& settings = {});
    ~PublishFixture();

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }
    zk::Connection& db();
    QString projectId() const { return QStringLiteral("icatalogdc1"); }
    QString output() const { return m_output; }
    QString programFolder() const { return m_program; }   // a copy of the program folder tests may change

    // CustomCD columns of the project.
    void setSettings(const QVariantMap& columns);
    void addCategory(const QString& id, const QString& parent, const QString& name);
    // A product in the presentation with a real picture (JPEG unless the name
    // says otherwise) in the data folder; returns the id.
    QString addProduct(const QString& id, const QString& category, int width = 400, int height = 300,
                       const QVariantMap& columns = {}, const QString& fileName = {});
    QString writePicture(const QString& path, int width, int height) const;
    qint64 insert(const QString& table, const QVariantMap& columns);
    QVariant value(const QString& sql, const zk::Params& params = {});

    // A run of the project with a recording view.
    std::unique_ptr<zk::publishing::PublishRun> makeRun();
    RecordingView view;

    // Relative paths of every file below the output folder, sorted.
    QStringList tree() const;
    QString read(const QString& relative) const;

private:
    std::unique_ptr<TestEnv> m_env;
    QString m_output;
    QString m_program;
    int m_index = 0;
};
