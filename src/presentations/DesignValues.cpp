/*
 * Decides whether a text may stand as the value of a design column. DesignValueKindOf looks the
 * column up in a table of lower-cased names, and IsValidDesignValue sends the text to the check
 * for the kind it found; a column absent from the table passes unchecked. The font-format check
 * takes its markup apart and hands the attribute values back to the font-name, number and colour
 * checks. Nothing is kept between calls except the table and the patterns, which are built on
 * first use.
 */
#include "presentations/DesignValues.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// An empty text passes, so a caller that needs at least one character has to test for that itself.
bool allOf(const QString& text, bool (*ok)(QChar))
{
    for (QChar c : text)
        if (!ok(c))
            return false;
    return true;
}

// Plain ASCII ranges are compared because QChar::isDigit also accepts the digits of other scripts.
bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

const QHash<QString, DesignValueKind>& kinds()
{
    // Built once, on the first call. The keys are lower-cased here and DesignValueKindOf
    // lower-cases its argument; both are needed for the lookup to ignore case.
    static const QHash<QString, DesignValueKind> table = [] {
        QHash<QString, DesignValueKind> t;
        for (const char* c :
             {"TDBdColor", "TDBgColor", "TableBdrColor", "TableBackGround", "PBackGround", "IPBackGround", "CatBColor",
              "CatFColor", "NavHeaderbdcolor", "NavHeaderbgcolor", "NavContentbdcolor", "NavContentbgcolor",
              "FullContentbdcolorC", "FullContentbgcolorC", "FullContentcontainerbgcolor", "FullContentbdcolorV",
              "FullContentbgcolorV", "FullContentbdcolorH", "FullContentbgcolorH", "FullpageNavbdcolor",
              "FullpageNavbgcolor", "pageFooterbdcolor", "pageFooterbgcolor", "SubNavbdcolor", "SubNavbgcolor"})
            t.insert(QString::fromLatin1(c).toLower(), DesignValueKind::Colour);
        for (const char* c :
             {"ThumbSize", "Comp", "ColPage", "RowPage", "cellpad", "cellspace", "TDBdWidth", "TableBdrWidth",
              "NavHeaderbdwidth", "NavContentbdwidth", "FullContentbdwidthC", "FullContentbdwidthV",
              "FullContentbdwidthH", "FullpageNavbdwidth", "pageFooterbdwidth", "SubNavbdwidth", "NevigationPenWisth",
              "catalogpgswidth"})
            t.insert(QString::fromLatin1(c).toLower(), DesignValueKind::Number);
        for (const char* c : {"CellHAlign", "CellVAlign", "NavHeaderAlign", "NavContentAlign", "FullContentAlignC",
                              "FullContentAlignV", "FullContentAlignH", "FullpageNavAlign", "pageFooterAlign",
                              "SubNavAlign"})
            t.insert(QString::fromLatin1(c).toLower(), DesignValueKind::Alignment);
        for (const char* c : {"CPgCFformat", "CpgVFformat", "FpgCFformat", "FpgVFformat", "NavHeaderfontformat",
                              "NavContentfontformat", "FullContentfontformatC", "FullContentfontformatV",
                              "FullContentfontformatH", "FullpageNavfontformat", "pageFooterfontformat",
                              "SubNavfontformat"})
            t.insert(QString::fromLatin1(c).toLower(), DesignValueKind::FontFormat);
        return t;
    }();
    return table;
}

}  // namespace

bool IsValidColourValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    if (t.startsWith(QLatin1Char('#'))) {
        // "#a0c" leaves three digits and passes, "#a0c4" leaves four and fails.
        const QString digits = t.mid(1);
        return (digits.size() == 3 || digits.size() == 6) && allOf(digits, isHex);
    }
    if (t.size() == 6 && allOf(t, isHex))
        return true;
    // The word is not compared with a list of known colours: "red" passes by its letters, while
    // "rgb(1,2,3)" fails at the bracket.
    return t.size() <= 30 && allOf(t, isAsciiLetter);
}

