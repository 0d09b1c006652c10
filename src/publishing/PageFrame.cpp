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
    if (!desName.isEmpty() && !desPath.isEmpty()) {
        if (isFile) {
            QString source;
            if (IsPlainFileName(fileName))
                source = zk::FindCaseInsensitive(
                    QDir(run.dataFolder()).filePath(DataNames::CompanyDocuments + QLatin1Char('/') + fileName));
            else if (!fileName.isEmpty())
                st.log(QStringLiteral("Document name skipped (not a plain file name) - ") + fileName);
            const QString ext = PlainExtension(desPath).toLower();
            if (!source.isEmpty() && QFileInfo(source).isFile()) {
                if (ext.isEmpty() && desPath.contains(QLatin1Char('.'))) {
                    st.log(QStringLiteral("Document skipped (unusable extension) - ") + desPath);
                } else {
                    d.caption = caption;
                    const QString folder = QDir(run.productPagePath()).filePath(PubNames::PersonalInfo);
                    QDir().mkpath(folder);
                    copyName = copyBase + QLatin1Char('.') + ext;
                    const QString target = QDir(folder).filePath(copyName);
                    CopyPublishedFile(source, target);
                }
            }
        } else {
            d.caption = caption;
        }
    }
    if (isFile && !d.caption.isEmpty()) {
        d.linkPage = LinkPath({PubNames::PersonalInfo, copyName});
        d.linkRoot = LinkPath({PubNames::ProductPage, PubNames::PersonalInfo, copyName});
    } else if (!desPath.isEmpty() && !isFile) {
        d.linkPage = d.linkRoot = desPath;
    }
    return d;
}

}  // namespace

