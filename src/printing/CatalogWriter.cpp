/*
 * Turns the products listed in SelectItem into a folder of numbered HTML pages with one bitmap per
 * product. WritePrintedCatalog clears the page folder, runs the product query, has the pictures
 * written and then hands the same recordset, rewound, to the page method for the layout's kind.
 * Each page method builds a page as one string and passes it to WritePage, which numbers the file
 * and moves the progress on. The picture size, the choices, the border and the page count are
 * shared fields set up earlier in the run, so the order of the steps matters. The steps catch
 * their own exceptions, report them and return false.
 */
#include "printing/CatalogWriter.h"

#include "platform/ErrModule.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/FileWriter.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace printing {

using zk::HtmlAttr;
using zk::HtmlEscape;

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString PageFolderPath()
{
    return QDir(TempFolderPath).filePath(PrintedNames::PageFolder);
}

// Page numbers come from WritePage and start at 1, so the first file is RptFile1.htm. The number
// is not padded: RptFile10.htm sorts before RptFile2.htm as text.
QString PageFileName(int page)
{
    return QStringLiteral("RptFile%1.htm").arg(page);
}

QString PagePath(int page)
{
    return QDir(PageFolderPath()).filePath(PageFileName(page));
}

// Both joins are inner joins, so a chosen product without a matching unit drops out silently, and
// the count can be lower than the number of rows in SelectItem.
zk::Recordset OpenPrintedProducts()
{
    return DbConnection.query(QStringLiteral(
        "SELECT TblUnitOfMeasure.UnitofM, tblPictures.* FROM (TblUnitOfMeasure INNER JOIN tblPictures "
        "ON TblUnitOfMeasure.Id = tblPictures.ItemUnit) INNER JOIN SelectItem ON tblPictures.IDPict = SelectItem.PictId "
        "WHERE tblPictures.itemactive <> 0 ORDER BY tblPictures.SequenceI"));
}

// An unknown layout index or an empty query result is not an error here: ok stays true and pages
// stays 0, and the caller has to look at both. An exception in the folder setup or the query ends
// the run with ok false.
WriteResult PrintedCatalogWriter::WritePrintedCatalog(const PrintChoices& choices)
{
    WriteResult result;
    m_choices = choices;
    // The counter restarts so that a second run on the same object begins again at RptFile1.htm.
    m_written = 0;
    ProgressTo = ProgressFrom = ProgressCounter = PageCount = 0;
    const PrintLayout* layout = LayoutAt(choices.layoutIndex);
    // Without a layout PictureSize keeps its earlier value, but then neither pictures nor pages
    // are written.
    if (layout)
        PictureSize = layout->pictureSize;
    try {
        m_border = choices.border ? QStringLiteral("1") : QStringLiteral("0");
        // The old folder goes first because a shorter run would otherwise leave pages behind:
        // three new pages after a run of five would still have RptFile4.htm and RptFile5.htm
        // beside them.
        QDir folder(PageFolderPath());
        if (folder.exists() && !folder.removeRecursively())
            throw zk::AppError(75, QStringLiteral("WritePrintedCatalog"), QStringLiteral("Path/File access error"));
        // Creating the picture folder also creates the page folder above it, so one call is enough
        // for both.
        if (!QDir().mkpath(QDir(PageFolderPath()).filePath(PrintedNames::PictureFolder)))
            throw zk::AppError(76, QStringLiteral("WritePrintedCatalog"), QStringLiteral("Path not found"));
        // The pages link the style sheet in the work folder.
        const QString css = zk::ProgramPath(PrintedNames::StyleSheet);
        const QString cssCopy = QDir(WorkFolderPath).filePath(PrintedNames::StyleSheet);
        // The style sheet is copied only when the work folder has none; a copy already there is
        // kept as it is.
        if (QFileInfo(css).isFile() && !QFileInfo(cssCopy).isFile()) {
            QDir().mkpath(WorkFolderPath);
            QFile::copy(css, cssCopy);
        }

        zk::Recordset products = OpenPrintedProducts();
        result.products = products.recordCount();
        // A failure here only clears ok. The pages are still written, so the run can end with
        // pages and ok false.
        if (layout && !WritePrintPictures(products, layout->perPage, PictureSize))
            result.ok = false;
        // The picture loop leaves the recordset behind its last row, and the page methods start at
        // the current position, so without this rewind they would find nothing to write.
        products.moveFirst();
        if (layout && !products.isEmpty()) {
            bool ok = true;
            // Only the grid takes its columns and rows from the layout. The other kinds have their
            // arrangement fixed in their own methods.
            switch (layout->kind) {
            case PageKind::Pair: ok = WritePairPages(products); break;
            case PageKind::Grid: ok = WriteGridPages(products, layout->columns, layout->rows, layout->columnWidth); break;
            case PageKind::Office: ok = WriteOfficeFilePages(products); break;
            case PageKind::Single: ok = WriteSingleProductPages(products); break;
            }
            // Both results are combined so that good pages do not hide an earlier picture failure.
            result.ok = result.ok && ok;
        }
    } catch (...) {
        ReportError(QStringLiteral("WritePrintedCatalog"), false);
        result.ok = false;
    }
    // Set after the catch, so pages finished before an error are counted too.
    result.pages = m_written;
    return result;
}

