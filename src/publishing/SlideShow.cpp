/*
 * Builds the slide show page of a published presentation, from reading the project's settings to
 * writing the finished HTML. Createslideshow takes the style from the SlideOpt setting and has
 * fillSlideshowArray copy or reduce the pictures and collect a picture address, link, caption and
 * thumbnail per slide. One writer per style then copies the support files its page needs and hands
 * the table to a page function. The page functions only assemble text: they wrap the data lines of
 * the slides around a fixed script from SlideScripts. RunState, reached through PublishRun,
 * supplies the fonts, captions and folders they share. The table has to be filled before a writer
 * runs, because the pages name files that filling has put in place.
 */
#include "publishing/SlideShow.h"

#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/HtmlText.h"
#include "core/NumberInput.h"
#include "imaging/PictureHelpers.h"
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "core/ProjectHelpers.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "platform/FileWriter.h"
#include "publishing/PublishedNames.h"
#include "publishing/PublishingHooks.h"
#include "publishing/SearchPage.h"
#include "publishing/SlideScripts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace zk::publishing {

namespace {

// Line end of the generated pages. fillSlideshowArray also strips this exact pair from captions,
// so the two uses have to stay in step.
const QString CRLF = QStringLiteral("\r\n");
const QString kTitle = QStringLiteral("<title>Slide Show Presentation</title>");
// Every style writes to this one name, so a run leaves a single slide show page whichever writer
// was chosen.
const QString kSlidePage = QStringLiteral("slide.htm");
// The flip and carousel page texts spell this name out themselves, so a change here has to be made
// there too.
const QString kPlaceholder = QStringLiteral("placeholder.gif");
const QString kViewerScript = QStringLiteral("jsviewer.js");

// Escapes for a single-quoted script string. The caller writes the surrounding quotes itself, so
// this must not be used inside double quotes.
QString q1(const QString& text) { return JsLiteral(text, QLatin1Char('\'')); }

// Copies `source` over `target`; false when it could not.
bool copyOver(const QString& source, const QString& target)
{
    // A file that already lies at its target counts as copied. Without this test the replacing
    // copy would be asked to replace a file with itself.
    if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath())
        return true;
    // Whatever stood at the target before is replaced, so a repeated run takes over changed
    // pictures and support files.
    return zk::CopyFileReplacing(source, target);
}

// The same inside a run: a failed copy is an error of the step.
void copyOrThrow(const QString& source, const QString& target)
{
    // The exception leaves fillSlideshowArray or the writer at once, so no page is written that
    // names a file which did not arrive.
    if (!copyOver(source, target))
        throw zk::AppError(75, QStringLiteral("Createslideshow"),
                           QStringLiteral("Path/File access error: ") + QDir::toNativeSeparators(target));
}

// Gives the path of a file in the support folder, or an empty string when there is no regular file
// of that name. Callers test for empty and decide for themselves whether the file is essential.
QString supportFile(PublishRun& run, const QString& name)
{
    // The name goes through a lookup that ignores case, since a file system may tell JSViewer.js
    // from jsviewer.js.
    const QString path = zk::FindCaseInsensitive(QDir(run.supportFolder()).filePath(name));
    return QFileInfo(path).isFile() ? path : QString();
}

// mkpath also creates missing parent folders and succeeds when the folder is already there, so
// this can be called before each copy without a test.
void makeFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw zk::AppError(76, QStringLiteral("Createslideshow"),
                           QStringLiteral("Path not found: ") + QDir::toNativeSeparators(path));
}

// The music element of the presentation (copies the file into t_files).
QString buildMusic(PublishRun& run)
{
    // Each early return below yields an empty string, which the pages insert as nothing. Music
    // that is switched off, not set or not found therefore never stops the slide show.
    const zk::Recordset rs = run.db().query(
        QStringLiteral("SELECT Music, MusicOpt FROM CustomCD WHERE ProjectId = ?"), {run.state().RunProjectId});
    if (rs.isEmpty() || !rs.flag(QStringLiteral("Music")))
        return QString();
    const QString file = rs.text(QStringLiteral("MusicOpt")).trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return QString();
    const QString name = QFileInfo(file).fileName();
    // The name becomes part of both a target path and an address in the page, so anything but a
    // plain file name is turned down before the first copy.
    if (!IsPlainFileName(name))
        return QString();
    const QString folder = QDir(run.state().OutputPath).filePath(PubNames::ThemeFiles);
    makeFolder(folder);
    copyOrThrow(file, QDir(folder).filePath(name));
    // The element is made only after the copy succeeded, so the page never points to music that
    // was not delivered.
    return MusicElement(name);
}

// Collects the page pieces that do not depend on the slides. The music part stays empty here:
// building it copies a file, so only the writers whose page plays music fill it in afterwards.
SlidePageParts partsOf(PublishRun& run)
{
    const RunState& st = run.state();
    SlidePageParts p;
    p.doctype = st.DocTypeLine;
    p.rightClick = st.NoRightClickScript;
    p.bodyTag = st.BodyTag;
    p.prevCaption = st.Captions.strBackcaption;
    p.nextCaption = st.Captions.strNextcaption;
    p.valueFontOpen = st.DetailValueFontOpen;
    p.valueFontClose = st.DetailValueFontClose;
    return p;
}

