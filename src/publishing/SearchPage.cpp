/*
 * Builds the browser-side search of a published presentation: the run's products become strings in
 * a script array, written with the scripts and pages that read them to the product page folder.
 * SearchPage drives the step; for each product indexRow joins display text, link, picture cell and
 * key text with "^", the order in which the engine script splits them. Settings, category names
 * and column positions are kept between rows. The category path lives in the run state and must be
 * set before a product's key text is built. makeDisplayStr and makeKeyStr give single parts
 * through the same helpers.
 */
#include "publishing/SearchPage.h"

#include "catalogue/NumberFormat.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "platform/Database.h"
#include "core/ProjectHelpers.h"
#include "publishing/PageScripts.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"
#include "publishing/SlideScripts.h"
#include "publishing/SlideShow.h"

#include <QDir>
#include <QHash>

#include <array>

namespace zk::publishing {

namespace {

// Line end of the written scripts and pages, and the pair keyStr replaces before it handles a lone
// CR or LF.
const QString CRLF = QStringLiteral("\r\n");

// The design settings a row needs, read once per step.
struct RowSettings {
    // iShowPrice decides whether the price appears in the display text; showPrice only takes part
    // in the choice of the caption font there. discount lets priceText use PriceInd.
    bool showName = false, showCode = false, showPrice = false, iShowPrice = false, discount = false;
    // toolTip is either one of the tokens known to altValue or the alt text itself.
    QString cellAlign, toolTip;
    QHash<QString, QString> categoryNames;   // read once per category
    // The run's Thumbspickfrom, read again whenever the run's settings change.
    quint64 settingsRevision = 0;
    // Valid only while settingsRevision equals the revision of the run's settings. 2 prefers the
    // product's web path and 1 its additional thumbnail; other values, or an empty path, lead to
    // the name built from the product id.
    int thumbsFrom = 0;
};

// Without a CustomCD row the defaults stay: flags off and texts empty. Rows are still built then,
// with an empty display text but with name, code and price in the key text.
RowSettings readSettings(PublishRun& run)
{
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT ShowName, ShowCode, ShowPrice, IShowPrice, Discount, CellHAlign, ToolTip "
                       "FROM CustomCD WHERE ProjectId = ?"),
        {run.state().RunProjectId});
    RowSettings s;
    if (rs.isEmpty())
        return s;
    s.showName = rs.flag(QStringLiteral("ShowName"));
    s.showCode = rs.flag(QStringLiteral("ShowCode"));
    s.showPrice = rs.flag(QStringLiteral("ShowPrice"));
    s.iShowPrice = rs.flag(QStringLiteral("IShowPrice"));
    s.discount = rs.flag(QStringLiteral("Discount"));
    s.cellAlign = rs.text(QStringLiteral("CellHAlign"));
    s.toolTip = rs.text(QStringLiteral("ToolTip"));
    return s;
}

// The columns a row reads. Their positions in the recordset in hand are
// looked up once per recordset (the product query selects every column of
// two tables), not once per read.
enum Column {
    ColIdPict,
    ColCatId,
    ColItemName,
    ColItemCode,
    ColDimension,
    ColMainPrice,
    ColPriceInd,
    ColDiscount,
    ColThumbPath,
    ColAdditionalThumbPath,
    ColFullPgLink,
    ColFullPgPath,
    // Must stay last, as it sizes the name table and the cached index in columnOf.
    ColumnCount
};

