/*
 * Builds the parts that surround the content of published pages: the header, the footer, the row
 * of links under the header and the layout table that holds them together. makeHeaderPage and
 * pageFooter read the database and leave finished HTML in the run state, in one version for pages
 * in product_page and one for pages in the presentation folder, because relative links differ
 * between the two. frameInputs later picks the version that fits the page, so both have to run
 * before the first frame is built. appendMainTable writes the frame straight around a content,
 * while mainTableAround hands out the two halves and keeps them for the next page. Both go through
 * appendFrameStart and appendFrameEnd, which keeps their output alike.
 */
#include "publishing/PageFrame.h"

#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QChar Q = QLatin1Char('"');

// Result of companyDocument. The footer shows a document only when both its caption and its link
// are filled, so an empty field is how a document is left out.
struct Document {
    QString caption;
    QString linkPage;   // for pages in product_page
    QString linkRoot;   // for pages in the presentation folder
};

// One company document (FAQ or terms): copied into product_page/personal_info
// when it is a file kept in the data folder, else linked as a web address.
Document companyDocument(PublishRun& run, const zk::Recordset& rs, const char* nameCol, const char* pathCol,
                         const char* fileFlagCol, const char* fileNameCol, const QString& caption,
                         const QString& copyBase)
{
    RunState& st = run.state();
    Document d;
    const QString desName = rs.text(QLatin1String(nameCol));
    const QString desPath = rs.text(QLatin1String(pathCol));
    const bool isFile = rs.flag(QLatin1String(fileFlagCol));
    const QString fileName = rs.text(QLatin1String(fileNameCol));
    QString copyName;
    // Both the name and the path must be filled in. Otherwise the caption stays empty and the
    // footer drops the document, even if a web address is linked further down.
    if (!desName.isEmpty() && !desPath.isEmpty()) {
        if (isFile) {
            // Stays empty when the stored name is not a plain file name, so no path is built from
            // such a name and the isFile test below leaves the document out.
            QString source;
            if (IsPlainFileName(fileName))
                source = zk::FindCaseInsensitive(
                    QDir(run.dataFolder()).filePath(DataNames::CompanyDocuments + QLatin1Char('/') + fileName));
            else if (!fileName.isEmpty())
                st.log(QStringLiteral("Document name skipped (not a plain file name) - ") + fileName);
            // The extension comes from the stored path, not from fileName. With copyBase "faq" and
            // an extension returned as "PDF", the copy is named "faq.pdf".
            const QString ext = PlainExtension(desPath).toLower();
            if (!source.isEmpty() && QFileInfo(source).isFile()) {
                // An empty extension although the path has a dot means the extension was refused,
                // so the document is logged and skipped. A path without a dot passes this test.
                if (ext.isEmpty() && desPath.contains(QLatin1Char('.'))) {
                    st.log(QStringLiteral("Document skipped (unusable extension) - ") + desPath);
                } else {
                    // For a file the caption also serves as the mark that a copy was made under
                    // copyName; the links below are built only when it is set.
                    d.caption = caption;
                    const QString folder = QDir(run.productPagePath()).filePath(PubNames::PersonalInfo);
                    QDir().mkpath(folder);
                    copyName = copyBase + QLatin1Char('.') + ext;
                    const QString target = QDir(folder).filePath(copyName);
                    CopyPublishedFile(source, target);
                }
            }
        } else {
            // A web address needs no copy, so the caption is all there is to set here.
            d.caption = caption;
        }
    }
    // A copied file is reached by a different relative path from each folder, for example
    // personal_info/faq.pdf against product_page/personal_info/faq.pdf if those are the folder
    // names. A web address does not depend on the folder, so one text serves both.
    if (isFile && !d.caption.isEmpty()) {
        d.linkPage = LinkPath({PubNames::PersonalInfo, copyName});
        d.linkRoot = LinkPath({PubNames::ProductPage, PubNames::PersonalInfo, copyName});
    } else if (!desPath.isEmpty() && !isFile) {
        d.linkPage = d.linkRoot = desPath;
    }
    return d;
}

}  // namespace

