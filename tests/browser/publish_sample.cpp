// Publishes a small sample presentation for the browser checks:
//     publish_sample <folder> web|cd [kind] [cart [checkout script address]]
// The presentation (kind 1 unless given: 4 album, 5, 6) is written to
// <folder>/site with the program's own listing and detail-page builders:
// paged listings, groups, the start page, detail pages with the larger view,
// zoom and magnifier pages, close-outs, see-also and attachments.
#include "../support/TestEnv.h"

#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "publishing/FrmProgress.h"
#include "publishing/PageFrame.h"
#include "publishing/PageScripts.h"
#include "publishing/Pictures.h"
#include "publishing/PublishRun.h"
#include "publishing/PublishedNames.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

using namespace zk::publishing;

namespace {

// Builds a complete sample project in a fresh test database and publishes it through PublishRun.
// copyTree() brings the page templates beside the data folder, insert() stores the rows and
// writePicture() draws the product pictures. main() then applies the optional cart settings,
// supplies the captions through a hook and starts the run, so data, globals and hook must be ready
// by then. The exit code is 2 for missing arguments, 1 when the run or its log fails and 0
// otherwise.
void copyTree(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    // Hidden entries are included, and folders are listed as entries of their own so that empty
    // ones are copied too.
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        // The path below the source is kept: with from = /a/Template, the file
        // /a/Template/Default/x.htm goes to Default/x.htm under the target. QFile::copy does not
        // overwrite, so a file already there stays.
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(p));
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(p, target);
    }
}

// Names, marks and values grow in the same pass over the map, which keeps them aligned whatever
// order the caller lists the columns in. Values are bound, so quotes in the sample texts need no
// escaping. The table name is inserted as given; a keyword such as [Default] must arrive in
// brackets.
void insert(const QString& table, const QVariantMap& columns)
{
    QStringList names, marks;
    zk::Params values;
    for (auto it = columns.constBegin(); it != columns.constEnd(); ++it) {
        names << QStringLiteral("[%1]").arg(it.key());
        marks << QStringLiteral("?");
        values << it.value();
    }
    DbConnection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')),
                         values);
}

