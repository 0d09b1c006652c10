// The printed catalogue of 500 chosen products with generated 12-MP JPEG
// pictures in the layout "4(2*2)": the whole page writer (query, 500 fitted
// bitmaps, 125 pages, progress and yields) against a plain loop building the
// same pages: the same product query, every picture through the same picture
// routine into the same 250 px bitmap, and the same 125 pages written by plain
// string building and plain file writes (the pages are checked byte for byte
// outside the time). Both start each round without their page folder. Rounds
// of the two interleaved; the median of the per-round ratios is printed last.
#include "printing/CatalogWriter.h"

#include "Pairs.h"
#include "captions/Captions.h"
#include "catalogue/NumberFormat.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "platform/Database.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

// Must stay a multiple of 4: main expects exactly kProducts / 4 pages, and the integer division
// would round down. With 502 products it would expect 125 pages while 126 are needed.
constexpr int kProducts = 500;
constexpr int kDistinct = 6;          // distinct pictures, copied under every product's name
const QSize kPicture(4000, 3000);     // 12 MP

// The picture depends on the seed alone, so every run of the program works on the same data. Seed
// 1, for instance, blends from hue 53 to hue (97 + 120) % 360 = 217.
QImage Generated(int seed)
{
    QImage image(kPicture, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, kPicture.width(), kPicture.height());
    g.setColorAt(0, QColor::fromHsv((seed * 53) % 360, 200, 230));
    g.setColorAt(1, QColor::fromHsv((seed * 97 + 120) % 360, 180, 90));
    p.fillRect(image.rect(), g);
    p.setPen(QPen(Qt::white, 24));
    // The modulo keeps every centre inside the picture, while the radii grow with i. Seed 1 and i
    // = 2 give the centre (754 + 91, 422 + 53) = (845, 475) and radii of 164 and 100.
    for (int i = 0; i < 40; ++i)
        p.drawEllipse(QPoint((i * 377 + seed * 91) % kPicture.width(), (i * 211 + seed * 53) % kPicture.height()), 150 + i * 7, 90 + i * 5);
    // Painting has to end before the image is returned, since the painter would otherwise still be
    // active on it at that moment.
    p.end();
    return image;
}