// Walks through the header once, anchor by anchor. `at` marks the end of the input already dealt
// with: text before an anchor is copied, then the anchor is kept, given a new address or dropped.
// Files are looked up on disk at the time of the call, so a page written later counts as absent.
QString HeaderLinksResolved(const QString& header, const QString& folder, const QString& outputPath,
                            const QString& startPage, QStringList* removed)
{
    // The address is in group 1, 2 or 3, depending on whether it stands in double quotes, single
    // quotes or no quotes.
    static const QRegularExpression anchor(
        QStringLiteral("<a\\b[^>]*?\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closing(QStringLiteral("</a\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*:"), QRegularExpression::CaseInsensitiveOption);
    // One step up is enough for a folder directly below the presentation folder: from
    // "product_page" the start page "home.htm" becomes "../home.htm".
    const QString up = folder.isEmpty() ? QString() : QStringLiteral("../");
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = anchor.globalMatch(header);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // Dropping an anchor moves `at` past its closing tag. A further anchor opened before that
        // tag has gone out with the text, and handling it again would duplicate it.
        if (m.capturedStart() < at)
            continue;   // inside a part already copied
        // A group that took no part in the match starts at -1, while an empty quoted address has a
        // real position. Testing the start and not the text therefore finds the right group for an
        // empty address too.
        const int group = m.capturedStart(1) >= 0 ? 1 : m.capturedStart(2) >= 0 ? 2 : 3;
        const QString href = m.captured(group).trimmed();
        out += header.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
        QString path = href;
        // Only the file part can be looked up on disk: "list.htm?x=1#top" is checked as
        // "list.htm". The link itself keeps its query and fragment if the file is found.
        const qsizetype cut = path.indexOf(queryOrFragment);
        if (cut >= 0)
            path.truncate(cut);
        // These addresses are not relative to a file of the presentation, so the whole tag is
        // copied unchanged. An address made only of a query, such as "?x=1", ends up here through
        // the empty path.
        if (href.isEmpty() || href.startsWith(QLatin1Char('#')) || scheme.match(href).hasMatch() || path.isEmpty()
            || path.startsWith(QLatin1Char('/'))) {
            out += m.captured(0);
            continue;
        }
        // Resolves the link as a browser would from a page in `folder`. From "product_page",
        // "../index.htm" becomes "index.htm", and "../../a.htm" becomes "../a.htm", which lies
        // outside the presentation and is never looked up.
        const QString target = QDir::cleanPath(folder.isEmpty() ? path : folder + QLatin1Char('/') + path);
        const bool inside = !target.startsWith(QLatin1String("../")) && target != QLatin1String("..");
        if (inside && QFileInfo(QDir(outputPath).filePath(target)).isFile()) {
            out += m.captured(0);
            continue;
        }
        // Reached only when the target is not on disk, for instance because the start page has
        // another name or is still to be written. Just the address inside the tag is exchanged, so
        // its quotes and other attributes survive; a query or fragment of the old address is lost.
        if (inside && (target.compare(QLatin1String("index.htm"), Qt::CaseInsensitive) == 0
                       || target.compare(startPage, Qt::CaseInsensitive) == 0)) {
            // The home link of the header: the presentation's own start page.
            out += header.mid(m.capturedStart(), m.capturedStart(group) - m.capturedStart())
                   + HtmlAttr(up + startPage)
                   + header.mid(m.capturedEnd(group), m.capturedEnd() - m.capturedEnd(group));
            continue;
        }
        // A page the presentation does not contain: the text stays, unlinked.
        if (removed)
            removed->append(href);
        // The opening tag is already gone because `at` stands behind it. The text up to the
        // closing tag is copied and that tag skipped. Without a closing tag only the opening one
        // disappears, and the text follows with the next copy.
        const QRegularExpressionMatch end = closing.match(header, at);
        if (end.hasMatch()) {
            out += header.mid(at, end.capturedStart() - at);
            at = end.capturedEnd();
        }
    }
    // The text after the last anchor, or the whole header if it has none.
    out += header.mid(at);
    return out;
}

// Cleaning comes first, so the links are checked in the text that will really be written.
QString CleanPageHeader(const QString& header, const QString& folder, const QString& outputPath,
                        const QString& startPage, QStringList* removed)
{
    return HeaderLinksResolved(SanitizeHtml(header), folder, outputPath, startPage, removed);
}

// Each header is resolved against the folder its pages stand in, so the same link may survive in
// one and be dropped from the other: "a.htm" means product_page/a.htm in FpgHeader and a.htm in
// CpgHeader. Pages the headers link to must exist in OutputPath by now or they lose their anchors.
// Without a CustomCD row the headers in the run state stay as they were.
void makeHeaderPage(PublishRun& run)
{
    RunState& st = run.state();
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT CpgHeader, FpgHeader, PStyle FROM CustomCD WHERE ProjectId = ?"), {st.RunProjectId});
    if (rs.isEmpty())
        return;
    // The headers are HTML by design: cleaned as product descriptions are,
    // and their links checked against what the presentation holds.
    const QString startPage = st.StartPageName + PubNames::PageExtension;
    // Shared by both headers, so that after removing duplicates an address missing from both is
    // logged once.
    QStringList removed;
    st.FullPageHeader = CleanPageHeader(rs.text(QStringLiteral("FpgHeader")), PubNames::ProductPage, st.OutputPath,
                                        startPage, &removed);
    st.CatalogPageHeader = CleanPageHeader(rs.text(QStringLiteral("CpgHeader")), QString(), st.OutputPath, startPage, &removed);
    removed.removeDuplicates();
    for (const QString& href : removed)
        st.log(QStringLiteral("Page header link removed (the presentation has no such page) - ") + href);
}

// Makes the footer twice from the same data, changing only the document links and the page type.
// footerstring reads CartWritten, the settings and the captions from the run state, so these have
// to be final before this call; a cart written afterwards gets no link.
void pageFooter(PublishRun& run)
{
    RunState& st = run.state();
    Document faq, terms;
    // Neither this query nor the one on Person filters by project, so the documents and the
    // company line are common to all projects of the database. Without a row both documents stay
    // empty.
    const zk::Recordset rs = run.db().query(QStringLiteral(
        "SELECT FAQDesName, FAQDesPath, FAQWLFile, FAQFileName, DesName, DesPath, WLFile, FileName FROM TblFAQ"));
    if (!rs.isEmpty()) {
        faq = companyDocument(run, rs, "FAQDesName", "FAQDesPath", "FAQWLFile", "FAQFileName",
                              st.PubCaptionCompanyFaq, QStringLiteral("faq"));
        terms = companyDocument(run, rs, "DesName", "DesPath", "WLFile", "FileName",
                                st.PubCaptionTermsAndConditions, QStringLiteral("terms_conditions"));
    }
    QString company;
    const zk::Recordset person = run.db().query(QStringLiteral("SELECT compname FROM Person"));
    // The year is that of the publishing day. Without a company name the line stays empty, and the
    // footer shows no year on its own.
    if (!person.isEmpty() && !person.text(QStringLiteral("compname")).isEmpty())
        company = person.text(QStringLiteral("compname")) + QLatin1Char(' ') + QDate::currentDate().toString(QStringLiteral("yyyy"));
    // The same 4 goes into the style references in footerstring, while the sub-navigation uses 5.
    st.FooterStyleBlock = fullpgContentCSS(run, 4);
    st.FooterTable = footerstring(run, company, faq.linkPage, faq.caption, terms.linkPage, terms.caption, 0);
    st.FooterTableRoot = footerstring(run, company, faq.linkRoot, faq.caption, terms.linkRoot, terms.caption, 2);
}

// Puts up to two rows in one table: links to the cart, search and slide show, then the company
// line with the documents. The page type only decides whether the links of the first row get the
// product_page prefix. The document links must already fit the page, since they are written as
// given.
QString footerstring(PublishRun& run, const QString& companyLine, const QString& faqLink, const QString& faqCaption,
                     const QString& termsLink, const QString& termsCaption, int pagetype)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    auto font = [&](const QString& text) { return fullpgContentCSSreference(run, 4, text, true, 0); };
    const QString attrs = fullpgContentCSSreference(run, 4, QString(), false, 0);
    const QString sep = font(QStringLiteral("&nbsp;|&nbsp;"));
    const bool root = pagetype == 2;
    const bool search = s.flag(QStringLiteral("SearchPage"));
    const bool slide = s.flag(QStringLiteral("SlideShow"));
    QString links;
    // Tells whether a cell has been written, so that a separator stands only between cells. With
    // no cart but search and slide show on, the search cell starts without one and the slide show
    // cell with one.
    bool any = false;
    if (st.CartWritten) {
        links += QStringLiteral("<td") + attrs + QStringLiteral(">") + font(QStringLiteral("&nbsp;&nbsp;"))
                 + QStringLiteral("<a href='")
                 + (root ? LinkPath({PubNames::ProductPage, PubNames::ShoppingCart}) : PubNames::ShoppingCart)
                 + QStringLiteral("/managecart.html' style='text-decoration: none'>")
                 + font(HtmlEscape(st.strReviewcartcaption)) + QStringLiteral("</a></td>") + CRLF;
        any = true;
    }
    // The link calls windowOpner, which the script from makeScriptStr defines, so a page with this
    // footer needs that script. The cell also reads and sets `any`, which makes the order of the
    // calls matter.
    auto windowCell = [&](const QString& page, const QString& caption) {
        QString cell = QStringLiteral("<td") + attrs + QStringLiteral(">") + (any ? sep : QString())
                       + QStringLiteral("<a href=") + Q + QLatin1Char('#') + Q + QStringLiteral(" onclick=") + Q
                       + QStringLiteral("windowOpner('")
                       + (root ? PubNames::ProductPage + QLatin1Char('/') : QString()) + page + QStringLiteral("')")
                       + Q + QStringLiteral(" style='text-decoration: none'>") + font(HtmlEscape(caption))
                       + QStringLiteral("</a></td>") + CRLF;
        any = true;
        return cell;
    };
    if (search)
        links += windowCell(QStringLiteral("form.html"), st.strSearchcaption);
    if (slide)
        links += windowCell(QStringLiteral("slide.htm"), st.strSlideshowcaption);
    QString linksRow;
    // Repeats the conditions under which `links` was filled, to avoid a row with an empty table. A
    // new kind of link has to be added here as well.
    if (search || slide || st.CartWritten)
        linksRow = QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF
                   + QStringLiteral("<table cellspacing=7 align=center>") + CRLF + QStringLiteral("<tr>") + CRLF + links
                   + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</td>") + CRLF
                   + QStringLiteral("</tr>") + CRLF;
    QString cells;
    if (!companyLine.isEmpty())
        cells += fullpgContentCSSreference(run, 4, HtmlEscape(companyLine), false, 0);
    // Leaves out a document when either text is missing; this is where the empty fields of
    // Document take effect.
    auto docCell = [&](const QString& link, const QString& caption) {
        if (link.isEmpty() || caption.isEmpty())
            return;
        cells += QStringLiteral("<td ") + attrs + QStringLiteral(">") + font(QStringLiteral("&nbsp;|&nbsp;&nbsp;"))
                 + QStringLiteral("<a href='") + UrlAttr(link) + QStringLiteral("' style='text-decoration: none'>")
                 + font(HtmlEscape(caption)) + QStringLiteral("</a>&nbsp;</td>") + CRLF;
    };
    docCell(faqLink, faqCaption);
    docCell(termsLink, termsCaption);
    return QStringLiteral("<table  width=100% class=pagefooterformat>") + linksRow + QStringLiteral("<tr>") + CRLF
           + QStringLiteral("<td>") + CRLF + QStringLiteral("<table align=center>") + CRLF + QStringLiteral("<tr>") + CRLF
           + cells + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</td>") + CRLF
           + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF;
}

