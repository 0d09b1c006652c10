/*
 * Builds the HTML navigation of a publishing run and the table of page names its links use.
 * BuildListingPageNames fills that table and has to run before the links are built.
 * MakeNavigationMenu then puts together the category tree, the collection tree, the all-images
 * link and the links of the four product groups, while additionalTreelinks can also give a
 * horizontal link bar. Much of the exchange goes through the run's state: the trees leave the
 * first listing they link to in ListingKey, and additionalTreelinks leaves the group links in the
 * Nav fields, where the menu picks them up.
 */
#include "publishing/Navigation.h"

#include "platform/ErrModule.h"
#include "core/HtmlText.h"
#include "platform/Database.h"
#include "publishing/ListingPages.h"
#include "publishing/PageStyles.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QSet>

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kNoDecoration = QStringLiteral(" style=\"text-decoration: none\"");

// Pages inside the product page folder link to each other by bare name; pages above it need the
// folder in front. forCollectionpg tells which side the links are written for.
QString prefixOf(bool forCollectionpg)
{
    return forCollectionpg ? QString() : PubNames::ProductPage + QLatin1Char('/');
}

QString contentFont(PublishRun& run, const QString& text)
{
    return Navigationformatstring(run, 1, 2, text, false);
}

QString contentCell(PublishRun& run, const QString& text, bool row)
{
    return Navigationformatstring(run, 1, 1, text, row);
}

QString headerFont(PublishRun& run, const QString& text)
{
    return fullpgContentCSSreference(run, 6, text, true, 0);
}

QString subNavFont(PublishRun& run, const QString& text)
{
    return fullpgContentCSSreference(run, 5, text, true, 0);
}

// The listing link of a key: prefix + page name + ".htm".
QString listingHref(PublishRun& run, const QString& key, ListingKind kind, bool forCollectionpg)
{
    return prefixOf(forCollectionpg) + run.state().ListingNames.pageFile(key, kind);
}

// The categories holding usable products of the run, read in one query.
QSet<QString> categoriesWithProducts(PublishRun& run)
{
    QSet<QString> out;
    // The condition on Flag drops the rows the left join leaves without a product, as a comparison
    // with Null is not true. The ids are folded with NoCaseKey, so lookups have to fold theirs
    // too.
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT DISTINCT tblPictures.CatId FROM Images LEFT JOIN tblPictures ON Images.PictId = "
                       "tblPictures.IdPict WHERE Images.ProjectId = ? AND Images.includeimage <> 0 "
                       "AND tblPictures.Flag = 0 AND tblPictures.CatId IS NOT NULL"),
        {run.state().RunProjectId});
    for (const QVariantList& r : rs.rows())
        out.insert(NoCaseKey(r.value(0).toString()));
    return out;
}

// A category's entry: a link when it holds usable products of the run, a
// heading when products lie below it, else nothing (empty).
QString categoryEntry(PublishRun& run, const QSet<QString>& withProducts, const QString& id, const QString& name,
                      bool forCollectionpg, bool& firstLink)
{
    if (withProducts.contains(NoCaseKey(id))) {
        // firstLink is shared by the whole walk of the tree, so the first category that gets a
        // link becomes the run's ListingKey and later ones leave it alone.
        if (firstLink) {
            run.state().ListingKey = id;
            run.state().ListingKeyKind = ListingKind::Category;
            firstLink = false;
        }
        return QStringLiteral("<a href=") + listingHref(run, id, ListingKind::Category, forCollectionpg) + kNoDecoration
               + QStringLiteral(">") + contentFont(run, HtmlEscape(name)) + QStringLiteral("</a>");
    }
    if (CategoryHasProducts(run, id))
        return contentFont(run, HtmlEscape(name));
    return QString();
}

const char* const kBullet = "\u2022";

