/*
 * Builds one sales-campaign web page from a project's products and its CustomCD settings row and
 * writes it to the output folder. Load takes over the project and folder; BuildCampaign then
 * checks the product addresses, fills the member texts (fonts, captions, header, currency, footer)
 * and has makeProductPg put the page together. These members are shared state, so they must be
 * filled before the page frame and the cells read them. CellContext holds settings, captions and
 * column positions ready for use, and the append methods write each product from it into one UTF-8
 * buffer. Between products the view gets a turn through yieldNow, and a pending stop request ends
 * the run.
 */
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
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/PublishRun.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

namespace zk::mail {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// Cuts the fraction off instead of rounding, so 124.9 gives "124"; the sizes written into the page
// are whole numbers.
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
// The position is the formattype of fullpgContentCSSreference, so the order must stay: the footer
// asks for 4 and the section captions of a grouped page for 5. The column names go into the SQL
// text as they stand here.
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

// The row keeps a pointer to the recordset, which must outlive it. An empty recordset is allowed:
// row 0 is then out of range and each value reads as empty. The name index is built on each call,
// so callers that read many settings keep the returned row.
CampaignRow firstRow(const zk::Recordset& rs)
{
    return CampaignRow{&rs, 0, CampaignRow::indexOf(rs)};
}

// Commits the checks' transaction once, whichever way the run leaves.
class CheckTransaction {
public:
    explicit CheckTransaction(zk::Connection& db) : m_db(db) { m_db.beginTransaction(); }
    // Leaving by a stop or an error commits as well, so the removals and link updates made up to
    // that point are kept. A failing commit is swallowed here, because an exception leaving a
    // destructor would end the program.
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
            // Cleared before the commit, so that a commit that throws is not tried a second time
            // by the destructor.
            m_open = false;
            m_db.commitTransaction();
        }
    }

private:
    zk::Connection& m_db;
    bool m_open = true;
};

}  // namespace

// The page's settings as the cells write them (in UTF-8), and where each
// product value sits in the product rows.
struct SalesCampaign::CellContext {
    // True when the page lies in the output folder itself, so that thumbnails and product pages
    // are reached through "product_page/"; false for a page lying inside that folder.
    bool forRootlevel = true;
    QByteArray align;        // CellHAlign
    QByteArray thumbOpen;    // a thumbnail cell up to its picture
    QByteArray listOpen;     // a list row up to its picture
    QByteArray infoOpen;     // the details cell of a list row ("" without details)
    QByteArray valueOpen;    // a value row of a thumbnail cell
    QByteArray rule;         // the list view's rule between products
    QByteArray size;         // ThumbSize as written
    QByteArray valueStart, valueEnd, captionStart, captionEnd, currency;
    QByteArray nameCaption, codeCaption, dimensionCaption, priceCaption, volumeCaption, unitCaption, buyNowCaption;
    QString folder;          // the thumbnail folder when not from web addresses
    QString toolTip;
    // Thumbspickfrom: 2 takes the picture's web address, 1 the additional thumbnail's file name;
    // other values, and a product without the wanted text, fall back to a file named after the
    // product's id.
    int pick = 0;
    bool showCode = false, showName = false, showDimen = false, showPrice = false, showVolume = false,
         showNotes = false, buyNow = false, discount = false;
    // Positions in the product rows, looked up once for the whole list. A position of -1 marks a
    // column the query did not deliver; valueAt turns it into a Null value.
    int id = -1, code = -1, name = -1, dimension = -1, priceInd = -1, mainPrice = -1, discountValue = -1,
        buyNowUrl = -1, thumb = -1, extraThumb = -1, link = -1, linkPath = -1, category = -1, volume = -1, notes = -1;
};

namespace {

// Both a missing column and a row shorter than the column give a Null value, since QList's value()
// returns a default beyond the end. The content methods rely on this when they pass an empty row.
QVariant valueAt(const QVariantList& row, int column)
{
    return column < 0 ? QVariant() : row.value(column);
}

QString textAt(const QVariantList& row, int column)
{
    return column < 0 ? QString() : row.value(column).toString();
}

// Null and the empty text both count as absent, but a text of blanks counts as present; callers
// that want blanks skipped trim the text themselves.
bool presentAt(const QVariantList& row, int column)
{
    const QVariant v = valueAt(row, column);
    return !v.isNull() && !v.toString().isEmpty();
}

double numberAt(const QVariantList& row, int column)
{
    return valueAt(row, column).toDouble();
}

}  // namespace

// ---- CampaignRow ------------------------------------------------------------

std::shared_ptr<const QHash<QString, int>> CampaignRow::indexOf(const zk::Recordset& rs)
{
    // Each name goes in twice, as written and in lower case. The shared pointer lets copies of a
    // CampaignRow use one index instead of building their own.
    auto index = std::make_shared<QHash<QString, int>>();
    for (int i = rs.fieldCount() - 1; i >= 0; --i) {   // the first of equal names wins
        index->insert(rs.fieldName(i), i);             // the name as written: found without lowering
        index->insert(rs.fieldName(i).toLower(), i);
    }
    return index;
}

QVariant CampaignRow::value(const QString& column) const
{
    // A row without a recordset or with an index out of range gives Null instead of an error, so
    // firstRow of an empty result can be read like any other row.
    if (!rs || row < 0 || row >= rs->recordCount())
        return QVariant();
    int i = -1;
    if (columns) {
        const auto found = columns->constFind(column);
        // The name is tried as the caller wrote it first, and lowered only when that fails, which
        // spares a conversion for names spelt as in the query.
        i = found != columns->cend() ? found.value() : columns->value(column.toLower(), -1);
    } else {
        // Rows made without an index, as in the checking loops, look the name up in the recordset;
        // that is cheaper than building a map for a row read once or twice.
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

// Defined here, where PublishRun is a complete type, because the unique_ptr holding it needs that
// to delete it.
SalesCampaign::~SalesCampaign() = default;

// Must run before BuildCampaign: the project id set here is the parameter of nearly all later
// queries, and the page name decides the file written. The globals are copied, so a later change
// of the current project does not reach this campaign until Load runs again.
void SalesCampaign::Load()
{
    strProjectId = CurrentProjectId;
    strOutputFolder = PublishOutputFolder;
    strDocType = QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">") + CRLF;
    strPageName = QStringLiteral("salescampaign");
    const zk::Recordset person = m_db.query(QStringLiteral("SELECT compname FROM Person"));
    CampaignScrollScript = MakeCampaignScrollScript(person.isEmpty() ? QString() : person.text(QStringLiteral("compname")).trimmed());
    // A stop request left from earlier use would otherwise end the next run at its first test.
    blnStopRequested = false;
}

QString SalesCampaign::MakeCampaignScrollScript(const QString& companyName)
{
    // The company name lands inside a script string: escaped for it.
    QString credit = QStringLiteral(" Zomel! eKalto");
    if (!companyName.isEmpty())
        credit += QStringLiteral(" for ") + companyName;
    // The script turns the text round by one character every 200 milliseconds: with "ABCDEF" and
    // pos 3 the status line shows "DEF... ABC". Once pos is greater than the length it starts
    // again at 0.
    return QStringLiteral("msg =\"") + zk::JsString(credit) + QStringLiteral("\"; spacer = \"... \";pos =0; function scrollmessage()"
                                                                 "{window.status = msg.substring(pos,msg.length) + spacer + "
                                                                 "msg.substring(0,pos);pos++;if(pos>msg.length)pos=0;"
                                                                 "window.setTimeout(\"scrollmessage()\",200);}scrollmessage();")
           + CRLF;
}

// Depends on strOutputPath, which BuildCampaign sets before the header is cleaned and the page is
// written; the name comes from Load.
QString SalesCampaign::pagePath() const
{
    return QDir(strOutputPath).filePath(strPageName + QStringLiteral(".htm"));
}

// Created at the first call and then kept, so that results which the publishing functions leave in
// its state, such as the border style, currency and body width, can be read back by the caller.
// The settings are loaded once; BuildCampaign drops the object at its start so that each run sees
// the stored settings afresh.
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
    // Looked at right after the view has had its turn, so that closing the window ends the run in
    // the same way as a stop request. The loops test blnStopRequested after calling this.
    if (blnWindowClosing)
        blnStopRequested = true;
}