// Gives the column's position in this recordset; callers take a negative result as "not selected".
// The cache is per thread and holds one recordset's positions, so reading two recordsets in turn
// would fill it again at each change.
int columnOf(const zk::Recordset& rs, Column column)
{
    // Indexed by Column, so the names must stand in the order of the enum; a swapped pair would
    // compile and read the wrong column.
    static const QString names[ColumnCount] = {
        QStringLiteral("IdPict"),    QStringLiteral("CatId"),      QStringLiteral("ItemName"),
        QStringLiteral("ItemCode"),  QStringLiteral("Dimension"),  QStringLiteral("MainPrice"),
        QStringLiteral("PriceInd"),  QStringLiteral("Discount"),   QStringLiteral("ThumbPath"),
        QStringLiteral("AdditionalThumbPath"), QStringLiteral("fullpglink"), QStringLiteral("fullpgpath")};
    struct Cache {
        QStringList fields;
        std::array<int, ColumnCount> index{};
    };
    static thread_local Cache cache;
    static thread_local bool filled = false;
    // Compares the shared data block of the two lists, not the names, so the test costs the same
    // for any number of columns. The copy kept in the cache holds a reference to that block, so a
    // later recordset's list cannot turn up at the same address. The filled flag covers the first
    // call, when an empty cached list could pass as shared with an empty field list and the zeroed
    // index would point at column 0.
    if (!filled || !cache.fields.isSharedWith(rs.fields())) {
        cache.fields = rs.fields();
        for (int c = 0; c < ColumnCount; ++c)
            cache.index[size_t(c)] = rs.fieldIndex(names[c]);
        filled = true;
    }
    return cache.index[size_t(column)];
}

// The value in the current row, read in place (Recordset::value checks the
// position and the column, and throws, as it always did).
const QVariant& field(const zk::Recordset& rs, Column column)
{
    // Stands for a column the query did not select, so that it reads as null. It is static because
    // the caller gets a reference to it.
    static const QVariant absent;
    const int i = columnOf(rs, column);
    if (i < 0)
        return absent;
    // Guards the direct access below, which would otherwise index past the rows or past the cells
    // of the row.
    if (rs.eof() || rs.position() < 0 || i >= rs.rows().at(rs.position()).size())
        rs.value(i);   // throws
    return rs.rows().at(rs.position()).at(i);
}

// Null values and columns not selected both give an empty string, so callers need only test
// isEmpty.
QString fieldText(const zk::Recordset& rs, Column column)
{
    const QVariant& v = field(rs, column);
    return v.isNull() ? QString() : v.toString();
}

// A caption or symbol typed by the user, as page text: no double quote (the
// row is a double-quoted string), escaped, and no "^" (the part separator).
QString plainPart(QString text)
{
    text.remove(QLatin1Char('"'));
    // The caret is replaced after the escaping; the other way round, the ampersand of &#94; would
    // be escaped itself and the page would show the code. "A^B" becomes "A&#94;B", which the
    // engine's split at "^" leaves whole.
    return zk::HtmlEscape(text).replace(QLatin1Char('^'), QStringLiteral("&#94;"));
}

// A display part as the inside of the row's string: line breaks and
// backslashes escaped for the script.
QString scriptPart(QString text)
{
    // Double quotes are dropped, not escaped, so the attributes displayStr writes itself use
    // single quotes or none.
    text.remove(QLatin1Char('"'));
    return JsLiteral(text, QLatin1Char('"'));
}

// Empty when the main price is null, zero or negative, even if PriceInd holds a value. With
// MainPrice 100, PriceInd 80 and a Discount of 20, the result is 80 formatted when the design's
// discount flag is set, else 100.
QString priceText(const zk::Recordset& rs, const RowSettings& s)
{
    const QVariant& main = field(rs, ColMainPrice);
    if (main.isNull() || main.toDouble() <= 0)
        return QString();
    const QVariant& ind = field(rs, ColPriceInd);
    const QVariant& disc = field(rs, ColDiscount);
    // Items without a discounted price of their own (offers, orders) keep theirs.
    const bool discounted = s.discount && !disc.isNull() && disc.toDouble() != 0 && !ind.isNull();
    return NumberFormat::Format(discounted ? ind.toDouble() : main.toDouble(), NumberFormat::PriceHtml);
}