// Level 1 passes row as true and writes no row tags around the entry. The other levels open the
// row with the indent and a bullet and close it after the entry, so they pass false. Level 2 is
// indented by two spaces, level 3 by five.
QString levelBlock(PublishRun& run, const QString& entry, int level)
{
    if (level == 1)
        return QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF + QStringLiteral("<table>") + CRLF
               + contentCell(run, entry, true) + QStringLiteral("</table></td>") + CRLF + QStringLiteral("</tr>") + CRLF;
    const QString indent = level == 2 ? QStringLiteral("<tr><td>&nbsp;&nbsp;") : QStringLiteral("<tr><td>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;");
    return QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF + QStringLiteral("<table>") + CRLF + indent
           + contentFont(run, QString::fromUtf8(kBullet)) + QStringLiteral("</td>") + contentCell(run, entry, false)
           + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table></td>") + CRLF + QStringLiteral("</tr>") + CRLF;
}

// The ids that are the parent of a row of `table` (tblCategories or
// tblCollection), as the NOCASE ParentId column compares them: a node
// outside it has no children to read.
QSet<QString> parentsOf(PublishRun& run, const QString& table)
{
    QSet<QString> out;
    // The table name comes from the two fixed names of the callers.
    const zk::Recordset rs =
        run.db().query(QStringLiteral("SELECT DISTINCT ParentId FROM %1 WHERE ParentId IS NOT NULL").arg(table));
    // Folded the same way as the ids CategoryTree looks up, so a parent written in different case
    // still counts.
    for (const QVariantList& r : rs.rows())
        out.insert(NoCaseKey(r.value(0).toString()));
    return out;
}

// Looks for products whose category lies directly under the id; products in the category itself do
// not count. One row is enough for the answer, hence the limit.
bool productsInChildrenOf(PublishRun& run, const QString& id)
{
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT 1 FROM Images LEFT JOIN tblPictures ON Images.PictId = tblPictures.IdPict "
                       "LEFT JOIN tblCategories ON tblPictures.CatId = tblCategories.IdCat "
                       "WHERE tblCategories.ParentId = ? AND Images.ProjectId = ? LIMIT 1"),
        {id, run.state().RunProjectId});
    return !rs.isEmpty();
}

}  // namespace

// Decides whether a category without a link of its own gets a heading. An error is reported and
// counts as no products, so the menu is built without that heading.
bool CategoryHasProducts(PublishRun& run, const QString& categoryId)
{
    try {
        if (productsInChildrenOf(run, categoryId))
            return true;
        // The first child (in id order) is looked at one level further.
        const zk::Recordset rs = run.db().query(
            QStringLiteral("SELECT IdCat FROM tblCategories WHERE ParentId = ? ORDER BY IdCat LIMIT 1"), {categoryId});
        if (rs.isEmpty())
            return false;
        return productsInChildrenOf(run, rs.text(QStringLiteral("IdCat")));
    } catch (...) {
        ReportError(QString(), false);
        return false;
    }
}

QString CategoryTree(PublishRun& run, bool forCollectionpg)
{
    zk::Connection& db = run.db();
    bool firstLink = true;
    const QSet<QString> withProducts = categoriesWithProducts(run);
    QString out = QStringLiteral("<table width=100%>") + CRLF;
    const QString query = QStringLiteral("SELECT IdCat, Category FROM tblCategories WHERE ParentId = ? "
                                         "ORDER BY Category COLLATE LOCALIZED");
    // Only the nodes with children are asked for them.
    const QSet<QString> parents = parentsOf(run, QStringLiteral("tblCategories"));
    const QVector<QVariantList> none;
    // Returning by value keeps the rows alive after the recordset of the query is gone. Nodes
    // missing from parents cost no query.
    auto children = [&](const QVariant& id) {
        return parents.contains(NoCaseKey(id.toString())) ? db.query(query, {id}).rows() : none;
    };
    for (const QVariantList& c : children(QStringLiteral("Root"))) {
        const QString e1 = categoryEntry(run, withProducts, c.value(0).toString(), c.value(1).toString(), forCollectionpg, firstLink);
        if (!e1.isEmpty())
            out += levelBlock(run, e1, 1);
        // The children are visited even when the parent gave no entry, so a linked category
        // further down still appears. collectionTree instead skips the whole branch.
        for (const QVariantList& d : children(c.value(0))) {
            const QString e2 = categoryEntry(run, withProducts, d.value(0).toString(), d.value(1).toString(), forCollectionpg, firstLink);
            if (!e2.isEmpty())
                out += levelBlock(run, e2, 2);
            for (const QVariantList& e : children(d.value(0))) {
                const QString e3 =
                    categoryEntry(run, withProducts, e.value(0).toString(), e.value(1).toString(), forCollectionpg, firstLink);
                if (!e3.isEmpty())
                    out += levelBlock(run, e3, 3);
            }
        }
    }
    // The table tags are returned even when nothing was added, so the text is not empty and
    // MakeNavigationMenu writes the category section whenever Categorywise is on.
    return out + QStringLiteral("</table>") + CRLF;
}

