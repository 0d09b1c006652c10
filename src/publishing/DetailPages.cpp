/*
 * Builds the detail pages of a published presentation, one HTML page per product, with the zoom,
 * magnifier, close-out and attachment pages and files they link to. MakeProductPages drives the
 * step: it resets the per-run caches, prepares the styles and popup script, then hands over to
 * makeFullpg (page styles 0 and 1) or Stye3 (style 2, with a thumbnail strip). Both let the views
 * row builder do the side work for a product; it leaves its lists and headings in the shared run
 * state, where makeFullpg picks them up, so it has to run before those parts of the page are
 * appended. Database rows that many products need are read once and looked up by a
 * case-insensitive product id. Many files are written behind the page loop on other threads, and
 * finish() is called before the step is reported as completed.
 */
#include "publishing/DetailPages.h"

#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "core/NumberInput.h"
#include "imaging/PictureAnswers.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "platform/Paths.h"
#include "core/ProjectHelpers.h"
#include "publishing/ListingPages.h"
#include "publishing/PageCaptions.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString num(qint64 v) { return QString::number(v); }
QString S(PublishRun& run, const char* column) { return SettingText(run, column); }
bool F(PublishRun& run, const char* column) { return SettingFlag(run, column); }
int I(PublishRun& run, const char* column) { return SettingInteger(run, column); }
double N(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }
QString T(const zk::Recordset& rs, const char* name) { return Column(rs, name).toString(); }

QString AltOnce(PublishRun& run, const QString& setting, const QString& id);

// The alternate texts of a product, read once per run (the listings share them).
QString Alt(PublishRun& run, const QString& setting, const QString& id)
{
    // A product's pages ask for the same few again: the last ones asked for
    // are found by their texts' buffers (held here, so they are the same texts).
    struct Recent {
        // Held as copies, which keeps the buffers alive. As long as an entry stands, no other text
        // can get the same address.
        QString setting, id, value;
    };
    // One set per thread, so no lock is needed. Four entries cover the few settings a product's
    // pages ask for in turn.
    static thread_local Recent recent[4];
    static thread_local int next = 0;
    // Compares addresses and lengths, not characters. Equal texts in different buffers count as
    // different here, which costs no more than a lookup in AltOnce's cache.
    auto same = [](const QString& a, const QString& b) { return a.constData() == b.constData() && a.size() == b.size(); };
    // Empty texts are kept out of both the search and the store, because unrelated empty strings
    // can share one buffer and would look like the same text.
    if (!setting.isEmpty() && !id.isEmpty())
        for (const Recent& r : recent)
            if (same(r.setting, setting) && same(r.id, id))
                return r.value;
    const QString found = AltOnce(run, setting, id);
    if (!setting.isEmpty() && !id.isEmpty()) {
        // Overwrites the oldest entry: next runs 0, 1, 2, 3 and then 0 again.
        recent[next] = {setting, id, found};
        next = (next + 1) % 4;
    }
    return found;
}

// The second level behind Alt: a hash in the run's state, keyed by the characters, so it also
// finds texts that reach it in a new buffer.
QString AltOnce(PublishRun& run, const QString& setting, const QString& id)
{
    auto& cache = run.state().Cache.altText;
    // The control character between the two parts keeps the keys apart: without it, setting "ab"
    // with id "c" and setting "a" with id "bc" would share one entry.
    const QString key = setting + QChar(0x1f) + id;
    const auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QString v = SetAltValue(run, setting, id);
    // An empty result is stored too, so a product without an alternate text is worked out once and
    // not on each request.
    cache.insert(key, v);
    return v;
}

// A picture reference is a web address when it carries a scheme.
bool IsWebAddress(const QString& ref)
{
    return ref.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || ref.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)
           || ref.startsWith(QLatin1String("//"));
}

// The two kinds of reference need different escaping: a web address goes through the URL check of
// UrlAttr, a local name is only escaped for the attribute.
QString PictureSrc(const QString& ref) { return IsWebAddress(ref) ? UrlAttr(ref) : HtmlAttr(ref); }

// Adds the parts to `out` one after the other (no strings in between).
void Add(QString& out, std::initializer_list<QStringView> parts)
{
    // The parts are views, so nothing is copied before the append. Temporaries in the braces live
    // until the end of the calling statement, which is why callers may pass function results
    // directly; a stored list of such views would dangle.
    for (QStringView p : parts)
        out.append(p);
}

// Kind 3 is the navigation style; 0 is caption, 1 value and 2 header, in the order in which
// MakeProductPages loads their style blocks. With an empty text the result is used as the
// attributes inside a td tag.
QString NavAttrs(PublishRun& run) { return fullpgContentCSSreference(run, 3, QString(), false, 0); }
QString NavFont(PublishRun& run, const QString& text) { return fullpgContentCSSreference(run, 3, text, true, 0); }

// A caption in the navigation font. The views row shows the same few on every
// page: each is made once per state of the settings (found by the caption's
// buffer, held here, so it is the same text).
QString NavCaption(PublishRun& run, const QString& caption)
{
    // An entry holds for one settings object at one revision. Any change that raises the revision
    // makes the entries miss, so a caption isn't shown in an outdated font.
    struct Kept {
        const RunSettings* owner = nullptr;
        quint64 revision = 0;
        QString caption, made;
    };
    static thread_local Kept kept[8];
    static thread_local int next = 0;
    const RunSettings& s = run.state().Settings;
    // All four conditions must hold: same settings object, same revision, same caption buffer and
    // a caption that isn't empty. Empty captions can share a buffer and are made afresh each time.
    for (const Kept& k : kept)
        if (k.owner == &s && k.revision == s.revision() && k.caption.constData() == caption.constData()
            && k.caption.size() == caption.size() && !caption.isEmpty())
            return k.made;
    const QString made = NavFont(run, HtmlEscape(caption));
    // Replaces the entries in turn, eight in all, so a ninth caption pushes out the first one.
    kept[next] = {&s, s.revision(), caption, made};
    next = (next + 1) % 8;
    return made;
}

// Escapes the caption itself, so callers pass plain text. FieldRow puts no td around the result;
// the cell tags have to come from here.
QString CaptionCell(PublishRun& run, const QString& caption, int width)
{
    return fullpgContentCSSreference(run, 0, HtmlEscape(caption), false, width);
}
// Takes finished HTML and doesn't escape it. Callers with plain text must run it through
// HtmlEscape first, as a price with its strike tags could not be passed otherwise.
QString ValueCell(PublishRun& run, const QString& valueHtml)
{
    return fullpgContentCSSreference(run, 1, valueHtml, false, 0);
}
// One row of the fields table. The caption is plain text and gets escaped on the way, the value is
// HTML and goes in as given. The custom fields pass a width of 150 instead of the usual 110.
QString FieldRow(PublishRun& run, const QString& caption, const QString& valueHtml, int width = 110)
{
    return QStringLiteral("<tr>") + CaptionCell(run, caption, width) + ValueCell(run, valueHtml) + QStringLiteral("</tr>")
           + CRLF;
}

// When this holds, PriceInd is the price to pay and MainPrice is the one shown struck through. All
// three conditions are needed: the setting, a discount other than 0 and a stored PriceInd;
// otherwise callers fall back to MainPrice.
bool HasDiscount(PublishRun& run, const ProductRow& product)
{
    return F(run, "Discount") && N(product.Discount) != 0 && !product.PriceInd.isNull();
}

// The name is escaped twice, for the script string first and for the attribute second, because the
// browser undoes them the other way round. The window gets a margin round the picture: 400 by 300
// gives a popup of 420 by 330. Callers must put the result in a double-quoted attribute, as it
// holds single quotes.
QString PopupCall(const QString& ref, int w, int h)
{
    return QStringLiteral("jkpopimage('") + HtmlAttr(JsString(ref)) + QStringLiteral("',") + num(w + 20)
           + QStringLiteral(",") + num(h + 30) + QStringLiteral(",''); return false");
}

// Holds nothing from the run, so it is built at the first call and shared from then on. The
// misspelt function name is the one WindowOpenerLink calls; the two have to change together.
QString WindowOpenerScript()
{
    static const QString script = QStringLiteral("<script>") + CRLF + QStringLiteral("function windowOpner(targeturl)") + CRLF
           + QStringLiteral("{") + CRLF + QStringLiteral("newwin=window.open(targeturl,'','scrollbars')") + CRLF
           + QStringLiteral("if (document.all)") + CRLF + QStringLiteral("{") + CRLF + QStringLiteral("newwin.moveTo(0,0)")
           + CRLF + QStringLiteral("newwin.resizeTo(screen.availWidth,screen.availHeight)") + CRLF + QStringLiteral("}")
           + CRLF + QStringLiteral("}") + CRLF + QStringLiteral("</script>");
    return script;
}

// Returns just the opening tag; the caller adds the text and closes the link. The target is
// escaped for the script string and then for the attribute, as in PopupCall.
QString WindowOpenerLink(const QString& target)
{
    return QStringLiteral("<a href=\"#\" onclick=\"windowOpner('") + HtmlAttr(JsString(target))
           + QStringLiteral("'); return false\" style='text-decoration: none'>");
}

// Copies a file, replacing the target; throws on failure.
void CopyReplacing(const QString& source, const QString& target)
{
    // A target that is the source itself is left as it is.
    if (!PictureIO::CopyFileSafely(source, target))
        zk::throwFileError(target, QStringLiteral("copy"));
}

// Copies a file the caller found into a new name of the output, replacing
// an earlier copy; throws on failure. Read whole, then written as every page
// is (a copy onto itself leaves the file as it was).
void CopyIntoOutput(const QString& source, const QString& target)
{
    QFile in(source);
    const bool read = in.open(QIODevice::ReadOnly);
    const QByteArray bytes = read ? in.readAll() : QByteArray();
    // A read that breaks off shows up in error() and not in the returned bytes, so it is tested
    // before the write: the target isn't replaced by half a file. The error names the target even
    // when it was the source that couldn't be read.
    if (!read || in.error() != QFileDevice::NoError || !zk::WriteFileReplacing(target, bytes))
        zk::throwFileError(target, QStringLiteral("copy"));
}

// The local picture reference of a product in product_page (own copy or the
// fitted copy), or its web address; makes sure a local copy exists.
QString DetailPicture(PublishRun& run, const ProductRow& product)
{
    // Chooses in this order: the web address, the reduced copy, the full picture. The result is
    // either an absolute address or a bare file name beside the page, and later steps tell them
    // apart with IsWebAddress.
    RunState& st = run.state();
    const QString& web = product.ImagefilePath;
    // An address that SafeUrl refuses is passed over, and the product falls back to its local
    // picture.
    if (I(run, "Imgspickfrom") == 1 && !web.isEmpty() && !SafeUrl(web).isEmpty())
        return web;
    const QString& id = product.IdPict;
    const QString& fileName = product.PictFileName;
    const QString source = run.ownPicturePath(fileName);
    // Without an own picture there is nothing to measure or copy; the stored name is returned as
    // it is, and it may be empty.
    if (source.isEmpty())
        return fileName;
    const PublishRun::Measured m = run.measurePicture(source);
    const QDir target(run.productPagePath());
    // One side over the limit is enough. With a box of 400 by 300, a picture of 800 by 200 asks
    // for the reduced copy. If that copy isn't in the folder, the code goes on to the full
    // picture, so the page doesn't point at a missing file.
    if (st.FitToScreen && m.ok && (m.width > st.DetailBoxWidth || m.height > st.DetailBoxHeight)) {
        const QString reduced = ReducedPictureName(id);
        if (run.pictureFileExists(target.filePath(reduced)))
            return reduced;
    }
    // The full-size step copies pictures of products with a page of their
    // own; a product listed without one still gets its picture here.
    if (!run.pictureFileExists(target.filePath(fileName)) && QFileInfo(source).isFile())
        PictureIO::CopyFileSafely(source, target.filePath(fileName));
    return fileName;
}

