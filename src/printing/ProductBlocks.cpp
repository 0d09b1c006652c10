/*
 * Turns one product record into HTML table rows for the ticked fields. Lines decides which rows
 * qualify and prepares their escaped texts; FunReturnStr then dresses them as caption and value
 * cells, and SingleProductFunReturnStr puts both in one cell. Captions, units and the currency
 * symbol are shared state read during the call, so they must be set beforehand. The result holds
 * bare rows, and the caller supplies the table around them.
 */
#include "printing/ProductBlocks.h"

#include "captions/Captions.h"
#include "catalogue/NumberFormat.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"

namespace printing {

using zk::HtmlAttr;
using zk::HtmlEscape;

namespace {

// The pieces nest: kOpen leaves a font and a bold tag open, kValueCell closes them and opens the
// second cell, and kRowEnd closes that cell and the row. After kSingleOpen the bold tag is closed
// by hand. A change to one piece must keep this balance.
const QString kRowEnd = QStringLiteral("</font></td></tr>\r\n");
const QString kOpen = QStringLiteral("<tr><td align='left' width=30%><font face='Verdana' size='1'><b>");
const QString kOpenWide = QStringLiteral("<tr><td align='left'  width=30%><font face='Verdana' size='1'><b>");
const QString kValueCell = QStringLiteral("</b></font></td><td><font face='Verdana' size='1'>");
const QString kSingleOpen = QStringLiteral("<tr><td width=30%><font face='Verdana' size='1'><b>");

// A number column read as a number: Null, empty and blank count as 0; a text
// that is no number is a type mismatch, as comparing it with 0 would be.
double NumberOf(const QVariant& value)
{
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return 0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    // The exception passes through Lines and out of both row builders, so one bad number in a
    // ticked field yields no block at all.
    if (!ok)
        throw zk::AppError(13, QStringLiteral("FunReturnStr"), QStringLiteral("Type mismatch"));
    return d;
}

QString Text(const QVariant& value)
{
    return HtmlEscape(value.toString());
}

QString TrimBlanks(const QString& s)
{
    // Strips the plain space character alone, so tabs and line breaks count as content. For "  ab
    // " a stops at 2 and b at 4, giving "ab"; for a text of spaces a meets b and the result is
    // empty.
    qsizetype a = 0, b = s.size();
    while (a < b && s.at(a) == u' ')
        ++a;
    while (b > a && s.at(b - 1) == u' ')
        --b;
    return s.mid(a, b - a);
}

QString DimensionUnitText()
{
    return DimensionUnit == 0 ? QStringLiteral("(CM)") : QStringLiteral("(Inch)");
}

// One printed row before it is dressed as a two-cell or one-cell row.
struct Line {
    // Tells the row builders which label and spacing to use; the printed order comes from the
    // calls in Lines, not from this list.
    enum Kind { Code, Name, Price, Dimension, Length, Width, Height, Volume, Shipping, Weight, Custom, Notes } kind;
    QString caption;   // HTML
    QString value;     // HTML (two-cell form)
    QString singleValue;   // HTML (one-cell form)
};

// The rows that qualify, in the printed order. `single` selects the one-cell
// block's rules for empty dimension and custom-field texts.
QList<Line> Lines(const zk::Recordset& r, const FieldChoices& f, bool single)
{
    QList<Line> lines;
    // Escapes the caption itself but takes both values as finished HTML, so callers must escape
    // those first.
    auto add = [&lines](Line::Kind kind, const QString& caption, const QString& value, const QString& singleValue) {
        lines.append({kind, HtmlEscape(caption), value, singleValue});
    };
    auto textRow = [&](int box, Line::Kind kind, const QString& caption, const QString& column, bool emptyCounts) {
        if (!f[box])
            return;
        const QVariant v = r.value(column);
        // A Null column never gives a row. An empty text gives one with a blank value only where
        // emptyCounts is set.
        if (v.isNull() || (!emptyCounts && v.toString().isEmpty()))
            return;
        add(kind, caption, Text(v), Text(v));
    };
    auto lengthRow = [&](int box, Line::Kind kind, const QString& caption, const QString& column) {
        if (!f[box])
            return;
        const double d = NumberOf(r.value(column));
        // Zero and negative measures are left out, as are Null and blank ones, which NumberOf
        // turns into 0.
        if (d > 0) {
            const QString s = HtmlEscape(NumberFormat::General(d) + DimensionUnitText());
            add(kind, caption, s, s);
        }
    };

    // Code and name print even when empty, in both forms; the dimension and custom fields do so
    // only in the one-cell block.
    textRow(0, Line::Code, CaptionItemCode, QStringLiteral("ItemCode"), true);
    textRow(1, Line::Name, CaptionItemName, QStringLiteral("ItemName"), true);
    if (f[2]) {
        const double price = NumberOf(r.value(QStringLiteral("PriceInd")));
        if (price > 0) {
            const QString s = HtmlEscape(NumberFormat::Format(price, QStringLiteral("#,##.00")));
            add(Line::Price, CaptionPrice, s, s);
        }
    }
    textRow(3, Line::Dimension, CaptionDimension, QStringLiteral("Dimension"), single);
    lengthRow(4, Line::Length, CaptionLength, QStringLiteral("ItemL"));
    lengthRow(5, Line::Width, CaptionWidth, QStringLiteral("ItemW"));
    lengthRow(6, Line::Height, CaptionHeight, QStringLiteral("ItemH"));
    // With a unit other than 0 or 1 there is no column to read and the row is dropped. That is why
    // VolumeLabel can take anything but 0 as CBF.
    if (f[7] && (VolumeUnit == 0 || VolumeUnit == 1)) {
        const QVariant v = r.value(VolumeUnit == 0 ? QStringLiteral("CBM") : QStringLiteral("CBF"));
        const QString s = v.toString();
        // Volume is tested as text rather than through NumberOf, with zero recognised in the
        // spellings "0" and "0.0000".
        if (!v.isNull() && s != QLatin1String("0") && s != QLatin1String("0.0000") && !s.isEmpty())
            add(Line::Volume, CaptionVolume, HtmlEscape(NumberFormat::Stored(v)), HtmlEscape(NumberFormat::Stored(v)));
    }
    // Boxes 13 and 14 are handled before 8 to 12, so shipping rate and weight print above the
    // custom fields. Box numbers do not follow the printed order.
    if (f[13]) {
        const double rate = NumberOf(r.value(QStringLiteral("ShippingRate")));
        if (rate > 0) {
            const QString s = HtmlEscape(NumberFormat::Format(rate, QStringLiteral("#,##.00")));
            add(Line::Shipping, CaptionShippingRate, s, s);
        }
    }
    if (f[14]) {
        const double weight = NumberOf(r.value(QStringLiteral("ItemWeight")));
        if (weight > 0) {
            const QString w = NumberFormat::General(weight);
            const QString unit = r.value(QStringLiteral("UnitofM")).toString();
            // The two forms differ by a blank: weight text 2.5 with unit kg gives "2.5 kg" in two
            // cells and "2.5kg" in one.
            add(Line::Weight, CaptionWeight, HtmlEscape(w + u' ' + unit), HtmlEscape(w + unit));
        }
    }
    const QString* custom[5] = {&CaptionCustomField1, &CaptionCustomField2, &CaptionCustomField3,
                                &CaptionCustomField4, &CaptionCustomField5};
    for (int i = 0; i < 5; ++i)
        textRow(8 + i, Line::Custom, *custom[i], QStringLiteral("AddInfo%1").arg(i + 1), single);
    if (f[15]) {
        const QVariant v = r.value(QStringLiteral("Briefnote"));
        // Trimming serves the test alone: a note of nothing but spaces is skipped, while a printed
        // note keeps its outer spaces.
        if (!v.isNull() && !TrimBlanks(v.toString()).isEmpty())
            add(Line::Notes, CaptionBriefNotes, Text(v), Text(v));
    }
    return lines;
}

QString VolumeLabel()
{
    return VolumeUnit == 0 ? QStringLiteral("(CBM)") : QStringLiteral("(CBF)");
}

}  // namespace

QString FunReturnStr(const zk::Recordset& product, const FieldChoices& fields)
{
    QString out;
    for (const Line& l : Lines(product, fields, false)) {
        // The wide opening differs from the other by one extra blank between attributes, which
        // changes the HTML text but not how the row is shown.
        const bool wide = l.kind == Line::Name || l.kind == Line::Price || l.kind == Line::Dimension;
        out += wide ? kOpenWide : kOpen;
        out += l.caption;
        // The currency goes in the caption cell, as in "Price:($)", and is escaped here because,
        // unlike l.caption, it has not been through add.
        if (l.kind == Line::Price)
            out += QStringLiteral(":(") + HtmlEscape(CurrencySymbol) + u')' + kValueCell;
        else if (l.kind == Line::Volume)
            out += VolumeLabel() + u':' + kValueCell;
        else
            out += u':' + kValueCell;
        out += l.value + kRowEnd;
    }
    return out;
}

QString SingleProductFunReturnStr(const zk::Recordset& product, const FieldChoices& fields)
{
    QString out;
    for (const Line& l : Lines(product, fields, true)) {
        QString separator;
        // There is no default, so a new Kind needs its own case or its caption runs straight into
        // the value. Browsers normally collapse the runs of blanks to one.
        switch (l.kind) {
        case Line::Code: separator = QStringLiteral(":     "); break;
        case Line::Name: separator = QStringLiteral(":      "); break;
        case Line::Price: separator = QStringLiteral(":(") + HtmlEscape(CurrencySymbol) + u')'; break;
        case Line::Dimension: separator = QStringLiteral(": "); break;
        case Line::Length: separator = QStringLiteral(":   "); break;
        case Line::Width:
        case Line::Height: separator = QStringLiteral(":    "); break;
        case Line::Volume: separator = VolumeLabel() + u':'; break;
        case Line::Shipping: separator = QStringLiteral(":   "); break;
        case Line::Weight: separator = QStringLiteral(":    "); break;
        case Line::Custom:
        case Line::Notes: separator = QStringLiteral(":"); break;
        }
        out += kSingleOpen + l.caption + separator + QStringLiteral("</b>") + l.singleValue + kRowEnd;
    }
    return out;
}

}  // namespace printing