// The plain loop into `folder` (the page folder's layout: pages beside the
// picture folder): one query of the columns the pages show, the pictures
// fitted in turn, then the pages of two rows of two, each row of pictures
// followed by the row of their code, name, price and weight.
double PlainPages(const QString& folder, const QString& company)
{
    using zk::HtmlEscape;
    // Removal and creation of the folders stay outside the time, as they do for the writer's side
    // in main.
    QDir(folder).removeRecursively();
    const QString pictures = QDir(folder).filePath(printing::PrintedNames::PictureFolder);
    // Creates the page folder as well, being the parent of the picture folder.
    QDir().mkpath(pictures);
    return bench::seconds([&] {
        // The rows are kept in memory because they are walked several times: once for the pictures
        // and twice for each row of a page. Both joins are inner ones, so a product without a unit
        // row or without a SelectItem row drops out. The code below reads the columns by their
        // position in this SELECT.
        const QVector<QVariantList> rows =
            DbConnection
                .query(QStringLiteral(
                    "SELECT p.IDPict, p.PictFileName, p.ItemCode, p.ItemName, p.PriceInd, p.ItemWeight, u.UnitofM "
                    "FROM (TblUnitOfMeasure u INNER JOIN tblPictures p ON u.Id = p.ItemUnit) "
                    "INNER JOIN SelectItem s ON p.IDPict = s.PictId WHERE p.itemactive <> 0 ORDER BY p.SequenceI"))
                .rows();
        // The bitmaps are named after the product id, the same name the img tags below refer to.
        for (const QVariantList& row : rows)
            CopyResizedPicture(QDir(DataFolderPath).filePath(row[1].toString()),
                               QDir(pictures).filePath(row[0].toString() + QStringLiteral(".bmp")), nullptr, true, 250, 250,
                               false, nullptr);

        const QString crlf = QStringLiteral("\r\n");
        const QString open = QStringLiteral("<tr><td align='left' width=30%><font face='Verdana' size='1'><b>");
        // Differs from open only by the second space before width. The pages are compared byte for
        // byte with the writer's, so the two must not be merged or tidied.
        const QString openWide = QStringLiteral("<tr><td align='left'  width=30%><font face='Verdana' size='1'><b>");
        const QString valueCell = QStringLiteral("</b></font></td><td><font face='Verdana' size='1'>");
        const QString rowEnd = QStringLiteral("</font></td></tr>\r\n");
        // Escaped once here because the name is used twice in the head, which is the same for all
        // pages.
        const QString c = HtmlEscape(company);
        const QString head = QStringLiteral("<html>\r\n<head>\r\n<title>") + c +
                             QStringLiteral("</title>\r\n</head>\r\n<body>\r\n<center><Font size=6><b>") + c +
                             QStringLiteral("</font></b></center><p>\r\n<table border='0' cellpadding='0' cellspacing='0' "
                                            "style='border-collapse: collapse' bordercolor='#111111' width='100%'>\r\n");
        // With the caption "Price" and the symbol "$" this gives "Price:($)". It is escaped
        // already and goes into the page as it is.
        const QString priceCaption = HtmlEscape(CaptionPrice) + QStringLiteral(":(") + HtmlEscape(CurrencySymbol) + u')';
        int page = 0;
        // The header has no increment: p moves on inside the loop over the rows, by the number of
        // products each row has used.
        for (qsizetype p = 0; p < rows.size();) {
            QString html = head;
            for (int r = 0; r < 2 && p < rows.size(); ++r) {
                // The last row may hold a single product. Five products would give one full page
                // and a second page with one row of one cell; the 500 here fill every page with
                // four.
                const qsizetype filled = qMin<qsizetype>(2, rows.size() - p);
                html += QStringLiteral("<tr>") + crlf;
                // First pass over the row's products, for the pictures. It walks with j and leaves
                // p alone, because the second pass below needs the same products for their texts.
                for (qsizetype j = p; j < p + filled; ++j)
                    html += QStringLiteral("<td width='50%' align='center'><table><tr><td height=250><img src=\"") +
                            HtmlEscape(printing::PrintedNames::PictureFolder + u'/' + rows[j][0].toString() +
                                       QStringLiteral(".bmp")) +
                            QStringLiteral("\"></td></tr></table></td>") + crlf;
                html += QStringLiteral("</tr>") + crlf + QStringLiteral("<tr>") + crlf;
                for (qsizetype j = p; j < p + filled; ++j) {
                    const QVariantList& row = rows[j];
                    html += QStringLiteral("<td width='50%'><table width='100%'>");
                    html += open + HtmlEscape(CaptionItemCode) + u':' + valueCell + HtmlEscape(row[2].toString()) + rowEnd;
                    html += openWide + HtmlEscape(CaptionItemName) + u':' + valueCell + HtmlEscape(row[3].toString()) + rowEnd;
                    const double price = row[4].toDouble();
                    if (price > 0)
                        html += openWide + priceCaption + valueCell +
                                HtmlEscape(NumberFormat::Format(price, QStringLiteral("#,##.00"))) + rowEnd;
                    const double weight = row[5].toDouble();
                    if (weight > 0)
                        html += open + HtmlEscape(CaptionWeight) + u':' + valueCell +
                                HtmlEscape(NumberFormat::General(weight) + u' ' + row[6].toString()) + rowEnd;
                    html += QStringLiteral("</table></td>") + crlf;
                }
                html += QStringLiteral("</tr>") + crlf;
                // Only after both passes; moved any earlier, the texts would belong to other
                // products than the pictures above them.
                p += filled;
            }
            html += QStringLiteral("</table></body></html>");
            // Incremented before use, so the first page has number 1, as the comparison in main
            // expects.
            QFile file(QDir(folder).filePath(printing::PageFileName(++page)));
            // QFile buffers its writes, so a full disk may show only at the flush; that is why its
            // result is tested along with the write.
            if (!file.open(QIODevice::WriteOnly) || file.write(zk::DeclareUtf8Bytes(html)) < 0 || !file.flush()) {
                std::fprintf(stderr, "the plain loop cannot write %s\n", qPrintable(file.fileName()));
                std::exit(1);
            }
        }
    });
}