// Joins search, slide show, cart and the extra links in this order, with a separator only between
// parts that exist. With nothing to show the result is empty rather than an empty table. The
// search and slide show links need windowOpner on the page, as in the footer.
QString collectionsubnavigation(PublishRun& run, bool forRootlevel)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    auto font = [&](const QString& text) { return fullpgContentCSSreference(run, 5, text, true, 0); };
    const QString sep = font(QStringLiteral("&nbsp;|&nbsp;"));
    const QString prefix = forRootlevel ? PubNames::ProductPage + QLatin1Char('/') : QString();
    QString links;
    auto windowLink = [&](const QString& page, const QString& caption) {
        return QStringLiteral("<a href=") + Q + QLatin1Char('#') + Q + QStringLiteral(" onclick=") + Q
               + QStringLiteral("windowOpner('") + prefix + page + QStringLiteral("')") + Q
               + QStringLiteral(" style='text-decoration: none'>") + font(HtmlEscape(caption)) + QStringLiteral("</a>");
    };
    if (s.flag(QStringLiteral("SearchPage")))
        links = windowLink(QStringLiteral("form.html"), st.strSearchcaption);
    if (s.flag(QStringLiteral("SlideShow"))) {
        if (!links.isEmpty())
            links += sep;
        links += windowLink(QStringLiteral("slide.htm"), st.strSlideshowcaption);
    }
    if (st.CartWritten) {
        if (!links.isEmpty())
            links += sep;
        links += QStringLiteral("<a href='") + prefix + PubNames::ShoppingCart
                 + QStringLiteral("/managecart.html' style='text-decoration: none'>")
                 + font(HtmlEscape(st.strReviewcartcaption)) + QStringLiteral("</a>") + CRLF;
    }
    // The extra links are kept ready in a version for each folder and are added as they stand,
    // without a prefix or escaping here.
    const QString& bar = forRootlevel ? st.ExtraLinksBarRoot : st.ExtraLinksBar;
    if (!links.isEmpty() && !bar.isEmpty())
        links += sep;
    links += bar;
    if (links.isEmpty())
        return QString();
    return QStringLiteral("<table width=100% class=collectionsubnavigation>") + CRLF + QStringLiteral("<tr><td ")
           + fullpgContentCSSreference(run, 5, QString(), false, 0) + QStringLiteral("> ") + CRLF + links
           + QStringLiteral("</td></tr>") + CRLF + QStringLiteral("</table>") + CRLF;
}

