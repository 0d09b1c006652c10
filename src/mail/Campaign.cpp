#include "mail/Campaign.h"

#include "captions/Captions.h"
#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "platform/Prompt.h"
#include "core/ProjectHelpers.h"
#include "publishing/ListingInfo.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/PublishRun.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

namespace zk::mail {

namespace {

const QString CRLF = QStringLiteral("\r\n");

QString num(double v)
{
    return QString::number(qint64(v));
}

// Invalid procedure call (a font format without its sample word or "^").
[[noreturn]] void invalidCall()
{
    throw zk::AppError(5, zk::kRuntimeSource, QStringLiteral("Invalid procedure call or argument"));
}

[[noreturn]] void noCurrentRecord()
{
    throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No current record."));
}

// The font-format and alignment columns of the eight page blocks, and the
// class a cell of the block carries (none for 3, 4 and 5).
struct Block {
    const char* font;
    const char* align;
    const char* cellClass;
};
const Block kBlocks[8] = {
    {"FullContentfontformatC", "FullContentAlignC", "fullpgcontentcaptionformat"},
    {"FullContentfontformatV", "FullContentAlignV", "fullpgcontentformat"},
    {"FullContentfontformatH", "FullContentAlignH", "fullpgheaderformat"},
    {"FullpageNavfontformat", "FullpageNavAlign", nullptr},
    {"pageFooterfontformat", "pageFooterAlign", nullptr},
    {"SubNavfontformat", "SubNavAlign", nullptr},
    {"NavHeaderfontformat", "NavHeaderAlign", "collectionleftnavigation"},
    {"NavContentfontformat", "NavContentAlign", "collectionleftnavigationcontent"},
};

CampaignRow firstRow(const zk::Recordset& rs)
{
    return CampaignRow{&rs, 0, CampaignRow::indexOf(rs)};
}

// Commits the checks' transaction once, whichever way the run leaves.
class CheckTransaction {
public:
    explicit CheckTransaction(zk::Connection& db) : m_db(db) { m_db.beginTransaction(); }
    ~CheckTransaction()
    {
        try {
            commit();
        } catch (...) {
        }
    }
    void commit()
    {
        if (m_open) {
            m_open = false;
            m_db.commitTransaction();
        }
    }

private:
    zk::Connection& m_db;
    bool m_open = true;
};

}  // namespace

// ---- CampaignRow ------------------------------------------------------------

std::shared_ptr<const QHash<QString, int>> CampaignRow::indexOf(const zk::Recordset& rs)
{
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = rs.fieldCount() - 1; i >= 0; --i) {   // the first of equal names wins
        index->insert(rs.fieldName(i), i);             // the name as written: found without lowering
        index->insert(rs.fieldName(i).toLower(), i);
    }
    return index;
}

QVariant CampaignRow::value(const QString& column) const
{
    if (!rs || row < 0 || row >= rs->recordCount())
        return QVariant();
    int i = -1;
    if (columns) {
        const auto found = columns->constFind(column);
        i = found != columns->cend() ? found.value() : columns->value(column.toLower(), -1);
    } else {
        i = rs->fieldIndex(column);
    }
    return i < 0 ? QVariant() : rs->rows().at(row).value(i);
}

bool CampaignRow::present(const QString& column) const
{
    const QVariant v = value(column);
    return !v.isNull() && !v.toString().isEmpty();
}

double CampaignRow::number(const QString& column) const
{
    return value(column).toDouble();
}

bool CampaignRow::flag(const QString& column) const
{
    const QVariant v = value(column);
    if (v.isNull())
        return false;
    if (v.typeId() == QMetaType::QString) {
        const QString t = v.toString().trimmed();
        return t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || t.toDouble() != 0;
    }
    return v.toDouble() != 0;
}

// ---- SalesCampaign ----------------------------------------------------------

SalesCampaign::SalesCampaign(zk::Connection& db, CampaignView* view) : m_db(db), m_view(view ? view : &m_noView) {}

SalesCampaign::~SalesCampaign() = default;

void SalesCampaign::Load()
{
    strProjectId = CurrentProjectId;
    strDocType = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">") + CRLF;
    strPageName = QStringLiteral("salescampaign");
    const zk::Recordset person = m_db.query(QStringLiteral("SELECT compname FROM Person"));
    CampaignScrollScript = MakeCampaignScrollScript(person.isEmpty() ? QString() : person.text(QStringLiteral("compname")).trimmed());
    blnStopRequested = false;
}

QString SalesCampaign::MakeCampaignScrollScript(const QString& companyName)
{
    // The company name lands inside a script string: escaped for it.
    QString credit = QStringLiteral(" Zomel! eKalto");
    if (!companyName.isEmpty())
        credit += QStringLiteral(" for ") + companyName;
    return QStringLiteral("msg =\"") + zk::JsString(credit) + QStringLiteral("\"; spacer = \"... \";pos =0; function scrollmessage()"
                                                                 "{window.status = msg.substring(pos,msg.length) + spacer + "
                                                                 "msg.substring(0,pos);pos++;if(pos>msg.length)pos=0;"
                                                                 "window.setTimeout(\"scrollmessage()\",200);}scrollmessage();")
           + CRLF;
}

QString SalesCampaign::pagePath() const
{
    return QDir(strOutputPath).filePath(strPageName + QStringLiteral(".htm"));
}

zk::publishing::PublishRun& SalesCampaign::publisher()
{
    if (!m_publisher) {
        m_publisher = std::make_unique<zk::publishing::PublishRun>(m_db);
        m_publisher->state().RunProjectId = strProjectId;
        const zk::Recordset rs =
            m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
        if (!rs.isEmpty())
            m_publisher->state().Settings.load(rs.fields(), rs.rows().first());
    }
    return *m_publisher;
}

void SalesCampaign::yieldNow()
{
    m_view->yield();
    if (blnWindowClosing)
        blnStopRequested = true;
}

