/*
 * Builds three HTML pages of a published presentation as strings: an enquiry form and the pages of
 * an offer and an order. The offer and order entry points share one builder, whose flag switches
 * the tables, some markup details and the output name. A page grows as rows of one outer table,
 * from header through content to footer and logo, and is written to disk in one call at the end.
 * Database text and captions are escaped where they enter the markup, while the headers, footers,
 * styles and scripts held in the run state go in as ready markup and must be filled in before
 * these functions run.
 */
#include "publishing/DocumentPages.h"

#include "catalogue/NumberFormat.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "platform/Database.h"
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QLocale>

namespace zk::publishing {

namespace {

// Line ends are spelled out, so the markup built here has the same breaks on whichever platform
// the program runs.
const QString CRLF = QStringLiteral("\r\n");

// A NULL column and an empty one both come out as an empty string, so callers need a single
// isEmpty() test to leave a row out.
QString text(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

// Wraps the content in one row of the one-column outer table that each page opens after its body
// tag. The content is not escaped here, so it has to be finished markup.
QString layoutRow(const QString& content)
{
    return QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF + content + QStringLiteral("</td>") + CRLF +
           QStringLiteral("</tr>") + CRLF;
}

// A link that opens a detail page (or a product's web page) in a new window:
// the address goes into a single-quoted script string inside a double-quoted
// attribute, so it is escaped for both.
QString windowOpenerLink(const QString& address)
{
    // The escapes are nested in the reverse of the order in which a browser undoes them: it
    // decodes the attribute first and parses the script string second. Swapping JsString and
    // HtmlAttr would let a quote in the address end the script string. The anchor is left open, so
    // the caller has to add the closing tag after the picture.
    return QStringLiteral("<A href=\"#\" onclick=\"windowOpner('") + zk::HtmlAttr(zk::JsString(zk::SafeUrl(address))) +
           QStringLiteral("')\">");
}

// Returns everything up to the closing head tag; the caller adds the body tag. The company name is
// escaped because it is plain text, while the script and style blocks are markup that escaping
// would turn into visible text.
QString pageHead(PublishRun& run)
{
    const RunState& st = run.state();
    return QStringLiteral("<HTML><Head>") + CRLF + QStringLiteral("<meta charset=\"utf-8\">") + CRLF +
           makeScriptStr(run) + st.FooterStyleBlock + CRLF + QStringLiteral("<Title>") +
           zk::HtmlEscape(st.CompanyName) + QStringLiteral("</Title>") + CRLF + st.NoRightClickScript +
           QStringLiteral("</Head>") + CRLF;
}

// The date column may arrive as a date, a date with time or text, and each form is reduced to a
// QDate before formatting. Text that cannot be read as a date is returned unchanged, so the page
// shows the stored value instead of a blank.
QString mediumDate(const QVariant& v)
{
    QDate d;
    if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else {
        const QString s = v.toString();
        // The first ten characters of an ISO text are its date part: "YYYY-MM-DD hh:mm:ss" is cut
        // to "YYYY-MM-DD". The whole text is tried as a date with time when that part does not
        // parse.
        d = QDate::fromString(s.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDateTime::fromString(s, Qt::ISODate).date();
    }
    if (!d.isValid())
        return v.toString();
    return NumberFormat::MediumDate(d);
}

// One document page; `order` picks the order page's sources and markup.
void documentPage(PublishRun& run, bool order)
{
    // Held by reference, not copied, so that whatever the helpers called with the run change in
    // its state is seen by the lines that read it afterwards.
    RunState& st = run.state();
    const QString cap0 = st.DetailCaptionFontOpen, cap1 = st.DetailCaptionFontClose;
    const QString val0 = st.DetailValueFontOpen, val1 = st.DetailValueFontClose;
    const PageCaptions& c = st.Captions;
    // The font tags are ready markup, so just the text between them is escaped. Passing already
    // escaped text to this helper or to inValue would show the entities on the page.
    auto inCaption = [&](const QString& s) { return cap0 + zk::HtmlEscape(s) + cap1; };
    auto inValue = [&](const QString& s) { return val0 + zk::HtmlEscape(s) + val1; };

    zk::Recordset settings = run.db().query(
        QStringLiteral("select ToolTip, CpgHeader, responsesheet, Thumbspickfrom, Fullpgpickfrom from CustomCD "
                       "where Projectid = ?"),
        {st.RunProjectId});
    zk::Recordset project =
        run.db().query(QStringLiteral("select TypeId from Project where IdProject = ?"), {st.RunProjectId});
    // Both rows are required: the project row supplies the document's key and the settings row the
    // tooltip and enquiry choice. Stopping here means no page is written at all.
    if (settings.eof() || project.eof())
        throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("The presentation has no settings row."));
    // TypeId holds the OfferId of the document to print; the header, item and notes queries below
    // all use it as their key.
    const QString offerId = text(project.value(0));
    const QString toolTip = text(settings.value(QStringLiteral("ToolTip")));
    // A NULL flag reads as 0 through toInt(), so the link to the enquiry page is left out in that
    // case.
    const bool enquiry = settings.value(QStringLiteral("responsesheet")).toInt() != 0;

    // The two queries differ in their tables but give the partner's name the same alias,
    // CustomerName, so the code below can read either result. The left join keeps the document row
    // even when no customer or supplier matches its CustomerId.
    zk::Recordset header = order
        ? run.db().query(QStringLiteral("select SupplierMaster.CustomerName as CustomerName, SupplierOfferDetail.* "
                                        "from SupplierOfferDetail left join SupplierMaster on "
                                        "SupplierOfferDetail.CustomerId = SupplierMaster.CustomerId "
                                        "where SupplierOfferDetail.OfferId = ?"),
                         {offerId})
        : run.db().query(QStringLiteral("select CustomerMast.CustomerName as CustomerName, OfferDetail.* "
                                        "from OfferDetail left join CustomerMast on "
                                        "CustomerMast.CustomerId = OfferDetail.CustomerId "
                                        "where OfferDetail.OfferId = ?"),
                         {offerId});
    // A document without its header row cannot be shown, so the error names the kind and key.
    // Nothing has been written to disk at this point.
    if (header.eof())
        throw zk::AppError(3021, zk::kDatabaseSource,
                           QStringLiteral("The %1 %2 has no header row.").arg(order ? QStringLiteral("order")
                                                                                    : QStringLiteral("offer"),
                                                                              offerId));
    // The name is NULL when the left join found no customer. The offer page is still built, and
    // the name row further down is left out. Orders go on in the same way but without this log
    // entry.
    if (!order && header.value(QStringLiteral("CustomerName")).isNull())
        st.log(QStringLiteral("eOffer: the offer %1 has no customer row; its page has no customer name.").arg(offerId));

    QString page = pageHead(run);
    page += QStringLiteral("<Body leftmargin=0 topmargin=0>") + CRLF;
    // Keep this call ahead of the table tag, which reads the body attributes from the run state it
    // is given.
    body_width_alignment(run, 1);
    page += QStringLiteral("<table ") + st.BodyWidthAttr + QStringLiteral(" ") + st.BodyAlignAttr + QStringLiteral(" ") +
            st.BodyHeightAttr + QStringLiteral(">");
    const QString cpgHeader = st.CatalogPageHeader;   // cleaned and link-checked by makeHeaderPage
    if (!cpgHeader.isEmpty())
        page += layoutRow(cpgHeader);

    // Link bar.
    QString bar = QStringLiteral("<table align=right><tr>") + CRLF;
    // The whole relative address is put in lower case, so the listing page it points to must be
    // published under a lower-case name for servers that tell the cases apart.
    bar += QStringLiteral("<td><a href='") +
           zk::HtmlAttr(LinkPath({PubNames::ProductPage, st.ListingNames.pageFile(st.ListingKey, st.ListingKeyKind)}).toLower()) +
           QStringLiteral("' style='text-decoration: none'>") + inCaption(c.strEntirecatalogcaption) +
           QStringLiteral("</a></td>") + CRLF;
    if (enquiry)
        bar += QStringLiteral("<td>|&nbsp;<A href=\"#\" onclick=\"windowOpner('product_page/enquiry.htm')\" "
                              "style='text-decoration: none'>") +
               st.ListCaptionFontOpen + zk::HtmlEscape(c.strEnquiryformcaption) + st.ListCaptionFontClose +
               QStringLiteral("</a></td>") + CRLF;
    // The translation script is inserted unescaped because it is markup; with no script the bar
    // gets no cell for it.
    if (!st.LanguageTranslationScript.isEmpty())
        bar += QStringLiteral("<td>") + st.LanguageTranslationScript + QStringLiteral("</td>") + CRLF;
    bar += QStringLiteral("</tr></table>") + CRLF;
    page += layoutRow(bar);

    // Document block.
    auto line = [&](const QString& caption, const QString& value) {
        // A field without a value yields no row, so the reader never meets a caption with nothing
        // beside it. Callers can therefore add the result without testing it.
        if (value.isEmpty())
            return QString();
        return QStringLiteral("<tr><td >") + inCaption(caption) + QStringLiteral("</td><td>") + inValue(value) +
               QStringLiteral("</td></tr>") + CRLF;
    };
    // The two halves are collected separately because they end up in two nested tables side by
    // side. A row missing on the left does not move the rows on the right.
    QString left;
    const QString name = text(header.value(QStringLiteral("CustomerName")));
    if (!name.isEmpty())
        left += QStringLiteral("<tr><td>") + inCaption(c.strCustomercaption) + QStringLiteral("</td>") + CRLF +
                QStringLiteral("<td >") + inValue(name) + QStringLiteral("</td></tr>") + CRLF;
    left += line(c.strOrdercaption, text(header.value(QStringLiteral("OfferId"))));
    // The currency comes from the run state, not from the document's header row, and it is the
    // same value that the Rate and Amount headings show below.
    left += line(c.strCurrencycaption, st.PageCurrency);
    left += line(c.strDeliverytermscaption, text(header.value(QStringLiteral("TPayDelivery"))));
    left += line(c.strPlaceofdeliverycaption, text(header.value(QStringLiteral("PoDelivery"))));
    QString right;
    const QVariant date = header.value(QStringLiteral("OfferDate"));
    // A NULL or empty date is skipped before formatting; any other value goes through mediumDate,
    // which falls back to the stored text.
    if (!date.isNull() && !date.toString().isEmpty())
        right += line(c.strDatecaption, mediumDate(date));
    right += line(c.strFinaldestinationcaption, text(header.value(QStringLiteral("FDestincountry"))));
    right += line(c.strPortofloadingcaption, text(header.value(QStringLiteral("PoLoad"))));
    right += line(c.strPortofdischargecaption, text(header.value(QStringLiteral("PoDischarge"))));
    right += line(c.strEstimateddeliverycaption, text(header.value(QStringLiteral("EDSchedule"))));
    // Both nested tables are aligned to the top, so the shorter one does not slide to the middle
    // when the other has more rows. The flag changes just one line break here.
    QString block = CRLF + QStringLiteral("<table  border=0>") + CRLF + QStringLiteral("<tr>") +
                    QStringLiteral("<td width=343 valign=top>") + (order ? QString() : CRLF) +
                    QStringLiteral("<table  border=0>") + CRLF + left + QStringLiteral("</table>") + CRLF +
                    QStringLiteral("</td>") + CRLF + QStringLiteral("<td width=300 valign=top>") + CRLF +
                    QStringLiteral("<table  border=0>") + CRLF + right + QStringLiteral("</table>") + CRLF +
                    QStringLiteral("</td>") + CRLF + QStringLiteral("</tr></table>") + CRLF;
    page += layoutRow(block);

    // Item table.
    const QString currency = zk::HtmlEscape(st.PageCurrency);
    QString items = QStringLiteral("<TABLE border=1 cellPadding=0 cellSpacing=0 width=100% style=\"BORDER-BOTTOM: "
                                   "white thin solid; BORDER-LEFT: white thin solid; BORDER-RIGHT: white thin solid; "
                                   "BORDER-TOP: white thin solid\">") + CRLF;
    items += QStringLiteral("<TR>") + CRLF;
    const QString headings[] = {c.strSerialnocaption, c.strItemcodecaption, c.strItemnamecaption,
                                c.strGraphicscaption, c.strCommentscaption};
    for (const QString& h : headings)
        items += QStringLiteral("<TD align=middle Border=1>") + inCaption(h) + QStringLiteral("</TD>") + CRLF;
    // The weight heading stands apart from the loop above because its alignment depends on the
    // document: right for an order, middle for an offer.
    items += (order ? QStringLiteral("<TD align=right Border=1>") : QStringLiteral("<TD align=middle Border=1>")) +
             inCaption(c.strWeightcaption) + QStringLiteral("</TD>") + CRLF;
    items += QStringLiteral("<TD align=middle Border=1>") + inCaption(c.strQuantitycaption) + QStringLiteral("</TD>") + CRLF;
    // Caption and currency are escaped separately and share one pair of font tags. With the
    // caption Rate and the currency USD the heading reads "Rate (USD)".
    items += QStringLiteral("<TD align=middle Border=1>") + cap0 + zk::HtmlEscape(c.strRatecaption) +
             QStringLiteral(" (") + currency + QStringLiteral(")") + cap1 + QStringLiteral("</TD>") + CRLF;
    items += QStringLiteral("<TD align=middle Border=1>") + cap0 + zk::HtmlEscape(c.strAmountcaption) +
             QStringLiteral(" (") + currency + QStringLiteral(")") + cap1 + QStringLiteral("</TD>") + CRLF;
    items += QStringLiteral("</TR>") + CRLF;

    const QString itemTable = order ? QStringLiteral("SupplierOfferItem") : QStringLiteral("OfferItem");
    // The placeholder %1 is one of two fixed table names, since a table name cannot be bound,
    // while the keys are bound as parameters. The inner joins drop document lines whose picture is
    // not included in this presentation or has a nonzero Flag. The loop reads the columns by
    // position, 0 for ItemCode to 10 for Amount, so a change to the select list must be carried
    // into the loop.
    zk::Recordset lines = run.db().query(
        QStringLiteral("select tblPictures.ItemCode, tblPictures.ItemName, tblPictures.IDPict, Images.fullpglink, "
                       "Images.fullpgpath, %1.ExportName, %1.Productweight, tblPictures.ItemUnit, %1.Quantity, "
                       "%1.Rate, %1.Amount from (%1 inner join tblPictures on %1.PictId = tblPictures.IDPict) "
                       "inner join Images on tblPictures.IDPict = Images.PictId where %1.OfferId = ? and "
                       "Images.ProjectId = ? and Images.includeimage <> 0 and tblPictures.Flag = 0 "
                       "order by Images.[Index]")
            .arg(itemTable),
        {offerId, st.RunProjectId});
    // Adds up the rows listed on the page. Document lines filtered out by the query above are not
    // part of it.
    double total = 0;
    int number = 0;
    for (const auto& row : lines.rows()) {
        // The serial number is counted here and is not a stored value, so it stays without gaps
        // when the query leaves lines out.
        ++number;
        const QString id = text(row.value(2));
        items += QStringLiteral("<TR bgcolor=#ffffff>") + CRLF;
        items += QStringLiteral("<TD align=middle vAlign=center style=\"BORDER-RIGHT: white thin solid; BORDER-TOP: "
                                "white thin solid\">") + QString::number(number) + QStringLiteral("</TD>");
        items += QStringLiteral("<TD align=left Border=1>") + inValue(text(row.value(0))) + QStringLiteral("</TD>");
        items += QStringLiteral("<TD align=left Border=1>") + inValue(text(row.value(1))) + QStringLiteral("</TD>");
        const int link = row.value(3).toInt();
        QString opening;
        // Link kind 1 names a page inside the product_page folder, reached from the presentation
        // folder where this page lies. Kind 2 is an address used as it is stored. With another
        // value the thumbnail stands without a link, and the closing tag below is left out to
        // match.
        if (link == 1)
            opening = windowOpenerLink(QStringLiteral("product_page/") + text(row.value(4)));
        else if (link == 2)
            opening = windowOpenerLink(text(row.value(4)));
        items += QStringLiteral("<TD align=middle Border=1>") + opening +
                 QStringLiteral("<img border=0 height = 30 width = 30 src = \"") +
                 zk::HtmlAttr(returnThumbimgpath(run, id, true)) + QStringLiteral("\" Alt='") +
                 zk::HtmlAttr(SetAltValue(run, toolTip, id)) + QStringLiteral("'>") +
                 (opening.isEmpty() ? QString() : QStringLiteral("</A>")) + QStringLiteral("</TD>");
        // A comment of nothing but spaces counts as empty. The non-breaking space gives the cell
        // content, as older browsers do not draw the border of an empty cell.
        const QString comment = text(row.value(5));
        items += QStringLiteral("<TD align=left Border=1>") +
                 (comment.trimmed().isEmpty() ? QStringLiteral("&nbsp;") : inValue(comment)) + QStringLiteral("</TD>");
        const QString weightOpen = order ? QStringLiteral("<TD Border=1>") : QStringLiteral("<TD  Border=1>");
        const QVariant weight = row.value(6);
        // A weight that is NULL, zero or negative is shown as a blank cell, never as a number.
        if (weight.isNull() || weight.toDouble() <= 0) {
            items += weightOpen + QStringLiteral("&nbsp;</TD>");
        } else {
            // ItemUnit holds a number that is looked up to get the printed symbol. Without a unit
            // the weight is shown without one.
            const QString unit = row.value(7).isNull() ? QString() : weightSymbol(run, row.value(7).toInt());
            items += weightOpen + inValue(NumberFormat::General(weight.toDouble()) + QStringLiteral(" ") + unit) +
                     QStringLiteral("</TD>");
        }
        const double qty = row.value(8).toDouble();
        items += QStringLiteral("<TD align=right Border=1>") +
                 inValue(qty == 0 ? QString() : NumberFormat::General(qty)) + QStringLiteral("</TD>");
        const double rate = row.value(9).toDouble();
        items += QStringLiteral("<TD align=right Border=1>") +
                 inValue(rate == 0 ? QString() : NumberFormat::Format(rate, QStringLiteral("##,###.00"))) +
                 QStringLiteral("</TD>");
        const double amount = row.value(10).toDouble();
        items += QStringLiteral("<TD align=right Border=1>") +
                 inValue(amount == 0 ? QString() : NumberFormat::Format(amount, QStringLiteral("##,###.00"))) +
                 QStringLiteral("</TD>");
        items += QStringLiteral("</TR>") + CRLF;
        // The stored amount is added as it is, not recomputed from quantity and rate. Amounts of
        // 10, 0 and 5.5 give a total of 15.5, though the cell of the middle row is empty.
        total += amount;
    }
    items += QStringLiteral("</TABLE>") + CRLF;
    page += layoutRow(items);

    // This row asks for the full height, so it takes up the space left in the outer table and the
    // notes, footer and logo move to the bottom. The total is formatted even when it is zero,
    // unlike the cells of the item rows.
    page += QStringLiteral("<tr>") + CRLF + QStringLiteral("<td valign=top height=100%>") + CRLF +
            QStringLiteral("<table align=right width=35%><td align='right'>") + inValue(QStringLiteral("Total :-")) +
            QStringLiteral("</td><td align='right'>") +
            inValue(NumberFormat::Format(total, NumberFormat::CostAmount)) + QStringLiteral("</td>") +
            QStringLiteral("</tr></TABLE>") + CRLF + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF;

    // Notes of the document itself (an order's from its supplier order).
    zk::Recordset notes = run.db().query(
        QStringLiteral("select Note1, Note2, Note3, Note4, Note5, Note6 from %1 where OfferId = ?")
            .arg(order ? QStringLiteral("SupplierOfferDetail") : QStringLiteral("OfferDetail")),
        {offerId});
    // A missing row is no error here, since the page is complete without notes. The six columns
    // are read by position in the order Note1 to Note6.
    if (!notes.eof()) {
        QString list;
        for (int i = 0; i < 6; ++i) {
            const QString note = text(notes.value(i));
            if (!note.isEmpty())
                list += QStringLiteral("<tr><td><LI>") + inCaption(note) + QStringLiteral("</LI></td></tr>") + CRLF;
        }
        // The heading and the list markup are added just when at least one note has text, so six
        // empty notes leave no trace on the page.
        if (!list.isEmpty())
            page += layoutRow(QStringLiteral("<table>") + CRLF + QStringLiteral("<tr><td>") +
                              inCaption(QStringLiteral("Notes : -")) + QStringLiteral("</td></tr><ol>") + CRLF + list +
                              QStringLiteral("</ol></table>"));
    }
    // The root version of the footer table belongs to pages in the presentation folder; the
    // enquiry page, which lies one folder deeper, uses FooterTable.
    page += layoutRow(st.FooterTableRoot);
    page += layoutRow(putLogoImg(run, 1));
    page += QStringLiteral("</table>") + CRLF + CRLF + QStringLiteral("</BODY></HTML>");
    // The file is written once the whole page is in memory, so an error thrown by a query or
    // helper above happens before this file is touched.
    WritePublishedFile(page, QDir(st.OutputPath).filePath(order ? QStringLiteral("eorder.htm") : QStringLiteral("eoffer.htm")));
}

}  // namespace

// Unlike the document pages, this one does not stop when the settings row is missing: recipient
// and tooltip become empty, a log entry is made and the form is still written. The form tag is
// opened in the row with the product table and closed in the row with the buttons, so the rows
// between must keep their order.
void responseSheet(PublishRun& run)
{
    RunState& st = run.state();
    const PageCaptions& c = st.Captions;
    const QString v0 = st.DetailValueFontOpen, v1 = st.DetailValueFontClose;
    const QString c0 = st.DetailCaptionFontOpen, c1 = st.DetailCaptionFontClose;
    auto value = [&](const QString& s) { return v0 + zk::HtmlEscape(s) + v1; };
    auto caption = [&](const QString& s) { return c0 + zk::HtmlEscape(s) + c1; };

    // Selects the pictures included in the presentation, in the same order as the item table of a
    // document page, but without tying them to a document's lines. The columns are read by
    // position below.
    zk::Recordset products = run.db().query(
        QStringLiteral("select tblPictures.IDPict, tblPictures.ItemCode, tblPictures.ItemName, Images.fullpglink, "
                       "Images.fullpgpath from tblPictures inner join Images on tblPictures.IDPict = Images.PictId "
                       "where Images.ProjectId = ? and Images.includeimage <> 0 and tblPictures.Flag = 0 "
                       "order by Images.[Index]"),
        {st.RunProjectId});
    zk::Recordset settings = run.db().query(
        QStringLiteral("select Emailid, FpgHeader, Thumbspickfrom, ToolTip from Project, CustomCD where "
                       "Project.IdProject = CustomCD.Projectid and IdProject = ?"),
        {st.RunProjectId});
    const QString mail = settings.eof() ? QString() : text(settings.value(0));
    const QString header = st.FullPageHeader;   // cleaned and link-checked by makeHeaderPage
    const QString toolTip = settings.eof() ? QString() : text(settings.value(3));
    // The form would open a mail without an address, so the log tells the publisher. The page is
    // not held back for it.
    if (mail.trimmed().isEmpty())
        st.log(QStringLiteral("Enquiry page: the presentation has no e-mail address; the form has no recipient."));

    QString page = QStringLiteral("<HTML><Head>") + CRLF + QStringLiteral("<meta charset=\"utf-8\">") + CRLF +
                   makeScriptStr(run) + st.FooterStyleBlock + CRLF + QStringLiteral("<Title>") +
                   zk::HtmlEscape(st.CompanyName) + QStringLiteral("</Title>") + CRLF + st.NoRightClickScript +
                   QStringLiteral("</Head>") + CRLF;
    page += QStringLiteral("<Body leftmargin=0 topmargin=0>") + CRLF;
    body_width_alignment(run, 1);
    page += QStringLiteral("<table ") + st.BodyWidthAttr + QStringLiteral(" ") + st.BodyAlignAttr + QStringLiteral(">");
    if (!header.isEmpty())
        page += layoutRow(header);

    // The tag stays open here on purpose: the customer fields, the product table, the remarks box
    // and the buttons must all lie inside one form to be sent together.
    QString form = QStringLiteral("<form action=\"mailto:") + zk::HtmlAttr(mail) +
                   QStringLiteral("\"method=post enctype = \"text/plain\">");
    form += QStringLiteral("<table border=0><tr><td>");
    form += value(c.strCustomernamecaption) + QStringLiteral("</td><td> <input type=text name=CustomerName></td></tr><tr><td>");
    form += value(c.strAddresscaption) + QStringLiteral("</td><td><textarea name=PostalAddress></textarea></td></tr><tr><td>");
    form += value(c.strEmailcaption) + QStringLiteral("</td><td><input type=text name=email></td></tr><tr><td>");
    form += value(c.strContactpersoncaption) + QStringLiteral("</td><td><input type=text name=ContactPerson></td></tr></table>");
    form += QStringLiteral("<TABLE border=1 cellPadding=0 cellSpacing=0 width=100% style=\"BORDER-BOTTOM: White thin "
                           "solid; BORDER-LEFT: White thin solid; BORDER-RIGHT: White thin solid; BORDER-TOP: White "
                           "thin solid\">");
    const QString h1 = QStringLiteral("BACKGROUND-COLOR: #9cadd6;BORDER-BOTTOM: medium none; BORDER-RIGHT: White thin solid");
    // The heading takes three rows. Four columns span all three, and the feedback heading covers
    // five more, which makes nine columns. The product rows below must therefore have nine cells
    // each; adding a column means changing the spans here as well.
    form += QStringLiteral("<TR><TD rowSpan=3 align=middle vAlign=center style=\"") + h1 + QStringLiteral("\">") +
            caption(c.strSerialnocaption) + QStringLiteral("</TD>");
    // The loop goes over pointers to the captions, so the strings are not copied; they belong to
    // the run state, which outlives the loop.
    for (const QString* h : {&c.strItemcodecaption, &c.strItemnamecaption, &c.strGraphicscaption})
        form += QStringLiteral("<TD rowSpan=3 align=middle vAlign=center style=\"") + h1 + QStringLiteral("\">") +
                caption(*h) + QStringLiteral("</TD>");
    form += QStringLiteral("<TD colSpan=5 align=middle vAlign=center style=\"BACKGROUND-COLOR: #9cadd6;BORDER-BOTTOM: "
                           "White thin solid\">") + caption(c.strFeedbackcaption) + QStringLiteral("</TD></TR>");
    // The second heading row splits the five feedback columns: three cells that reach down through
    // the third row, and one that covers the last two columns.
    form += QStringLiteral("<TR><TD rowSpan=2 align=middle vAlign=center style=\"BACKGROUND-COLOR: #9cadd6;BORDER-BOTTOM: "
                           "medium none;BORDER-RIGHT: White thin solid\">") + caption(c.strPricecaption) + QStringLiteral("</TD>");
    form += QStringLiteral("<TD rowSpan=2 align=middle vAlign=center style=\"BACKGROUND-COLOR: #9cadd6;BORDER-RIGHT: "
                           "White thin solid\">") + caption(c.strMaterial) + QStringLiteral("</TD>");
    form += QStringLiteral("<TD rowSpan=2 align=middle vAlign=center style=\"BACKGROUND-COLOR: #9cadd6;BORDER-RIGHT: "
                           "White thin solid\">") + caption(c.StrPacking) + QStringLiteral("</TD>");
    form += QStringLiteral("<TD colSpan=2 align=middle vAlign=center Style = \"BACKGROUND-COLOR: #9cadd6; BORDER-BOTTOM: "
                           "White thin solid\">") + caption(c.strOrderconfirmationcaption) + QStringLiteral("</TD></TR>");
    // The third heading row fills in just those last two columns, the confirmed price and
    // quantity.
    form += QStringLiteral("<TR><TD align=middle vAlign=center Style = \"BACKGROUND-COLOR: #9cadd6; BORDER-RIGHT: White "
                           "thin solid\">") + caption(c.strPricecaption) + QStringLiteral("</TD>");
    form += QStringLiteral("<TD align=middle vAlign=center style=\"BACKGROUND-COLOR: #9cadd6\">") +
            caption(c.strQuantitycaption) + QStringLiteral("</TD></TR>");

    const QString cell = QStringLiteral("BORDER-RIGHT: White thin solid; BORDER-TOP: White thin solid");
    // This caption is used as both an id and part of a field name, so the mailed field follows the
    // wording of the captions in use. It is escaped once here, ahead of the loop.
    const QString material = zk::HtmlAttr(c.strMaterial);
    int number = 0;
    for (const auto& row : products.rows()) {
        ++number;
        const QString id = text(row.value(0));
        // The item name names the form's fields (the mailed message lists them
        // by name): it goes into double-quoted attributes, escaped.
        const QString item = zk::HtmlAttr(text(row.value(2)));
        form += QStringLiteral("<TR bgcolor=#ffffff><TD align=middle vAlign=center style=\"") + cell +
                QStringLiteral("\">") + value(QString::number(number)) + QStringLiteral("</TD>");
        form += QStringLiteral("<TD align=middle vAlign=center style=\"") + cell + QStringLiteral("\">") +
                value(text(row.value(1))) + QStringLiteral("</TD>");
        form += QStringLiteral("<TD align=middle vAlign=center style=\"") + cell + QStringLiteral("\">") +
                zk::HtmlEscape(text(row.value(2))) + QStringLiteral("</TD>");
        const int link = row.value(3).toInt();
        // This page lies in the product page folder itself, so an address of kind 1 needs no
        // folder in front of it, in contrast to documentPage. Both link kinds can use the stored
        // address.
        const QString opening = (link == 1 || link == 2) ? windowOpenerLink(text(row.value(4))) : QString();
        form += QStringLiteral("<TD align=middle  vAlign=center style=\"") + cell + QStringLiteral("\">") + opening +
                QStringLiteral("<img height = 30 width = 30 src=\"") + zk::HtmlAttr(returnThumbimgpath(run, id, false)) +
                QStringLiteral("\" Border=0 Alt='") + zk::HtmlAttr(SetAltValue(run, toolTip, id)) + QStringLiteral("'>") +
                (opening.isEmpty() ? QString() : QStringLiteral("</A>")) + QStringLiteral("</TD>");
        // For an item called Chair this field is named "Chair's Price". A ticked box sends Yes and
        // an unticked one sends nothing, so the message names just the boxes that were ticked.
        form += QStringLiteral("<TD align=middle vAlign=center style=\"") + cell + QStringLiteral("\"><INPUT id=Price name=\"") +
                item + QStringLiteral("'s Price\" type=checkbox Value =\"Yes\"></TD>");
        form += QStringLiteral("<TD align=middle vAlign=center style=\"") + cell + QStringLiteral("\"><INPUT id=\"") +
                material + QStringLiteral("\" name= \"") + item + QStringLiteral("'s ") + material +
                QStringLiteral("\" type=checkbox Value =\"Yes\"></TD>");
        form += QStringLiteral("<TD align=middle vAlign=center style=\"") + cell +
                QStringLiteral("\"><INPUT id=Loadable name= \"") + item +
                QStringLiteral("'s Loadable\" type=checkbox Value =\"Yes\"></TD>");
        // An input without a type is a text box by the HTML standard, so the visitor types the
        // confirmed price and quantity here.
        form += QStringLiteral("<TD align=middle vAlign=center style=\"") + cell +
                QStringLiteral("\"><INPUT id=ConfirmPrice  name= \"") + item + QStringLiteral("'s ConfirmPrice\"></TD>");
        form += QStringLiteral("<TD align=middle vAlign=center style=\"BORDER-TOP: White thin solid\"><INPUT "
                               "id=ConfirmQuantity name= \"") + item + QStringLiteral("'s ConfirmQuantity\"></TD></TR>");
        // Yields after each completed row. The page exists just in memory at this point, so no
        // partial file is on disk while other work runs.
        run.yieldNow();
    }
    form += QStringLiteral("</TABLE>") + CRLF;
    page += layoutRow(form);
    page += layoutRow(QStringLiteral("<STRONG>") + zk::HtmlEscape(c.strRemarkscaption) + QStringLiteral(":</STRONG>"));
    // Non-breaking spaces place the buttons: 68 before Reset, 14 between the two and 39 after
    // Post. The form ends here, which keeps the remarks box and both buttons inside it.
    page += layoutRow(QStringLiteral("<P><TEXTAREA id=Remarks name=Remarks style=\"HEIGHT: 128px; WIDTH: 760px\"></TEXTAREA></P>") +
                      QStringLiteral("<P>") + QStringLiteral("&nbsp;").repeated(68) +
                      QStringLiteral("<INPUT id=reset1 name=reset1 style=\"LEFT: 8px; TOP: 317px\" type=reset value=Reset>") +
                      QStringLiteral("&nbsp;").repeated(14) +
                      QStringLiteral("<INPUT id=submit1 name=submit1 type=submit value=\" Post \">") +
                      QStringLiteral("&nbsp;").repeated(39) + QStringLiteral("</form></P>"));
    page += layoutRow(st.FooterTable);
    page += layoutRow(putLogoImg(run, 0));
    page += QStringLiteral("</table>") + CRLF + QStringLiteral("</BODY></HTML>");
    // Goes into the product page folder under the name that the link bar of the document pages
    // opens, so the two names have to change together.
    WritePublishedFile(page, QDir(run.productPagePath()).filePath(QStringLiteral("enquiry.htm")));
}

// Prints the customer's offer from OfferDetail and OfferItem to eoffer.htm. An AppError reaches
// the caller when the settings, project or header row is missing.
void eOffer(PublishRun& run)
{
    documentPage(run, false);
}

// Prints the supplier's order from SupplierOfferDetail and SupplierOfferItem to eorder.htm, with
// the same required rows as the offer.
void eOrder(PublishRun& run)
{
    documentPage(run, true);
}

}  // namespace zk::publishing
