#pragma once
// A small catalogue for the album tests: TestEnv's data folder with
// DbConnection open on it, the work folder, one unit of measure, and helpers
// that add products (with a thumbnail), fill the basket and make albums.
#include "TestEnv.h"

#include <QStringList>
#include <QVariantMap>

#include <memory>

class AlbumFixture {
public:
    AlbumFixture();
    ~AlbumFixture();

    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }

    // A product with SequenceI `sequence`, code = id in upper case; `fields` set further columns.
    void addProduct(const QString& id, int sequence, const QVariantMap& fields = {});
    // Makes the basket hold exactly these products.
    void setBasket(const QStringList& ids);
    // An album header; returns its id.
    int addAlbum(const QString& name);
    // An album item row written directly (the fields as given); returns its ItemId.
    int addItem(int albumId, const QString& productId, const QVariantMap& fields = {});

    QVariant value(const QString& sql, const QVariantList& params = {});
    QStringList column(const QString& sql, const QVariantList& params = {});
    int count(const QString& table, const QString& where = QStringLiteral("1=1"), const QVariantList& params = {});

private:
    std::unique_ptr<TestEnv> m_env;
};
