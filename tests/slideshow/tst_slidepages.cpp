// The slide show step: slide list, slide pictures, captions and the seven pages.
#include "../publishing/PublishFixture.h"
#include "PinnedLocale.h"

#include "core/SharedState.h"
#include "publishing/SlideShow.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QUrl>
#include <QtTest>

using namespace zk::publishing;

namespace {

// A run ready for the slide show step: settings read, output folders made,
// every product of the presentation included.
std::unique_ptr<PublishRun> prepared(PublishFixture& fx)
{
    // Touches only rows that already exist, so products have to be added before prepared() is
    // called. The link is made from the picture id: dc1 gives dc1.htm.
    fx.db().execute(QStringLiteral("UPDATE Images SET includeimage = -1, fullpglink = 1, "
                                   "fullpgpath = lower(PictId) || '.htm'"));
    auto run = fx.makeRun();
    RunState& st = run->state();
    st.RunProjectId = fx.projectId();
    st.OutputPath = fx.output();
    st.DocTypeLine = DocTypeLineText();
    st.PageCurrency = QStringLiteral("$");
    // Short made-up captions cannot be mistaken for product data in the expected texts; the i tags
    // set below mark captions and the b tags mark values.
    st.Captions.strItemcodecaption = QStringLiteral("itmcd");
    st.Captions.strItemnamecaption = QStringLiteral("itmnm");
    st.Captions.strPricecaption = QStringLiteral("pr");
    st.Captions.strDimensioncaption = QStringLiteral("dm");
    st.Captions.strVolumecaption = QStringLiteral("vo");
    st.Captions.strCbmcaption = QStringLiteral("cbm");
    st.Captions.strCbfcaption = QStringLiteral("cbf");
    st.ListCaptionFontOpen = QStringLiteral("<i>");
    st.ListCaptionFontClose = QStringLiteral("</i>");
    st.ListValueFontOpen = QStringLiteral("<b>");
    st.ListValueFontClose = QStringLiteral("</b>");
    run->step04_ReadSettings();
    QDir().mkpath(run->productPagePath());
    // The gallery tests expect the music file and the viewer script in t_files, next to
    // product_page.
    QDir().mkpath(QDir(fx.output()).filePath(QStringLiteral("t_files")));
    return run;
}

// Returns an empty string when the file cannot be opened. A missing golden file therefore shows up
// as a difference, but a test that checks what a page does not contain must first check that the
// page is not empty.
QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Each row shows the page writers another case: a local link with a table caption, a picture alone
// with an encoded blank in its name, and a web address containing '&' with an entity in its
// caption. The thumbnails stay empty here and are filled in just for the gallery page.
SlideTable sampleSlides()
{
    SlideTable t(4);
    t[0] = {QStringLiteral("slideshowimgs/dc1.jpg"), QStringLiteral("dc1.htm"),
            QStringLiteral("<table align=center><tr><td width=150><i>itmcd</i></td><td><b>c1</b></td></tr></table>"),
            QString()};
    t[1] = {QStringLiteral("slideshowimgs/Chair%20Blue.png"), QString(), QString(), QString()};
    t[2] = {QStringLiteral("slideshowimgs/dc3.jpg"), QStringLiteral("https://example.com/p?a=1&b=2"),
            QStringLiteral("<font face='Verdana'>O&#39;Brien</font>"), QString()};
    return t;   // row 3 stays empty
}

// Fixed page parts, so the golden pages depend on no project settings or database.
SlidePageParts sampleParts()
{
    SlidePageParts p;
    p.doctype = DocTypeLineText();
    p.rightClick = QStringLiteral("<script>document.oncontextmenu=function(){return false}</script>\r\n");
    p.bodyTag = QStringLiteral("<body bgcolor='#ffffff' leftmargin=0 topmargin=0>");
    p.valueFontOpen = QStringLiteral("<font size=2>");
    p.valueFontClose = QStringLiteral("</font>");
    return p;
}

}  // namespace

