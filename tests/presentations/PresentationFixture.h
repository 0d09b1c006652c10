/*
 * Gives a presentation test a known starting point: construction reopens the global database
 * connection on a new environment, resets the shared variables and writes a few base rows, and
 * destruction closes the connection again. The row writers for categories, collections, products
 * and presentations all go through one insert helper, and the small readers query the same
 * connection. Because the connection and the variables are global, keep one fixture alive at a
 * time and create it before any code that reads them.
 */
#pragma once
// A fresh data folder and database for the presentation tests, the shared
// state the presentation routines read, and small row writers.
#include "TestEnv.h"

#include "core/SharedState.h"
#include "platform/Database.h"

#include <QDir>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class PresentationFixture {
public:
    PresentationFixture()
        : m_env(std::make_unique<TestEnv>())
    {
        // DbConnection outlives the fixture, so anything still open on it is closed before the new
        // environment opens its own database.
        if (DbConnection.isOpen())
            DbConnection.close();
        m_env->open(DbConnection);
        // The shared variables keep their values from one test to the next, so they are put back
        // here. A test that needs another kind or mode sets it after constructing the fixture.
        DataFolderPath = m_env->dataFolder();
        ThemeName = QStringLiteral("Default");
        NewProjectMode = true;
        CdBuildMode = false;
        ProjectListStale = false;
        CurrentProjectId.clear();
        CurrentProjectType = 1;
        NewProjectName.clear();
        NewProjectEmail.clear();
        NewProjectSourceId.clear();
        insert("[Default]", {{"Template", "Default"}, {"Languagecode", "en"}});
        insert("tblLanguage", {{"Langname", "English"}, {"Langcode", "en"}});
        insert("tblLanguage", {{"Langname", "French"}, {"Langcode", "fr"}});
        insert("Label", {{"Catalogid", 1}});
        insert("Person", {{"Email", "sales@shop.test"}});
    }
    // The body runs before m_env is destroyed, so the connection closes while its environment
    // still exists.
    ~PresentationFixture() { DbConnection.close(); }

    TestEnv& env() { return *m_env; }
    zk::ScriptedPrompts& prompts() { return m_env->prompts(); }
    // <data root>/Template/<theme>/t_files/<file>
    QString writeThemeFile(const QString& file, const QByteArray& bytes, const QString& theme = QStringLiteral("Default"))
    {
        return m_env->writeFile(QStringLiteral("ZomeleKalto_Files/Template/%1/t_files/%2").arg(theme, file), bytes);
    }

    // Column names are bracketed here, which lets Index serve as a column, but the table name is
    // used as given, so callers write "[Default]" themselves. Values are bound: {"Catalogid", 1}
    // on Label runs "insert into Label ([Catalogid]) values (?)".
    void insert(const QString& table, const QVariantMap& columns)
    {
        QStringList names, marks;
        zk::Params values;
        for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
            names << QLatin1Char('[') + it.key() + QLatin1Char(']');
            marks << QStringLiteral("?");
            values << it.value();
        }
        DbConnection.execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(u','), marks.join(u',')),
                             values);
    }
    void category(const QString& id, const QString& parent, const QString& name)
    {
        insert("tblCategories", {{"IDCat", id}, {"ParentId", parent}, {"Category", name}});
    }
    void collection(const QString& id, const QString& parent, const QString& name)
    {
        insert("tblCollection", {{"IDCat", id}, {"ParentId", parent}, {"Category", name}});
    }
    void product(const QString& id, const QString& cat, const QString& code, const QVariantMap& more = {})
    {
        // The three arguments win over equal keys in `more`; the remaining columns are filled only
        // where `more` lacks them. For ("dc1", "K2", "B1") that gives "Name B1", "B1-Name B1",
        // "dc1.jpg" and sequence 1.
        QVariantMap c = more;
        c.insert("IDPict", id);
        c.insert("CatId", cat);
        c.insert("ItemCode", code);
        if (!c.contains("ItemName"))
            c.insert("ItemName", "Name " + code);
        // Built from ItemName, so it has to come after that default.
        if (!c.contains("CoName"))
            c.insert("CoName", code + "-" + c.value("ItemName").toString());
        if (!c.contains("PictFileName"))
            c.insert("PictFileName", id + ".jpg");
        // Drops the first two characters of the id; if the rest is not a number the sequence is 0.
        if (!c.contains("SequenceI"))
            c.insert("SequenceI", id.mid(2).toInt());
        insert("tblPictures", c);
    }
    // A presentation row with its products in order (Index 1..n unless `numbered` is false).
    void presentation(const QString& id, const QString& name, const QStringList& products, bool numbered = true)
    {
        insert("Project", {{"IdProject", id}, {"Name", name}, {"Emailid", "a@b.cd"}, {"Created", 0}, {"Typeid", ""}});
        int n = 1;
        for (const QString& p : products) {
            if (numbered)
                insert("Images", {{"ProjectId", id}, {"PictId", p}, {"Index", n++}});
            else
                insert("Images", {{"ProjectId", id}, {"PictId", p}});
        }
    }
    QVariant value(const QString& sql, const zk::Params& params = {}) { return DbConnection.scalar(sql, params); }
    int count(const QString& table, const QString& where = QStringLiteral("1=1"), const zk::Params& params = {})
    {
        // Only params are bound; table and where go into the statement text as they are.
        return DbConnection.scalar(QStringLiteral("select count(*) from %1 where %2").arg(table, where), params).toInt();
    }
    // The presentation's products in [Index] order, as "id:index".
    QStringList order(const QString& projectId)
    {
        QStringList out;
        // rowid settles ties, so rows without an index keep their insertion order; they are
        // printed as "dc1:-".
        for (const QVariantList& r : DbConnection
                                         .query(QStringLiteral("select PictId, [Index] from Images where ProjectId = ? "
                                                               "order by [Index], rowid"),
                                                {projectId})
                                         .rows())
            out << r.value(0).toString() + QLatin1Char(':') + (r.value(1).isNull() ? QStringLiteral("-") : r.value(1).toString());
        return out;
    }

private:
    std::unique_ptr<TestEnv> m_env;
};
