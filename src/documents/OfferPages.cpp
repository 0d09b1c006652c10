/*
 * Builds the HTML pages of an offer as one long string and writes each in a single step to the
 * path from OfferPagePath. WriteOfferPage reads the offer header, the notes and the company row
 * and hands them to Style1 or Style2, which query the offer lines themselves and append heading,
 * details, items and closing in page order. WriteOfferPicturePage works from the lines' picture
 * names and item codes. The helpers at the top turn database values into escaped text or numbers
 * and copy pictures next to the page. The database connection, captions, units and folder paths
 * are shared program state.
 */
#include "documents/OfferPages.h"

#include "captions/Captions.h"
#include "catalogue/NumberFormat.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "core/ProjectHelpers.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>

using zk::HtmlEscape;

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Text for a cell: Null gives nothing, and markup characters in the value are escaped so that they
// show as typed.
QString Esc(const QVariant& v)
{
    return v.isNull() ? QString() : HtmlEscape(v.toString());
}

// Text made only of spaces counts as blank, just like Null.
bool IsBlank(const QVariant& v)
{
    return v.isNull() || !v.isValid() || v.toString().trimmed().isEmpty();
}

double Num(const QVariant& v)
{
    return IsBlank(v) ? 0.0 : v.toDouble();
}

// A stored number "as stored": its general form, nothing for Null.
QString Plain(const QVariant& v)
{
    if (v.isNull())
        return QString();
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Text that does not parse as a number is still shown, but escaped, since it goes straight
    // into the page.
    return ok ? NumberFormat::General(d) : HtmlEscape(v.toString());
}

QString MediumDate(const QVariant& v)
{
    if (v.isNull())
        return QString();
    // Only the first ten characters are parsed, so a stored time does no harm:
    // "2024-03-05T00:00:00" is read as "2024-03-05". A value that gives no date is printed as it
    // stands.
    QDate d = QDate::fromString(v.toString().left(10), Qt::ISODate);
    if (!d.isValid())
        return HtmlEscape(v.toString());
    return NumberFormat::MediumDate(d);
}

// The file name part of a stored picture name; empty when it is no plain name.
QString PlainFileName(const QVariant& v)
{
    const QString name = v.toString().trimmed();
    // The name is later joined to the data folder and the images folder. A separator would make
    // that path lead into another folder, and "." and ".." are folders themselves, so such names
    // count as no picture.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name == QLatin1String(".."))
        return QString();
    return name;
}

// Copies a product picture into the images folder under `target`; false when
// the picture is missing or cannot be copied.
bool CopyPicture(const QString& pictFileName, const QString& imagesFolder, const QString& target)
{
    if (pictFileName.isEmpty() || target.isEmpty())
        return false;
    const QString source = QDir(DataFolderPath).filePath(pictFileName);
    if (!QFileInfo(source).isFile())
        return false;
    const QString dest = QDir(imagesFolder).filePath(target);
    // QFile::copy does not overwrite, so a copy left by an earlier run, or by another line with
    // the same picture, has to go first.
    if (QFileInfo::exists(dest))
        QFile::remove(dest);
    return QFile::copy(source, dest);
}

// The file name is percent-encoded before it is joined to the folder, so that characters with a
// meaning in a URL stay part of the name: "a b#1.jpg" becomes "images/a%20b%231.jpg".
QString ImageLink(const QString& fileName)
{
    return zk::UrlAttr(QStringLiteral("images/") + QString::fromUtf8(QUrl::toPercentEncoding(fileName)));
}

// mkpath creates the parent folders too and succeeds when the folder already exists, so writing an
// offer again is no error. A failure is thrown and ends the page before anything is written to it.
void MakeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw zk::AppError(76, zk::kRuntimeSource, QStringLiteral("Path not found"));
}

