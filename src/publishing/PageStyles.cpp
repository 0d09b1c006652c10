/*
 * Turns a run's stored design settings into the markup, style rules and tag attributes that pages
 * are built from. Values are checked first: CheckDesignSettings cleans the settings row in place,
 * while the two functions that query CustomCD themselves pass what they read through DesignText.
 * The block functions pick a row of kBlocks by number and read its columns from the settings, so
 * that row must be loaded and CheckDesignSettings must come first if only valid values are to
 * reach a page. Texts asked for many times a run are remembered per thread and dropped when the
 * settings object or its revision changes.
 */
#include "publishing/PageStyles.h"

#include "platform/Error.h"
#include "presentations/DesignDefaults.h"
#include "presentations/DesignValues.h"
#include "publishing/PublishRun.h"

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");

// The setting columns that describe one page block, with the style class its rule is written
// under. classOnCell decides whether fullpgContentCSSreference names that class on the cell;
// fullpgContentCSS writes the rule either way.
struct Block {
    const char* bd;
    const char* bdwidth;
    const char* bdcolor;
    const char* bgcolor;
    const char* fontformat;
    const char* align;
    const char* className;
    bool classOnCell;
};

// The position in this table is the formattype that callers pass, so rows may not be reordered.
// Navigationformatstring relies on 6 and 7 being the navigation header and content, and blockOf
// and the memo below rely on there being eight.
const Block kBlocks[8] = {
    {"FullContentbdC", "FullContentbdwidthC", "FullContentbdcolorC", "FullContentbgcolorC", "FullContentfontformatC",
     "FullContentAlignC", "fullpgcontentcaptionformat", true},
    {"FullContentbdV", "FullContentbdwidthV", "FullContentbdcolorV", "FullContentbgcolorV", "FullContentfontformatV",
     "FullContentAlignV", "fullpgcontentformat", true},
    {"FullContentbdH", "FullContentbdwidthH", "FullContentbdcolorH", "FullContentbgcolorH", "FullContentfontformatH",
     "FullContentAlignH", "fullpgheaderformat", true},
    {"FullpageNavbd", "FullpageNavbdwidth", "FullpageNavbdcolor", "FullpageNavbgcolor", "FullpageNavfontformat",
     "FullpageNavAlign", "fullpgnavigationformat", false},
    {"PageFooterbd", "pageFooterbdwidth", "pageFooterbdcolor", "pageFooterbgcolor", "pageFooterfontformat",
     "pageFooterAlign", "pagefooterformat", false},
    {"SubNavbd", "SubNavbdwidth", "SubNavbdcolor", "SubNavbgcolor", "SubNavfontformat", "SubNavAlign",
     "collectionsubnavigation", false},
    {"NavHeaderbd", "NavHeaderbdwidth", "NavHeaderbdcolor", "NavHeaderbgcolor", "NavHeaderfontformat",
     "NavHeaderAlign", "collectionleftnavigation", true},
    {"NavContentbd", "NavContentbdwidth", "NavContentbdcolor", "NavContentbgcolor", "NavContentfontformat",
     "NavContentAlign", "collectionleftnavigationcontent", true},
};

// Everything that indexes by formattype goes through here first; -1 or 8 raises an error instead
// of reading past the table, which is why blockReference can index its own arrays unchecked.
const Block& blockOf(int formattype)
{
    if (formattype < 0 || formattype > 7)
        throw zk::AppError(zk::RuntimeError::SubscriptOutOfRange, zk::kRuntimeSource,
                           QStringLiteral("No page block %1").arg(formattype));
    return kBlocks[formattype];
}

// For functions that cannot give a result without settings: a missing row raises error 3021.
// body_width_alignment reads the state directly instead, because it returns quietly in that case.
const RunSettings& settingsOf(PublishRun& run)
{
    const RunSettings& s = run.state().Settings;
    if (!s.isLoaded())
        throw zk::AppError(3021, zk::kDatabaseSource, QStringLiteral("No current record."));
    return s;
}

// The unit is added here, so width must be a bare number: red and 2 give BORDER-RIGHT: red 2px
// solid; and the same for the other three sides, each on its own line.
QString borderLines(const QString& colour, const QString& width)
{
    QString out;
    for (const char* side : {" BORDER-RIGHT: ", " BORDER-TOP: ", " BORDER-LEFT: ", " BORDER-BOTTOM: "})
        out += QLatin1String(side) + colour + QLatin1Char(' ') + width + QStringLiteral("px solid;") + CRLF;
    return out;
}

}  // namespace