// Pictures take the progress up to 80; the pages share the remaining 20. A product whose file is
// missing or whose names are refused is skipped without an error, and its row still moves the
// progress on.
bool PrintedCatalogWriter::WritePrintPictures(zk::Recordset& products, int perPage, int size)
{
    try {
        const int count = products.recordCount();
        // WritePage divides the last part of the progress by this count, so it has to be set
        // before the first page.
        PageCount = PageCountFor(count, perPage);
        ProgressTo = 1;
        const QString target = QDir(PageFolderPath()).filePath(PrintedNames::PictureFolder);
        products.moveFirst();
        for (int k = 1; k <= count; ++k, products.moveNext()) {
            ProgressFrom = ProgressTo;
            // Computed from k each time so that rounding does not add up. With 7 products the ends
            // are 11, 22, 34 and so on, and the last is exactly 80. The 80LL makes the product 64
            // bits wide. A count of 0 never gets here, as the loop does not run.
            ProgressTo = int(80LL * k / count);
            // Only a plain file name in the data folder is read, and only a
            // plain product key names a bitmap.
            const QString file = products.text(QStringLiteral("PictFileName"));
            const QString key = products.text(QStringLiteral("IDPict"));
            const QString source = QDir(DataFolderPath).filePath(file);
            // The bitmap is named by the product key, not by the picture file, because PictureRef
            // builds the link from the key alone.
            if (zk::IsSafeFileName(file) && zk::IsSafeFileName(key) && QFileInfo(source).isFile())
                CopyResizedPicture(source, QDir(target).filePath(key + QStringLiteral(".bmp")), gdip, true, size, size,
                                   false, nullptr);
            StepPrintProgress(ProgressFrom, ProgressTo);
            ProgressCounter = k;
            if (yield)
                yield();
        }
        return true;
    } catch (...) {
        ReportError(QStringLiteral("WritePrintPictures"), false);
        return false;
    }
}

// Sends every whole value from one end to the other, both included, so the shared end of two steps
// is sent twice. Only the upper end is capped at 100, and nothing is sent when from lies above to.
void PrintedCatalogWriter::StepPrintProgress(int from, int to)
{
    if (to > 100)
        to = 100;
    if (!progress)
        return;
    for (int v = from; v <= to; ++v)
        progress(v);
}

// Leaves the img tag open after the src value; each caller must add the closing bracket itself.
// The path is relative, so it holds as long as the picture folder lies beside the pages.
QString PrintedCatalogWriter::PictureRef(const zk::Recordset& product) const
{
    return QStringLiteral("<img src=\"") +
           HtmlAttr(PrintedNames::PictureFolder + u'/' + product.text(QStringLiteral("IDPict")) + QStringLiteral(".bmp")) +
           u'"';
}

// Ends inside an open outer table. The caller adds whole rows and then closes the table, the body
// and the document.
QString PrintedCatalogWriter::PageOpening() const
{
    const QString c = HtmlEscape(m_choices.companyName);
    // The style sheet lies in the work folder and not beside the pages, so the link has to be a
    // full file URL.
    const QString css = QUrl::fromLocalFile(QDir(WorkFolderPath).filePath(PrintedNames::StyleSheet)).toString();
    return QStringLiteral("<HTML><HEAD><TITLE>") + c + QStringLiteral("</TITLE>") +
           QStringLiteral("<link rel=\"stylesheet\" href=\"") + HtmlAttr(css) + QStringLiteral("\"type=\"text/css\">") +
           QStringLiteral("</HEAD><BODY>") + QStringLiteral("<table width=100% bgcolor= #ffffff  align=center>") +
           QStringLiteral("<tr><td align=center valign=middle><Font size=6><b>") + c +
           QStringLiteral("</Font></b></td></tr></table><P>") + kCrLf +
           QStringLiteral("<Table border='0' width=100% align=center>");
}