// Company heading shared by both styles.
QString CompanyHeading(const zk::Recordset& person)
{
    // With no company row each field reads as Null, so the heading still appears with its labels
    // and empty values.
    auto f = [&person](const char* name) {
        return person.isEmpty() ? QVariant() : person.value(QString::fromLatin1(name));
    };
    const QString email = f("Email").toString();
    const QString web = f("web").toString();
    QString s;
    s += Esc(f("Address")) + QStringLiteral("<span style='font-weight: 400'><br></span>") + CRLF;
    s += HtmlEscape(CaptionPhone) + QStringLiteral(":-") + Esc(f("Phone")) + HtmlEscape(CaptionFax) +
         QStringLiteral(" :-") + Esc(f("Fax")) + QStringLiteral("<span style='font-weight: 400'><br></span>") + CRLF;
    // An address no link may lead to (blank, "n/a", "not available") is
    // written as text.
    auto linked = [](const QString& url, const QString& text) {
        return url.isEmpty() ? HtmlEscape(text)
                             : QStringLiteral("<a href='") + zk::UrlAttr(url) + QStringLiteral("'>") + HtmlEscape(text) +
                                   QStringLiteral("</a>");
    };
    s += HtmlEscape(CaptionEmail) + QStringLiteral(":- ") +
         linked(zk::WebAddressUrl(QStringLiteral("mailto:") + email.trimmed()), email) + QStringLiteral("<br>") + CRLF;
    // These end tags close the h2, b and font that both styles open just before they call this
    // function.
    s += linked(zk::WebAddressUrl(web), web) + QStringLiteral("</font></b></h2>") + CRLF;
    return s;
}

// Ends the page, body and html tags included, so it has to be appended last.
QString RemarksAndClosing(const zk::Recordset& notes, const QString& company)
{
    QString s = QStringLiteral("<p><b><font size='2'>") + HtmlEscape(CaptionRemarks) +
                QStringLiteral(" :-</font></b></p><OL>");
    if (!notes.isEmpty())
        for (int i = 1; i <= 6; ++i) {
            // The columns Note1 to Note6 are tried in turn. A Null note is left out and the list
            // numbering closes up; an empty but non-Null note still takes a number.
            const QVariant note = notes.value(QStringLiteral("Note%1").arg(i));
            if (!note.isNull())
                s += QStringLiteral("<LI><b><font size='2'>") + HtmlEscape(note.toString()) +
                     QStringLiteral("</font></b></LI>");
        }
    s += QStringLiteral("</OL><table align=right><tr><td><b>Prepared by ") + HtmlEscape(company) +
         QStringLiteral("</b></td></tr></table></BODY></HTML>");
    return s;
}

// Leaves the head element open, so that the picture page can add its stylesheet link; each caller
// writes the closing tag itself.
QString PageHead(const QString& company)
{
    return QStringLiteral("<html><head><meta charset='utf-8'><title>") + HtmlEscape(company) +
           QStringLiteral("</title>");
}

