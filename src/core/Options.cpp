/*
 * Reads option columns into variables shared with the rest of the program, filling in rows and
 * values that are absent. LoadOptions normalises the row of [default] through the helpers below
 * and writes the result back; LoadGlobalSettings takes three more columns of the same table and
 * seeds two other tables. The helpers either replace a null by a fallback or raise an error on it,
 * and that choice decides whether a load goes on or stops. Both loaders end by reporting an
 * exception, while LoadCurrencySymbol lets it through.
 */
#include "core/Options.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"

namespace {

const QString kOptionsQuery = QStringLiteral(
    "select template, code, name, EditCode, EditName, AllowDuplicate, KeepJPGOrginal, ResizeJPG, KeepGIFOrginal, "
    "ResizeGIF, thumbsperpage, CurrencySymbol, FullPgLinkSetting, DefUnitofm from [default]");

// Ends the load in progress: the exception passes through the helper that found the null and
// reaches the catch block of LoadOptions or LoadGlobalSettings. The column name goes into the
// message, since several columns are read the same way.
[[noreturn]] void invalidUseOfNull(const QString& column)
{
    throw zk::AppError(94, zk::kRuntimeSource, QStringLiteral("Invalid use of Null (%1)").arg(column));
}

// Null and empty text both give the fallback; a text of blanks only is kept as it is.
QString textOr(const zk::Recordset& rs, const QString& column, const QString& fallback)
{
    const QVariant v = rs.value(column);
    return v.isNull() || v.toString().isEmpty() ? fallback : v.toString();
}

// The null test comes first so that a missing flag stops the load instead of being taken for a yes
// or a no.
bool booleanOf(const zk::Recordset& rs, const QString& column)
{
    if (rs.value(column).isNull())
        invalidUseOfNull(column);
    return rs.flag(column);
}

// Keeps the low eight bits, so the result is 0 to 255: 300 gives 44 and -1 gives 255. A null
// raises.
int byteOf(const zk::Recordset& rs, const QString& column)
{
    if (rs.value(column).isNull())
        invalidUseOfNull(column);
    return int(rs.integer(column)) & 0xFF;
}

// Null, zero and negative numbers all give the fallback: with a fallback of 200, a stored 0 or -5
// becomes 200 and a stored 50 stays 50.
int positiveOr(const zk::Recordset& rs, const QString& column, int fallback)
{
    const QVariant v = rs.value(column);
    if (v.isNull())
        return fallback;
    const qint64 n = rs.integer(column);
    return n > 0 ? int(n) : fallback;
}

}  // namespace

// The space added here is part of the shared value, so "EUR" becomes "EUR ". LoadOptions sets the
// same variable from [default] without adding a space, so the form in memory depends on which of
// the two ran last.
void LoadCurrencySymbol()
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select RepAdd2 from [Person]"));
    if (rs.isEmpty() || rs.value(QStringLiteral("RepAdd2")).isNull() || rs.text(QStringLiteral("RepAdd2")).isEmpty())
        CurrencySymbol = QStringLiteral("US$ ");
    else
        CurrencySymbol = rs.text(QStringLiteral("RepAdd2")) + QLatin1Char(' ');
}