QString DesignText(RunState& st, const QString& column, const QString& value)
{
    if (IsValidDesignValue(column, value))
        return value;
    // Lower case makes two spellings of one column share a single log line.
    const QString key = column.toLower();
    if (!st.Cache.replacedSettings.contains(key)) {
        st.Cache.replacedSettings.insert(key);
        st.log(QStringLiteral("Design setting not used (not a valid value of its kind); its default is written - ")
               + column);
    }
    return BuiltInDesignValue(column).toString();
}

void CheckDesignSettings(RunState& st)
{
    RunSettings& s = st.Settings;
    // These hold a picture file, not a colour, when their mode column is set.
    const QHash<QString, QString> pictureMode = {{QStringLiteral("pbackground"), QStringLiteral("PageImgColor")},
                                                 {QStringLiteral("tablebackground"), QStringLiteral("TableImgColor")},
                                                 {QStringLiteral("ipbackground"), QStringLiteral("IPageImgColor")}};
    for (const QString& column : s.columns()) {
        // Columns without a design kind are not design values and stay untouched.
        if (!DesignValueKindOf(column, nullptr))
            continue;
        const auto mode = pictureMode.constFind(column.toLower());
        // The mode column is looked up by the lower-cased name, so the keys of pictureMode must be
        // written in lower case.
        if (mode != pictureMode.constEnd() && s.integer(mode.value()) != 0)
            continue;
        const QString value = s.text(column);
        const QString checked = DesignText(st, column, value);
        if (checked != value)
            s.set(column, checked);
    }
}

// A stored format is opening markup, the sample word quisp, closing markup and a caret. For
// AAquispBBB^ the sample is at 2 and the caret at 10, so the opening is the first 2 characters and
// the closing is the 10 - 2 - 5 = 3 characters from position 7, BBB.
QString GetFFormatString(const QString& FormatString, bool closing)
{
    // An empty (or Null) format has no markup at all.
    if (FormatString.isEmpty())
        return QString();
    const qsizetype w = FormatString.indexOf(QLatin1String("quisp"));
    const qsizetype c = FormatString.indexOf(QLatin1Char('^'));
    // The caret matters for the closing part alone. A missing one gives -1 and fails the test,
    // while one directly after the sample passes and gives an empty closing.
    if (w < 0 || (closing && c < w + 5))
        throw zk::AppError(zk::RuntimeError::InvalidProcedureCall, zk::kRuntimeSource,
                           QStringLiteral("Invalid procedure call or argument (font format without its sample)"));
    QString piece = closing ? FormatString.mid(w + 5, c - w - 5) : FormatString.left(w);
    // Either piece leaves here without double quotes, with single ones in their place.
    piece.replace(QLatin1Char('"'), QLatin1Char('\''));
    return piece;
}

// Fills the list and detail font markup and the category bar colour of the run state. The values
// come from a query of their own and not from the settings row, so each is checked here. Without a
// row for the project the state keeps what it had.
void AssignFFormatVal(PublishRun& run)
{
    RunState& st = run.state();
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT CpgCFformat, CpgVFformat, FullContentfontformatC, FullContentfontformatV, CatBColor "
                       "FROM CustomCD WHERE ProjectId = ?"),
        {st.RunProjectId});
    if (rs.isEmpty())
        return;
    auto checked = [&](const char* column) {
        return DesignText(st, QLatin1String(column), rs.text(QLatin1String(column)));
    };
    const QString lc = checked("CpgCFformat");
    const QString lv = checked("CpgVFformat");
    const QString dc = checked("FullContentfontformatC");
    const QString dv = checked("FullContentfontformatV");
    st.ListCaptionFontOpen = GetFFormatString(lc, false);
    st.ListCaptionFontClose = GetFFormatString(lc, true);
    st.ListValueFontOpen = GetFFormatString(lv, false);
    st.ListValueFontClose = GetFFormatString(lv, true);
    st.DetailCaptionFontOpen = GetFFormatString(dc, false);
    st.DetailCaptionFontClose = GetFFormatString(dc, true);
    st.DetailValueFontOpen = GetFFormatString(dv, false);
    st.DetailValueFontClose = GetFFormatString(dv, true);
    st.CategoryBarColor = checked("CatBColor");
}

// Keeps the collection border rule as text in the run state. With TableBorder off the rule is
// still written, with an empty body, and the colour and width are not checked, so a bad value
// there causes no log line.
void makeCSS(PublishRun& run)
{
    RunState& st = run.state();
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT TableBorder, TableBdrColor, TableBdrWidth FROM CustomCD WHERE ProjectId = ?"),
        {st.RunProjectId});
    if (rs.isEmpty())
        return;
    QString css = QStringLiteral("<STYLE>") + CRLF + QStringLiteral(".collectionBorder") + CRLF + QStringLiteral("{");
    if (rs.flag(QStringLiteral("TableBorder"))) {
        const QString colour = DesignText(st, QStringLiteral("TableBdrColor"), rs.text(QStringLiteral("TableBdrColor")));
        const QString width = DesignText(st, QStringLiteral("TableBdrWidth"), rs.text(QStringLiteral("TableBdrWidth")));
        css += borderLines(colour, width);
    }
    css += QStringLiteral("}") + CRLF + QStringLiteral("</STYLE>");
    st.CollectionBorderStyle = css;
}