QString Style1(const QString& company, const zk::Recordset& h, const QString& offerId, const zk::Recordset& notes,
               const zk::Recordset& person)
{
    // The cells below read these columns by position, from 0 for ItemId to 8 for MOQty, so a
    // change in the select list must be carried through to them. The inner join leaves out lines
    // whose product is not in tblPictures.
    const zk::Recordset items = DbConnection.query(
        QStringLiteral("SELECT OfferItem.ItemId, tblPictures.ItemCode, tblPictures.ItemName, OfferItem.ExportName, "
                       "OfferItem.Quantity, OfferItem.Rate, OfferItem.Amount, OfferItem.Volume, OfferItem.MOQty "
                       "FROM tblPictures INNER JOIN OfferItem ON tblPictures.IDPict = OfferItem.PictId "
                       "WHERE OfferItem.OfferId = ? ORDER BY tblPictures.SequenceI, OfferItem.ItemId"),
        {offerId});
    const QString money = NumberFormat::CostAmount;
    // Header fields pass through Esc here, so they can go into the page without further escaping.
    auto v = [&h](const char* name) { return Esc(h.value(QString::fromLatin1(name))); };
    QString s = PageHead(company);
    s += QStringLiteral("</head><body><h2 align='center'><b>") + HtmlEscape(company) + QStringLiteral("<br><font size='3'>");
    s += CompanyHeading(person);
    s += QStringLiteral("<table width = 100% border=0><tr><td><b>") + HtmlEscape(CaptionCustomerName) +
         QStringLiteral("</b></td><td>") + v("CustomerName") + QStringLiteral("</td><td><b>") + HtmlEscape(CaptionDate) +
         QStringLiteral("</b></td><td>") + MediumDate(h.value(QStringLiteral("OfferDate"))) +
         QStringLiteral("</td></tr><tr><td><b>");
    s += HtmlEscape(CaptionOffer) + QStringLiteral("No. </b></td><td>");
    s += v("OfferId") + QStringLiteral("</td><td><b>") + HtmlEscape(CaptionFinalDestination) +
         QStringLiteral("</b></td><td>") + v("FDestincountry") + QStringLiteral("</td></tr>");
    s += QStringLiteral("<tr><td><b>") + HtmlEscape(CaptionCurrency) + QStringLiteral("</b></td><td>") +
         v("OriginCountry") + QStringLiteral("</td><td><b>") + HtmlEscape(CaptionPortOfLoading) +
         QStringLiteral("</b></td><td>") + v("PoLoad") + QStringLiteral("</td></tr><tr><td><b>") +
         HtmlEscape(CaptionDeliveryTerms) + QStringLiteral("</b></td><td>") + v("TPayDelivery") +
         QStringLiteral("</td><td><b>") + HtmlEscape(CaptionPortOfDischarge) + QStringLiteral("</b></td><td>") +
         v("PoDischarge") + QStringLiteral("</td></tr>");
    s += QStringLiteral("<tr><td><b>") + HtmlEscape(CaptionPlaceOfDelivery) + QStringLiteral("</b></td><td>") +
         v("PoDelivery") + QStringLiteral("</td><td><b>") + HtmlEscape(CaptionEstimatedDelivery) +
         QStringLiteral("</b></td><td>") + v("EDSchedule") + QStringLiteral("</td></tr></table>");
    s += QStringLiteral("<TABLE id='items' border=1 cellPadding=0 cellSpacing=0 width=100% style=\"BORDER-BOTTOM: black "
                        "thin solid; BORDER-LEFT: black thin solid; BORDER-RIGHT: black thin solid; BORDER-TOP: black "
                        "thin solid\">");
    s += QStringLiteral("<TR><TD align=middle vAlign=center ><b>") + HtmlEscape(CaptionSerialNo) + QStringLiteral("</b></TD>");
    // The order of the captions has to match the order of the cells in the item rows: with the
    // serial number in front there are nine columns.
    for (const QString* c : {&CaptionItemCode, &CaptionItemName, &CaptionComments, &CaptionQuantity, &CaptionRate,
                             &CaptionAmount, &CaptionVolume, &CaptionMinOrderQuantity})
        s += QStringLiteral("<TD align=middle vAlign=center ><b>") + HtmlEscape(*c) + QStringLiteral("</b></TD>");
    s += QStringLiteral("</TR>");
    double totalAmount = 0;
    double totalVolume = 0;
    int n = 0;
    for (const QVariantList& r : items.rows()) {
        // The serial number counts the printed rows; it is not the stored ItemId.
        ++n;
        const QVariant comment = r.value(3);
        s += QStringLiteral("<TR class='item'><TD align=center >") + QString::number(n) + QStringLiteral("</TD>");
        s += QStringLiteral("<TD align=left >") + Esc(r.value(1)) + QStringLiteral("</TD><TD align=left >") +
             Esc(r.value(2)) + QStringLiteral("</TD>");
        s += QStringLiteral("<TD align=left >") + (IsBlank(comment) ? QStringLiteral("&nbsp;") : Esc(comment)) +
             QStringLiteral("</TD>");
        // A Null rate or amount leaves the cell empty, while a stored 0 is formatted and printed.
        s += QStringLiteral("<TD align=right >") + Plain(r.value(4)) + QStringLiteral("</TD><TD align=right >") +
             (r.value(5).isNull() ? QString() : NumberFormat::Format(Num(r.value(5)), money)) +
             QStringLiteral("</TD><TD align=right >") +
             (r.value(6).isNull() ? QString() : NumberFormat::Format(Num(r.value(6)), money)) + QStringLiteral("</TD>");
        // A Null amount adds nothing: 10, Null and 2.5 give a total of 12.5.
        totalAmount += Num(r.value(6));
        const double volume = Num(r.value(7));
        s += QStringLiteral("<TD align=right >");
        // Only a volume above 0 is printed and added, so the total matches what the column shows.
        if (volume > 0) {
            s += Plain(r.value(7));
            totalVolume += volume;
        } else {
            s += QStringLiteral("&nbsp;");
        }
        s += QStringLiteral("</TD> <TD align=right >");
        // A minimum quantity of 0 or less, or none, is shown as a blank cell.
        s += Num(r.value(8)) > 0 ? Plain(r.value(8)) : QStringLiteral("&nbsp;");
        s += QStringLiteral("</TD></TR>");
    }
    // The blank cell spans six columns, which puts the amount total under the seventh column and
    // the volume total under the eighth.
    s += QStringLiteral("<TR><TD align=right colspan='6'><b>&nbsp;</b></td><TD align=right class='total'><b>") +
         NumberFormat::Format(totalAmount, money) + QStringLiteral("</b></TD><TD align=right class='volume'>") +
         NumberFormat::Format(totalVolume, money) + QStringLiteral("</TD></TR></TABLE>");
    s += RemarksAndClosing(notes, company);
    return s;
}