// The thumbnail reference of the row's product (the rule of
// returnThumbimgpath, taken from the row's own columns when it has them).
QString thumbRef(PublishRun& run, const zk::Recordset& rs, const QString& id, RowSettings& s)
{
    // A product query from the catalogTypesql hook may select other columns; without both of these
    // the reference is looked up by product id.
    if (columnOf(rs, ColThumbPath) < 0 || columnOf(rs, ColAdditionalThumbPath) < 0)
        return returnThumbimgpath(run, id, false);
    const RunSettings& settings = run.state().Settings;
    // Revision 0 marks settings not read yet, so the first row always reads Thumbspickfrom.
    if (s.settingsRevision == 0 || s.settingsRevision != settings.revision()) {
        s.thumbsFrom = settings.integer(QStringLiteral("Thumbspickfrom"));
        s.settingsRevision = settings.revision();
    }
    const int thumbsFrom = s.thumbsFrom;
    const QString web = fieldText(rs, ColThumbPath);
    // The web path is returned as it stands, and the run state is told that such a thumbnail was
    // used; the flag is only set here, not cleared. An empty web path goes on to the name built
    // from the id.
    if (thumbsFrom == 2 && !web.isEmpty()) {
        run.state().ThumbFromWebAddress = 1;
        return web;
    }
    const QString special = fieldText(rs, ColAdditionalThumbPath);
    // The link takes the extension of the additional picture, so it is used only if that file can
    // be loaded. Otherwise the name built from the id alone applies.
    if (thumbsFrom == 1 && !special.isEmpty() && run.isLoadable(run.specialThumbPath(special)))
        return LinkPath({PubNames::ThImages, ThumbFileName(id, PlainExtension(special))});
    return LinkPath({PubNames::ThImages, ThumbFileName(id)});
}

// The alt text setting of the row's product (the rule of SetAltValue, with
// the product's own columns and the category names read once).
QString altValue(PublishRun& run, const zk::Recordset& rs, RowSettings& s)
{
    const QString& setting = s.toolTip;
    static const QStringList tokens{QStringLiteral("xxCatCodexx"), QStringLiteral("xxCatNamexx"),
                                    QStringLiteral("xxCatxx"), QStringLiteral("xxCodexx"), QStringLiteral("xxNamexx")};
    // The whole setting must equal a token, with the same case; "xxNamexx sale" is taken as
    // literal alt text.
    if (!tokens.contains(setting))
        return setting;
    if (columnOf(rs, ColCatId) < 0)
        return SetAltValue(run, setting, fieldText(rs, ColIdPict));
    // Looks the name up at the first row of a category and keeps it under the CatId text. A null
    // result is kept as an empty name, so it is not queried again for the category's other
    // products.
    auto category = [&] {
        const QString id = fieldText(rs, ColCatId);
        auto it = s.categoryNames.find(id);
        if (it == s.categoryNames.end()) {
            const QVariant v = run.db().scalar(
                QStringLiteral("SELECT Category FROM tblCategories WHERE IDCat = ?"), {id});
            it = s.categoryNames.insert(id, v.isNull() ? QString() : v.toString());
        }
        return it.value();
    };
    const QString sep = QStringLiteral(" - ");
    // Tokens are compared by their place in the list above, so its order matters. With category
    // Lamps and code L7, xxCatCodexx gives "Lamps - L7".
    if (setting == tokens[0])
        return category() + sep + fieldText(rs, ColItemCode);
    if (setting == tokens[1])
        return category() + sep + fieldText(rs, ColItemName);
    if (setting == tokens[2])
        return category() + sep;
    if (setting == tokens[3])
        return fieldText(rs, ColItemCode);
    // Only xxNamexx is left here, since anything but the five tokens returned at the top.
    return fieldText(rs, ColItemName);
}

// displayStr uses the product's own path for kinds 1 and 2. A null or unselected column gives 0,
// so no path of its own.
int pageLinkKind(const zk::Recordset& rs)
{
    return int(field(rs, ColFullPgLink).toInt());
}

