#include "catalogue/ProductDetail.h"

#include "captions/Captions.h"
#include "catalogue/NumberFormat.h"
#include "core/ErrModule.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QVariant>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

bool isBlank(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

[[noreturn]] void typeMismatch()
{
    zk::throwRuntimeError(zk::RuntimeError::TypeMismatch, QStringLiteral("Type mismatch"));
}

// A stored measure or amount as a number: blank is 0, a text that is not a
// number is a type mismatch.
double numberOf(const QVariant& v)
{
    if (isBlank(v))
        return 0;
    if (v.typeId() == QMetaType::QString) {
        QString t = v.toString().trimmed();
        t.remove(QLatin1Char(','));
        if (!NumberFormat::IsNumeric(t))
            typeMismatch();
        return t.toDouble();
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        typeMismatch();
    return d;
}

// The value as it would be written into the text: a stored text as it is, a
// stored number in the general number form.
QString textOf(const QVariant& v)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return NumberFormat::General(v.toDouble());
}

struct Line {
    QString caption;
    QString htmlValue;   // empty: no HTML row
    bool html = false;
    QString plain;       // the whole plain line; empty: no line
    bool hasPlain = false;
};

}  // namespace

QString DetailHtmlRow(const QString& caption, const QString& value)
{
    return QStringLiteral("<tr><td width=20% valign=top ><FONT color=#000000 face=Verdana Size = 2><STRONG>") + caption
        + QStringLiteral("</STRONG></FONT></td>")
        + QStringLiteral("<td width=10></td><td ><FONT color=#0000ff face=Arial size=2><STRONG>") + value
        + QStringLiteral("</STRONG></FONT></td></tr>");
}