// Creates the parent folder first, because QImage::save does not; the Closeout and MappingImgs
// pictures rely on this. The suffix of the path selects the format.
void writePicture(const QString& path, int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    QDir().mkpath(QFileInfo(path).absolutePath());
    img.save(path);
}

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: publish_sample <folder> web|cd [kind]\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    // Anything other than "cd" counts as web.
    const bool cd = QString::fromLocal8Bit(argv[2]) == QLatin1String("cd");
    // Text that is not a number gives kind 0, and the value goes into Catalogtype without a range
    // check.
    const int kind = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 1;
    // "cart": the presentation carries the shopping cart; a following address
    // makes its checkout post the order to a script there.
    const bool withCart = argc > 4 && QString::fromLocal8Bit(argv[4]) == QLatin1String("cart");
    // An address counts only after "cart"; without it the string stays empty and the payment
    // settings further down are left alone.
    const QString checkoutScript = withCart && argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    QDir().mkpath(folder);
    // The variable is set before TestEnv is created, so that the environment already points into
    // the sample folder.
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(folder + "/drive"));
    QDir().mkpath(folder + "/drive");
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    WorkFolderPath = folder + "/work";
    QDir().mkpath(WorkFolderPath);
    // absolutePath() of the data folder's file info is its parent, so a data folder /x/Images gets
    // its templates in /x/Template.
    copyTree(QDir(env.programFolder()).filePath("Template"), QFileInfo(DataFolderPath).absolutePath() + "/Template");
    CurrencySymbol = "US$";
    FullPageLinkSetting = 1;
    CurrentProjectId = "icatalogdc1";
    CdBuildMode = cd;

    const QString site = folder + "/site";
    const QString font = "<font face=Verdana size=2>quisp</font>^Name=Verdana size=2";
    // Typeid "3" is the number under which the album items, the customer offer and the supplier
    // offer are stored below, so the same project row fits a source of each sort.
    insert("Project", {{"IdProject", CurrentProjectId}, {"Path", site}, {"Created", 0}, {"Typeid", "3"}});
    // One row of two columns makes two cells to a page, so the seven products spread over four
    // pages and the listing has to page.
    insert("CustomCD", {{"ProjectId", CurrentProjectId}, {"Catalogtype", kind}, {"PStyle", "0"}, {"Pview", "0"},
                        {"RowPage", 1}, {"ColPage", 2}, {"ShowName", -1}, {"ShowCode", -1}, {"ShowPrice", -1},
                        {"IShowName", -1}, {"IShowCode", -1}, {"IShowPrice", -1}, {"IShowNotes", -1},
                        {"Enlargeview", -1}, {"Zoomview", -1}, {"ImgMap", -1}, {"Additionalimgs", -1},
                        {"Seealso", -1}, {"Externalfiles", -1}, {"Annexure", -1}, {"Collectionwise", -1},
                        {"FullContentfontformatH", font}, {"FullpageNavfontformat", font},
                        {"IPageTitle", "xxNamexx"}, {"IAddText", "xxNamexx"}, {"ToolTip", "xxNamexx"},
                        {"Template", "Default"}, {"Cataloglangcode", "en"}, {"CreateFullPage", -1},
                        {"ThumbSize", 112}, {"IStyle", "0"}, {"Categorywise", -1}, {"Allimages", -1},
                        {"Newitem", -1}, {"responseSheet", -1}, {"RightClick", -1}, {"TableBorder", -1},
                        {"TableBdrColor", "#336699"}, {"TableBdrWidth", 1}, {"CPgCFformat", font}, {"CpgVFformat", font},
                        {"FullContentfontformatC", font}, {"FullContentfontformatV", font}, {"pageFooterfontformat", font},
                        {"SubNavfontformat", font}, {"NavHeaderfontformat", font}, {"NavContentfontformat", font},
                        {"NavHeaderAlign", "Left"}, {"NavContentAlign", "Left"}, {"IPageImgColor", 0},
                        {"IPBackGround", "#ffffff"}, {"NevigationPenWisth", "23"}, {"NevigationPenWisthin", -1}});

    insert("Person", {{"compname", "O'Brien \"x\" & y"}});
    insert("CustomerMast", {{"CustomerId", 1}, {"CustomerName", "O'Brien \"x\" & y"}});
    insert("OfferDetail", {{"OfferId", "3"}, {"CustomerId", 1}, {"OfferDate", "2026-12-01"}});
    insert("SupplierMaster", {{"CustomerId", 1}, {"CustomerName", "<b>Parts</b>"}});
    insert("SupplierOfferDetail", {{"OfferId", "3"}, {"CustomerId", 1}, {"OfferDate", "2026-12-01"}});
    insert("[Default]", {{"Volume", 0}, {"fullpgLinksetting", 1}});
    // One entry of each sort: the FAQ is a file with WLFile -1 and a file name, the terms are a
    // web address with WLFile 0.
    insert("TblFAQ", {{"FAQDesName", "FAQ"}, {"FAQDesPath", "C:\\docs\\faq.pdf"}, {"FAQWLFile", -1},
                      {"FAQFileName", "faq.pdf"}, {"DesName", "Terms"}, {"DesPath", "https://example.com/terms"},
                      {"WLFile", 0}});
    // Puts a file behind the FAQ entry; its name must equal FAQFileName.
    env.writeFile("ZomeleKalto_Files/Images/PersionalInfo/faq.pdf", "%PDF-1.4\n");
    // The tree hangs from HeadRoot through Root to CatA and CatB. The collections below have the
    // same shape with one entry, Col1.
    insert("tblCategories", {{"IDCat", "Root"}, {"Category", "Root"}, {"ParentId", "HeadRoot"}});
    insert("tblCategories", {{"IDCat", "CatA"}, {"Category", "<script>alert(1)</script>"}, {"ParentId", "Root"}});
    insert("tblCategories", {{"IDCat", "CatB"}, {"Category", "O'Brien \"x\" & y"}, {"ParentId", "Root"}});
    insert("tblCollection", {{"IDCat", "Root"}, {"Category", "Root"}, {"ParentId", "HeadRoot"}});
    insert("tblCollection", {{"IDCat", "Col1"}, {"Category", "<b>Summer</b>"}, {"ParentId", "Root"}});
    const char* names[] = {"<script>alert(1)</script>", "O'Brien \"x\" & y", "Plain chair", "Table", "Lamp", "Rug", "Vase"};
    // i starts at 1 and indexes names with i - 1, so the bound must not exceed the seven names
    // listed.
    for (int i = 1; i <= 7; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        // The widths run from 350 to 650 at a constant height, so the pictures differ in
        // proportion.
        writePicture(DataFolderPath + "/" + id + ".jpg", 300 + 50 * i, 200, QColor(40 * i, 90, 160));
        // Products 1 and 2 go to CatA and the other five to CatB, and only product 3 is marked
        // new. That gives the groups and the new items list something to separate.
        insert("tblPictures", {{"IDPict", id}, {"CatId", i <= 2 ? "CatA" : "CatB"}, {"ItemCode", "C" + id},
                               {"ItemName", QString::fromUtf8(names[i - 1])}, {"PictFileName", id + ".jpg"},
                               {"Flag", 0}, {"ChkNew", i == 3 ? -1 : 0}, {"MainPrice", 10 * i},
                               {"htmlText", "<b>Notes</b><script>alert(1)</script>"}});
        insert("Images", {{"ProjectId", CurrentProjectId}, {"PictId", id}, {"CodeName", id}, {"Index", i}});
        // Each source has its own multiple of i, so a price on a page reveals where it came from.
        // Product 3 costs 30 in the catalogue, 60 or 54 in the album, 33 in the customer offer and
        // 27 in the supplier offer.
        insert("AlbumItem", {{"AlbumId", 3}, {"PictId", id}, {"MainPrice", 20 * i}, {"PriceInd", 18 * i}});
        insert("OfferItem", {{"OfferId", "3"}, {"PictId", id}, {"ItemCode", "C" + id}, {"Rate", 11 * i}, {"Quantity", i}});
        insert("SupplierOfferItem", {{"OfferId", "3"}, {"PictId", id}, {"ItemCode", "C" + id}, {"Rate", 9 * i}, {"Quantity", i}});
        // Products 1, 3, 5 and 7 join the collection, so its listing differs from the full one.
        if (i % 2 == 1)
            insert("tblProjectCollection", {{"ProjectId", CurrentProjectId}, {"CollectionId", "Col1"}, {"Pictid", id}});
    }

    if (withCart) {
        DbConnection.execute("update CustomCD set ShopCart = -1, Shopcartlanguagecode = 'en' where ProjectId = ?",
                             {CurrentProjectId});
        // Adds a settings row only when the table is empty, so a row that already exists is kept
        // and not doubled.
        DbConnection.execute("insert into tblShoppingcart (Taxrate) select 0 where not exists (select 1 from tblShoppingcart)");
        // Prices with cents and thousands, and a shipping rate with a fraction:
        // a page shows them as the desktop writes numbers, the cart reads them.
        DbConnection.execute("update tblPictures set MainPrice = 17.25, PriceInd = 17.25, ShippingRate = 2.5 "
                             "where IDPict = 'dc1'");
        DbConnection.execute("update tblPictures set MainPrice = 1234.56, PriceInd = 1234.56 where IDPict = 'dc2'");
        // Relies on the [Default] row inserted above, since an update creates none.
        if (!checkoutScript.isEmpty())
            DbConnection.execute("update [Default] set Paymentprocesstype = 1, Paymentprocesscode = 'wp', SecureurlPath = ?",
                                 {checkoutScript});
    }

    PublishingHooks& h = Hooks();
    // The hook gives the run fixed English captions. It captures nothing and writes only to the
    // state of the run passed in, so it holds no reference to main()'s variables.
    h.setCaptionValue = [](PublishRun& run) {
        RunState& st = run.state();
        st.strAllimagescaption = "All Items";
        st.PubCaptionEntireCatalog = "Entire Catalogue";
        st.PubCaptionNewItems = "New Items";
        st.PubCaptionCategory = "Categories";
        st.PubCaptionICatalog = "Home";
        st.PubCaptionCompanyFaq = "FAQ";
        st.PubCaptionTermsAndConditions = "Terms";
        // The same text goes to both caption fields, as the enquiry caption does further down, so
        // the two cannot differ in the sample.
        st.PubCaptionCloseouts = st.Captions.strCloseoutscaption = "Close-outs";
        st.Captions.strNewitemscaption = "New Items";
        st.Captions.strLargeviewcaption = "Larger view";
        st.Captions.strZoomviewcaption = "Zoom view";
        st.Captions.strMapviewcaption = "Magnifier";
        st.Captions.strSeealsocaption = "See also";
        st.Captions.strExternalfilescaption = "Files";
        st.Captions.strAnnexurescaption = "Annexures";
        st.Captions.strNextcaption = "Next";
        st.Captions.strBackcaption = "Previous";
        st.Captions.strPricecaption = "Price";
        st.Captions.strEnquiryformcaption = "Enquiry";
        st.PubCaptionEnquiryForm = "Enquiry";
    };
    // Close-outs, a map picture, see-also and attachments of the first product.
    writePicture(DataFolderPath + "/Closeout/co1.jpg", 200, 150, Qt::red);
    // The row holds the bare file name while the picture was written into the Closeout folder; the
    // map picture and its row below follow the same pattern with MappingImgs.
    insert("tblCloseout", {{"PictId", "dc1"}, {"CFileName", "co1.jpg"}});
    // At 900 by 600 the map picture is larger than the 350 by 200 picture of dc1, so the magnifier
    // has more detail to show.
    writePicture(DataFolderPath + "/MappingImgs/map1.jpg", 900, 600, Qt::darkGreen);
    DbConnection.execute("UPDATE tblPictures SET ImgMapFName = 'map1.jpg' WHERE IDPict = 'dc1'");
    // The link is stored from dc1 to dc2, with no row for the opposite direction.
    insert("TblProductSeeAlso", {{"IdPict1", "dc1"}, {"IdPict2", "dc2"}});
    env.writeFile("ZomeleKalto_Files/Images/EFA/sheet.pdf", "%PDF-1.4\n");
    // This attachment is a file, named by FileName and written just above; the next row is a web
    // address in DesPath and belongs to dc2.
    insert("TblExternalFile", {{"IDPict", "dc1"}, {"DesName", "<i>Sheet</i>"}, {"WLFile", -1}, {"FileName", "sheet.pdf"}});
    insert("TblDisplayBigSizeNote", {{"IDPict", "dc2"}, {"DesName", "Maker"}, {"WLFile", 0},
                                     {"DesPath", "https://example.com/Maker"}});

    // Created after the rows, globals and hook are in place. The output folder is the same site
    // path that the Project row holds.
    PublishRun run(DbConnection);
    run.setOutputFolder(site);
    const bool ok = run.PublishPresentation();
    if (!ok) {
        // The run's log text goes to stderr so that a failed browser check shows the cause.
        std::fprintf(stderr, "publish_sample: the run did not complete: %s\n", qPrintable(run.state().LogText));
        return 1;
    }
    // The log as the Log File button writes it (the run logs nothing here, so add a line).
    run.state().log(QStringLiteral("Sample log line"));
    // An empty result means that no log was written, which fails the sample even though the pages
    // exist.
    if (WriteRunLog(run.state()).isEmpty())
        return 1;
    return 0;
}
