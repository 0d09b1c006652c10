/*
 * Stores the configuration editor's values in the database and runs the bulk changes that take
 * effect straight away. A save passes one filled-in value record through several private writers
 * inside a single transaction, so an exception in a later writer leaves before the commit. Some
 * blank or out-of-range values are replaced by a default, while others drop their column from the
 * update so that the stored value stays. The title functions share one defaulting step, which
 * keeps what is written in line with what is reported as changed. The bulk changes also set values
 * shared with the rest of the program.
 */
#include "settings/ConfigurationStore.h"

#include "core/NumberInput.h"

#include "catalogue/ProductUpkeep.h"
#include "core/SharedState.h"
#include "platform/Database.h"

#include <QRegularExpression>

#include <cmath>

namespace ConfigStore {

// On text that is not a number the result is false and *value keeps what it held, so a caller can
// preset its own default.
bool ParseNumber(const QString& text, double* value)
{
    // Typed under the desktop's locale ("12,5" on a German desktop); blank is 0.
    const std::optional<double> v = NumberInput::ReadOr(text, 0);
    if (!v)
        return false;
    *value = *v;
    return true;
}

// For index 1, an empty text gives "Custom Field 2", a text of three blanks gives the loaded title
// back, and "Colour" is returned as typed, with any blanks around it kept.
QString TitleToStore(int index, const QString& text, const QString& loaded)
{
    if (text.isEmpty())
        return QStringLiteral("Custom Field %1").arg(index + 1);
    if (text.trimmed().isEmpty())
        return index == 0 ? QStringLiteral("Custom Info1") : loaded;
    return text;
}

namespace {

// The title box's text after the empty-box default (step before the compare).
QString boxText(int index, const QString& text)
{
    return text.isEmpty() ? QStringLiteral("Custom Field %1").arg(index + 1) : text;
}

// Titles are compared after the empty-box default. An empty second box with "Custom Field 2"
// loaded therefore writes nothing. A changed title goes to both caption tables under the same
// code, "addinfo2" for index 1.
void writeTitles(const ConfigurationValues& v)
{
    for (int i = 0; i < kTitleCount; ++i) {
        const QString text = boxText(i, v.titles[i]);
        if (text == v.loadedTitles[i])
            continue;
        const QString title = TitleToStore(i, text, v.loadedTitles[i]);
        const QString code = QStringLiteral("addinfo%1").arg(i + 1);
        DbConnection.execute(QStringLiteral("update tblCaption set Captiontext = ? where Captioncode = ?"), {title, code});
        DbConnection.execute(
            QStringLiteral("update tblLanguageCaption set Captiontext = ? where Captioncode = ? and Langcode = 'en'"),
            {title, code});
    }
}

// Volume unit of every customer offer and supplier order, and the volume of
// their items recomputed from the product's volume in that unit.
void writeDocumentVolumes(int volumeUnit)
{
    DbConnection.execute(QStringLiteral("update OfferDetail set VolumeIn = ?"), {volumeUnit});
    DbConnection.execute(QStringLiteral("update SupplierOfferDetail set VolumeIn = ?"), {volumeUnit});
    // An item's volume is its quantity times the product's volume: 10 pieces of CBM '0.0500' give
    // 0.5. CBM is compared as text and converted with val, while CBF is used as a number. Items
    // whose product has no volume in the chosen unit are not matched and keep the volume they had.
    for (const QString& table : {QStringLiteral("OfferItem"), QStringLiteral("SupplierOfferItem")}) {
        if (volumeUnit == 0) {
            DbConnection.execute(QStringLiteral("update %1 set Volume = %1.Quantity * val(p.CBM) from tblPictures p "
                                                "where p.IDPict = %1.PictId and p.CBM <> '' and p.CBM <> '0.0000'")
                                     .arg(table));
        } else {
            DbConnection.execute(QStringLiteral("update %1 set Volume = %1.Quantity * p.CBF from tblPictures p "
                                                "where p.IDPict = %1.PictId and p.CBF <> 0")
                                     .arg(table));
        }
    }
}

void writeOptionsRecord(const ConfigurationValues& v)
{
    QStringList sets;
    QVariantList params;
    // Adds a column and its value together, so the question marks in the joined statement stay in
    // the same order as the bound parameters.
    auto set = [&](const char* column, const QVariant& value) {
        sets << QStringLiteral("%1 = ?").arg(QLatin1String(column));
        params << value;
    };
    // Mail and picture options.
    set("emailsendby", !v.mailByOutlook);
    set("OptSize", v.optimisedSize > 0 ? v.optimisedSize : 0.0);
    set("AskOpt", v.optimiseMailedPictures);
    set("CompSize", v.compression > 0 ? v.compression : 50);
    set("Dimension", v.dimension == 0 ? 0 : 1);
    set("Volume", v.volume == 0 ? 0 : 1);
    // The main record.
    set("code", v.codeCategoryDriven ? QStringLiteral("categorydriven") : QStringLiteral("filename"));
    set("name", v.nameCategoryDriven ? QStringLiteral("categorydriven") : QStringLiteral("filename"));
    set("EditCode", v.editCode);
    set("EditName", v.editName);
    set("AllowDuplicate", v.allowDuplicate);
    set("KeepJPGOrginal", v.keepJpgOriginal);
    set("ResizeJPG", v.resizeJpg);
    set("KeepGIFOrginal", v.keepGifOriginal);
    set("ResizeGIF", v.resizeGif);
    // A value that means "nothing chosen" leaves its column out of the statement altogether, which
    // is how the stored value survives the save.
    if (v.thumbsPerPage > 0)
        set("thumbsperpage", v.thumbsPerPage);
    set("CurrencySymbol", v.currencySymbol.isEmpty() ? QStringLiteral("US$") : v.currencySymbol);
    if (v.fullPageLink >= 0 && v.fullPageLink <= 2)
        set("FullPgLinkSetting", v.fullPageLink);
    if (v.defaultUnitId > 0)
        set("DefUnitofm", v.defaultUnitId);
    set("visittrackingscript", v.visitTrackingScript);
    if (!v.translationScript.trimmed().isEmpty())
        set("Languagetranslationscript", v.translationScript);
    // The payment columns as the cart tab leaves them; the output language is English.
    set("Languagecode", QStringLiteral("en"));
    set("Paymentprocesscode", v.paymentCode);
    // A kind other than the two named here is stored as EmailOrder. The secure address is kept for
    // SecureServer alone; another kind overwrites it with an empty text.
    const int kind = (v.paymentKind == SecureServer || v.paymentKind == PaymentProcessor) ? v.paymentKind : EmailOrder;
    set("Paymentprocesstype", kind);
    set("SecureurlPath", kind == SecureServer ? v.secureUrl : QString());
    // There is no where clause, so each row of [Default] takes the values. The brackets are needed
    // because Default is an SQL keyword.
    DbConnection.execute(QStringLiteral("update [Default] set ") + sets.join(QLatin1Char(',')), params);
}

void writeCart(const CartSettings& c)
{
    // The order must match the column lists of both the insert and the update below, since the two
    // statements bind this same list by position.
    const QVariantList values{c.displayNotice,
                              c.shippingColumn,
                              c.shippingRow,
                              c.displayTaxRow,
                              c.taxRate,
                              c.taxByRegion,
                              c.taxablePrompt.trimmed().isEmpty() ? QString() : c.taxablePrompt,
                              c.nonTaxablePrompt.trimmed().isEmpty() ? QString() : c.nonTaxablePrompt,
                              c.minimumOrder};
    const bool exists = !DbConnection.query(QStringLiteral("select Displaynotice from tblShoppingcart")).isEmpty();
    if (!exists) {
        DbConnection.execute(QStringLiteral("insert into tblShoppingcart (Displaynotice, DisplayShippingcol, "
                                            "DisplayShippingrow, Displaytaxrow, Taxrate, Taxbyregion, TaxablePrompt, "
                                            "NonTaxablePrompt, MinimumOrder) values (?,?,?,?,?,?,?,?,?)"),
                             values);
    } else {
        // The cart holds one row; every row takes the values.
        DbConnection.execute(QStringLiteral("update tblShoppingcart set Displaynotice = ?, DisplayShippingcol = ?, "
                                            "DisplayShippingrow = ?, Displaytaxrow = ?, Taxrate = ?, Taxbyregion = ?, "
                                            "TaxablePrompt = ?, NonTaxablePrompt = ?, MinimumOrder = ?"),
                             values);
    }
}

}  // namespace

// Uses the same defaulted text as writeTitles. It compares with the titles in the record and not
// with the database, so it gives the same answer before and after the save.
bool TitlesChanged(const ConfigurationValues& values)
{
    for (int i = 0; i < kTitleCount; ++i) {
        if (boxText(i, values.titles[i]) != values.loadedTitles[i])
            return true;
    }
    return false;
}

void SaveConfiguration(const ConfigurationValues& v)
{
    zk::Transaction tx(DbConnection);
    // The unit is reduced to 0 or 1 here, as writeOptionsRecord does for the Volume column, so
    // documents and options agree.
    writeDocumentVolumes(v.volume == 0 ? 0 : 1);
    writeTitles(v);
    writeOptionsRecord(v);
    writeCart(v.cart);
    if (v.paymentKind == PaymentProcessor) {
        DbConnection.execute(QStringLiteral("update tblPaymentprocess set accountid = ? where paymentprocesscode = ?"),
                             {v.accountId, v.paymentCode});
    }
    tx.commit();
}

bool ChangeColumnCase(CaseTarget target, int caseCode)
{
    // Table, key and column are fixed names of this code, never typed text.
    QString table, key, column;
    switch (target) {
    case CaseTarget::CategoryName:
        table = QStringLiteral("tblCategories"), key = QStringLiteral("IDCat"), column = QStringLiteral("Category");
        break;
    case CaseTarget::ProductCode:
        table = QStringLiteral("tblPictures"), key = QStringLiteral("IDPict"), column = QStringLiteral("ItemCode");
        break;
    case CaseTarget::ProductName:
        table = QStringLiteral("tblPictures"), key = QStringLiteral("IDPict"), column = QStringLiteral("ItemName");
        break;
    }
    // Table and column names cannot be bound as parameters, so they are put into the text. One row
    // is enough to know that the table is not empty.
    const bool hasRows =
        !DbConnection.query(QStringLiteral("select %1, %2 from %3 limit 1").arg(key, column, table)).isEmpty();
    if (!hasRows)
        return false;
    if (target == CaseTarget::CategoryName)
        CategoriesChanged = true;
    // A code other than UpperCase or LowerCase, such as 0 or 7, falls back to ProperCase.
    const int code = (caseCode == UpperCase || caseCode == LowerCase) ? caseCode : ProperCase;
    DbConnection.execute(QStringLiteral("update [%1] set [%2] = strconv([%2], ?)").arg(table, column), {code});
    return true;
}

void ApplyDimensionUnit(int unit, int& originalUnit)
{
    unit = unit == 0 ? 0 : 1;
    DbConnection.execute(QStringLiteral("update [Default] set Dimension = ?"), {unit});
    DimensionUnit = unit;
    // RecomputeAllVolumes gets the opposite of the new unit, which is the unit the values were in:
    // going from 0 to 1 passes 0. DimensionUnit already holds the new unit by then. originalUnit
    // changes after the call returns, so an exception there leaves the old baseline.
    if (unit != originalUnit) {
        RecomputeAllVolumes(unit == 0 ? 1 : 0);
        originalUnit = unit;
    }
}

}  // namespace ConfigStore