// Unlike Style1, this style also works on disk: it creates the images folder and copies the
// pictures while it builds the text.
QString Style2(const QString& company, const zk::Recordset& h, const QString& offerId, const zk::Recordset& notes,
               const zk::Recordset& person, const QString& folder)
{
    const QString images = QDir(folder).filePath(kOfferImagesFolder);
    // Has to come before the item loop, because copying a file does not create its folder.
    MakeFolder(images);
    auto v = [&h](const char* name) { return Esc(h.value(QString::fromLatin1(name))); };
    // The items table reuses this tag by cutting off its last character and adding an id, so the
    // text has to end with the closing bracket of the tag.
    const QString table = QStringLiteral("<table border='1' cellpadding='0' cellspacing='0' style='border-collapse: "
                                         "collapse' bordercolor='#111111' width='100%'>");
    QString s = PageHead(company) + QStringLiteral("</head><body>") + CRLF;
    s += QStringLiteral("<h2 align='center'><b>") + HtmlEscape(company) + QStringLiteral("<br><font size='3'>");
    s += CompanyHeading(person);
    s += table + CRLF + QStringLiteral("<tr>") + CRLF;
    s += QStringLiteral("<td width='48%' colspan='2'><b><font size='2'>M/S.") + v("CustomerName") +
         QStringLiteral("</font></b></td>") + CRLF;
    s += QStringLiteral("<td width='19%'><b><font size='2'>1. ") + HtmlEscape(CaptionCurrency) +
         QStringLiteral(" :-</font></b></td>") + CRLF + QStringLiteral("<td width='33%'>") + v("OriginCountry") +
         QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>") + CRLF;
    QString address;
    // Null parts are skipped. The parts are separated by line breaks in the source only, which a
    // browser shows as spaces, so the address runs on as one text. An offer without a customer
    // record gets an empty cell.
    for (const char* f : {"AddLine1", "AddLine2", "City", "Country", "Zip"}) {
        const QVariant line = h.value(QString::fromLatin1(f));
        if (!line.isNull())
            address += CRLF + HtmlEscape(line.toString());
    }
    // This cell spans two rows, so the next row begins directly with its caption in the third
    // column.
    s += QStringLiteral("<td width='48%' colspan='2' rowspan='2'>") + address + QStringLiteral("</td>") + CRLF;
    s += QStringLiteral("<td width='19%'><b><font size='2'>2. ") + HtmlEscape(CaptionPortOfLoading) +
         QStringLiteral(" :-</font></b></td>") + CRLF + QStringLiteral("<td width='33%'>") + v("PoDelivery") +
         QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>") + CRLF;
    s += QStringLiteral("<td width='19%'><b><font size='2'>3. ") + HtmlEscape(CaptionEstimatedDelivery) +
         QStringLiteral(" :-</font></b></td>") + CRLF + QStringLiteral("<td width='33%'>") + v("EDSchedule") +
         QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>") + CRLF;
    s += QStringLiteral("<td width='11%' rowspan='2' align='left' valign='top'><b><font size='2'>KIND "
                        "ATTN:-</font></b></td>") +
         CRLF + QStringLiteral("<td width='37%' rowspan='2'>&nbsp;</td>") + CRLF;
    s += QStringLiteral("<td width='19%'><b><font size='2'>4. ") + HtmlEscape(CaptionDeliveryTerms) +
         QStringLiteral(" :-</font></b></td>") + CRLF + QStringLiteral("<td width='33%'>") + v("TPayDelivery") +
         QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF +
         QStringLiteral("<br>") + CRLF;

    // Items table.
    s += table.left(table.size() - 1) + QStringLiteral(" id='items'>") + CRLF + CRLF + QStringLiteral("<tr>") + CRLF;
    const QString head = QStringLiteral("<b><font size='2'>");
    const QString tail = QStringLiteral("</font></b></td>") + CRLF;
    s += QStringLiteral("<td width='24' align='center'>") + head + HtmlEscape(CaptionSerialNo) + tail;
    s += QStringLiteral("<td width='45' align='center'>") + head + HtmlEscape(CaptionItemCode) + tail;
    // Unit 0 is centimetres and any other value inches; the volume heading below picks its caption
    // from VolumeUnit in the same way.
    s += QStringLiteral("<td align='center'>") + head + HtmlEscape(CaptionDimension) + QStringLiteral("(") +
         (DimensionUnit == 0 ? QStringLiteral(" Cms.") : QStringLiteral(" Inches")) + QStringLiteral(")") + tail;
    s += QStringLiteral("<td  align='center'>") + head + HtmlEscape(CaptionComments) + tail;
    s += QStringLiteral("<td  align='center'>") + head + HtmlEscape(CaptionQuantity) + tail;
    for (const QString* c : {&CaptionRate, &CaptionAmount, &CaptionGraphics, &CaptionWeight})
        s += QStringLiteral("<td align='center'>") + head + HtmlEscape(*c) + tail;
    s += QStringLiteral("<td  align='center'>") + head + HtmlEscape(VolumeUnit == 0 ? CaptionCbm : CaptionCbf) +
         QStringLiteral(" ") + tail;
    s += QStringLiteral("</tr>") + CRLF;

    // Columns are again read by position, from 0 for UnitofM to 9 for Volume. The left join keeps
    // lines whose product has no matching unit of measure; the unit is then Null and prints as
    // nothing. Lines are sorted by ItemId alone, so the order can differ from style 1.
    const zk::Recordset items = DbConnection.query(
        QStringLiteral("SELECT TblUnitOfMeasure.UnitofM, tblPictures.PictFileName, tblPictures.ItemCode, "
                       "tblPictures.Dimension, OfferItem.ExportName, OfferItem.Quantity, OfferItem.Rate, "
                       "OfferItem.Amount, OfferItem.ProductWeight, OfferItem.Volume "
                       "FROM (tblPictures INNER JOIN OfferItem ON tblPictures.IDPict = OfferItem.PictId) "
                       "LEFT JOIN TblUnitOfMeasure ON tblPictures.ItemUnit = TblUnitOfMeasure.Id "
                       "WHERE OfferItem.OfferId = ? ORDER BY OfferItem.ItemId"),
        {offerId});
    const QString rateFormat = QStringLiteral("#,##0.00;(#,##0.00);0");
    double total = 0;
    int n = 0;
    for (const QVariantList& r : items.rows()) {
        ++n;
        const QString picture = PlainFileName(r.value(1));
        // The copy keeps the picture's own name. An empty name or a failed copy gives false, and
        // the row is then printed with an empty picture cell.
        const bool copied = CopyPicture(picture, images, picture);
        s += QStringLiteral("<tr valign='top' class='item'>") + CRLF + QStringLiteral("<td>") + QString::number(n) +
             QStringLiteral("</td>") + CRLF;
        s += QStringLiteral("<td >") + Esc(r.value(2)) + QStringLiteral("</td>") + CRLF + QStringLiteral("<td >") +
             Esc(r.value(3)) + QStringLiteral("</td>") + CRLF + QStringLiteral("<td >") + Esc(r.value(4)) +
             QStringLiteral("</td>") + CRLF;
        // Zero, Null and text that is not a number all print as a space. Otherwise the value is
        // shown as stored or, when formatted is set, with two decimals.
        auto numberCell = [&](const QVariant& x, bool formatted) {
            const double d = Num(x);
            return QStringLiteral("<td align=right >") +
                   (d == 0 ? QStringLiteral(" ") : formatted ? NumberFormat::Format(d, rateFormat) : Plain(x)) +
                   QStringLiteral("</td>") + CRLF;
        };
        s += numberCell(r.value(5), false) + numberCell(r.value(6), true) + numberCell(r.value(7), true);
        s += QStringLiteral("<td >");
        if (copied)
            s += QStringLiteral("<img src='") + ImageLink(picture) + QStringLiteral("' width='80'>");
        s += QStringLiteral("</td>") + CRLF;
        const double weight = Num(r.value(8));
        // The unit follows the weight with no space between them: 2.5 with unit "Kg" prints as
        // "2.5Kg".
        if (weight > 0)
            s += QStringLiteral("<td align=right >") + Plain(r.value(8)) + Esc(r.value(0)) + QStringLiteral("</td>") + CRLF;
        else
            s += QStringLiteral("<td align=right >&nbsp;</td>") + CRLF;
        const double volume = Num(r.value(9));
        // The volume is the last cell, so both branches also close the table row.
        if (volume > 0)
            s += QStringLiteral("<td align=right >") +
                 NumberFormat::Format(volume, QStringLiteral("#,##0.0000;(#,##0.0000);0")) + QStringLiteral("</td>") +
                 CRLF + QStringLiteral("</tr>") + CRLF;
        else
            s += QStringLiteral("<td align=right >&nbsp;</td>") + CRLF + QStringLiteral("</tr>") + CRLF;
        // Adds the stored amount itself, not the text in the cell, and a blank amount counts as 0.
        total += Num(r.value(7));
    }
    s += QStringLiteral("<tr>") + CRLF;
    // Six blank cells here and three after the total fill the ten columns, so the total stands
    // under the amount, the seventh.
    for (const char* w : {"3%", "5%", "5%", "23%", "5%", "7%"})
        s += QStringLiteral("<td width='%1'>&nbsp;</td>").arg(QString::fromLatin1(w)) + CRLF;
    s += QStringLiteral("<td align=right width='10%' class='total'><b>") +
         NumberFormat::Format(total, QStringLiteral("#,##0.00;\\-#,##0.00")) + QStringLiteral("</b></td>") + CRLF;
    for (const char* w : {"12%", "4%", "4%"})
        s += QStringLiteral("<td width='%1'>&nbsp;</td>").arg(QString::fromLatin1(w)) + CRLF;
    s += QStringLiteral("</tr></table>");
    s += RemarksAndClosing(notes, company);
    return s;
}