// Covers the slide show at three levels. The page writers get hand-made slide tables and are
// compared with stored pages; fillSlideshowArray turns fixture products into a slide table,
// checked for pictures, links and captions; and Createslideshow runs the whole step, checked by
// the files it leaves and the progress it reports. A failure in the last group with the first two
// passing points to the step's own file copying or choice of page.
class TestSlidePages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pageGolden_data();
    void pageGolden();
    void noPageForOtherKinds_data();
    void noPageForOtherKinds();
    void pictureRule_data();
    void pictureRule();
    void rowsWithoutPictureStayAtTheEnd();
    void caption_data();
    void caption();
    void hostileNamesStayText();
    void carouselSides_data();
    void carouselSides();
    void textHelpers_data();
    void textHelpers();
    void galleryFilesAndMusic();
    void galleryNeedsItsViewer();
    void flipWithoutPlaceholderStillWritesItsPage();
    void carouselPrefersTheThemePlaceholder();
    void noSlidesNoPage();
};

// The texts below are written as a C desktop shows them.
void TestSlidePages::initTestCase()
{
    PinCLocale();
}

void TestSlidePages::pageGolden_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* k : {"0", "1", "2", "3", "4", "5", "6"})
        QTest::newRow(k) << QString::fromLatin1(k);
}

void TestSlidePages::pageGolden()
{
    QFETCH(QString, kind);
    SlideTable slides = sampleSlides();
    SlidePageParts parts = sampleParts();
    // The gallery is the kind given thumbnails, so the table is extended for it: a local file, a
    // full web address flagged by thumbIsAddress, and a file of another type. The caption is
    // replaced by plain text, as gallery captions carry no table.
    if (kind == QLatin1String("3")) {
        slides[0].thumb = QStringLiteral("th_dc1.jpg");
        slides[1].thumb = QStringLiteral("https://example.com/t.jpg");
        slides[1].thumbIsAddress = true;
        slides[1].caption = QStringLiteral("c2 chair");
        slides[2].thumb = QStringLiteral("th_dc3.gif");
        parts.music = MusicElement(QStringLiteral("theme.mid"));
    }
    if (kind == QLatin1String("1"))
        parts.music = MusicElement(QStringLiteral("theme.mid"));
    using Writer = QString (*)(const SlideTable&, const SlidePageParts&);
    const QHash<QString, Writer> writers{{"0", &SlideInteractivePage}, {"1", &SlideMarqueePage},
                                          {"2", &SlideManualPage},      {"3", &PhotoGalleryPage},
                                          {"4", &SlideshowFlexPage},    {"5", &SlideshowFlipPage},
                                          {"6", &SlideshowCarouselPage}};
    // value() returns a null function pointer for a kind that is not in the table, so a kind added
    // to the data rows needs its writer added above as well.
    const QString actual = writers.value(kind)(slides, parts);
    const QString golden = QStringLiteral(ZK_GOLDEN_DIR "/slide_kind%1.htm").arg(kind);
    // With ZK_UPDATE_GOLDEN set, the stored page is replaced before the comparison. Such a run
    // merely proves that the file could be written and read back, so the changed pages have to be
    // read by eye.
    if (qEnvironmentVariableIsSet("ZK_UPDATE_GOLDEN")) {
        QFile f(golden);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(actual.toUtf8());
    }
    // Both sides keep their line breaks as written, because the file is opened without text
    // translation; a lone line feed in place of a CR LF pair counts as a difference.
    QCOMPARE(actual, readFile(golden));
}

void TestSlidePages::noPageForOtherKinds_data()
{
    QTest::addColumn<QVariant>("slideOpt");
    // An unknown number, an empty text and a null setting must all behave alike.
    QTest::newRow("7") << QVariant(QStringLiteral("7"));
    QTest::newRow("empty") << QVariant(QString(""));
    QTest::newRow("null") << QVariant();
}

void TestSlidePages::noPageForOtherKinds()
{
    QFETCH(QVariant, slideOpt);
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", slideOpt}});
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"));
    auto run = prepared(fx);
    Createslideshow(*run);
    QVERIFY(!QFileInfo::exists(QDir(run->productPagePath()).filePath(QStringLiteral("slide.htm"))));
    QVERIFY(!QFileInfo::exists(QDir(run->productPagePath()).filePath(QStringLiteral("slideshowimgs"))));
    // Skipping the page is not an error: the progress still passes the marks of the step, and its
    // row ends as completed.
    QVERIFY(fx.view.progress.contains(760) && fx.view.progress.contains(800));
    QVERIFY(fx.view.progress.contains(810) && fx.view.progress.contains(850));
    QCOMPARE(fx.view.status[int(StatusRow::SlideShow)], QStringLiteral("Completed"));
}