namespace {

// The product columns the texts are built from; `u.Id` tells whether the
// product's unit exists.
const QString kDetailColumns = QStringLiteral(
    "p.IDPict AS DetailPictId, p.ItemCode, p.ItemName, p.PriceInd, p.Dimension, p.ItemL, p.ItemW, p.ItemH, "
    "p.CBM, p.CBF, p.ItemWeight, p.ShippingRate, p.AddInfo1, p.AddInfo2, p.AddInfo3, p.AddInfo4, p.AddInfo5, "
    "p.Briefnote, u.UnitofM, u.Id AS DetailUnitId");

// Builds both variants from the current row of `rs` (kDetailColumns);
// `albumPrice`, when given, is the album item's own price. Throws on an error.
// Both stay empty when the row has no product or the product no unit.
void buildFromRow(const zk::Recordset& rs, const QVariant* albumPrice, ProductDetailTexts& out)
{
    double price = 0;
    if (albumPrice)
        price = numberOf(*albumPrice);
    if (rs.value(QStringLiteral("DetailPictId")).isNull() || rs.value(QStringLiteral("DetailUnitId")).isNull())
        return;
    {
        if (!albumPrice)
            price = numberOf(rs.value(QStringLiteral("PriceInd")));
        price = NumberFormat::Round(price, 2);
        QString html = QStringLiteral("<html><head><title>Comments</title></head><body topmargin=0>") + kCrLf
            + QStringLiteral("<table width='100%' border='0'>");
        QString plain;
        auto add = [&](const QString& caption, bool htmlTest, const QString& htmlValue, bool plainTest,
                       const QString& plainLine) {
            // Captions and values are typed by users: text, never markup.
            if (htmlTest)
                html += DetailHtmlRow(zk::HtmlEscape(caption), zk::HtmlEscape(htmlValue));
            if (plainTest)
                plain += plainLine + kCrLf;
        };

        // Code and name.
        const QVariant code = rs.value(QStringLiteral("ItemCode"));
        const QVariant name = rs.value(QStringLiteral("ItemName"));
        add(CaptionItemCode, !isBlank(code), textOf(code), true, CaptionItemCode + QStringLiteral(":- ") + textOf(code));
        add(CaptionItemName, !isBlank(name), textOf(name), true, CaptionItemName + QStringLiteral(" :- ") + textOf(name));

        // Price.
        add(CaptionPrice, price != 0, CurrencySymbol + NumberFormat::Format(price, NumberFormat::PriceHtml), price != 0,
            QLatin1Char(' ') + CaptionPrice + QStringLiteral(" :- ") + CurrencySymbol
                + NumberFormat::Format(price, NumberFormat::PricePlain));

        // Dimension text.
        const QVariant dimension = rs.value(QStringLiteral("Dimension"));
        add(CaptionDimension, !isBlank(dimension), textOf(dimension), !isBlank(dimension),
            CaptionDimension + QStringLiteral("  :- ") + textOf(dimension));

        // Length, width, height.
        const QString measureSuffix = DimensionUnit == 0 ? QStringLiteral(" CM") : QStringLiteral(" IN");
        const struct {
            const char* column;
            const QString& caption;
        } measures[] = {{"ItemL", CaptionLength}, {"ItemW", CaptionWidth}, {"ItemH", CaptionHeight}};
        for (const auto& m : measures) {
            const QVariant v = rs.value(QString::fromLatin1(m.column));
            const bool present = !isBlank(v) && numberOf(v) != 0;
            const QString value = textOf(v).trimmed() + measureSuffix;
            add(m.caption, present, value, present, m.caption + QStringLiteral(" :- ") + value);
        }

        // Volume in the shown unit.
        if (VolumeUnit == 0 || VolumeUnit == 1) {
            const QVariant v = rs.value(VolumeUnit == 0 ? QStringLiteral("CBM") : QStringLiteral("CBF"));
            const double amount = numberOf(v);
            const QString value = textOf(v) + (VolumeUnit == 0 ? QStringLiteral(" M") : QStringLiteral(" F"));
            add(CaptionVolume, amount > 0, value, amount != 0, CaptionVolume + QStringLiteral(" :- ") + value);
        }

        // Weight with its unit.
        const double weight = numberOf(rs.value(QStringLiteral("ItemWeight")));
        const QString weightText =
            NumberFormat::General(weight) + QLatin1Char(' ') + rs.text(QStringLiteral("UnitofM"));
        add(CaptionWeight, weight > 0, weightText, weight > 0, CaptionWeight + QStringLiteral(" :- ") + weightText);

        // Shipping rate, without the currency symbol.
        const double rate = numberOf(rs.value(QStringLiteral("ShippingRate")));
        add(CaptionShippingRate, rate > 0, NumberFormat::General(rate), rate > 0,
            CaptionShippingRate + QStringLiteral(" :- ") + NumberFormat::General(rate));

        // The five custom fields.
        const QString* customCaptions[] = {&CaptionCustomField1, &CaptionCustomField2, &CaptionCustomField3,
                                           &CaptionCustomField4, &CaptionCustomField5};
        for (int i = 0; i < 5; ++i) {
            const QVariant v = rs.value(QStringLiteral("AddInfo%1").arg(i + 1));
            add(*customCaptions[i], !isBlank(v), textOf(v), !isBlank(v),
                QLatin1Char(' ') + *customCaptions[i] + QStringLiteral(":- ") + textOf(v));
        }

        // Brief note.
        const QVariant brief = rs.value(QStringLiteral("Briefnote"));
        add(CaptionBriefNotes, !isBlank(brief), textOf(brief), !isBlank(brief),
            CaptionBriefNotes + QStringLiteral(" :- ") + textOf(brief));

        html += QStringLiteral("</table></body></html>");
        out.plain = plain;
        out.html = html;
    }
}

// Reads the product (or the album item and its product) and builds both
// variants; throws on an error.
void buildTexts(const QString& id, bool albumItem, ProductDetailTexts& out)
{
    if (albumItem) {
        bool ok = false;
        const qint64 itemId = id.trimmed().toLongLong(&ok);
        if (!ok)
            typeMismatch();
        zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT a.PriceInd AS AlbumPrice, ") + kDetailColumns
                + QStringLiteral(" FROM AlbumItem a LEFT JOIN tblPictures p ON p.IDPict = a.PictId "
                                 "LEFT JOIN TblUnitOfMeasure u ON u.Id = p.ItemUnit WHERE a.ItemId = ?"),
            {itemId});
        if (rs.eof())
            return;
        const QVariant price = rs.value(QStringLiteral("AlbumPrice"));
        buildFromRow(rs, &price, out);
        return;
    }
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT ") + kDetailColumns
            + QStringLiteral(" FROM tblPictures p LEFT JOIN TblUnitOfMeasure u ON u.Id = p.ItemUnit "
                             "WHERE p.IDPict = ?"),
        {id});
    if (rs.eof())
        return;
    buildFromRow(rs, nullptr, out);
}

}  // namespace

QString ProductDetailColumns() { return kDetailColumns; }

ProductDetailTexts BuildProductDetailTextsFromRow(const zk::Recordset& row, const QVariant* albumPrice)
{
    ProductDetailTexts texts;
    try {
        buildFromRow(row, albumPrice, texts);
        return texts;
    } catch (...) {
        ReportError(QString(), false);
        return ProductDetailTexts();
    }
}

ProductDetailTexts BuildProductDetailTexts(const QString& id, bool albumItem)
{
    ProductDetailTexts texts;
    try {
        buildTexts(id, albumItem, texts);
        return texts;
    } catch (...) {
        ReportError(QString(), false);
        return ProductDetailTexts();
    }
}

QString BuildProductDetailHtml(bool asHtml, const QString& id, bool albumItem)
{
    const ProductDetailTexts texts = BuildProductDetailTexts(id, albumItem);
    return asHtml ? texts.html : texts.plain;
}