// Writes the page text in one piece; a failure reaches the caller.
void WritePage(const QString& text, const QString& path)
{
    zk::WriteFileOrThrow(path, zk::DeclareUtf8Bytes(text));
}

}  // namespace

QString OfferDocumentName(const QString& offerId)
{
    QString name = makeSafeFileName(offerId, true);
    // A name made only of dots, such as "." or "..", would point to the work folder itself or its
    // parent, so it is replaced as an empty name is. Offers whose ids leave nothing usable all
    // share the name "offer", and with it one folder and page.
    bool dotsOnly = true;
    for (QChar c : name)
        if (c != QLatin1Char('.'))
            dotsOnly = false;
    if (name.isEmpty() || dotsOnly)
        name = QStringLiteral("offer");
    return name;
}

// Only works out the path and creates nothing; the write functions make the folder before they use
// it.
QString OfferPagePath(const QString& offerId)
{
    const QString name = OfferDocumentName(offerId);
    return QDir(QDir(WorkFolderPath).filePath(name)).filePath(name + QStringLiteral(".html"));
}

QString OfferCompanyName(const QString& whenNoRow)
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT compname FROM Person"));
    if (rs.isEmpty())
        return whenNoRow;
    // The fallback covers a table without rows only. A row whose compname is Null gives an empty
    // name.
    return rs.value(0).toString();
}