// Tests against the list that collectionTree loads into the state, so the answer holds for the run
// only once that has happened.
bool chkCollectionexistence(PublishRun& run, const QString& collectionId)
{
    return run.state().ProjectCollectionIds.contains(collectionId, Qt::CaseSensitive);
}

// Tells whether a collection one or two levels below this one belongs to the presentation. Each
// child is tested before its own children are read, which saves queries once a match is found.
bool GetChildRecord1(PublishRun& run, const QString& collectionId)
{
    const QString sql = QStringLiteral("SELECT IdCat FROM tblCollection WHERE ParentId = ?");
    for (const QVariantList& child : run.db().query(sql, {collectionId}).rows()) {
        if (chkCollectionexistence(run, child.value(0).toString()))
            return true;
        for (const QVariantList& grand : run.db().query(sql, {child.value(0)}).rows())
            if (chkCollectionexistence(run, grand.value(0).toString()))
                return true;
    }
    return false;
}

QString collectionTree(PublishRun& run, bool forCollectionpg)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    try {
        // The list lives in the run's state and is emptied first, so a second call does not add
        // the ids twice.
        st.ProjectCollectionIds.clear();
        for (const QVariantList& r : db.query(QStringLiteral("SELECT DISTINCT CollectionId FROM tblProjectCollection "
                                                             "WHERE ProjectId = ?"),
                                              {st.RunProjectId})
                                         .rows())
            st.ProjectCollectionIds << r.value(0).toString();
        // Without collections the result is an empty string, not an empty table, which makes the
        // menu leave out the section.
        if (st.ProjectCollectionIds.isEmpty())
            return QString();
        auto entry = [&](const QString& id, const QString& name, bool headings) -> QString {
            if (chkCollectionexistence(run, id)) {
                // Only fills a blank key, so a category chosen by CategoryTree beforehand stays
                // the run's first listing.
                if (st.ListingKey.trimmed().isEmpty()) {
                    st.ListingKey = id;
                    st.ListingKeyKind = ListingKind::Collection;
                }
                return QStringLiteral("<a href=") + listingHref(run, id, ListingKind::Collection, forCollectionpg)
                       + kNoDecoration + QStringLiteral(">") + contentFont(run, HtmlEscape(name)) + QStringLiteral("</a>");
            }
            // headings is false for the third level: nothing deeper is shown, so a heading there
            // would stand over no links.
            if (headings && GetChildRecord1(run, id))
                return contentFont(run, HtmlEscape(name));
            return QString();
        };
        const QString children = QStringLiteral("SELECT IdCat, Category FROM tblCollection WHERE ParentId = ? "
                                                "ORDER BY Category COLLATE LOCALIZED");
        QString out = QStringLiteral("<table width=100%>") + CRLF;
        for (const QVariantList& k : db.query(children, {QStringLiteral("Root")}).rows()) {
            const QString e1 = entry(k.value(0).toString(), k.value(1).toString(), true);
            // Leaving the branch here loses no link: GetChildRecord1 has just looked through the
            // two levels below, which are the ones this walk would show.
            if (e1.isEmpty())
                continue;
            out += levelBlock(run, e1, 1);
            for (const QVariantList& l : db.query(children, {k.value(0)}).rows()) {
                const QString e2 = entry(l.value(0).toString(), l.value(1).toString(), true);
                if (e2.isEmpty())
                    continue;
                out += levelBlock(run, e2, 2);
                for (const QVariantList& m : db.query(children, {l.value(0)}).rows()) {
                    const QString e3 = entry(m.value(0).toString(), m.value(1).toString(), false);
                    if (!e3.isEmpty())
                        out += levelBlock(run, e3, 3);
                }
            }
        }
        return out + QStringLiteral("</table>") + CRLF;
    } catch (...) {
        // An error gives up the collection part alone and is not reported here; the menu goes on
        // with its other parts.
        return QString();
    }
}