QString CartScripts(PublishRun& run)
{
    // Empty until the cart folder has been written, so pages of a run without a cart don't load
    // scripts that aren't there. The language script comes ahead of nopcart.js.
    const RunState& st = run.state();
    if (!st.CartWritten)
        return QString();
    return QStringLiteral("<SCRIPT SRC='") + PubNames::ShoppingCart + QLatin1Char('/')
           + CartLanguageScriptName(st.CartLanguageCode) + QStringLiteral("'></SCRIPT>") + CRLF
           + QStringLiteral("<SCRIPT SRC='") + PubNames::ShoppingCart + QStringLiteral("/nopcart.js'></SCRIPT>") + CRLF;
}

}  // namespace

// ---- Helpers ----------------------------------------------------------------

int MagnifierShrinkFactor(int width)
{
    // Narrow pictures get a fixed factor. This also covers width 0, which ImgMappig passes when
    // there is no mapping picture or it couldn't be measured.
    if (width < 500)
        return 5;
    // Works out as width / 200, rounded. Halves go to the even neighbour: 900 gives 4.5 and so 4,
    // while 1100 gives 5.5 and so 6; 1200 gives exactly 6.
    return int(std::nearbyint(double(width) * 10.0 / 2000.0));   // halves to the even number
}

// Page name, without extension, for the zoom and magnifier pages. The page writers and the links
// in the views row both call it, which is what keeps a link and its file in agreement.
QString ViewPageBase(const QString& pictureFile)
{
    QString name = pictureFile;
    // Takes whichever slash comes last, as references may use either kind. With no slash both
    // searches give -1, and cut + 1 = 0 keeps the whole name.
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    name = name.mid(cut + 1);
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Strictly greater than 0, so a name that starts with its sole dot isn't emptied.
    // "Red.Chair.jpg" loses just the last part and becomes "Red.Chair".
    if (dot > 0)
        name = name.left(dot);
    return makeSafeFileName(name, true);
}

// Division by 6 rounded up, 6 being the number of products in one strip: 12 products give 2
// groups, 13 give 3, and 0 give 0.
int StripGroupCount(int count) { return count / 6 + (count % 6 > 0 ? 1 : 0); }

// ---- Enlarged view ----------------------------------------------------------

QString AddLgViewScript(PublishRun& run)
{
    // The no-right-click script is written into the popup by a single-quoted string of this
    // script, so it has to be turned into the inside of such a string first. The order of the
    // replacements below matters.
    QString rc = run.state().NoRightClickScript;
    // Backslashes come before quotes. The other way round, the backslash added in front of a quote
    // would be doubled and the quote would end the string.
    rc.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("'"), QStringLiteral("\\'"));
    // A real line break would cut the string off. The pair goes first so that CR LF becomes one
    // \n; replacing the single LF first would leave a stray CR behind.
    rc.replace(QStringLiteral("\r\n"), QStringLiteral("\\n")).replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    // An end tag inside the string would close the outer script element, since the HTML parser
    // doesn't look at script strings. Splitting it into joined pieces hides it. This must follow
    // the quote replacement, as the quotes it adds have to stay unescaped.
    rc.replace(QStringLiteral("</script>"), QStringLiteral("<'+'/'+'script>"), Qt::CaseInsensitive);
    // The script keeps a single popup in jkpopwin: the first call, or one after the window was
    // closed, opens it, and a later call resizes it. Its document is then written anew in either
    // case, so one window serves all pictures of a page.
    const QStringList lines = {
        QStringLiteral("<script type='text/javascript'>"),
        QStringLiteral("var popbackground='white'"),
        QStringLiteral("var windowtitle='Larger View'"),
        QStringLiteral("function detectexist(obj){"),
        QStringLiteral("return (typeof obj !='undefined')"),
        QStringLiteral("}"),
        QStringLiteral("function jkpopimage(imgpath1, popwidth, popheight, textdescription){"),
        QStringLiteral("function getpos(){"),
        QStringLiteral("leftpos=(detectexist(window.screenLeft))? screenLeft+document.body.clientWidth/2-popwidth/2 : "
                       "detectexist(window.screenX)? screenX+innerWidth/2-popwidth/2 : 0"),
        QStringLiteral("toppos=(detectexist(window.screenTop))? screenTop+document.body.clientHeight/2-popheight/2 : "
                       "detectexist(window.screenY)? screenY+innerHeight/2-popheight/2 : 0"),
        QStringLiteral("if (window.opera){"),
        QStringLiteral("leftpos-=screenLeft"),
        QStringLiteral("toppos-=screenTop"),
        QStringLiteral("}"),
        QStringLiteral("}"),
        QStringLiteral("getpos()"),
        QStringLiteral("var winattributes='width='+popwidth+',height='+popheight+',resizable=yes,left='+leftpos+',top='+toppos"),
        QStringLiteral("var bodyattribute=(popbackground.indexOf('.')!=-1)? 'background=\"'+popbackground+'\"' : "
                       "'bgcolor=\"'+popbackground+'\"'"),
        QStringLiteral("if (typeof jkpopwin=='undefined' || jkpopwin.closed)"),
        QStringLiteral("jkpopwin=window.open('','',winattributes)"),
        QStringLiteral("else{"),
        QStringLiteral("jkpopwin.resizeTo(popwidth, popheight+30)"),
        QStringLiteral("}"),
        QStringLiteral("jkpopwin.document.open()"),
        QStringLiteral("jkpopwin.document.write('<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">')"),
        QStringLiteral("jkpopwin.document.write('<html><head>") + rc
            + QStringLiteral("<title>'+windowtitle+'</title></head><body '+bodyattribute+'><img src=\"'+imgpath1+'\" "
                             "style=\"margin-bottom: 0.5em\"><br>'+textdescription+'</body></html>')"),
        QStringLiteral("jkpopwin.document.close()"),
        QStringLiteral("jkpopwin.focus()"),
        QStringLiteral("}"),
        QStringLiteral("</script>"),
    };
    return lines.join(CRLF) + CRLF;
}

void CopyFullSizeImgs(PublishRun& run)
{
    // Copies the full pictures that the enlarged view opens. Each copy gets the name that
    // AddLg_Zm_Sv_CloutRf builds for its link, makeSafeFileName of the picture's name, so both
    // places must keep the same rule.
    RunState& st = run.state();
    // Column 0 is the picture's file name; 1 and 2, code and name, serve only to label the job in
    // the log.
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT PictFileName, ItemCode, ItemName FROM Images, tblPictures WHERE tblPictures.IdPict = Images.PictId AND "
                       "Images.ProjectId = ? AND Images.includeimage <> 0 AND tblPictures.Flag = 0 ORDER BY [Index]"),
        {st.RunProjectId});
    const QDir folder(QDir(run.productPagePath()).filePath(PubNames::FullSizeImgs));
    QDir().mkpath(folder.path());
    PictureWorkAhead* ahead = run.pictureWorkAhead();
    // Jobs are gathered here when the run has a work-ahead queue, and handed over in one go after
    // the loop.
    std::vector<PictureWorkAhead::Job> copies;
    for (const QVariantList& r : rs.rows()) {
        const QString name = r.value(0).toString();
        const QString source = run.ownPicturePath(name);
        // A product without a picture on disk is skipped and doesn't stop the others.
        if (source.isEmpty() || !QFileInfo(source).isFile())
            continue;
        const QString target = folder.filePath(makeSafeFileName(name, true));
        if (ahead) {
            // Copied beside the pages; a copy that fails has the run
            // worked again one step after the other.
            // (A copy holds the file's bytes, nothing decoded.)
            copies.push_back({[source, target] {
                                  CopyReplacing(source, target);
                                  return true;
                              },
                              QFileInfo(source).size(),
                              ProductLogName(name, r.value(1).toString(), r.value(2).toString())});
            continue;
        }
        // Without the work-ahead queue, the copy goes to the current background writer if there is
        // one, else it is made on the spot. The lambda holds copies of both paths, because it may
        // run after this turn of the loop is over.
        if (zk::WriteBehind* behind = zk::WriteBehind::current())
            behind->submit(target, 0, [source, target] { CopyReplacing(source, target); });
        else
            CopyReplacing(source, target);
        run.yieldNow();
    }
    if (ahead)
        ahead->start(std::move(copies));
}

// ---- Zoom and magnifier -----------------------------------------------------

void makeZoompg(PublishRun& run, const QString& filename, const QString& pictId)
{
    // Writes the page of one picture, which lies one folder below the detail pages; hence the
    // "../" before the picture's name. The caller must have made sure that the picture is a local
    // one and that the support folder for the zoom exists.
    RunState& st = run.state();
    const QString zoomDir = QDir(run.productPagePath()).filePath(PubNames::ZoomView);
    // The script files are shared by all zoom pages, so they are copied with the first page of the
    // run and not again.
    if (!st.Cache.zoomFolderCopied) {
        const QString source = zk::FindCaseInsensitive(QDir(run.supportFolder()).filePath(QStringLiteral("zoom")));
        QDir().mkpath(zoomDir);
        QDirIterator it(source, QDir::Files);
        while (it.hasNext()) {
            it.next();
            // Published in lower case because the page asks for "zoom.js" in lower case, and many
            // web servers tell the cases apart.
            CopyReplacing(it.filePath(), QDir(zoomDir).filePath(it.fileName().toLower()));
        }
        // Set after the last copy: if one throws, the flag stays off and the next call copies the
        // files again.
        st.Cache.zoomFolderCopied = true;
    }
    QString page;
    // Room for the two long parts and the short fixed ones, to spare the appends below from
    // growing the buffer.
    page.reserve(1024 + st.DocTypeLine.size() + st.NoRightClickScript.size());
    Add(page, {st.DocTypeLine, u"<html>", CRLF, u"<head>", st.NoRightClickScript, CRLF});
    Add(page, {u"<title>Zoom View - ", HtmlEscape(Alt(run, S(run, "IPageTitle"), pictId)), u"</title>", CRLF});
    // The zoom script works in every current browser; it is always loaded.
    Add(page, {u"<script type='text/javascript' src=\"zoom.js\"></script>", CRLF});
    Add(page, {u"</head>", CRLF, u"<body>", CRLF, u"<table border='0' width='100%'>", CRLF, u"<tr>", CRLF,
               u"<td width='100%'>", CRLF, u"<img border='0' src='", HtmlAttr(QStringLiteral("../") + filename),
               u"' alt='", HtmlAttr(Alt(run, S(run, "IAddText"), pictId)), u"'>", CRLF, u"</td>", CRLF, u"</tr>", CRLF,
               u"</table>", CRLF});
    Add(page, {putLogoImg(run, 0), CRLF, u"</body>", CRLF, u"</html>"});
    WritePublishedFile(page, QDir(zoomDir).filePath(ViewPageBase(filename) + PubNames::PageExtension));
}