void LoadOptions()
{
    try {
        zk::Recordset rs = DbConnection.query(kOptionsQuery);
        if (rs.isEmpty()) {
            DbConnection.execute(
                QStringLiteral("insert into [default] (code, name, EditCode, EditName, AllowDuplicate, KeepJPGOrginal, "
                               "ResizeJPG, KeepGIFOrginal, ResizeGIF, thumbsperpage, CurrencySymbol, FullPgLinkSetting, "
                               "DefUnitofm, Template) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                {QStringLiteral("categorydriven"), QStringLiteral("categorydriven"), false, false, false, true, true, true,
                 true, 200, QStringLiteral("US$"), 0, 1, QStringLiteral("Default")});
            // The new row is read back so that its values take the same path through the helpers
            // as those of an existing row.
            rs = DbConnection.query(kOptionsQuery);
        }
        if (!rs.isEmpty()) {
            // In the order of the options table: a failing column leaves the later ones as they were.
            ThemeName = textOr(rs, QStringLiteral("template"), QStringLiteral("Default"));
            ItemCodeRule = textOr(rs, QStringLiteral("code"), QStringLiteral("categorydriven"));
            ItemNameRule = textOr(rs, QStringLiteral("name"), QStringLiteral("categorydriven"));
            ItemCodeEditable = booleanOf(rs, QStringLiteral("EditCode"));
            ItemNameEditable = booleanOf(rs, QStringLiteral("EditName"));
            AllowDuplicatePictures = booleanOf(rs, QStringLiteral("AllowDuplicate"));
            CurrencySymbol = textOr(rs, QStringLiteral("CurrencySymbol"), QStringLiteral("US$"));
            ThumbsPerPage = positiveOr(rs, QStringLiteral("thumbsperpage"), 200);
            KeepJpgOriginal = booleanOf(rs, QStringLiteral("KeepJPGOrginal"));
            ResizeJpg = booleanOf(rs, QStringLiteral("ResizeJPG"));
            KeepGifOriginal = booleanOf(rs, QStringLiteral("KeepGIFOrginal"));
            ResizeGif = booleanOf(rs, QStringLiteral("ResizeGIF"));
            const QVariant link = rs.value(QStringLiteral("FullPgLinkSetting"));
            // Null counts as 0 here and the load goes on, unlike byteOf, which would raise; other
            // values are cut to their low byte in the same way.
            FullPageLinkSetting = link.isNull() ? 0 : int(rs.integer(QStringLiteral("FullPgLinkSetting"))) & 0xFF;
            DefaultUnitId = positiveOr(rs, QStringLiteral("DefUnitofm"), 1);
        }
        // Reached only when every column above was read without an error, so a null flag also
        // prevents both updates. There is no where clause: every row of Person gets the currency.
        DbConnection.execute(QStringLiteral("update Person set RepAdd2 = ?"), {CurrencySymbol});
        // The write-back of the normalised values (every row of [Default]).
        DbConnection.execute(
            QStringLiteral("update [default] set code = ?, name = ?, EditCode = ?, EditName = ?, AllowDuplicate = ?, "
                           "KeepJPGOrginal = ?, ResizeJPG = ?, KeepGIFOrginal = ?, ResizeGIF = ?, thumbsperpage = ?, "
                           "CurrencySymbol = ?, FullPgLinkSetting = ?, DefUnitofm = ?, Template = ?"),
            {ItemCodeRule, ItemNameRule, ItemCodeEditable, ItemNameEditable, AllowDuplicatePictures, KeepJpgOriginal,
             ResizeJpg, KeepGifOriginal, ResizeGif, ThumbsPerPage, CurrencySymbol, FullPageLinkSetting, DefaultUnitId,
             ThemeName});
    } catch (...) {
        ReportError(QString(), false);
    }
}

// The steps share one try block: an error while reading the options also skips the checks of Label
// and tblCategories.
void LoadGlobalSettings()
{
    try {
        const zk::Recordset options = DbConnection.query(QStringLiteral("select CodeAuto, Dimension, Volume from [Default]"));
        if (options.recordCount() < 1) {
            // Only the row is created; the three shared variables keep the values they had.
            // Columns not named here get the table's own defaults, and LoadOptions will then find
            // this row and not insert its own.
            DbConnection.execute(QStringLiteral("insert into [Default] (Zomelmail, CodeAuto, Confiden, Dimension, Volume) "
                                                "values (?,?,?,?,?)"),
                                 {false, false, false, 0, 0});
        } else {
            AutoItemCode = booleanOf(options, QStringLiteral("CodeAuto"));
            DimensionUnit = byteOf(options, QStringLiteral("Dimension"));
            VolumeUnit = byteOf(options, QStringLiteral("Volume"));
        }
        if (DbConnection.scalar(QStringLiteral("select exists (select 1 from Label)")).toInt() == 0) {
            const QString info = QStringLiteral("Additional Info");
            DbConnection.execute(QStringLiteral("insert into Label (Label1, Label2, Label3, Label4, Label5, Label6, Label7) "
                                                "values (?,?,?,?,?,?,?)"),
                                 {info, info, info, info, info, info, info});
        }
        // Tests for any row at all, not for "Root" itself: a table with other categories is left
        // alone.
        if (DbConnection.scalar(QStringLiteral("select exists (select 1 from tblCategories)")).toInt() == 0) {
            DbConnection.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId, IndexId) values (?,?,?,?)"),
                                 {QStringLiteral("Root"), QStringLiteral("Category"), QStringLiteral("HeadRoot"), 1});
        }
    } catch (...) {
        ReportError(QString(), false);
    }
}