void writePage(PublishRun& run, const QString& text)
{
    // The page lies in the product page folder, and the relative addresses of pictures, thumbnails
    // and theme files in the page texts are all counted from there.
    WritePublishedFile(text, QDir(run.productPagePath()).filePath(kSlidePage));
}

// Turns a database null into an empty string, so captions can test for empty alone.
QString present(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

double numberOf(const QVariant& v)
{
    // Null counts as 0, which SlideCaption reads as no discount.
    return v.isNull() ? 0.0 : NumberFormat::LeadingNumber(v.toString());
}

}  // namespace

// ---- Text helpers -----------------------------------------------------------

QString RefText(const QString& ref)
{
    // Percent-encodes the characters that could end an attribute, a script string or an unquoted
    // address; my pic.jpg becomes my%20pic.jpg. The percent sign itself passes through, so an
    // address that is already encoded is not encoded a second time.
    QString out;
    out.reserve(ref.size());
    for (const QChar c : ref) {
        const ushort u = c.unicode();
        if (u < 0x21 || u == 0x7f || c == QLatin1Char('"') || c == QLatin1Char('\'') || c == QLatin1Char('<')
            || c == QLatin1Char('>') || c == QLatin1Char('\\') || c == QLatin1Char('`') || u == 0x2028
            || u == 0x2029) {
            // One character can take several bytes, and each gets its own code: U+2028 becomes
            // %E2%80%A8. Halves of a surrogate pair never match the test above, so a single QChar
            // is always a whole character here.
            const QByteArray bytes = QString(c).toUtf8();
            for (const char b : bytes)
                out += QLatin1Char('%') + QString::number(uchar(b), 16).toUpper().rightJustified(2, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    return out;
}

// Makes text fit for a script string enclosed in the given quote; the other kind of quote is left
// alone. With a single quote, it's is built from the run it, the pair of backslash and quote, and
// the remaining s.
QString JsLiteral(const QString& text, QChar quote)
{
    // Runs of characters that stay as they are are copied whole; a text
    // without any to escape is handed back as it is.
    QString out;
    const QStringView view(text);
    qsizetype plain = 0;   // start of the characters not yet copied
    // Copies the untouched run before the position, adds the replacement and moves the start of
    // the next run past the replaced character. Positions must therefore rise from call to call,
    // as they do in the loop below.
    auto escape = [&](qsizetype at, QStringView replacement) {
        // Space is reserved only at the first escape, so text without one costs no allocation.
        if (out.isNull())
            out.reserve(text.size() + 16);
        out.append(view.sliced(plain, at - plain));
        out.append(replacement);
        plain = at + 1;
    };
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c == QLatin1Char('\\') || c == quote) {
            const QChar pair[2] = {QLatin1Char('\\'), c};
            escape(i, QStringView(pair, 2));
        } else if (c == QLatin1Char('\r')) {
            escape(i, u"\\r");
        } else if (c == QLatin1Char('\n')) {
            // A raw line break inside a quoted script string is a syntax error that would stop the
            // whole script, so it is written as an escape.
            escape(i, u"\\n");
        } else if (c.unicode() == 0x2028) {
            // U+2028 and U+2029 count as line ends in older script engines and would break a
            // string just as a line feed does.
            escape(i, u"\\u2028");
        } else if (c.unicode() == 0x2029) {
            escape(i, u"\\u2029");
        } else if (c == QLatin1Char('<')
                   && (view.mid(i, 8).compare(u"</script", Qt::CaseInsensitive) == 0 || view.mid(i, 4) == u"<!--")) {
            // The HTML parser ends a script at its closing tag even inside a string, and a comment
            // opener also changes how it reads on. Writing the angle bracket as an escape hides
            // both from the parser while the script still sees the same character.
            escape(i, u"\\x3C");
        }
    }
    // Each escape sets plain to at least 1, so 0 proves that nothing was replaced.
    if (plain == 0)
        return text;
    out.append(view.sliced(plain));
    return out;
}

QString MusicElement(const QString& musicFile)
{
    if (musicFile.isEmpty())
        return QString();
    // The address climbs one level because the page sits in a folder beside the theme files, where
    // buildMusic puts the copy.
    return QStringLiteral("<audio src=\"../") + PubNames::ThemeFiles + QLatin1Char('/') + RefText(musicFile)
           + QStringLiteral("\" autoplay loop></audio>");
}

// The table can hold more rows than slides, because fillSlideshowArray sizes it by records and
// passes over pictures it cannot use. Counts have to come from here and not from size().
int UsableSlideCount(const SlideTable& slides)
{
    int n = 0;
    for (const SlideRow& r : slides)
        n += r.usable() ? 1 : 0;
    return n;
}

int CarouselSides(const SlideTable& slides)
{
    const int n = UsableSlideCount(slides);
    // An odd count is rounded up to the next even one: 5 slides give 6 sides, and 6 stay 6.
    return n % 2 ? n + 1 : n;
}

// Writes the hidden list of pictures for the viewer script, with picture and thumbnail joined by a
// semicolon in the option value. The caption goes in unchanged, so callers must pass text that is
// ready to stand in HTML.
QString ViewerPictureBlock(const QVector<ViewerItem>& items, bool close, bool blankLineAfter)
{
    QString t = QStringLiteral("<div id=data style=\"position:absolute; visibility:hidden\">") + CRLF
                + QStringLiteral("<form>") + CRLF + QStringLiteral("<select name=pictures>") + CRLF;
    for (const ViewerItem& it : items) {
        t += QStringLiteral("<option value=\"") + zk::HtmlAttr(it.picture + QLatin1Char(';') + it.thumb)
             + QStringLiteral("\">") + it.caption;
        // The end tag of an option may be left out in HTML, so both forms give the same list.
        if (close)
            t += QStringLiteral("</option>");
        t += CRLF;
    }
    if (blankLineAfter)
        t += CRLF;
    t += QStringLiteral("</select>") + CRLF + QStringLiteral("</form>") + CRLF + QStringLiteral("</div>") + CRLF;
    return t;
}

// ---- Page texts ---------------------------------------------------------------

QString SlideInteractivePage(const SlideTable& slides, const SlidePageParts& p)
{
    QString t = p.doctype + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF + p.rightClick + kTitle
                + CRLF + QStringLiteral("</head>") + CRLF + QStringLiteral("<body>") + CRLF;
    t += QStringLiteral("<p align='center'><input type='button' id='btnPrev' value='<< Previous' onclick='Prev();'> "
                        "<input type='button' id='bntPlay' value='Play - Stop' onclick='Play()'> "
                        "<input type='button' id='btnNext' value='  Next >>  ' onclick='Next();'></p>")
         + CRLF;
    t += QStringLiteral("<p align='center'><img id='_Ath_Slide' onload='OnImgLoad()'> </p>") + CRLF;
    t += QStringLiteral("<p align='center'><b>Description:</b> <SPAN id='_Ath_FileName'> </SPAN> <br>") + CRLF;
    t += QStringLiteral("<b>Number of Pictures: <SPAN id='_Ath_Img_X'></SPAN> of <SPAN id='_Ath_Img_N'></SPAN></b></p>")
         + CRLF;
    t += QStringLiteral("<p align='center'>") + CRLF + QStringLiteral("<script language='JavaScript1.2'>") + CRLF;
    // The fixed script comes first here because it sets the start values, and the lines after it
    // go on to fill g_ImageTable through g_imax.
    t += SlideScripts::Interactive();
    // The index is counted by the script itself, so rows that are passed over leave no gaps in the
    // table.
    for (const SlideRow& r : slides) {
        if (r.usable())
            t += QStringLiteral("g_ImageTable[g_imax++] = new Array ('") + q1(r.picture) + QStringLiteral("', '")
                 + q1(r.caption) + QStringLiteral("');") + CRLF;
    }
    // Playing starts on load, when the picture and text elements written above exist and the table
    // has been filled.
    t += QStringLiteral("g_dwTimeOutSec = 2") + CRLF + QStringLiteral("if (document.getElementById||document.all)")
         + CRLF + QStringLiteral("window.onload = Play") + CRLF + QStringLiteral("</script>") + CRLF
         + QStringLiteral("</p>") + CRLF + QStringLiteral("</body>") + CRLF + QStringLiteral("</html>");
    return t;
}

QString SlideMarqueePage(const SlideTable& slides, const SlidePageParts& p)
{
    QString t = p.doctype + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF + kTitle + CRLF + p.music
                + QStringLiteral("</head>") + CRLF;
    t += p.rightClick;
    // The sizes, the speed and the slide array are declared ahead of the fixed script, which joins
    // leftrightslide into finalslide and so needs them filled.
    t += QStringLiteral("<script language=\"JavaScript1.1\">") + CRLF;
    t += QStringLiteral("var sliderwidth=650;") + CRLF + QStringLiteral("var sliderheight=650;") + CRLF
         + QStringLiteral("var slidespeed=4;") + CRLF + QStringLiteral("var leftrightslide=new Array();") + CRLF
         + QStringLiteral("var finalslide='';") + CRLF;
    for (int i = 0; i < slides.size(); ++i) {
        const SlideRow& r = slides.at(i);
        if (!r.usable())
            continue;
        // The link stands without quotes in the tag. That works because RefText has already
        // encoded blanks, quotes and angle brackets in it, so the address cannot end early.
        const QString element = QStringLiteral("<A href=") + r.link + QStringLiteral(" ><img src=\"") + r.picture
                                + QStringLiteral("\" border=0></a>");
        // The markup is built first and escaped as a whole afterwards, so the double quotes of its
        // attributes pass unchanged through the single-quoted string.
        t += QStringLiteral("leftrightslide[") + QString::number(i) + QStringLiteral("]='") + q1(element)
             + QStringLiteral("';") + CRLF;
    }
    t += SlideScripts::Marquee() + QStringLiteral("</script>") + CRLF;
    t += p.bodyTag + CRLF;
    t += QStringLiteral("<ilayer width=&{sliderwidth}; height=&{sliderheight}; name=\"ns_slider01\" visibility=hide>")
         + CRLF;
    t += QStringLiteral("<layer name=\"ns_slider02\" onMouseover=\"slidespeed=0;\" onMouseout=\"slidespeed=copyspeed\">"
                        "</layer>")
         + CRLF;
    t += QStringLiteral("</ilayer>") + CRLF + QStringLiteral("</body>") + CRLF + QStringLiteral("</html>");
    return t;
}

QString SlideManualPage(const SlideTable& slides, const SlidePageParts& p)
{
    QString t = p.doctype + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + kTitle + CRLF + p.rightClick
                + QStringLiteral("</head>") + CRLF;
    t += QStringLiteral("<script type='text/javascript'>") + CRLF;
    t += QStringLiteral("var photos=new Array()") + CRLF + QStringLiteral("var photoslink=new Array()") + CRLF
         + QStringLiteral("var which = 0") + CRLF;
    // photos and photoslink are filled by two loops over the same row numbers, so entry i of one
    // belongs to entry i of the other. A change to the filter in one loop has to be made in both.
    for (int i = 0; i < slides.size(); ++i) {
        if (slides.at(i).usable())
            t += QStringLiteral("photos[") + QString::number(i) + QStringLiteral("]='") + q1(slides.at(i).picture)
                 + QStringLiteral("'") + CRLF;
    }
    t += QStringLiteral("var linkornot = 1") + CRLF;
    for (int i = 0; i < slides.size(); ++i) {
        if (slides.at(i).usable())
            t += QStringLiteral("photoslink[") + QString::number(i) + QStringLiteral("]='") + q1(slides.at(i).link)
                 + QStringLiteral("'") + CRLF;
    }
    t += SlideScripts::Manual() + QStringLiteral("</script>") + CRLF;
    t += QStringLiteral("<table align='center' border='0' cellspacing='0' cellpadding='0'>") + CRLF;
    t += QStringLiteral("<tr>") + CRLF + QStringLiteral("<td width='100%' colspan='2' height='22'><center>") + CRLF;
    // This script writes the first picture from photos[0], so row 0 must hold a slide.
    // fillSlideshowArray sees to that by filling rows from the front without gaps.
    t += QStringLiteral("<script>") + CRLF + QStringLiteral("if (linkornot==1)") + CRLF
         + QStringLiteral("document.write('<a href=\"javascript:transport()\">')") + CRLF
         + QStringLiteral("document.write('<img src=\"'+photos[0]+'\"name=\"photoslider\" "
                          "style=\"filter:revealTrans(duration=2,transition=23)\" border=0>')")
         + CRLF + QStringLiteral("if (linkornot==1)") + CRLF + QStringLiteral("document.write('</a>')") + CRLF
         + QStringLiteral("</script>") + CRLF;
    t += QStringLiteral("</center></td>") + CRLF + QStringLiteral("</tr>") + CRLF + QStringLiteral("<tr>") + CRLF;
    // The handler returns false, so the click moves the show without following the # address and
    // jumping to the top of the page.
    t += QStringLiteral("<td width='50%' height='21'><p align='left'><a href='#' onClick='backward();return false' "
                        "style='text-decoration: none'>")
         + p.valueFontOpen + zk::HtmlEscape(p.prevCaption) + p.valueFontClose + QStringLiteral("</a></td>") + CRLF;
    t += QStringLiteral("<td width='50%' height='21'><p align='right'><a href='#' onClick='forward();return false' "
                        "style='text-decoration: none'>")
         + p.valueFontOpen + zk::HtmlEscape(p.nextCaption) + p.valueFontClose + QStringLiteral("</a></td>") + CRLF;
    t += QStringLiteral("</tr>") + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</body>") + CRLF
         + QStringLiteral("</html>");
    return t;
}

QString PhotoGalleryPage(const SlideTable& slides, const SlidePageParts& p)
{
    QString t = p.doctype + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF + p.music + CRLF + kTitle
                + CRLF + QStringLiteral("<body>") + CRLF;
    QVector<ViewerItem> items;
    for (const SlideRow& r : slides) {
        if (!r.usable())
            continue;
        // A thumbnail that is a web address is used as it stands; a file name gets the thumbnail
        // folder in front, the one PhotoGallery fills.
        items.append({r.picture, r.thumbIsAddress ? r.thumb : PubNames::SlideShowThumbs + QLatin1Char('/') + r.thumb, r.caption});
    }
    t += ViewerPictureBlock(items, false, true);
    // The viewer script follows the picture block, so the block has already been parsed when the
    // script runs.
    t += QStringLiteral("<script src=../") + PubNames::ThemeFiles + QLatin1Char('/') + kViewerScript
         + QStringLiteral("></script>") + CRLF + QStringLiteral("</body>") + CRLF + QStringLiteral("</html>") + CRLF;
    return t;
}

QString SlideshowFlexPage(const SlideTable& slides, const SlidePageParts& p)
{
    QString t = p.doctype + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF + p.rightClick + kTitle
                + CRLF + QStringLiteral("</head>") + CRLF + QStringLiteral("<body>") + CRLF;
    t += QStringLiteral("<script language='JavaScript1.2'>") + CRLF + QStringLiteral("var variableslide=new Array()")
         + CRLF;
    // Each entry holds picture, link and caption in that order.
    for (int i = 0; i < slides.size(); ++i) {
        const SlideRow& r = slides.at(i);
        if (r.usable())
            t += QStringLiteral("variableslide [") + QString::number(i) + QStringLiteral("] = ['") + q1(r.picture)
                 + QStringLiteral("', '") + q1(r.link) + QStringLiteral("', '") + q1(r.caption) + QStringLiteral("']")
                 + CRLF;
    }
    // This line and the next end in a script comment, so their line ends are needed: without them
    // the following statement would become part of the comment.
    t += QStringLiteral("var slidewidth='130px' //set to width of LARGEST image in your slideshow") + CRLF;
    t += QStringLiteral("var slideheight='120px' //set to height of LARGEST iamge in your slideshow, plus any text "
                        "description")
         + CRLF;
    t += QStringLiteral("var slidebgcolor='#F3F3F3'") + CRLF + QStringLiteral("var slidedelay = 3000") + CRLF;
    t += SlideScripts::Flex() + QStringLiteral("</script>") + CRLF + QStringLiteral("</body>") + CRLF
         + QStringLiteral("</html>");
    return t;
}

namespace {

// Gives one flat list of picture and link in turn, so slide i has its picture at 2i and its link
// at 2i+1. The quote passed in is used both to enclose and to escape, which keeps the two in
// agreement.
QString pairArray(const SlideTable& slides, QChar quote)
{
    QStringList pairs;
    for (const SlideRow& r : slides) {
        if (r.usable())
            pairs << quote + JsLiteral(r.picture, quote) + quote + QLatin1Char(',') + quote + JsLiteral(r.link, quote)
                         + quote;
    }
    // Joining puts commas only between pairs. A trailing one could count as an extra element or an
    // error in the array call around it.
    return pairs.join(QLatin1Char(',') + CRLF);
}

}  // namespace

QString SlideshowFlipPage(const SlideTable& slides, const SlidePageParts& p)
{
    QString t = p.doctype + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF + p.rightClick + kTitle
                + CRLF + QStringLiteral("</head>") + CRLF + QStringLiteral("<body onload=ImageBook()>") + CRLF;
    t += QStringLiteral("<script type='text/javascript'>") + CRLF;
    // Width and height match the 300 that fillSlideshowArray uses as size limit for this style and
    // the carousel; change them together.
    t += QStringLiteral("var Book_Image_Width=300;") + CRLF + QStringLiteral("var Book_Image_Height=300;") + CRLF
         + QStringLiteral("var Book_Border=true;") + CRLF + QStringLiteral("var Book_Border_Color='gray';") + CRLF
         + QStringLiteral("var Book_Speed=15;") + CRLF
         + QStringLiteral("var Book_NextPage_Delay=1500; //1 second=1000") + CRLF
         + QStringLiteral("var Book_Vertical_Turn=0;") + CRLF;
    // The list uses double quotes, so apostrophes in addresses would need no escape here; the
    // carousel page uses single quotes instead.
    t += QStringLiteral("Book_Image_Sources=new Array(") + CRLF + pairArray(slides, QLatin1Char('"')) + CRLF
         + QStringLiteral(");") + CRLF + CRLF;
    t += SlideScripts::Flip() + QStringLiteral("</script>") + CRLF;
    t += QStringLiteral("<table height=350 >") + CRLF
         + QStringLiteral("<tr><td><div id='Book' style='position:relative'>") + CRLF
         + QStringLiteral("<img src='placeholder.gif' width='144' height='227'>") + CRLF
         + QStringLiteral("</div></td></tr>") + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</body>")
         + CRLF + QStringLiteral("</html>");
    return t;
}

QString SlideshowCarouselPage(const SlideTable& slides, const SlidePageParts& p)
{
    QString t = p.doctype + QStringLiteral("<html>") + CRLF + QStringLiteral("<head>") + CRLF + kTitle + CRLF
                + p.rightClick + QStringLiteral("</head>") + CRLF + QStringLiteral("<body onload=Carousel()>") + CRLF;
    t += QStringLiteral("<script type='text/javascript'>") + CRLF;
    // The number of sides is the only setting here that depends on the slides; the others are
    // fixed.
    t += QStringLiteral("var Car_Image_Width=300;") + CRLF + QStringLiteral("var Car_Image_Height=300;") + CRLF
         + QStringLiteral("var Car_Border=true;        // true or false") + CRLF
         + QStringLiteral("var Car_Border_Color='white';") + CRLF + QStringLiteral("var Car_Speed=4;") + CRLF
         + QStringLiteral("var Car_Direction=true;     // true or false") + CRLF
         + QStringLiteral("var Car_NoOfSides=") + QString::number(CarouselSides(slides))
         + QStringLiteral(";    // must be 4, 6, 8 or 12") + CRLF;
    t += QStringLiteral("Car_Image_Sources=new Array(") + CRLF + pairArray(slides, QLatin1Char('\'')) + CRLF
         + QStringLiteral(");") + CRLF;
    t += SlideScripts::Carousel() + QStringLiteral("</script>") + CRLF;
    t += QStringLiteral("<table height=350 align='center'>") + CRLF
         + QStringLiteral("<tr><td><div id='Carousel' style='position:relative'>") + CRLF
         + QStringLiteral("<img src='placeholder.gif' width='371' height='225'>") + CRLF
         + QStringLiteral("</div></td></tr>") + CRLF + QStringLiteral("</table>") + CRLF + QStringLiteral("</body>")
         + CRLF + QStringLiteral("</html>");
    return t;
}

// ---- The step -------------------------------------------------------------------

bool copySlideshowimages(const QString& source, const QString& target, int size, int kind)
{
    // Any exception from the imaging code is reported and turned into false, so fillSlideshowArray
    // drops one bad picture and carries on with the next.
    try {
        if (kind == 0)
            return CopyResizedPicture(source, target, nullptr, true, size, size, true, nullptr);
        return MakeSlideshowPicture(nullptr, source, target, true, size, size, true, nullptr);
    } catch (...) {
        ReportError(QStringLiteral("copySlideshowimages"), false);
        return false;
    }
}

// Builds the caption in one of two forms: plain text for style 3, whose captions stand inside
// option elements, and a small table for the other styles.
QString SlideCaption(PublishRun& run, const QString& slideOpt, const SlideCaptionInput& in)
{
    const RunState& st = run.state();
    const QString code = present(in.itemCode);
    const QString name = present(in.itemName);
    if (slideOpt == QStringLiteral("3")) {
        // Code A1 and name Chair give the two key strings with a blank between them. Without
        // showName the code is returned whatever showCode says.
        if (in.showCode && in.showName)
            return makeKeyString(code, true) + QLatin1Char(' ') + makeKeyString(name, true);
        return in.showName ? makeKeyString(name, true) : makeKeyString(code, true);
    }
    // With no detail switched on there is no caption at all, not even an empty table.
    if (!(in.showCode || in.showName || in.showPrice || in.showDimen || in.showVolume))
        return QString();
    // Builds one table row in the list fonts. Caption and value go in unescaped, so each call
    // below prepares its own texts.
    auto row = [&](const QString& caption, const QString& value, bool dimension) {
        return QStringLiteral("<tr><td width=150>") + st.ListCaptionFontOpen + caption + st.ListCaptionFontClose
               + (dimension ? QStringLiteral(" </td><td>") : QStringLiteral("</td><td>")) + st.ListValueFontOpen
               + value + st.ListValueFontClose + QStringLiteral("</td></tr>");
    };
    const PageCaptions& c = st.Captions;
    QString t = QStringLiteral("<table align=center>");
    if (in.showCode && !code.isEmpty())
        t += row(zk::HtmlEscape(c.strItemcodecaption), makeKeyString(code, true), false);
    if (in.showName && !name.isEmpty())
        t += row(zk::HtmlEscape(c.strItemnamecaption), makeKeyString(name, true), false);
    // A missing, zero or negative main price gives no price row, even when a discounted price is
    // present.
    if (in.showPrice && !in.mainPrice.isNull() && in.mainPrice.toDouble() > 0) {
        // An item without its own discounted price (offers and orders) shows its price.
        const bool discounted = in.discountOn && numberOf(in.discount) != 0 && !in.priceInd.isNull();
        // With a main price of 10, a discount of 20 and a PriceInd of 8, the caption shows 8; with
        // the discount setting off it shows 10.
        const double price = discounted ? in.priceInd.toDouble() : in.mainPrice.toDouble();
        t += row(zk::HtmlEscape(c.strPricecaption + QStringLiteral(" (") + st.PageCurrency + QStringLiteral(") ")),
                 NumberFormat::Format(price, NumberFormat::PriceHtml), false);
    }
    const QString dimension = present(in.dimension);
    if (in.showDimen && !dimension.isEmpty())
        t += row(zk::HtmlEscape(c.strDimensioncaption), zk::HtmlEscape(dimension), true);
    if (in.showVolume && !in.volume.isNull()) {
        // Unit 0 shows the CBM value and 1 the CBF value; another unit gives no row. A figure that
        // cannot be read counts as 0 and is left out as well.
        const int unit = in.volume.toInt();
        const QString cbm = present(in.cbm).trimmed();
        const QString cbf = present(in.cbf).trimmed();
        if (unit == 0 && NumberInput::ReadStored(cbm).value_or(0) != 0)
            t += row(zk::HtmlEscape(c.strVolumecaption), zk::HtmlEscape(NumberFormat::Stored(cbm) + QLatin1Char(' ') + c.strCbmcaption), false);
        else if (unit == 1 && NumberInput::ReadStored(cbf).value_or(0) != 0)
            t += row(zk::HtmlEscape(c.strVolumecaption), zk::HtmlEscape(NumberFormat::Stored(cbf) + QLatin1Char(' ') + c.strCbfcaption), false);
    }
    t += QStringLiteral("</table>");
    return t;
}

// Reads the product records in Index order, puts a picture for each into the slide image folder
// and describes it in a row. Missing settings or an empty product query give an empty table, and
// Createslideshow then writes no page.
SlideTable fillSlideshowArray(PublishRun& run, const QString& slideOpt)
{
    RunState& st = run.state();
    zk::Connection& db = run.db();
    const zk::Recordset settings = db.query(
        QStringLiteral("SELECT Thumbspickfrom, SlideOpt, ShowCode, ShowName, ShowDimen, ShowPrice, Showvolume, "
                       "Catalogtype, discount FROM CustomCD WHERE ProjectId = ?"),
        {st.RunProjectId});
    if (settings.isEmpty())
        return {};
    const SqlText q = ProductQuery(run);
    zk::Recordset rs = db.query(q.sql + QStringLiteral(" ORDER BY [Index]"), q.params);
    SlideTable slides;
    if (rs.isEmpty())
        return slides;
    // One row per record is the upper limit. Records that are passed over leave untouched rows at
    // the end, which the page functions filter out with usable().
    slides.resize(rs.recordCount());
    const QString imgFolder = QDir(run.productPagePath()).filePath(PubNames::SlideShowImages);
    makeFolder(imgFolder);

    // The switches are set once for the run, while the item values are overwritten for each record
    // further down. A new value must be set on every pass or it would carry over from the item
    // before.
    SlideCaptionInput cap;
    cap.showCode = settings.flag(QStringLiteral("ShowCode"));
    cap.showName = settings.flag(QStringLiteral("ShowName"));
    cap.showPrice = settings.flag(QStringLiteral("ShowPrice"));
    cap.showDimen = settings.flag(QStringLiteral("ShowDimen"));
    cap.showVolume = settings.flag(QStringLiteral("Showvolume"));
    cap.discountOn = settings.flag(QStringLiteral("discount"));
    const int thumbsFrom = int(settings.integer(QStringLiteral("Thumbspickfrom")));
    const bool book = slideOpt == QStringLiteral("5") || slideOpt == QStringLiteral("6");

    // The product query does not have to deliver every column; a missing one reads as null, and
    // SlideCaption leaves that detail out.
    auto field = [&rs](const QString& name) { return rs.hasField(name) ? rs.value(name) : QVariant(); };
    int counter = 0;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        const QString id = rs.text(QStringLiteral("IdPict"));
        const QString source = run.ownPicturePath(rs.text(QStringLiteral("PictFileName")));
        // Leaving the pass here or below does not advance counter, so the next good picture takes
        // the same row and the table stays without gaps.
        if (source.isEmpty())
            continue;
        QString fileName;
        if (book) {
            fileName = ReducedPictureName(id);
            // The flip book and the carousel draw at a fixed size, so each of their pictures goes
            // through the slide show reduction, small ones included.
            if (!copySlideshowimages(source, QDir(imgFolder).filePath(fileName), 300, 1))
                continue;
        } else {
            int h = 0, w = 0;
            if (!GetImageSize(source, h, w))
                continue;
            // One side over the limit is enough: 501 by 300 is reduced, while 500 by 500 is copied
            // unchanged under its own name.
            if (w > 500 || h > 500) {
                fileName = ReducedPictureName(id);
                if (!copySlideshowimages(source, QDir(imgFolder).filePath(fileName), 500, 0))
                    continue;
            } else {
                fileName = QFileInfo(source).fileName();
                // Unlike a failed reduction, which skips the picture, a failed copy throws and
                // ends the step.
                copyOrThrow(source, QDir(imgFolder).filePath(fileName));
            }
        }
        SlideRow& row = slides[counter];
        row.picture = PubNames::SlideShowImages + QLatin1Char('/') + RefText(fileName);
        // The address is first put through SafeUrl and then encoded, because SlideMarqueePage
        // places it in a tag without quotes.
        row.link = RefText(zk::SafeUrl(field(QStringLiteral("fullpgpath")).toString().trimmed()));
        cap.itemCode = field(QStringLiteral("ItemCode"));
        cap.itemName = field(QStringLiteral("ItemName"));
        cap.mainPrice = field(QStringLiteral("MainPrice"));
        cap.discount = field(QStringLiteral("Discount"));
        cap.priceInd = field(QStringLiteral("PriceInd"));
        cap.dimension = field(QStringLiteral("Dimension"));
        cap.volume = field(QStringLiteral("Volume"));
        cap.cbm = field(QStringLiteral("CBM"));
        cap.cbf = field(QStringLiteral("CBF"));
        // The line breaks are taken out so that the caption stays on one line of the page.
        row.caption = SlideCaption(run, slideOpt, cap).remove(CRLF);
        // Only the photo gallery page uses thumbnails, so the other styles leave these fields
        // unset.
        if (slideOpt == QStringLiteral("3")) {
            const QString web = field(QStringLiteral("ThumbPath")).toString().trimmed();
            const QString special = field(QStringLiteral("AdditionalThumbPath")).toString().trimmed();
            // The configured source is used only if it yields something. Otherwise the standard
            // thumbnail name is taken; a web address that fails does not fall back to the special
            // thumbnail.
            if (thumbsFrom == 2 && !zk::SafeUrl(web).isEmpty()) {
                row.thumb = RefText(zk::SafeUrl(web));
                row.thumbIsAddress = true;
            } else if (thumbsFrom == 1 && !special.isEmpty() && run.isLoadable(run.specialThumbPath(special))) {
                row.thumb = ThumbFileName(id, PlainExtension(special));
            } else {
                row.thumb = ThumbFileName(id);
            }
        }
        ++counter;
    }
    return slides;
}