bool WriteOfferPage(const QString& companyName, const QString& offerId, int style)
{
    // The left join keeps an offer whose customer is not in CustomerMast; its name and address
    // fields are then Null. CustomerId is in both tables, so it needs the table name in front.
    const zk::Recordset header = DbConnection.query(
        QStringLiteral("SELECT AddLine1, AddLine2, City, Country, Zip, CustomerName, OfferDetail.CustomerId, OfferId, "
                       "OfferDate, OriginCountry, PoLoad, PoDischarge, TPayDelivery, PoDelivery, EDSchedule, "
                       "FDestincountry FROM OfferDetail LEFT JOIN CustomerMast ON OfferDetail.CustomerId = "
                       "CustomerMast.CustomerId WHERE OfferId = ?"),
        {offerId});
    const zk::Recordset notes = DbConnection.query(QStringLiteral("SELECT * FROM Label"));
    const zk::Recordset person = DbConnection.query(QStringLiteral("SELECT * FROM Person"));
    // Checked before any folder is made, so an unknown offer id leaves nothing behind on disk.
    if (header.isEmpty())
        return false;
    const QString folder = QDir(WorkFolderPath).filePath(OfferDocumentName(offerId));
    MakeFolder(folder);
    // The text is complete before the file is touched, so an error while building it leaves an
    // existing page unchanged.
    const QString page = style == 0 ? Style1(companyName, header, offerId, notes, person)
                                    : Style2(companyName, header, offerId, notes, person, folder);
    WritePage(page, OfferPagePath(offerId));
    return true;
}