void SalesCampaign::BuildCampaign()
{
    m_pageWritten = false;
    m_publisher.reset();
    try {
        AssignFFormatVal();
        zk::publishing::makeCSS(publisher());
        strCollectionBorderCSS = publisher().state().CollectionBorderStyle;

        const zk::Recordset rs1 =
            m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
        const zk::Recordset project =
            m_db.query(QStringLiteral("SELECT * FROM Project WHERE IdProject = ?"), {strProjectId});
        if (project.isEmpty())
            return;
        if (rs1.isEmpty())
            noCurrentRecord();

        m_view->setStatus(QStringLiteral("Validating thumbnails urls"));
        CheckTransaction checks(m_db);
        if (validateThumburls() == 1)
            return;

        // Only a campaign taking its thumbnails from web addresses has any to show.
        const bool webThumbs = firstRow(rs1).number(QStringLiteral("Thumbspickfrom")) == 2;
        const zk::Recordset usable = m_db.query(
            QStringLiteral("SELECT tblPictures.IDPict, tblPictures.ThumbPath FROM tblPictures INNER JOIN Images "
                           "ON tblPictures.IDPict = Images.PictId WHERE Images.ProjectId = ? LIMIT 1"),
            {strProjectId});
        if (!webThumbs || usable.isEmpty()) {
            checks.commit();
            zk::MsgBox(QStringLiteral("Sales Campaign building can include those products only, which has Web URL "
                                      "assigned in its contents. For specific sales campaign, please provide only those "
                                      "products which has thumbnail graphic web URL link."),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
            m_view->closeWindow();
            return;
        }

        yieldNow();
        m_view->setStatus(QStringLiteral("Validating product full page urls"));
        if (validateFullpgurls() == 1)
            return;
        checks.commit();

        strOutputPath = QDir::cleanPath(project.text(QStringLiteral("Path")));
        setCaptionValue(rs1);
        if (!QFileInfo(strOutputPath).isDir() && !QDir().mkdir(strOutputPath))
            throw zk::AppError(76, zk::kRuntimeSource, QStringLiteral("Path not found: %1").arg(strOutputPath));
        makeHeaderPage();
        zk::publishing::currencysymbol(publisher(), 7);
        strCurrencySymbol = publisher().state().PageCurrency;
        blnVolumeInCbm = publisher().state().VolumeInCbm;
        strTranslationScript = zk::publishing::languageTranslation(publisher());
        pageFooter();

        yieldNow();
        m_view->setStatus(QStringLiteral("Creating sales campaign page"));
        if (makeProductPg(rs1) != PageResult::Written)
            return;
        m_pageWritten = true;
        m_view->enablePreview();
        m_view->setStatus(QString());
    } catch (...) {
        ReportError(QStringLiteral("frmSalesCampaign"), false);
    }
}

quint8 SalesCampaign::validateThumburls()
{
    const zk::Recordset rs =
        m_db.query(QStringLiteral("SELECT Thumbspickfrom FROM CustomCD WHERE Projectid = ?"), {strProjectId});
    if (rs.isEmpty())
        noCurrentRecord();
    // A campaign whose thumbnails do not come from web addresses keeps its
    // products; the run then ends with its "no usable products" message.
    if (firstRow(rs).number(QStringLiteral("Thumbspickfrom")) != 2)
        return 0;
    const zk::Recordset products = m_db.query(
        QStringLiteral("SELECT Images.PictId, tblPictures.ThumbPath FROM tblPictures INNER JOIN Images "
                       "ON tblPictures.IDPict = Images.PictId WHERE Images.ProjectId = ?"),
        {strProjectId});
    const int n = products.recordCount();
    int counter = 1;
    for (int i = 0; i < n; ++i) {
        const CampaignRow row{&products, i};
        if (row.text(QStringLiteral("ThumbPath")).trimmed().isEmpty()) {
            const QString pictId = row.text(QStringLiteral("PictId"));
            m_db.execute(QStringLiteral("DELETE FROM Images WHERE Projectid = ? AND Pictid = ?"), {strProjectId, pictId});
            m_db.execute(QStringLiteral("DELETE FROM tblProjectgatewaypgimgs WHERE Projectid = ? AND Pictid = ?"),
                         {strProjectId, pictId});
        }
        if (blnStopRequested) {
            blnStopRequested = false;
            return 1;
        }
        ++counter;
        yieldNow();
        if (i + 1 < n)
            m_view->setProgress(int(double(counter) / n * 100));
    }
    return 0;
}

quint8 SalesCampaign::validateFullpgurls()
{
    const zk::Recordset rs = m_db.query(
        QStringLiteral("SELECT Fullpgpickfrom, Createfullpage FROM CustomCD WHERE Projectid = ?"), {strProjectId});
    if (rs.isEmpty())
        noCurrentRecord();
    if (!firstRow(rs).flag(QStringLiteral("Createfullpage"))) {
        m_db.execute(QStringLiteral("UPDATE Images SET fullpglink = 3, fullpgpath = '' WHERE Projectid = ? AND PictId IN "
                                    "(SELECT IDPict FROM tblPictures)"),
                     {strProjectId});
        return 0;
    }
    const zk::Recordset products = m_db.query(
        QStringLiteral("SELECT Images.PictId, tblPictures.ProductFullPageDetail FROM tblPictures INNER JOIN Images "
                       "ON tblPictures.IDPict = Images.PictId WHERE Images.ProjectId = ?"),
        {strProjectId});
    const int n = products.recordCount();
    for (int i = 0; i < n; ++i) {
        const CampaignRow row{&products, i};
        const QString pictId = row.text(QStringLiteral("PictId"));
        const QString address = row.text(QStringLiteral("ProductFullPageDetail"));
        if (address.trimmed().isEmpty())
            m_db.execute(QStringLiteral("UPDATE Images SET fullpglink = 3, fullpgpath = '' WHERE Projectid = ? AND Pictid = ?"),
                         {strProjectId, pictId});
        else
            m_db.execute(QStringLiteral("UPDATE Images SET fullpglink = 2, fullpgpath = ? WHERE Projectid = ? AND Pictid = ?"),
                         {address, strProjectId, pictId});
        yieldNow();
        m_view->setProgress(int(double(i + 1) / n * 100));
        if (blnStopRequested) {
            blnStopRequested = false;
            return 1;
        }
    }
    return 0;
}

// ---- Page -------------------------------------------------------------------

QString SalesCampaign::ProductSql(int gatewayType, int group)
{
    const QString columns = QStringLiteral(
        "tblPictures.IDPict AS IdPict, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.Dimension, "
        "tblPictures.PriceInd, tblPictures.MainPrice, tblPictures.Discount, tblPictures.Buynow, tblPictures.ThumbPath, "
        "tblPictures.AdditionalThumbPath, tblPictures.CBM, tblPictures.CBF, tblPictures.Briefnote, Images.fullpglink, "
        "Images.fullpgpath, tblCategories.Category AS AltCategory");
    const QString category =
        QStringLiteral(" LEFT JOIN tblCategories ON tblCategories.IDCat = tblPictures.CatId");
    if (gatewayType == 0)
        return QStringLiteral("SELECT ") + columns
               + QStringLiteral(" FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = Images.PictId") + category
               + QStringLiteral(" WHERE tblPictures.Flag = 0 AND Images.ProjectId = ? ORDER BY Images.[Index]");
    QString sql = QStringLiteral("SELECT DISTINCT ") + columns
                  + QStringLiteral(", g.type, g.sequenceno FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = "
                                   "Images.PictId INNER JOIN tblProjectgatewaypgimgs g ON Images.PictId = g.Pictid AND "
                                   "Images.ProjectId = g.Projectid")
                  + category + QStringLiteral(" WHERE g.Projectid = ? AND tblPictures.Flag = 0");
    if (group > 0)
        sql += QStringLiteral(" AND g.type = ") + QString::number(group);
    return sql + QStringLiteral(" ORDER BY g.sequenceno");
}

PageResult SalesCampaign::makeProductPg(const zk::Recordset& rs1)
{
    const QVariant typeValue = firstRow(rs1).value(QStringLiteral("Gatewaypagetype"));
    const int type = typeValue.isNull() ? -1 : int(typeValue.toDouble());
    if (type == 0 || type == 1) {
        const zk::Recordset products = m_db.query(ProductSql(type), {strProjectId});
        if (firstRow(rs1).text(QStringLiteral("Pview")).trimmed() == QLatin1String("0"))
            return MakeCampaignThumbViewPage(products);
        return MakeCampaignListViewPage(products);
    }
    if (type == 2) {
        strPageTitle = QStringLiteral("Sales campaign");
        const QString head = collectionCommonstr(rs1);
        const QString body = mergeInmaintable(QStringLiteral("xxxPagecontentxxx"));
        const QString captions[4] = {strNewitemcaption, strHotitemcaption, strSpecialitycaption, strSpecialoffercaption};
        QString content;
        const QString cellpad = firstRow(rs1).text(QStringLiteral("cellpad"));
        for (int group = 1; group <= 4; ++group) {
            const QString section = Gatewaypagestyle3(rs1, group);
            if (blnWindowClosing)
                return PageResult::Stopped;
            if (section.isEmpty())
                continue;
            content += QStringLiteral("<Table CellPadding=") + cellpad + QStringLiteral(" width=100%>") + CRLF
                       + QStringLiteral("<tr><td class=collectionsubnavigation>")
                       + fullpgContentCSSreference(5, captions[group - 1], true, 0) + QStringLiteral("</td></tr>") + CRLF
                       + QStringLiteral("</table>") + CRLF + section + CRLF;
        }
        QString page = body;
        page.replace(QStringLiteral("xxxPagecontentxxx"), content);
        return writePage(head + page + CRLF + QStringLiteral("</BODY></HTML>")) ? PageResult::Written
                                                                                 : PageResult::NotWritten;
    }
    zk::MsgBox(QStringLiteral("The eCampaign page was not written: its gateway page type (%1) is not one of 0, 1 or 2.")
                   .arg(typeValue.isNull() ? QStringLiteral("empty") : typeValue.toString()),
               zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
    return PageResult::NotWritten;
}

void SalesCampaign::thumbRows(const zk::Recordset& products, const zk::Recordset& rs1, bool* stopped, QString& out)
{
    *stopped = false;
    const CampaignRow settings = firstRow(rs1);
    const int fields = getDisplayInfoCount(strProjectId);
    int columns = int(settings.number(QStringLiteral("ColPage")));
    if (columns < 1)
        columns = 4;   // as the design settings store an empty choice
    const QString rowOpen = QStringLiteral("<tr Valign=") + settings.text(QStringLiteral("CellVAlign")) + QStringLiteral(">") + CRLF;
    const int n = products.recordCount();
    const auto columnIndex = CampaignRow::indexOf(products);
    int i = 0;
    while (i < n) {
        out += rowOpen;
        yieldNow();
        for (int c = 0; c < columns && i < n; ++c) {
            out += thumbviewContent(fields, CampaignRow{&products, i, columnIndex}, settings, true);
            ++i;
            m_view->setProgress(int(double(i) / n * 100));
            yieldNow();
            if (blnStopRequested) {
                blnStopRequested = false;
                *stopped = true;
                return;
            }
        }
        out += QStringLiteral("</tr>") + CRLF;
    }
}

PageResult SalesCampaign::MakeCampaignThumbViewPage(const zk::Recordset& products)
{
    const zk::Recordset rs1 = m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
    if (rs1.isEmpty())
        noCurrentRecord();
    const CampaignRow settings = firstRow(rs1);
    strPageTitle = QStringLiteral("Sales Campaign");
    strPageBar.clear();
    const QString head = collectionCommonstr(rs1);
    QString tail;
    QString page;
    page.reserve(head.size() + products.recordCount() * 1200 + 16384);
    page += head;
    page += mainTable(&tail);
    page += strPageBar;
    page += QStringLiteral("<Table CellPadding=") + settings.text(QStringLiteral("cellpad")) + QStringLiteral(" CellSpacing=")
            + settings.text(QStringLiteral("cellspace")) + QStringLiteral(">") + CRLF;
    bool stopped = false;
    thumbRows(products, rs1, &stopped, page);
    if (stopped)
        return PageResult::Stopped;
    page += QStringLiteral("</Table>");
    page += tail;
    page += QStringLiteral("</BODY></HTML>");
    return writePage(page) ? PageResult::Written : PageResult::NotWritten;
}

PageResult SalesCampaign::MakeCampaignListViewPage(const zk::Recordset& products)
{
    try {
        const zk::Recordset rs1 =
            m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
        if (rs1.isEmpty())
            noCurrentRecord();
        const CampaignRow settings = firstRow(rs1);
        strPageTitle = QStringLiteral("Sales Campaign");
        strPageBar.clear();
        const QString head = collectionCommonstr(rs1);
        QString tail;
        QString content;
        content.reserve(head.size() + products.recordCount() * 1600 + 16384);
        content += head;
        content += mainTable(&tail);
        content += strPageBar + QStringLiteral("<table width='100%'cellpadding='") + settings.text(QStringLiteral("cellpad"))
                   + QStringLiteral("' cellspacing='") + settings.text(QStringLiteral("cellspace")) + QStringLiteral("'>");
        const int n = products.recordCount();
        const auto columnIndex = CampaignRow::indexOf(products);
        for (int i = 0; i < n; ++i) {
            content += listviewContent(CampaignRow{&products, i, columnIndex}, settings, true);
            m_view->setProgress(int(double(i + 1) / n * 100));
            yieldNow();
            if (blnStopRequested) {
                blnStopRequested = false;
                return PageResult::Stopped;
            }
        }
        content += QStringLiteral("</table>") + CRLF;
        content += tail;
        content += QStringLiteral("</BODY></HTML>");
        return writePage(content) ? PageResult::Written : PageResult::NotWritten;
    } catch (...) {
        ReportError(QStringLiteral("frmSalesCampaign"), false);
        return PageResult::NotWritten;
    }
}

QString SalesCampaign::Gatewaypagestyle3(const zk::Recordset& rs1, int group)
{
    const zk::Recordset products = m_db.query(ProductSql(2, group), {strProjectId});
    const CampaignRow settings = firstRow(rs1);
    if (products.isEmpty())
        return QString();
    const QString cellpad = settings.text(QStringLiteral("cellpad"));
    const QString cellspace = settings.text(QStringLiteral("cellspace"));
    if (settings.text(QStringLiteral("Pview")).trimmed() == QLatin1String("0")) {
        bool stopped = false;
        QString out = QStringLiteral("<Table CellPadding=") + cellpad + QStringLiteral(" CellSpacing=") + cellspace
                      + QStringLiteral(">") + CRLF;
        thumbRows(products, rs1, &stopped, out);
        if (stopped)
            return QString();
        return out + QStringLiteral("</Table>") + CRLF;
    }
    QString out = QStringLiteral("<Table width=100% CellPadding=") + cellpad + QStringLiteral(" CellSpacing=") + cellspace
                  + QStringLiteral(">") + CRLF;
    const int n = products.recordCount();
    const auto columnIndex = CampaignRow::indexOf(products);
    for (int i = 0; i < n; ++i) {
        out += listviewContent(CampaignRow{&products, i, columnIndex}, settings, true);
        m_view->setProgress(int(double(i + 1) / n * 100));
        yieldNow();
        if (blnStopRequested) {
            blnStopRequested = false;
            return QString();
        }
    }
    return out + QStringLiteral("</table>") + CRLF;
}

QString SalesCampaign::collectionCommonstr(const zk::Recordset& rs1)
{
    const CampaignRow s = firstRow(rs1);
    QString h = strDocType + QStringLiteral("<HTML>") + CRLF + QStringLiteral("<Head>") + CRLF + QStringLiteral("<Title>")
                + strPageTitle + QStringLiteral("</Title>") + CRLF;
    if (s.flag(QStringLiteral("RightClick")))
        h += RightClickScript();
    h += QStringLiteral("<script>") + CRLF + CampaignScrollScript + CRLF + QStringLiteral("</script>") + CRLF;
    if (s.flag(QStringLiteral("SearchPage")))
        h += QStringLiteral("<script language='JavaScript1.3' type='text/javascript' src='jse_form.js'></script>") + CRLF;
    QStringList opener;
    if (s.text(QStringLiteral("IStyle")).trimmed() == QLatin1String("2"))
        opener << QStringLiteral("newwin=window.open(targeturl,'','scrollbars')") << QStringLiteral("if (document.all)")
               << QStringLiteral("{") << QStringLiteral("newwin.moveTo(0,0)") << QStringLiteral("newwin.resizeTo(650,550)")
               << QStringLiteral("}");
    else
        opener << (s.flag(QStringLiteral("fullScreen")) ? QStringLiteral("newwin=window.open(targeturl,'','scrollbars')")
                                                        : QStringLiteral("newwin=window.open(targeturl)"))
               << QStringLiteral("if (document.all)") << QStringLiteral("{") << QStringLiteral("newwin.moveTo(0,0)")
               << QStringLiteral("newwin.resizeTo(screen.availWidth,screen.availHeight)") << QStringLiteral("}");
    h += QStringLiteral("<script>") + CRLF + QStringLiteral("function windowOpner(targeturl)") + CRLF + QStringLiteral("{")
         + CRLF + opener.join(CRLF) + CRLF + QStringLiteral("}") + CRLF + QStringLiteral("</SCRIPT>") + CRLF;
    h += strFooterCSS + CRLF + strCollectionBorderCSS + CRLF + QStringLiteral("</Head>") + CRLF;
    const QString background = s.text(QStringLiteral("PBackGround"));
    if (s.number(QStringLiteral("PageImgColor")) == 0)
        h += QStringLiteral("<Body BgColor=\"") + zk::HtmlAttr(background) + QStringLiteral("\"");
    else if (!background.isEmpty())
        h += QStringLiteral("<Body Background='") + zk::UrlAttr(background) + QStringLiteral("'");
    else
        h += QStringLiteral("<Body");
    h += QStringLiteral(" leftmargin=0 topmargin=0>") + CRLF;
    strPageBar = QStringLiteral("<table>") + CRLF + QStringLiteral("<tr>") + CRLF + QStringLiteral("<td width=100%>") + CRLF
                 + strTranslationScript + QStringLiteral("</td>") + CRLF + CRLF + QStringLiteral("</tr></table>") + CRLF;
    return h;
}

QString SalesCampaign::mergeInmaintable(const QString& content)
{
    if (content.isEmpty())
        return mainTable(nullptr);
    QString tail;
    QString out = mainTable(&tail);
    out.reserve(out.size() + content.size() + tail.size());
    out += content;
    out += tail;
    return out;
}

// The main table around the content; with `tail`, the part before the content
// is returned and the part after it goes to *tail (the content, megabytes
// long, is then appended by the caller in place); without, the content row has
// no cell.
QString SalesCampaign::mainTable(QString* tail)
{
    zk::publishing::body_width_alignment(publisher(), 0);
    strBodyWidth = publisher().state().BodyWidthAttr;
    strBodyAlign = publisher().state().BodyAlignAttr;
    strBodyHeight = publisher().state().BodyHeightAttr;
    QString head;
    QString* out = &head;
    *out += QStringLiteral("<table ");
    *out += strBodyWidth;
    *out += QLatin1Char(' ');
    *out += strBodyAlign;
    *out += QLatin1Char(' ');
    *out += strBodyHeight;
    *out += QStringLiteral(" cellspacing=1 cellpadding=1>");
    *out += CRLF;
    bool first = true;
    auto row = [&out, &first](std::initializer_list<QStringView> cell) {
        if (!first)
            *out += CRLF;
        first = false;
        *out += QStringLiteral("<tr>");
        *out += CRLF;
        for (QStringView part : cell)
            *out += part;
        *out += QStringLiteral("</td>");
        *out += CRLF;
        *out += QStringLiteral("</tr>");
    };
    if (!strPageHeader.isEmpty())
        row({u"<td  valign='top'>", strPageHeader});
    row({u"<td valign=middle align=center height=100> ", strValueFontStart, u"[ Write Sales Pitch ]", strValueFontEnd});
    *out += CRLF;
    *out += QStringLiteral("<tr>");
    *out += CRLF;
    if (tail) {
        *out += QStringLiteral("<td valign=top>");
        *out += CRLF;
        tail->clear();
        out = tail;
        *out += CRLF;
        *out += QStringLiteral("</td>");
        *out += CRLF;
    }
    *out += QStringLiteral("</tr>");
    row({u"<td height=100 align=center valign=middle>", strValueFontStart, u"[ Write Conclusion Note ]", strValueFontEnd,
         CRLF});
    if (!strPageFooter.isEmpty())
        row({u"<td >", strPageFooter});
    const QString logo = putLogoImg(1);
    row({u"<td>", logo});
    *out += CRLF;
    *out += QStringLiteral("</table>");
    *out += CRLF;
    return head;
}

bool SalesCampaign::writePage(const QString& page)
{
    const QString path = pagePath();
    QString reason;
    if (zk::WriteFileReplacing(path, zk::DeclareUtf8Bytes(page), &reason))
        return true;
    zk::MsgBox(QStringLiteral("The eCampaign page could not be written to %1.\n%2").arg(QDir::toNativeSeparators(path),
                                                                                       reason),
               zk::MsgButtons::OK, zk::MsgIcon::Critical);
    return false;
}

// ---- Product tables ----------------------------------------------------------

QString SalesCampaign::background(const CampaignRow& rs1) const
{
    const QString value = rs1.text(QStringLiteral("TableBackGround"));
    if (rs1.number(QStringLiteral("TableImgColor")) == 0)
        return QStringLiteral(" bgcolor='") + zk::HtmlAttr(value) + QStringLiteral("'>") + CRLF;
    if (!value.isEmpty())
        return QStringLiteral(" background='") + zk::UrlAttr(value) + QStringLiteral("'>") + CRLF;
    return QStringLiteral(">") + CRLF;
}

QString SalesCampaign::pictureTable(const CampaignRow& rs1) const
{
    const double size = rs1.number(QStringLiteral("ThumbSize")) + 25;
    QString out = QStringLiteral("<table width=") + num(size) + QStringLiteral(" height=") + num(size)
                  + QStringLiteral(" bgcolor='") + zk::HtmlAttr(rs1.text(QStringLiteral("TDBgColor"))) + QStringLiteral("'");
    if (rs1.flag(QStringLiteral("TDBorder")))
        out += QStringLiteral(" border=") + rs1.text(QStringLiteral("TDBdWidth")) + QStringLiteral(" bordercolor='")
               + zk::HtmlAttr(rs1.text(QStringLiteral("TDBdColor"))) + QStringLiteral("' style='border-collapse: collapse' ");
    return out + QStringLiteral(">") + CRLF;
}

QString SalesCampaign::priceText(const CampaignRow& product, const CampaignRow& rs1) const
{
    auto fmt = [](double v) { return NumberFormat::Format(v, NumberFormat::PriceHtml); };
    const QString net = fmt(product.number(QStringLiteral("PriceInd")));
    if (rs1.flag(QStringLiteral("Discount")) && product.number(QStringLiteral("Discount")) != 0)
        return strCurrencySymbol + QStringLiteral(" <strike> ") + fmt(product.number(QStringLiteral("MainPrice")))
               + QStringLiteral("</strike><br>(") + strPricecaption + QStringLiteral(") ") + strCurrencySymbol
               + QLatin1Char(' ') + net;
    return strCurrencySymbol + QLatin1Char(' ') + net;
}

QString SalesCampaign::buyNowRow(const CampaignRow& product, const CampaignRow& rs1) const
{
    if (!rs1.flag(QStringLiteral("Buynow")) || !product.present(QStringLiteral("Buynow")))
        return QString();
    return QStringLiteral("<tr><td align=") + rs1.text(QStringLiteral("CellHAlign")) + QStringLiteral(">")
           + QStringLiteral("<a href='") + zk::UrlAttr(product.text(QStringLiteral("Buynow")))
           + QStringLiteral("' target=_blank style='text-decoration: none'>") + strValueFontStart + strBuynowcaption
           + strValueFontEnd + QStringLiteral("</a></td></tr>");
}

// The picture cell's content: link, picture, alt text.
QString SalesCampaign::pictureCell(const CampaignRow& product, const CampaignRow& rs1, bool forRootlevel, bool listView)
{
    const QString folder = forRootlevel ? QStringLiteral("product_page/th_images") : QStringLiteral("th_images");
    QString thumb;
    const int pick = int(rs1.number(QStringLiteral("Thumbspickfrom")));
    if (pick == 2 && product.present(QStringLiteral("ThumbPath")))
        thumb = product.text(QStringLiteral("ThumbPath"));
    else if (pick == 1 && product.present(QStringLiteral("AdditionalThumbPath")))
        thumb = folder + QStringLiteral("/th_") + product.text(QStringLiteral("AdditionalThumbPath"));
    else
        thumb = folder + QStringLiteral("/th_") + product.text(QStringLiteral("IdPict")) + QStringLiteral(".jpg");

    const int link = int(product.number(QStringLiteral("fullpglink")));
    QString target;
    if (forRootlevel && link == 1)
        target = QStringLiteral("product_page/") + product.text(QStringLiteral("fullpgpath"));
    else if (link == 1 || link == 2)
        target = product.text(QStringLiteral("fullpgpath"));
    target = zk::SafeUrl(target);
    const QString alt = altText(rs1.text(QStringLiteral("ToolTip")), product.text(QStringLiteral("ItemCode")),
                                product.text(QStringLiteral("ItemName")), product.text(QStringLiteral("AltCategory")));
    const QString size = num(rs1.number(QStringLiteral("ThumbSize")));
    QString out = QStringLiteral("<tr>") + CRLF + QStringLiteral("<td align=center height=") + size + QStringLiteral(">");
    if (!target.isEmpty())
        out += QStringLiteral("<A href=\"#\" onclick=\"")
               + zk::HtmlAttr(QStringLiteral("windowOpner('") + zk::JsString(target) + QStringLiteral("')"))
               + QStringLiteral("\">");
    if (listView)
        out += QStringLiteral("<img height=125 width=125 src=\"") + zk::UrlAttr(thumb) + QStringLiteral("\" Border=0")
               + QStringLiteral(" Alt=\"") + zk::HtmlAttr(alt) + QStringLiteral("\">");
    else
        out += QStringLiteral("<img src=\"") + zk::UrlAttr(thumb) + QStringLiteral("\" Border=0 ") + QStringLiteral(" Alt=\"")
               + zk::HtmlAttr(alt) + QStringLiteral("\" width=") + size + QStringLiteral(" height=") + size
               + QStringLiteral(">");
    if (!target.isEmpty())
        out += QStringLiteral("</A>");
    return out + QStringLiteral("</td>") + CRLF;
}

QString SalesCampaign::thumbviewContent(int intTRCount, const CampaignRow& product, const CampaignRow& rs1,
                                        bool forRootlevel)
{
    const QString align = rs1.text(QStringLiteral("CellHAlign"));
    QString out = QStringLiteral("<td width=") + num(rs1.number(QStringLiteral("ThumbSize")) + 75)
                  + QStringLiteral(" class=collectionBorder align=") + align + background(rs1);
    out += pictureTable(rs1);
    out += pictureCell(product, rs1, forRootlevel, false);
    out += QStringLiteral("</tr></table>") + CRLF + QStringLiteral("<table align='center'>");
    int counter = 0;
    const QString open = QStringLiteral("<tr><td align=") + align + QStringLiteral(">");
    if (rs1.flag(QStringLiteral("ShowCode")) && product.present(QStringLiteral("ItemCode"))) {
        out += open + strValueFontStart + cleanCaptionText(product.text(QStringLiteral("ItemCode"))) + strValueFontEnd
               + QStringLiteral("</td></tr>") + CRLF;
        ++counter;
    }
    if (rs1.flag(QStringLiteral("ShowName")) && product.present(QStringLiteral("ItemName"))) {
        out += open + CRLF + strValueFontStart + cleanCaptionText(product.text(QStringLiteral("ItemName")))
               + strValueFontEnd + QStringLiteral("</td></tr>") + CRLF;
        ++counter;
    }
    if (rs1.flag(QStringLiteral("ShowDimen")) && product.present(QStringLiteral("Dimension"))) {
        out += open + CRLF + strValueFontStart + zk::HtmlEscape(product.text(QStringLiteral("Dimension")))
               + strValueFontEnd + QStringLiteral("</td></tr>") + CRLF;
        ++counter;
    }
    if (rs1.flag(QStringLiteral("ShowPrice")) && !product.value(QStringLiteral("PriceInd")).isNull()) {
        ++counter;
        if (product.number(QStringLiteral("PriceInd")) > 0)
            out += open + CRLF + strValueFontStart + priceText(product, rs1) + strValueFontEnd
                   + QStringLiteral("</td></tr>") + CRLF;
    }
    out += buyNowRow(product, rs1);
    for (int i = counter; i < intTRCount; ++i)
        out += QStringLiteral("<tr><td height=12></td></tr>") + CRLF;
    return out + QStringLiteral("</table>") + QStringLiteral("</td>");
}

QString SalesCampaign::listviewContent(const CampaignRow& product, const CampaignRow& rs1, bool forRootlevel)
{
    const QString align = rs1.text(QStringLiteral("CellHAlign"));
    const QString cellpad = rs1.text(QStringLiteral("cellpad"));
    const QString cellspace = rs1.text(QStringLiteral("cellspace"));
    QString rule;
    if (rs1.flag(QStringLiteral("TableBorder")))
        rule = QStringLiteral("<hr color='") + zk::HtmlAttr(rs1.text(QStringLiteral("TableBdrColor")))
               + QStringLiteral("' size=") + rs1.text(QStringLiteral("TableBdrWidth")) + QStringLiteral(">") + CRLF;
    QString out = QStringLiteral("<tr valign='") + rs1.text(QStringLiteral("CellVAlign")) + QStringLiteral("'>") + CRLF
                  + QStringLiteral("<td ") + background(rs1);
    out += rule;
    out += QStringLiteral("<table cellpadding='") + cellpad + QStringLiteral("' cellspacing='") + cellspace
           + QStringLiteral("'>") + CRLF + QStringLiteral("<tr>") + QStringLiteral("<td align='") + align
           + QStringLiteral("'>");
    out += pictureTable(rs1);
    out += pictureCell(product, rs1, forRootlevel, true);
    out += QStringLiteral("</tr></table>") + CRLF + QStringLiteral("</td>") + CRLF;

    const bool infoCell = rs1.flag(QStringLiteral("ShowName")) || rs1.flag(QStringLiteral("ShowCode"))
                          || rs1.flag(QStringLiteral("ShowDimen")) || rs1.flag(QStringLiteral("ShowPrice"))
                          || rs1.flag(QStringLiteral("ShowVolume"));
    if (infoCell)
        out += QStringLiteral("<td align=") + align + QStringLiteral(">") + CRLF + QStringLiteral("<table cellpadding='")
               + cellpad + QStringLiteral("' cellspacing='") + cellspace + QStringLiteral("'>") + CRLF;
    auto captionCell = [this](const QString& caption) {
        return QStringLiteral("<td>") + strCaptionFontStart + caption + strCaptionFontEnd + QStringLiteral("</td>");
    };
    if (rs1.flag(QStringLiteral("ShowName")) && product.present(QStringLiteral("ItemName"))) {
        const int link = int(product.number(QStringLiteral("fullpglink")));
        QString target;
        if (forRootlevel && link == 1)
            target = QStringLiteral("product_page/") + product.text(QStringLiteral("fullpgpath"));
        else if (link == 1 || link == 2)
            target = product.text(QStringLiteral("fullpgpath"));
        target = zk::SafeUrl(target);
        const QString name = cleanCaptionText(product.text(QStringLiteral("ItemName")));
        const QString linked = target.isEmpty()
                                   ? name
                                   : QStringLiteral("<A href=\"#\" onclick=\"")
                                         + zk::HtmlAttr(QStringLiteral("windowOpner('") + zk::JsString(target)
                                                        + QStringLiteral("')"))
                                         + QStringLiteral("\">") + name + QStringLiteral("</A>");
        out += QStringLiteral("<tr>") + CRLF + captionCell(strItemnamecaption) + CRLF + QStringLiteral("<td>")
               + strValueFontStart + linked + CRLF + strValueFontEnd + QStringLiteral("</td>") + CRLF
               + QStringLiteral("</tr>") + CRLF;
    }
    if (rs1.flag(QStringLiteral("ShowCode")) && product.present(QStringLiteral("ItemCode")))
        out += QStringLiteral("<tr>") + CRLF + captionCell(strItemcodecaption) + CRLF + QStringLiteral("<td>")
               + strValueFontStart + cleanCaptionText(product.text(QStringLiteral("ItemCode"))) + strValueFontEnd
               + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF;
    if (rs1.flag(QStringLiteral("ShowDimen")) && product.present(QStringLiteral("Dimension")))
        out += QStringLiteral("<tr>") + CRLF + captionCell(strDimensioncaption) + CRLF + QStringLiteral("<td>")
               + strValueFontStart + zk::HtmlEscape(product.text(QStringLiteral("Dimension"))) + strValueFontEnd
               + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF;
    if (rs1.flag(QStringLiteral("ShowPrice")) && !product.value(QStringLiteral("PriceInd")).isNull()
        && product.number(QStringLiteral("PriceInd")) > 0)
        out += QStringLiteral("<tr>") + captionCell(strPricecaption) + QStringLiteral("<td align=") + align
               + QStringLiteral(">") + CRLF + strValueFontStart + priceText(product, rs1) + strValueFontEnd
               + QStringLiteral("</td></tr>") + CRLF;
    if (rs1.flag(QStringLiteral("ShowVolume"))) {
        const QString column = blnVolumeInCbm ? QStringLiteral("CBM") : QStringLiteral("CBF");
        const QVariant stored = product.value(column);
        if (!stored.isNull()) {
            const QString cleaned = cleanCaptionText(stored.toString());
            bool ok = false;
            const double volume = cleaned.toDouble(&ok);
            if (ok && volume > 0)
                out += QStringLiteral("<tr>") + captionCell(strVolumecaption) + QStringLiteral("<td>") + strValueFontStart
                       + cleaned + QLatin1Char(' ') + (blnVolumeInCbm ? strCbmcaption : strCbfcaption)
                       + strValueFontEnd + QStringLiteral("</td></tr>") + CRLF;
        }
    }
    out += buyNowRow(product, rs1);
    if (infoCell)
        out += CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</td>") + CRLF;
    if (rs1.flag(QStringLiteral("Shownotes")) && !product.text(QStringLiteral("Briefnote")).trimmed().isEmpty())
        out += QStringLiteral("<td>") + strValueFontStart + cleanCaptionText(product.text(QStringLiteral("Briefnote")))
               + strValueFontEnd + QStringLiteral("</td>") + CRLF;
    out += QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF;
    out += rule;
    return out + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>");
}

QString SalesCampaign::altText(const QString& fieldVal, const QString& code, const QString& name,
                               const QString& category) const
{
    if (fieldVal == QLatin1String("xxCatCodexx"))
        return cleanCaptionText(category) + QStringLiteral(" - ") + cleanCaptionText(code);
    if (fieldVal == QLatin1String("xxCatNamexx"))
        return cleanCaptionText(category) + QStringLiteral(" - ") + cleanCaptionText(name);
    if (fieldVal == QLatin1String("xxCatxx"))
        return cleanCaptionText(category);
    if (fieldVal == QLatin1String("xxCodexx"))
        return cleanCaptionText(code);
    if (fieldVal == QLatin1String("xxNamexx"))
        return cleanCaptionText(name);
    return fieldVal;
}

QString SalesCampaign::SetAltValue(const QVariant& FieldVal, const QString& id)
{
    // A Null setting or value gives an empty text rather than an error.
    const zk::Recordset rs = m_db.query(
        QStringLiteral("SELECT tblPictures.ItemCode, tblPictures.ItemName, tblCategories.Category FROM tblPictures "
                       "LEFT JOIN tblCategories ON tblCategories.IDCat = tblPictures.CatId WHERE tblPictures.IDPict = ?"),
        {id});
    const CampaignRow row = firstRow(rs);
    return altText(FieldVal.toString(), row.text(QStringLiteral("ItemCode")), row.text(QStringLiteral("ItemName")),
                   row.text(QStringLiteral("Category")));
}

// ---- Frame ------------------------------------------------------------------

QString SalesCampaign::GetFFormatString(const QString& FormatString, int Flag)
{
    const qsizetype s = FormatString.indexOf(QLatin1String("quisp"));
    const qsizetype c = FormatString.indexOf(QLatin1Char('^'));
    if (s < 0)
        invalidCall();
    if (Flag == 0)
        return FormatString.left(s);
    if (c - s - 5 < 0)
        invalidCall();
    return FormatString.mid(s + 5, c - s - 5);
}

void SalesCampaign::AssignFFormatVal()
{
    const zk::Recordset rs = m_db.query(
        QStringLiteral("SELECT CpgCFformat, CpgVFformat FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
    if (rs.isEmpty())
        return;
    const QString caption = rs.text(QStringLiteral("CpgCFformat"));
    const QString value = rs.text(QStringLiteral("CpgVFformat"));
    strCaptionFontStart = GetFFormatString(caption, 0);
    strCaptionFontEnd = GetFFormatString(caption, 1);
    strValueFontStart = GetFFormatString(value, 0);
    strValueFontEnd = GetFFormatString(value, 1);
}

QString SalesCampaign::fullpgContentCSSreference(int formattype, const QString& content, bool Onlyfontformat, int TdWidth)
{
    if (formattype < 0 || formattype > 7)
        invalidCall();
    const Block& b = kBlocks[formattype];
    const zk::Recordset rs = m_db.query(QStringLiteral("SELECT %1 AS fullpgcontentfontformat, %2 AS fullpgcontentalignment "
                                                       "FROM CustomCD WHERE Projectid = ?")
                                            .arg(QLatin1String(b.font), QLatin1String(b.align)),
                                        {strProjectId});
    if (rs.isEmpty())
        noCurrentRecord();
    const QString format = rs.text(QStringLiteral("fullpgcontentfontformat"));
    const QString start = GetFFormatString(format, 0);
    const QString end = GetFFormatString(format, 1);
    if (Onlyfontformat)
        return start + content + end;
    const QString width = TdWidth > 0 ? QStringLiteral(" width=") + QString::number(TdWidth) + QLatin1Char(' ') : QString();
    const QString attrs = (b.cellClass ? QStringLiteral(" class=") + QLatin1String(b.cellClass) : QString())
                          + QStringLiteral(" align=") + rs.text(QStringLiteral("fullpgcontentalignment"))
                          + QStringLiteral(" height=18 ") + width;
    if (content.isEmpty())
        return attrs;
    return QStringLiteral("<td") + attrs + QStringLiteral(">") + CRLF + start + content + end + QStringLiteral("</td>") + CRLF;
}

void SalesCampaign::setCaptionValue(const zk::Recordset& rs1)
{
    struct Caption {
        const char* code;
        QString* value;
        const QString* fallback;
    };
    const Caption captions[] = {
        {"itmcd", &strItemcodecaption, &CaptionItemCode},   {"itmnm", &strItemnamecaption, &CaptionItemName},
        {"pr", &strPricecaption, &CaptionPrice},             {"dm", &strDimensioncaption, &CaptionDimension},
        {"vo", &strVolumecaption, &CaptionVolume},           {"cbm", &strCbmcaption, &CaptionCbm},
        {"cbf", &strCbfcaption, &CaptionCbf},                {"ni", &strNewitemcaption, &CaptionNewItems},
        {"hi", &strHotitemcaption, &CaptionHotItems},        {"so", &strSpecialoffercaption, &CaptionSpecialOffers},
        {"sp", &strSpecialitycaption, &CaptionSpeciality},   {"buynow", &strBuynowcaption, &CaptionBuyNow},
    };
    for (const Caption& c : captions)
        c.value->clear();
    const QString language = firstRow(rs1).text(QStringLiteral("Cataloglangcode"));
    const zk::Recordset rs = m_db.query(QStringLiteral("SELECT DISTINCT Captioncode, Captiontext FROM tblLanguageCaption "
                                                       "WHERE Langcode = ? ORDER BY Captioncode"),
                                        {language});
    for (const QVariantList& row : rs.rows()) {
        const QString code = row.value(0).toString();
        for (const Caption& c : captions)
            if (code == QLatin1String(c.code)) {
                const QVariant text = row.value(1);
                *c.value = text.isNull() || text.toString().isEmpty() ? *c.fallback : text.toString();
            }
    }
    for (const Caption& c : captions)
        if (c.value->trimmed().isEmpty())
            *c.value = *c.fallback;
}

void SalesCampaign::makeHeaderPage()
{
    const zk::Recordset rs =
        m_db.query(QStringLiteral("SELECT CpgHeader FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
    if (!rs.isEmpty())
        strPageHeader = rs.text(QStringLiteral("CpgHeader"));
}

void SalesCampaign::pageFooter()
{
    const zk::Recordset faq = m_db.query(
        QStringLiteral("SELECT FAQDesName, FAQDesPath, FAQWLFile, DesName, DesPath, WLFile FROM TblFAQ LIMIT 1"));
    QString faqUrl, faqCaption, termsUrl, termsCaption;
    if (!faq.isEmpty()) {
        const CampaignRow r = firstRow(faq);
        if (!r.flag(QStringLiteral("FAQWLFile")) && !r.text(QStringLiteral("FAQDesName")).trimmed().isEmpty()
            && !r.text(QStringLiteral("FAQDesPath")).trimmed().isEmpty()) {
            faqCaption = r.text(QStringLiteral("FAQDesName"));
            faqUrl = r.text(QStringLiteral("FAQDesPath"));
        }
        if (!r.flag(QStringLiteral("WLFile")) && !r.text(QStringLiteral("DesName")).trimmed().isEmpty()
            && !r.text(QStringLiteral("DesPath")).trimmed().isEmpty()) {
            termsCaption = r.text(QStringLiteral("DesName"));
            termsUrl = r.text(QStringLiteral("DesPath"));
        }
    }
    strFooterCSS = zk::publishing::fullpgContentCSS(publisher(), 4);
    strPageFooter = footerstring(faqUrl, faqCaption, termsUrl, termsCaption);
}

QString SalesCampaign::footerstring(const QString& FAQurl, const QString& FAQcaption, const QString& TermsConditionurl,
                                    const QString& TermsConditioncaption)
{
    auto font = [this](const QString& x) { return fullpgContentCSSreference(4, x, true, 0); };
    const QString attrs = fullpgContentCSSreference(4, QString(), false, 0);
    QString notice, line;
    const zk::Recordset person = m_db.query(QStringLiteral("SELECT compname, Address, Phone, Web, Email FROM Person LIMIT 1"));
    if (!person.isEmpty()) {
        const CampaignRow p = firstRow(person);
        // The company's texts are shown as text, as on the published pages.
        notice = QStringLiteral("This mail is sent to you by ") + zk::HtmlEscape(p.text(QStringLiteral("Email")))
                 + QStringLiteral(". Our privacy policy does not permit us to share your email address with third party. "
                                  "To unsubscribe email us [email address for] or visit [unsubscribe page url]");
        auto filled = [&p](const char* column) { return !p.text(QLatin1String(column)).trimmed().isEmpty(); };
        if (filled("compname"))
            line += font(zk::HtmlEscape(p.text(QStringLiteral("compname"))));
        for (const char* column : {"Address", "Phone"})
            if (filled(column))
                line += font((line.isEmpty() ? QString() : QStringLiteral("&nbsp;|&nbsp;"))
                             + zk::HtmlEscape(p.text(QLatin1String(column))));
        if (filled("Web")) {
            if (!line.isEmpty())
                line += font(QStringLiteral("&nbsp;|&nbsp;"));
            line += QStringLiteral("<a href='") + zk::UrlAttr(p.text(QStringLiteral("Web")))
                    + QStringLiteral("' style='text-decoration: none'>") + font(QStringLiteral("Visit US"))
                    + QStringLiteral("</a>");
        }
    }
    auto linkCell = [&](const QString& url, const QString& caption) {
        if (url.isEmpty() || caption.isEmpty())
            return QString();
        return QStringLiteral("<td ") + attrs + QStringLiteral(">") + font(QStringLiteral("&nbsp;|&nbsp;&nbsp;"))
               + QStringLiteral("<a href='") + zk::UrlAttr(url) + QStringLiteral("' style='text-decoration: none'>")
               + font(zk::HtmlEscape(caption)) + QStringLiteral("</a>&nbsp;</td>") + CRLF;
    };
    return QStringLiteral("<table  width=100% class=pagefooterformat>") + QStringLiteral("<tr>") + CRLF
           + QStringLiteral("<td align=center>") + CRLF + font(notice) + QStringLiteral("</td>") + CRLF
           + QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>") + CRLF + QStringLiteral("<td align=center>") + CRLF
           + line + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>") + CRLF
           + QStringLiteral("<td>") + CRLF + QStringLiteral("<table align=center>") + CRLF + QStringLiteral("<tr>") + CRLF
           + linkCell(FAQurl, FAQcaption) + linkCell(TermsConditionurl, TermsConditioncaption) + QStringLiteral("</tr>")
           + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF
           + QStringLiteral("</table>") + CRLF;
}

QString SalesCampaign::visittrackingservice()
{
    const zk::Recordset rs = m_db.query(QStringLiteral("SELECT CustomCD.Visittrackingservice, [Default].visittrackingscript "
                                                       "FROM CustomCD, [Default] WHERE CustomCD.Projectid = ?"),
                                        {strProjectId});
    if (rs.isEmpty())
        noCurrentRecord();
    const CampaignRow r = firstRow(rs);
    const QString script = r.text(QStringLiteral("visittrackingscript"));
    if (r.flag(QStringLiteral("Visittrackingservice")) && !script.trimmed().isEmpty())
        return script;
    return QString();
}

QString SalesCampaign::putLogoImg(int pagetype)
{
    Q_UNUSED(pagetype);
    const QString script = visittrackingservice();
    if (script.isEmpty())
        return QString();
    return QStringLiteral("<table>") + CRLF + QStringLiteral("<tr>") + CRLF + CRLF + QStringLiteral("<td>") + CRLF + script
           + QStringLiteral("</td>") + CRLF + CRLF + QStringLiteral("</tr></table>");
}

QString SalesCampaign::RightClickScript()
{
    static const char* const lines[] = {
        "<script>",
        "browserName = navigator.appName",
        "browserVersion = parseInt(navigator.appVersion)",
        "function rightClickPressed()",
        "{",
        "alert('Graphic protection enabled. You are not allowed to save the graphics.');",
        "}",
        "document.onmousedown = checkforRightMouseButtonClick;",
        "function checkforRightMouseButtonClick(mouseEvent)",
        "{",
        "if ( ((browserName == 'Microsoft Internet Explorer') && (event.button >1)) ||",
        "((browserName == 'Netscape' ) && (mouseEvent.which > 1)) )",
        "{",
        "rightClickPressed()",
        "return false;",
        "}",
        "else",
        " return true;",
        "}",
        "</script>",
    };
    QString out;
    for (const char* line : lines)
        out += QLatin1String(line) + CRLF;
    return out;
}

}  // namespace zk::mail
