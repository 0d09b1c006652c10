#include "catalogue/ProductDetail.h"

#include "captions/Captions.h"
#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/HtmlText.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "platform/Error.h"

#include <QVariant>

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// How every detail page this builder makes begins.
const QLatin1String kDetailPageHead("<html><head><title>Comments</title></head><body topmargin=0>\r\n"
                                    "<table width='100%' border='0'>");

bool isBlank(const QVariant& v)
{
    if (v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::LongLong:
    case QMetaType::Int:
        return false;   // a number always shows digits
    case QMetaType::QString: {
        const QString& t = *static_cast<const QString*>(v.constData());
        for (const QChar c : t)
            if (!c.isSpace())
                return false;
        return true;
    }
    default:
        return v.toString().trimmed().isEmpty();
    }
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
        const std::optional<double> n = NumberInput::ReadStored(v.toString());
        if (!n)
            typeMismatch();
        return *n;
    }
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        typeMismatch();
    return d;
}

// The value as it would be written into the text: a stored text as it is, a
// stored number in the general number form with `marks` (the user's).
QString textOf(const QVariant& v, const NumberFormat::Marks& marks)
{
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return NumberFormat::General(v.toDouble(), marks);
}

// A measure or volume as written into the text: a stored number text with the
// locale's marks (its digits as stored), a stored number in the general form.
QString numberText(const QVariant& v, const NumberFormat::Marks& marks)
{
    if (v.typeId() == QMetaType::QString)
        return NumberFormat::Stored(v, marks);
    return textOf(v, marks);
}

struct Line {
    QString caption;
    QString htmlValue;   // empty: no HTML row
    bool html = false;
    QString plain;       // the whole plain line; empty: no line
    bool hasPlain = false;
};

}  // namespace

namespace {

// The product columns the texts are built from; `u.Id` tells whether the
// product's unit exists.
const QString kDetailColumns = QStringLiteral(
    "p.IDPict AS DetailPictId, p.ItemCode, p.ItemName, p.PriceInd, p.Dimension, p.ItemL, p.ItemW, p.ItemH, "
    "p.CBM, p.CBF, p.ItemWeight, p.ShippingRate, p.AddInfo1, p.AddInfo2, p.AddInfo3, p.AddInfo4, p.AddInfo5, "
    "p.Briefnote, u.UnitofM, u.Id AS DetailUnitId");

// The positions of kDetailColumns in a recordset, looked up once for all its rows.
struct DetailColumns {
    enum { Id, Code, Name, Price, Dimension, L, W, H, Cbm, Cbf, Weight, Rate, Add1, Brief = Add1 + 5, Unit, UnitId, Count };
    int at[Count];