// Has two uses. With blnVertical it stores the group links in the state for the menu rows and
// returns only the enquiry and start links; otherwise it also stores them, but returns the whole
// link bar with separators in between.
QString additionalTreelinks(PublishRun& run, bool blnVertical, bool forCollectionpg)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    const QString sep = subNavFont(run, QStringLiteral("&nbsp;|&nbsp"));
    const QString prefix = prefixOf(forCollectionpg);
    QString enquiry;
    if (s.flag(QStringLiteral("responseSheet")))
        enquiry = QStringLiteral("<a href=\"#\" onclick=\"windowOpner('") + prefix
                  + QStringLiteral("enquiry.htm')\" style='text-decoration: none'>")
                  + subNavFont(run, HtmlEscape(st.PubCaptionEnquiryForm)) + QStringLiteral("</a>");
    QString page, text;
    // A value outside 1 to 6 leaves page empty, and then no start link is written. Types 2 and 3
    // share one caption but go to different pages.
    switch (st.Settings.integer(QStringLiteral("Catalogtype"))) {
    case 1: page = QStringLiteral("icatalog.htm"); text = st.PubCaptionICatalog; break;
    case 2: page = QStringLiteral("eoffer.htm"); text = st.PubCaptionOfferOrder; break;
    case 3: page = QStringLiteral("eorder.htm"); text = st.PubCaptionOfferOrder; break;
    case 4: page = QStringLiteral("ealbum.htm"); text = st.PubCaptionAlbum; break;
    case 5: page = QStringLiteral("store.htm"); text = st.PubCaptionDiscountStore; break;
    case 6: page = QStringLiteral("catalog.htm"); text = QStringLiteral("Catalog"); break;
    default: break;
    }
    QString start;
    // The start page lies one folder above the listing pages, hence the ../ for them. The target
    // _parent opens it in the parent frame instead of the menu's own.
    if (!page.isEmpty())
        start = QStringLiteral("<A href='") + (forCollectionpg ? QStringLiteral("../") : QString()) + page
                + QStringLiteral("' style='text-decoration: none' target=_parent>") + subNavFont(run, HtmlEscape(text))
                + QStringLiteral("</a>");
    QString result = enquiry;
    if (!enquiry.isEmpty() && !start.isEmpty())
        result += sep;
    result += start;

    struct Group {
        const char* switchCol;
        const char* productCol;
        const QString* caption;
        QString* link;
    };
    const Group groups[] = {{"Newitem", "ChkNew", &st.PubCaptionNewItems, &st.NavNewItemsLink},
                            {"Hotitem", "ChkHote", &st.PubCaptionHotItems, &st.NavHotItemsLink},
                            {"Specialty", "ChkSpeciality", &st.PubCaptionSpeciality, &st.NavSpecialityLink},
                            {"Specialoffer", "SpecialOffer", &st.PubCaptionSpecialOffers, &st.NavSpecialOffersLink}};
    // A group takes part when its switch is on and at least one included, unflagged product of the
    // run is marked for it. The switch is tested first and saves the query when it is off.
    auto takesPart = [&](const Group& g) {
        if (!s.flag(QLatin1String(g.switchCol)))
            return false;
        // The column comes from the fixed table above.
        const zk::Recordset rs = run.db().query(
            QStringLiteral("SELECT 1 FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = Images.PictId "
                           "WHERE tblPictures.%1 <> 0 AND Images.ProjectId = ? AND Images.includeimage <> 0 "
                           "AND tblPictures.Flag = 0 LIMIT 1")
                .arg(QLatin1String(g.productCol)),
            {st.RunProjectId});
        return !rs.isEmpty();
    };
    if (blnVertical) {
        for (const Group& g : groups) {
            if (!takesPart(g))
                continue;
            *g.link = QStringLiteral("<a href=") + listingHref(run, *g.caption, ListingKind::Caption, forCollectionpg)
                      + kNoDecoration + QStringLiteral(">") + headerFont(run, HtmlEscape(*g.caption)) + QStringLiteral("</a>");
        }
        return result;
    }
    if (!result.isEmpty())
        result += sep;
    // When the run has a single group, the link to the entire catalog goes to that category's or
    // collection's own listing, though the text stays the caption. Otherwise the caption itself is
    // the key.
    const bool single = !st.SingleGroupId.isEmpty();
    const QString entireKey = single ? st.SingleGroupId : st.PubCaptionEntireCatalog;
    const ListingKind entireKind = single ? (st.CollectionMode ? ListingKind::Collection : ListingKind::Category)
                                          : ListingKind::Caption;
    result += QStringLiteral("<a href=") + listingHref(run, entireKey, entireKind, forCollectionpg)
              + QStringLiteral(" ") + kNoDecoration + QStringLiteral(">")
              + subNavFont(run, HtmlEscape(st.PubCaptionEntireCatalog)) + QStringLiteral("</a>");
    bool first = true;
    for (const Group& g : groups) {
        if (!takesPart(g))
            continue;
        *g.link = (first ? QStringLiteral("<a href=") : QStringLiteral("&nbsp;<a href="))
                  + listingHref(run, *g.caption, ListingKind::Caption, forCollectionpg) + QStringLiteral(" ")
                  + kNoDecoration + QStringLiteral(">") + subNavFont(run, HtmlEscape(*g.caption)) + QStringLiteral("</a>");
        first = false;
        if (!result.isEmpty())
            result += sep;
        result += *g.link;
    }
    return result;
}