// The path is trimmed before SafeUrl judges it. With an empty link displayStr writes the picture
// without an anchor, and the engine script prints the display text as plain text.
QString pageLink(const zk::Recordset& rs)
{
    return RefText(zk::SafeUrl(fieldText(rs, ColFullPgPath).trimmed()));
}

// Returns two parts of the row, text and link, when picture is false, and one part, the picture
// cell, when it is true. The price comes in ready-made, so a row formats it once for all its
// parts.
QString displayStr(PublishRun& run, const zk::Recordset& rs, bool picture, RowSettings& s, const QString& rowPrice)
{
    const RunState& st = run.state();
    const int linkKind = pageLinkKind(rs);
    QString result;
    if (!picture) {
        const QString price = s.iShowPrice ? rowPrice : QString();
        const QString name = fieldText(rs, ColItemName);
        const QString code = fieldText(rs, ColItemCode);
        const QString namePart = s.showName && !name.isEmpty() ? makeKeyString(name, true) : QString();
        const QString codePart = s.showCode && !code.isEmpty()
                                     ? plainPart(st.Captions.strItemcodecaption) + QStringLiteral(" - ")
                                           + makeKeyString(code, true)
                                     : QString();
        const QString pricePart =
            price.isEmpty() ? QString()
                            : st.ListCaptionFontOpen + plainPart(st.Captions.strPricecaption) + QStringLiteral(" (")
                                  + plainPart(st.PageCurrency) + QStringLiteral(") - ") + st.ListCaptionFontClose
                                  + st.ListValueFontOpen + price + st.ListValueFontClose;
        QString text = namePart;
        // Brackets and comma appear only for parts that exist. Font tags aside, name Lamp, caption
        // Code with code L7, and caption Price in EUR with a price of 80 give "Lamp (Code - L7,
        // Price (EUR) - 80)"; without a price it is "Lamp (Code - L7)".
        if (!codePart.isEmpty() || !pricePart.isEmpty())
            text += QStringLiteral(" (") + codePart
                    + (!codePart.isEmpty() && !pricePart.isEmpty() ? QStringLiteral(", ") : QString()) + pricePart
                    + QStringLiteral(")");
        if (s.showName || s.showCode || s.showPrice)
            text = st.ListCaptionFontOpen + text + st.ListCaptionFontClose;
        // Other kinds lead to the contact page, which SearchPage writes unless CreateFullPage is
        // set.
        const QString link = linkKind == 1 || linkKind == 2 ? pageLink(rs) : QStringLiteral("productinfo.htm");
        result = scriptPart(text) + QLatin1Char('^') + link;
    } else {
        const QString id = fieldText(rs, ColIdPict);
        // Unlike the text, a picture without a page of its own gets no link at all.
        const QString link = linkKind == 1 || linkKind == 2 ? pageLink(rs) : QString();
        QString thumb = thumbRef(run, rs, id, s);
        // The reference is used as a web address, so path separators must be slashes; scriptPart
        // would only escape the backslashes and so keep them.
        thumb.replace(QLatin1Char('\\'), QLatin1Char('/'));
        thumb = RefText(thumb);
        const QString alt = makeKeyString(altValue(run, rs, s), true);
        QString t = QStringLiteral("<table><tr><td align=") + RefText(zk::HtmlEscape(s.cellAlign)) + QStringLiteral(">");
        if (!link.isEmpty())
            t += QStringLiteral("<A href='") + link + QStringLiteral("' target=_blank style='text-decoration: none'>");
        t += QStringLiteral("<img border=0 src=") + thumb + QStringLiteral(" Alt=") + alt + QStringLiteral(" border=0>");
        if (!link.isEmpty())
            t += QStringLiteral("</A>");
        t += QStringLiteral("</td></tr></table>");
        result = scriptPart(t);
    }
    // The link was joined after scriptPart had run, so the quotes are taken out of the finished
    // string once more; one left over would end the row's script string early.
    result.remove(QLatin1Char('"'));
    return result;
}