void ImgMappig(PublishRun& run, const QString& filename, bool MapFileExist, const QString& pictId)
{
    // Two kinds of page. With MapFileExist the picture is the mapping picture in the same folder,
    // measured for the shrink factor and shown through a clip of 400 by 300. Without it the
    // product's own picture one folder up is used, with width 0, so factor 5, and a clip of 240 by
    // 160.
    RunState& st = run.state();
    const QDir dir(QDir(run.productPagePath()).filePath(PubNames::MapView));
    int width = 0;
    if (MapFileExist) {
        // Measures the published copy, so the caller has to copy the mapping picture into the
        // folder before calling.
        const PublishRun::Measured m = run.measurePicture(dir.filePath(filename));
        width = m.ok ? m.width : 0;
    }
    const QString alt = Alt(run, S(run, "IAddText"), pictId);
    // One line after the other, CR LF between them.
    QString page;
    page.reserve(1024 + st.DocTypeLine.size() + st.NoRightClickScript.size());
    // The settings are declared in a script block of their own ahead of the tag that loads
    // utilmapzoomer.js, so they exist by the time that script runs. The empty thumb and dragimg
    // blocks further down are found by their ids.
    Add(page, {st.DocTypeLine, u"<html>", CRLF, u"<head>", CRLF, st.NoRightClickScript,
               u"<TITLE>Special Magnifying View - ", HtmlEscape(Alt(run, S(run, "IPageTitle"), pictId)), u"</TITLE>",
               CRLF, u"</HEAD>", CRLF, u"<BODY style=\"width:100%;overflow-x:hidden;overflow-y:scroll\">", CRLF,
               u"<SCRIPT>", CRLF, u"var shrinkfactor = ", num(MagnifierShrinkFactor(width)), CRLF,
               u"var thumbleft = 30", CRLF, u"var thumbtop = 30", CRLF, u"var largeleft = 300", CRLF,
               u"var largetop = 30", CRLF, MapFileExist ? QStringView(u"var clipwidth = 400") : QStringView(u"var clipwidth = 240"),
               CRLF, MapFileExist ? QStringView(u"var clipheight = 300") : QStringView(u"var clipheight = 160"), CRLF,
               u"</SCRIPT>", CRLF, u"<SCRIPT SRC='utilmapzoomer.js'></SCRIPT>", CRLF,
               u"<DIV style='position:absolute;visibility:hidden;' ID='large'>", CRLF});
    if (MapFileExist)
        Add(page, {u"<IMG NAME='largepic' SRC='", HtmlAttr(filename), u"' Alt=\"", HtmlAttr(alt), u"\"></DIV>"});
    else
        Add(page, {u"<IMG NAME='largepic' SRC='", HtmlAttr(QStringLiteral("../") + filename), u"' Alt='", HtmlAttr(alt),
                   u"'></DIV>"});
    Add(page, {CRLF, u"<DIV style='position:absolute;' ID='thumb'></DIV>", CRLF,
               u"<DIV style='position:absolute;' ID='dragimg'></DIV>", CRLF, u"</BODY></HTML>"});
    // The name comes from ViewPageBase, as in the link that opens this page.
    WritePublishedFile(page, dir.filePath(ViewPageBase(filename) + PubNames::PageExtension));
}

// ---- See also and attachments -----------------------------------------------

namespace {

// The see-also pairs and the products that may be shown as partners, read
// once per run: a partner list per product was a scan of the presentation per
// detail page.
void LoadSeeAlso(PublishRun& run)
{
    // Fills two tables: partners by product, and the products that have a page to link to.
    // MakeProductPages clears the loaded flag at the start of its step, so the tables are read
    // again for each run of it.
    auto& c = run.state().Cache;
    if (c.seeAlsoLoaded)
        return;
    c.seeAlsoPartners.clear();
    c.seeAlsoShown.clear();
    for (const QVariantList& r :
         run.db().query(QStringLiteral("SELECT IdPict1, IdPict2 FROM TblProductSeeAlso")).rows()) {
        if (r.value(0).isNull() || r.value(1).isNull())
            continue;
        // Ids are folded to one case here and in every lookup; a lookup with the raw id would miss
        // products stored in another case.
        const QString a = NoCaseKey(r.value(0).toString()), b = NoCaseKey(r.value(1).toString());
        // A pair counts both ways: the row (A, B) lists B under A and A under B. When (B, A) is
        // stored too, each partner is in the list twice; seeAlsoString removes the repeats.
        c.seeAlsoPartners[a].append(b);
        c.seeAlsoPartners[b].append(a);
    }
    // Partners with a detail page of this run (included, usable products), in
    // the order of the presentation's product index (id, then row).
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT tblPictures.ItemName, tblPictures.IDPict FROM tblPictures INNER JOIN Images ON "
                       "tblPictures.IDPict = Images.PictId WHERE tblPictures.Flag = 0 AND Images.ProjectId = ? "
                       "AND Images.includeimage <> 0 ORDER BY Images.PictId, Images.rowid"),
        {run.state().RunProjectId});
    int order = 0;
    for (const QVariantList& r : rs.rows()) {
        const QString key = NoCaseKey(r.value(1).toString());
        // The first row of a product settles its place and name, and later rows of the same id are
        // ignored. The counter moves on just for a new product.
        if (!c.seeAlsoShown.contains(key))
            c.seeAlsoShown.insert(key, {order++, r.value(0).toString(), r.value(1).toString()});
    }
    // Set last, so a query that throws leaves the tables marked as not loaded.
    c.seeAlsoLoaded = true;
}

}  // namespace

QString seeAlsoString(PublishRun& run, const QString& pictureId)
{
    // Returns the list of links and, when there is one, also sets strSeealsohead, the heading that
    // Additionallinkcontent puts above it.
    RunState& st = run.state();
    LoadSeeAlso(run);
    const QString self = NoCaseKey(pictureId);
    // Pointers into seeAlsoShown, which spares copying names and ids. They hold because the table
    // isn't changed while this function runs.
    QVector<const RunState::Lookups::SeeAlsoProduct*> partners;
    for (const QString& key : st.Cache.seeAlsoPartners.value(self)) {
        const auto it = st.Cache.seeAlsoShown.constFind(key);
        // Drops a product paired with itself, and partners that have no detail page in this run,
        // as a link to them would lead nowhere.
        if (key == self || it == st.Cache.seeAlsoShown.constEnd())
            continue;
        // Each product has one entry in the table, so comparing the pointers is enough to find a
        // repeat.
        if (std::find(partners.cbegin(), partners.cend(), &*it) == partners.cend())
            partners.append(&*it);
    }
    if (partners.isEmpty())
        return QString();
    // The partner lists are in the order of the pair rows; this puts them in the order of the
    // presentation's products.
    std::sort(partners.begin(), partners.end(), [](auto* x, auto* y) { return x->order < y->order; });
    // The anchor's name is the target of the "#seealso" link in the views row; both must stay the
    // same.
    st.strSeealsohead = QStringLiteral("<a name='seealso'>")
                        + fullpgContentCSSreference(run, 2, HtmlEscape(st.Captions.strSeealsocaption), true, 0)
                        + QStringLiteral("</a>");
    QString out = QStringLiteral("<table>") + CRLF;
    for (const auto* p : partners)
        out += QStringLiteral("<tr><td class=fullpgcontentformat><a href='") + HtmlAttr(DetailPageName(p->id))
               + QStringLiteral("' style='text-decoration: none'>")
               + fullpgContentCSSreference(run, 1, HtmlEscape(p->name), true, 0) + QStringLiteral("</a>&nbsp;</td></tr>")
               + CRLF;
    return out + QStringLiteral("</table>");
}

QString Filelinks(PublishRun& run, const QString& pictureId, int linkType)
{
    // Type 0 lists external files, anything else annexures. The two have their own table, data
    // folder, published folder, anchor and heading, but share this code and the row layout.
    // Besides returning the list, a call copies the files into the output and sets the heading in
    // the run's state.
    RunState& st = run.state();
    const bool ext = linkType == 0;
    // Every product's rows, read once per run (by NOCASE id, in ID order).
    auto& byProduct = st.Cache.fileLinks[ext ? 0 : 1];
    // Each type has its own slot, 0 or 1, in the cached rows, file paths and flags, so loading one
    // leaves the other alone.
    if (!st.Cache.fileLinksLoaded[ext ? 0 : 1]) {
        byProduct.clear();
        const zk::Recordset all = run.db().query(
            QStringLiteral("SELECT IdPict, DesName, DesPath, FileName, WLFile, DesDisplayNote FROM %1 ORDER BY ID")
                .arg(ext ? QStringLiteral("TblExternalFile") : QStringLiteral("TblDisplayBigSizeNote")));
        for (const QVariantList& r : all.rows())
            if (!r.value(0).isNull())
                byProduct[NoCaseKey(r.value(0).toString())].append(r);
        // The paths found and the note that the folder exists belong to the rows just replaced, so
        // they start afresh with them.
        st.Cache.fileLinkSources[ext ? 0 : 1].clear();
        st.Cache.fileLinkFolderMade[ext ? 0 : 1] = false;
        st.Cache.fileLinksLoaded[ext ? 0 : 1] = true;
    }
    const auto found = byProduct.constFind(NoCaseKey(pictureId));
    if (found == byProduct.constEnd())
        return QString();
    const QVector<QVariantList>& fileRows = *found;
    const QString dataSub = ext ? QStringLiteral("EFA") : QStringLiteral("BSDA");
    const QString published = ext ? PubNames::ExternalFiles : PubNames::Annexures;
    const QString rowClass = ext ? QStringLiteral("class=fullpgcontentformat") : QStringLiteral("class='fullpgcontentformat'");
    const QDir outDir(QDir(run.productPagePath()).filePath(published));
    auto& sources = st.Cache.fileLinkSources[ext ? 0 : 1];
    bool& folderMade = st.Cache.fileLinkFolderMade[ext ? 0 : 1];
    QString rows;
    int n = 0;
    for (const QVariantList& r : fileRows) {
        // Column 4 decides what the row points at: a file to copy from the data folder, or the
        // address in column 2.
        const bool copied = r.value(4).toInt() != 0;
        const QString fileName = r.value(3).toString();
        const QString desName = fullpgContentCSSreference(run, 1, HtmlEscape(r.value(1).toString()), true, 0);
        QString href;
        // The output folder is made at the first row that needs it, so a presentation with web
        // links alone gets no empty folder.
        if (copied && !folderMade) {
            QDir().mkpath(outDir.path());
            folderMade = true;
        }
        if (copied && !fileName.isEmpty()) {
            // A name with a path in it could reach outside the data folder, so such a row is
            // dropped.
            if (!IsPlainFileName(fileName))
                continue;
            auto found = sources.constFind(fileName);
            if (found == sources.constEnd()) {
                const QString path =
                    zk::FindCaseInsensitive(QDir(QDir(run.dataFolder()).filePath(dataSub)).filePath(fileName));
                const QFileInfo info(path);
                // A file that isn't there is stored as an empty path, so several products that
                // name the same file cost one search, whether it exists or not. The size is kept
                // for the background writer.
                found = sources.insert(fileName, info.isFile() ? std::pair(path, info.size()) : std::pair(QString(), qint64(0)));
            }
            const QString source = found->first;
            if (source.isEmpty())
                continue;
            // The extension is carried over in lower case. For a product whose file-name id is P7,
            // a first row with the extension PDF is published as P7_0.pdf, and without any
            // extension as P7_0.
            const QString ext2 = PlainExtension(fileName);
            // id, "_", counter: two products' copies can never share a name.
            const QString name = SafeProductId(pictureId) + QLatin1Char('_') + num(n)
                                 + (ext2.isEmpty() ? QString() : QLatin1Char('.') + ext2.toLower());
            // Copied on another thread while the pages go on (a copy that
            // fails ends the detail pages with its error once they are done).
            const QString target = outDir.filePath(name);
            if (zk::WriteBehind* behind = zk::WriteBehind::current())
                behind->submit(target, found->second, [source, target] { CopyIntoOutput(source, target); });
            else
                CopyIntoOutput(source, target);
            // Relative to the detail page, which lies in the folder above the published files.
            href = HtmlAttr(published + QLatin1Char('/') + name);
        } else if (!copied && !r.value(2).toString().isEmpty()) {
            href = UrlAttr(r.value(2).toString());
            // UrlAttr gives an empty text for an address it won't link, and the row is then left
            // out. It still counts, so the numbers in later file names don't depend on whether the
            // address was accepted.
            if (href.isEmpty()) {
                ++n;
                continue;
            }
        } else {
            // Neither a file name nor an address, so there is nothing to link to.
            ++n;
            continue;
        }
        rows += QStringLiteral("<tr><td ") + rowClass + QStringLiteral("><a href='") + href
                + QStringLiteral("' style='text-decoration: none'>") + desName + QStringLiteral("</a>&nbsp;</td></tr>")
                + CRLF;
        const QString note = r.value(5).toString();
        // A note gets a row of its own below the link and a spacer row after it. One made of
        // blanks is treated as none.
        if (!note.trimmed().isEmpty())
            rows += (ext ? QStringLiteral("<tr><td >") : QStringLiteral("<tr><td>")) + NavFont(run, HtmlEscape(note))
                    + QStringLiteral("&nbsp;</td></tr>") + CRLF + QStringLiteral("<tr><td height=10>&nbsp;</td></tr>")
                    + CRLF;
        // Set once a row has really been written. A product without rows leaves the heading of an
        // earlier one in place, which doesn't show because Additionallinkcontent looks at the list
        // before it uses the heading.
        QString& head = ext ? st.strExternalfileshead : st.strAnnexureshead;
        head = (ext ? QStringLiteral("<a name='externalfiles'>") : QStringLiteral("<a name='annexures'>"))
               + fullpgContentCSSreference(
                   run, 2, HtmlEscape(ext ? st.Captions.strExternalfilescaption : st.Captions.strAnnexurescaption), true, 0)
               + QStringLiteral("</a>");
        ++n;
    }
    // Rows were stored but none could be linked: an empty result tells the views row to leave the
    // section out.
    if (rows.isEmpty())
        return QString();
    return QStringLiteral("<table>") + CRLF + rows + QStringLiteral("</tr></table>");
}