// For callers that want the framed page as a string of its own. Where page text already exists,
// appendMainTable saves the extra copy.
QString mergeInmaintable(PublishRun& run, const QString& content, bool forRootlevel)
{
    QString out;
    appendMainTable(run, out, content, forRootlevel);
    return out;
}

namespace {

// Shared by appendMainTable and mainTableAround, so the content cell is the same whichever of them
// makes the page.
const QString kContentOpen = QStringLiteral("<td valign=top>\r\n");
const QString kContentClose = QStringLiteral("\r\n</td>\r\n");

// The texts the frame is made of (after body_width_alignment).
struct FrameInputs {
    QString widthAttr, alignAttr, heightAttr, header, subNavigation, barColor, menuWidth, menuWidthEnd, menu, footer,
        logo;
    // These decide which rows and cells exist. They are kept apart from the texts because
    // frameInputs does not always derive them from the version of the text it picks.
    bool hasHeader = false, hasSubNavigation = false, hasMenu = false, hasFooter = false;
};

// Collects all that the frame depends on, so that mainTableAround can tell by comparing whether a
// kept frame still fits. Anything new that influences the frame should come in through here and
// not be read from the run state while writing.
FrameInputs frameInputs(PublishRun& run, bool forRootlevel)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    // Must come first, since the width, alignment and height attributes are read from the run
    // state right after it.
    body_width_alignment(run, 0);
    FrameInputs in;
    in.widthAttr = st.BodyWidthAttr;
    in.alignAttr = st.BodyAlignAttr;
    in.heightAttr = st.BodyHeightAttr;
    // The test looks at one fixed version of each part, whatever forRootlevel says; only the text
    // that is written follows forRootlevel.
    in.hasHeader = !st.CatalogPageHeader.isEmpty();
    in.header = forRootlevel ? st.CatalogPageHeader : st.FullPageHeader;
    in.hasSubNavigation = !st.SubNavigationBar.isEmpty();
    in.subNavigation = forRootlevel ? st.SubNavigationBarRoot : st.SubNavigationBar;
    in.hasMenu = !st.NavigationMenu.isEmpty();
    in.menu = forRootlevel ? st.NavigationMenuRoot : st.NavigationMenu;
    in.barColor = st.CategoryBarColor;
    in.menuWidth = QStringLiteral("23");
    in.menuWidthEnd = QStringLiteral("% height=100%>");
    // The second part carries the unit and closes the cell tag. A width of "180" with the flag off
    // gives "width=180 height=100%", and "20" with the flag on gives "width=20% height=100%".
    // Without loaded settings it stays at 23 percent.
    if (in.hasMenu && s.isLoaded()) {
        const QString w = s.text(QStringLiteral("NevigationPenWisth"));
        in.menuWidth = w.trimmed().isEmpty() ? QStringLiteral("23") : w;
        in.menuWidthEnd = s.flag(QStringLiteral("NevigationPenWisthin")) ? QStringLiteral("% height=100%>")
                                                                       : QStringLiteral(" height=100%>");
    }
    in.hasFooter = !st.FooterTable.isEmpty();
    in.footer = forRootlevel ? st.FooterTableRoot : st.FooterTable;
    in.logo = putLogoImg(run, forRootlevel ? 1 : 0);
    return in;
}