// Numbers and writes one finished page. A failed write throws, which leaves m_written unchanged
// and ends the calling page method, so the count covers completed files only.
void PrintedCatalogWriter::WritePage(const QString& html)
{
    const int page = m_written + 1;
    zk::WriteFileOrThrow(PagePath(page), zk::DeclareUtf8Bytes(html));
    m_written = page;
    ProgressFrom = ProgressTo;
    // Whole-number division: with 3 pages each one adds 6, giving 86, 92 and 98 after the
    // pictures' 80. Above 20 pages the step is 0 and the bar stays where it is. The test keeps a
    // count of 0 from dividing.
    ProgressTo = ProgressFrom + (PageCount > 0 ? 20 / PageCount : 0);
    StepPrintProgress(ProgressFrom, ProgressTo);
}

// Puts two products on a page, the second mirrored with its details on the left and its picture on
// the right. An odd last product gets a page of its own, so 5 products give 3 pages.
bool PrintedCatalogWriter::WritePairPages(zk::Recordset& products)
{
    try {
        const QString s = QString::number(PictureSize);
        // Both cell builders read the recordset's current row when called, so the same calls yield
        // the second product once the recordset has moved.
        auto pictureCell = [&] {
            return QStringLiteral("<td width=70% align=center><table><tr><td height=") + s + u'>' + PictureRef(products) +
                   QStringLiteral("></td></tr></table></td>");
        };
        auto detailsCell = [&] {
            return QStringLiteral("<td width=30%><table width='100%'>") + FunReturnStr(products, m_choices.fields) +
                   QStringLiteral("</table></td>");
        };
        while (!products.eof()) {
            QString page = PageOpening();
            page += QStringLiteral("<tr><td><Table width=100% border='") + m_border + QStringLiteral("'><tr>") +
                    pictureCell() + detailsCell() + QStringLiteral("</tr></table></td></tr>") + kCrLf;
            // Positions count from 0. Looking ahead keeps the recordset on a valid row: with 5
            // products the last page starts at position 4, 5 is not below 5, and the second half
            // is left out.
            if (products.position() + 1 < products.recordCount()) {
                products.moveNext();
                page += QStringLiteral("<tr><td><Table width=100% border='") + m_border + QStringLiteral("'>") +
                        QStringLiteral("<tr>") + detailsCell() + pictureCell() + QStringLiteral("</tr></table></td></tr>") + kCrLf;
            }
            page += QStringLiteral("</Table></BODY></HTML>");
            WritePage(page);
            // Leaves the last product placed on this page, whether that was the first or the
            // second.
            products.moveNext();
        }
        return true;
    } catch (...) {
        ReportError(QStringLiteral("WritePairPages"), false);
        return false;
    }
}

// Writes one page per product, with the field rows placed straight into the outer table under the
// picture. The border choice is not used here.
bool PrintedCatalogWriter::WriteSingleProductPages(zk::Recordset& products)
{
    try {
        const QString s = QString::number(PictureSize);
        for (; !products.eof(); products.moveNext()) {
            QString page = PageOpening();
            page += QStringLiteral("<tr><td width=100% align=center><table><tr><td height=") + s + u'>' + PictureRef(products) +
                    QStringLiteral("></td></tr></table></td>") + QStringLiteral("</tr>") + kCrLf;
            page += SingleProductFunReturnStr(products, m_choices.fields);
            page += QStringLiteral("</Table></BODY></HTML>");
            WritePage(page);
        }
        return true;
    } catch (...) {
        ReportError(QStringLiteral("WriteSingleProductPages"), false);
        return false;
    }
}