bool IsValidNumberValue(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return true;
    // Up to nine digits may stand on each side of the point: "12" and "0.5" pass, while ".5", "5."
    // and "-1" fail.
    static const QRegularExpression number(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9})?$"));
    return number.match(t).hasMatch();
}

bool IsValidFontName(const QString& text)
{
    if (text.trimmed().isEmpty() || text.size() > 64)
        return false;
    for (QChar c : text)
        if (!c.isLetterOrNumber() && c != QLatin1Char(' ') && c != QLatin1Char('-'))
            return false;
    return true;
}

bool IsValidAlignmentValue(const QString& text)
{
    const QString t = text.trimmed();
    // Blank text passes too, since allOf accepts an empty text.
    return t.size() <= 20 && allOf(t, isAsciiLetter);
}

bool IsValidFontFormat(const QString& text)
{
    if (text.isEmpty())
        return true;
    // The search minds letter case, so a non-empty format without a lower-case "quisp" is refused.
    const qsizetype sample = text.indexOf(QLatin1String("quisp"));
    if (sample < 0)
        return false;
    const qsizetype caret = text.indexOf(QLatin1Char('^'), sample);
    const QString open = text.left(sample);
    // The 5 is the length of "quisp". In "<b>quisp</b>^x" the sample is at 3 and the caret at 12,
    // so 12 - 3 - 5 = 4 characters, "</b>", are taken. Without a caret, -1 takes the rest of the
    // text.
    const QString close = text.mid(sample + 5, caret < 0 ? -1 : caret - sample - 5);
    static const QRegularExpression openForm(
        QStringLiteral("^\\s*(?:<font((?:\\s+[a-z]+\\s*=\\s*(?:\"[^\"<>]*\"|'[^'<>]*'|[^\\s\"'<>=]+))*)\\s*>)?"
                       "(?:<(?:strong|b|i|em|u)>)*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression closeForm(QStringLiteral("^(?:</(?:strong|b|i|em|u)>)*(?:</font>)?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression attribute(
        QStringLiteral("([a-z]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s\"'<>=]+))"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = openForm.match(open);
    if (!m.hasMatch() || !closeForm.match(close).hasMatch())
        return false;
    // Group 1 holds the attributes of the font tag. Without a font tag it is empty, the loop does
    // not run and the format passes.
    QRegularExpressionMatchIterator it = attribute.globalMatch(m.captured(1));
    while (it.hasNext()) {
        const QRegularExpressionMatch a = it.next();
        const QString name = a.captured(1).toLower();
        // At most one of the three groups is filled, depending on how the value was quoted, so
        // joining them yields the value.
        const QString value = a.captured(2) + a.captured(3) + a.captured(4);
        // The size needs its own blank test because IsValidNumberValue accepts an empty text. An
        // attribute other than these three fails the whole format.
        const bool ok = name == QLatin1String("face")    ? IsValidFontName(value)
                        : name == QLatin1String("size")  ? !value.trimmed().isEmpty() && IsValidNumberValue(value)
                        : name == QLatin1String("color") ? IsValidColourValue(value)
                                                         : false;
        if (!ok)
            return false;
    }
    return true;
}

bool DesignValueKindOf(const QString& column, DesignValueKind* kind)
{
    const auto it = kinds().constFind(column.toLower());
    if (it == kinds().constEnd())
        return false;
    // A caller that only asks whether the column is a checked one may pass null.
    if (kind)
        *kind = it.value();
    return true;
}

bool IsValidDesignValue(const QString& column, const QString& value)
{
    DesignValueKind kind;
    if (!DesignValueKindOf(column, &kind))
        return true;
    switch (kind) {
    case DesignValueKind::Colour: return IsValidColourValue(value);
    case DesignValueKind::Number: return IsValidNumberValue(value);
    case DesignValueKind::Alignment: return IsValidAlignmentValue(value);
    case DesignValueKind::FontFormat: return IsValidFontFormat(value);
    }
    return false;
}
