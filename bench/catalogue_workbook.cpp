// The catalogue workbook of 1,000 generated products (700-px JPEG pictures,
// 105-px thumbnails): the whole export run of the spreadsheet program against
// a plain libxlsxwriter program that writes the same cells and pictures at the
// same anchors and scales, side by side in one run: rounds of the two
// interleaved, each into a new file. Prints the median of the per-round
// ratios last.
#include "Pairs.h"
#include "imaging/PictureAnswers.h"
#include "spreadsheet/ExportRun.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetPrimitives.h"
#include "spreadsheet/SheetState.h"

#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"

#include <xlsxwriter.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <vector>

namespace {

constexpr int kProducts = 1000;
// Both the size of the generated JPEG files and the divisor of the scales in plainRun.
// libxlsxwriter scales from the file's own size, so the two uses must not drift apart.
const QSize kPicture(700, 525);
const QSize kThumb(105, 79);

// One product as the plain program sees it. main fills it next to the database row with the same
// values, so plainRun needs no query; picture and thumb are full paths, while the database gets
// bare file names.
struct Product {
    QString code, name, dimension, addInfo;
    double price;
    QString picture, thumb;
};

// Stands in for the shell during the bench: it ignores both arguments, starts nothing and reports
// success.
bool noShell(const QString&, const QString&) { return true; }

// The plain program: the same product cells (values, links, formulas and the
// formatted blanks of the table), the same pictures at the same anchors and
// scales, the list validation and the protection.
double plainRun(const std::vector<Product>& products, const QString& path)
{
    // The clock covers everything from creating the workbook to closing it, because libxlsxwriter
    // assembles and packs the file only in workbook_close.
    QElapsedTimer t;
    t.start();
    const QByteArray file = QFile::encodeName(path);
    lxw_workbook* wb = workbook_new(file.constData());
    lxw_worksheet* item = workbook_add_worksheet(wb, "Thumbnail view");
    lxw_worksheet* full = workbook_add_worksheet(wb, "Full scale view");
    lxw_worksheet* resp = workbook_add_worksheet(wb, "Response Sheet");
    lxw_format* money = workbook_add_format(wb);
    format_set_num_format(money, "#,##.00");
    format_set_bg_color(money, 0xFFFFCC);
    format_set_border(money, LXW_BORDER_THIN);
    lxw_format* text = workbook_add_format(wb);
    format_set_bg_color(text, 0xFFFFCC);
    format_set_border(text, LXW_BORDER_THIN);
    lxw_format* amount = workbook_add_format(wb);
    format_set_num_format(amount, "#,##0.00_);[Red](#,##0.00)");
    lxw_format* tick = workbook_add_format(wb);
    format_set_unlocked(tick);
    // w and h start as the picture's pixels and go through the program's own fitting routine; from
    // here on they are the size to place, while kPicture keeps the source size for the scales.
    int w = kPicture.width(), h = kPicture.height();
    FitSizeIntoBox(w, h, kFullScaleBox, kFullScaleBox);
    int tw = kThumb.width(), th = kThumb.height();
    FitSizeIntoBox(tw, th, kThumbnailBox, kThumbnailBox);
    worksheet_set_column(item, 0, 0, 19, nullptr);
    // Column widths count characters, not pixels: a fitted w of 265 would give 265 / 5.3 + 4 = 54.
    worksheet_set_column(full, 0, 0, w / 5.3 + 4, nullptr);
    for (int i = 0; i < int(products.size()); ++i) {
        const Product& p = products[size_t(i)];
        // Rows are zero-based in libxlsxwriter but one-based in links and formulas, so product 0
        // sits at r = 6 and its link says A7.
        const lxw_row_t r = lxw_row_t(6 + i);
        // Named locals keep the UTF-8 bytes alive while the calls below use their pointers.
        const QByteArray code = p.code.toUtf8(), name = p.name.toUtf8(), dim = p.dimension.toUtf8(), info = p.addInfo.toUtf8();
        const QByteArray link = QStringLiteral("internal:'Full scale view'!A%1").arg(r + 1).toUtf8();
        // Columns B to Q carry the table's fill and grid, written or not.
        for (lxw_col_t c = 1; c <= 16; ++c)
            worksheet_write_blank(item, r, c, text);
        // A later write to a cell replaces the earlier one, so the blanks must come first; after
        // these writes the values would be lost.
        worksheet_write_url_opt(item, r, 2, link.constData(), text, code.constData(), nullptr);
        worksheet_write_string(item, r, 3, name.constData(), text);
        worksheet_write_number(item, r, 4, p.price, money);
        worksheet_write_string(item, r, 6, dim.constData(), text);
        worksheet_write_string(item, r, 12, info.constData(), text);
        lxw_image_options thumb{};
        // The scale is relative to the source file: a fitted width of 63 gives 63 / 0.75 = 84, and
        // 84 / 105 is a scale of 0.8.
        thumb.x_scale = (tw / 0.75) / kThumb.width();
        thumb.y_scale = (th / 0.75) / kThumb.height();
        thumb.url = const_cast<char*>(link.constData());
        const QByteArray thumbPath = QFile::encodeName(p.thumb), picturePath = QFile::encodeName(p.picture);
        worksheet_insert_image_opt(item, r, 0, thumbPath.constData(), &thumb);
        worksheet_set_row(item, r, th + 4, nullptr);
        lxw_image_options big{};
        big.x_scale = (w / 0.75) / kPicture.width();
        big.y_scale = (h / 0.75) / kPicture.height();
        // Uses the same row r as the thumbnail sheet; the links built from r + 1 find the right
        // picture only because of that.
        worksheet_insert_image_opt(full, r, 0, picturePath.constData(), &big);
        worksheet_set_row(full, r, h + 4, nullptr);
        // The response sheet starts five rows lower: product 0 is at rr = 11, Excel row 12. Its
        // link still uses r, as it leads to the full scale view and not to this sheet.
        const lxw_row_t rr = lxw_row_t(11 + i);
        worksheet_write_blank(resp, rr, 0, tick);
        worksheet_write_url_opt(resp, rr, 1, link.constData(), text, code.constData(), nullptr);
        worksheet_write_string(resp, rr, 2, name.constData(), text);
        worksheet_write_number(resp, rr, 3, p.price, amount);
        worksheet_write_blank(resp, rr, 4, amount);
        worksheet_write_blank(resp, rr, 6, text);
        // For product 0 this is =E12*D12, the blank cell in column E times the price in column D.
        // The 0 passed below is the stored result, which fits while E is empty.
        const QByteArray formula = QStringLiteral("=E%1*D%1").arg(rr + 1).toUtf8();
        worksheet_write_formula_num(resp, rr, 5, formula.constData(), amount, 0);
    }
    lxw_data_validation dv{};
    dv.validate = LXW_VALIDATION_TYPE_LIST;
    // The library finds the end of the list by the closing nullptr.
    const char* list[] = {"\xE2\x9C\x93", nullptr};
    dv.value_list = const_cast<char**>(list);
    // Covers the same rows as rr in the loop: 11 to 1010 for 1,000 products.
    worksheet_data_validation_range(resp, 11, 0, lxw_row_t(11 + products.size() - 1), 0, &dv);
    worksheet_protect(item, "pw", nullptr);
    worksheet_protect(full, "pw", nullptr);
    workbook_close(wb);
    return t.nsecsElapsed() / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    // Unlike a plain qputenv, this leaves a platform chosen by the caller in force.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir root;
    const QString program = root.filePath(QStringLiteral("program"));
    const QString data = root.filePath(QStringLiteral("data"));
    QDir().mkpath(program);
    QDir().mkpath(data + QStringLiteral("/Th_Images"));
    QDir().mkpath(root.filePath(QStringLiteral("out/Excel")));
    // The variables point the program, and Qt's configuration lookup, into the temporary folder,
    // so the user's own settings stay out of the run. They are set before QApplication exists, so
    // nothing can have read the old values.
    qputenv("ZOMELEKALTO_DRIVE", root.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", root.filePath(QStringLiteral(".config")).toUtf8());
    qputenv("ZOMELEKALTO_PROGRAM_DIR", program.toUtf8());
    QApplication app(argc, argv);
    // Set after QApplication, which loads the user's locale; a decimal comma could otherwise end
    // up in numbers that are formatted as text for the sheets.
    std::setlocale(LC_NUMERIC, "C");
    zk::ScriptedPrompts prompts;
    zk::SetShellHook(noShell);

    if (!QFile::copy(QStringLiteral(ZK_EMPTY_DATABASE), data + QStringLiteral("/thumbs.mdb"))) {
        std::fprintf(stderr, "cannot copy the empty database\n");
        return 1;
    }
    QFile::setPermissions(data + QStringLiteral("/thumbs.mdb"), QFile::ReadOwner | QFile::WriteOwner);
    QFile ini(program + QStringLiteral("/dataCatalog.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("\"" + data.toUtf8() + "\"\r\n");
    // Closing flushes the buffered line to the file before the first export runs.
    ini.close();

    std::vector<Product> products;
    {
        // The set-up has its own connection, limited to this block, so it is gone before the first
        // round is timed.
        zk::Connection db;
        db.open(data + QStringLiteral("/thumbs.mdb"));
        // Adds the row only when the table is empty, so an empty database that already brings one
        // does not get a second.
        db.execute(QStringLiteral("INSERT INTO [Default] (Languagecode) SELECT 'en' WHERE NOT EXISTS (SELECT 1 FROM [Default])"));
        zk::Transaction tx(db);
        for (int i = 0; i < kProducts; ++i) {
            Product p;
            // Pads to four digits: i = 7 gives CODE-0007.
            p.code = QStringLiteral("CODE-%1").arg(i, 4, 10, QLatin1Char('0'));
            p.name = QStringLiteral("Product name %1").arg(i);
            p.dimension = QStringLiteral("%1 x 40 x 90").arg(i % 70);
            p.addInfo = QStringLiteral("Note %1").arg(i);
            p.price = 10 + i * 1.25;
            p.picture = data + QStringLiteral("/p%1.jpg").arg(i);
            p.thumb = data + QStringLiteral("/Th_Images/t%1.jpg").arg(i);
            QImage big(kPicture, QImage::Format_RGB32);
            // The remainder keeps each channel within 0 to 255: i = 7 gives red 259 % 256 = 3. The
            // colours come round again after 256 products.
            big.fill(QColor((i * 37) % 256, (i * 11) % 256, 160));
            big.save(p.picture, "JPEG", 85);
            QImage small(kThumb, QImage::Format_RGB32);
            small.fill(QColor((i * 37) % 256, (i * 11) % 256, 160));
            small.save(p.thumb, "JPEG", 85);
            db.execute(QStringLiteral("INSERT INTO tblPictures (IDPict, SequenceI, ItemCode, ItemName, PriceInd, Dimension, "
                                      "AddInfo1, PictFileName, OFileName) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {QStringLiteral("dc%1").arg(i), i, p.code, p.name, p.price, p.dimension, p.addInfo,
                        QStringLiteral("p%1.jpg").arg(i), QStringLiteral("t%1.jpg").arg(i)});
            products.push_back(p);
        }
        // The sort by SequenceI gives the order in which the products vector is filled, so both
        // sides get the products in the same sequence.
        db.execute(QStringLiteral("INSERT INTO TblExporttoExcel (DocumentType, DocumentSql) VALUES (2, ?)"),
                   {QStringLiteral("SELECT p.*, NULL AS UnitofM FROM tblPictures p ORDER BY p.SequenceI")});
        tx.commit();
    }

    int oursRound = 0, plainRound = 0;
    auto ours = [&] {
        // Resetting comes before the new path is set, so the reset cannot undo it; both
        // preparations stay outside the clock.
        ResetSheetState();
        // Nothing kept of the last round's picture answers: each round asks
        // the workers as a first export in a session does.
        PictureAnswers::Clear();
        WorkbookPath = root.filePath(QStringLiteral("out/Excel/Book%1.xlsx").arg(oursRound++));
        QString saved;
        const double seconds = bench::seconds([&] { saved = RunExport(); });
        // An empty result means that no workbook was saved. The prompts recorded during the run
        // are then printed, as no one saw them on screen.
        if (saved.isEmpty()) {
            std::fprintf(stderr, "the export wrote nothing\n");
            for (const zk::PromptRecord& r : prompts.records())
                std::fprintf(stderr, "%s\n", qPrintable(r.text));
            std::exit(1);
        }
        return seconds;
    };
    // plainRun does its own timing, so it is not wrapped in bench::seconds; the counter gives each
    // round a new file.
    auto plain = [&] { return plainRun(products, root.filePath(QStringLiteral("out/plain%1.xlsx").arg(plainRound++))); };
    const bench::PairFigures f = bench::RunPairs(ours, plain);
    std::printf("%.2f ratio ours/libxlsxwriter (median of %d pairs; ours %.2f s, plain libxlsxwriter %.2f s, "
                "%d products; target <= 2)\n",
                f.ratio, f.pairs, f.ours, f.baseline, kProducts);
    return 0;
}