void TestSlidePages::pictureRule_data()
{
    QTest::addColumn<QString>("slideOpt");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QSize>("size");
    // A picture that fits the 500 by 500 box is used under its own file name.
    QTest::newRow("500x500 kept") << "0" << 500 << 500 << "slideshowimgs/Own Pic.jpg" << QSize(500, 500);
    // One pixel too wide is enough for scaling: 300 * 500 / 501 is 299.4, stored as 299. The
    // scaled copy is named after the product, not after the source file.
    QTest::newRow("501x300 fitted") << "2" << 501 << 300 << "slideshowimgs/dc1.jpg" << QSize(500, 299);
    // The flip page has a smaller box of 300, so 800x400 shrinks to 300x150.
    QTest::newRow("flip 300 box") << "5" << 800 << 400 << "slideshowimgs/dc1.jpg" << QSize(300, 150);
    // The carousel keeps the size of a small picture but still stores it under the product's name.
    QTest::newRow("carousel small") << "6" << 120 << 90 << "slideshowimgs/dc1.jpg" << QSize(120, 90);
}

void TestSlidePages::pictureRule()
{
    QFETCH(QString, slideOpt);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, picture);
    QFETCH(QSize, size);
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", slideOpt}});
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), width, height, {}, QStringLiteral("Own Pic.jpg"));
    auto run = prepared(fx);
    const SlideTable slides = fillSlideshowArray(*run, slideOpt);
    QCOMPARE(slides.size(), 1);
    // The slide holds a percent-encoded reference, such as Own%20Pic.jpg, so it is decoded before
    // being compared with the plain file name.
    QCOMPARE(QUrl::fromPercentEncoding(slides[0].picture.toUtf8()), picture);
    // Reads the size from the file on disk, which also proves that the picture was really put
    // there.
    QCOMPARE(QImageReader(QDir(run->productPagePath()).filePath(picture)).size(), size);
}

void TestSlidePages::rowsWithoutPictureStayAtTheEnd()
{
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "0"}});
    // Every third product gets width 0 and so has no picture: dc3, dc6 and dc9 drop out, leaving 7
    // of 10.
    for (int i = 1; i <= 10; ++i)
        fx.addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("Root"), i % 3 == 0 ? 0 : 100, 80);
    auto run = prepared(fx);
    const SlideTable slides = fillSlideshowArray(*run, QStringLiteral("0"));
    // The table keeps one row per product, including those without a picture. Code that walks it
    // has to test usable() and not rely on the size.
    QCOMPARE(slides.size(), 10);
    const QStringList expected{"dc1", "dc2", "dc4", "dc5", "dc7", "dc8", "dc10"};
    // The gaps are closed in product order: dc4 moves up to row 2, each link moves with its
    // picture, and rows 7 to 9 are the unusable ones.
    for (int i = 0; i < 10; ++i) {
        if (i < 7) {
            QCOMPARE(slides[i].picture, QStringLiteral("slideshowimgs/%1.jpg").arg(expected[i]));
            QCOMPARE(slides[i].link, expected[i] + QStringLiteral(".htm"));
        } else {
            QVERIFY(!slides[i].usable());
        }
    }
    QCOMPARE(UsableSlideCount(slides), 7);
}