namespace {

void SlideInteractive(PublishRun& run, const SlideTable& slides)
{
    writePage(run, SlideInteractivePage(slides, partsOf(run)));
}

// Errors are caught and reported here, so the step still ends as completed, while in the other
// writers they go up to the caller.
void SlideMarquee(PublishRun& run, const SlideTable& slides)
{
    try {
        SlidePageParts p = partsOf(run);
        p.music = buildMusic(run);
        writePage(run, SlideMarqueePage(slides, p));
    } catch (...) {
        ReportError(QStringLiteral("SlideMarquee"), false);
    }
}

void SlideManual(PublishRun& run, const SlideTable& slides)
{
    writePage(run, SlideManualPage(slides, partsOf(run)));
}

void PhotoGallery(PublishRun& run, const SlideTable& slides)
{
    const QString viewer = supportFile(run, kViewerScript);
    // Without the viewer script the gallery could not work, so no page is written at all and no
    // folder is made.
    if (viewer.isEmpty())
        return;
    const QString themeFiles = QDir(run.state().OutputPath).filePath(PubNames::ThemeFiles);
    makeFolder(themeFiles);
    copyOrThrow(viewer, QDir(themeFiles).filePath(kViewerScript));
    const QString thumbs = QDir(run.productPagePath()).filePath(PubNames::SlideShowThumbs);
    makeFolder(thumbs);
    // The thumbnails go into the folder that PhotoGalleryPage puts in front of the thumbnail file
    // names.
    CreateThumbnails(run, 75, thumbs);
    const QString viewerBand = supportFile(run, PubNames::ViewerBand);
    // The band picture is optional: if it is absent the gallery is still written.
    if (!viewerBand.isEmpty()) {
        const QString th = QDir(run.productPagePath()).filePath(PubNames::ThImages);
        makeFolder(th);
        copyOrThrow(viewerBand, QDir(th).filePath(PubNames::ViewerBand));
    }
    SlidePageParts p = partsOf(run);
    p.music = buildMusic(run);
    writePage(run, PhotoGalleryPage(slides, p));
}

void SlideshowFlex(PublishRun& run, const SlideTable& slides)
{
    writePage(run, SlideshowFlexPage(slides, partsOf(run)));
}

void SlideshowFlip(PublishRun& run, const SlideTable& slides)
{
    const QString placeholder = supportFile(run, kPlaceholder);
    // A missing placeholder is tolerated; the page is written all the same.
    if (!placeholder.isEmpty())
        copyOrThrow(placeholder, QDir(run.productPagePath()).filePath(kPlaceholder));
    writePage(run, SlideshowFlipPage(slides, partsOf(run)));
}

void SlideshowCarousel(PublishRun& run, const SlideTable& slides)
{
    const QString target = QDir(run.productPagePath()).filePath(kPlaceholder);
    // A placeholder already in the page folder is kept. Otherwise the one among the theme files
    // comes first, and the support folder is only the last resort.
    if (!QFileInfo(target).isFile()) {
        const QString theme = zk::FindCaseInsensitive(
            QDir(QDir(run.state().OutputPath).filePath(PubNames::ThemeFiles)).filePath(kPlaceholder));
        if (QFileInfo(theme).isFile())
            copyOrThrow(theme, target);
        else if (const QString own = supportFile(run, kPlaceholder); !own.isEmpty())
            copyOrThrow(own, target);
    }
    writePage(run, SlideshowCarouselPage(slides, partsOf(run)));
}

}  // namespace