// The same text: the very same buffer (held here, so it cannot have been
// changed in place), else equal characters.
bool sameText(const QString& a, const QString& b)
{
    // Comparing addresses first avoids going through long menus and headers for each page when
    // nothing has changed.
    return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
}

// Has to cover all fields of FrameInputs. A field left out here would let mainTableAround return
// an outdated frame. forRootlevel is missing on purpose, as each value has its own kept frame.
bool sameInputs(const FrameInputs& a, const FrameInputs& b)
{
    return a.hasHeader == b.hasHeader && a.hasSubNavigation == b.hasSubNavigation && a.hasMenu == b.hasMenu
           && a.hasFooter == b.hasFooter && sameText(a.widthAttr, b.widthAttr) && sameText(a.alignAttr, b.alignAttr)
           && sameText(a.heightAttr, b.heightAttr) && sameText(a.header, b.header)
           && sameText(a.subNavigation, b.subNavigation) && sameText(a.barColor, b.barColor)
           && sameText(a.menuWidth, b.menuWidth) && sameText(a.menuWidthEnd, b.menuWidthEnd)
           && sameText(a.menu, b.menu) && sameText(a.footer, b.footer) && sameText(a.logo, b.logo);
}

// The frame up to the content cell.
void appendFrameStart(QString& out, const FrameInputs& in, bool forRootlevel)
{
    auto add = [&out](std::initializer_list<QStringView> parts) {
        for (QStringView p : parts)
            out += p;
    };
    add({u"<table ", in.widthAttr, u" ", in.alignAttr, u" ", in.heightAttr, u" cellspacing=1 cellpadding=1>", CRLF});
    if (in.hasHeader)
        add({u"<tr>", CRLF, u"<td  valign='top'>", in.header, u"</td>", CRLF, u"</tr>"});
    // The outer table, this row and cell, the inner table and the row begun further down all stay
    // open. appendFrameEnd closes them in reverse order, so the two functions must be changed
    // together.
    add({u"<tr>", CRLF, u"<td valign=top height=100%> ", u"<table height=100% width=100% cellspacing=0 cellpadding=0>",
         CRLF});
    if (in.hasSubNavigation) {
        add({u"<tr>", CRLF, u"<td colspan=2 valign=top> "});
        // The only use of forRootlevel here, and it concerns just a line end; the texts in `in`
        // already fit the folder.
        if (forRootlevel)
            add({in.subNavigation, CRLF});
        else
            out += in.subNavigation;
        add({u"</td>", CRLF, u"</tr>"});
    }
    add({u"<tr>", CRLF});
    // No closing bracket is written for the cell tag, because menuWidthEnd ends with it.
    if (in.hasMenu)
        add({u"<td valign=top align=center bgcolor='", in.barColor, u"' width=", in.menuWidth, in.menuWidthEnd, CRLF,
             in.menu, CRLF, u"</td>", CRLF});
}

