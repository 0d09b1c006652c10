/*
 * Opens the database and puts default rows into the tables that have none. OpenDatabase resolves
 * the path, opens the shared DbConnection and upgrades the schema, and the other functions then
 * work over that connection, so it has to run first. SeedDefaultRecords tests one table after
 * another and calls a small helper for each empty one. The helpers send their inserts through
 * tryExecute, which swallows errors, so a table that refuses a row does not keep the next ones
 * from being filled. The seeding runs in one transaction that is committed at the end.
 */
#include "captions/Seeding.h"

#include "core/Cipher.h"
#include "core/SchemaUpgrade.h"
#include "platform/ProgramEnd.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "captions/Captions.h"

namespace {

// Runs one seeding statement; a failing statement is skipped.
void tryExecute(const QString& sql, const zk::Params& params = {})
{
    try {
        DbConnection.execute(sql, params);
    } catch (...) {
    }
}

// The emptiness test of one table; when the test itself fails the table's
// inserts are attempted (and fail harmlessly when the table is missing).
bool emptyOrUnknown(const QString& table)
{
    try {
        return IsTableEmpty(table);
    } catch (...) {
        return true;
    }
}

// A count that cannot be read comes back as -1 and not as zero, so the caller can tell a failed
// query from an empty table. seedTree handles both the same way and attempts its inserts.
int rowCountOrZero(const QString& sql)
{
    try {
        return DbConnection.scalar(sql).toInt();
    } catch (...) {
        return -1;
    }
}

// Boolean variants for the parameter lists below, where they stand beside texts and numbers in one
// braced list.
const QVariant True = QVariant(true);
const QVariant False = QVariant(false);

// Placeholder addresses of a new company profile.
const QString kPlaceholderMail = QStringLiteral("info@example.com");
const QString kPlaceholderWeb = QStringLiteral("www.example.com");

// Writes the single options row. The thirty values are bound by position, so a column added in the
// middle needs its value at the same place in the list: the sixteenth and seventeenth values, both
// "categorydriven", land in code and Name.
void seedOptions()
{
    QString script;
    script = DefaultTranslationScript();
    tryExecute(QStringLiteral(
                   "insert into [Default] (TaxablePrompt, NonTaxablePrompt, Zomelmail, CodeAuto, GoldPrice, Confiden, "
                   "OptSize, AskOpt, CompSize, Dimension, Volume, Template, Languagecode, Paymentprocesscode, emailsendby, "
                   "code, Name, EditCode, EditName, AllowDuplicate, KeepJPGOrginal, ResizeJPG, KeepGIFOrginal, ResizeGIF, "
                   "Thumbsperpage, currencysymbol, fullpgLinksetting, DefUnitofm, Paymentprocesstype, Languagetranslationscript) "
                   "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {QStringLiteral("Local Tax"), QStringLiteral("Other Tax"), False, False, 60, False, 2, 0, 50, 1, 0,
                QStringLiteral("Default"), QStringLiteral("en"), QStringLiteral("mailto"), True,
                QStringLiteral("categorydriven"), QStringLiteral("categorydriven"), False, False, False, True, True, True,
                True, 200, QStringLiteral("$"), 1, 1, 0, script});
}

void seedUsers()
{
    const QString stored = HashPassword(CoreSettings::DefaultAdminPassword());
    // Without a hash no row is written, so no account with a blank password comes into being.
    // HUsers then stays empty and the next seeding run tries again.
    if (stored.isEmpty())
        return;
    tryExecute(QStringLiteral("insert into [HUsers] (UserId, UserName, PassWord) values (?,?,?)"),
               {1, QStringLiteral("Admin"), stored});
}

void seedLabels()
{
    tryExecute(QStringLiteral("insert into [Label] (Label1, Label2, Label3, Label4, Label5, Label6, Label7, NewProduct, "
                              "HotProduct, Speciality, SpecialOffer, tblPictures, TblStyleSku, project, Catalogid) "
                              "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {QStringLiteral("First"), QStringLiteral("second"), QStringLiteral("Third"), QStringLiteral("Forth"),
                QStringLiteral("Five"), QStringLiteral("Six"), QStringLiteral("Seven"), QStringLiteral("New Product"),
                QStringLiteral("Hot Product"), QStringLiteral("Speciality"), QStringLiteral("Special Offer"), 0, 0, 0, 0});
}

// Twenty values bound by position. The placeholder mail address is used twice, for RepMail and for
// Email.
void seedCompany()
{
    tryExecute(QStringLiteral("insert into [Person] (Repcomp, RepAdd, RepAdd2, RepCity, RepPhone1, RepPhone2, RepFax, "
                              "RepMail, SpFoot, ImgPage, compname, Address, Phone, Fax, Email, Email1, ContactP, web, "
                              "ChkCont, num) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
               {QStringLiteral("My Company"), QStringLiteral("my Address"), QStringLiteral("$"), QStringLiteral("My City"),
                QStringLiteral("000000"), QStringLiteral("000000"), QStringLiteral("000000"), kPlaceholderMail,
                QStringLiteral("My Company"), 100, QStringLiteral("My Company"), QStringLiteral("myaddress"),
                QStringLiteral("000000"), QStringLiteral("000000"), kPlaceholderMail, QString(QLatin1String("")),
                QStringLiteral("me"), kPlaceholderWeb, True, 0});
}

void seedDocuments()
{
    tryExecute(QStringLiteral("insert into [TblFAQ] (id, FAQDesName, FAQDesDisplayNote, FAQWLFile, DesName, "
                              "DesDisplayNote, WLFile) values (?,?,?,?,?,?,?)"),
               {1, QStringLiteral("Company FAQ"), QStringLiteral("Your Company Br"), True,
                QStringLiteral("Company terms and conditions"), QStringLiteral("Company terms and conditions"), True});
}

void seedPaymentProcessors()
{
    // One statement serves the four processors. Each insert is attempted separately, so a refused
    // row does not cost the others. The ids are given explicitly and do not depend on the order of
    // the calls.
    const QString sql = QStringLiteral("insert into tblPaymentprocess (id, Paymentprocess, paymentprocesscode, "
                                       "paymentprocessurl, accountid) values (?,?,?,?,?)");
    tryExecute(sql, {3, QStringLiteral("Authorize.net"), QStringLiteral("an"),
                     QStringLiteral("https://secure.authorize.net/gateway/transact.dll"), QStringLiteral("0")});
    tryExecute(sql, {1, QStringLiteral("LinkPoint"), QStringLiteral("lp"),
                     QStringLiteral("https://www.linkpointcentral.com/lpcentral/servlet/lppay"), QStringLiteral("0")});
    tryExecute(sql, {2, QStringLiteral("WorldPay"), QStringLiteral("wp"),
                     QStringLiteral("https://select.worldpay.com/wcc/purchase"), QStringLiteral("0")});
    // This row carries a mail address as its accountid, where the other three carry "0".
    tryExecute(sql, {4, QStringLiteral("Paypal"), QStringLiteral("pp"),
                     QStringLiteral("https://www.paypal.com/cgi-bin/webscr"), kPlaceholderMail});
}

void seedCart()
{
    tryExecute(QStringLiteral("insert into tblShoppingcart (Displaynotice, DisplayShippingcol, DisplayShippingrow, "
                              "Displaytaxrow, Taxrate, Taxbyregion, MinimumOrder) values (?,?,?,?,?,?,?)"),
               {True, True, True, True, 0, True, 2});
}

// The root and the first entry of a category tree (tblCategories or tblCollection).
void seedTree(const QString& table, const QString& rootCaption, const QString& firstCaption)
{
    // The count is taken once, before either insert, and both decisions below rest on it: 0 or -1
    // attempts both rows, 1 adds only the first entry, and 2 or more adds nothing.
    const int rows = rowCountOrZero(QStringLiteral("select count(*) from %1").arg(table));
    const QString sql = QStringLiteral("insert into %1 (IdCat, Category, ParentId, IndexId, CatCode, StartVal) "
                                       "values (?,?,?,?,?,?)").arg(table);
    // The root row names HeadRoot as its parent, a key for which no row is inserted here. It goes
    // in before the entry that names Root as its parent.
    if (rows == 0 || rows < 0)
        tryExecute(sql, {QStringLiteral("Root"), rootCaption, QStringLiteral("HeadRoot"), 1, QVariant(), QVariant()});
    if (rows <= 1)
        tryExecute(sql, {QStringLiteral("newcollection"), firstCaption, QStringLiteral("Root"), 2, QStringLiteral("nc"), 1});
}

}  // namespace

void OpenDatabase()
{
    QString path = zk::JoinPath(DataFolderPath, DataNames::Database);
    if (!QFileInfo(path).isFile())
        path = zk::FindCaseInsensitive(path);   // an older data folder may spell it otherwise
    // The shared path is set before the file is tested, so it holds the path that was tried even
    // when the file is missing.
    DatabasePath = path;
    // The test is repeated because the case-insensitive lookup may have found nothing either.
    if (!QFileInfo(DatabasePath).isFile()) {
        zk::MsgBox(QStringLiteral("Database not exist in images path."), zk::MsgButtons::OK, zk::MsgIcon::Critical,
                   zk::kAppTitle);
        EndProgram();
    }
    // An earlier connection is closed first, so the function can be called again when the data
    // folder has changed.
    if (DbConnection.isOpen())
        DbConnection.close();
    DbConnection.open(DatabasePath);
    // The upgrade is part of opening, so a caller never gets a connection whose tables have not
    // been through it.
    zk::UpgradeSchema(DbConnection);
}

bool IsTableEmpty(const QString& tableName)
{
    // A table name cannot be bound as a parameter and is put into the SQL text, so only a plain
    // identifier passes. TblFAQ is accepted, while a name with a space or a bracket throws before
    // any query runs.
    static const QRegularExpression ok(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!ok.match(tableName).hasMatch())
        throw zk::AppError(3078, zk::kDatabaseSource, QStringLiteral("Unknown table %1").arg(tableName));
    // The exists test can stop at the first row instead of counting them all. It gives 0 for an
    // empty table, which makes the result true.
    return DbConnection.scalar(QStringLiteral("select exists (select 1 from [%1])").arg(tableName)).toInt() == 0;
}

void SeedDefaultRecords()
{
    // One transaction spans all the inserts, so they are written together at the commit and not
    // one by one.
    zk::Transaction tx(DbConnection);
    if (emptyOrUnknown(QStringLiteral("Default")))
        seedOptions();
    if (emptyOrUnknown(QStringLiteral("HUsers")))
        seedUsers();
    if (emptyOrUnknown(QStringLiteral("Label")))
        seedLabels();
    if (emptyOrUnknown(QStringLiteral("Person")))
        seedCompany();
    if (emptyOrUnknown(QStringLiteral("TblFAQ")))
        seedDocuments();
    // Runs on each call, with no emptiness test around it, unlike the seeding steps before and
    // after.
    InitCaptionCatalog();
    if (emptyOrUnknown(QStringLiteral("tblPaymentprocess")))
        seedPaymentProcessors();
    if (emptyOrUnknown(QStringLiteral("tblShoppingcart")))
        seedCart();
    if (emptyOrUnknown(QStringLiteral("TblStyleMaster"))) {
        const QString sql = QStringLiteral("insert into TblStyleMaster (StyleId, StyleName) values (?,?)");
        tryExecute(sql, {1, QStringLiteral("Color")});
        tryExecute(sql, {2, QStringLiteral("Size")});
    }
    if (emptyOrUnknown(QStringLiteral("TblUnitOfMeasure"))) {
        const QString sql = QStringLiteral("insert into TblUnitOfMeasure (Id, UnitofM) values (?,?)");
        tryExecute(sql, {1, QStringLiteral("Kg")});
        tryExecute(sql, {2, QStringLiteral("Caret")});
        tryExecute(sql, {3, QStringLiteral("Mg")});
    }
    // The two trees do their own counting in seedTree, since a table holding just one row still
    // gets its first entry.
    seedTree(QStringLiteral("tblCategories"), QStringLiteral("Category"), QStringLiteral("New Category"));
    seedTree(QStringLiteral("tblCollection"), QStringLiteral("Special Collection"), QStringLiteral("New Collection"));
    // The null test is needed because in SQL a comparison of null with 0 is not true, so such rows
    // would be passed over. Rows already at 0 are not rewritten.
    tryExecute(QStringLiteral("update tblPictures set Flag = 0 where Flag is null or Flag <> 0"));
    try {
        tx.commit();
    } catch (...) {
    }
}