void TestSlidePages::caption_data()
{
    QTest::addColumn<QString>("slideOpt");
    QTest::addColumn<QVariantMap>("switches");
    QTest::addColumn<QVariantMap>("product");
    QTest::addColumn<QString>("caption");
    const QVariantMap allOff{{"ShowCode", 0}, {"ShowName", 0}, {"ShowPrice", 0}, {"ShowDimen", 0}, {"Showvolume", 0}};
    const QVariantMap allOn{{"ShowCode", -1}, {"ShowName", -1}, {"ShowPrice", -1}, {"ShowDimen", -1}, {"Showvolume", -1}};
    QTest::newRow("all off") << "0" << allOff << QVariantMap{} << "";
    // Every switch is on, yet an empty code, a price of 0 and a null dimension give no row. Volume
    // 0 selects the CBM column, whose blanks are trimmed: " 0.25 " becomes "0.25 cbm".
    QTest::newRow("name and volume only")
        << "0" << allOn
        << QVariantMap{{"ItemCode", ""}, {"ItemName", "Blue Vase"}, {"MainPrice", 0}, {"Dimension", QVariant()},
                       {"Volume", 0}, {"CBM", " 0.25 "}}
        << "<table align=center><tr><td width=150><i>itmnm</i></td><td><b>blue vase</b></td></tr>"
           "<tr><td width=150><i>vo</i></td><td><b>0.25 cbm</b></td></tr></table>";
    // The code is reduced to lower-case letters and digits, AB-12/x.Y to ab12xy. The line break in
    // the dimension vanishes without leaving a blank, so "20" and "cm" join up.
    QTest::newRow("code cleaned, dimension row")
        << "0" << QVariantMap{{"ShowCode", -1}, {"ShowDimen", -1}}
        << QVariantMap{{"ItemCode", "AB-12/x.Y"}, {"Dimension", "30 x 20\r\ncm"}}
        << "<table align=center><tr><td width=150><i>itmcd</i></td><td><b>ab12xy</b></td></tr>"
           "<tr><td width=150><i>dm</i> </td><td><b>30 x 20cm</b></td></tr></table>";
    // The discount switch alone does not change the price; with a product discount of 0 the main
    // price stays.
    QTest::newRow("discount 0 shows main price")
        << "0" << QVariantMap{{"ShowPrice", -1}, {"discount", -1}}
        << QVariantMap{{"MainPrice", 1000}, {"Discount", 0}, {"PriceInd", 850}}
        << "<table align=center><tr><td width=150><i>pr ($) </i></td><td><b>1,000.00</b></td></tr></table>";
    // A product discount other than 0 switches to the stored PriceInd; 850 is not worked out from
    // 1000 and 5.
    QTest::newRow("discount 5 shows PriceInd")
        << "0" << QVariantMap{{"ShowPrice", -1}, {"discount", -1}}
        << QVariantMap{{"MainPrice", 1000}, {"Discount", 5}, {"PriceInd", 850}}
        << "<table align=center><tr><td width=150><i>pr ($) </i></td><td><b>850.00</b></td></tr></table>";
    // Volume 1 selects CBF, and a value of blanks gives no row. The empty table remains because a
    // switch is on, whereas with all switches off the caption is empty text.
    QTest::newRow("cbf blank gives no row")
        << "0" << QVariantMap{{"Showvolume", -1}} << QVariantMap{{"Volume", 1}, {"CBF", "  "}}
        << "<table align=center></table>";
    QTest::newRow("gallery code only") << "3" << QVariantMap{{"ShowCode", -1}}
                                       << QVariantMap{{"ItemCode", "A-1"}, {"ItemName", "Vase"}} << "a1";
    // A gallery entry needs some text, so with both switches off it falls back to the code.
    QTest::newRow("gallery both off") << "3" << allOff << QVariantMap{{"ItemCode", "A-1"}, {"ItemName", "Vase"}}
                                      << "a1";
    QTest::newRow("gallery code and name") << "3" << QVariantMap{{"ShowCode", -1}, {"ShowName", -1}}
                                           << QVariantMap{{"ItemCode", "A-1"}, {"ItemName", "Vase"}} << "a1 vase";
}

void TestSlidePages::caption()
{
    QFETCH(QString, slideOpt);
    QFETCH(QVariantMap, switches);
    QFETCH(QVariantMap, product);
    QFETCH(QString, caption);
    QVariantMap settings{{"SlideShow", -1}, {"SlideOpt", slideOpt}};
    settings.insert(switches);
    PublishFixture fx(1, settings);
    // These three columns start as null, so the caption shows just the values that the data row
    // supplies.
    QVariantMap columns{{"ItemCode", QVariant()}, {"ItemName", QVariant()}, {"MainPrice", QVariant()}};
    columns.insert(product);
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 100, 80, columns);
    auto run = prepared(fx);
    const SlideTable slides = fillSlideshowArray(*run, slideOpt);
    QCOMPARE(slides.size(), 1);
    QCOMPARE(slides[0].caption, caption);
}

void TestSlidePages::hostileNamesStayText()
{
    const QString hostile = QStringLiteral("<img src=x onerror=alert(1)>");
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "4"}, {"ShowName", -1}, {"ShowDimen", -1}});
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 100, 80, {{"ItemName", hostile}, {"Dimension", hostile}});
    fx.db().execute(QStringLiteral("UPDATE Images SET fullpgpath = 'javascript:alert(1)'"));
    auto run = prepared(fx);
    // Has to follow prepared(), which sets the link kind and path of every picture row again.
    fx.db().execute(QStringLiteral("UPDATE Images SET fullpglink = 2, fullpgpath = 'javascript:alert(1)'"));
    Createslideshow(*run);
    const QString page = readFile(QDir(run->productPagePath()).filePath(QStringLiteral("slide.htm")));
    // Needed before the checks below: a page that was never written reads as empty and would pass
    // every check for absent text.
    QVERIFY(!page.isEmpty());
    QVERIFY(!page.contains(hostile));
    QVERIFY(!page.contains(QStringLiteral("javascript:alert")));
    // The name must still be shown, as escaped text, and not simply be removed.
    QVERIFY(page.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
}