// The frame after the content cell.
void appendFrameEnd(QString& out, const FrameInputs& in)
{
    auto add = [&out](std::initializer_list<QStringView> parts) {
        for (QStringView p : parts)
            out += p;
    };
    // Closes the inner row and table, then the outer cell and row, before the footer and logo rows
    // are added to the outer table.
    add({u"</tr>", CRLF, u"</table>", CRLF, u"</td>", CRLF, u"</tr>", CRLF});
    if (in.hasFooter)
        add({u"<tr>", CRLF, u"<td colspan=2>", in.footer, u"</td>", CRLF, u"</tr>"});
    add({u"<tr>", CRLF, u"<td>", in.logo, u"</td>", CRLF, u"</tr>", u"</table>", CRLF});
}

}  // namespace

void appendMainTable(PublishRun& run, QString& out, QStringView content, bool forRootlevel)
{
    const FrameInputs in = frameInputs(run, forRootlevel);
    // One allocation for the page frame: the menu, header and footer are the
    // bulk of every page.
    out.reserve(out.size() + 1024 + content.size() + in.header.size() + in.subNavigation.size() + in.menu.size()
                + in.footer.size() + in.logo.size());
    appendFrameStart(out, in, forRootlevel);
    // An empty content gets no cell at all, whereas mainTableAround always includes the cell. The
    // two agree only for content that is not empty.
    if (!content.isEmpty()) {
        out += kContentOpen;
        out += content;
        out += kContentClose;
    }
    appendFrameEnd(out, in);
}