QString HeaderLinksResolved(const QString& header, const QString& folder, const QString& outputPath,
                            const QString& startPage, QStringList* removed)
{
    static const QRegularExpression anchor(
        QStringLiteral("<a\\b[^>]*?\\bhref\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]+))[^>]*>"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closing(QStringLiteral("</a\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scheme(QStringLiteral("^[a-z][a-z0-9+.-]*:"), QRegularExpression::CaseInsensitiveOption);
    const QString up = folder.isEmpty() ? QString() : QStringLiteral("../");
    QString out;
    qsizetype at = 0;
    QRegularExpressionMatchIterator it = anchor.globalMatch(header);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedStart() < at)
            continue;   // inside a part already copied
        const int group = m.capturedStart(1) >= 0 ? 1 : m.capturedStart(2) >= 0 ? 2 : 3;
        const QString href = m.captured(group).trimmed();
        out += header.mid(at, m.capturedStart() - at);
        at = m.capturedEnd();
        static const QRegularExpression queryOrFragment(QStringLiteral("[?#]"));
        QString path = href;
        const qsizetype cut = path.indexOf(queryOrFragment);
        if (cut >= 0)
            path.truncate(cut);
        if (href.isEmpty() || href.startsWith(QLatin1Char('#')) || scheme.match(href).hasMatch() || path.isEmpty()
            || path.startsWith(QLatin1Char('/'))) {
            out += m.captured(0);
            continue;
        }
        const QString target = QDir::cleanPath(folder.isEmpty() ? path : folder + QLatin1Char('/') + path);
        const bool inside = !target.startsWith(QLatin1String("../")) && target != QLatin1String("..");
        if (inside && QFileInfo(QDir(outputPath).filePath(target)).isFile()) {
            out += m.captured(0);
            continue;
        }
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
        const QRegularExpressionMatch end = closing.match(header, at);
        if (end.hasMatch()) {
            out += header.mid(at, end.capturedStart() - at);
            at = end.capturedEnd();
        }
    }
    out += header.mid(at);
    return out;
}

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
    QStringList removed;
    st.FullPageHeader = HeaderLinksResolved(SanitizeHtml(rs.text(QStringLiteral("FpgHeader"))), PubNames::ProductPage,
                                            st.OutputPath, startPage, &removed);
    st.CatalogPageHeader =
        HeaderLinksResolved(SanitizeHtml(rs.text(QStringLiteral("CpgHeader"))), QString(), st.OutputPath, startPage, &removed);
    removed.removeDuplicates();
    for (const QString& href : removed)
        st.log(QStringLiteral("Page header link removed (the presentation has no such page) - ") + href);
}

void pageFooter(PublishRun& run)
{
    RunState& st = run.state();
    Document faq, terms;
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
    if (!person.isEmpty() && !person.text(QStringLiteral("compname")).isEmpty())
        company = person.text(QStringLiteral("compname")) + QLatin1Char(' ') + QDate::currentDate().toString(QStringLiteral("yyyy"));
    st.FooterStyleBlock = fullpgContentCSS(run, 4);
    st.FooterTable = footerstring(run, company, faq.linkPage, faq.caption, terms.linkPage, terms.caption, 0);
    st.FooterTableRoot = footerstring(run, company, faq.linkRoot, faq.caption, terms.linkRoot, terms.caption, 2);
}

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
    bool any = false;
    if (st.CartWritten) {
        links += QStringLiteral("<td") + attrs + QStringLiteral(">") + font(QStringLiteral("&nbsp;&nbsp;"))
                 + QStringLiteral("<a href='")
                 + (root ? LinkPath({PubNames::ProductPage, PubNames::ShoppingCart}) : PubNames::ShoppingCart)
                 + QStringLiteral("/managecart.html' style='text-decoration: none'>")
                 + font(HtmlEscape(st.strReviewcartcaption)) + QStringLiteral("</a></td>") + CRLF;
        any = true;
    }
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
    if (search || slide || st.CartWritten)
        linksRow = QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF
                   + QStringLiteral("<table cellspacing=7 align=center>") + CRLF + QStringLiteral("<tr>") + CRLF + links
                   + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</td>") + CRLF
                   + QStringLiteral("</tr>") + CRLF;
    QString cells;
    if (!companyLine.isEmpty())
        cells += fullpgContentCSSreference(run, 4, HtmlEscape(companyLine), false, 0);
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

QString mergeInmaintable(PublishRun& run, const QString& content, bool forRootlevel)
{
    QString out;
    appendMainTable(run, out, content, forRootlevel);
    return out;
}

void appendMainTable(PublishRun& run, QString& out, QStringView content, bool forRootlevel)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    body_width_alignment(run, 0);
    const QString& menu = forRootlevel ? st.NavigationMenuRoot : st.NavigationMenu;
    const QString& footer = forRootlevel ? st.FooterTableRoot : st.FooterTable;
    // One allocation for the page frame: the menu, header and footer are the
    // bulk of every page. Every piece is appended in place (no temporaries).
    out.reserve(out.size() + 1024 + content.size() + st.CatalogPageHeader.size() + st.FullPageHeader.size()
                + st.SubNavigationBarRoot.size() + st.SubNavigationBar.size() + menu.size() + footer.size());
    auto add = [&out](std::initializer_list<QStringView> parts) {
        for (QStringView p : parts)
            out += p;
    };
    add({u"<table ", st.BodyWidthAttr, u" ", st.BodyAlignAttr, u" ", st.BodyHeightAttr, u" cellspacing=1 cellpadding=1>",
         CRLF});
    if (!st.CatalogPageHeader.isEmpty())
        add({u"<tr>", CRLF, u"<td  valign='top'>", forRootlevel ? st.CatalogPageHeader : st.FullPageHeader, u"</td>",
             CRLF, u"</tr>"});
    add({u"<tr>", CRLF, u"<td valign=top height=100%> ", u"<table height=100% width=100% cellspacing=0 cellpadding=0>",
         CRLF});
    if (!st.SubNavigationBar.isEmpty()) {
        add({u"<tr>", CRLF, u"<td colspan=2 valign=top> "});
        if (forRootlevel)
            add({st.SubNavigationBarRoot, CRLF});
        else
            out += st.SubNavigationBar;
        add({u"</td>", CRLF, u"</tr>"});
    }
    add({u"<tr>", CRLF});
    if (!st.NavigationMenu.isEmpty()) {
        QString width = QStringLiteral("23");
        QString widthEnd = QStringLiteral("% height=100%>");
        if (s.isLoaded()) {
            const QString w = s.text(QStringLiteral("NevigationPenWisth"));
            width = w.trimmed().isEmpty() ? QStringLiteral("23") : w;
            widthEnd = s.flag(QStringLiteral("NevigationPenWisthin")) ? QStringLiteral("% height=100%>")
                                                                     : QStringLiteral(" height=100%>");
        }
        add({u"<td valign=top align=center bgcolor='", st.CategoryBarColor, u"' width=", width, widthEnd, CRLF, menu,
             CRLF, u"</td>", CRLF});
    }
    if (!content.isEmpty())
        add({u"<td valign=top>", CRLF, content, CRLF, u"</td>", CRLF});
    add({u"</tr>", CRLF, u"</table>", CRLF, u"</td>", CRLF, u"</tr>", CRLF});
    if (!st.FooterTable.isEmpty())
        add({u"<tr>", CRLF, u"<td colspan=2>", footer, u"</td>", CRLF, u"</tr>"});
    add({u"<tr>", CRLF, u"<td>", putLogoImg(run, forRootlevel ? 1 : 0), u"</td>", CRLF, u"</tr>", u"</table>", CRLF});
}

}  // namespace zk::publishing