// Builds the style rule of one block. Border lines and background are left out when their settings
// are off or blank, but the rule itself is always returned, if need be with nothing in it.
QString fullpgContentCSS(PublishRun& run, int formattype)
{
    const Block& b = blockOf(formattype);
    const RunSettings& s = settingsOf(run);
    QString css = QStringLiteral("<STYLE>") + CRLF + QLatin1Char('.') + QLatin1String(b.className) + CRLF
                  + QStringLiteral("{") + CRLF;
    const QString width = s.text(QLatin1String(b.bdwidth));
    const QString colour = s.text(QLatin1String(b.bdcolor));
    // All three must hold: the border switched on, a width above zero and a colour that is not
    // blank. A width of 0 therefore gives no border lines at all.
    if (s.flag(QLatin1String(b.bd)) && s.number(QLatin1String(b.bdwidth)) > 0 && !colour.trimmed().isEmpty())
        css += borderLines(colour, width);
    const QString bg = s.text(QLatin1String(b.bgcolor));
    if (!bg.trimmed().isEmpty())
        css += QStringLiteral(" Background-Color: ") + bg + CRLF;
    css += QStringLiteral("}") + CRLF + QStringLiteral("</STYLE>");
    return css;
}

namespace {

// What fullpgContentCSSreference reads of a block's settings, read once per
// state of the settings (the detail pages ask for it many times a page).
struct BlockReference {
    QString open, close, align;
    // Filled by fullpgContentCSSreference as new widths are asked for.
    QList<std::pair<int, QString>> attrs;   // by cell width
};

// The reference points into this thread's memo. Its content is lost at the next call with other
// settings or another revision, so use it before asking again and do not keep it.
BlockReference& blockReference(const Block& b, int formattype, const RunSettings& s)
{
    struct Memo {
        // Compared by address and never followed, so it may outlive the settings it names.
        const RunSettings* owner = nullptr;
        quint64 revision = 0;
        bool made[8] = {};
        BlockReference blocks[8];
    };
    static thread_local Memo memo;
    // The revision covers the whole settings row, so all eight blocks are dropped together.
    if (memo.owner != &s || memo.revision != s.revision()) {
        memo = Memo();
        memo.owner = &s;
        memo.revision = s.revision();
    }
    BlockReference& r = memo.blocks[formattype];
    if (!memo.made[formattype]) {
        const QString format = s.text(QLatin1String(b.fontformat));
        // (A format that cannot be read fails every time it is asked for.)
        BlockReference read{GetFFormatString(format, false), GetFFormatString(format, true),
                            s.text(QLatin1String(b.align)), {}};
        // The slot is filled and marked only after both halves of the format were split. An
        // exception there leaves it unmade, and the next call tries again.
        r = std::move(read);
        memo.made[formattype] = true;
    }
    return r;
}

}  // namespace

// Gives one of three texts: with Onlyfontformat the content inside its font markup, with empty
// content just the cell attributes, otherwise a complete cell with both.
QString fullpgContentCSSreference(PublishRun& run, int formattype, const QString& content, bool Onlyfontformat,
                                  int TdWidth)
{
    const Block& b = blockOf(formattype);
    const RunSettings& s = settingsOf(run);
    BlockReference& r = blockReference(b, formattype, s);
    QString out;
    if (Onlyfontformat) {
        out.reserve(r.open.size() + content.size() + r.close.size());
        out += r.open;
        out += content;
        out += r.close;
        return out;
    }
    // The cell's attributes, made once per width.
    const QString* attrs = nullptr;
    for (const auto& [width, text] : std::as_const(r.attrs))
        if (width == TdWidth)
            attrs = &text;
    if (!attrs) {
        // A width of 0 or less writes no width attribute; 120 adds width=120 with a blank on
        // either side.
        const QString widthPart = TdWidth > 0 ? QStringLiteral(" width=") + QString::number(TdWidth) + QLatin1Char(' ')
                                              : QString();
        const QString classPart =
            b.classOnCell ? QStringLiteral(" class=") + QLatin1String(b.className) : QString();
        // For block 4, which has no class on the cell, with alignment left and no width, this
        // gives align=left height=18.
        r.attrs.append({TdWidth, classPart + QStringLiteral(" align=") + r.align + QStringLiteral(" height=18 ") + widthPart});
        // Taken after the append, because appending may move the list's elements and leave an
        // earlier pointer dangling.
        attrs = &r.attrs.last().second;
    }
    if (content.isEmpty())
        return *attrs;
    // The fixed parts of the cell take 13 characters (3 + 1 + 2 + 5 + 2), so 16 spares a second
    // allocation.
    out.reserve(attrs->size() + r.open.size() + content.size() + r.close.size() + 16);
    out += QLatin1String("<td");
    out += *attrs;
    out += QLatin1Char('>');
    out += CRLF;
    out += r.open;
    out += content;
    out += r.close;
    out += QLatin1String("</td>");
    out += CRLF;
    return out;
}

