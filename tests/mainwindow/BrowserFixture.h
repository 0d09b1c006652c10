#pragma once
// A fresh world for the main window's tests: the drive root and data folder of
// TestEnv, the work folder, DbConnection open on the data folder's database, a
// configuration folder of its own, a category tree, and hooks that record the
// program's end instead of ending the test. Products come with small thumbnail
// files in Th_Images.
#include "TestEnv.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class BrowserFixture {
public:
    explicit BrowserFixture(bool admin = true);
    ~BrowserFixture();

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }
    QString dataFolder() const { return m_env->dataFolder(); }
    QString drive() const { return m_env->drive(); }

    // Adds a category row.
    void addCategory(const QString& id, const QString& name, const QString& parent);
    // Adds `count` products to the category, numbered from `first` ("dc<n>",
    // code "C<n>", SequenceI n), with a picture and a thumbnail file unless
    // `withThumbnails` is false. Returns their keys in display order.
    QStringList addProducts(const QString& categoryId, int count, int first = 1, bool withThumbnails = true);
    // The thumbnail file of a product.
    QString thumbnailPath(const QString& id) const;

    // Times the program asked to end since the fixture was made.
    static int endRequests();

private:
    std::unique_ptr<TestEnv> m_env;
    QTemporaryDir m_config;
    QByteArray m_oldConfig;
    QByteArray m_jpeg;
};

// Unloads every window and lets deferred deletions run.
void UnloadEverything();