// Each row of products becomes two table rows, pictures first and details below, so that the texts
// of neighbours start at the same height. The loops run on the index p and move the recordset to
// whichever product they need.
bool PrintedCatalogWriter::WriteGridPages(zk::Recordset& products, int columns, int rows, int columnWidth)
{
    try {
        const QString c = HtmlEscape(m_choices.companyName);
        const QString s = QString::number(PictureSize);
        const QString w = QString::number(columnWidth);
        const int count = products.recordCount();
        int p = products.position();
        while (p < count) {
            QString page = QStringLiteral("<html>") + kCrLf + QStringLiteral("<head>") + kCrLf + QStringLiteral("<title>") + c +
                           QStringLiteral("</title>") + kCrLf + QStringLiteral("</head>") + kCrLf + QStringLiteral("<body>") + kCrLf +
                           QStringLiteral("<center><Font size=6><b>") + c + QStringLiteral("</font></b></center><p>") + kCrLf +
                           QStringLiteral("<table border='") + m_border +
                           QStringLiteral("' cellpadding='0' cellspacing='0' style='border-collapse: collapse' "
                                          "bordercolor='#111111' width='100%'>") + kCrLf;
            for (int row = 0; row < rows && p < count; ++row) {
                // The last row may be short and then gets fewer cells: 8 products in 3 columns
                // fill rows of 3, 3 and 2.
                const int filled = qMin(columns, count - p);
                page += QStringLiteral("<tr>") + kCrLf;
                for (int j = 0; j < filled; ++j) {
                    products.move(p + j);
                    page += QStringLiteral("<td width='") + w + QStringLiteral("%' align='center'>") +
                            QStringLiteral("<table><tr><td height=") + s + u'>' + PictureRef(products) +
                            QStringLiteral("></td></tr></table>") + QStringLiteral("</td>") + kCrLf;
                }
                page += QStringLiteral("</tr>") + kCrLf + QStringLiteral("<tr>") + kCrLf;
                // Second pass over the same products, as their details belong in the next table
                // row.
                for (int j = 0; j < filled; ++j) {
                    products.move(p + j);
                    page += QStringLiteral("<td width='") + w + QStringLiteral("%'><table width='100%'>") +
                            FunReturnStr(products, m_choices.fields) + QStringLiteral("</table></td>") + kCrLf;
                }
                page += QStringLiteral("</tr>") + kCrLf;
                // Advancing by the cells filled, not by the columns, makes p end exactly at count.
                p += filled;
            }
            page += QStringLiteral("</table></body></html>");
            products.move(p);
            WritePage(page);
        }
        return true;
    } catch (...) {
        ReportError(QStringLiteral("WriteGridPages"), false);
        return false;
    }
}

// Lays out up to 3 rows of 2 products, with picture and details in neighbouring cells, so 7
// products give pages of 6 and 1. These numbers are fixed here, while the progress is divided by
// the layout's perPage, so the two have to agree. The table border is fixed as well and does not
// follow the border choice.
bool PrintedCatalogWriter::WriteOfficeFilePages(zk::Recordset& products)
{
    try {
        const QString c = HtmlEscape(m_choices.companyName);
        const int count = products.recordCount();
        int p = products.position();
        while (p < count) {
            QString page = QStringLiteral("<HTML>") + kCrLf + QStringLiteral("<HEAD>") + kCrLf + QStringLiteral("<TITLE>") + c +
                           QStringLiteral("</TITLE>") + kCrLf + QStringLiteral("</HEAD>") + kCrLf + QStringLiteral("<BODY>") + kCrLf +
                           QStringLiteral("<center><Font size=6><b>") + c + QStringLiteral("</Font></b></center><P>") + kCrLf +
                           QStringLiteral("<table width=100% align=center border=2>") + kCrLf;
            for (int row = 0; row < 3 && p < count; ++row) {
                const int filled = qMin(2, count - p);
                page += QStringLiteral("<tr>") + kCrLf;
                for (int j = 0; j < filled; ++j) {
                    products.move(p + j);
                    page += QStringLiteral("<td>") + PictureRef(products) + QStringLiteral(">") + QStringLiteral("</td>") + kCrLf +
                            QStringLiteral("<td>") + kCrLf + QStringLiteral("<table>") + kCrLf +
                            FunReturnStr(products, m_choices.fields) + QStringLiteral("</table></td>") + kCrLf;
                }
                page += QStringLiteral("</tr>") + kCrLf;
                p += filled;
            }
            page += QStringLiteral("</Table><P>&nbsp;</P></BODY></HTML>");
            products.move(p);
            WritePage(page);
        }
        return true;
    } catch (...) {
        ReportError(QStringLiteral("WriteOfficeFilePages"), false);
        return false;
    }
}

}  // namespace printing