void TestSlidePages::carouselSides_data()
{
    QTest::addColumn<int>("slides");
    QTest::addColumn<int>("sides");
    // The number of sides is the slide count rounded up to an even number: 1 gives 2, 3 gives 4,
    // 13 gives 14, and even counts stay as they are.
    for (const auto& [n, s] : QList<QPair<int, int>>{{1, 2}, {2, 2}, {3, 4}, {4, 4}, {5, 6}, {6, 6}, {7, 8}, {8, 8},
                                                      {11, 12}, {12, 12}, {13, 14}})
        QTest::newRow(qPrintable(QString::number(n))) << n << s;
}

void TestSlidePages::carouselSides()
{
    QFETCH(int, slides);
    QFETCH(int, sides);
    SlideTable t(slides + 2);   // two rows without a picture do not count
    for (int i = 0; i < slides; ++i)
        t[i].picture = QStringLiteral("slideshowimgs/%1.jpg").arg(i);
    QCOMPARE(CarouselSides(t), sides);
    // The page must use the same count in its script, not the table size, which is two higher
    // here.
    QVERIFY(SlideshowCarouselPage(t, {}).contains(QStringLiteral("var Car_NoOfSides=%1;").arg(sides)));
}

void TestSlidePages::textHelpers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("ref");
    QTest::addColumn<QString>("js");
    QTest::newRow("plain") << "slideshowimgs/dc1.jpg" << "slideshowimgs/dc1.jpg" << "slideshowimgs/dc1.jpg";
    // JsLiteral escapes only the quote it is told about: with an apostrophe as delimiter, the
    // double quote stays. RefText encodes both.
    QTest::newRow("blank and quotes") << "a b'c\"d.jpg" << "a%20b%27c%22d.jpg" << "a b\\'c\"d.jpg";
    QTest::newRow("angle and backslash") << "<x>\\y" << "%3Cx%3E%5Cy" << "<x>\\\\y";
    // A closing script tag inside a string would end the script block, so its '<' is written as
    // \x3C, whatever the letter case. Other markup, as in the "markup kept" row, passes unchanged.
    QTest::newRow("end of script") << "a</SCRIPT>b" << "a%3C/SCRIPT%3Eb" << "a\\x3C/SCRIPT>b";
    QTest::newRow("line break") << "a\r\nb" << "a%0D%0Ab" << "a\\r\\nb";
    QTest::newRow("markup kept") << "<td>x</td>" << "%3Ctd%3Ex%3C/td%3E" << "<td>x</td>";
    // The special characters stand at the first and last positions, where a slip in copying the
    // text around them would show.
    QTest::newRow("comment and quotes at both ends") << "'<!--x'" << "%27%3C!--x%27" << "\\'\\x3C!--x\\'";
    // The text ends before the tag name is complete, so nothing is escaped, and the search for the
    // tag must stop at the end of the text.
    QTest::newRow("short tail") << "ab</scr" << "ab%3C/scr" << "ab</scr";
}

void TestSlidePages::textHelpers()
{
    QFETCH(QString, text);
    QFETCH(QString, ref);
    QFETCH(QString, js);
    QCOMPARE(RefText(text), ref);
    QCOMPARE(JsLiteral(text, QLatin1Char('\'')), js);
}