    explicit DetailColumns(const zk::Recordset& rs)
    {
        static const char* const kNames[Count] = {
            "DetailPictId", "ItemCode", "ItemName", "PriceInd", "Dimension", "ItemL", "ItemW", "ItemH", "CBM",
            "CBF", "ItemWeight", "ShippingRate", "AddInfo1", "AddInfo2", "AddInfo3", "AddInfo4", "AddInfo5",
            "Briefnote", "UnitofM", "DetailUnitId"};
        for (int i = 0; i < Count; ++i) {
            at[i] = rs.fieldIndex(QLatin1String(kNames[i]));
            if (at[i] < 0)   // the recordset lacks a column: the error a lookup by name gives
                rs.value(QLatin1String(kNames[i]));
        }
    }
};

void appendHtmlRow(QString& html, const QString& escapedCaption, const QString& escapedValue)
{
    html += QLatin1String("<tr><td width=20% valign=top ><FONT color=#000000 face=Verdana Size = 2><STRONG>");
    html += escapedCaption;
    html += QLatin1String("</STRONG></FONT></td><td width=10></td><td ><FONT color=#0000ff face=Arial size=2><STRONG>");
    html += escapedValue;
    html += QLatin1String("</STRONG></FONT></td></tr>");
}

// Builds both variants from one row of a recordset (kDetailColumns at `cols`);
// `albumPrice`, when given, is the album item's own price. Throws on an error.
// Both stay empty when the row has no product or the product no unit. Reads
// the row, the captions and the settings only: rows may be built side by side
// on several threads.
void buildFromRow(const QVariantList& row, const DetailColumns& cols, const QVariant* albumPrice,
                  ProductDetailTexts& out)
{
    double price = 0;
    if (albumPrice)
        price = numberOf(*albumPrice);
    const auto col = [&](int c) -> const QVariant& { return row.at(cols.at[c]); };
    if (col(DetailColumns::Id).isNull() || col(DetailColumns::UnitId).isNull())
        return;
    if (!albumPrice)
        price = numberOf(col(DetailColumns::Price));
    price = NumberFormat::Round(price, 2);
    // The marks of the user's locale, looked up once for the row (each lookup
    // takes a process-wide lock that the threads building rows side by side share).
    const NumberFormat::Marks marks{QLocale()};
    QString html;
    html.reserve(3072);
    html += kDetailPageHead;
    QString plain;
    plain.reserve(512);
    const auto add = [&](const QString& caption, bool htmlTest, const QString& htmlValue, bool plainTest,
                         const QString& plainLine) {
        // Captions and values are typed by users: text, never markup.
        if (htmlTest)
            appendHtmlRow(html, zk::HtmlEscape(caption), zk::HtmlEscape(htmlValue));
        if (plainTest) {
            plain += plainLine;
            plain += kCrLf;
        }
    };

    // Code and name.
    const QVariant code = col(DetailColumns::Code);
    const QVariant name = col(DetailColumns::Name);
    const QString codeText = textOf(code, marks);
    const QString nameText = textOf(name, marks);
    add(CaptionItemCode, !isBlank(code), codeText, true, CaptionItemCode + QLatin1String(":- ") + codeText);
    add(CaptionItemName, !isBlank(name), nameText, true, CaptionItemName + QLatin1String(" :- ") + nameText);

    // Price.
    if (price != 0)
        add(CaptionPrice, true, CurrencySymbol + NumberFormat::Format(price, NumberFormat::PriceHtml, marks), true,
            QLatin1Char(' ') + CaptionPrice + QLatin1String(" :- ") + CurrencySymbol
                + NumberFormat::Format(price, NumberFormat::PricePlain, marks));

    // Dimension text.
    const QVariant dimension = col(DetailColumns::Dimension);
    if (!isBlank(dimension)) {
        const QString t = textOf(dimension, marks);
        add(CaptionDimension, true, t, true, CaptionDimension + QLatin1String("  :- ") + t);
    }

    // Length, width, height.
    const QLatin1String measureSuffix(DimensionUnit == 0 ? " CM" : " IN");
    const struct {
        int column;
        const QString& caption;
    } measures[] = {{DetailColumns::L, CaptionLength}, {DetailColumns::W, CaptionWidth}, {DetailColumns::H, CaptionHeight}};
    for (const auto& m : measures) {
        const QVariant v = col(m.column);
        const bool present = !isBlank(v) && numberOf(v) != 0;
        if (present) {
            const QString value = numberText(v, marks).trimmed() + measureSuffix;
            add(m.caption, true, value, true, m.caption + QLatin1String(" :- ") + value);
        }
    }

    // Volume in the shown unit.
    if (VolumeUnit == 0 || VolumeUnit == 1) {
        const QVariant v = col(VolumeUnit == 0 ? DetailColumns::Cbm : DetailColumns::Cbf);
        const double amount = numberOf(v);
        if (amount != 0) {
            const QString value = numberText(v, marks) + QLatin1String(VolumeUnit == 0 ? " M" : " F");
            add(CaptionVolume, amount > 0, value, true, CaptionVolume + QLatin1String(" :- ") + value);
        }
    }

    // Weight with its unit.
    const double weight = numberOf(col(DetailColumns::Weight));
    if (weight > 0) {
        const QVariant unit = col(DetailColumns::Unit);
        const QString weightText =
            NumberFormat::General(weight, marks) + QLatin1Char(' ') + (unit.isNull() ? QString() : unit.toString());
        add(CaptionWeight, true, weightText, true, CaptionWeight + QLatin1String(" :- ") + weightText);
    }

    // Shipping rate, without the currency symbol.
    const double rate = numberOf(col(DetailColumns::Rate));
    if (rate > 0) {
        const QString rateText = NumberFormat::General(rate, marks);
        add(CaptionShippingRate, true, rateText, true, CaptionShippingRate + QLatin1String(" :- ") + rateText);
    }

    // The five custom fields.
    const QString* customCaptions[] = {&CaptionCustomField1, &CaptionCustomField2, &CaptionCustomField3,
                                       &CaptionCustomField4, &CaptionCustomField5};
    for (int i = 0; i < 5; ++i) {
        const QVariant v = col(DetailColumns::Add1 + i);
        if (!isBlank(v)) {
            const QString t = textOf(v, marks);
            add(*customCaptions[i], true, t, true, QLatin1Char(' ') + *customCaptions[i] + QLatin1String(":- ") + t);
        }
    }

    // Brief note.
    const QVariant brief = col(DetailColumns::Brief);
    if (!isBlank(brief)) {
        const QString t = textOf(brief, marks);
        add(CaptionBriefNotes, true, t, true, CaptionBriefNotes + QLatin1String(" :- ") + t);
    }

    html += QLatin1String("</table></body></html>");
    out.plain = plain;
    out.html = html;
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
        buildFromRow(rs.rows().at(rs.position()), DetailColumns(rs), &price, out);
        return;
    }
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("SELECT ") + kDetailColumns
            + QStringLiteral(" FROM tblPictures p LEFT JOIN TblUnitOfMeasure u ON u.Id = p.ItemUnit "
                             "WHERE p.IDPict = ?"),
        {id});
    if (rs.eof())
        return;
    buildFromRow(rs.rows().at(rs.position()), DetailColumns(rs), nullptr, out);
}

}  // namespace

QString ProductDetailColumns() { return kDetailColumns; }

bool IsBuiltDetailPage(const QString& page)
{
    return page.startsWith(kDetailPageHead);
}

QString DetailHtmlRow(const QString& caption, const QString& value)
{
    QString row;
    appendHtmlRow(row, caption, value);
    return row;
}

struct ProductDetailReader::Columns : DetailColumns {
    using DetailColumns::DetailColumns;
};

ProductDetailReader::ProductDetailReader(const zk::Recordset& rs) : m_rs(rs)
{
    try {
        m_columns = std::make_unique<Columns>(rs);
    } catch (...) {
        ReportError(QString(), false);
    }
}

ProductDetailReader::~ProductDetailReader() = default;

void ProductDetailReader::buildRowOrThrow(int row, const QVariant* albumPrice, ProductDetailTexts& out) const
{
    out = ProductDetailTexts();
    if (m_columns)
        buildFromRow(m_rs.rows().at(row), *m_columns, albumPrice, out);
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
