/*
 * Supplies small pieces for published pages: script blocks, the visit tracking and translation
 * snippets, alternative texts for pictures, and currency and unit texts. Most functions query the
 * database through the run and return their text. currencysymbol instead writes its result to the
 * run state, and putLogoImg keeps its block there so that later pages need no query. An optional
 * snippet that is switched off comes back as an empty string, whereas a missing product or unit
 * raises an AppError.
 */
#include "publishing/PageScripts.h"

#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "publishing/PublishRun.h"

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Ends each part, the last included, with a line end. Many script lines have no semicolon, so
// these line ends also separate the statements. The parts are read as Latin-1, so other characters
// would come out wrong.
QString lines(std::initializer_list<const char*> parts)
{
    QString out;
    for (const char* p : parts)
        out += QLatin1String(p) + CRLF;
    return out;
}

// Reads the first column for one id, which fills the single placeholder in `sql`. A missing row
// throws, while a null value counts as an empty text.
QString productText(PublishRun& run, const QString& sql, const QString& id)
{
    const zk::Recordset rs = run.db().query(sql, {id});
    if (rs.isEmpty())
        throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No current record (product %1).").arg(id));
    return rs.value(0).isNull() ? QString() : rs.value(0).toString();
}

}  // namespace

// Turns a placeholder from the settings into product data; any other value is returned unchanged
// as a fixed text. For category "Lamps" and code "L-12", xxCatCodexx gives "Lamps - L-12". The
// match is exact, including case.
QString SetAltValue(PublishRun& run, const QString& settingValue, const QString& productId)
{
    // The three lookups are lambdas so that only those the placeholder needs reach the database. A
    // fixed text therefore works even for a product that does not exist.
    auto code = [&] { return productText(run, QStringLiteral("SELECT ItemCode FROM tblPictures WHERE IDPict = ?"), productId); };
    auto name = [&] { return productText(run, QStringLiteral("SELECT ItemName FROM tblPictures WHERE IDPict = ?"), productId); };
    auto category = [&] {
        return productText(run,
                           QStringLiteral("SELECT Category FROM tblCategories WHERE IDCat = "
                                          "(SELECT CatId FROM tblPictures WHERE IDPict = ?)"),
                           productId);
    };
    const QString sep = QStringLiteral(" - ");
    if (settingValue == QLatin1String("xxCatCodexx"))
        return category() + sep + code();
    if (settingValue == QLatin1String("xxCatNamexx"))
        return category() + sep + name();
    if (settingValue == QLatin1String("xxCatxx"))
        return category() + sep;
    if (settingValue == QLatin1String("xxCodexx"))
        return code();
    if (settingValue == QLatin1String("xxNamexx"))
        return name();
    return settingValue;
}

// The two tables are joined without a condition, so an empty [Default] also yields no row and no
// script. The script is returned as stored, and only if the project has the service switched on,
// the text is not blank and this is not a CD build.
QString visittrackingservice(PublishRun& run)
{
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT CustomCD.visittrackingservice, [Default].visittrackingscript FROM CustomCD, [Default] "
                       "WHERE CustomCD.ProjectId = ?"),
        {run.state().RunProjectId});
    if (rs.isEmpty())
        return QString();
    const QVariant script = rs.value(1);
    if (rs.flag(QStringLiteral("visittrackingservice")) && !script.isNull() && !run.state().CdBuild
        && !script.toString().trimmed().isEmpty())
        return script.toString();
    return QString();
}

// Despite the name, the block holds the visit tracking script in a small table, and it is the same
// for both page types.
QString putLogoImg(PublishRun& run, int pagetype)
{
    Q_UNUSED(pagetype);
    // The settings do not change during a run: read once, for every page.
    auto& cache = run.state().Cache;
    // A separate flag is needed because an empty block is a valid result. Testing the text instead
    // would repeat the query for each page of a run without a script.
    if (cache.logoBlockRead)
        return cache.logoBlock;
    const QString script = visittrackingservice(run);
    cache.logoBlock = script.isEmpty() ? QString()
                                       : QStringLiteral("<table>") + CRLF + QStringLiteral("<tr>") + CRLF + CRLF
                                             + QStringLiteral("<td>") + CRLF + script + QStringLiteral("</td>") + CRLF + CRLF
                                             + QStringLiteral("</tr>") + QStringLiteral("</table>");
    cache.logoBlockRead = true;
    return cache.logoBlock;
}

// The handler may be assigned before its function appears, since script functions are known from
// the start of their block. Both browser branches react to any button above 1, which includes the
// middle one.
QString RightClickScript(PublishRun& run)
{
    Q_UNUSED(run);
    return lines({"<script>",
                  "browserName = navigator.appName",
                  "browserVersion = parseInt(navigator.appVersion)",
                  "function rightClickPressed()",
                  "{",
                  "alert(\"Graphic protection enabled. You are not allowed to save the graphics.\")",
                  "}",
                  "document.onmousedown = checkforRightMouseButtonClick;",
                  "function checkforRightMouseButtonClick(mouseEvent)",
                  "{",
                  "if ((browserName == \"Microsoft Internet Explorer\" && event.button > 1) ||",
                  "    (browserName == \"Netscape\" && mouseEvent.which > 1))",
                  "{",
                  "rightClickPressed()",
                  "return false",
                  "}",
                  "return true",
                  "}",
                  "</script>"});
}