// Builds the part that is only searched, not printed. It ignores the show flags, so a product can
// be found by a code or price that its display text leaves out. Before the cleaning at the end it
// reads like "Lamp,L7,30 cm,EUR - 80,wood," followed by the category path.
QString keyStr(PublishRun& run, const zk::Recordset& rs, RowSettings& /*s*/, const QString& rowPrice)
{
    const RunState& st = run.state();
    QString key;
    const QString name = fieldText(rs, ColItemName);
    const QString code = fieldText(rs, ColItemCode);
    const QString dimension = fieldText(rs, ColDimension);
    if (!name.isEmpty())
        key += makeKeyString(name, true) + QLatin1Char(',');
    if (!code.isEmpty())
        key += makeKeyString(code, true) + QLatin1Char(',');
    if (!dimension.isEmpty())
        key += dimension + QLatin1Char(',');
    const QString& price = rowPrice;
    if (!price.isEmpty())
        key += st.PageCurrency + QStringLiteral(" - ") + price + QLatin1Char(',');
    // One query per product, as keywords hang on the product id and cannot be shared between rows.
    const zk::Recordset words = run.db().query(
        QStringLiteral("SELECT KeywordName FROM TblKeyword WHERE KeywordId IN "
                       "(SELECT KeywordId FROM TblProductKeyword WHERE ProductID = ?)"),
        {fieldText(rs, ColIdPict)});
    for (const QVariantList& row : words.rows())
        key += makeKeyString(row.value(0).toString(), true) + QLatin1Char(',');
    // Takes whatever path the run state holds now, so it must already be that of this product's
    // category.
    key += st.CatLevelPath;
    key = makeSafeFileName(std::as_const(key), true);
    // The pair goes first so that CR LF gives one break; replacing lone characters first would
    // give two. The replacement is a backslash and an n, which the script reads as a line break
    // inside its string.
    key.replace(CRLF, QStringLiteral("\\n"));
    key.replace(QLatin1Char('\r'), QStringLiteral("\\n"));
    key.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    // The key stands inside the row's quoted string, so a quote would end it, and a caret would
    // split it into further parts.
    key.remove(QLatin1Char('"'));
    key.replace(QLatin1Char('^'), QString());
    return key;
}

// Gives one script line such as s[0] ="Lamp^productinfo.htm^picture cell^key text";. The numbers
// must run from 0 without gaps, because the engine tests each index up to s.length.
QString indexRow(PublishRun& run, const zk::Recordset& rs, int n, RowSettings& s)
{
    const QString price = priceText(rs, s);
    return QStringLiteral("s[") + QString::number(n) + QStringLiteral("] =\"") + displayStr(run, rs, false, s, price)
           + QLatin1Char('^') + displayStr(run, rs, true, s, price) + QLatin1Char('^') + keyStr(run, rs, s, price)
           + QStringLiteral("\";") + CRLF;
}

// buttonEvent is the name of the button's event attribute. The scripts rely on the form name
// jse_Form and the field name d. The onsubmit handler returns false so that the Enter key starts
// search_form without the browser submitting the form as well.
QString formBlock(const QString& buttonEvent)
{
    return QStringLiteral("<!-- Find -->") + CRLF
           + QStringLiteral("<form name='jse_Form' onsubmit='search_form(jse_Form);return false'>") + CRLF
           + QStringLiteral("<input type='text' name='d' size='20'>") + CRLF
           + QStringLiteral("<input type='button' value='Go' ") + buttonEvent
           + QStringLiteral("='search_form(jse_Form)'>") + CRLF + QStringLiteral("</form>") + CRLF;
}

}  // namespace