void TestSlidePages::galleryFilesAndMusic()
{
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "3"}, {"ShowCode", -1}, {"Music", -1}, {"Thumbspickfrom", 2}});
    const QString music = fx.env().writeFile(QStringLiteral("sounds/theme.mid"), "MThd");
    // Set after construction, because the path of the music file is not known until the fixture
    // has written it.
    fx.setSettings({{"MusicOpt", music}});
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 640, 480, {{"ItemCode", "A-1"}});
    fx.addProduct(QStringLiteral("dc2"), QStringLiteral("Root"), 0, 0);   // no picture: no slide
    fx.addProduct(QStringLiteral("dc3"), QStringLiteral("Root"), 100, 100,
                  {{"ItemCode", "B2"}, {"ThumbPath", "https://example.com/th/b2.jpg"}});
    auto run = prepared(fx);
    Createslideshow(*run);
    const QString page = fx.read(QStringLiteral("product_page/slide.htm"));
    QVERIFY(page.contains(QStringLiteral("<audio src=\"../t_files/theme.mid\" autoplay loop></audio>\r\n")));
    QVERIFY(page.contains(QStringLiteral("<option value=\"slideshowimgs/dc1.jpg;slideshowthumbs/th_dc1.jpg\">a1\r\n")));
    // dc3 directly precedes the closing tag, so the product without a picture has left no empty
    // option. Its thumbnail address is used as it stands.
    QVERIFY(page.contains(
        QStringLiteral("<option value=\"slideshowimgs/dc3.jpg;https://example.com/th/b2.jpg\">b2\r\n\r\n</select>")));
    QVERIFY(page.contains(QStringLiteral("<script src=../t_files/jsviewer.js></script>")));
    const QStringList files = fx.tree();
    for (const char* f : {"t_files/theme.mid", "t_files/jsviewer.js", "product_page/th_images/spectrum.png",
                          "product_page/slideshowthumbs/th_dc1.jpg", "product_page/slideshowimgs/dc1.jpg"})
        QVERIFY2(files.contains(QString::fromLatin1(f)), f);
    // A thumbnail given as a web address is linked, so no local copy may be made.
    QVERIFY(!files.contains(QStringLiteral("product_page/slideshowthumbs/th_dc3.jpg")));
}

void TestSlidePages::galleryNeedsItsViewer()
{
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "3"}});
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"));
    // Removed from the program folder before the run, so the step finds no viewer to copy.
    QFile::remove(QDir(fx.programFolder()).filePath(QStringLiteral("jsfiles/jsviewer.js")));
    auto run = prepared(fx);
    Createslideshow(*run);
    const QStringList files = fx.tree();
    // Without the viewer script the gallery stops early: neither the page nor the thumbnail folder
    // appears.
    QVERIFY(!files.contains(QStringLiteral("product_page/slide.htm")));
    QVERIFY(!files.contains(QStringLiteral("t_files/jsviewer.js")));
    QVERIFY(!QFileInfo::exists(QDir(run->productPagePath()).filePath(QStringLiteral("slideshowthumbs"))));
}

void TestSlidePages::flipWithoutPlaceholderStillWritesItsPage()
{
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "5"}});
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"));
    fx.addProduct(QStringLiteral("dc2"), QStringLiteral("Root"));
    // Unlike the gallery's viewer, a missing placeholder does not stop the page from being
    // written.
    QFile::remove(QDir(fx.programFolder()).filePath(QStringLiteral("jsfiles/placeholder.gif")));
    auto run = prepared(fx);
    Createslideshow(*run);
    const QString page = fx.read(QStringLiteral("product_page/slide.htm"));
    // The array alternates picture and link, and the last pair has no comma after it, since a
    // trailing comma would change how the list is read.
    QVERIFY(page.contains(QStringLiteral("Book_Image_Sources=new Array(\r\n\"slideshowimgs/dc1.jpg\",\"dc1.htm\",\r\n"
                                         "\"slideshowimgs/dc2.jpg\",\"dc2.htm\"\r\n);\r\n\r\n")));
}

void TestSlidePages::carouselPrefersTheThemePlaceholder()
{
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "6"}});
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"));
    auto run = prepared(fx);
    // writeFile gets a path relative to the fixture's drive, so the absolute output path is
    // converted first.
    fx.env().writeFile(QDir(fx.env().drive()).relativeFilePath(QDir(fx.output()).filePath("t_files/placeholder.gif")),
                       "THEME");
    Createslideshow(*run);
    // The recognisable content shows which file was copied: the one in t_files wins over the
    // program's own placeholder.
    QCOMPARE(fx.read(QStringLiteral("product_page/placeholder.gif")), QStringLiteral("THEME"));
}

void TestSlidePages::noSlidesNoPage()
{
    PublishFixture fx(1, {{"SlideShow", -1}, {"SlideOpt", "0"}});
    // Width and height 0 mean no picture, so the one product gives no usable slide and a valid
    // page kind still writes nothing.
    fx.addProduct(QStringLiteral("dc1"), QStringLiteral("Root"), 0, 0);
    auto run = prepared(fx);
    Createslideshow(*run);
    QVERIFY(!fx.tree().contains(QStringLiteral("product_page/slide.htm")));
}

QTEST_MAIN(TestSlidePages)
#include "tst_slidepages.moc"