// Defines windowOpner, which the search and slide show links in the footer and sub-navigation
// call. The variants differ in the window features and the final size. Moving and resizing happen
// only in browsers that have document.all.
QString makeScriptStr(PublishRun& run)
{
    const RunSettings& s = run.state().Settings;
    // Checked before fullScreen, so with IStyle "2" the window is 650 by 550 whatever that flag
    // says.
    if (s.text(QStringLiteral("IStyle")) == QLatin1String("2"))
        return lines({"<script>", "function windowOpner(targeturl)", "{", "newwin=window.open(targeturl,'','scrollbars')",
                      "if (document.all)", "{", "newwin.moveTo(0,0)", "newwin.resizeTo(650,550)", "}", "}", "</script>"});
    if (s.flag(QStringLiteral("fullScreen")))
        return lines({"<script>", "function windowOpner(targeturl)", "{", "newwin=window.open(targeturl,'','scrollbars')",
                      "if (document.all)", "{", "newwin.moveTo(0,0)",
                      "newwin.resizeTo(screen.availWidth,screen.availHeight)", "}", "}", "</script>"});
    return lines({"<script>", "function windowOpner(targeturl)", "{", "newwin=window.open(targeturl)", "if (document.all){",
                  "newwin.moveTo(0,0)", "newwin.resizeTo(screen.availWidth,screen.availHeight)", "}", "}", "</script>"});
}

// Needs a row in both tables. The snippet appears only for a catalog whose language code is
// exactly "en", with the service on, a script that is not blank and no CD build.
QString languageTranslation(PublishRun& run)
{
    RunState& st = run.state();
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT Languagetranslationservice, Cataloglangcode FROM CustomCD WHERE ProjectId = ?"),
        {st.RunProjectId});
    const zk::Recordset def = run.db().query(QStringLiteral("SELECT Languagetranslationscript FROM [Default]"));
    if (rs.isEmpty() || def.isEmpty())
        return QString();
    const QVariant script = def.value(0);
    if (rs.flag(QStringLiteral("Languagetranslationservice")) && rs.text(QStringLiteral("Cataloglangcode")) == QLatin1String("en")
        && !script.isNull() && !st.CdBuild && !script.toString().trimmed().isEmpty())
        return QStringLiteral("<table align=right><tr><td>") + CRLF + script.toString() + CRLF
               + QStringLiteral("</td></tr></table>") + CRLF;
    return QString();
}

// Sets PageCurrency and VolumeInCbm for the pages that follow. Kinds 2 and 3 take them from the
// offer behind the project; any other kind uses the general currency and the default volume unit.
void currencysymbol(PublishRun& run, int kind)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    if (kind != 2 && kind != 3) {
        st.PageCurrency = CurrencySymbol;
        const zk::Recordset rs = db.query(QStringLiteral("SELECT Volume FROM [Default]"));
        // Zero stands for cbm. A missing row or a null must not pass for zero, so both give false.
        st.VolumeInCbm = !rs.isEmpty() && !rs.value(0).isNull() && rs.number(QStringLiteral("Volume")) == 0;
        return;
    }
    const QVariant typeId =
        db.scalar(QStringLiteral("SELECT TypeId FROM Project WHERE IdProject = ?"), {st.RunProjectId});
    // A table name cannot be bound as a parameter, so it is inserted into the text; it is one of
    // two constants, while the id stays bound.
    const QString table = kind == 2 ? QStringLiteral("OfferDetail") : QStringLiteral("SupplierOfferDetail");
    const zk::Recordset rs =
        db.query(QStringLiteral("SELECT OriginCountry, VolumeIn FROM %1 WHERE OfferId = ?").arg(table), {typeId.toString()});
    // Without an offer row the general currency is used and VolumeInCbm keeps the value it had.
    if (rs.isEmpty()) {
        st.PageCurrency = CurrencySymbol;
        return;
    }
    // The currency text is taken from OriginCountry, whatever that column name suggests.
    st.PageCurrency = rs.text(QStringLiteral("OriginCountry"));
    st.VolumeInCbm = rs.number(QStringLiteral("VolumeIn")) == 0;
}

// An unknown unit id throws instead of giving an empty text, so callers must pass an id that
// exists or handle the AppError.
QString weightSymbol(PublishRun& run, int unitId)
{
    const zk::Recordset rs =
        run.db().query(QStringLiteral("SELECT UnitofM FROM TblUnitOfMeasure WHERE Id = ?"), {unitId});
    if (rs.isEmpty())
        throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No current record (unit %1).").arg(unitId));
    return rs.text(QStringLiteral("UnitofM"));
}

}  // namespace zk::publishing