SqlText ProductQuery(PublishRun& run)
{
    // The hook's query replaces the default as a whole. SearchPage appends ORDER BY [Index] to
    // either text, so it must end where an order clause can follow.
    if (run.hooks().catalogTypesql)
        return run.hooks().catalogTypesql(run);
    return SqlText{QStringLiteral("SELECT * FROM tblPictures LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                                  "WHERE ProjectId = ? AND includeimage <> 0 AND Flag = 0 "),
                   {run.state().RunProjectId}};
}

// Reads the design settings from the database at each call; SearchPage goes through indexRow
// instead, with one set of settings for all rows.
QString makeDisplayStr(PublishRun& run, const zk::Recordset& rs, bool picture)
{
    RowSettings s = readSettings(run);
    return displayStr(run, rs, picture, s, priceText(rs, s));
}

// The category path is not worked out here: the caller must have set CatLevelPath in the run state
// for this product.
QString makeKeyStr(PublishRun& run, const zk::Recordset& rs)
{
    RowSettings s = readSettings(run);
    return keyStr(run, rs, s, priceText(rs, s));
}

// Changes the run state on the way: CatLevelPath stays as the last category left it, and thumbRef
// may set ThumbFromWebAddress. With no products the files are still written, and a search then
// finds nothing.
void SearchPage(PublishRun& run, bool makeSpg)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const QString folder = run.productPagePath();
    const SqlText q = ProductQuery(run);
    zk::Recordset rs = db.query(q.sql + QStringLiteral(" ORDER BY [Index]"), q.params);
    RowSettings settings = readSettings(run);

    // The script's variables must precede the engine, which searches s while it loads. include_num
    // makes it number the results.
    QString index = QStringLiteral("var s = new Array();") + CRLF + QStringLiteral("var include_num = 1;") + CRLF
                    + QStringLiteral("var bold = 0;") + CRLF;
    QString lastCategory;
    int n = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext(), ++n) {
        const QString category = fieldText(rs, ColCatId);
        // The test for the first row is needed because lastCategory starts empty: a first product
        // without a category would look unchanged and keep a path left in the run state by earlier
        // work.
        if (n == 0 || category != lastCategory) {
            st.CatLevelPath.clear();
            // Fills the CatLevelPath just cleared; without the hook the key texts carry no
            // category path.
            if (run.hooks().getCatlevelstr)
                run.hooks().getCatlevelstr(run, category, st.CollectionMode ? 1 : 0);
            lastCategory = category;
        }
        index += indexRow(run, rs, n, settings);
    }
    // Must follow the rows, as the engine runs its search at load time.
    index += SlideScripts::SearchEngine();
    WritePublishedFile(index, QDir(folder).filePath(QStringLiteral("jse_search.js")));

    // search_form goes to the page named here, so the name must match the results file written
    // below.
    const QString form = QStringLiteral("// ---------- script properties ----------") + CRLF
                         + QStringLiteral("var results_location = 'results.html';") + CRLF
                         + QStringLiteral("// ---------- end of script properties ----------") + CRLF
                         + SlideScripts::SearchForm();
    WritePublishedFile(form, QDir(folder).filePath(QStringLiteral("jse_form.js")));

    if (makeSpg) {
        const QString page = st.DocTypeLine + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF
                             + QStringLiteral("<title>Search Page</title>") + CRLF + st.NoRightClickScript
                             + QStringLiteral("<script language='JavaScript1.3' type='text/javascript' "
                                              "src='jse_form.js'>")
                             + CRLF + QStringLiteral("</script>") + CRLF + QStringLiteral("</head>") + CRLF
                             + QStringLiteral("<body>") + CRLF + st.FullPageHeader + CRLF
                             + formBlock(QStringLiteral("onclick")) + QStringLiteral("</body>") + CRLF
                             + QStringLiteral("</html>") + CRLF;
        WritePublishedFile(page, QDir(folder).filePath(QStringLiteral("form.html")));
    }

    // Both scripts load in the head, so the search is done before the body is read. The calls in
    // the body write at the place where they stand, so their order is the layout: return_query
    // must come after the form whose field it fills, then the count, then the list.
    const QString results =
        st.DocTypeLine + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF
        + QStringLiteral("<title>SEARCH RESULTS</title>") + CRLF + st.NoRightClickScript
        + QStringLiteral("<script language='JavaScript1.3' type='text/javascript' src='jse_form.js'></script>") + CRLF
        + QStringLiteral("<script language='JavaScript1.3' type='text/javascript' src='jse_search.js'></script>") + CRLF
        + QStringLiteral("</head>") + CRLF + QStringLiteral("<body>") + CRLF + st.FullPageHeader + CRLF
        + formBlock(QStringLiteral("onClick"))
        + QStringLiteral("<script language='JavaScript1.3' type='text/javascript'>return_query()</script>") + CRLF
        + QStringLiteral("<!-- Mid -->") + CRLF
        + QStringLiteral("<script language='JavaScript1.3' type='text/javascript'>num_jse()</script> product(s) found")
        + CRLF + QStringLiteral("<hr>") + CRLF + QStringLiteral("<p>") + CRLF
        + QStringLiteral("<script language='JavaScript1.3' type='text/javascript'>") + CRLF + QStringLiteral("out_jse()")
        + CRLF + QStringLiteral("</script>") + CRLF + QStringLiteral("<p>&nbsp;") + CRLF + QStringLiteral("</body>")
        + CRLF + QStringLiteral("</html>") + CRLF;
    WritePublishedFile(results, QDir(folder).filePath(QStringLiteral("results.html")));

    const zk::Recordset full = db.query(
        QStringLiteral("SELECT FullScreen, CreateFullPage FROM CustomCD WHERE ProjectId = ?"), {st.RunProjectId});
    // Presentations with full product pages need no contact page. A project without a settings row
    // still gets one.
    if (!full.isEmpty() && full.flag(QStringLiteral("CreateFullPage")))
        return;
    QString info = st.DocTypeLine + QStringLiteral("<html>") + QStringLiteral("<head><title>For more information </title>")
                   + CRLF + QStringLiteral("</head>") + CRLF + QStringLiteral("<body topmargin=0 leftmargin=0>") + CRLF
                   + QStringLiteral("<table width=100%>") + CRLF + QStringLiteral("<tr><td>") + st.FullPageHeader
                   + QStringLiteral("</td></tr>") + CRLF + QStringLiteral("</table>") + CRLF;
    const zk::Recordset person =
        db.query(QStringLiteral("SELECT CompName, Address, Phone, Fax, email FROM Person LIMIT 1"));
    // Without a Person row the page consists of its header alone.
    if (!person.isEmpty()) {
        const QString open = st.ListValueFontOpen;
        const QString close = st.ListValueFontClose;
        info += QStringLiteral("<br><br>") + CRLF + QStringLiteral("<table align=center>") + CRLF
                + QStringLiteral("<tr><td height=50 align=center>") + open
                + QStringLiteral("For more information about this product contact on below company address") + close
                + QStringLiteral("</td></tr>") + CRLF;
        // The order here is the order on the page. The second value is a label put before the
        // text, and an empty column drops its line together with the label.
        const QList<QPair<QString, QString>> rows{{QStringLiteral("CompName"), QString()},
                                                  {QStringLiteral("Address"), QString()},
                                                  {QStringLiteral("Phone"), QStringLiteral("Tel : ")},
                                                  {QStringLiteral("Fax"), QStringLiteral("Fax : ")},
                                                  {QStringLiteral("email"), QStringLiteral("Email : ")}};
        for (const auto& [column, prefix] : rows) {
            const QString value = person.text(column);
            if (value.isEmpty())
                continue;
            info += QStringLiteral("<tr><td align=center>") + open + zk::HtmlEscape(prefix + value) + close
                    + QStringLiteral("</td></tr>") + CRLF;
        }
        info += QStringLiteral("</table>") + CRLF;
    }
    info += QStringLiteral("</body>") + CRLF + QStringLiteral("</html>");
    WritePublishedFile(info, QDir(folder).filePath(QStringLiteral("productinfo.htm")));
}

}  // namespace zk::publishing