void WriteOfferPicturePage(const QString& companyName, const QString& offerId)
{
    const QString folder = QDir(WorkFolderPath).filePath(OfferDocumentName(offerId));
    // Has to run before the query below, which reads the names from OfferItem and not from the
    // products. The statement does not filter by offer, so the matching lines of other offers are
    // refreshed too.
    DbConnection.execute(QStringLiteral("UPDATE OfferItem SET PictFileName = tblPictures.PictFileName "
                                        "FROM tblPictures WHERE tblPictures.IDPict = OfferItem.PictId"));
    const zk::Recordset items = DbConnection.query(
        QStringLiteral("SELECT PictFileName, ItemCode FROM OfferItem WHERE OfferId = ? ORDER BY ItemId"), {offerId});
    const QString images = QDir(folder).filePath(kOfferImagesFolder);
    // Creates the offer's own folder as well, being the parent of this one; the page is written
    // there at the end.
    MakeFolder(images);
    // The stylesheet link is relative to the page, so Digital.css is looked for in the work
    // folder, one level above the offer's folder.
    QString s = PageHead(companyName) +
                QStringLiteral("<link rel=\"stylesheet\" href=\"../Digital.css\" type=\"text/css\"></head><body>"
                               "<center><Font size=6><b>") +
                HtmlEscape(companyName) +
                QStringLiteral("</b></Font></center><P>&nbsp;</P><table id='pictures' width=100% align=center border=0>");
    const QVector<QVariantList> rows = items.rows();
    int i = 0;
    while (i < rows.size()) {
        s += QStringLiteral("<tr class='pictures'>");
        QStringList codes;
        // Each pass takes up to six lines and i moves on even when a line is skipped, so the outer
        // loop always ends. Eight lines give a row of six and a row of two; a line without a
        // usable picture makes its row shorter and is not replaced by the next one.
        for (int turn = 0; turn < 6 && i < rows.size(); ++turn, ++i) {
            const QString picture = PlainFileName(rows[i].value(0));
            // The copy is stored under the key, so the link below has to use the key too and not
            // the original name. If the key comes out empty, CopyPicture refuses it and the line
            // is skipped.
            QString key = picture;
            key = SanitizeKey(key);
            if (picture.isEmpty() || !CopyPicture(picture, images, key))
                continue;
            s += QStringLiteral("<td  align=center><img src=\"") + ImageLink(key) +
                 QStringLiteral("\" width=80 border=0></td>");
            // Collected only for pictures that were really placed, so each code in the next row
            // stands under its own picture.
            codes << rows[i].value(1).toString().trimmed();
        }
        s += QStringLiteral("</tr><tr class='codes'>");
        for (const QString& code : std::as_const(codes))
            s += QStringLiteral("<td  align=center>") + HtmlEscape(code) + QStringLiteral("</td>");
        s += QStringLiteral("</tr>");
    }
    s += QStringLiteral("</Table></Body></Html>");
    WritePage(s, OfferPagePath(offerId));
}