// Returns the two halves by reference, so a caller writes `before`, its content and `after`
// without building the frame again. The inputs are still collected on each call, as that is how a
// change in the run state is noticed.
const MainTableAround& mainTableAround(PublishRun& run, bool forRootlevel)
{
    // Every listing page of a run has the same frame: it is made, and turned
    // into UTF-8, once for as long as what it is made of stays the same.
    struct Kept {
        bool made = false;
        FrameInputs inputs;
        MainTableAround frame;
    };
    // One slot for each folder level, so pages of both kinds can alternate without displacing each
    // other's frame. The slots belong to the thread and need no lock. They outlive a run, which is
    // why the texts are compared and not the run.
    static thread_local Kept kept[2];
    Kept& k = kept[forRootlevel ? 1 : 0];
    FrameInputs in = frameInputs(run, forRootlevel);
    if (k.made && sameInputs(k.inputs, in)) {
        // Equal texts in other buffers (a later run): the ones in hand are
        // kept, so the next pages find the very same ones.
        k.inputs = std::move(in);
        return k.frame;
    }
    k.frame.before.clear();
    k.frame.after.clear();
    // Follows the same steps as appendMainTable, split where the content goes, so before + content
    // + after gives the same text.
    appendFrameStart(k.frame.before, in, forRootlevel);
    k.frame.before += kContentOpen;
    k.frame.after = kContentClose;
    appendFrameEnd(k.frame.after, in);
    // The halves can be converted separately because the cut lies between line ends and never
    // inside a character.
    k.frame.beforeUtf8 = k.frame.before.toUtf8();
    k.frame.afterUtf8 = k.frame.after.toUtf8();
    k.inputs = std::move(in);
    k.made = true;
    return k.frame;
}

}  // namespace zk::publishing
