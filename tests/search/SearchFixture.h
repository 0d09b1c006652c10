#pragma once
// A small catalogue for the search tests: TestEnv's data folder with
// DbConnection open on it, the work folder, and helpers that add categories,
// products (with a thumbnail and a picture file), keywords and collections.
#include "TestEnv.h"

#include <QVariantMap>

#include <memory>

class SearchFixture {
public:
    SearchFixture();
    ~SearchFixture();

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }

    void addCategory(const QString& id, const QString& name, const QString& parent = QStringLiteral("Root"));
    // A product "id" in `category` with SequenceI `sequence`; `fields` set further columns.
    void addProduct(const QString& id, const QString& category, int sequence, const QVariantMap& fields = {},
                    bool withFiles = true);
    void addKeyword(const QString& productId, const QString& keyword);
    void addCollection(const QString& productId, const QString& collection);
    QString picturePath(const QString& id) const;

private:
    std::unique_ptr<TestEnv> m_env;
};