// Formattype 0 means the navigation header, any other value the navigation content. Contenttype
// selects the piece: 0 an opening table tag whose end the caller must write, 1 a cell, in its own
// row if Rowtag is set, 2 the content in font markup; other values give an empty text.
QString Navigationformatstring(PublishRun& run, int formattype, int contenttype, const QString& content, bool Rowtag)
{
    const Block& b = blockOf(formattype == 0 ? 6 : 7);
    const RunSettings& s = settingsOf(run);
    switch (contenttype) {
    case 0: {
        QString out = QStringLiteral("<table width='100%' cellpadding=0 cellspacing=0 ");
        // Here the switch alone decides; the width is written as stored, even when it is 0.
        if (s.flag(QLatin1String(b.bd)))
            out += QStringLiteral(" border=") + s.text(QLatin1String(b.bdwidth)) + QStringLiteral(" bordercolor=")
                   + s.text(QLatin1String(b.bdcolor));
        else
            out += QStringLiteral(" border=0");
        const QString bg = s.text(QLatin1String(b.bgcolor));
        if (!bg.isEmpty())
            out += QStringLiteral(" bgcolor=") + bg;
        return out + QStringLiteral(">") + CRLF;
    }
    case 1: {
        QString out;
        if (Rowtag)
            out += QStringLiteral("<tr>") + CRLF;
        out += QStringLiteral("<td");
        const QString align = s.text(QLatin1String(b.align));
        if (!align.isEmpty())
            out += QStringLiteral(" align=") + align;
        out += QStringLiteral(">") + CRLF + content + CRLF + QStringLiteral("</td>") + CRLF;
        if (Rowtag)
            out += QStringLiteral("</tr>") + CRLF;
        return out;
    }
    case 2: {
        const QString format = s.text(QLatin1String(b.fontformat));
        return GetFFormatString(format, false) + content + GetFFormatString(format, true) + CRLF;
    }
    default: return QString();
    }
}

// Sets the body attributes of the run state. The height is set before any test, so it is there for
// each page type and without settings too, while width and alignment keep their earlier values
// when the function returns early.
void body_width_alignment(PublishRun& run, int pagetype)
{
    RunState& st = run.state();
    st.BodyHeightAttr = QStringLiteral("height=800");
    const RunSettings& s = st.Settings;
    if (!s.isLoaded())
        return;
    if (pagetype != 0 && pagetype != 1)
        return;
    // Worked out once per state of the settings (every listing page asks):
    // the same texts each time.
    struct Memo {
        const RunSettings* owner = nullptr;
        quint64 revision = 0;
        bool made[2] = {};
        QString width[2], align[2];
        // Tells a page type that sets no alignment from one that has not been worked out.
        bool setsAlign[2] = {};
    };
    static thread_local Memo memo;
    if (memo.owner != &s || memo.revision != s.revision()) {
        memo = Memo();
        memo.owner = &s;
        memo.revision = s.revision();
    }
    if (!memo.made[pagetype]) {
        QString width;
        // Page type 0 is 840 wide when ThumbSize is 180 and 780 otherwise; page type 1 is 742 wide
        // whatever the thumbnail size.
        if (pagetype == 0)
            width = s.integer(QStringLiteral("ThumbSize")) == 180 ? QStringLiteral("840") : QStringLiteral("780");
        else
            width = QStringLiteral("742");
        // Zero means a fixed width with an alignment. Any other value stretches the body to 100%
        // and leaves BodyAlignAttr as it was.
        if (s.integer(QStringLiteral("Catalogpgswidth")) == 0) {
            memo.width[pagetype] = QStringLiteral("width=") + width;
            memo.align[pagetype] = s.integer(QStringLiteral("Catalogpgsalign")) == 0 ? QStringLiteral("align='left'")
                                                                                    : QStringLiteral("align='center'");
            memo.setsAlign[pagetype] = true;
        } else {
            memo.width[pagetype] = QStringLiteral("width=100%");
        }
        memo.made[pagetype] = true;
    }
    st.BodyWidthAttr = memo.width[pagetype];
    if (memo.setsAlign[pagetype])
        st.BodyAlignAttr = memo.align[pagetype];
}

}  // namespace zk::publishing