// Runs the slide show step of publishing. An exception leaves before the last lines, so the status
// becomes Completed only when nothing was thrown.
void Createslideshow(PublishRun& run)
{
    // Events are handled before and after the status change so that the window can redraw; the
    // picture work that follows keeps this function busy.
    run.view().processEvents();
    run.setStatus(StatusRow::SlideShow, QStringLiteral("Executing"));
    run.view().processEvents();
    run.StepProgress(76, 80);
    const QString opt = run.state().Settings.text(QStringLiteral("SlideOpt"));
    using Writer = void (*)(PublishRun&, const SlideTable&);
    // Maps the stored setting to a writer by exact text. A value that is not listed matches
    // nothing, so no page is written and the step still completes. fillSlideshowArray and
    // SlideCaption test for 3, 5 and 6 directly, so renumbering has to include them.
    static const QList<QPair<QString, Writer>> writers{
        {QStringLiteral("0"), &SlideInteractive}, {QStringLiteral("1"), &SlideMarquee},
        {QStringLiteral("2"), &SlideManual},      {QStringLiteral("3"), &PhotoGallery},
        {QStringLiteral("4"), &SlideshowFlex},    {QStringLiteral("5"), &SlideshowFlip},
        {QStringLiteral("6"), &SlideshowCarousel}};
    for (const auto& [value, writer] : writers) {
        if (opt != value)
            continue;
        const SlideTable slides = fillSlideshowArray(run, opt);
        // A presentation without a slide gets no slide show page.
        if (UsableSlideCount(slides) > 0)
            writer(run, slides);
        break;
    }
    run.StepProgress(81, 85);
    run.setStatus(StatusRow::SlideShow, QStringLiteral("Completed"));
}

// Puts this step and the search page builder into the hook table, so that publishing code can call
// them through it. It has to run before those hooks are used.
void InstallSlideShowAndSearchBuilders(PublishingHooks& hooks)
{
    hooks.Createslideshow = &Createslideshow;
    hooks.SearchPage = &SearchPage;
}

}  // namespace zk::publishing