// Runs the whole build and reports errors instead of throwing them. Afterwards m_pageWritten is
// true only when the page was written, synced and its folder recorded; m_stopped tells a stopped
// run from one that ended for another reason.
void SalesCampaign::BuildCampaign()
{
    m_pageWritten = false;
    m_stopped = false;
    // The old run's settings and results must not carry over, so the next call of publisher()
    // starts with the settings stored now.
    m_publisher.reset();
    try {
        // Comes early because the page frame and the cells wrap their texts in these font parts. A
        // stored format that cannot be split raises an error and ends the run before any product
        // link is changed.
        AssignFFormatVal();
        zk::publishing::makeCSS(publisher());
        // makeCSS leaves the border style in the publisher's state, so the member can be read only
        // after this call.
        strCollectionBorderCSS = publisher().state().CollectionBorderStyle;

        const zk::Recordset rs1 =
            m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
        const zk::Recordset project =
            m_db.query(QStringLiteral("SELECT * FROM Project WHERE IdProject = ?"), {strProjectId});
        // A project that no longer exists ends the run quietly, whereas a project without its
        // settings row is an error.
        if (project.isEmpty())
            return;
        if (rs1.isEmpty())
            noCurrentRecord();

        m_view->setStatus(QStringLiteral("Validating thumbnails urls"));
        // Covers both address checks, which write to the database for one product after another.
        // The early returns below need no commit of their own, because the destructor does it.
        CheckTransaction checks(m_db);
        if (validateThumburls() == 1) {
            m_stopped = true;
            return;
        }

        // Only a campaign taking its thumbnails from web addresses has any to show.
        const bool webThumbs = firstRow(rs1).number(QStringLiteral("Thumbspickfrom")) == 2;
        const zk::Recordset usable = m_db.query(
            QStringLiteral("SELECT tblPictures.IDPict, tblPictures.ThumbPath FROM tblPictures INNER JOIN Images "
                           "ON tblPictures.IDPict = Images.PictId WHERE Images.ProjectId = ? LIMIT 1"),
            {strProjectId});
        // With thumbnails from another source no product was removed, so the query alone could
        // still find products; the setting is therefore tested as well. When it is 2, the products
        // left are those with a thumbnail address, and one is enough.
        if (!webThumbs || usable.isEmpty()) {
            // Committed before the message, so that the transaction is not held open while the
            // user reads it.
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
        if (validateFullpgurls() == 1) {
            m_stopped = true;
            return;
        }
        // The checks are finished here; the page is built outside the transaction, and a failure
        // further down does not undo them.
        checks.commit();

        // An empty folder is refused before cleanPath and mkdir; otherwise the page's path would
        // be relative to the program's current directory.
        if (strOutputFolder.trimmed().isEmpty())
            throw zk::AppError(76, zk::kRuntimeSource, QStringLiteral("The presentation has no output folder."));
        strOutputPath = QDir::cleanPath(strOutputFolder);
        // The captions must be in place before the cells and section headings are made, because
        // cellContext copies them.
        setCaptionValue(rs1);
        // mkdir makes the last folder of the path and does not create missing parents, so a path
        // whose parent is missing ends with error 76.
        if (!QFileInfo(strOutputPath).isDir() && !QDir().mkdir(strOutputPath))
            throw zk::AppError(76, zk::kRuntimeSource, QStringLiteral("Path not found: %1").arg(strOutputPath));
        makeHeaderPage();
        // Fills PageCurrency and VolumeInCbm in the publisher's state, which the next two lines
        // copy. The volume flag later picks both the column and the unit caption, so it must be
        // known before cellContext runs.
        zk::publishing::currencysymbol(publisher(), 7);
        strCurrencySymbol = publisher().state().PageCurrency;
        blnVolumeInCbm = publisher().state().VolumeInCbm;
        strTranslationScript = zk::publishing::languageTranslation(publisher());
        // Sets the footer and its style text. The style goes into the page head, so this must come
        // before makeProductPg.
        pageFooter();

        yieldNow();
        m_view->setStatus(QStringLiteral("Creating sales campaign page"));
        const PageResult page = makeProductPg(rs1);
        m_stopped = page == PageResult::Stopped;
        // A stop or a failed write leaves the recorded folder and the preview as they were.
        if (page != PageResult::Written)
            return;
        // The page is written and on the disk: from now on the presentation
        // names this folder.
        QString why;
        if (!zk::SyncFileSystem(strOutputPath, &why)) {
            zk::MsgBox(QStringLiteral("The eCampaign page could not be written to %1.\n%2")
                           .arg(QDir::toNativeSeparators(pagePath()), why),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        // Recorded only after the sync has succeeded, so the project does not point to a folder
        // whose page may be missing from the disk.
        zk::publishing::RecordPublishedFolder(m_db, strProjectId, strOutputFolder);
        m_pageWritten = true;
        m_view->enablePreview();
        m_view->setStatus(QString());
    } catch (...) {
        ReportError(QStringLiteral("frmSalesCampaign"), false);
    }
}

// Takes products without a thumbnail address out of the campaign. Returns 1 when the run was
// stopped and 0 otherwise; missing settings raise an error. The picture record itself stays, as
// only the links in Images and tblProjectgatewaypgimgs are deleted.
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
        // The rows were read before the loop, so deleting from Images does not shift the index i.
        const CampaignRow row{&products, i, {}};
        if (row.text(QStringLiteral("ThumbPath")).trimmed().isEmpty()) {
            const QString pictId = row.text(QStringLiteral("PictId"));
            m_db.execute(QStringLiteral("DELETE FROM Images WHERE Projectid = ? AND Pictid = ?"), {strProjectId, pictId});
            m_db.execute(QStringLiteral("DELETE FROM tblProjectgatewaypgimgs WHERE Projectid = ? AND Pictid = ?"),
                         {strProjectId, pictId});
        }
        // Tested after the current product has been dealt with. The request is cleared as it is
        // taken, so it stops this run and not the next one. One that arrives while the last
        // product yields stays set for a later stage.
        if (blnStopRequested) {
            blnStopRequested = false;
            return 1;
        }
        ++counter;
        yieldNow();
        // The counter starts at 1 and has already gone up here: with four products the reports are
        // 50, 75 and 100. The last product reports nothing, since its value would be 125.
        if (i + 1 < n)
            m_view->setProgress(int(double(counter) / n * 100));
    }
    return 0;
}

// Stores where each product's link leads: fullpglink 2 with the address, or 3 with an empty path
// for no link. linkTarget later gives no address for 3. Returns 1 when stopped and 0 otherwise.
quint8 SalesCampaign::validateFullpgurls()
{
    const zk::Recordset rs = m_db.query(
        QStringLiteral("SELECT Fullpgpickfrom, Createfullpage FROM CustomCD WHERE Projectid = ?"), {strProjectId});
    if (rs.isEmpty())
        noCurrentRecord();
    // Without full pages one statement clears the links of the whole project, so there is no loop,
    // no progress and no point at which to stop.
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
        const CampaignRow row{&products, i, {}};
        const QString pictId = row.text(QStringLiteral("PictId"));
        const QString address = row.text(QStringLiteral("ProductFullPageDetail"));
        // A text of blanks counts as no address, but an address that is kept is stored as typed,
        // blanks around it included.
        if (address.trimmed().isEmpty())
            m_db.execute(QStringLiteral("UPDATE Images SET fullpglink = 3, fullpgpath = '' WHERE Projectid = ? AND Pictid = ?"),
                         {strProjectId, pictId});
        else
            m_db.execute(QStringLiteral("UPDATE Images SET fullpglink = 2, fullpgpath = ? WHERE Projectid = ? AND Pictid = ?"),
                         {address, strProjectId, pictId});
        yieldNow();
        m_view->setProgress(int(double(i + 1) / n * 100));
        // Tested after the yield, so a request made during the last product still counts, although
        // its link has been written by then.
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
    // The aliases matter: cellContext looks the columns up by these names, and a column missing
    // here would turn into an empty value on the page without an error.
    const QString columns = QStringLiteral(
        "tblPictures.IDPict AS IdPict, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.Dimension, "
        "tblPictures.PriceInd, tblPictures.MainPrice, tblPictures.Discount, tblPictures.Buynow, tblPictures.ThumbPath, "
        "tblPictures.AdditionalThumbPath, tblPictures.CBM, tblPictures.CBF, tblPictures.Briefnote, Images.fullpglink, "
        "Images.fullpgpath, tblCategories.Category AS AltCategory");
    // A left join, so that a product without a category stays in the list with a Null category.
    const QString category =
        QStringLiteral(" LEFT JOIN tblCategories ON tblCategories.IDCat = tblPictures.CatId");
    if (gatewayType == 0)
        return QStringLiteral("SELECT ") + columns
               + QStringLiteral(" FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = Images.PictId") + category
               + QStringLiteral(" WHERE tblPictures.Flag = 0 AND Images.ProjectId = ? ORDER BY Images.[Index]");
    // The gateway table decides which products appear and in which order. Because g.type is one of
    // the distinct columns, a product that belongs to two groups comes back twice when no group is
    // asked for.
    QString sql = QStringLiteral("SELECT DISTINCT ") + columns
                  + QStringLiteral(", g.type, g.sequenceno FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = "
                                   "Images.PictId INNER JOIN tblProjectgatewaypgimgs g ON Images.PictId = g.Pictid AND "
                                   "Images.ProjectId = g.Projectid")
                  + category + QStringLiteral(" WHERE g.Projectid = ? AND tblPictures.Flag = 0");
    // The group is an int written into the text, so the statement has one parameter, the project
    // id, in all its forms.
    if (group > 0)
        sql += QStringLiteral(" AND g.type = ") + QString::number(group);
    return sql + QStringLiteral(" ORDER BY g.sequenceno");
}

// Chooses the page by Gatewaypagetype: 0 and 1 give one list of products, 2 gives up to four
// captioned sections. Stopped, NotWritten and Written are kept apart because BuildCampaign treats
// a stop differently from a failed write.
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
        // The title goes into the head, so it must be set before collectionCommonstr is called.
        strPageTitle = QStringLiteral("Sales campaign");
        const QString head = collectionCommonstr(rs1);
        // The frame is made once around a marker word, which is replaced when the sections are
        // ready.
        const QString body = mergeInmaintable(QStringLiteral("xxxPagecontentxxx"));
        // The position follows the stored group number, which starts at 1: group 3 is the
        // speciality and group 4 the special offer, hence captions[group - 1].
        const QString captions[4] = {strNewitemcaption, strHotitemcaption, strSpecialitycaption, strSpecialoffercaption};
        QString content;
        const QString cellpad = firstRow(rs1).text(QStringLiteral("cellpad"));
        for (int group = 1; group <= 4; ++group) {
            const QString section = Gatewaypagestyle3(rs1, group);
            if (blnWindowClosing)
                return PageResult::Stopped;
            // A group that gives no section gets no caption table either.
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

// Appends the products as table rows, filling each from left to right: ten products in four
// columns give rows of 4, 4 and 2 cells, and the last row stays short. On a stop the buffer holds
// an unfinished row, so callers must throw it away.
void SalesCampaign::thumbRows(const zk::Recordset& products, const zk::Recordset& rs1, bool* stopped, QByteArray& out)
{
    *stopped = false;
    const CampaignRow settings = firstRow(rs1);
    // The number of value rows a cell should have; appendThumbCell fills up to it so that
    // neighbouring cells match.
    const int fields = getDisplayInfoCount(strProjectId);
    int columns = int(settings.number(QStringLiteral("ColPage")));
    if (columns < 1)
        columns = 4;   // as the design settings store an empty choice
    const QByteArray rowOpen =
        (QStringLiteral("<tr Valign=") + settings.text(QStringLiteral("CellVAlign")) + QStringLiteral(">") + CRLF).toUtf8();
    const int n = products.recordCount();
    // Made once for the list, so the settings are not read and converted again for each product.
    const CellContext cx = cellContext(settings, products, true);
    int i = 0;
    while (i < n) {
        out += rowOpen;
        yieldNow();
        for (int c = 0; c < columns && i < n; ++c) {
            appendThumbCell(out, cx, products.rows().at(i), fields);
            ++i;
            m_view->setProgress(int(double(i) / n * 100));
            yieldNow();
            if (blnStopRequested) {
                blnStopRequested = false;
                *stopped = true;
                return;
            }
        }
        out += "</tr>\r\n";
    }
}

// False means stopped, and the buffer then holds part of the list, which the caller must not use.
// Here the request is tested after each product, so the product just appended is complete.
bool SalesCampaign::listRows(const zk::Recordset& products, const CampaignRow& rs1, QByteArray& out)
{
    const int n = products.recordCount();
    const CellContext cx = cellContext(rs1, products, true);
    for (int i = 0; i < n; ++i) {
        appendListRow(out, cx, products.rows().at(i));
        m_view->setProgress(int(double(i + 1) / n * 100));
        yieldNow();
        if (blnStopRequested) {
            blnStopRequested = false;
            return false;
        }
    }
    return true;
}

// The page goes into one buffer, already in UTF-8: the frame before the
// products with its character-set declaration, the product rows, the end.
// Where the declaration goes is decided by the page's html and head tags and
// its first 1,024 characters; the frame holds the tags, so a frame of that
// length decides it alone. A shorter frame has the whole page decide.
template <class Build>
PageResult SalesCampaign::writeProductPage(const QString& frame, qsizetype expected, Build build, const QString& end)
{
    const bool frameDecides = frame.size() >= 1024;
    QByteArray page = frameDecides ? zk::DeclareUtf8Bytes(frame) : frame.toUtf8();
    // UTF-8 needs at most three bytes for one QString unit, so the end is sure to fit. The
    // expected size is an estimate; a longer product part makes the buffer grow and does no harm
    // beyond a copy.
    page.reserve(page.size() + expected + end.size() * 3);
    // A stopped build leaves before anything is written, so a page from an earlier run stays on
    // the disk.
    if (!build(page))
        return PageResult::Stopped;
    page += end.toUtf8();
    // The declaration may have to go before the products, so the short-frame case converts the
    // finished page back to text and lets the same function decide.
    if (!frameDecides)
        page = zk::DeclareUtf8Bytes(QString::fromUtf8(page));
    return writePageBytes(page) ? PageResult::Written : PageResult::NotWritten;
}

PageResult SalesCampaign::MakeCampaignThumbViewPage(const zk::Recordset& products)
{
    // The settings are read again here, so the method needs nothing but the product rows and the
    // members filled by BuildCampaign.
    const zk::Recordset rs1 = m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
    if (rs1.isEmpty())
        noCurrentRecord();
    const CampaignRow settings = firstRow(rs1);
    strPageTitle = QStringLiteral("Sales Campaign");
    // collectionCommonstr sets this text, and it is read only after the frame has been appended;
    // the order of these calls matters.
    strPageBar.clear();
    QString frame = collectionCommonstr(rs1);
    QString tail;
    frame += mainTable(&tail);
    frame += strPageBar;
    frame += QStringLiteral("<Table CellPadding=") + settings.text(QStringLiteral("cellpad")) + QStringLiteral(" CellSpacing=")
             + settings.text(QStringLiteral("cellspace")) + QStringLiteral(">") + CRLF;
    return writeProductPage(
        frame, qsizetype(products.recordCount()) * 1200 + 4096,
        [&](QByteArray& page) {
            bool stopped = false;
            // The reference captures are fine because writeProductPage calls the builder before it
            // returns.
            thumbRows(products, rs1, &stopped, page);
            return !stopped;
        },
        QStringLiteral("</Table>") + tail + QStringLiteral("</BODY></HTML>"));
}

PageResult SalesCampaign::MakeCampaignListViewPage(const zk::Recordset& products)
{
    // Errors are reported here and turned into NotWritten, so BuildCampaign ends quietly instead
    // of reporting them a second time.
    try {
        const zk::Recordset rs1 =
            m_db.query(QStringLiteral("SELECT * FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
        if (rs1.isEmpty())
            noCurrentRecord();
        const CampaignRow settings = firstRow(rs1);
        strPageTitle = QStringLiteral("Sales Campaign");
        strPageBar.clear();
        QString frame = collectionCommonstr(rs1);
        QString tail;
        frame += mainTable(&tail);
        frame += strPageBar + QStringLiteral("<table width='100%'cellpadding='") + settings.text(QStringLiteral("cellpad"))
                 + QStringLiteral("' cellspacing='") + settings.text(QStringLiteral("cellspace")) + QStringLiteral("'>");
        return writeProductPage(
            frame, qsizetype(products.recordCount()) * 1600 + 4096,
            [&](QByteArray& page) { return listRows(products, settings, page); },
            QStringLiteral("</table>") + CRLF + tail + QStringLiteral("</BODY></HTML>"));
    } catch (...) {
        ReportError(QStringLiteral("frmSalesCampaign"), false);
        return PageResult::NotWritten;
    }
}

// Makes the product table of one group, as thumbnails or as a list by Pview. An empty text stands
// for both a group without products and a stopped one. The rows are turned back into a QString
// because the caller joins them with other texts.
QString SalesCampaign::Gatewaypagestyle3(const zk::Recordset& rs1, int group)
{
    const zk::Recordset products = m_db.query(ProductSql(2, group), {strProjectId});
    const CampaignRow settings = firstRow(rs1);
    if (products.isEmpty())
        return QString();
    const QString cellpad = settings.text(QStringLiteral("cellpad"));
    const QString cellspace = settings.text(QStringLiteral("cellspace"));
    QByteArray rows;
    if (settings.text(QStringLiteral("Pview")).trimmed() == QLatin1String("0")) {
        bool stopped = false;
        thumbRows(products, rs1, &stopped, rows);
        if (stopped)
            return QString();
        return QStringLiteral("<Table CellPadding=") + cellpad + QStringLiteral(" CellSpacing=") + cellspace
               + QStringLiteral(">") + CRLF + QString::fromUtf8(rows) + QStringLiteral("</Table>") + CRLF;
    }
    if (!listRows(products, settings, rows))
        return QString();
    return QStringLiteral("<Table width=100% CellPadding=") + cellpad + QStringLiteral(" CellSpacing=") + cellspace
           + QStringLiteral(">") + CRLF + QString::fromUtf8(rows) + QStringLiteral("</table>") + CRLF;
}

// Makes the page from its document type to the opening Body tag. It also sets strPageBar as a side
// effect, which the single-list pages append afterwards. Title, scroll script, footer style and
// translation script must be set before.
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
    // The function windowOpner is what appendOpener calls for each link. Style 2 opens a window of
    // 650 by 550; otherwise the window is sized to the screen, and fullScreen decides whether it
    // is opened with scrollbars as its sole feature.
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
    // PageImgColor 0 means that PBackGround is a colour, otherwise it is a picture's address. All
    // three branches leave the tag open, since the margins and the closing bracket follow below.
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
    // Without content the frame is asked for in one piece, and the content row has no cell.
    if (content.isEmpty())
        return mainTable(nullptr);
    QString tail;
    // Joining head, content and tail gives the same frame that the product pages get by writing
    // between the two parts.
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
    // Puts width, alignment and height into the publisher's state as ready attribute texts, which
    // are copied right after.
    zk::publishing::body_width_alignment(publisher(), 0);
    strBodyWidth = publisher().state().BodyWidthAttr;
    strBodyAlign = publisher().state().BodyAlignAttr;
    strBodyHeight = publisher().state().BodyHeightAttr;
    QString head;
    // A pointer, because the target changes half-way: after the content row is opened, the same
    // code goes on writing into the tail.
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
    // The lambda holds `out` by reference and so follows the switch to the tail. The first part of
    // a cell must be its opening td tag, as only the closing one is added here. The line break
    // goes before each row but the first, which keeps the rows apart when the header row is left
    // out.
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
    // The cell is opened in the head and closed in the tail, so whatever the caller appends
    // between the two lands inside it.
    if (tail) {
        *out += QStringLiteral("<td valign=top>");
        *out += CRLF;
        tail->clear();
        // From here on each append goes to the caller's text. It was cleared first, so an old
        // value does not show up in the page.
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
    // The row is written even when there is no tracking script, in which case its cell is empty.
    row({u"<td>", logo});
    *out += CRLF;
    *out += QStringLiteral("</table>");
    *out += CRLF;
    return head;
}

bool SalesCampaign::writePage(const QString& page)
{
    return writePageBytes(zk::DeclareUtf8Bytes(page));
}

// A failed write is told to the user here, with path and reason; callers just pass the false on
// and should not show a second message.
bool SalesCampaign::writePageBytes(const QByteArray& bytes)
{
    const QString path = pagePath();
    QString reason;
    if (zk::WriteFileReplacing(path, bytes, &reason))
        return true;
    zk::MsgBox(QStringLiteral("The eCampaign page could not be written to %1.\n%2").arg(QDir::toNativeSeparators(path),
                                                                                       reason),
               zk::MsgButtons::OK, zk::MsgIcon::Critical);
    return false;
}

// ---- Product tables ----------------------------------------------------------

QString SalesCampaign::background(const CampaignRow& rs1) const
{
    // Gives the end of an opening tag, background and closing bracket together, so it must come
    // last among the attributes. TableImgColor 0 means a colour; otherwise a picture, or no
    // attribute when the value is empty.
    const QString value = rs1.text(QStringLiteral("TableBackGround"));
    if (rs1.number(QStringLiteral("TableImgColor")) == 0)
        return QStringLiteral(" bgcolor='") + zk::HtmlAttr(value) + QStringLiteral("'>") + CRLF;
    if (!value.isEmpty())
        return QStringLiteral(" background='") + zk::UrlAttr(value) + QStringLiteral("'>") + CRLF;
    return QStringLiteral(">") + CRLF;
}

QString SalesCampaign::pictureTable(const CampaignRow& rs1) const
{
    // The frame is 25 larger than the picture: a ThumbSize of 100 gives a table of 125 by 125, and
    // the cell around it in cellContext gets 175.
    const double size = rs1.number(QStringLiteral("ThumbSize")) + 25;
    QString out = QStringLiteral("<table width=") + num(size) + QStringLiteral(" height=") + num(size)
                  + QStringLiteral(" bgcolor='") + zk::HtmlAttr(rs1.text(QStringLiteral("TDBgColor"))) + QStringLiteral("'");
    if (rs1.flag(QStringLiteral("TDBorder")))
        out += QStringLiteral(" border=") + rs1.text(QStringLiteral("TDBdWidth")) + QStringLiteral(" bordercolor='")
               + zk::HtmlAttr(rs1.text(QStringLiteral("TDBdColor"))) + QStringLiteral("' style='border-collapse: collapse' ");
    return out + QStringLiteral(">") + CRLF;
}

// Turns the settings into byte pieces that can be appended as they are. It copies the fonts,
// captions, currency and volume unit from the members, so a context made before those are set
// would carry old or empty texts. Column positions belong to the given recordset; a context must
// not be used with rows of another query.
SalesCampaign::CellContext SalesCampaign::cellContext(const CampaignRow& rs1, const zk::Recordset& products,
                                                      bool forRootlevel) const
{
    CellContext cx;
    cx.forRootlevel = forRootlevel;
    const QString align = rs1.text(QStringLiteral("CellHAlign"));
    const double thumbSize = rs1.number(QStringLiteral("ThumbSize"));
    const QString size = num(thumbSize);
    const QString back = background(rs1);
    const QString frame = pictureTable(rs1);
    // Opens a row and a cell that are not closed here: appendPictureCell ends the cell, and its
    // callers end the row and the picture table.
    const QString pictureOpen = QStringLiteral("<tr>") + CRLF + QStringLiteral("<td align=center height=") + size + QStringLiteral(">");
    cx.align = align.toUtf8();
    cx.size = size.toUtf8();
    cx.thumbOpen = (QStringLiteral("<td width=") + num(thumbSize + 75) + QStringLiteral(" class=collectionBorder align=")
                    + align + back + frame + pictureOpen)
                       .toUtf8();
    const QString cellpad = rs1.text(QStringLiteral("cellpad"));
    const QString cellspace = rs1.text(QStringLiteral("cellspace"));
    QString rule;
    if (rs1.flag(QStringLiteral("TableBorder")))
        rule = QStringLiteral("<hr color='") + zk::HtmlAttr(rs1.text(QStringLiteral("TableBdrColor")))
               + QStringLiteral("' size=") + rs1.text(QStringLiteral("TableBdrWidth")) + QStringLiteral(">") + CRLF;
    // Empty without TableBorder. With a border the list view uses it twice, at the start of a
    // product's cell and at its end.
    cx.rule = rule.toUtf8();
    cx.listOpen = (QStringLiteral("<tr valign='") + rs1.text(QStringLiteral("CellVAlign")) + QStringLiteral("'>") + CRLF
                   + QStringLiteral("<td ") + back + rule + QStringLiteral("<table cellpadding='") + cellpad
                   + QStringLiteral("' cellspacing='") + cellspace + QStringLiteral("'>") + CRLF + QStringLiteral("<tr>")
                   + QStringLiteral("<td align='") + align + QStringLiteral("'>") + frame + pictureOpen)
                      .toUtf8();
    cx.valueOpen = (QStringLiteral("<tr><td align=") + align + QStringLiteral(">")).toUtf8();
    cx.folder = forRootlevel ? QStringLiteral("product_page/th_images") : QStringLiteral("th_images");
    cx.toolTip = rs1.text(QStringLiteral("ToolTip"));
    cx.pick = int(rs1.number(QStringLiteral("Thumbspickfrom")));
    cx.showCode = rs1.flag(QStringLiteral("ShowCode"));
    cx.showName = rs1.flag(QStringLiteral("ShowName"));
    cx.showDimen = rs1.flag(QStringLiteral("ShowDimen"));
    cx.showPrice = rs1.flag(QStringLiteral("ShowPrice"));
    cx.showVolume = rs1.flag(QStringLiteral("ShowVolume"));
    cx.showNotes = rs1.flag(QStringLiteral("Shownotes"));
    cx.buyNow = rs1.flag(QStringLiteral("Buynow"));
    cx.discount = rs1.flag(QStringLiteral("Discount"));
    // Stays empty when no detail is to be shown, and appendListRow uses that to leave out the
    // closing tags too. Notes do not count here, because they get a cell of their own.
    if (cx.showName || cx.showCode || cx.showDimen || cx.showPrice || cx.showVolume)
        cx.infoOpen = (QStringLiteral("<td align=") + align + QStringLiteral(">") + CRLF
                       + QStringLiteral("<table cellpadding='") + cellpad + QStringLiteral("' cellspacing='") + cellspace
                       + QStringLiteral("'>") + CRLF)
                          .toUtf8();
    cx.valueStart = strValueFontStart.toUtf8();
    cx.valueEnd = strValueFontEnd.toUtf8();
    cx.captionStart = strCaptionFontStart.toUtf8();
    cx.captionEnd = strCaptionFontEnd.toUtf8();
    cx.currency = strCurrencySymbol.toUtf8();
    cx.nameCaption = strItemnamecaption.toUtf8();
    cx.codeCaption = strItemcodecaption.toUtf8();
    cx.dimensionCaption = strDimensioncaption.toUtf8();
    cx.priceCaption = strPricecaption.toUtf8();
    cx.volumeCaption = strVolumecaption.toUtf8();
    cx.unitCaption = (blnVolumeInCbm ? strCbmcaption : strCbfcaption).toUtf8();
    cx.buyNowCaption = strBuynowcaption.toUtf8();

    // Works on the recordset's own lookup. For the empty recordset of the content methods the
    // fields are not found, which the later reads accept.
    auto column = [&products](const char* name) { return products.fieldIndex(QLatin1String(name)); };
    cx.id = column("IdPict");
    cx.code = column("ItemCode");
    cx.name = column("ItemName");
    cx.dimension = column("Dimension");
    cx.priceInd = column("PriceInd");
    cx.mainPrice = column("MainPrice");
    cx.discountValue = column("Discount");
    cx.buyNowUrl = column("Buynow");
    cx.thumb = column("ThumbPath");
    cx.extraThumb = column("AdditionalThumbPath");
    cx.link = column("fullpglink");
    cx.linkPath = column("fullpgpath");
    cx.category = column("AltCategory");
    // The same flag chose the unit caption above, so number and unit cannot come apart.
    cx.volume = column(blnVolumeInCbm ? "CBM" : "CBF");
    cx.notes = column("Briefnote");
    return cx;
}

namespace {

// Appends `text` as UTF-8; plain ASCII is copied over without a converter.
void put(QByteArray& out, QStringView text)
{
    // ASCII characters are the same single bytes in UTF-8, so they can be copied unit by unit. One
    // other character sends the whole text through the converter, because the byte count then
    // differs: "Stuhl" takes 5 bytes, "Stühle" takes 7 for its 6 characters.
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    qsizetype ascii = 0;
    while (ascii < n && p[ascii] < 0x80)
        ++ascii;
    if (ascii < n) {
        out += text.toUtf8();
        return;
    }
    const qsizetype at = out.size();
    // The room is made first and filled through a pointer taken afterwards, as resize may move the
    // buffer.
    out.resize(at + n);
    char* d = out.data() + at;
    for (qsizetype i = 0; i < n; ++i)
        d[i] = char(p[i]);
}

// The address a product's picture or name opens ("" for none).
QString linkTarget(const QVariantList& product, int linkColumn, int pathColumn, bool forRootlevel)
{
    // Kind 1 is a page of the presentation, kind 2 a web address: with 1 and the path "a.htm" a
    // root page gets "product_page/a.htm" and a page inside that folder "a.htm". Other kinds, such
    // as the 3 set by validateFullpgurls, leave the address empty.
    const int link = int(numberAt(product, linkColumn));
    QString target;
    if (forRootlevel && link == 1)
        target = QStringLiteral("product_page/") + textAt(product, pathColumn);
    else if (link == 1 || link == 2)
        target = textAt(product, pathColumn);
    return zk::SafeUrl(target);
}

// True when `text` holds a character that HTML attribute escaping changes.
bool needsHtmlEscape(QStringView text)
{
    for (const QChar c : text)
        switch (c.unicode()) {
        // These must include each character that zk::HtmlAttr changes. One left out here would go
        // into the attribute without being escaped.
        case '&': case '<': case '>': case '"': case '\'':
            return true;
        default:
            break;
        }
    return false;
}

// Appends `text` escaped for an HTML attribute (zk::HtmlAttr); text that
// escaping leaves as it is goes in without a copy.
void putAttr(QByteArray& out, const QString& text)
{
    if (needsHtmlEscape(text))
        put(out, zk::HtmlAttr(text));
    else
        put(out, text);
}

// True when a script string (zk::JsString) keeps `text` as it is; such text
// holds none of the characters HTML escaping changes either.
bool plainInScript(QStringView text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Must cover whatever zk::JsString and the HTML escaping change, or the short way in
        // appendOpener would differ from the full one. The last two are the Unicode line and
        // paragraph separators, which scripts may treat as line ends.
        if (u < 0x20 || u == '\\' || u == '\'' || u == '"' || u == '<' || u == '>' || u == '&' || u == 0x2028
            || u == 0x2029)
            return false;
    }
    return true;
}

// Opens a link that calls windowOpner and leaves the A tag for the caller to close. The address
// sits in a script string inside an HTML attribute, and a browser undoes the HTML layer first. The
// script escaping must therefore be applied first and the HTML escaping around it; the other order
// would let a quote end the string early.
void appendOpener(QByteArray& out, const QString& target)
{
    out += "<A href=\"#\" onclick=\"";
    if (plainInScript(target)) {
        // What the escaping below gives for such an address.
        out += "windowOpner(&#39;";
        put(out, target);
        out += "&#39;)";
    } else {
        put(out, zk::HtmlAttr(QStringLiteral("windowOpner('") + zk::JsString(target) + QStringLiteral("')")));
    }
    out += "\">";
}

}  // namespace

// The picture row's link, picture and alt text (after the row's opening).
void SalesCampaign::appendPictureCell(QByteArray& out, const CellContext& cx, const QVariantList& product,
                                      bool listView) const
{
    // The chosen source is used only when the product has a value for it. Otherwise the name is
    // built from the id: product 17 on a root page gives "product_page/th_images/th_17.jpg".
    QString thumb;
    if (cx.pick == 2 && presentAt(product, cx.thumb))
        thumb = textAt(product, cx.thumb);
    else if (cx.pick == 1 && presentAt(product, cx.extraThumb))
        thumb = cx.folder + QStringLiteral("/th_") + textAt(product, cx.extraThumb);
    else
        thumb = cx.folder + QStringLiteral("/th_") + textAt(product, cx.id) + QStringLiteral(".jpg");
    const QString target = linkTarget(product, cx.link, cx.linkPath, cx.forRootlevel);
    const QString alt = altText(cx.toolTip, textAt(product, cx.code), textAt(product, cx.name), textAt(product, cx.category));
    // The same test opens the link here and closes it after the picture, so the tags stay paired.
    if (!target.isEmpty())
        appendOpener(out, target);
    // The list view shows pictures at a fixed 125 by 125, while the thumbnail view uses ThumbSize
    // for both sides.
    if (listView) {
        out += "<img height=125 width=125 src=\"";
        putAttr(out, zk::SafeUrl(thumb));
        out += "\" Border=0 Alt=\"";
        putAttr(out, alt);
        out += "\">";
    } else {
        out += "<img src=\"";
        putAttr(out, zk::SafeUrl(thumb));
        out += "\" Border=0  Alt=\"";
        putAttr(out, alt);
        out += "\" width=";
        out += cx.size;
        out += " height=";
        out += cx.size;
        out += '>';
    }
    if (!target.isEmpty())
        out += "</A>";
    // Ends the cell that thumbOpen or listOpen began; both callers must have written that opening
    // before.
    out += "</td>\r\n";
}

void SalesCampaign::appendPrice(QByteArray& out, const CellContext& cx, const QVariantList& product) const
{
    auto fmt = [](double v) { return NumberFormat::Format(v, NumberFormat::PriceHtml); };
    out += cx.currency;
    // The discount value serves as a switch and is not calculated with. When it is set and not 0,
    // MainPrice is shown struck out and PriceInd after it: with 120 and 99 the page shows 120
    // crossed out, then 99. Otherwise PriceInd stands alone.
    if (cx.discount && numberAt(product, cx.discountValue) != 0) {
        out += " <strike> ";
        put(out, fmt(numberAt(product, cx.mainPrice)));
        out += "</strike><br>(";
        out += cx.priceCaption;
        out += ") ";
        out += cx.currency;
    }
    out += ' ';
    put(out, fmt(numberAt(product, cx.priceInd)));
}

void SalesCampaign::appendBuyNow(QByteArray& out, const CellContext& cx, const QVariantList& product) const
{
    // Needs both the campaign's setting and an address on the product. It writes a complete table
    // row, so it must be called between rows and not inside one.
    if (!cx.buyNow || !presentAt(product, cx.buyNowUrl))
        return;
    out += "<tr><td align=";
    out += cx.align;
    out += "><a href='";
    putAttr(out, zk::SafeUrl(textAt(product, cx.buyNowUrl)));
    out += "' target=_blank style='text-decoration: none'>";
    out += cx.valueStart;
    out += cx.buyNowCaption;
    out += cx.valueEnd;
    out += "</a></td></tr>";
}

void SalesCampaign::appendThumbCell(QByteArray& out, const CellContext& cx, const QVariantList& product,
                                    int intTRCount) const
{
    // The cell's opening is the same for each product and was made in advance; it ends inside the
    // picture cell, where appendPictureCell goes on.
    out += cx.thumbOpen;
    appendPictureCell(out, cx, product, false);
    out += "</tr></table>\r\n<table align='center'>";
    int counter = 0;
    // One value row: its opening (with or without a line break), the value, its end.
    auto valueRow = [&](bool breakLine, const QString& value) {
        out += cx.valueOpen;
        if (breakLine)
            out += "\r\n";
        out += cx.valueStart;
        put(out, value);
        out += cx.valueEnd;
        out += "</td></tr>\r\n";
    };
    if (cx.showCode && presentAt(product, cx.code)) {
        valueRow(false, cleanCaptionText(textAt(product, cx.code)));
        ++counter;
    }
    if (cx.showName && presentAt(product, cx.name)) {
        valueRow(true, cleanCaptionText(textAt(product, cx.name)));
        ++counter;
    }
    if (cx.showDimen && presentAt(product, cx.dimension)) {
        valueRow(true, zk::HtmlEscape(textAt(product, cx.dimension)));
        ++counter;
    }
    if (cx.showPrice && !valueAt(product, cx.priceInd).isNull()) {
        ++counter;
        if (numberAt(product, cx.priceInd) > 0) {
            out += cx.valueOpen;
            out += "\r\n";
            out += cx.valueStart;
            appendPrice(out, cx, product);
            out += cx.valueEnd;
            out += "</td></tr>\r\n";
        }
    }
    appendBuyNow(out, cx, product);
    // Makes up for values the product lacks: with four rows wanted and just a code and a name
    // present, two blank rows of height 12 follow. The Buy Now row is not counted.
    for (int i = counter; i < intTRCount; ++i)
        out += "<tr><td height=12></td></tr>\r\n";
    out += "</table></td>";
}

void SalesCampaign::appendListRow(QByteArray& out, const CellContext& cx, const QVariantList& product) const
{
    // The opening goes as far as the picture cell and includes the rule when there is one. The
    // tags are closed below in reverse order: picture table, picture cell, then details, inner row
    // and table, and the outer row.
    out += cx.listOpen;
    appendPictureCell(out, cx, product, true);
    out += "</tr></table>\r\n</td>\r\n";
    out += cx.infoOpen;
    // A caption cell opening its row.
    auto captionCell = [&](const QByteArray& caption) {
        out += "<tr><td>";
        out += cx.captionStart;
        out += caption;
        out += cx.captionEnd;
        out += "</td>";
    };
    // One caption-and-value row.
    auto row = [&](const QByteArray& caption, const QString& value, bool breakLine) {
        out += "<tr>\r\n<td>";
        out += cx.captionStart;
        out += caption;
        out += cx.captionEnd;
        out += "</td>\r\n<td>";
        out += cx.valueStart;
        put(out, value);
        if (breakLine)
            out += "\r\n";
        out += cx.valueEnd;
        out += "</td>\r\n</tr>\r\n";
    };
    if (cx.showName && presentAt(product, cx.name)) {
        const QString target = linkTarget(product, cx.link, cx.linkPath, cx.forRootlevel);
        const QString name = cleanCaptionText(textAt(product, cx.name));
        // A product without a usable address shows its name as plain text. Otherwise the name
        // opens the same address as the picture, since both ask linkTarget with the same values.
        if (target.isEmpty()) {
            row(cx.nameCaption, name, true);
        } else {
            QByteArray linked;
            appendOpener(linked, target);
            put(linked, name);
            linked += "</A>";
            // The link was built as bytes because appendOpener writes bytes; it goes back to a
            // QString for the row's parameter.
            row(cx.nameCaption, QString::fromUtf8(linked), true);
        }
    }
    if (cx.showCode && presentAt(product, cx.code))
        row(cx.codeCaption, cleanCaptionText(textAt(product, cx.code)), false);
    if (cx.showDimen && presentAt(product, cx.dimension))
        row(cx.dimensionCaption, zk::HtmlEscape(textAt(product, cx.dimension)), false);
    // Null, 0 and negative prices leave the whole row out, caption included, so no caption stands
    // without a price.
    if (cx.showPrice && !valueAt(product, cx.priceInd).isNull() && numberAt(product, cx.priceInd) > 0) {
        captionCell(cx.priceCaption);
        out += "<td align=";
        out += cx.align;
        out += ">\r\n";
        out += cx.valueStart;
        appendPrice(out, cx, product);
        out += cx.valueEnd;
        out += "</td></tr>\r\n";
    }
    if (cx.showVolume) {
        const QVariant stored = valueAt(product, cx.volume);
        if (!stored.isNull()) {
            const QString cleaned = cleanCaptionText(stored.toString());
            bool ok = false;
            // Must be a number as a whole, with a point for decimals: "1.25" passes, while "1,25"
            // and "2 boxes" do not and get no row. 0 is left out as well.
            const double volume = cleaned.toDouble(&ok);
            if (ok && volume > 0) {
                captionCell(cx.volumeCaption);
                out += "<td>";
                out += cx.valueStart;
                put(out, NumberFormat::Stored(cleaned));
                out += ' ';
                out += cx.unitCaption;
                out += cx.valueEnd;
                out += "</td></tr>\r\n";
            }
        }
    }
    appendBuyNow(out, cx, product);
    // Must use the same condition as the opening; otherwise the table and cell would be left open
    // or closed twice.
    if (!cx.infoOpen.isEmpty())
        out += "\r\n</table>\r\n</td>\r\n";
    // The notes stand in a third cell beside picture and details, and notes made of blanks give no
    // cell.
    if (cx.showNotes && !textAt(product, cx.notes).trimmed().isEmpty()) {
        out += "<td>";
        out += cx.valueStart;
        put(out, cleanCaptionText(textAt(product, cx.notes)));
        out += cx.valueEnd;
        out += "</td>\r\n";
    }
    out += "</tr>\r\n</table>\r\n";
    out += cx.rule;
    out += "</td>\r\n</tr>";
}

// Makes the cell of one product as text, with the same code as the page. A context is built on
// each call, so for a whole list thumbRows is the cheaper way.
QString SalesCampaign::thumbviewContent(int intTRCount, const CampaignRow& product, const CampaignRow& rs1,
                                        bool forRootlevel)
{
    // A missing row reads as empty values, as CampaignRow does.
    static const zk::Recordset none;
    const zk::Recordset& rs = product.rs ? *product.rs : none;
    // A negative or too large row index leads to an empty value list; the cell is then written
    // without values but with its full structure and blank rows.
    const bool valid = product.row >= 0 && product.row < rs.recordCount();
    QByteArray out;
    appendThumbCell(out, cellContext(rs1, rs, forRootlevel), valid ? rs.rows().at(product.row) : QVariantList(), intTRCount);
    return QString::fromUtf8(out);
}

// The list-view counterpart of thumbviewContent, with the same handling of a missing recordset or
// row.
QString SalesCampaign::listviewContent(const CampaignRow& product, const CampaignRow& rs1, bool forRootlevel)
{
    static const zk::Recordset none;
    const zk::Recordset& rs = product.rs ? *product.rs : none;
    const bool valid = product.row >= 0 && product.row < rs.recordCount();
    QByteArray out;
    appendListRow(out, cellContext(rs1, rs, forRootlevel), valid ? rs.rows().at(product.row) : QVariantList());
    return QString::fromUtf8(out);
}

// The tooltip setting is either one of five marker words or a fixed text. The comparison is exact,
// so a marker in other capitals is shown as it is typed. With "xxCatCodexx", the category Chairs
// and the code C12 give "Chairs - C12". The caller escapes the result for the attribute.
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
    // An unknown id gives no row, and the three values then read as empty. A fixed text in
    // FieldVal is still returned, as it does not depend on the product.
    const CampaignRow row = firstRow(rs);
    return altText(FieldVal.toString(), row.text(QStringLiteral("ItemCode")), row.text(QStringLiteral("ItemName")),
                   row.text(QStringLiteral("Category")));
}

// ---- Frame ------------------------------------------------------------------

QString SalesCampaign::GetFFormatString(const QString& FormatString, int Flag)
{
    // A stored format is the opening part, the sample word, the closing part and "^". In
    // "ABquispCD^" the word is at 2 and "^" at 9: Flag 0 gives "AB", other flags take 9 - 2 - 5 =
    // 2 characters from 7 on, "CD".
    const qsizetype s = FormatString.indexOf(QLatin1String("quisp"));
    const qsizetype c = FormatString.indexOf(QLatin1Char('^'));
    if (s < 0)
        invalidCall();
    if (Flag == 0)
        return FormatString.left(s);
    // A missing "^" has the position -1, which makes this negative as well, so one test covers
    // both a missing mark and one that stands too early.
    if (c - s - 5 < 0)
        invalidCall();
    return FormatString.mid(s + 5, c - s - 5);
}

void SalesCampaign::AssignFFormatVal()
{
    const zk::Recordset rs = m_db.query(
        QStringLiteral("SELECT CpgCFformat, CpgVFformat FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
    // Without a settings row the fonts keep their old values; BuildCampaign raises the error for
    // that case later.
    if (rs.isEmpty())
        return;
    const QString caption = rs.text(QStringLiteral("CpgCFformat"));
    const QString value = rs.text(QStringLiteral("CpgVFformat"));
    // An empty or Null format has no sample word and therefore raises an error here rather than
    // giving empty font parts.
    strCaptionFontStart = GetFFormatString(caption, 0);
    strCaptionFontEnd = GetFFormatString(caption, 1);
    strValueFontStart = GetFFormatString(value, 0);
    strValueFontEnd = GetFFormatString(value, 1);
}

// Has three results: the content between its font parts when Onlyfontformat is set, the bare
// attributes of a td tag when the content is empty, or else the complete cell. The content is not
// escaped here. Each call runs a query.
QString SalesCampaign::fullpgContentCSSreference(int formattype, const QString& content, bool Onlyfontformat, int TdWidth)
{
    if (formattype < 0 || formattype > 7)
        invalidCall();
    const Block& b = kBlocks[formattype];
    // Column names cannot be bound as parameters, so they are put into the text. They come from
    // kBlocks and not from the caller, who passes just the checked index.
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
    // Starts with a blank, so it can follow "<td" directly. Blocks 3, 4 and 5 have no class and
    // begin with the alignment.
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
    // Ties each stored caption code to the member it fills and the text used in its place. A new
    // caption needs an entry here; the loops below then handle it.
    const Caption captions[] = {
        {"itmcd", &strItemcodecaption, &CaptionItemCode},   {"itmnm", &strItemnamecaption, &CaptionItemName},
        {"pr", &strPricecaption, &CaptionPrice},             {"dm", &strDimensioncaption, &CaptionDimension},
        {"vo", &strVolumecaption, &CaptionVolume},           {"cbm", &strCbmcaption, &CaptionCbm},
        {"cbf", &strCbfcaption, &CaptionCbf},                {"ni", &strNewitemcaption, &CaptionNewItems},
        {"hi", &strHotitemcaption, &CaptionHotItems},        {"so", &strSpecialoffercaption, &CaptionSpecialOffers},
        {"sp", &strSpecialitycaption, &CaptionSpeciality},   {"buynow", &strBuynowcaption, &CaptionBuyNow},
    };
    // Emptied first, so that captions of an earlier run or another language do not stay when the
    // table has no row for them.
    for (const Caption& c : captions)
        c.value->clear();
    const QString language = firstRow(rs1).text(QStringLiteral("Cataloglangcode"));
    const zk::Recordset rs = m_db.query(QStringLiteral("SELECT DISTINCT Captioncode, Captiontext FROM tblLanguageCaption "
                                                       "WHERE Langcode = ? ORDER BY Captioncode"),
                                        {language});
    for (const QVariantList& row : rs.rows()) {
        const QString code = row.value(0).toString();
        // The code must match exactly, capitals included; rows with other codes are passed over.
        for (const Caption& c : captions)
            if (code == QLatin1String(c.code)) {
                const QVariant text = row.value(1);
                *c.value = text.isNull() || text.toString().isEmpty() ? *c.fallback : text.toString();
            }
    }
    // Catches the codes without a row, which are still empty, and stored captions made of blanks.
    // After this loop a caption is blank only if its fallback is.
    for (const Caption& c : captions)
        if (c.value->trimmed().isEmpty())
            *c.value = *c.fallback;
}

// Must run after strOutputPath is set, because the cleaning gets that folder and the campaign
// page's file name. Without a settings row the header is left as it was.
void SalesCampaign::makeHeaderPage()
{
    const zk::Recordset rs =
        m_db.query(QStringLiteral("SELECT CpgHeader FROM CustomCD WHERE ProjectId = ?"), {strProjectId});
    // The stored header is made for a presentation's pages: it is cleaned as
    // theirs is, and a link to a page this campaign does not write goes to the
    // campaign page (Home) or loses its anchor.
    if (!rs.isEmpty())
        strPageHeader = zk::publishing::CleanPageHeader(rs.text(QStringLiteral("CpgHeader")), QString(), strOutputPath,
                                                        QFileInfo(pagePath()).fileName(), nullptr);
}

void SalesCampaign::pageFooter()
{
    const zk::Recordset faq = m_db.query(
        QStringLiteral("SELECT FAQDesName, FAQDesPath, FAQWLFile, DesName, DesPath, WLFile FROM TblFAQ LIMIT 1"));
    QString faqUrl, faqCaption, termsUrl, termsCaption;
    if (!faq.isEmpty()) {
        const CampaignRow r = firstRow(faq);
        // A link needs both a caption and an address, and its flag must be cleared. Otherwise both
        // texts stay empty, and footerstring leaves the link out.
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
    // Block 4 is the footer, the same number footerstring uses for its fonts, so style and texts
    // belong together.
    strFooterCSS = zk::publishing::fullpgContentCSS(publisher(), 4);
    strPageFooter = footerstring(faqUrl, faqCaption, termsUrl, termsCaption);
}

QString SalesCampaign::footerstring(const QString& FAQurl, const QString& FAQcaption, const QString& TermsConditionurl,
                                    const QString& TermsConditioncaption)
{
    // Wraps a text in the footer's font parts. It does not escape, so stored texts must be escaped
    // before they are handed in.
    auto font = [this](const QString& x) { return fullpgContentCSSreference(4, x, true, 0); };
    // Empty content with Onlyfontformat off gives the attributes alone, which linkCell puts into
    // its own td tags.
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
        // The separator goes before a value and only when something stands there already: with the
        // name missing and the address present, the line starts with the address and the phone
        // follows after the bar.
        for (const char* column : {"Address", "Phone"})
            if (filled(column))
                line += font((line.isEmpty() ? QString() : QStringLiteral("&nbsp;|&nbsp;"))
                             + zk::HtmlEscape(p.text(QLatin1String(column))));
        // A web address typed without a scheme is still a web address, never a
        // page beside this one; one no browser may follow gets no link.
        const QString web = zk::WebAddressUrl(p.text(QStringLiteral("Web")));
        if (!web.isEmpty()) {
            if (!line.isEmpty())
                line += font(QStringLiteral("&nbsp;|&nbsp;"));
            line += QStringLiteral("<a href='") + zk::UrlAttr(web)
                    + QStringLiteral("' style='text-decoration: none'>") + font(QStringLiteral("Visit US"))
                    + QStringLiteral("</a>");
        }
    }
    // Gives an empty text unless both parts are there, so the row below can join both cells
    // without testing. The address is escaped for its attribute and the caption for text.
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
    // The two tables are joined without a condition, which pairs the settings with the
    // program-wide script. An empty Default table therefore gives no row and raises the same error
    // as missing settings.
    const zk::Recordset rs = m_db.query(QStringLiteral("SELECT CustomCD.Visittrackingservice, [Default].visittrackingscript "
                                                       "FROM CustomCD, [Default] WHERE CustomCD.Projectid = ?"),
                                        {strProjectId});
    if (rs.isEmpty())
        noCurrentRecord();
    const CampaignRow r = firstRow(rs);
    const QString script = r.text(QStringLiteral("visittrackingscript"));
    // The script is used only when the campaign has the service switched on and the stored text is
    // more than blanks.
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
    // The script goes in as stored, since escaping it would make the browser show it instead of
    // running it.
    return QStringLiteral("<table>") + CRLF + QStringLiteral("<tr>") + CRLF + CRLF + QStringLiteral("<td>") + CRLF + script
           + QStringLiteral("</td>") + CRLF + CRLF + QStringLiteral("</tr></table>");
}

QString SalesCampaign::RightClickScript()
{
    // The two browser names differ in where the button is found: in the global event for the one
    // and in the handler's argument for the other. In both, a value above 1 means a button other
    // than the left one, which brings the message; a left click passes.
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
