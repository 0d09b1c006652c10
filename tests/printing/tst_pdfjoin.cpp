// Joining the PDF documents of a print run into one: pages in order, with
// their text; a document that is not a plain PDF is refused whole.
#include "printing/PdfJoin.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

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

QTEST_MAIN(TestPdfJoin)
#include "tst_pdfjoin.moc"
