// Joining the PDF documents of a print run into one: pages in order, with
// their text; a document that is not a plain PDF is refused whole. A
// document goes to a printer as its sheets, rendered and painted whole, or
// not at all.
#include "printing/PagePrinter.h"
#include "printing/PdfJoin.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QThread>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using namespace printing;

namespace {

// A document of one page per text, each page showing its text.
QByteArray Document(const QStringList& pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.drawText(QRect(0, 0, 4000, 1000), Qt::AlignLeft | Qt::AlignTop, pages[i]);
    }
    painter.end();
    return bytes;
}

// A one-page document written by hand: object `first` is the catalog, the
// objects after it the page tree, the page, its text (its stream beginning
// with `streamStart`) and its font; `tree` is the page tree's dictionary
// ("%1": the page's number).
QByteArray Handmade(int first = 1, const QByteArray& tree = "<< /Type /Pages /Kids [%1 0 R] /Count 1 >>",
                    const QByteArray& text = "Hand made", const QByteArray& streamStart = QByteArray())
{
    const QByteArray n[] = {QByteArray::number(first), QByteArray::number(first + 1), QByteArray::number(first + 2),
                            QByteArray::number(first + 3), QByteArray::number(first + 4)};
    const QByteArray content = streamStart + "BT /F1 24 Tf 20 100 Td (" + text + ") Tj ET";
    return "%PDF-1.4\n" + n[0] + " 0 obj\n<< /Type /Catalog /Pages " + n[1] + " 0 R >>\nendobj\n" + n[1] + " 0 obj\n"
           + QByteArray(tree).replace("%1", n[2]) + "\nendobj\n" + n[2] + " 0 obj\n<< /Type /Page /Parent " + n[1]
           + " 0 R /MediaBox [0 0 300 200] /Contents " + n[3] + " 0 R /Resources << /Font << /F1 " + n[4]
           + " 0 R >> >> >>\nendobj\n" + n[3] + " 0 obj\n<< /Length " + QByteArray::number(content.size())
           + " >>\nstream\n" + content + "\nendstream\nendobj\n" + n[4]
           + " 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n";
}

// `body` with its cross-reference table and trailer: `listed` are the objects
// the table lists as in use, each at the first place its header stands
// (catalog: the first of them).
QByteArray WithTable(const QByteArray& body, const QList<int>& listed)
{
    QByteArray pdf = body;
    const qint64 table = pdf.size();
    pdf += "xref\n";
    if (!listed.contains(0))
        pdf += "0 1\n0000000000 65535 f\r\n";
    for (int number : listed) {
        const qint64 at = pdf.indexOf("\n" + QByteArray::number(number) + " 0 obj") + 1;
        pdf += QByteArray::number(number) + " 1\n" + QByteArray::number(at).rightJustified(10, '0') + " 00000 n\r\n";
    }
    pdf += "trailer\n<< /Size " + QByteArray::number(*std::max_element(listed.begin(), listed.end()) + 1) + " /Root "
           + QByteArray::number(listed.first()) + " 0 R >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    return pdf;
}

// The hand-made document, its page's text compressed with Flate and
// `damage` done to the compressed bytes, with its table.
QByteArray FlateHandmade(void (*damage)(QByteArray&) = nullptr)
{
    const QByteArray content = "BT /F1 24 Tf 20 100 Td (Hand made) Tj ET";
    QByteArray flate = qCompress(content).mid(4);   // (a zlib stream, after Qt's length)
    if (damage)
        damage(flate);
    const QByteArray plain = "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content;
    const QByteArray packed = "<< /Length " + QByteArray::number(flate.size()) + " /Filter /FlateDecode >>\nstream\n" + flate;
    return WithTable(Handmade().replace(plain, packed), {1, 2, 3, 4, 5});
}

