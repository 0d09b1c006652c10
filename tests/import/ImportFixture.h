#pragma once
// A fresh catalogue for the catalogue-structure and import tests: data folder,
// work folder, the seeded database on DbConnection, the shared options the
// import reads, and helpers that write pictures and rows.
#include "../support/TestEnv.h"

#include "platform/Database.h"

#include <QString>
#include <QVariant>

#include <memory>

class ImportFixture {
public:
    ImportFixture();
    ~ImportFixture();

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }
    QString drivePath(const QString& relative) const;
    QString dataPath(const QString& relative) const;

    // A JPEG (or PNG/BMP/GIF by the extension) picture below the drive root.
    QString writePicture(const QString& relativeToDrive, int width = 320, int height = 240) const;
    // A file that is not a picture.
    QString writeJunk(const QString& relativeToDrive) const;
    // Large black pictures that compress to little: an RGB PNG of 8 or 16
    // bits per channel, and an RGB Photoshop picture (run-length coded).
    QString writeFlatPng(const QString& relativeToDrive, int width, int height, int bitsPerChannel) const;
    QString writeFlatPsd(const QString& relativeToDrive, int width, int height) const;

    // A category row below `parent`; returns its id.
    QString addCategory(const QString& id, const QString& parent, const QString& name, const QString& code,
                        int startVal = 1, const QVariant& lastVal = QVariant());
    // A product row with the given columns.
    QString addProduct(const QString& id, const QString& catId, const QVariantMap& columns = {});

    QVariant value(const QString& sql, const zk::Params& params = {});
    int count(const QString& table, const QString& where = QStringLiteral("1=1"), const zk::Params& params = {});
    QStringList column(const QString& sql, const zk::Params& params = {});

private:
    std::unique_ptr<TestEnv> m_env;
};
