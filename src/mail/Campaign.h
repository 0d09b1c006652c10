#pragma once
// The e-mail campaign: one page, salescampaign.htm, of a presentation of kind 7
// whose pictures and links are the web addresses stored with the products. The
// run checks the products' web addresses, fills the frame values (fonts,
// captions, header, mail footer, scripts) and writes the page. The window
// (frmSalesCampaign) only shows progress and passes Stop; tests drive this
// class headless through a CampaignView of their own.
#include "platform/Database.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

namespace zk::publishing { class PublishRun; }

namespace zk::mail {

// What the run needs of its window.
class CampaignView {
public:
    virtual ~CampaignView() = default;
    virtual void setStatus(const QString& text) { Q_UNUSED(text); }
    virtual void setProgress(int percent) { Q_UNUSED(percent); }
    // Lets pending window messages run (Stop, Preview, the close box).
    virtual void yield() {}
    // The run found no usable product: the window closes itself.
    virtual void closeWindow() {}
    // The page is written: Preview becomes useful.
    virtual void enablePreview() {}
};

// One row of a recordset as the page writers read it: columns by name,
// case-insensitive; Null and absent read as empty.
struct CampaignRow {
    const zk::Recordset* rs = nullptr;
    int row = 0;
    // Column positions by lower-case name (shared by the rows of one recordset).
    std::shared_ptr<const QHash<QString, int>> columns;
    static std::shared_ptr<const QHash<QString, int>> indexOf(const zk::Recordset& rs);
    QVariant value(const QString& column) const;
    QString text(const QString& column) const { return value(column).toString(); }
    bool present(const QString& column) const;   // neither Null nor ""
    double number(const QString& column) const;
    bool flag(const QString& column) const;      // non-zero / "true"; Null is off
};

// How the page writing ended.
enum class PageResult { Written, Stopped, NotWritten };

class SalesCampaign {
public:
    explicit SalesCampaign(zk::Connection& db, CampaignView* view = nullptr);
    ~SalesCampaign();

    // ---- Window values -------------------------------------------------------
    bool blnRunStarted = false;
    bool blnStopRequested = false;
    bool blnWindowClosing = false;   // the window is closing: the run ends at its next yield
    QString strProjectId;
    QString strDocType;
    QString strPageName = QStringLiteral("salescampaign");
    QString strOutputPath;
    // The folder the page is written into (from PublishOutputFolder), as its
    // caller wrote it; the presentation's row is given it once the page is
    // written, never before.
    QString strOutputFolder;
    QString strPageTitle, strPageBar;

    // ---- Frame values --------------------------------------------------------
    QString strCaptionFontStart, strCaptionFontEnd;
    QString strValueFontStart, strValueFontEnd;
    QString strCollectionBorderCSS;
    QString strPageHeader;
    QString strFooterCSS;
    QString strPageFooter;
    QString strTranslationScript;
    QString strCurrencySymbol;
    bool blnVolumeInCbm = false;
    QString strItemcodecaption, strItemnamecaption, strPricecaption, strDimensioncaption, strVolumecaption,
        strCbmcaption, strCbfcaption, strNewitemcaption, strHotitemcaption, strSpecialoffercaption,
        strSpecialitycaption, strBuynowcaption;
    QString strBodyWidth, strBodyAlign, strBodyHeight;

    // Load handler's part: project id from CurrentProjectId, output folder
    // from PublishOutputFolder, doc type, page name, CampaignScrollScript,
    // stop flag cleared.
    void Load();

    // ---- The run -------------------------------------------------------------
    void BuildCampaign();
    quint8 validateThumburls();
    quint8 validateFullpgurls();
    // True when the last run wrote the page.
    bool pageWritten() const { return m_pageWritten; }
    // True when the last run ended by Stop (or by closing the window).
    bool stopped() const { return m_stopped; }
    QString pagePath() const;

    // ---- Page ----------------------------------------------------------------
    PageResult makeProductPg(const zk::Recordset& rs1);
    PageResult MakeCampaignThumbViewPage(const zk::Recordset& products);
    PageResult MakeCampaignListViewPage(const zk::Recordset& products);
    QString Gatewaypagestyle3(const zk::Recordset& rs1, int group);
    QString collectionCommonstr(const zk::Recordset& rs1);
    QString mergeInmaintable(const QString& content);

    // ---- Product tables -------------------------------------------------------
    QString thumbviewContent(int intTRCount, const CampaignRow& product, const CampaignRow& rs1, bool forRootlevel);
    QString listviewContent(const CampaignRow& product, const CampaignRow& rs1, bool forRootlevel);
    QString SetAltValue(const QVariant& FieldVal, const QString& id);

    // ---- Frame ---------------------------------------------------------------
    static QString GetFFormatString(const QString& FormatString, int Flag);
    void AssignFFormatVal();
    QString fullpgContentCSSreference(int formattype, const QString& content, bool Onlyfontformat, int TdWidth);
    void setCaptionValue(const zk::Recordset& rs1);
    void makeHeaderPage();
    void pageFooter();
    QString footerstring(const QString& FAQurl, const QString& FAQcaption, const QString& TermsConditionurl,
                         const QString& TermsConditioncaption);
    QString visittrackingservice();
    QString putLogoImg(int pagetype);
    static QString RightClickScript();
    // The status-bar scroller crediting the company.
    static QString MakeCampaignScrollScript(const QString& companyName);

    // The product query of the page for a gateway page type (0, 1) or a group
    // (type 2, group 1..4); the alt-text values are joined in.
    static QString ProductSql(int gatewayType, int group = 0);

private:
    // The settings and product columns the product cells read, looked up once
    // per page rather than once per cell.
    struct CellContext;
    CellContext cellContext(const CampaignRow& rs1, const zk::Recordset& products, bool forRootlevel) const;
    void appendPictureCell(QByteArray& out, const CellContext& cx, const QVariantList& product, bool listView) const;
    void appendThumbCell(QByteArray& out, const CellContext& cx, const QVariantList& product, int intTRCount) const;
    void appendListRow(QByteArray& out, const CellContext& cx, const QVariantList& product) const;
    void appendPrice(QByteArray& out, const CellContext& cx, const QVariantList& product) const;
    void appendBuyNow(QByteArray& out, const CellContext& cx, const QVariantList& product) const;
    // Appends the thumbnail rows of the products to `out` (UTF-8).
    void thumbRows(const zk::Recordset& products, const zk::Recordset& rs1, bool* stopped, QByteArray& out);
    // Appends the list-view rows of the products to `out` (UTF-8); false when stopped.
    bool listRows(const zk::Recordset& products, const CampaignRow& rs1, QByteArray& out);
    // Writes a thumbnail or list page: `frame` (everything before the
    // products), the product rows `build` appends, then `end`.
    template <class Build> PageResult writeProductPage(const QString& frame, qsizetype expected, Build build, const QString& end);

    QString altText(const QString& fieldVal, const QString& code, const QString& name, const QString& category) const;
    QString background(const CampaignRow& rs1) const;
    QString pictureTable(const CampaignRow& rs1) const;
    bool writePage(const QString& page);
    bool writePageBytes(const QByteArray& bytes);
    QString mainTable(QString* tail);
    void yieldNow();
    zk::publishing::PublishRun& publisher();

    zk::Connection& m_db;
    CampaignView* m_view;
    CampaignView m_noView;
    std::unique_ptr<zk::publishing::PublishRun> m_publisher;
    bool m_pageWritten = false;
    bool m_stopped = false;
};

}  // namespace zk::mail