QString MakeNavigationMenu(PublishRun& run, bool forCollectionpg)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    try {
        const QString categories = s.flag(QStringLiteral("Categorywise")) ? CategoryTree(run, forCollectionpg) : QString();
        const QString collections =
            s.flag(QStringLiteral("Collectionwise")) ? collectionTree(run, forCollectionpg) : QString();
        const QString headerAttrs = fullpgContentCSSreference(run, 6, QString(), false, 0);
        QString allCell;
        if (s.flag(QStringLiteral("Allimages"))) {
            const QString link = QStringLiteral("<a href='")
                                 + listingHref(run, st.strAllimagescaption, ListingKind::Caption, forCollectionpg)
                                 + QStringLiteral("' style=\"text-decoration: none\">")
                                 + headerFont(run, HtmlEscape(st.strAllimagescaption)) + QStringLiteral("</a>");
            allCell = QStringLiteral("<td ") + headerAttrs + QStringLiteral(">") + headerFont(run, link)
                      + QStringLiteral("</td>");
        }
        // Called for the links it stores in the Nav fields, which the group loop below reads; the
        // returned enquiry and start links are not used here.
        additionalTreelinks(run, true, forCollectionpg);
        st.NavHeaderStyleBlock = fullpgContentCSS(run, 6);
        st.NavContentStyleBlock = fullpgContentCSS(run, 7);
        const QString contentAttrs = fullpgContentCSSreference(run, 7, QString(), false, 0);
        QString rows;
        auto section = [&](const QString& caption, const QString& part) {
            return QStringLiteral("<tr>") + fullpgContentCSSreference(run, 6, HtmlEscape(caption), false, 0)
                   + QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>") + QStringLiteral("<td") + contentAttrs
                   + QStringLiteral(">") + part + QStringLiteral("</td>") + QStringLiteral("</tr>") + CRLF;
        };
        const QString spacer20 = QStringLiteral("<tr><td height=20></td></tr>") + CRLF;
        if (!categories.isEmpty())
            rows += section(st.PubCaptionCategory, categories);
        if (!collections.isEmpty()) {
            if (!rows.trimmed().isEmpty())
                rows += spacer20;
            rows += section(st.PubCaptionSpecialCollection, collections);
        }
        if (!allCell.isEmpty()) {
            if (!rows.trimmed().isEmpty())
                rows += spacer20;
            rows += QStringLiteral("<tr>") + allCell + QStringLiteral("</tr>") + CRLF;
        }
        bool firstGroup = true;
        for (const QString* link : {&st.NavNewItemsLink, &st.NavHotItemsLink, &st.NavSpecialityLink, &st.NavSpecialOffersLink}) {
            if (link->isEmpty())
                continue;
            // The first group link is set off by 20 pixels and the following ones by 5, so the
            // groups read as one block. Four links thus take gaps of 20, 5, 5 and 5.
            rows += firstGroup ? spacer20 : QStringLiteral("<tr><td height=5></td></tr>") + CRLF;
            firstGroup = false;
            rows += QStringLiteral("<tr><td ") + headerAttrs + QStringLiteral(">") + *link + QStringLiteral("</td></tr>") + CRLF;
        }
        // With nothing to show the result is an empty string, so no bare table tags reach the
        // page.
        if (rows.isEmpty())
            return QString();
        return QStringLiteral("<table width='100%' cellpadding=0 cellspacing=0>") + CRLF + rows + QStringLiteral("</table>")
               + CRLF;
    } catch (...) {
        // An error is reported and costs the whole menu, including the parts already built.
        ReportError(QString(), false);
        return QString();
    }
}

