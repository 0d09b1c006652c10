#pragma once
// A small catalogue for the product tests: a fresh data folder and database,
// the shared state the product routines read, and helpers that insert rows.
#include "../support/TestEnv.h"

#include "platform/Database.h"

#include <QString>
#include <QVariant>

#include <memory>

class ProductFixture {
public:
    ProductFixture();
    ~ProductFixture();

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }
    QString data(const QString& relative) const;          // path in the data folder
    QString writeData(const QString& relative, const QByteArray& bytes = "x") const;
    // A real picture file (format PNG, JPG, BMP or GIF; GIF is always 1 x 1) below the drive root.
    QString writePicture(const QString& relativeToDrive, int width, int height, const QByteArray& format = {}) const;

    // Files the program asked the desktop to open (no program is started).
    static QStringList& openedFiles();

    // A unit row; returns its id.
    int addUnit(const QString& name, int id = -1);
    // A category row.
    void addCategory(const QString& id, const QString& parent, const QString& name = {}, const QString& code = {},
                     int startVal = 1, int lastVal = 1);
    // A product with the given columns (IDPict set from `id`); every other
    // column keeps its default. Returns the id.
    QString addProduct(const QString& id, const QVariantMap& columns = {});
    // Inserts a row into any table.
    qint64 insert(const QString& table, const QVariantMap& columns);
    QVariant value(const QString& sql, const zk::Params& params = {});
    int count(const QString& table, const QString& where = QStringLiteral("1=1"), const zk::Params& params = {});

private:
    std::unique_ptr<TestEnv> m_env;
};