// ---- Close-outs -------------------------------------------------------------

bool CopyPicture(PublishRun& run, const QString& picturePath, const QString& closeoutName)
{
    // Makes the small picture of one close-out, at most 90 by 90. It answers false instead of
    // throwing, so one broken picture costs its own cell and not the product's whole page.
    try {
        const QString target =
            QDir(QDir(run.productPagePath()).filePath(PubNames::Closeout)).filePath(closeoutName + QStringLiteral(".jpg"));
        QSize size;
        // The header is enough to learn the size; the picture itself is decoded further down, and
        // just when it has to shrink.
        if (!PictureClient::ReadHeader(picturePath, size) || !size.isValid())
            return false;
        // A picture of exactly 90 by 90 or less is copied as it is, so small ones aren't
        // compressed a second time.
        if (size.width() > 90 || size.height() > 90) {
            const QImage image = PictureClient::Decode(picturePath, PictureIO::FittedSize(size, 90, 90));
            if (image.isNull())
                return false;
            // Flattened first because JPEG can't hold transparency.
            return PictureIO::WriteJpeg(PictureIO::Flatten(image), target, 100);
        }
        CopyReplacing(picturePath, target);
        return true;
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

QString MakeCloseOut(PublishRun& run, const QString& productKey, const QString& heading, bool pageMode)
{
    // Has two forms. In page mode it writes a separate page into the close-out folder and returns
    // the cell that links to it. Otherwise it returns the block of rows for the detail page
    // itself, or an empty text when no picture could be published. Thumbnails and full pictures
    // are copied in both.
    RunState& st = run.state();
    // Every product's close-outs, read once per run (by NOCASE id, in CloseID order).
    if (!st.Cache.closeoutsLoaded) {
        st.Cache.closeouts.clear();
        const zk::Recordset all =
            run.db().query(QStringLiteral("SELECT PictId, CFileName FROM tblCloseout ORDER BY CloseID"));
        for (const QVariantList& r : all.rows())
            if (!r.value(0).isNull())
                st.Cache.closeouts[NoCaseKey(r.value(0).toString())].append(r);
        st.Cache.closeoutsLoaded = true;
        // Their headers asked of the picture workers many at a time (each
        // close-out's copy reads its header first).
        QStringList pictures;
        // The list is built from all rows, not just this product's, since this branch runs once.
        // Names that aren't plain file names are left out, as the loop below skips them too.
        const QDir closeouts(QDir(run.dataFolder()).filePath(QStringLiteral("Closeout")));
        for (const QVariantList& r : all.rows())
            if (!r.value(0).isNull() && IsPlainFileName(r.value(1).toString()))
                pictures.append(closeouts.filePath(r.value(1).toString()));
        PictureAnswers::Prefetch(PictureWorkers::Op::Header, pictures);
    }
    const auto found = st.Cache.closeouts.constFind(NoCaseKey(productKey));
    // No close-outs: neither a page nor a link, in either form.
    if (found == st.Cache.closeouts.constEnd())
        return QString();
    const QVector<QVariantList>& closeRows = *found;
    const QDir closeDir(QDir(run.productPagePath()).filePath(PubNames::Closeout));
    const QDir fullDir(closeDir.filePath(PubNames::CloseoutFullSize));
    // Lies inside the close-out folder, so making it makes both; the thumbnails and the page need
    // the outer one.
    QDir().mkpath(fullDir.path());
    const QString pageName = SafeProductId(productKey);
    QString text, linkCell;
    if (pageMode) {
        // The thumbnails open through jkpopimage, so the script is needed here even when the
        // enlarged view is switched off and nobody has made it yet.
        if (st.EnlargeViewScript.isEmpty())
            st.EnlargeViewScript = AddLgViewScript(run);
        linkCell = QStringLiteral("<td>|&nbsp") + WindowOpenerLink(PubNames::Closeout + QLatin1Char('/') + pageName
                                                                     + PubNames::PageExtension)
                   + st.DetailValueFontOpen + HtmlEscape(st.PubCaptionCloseouts) + st.DetailValueFontClose
                   + QStringLiteral("</a></td>");
        // The close-out page lies one folder below the detail pages.
        QString body = st.BodyTag;
        // The body tag was made for the detail pages; its background picture has to be reached
        // from one level deeper.
        body.replace(QStringLiteral("Background='"), QStringLiteral("Background='../"));
        text = st.DocTypeLine + QStringLiteral("<html>") + CRLF
               + (F(run, "RightClick") ? st.NoRightClickScript : QString()) + QStringLiteral("<head>") + CRLF
               + QStringLiteral("<title>") + HtmlEscape(st.PubCaptionCloseouts) + QStringLiteral(" of ")
               + HtmlEscape(Alt(run, S(run, "IPageTitle"), productKey)) + QStringLiteral("</title>") + CRLF
               + st.EnlargeViewScript + CRLF + QStringLiteral("</head>") + CRLF + body + QStringLiteral("<tr><td>");
    } else {
        text = QStringLiteral("<tr><td>");
    }
    text += QStringLiteral("<table>") + QStringLiteral("<tr><td height=20></td></tr>") + CRLF + QStringLiteral("<tr><td ")
            + fullpgContentCSSreference(run, 2, QString(), false, 0) + QStringLiteral("><a name='additionalimgs'>")
            + fullpgContentCSSreference(run, 2, HtmlEscape(heading), true, 0) + CRLF + QStringLiteral("</a></td></tr>")
            + QStringLiteral("<tr><td>") + CRLF + QStringLiteral("<table width=100% align=center>") + CRLF;
    QString rows, cells;
    int n = 0, slot = 0;
    bool anyRow = false;
    const int total = int(closeRows.size());
    for (const QVariantList& r : closeRows) {
        const QString cfile = r.value(1).toString();
        // Numbered by the place of the row, counting those that are skipped. If the first of three
        // pictures is missing, the other two are still called _1 and _2.
        const QString base = pageName + QLatin1Char('_') + num(n);
        ++n;
        ++slot;
        const QString source = IsPlainFileName(cfile)
                                   ? zk::FindCaseInsensitive(
                                         QDir(QDir(run.dataFolder()).filePath(QStringLiteral("Closeout"))).filePath(cfile))
                                   : QString();
        // The tests run from left to right, so CopyPicture, which writes the thumbnail, is reached
        // just for a file that exists. If it fails there is no cell and no full-size copy.
        if (!source.isEmpty() && QFileInfo(source).isFile() && CopyPicture(run, source, base)) {
            const PublishRun::Measured m = run.measurePicture(source);
            const QString ext = PlainExtension(cfile).toLower();
            const QString full = base + (ext.isEmpty() ? QString() : QLatin1Char('.') + ext);
            // The two forms sit in different folders. From the separate page the thumbnail is
            // beside it; from a detail page the path has to start with the close-out folder. The
            // full picture below follows the same rule.
            const QString thumbRef = pageMode ? base + QStringLiteral(".jpg")
                                              : PubNames::Closeout + QLatin1Char('/') + base + QStringLiteral(".jpg");
            const QString fullRef = pageMode ? PubNames::CloseoutFullSize + QLatin1Char('/') + full
                                             : PubNames::Closeout + QLatin1Char('/') + PubNames::CloseoutFullSize
                                                   + QLatin1Char('/') + full;
            // The popup takes the size of the original picture, not that of the thumbnail.
            cells += QStringLiteral("<td width=100>") + CRLF + QStringLiteral("<a href='#' onClick=\"")
                     + PopupCall(fullRef, m.width, m.height) + QStringLiteral("\" style='text-decoration: none'>")
                     + QStringLiteral("<img border=0 src=") + HtmlAttr(thumbRef) + QStringLiteral("></a>") + CRLF
                     + QStringLiteral("</td>") + CRLF;
            CopyIntoOutput(source, fullDir.filePath(full));
        }
        // Closes a table row after four close-outs or after the last one. Skipped pictures use up
        // a slot: with six rows of which the second is missing, the first table row has three
        // cells and the second has two.
        if (slot == 4 || n == total) {
            // If all pictures of a group were skipped, no empty table row is written.
            if (!cells.isEmpty()) {
                rows += QStringLiteral("<tr>") + CRLF + cells + CRLF + QStringLiteral("</tr>") + CRLF;
                anyRow = true;
            }
            cells.clear();
            slot = 0;
        }
    }
    text += rows + QStringLiteral("</table>") + CRLF + QStringLiteral("</td></tr>") + CRLF + QStringLiteral("</table>");
    if (pageMode) {
        text += CRLF + putLogoImg(run, 0) + CRLF + QStringLiteral("</body>") + CRLF + QStringLiteral("</html>");
        WritePublishedFile(text, closeDir.filePath(pageName + PubNames::PageExtension));
        return linkCell;
    }
    // Without a single published picture the heading and the frame are dropped as well, and the
    // caller then adds no link to them.
    if (!anyRow)
        return QString();
    return text + QStringLiteral("</td></tr>");
}

// ---- Views row --------------------------------------------------------------

QString AddLg_Zm_Sv_CloutRf(PublishRun& run, ViewsRowArgs& a)
{
    // Builds the row of links above the picture, and on the way does the work behind each link: it
    // writes the zoom and magnifier pages, copies files and fills strCloseout, strSeealso,
    // strExternalfiles and strAnnexures. The page builder reads those fields afterwards, so this
    // must be called once per product and before them.
    RunState& st = run.state();
    const QString attrs = NavAttrs(run);
    const PageCaptions& cap = st.Captions;
    QString row;
    row.reserve(1024);
    // A bar goes between cells but not before the first. It looks at what has been added so far,
    // so a view that drops out leaves no stray bar.
    auto sep = [&] { return row.isEmpty() ? QStringView() : QStringView(u"|"); };
    // The zoom and magnifier pages reach the picture through "../", which works for a local name
    // but not for a web address.
    const bool localPicture = !IsWebAddress(a.pictureRef);
    if (F(run, "Enlargeview")) {
        const QString source = run.ownPicturePath(a.enlargedFile);
        const PublishRun::Measured m = source.isEmpty() ? PublishRun::Measured{} : run.measurePicture(source);
        // An unreadable picture gets no link (no size of another picture).
        if (m.ok) {
            st.lngPicwidth = m.width;
            st.lngPicheight = m.height;
            // The target's name is built exactly as CopyFullSizeImgs names its copy.
            Add(row, {u"<td ", attrs, u"><a href='#' onClick=\"",
                      PopupCall(PubNames::FullSizeImgs + QLatin1Char('/') + makeSafeFileName(a.enlargedFile, true),
                                m.width, m.height),
                      u"\" style='text-decoration: none'>", NavCaption(run, cap.strLargeviewcaption),
                      u"</a>&nbsp;</td>"});
        }
    }
    // Web addresses keep their case; local names are linked as copied.
    // The support files are looked up once per run.
    auto& sf = st.Cache.supportFiles;
    // Checked once, as the support folder is the same for all products. The magnifier needs both
    // its script and its picture; if one is missing, no product gets that view.
    if (!sf.read) {
        const QString support = run.supportFolder();
        sf.zoomDir = QFileInfo(zk::FindCaseInsensitive(QDir(support).filePath(QStringLiteral("zoom")))).isDir();
        sf.mapJs = zk::FindCaseInsensitive(QDir(support).filePath(QStringLiteral("utilmapzoomer.js")));
        sf.dragGif = zk::FindCaseInsensitive(QDir(support).filePath(QStringLiteral("dragimg.gif")));
        sf.mapFiles = QFileInfo(sf.mapJs).isFile() && QFileInfo(sf.dragGif).isFile();
        sf.read = true;
    }
    // All four are needed: the setting, a local picture, a name, and the support files that
    // makeZoompg copies.
    if (F(run, "Zoomview") && localPicture && !a.pictureRef.isEmpty() && sf.zoomDir) {
        makeZoompg(run, a.pictureRef, a.productKey);
        Add(row, {u"<td ", attrs, u">", sep(), u"&nbsp;",
                  WindowOpenerLink(PubNames::ZoomView + QLatin1Char('/') + ViewPageBase(a.pictureRef)
                                   + PubNames::PageExtension),
                  NavCaption(run, cap.strZoomviewcaption), u"</a>&nbsp;</td>"});
    }
    const QString& mapJs = sf.mapJs;
    const QString& dragGif = sf.dragGif;
    if (F(run, "ImgMap") && sf.mapFiles) {
        const QDir mapDir(QDir(run.productPagePath()).filePath(PubNames::MapView));
        // Copies the shared magnifier files at the first product that needs them, so a run without
        // such a page gets no folder. The flag is set after both copies, so a failed one is tried
        // again with the next product.
        auto prepare = [&] {
            if (st.Cache.mapFolderPrepared)
                return;
            QDir().mkpath(mapDir.path());
            CopyReplacing(mapJs, mapDir.filePath(QStringLiteral("utilmapzoomer.js")));
            CopyReplacing(dragGif, mapDir.filePath(QStringLiteral("dragimg.gif")));
            st.Cache.mapFolderPrepared = true;
        };
        const QString mapName = a.mapPictureFile;
        const QString mapSource =
            IsPlainFileName(mapName)
                ? zk::FindCaseInsensitive(QDir(QDir(run.dataFolder()).filePath(QStringLiteral("MappingImgs"))).filePath(mapName))
                : QString();
        // Existing and readable are kept apart on purpose: below, a missing mapping picture can be
        // replaced by the product's own, an unreadable one can't.
        const bool mapExists = !mapSource.isEmpty() && QFileInfo(mapSource).isFile();
        const bool mapReadable = mapExists && run.measurePicture(mapSource).ok;
        QString pageFor;
        auto cell = [&](const QString& file) {
            Add(row, {u"<td ", attrs, u">", sep(), u"&nbsp;",
                      WindowOpenerLink(PubNames::MapView + QLatin1Char('/') + ViewPageBase(file) + PubNames::PageExtension),
                      NavCaption(run, cap.strMapviewcaption), u"</a>&nbsp;</td>"});
        };
        // With this setting a product without a usable mapping picture gets no magnifier link at
        // all. Without it, the last branch falls back to the product's own picture, but just when
        // there is no mapping picture.
        if (F(run, "IncludeOnlyMapImg")) {
            if (mapReadable) {
                prepare();
                // Has to come before ImgMappig, which measures the copy in the map folder.
                CopyIntoOutput(mapSource, mapDir.filePath(mapName));
                cell(mapName);
                ImgMappig(run, mapName, true, a.productKey);
            }
        } else if (mapExists) {
            if (mapReadable) {
                prepare();
                CopyIntoOutput(mapSource, mapDir.filePath(mapName));
                cell(mapName);
                ImgMappig(run, mapName, true, a.productKey);
            }
        } else if (localPicture && !a.pictureRef.isEmpty()) {
            prepare();
            cell(a.pictureRef);
            ImgMappig(run, a.pictureRef, false, a.productKey);
        }
    }
    if (F(run, "Additionalimgs")) {
        // Stye3 asks for a separate page and gets a ready cell back. makeFullpg takes the other
        // branch and adds the stored block near the end of its page, where the link's anchor lies.
        if (a.closeoutsOnOwnPage) {
            row += MakeCloseOut(run, a.productKey, a.closeoutHeading, true);
        } else {
            st.strCloseout = MakeCloseOut(run, a.productKey, a.closeoutHeading, false);
            if (!st.strCloseout.trimmed().isEmpty())
                Add(row, {u"<td ", attrs, u">", sep(), u"&nbsp;<a href='#additionalimgs' style='text-decoration: none'>",
                          NavCaption(run, cap.strCloseoutscaption), u"</a></td>", CRLF});
        }
    }
    // Stores the list for the page and adds the jump link if there is something to jump to. The
    // field is overwritten even with an empty value, which clears the list of the product before.
    auto section = [&](bool on, QString& field, const QString& value, QStringView anchor, const QString& caption) {
        if (!on)
            return;
        field = value;
        if (!field.isEmpty())
            Add(row, {u"<td ", attrs, u">", sep(), u"&nbsp;<a href='#", anchor, u"' style='text-decoration: none'>",
                      NavCaption(run, caption), u"</a></td>", CRLF});
    };
    // The list is worked out as an argument, so seeAlsoString has already set its heading when
    // section looks at the value. The two file lists below work the same way.
    if (F(run, "Seealso")) {
        st.strSeealso.clear();
        section(true, st.strSeealso, seeAlsoString(run, a.productKey), u"seealso", cap.strSeealsocaption);
    }
    if (F(run, "Externalfiles"))
        section(true, st.strExternalfiles, Filelinks(run, a.productKey, 0), u"externalfiles", cap.strExternalfilescaption);
    if (F(run, "Annexure"))
        section(true, st.strAnnexures, Filelinks(run, a.productKey, 1), u"annexures", cap.strAnnexurescaption);
    // No view at all gives an empty text and not an empty table.
    if (row.isEmpty())
        return QString();
    QString out;
    out.reserve(row.size() + 32);
    Add(out, {u"<table>", CRLF, u"<tr>", row, CRLF, u"</tr>", CRLF, u"</table>"});
    return out;
}

// ---- Fields of offers and orders, foot block --------------------------------

QString extraFieldsString(PublishRun& run, const zk::Recordset& product)
{
    // Turns the recordset's current row into a ProductRow, so both kinds of caller share one set
    // of rules.
    return extraFieldsString(run, ProductRowOf(product));
}

QString extraFieldsString(PublishRun& run, const ProductRow& product)
{
    // The rows that DetailFieldsBlock adds for catalogue types 2 and 3. Each one needs its switch
    // and a value; a missing value leaves the row out and not an empty cell.
    const RunState& st = run.state();
    const PageCaptions& cap = st.Captions;
    const QString cur = st.PageCurrency;
    QString out;
    const QVariant& exportName = product.ExportName;
    if (F(run, "IShowExportName") && !exportName.isNull() && !exportName.toString().trimmed().isEmpty())
        out += FieldRow(run, cap.strCommentscaption, HtmlEscape(exportName.toString()));
    const QVariant& qty = product.Quantity;
    if (F(run, "IShowQuantity") && Present(qty))
        out += FieldRow(run, cap.strQuantitycaption, HtmlEscape(NumberFormat::General(qty.toDouble())));
    const QVariant& rate = product.MainPrice;
    // Here the main price is shown under the rate caption; DetailFieldsBlock skips its own price
    // row for these types, so it doesn't appear twice.
    if (F(run, "IShowPrice") && !rate.isNull() && rate.toDouble() > 0)
        out += FieldRow(run, cap.strRatecaption + QStringLiteral(" (") + cur + QStringLiteral("):-"),
                        NumberFormat::Format(rate.toDouble(), QStringLiteral("##,###.00")));
    const QVariant& amount = product.Amount;
    if (F(run, "IShowAmount") && !amount.isNull() && amount.toDouble() > 0)
        out += FieldRow(run, cap.strAmountcaption + QStringLiteral(" (") + cur + QStringLiteral("):-"),
                        NumberFormat::Format(amount.toDouble(), QStringLiteral("##,###.00")));
    const QVariant& moq = product.MOQty;
    // A minimum of 0 means there is none, so unlike the quantity above it is tested for 0 and left
    // out.
    if (F(run, "IShowMOQty") && Present(moq) && moq.toDouble() != 0)
        out += FieldRow(run, cap.strMinorderquantitycaption, HtmlEscape(NumberFormat::General(moq.toDouble())));
    return out;
}

QString Additionallinkcontent(PublishRun& run)
{
    // Puts see-also, external files and annexures side by side. It works from fields that the
    // views row has set, so it gives the content of whichever product was handled last.
    const RunState& st = run.state();
    if (st.strSeealso.isEmpty() && st.strExternalfiles.isEmpty() && st.strAnnexures.isEmpty())
        return QString();
    const QString colour = S(run, "FullContentcontainerbgcolor");
    // The attribute is left out when no colour is set, instead of being written without a value.
    const QString bg = colour.isEmpty() ? QString() : QStringLiteral(" bgcolor=") + HtmlAttr(colour);
    const QString headAttrs = fullpgContentCSSreference(run, 2, QString(), false, 200);
    const struct {
        // References to the texts in the run's state, so nothing is copied; they are used up
        // before this function returns.
        const QString& list;
        const QString& head;
    } sections[] = {{st.strSeealso, st.strSeealsohead},
                    {st.strExternalfiles, st.strExternalfileshead},
                    {st.strAnnexures, st.strAnnexureshead}};
    QString out = CRLF + QStringLiteral("<tr><td>") + CRLF + CRLF + QStringLiteral("<table>") + CRLF + QStringLiteral("<tr>");
    // The headings form one table row and the lists the next. Both loops leave out the same
    // sections, which keeps each heading above its own list.
    for (const auto& s : sections)
        if (!s.list.isEmpty())
            out += QStringLiteral("<td ") + headAttrs + QStringLiteral(">") + s.head + QStringLiteral("</td>");
    out += QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>");
    for (const auto& s : sections)
        if (!s.list.isEmpty())
            out += QStringLiteral("<td valign='top'") + bg + QStringLiteral(">") + s.list + QStringLiteral("</td>");
    out += CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + QStringLiteral("</td></tr>");
    return out;
}

// ---- Fields block and purchase rows -----------------------------------------

QString DetailFieldsBlock(PublishRun& run, const zk::Recordset& product)
{
    return DetailFieldsBlock(run, ProductRowOf(product));
}

QString DetailFieldsBlock(PublishRun& run, const ProductRow& product)
{
    // Produces rows for a table that the caller has opened, and closes that table with its cell
    // and row before the brief note. The closing tags aren't at the end, so the caller's markup
    // after the block has to match.
    const RunState& st = run.state();
    const PageCaptions& cap = st.Captions;
    const int kind = I(run, "Catalogtype");
    const bool offer = kind == 2 || kind == 3;
    QString out;
    // In style 1 the translation script goes inside the fields table; makeFullpg places it above
    // the picture for style 0. Each style thus shows it once.
    if (S(run, "IStyle") == QLatin1String("1") && !st.LanguageTranslationScript.isEmpty())
        out += QStringLiteral("<tr><td colspan=2>") + st.LanguageTranslationScript + QStringLiteral("</td></tr>") + CRLF;
    if (offer)
        out += extraFieldsString(run, product);
    if (F(run, "IShowCode") && !product.ItemCode.isEmpty())
        out += FieldRow(run, cap.strItemcodecaption, HtmlEscape(product.ItemCode));
    const QVariant& main = product.MainPrice;
    // Offers have their price from extraFieldsString already. For the others a price that is
    // missing, 0 or negative gives no row.
    if (!offer && F(run, "IShowPrice") && !main.isNull() && N(main) > 0) {
        QString value;
        // With a main price of 100 and a discounted one of 90, the cell shows 100 struck through
        // and 90 below it, after the price caption in brackets. Otherwise it holds the main price
        // alone.
        if (HasDiscount(run, product))
            value = QStringLiteral("<strike> ") + PriceText(N(main)) + QStringLiteral("</strike><br>(")
                    + HtmlEscape(cap.strPricecaption) + QStringLiteral(") ") + PriceText(N(product.PriceInd));
        else
            value = PriceText(N(main));
        out += FieldRow(run, cap.strPricecaption + QStringLiteral(" (") + st.PageCurrency + QStringLiteral(")"), value);
    }
    if (F(run, "IShowDimen") && !product.Dimension.isEmpty())
        out += FieldRow(run, cap.strDimensioncaption, HtmlEscape(product.Dimension));
    if (F(run, "IShowVolume")) {
        const QString unit = st.VolumeInCbm ? cap.strCbmcaption : cap.strCbfcaption;
        // Offers carry their own volume. Other types pick the cubic-metre or cubic-feet column by
        // the same flag that chose the unit's caption, so number and unit belong together.
        const QVariant& v = offer ? product.Volume : st.VolumeInCbm ? product.CBM : product.CBF;
        // A text that can't be read as a number counts as 0 and is left out.
        if (!v.isNull() && NumberInput::CellNumber(v).value_or(0) > 0)
            out += FieldRow(run, cap.strVolumecaption, HtmlEscape(NumberFormat::Stored(v) + QStringLiteral(" ") + unit));
    }
    const QVariant& weight = product.ItemWeight;
    if (F(run, "IShowweight") && !weight.isNull() && N(weight) > 0) {
        const QVariant& unit = product.ItemUnit;
        // Stays empty when no unit is stored or the lookup refuses it. The weight is shown all the
        // same, with empty brackets in the caption, and the page goes on.
        QString symbol;
        if (!unit.isNull()) {
            try {
                symbol = weightSymbol(run, unit.toInt());
            } catch (const zk::AppError&) {
                symbol.clear();
            }
        }
        out += FieldRow(run, cap.strWeightcaption + QStringLiteral(" (") + symbol + QStringLiteral(")"),
                        NumberFormat::General(N(weight)));
    }
    // Ends the fields table and the row around it. The note then starts a row of the enclosing
    // table, so it isn't squeezed into the two columns of the fields.
    out += QStringLiteral("</table>") + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF;
    const QString& note = product.Briefnote;
    if (F(run, "IShowBriefnotes") && !note.trimmed().isEmpty())
        out += QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF
               + QStringLiteral("<Table width=100% align=left cellspacing=7 bgcolor=")
               + HtmlAttr(S(run, "FullContentcontainerbgcolor")) + QStringLiteral(">") + QStringLiteral("<tr><td colspan=2 ")
               + fullpgContentCSSreference(run, 1, QString(), false, 0) + QStringLiteral(">")
               + fullpgContentCSSreference(run, 1, HtmlEscape(note), true, 0) + QStringLiteral("</td></tr>") + CRLF
               + QStringLiteral("</table>") + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF;
    return out;
}

QString DetailPurchaseRows(PublishRun& run, const zk::Recordset& product)
{
    return DetailPurchaseRows(run, ProductRowOf(product));
}

QString DetailPurchaseRows(PublishRun& run, const ProductRow& product)
{
    // The cart form has priority: once a cart was written, the buy-now link isn't considered, even
    // if the product has one.
    const RunState& st = run.state();
    const QString align = HtmlAttr(S(run, "CellHAlign"));
    if (st.CartWritten) {
        const QVariant& main = product.MainPrice;
        QString price;
        // Either price switch will do. If both are off or there is no positive price, the field is
        // sent empty.
        if ((F(run, "IShowPrice") || F(run, "ShowPrice")) && !main.isNull() && N(main) > 0)
            price = HasDiscount(run, product) ? CartPriceText(N(product.PriceInd)) : CartPriceText(N(main));
        // The submit handler takes its data from the fields of this form, so their names are part
        // of the agreement with the cart's script and can't be changed here alone.
        QString out = QStringLiteral("<form name='order' action='") + PubNames::ShoppingCart
                      + QStringLiteral("/managecart.html' onSubmit='AddToCart(this);'>") + CRLF;
        out += QStringLiteral("<input type='hidden' name='ID_NUM' value='") + HtmlAttr(product.ItemCode)
               + QStringLiteral("'>") + CRLF;
        out += QStringLiteral("<input type='hidden' name='NAME' value='") + HtmlAttr(product.ItemName)
               + QStringLiteral("'>") + CRLF;
        // Written in the C locale, with a point as the decimal mark whatever marks the page shows,
        // because a script reads it and not a person.
        out += QStringLiteral("<input type='hidden' name='SHIPPING' value='")
               + NumberFormat::General(N(product.ShippingRate), QLocale::c()) + QStringLiteral("'>") + CRLF;
        // The hook is optional, and without it the form has no style choices. The 1 asks for the
        // fonts of a detail page.
        const QString styles =
            run.hooks().styleInfo ? run.hooks().styleInfo(run, product.IdPict, 1) : QString();
        if (!styles.isEmpty())
            out += QStringLiteral("<tr><td align=") + align + QStringLiteral(">") + styles + QStringLiteral("</td></tr>")
                   + CRLF;
        out += QStringLiteral("<input type='hidden' size=2 maxlength=3 name=QUANTITY "
                              "onChange='this.value=CKquantity(this.value)' value='1'>")
               + CRLF;
        out += QStringLiteral("<input type='hidden' size='5' name='PRICE' value=") + price + QStringLiteral(">") + CRLF;
        out += QStringLiteral("<tr><td align=") + align
               + QStringLiteral("><input type='image' src='../t_files/addtocart.gif' border=0 value='Add to Cart' "
                                "align=top ></td></tr>")
               + CRLF;
        return out + QStringLiteral("</form>");
    }
    // An address that SafeUrl refuses comes back empty, and the link is left out.
    const QString buy = SafeUrl(product.Buynow);
    if (F(run, "Buynow") && !buy.isEmpty())
        return QStringLiteral("<tr><td align=") + align + QStringLiteral(">") + QStringLiteral("<a href='") + HtmlAttr(buy)
               + QStringLiteral("' target=_blank style='text-decoration: none'>") + st.ListValueFontOpen
               + HtmlEscape(st.Captions.strBuynowcaption) + st.ListValueFontClose + QStringLiteral("</a></td></tr>");
    return QString();
}

// ---- Standard detail pages --------------------------------------------------

namespace {

// A part that every detail page holds alike (the head's scripts and styles
// with the page header; the footer), made once per run as text and as UTF-8,
// and made again should a value it is made of change.
struct FixedPart {
    // Copies of the texts the part was made of. Holding them keeps their buffers alive, so a
    // matching address in madeOf really means the same text.
    QVector<QString> values;
    QString text;
    QByteArray utf8;
    bool made = false;

    // Made of these values (the very same texts, else equal ones).
    bool madeOf(const QVector<QString>& now) const
    {
        if (!made || now.size() != values.size())
            return false;
        // Address and length are compared first, which settles the usual case without reading long
        // scripts. The characters are compared when the buffers differ, so an equal text in a new
        // buffer doesn't cause a rebuild.
        for (qsizetype i = 0; i < now.size(); ++i)
            if ((now[i].constData() != values[i].constData() || now[i].size() != values[i].size())
                && now[i] != values[i])
                return false;
        return true;
    }
    void make(QVector<QString> now, QString composed)
    {
        values = std::move(now);
        text = std::move(composed);
        // Text and bytes are made together and must stay a pair, since the writer is given both
        // for the same piece.
        utf8 = text.toUtf8();
        made = true;
    }
};

}  // namespace

void makeFullpg(PublishRun& run)
{
    // Writes a page for every product in catalogue order, each linked to its neighbours. A page is
    // put together from four pieces: the product's title part, the shared head, the product's body
    // and the shared foot. The shared ones are made again only when one of their values has
    // changed.
    RunState& st = run.state();
    // Held for the whole function, because rows and the references taken from it in the loop point
    // into this list.
    const std::shared_ptr<const QVector<ProductRow>> products = CatalogProductRows(run);
    const QVector<ProductRow>& rows = *products;
    // The close-out thumbnails need the popup script too. MakeProductPages makes it just for the
    // enlarged view, so it is added here if that is off.
    if (F(run, "Additionalimgs") && st.EnlargeViewScript.isEmpty())
        st.EnlargeViewScript = AddLgViewScript(run);
    body_width_alignment(run, 1);
    const QString style = S(run, "IStyle");
    const QString bgColour = HtmlAttr(S(run, "FullContentcontainerbgcolor"));
    const QString navAttrs = NavAttrs(run);
    const int count = int(rows.size());
    // All names are worked out ahead, as each page links to the one after it.
    QVector<QString> pageNames;
    pageNames.reserve(count);
    for (const ProductRow& p : rows)
        pageNames.append(DetailPageName(p.IdPict));
    const QString cartScripts = CartScripts(run);
    const QDir pageFolder(run.productPagePath());
    QString backFont, nextFont;   // the links to the neighbours (made at the first page that has them)
    FixedPart head, foot;
    qsizetype room = 0;
    int written = 0;
    for (int i = 0; i < count; ++i) {
        const ProductRow& rs = rows.at(i);
        // Emptied for each product, so a page doesn't repeat the close-outs of the one before when
        // the views row leaves the field alone.
        st.strCloseout.clear();
        const QString& id = rs.IdPict;
        QString heading = rs.GeneralCap;
        // A product without its own heading gets the general close-outs caption.
        if (heading.isEmpty())
            heading = st.Captions.strCloseoutscaption;
        QString picture = DetailPicture(run, rs);
        if (count > 1 && backFont.isNull()) {
            backFont = NavFont(run, HtmlEscape(st.Captions.strBackcaption));
            nextFont = NavFont(run, HtmlEscape(st.Captions.strNextcaption));
        }
        const QString alt = HtmlAttr(Alt(run, S(run, "IAddText"), id));
        // Kept apart from the shared head because it holds the product's title. It comes first in
        // the file, and the shared head continues it up to the end tag.
        const QString top = st.DocTypeLine + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF
                            + QStringLiteral("<title>") + HtmlEscape(Alt(run, S(run, "IPageTitle"), id))
                            + QStringLiteral("</title>") + CRLF;
        // Must name every run value that goes into the text below. One that is used but not listed
        // could change without the head being made again. WindowOpenerScript is missing here
        // because it is the same in all pages.
        QVector<QString> headValues{cartScripts,          st.NoRightClickScript, st.EnlargeViewScript,
                                    st.DetailCaptionCss,  st.DetailValueCss,     st.DetailHeaderCss,
                                    st.DetailNavigationCss, st.FooterStyleBlock, st.BodyTag,
                                    st.BodyWidthAttr,     st.BodyAlignAttr,      st.FullPageHeader};
        if (!head.madeOf(headValues)) {
            QString text;
            // Ends inside an open table cell; the product's name is the first thing in each page's
            // own piece, and that piece closes the cell.
            Add(text, {cartScripts, st.NoRightClickScript, CRLF, WindowOpenerScript(), st.EnlargeViewScript, CRLF,
                       st.DetailCaptionCss, CRLF, st.DetailValueCss, CRLF, st.DetailHeaderCss, CRLF,
                       st.DetailNavigationCss, CRLF, st.FooterStyleBlock, CRLF, u"</head>", CRLF, st.BodyTag, CRLF,
                       u"<table  cellpadding=0 cellspacing=2 ", st.BodyWidthAttr, u" ", st.BodyAlignAttr,
                       u"><tr><td>", CRLF, st.FullPageHeader, u"</td></tr>", CRLF, u"<tr><td>", CRLF,
                       u"<table width=100% class=fullpgnavigationformat>", CRLF, u"<tr><td>"});
            head.make(std::move(headValues), std::move(text));
        }
        QString page;
        // Starts with room for the largest page so far and a little more, so later pages seldom
        // have to grow.
        page.reserve(std::max<qsizetype>(room, 4096));
        if (F(run, "IShowName") && !rs.ItemName.isEmpty())
            page += fullpgContentCSSreference(
                run, 0, QStringLiteral("<font size=4>") + HtmlEscape(rs.ItemName) + QStringLiteral("</font>"), true, 0);
        Add(page, {u"</td>", CRLF, u"<td>", CRLF, u"<table align=right><tr>", CRLF, u"<td ", navAttrs, u">"});
        // The links run in a circle. With five products the first page goes back to index (0 + 4)
        // % 5 = 4, and the last goes on to (4 + 1) % 5 = 0. A single product would link to itself
        // and gets no links.
        if (count > 1)
            Add(page, {u"<a href=\"", HtmlAttr(pageNames[(i + count - 1) % count]),
                       u"\" style='text-decoration: none'>", backFont, u"</a>"});
        Add(page, {u"&nbsp;&nbsp;</td>", CRLF, u"<td ", navAttrs, u">"});
        if (count > 1)
            Add(page, {u"<a href=\"", HtmlAttr(pageNames[(i + 1) % count]), u"\" style='text-decoration: none'>",
                       nextFont, u"</a>"});
        Add(page, {u"</td>", CRLF, u"</tr></table>", CRLF, u"</td></tr>", CRLF});
        ViewsRowArgs va;
        va.pictureRef = picture;
        va.enlargedFile = rs.PictFileName;
        va.mapPictureFile = rs.ImgMapFName;
        va.productKey = id;
        va.closeoutsOnOwnPage = false;
        va.closeoutHeading = heading;
        // Called before the rest of the body because it also fills the close-outs and lists that
        // are appended further down.
        const QString views = run.hooks().AddLg_Zm_Sv_CloutRf ? run.hooks().AddLg_Zm_Sv_CloutRf(run, va) : QString();
        Add(page, {CRLF, u"<tr>", CRLF, u"<td colspan=2>", CRLF, views, u"</td>", CRLF, u"</tr>", CRLF, u"</table>", CRLF,
                   u"</td></tr>", CRLF, u"<tr><td height=10>", CRLF, u"</td></tr>", CRLF});
        if (style == QLatin1String("0") && !st.LanguageTranslationScript.isEmpty())
            Add(page, {u"<tr><td>", st.LanguageTranslationScript, u"</td></tr>", CRLF});
        Add(page, {u"<tr><td>", CRLF});
        const QString fields = DetailFieldsBlock(run, rs);
        const QString purchase = DetailPurchaseRows(run, rs);
        const QString src = PictureSrc(picture);
        // Style 1 puts the picture and the purchase rows on the left and the fields on the right;
        // style 0 puts them one below the other. The fields block closes a table, cell and row of
        // its own, so the tags after it fit just this nesting.
        if (style == QLatin1String("1")) {
            Add(page, {u"<table width=100% align=left><tr valign=middle>", CRLF,
                       u"<td width=400 height=300 align=center><img border=0 src=\"", src, u"\" Alt=\"", alt, u"\">",
                       CRLF});
            if (!purchase.isEmpty())
                Add(page, {u"<table>", CRLF, purchase, CRLF, u"</table></td>", CRLF});
            else
                Add(page, {u"</td>", CRLF});
            Add(page, {u"<td valign=top >", CRLF, u"<Table cellspacing=0 cellpadding=0>", CRLF, u"<tr><td>", CRLF,
                       u"<Table  width=100% align=left cellspacing=7 bgcolor=", bgColour, u">", CRLF, fields, CRLF,
                       u"</table>", CRLF, u"</td>", CRLF, u"</tr></table></td></tr>", CRLF});
        } else {
            Add(page, {u"<table align=center><tr valign=middle><td height=300 ><img src=\"", src, u"\" border='0' Alt=\"",
                       alt, u"\">", CRLF, u"</td></tr>", CRLF, purchase, CRLF, u"</table></td></tr><tr><td>", CRLF,
                       u"<Table>", CRLF, u"<tr><td>", CRLF, CRLF, u"<table width=100% cellpadding=7 align=left bgcolor=",
                       bgColour, u">", CRLF, fields, CRLF, u"</table>", CRLF, u"</td></tr>"});
        }
        // Custom fields.
        Add(page, {u"<tr><td>", CRLF, u"<table width=100% cellpadding=7 align=left bgcolor=", bgColour, u">", CRLF});
        const PageCaptions& cap = st.Captions;
        // Captions, switches and the product's AddInfo run in parallel: index 0 in each belongs to
        // custom field 1. A change to one list needs the same change in the others.
        const QString* customCaptions[] = {&cap.strCustomfield1caption, &cap.strCustomfield2caption,
                                           &cap.strCustomfield3caption, &cap.strCustomfield4caption,
                                           &cap.strCustomfield5caption};
        static const char* const customSwitches[] = {"IShowAdditioninfo1", "IShowAdditioninfo2", "IShowAdditioninfo3",
                                                     "IShowAdditioninfo4", "IShowAdditioninfo5"};
        for (int k = 0; k < 5; ++k)
            if (F(run, customSwitches[k]) && !rs.AddInfo[k].isEmpty())
                page += FieldRow(run, *customCaptions[k], HtmlEscape(rs.AddInfo[k]), 150);
        page += QStringLiteral("</table></td></tr>");
        // Notes are stored as HTML and go into the page as markup, so they pass through
        // SanitizeHtml and not through HtmlEscape, which would show the tags as text.
        if (F(run, "IShowNotes") && !rs.htmlText.isEmpty())
            Add(page, {u"<tr><td><table bgcolor=", bgColour, u">", CRLF, u"<tr><td colspan=2 class='fullpgcontentformat'>",
                       fullpgContentCSSreference(run, 1, SanitizeHtml(rs.htmlText), true, 0), u"</td></tr>", CRLF,
                       u"</table></td></tr>"});
        if (F(run, "Additionalimgs"))
            page += st.strCloseout;
        // Relies on the lists that the views row has left for this same product.
        if (run.hooks().Additionallinkcontent)
            page += run.hooks().Additionallinkcontent(run);
        // An eighth is added as a margin: a page of 8000 characters makes the next one reserve
        // 9000.
        room = std::max(room, page.size() + page.size() / 8);
        const QString logo = putLogoImg(run, 0);
        QVector<QString> footValues{st.FooterTable, logo};
        if (!foot.madeOf(footValues)) {
            QString text;
            Add(text, {CRLF, u"<tr><td>", CRLF, st.FooterTable, u"</td></tr>", CRLF, u"<tr><td>", CRLF, logo,
                       u"</td></tr></table>", CRLF, CRLF, u"</body>", CRLF, u"</html>"});
            foot.make(std::move(footValues), std::move(text));
        }
        // Encoded and written on another thread while the next page is
        // built (the pieces are shared copies); the parts every page holds
        // alike are encoded once.
        const QString path = pageFolder.filePath(pageNames[i]);
        // Everything is captured by value. The job may run after the loop has moved on, or after
        // head or foot has been made again, so a reference to them could show another page's text.
        auto write = [top, headText = head.text, headUtf8 = head.utf8, page, footText = foot.text,
                      footUtf8 = foot.utf8, path] {
            QByteArray bytes;
            // The fixed parts come with their finished bytes, the product's own two pieces as text
            // to be encoded here. The order of the pieces is the order in the file.
            zk::DeclareUtf8Pieces({top, {headText, headUtf8}, page, {footText, footUtf8}}, bytes);
            zk::WriteFileOrThrow(path, bytes);
        };
        // The second argument is the size of the job: two bytes for each character of the texts
        // and the encoded length of the fixed parts.
        if (zk::WriteBehind* behind = zk::WriteBehind::current())
            behind->submit(path, (top.size() + page.size()) * 2 + head.utf8.size() + foot.utf8.size(), std::move(write));
        else
            write();
        // Counts pages handed over, not files on disk; MakeProductPages waits for those before it
        // reports the step as completed.
        ++written;
        run.setCount(StatusRow::DetailPages, QString::number(written) + QStringLiteral(" Created"));
        run.yieldNow();
    }
}

// ---- Thumbnail-strip style --------------------------------------------------

namespace {

QString StripPicture(PublishRun& run, const QString& id)
{
    QString path = returnThumbimgpath(run, id, false);
    // The flag tells where the path just returned comes from. It is read right after the call and
    // set back, so it doesn't apply to the next product.
    if (run.state().ThumbFromWebAddress == 1) {
        run.state().ThumbFromWebAddress = 0;
        return path;
    }
    const QString prefix = PubNames::ThImages + QLatin1Char('/');
    // Swaps the folder and keeps the file name, because the strip has thumbnails of its own size.
    // Stye3 creates them after the pages.
    if (path.startsWith(prefix))
        path = PubNames::StripThumbs + QLatin1Char('/') + path.mid(prefix.size());
    return path;
}

QString MakeCellStr(PublishRun& run, const zk::Recordset& list, int first, int count)
{
    // Up to three table rows of two pictures, for one group of the strip. count is the index after
    // the last product to show and not a number of cells: for the second group of 8 products,
    // first is 6 and count is 8.
    QString out;
    int i = first;
    const QString tip = S(run, "ToolTip");
    for (int r = 0; r < 3 && i < count; ++r) {
        out += QStringLiteral("<tr>") + CRLF;
        for (int c = 0; c < 2 && i < count; ++c, ++i) {
            // Works on a copy because moving the cursor would change the list, which is passed as
            // const and shared by all groups.
            zk::Recordset row = list;
            row.move(i);
            const QString id = T(row, "IdPict");
            const QString pic = StripPicture(run, id);
            out += CRLF + QStringLiteral("<td  width=90 height=90 align='center'>") + CRLF + QStringLiteral("<a href='")
                   + HtmlAttr(DetailPageName(id)) + QStringLiteral("'>") + QStringLiteral("<img src='") + PictureSrc(pic)
                   + QStringLiteral("' border='0' alt=\"") + HtmlAttr(Alt(run, tip, id)) + QStringLiteral("\"></a>") + CRLF
                   + QStringLiteral("</td>");
        }
        out += CRLF + QStringLiteral("</tr>") + CRLF;
    }
    return out;
}

QString GetProdLink(const QVector<QString>& names, int g, int G, int lastSize)
{
    // A single group has no neighbours, so the row is left out; this also ensures that names[first
    // + 6] exists when g is 1.
    if (G <= 1)
        return QString();
    // Index of the group's first product, with groups counted from 1: group 2 starts at 6.
    const int first = (g - 1) * 6;
    QString out = QStringLiteral("<tr>") + CRLF + QStringLiteral("<td width=90 align='center'>") + CRLF;
    if (g == 1) {
        out += QStringLiteral("Previous </td>") + CRLF + QStringLiteral("<td width=90 align='center'>") + CRLF
               + QStringLiteral("<a href='") + HtmlAttr(names[first + 6]) + QStringLiteral("'")
               + QStringLiteral(" style='text-decoration: none'>Next</a>") + CRLF;
    } else if (g == G) {
        out += QStringLiteral(" <a href='") + HtmlAttr(names[first - lastSize]) + QStringLiteral("'")
               + QStringLiteral("style='text-decoration: none'>Previous") + QStringLiteral("</a>") + CRLF
               + QStringLiteral("</td>") + CRLF + QStringLiteral("<td width=90 align='center'>") + CRLF
               + QStringLiteral(" Next ");
    } else {
        // A middle group links to the first page of the group on each side: for group 2, first is
        // 6 and the links go to names[0] and names[12].
        out += QStringLiteral(" <a href='") + HtmlAttr(names[first - 6]) + QStringLiteral("'")
               + QStringLiteral("style='text-decoration: none'>Previous</a>") + CRLF + QStringLiteral("</td>")
               + QStringLiteral("<td width=90 align='center'>") + CRLF + QStringLiteral("<a href='")
               + HtmlAttr(names[first + 6]) + QStringLiteral("'") + QStringLiteral("style='text-decoration: none'>Next</a>");
    }
    return out + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF;
}

}  // namespace

void Stye3(PublishRun& run)
{
    // Writes one page per product, category by category. Products are split into groups of six,
    // and all pages of a group show the same strip of thumbnails, group links and number bar, so
    // these are made once per group or category and reused.
    RunState& st = run.state();
    const QString P = st.RunProjectId;
    const QString label3 = run.db().scalar(QStringLiteral("SELECT Label3 FROM Label LIMIT 1")).toString();
    // Products without a category come as a Null row of their own and so get pages too.
    const zk::Recordset cats = run.db().query(
        QStringLiteral("SELECT DISTINCT CatId FROM tblPictures INNER JOIN Images ON tblPictures.IdPict = Images.PictId "
                       "WHERE Images.ProjectId = ? AND Images.includeimage <> 0 AND tblPictures.Flag = 0 ORDER BY CatId"),
        {P});
    int written = 0;
    const QString& dvo = st.DetailValueFontOpen;
    const QString& dvc = st.DetailValueFontClose;
    const QString& dco = st.DetailCaptionFontOpen;
    const QString& dcc = st.DetailCaptionFontClose;
    const QString emptyPair = QStringLiteral("<td>&nbsp;&nbsp;</td><td>&nbsp;&nbsp;</td>") + CRLF;
    for (const QVariantList& c : cats.rows()) {
        // IS and not = in the category test, because = doesn't match Null and would lose the
        // products without a category.
        const zk::Recordset list = run.db().query(
            QStringLiteral("SELECT * FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = Images.PictId WHERE "
                           "Images.ProjectId = ? AND tblPictures.CatId IS ? AND Images.includeimage <> 0 AND "
                           "tblPictures.Flag = 0 ORDER BY [Index]"),
            {P, c.value(0)});
        const int n = list.recordCount();
        if (n == 0)
            continue;
        QVector<QString> names;
        // A second cursor over the same rows; list itself isn't moved.
        zk::Recordset rs = list;
        for (int i = 0; i < n; ++i) {
            rs.move(i);
            names.append(DetailPageName(T(rs, "IdPict")));
        }
        const int G = StripGroupCount(n);
        QString bar;
        // The bar has one number per group, each linked to the group's first page. With a single
        // group it stays empty.
        if (G > 1)
            for (int g = 1; g <= G; ++g)
                bar += QStringLiteral("<a href ='") + HtmlAttr(names[(g - 1) * 6])
                       + QStringLiteral("' style='text-decoration:none'> <font size='4' color='#000000'>") + num(g)
                       + QStringLiteral(" | </font></a> ");
        for (int g = 1; g <= G; ++g) {
            const int first = (g - 1) * 6;
            // The last group takes what is left: 14 products make 3 groups, and the last has 14 -
            // 12 = 2. The others have 6, and an exact multiple gives 6 for the last one too.
            const int k = g == G ? n - 6 * (G - 1) : 6;
            const QString strip = MakeCellStr(run, list, first, std::min(n, first + 6));
            const QString prodLink = GetProdLink(names, g, G, k);
            for (int j = first; j < first + k; ++j) {
                rs.move(j);
                const QString id = T(rs, "IdPict");
                // The picture of the page.
                const QString picture = DetailPicture(run, ProductRowOf(rs));
                QString page = QStringLiteral("<HTML>") + CRLF + QStringLiteral("<head>") + CRLF + st.NoRightClickScript
                               + CRLF + WindowOpenerScript() + CRLF;
                page += st.EnlargeViewScript + CRLF + QStringLiteral("</head>") + CRLF;
                page += QStringLiteral("<title>") + HtmlEscape(Alt(run, S(run, "IPageTitle"), id))
                        + QStringLiteral("</title></head>") + st.BodyTag;
                page += CRLF + QStringLiteral("<table width=100% >") + CRLF + QStringLiteral("<tr>") + CRLF
                        + QStringLiteral("<td width='465'>") + CRLF + QStringLiteral("<table><tr>") + CRLF;
                if (F(run, "IShowCode") && Present(Column(rs, "ItemCode")))
                    page += QStringLiteral("<td>") + dco + QStringLiteral("Code : ") + dcc + QStringLiteral("</td><td>")
                            + dvo + HtmlEscape(T(rs, "ItemCode")) + dvc + QStringLiteral("</td>") + CRLF;
                else
                    page += emptyPair;
                if (F(run, "IShowDimen") && Present(Column(rs, "Dimension")))
                    page += QStringLiteral("<td>&nbsp;&nbsp;") + dco + HtmlEscape(label3) + QStringLiteral(" : ") + dcc
                            + QStringLiteral("</td><td>") + dvo + HtmlEscape(T(rs, "Dimension")) + dvc
                            + QStringLiteral("</td>") + CRLF;
                else
                    page += emptyPair;
                page += QStringLiteral("</tr></table>") + CRLF + QStringLiteral("</td>") + CRLF;
                if (F(run, "IShowName") && Present(Column(rs, "ItemName")))
                    page += QStringLiteral("<td nowrap rowspan='2' align='center'>") + dco + HtmlEscape(T(rs, "ItemName"))
                            + dcc + QStringLiteral("</td></tr>") + CRLF;
                else
                    page += QStringLiteral("<td nowrap rowspan='2'></td>") + CRLF + QStringLiteral("</tr>") + CRLF;
                page += QStringLiteral("<tr>") + CRLF + QStringLiteral("<td width='465'>") + QStringLiteral("<table><tr>")
                        + CRLF;
                const QVariant priceInd = Column(rs, "PriceInd");
                // The empty pair of cells keeps the layout when the price is switched off or
                // missing. A stored price that isn't above 0 adds no cells.
                if (F(run, "IShowPrice") && !priceInd.isNull()) {
                    if (N(priceInd) > 0)
                        page += QStringLiteral("<td>") + dco + QStringLiteral("Price : ") + dcc + QStringLiteral("</td><td>")
                                + dvo + HtmlEscape(st.PageCurrency) + PriceText(N(priceInd)) + dvc
                                + QStringLiteral("</td>") + CRLF;
                } else {
                    page += emptyPair;
                }
                page += QStringLiteral("</tr></table>") + CRLF + QStringLiteral("</td>") + CRLF + CRLF
                        + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("<table>")
                        + CRLF + QStringLiteral("<tr>") + CRLF + QStringLiteral("<td width=465>") + CRLF;
                ViewsRowArgs va;
                va.pictureRef = picture;
                va.enlargedFile = T(rs, "PictFileName");
                va.mapPictureFile = T(rs, "ImgMapFName");
                va.productKey = id;
                // This style has no place for the close-outs in its layout, so they go to a page
                // of their own and the views row holds the link.
                va.closeoutsOnOwnPage = true;
                va.closeoutHeading = T(rs, "GeneralCap");
                page += run.hooks().AddLg_Zm_Sv_CloutRf ? run.hooks().AddLg_Zm_Sv_CloutRf(run, va) : QString();
                page += QStringLiteral("</td>") + QStringLiteral("<td>") + CRLF + QStringLiteral("<table align=right>") + CRLF
                        + prodLink + QStringLiteral("</table>") + CRLF + QStringLiteral("</td></tr>") + CRLF;
                page += QStringLiteral("<tr valign='middle'><td align='center' width='465' height=315>") + CRLF
                        + QStringLiteral("<img border=0 src='") + PictureSrc(picture) + QStringLiteral("' alt=\"")
                        + HtmlAttr(Alt(run, S(run, "IAddText"), id)) + QStringLiteral("\">") + CRLF
                        + QStringLiteral("</td>") + CRLF;
                page += QStringLiteral("<td valign='top'>") + CRLF + QStringLiteral("<table>") + CRLF + strip
                        + QStringLiteral("</table>") + CRLF + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>")
                        + CRLF + QStringLiteral("<tr>") + CRLF;
                const QVariant notes = Column(rs, "htmlText");
                // Sanitized and not escaped, as the notes are stored as HTML. Both branches open
                // the cell in which the number bar follows.
                if (F(run, "IShowNotes") && Present(notes))
                    page += QStringLiteral("<td>") + dvo + SanitizeHtml(notes.toString()) + dvc + QStringLiteral("</td>")
                            + CRLF + QStringLiteral("<td align='center'>") + CRLF;
                else
                    page += QStringLiteral("<td> &nbsp;&nbsp; </td>") + CRLF + QStringLiteral("<td align='center'>") + CRLF;
                page += bar + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>");
                page += putLogoImg(run, 0) + QStringLiteral("</BODY>") + CRLF + QStringLiteral("</html>");
                // Uses the same list of names that the strip links and the bar point to.
                WritePublishedFile(page, QDir(run.productPagePath()).filePath(names[j]));
                ++written;
                run.setCount(StatusRow::DetailPages, QString::number(written) + QStringLiteral(" Created"));
                run.yieldNow();
            }
        }
    }
    // Done after the loop, for all products at once. This is the folder that StripPicture writes
    // into the pages, and 90 is the size of the strip's cells.
    const QString thumbs = QDir(run.productPagePath()).filePath(PubNames::StripThumbs);
    QDir().mkpath(thumbs);
    CreateThumbnails(run, 90, thumbs);
    run.picturesWritten();
}

void MakeProductPages(PublishRun& run)
{
    // Runs the whole detail step. The order counts: caches are reset first, then the popup script
    // and styles are prepared, as the page builders read them from the run's state.
    RunState& st = run.state();
    try {
        // The pages (and the enlarged-view copies) are written on other
        // threads while the next are built.
        zk::WriteBehind pages;
        // Read afresh with the products of this step.
        st.Cache.seeAlsoLoaded = st.Cache.closeoutsLoaded = false;
        // Also makes Filelinks forget which source files it found and whether its output folders
        // exist.
        st.Cache.fileLinksLoaded[0] = st.Cache.fileLinksLoaded[1] = false;
        if (F(run, "Enlargeview")) {
            // Made before the pages because it is part of their shared head. Both page styles read
            // it from the run's state.
            st.EnlargeViewScript = AddLgViewScript(run);
            if (run.hooks().CopyFullSizeImgs)
                run.hooks().CopyFullSizeImgs(run);
        }
        run.yieldAlways();
        run.setStatus(StatusRow::DetailPages, QStringLiteral("Executing"));
        run.StepProgress(66, 70);
        // The second argument is the kind used all through these pages: 0 caption, 1 value, 2
        // header, 3 navigation. makeFullpg puts the four blocks into its head.
        st.DetailCaptionCss = fullpgContentCSS(run, 0);
        st.DetailValueCss = fullpgContentCSS(run, 1);
        st.DetailHeaderCss = fullpgContentCSS(run, 2);
        st.DetailNavigationCss = fullpgContentCSS(run, 3);
        const QString style = S(run, "IStyle");
        // Styles 0 and 1 share one builder and differ in its layout branch. Any other value than
        // 0, 1 or 2 writes no detail pages.
        if (style == QLatin1String("0") || style == QLatin1String("1"))
            makeFullpg(run);
        else if (style == QLatin1String("2"))
            Stye3(run);
        // Called inside the try and before the status, so that an error from a background write is
        // reported below and the step isn't shown as completed.
        pages.finish();
        run.setStatus(StatusRow::DetailPages, QStringLiteral("Completed"));
        run.StepProgress(71, 75);
    } catch (...) {
        // The error is reported and goes no further, so the caller carries on with its next step.
        // The status row keeps the text it had.
        ReportError(QString(), false);
    }
}

void InstallDetailBuilders(PublishingHooks& h)
{
    // Makes the builders available through the run's hooks. The page loops call the views row and
    // the additional links that way, so a replaced hook takes effect there, while an empty one
    // leaves its part out.
    h.MakeProductPages = MakeProductPages;
    h.AddLgViewScript = AddLgViewScript;
    h.CopyFullSizeImgs = CopyFullSizeImgs;
    h.AddLg_Zm_Sv_CloutRf = AddLg_Zm_Sv_CloutRf;
    // A lambda because the name has two overloads and can't be assigned by itself; this picks the
    // one that takes a recordset.
    h.extraFieldsString = [](PublishRun& run, const zk::Recordset& product) { return extraFieldsString(run, product); };
    h.Additionallinkcontent = Additionallinkcontent;
}

}  // namespace zk::publishing