// The text of each page of `pdf`, by pdftotext.
QStringList PageTexts(const QByteArray& pdf)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("joined.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(60'000) || p.exitCode() != 0)
        return {QStringLiteral("pdftotext failed")};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\f'));
    pages.removeLast();   // after the last form feed
    for (QString& page : pages)
        page = page.simplified();
    return pages;
}

}  // namespace

class TestPdfJoin : public QObject {
    Q_OBJECT
private slots:
    void joinsPagesInOrder();
    void refusesWhatIsNoPlainPdf_data();
    void refusesWhatIsNoPlainPdf();
    void sheetsArePaintedToThePrinter_data();
    void sheetsArePaintedToThePrinter();
};

void TestPdfJoin::joinsPagesInOrder()
{
    const QByteArray first = Document({QStringLiteral("Alpha one"), QStringLiteral("Alpha two")});
    const QByteArray second = SentencePdf(QStringLiteral("Beta sentence"), QPageLayout(QPageSize(QPageSize::A4),
                                                                                       QPageLayout::Portrait, QMarginsF(10, 10, 10, 10)));
    QCOMPARE(PdfPageCount(first), 2);
    QCOMPARE(PdfPageCount(second), 1);
    QByteArray joined;
    QVERIFY(JoinPdfDocuments({first, second}, joined));
    QCOMPARE(PdfPageCount(joined), 3);
    QCOMPARE(PageTexts(joined), (QStringList{QStringLiteral("Alpha one"), QStringLiteral("Alpha two"), QStringLiteral("Beta sentence")}));
    // A joined document joins again (its pages a tree of page trees).
    QByteArray twice;
    QVERIFY(JoinPdfDocuments({second, joined}, twice));
    QCOMPARE(PageTexts(twice), (QStringList{QStringLiteral("Beta sentence"), QStringLiteral("Alpha one"), QStringLiteral("Alpha two"),
                                            QStringLiteral("Beta sentence")}));
    // Each document's objects are numbered anew: one whose numbers leave a
    // wide gap joins into a document of its own size, not one that lists
    // every number skipped.
    const QByteArray handmade = WithTable(Handmade(), {1, 2, 3, 4, 5});
    const QByteArray sparse = WithTable(Handmade(1'999'990, "<< /Type /Pages /Kids [%1 0 R] /Count 1 >>", "Far numbers"),
                                        {1'999'990, 1'999'991, 1'999'992, 1'999'993, 1'999'994});
    QCOMPARE(PdfPageCount(sparse), 1);
    QByteArray three;
    QVERIFY(JoinPdfDocuments({handmade, first, sparse}, three));
    QCOMPARE(PageTexts(three), (QStringList{QStringLiteral("Hand made"), QStringLiteral("Alpha one"), QStringLiteral("Alpha two"),
                                            QStringLiteral("Far numbers")}));
    QVERIFY2(three.size() < 2 * (handmade.size() + first.size() + sparse.size()), QByteArray::number(three.size()).constData());
    // Contents compressed with Flate, and NUL bytes between tokens, are read.
    const QByteArray flate = FlateHandmade();
    QVERIFY(flate.contains("/FlateDecode"));
    const QByteArray nulls = WithTable(Handmade(1, QByteArray("<<\0/Type /Pages /Kids [%1 0 R]\0/Count 1\0>>", 42)), {1, 2, 3, 4, 5});
    QByteArray four;
    QVERIFY(JoinPdfDocuments({flate, nulls}, four));
    QCOMPARE(PageTexts(four), (QStringList{QStringLiteral("Hand made"), QStringLiteral("Hand made")}));
}

