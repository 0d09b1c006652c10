/*
 * Turns a presentation's products into HTML listing pages and picks the listing shown on the start
 * page. Query results become shared ProductTable objects, a Selection picks rows of one by
 * position, and CallWriter passes that choice to WriteListing or, as a recordset, to a replaced
 * hook. WriteListing splits the products into pages and joins head, heading bar, cells and frame.
 * Settings, cell openings, thumbnails and tables are kept under a settings revision, a change
 * count or the run. The title and heading in RunState must be set before ListingHead reads them.
 */
#include "publishing/ListingPages.h"

#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "core/NumberInput.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "core/ProjectHelpers.h"
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/PageStyles.h"
#include "publishing/DetailPages.h"
#include "publishing/ListingInfo.h"
#include "publishing/PageCaptions.h"
#include "platform/Paths.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kGatewayTitle = QStringLiteral("Gateway page");

QString num(qint64 v) { return QString::number(v); }

QString S(PublishRun& run, const char* column) { return SettingText(run, column); }
bool F(PublishRun& run, const char* column) { return SettingFlag(run, column); }
int I(PublishRun& run, const char* column) { return SettingInteger(run, column); }

// NULL counts as 0, so a test such as N(x) > 0 treats a missing number and a zero alike. Code that
// must tell them apart tests isNull() first.
double N(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

// The album id of the presentation, compared as a number.
qint64 AlbumId(PublishRun& run)
{
    const QVariant v = run.db().scalar(QStringLiteral("SELECT Typeid FROM Project WHERE IdProject = ?"),
                                       {run.state().RunProjectId});
    // A missing project, a NULL Typeid and text that is no whole number all give 0. Blanks around
    // the number are trimmed first, so " 12 " gives 12.
    return v.isNull() ? 0 : v.toString().trimmed().toLongLong();
}

// Copies a background picture (full path as stored) into t_files once per
// run; returns its file name, or "" when there is no usable file.
QString CopiedBackground(PublishRun& run, const QString& storedPath)
{
    if (storedPath.trimmed().isEmpty())
        return QString();
    // Stored paths may use backslashes; C:\pics\bg.gif reaches FileNameOfPath as C:/pics/bg.gif.
    const QString name = FileNameOfPath(QString(storedPath).replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (!IsPlainFileName(name))
        return QString();
    RunState& st = run.state();
    // The test comes before any file access, so once a picture is in the set, further cells and
    // pages get its name without touching the disk.
    if (st.Cache.copiedBackgrounds.contains(name))
        return name;
    const QString source = zk::FindCaseInsensitive(storedPath);
    // Folders and missing files are turned away here. The name does not enter the set then, so the
    // next call looks for the file again.
    if (!QFileInfo(source).isFile())
        return QString();
    const QString folder = QDir(st.OutputPath).filePath(PubNames::ThemeFiles);
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(name);
    // The picture may already lie in the target folder, and comparing canonical paths keeps it
    // from being copied onto itself. canonicalFilePath() is empty for a target that does not exist
    // yet, so a first copy goes ahead.
    if (QFileInfo(source).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        CopyPublishedFile(source, target);
    }
    st.Cache.copiedBackgrounds.insert(name);
    return name;
}

// Appends the parts to `out` one after the other (no strings in between).
void Add(QString& out, std::initializer_list<QStringView> parts)
{
    // The views may point at temporaries such as the result of HtmlEscape(). Those live until the
    // end of the calling statement and append() copies the characters before that, so no view may
    // be kept beyond this loop.
    for (QStringView p : parts)
        out.append(p);
}

// The background part of a product cell's opening tag (after "<td ... align=x").
QString CellBackground(PublishRun& run, bool forRootlevel)
{
    const QString bg = S(run, "TableBackGround");
    // TableImgColor 0 means that TableBackGround holds a colour; any other value means a picture
    // path. The returned text also closes the tag, so callers must put all other attributes before
    // it.
    if (I(run, "TableImgColor") == 0)
        return QStringLiteral(" bgcolor='") + HtmlAttr(bg) + QStringLiteral("'>") + CRLF;
    const QString name = CopiedBackground(run, bg);
    if (!name.isEmpty())
        return QStringLiteral(" background='") + (forRootlevel ? QStringLiteral("t_files/") : QStringLiteral("../t_files/"))
               + HtmlAttr(name) + QStringLiteral("'>") + CRLF;
    return QStringLiteral(">") + CRLF;
}

QString CachedAlt(PublishRun& run, const QString& setting, const QString& id)
{
    auto& cache = run.state().Cache.altText;
    // The separator keeps pairs apart that would otherwise join to the same text, such as "a" with
    // "bc" and "ab" with "c".
    const QString key = setting + QChar(0x1f) + id;
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QString v = SetAltValue(run, setting, id);
    cache.insert(key, v);
    return v;
}

// Thumbnail reference and whether it is a web address.
QString CachedThumb(PublishRun& run, const QString& id, bool forRootlevel, bool* web)
{
    RunState& st = run.state();
    // The path depends on the folder level of the page, so each level has an entry of its own. The
    // literal is split in two because a hex escape takes all hex digits that follow it: "\x1f1"
    // would be read as one character.
    const QString key = id + (forRootlevel ? QStringLiteral("\x1f" "1") : QStringLiteral("\x1f" "0"));
    auto it = st.Cache.thumbPath.constFind(key);
    if (it == st.Cache.thumbPath.constEnd()) {
        // returnThumbimgpath reports a web address through this flag, so it is cleared before the
        // call and read right after it; a value left by the last product would mark this one
        // wrongly.
        st.ThumbFromWebAddress = 0;
        const QString path = returnThumbimgpath(run, id, forRootlevel);
        if (st.ThumbFromWebAddress == 1)
            st.Cache.webThumb.insert(key);
        it = st.Cache.thumbPath.insert(key, path);
    }
    *web = st.Cache.webThumb.contains(key);
    // Set on a cache hit too, so code that reads the flag after this call finds the same value as
    // after a fresh look-up.
    st.ThumbFromWebAddress = *web ? 1 : 0;
    return *it;
}

QString CachedWeightSymbol(PublishRun& run, const QVariant& unit)
{
    // NULL must return before the conversion: toInt() would make it 0 and mix it with a unit whose
    // id is 0.
    if (unit.isNull())
        return QString();
    auto& cache = run.state().Cache.weightSymbol;
    const int id = unit.toInt();
    auto it = cache.constFind(id);
    if (it != cache.constEnd())
        return *it;
    QString sym;
    try {
        sym = weightSymbol(run, id);
    } catch (const zk::AppError&) {
        sym.clear();   // a unit that no longer exists shows no symbol
    }
    // The empty symbol of a failed look-up is kept as well, so a unit that is gone is asked for
    // once and not again for each product that names it.
    cache.insert(id, sym);
    return sym;
}

QString CachedStyleInfo(PublishRun& run, const QString& id, int pageType)
{
    // Without the hook there are no style choices and nothing is stored. With it, the page type is
    // part of the key, because the hook is given it and may answer differently for each.
    if (!run.hooks().styleInfo)
        return QString();
    auto& cache = run.state().Cache.styleChoices;
    const QString key = id + QChar(0x1f) + QString::number(pageType);
    auto it = cache.constFind(key);
    if (it != cache.constEnd())
        return *it;
    const QString v = run.hooks().styleInfo(run, id, pageType);
    cache.insert(key, v);
    return v;
}

}  // namespace

// The design settings a listing cell reads, made once per state of the
// settings; the cell backgrounds with them (a background picture is copied
// when they are made, at the first cell).
struct ListingCellLook {
    // The settings object and the revision this look was made from. CellLook() makes a new look as
    // soon as either differs.
    const RunSettings* owner = nullptr;
    quint64 revision = 0;
    QString align;           // CellHAlign, as an attribute
    QString alignStored;     // CellHAlign as stored (the purchase rows)
    QString toolTip;
    // By forRootlevel: the opening of a thumbnail cell up to its picture
    // cell, and the same of a list row.
    QString thumbCellOpen[2], listRowOpen[2];
    QString listFieldsOpen;  // the fields cell of a list row
    QString rule;            // the rule around a list row
    // fieldCell is true when name, code, dimension, price or volume is switched on; AddListRow
    // reads it both to open and to close the table of fields.
    bool showCode = false, showName = false, showDimen = false, showPrice = false, iShowPrice = false,
         discount = false, buynow = false, showVolume = false, showWeight = false, showNotes = false,
         fieldCell = false;
    // Chooses the volume column in AddListRow: kinds 2 and 3 read Volume, the others CBM or CBF.
    int catalogType = 0;
};

namespace {

std::shared_ptr<const ListingCellLook> CellLook(PublishRun& run)
{
    RunState& st = run.state();
    const RunSettings& s = st.Settings;
    std::shared_ptr<const ListingCellLook>& held = st.Cache.cellLook;
    // Callers hold a shared_ptr of their own, so a look that is replaced here while a page is
    // being built stays alive until that page is done with it.
    if (held && held->owner == &s && held->revision == s.revision())
        return held;
    auto look = std::make_shared<ListingCellLook>();
    look->owner = &s;
    look->revision = s.revision();
    look->align = HtmlAttr(S(run, "CellHAlign"));
    look->alignStored = S(run, "CellHAlign");
    look->toolTip = S(run, "ToolTip");
    look->showCode = F(run, "ShowCode");
    look->showName = F(run, "ShowName");
    look->showDimen = F(run, "ShowDimen");
    look->showPrice = F(run, "ShowPrice");
    look->iShowPrice = F(run, "IShowPrice");
    look->discount = F(run, "Discount");
    look->buynow = F(run, "Buynow");
    look->showVolume = F(run, "ShowVolume");
    look->showWeight = F(run, "Showweight");
    look->showNotes = F(run, "Shownotes");
    look->catalogType = I(run, "Catalogtype");
    look->fieldCell = look->showName || look->showCode || look->showDimen || look->showPrice || look->showVolume;
    const int ts = I(run, "ThumbSize");
    // The picture box of a cell (steps 2 to 5 of the thumbnail cell), `grow`
    // pixels larger than the thumbnail, up to its picture.
    auto pictureBox = [&](int grow) {
        // With a ThumbSize of 100 and a grow of 15 the table is 115 by 115 pixels, while the cell
        // inside keeps a height of 100.
        QString out = QStringLiteral("<table width=") + num(ts + grow) + QStringLiteral(" height=") + num(ts + grow)
                      + QStringLiteral(" bgcolor='") + HtmlAttr(S(run, "TDBgColor")) + QStringLiteral("'");
        if (F(run, "TDBorder"))
            out += QStringLiteral(" border=") + HtmlAttr(S(run, "TDBdWidth")) + QStringLiteral(" bordercolor='")
                   + HtmlAttr(S(run, "TDBdColor")) + QStringLiteral("' style='border-collapse: collapse' ");
        out += QStringLiteral(">") + CRLF;
        out += QStringLiteral("<tr>") + CRLF + QStringLiteral("<td align=center height=") + num(ts) + QStringLiteral(">");
        return out;
    };
    const QString cellpad = HtmlAttr(S(run, "cellpad")), cellspace = HtmlAttr(S(run, "cellspace"));
    look->rule = F(run, "TableBorder") ? QStringLiteral("<hr color='") + HtmlAttr(S(run, "TableBdrColor"))
                                             + QStringLiteral("' size=") + HtmlAttr(S(run, "TableBdrWidth"))
                                             + QStringLiteral(">") + CRLF
                                       : QString();
    const QString valign = HtmlAttr(S(run, "CellVAlign"));
    // Index 0 serves pages in the product page folder, index 1 the start page; they differ in the
    // path of the background picture. Both strings end inside the picture's cell, which AddPicture
    // closes together with the box around it.
    for (int root = 0; root < 2; ++root) {
        const QString background = CellBackground(run, root == 1);
        // The background text ends the td tag, so width, class and align have to stand before it.
        // A ThumbSize of 100 makes the cell 130 wide around a box of 115.
        look->thumbCellOpen[root] = QStringLiteral("<td width=") + num(ts + 30)
                                    + QStringLiteral(" class=collectionBorder align=") + look->align + background
                                    + pictureBox(15);
        look->listRowOpen[root] = QStringLiteral("<tr valign='") + valign + QStringLiteral("'>") + CRLF
                                  + QStringLiteral("<td ") + background + look->rule
                                  + QStringLiteral("<table cellpadding='") + cellpad + QStringLiteral("' cellspacing='")
                                  + cellspace + QStringLiteral("'>") + CRLF + QStringLiteral("<tr>")
                                  + QStringLiteral("<td align='") + look->align + QStringLiteral("'>") + pictureBox(25);
    }
    look->listFieldsOpen = QStringLiteral("<td align=") + look->align + QStringLiteral(">") + CRLF
                           + QStringLiteral("<table cellpadding='") + cellpad + QStringLiteral("' cellspacing='")
                           + cellspace + QStringLiteral("'>") + CRLF;
    // Stored only when finished: if reading a setting or copying a picture throws, the cache still
    // holds the former look and not half of a new one.
    held = std::move(look);
    return held;
}

// The opening detail anchor of a product cell, or "".
QString DetailAnchor(const ProductRow& product, bool forRootlevel)
{
    // fullpglink 1 opens the product's own detail page and 2 the address stored with it. Any other
    // value, or an address that SafeUrl turns into an empty text, gives no anchor.
    const int link = int(N(product.fullpglink));
    QString target;
    if (link == 1) {
        // Listing pages lie in the same folder as the detail pages, so only the start page needs
        // the folder name in front.
        target = (forRootlevel ? PubNames::ProductPage + QLatin1Char('/') : QString()) + DetailPageName(product.IdPict);
    } else if (link == 2) {
        target = SafeUrl(product.fullpgpath);
    }
    if (target.isEmpty())
        return QString();
    // Escaped for the script string first and for the HTML attribute second, because the browser
    // undoes the two in the opposite order.
    return QStringLiteral("<A href=\"#\" onclick=\"windowOpner('") + HtmlAttr(JsString(target))
           + QStringLiteral("'); return false\">");
}

struct Prices {
    bool shown = false;       // a price is shown (inside the value font)
    // The price takes a place in the row count of a thumbnail cell: ShowPrice is on and MainPrice
    // is not NULL.
    bool counted = false;
    bool discounted = false;
    double main = 0, net = 0;
    // The price text for the cart form. It can be filled while shown is false, when IShowPrice is
    // on and ShowPrice is off.
    QString cartPrice;        // "" when none
};

Prices ListingPrice(const ListingCellLook& look, const ProductRow& product)
{
    Prices p;
    const QVariant& main = product.MainPrice;
    const QVariant& priceInd = product.PriceInd;
    // A discount needs the design's switch, a product discount other than 0 and a price in
    // PriceInd. With MainPrice 20 and PriceInd 15, main becomes 20 and net 15, and the cart gets
    // the text of 15.
    const bool discount = look.discount && N(product.Discount) != 0 && !priceInd.isNull();
    if (look.showPrice && !main.isNull()) {
        p.counted = true;
        if (N(main) > 0) {
            p.shown = true;
            p.main = N(main);
            if (discount) {
                p.discounted = true;
                p.net = N(priceInd);
                p.cartPrice = CartPriceText(p.net);
            } else {
                p.cartPrice = CartPriceText(p.main);
            }
        }
    } else if (look.iShowPrice && !main.isNull() && N(main) > 0) {
        // Here shown stays false, so the cell prints no price and just the hidden PRICE field of
        // the cart form carries it.
        p.cartPrice = CartPriceText(N(main));
    }
    return p;
}

// The shown price of a cell (inside the value font).
void AddShownPrice(QString& out, const RunState& st, const Prices& p)
{
    // The caller opens the value font before this and closes it afterwards. With main 20 and net
    // 15 the cell shows 20 struck through, then on the next line the caption in brackets and 15.
    const QString cur = HtmlEscape(st.PageCurrency);
    if (p.discounted)
        Add(out, {cur, u"<strike> ", PriceText(p.main), u"</strike><br>(", HtmlEscape(st.Captions.strPricecaption),
                  u") ", cur, PriceText(p.net)});
    else
        Add(out, {cur, u" ", PriceText(p.main)});
}

// The add-to-cart form or the buy-now row of a listing cell.
void AddPurchaseBlock(QString& out, PublishRun& run, const ListingCellLook& look, const ProductRow& product,
                      bool forRootlevel, const QString& cartPrice, bool listView)
{
    const RunState& st = run.state();
    const QString& align = look.alignStored;
    // With a cart the cell gets the add-to-cart form and this branch returns, so the buy-now link
    // below appears only in runs without a cart.
    if (st.CartWritten) {
        Add(out, {u"<form name='order' action='",
                  forRootlevel ? QString(PubNames::ProductPage + QLatin1Char('/')) : QString(), PubNames::ShoppingCart,
                  u"/managecart.html' onSubmit='AddToCart(this);'>", CRLF});
        Add(out, {u"<input type='hidden' name='ID_NUM' value='", HtmlAttr(product.ItemCode), u"'>", CRLF});
        Add(out, {u"<input type='hidden' name='NAME' value='", HtmlAttr(product.ItemName), u"'>", CRLF});
        // Written in the C locale, as CartPriceText does for PRICE, so that the form carries a
        // decimal point whatever the user's locale is.
        Add(out, {u"<input type='hidden' name='SHIPPING' value='", NumberFormat::General(N(product.ShippingRate), QLocale::c()),
                  u"'>", CRLF});
        // The style choices go into the form as they come, so the styleInfo hook must return
        // finished HTML with its values already escaped. An empty text adds no row.
        const QString styles = CachedStyleInfo(run, product.IdPict, 0);
        if (!styles.isEmpty())
            Add(out, {u"<tr><td align=", align, u">", styles, u"</td></tr>", CRLF});
        Add(out, {u"<input type='hidden' size=2 maxlength=3 name=QUANTITY "
                  u"onChange='this.value=CKquantity(this.value)' value='1'>",
                  CRLF});
        // The field is written even when there is no price, with the value 0, so the form has a
        // PRICE field for each product.
        Add(out, {u"<input type='hidden' size='5' name='PRICE' value=", cartPrice.isEmpty() ? QStringView(u"0") : cartPrice,
                  u">", CRLF});
        Add(out, {u"<tr><td align=", align, u"><input type='image' src='",
                  forRootlevel ? QStringView(u"t_files/") : QStringView(u"../t_files/"),
                  u"addtocart.gif' border=0 value='Add to Cart' align=top", listView ? QStringView(u" ") : QStringView(),
                  u"></td></tr>", CRLF});
        out += QStringLiteral("</form>");
        return;
    }
    // The link needs both the design's Buynow switch and an address that is still there after
    // SafeUrl; otherwise the cell gets nothing here.
    const QString buy = SafeUrl(product.Buynow);
    if (look.buynow && !buy.isEmpty())
        Add(out, {u"<tr><td align=", align, u"><a href='", HtmlAttr(buy), u"' target=_blank style='text-decoration: none'>",
                  st.ListValueFontOpen, HtmlEscape(st.Captions.strBuynowcaption), st.ListValueFontClose,
                  u"</a></td></tr>"});
}

// The picture of a cell, from its picture box on (steps 2 to 5 of the
// thumbnail cell); the detail anchor goes to `anchorOut`.
void AddPicture(QString& out, PublishRun& run, const ListingCellLook& look, const ProductRow& product,
                bool forRootlevel, QString* anchorOut)
{
    // A product is listed several times a run: its picture is made once.
    ProductRow::PictureCell& cell = product.pictureCells[forRootlevel ? 1 : 0];
    // The kept HTML contains the Alt text, which depends on the tool tip setting, so it is used
    // again only while that setting is the same. The two folder levels have separate slots because
    // their paths differ.
    if (cell.made && cell.toolTip == look.toolTip) {
        run.state().ThumbFromWebAddress = cell.web ? 1 : 0;   // (as the thumbnail's look-up leaves it)
        *anchorOut = cell.anchor;
        out += cell.html;
        return;
    }
    const QString& id = product.IdPict;
    bool web = false;
    const QString thumb = CachedThumb(run, id, forRootlevel, &web);
    const QString anchor = DetailAnchor(product, forRootlevel);
    QString html;
    // A web address is escaped as a URL, a local path as attribute text; CachedThumb tells which
    // of the two it returned.
    Add(html, {anchor, u"<img src=\"", web ? UrlAttr(thumb) : HtmlAttr(thumb), u"\""});
    // A web picture is shown at a fixed 125 by 125, while a local thumbnail gets no size here and
    // appears as large as its file.
    if (web)
        html += QStringLiteral(" Height='125' width='125' ");
    Add(html, {u" Border=0 Alt=\"", HtmlAttr(CachedAlt(run, look.toolTip, id)), u"\">"});
    if (!anchor.isEmpty())
        html += QStringLiteral("</A>");
    Add(html, {u"</td>", CRLF, u"</tr></table>", CRLF});
    // The anchor is kept beside the HTML because AddListRow needs it once more, to wrap the
    // product's name in the same link.
    cell = {true, look.toolTip, html, anchor, web};
    *anchorOut = anchor;
    out += html;
}

// Writes one cell of the thumbnail grid: the picture box, then one row for each fact that is
// switched on and filled in. The rows are counted as they are written, so that cells with fewer
// facts can be padded and the cells of a grid row line up.
void AddThumbCell(QString& out, PublishRun& run, const ListingCellLook& look, int intTRCount, const ProductRow& product,
                  bool forRootlevel)
{
    const RunState& st = run.state();
    const QString& align = look.align;
    out += look.thumbCellOpen[forRootlevel ? 1 : 0];
    QString anchor;
    AddPicture(out, run, look, product, forRootlevel, &anchor);
    out += QStringLiteral("<table align='center'>");
    int counter = 0;
    const QString& open = st.ListValueFontOpen;
    const QString& close = st.ListValueFontClose;
    // Takes text that is already escaped and writes it as it stands. Each call counts as one row
    // for the padding below.
    auto row = [&](const QString& value, bool lineBreak) {
        Add(out, {u"<tr><td align=", align, u">", lineBreak ? QStringView(CRLF) : QStringView(), open, value, close,
                  u"</td></tr>", CRLF});
        ++counter;
    };
    if (look.showCode && !product.ItemCode.isEmpty())
        row(HtmlEscape(product.ItemCode), false);
    if (look.showName && !product.ItemName.isEmpty())
        row(HtmlEscape(product.ItemName), true);
    if (look.showDimen && !product.Dimension.isEmpty())
        row(HtmlEscape(product.Dimension), true);
    const Prices p = ListingPrice(look, product);
    if (p.counted) {
        if (p.shown) {
            Add(out, {u"<tr><td align=", align, u">", CRLF, open});
            AddShownPrice(out, st, p);
            Add(out, {close, u"</td></tr>", CRLF});
        }
        ++counter;
    }
    AddPurchaseBlock(out, run, look, product, forRootlevel, p.cartPrice, false);
    // With an intTRCount of 4 and three rows counted, one empty row is added. When the counter has
    // reached intTRCount the loop adds nothing.
    for (int i = counter; i < intTRCount; ++i)
        Add(out, {u"<tr><td height=12></td></tr>", CRLF});
    out += QStringLiteral("</table></td>");
}

// Writes one product as a row of the list: picture, then pairs of caption and value, then the
// notes in a cell of their own. The opening in listRowOpen, AddPicture and the closing tags at the
// end belong together, so a change to the nesting of one needs the matching change in the others.
void AddListRow(QString& out, PublishRun& run, const ListingCellLook& look, const ProductRow& product, bool forRootlevel)
{
    const RunState& st = run.state();
    out += look.listRowOpen[forRootlevel ? 1 : 0];
    QString anchor;
    AddPicture(out, run, look, product, forRootlevel, &anchor);
    Add(out, {u"</td>", CRLF});
    if (look.fieldCell)
        out += look.listFieldsOpen;
    const QString& co = st.ListCaptionFontOpen;
    const QString& cc = st.ListCaptionFontClose;
    const QString& open = st.ListValueFontOpen;
    const QString& close = st.ListValueFontClose;
    const PageCaptions& cap = st.Captions;
    auto field = [&](const QString& c, const QString& value) {
        Add(out, {u"<tr>", CRLF, u"<td>", co, HtmlEscape(c), cc, u"</td>", CRLF, u"<td>", open, value, close, u"</td>",
                  CRLF, u"</tr>", CRLF});
    };
    // The name does not go through field() because it carries the detail anchor, and the closing
    // tag is written only when an anchor was opened.
    if (look.showName && !product.ItemName.isEmpty())
        Add(out, {u"<tr>", CRLF, u"<td>", co, HtmlEscape(cap.strItemnamecaption), cc, u"</td>", CRLF, u"<td>", open,
                  anchor, HtmlEscape(product.ItemName), anchor.isEmpty() ? QStringView() : QStringView(u"</A>"), CRLF,
                  close, u"</td>", CRLF, u"</tr>", CRLF});
    if (look.showCode && !product.ItemCode.isEmpty())
        field(cap.strItemcodecaption, HtmlEscape(product.ItemCode));
    if (look.showDimen && !product.Dimension.isEmpty())
        field(cap.strDimensioncaption, HtmlEscape(product.Dimension));
    const QVariant& weight = product.ItemWeight;
    // A NULL weight and a weight of 0 or less both leave the row out. The unit goes into the
    // caption, in brackets, and not behind the number.
    if (look.showWeight && !weight.isNull() && N(weight) > 0)
        Add(out, {u"<tr><td>", co, HtmlEscape(cap.strWeightcaption), u" (",
                  HtmlEscape(CachedWeightSymbol(run, product.ItemUnit)), u")", cc, u"</td><td>", open,
                  NumberFormat::General(N(weight)), close, u"</td></tr>", CRLF});
    const Prices p = ListingPrice(look, product);
    // Only shown matters here: a list row has no row count to pad, so a price that is counted but
    // not shown needs no handling.
    if (p.shown) {
        Add(out, {u"<tr><td>", co, HtmlEscape(cap.strPricecaption), cc, u"</td><td>", CRLF, open});
        AddShownPrice(out, st, p);
        Add(out, {close, u"</td></tr>", CRLF});
    }
    if (look.showVolume) {
        const int kind = look.catalogType;
        // For kinds 2 and 3 the product query selects Volume from the offer's own item. For the
        // others VolumeInCbm picks the column, and the same flag picks the unit caption below. A
        // value without a readable number counts as 0 and gives no row.
        const QVariant& v = (kind == 2 || kind == 3) ? product.Volume : st.VolumeInCbm ? product.CBM : product.CBF;
        if (!v.isNull() && NumberInput::CellNumber(v).value_or(0) > 0)
            Add(out, {u"<tr><td>", co, HtmlEscape(cap.strVolumecaption), cc, u"</td><td>", open, HtmlEscape(NumberFormat::Stored(v)),
                      u" ", HtmlEscape(st.VolumeInCbm ? cap.strCbmcaption : cap.strCbfcaption), close, u"</td></tr>",
                      CRLF});
    }
    AddPurchaseBlock(out, run, look, product, forRootlevel, p.cartPrice, true);
    // Reads the same flag as the opening of the fields table above, which keeps the tags in pairs.
    if (look.fieldCell)
        Add(out, {CRLF, u"</table>", CRLF, u"</td>", CRLF});
    if (look.showNotes && !product.Briefnote.trimmed().isEmpty())
        Add(out, {u"<td>", open, HtmlEscape(product.Briefnote), close, u"</td>", CRLF});
    Add(out, {u"</tr>", CRLF, u"</table>", CRLF, look.rule, u"</td>", CRLF, u"</tr>"});
}

QString ListingFile(PublishRun& run, const QString& key, ListingKind kind, int page, bool forRootlevel)
{
    RunState& st = run.state();
    // The start page has one fixed name whatever is listed on it. Below the root, pageFile()
    // registers a key it does not know yet, so asking for a path can add to the name table.
    if (forRootlevel)
        return QDir(st.OutputPath).filePath(st.StartPageName + PubNames::PageExtension);
    return QDir(run.productPagePath()).filePath(st.ListingNames.pageFile(key, kind, page));
}

// Title and heading of a listing (step 3 of the writers).
void SetListingTitle(PublishRun& run, const ListingArgs& a)
{
    RunState& st = run.state();
    st.ListingTitle.clear();
    if (a.blnCaption) {
        st.ListingHeading = st.ListingTitle = HtmlEscape(a.CatName);
    } else {
        // The listing's own name has to be in place before getCatlevelstr runs, because that
        // function puts the parents in front of whatever heading and title it finds. A caption is
        // its own text and has no parents.
        st.ListingHeading = st.ListingTitle = HtmlEscape(getCategoryName(run, a.CatName, a.Collectiontype));
        getCatlevelstr(run, a.CatName, a.Collectiontype);
    }
}

// The part of a listing page's head after its title, up to and with its body
// tag: the same on every page of a run. Made once, as text and as UTF-8, and
// made again should what it is made of change.
struct ListingHeadRest {
    // Real flag values run from 0 to 31, so -1 matches none of them and the first use builds the
    // text.
    int flags = -1;
    QVector<QString> values;
    QString text;
    QByteArray utf8;
};

// The head of a listing page: its start up to the title (into `start`) and
// the rest; sets the page's heading bar.
const ListingHeadRest& ListingHead(PublishRun& run, int noPages, int currPage, const QString& CatName,
                                   bool forRootlevel, ListingKind kind, QString* start);

using ProductList = QVector<const ProductRow*>;

void WriteListing(PublishRun& run, const ProductList& rows, const ListingArgs& a, bool thumbs)
{
    RunState& st = run.state();
    // Both values are held at 1 or more. With a ColPage of 0 the row loop would go round without
    // ever taking a product, and a page without a row limit would not end.
    const int rowPage = std::max(1, I(run, "RowPage"));
    const int colPage = std::max(1, I(run, "ColPage"));
    const bool sPage = F(run, "SPage");
    // A thumbnail page holds RowPage rows of ColPage products, a list page RowPage products: with
    // 5 and 4 that is 20 against 5.
    const int perPage = thumbs ? rowPage * colPage : rowPage;
    const int pages = ListingPageCount(int(rows.size()), perPage, sPage);
    const int info = thumbs ? getDisplayInfoCount(run) : 0;
    const ListingKind kind = ListingKindOf(a.Collectiontype, a.blnCaption);
    // Left for the collectionCommonstr hook, which has no parameter for the kind and reads it from
    // here.
    st.CurrentListingKind = kind;
    SetListingTitle(run, a);
    // Added after SetListingTitle, which overwrites the heading. It also means that the heading of
    // a thumbnail listing is not empty, so ListingHead writes a heading cell even for a listing
    // without a name.
    if (thumbs)
        st.ListingHeading = QStringLiteral("&nbsp;") + st.ListingHeading;

    qsizetype next = 0;   // the product in hand
    const QString cellpad = HtmlAttr(S(run, "cellpad")), cellspace = HtmlAttr(S(run, "cellspace"));
    const QString valign = HtmlAttr(S(run, "CellVAlign"));
    // A listing without a key and a design with SPage on are written as one page holding all
    // products; the rest are split.
    const bool paged = !a.CatName.isEmpty() && !sPage;

    // Opens two nested tables, and tableEnd closes both. The product rows go in between, so the
    // two texts must change together.
    auto tableStart = [&](bool pagedForm) {
        if (thumbs)
            return QStringLiteral("<table>") + CRLF + QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF
                   + QStringLiteral("<Table CellPadding=") + cellpad + QStringLiteral(" CellSpacing=") + cellspace
                   + QStringLiteral(">") + CRLF;
        return QStringLiteral("<table width=100%>") + CRLF + QStringLiteral("<tr>") + CRLF + QStringLiteral("<td>") + CRLF
               + (pagedForm ? QStringLiteral("<Table width=100% CellPadding=") + cellpad + QStringLiteral(" CellSpacing=")
                                  + cellspace + QStringLiteral(">")
                            : QStringLiteral("<table width='100%' cellpadding='") + cellpad
                                  + QStringLiteral("' cellspacing='") + cellspace + QStringLiteral("'>"))
               + CRLF;
    };
    const QString tableEnd = (thumbs ? QStringLiteral("</Table>") : QStringLiteral("</table>")) + CRLF
                             + QStringLiteral("</td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>");

    // The cells are written into the page's content, made room for once
    // (from the largest page so far).
    qsizetype room = 0;
    // limit counts table rows, not products, and a negative one means all that are left. The
    // position in next is shared between calls, so pages have to be built in order from page 1.
    auto products = [&](QString& body, int limit, bool pagedForm) {
        if (next >= rows.size())
            return;
        // Asked for only once a product is at hand, so a listing without products copies no cell
        // background.
        const std::shared_ptr<const ListingCellLook> look = CellLook(run);
        if (thumbs) {
            for (int r = 0; (limit < 0 || r < limit) && next < rows.size(); ++r) {
                run.yieldNow();
                Add(body, {pagedForm ? QStringView(u"<tr valign=") : QStringView(u"<tr Valign="), valign, u">", CRLF});
                // The last row may be short: with 4 columns and 6 products the second row holds 2
                // cells.
                for (int c = 0; c < colPage && next < rows.size(); ++c)
                    AddThumbCell(body, run, *look, info, *rows.at(next++), a.forRootlevel);
                Add(body, {u"</tr>", CRLF});
            }
        } else {
            for (int r = 0; (limit < 0 || r < limit) && next < rows.size(); ++r) {
                AddListRow(body, run, *look, *rows.at(next++), a.forRootlevel);
                body += CRLF;
            }
        }
    };

    auto writePage = [&](int page, int pageCount, int limit, bool pagedForm) {
        // ListingHead adds to the bar and opens a table of its own only when it finds it empty. A
        // bar left from the page before would end up in this page too.
        st.ListingHeadingBar.clear();
        QString head;
        const ListingHeadRest& rest = ListingHead(run, pageCount, page, a.CatName, a.forRootlevel, kind, &head);
        QString content;
        content.reserve(std::max<qsizetype>(room, 4096));
        content += st.ListingHeadingBar;
        content += tableStart(pagedForm);
        products(content, limit, pagedForm);
        content += tableEnd;
        // Keeps an eighth more than the largest page so far: after a page of 80000 characters the
        // next one reserves 90000, and so rarely has to grow while cells are added.
        room = std::max(room, content.size() + content.size() / 8);
        // The frame (menu, header, footer) is the bulk of the page and the
        // same on every page: it comes as UTF-8 made once. One byte buffer
        // for the whole run: its room is kept from page to page.
        static const QString tail = QStringLiteral("</BODY></HTML>");
        static const QByteArray tailUtf8 = tail.toUtf8();
        const MainTableAround& frame = mainTableAround(run, a.forRootlevel);
        // Encoded and written on another thread while the next page is built
        // (the pieces are shared copies).
        const QString path = ListingFile(run, a.CatName, kind, page, a.forRootlevel);
        // Captured by value because rest and frame refer to caches that may be rebuilt for a later
        // page while this one still waits to be written. The path is worked out beforehand for a
        // like reason: pageFile() may change the name table, which belongs to the building thread.
        auto write = [head, restText = rest.text, restUtf8 = rest.utf8, content, frame, path] {
            QByteArray bytes;
            zk::DeclareUtf8Pieces({head, {restText, restUtf8}, {frame.before, frame.beforeUtf8}, content,
                                   {frame.after, frame.afterUtf8}, {tail, tailUtf8}},
                                  bytes);
            zk::WriteFileOrThrow(path, bytes);
        };
        // The second argument estimates the memory a waiting page holds: two bytes for each
        // character of head and content, plus the pieces that are UTF-8 already. With no
        // WriteBehind active the same function runs at once, so both ways write the same bytes.
        if (zk::WriteBehind* behind = zk::WriteBehind::current())
            behind->submit(path,
                           (head.size() + content.size()) * 2 + rest.utf8.size() + frame.beforeUtf8.size()
                               + frame.afterUtf8.size(),
                           std::move(write));
        else
            write();
        run.yieldNow();
    };

    if (paged) {
        // The start page is a single file, so it gets the first page of products only. The full
        // page count still goes to the heading bar, whose links lead to the files of the complete
        // listing.
        const int last = a.forRootlevel ? 1 : pages;
        for (int p = 1; p <= last; ++p)
            writePage(p, pages, thumbs ? rowPage : rowPage, true);
    } else {
        // Without a key SetListingTitle finds no name to use as title, so the fixed one is set
        // after it has run.
        if (a.CatName.isEmpty())
            st.ListingTitle = kGatewayTitle;
        writePage(1, 1, -1, false);
    }
}

// A listing writer that is ours: the products go to it as they are.
void WriteRows(PublishRun& run, const ProductList& rows, const ListingArgs& a, bool thumbs)
{
    if (thumbs) {
        WriteListing(run, rows, a, true);
        return;
    }
    // An exception from a list view is caught here and given to ReportError, while one from a
    // thumbnail listing above goes on to the caller.
    try {
        WriteListing(run, rows, a, false);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// The order gives the groups their numbers 1 to 4. It is repeated in the zkGroup columns, in the
// bits of ProductTable::groups, in the group hooks and in the captions of WriteGatewayPage, so a
// change of order has to be made in all of them.
const struct Group {
    const char* switchCol;
    const char* productCol;
    QString RunState::*caption;
} kGroups[] = {{"Newitem", "ChkNew", &RunState::PubCaptionNewItems},
               {"Hotitem", "ChkHote", &RunState::PubCaptionHotItems},
               {"Specialty", "ChkSpeciality", &RunState::PubCaptionSpeciality},
               {"Specialoffer", "SpecialOffer", &RunState::PubCaptionSpecialOffers}};

// The album columns of the gateway and collection queries: the album's own
// prices first, so they win over the product's columns of the same name.
const QString kAlbumPrices = QStringLiteral("AlbumItem.PriceInd AS PriceInd, AlbumItem.Discount AS Discount, "
                                            "AlbumItem.MainPrice AS MainPrice, ");

// The columns of a product that the pages read (see ProductRow), and where it
// belongs: its categories and collections by id, and its groups.
const QString kProductColumns = QStringLiteral(
    "tblPictures.IDPict, tblPictures.CatId, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.Dimension, "
    "tblPictures.Briefnote, tblPictures.Buynow, tblPictures.PictFileName, tblPictures.ImagefilePath, "
    "tblPictures.ImgMapFName, tblPictures.GeneralCap, tblPictures.htmlText, tblPictures.AddInfo1, "
    "tblPictures.AddInfo2, tblPictures.AddInfo3, tblPictures.AddInfo4, tblPictures.AddInfo5, tblPictures.MainPrice, "
    "tblPictures.PriceInd, tblPictures.Discount, tblPictures.ShippingRate, tblPictures.ItemWeight, "
    "tblPictures.ItemUnit, tblPictures.Volume, tblPictures.CBM, tblPictures.CBF, Images.fullpglink, "
    "Images.fullpgpath, Images.PictId, Images.[Index]");
// A NULL switch makes the comparison NULL, which TableOf reads as 0, so such a product is not in
// the group.
const QString kGroupColumns = QStringLiteral(
    "(tblPictures.ChkNew <> 0) AS zkGroup1, (tblPictures.ChkHote <> 0) AS zkGroup2, "
    "(tblPictures.ChkSpeciality <> 0) AS zkGroup3, (tblPictures.SpecialOffer <> 0) AS zkGroup4");

// The connection's count of changed rows: the run's reads of products stand
// while it stays.
qint64 ChangesSoFar(PublishRun& run)
{
    // SQLite's total_changes() counts the rows inserted, updated or deleted through this
    // connection since it was opened. A write to any table moves it, so the product tables are
    // sometimes read again without need, but not kept past a change made here.
    return run.db().scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
}

}  // namespace

// The products of one query as the pages read them, and where each belongs.
struct ProductTable {
    // fields and rows keep the raw query result for a writer hook that wants a recordset.
    // products, pictKeys and groups follow the order of rows, so one position is valid in all
    // four.
    QStringList fields;
    QVector<QVariantList> rows;
    QVector<ProductRow> products;
    QVector<QString> pictKeys;                  // the PictId column as NOCASE compares it
    QHash<QString, QVector<int>> byCategory;    // the CatId column as NOCASE compares it -> places
    QVector<quint8> groups;                     // bit g - 1: in group g (the table of every product)
    qint64 changes = -1;                        // ChangesSoFar() when read
};

namespace {

// The places of the rows whose columns hold the named fields (the first
// of equal names, as Column() finds them).
struct ProductColumns {
    explicit ProductColumns(const QStringList& fields)
    {
        QHash<QString, int> at;
        // Goes from last to first so that the first of two equal names is inserted last and stays.
        // kAlbumPrices depends on this: its PriceInd stands before the product's own PriceInd in
        // the query.
        for (int i = int(fields.size()) - 1; i >= 0; --i)
            at.insert(fields[i].toLower(), i);
        // Lower case on both sides lets IDPict in a query match IdPict here. A column the query
        // lacks gets -1, which read() turns into an empty value.
        auto find = [&](const char* name) { return at.value(QString::fromLatin1(name).toLower(), -1); };
        IdPict = find("IdPict");
        CatId = find("CatId");
        ItemCode = find("ItemCode");
        ItemName = find("ItemName");
        Dimension = find("Dimension");
        Briefnote = find("Briefnote");
        Buynow = find("Buynow");
        fullpgpath = find("fullpgpath");
        PictFileName = find("PictFileName");
        ImagefilePath = find("ImagefilePath");
        ImgMapFName = find("ImgMapFName");
        GeneralCap = find("GeneralCap");
        htmlText = find("htmlText");
        for (int k = 0; k < 5; ++k)
            AddInfo[k] = find(QByteArray("AddInfo" + QByteArray::number(k + 1)).constData());
        fullpglink = find("fullpglink");
        MainPrice = find("MainPrice");
        PriceInd = find("PriceInd");
        Discount = find("Discount");
        ShippingRate = find("ShippingRate");
        ItemWeight = find("ItemWeight");
        ItemUnit = find("ItemUnit");
        Volume = find("Volume");
        CBM = find("CBM");
        CBF = find("CBF");
        ExportName = find("ExportName");
        Quantity = find("Quantity");
        Amount = find("Amount");
        MOQty = find("MOQty");
    }
    ProductRow read(const QVariantList& row) const
    {
        // v keeps a NULL as it is, while t turns it into an empty text. Prices, weights and
        // volumes go through v because the cell builders test them with isNull().
        auto v = [&row](int i) { return i < 0 ? QVariant() : row.value(i); };
        auto t = [&row](int i) { return i < 0 ? QString() : row.value(i).toString(); };
        ProductRow p;
        p.IdPict = t(IdPict);
        p.CatId = t(CatId);
        p.ItemCode = t(ItemCode);
        p.ItemName = t(ItemName);
        p.Dimension = t(Dimension);
        p.Briefnote = t(Briefnote);
        p.Buynow = t(Buynow);
        p.fullpgpath = t(fullpgpath);
        p.PictFileName = t(PictFileName);
        p.ImagefilePath = t(ImagefilePath);
        p.ImgMapFName = t(ImgMapFName);
        p.GeneralCap = t(GeneralCap);
        p.htmlText = t(htmlText);
        for (int k = 0; k < 5; ++k)
            p.AddInfo[k] = t(AddInfo[k]);
        p.fullpglink = v(fullpglink);
        p.MainPrice = v(MainPrice);
        p.PriceInd = v(PriceInd);
        p.Discount = v(Discount);
        p.ShippingRate = v(ShippingRate);
        p.ItemWeight = v(ItemWeight);
        p.ItemUnit = v(ItemUnit);
        p.Volume = v(Volume);
        p.CBM = v(CBM);
        p.CBF = v(CBF);
        p.ExportName = v(ExportName);
        p.Quantity = v(Quantity);
        p.Amount = v(Amount);
        p.MOQty = v(MOQty);
        return p;
    }
    int IdPict, CatId, ItemCode, ItemName, Dimension, Briefnote, Buynow, fullpgpath, PictFileName, ImagefilePath,
        ImgMapFName, GeneralCap, htmlText, AddInfo[5], fullpglink, MainPrice, PriceInd, Discount, ShippingRate,
        ItemWeight, ItemUnit, Volume, CBM, CBF, ExportName, Quantity, Amount, MOQty;
};

// Reads the whole result in one pass: the typed products, the folded ids and the indexes by
// category and group. The column positions are looked up once and not per row.
std::shared_ptr<ProductTable> TableOf(const zk::Recordset& rs)
{
    auto t = std::make_shared<ProductTable>();
    t->fields = rs.fields();
    t->rows = rs.rows();
    const ProductColumns columns(t->fields);
    const int pict = rs.fieldIndex(QStringLiteral("PictId"));
    const int cat = rs.fieldIndex(QStringLiteral("CatId"));
    int group[4];
    for (int g = 0; g < 4; ++g)
        group[g] = rs.fieldIndex(QStringLiteral("zkGroup%1").arg(g + 1));
    const qsizetype n = t->rows.size();
    t->products.reserve(n);
    t->pictKeys.reserve(n);
    t->groups.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const QVariantList& row = t->rows.at(i);
        t->products.append(columns.read(row));
        // A query without a PictId column still adds an empty key for each row, since positions
        // must stay the same across the lists.
        t->pictKeys.append(pict < 0 ? QString() : NoCaseKey(row.value(pict).toString()));
        // Rows with a NULL category are left out of the index, so they appear in no category
        // listing but remain in the listing of all products.
        if (cat >= 0 && !row.value(cat).isNull())
            t->byCategory[NoCaseKey(row.value(cat).toString())].append(int(i));
        quint8 bits = 0;
        // Group g + 1 sets bit g: a product that is both new and on special offer gets 1 + 8 = 9.
        // Queries without the zkGroup columns leave 0.
        for (int g = 0; g < 4; ++g)
            if (group[g] >= 0 && row.value(group[g]).toInt() != 0)
                bits |= quint8(1u << g);
        t->groups.append(bits);
    }
    return t;
}

// Every included, usable product of the presentation (tblPictures with its
// Images row), in the presentation's order.
std::shared_ptr<const ProductTable> PictureProducts(PublishRun& run)
{
    auto& held = run.state().Cache.pictureProducts;
    // Taken before the query: should a row change while it runs, the stored count is already out
    // of date and the next call reads again.
    const qint64 changes = ChangesSoFar(run);
    if (held && held->changes == changes)
        return held;
    // The conditions on Images drop products without an Images row, so the LEFT JOIN gives the
    // same rows as an inner join would.
    auto t = TableOf(run.db().query(
        QStringLiteral("SELECT ") + kProductColumns + QStringLiteral(", ") + kGroupColumns
            + QStringLiteral(" FROM tblPictures LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                             "WHERE Images.ProjectId = ? AND Images.includeimage <> 0 AND tblPictures.Flag = 0 "
                             "ORDER BY [Index]"),
        {run.state().RunProjectId}));
    t->changes = changes;
    held = std::move(t);
    return held;
}

// A choice of a table's products for a listing writer.
struct Selection {
    // Holding the table here keeps the product rows alive while a writer works with pointers into
    // it, even if the cache has since taken a newer table. picked holds positions in listing
    // order.
    std::shared_ptr<const ProductTable> table;
    QVector<int> picked;
    bool isEmpty() const { return picked.isEmpty(); }
};

Selection Everything(std::shared_ptr<const ProductTable> table)
{
    Selection s;
    s.picked.reserve(table->products.size());
    for (int i = 0; i < table->products.size(); ++i)
        s.picked.append(i);
    s.table = std::move(table);
    return s;
}

Selection OfCategory(std::shared_ptr<const ProductTable> table, const QVariant& id)
{
    Selection s;
    // An unknown category gives an empty choice, and so does a NULL id. The positions come in the
    // products' order, because TableOf added them row by row.
    if (!id.isNull())
        s.picked = table->byCategory.value(NoCaseKey(id.toString()));
    s.table = std::move(table);
    return s;
}

bool IsOwnWriter(const std::function<void(PublishRun&, const zk::Recordset&, const ListingArgs&)>& hook, bool thumbs)
{
    using Writer = void (*)(PublishRun&, const zk::Recordset&, const ListingArgs&);
    // target() returns null unless the hook holds a plain function pointer of exactly this type. A
    // lambda that merely calls our writer does not match and is served as a foreign one.
    const Writer* w = hook.target<Writer>();
    return w && *w == (thumbs ? &MakeThumbViewPages : &MakeListViewPages);
}

// Hands the products to the listing writer in use: ours takes them as they
// are; another one gets them as a recordset of the query's columns.
void CallWriter(PublishRun& run, const Selection& s, const ListingArgs& a, bool thumbs)
{
    auto& hook = thumbs ? run.hooks().MakeThumbViewPages : run.hooks().MakeListViewPages;
    if (!hook)
        return;
    if (IsOwnWriter(hook, thumbs)) {
        ProductList rows;
        rows.reserve(s.picked.size());
        for (int i : s.picked)
            rows.append(&s.table->products.at(i));
        WriteRows(run, rows, a, thumbs);
        return;
    }
    // A Selection without a table is an empty listing. Our own writer above needs no such test,
    // because with nothing picked it does not touch the table.
    if (!s.table) {
        hook(run, zk::Recordset(), a);
        return;
    }
    QVector<QVariantList> picked;
    picked.reserve(s.picked.size());
    for (int i : s.picked)
        picked.append(s.table->rows.at(i));
    hook(run, zk::Recordset(s.table->fields, std::move(picked)), a);
}

// For a query result in hand. The table is built only when our own writer is to receive it;
// another hook gets the recordset unchanged.
void CallWriter(PublishRun& run, const zk::Recordset& rs, const ListingArgs& a, bool thumbs)
{
    auto& hook = thumbs ? run.hooks().MakeThumbViewPages : run.hooks().MakeListViewPages;
    if (hook && IsOwnWriter(hook, thumbs))
        CallWriter(run, Everything(TableOf(rs)), a, thumbs);
    else if (hook)
        hook(run, rs, a);
}
}  // namespace

// ---- Helpers ----------------------------------------------------------------

namespace {
// Prices as formatted before (the products of a run share few prices), for
// the locale they were formatted in.
struct KeptPrices {
    QHash<quint64, QString> texts;
    QString marks;   // the locale's decimal and grouping marks
};

QString KeptFormat(double value, const QString& pattern, const QLocale& locale, KeptPrices& kept)
{
    // The kept texts contain these marks, so a change of either empties the cache. The pattern is
    // not part of the check: each pattern needs a KeptPrices of its own, as PriceText and
    // CartPriceText have.
    const QString marks = locale.decimalPoint() + locale.groupSeparator();
    if (kept.marks != marks) {
        kept.texts.clear();
        kept.marks = marks;
    }
    // The bit pattern serves as the key, which avoids comparing floating-point values; 0.0 and
    // -0.0 simply become two entries.
    quint64 bits;
    std::memcpy(&bits, &value, sizeof bits);
    const auto it = kept.texts.constFind(bits);
    if (it != kept.texts.constEnd())
        return *it;
    // Bounds the memory: once more than 4096 prices are kept, the next new one starts the table
    // afresh.
    if (kept.texts.size() > 4096)
        kept.texts.clear();
    return *kept.texts.insert(bits, NumberFormat::Format(value, pattern, locale));
}
}  // namespace

QString PriceText(double value)
{
    static thread_local KeptPrices kept;
    return KeptFormat(value, NumberFormat::PriceHtml, QLocale(), kept);
}
QString CartPriceText(double value)
{
    // The cart's script reads the price: the point form in every locale.
    static thread_local KeptPrices kept;
    static const QString pattern = QStringLiteral("##.00");
    return KeptFormat(value, pattern, QLocale::c(), kept);
}

int ListingPageCount(int count, int perPage, bool singlePage)
{
    if (singlePage || perPage <= 0 || count < perPage)
        return 1;
    // Rounds up: at 20 a page, 40 products give 2 pages and 41 give 3. Fewer products than a page
    // holds, none included, have already returned 1, so even an empty listing has a page.
    return count / perPage + (count % perPage > 0 ? 1 : 0);
}

QString DetailPageName(const QString& idPict) { return SafeProductId(idPict) + PubNames::PageExtension; }

QVariant Column(const zk::Recordset& rs, const char* name)
{
    // The builders read some 30 columns of every product row: the column
    // positions of the last field list are kept. Holding a copy of that list
    // keeps its buffer alive, so an equal buffer address means the same list.
    static thread_local QStringList held;
    static thread_local QHash<QByteArray, int> positions;
    const QStringList& fields = rs.fields();
    if (held.constData() != fields.constData() || held.size() != fields.size()) {
        held = fields;
        positions.clear();
        for (int i = int(fields.size()) - 1; i >= 0; --i)
            positions.insert(fields[i].toLower().toUtf8(), i);   // the first of equal names wins
    }
    // The name in lower case, looked up without a copy on the heap.
    char lower[64];
    const qsizetype length = qsizetype(qstrlen(name));
    // Names of 64 characters or more do not fit the buffer and are looked up through a lowered
    // copy, with the same result.
    if (length >= qsizetype(sizeof lower)) {
        const auto it = positions.constFind(QByteArray(name).toLower());
        return it == positions.constEnd() ? QVariant() : rs.value(*it);
    }
    // Folds A to Z only, which is enough for column names in plain ASCII; other bytes pass
    // unchanged.
    for (qsizetype i = 0; i < length; ++i)
        lower[i] = (name[i] >= 'A' && name[i] <= 'Z') ? char(name[i] + 32) : name[i];
    // fromRawData() does not copy. The key is used for this one look-up while the buffer is still
    // in scope and must not be stored.
    const auto it = positions.constFind(QByteArray::fromRawData(lower, length));
    return it == positions.constEnd() ? QVariant() : rs.value(*it);
}

// An empty text counts as absent just as NULL does, whereas a number 0 is present, since its text
// is "0".
bool Present(const QVariant& v) { return !v.isNull() && !v.toString().isEmpty(); }

namespace {

// A design setting as read: its text, number and switch.
struct SettingRead {
    QString text;
    double number = 0;
    bool flag = false;
};

struct ByteArrayHash {
    size_t operator()(const QByteArray& b) const { return qHash(b); }
};

// The builders read a few dozen settings for every cell and page: each is
// read once and kept while the settings stay as they are. The names come
// as literals: the last place each name's text was seen at is kept too, so
// most reads find their setting without hashing the name.
const SettingRead& ReadSetting(PublishRun& run, const char* column)
{
    // at is the address of the name as the caller passed it, and read points into the map below,
    // so an entry is good only as long as the map is not cleared.
    struct Seen {
        const char* at = nullptr;
        const std::pair<const QByteArray, SettingRead>* read = nullptr;
    };
    struct Memo {
        const RunSettings* owner = nullptr;
        quint64 revision = 0;
        std::unordered_map<QByteArray, SettingRead, ByteArrayHash> values;   // (elements stay where they are)
        Seen seen[64];
    };
    static thread_local Memo memo;
    const RunSettings& s = run.state().Settings;
    // The map and the seen entries have to be cleared together, because each entry holds a pointer
    // into the map that would otherwise dangle.
    if (memo.owner != &s || memo.revision != s.revision()) {
        memo.owner = &s;
        memo.revision = s.revision();
        memo.values.clear();
        std::fill(std::begin(memo.seen), std::end(memo.seen), Seen());
    }
    // The shift leaves the top 6 bits of the product, a slot from 0 to 63. Two names that share a
    // slot only push each other out of it; the map still holds both, so the answer stays right.
    Seen& seen = memo.seen[(quintptr(column) * 0x9E3779B97F4A7C15ull) >> 58];
    // (The same place may hold another text by now: the text is compared.)
    if (seen.at == column && qstrcmp(column, seen.read->first.constData()) == 0)
        return seen.read->second;
    auto it = memo.values.find(QByteArray::fromRawData(column, qsizetype(qstrlen(column))));
    if (it == memo.values.end()) {
        const QString name = QLatin1String(column);
        // The key is a real copy of the name here, unlike in the look-up above, because it
        // outlives the call. Text, number and switch are read together, so a later reader of
        // another type finds them ready.
        it = memo.values.emplace(QByteArray(column), SettingRead{s.text(name), s.number(name), s.flag(name)}).first;
    }
    seen = {column, &*it};
    return it->second;
}

}  // namespace

QString SettingText(PublishRun& run, const char* column) { return ReadSetting(run, column).text; }
bool SettingFlag(PublishRun& run, const char* column) { return ReadSetting(run, column).flag; }
// The conversion cuts off any fraction: a stored 2.7 is read as 2.
int SettingInteger(PublishRun& run, const char* column) { return int(ReadSetting(run, column).number); }

QString NoCaseKey(const QString& id)
{
    // SQLite's NOCASE folds just the letters A to Z. toLower() would go further and make "Ä" equal
    // to "ä", which the database keeps apart.
    QString key = id;
    for (QChar& c : key)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + 32);
    return key;
}

// ---- Product query ----------------------------------------------------------

SqlText catalogTypesql(PublishRun& run)
{
    // The returned parameters must follow the order of the question marks in the text. No ORDER BY
    // is included, and the text ends in its WHERE conditions, so that a caller can add more
    // conditions or an order.
    const QString P = run.state().RunProjectId;
    const QVariant kindV =
        run.db().scalar(QStringLiteral("SELECT Catalogtype FROM CustomCD WHERE ProjectId = ?"), {P});
    const int kind = kindV.toInt();
    const QString tail = QStringLiteral(" AND Images.ProjectId = ? AND Images.includeimage <> 0 AND tblPictures.Flag = 0 ");
    if (kind == 2 || kind == 3) {
        const QString t = kind == 2 ? QStringLiteral("OfferItem") : QStringLiteral("SupplierOfferItem");
        const QString offer = run.db()
                                  .scalar(QStringLiteral("SELECT Typeid FROM Project WHERE IdProject = ?"), {P})
                                  .toString();
        // T stands for the item table, which differs between kinds 2 and 3. The replacement below
        // is plain and case sensitive, so nothing else in this text may contain "T.".
        const QString cols = QStringLiteral(
            "SELECT tblPictures.Briefnote, tblPictures.notes, tblPictures.HTMLText, tblPictures.Dimension, T.OfferId, "
            "T.PictId, T.Discount AS Discount, T.ExportName, T.Quantity, T.Rate AS MainPrice, T.Amount, T.LTime, "
            "T.MOQty, tblPictures.PictFileName, tblPictures.ItemCode, tblPictures.ItemName, T.Volume AS Volume, "
            "tblPictures.IDPict, tblPictures.CBM, tblPictures.CBF, tblPictures.AddInfo1, tblPictures.AddInfo2, "
            "tblPictures.AddInfo3, tblPictures.AddInfo4, tblPictures.AddInfo5, tblPictures.ImgMapFName, "
            "tblPictures.CatId, tblPictures.ThumbPath, tblPictures.AdditionalThumbPath, tblPictures.Buynow, "
            "tblPictures.GeneralCap, Images.fullpglink, Images.fullpgpath, tblPictures.ShippingRate, "
            "tblPictures.ImagefilePath, tblPictures.ItemUnit, T.ProductWeight AS ItemWeight, Images.[Index] ");
        QString sql = QString(cols).replace(QStringLiteral("T."), t + QLatin1Char('.'));
        sql += QStringLiteral("FROM (%1 INNER JOIN tblPictures ON %1.PictId = tblPictures.IDPict) "
                              "INNER JOIN Images ON tblPictures.IDPict = Images.PictId WHERE %1.OfferId = ?")
                   .arg(t)
               + tail;
        // The offer comes first, as its question mark stands before those in tail.
        return {sql, {offer, P}};
    }
    // The two prices come from the album's own row, under the names the cell builders read, so
    // those need not know about albums.
    if (kind == 4) {
        const QString sql = QStringLiteral(
            "SELECT tblPictures.Briefnote, AlbumItem.PriceInd AS PriceInd, AlbumItem.MainPrice AS MainPrice, "
            "tblPictures.Discount, tblPictures.notes, tblPictures.HTMLText, tblPictures.Dimension, "
            "tblPictures.PictFileName, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.Volume, "
            "tblPictures.IDPict, tblPictures.CBM, tblPictures.CBF, tblPictures.AddInfo1, tblPictures.AddInfo2, "
            "tblPictures.AddInfo3, tblPictures.AddInfo4, tblPictures.AddInfo5, tblPictures.ImgMapFName, "
            "tblPictures.GeneralCap, tblPictures.Buynow, tblPictures.ThumbPath, tblPictures.AdditionalThumbPath, "
            "tblPictures.CatId, Images.fullpglink, Images.fullpgpath, tblPictures.ShippingRate, "
            "tblPictures.ImagefilePath, tblPictures.ItemUnit, tblPictures.ItemWeight, Images.[Index] "
            "FROM (AlbumItem INNER JOIN tblPictures ON AlbumItem.PictId = tblPictures.IDPict) "
            "INNER JOIN Images ON tblPictures.IDPict = Images.PictId WHERE AlbumItem.AlbumId = ?") + tail;
        return {sql, {AlbumId(run), P}};
    }
    // The columns of the album query (those the pages, the search page and
    // the slide shows read), from the product's own row.
    return {QStringLiteral(
                "SELECT tblPictures.Briefnote, tblPictures.PriceInd, tblPictures.MainPrice, tblPictures.Discount, "
                "tblPictures.notes, tblPictures.HTMLText, tblPictures.Dimension, tblPictures.PictFileName, "
                "tblPictures.ItemCode, tblPictures.ItemName, tblPictures.Volume, tblPictures.IDPict, tblPictures.CBM, "
                "tblPictures.CBF, tblPictures.AddInfo1, tblPictures.AddInfo2, tblPictures.AddInfo3, tblPictures.AddInfo4, "
                "tblPictures.AddInfo5, tblPictures.ImgMapFName, tblPictures.GeneralCap, tblPictures.Buynow, "
                "tblPictures.ThumbPath, tblPictures.AdditionalThumbPath, tblPictures.CatId, Images.fullpglink, "
                "Images.fullpgpath, tblPictures.ShippingRate, tblPictures.ImagefilePath, tblPictures.ItemUnit, "
                "tblPictures.ItemWeight, Images.PictId, Images.[Index] "
                "FROM tblPictures LEFT JOIN Images ON tblPictures.IdPict = Images.PictId "
                "WHERE Images.ProjectId = ? AND Images.includeimage <> 0 AND tblPictures.Flag = 0 "),
            {P}};
}

// ---- Counts, names, trails --------------------------------------------------

int getDisplayInfoCount(PublishRun& run)
{
    // The design row does not change during a run: counted once.
    int& count = run.state().Cache.displayInfoCount;
    // A negative value means not counted yet. Without the hook the count is 0, and then
    // AddThumbCell adds no padding rows.
    if (count < 0)
        count = run.hooks().getDisplayInfoCount ? run.hooks().getDisplayInfoCount(run) : 0;
    return count;
}

namespace {

// The category (0) or collection (1) tree, read whole once per run (the run
// changes neither): NOCASE id -> its row.
const QHash<QString, RunState::Lookups::TreeNode>& Tree(PublishRun& run, int collection)
{
    auto& c = run.state().Cache;
    QHash<QString, RunState::Lookups::TreeNode>& tree = c.tree[collection];
    // The flag, and not the number of nodes, tells whether the table was read, so an empty tree is
    // not queried again.
    if (!c.treeLoaded[collection]) {
        tree.clear();
        const zk::Recordset rs = run.db().query(
            collection ? QStringLiteral("SELECT IdCat, Category, ParentId FROM tblCollection")
                       : QStringLiteral("SELECT IdCat, Category, ParentId FROM tblCategories"));
        // The key is folded for comparing, while the node keeps the id as stored, because that id
        // goes on to the page names. Rows without an id cannot be looked up and are skipped.
        for (const QVariantList& r : rs.rows())
            if (!r.value(0).isNull())
                tree.insert(NoCaseKey(r.value(0).toString()), {r.value(0).toString(), r.value(1).toString(), r.value(2)});
        c.treeLoaded[collection] = true;
    }
    return tree;
}

}  // namespace

QString getCategoryName(PublishRun& run, const QString& Catid, int Collectiontype)
{
    auto& names = run.state().Cache.categoryName;
    // The leading digit keeps a category and a collection apart that share an id.
    const QString key = QString::number(Collectiontype == 1 ? 1 : 0) + QLatin1Char('\x1f') + Catid;
    auto it = names.constFind(key);
    // An id that the tree lacks gives an empty name, and this is kept too.
    if (it == names.constEnd())
        it = names.insert(key, Tree(run, Collectiontype == 1 ? 1 : 0).value(NoCaseKey(Catid)).name);
    return *it;
}

// Climbs from the given id to the top and puts each parent in front of the heading and the title.
// For C below B below A it meets B first and A second, so the title becomes "A,B,C". The listing's
// own name must already be set.
void getCatlevelstr(PublishRun& run, const QString& Catid, int Collectiontype)
{
    RunState& st = run.state();
    const int collection = Collectiontype == 1 ? 1 : 0;
    const ListingKind kind = Collectiontype == 1 ? ListingKind::Collection : ListingKind::Category;
    const QHash<QString, RunState::Lookups::TreeNode>& tree = Tree(run, collection);
    // Holds the ids already met, the starting one included, so that a chain of parents leading
    // back to itself ends the loop.
    QSet<QString> seen{Catid.toLower()};
    QString id = Catid;
    for (;;) {
        // The row of the parent (the ids compared as the NOCASE column does).
        const auto self = tree.constFind(NoCaseKey(id));
        if (self == tree.constEnd() || self->parent.isNull())
            return;
        const auto parent = tree.constFind(NoCaseKey(self->parent.toString()));
        if (parent == tree.constEnd())
            return;
        // The parent's own spelling of the id is used from here on, not the one in the child's
        // ParentId, so that the page name and the cache key do not depend on the child.
        const QString pid = parent->id;
        if (pid.compare(QLatin1String("Root"), Qt::CaseInsensitive) == 0 || seen.contains(pid.toLower()))
            return;   // top reached (or a damaged tree looping back)
        seen.insert(pid.toLower());
        const QString name = HtmlEscape(parent->name);
        // Whether the run lists a product of it (asked once per run).
        const QString holdsKey = QString::number(collection) + QLatin1Char('\x1f') + pid;
        auto known = st.Cache.holdsProducts.constFind(holdsKey);
        if (known == st.Cache.holdsProducts.constEnd()) {
            bool found = false;
            if (Collectiontype == 1)
                found = !run.db()
                             .query(QStringLiteral("SELECT 1 FROM tblProjectCollection INNER JOIN Images ON "
                                                   "tblProjectCollection.Pictid = Images.PictId WHERE "
                                                   "tblProjectCollection.CollectionId = ? AND "
                                                   "tblProjectCollection.ProjectId = ? AND Images.ProjectId = ? LIMIT 1"),
                                    {pid, st.RunProjectId, st.RunProjectId})
                             .isEmpty();
            else
                found = !run.db()
                             .query(QStringLiteral("SELECT 1 FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = "
                                                   "Images.PictId WHERE tblPictures.CatId = ? AND Images.ProjectId = ? "
                                                   "LIMIT 1"),
                                    {pid, st.RunProjectId})
                             .isEmpty();
            // A negative answer is stored as well, so a parent without products is asked for once
            // however many of its children are listed.
            known = st.Cache.holdsProducts.insert(holdsKey, found);
        }
        const bool holds = *known;
        // Only a parent that holds products is linked; the others stand as plain text. The name
        // was escaped above and goes in as it is.
        if (holds)
            st.ListingHeading = QStringLiteral("<a href='") + HtmlAttr(st.ListingNames.pageFile(pid, kind))
                                + QStringLiteral("' style='text-decoration: none'>") + name + QStringLiteral("</a>>")
                                + st.ListingHeading;
        else
            st.ListingHeading = name + QStringLiteral(" > ") + st.ListingHeading;
        st.ListingTitle = name + QStringLiteral(",") + st.ListingTitle;
        id = pid;
    }
}

// ---- Listing frame ----------------------------------------------------------

namespace {

const ListingHeadRest& HeadRest(PublishRun& run, bool forRootlevel)
{
    RunState& st = run.state();
    const QString prefix = forRootlevel ? PubNames::ProductPage + QLatin1Char('/') : QString();
    const bool search = F(run, "SearchPage");
    const bool style2 = S(run, "IStyle") == QLatin1String("2");
    const bool fullScreen = !style2 && F(run, "fullScreen");
    // (The page's background picture is copied on first use.)
    QString body;
    // PageImgColor 0 means that PBackGround holds a colour, any other value a picture path. The
    // tag stays open here; the margins and its end are added when the head is put together.
    if (I(run, "PageImgColor") == 0) {
        body = QStringLiteral("<Body BgColor=\"") + HtmlAttr(S(run, "PBackGround")) + QStringLiteral("\"");
    } else {
        const QString name = CopiedBackground(run, S(run, "PBackGround"));
        if (!name.isEmpty())
            body = (forRootlevel ? QStringLiteral("<Body Background='t_files/") : QStringLiteral("<Body Background='../t_files/"))
                   + HtmlAttr(name) + QStringLiteral("'");
        else
            body = QStringLiteral("<Body");
    }
    // Every condition that changes the text below has a bit in flags, and the texts built in are
    // listed in values. Something new written into the head must enter one of the two, or pages
    // would go on using the kept text after it changed.
    const int flags = (forRootlevel ? 1 : 0) | (search ? 2 : 0) | (style2 ? 4 : 0) | (fullScreen ? 8 : 0)
                      | (st.CartWritten ? 16 : 0);
    QVector<QString> values{st.NoRightClickScript,     st.CartLanguageCode,    st.FooterStyleBlock,
                            st.SubNavigationBlockCss,  st.NavHeaderStyleBlock, st.NavContentStyleBlock,
                            st.CollectionBorderStyle, body};
    static thread_local ListingHeadRest kept[2];
    // One slot for each folder level, so that a start page written between listings does not push
    // out the head they share.
    ListingHeadRest& k = kept[forRootlevel ? 1 : 0];
    bool same = k.flags == flags && k.values.size() == values.size();
    // The same buffer and size prove two strings equal without reading them, which is the common
    // case from page to page. The characters are compared only when the buffers differ.
    for (qsizetype i = 0; same && i < values.size(); ++i)
        same = (values[i].constData() == k.values[i].constData() && values[i].size() == k.values[i].size())
               || values[i] == k.values[i];
    if (same) {
        k.values = std::move(values);   // (equal texts of a later run: the next pages find these very ones)
        return k;
    }
    QString out = st.NoRightClickScript;
    if (search)
        out += QStringLiteral("<script language='JavaScript1.3' type='text/javascript' src='") + prefix
               + QStringLiteral("jse_form.js'></script>") + CRLF;
    QString resize;
    // Both branches define windowOpner, the function that the links from DetailAnchor call, so the
    // name has to stay the same in all three places.
    if (style2 || fullScreen) {
        resize = style2 ? QStringLiteral("newwin.resizeTo(650,550)")
                        : QStringLiteral("newwin.resizeTo(screen.availWidth,screen.availHeight)");
        out += QStringLiteral("<script>") + CRLF + QStringLiteral("function windowOpner(targeturl)") + CRLF
               + QStringLiteral("{") + CRLF + QStringLiteral("newwin=window.open(targeturl,'','scrollbars')") + CRLF
               + QStringLiteral("if (document.all)") + CRLF + QStringLiteral("{") + CRLF
               + QStringLiteral("newwin.moveTo(0,0)") + CRLF + resize + CRLF + QStringLiteral("}") + CRLF
               + QStringLiteral("}") + CRLF + QStringLiteral("</SCRIPT>");
    } else {
        out += QStringLiteral("<script>") + CRLF + QStringLiteral("function windowOpner(targeturl)") + CRLF
               + QStringLiteral("{") + CRLF + QStringLiteral("newwin=window.open(targeturl)") + CRLF
               + QStringLiteral("if (document.all){") + CRLF + QStringLiteral("newwin.moveTo(0,0)") + CRLF
               + QStringLiteral("newwin.resizeTo(screen.availWidth,screen.availHeight)") + CRLF + QStringLiteral("}")
               + CRLF + QStringLiteral("}") + CRLF + QStringLiteral("</SCRIPT>");
    }
    // Loaded under the same flag that makes AddPurchaseBlock write its cart form, so pages without
    // the form do not ask for the scripts.
    if (st.CartWritten) {
        out += QStringLiteral("<SCRIPT SRC='") + prefix + PubNames::ShoppingCart + QLatin1Char('/')
               + CartLanguageScriptName(st.CartLanguageCode) + QStringLiteral("'></SCRIPT>") + CRLF;
        out += QStringLiteral("<SCRIPT SRC='") + prefix + PubNames::ShoppingCart
               + QStringLiteral("/nopcart.js'></SCRIPT>") + CRLF;
    }
    out += st.FooterStyleBlock + st.SubNavigationBlockCss + st.NavHeaderStyleBlock + st.NavContentStyleBlock + CRLF
           + st.CollectionBorderStyle + CRLF + QStringLiteral("</Head>") + CRLF;
    out += body + QStringLiteral(" leftmargin=0 topmargin=0>") + CRLF;
    k.flags = flags;
    k.values = std::move(values);
    k.text = std::move(out);
    // Text and bytes are made together because WriteListing passes them on as a pair that must say
    // the same.
    k.utf8 = k.text.toUtf8();
    return k;
}

}  // namespace

// Apart from returning the head, this fills st.ListingHeadingBar. The caller must have set the
// title and heading and emptied the bar before.
QString collectionCommonstr(PublishRun& run, int noPages, int currPage, const QString& CatName, bool forRootlevel,
                            ListingKind kind)
{
    QString start;
    const ListingHeadRest& rest = ListingHead(run, noPages, currPage, CatName, forRootlevel, kind, &start);
    return start + rest.text;
}

namespace {

const ListingHeadRest& ListingHead(PublishRun& run, int noPages, int currPage, const QString& CatName,
                                   bool forRootlevel, ListingKind kind, QString* start)
{
    RunState& st = run.state();
    const QString prefix = forRootlevel ? PubNames::ProductPage + QLatin1Char('/') : QString();
    *start = st.DocTypeLine + QStringLiteral("<HTML>") + CRLF + QStringLiteral("<Head>") + CRLF
             + QStringLiteral("<Title>") + st.ListingTitle + QStringLiteral("</Title>") + CRLF;
    const ListingHeadRest& rest = HeadRest(run, forRootlevel);

    // Heading bar.
    QString& bar = st.ListingHeadingBar;
    auto target = [&](int page) {
        return QStringLiteral("\"") + prefix + HtmlAttr(st.ListingNames.pageFile(CatName, kind, page)) + QStringLiteral("\"");
    };
    if (noPages > 1) {
        // Every page links every page: the links are made once per listing.
        auto& links = st.Cache.pageBarLinks;
        auto& own = st.Cache.pageBarOwnLinks;
        // Holds all that the links depend on: folder, listing, kind and number of pages. The null
        // characters between the parts keep them from running into each other.
        const QString key = prefix + QChar(0) + CatName + QChar(0) + QString::number(int(kind)) + QChar(0)
                            + QString::number(noPages);
        if (st.Cache.pageBarKey != key) {
            links.clear();
            own.clear();
            links.reserve(noPages);
            own.reserve(noPages);
            const QString first = target(1);
            for (int i = 1; i <= noPages; ++i) {
                // Starts a new table row after each 25th number, so with 30 pages the numbers 26
                // to 30 stand in the second row.
                const QString after = i % 25 == 0 ? QStringLiteral("</tr><tr>") : QString();
                // The form for the page being shown: its number stands in square brackets and
                // leads to the first page. Which form a page gets is chosen below by currPage, so
                // both lists are the same for all pages of the listing.
                own.append(QStringLiteral("<td nowrap>&nbsp;&nbsp;[<a href=") + first
                           + QStringLiteral(" style='text-decoration: none'>") + num(i) + QStringLiteral(" </a>]</td>")
                           + after);
                links.append(QStringLiteral("<td>&nbsp;&nbsp;<a href=") + target(i)
                             + QStringLiteral(" style='text-decoration: none'>") + num(i) + QStringLiteral(" </a></td>")
                             + after);
            }
            st.Cache.pageBarKey = key;
        }
        bar = QStringLiteral("<Table width=100%><tr>") + CRLF + QStringLiteral("<td nowrap>") + st.ListCaptionFontOpen
              + st.ListingHeading + st.ListCaptionFontClose + QStringLiteral("</td>") + CRLF;
        // The length is added up beforehand so that the bar is filled without growing step by
        // step; a listing of many pages has one link for each of them on every page.
        qsizetype length = bar.size() + 256 + st.LanguageTranslationScript.size();
        for (const QString& l : links)
            length += l.size();
        bar.reserve(length);
        for (int i = 1; i <= noPages; ++i)
            bar += i == currPage ? own[i - 1] : links[i - 1];
    } else if (!st.ListingHeading.isEmpty()) {
        bar = QStringLiteral("<Table width=100%><tr><td nowrap>") + st.ListCaptionFontOpen + st.ListingHeading
              + st.ListCaptionFontClose + QStringLiteral("</td>");
    }
    // Without page numbers and heading no table is open yet, and the cell and closing tags below
    // need one. The test works only if the caller emptied the bar.
    if (bar.isEmpty())
        bar = QStringLiteral("<table>") + CRLF + QStringLiteral("<tr>") + CRLF;
    bar += QStringLiteral("<td width=100%>") + CRLF + st.LanguageTranslationScript + QStringLiteral("</td>") + CRLF + CRLF
           + QStringLiteral("</tr></table>") + CRLF;
    return rest;
}

}  // namespace

// ---- Product rows -------------------------------------------------------------

ProductRow ProductRowOf(const zk::Recordset& rs)
{
    if (rs.eof() || rs.position() < 0)
        (void)rs.value(0);   // no current record: fails as reading a column would
    // The column positions are worked out anew on each call, which suits a single row; TableOf
    // does it once for a whole result.
    return ProductColumns(rs.fields()).read(rs.rows().at(rs.position()));
}

namespace {

// The list points into the table, so the table must outlive it. The writers hold theirs in a local
// variable until their pages are built.
ProductList ListOf(const ProductTable& table)
{
    ProductList rows;
    rows.reserve(table.products.size());
    for (const ProductRow& p : table.products)
        rows.append(&p);
    return rows;
}

// The presentation's kind as its product query reads it.
int CatalogKind(PublishRun& run)
{
    return run.db()
        .scalar(QStringLiteral("SELECT Catalogtype FROM CustomCD WHERE ProjectId = ?"), {run.state().RunProjectId})
        .toInt();
}

// The products of the presentation's product query (catalogTypesql), in
// their order: those of PictureProducts() unless the kind has a query of its
// own (offers, orders, albums).
std::shared_ptr<const ProductTable> CatalogProducts(PublishRun& run)
{
    const int kind = CatalogKind(run);
    if (kind != 2 && kind != 3 && kind != 4)
        return PictureProducts(run);
    // Kept apart from pictureProducts, because groupCollection() reads that one also in
    // presentations of kind 2, 3 or 4.
    auto& held = run.state().Cache.catalogProducts;
    const qint64 changes = ChangesSoFar(run);
    if (held && held->changes == changes)
        return held;
    const SqlText q = catalogTypesql(run);
    // These queries have no zkGroup columns, so the group bits in this table are 0. Groups have to
    // be picked from PictureProducts().
    auto t = TableOf(run.db().query(q.sql + QStringLiteral(" ORDER BY [Index]"), q.params));
    t->changes = changes;
    held = std::move(t);
    return held;
}

}  // namespace

std::shared_ptr<const QVector<ProductRow>> CatalogProductRows(PublishRun& run)
{
    const std::shared_ptr<const ProductTable> table = CatalogProducts(run);
    // The returned pointer shares ownership of the whole table while pointing at its products, so
    // the rows stay valid for as long as the caller holds it.
    return std::shared_ptr<const QVector<ProductRow>>(table, &table->products);
}

// ---- Cells ------------------------------------------------------------------

QString thumbviewContent(PublishRun& run, int intTRCount, const zk::Recordset& product, bool forRootlevel)
{
    QString out;
    // The row is made for this one call, so the picture HTML kept inside it is not used again. The
    // thumbnail and Alt caches of the run still spare the look-ups.
    AddThumbCell(out, run, *CellLook(run), intTRCount, ProductRowOf(product), forRootlevel);
    return out;
}

QString listviewContent(PublishRun& run, const zk::Recordset& product, bool forRootlevel)
{
    QString out;
    AddListRow(out, run, *CellLook(run), ProductRowOf(product), forRootlevel);
    return out;
}

// ---- Writers ----------------------------------------------------------------

// The pages of a writer called on its own are written on other threads too.
void MakeThumbViewPages(PublishRun& run, const zk::Recordset& rows, const ListingArgs& args)
{
    std::optional<zk::WriteBehind> pages;
    if (!zk::WriteBehind::current())
        pages.emplace();
    const auto table = TableOf(rows);
    WriteRows(run, ListOf(*table), args, true);
    // Whoever opened the WriteBehind finishes it. One taken over from a caller stays open, so that
    // the caller's next listings can be built while these pages are written.
    if (pages)
        pages->finish();
}

void MakeListViewPages(PublishRun& run, const zk::Recordset& rows, const ListingArgs& args)
{
    // The block takes in the reading of the rows and finish() as well, so an exception from either
    // goes to ReportError. The thumbnail writer lets it through to its caller.
    try {
        std::optional<zk::WriteBehind> pages;
        if (!zk::WriteBehind::current())
            pages.emplace();
        const auto table = TableOf(rows);
        WriteRows(run, ListOf(*table), args, false);
        if (pages)
            pages->finish();
    } catch (...) {
        ReportError(QString(), false);
    }
}

void MakeSingleListing(PublishRun& run)
{
    RunState& st = run.state();
    try {
        const bool thumbs = S(run, "PView") == QLatin1String("0");
        // The caption itself is the listing's key: the name table gives its
        // page name to the writer and to every link alike.
        st.ListingKey = st.SingleGroupId.isEmpty() ? st.PubCaptionEntireCatalog : st.SingleGroupId;
        st.ListingKeyKind = st.SingleGroupId.isEmpty() ? ListingKind::Caption
                            : st.CollectionMode        ? ListingKind::Collection
                                                       : ListingKind::Category;
        // The key above is set before the products are tested, so it stands in RunState even when
        // there is nothing to list.
        const Selection all = Everything(CatalogProducts(run));
        if (all.isEmpty())
            return;
        ListingArgs a;
        a.Collectiontype = st.CollectionMode ? 1 : 0;
        // These arguments must lead ListingKindOf() to the same kind as ListingKeyKind above. With
        // different kinds the writer and the links would read two different page names.
        if (!st.SingleGroupId.isEmpty()) {
            a.CatName = st.ListingKey;
        } else {
            a.CatName = st.PubCaptionEntireCatalog;
            a.blnCaption = true;
        }
        std::optional<zk::WriteBehind> pages;
        if (!zk::WriteBehind::current())
            pages.emplace();
        CallWriter(run, all, a, thumbs);
        if (pages)
            pages->finish();
    } catch (...) {
        ReportError(QString(), false);
    }
}

static void categoryListing(PublishRun& run, bool thumbs)
{
    const zk::Recordset cats = run.db().query(
        QStringLiteral("SELECT IdCat FROM tblCategories WHERE ParentId <> 'HeadRoot' "
                       "ORDER BY Category COLLATE LOCALIZED"));
    // The products are read once per run, in their order, and shared out to
    // their categories (ids compared as the CatId column does).
    const std::shared_ptr<const ProductTable> all = CatalogProducts(run);
    // The pages are written on other threads while the next are built (and,
    // within the listing step, while its next listings are built).
    std::optional<zk::WriteBehind> pages;
    if (!zk::WriteBehind::current())
        pages.emplace();
    for (const QVariantList& c : cats.rows()) {
        const Selection s = OfCategory(all, c.value(0));
        // A category without products of its own gets no page; products that belong to its
        // children do not count for it.
        if (s.isEmpty())
            continue;
        ListingArgs a;
        a.CatName = c.value(0).toString();
        CallWriter(run, s, a, thumbs);
        run.yieldNow();
    }
    if (pages)
        pages->finish();
}

void categoryThumbView(PublishRun& run) { categoryListing(run, true); }

void categoryListView(PublishRun& run)
{
    // The list view gives its errors to ReportError here, while categoryThumbView lets them reach
    // the caller.
    try {
        categoryListing(run, false);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Decides whether one listing can hold the whole presentation. It starts from yes and looks for a
// reason against: the Allimages switch, a switched-on group with at least one product, or products
// spread over more than one category or collection.
void DetermineSingleCat(PublishRun& run)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const QString P = st.RunProjectId;
    st.SingleGroupMode = true;
    if (F(run, "Allimages"))
        st.SingleGroupMode = false;
    for (const Group& g : kGroups) {
        if (!F(run, g.switchCol))
            continue;
        // One row is enough to know that the group is not empty. The column name comes from the
        // fixed table kGroups, while the project goes in as a parameter.
        const zk::Recordset rs = db.query(
            QStringLiteral("SELECT CatId FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = Images.PictId "
                           "WHERE tblPictures.%1 <> 0 AND Images.ProjectId = ? LIMIT 1")
                .arg(QLatin1String(g.productCol)),
            {P});
        if (!rs.isEmpty())
            st.SingleGroupMode = false;
    }
    // When neither categories nor collections yield an id, the mode can stay on with an empty
    // SingleGroupId. MakeSingleListing then writes the listing under the whole-catalogue caption.
    bool found = false;
    zk::Recordset ids;
    if (F(run, "Categorywise")) {
        ids = db.query(QStringLiteral("SELECT CatId FROM tblPictures INNER JOIN Images ON tblPictures.IDPict = "
                                      "Images.PictId WHERE Images.ProjectId = ?"),
                       {P});
        found = !ids.isEmpty();
    }
    // Collections are asked for only when categories gave nothing. CollectionMode is set as soon
    // as there are any, even if they turn out below to be several.
    if (!found && F(run, "Collectionwise")) {
        ids = db.query(QStringLiteral("SELECT DISTINCT CollectionId AS CatId FROM tblProjectCollection WHERE ProjectId = ?"),
                       {P});
        if (!ids.isEmpty()) {
            st.CollectionMode = true;
            found = true;
        }
    }
    // Ids are compared without regard to case: "c1" and "C1" keep the single mode on with the id
    // "c1", while "c1" and "c2" switch it off.
    if (st.SingleGroupMode && found) {
        const QString first = ids.rows().first().value(0).toString();
        for (const QVariantList& r : ids.rows()) {
            if (r.value(0).toString().compare(first, Qt::CaseInsensitive) != 0) {
                st.SingleGroupMode = false;
                break;
            }
        }
        if (st.SingleGroupMode)
            st.SingleGroupId = first;
    } else if (!found && F(run, "Allimages")) {
        // A marker and not the name of a listing: WriteGatewayPage treats it like an empty key
        // when it looks for the first category or collection.
        st.ListingKey = QStringLiteral("allimages");
    }
}

void SetImgHeightWidth(PublishRun& run)
{
    RunState& st = run.state();
    const zk::Recordset rs = run.db().query(QStringLiteral("SELECT IStyle FROM CustomCD WHERE ProjectId = ?"),
                                            {st.RunProjectId});
    if (rs.isEmpty())
        throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No current record (settings of the presentation)."));
    const QString style = rs.text(QStringLiteral("IStyle"));
    // Styles 0, 1 and 2 give a square box of 450, 400 or 300. Any other style leaves the sizes in
    // RunState as they were.
    const int box = style == QLatin1String("0") ? 450 : style == QLatin1String("1") ? 400 : style == QLatin1String("2") ? 300 : 0;
    if (box > 0)
        st.DetailBoxWidth = st.DetailBoxHeight = box;
}

// ---- Groups, collections, gateway ------------------------------------------

void groupCollection(PublishRun& run, int group)
{
    if (group < 1 || group > 4)
        return;
    const Group& g = kGroups[group - 1];
    RunState& st = run.state();
    Selection s;
    // Taken from this table in every kind of presentation, since its query has the group columns
    // that the offer and album queries lack.
    s.table = PictureProducts(run);
    // Group numbers start at 1 and bits at 0: group 3 is tested with 1u << 2, which is 4.
    for (int i = 0; i < s.table->groups.size(); ++i)
        if (s.table->groups.at(i) & (1u << (group - 1)))
            s.picked.append(i);
    if (s.isEmpty())
        return;
    ListingArgs a;
    // The caption is the key of the listing as well as its title, so two groups with the same
    // caption would share one name in the table of page names.
    a.CatName = st.*(g.caption);
    a.blnCaption = true;
    std::optional<zk::WriteBehind> pages;
    if (!zk::WriteBehind::current())
        pages.emplace();
    CallWriter(run, s, a, S(run, "PView") == QLatin1String("0"));
    if (pages)
        pages->finish();
}

// The products of one collection, or (every) those of all the presentation's
// collections, in their order.
static Selection CollectionProducts(PublishRun& run, const QString& collectionId, bool every = false)
{
    const QString P = run.state().RunProjectId;
    // An album needs a query of its own because its prices come from AlbumItem. For other kinds
    // the collection only picks rows from the table that is already held.
    if (I(run, "Catalogtype") == 4) {
        const QString where = QStringLiteral(
                                  " WHERE Images.ProjectId = ? AND Images.includeimage <> 0 AND tblPictures.Flag = 0 "
                                  "AND Images.PictId IN (SELECT Pictid FROM tblProjectCollection WHERE ")
                              + (every ? QString() : QStringLiteral("CollectionId = ? AND "))
                              + QStringLiteral("ProjectId = ?) ORDER BY Images.[Index]");
        // In the order of the question marks: the album in the join, the project, the collection
        // where one is asked for, and the project again in the inner query.
        zk::Params params{AlbumId(run), P};
        if (!every)
            params.append(collectionId);
        params.append(P);
        return Everything(TableOf(run.db().query(
            QStringLiteral("SELECT ") + kAlbumPrices + kProductColumns
                + QStringLiteral(" FROM (tblPictures INNER JOIN Images ON tblPictures.IDPict = Images.PictId) INNER JOIN "
                                 "AlbumItem ON tblPictures.IDPict = AlbumItem.PictId AND AlbumItem.AlbumId = ?")
                + where,
            params)));
    }
    // The presentation's products whose id the collection lists (compared as
    // the NOCASE columns do).
    zk::Params params;
    if (!every)
        params.append(collectionId);
    params.append(P);
    QSet<QString> members;
    for (const QVariantList& r :
         run.db()
             .query(QStringLiteral("SELECT Pictid FROM tblProjectCollection WHERE ")
                        + (every ? QString() : QStringLiteral("CollectionId = ? AND ")) + QStringLiteral("ProjectId = ?"),
                    params)
             .rows())
        if (!r.value(0).isNull())
            members.insert(NoCaseKey(r.value(0).toString()));
    Selection s;
    s.table = PictureProducts(run);
    // Goes through the products and not through the members, which keeps the presentation's order
    // and lists a product once even when the collection names it twice.
    for (int i = 0; i < s.table->pictKeys.size(); ++i)
        if (members.contains(s.table->pictKeys.at(i)))
            s.picked.append(i);
    return s;
}

// The listing of every collection of the presentation that has products:
// its id and its products, in their order.
static QVector<QPair<QString, Selection>> CollectionListings(PublishRun& run)
{
    const QString P = run.state().RunProjectId;
    const zk::Recordset ids = run.db().query(
        QStringLiteral("SELECT DISTINCT CollectionId FROM tblProjectCollection WHERE ProjectId = ?"), {P});
    // The products of every collection are read once, in their order, and
    // shared out by membership (ids compared as the NOCASE columns do): a
    // query per collection cost more than its listing.
    QHash<QString, QSet<QString>> members;
    for (const QVariantList& m :
         run.db()
             .query(QStringLiteral("SELECT CollectionId, Pictid FROM tblProjectCollection WHERE ProjectId = ?"), {P})
             .rows())
        if (!m.value(0).isNull() && !m.value(1).isNull())
            members[NoCaseKey(m.value(0).toString())].insert(NoCaseKey(m.value(1).toString()));
    // For an album the products of all collections are read by one query with the album's prices;
    // for other kinds the shared table serves. All the selections made below point into this one
    // table.
    const std::shared_ptr<const ProductTable> all =
        I(run, "Catalogtype") == 4 ? CollectionProducts(run, QString(), true).table : PictureProducts(run);
    QHash<QString, QVector<int>> places;   // id -> its rows in the products' order
    for (int i = 0; i < all->pictKeys.size(); ++i)
        places[all->pictKeys.at(i)].append(i);
    QVector<QPair<QString, Selection>> listings;
    for (const QVariantList& r : ids.rows()) {
        const QString c = r.value(0).toString();
        const auto found = members.constFind(NoCaseKey(c));
        if (found == members.constEnd())
            continue;
        Selection s;
        s.table = all;
        for (const QString& member : *found)
            s.picked += places.value(member);
        // The members come out of a set in no fixed order, so sorting the positions restores the
        // order of the presentation: 7, 2, 5 becomes 2, 5, 7.
        std::sort(s.picked.begin(), s.picked.end());
        if (s.isEmpty())
            continue;
        listings.append({c, s});
    }
    return listings;
}

void collectionView(PublishRun& run, int style)
{
    // Style 0 writes thumbnails and 1 list rows; any other value writes nothing.
    if (style != 0 && style != 1)
        return;
    const QVector<QPair<QString, Selection>> listings = CollectionListings(run);
    std::optional<zk::WriteBehind> pages;
    if (!zk::WriteBehind::current())
        pages.emplace();
    for (const auto& listing : listings) {
        ListingArgs a;
        a.CatName = listing.first;
        a.Collectiontype = 1;
        CallWriter(run, listing.second, a, style == 0);
    }
    if (pages)
        pages->finish();
}

ListingPageCounts::ListingPageCounts(PublishRun& run)
{
    // Every writer of a listing pages it by the run's view: thumbnails with
    // view "0", else list rows (the fewer a page, so never fewer pages).
    const bool thumbs = S(run, "PView") == QLatin1String("0");
    // The same reckoning as in WriteListing, lower bounds included. The two must agree, because a
    // count that is too small would leave page files of a listing unclaimed in the table of names.
    const int rowPage = std::max(1, I(run, "RowPage"));
    const int perPage = thumbs ? rowPage * std::max(1, I(run, "ColPage")) : rowPage;
    const bool singlePage = F(run, "SPage");
    const auto count = [&](ListingKind kind, const QString& key, qsizetype products) {
        // A listing without products gets no entry, and pages() then answers 0 for it.
        if (products <= 0)
            return;
        const int pages = ListingPageCount(int(std::min<qsizetype>(products, std::numeric_limits<int>::max())),
                                           perPage, singlePage);
        // One key can come up more than once, as when the single group's id is also a category.
        // The larger count is kept, so that the name covers the longer listing. Ids are folded,
        // while captions are compared as they stand.
        int& held = m_pages[QString::number(int(kind)) + (kind == ListingKind::Caption ? key : NoCaseKey(key))];
        held = std::max(held, pages);
    };
    RunState& st = run.state();
    // The categories' own products.
    const std::shared_ptr<const ProductTable> catalogue = CatalogProducts(run);
    for (auto it = catalogue->byCategory.cbegin(); it != catalogue->byCategory.cend(); ++it)
        count(ListingKind::Category, it.key(), it->size());
    // All products: their own listing, the single listing under the
    // whole-catalogue caption or the single group's key.
    const qsizetype all = catalogue->products.size();
    count(ListingKind::Caption, st.strAllimagescaption, all);
    count(ListingKind::Caption, st.PubCaptionEntireCatalog, all);
    if (!st.SingleGroupId.isEmpty())
        count(st.CollectionMode ? ListingKind::Collection : ListingKind::Category, st.SingleGroupId, all);
    // The groups.
    const std::shared_ptr<const ProductTable> pictures = PictureProducts(run);
    for (int g = 0; g < 4; ++g)
        count(ListingKind::Caption, st.*(kGroups[g].caption),
              std::count_if(pictures->groups.cbegin(), pictures->groups.cend(),
                            [g](quint8 bits) { return (bits & (1u << g)) != 0; }));
    // The collections.
    for (const auto& listing : CollectionListings(run))
        count(ListingKind::Collection, listing.first, listing.second.picked.size());
}

int ListingPageCounts::pages(const QString& key, ListingKind kind) const
{
    // The key has to be put together just as in the constructor, or listings that were counted
    // would be answered with 0.
    return m_pages.value(QString::number(int(kind)) + (kind == ListingKind::Caption ? key : NoCaseKey(key)), 0);
}

static zk::Recordset GatewayProducts(PublishRun& run, int group)
{
    const QString P = run.state().RunProjectId;
    const bool album = I(run, "Catalogtype") == 4;
    // tblPictures.* brings price columns of the same names, so the album's prices are put first:
    // readers take the first of equal names.
    QString sql = QStringLiteral("SELECT ") + (album ? kAlbumPrices : QString())
                  + QStringLiteral("tblPictures.*, Images.*, g.sequenceno AS GatewaySequence FROM (tblPictures INNER "
                                   "JOIN Images ON tblPictures.IDPict = Images.PictId) INNER JOIN tblProjectgatewaypgimgs g "
                                   "ON Images.PictId = g.Pictid ");
    zk::Params params;
    if (album) {
        sql += QStringLiteral("INNER JOIN AlbumItem ON tblPictures.IDPict = AlbumItem.PictId AND AlbumItem.AlbumId = ? ");
        // Appended here because its question mark stands in the join, before those of the WHERE
        // part.
        params.append(AlbumId(run));
    }
    sql += QStringLiteral("WHERE g.Projectid = ? AND Images.ProjectId = ? AND Images.includeimage <> 0 AND "
                          "tblPictures.Flag = 0");
    params.append(P);
    params.append(P);
    // Group 0 takes the gateway products of all types, and 1 to 4 those of one group.
    if (group > 0) {
        sql += QStringLiteral(" AND g.type = ?");
        params.append(group);
    }
    sql += QStringLiteral(" ORDER BY g.sequenceno");
    return run.db().query(sql, params);
}

// Returns a table of cells, not a page. A group without products gives an empty text, which
// WriteGatewayPage takes as the sign to leave out the group's heading too.
QString Gatewaypagestyle3(PublishRun& run, int group)
{
    const auto table = TableOf(GatewayProducts(run, group));
    const int info = getDisplayInfoCount(run);
    if (table->products.isEmpty())
        return QString();
    const QString cellpad = HtmlAttr(S(run, "cellpad")), cellspace = HtmlAttr(S(run, "cellspace"));
    const std::shared_ptr<const ListingCellLook> look = CellLook(run);
    const QVector<ProductRow>& rows = table->products;
    QString out;
    if (S(run, "Pview") == QLatin1String("0")) {
        const int colPage = std::max(1, I(run, "ColPage"));
        out = QStringLiteral("<Table CellPadding=") + cellpad + QStringLiteral(" CellSpacing=") + cellspace
              + QStringLiteral(">") + CRLF;
        for (qsizetype next = 0; next < rows.size();) {
            run.yieldNow();
            out += QStringLiteral("<tr Valign=") + HtmlAttr(S(run, "CellVAlign")) + QStringLiteral(">") + CRLF;
            // The last argument asks for paths as seen from the start page, where this table is
            // placed.
            for (int c = 0; c < colPage && next < rows.size(); ++c)
                AddThumbCell(out, run, *look, info, rows.at(next++), true);
            out += QStringLiteral("</tr>") + CRLF;
        }
        out += QStringLiteral("</Table>");
    } else {
        out = QStringLiteral("<Table width=100% CellPadding=") + cellpad + QStringLiteral(" CellSpacing=") + cellspace
              + QStringLiteral(">") + CRLF;
        for (const ProductRow& p : rows) {
            AddListRow(out, run, *look, p, true);
            out += CRLF;
        }
        out += QStringLiteral("</Table>");
    }
    return out;
}

static void WriteGatewayPage(PublishRun& run)
{
    RunState& st = run.state();
    // Type 0 shows one of the run's listings as the start page, 1 the chosen gateway products in
    // one table, and 2 a block for each group. Another type writes no page.
    const int type = I(run, "Gatewaypagetype");
    const bool thumbs = S(run, "Pview") == QLatin1String("0");
    if (type == 0) {
        ListingArgs a;
        a.forRootlevel = true;
        Selection rs;
        const std::shared_ptr<const ProductTable> base = CatalogProducts(run);
        const bool pstyle1 = S(run, "PStyle") == QLatin1String("1");
        // Both cases list all products. They differ in the key: the single group's id when there
        // is one and PStyle is not "1", otherwise the whole-catalogue caption, so that the page
        // numbers link to the files of the matching listing.
        if (pstyle1 || st.SingleGroupMode) {
            rs = Everything(base);
            if (pstyle1 || st.SingleGroupId.isEmpty()) {
                // The single listing of all products (MakeSingleListing's key).
                st.ListingKey = st.PubCaptionEntireCatalog;
                st.ListingKeyKind = ListingKind::Caption;
                a.CatName = st.PubCaptionEntireCatalog;
                a.blnCaption = true;
                a.Collectiontype = pstyle1 ? 0 : (st.CollectionMode ? 1 : 0);
            } else {
                a.CatName = st.SingleGroupId;
                a.Collectiontype = st.CollectionMode ? 1 : 0;
            }
        } else {
            // The first listing written: the first category with products,
            // else the first collection with products, else all products.
            QString key = st.ListingKey.trimmed();
            // A key left by an earlier step is used as it is. Only an empty one or the marker
            // "allimages" starts the search, which follows the order in which categoryListing
            // writes, so that the first listing written is found.
            if (F(run, "Categorywise") && (key.isEmpty() || key == QLatin1String("allimages"))) {
                const zk::Recordset cats = run.db().query(
                    QStringLiteral("SELECT IdCat FROM tblCategories WHERE ParentId <> 'HeadRoot' "
                                   "ORDER BY Category COLLATE LOCALIZED"));
                for (const QVariantList& c : cats.rows()) {
                    if (!OfCategory(base, c.value(0)).isEmpty()) {
                        key = c.value(0).toString();
                        break;
                    }
                }
            }
            if (F(run, "Categorywise") && !key.isEmpty() && key != QLatin1String("allimages")) {
                rs = OfCategory(base, key);
                a.CatName = key;
                a.Collectiontype = 0;
            }
            // Reached with products still missing. The key is tried as a collection first; if it
            // names none with products, the presentation's collections are gone through until one
            // has some.
            if (rs.isEmpty() && F(run, "Collectionwise")) {
                QString c = key;
                if (c.isEmpty() || c == QLatin1String("allimages") || CollectionProducts(run, c).isEmpty()) {
                    c.clear();
                    for (const QVariantList& r :
                         run.db()
                             .query(QStringLiteral("SELECT DISTINCT CollectionId FROM tblProjectCollection WHERE ProjectId = ?"),
                                    {st.RunProjectId})
                             .rows()) {
                        if (!CollectionProducts(run, r.value(0).toString()).isEmpty()) {
                            c = r.value(0).toString();
                            break;
                        }
                    }
                }
                if (!c.isEmpty()) {
                    rs = CollectionProducts(run, c);
                    // This changes the run's state and not just this page, so steps that read
                    // CollectionMode afterwards see it switched on.
                    st.CollectionMode = true;
                    a.CatName = c;
                    a.Collectiontype = 1;
                }
            }
            if (rs.isEmpty() && F(run, "Allimages")) {
                rs = Everything(base);
                st.ListingKey = st.strAllimagescaption;
                st.ListingKeyKind = ListingKind::Caption;
                a.CatName = st.strAllimagescaption;
                a.Collectiontype = 0;
                a.blnCaption = true;
            }
            if (rs.isEmpty() && a.CatName.isEmpty()) {
                // Nothing listed by group: the start page lists all products.
                rs = Everything(base);
                a.CatName = st.PubCaptionEntireCatalog;
                a.blnCaption = true;
            }
        }
        CallWriter(run, rs, a, thumbs);
        return;
    }
    if (type == 1) {
        st.ListingTitle = kGatewayTitle;
        const zk::Recordset rs = GatewayProducts(run, 0);
        // CatName stays empty, which makes WriteListing put all products on one page without page
        // numbers and set the gateway title itself.
        ListingArgs a;
        a.forRootlevel = true;
        CallWriter(run, rs, a, thumbs);
        return;
    }
    if (type != 2)
        return;
    // Title, heading and bar come before the head, which reads the first two and adds to the
    // third. With no pages and no heading the bar gets neither a caption nor page links.
    st.ListingTitle = kGatewayTitle;
    st.ListingHeading.clear();
    st.ListingHeadingBar.clear();
    const QString head = collectionCommonstr(run, 0, 0, QString(), true, ListingKind::Caption);
    // The frame is built around a marker that the content replaces at the end. replace() changes
    // each occurrence, so the marker must not turn up anywhere else in the frame.
    const QString body = mergeInmaintable(run, QStringLiteral("xxxPagecontentxxx"), true);
    // In the order of kGroups; group g takes the entry g - 1.
    const QString* captions[] = {&st.Captions.strNewitemscaption, &st.Captions.strHotitemscaption,
                                 &st.Captions.strSpecialitycaption, &st.Captions.strSpecialofferscaption};
    QString blocks;
    for (int g = 1; g <= 4; ++g) {
        const QString block = Gatewaypagestyle3(run, g);
        if (block.isEmpty())
            continue;
        blocks += QStringLiteral("<Table CellPadding=") + HtmlAttr(S(run, "cellpad")) + QStringLiteral(" width=100%>")
                  + CRLF + QStringLiteral("<tr>") + QStringLiteral("<td class=collectionsubnavigation>")
                  + fullpgContentCSSreference(run, 5, HtmlEscape(*captions[g - 1]), true, 0) + QStringLiteral("</td>")
                  + QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF + block + CRLF;
    }
    // Stays empty when no group has products. The marker is then replaced by nothing and the page
    // shows just its frame.
    QString content;
    if (!blocks.isEmpty())
        content = CRLF + QStringLiteral("<table width=100%>") + QStringLiteral("<tr>") + QStringLiteral("<td>") + CRLF
                  + blocks + CRLF + QStringLiteral("</td>") + QStringLiteral("</tr>") + QStringLiteral("</table>") + CRLF;
    QString page = head + QString(body).replace(QStringLiteral("xxxPagecontentxxx"), content) + CRLF
                   + QStringLiteral("</BODY></HTML>");
    WritePublishedFile(page, QDir(st.OutputPath).filePath(st.StartPageName + PubNames::PageExtension));
}

void makeProductPg(PublishRun& run)
{
    // The page is written on another thread too.
    std::optional<zk::WriteBehind> pages;
    if (!zk::WriteBehind::current())
        pages.emplace();
    WriteGatewayPage(run);
    if (pages)
        pages->finish();
}

void InstallListingAndDetailBuilders(PublishingHooks& h)
{
    h.SetImgHeightWidth = SetImgHeightWidth;
    h.DetermineSingleCat = DetermineSingleCat;
    h.MakeSingleListing = MakeSingleListing;
    h.categoryThumbView = categoryThumbView;
    h.categoryListView = categoryListView;
    // This hook and the next must hold the plain functions: IsOwnWriter compares their addresses,
    // and a lambda around them would make CallWriter build a recordset for each listing.
    h.MakeThumbViewPages = MakeThumbViewPages;
    h.MakeListViewPages = MakeListViewPages;
    h.makeProductPg = makeProductPg;
    h.collectionView = collectionView;
    h.catalogTypesql = catalogTypesql;
    h.newitemCollection = [](PublishRun& run) { groupCollection(run, 1); };
    h.hotitemCollection = [](PublishRun& run) { groupCollection(run, 2); };
    h.specialityCollection = [](PublishRun& run) { groupCollection(run, 3); };
    h.specialofferCollection = [](PublishRun& run) { groupCollection(run, 4); };
    // The hook's signature has no kind, so the one that WriteListing stored last is used. The
    // recordset it is given is not needed here.
    h.collectionCommonstr = [](PublishRun& run, int noPages, int currPage, const QString& CatName, const zk::Recordset&,
                               bool forRootlevel) {
        return collectionCommonstr(run, noPages, currPage, CatName, forRootlevel, run.state().CurrentListingKind);
    };
    h.thumbviewContent = [](PublishRun& run, int count, const zk::Recordset& product, const zk::Recordset&,
                            bool forRootlevel) { return thumbviewContent(run, count, product, forRootlevel); };
    h.listviewContent = [](PublishRun& run, const zk::Recordset& product, const zk::Recordset&, bool forRootlevel) {
        return listviewContent(run, product, forRootlevel);
    };
    // The leading :: reaches the global function that takes a project id. The function of the same
    // name in this namespace hides it, and that one itself calls this hook.
    h.getDisplayInfoCount = [](PublishRun& run) { return ::getDisplayInfoCount(run.state().RunProjectId); };
    h.getCategoryName = getCategoryName;
    h.getCatlevelstr = getCatlevelstr;
    InstallDetailBuilders(h);
}

}  // namespace zk::publishing