// Reserves the names of other pages first and adds the listings after them, so the listings are
// named with the reserved names already in the table. Clearing it at the start keeps names of an
// earlier build out.
void BuildListingPageNames(PublishRun& run)
{
    RunState& st = run.state();
    ListingPageNames& names = st.ListingNames;
    zk::Connection& db = run.db();
    names.clear();
    names.reserve(QStringLiteral("enquiry"));
    names.reserve(QStringLiteral("slide"));
    names.reserve(QStringLiteral("form"));
    for (const QVariantList& r :
         db.query(QStringLiteral("SELECT PictId FROM Images WHERE ProjectId = ? ORDER BY [Index]"), {st.RunProjectId}).rows())
        names.reserve(SafeProductId(r.value(0).toString()));
    // Each listing holds the page files it is written with: a listing whose
    // name is another's followed by a page number keeps its name unless that
    // other listing is written with that page.
    const ListingPageCounts counts(run);
    // The page counts are worked out once, before the first listing is added. A count of 0 means
    // the key has no products, and the listing is added all the same.
    const auto add = [&](const QString& key, ListingKind kind) { names.add(key, kind, counts.pages(key, kind)); };
    for (const QString* caption : {&st.strAllimagescaption, &st.PubCaptionEntireCatalog, &st.PubCaptionNewItems,
                                   &st.PubCaptionHotItems, &st.PubCaptionSpeciality, &st.PubCaptionSpecialOffers})
        add(*caption, ListingKind::Caption);
    // All categories of the database are added, not just those used in this presentation. Ordering
    // by id gives the same sequence from run to run while the categories stay the same.
    for (const QVariantList& r : db.query(QStringLiteral("SELECT IdCat FROM tblCategories ORDER BY IdCat")).rows())
        add(r.value(0).toString(), ListingKind::Category);
    for (const QVariantList& r : db.query(QStringLiteral("SELECT IdCat FROM tblCollection ORDER BY IdCat")).rows())
        add(r.value(0).toString(), ListingKind::Collection);
}

}  // namespace zk::publishing