void TestPdfJoin::refusesWhatIsNoPlainPdf_data()
{
    const QByteArray sound = Document({QStringLiteral("Sound")});
    const qint64 xref = sound.lastIndexOf("\nxref") + 1;
    QTest::addColumn<QByteArray>("document");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no PDF") << QByteArray("<html><body>not a PDF</body></html>");
    QTest::newRow("cut in half") << sound.left(sound.size() / 2);
    QTest::newRow("no cross-reference table") << QByteArray(sound).replace(xref, 4, "xref").replace("startxref", "startxraf");
    QTest::newRow("cross-reference past the end")
        << QByteArray(sound.left(sound.lastIndexOf("startxref")) + "startxref\n99999999\n%%EOF\n");
    QTest::newRow("an update of another document") << QByteArray(sound).replace("trailer\n<<", "trailer\n<< /Prev 9");
    QTest::newRow("stream longer than the document")
        << QByteArray(sound).replace(sound.indexOf("/Length", 0), 7, "/Length 99999999 /Xx");
    QTest::newRow("object where another is listed") << QByteArray(sound).replace("\n2 0 obj", "\n9 0 obj");
    QTest::newRow("page tree without pages") << QByteArray(sound).replace("/Type /Pages", "/Type /Pagez");
    // An object within another's stream, listed as an object of its own: the
    // join would copy it twice (nested deeper, the copies grow as the square).
    const QByteArray nested = Handmade(1, "<< /Type /Pages /Kids [%1 0 R] /Count 1 >>", "Hand made",
                                       "\n6 0 obj\n<< /Length 9 >>\nstream\nTwice met\nendstream\nendobj\n");
    QTest::newRow("objects that overlap") << WithTable(nested, {1, 2, 3, 4, 5, 6});
    // Object 0 would take the number of the document before's last object.
    QTest::newRow("an object 0") << WithTable(Handmade() + "0 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>\nendobj\n",
                                              {1, 2, 3, 4, 5, 0});
    QTest::newRow("more pages counted than held")
        << WithTable(Handmade(1, "<< /Type /Pages /Kids [%1 0 R] /Count 5 >>"), {1, 2, 3, 4, 5});
    QTest::newRow("one page held twice")
        << WithTable(Handmade(1, "<< /Type /Pages /Kids [%1 0 R %1 0 R] /Count 2 >>"), {1, 2, 3, 4, 5});
    // Brackets that balance in number but not in kind: `]` closing a `<<`.
    QTest::newRow("a dictionary closed as an array")
        << WithTable(Handmade(1, "<< /Type /Pages /Kids [%1 0 R] /Count 1 /Zz << /Yy ] /Xx [ >> >>"), {1, 2, 3, 4, 5});
    QTest::newRow("a trailer closed crosswise") << QByteArray(sound).replace("trailer\n<<", "trailer\n<< /Zz << /Yy ] /Xx [ >>");
    QTest::newRow("a close with nothing open")
        << WithTable(Handmade(1, "<< /Type /Pages /Kids [%1 0 R] /Count 1 >> ] [ "), {1, 2, 3, 4, 5});
    QTest::newRow("a kid that is no page")
        << WithTable(Handmade(1, "<< /Type /Pages /Kids [%1 0 R 5 0 R] /Count 2 >>"), {1, 2, 3, 4, 5});
    QTest::newRow("a bare reference")
        << WithTable(Handmade(1, "<< /Type /Pages /Kids [%1 0 R] /Count 1 /Zz R >>"), {1, 2, 3, 4, 5});
    QTest::newRow("a reference without its generation")
        << WithTable(Handmade(1, "<< /Type /Pages /Kids [%1 0 R] /Count 1 /Zz 5 R >>"), {1, 2, 3, 4, 5});
    QTest::newRow("NUL bytes in a name")
        << WithTable(Handmade().replace("/Resources", QByteArray("/Reso\0\0\0\0\0", 10)), {1, 2, 3, 4, 5});
    QTest::newRow("contents whose Flate data is damaged") << FlateHandmade([](QByteArray& f) { f[f.size() / 2] = char(~f[f.size() / 2]); });
    QTest::newRow("contents whose Flate data is cut short") << FlateHandmade([](QByteArray& f) { f.chop(6); });
    QTest::newRow("contents that are no stream")
        << WithTable(Handmade().replace("/Contents 4 0 R", "/Contents 5 0 R"), {1, 2, 3, 4, 5});
}

