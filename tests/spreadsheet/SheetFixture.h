#pragma once
// A fresh world for the spreadsheet program: a drive root with a data folder
// and its database, a program folder of its own holding dataCatalog.ini (and
// the logo when asked), the program's state back at its start, scripted
// prompts, and the desktop opener replaced by a recorder. readBack() reads a
// saved workbook with openpyxl (readback.py) and returns what it holds.
#include "TestEnv.h"

#include "platform/Database.h"

#include <QJsonObject>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

class SheetFixture {
public:
    explicit SheetFixture(bool withIni = true);
    ~SheetFixture();

    TestEnv& env() { return m_env; }
    zk::ScriptedPrompts& prompts() { return m_env.prompts(); }
    zk::Connection& db() { return m_db; }
    QString programFolder() const { return m_program.path(); }
    QString dataFolder() const { return m_env.dataFolder(); }
    QString outputFolder() const;

    // Rows.
    void insert(const QString& table, const QVariantMap& values);
    void handOver(int documentType, const QString& sql);
    void caption(const QString& language, const QString& code, const QVariant& text);
    void setLanguage(const QVariant& code);
    // Writes a picture of `size` into the data folder (relative name, e.g.
    // "Th_Images/a.png"); format from the suffix.
    QString picture(const QString& relative, const QSize& size);
    // Puts the installed jsfiles/Logo.jpg into the test's program folder.
    void installLogo();
    // Three products (the first with a PNG, the second a JPEG, the third no
    // pictures); `count` of them are inserted.
    void products(int count);
    static QString catalogueSql();

    // Runs the export into outputFolder()/Excel/<name>; returns the path written.
    QString run(const QString& name = QStringLiteral("Book.xlsx"));
    QJsonObject readBack(const QString& path) const;

    // Prompts shown so far (texts).
    QStringList messages() const;
    QStringList openedFiles() const;

private:
    TestEnv m_env;
    QTemporaryDir m_program;
    QByteArray m_oldProgram;
    zk::Connection m_db;
};

// Short ways into a read-back workbook.
QJsonObject SheetOf(const QJsonObject& book, const QString& name);
QJsonObject CellOf(const QJsonObject& book, const QString& sheet, const QString& address);
QVariant ValueOf(const QJsonObject& book, const QString& sheet, const QString& address);

// The classic 16-bit sheet-password hash, over the password's single-byte codes.
QString LegacyPasswordHash(const QByteArray& password);
QByteArray Cp1252(const QString& text);