// A file that cannot be opened gives the same empty result as an empty file. The page comparison
// therefore tests for empty first, or two missing pages would pass as equal.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir root;
    DataFolderPath = QDir(root.path()).filePath(QStringLiteral("data"));
    TempFolderPath = QDir(root.path()).filePath(QStringLiteral("temp"));
    WorkFolderPath = QDir(TempFolderPath).filePath(QStringLiteral("thimg"));
    QDir().mkpath(DataFolderPath);
    // Also creates TempFolderPath, the parent of this folder.
    QDir().mkpath(WorkFolderPath);
    const QString db = QDir(DataFolderPath).filePath(QStringLiteral("thumbs.mdb"));
    QFile::copy(QStringLiteral(ZK_EMPTY_DATABASE), db);
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(db);

    std::fprintf(stderr, "generating %d pictures of %dx%d ...\n", kProducts, kPicture.width(), kPicture.height());
    // Only six large pictures, seeds 0 to 5, are drawn and encoded; the products get copies of
    // these files, which is far quicker than encoding 500.
    for (int i = 0; i < kDistinct; ++i)
        Generated(i).save(QDir(DataFolderPath).filePath(QStringLiteral("seed%1.jpg").arg(i)), "JPG", 90);
    {
        zk::Transaction t(DbConnection);
        // Every product below refers to unit 1. Without this row the inner join in PlainPages
        // would return nothing.
        DbConnection.execute(QStringLiteral("INSERT INTO TblUnitOfMeasure (Id, UnitofM) VALUES (1, 'Pcs')"));
        for (int i = 1; i <= kProducts; ++i) {
            const QString id = QStringLiteral("dc%1").arg(i);
            const QString file = QStringLiteral("p%1.jpg").arg(i);
            // Product 6 gets seed 0, product 7 seed 1 and so on. Each product has a file of its
            // own, so both sides open and decode 500 separate files.
            QFile::copy(QDir(DataFolderPath).filePath(QStringLiteral("seed%1.jpg").arg(i % kDistinct)),
                        QDir(DataFolderPath).filePath(file));
            // Price and weight are above zero for every product, so all four text lines appear in
            // each cell. SequenceI follows i and fixes the order of the products on the pages.
            DbConnection.execute(QStringLiteral("INSERT INTO tblPictures (IDPict, SequenceI, ItemCode, ItemName, PictFileName, "
                                                "ItemUnit, PriceInd, ItemWeight) VALUES (?, ?, ?, ?, ?, 1, ?, ?)"),
                                 {id, i, QStringLiteral("C-%1").arg(i), QStringLiteral("Item %1").arg(i), file, 9.5 + i, 1.25});
            DbConnection.execute(QStringLiteral("INSERT INTO SelectItem (PictId) VALUES (?)"), {id});
        }
        t.commit();
    }

    // Separate from the writer's page folder, so that the output of the last round of both sides
    // is still there for the comparison.
    const QString plainFolder = QDir(root.path()).filePath(QStringLiteral("plain"));
    printing::PrintedCatalogWriter writer;
    int bar = 0;
    writer.progress = [&bar](int v) { bar = v; };
    writer.yield = [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); };
    printing::PrintChoices choices;
    choices.layoutIndex = 1;   // "4(2*2)"
    choices.companyName = QStringLiteral("Benchmark Traders");
    // These boxes have to yield the same lines that PlainPages writes (code, name, price and
    // weight); any other choice would make the page comparison fail.
    for (int box : {0, 1, 2, 14})
        choices.fields[box] = true;
    // Lives outside the lambda because the page count and product count of the last round are
    // needed after the pairs have run.
    printing::WriteResult r;
    auto ours = [&] {
        QDir(printing::PageFolderPath()).removeRecursively();
        const double s = bench::seconds([&] { r = writer.WritePrintedCatalog(choices); });
        // Checked every round, so a failed or short run ends the program instead of entering the
        // median as a fast one.
        if (!r.ok || r.pages != kProducts / 4) {
            std::fprintf(stderr, "writer failed: ok %d, pages %d\n", int(r.ok), r.pages);
            std::exit(1);
        }
        return s;
    };
    auto plain = [&] { return PlainPages(plainFolder, choices.companyName); };
    const bench::PairFigures f = bench::RunPairs(ours, plain);

    // The same pages and bitmaps on both sides.
    for (int page = 1; page <= r.pages; ++page) {
        const QByteArray a = ReadAll(printing::PagePath(page));
        if (a.isEmpty() || a != ReadAll(QDir(plainFolder).filePath(printing::PageFileName(page)))) {
            std::fprintf(stderr, "page %d differs between the writer and the plain loop\n", page);
            return 1;
        }
    }
    const auto bitmaps = [](const QString& folder) {
        return QDir(QDir(folder).filePath(printing::PrintedNames::PictureFolder)).entryList(QDir::Files).size();
    };
    // Only the number of bitmaps is compared, not their contents. Both sides fit the pictures
    // through their own calls, and each product must have left one file.
    if (bitmaps(printing::PageFolderPath()) != kProducts || bitmaps(plainFolder) != kProducts) {
        std::fprintf(stderr, "a side wrote fewer than %d bitmaps\n", kProducts);
        return 1;
    }
    std::printf("products %d, pages %d, bar %d\n", r.products, r.pages, bar);
    std::printf("%.2f ratio ours/plain loop (median of %d pairs; ours %.2f s, plain loop %.2f s; target <= 1.3)\n", f.ratio,
                f.pairs, f.ours, f.baseline);
    return 0;
}