void TestPdfJoin::refusesWhatIsNoPlainPdf()
{
    QFETCH(QByteArray, document);
    const QByteArray sound = Document({QStringLiteral("Sound")});
    QByteArray joined("untouched");
    int which = -1;
    QVERIFY(!JoinPdfDocuments({sound, document}, joined, &which));
    QCOMPARE(which, 1);
    QCOMPARE(joined, QByteArray("untouched"));
    QCOMPARE(PdfPageCount(document), 0);
}

// A document of one A5 sheet per colour, each sheet filled with it (but for
// a white margin).
QByteArray ColouredSheets(const QList<QColor>& colours)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A5));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    const QRect sheet(QPoint(0, 0), QSize(writer.width(), writer.height()));
    for (int i = 0; i < colours.size(); ++i) {
        if (i > 0)
            writer.newPage();
        painter.fillRect(sheet.adjusted(sheet.width() / 10, sheet.height() / 10, -sheet.width() / 10, -sheet.height() / 10),
                         colours[i]);
    }
    painter.end();
    return bytes;
}

void TestPdfJoin::sheetsArePaintedToThePrinter_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QList<QColor>>("sheets");   // none: nothing goes to the printer
    const QList<QColor> colours{Qt::red, Qt::blue, Qt::green};
    QTest::newRow("three sheets") << ColouredSheets(colours) << colours;
    QTest::newRow("no PDF") << QByteArray("<html>not a document</html>") << QList<QColor>();
    const QByteArray sound = ColouredSheets(colours);
    QTest::newRow("cut short") << sound.left(sound.size() / 2) << QList<QColor>();
}

void TestPdfJoin::sheetsArePaintedToThePrinter()
{
    QFETCH(QByteArray, document);
    QFETCH(QList<QColor>, sheets);
    // The printer writes what it is given to a file (as the print system's
    // spool would); painted off the window thread, as a print is.
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("printed.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setPageSize(QPageSize(QPageSize::A5));
    bool painted = false;
    QString failure;
    std::unique_ptr<QThread> worker(QThread::create([&] { painted = PaintPdfSheets(printer, document, &failure); }));
    worker->start();
    QVERIFY(worker->wait(120'000));
    if (sheets.isEmpty()) {
        QVERIFY(!painted);
        QVERIFY(!failure.isEmpty());
        QVERIFY2(!QFile::exists(out), "something went to the printer");
        return;
    }
    QVERIFY2(painted, qPrintable(failure));
    QPdfDocument printed;
    QCOMPARE(printed.load(out), QPdfDocument::Error::None);
    QCOMPARE(printed.pageCount(), int(sheets.size()));
    for (int i = 0; i < sheets.size(); ++i) {
        const QImage image = printed.render(i, QSize(148, 210));
        const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
        const QColor near = image.pixelColor(image.width() * 12 / 100, image.height() * 12 / 100);
        const QColor corner = image.pixelColor(3, 3);
        // The whole sheet on the whole paper: its colour starts a tenth in.
        for (const QColor& seen : {middle, near})
            QVERIFY2(qAbs(seen.red() - sheets[i].red()) < 40 && qAbs(seen.green() - sheets[i].green()) < 40
                         && qAbs(seen.blue() - sheets[i].blue()) < 40,
                     qPrintable(QStringLiteral("sheet %1 shows %2").arg(i + 1).arg(seen.name())));
        // The sheet's own margin: nothing painted there (the paper shows).
        QVERIFY2(corner.alpha() == 0 || corner.lightness() > 240, qPrintable(corner.name(QColor::HexArgb)));
    }
}

QTEST_MAIN(TestPdfJoin)
#include "tst_pdfjoin.moc"
