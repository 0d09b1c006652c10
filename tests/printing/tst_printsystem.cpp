// Where a printed document goes: a print to a file writes it; a printer whose
// queue takes PDF gets the whole document as one job, with what the print
// dialog chose; any other printer gets it painted. The print system is the
// suite's own here, which takes or refuses what it is given.
#include "printing/PagePrinter.h"
#include "printing/PrintSystem.h"

#include <QFile>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace printing;

namespace {

// Stands in for the print system and records what reaches it. The two answers are set apart: takes
// decides only what takesPdf says, refusal only whether submit keeps a job, so submit would accept
// a PDF even with takes false.
class FakePrintSystem : public PrintSystem {
public:
    bool takes = true;
    QString refusal;   // "" : every job is taken
    QStringList asked;
    QList<PdfJob> jobs;

    bool takesPdf(const QString& printer) override
    {
        asked << printer;
        return takes;
    }
    bool submit(const PdfJob& job, QString* failure) override
    {
        // A refused job is not put in jobs, so the length of that list counts accepted jobs only.
        // The reason goes out through failure, which must point to a string whenever refusal is
        // set.
        if (!refusal.isEmpty()) {
            *failure = refusal;
            return false;
        }
        jobs << job;
        return true;
    }
};

}  // namespace

class TestPrintSystem : public QObject {
    Q_OBJECT
private slots:
    void outlet_data();
    void outlet();
    void jobCarriesTheDialogsChoices_data();
    void jobCarriesTheDialogsChoices();
    void jobIsTheWholeDocument();
    void documentGoesAsOneJob_data();
    void documentGoesAsOneJob();
};

// Both file rows say that the queue takes PDF, so they show that output to a file wins over the
// queue. The last row does the same for an empty printer name: it is painted although the fake
// would say yes.
void TestPrintSystem::outlet_data()
{
    QTest::addColumn<QPrinter::OutputFormat>("format");
    QTest::addColumn<QString>("printer");
    QTest::addColumn<bool>("takesPdf");
    QTest::addColumn<Outlet>("outlet");
    QTest::newRow("to a file") << QPrinter::PdfFormat << QString() << true << Outlet::File;
    QTest::newRow("to a file, a printer named") << QPrinter::PdfFormat << "Office" << true << Outlet::File;
    QTest::newRow("queue that takes PDF") << QPrinter::NativeFormat << "Office" << true << Outlet::PdfJob;
    QTest::newRow("queue that takes no PDF") << QPrinter::NativeFormat << "Office" << false << Outlet::Painted;
    QTest::newRow("printer of no print system") << QPrinter::NativeFormat << QString() << true << Outlet::Painted;
}

void TestPrintSystem::outlet()
{
    QFETCH(QPrinter::OutputFormat, format);
    QFETCH(QString, printer);
    QFETCH(bool, takesPdf);
    QFETCH(Outlet, outlet);
    FakePrintSystem system;
    system.takes = takesPdf;
    QCOMPARE(OutletFor(format, printer, system), outlet);
    // Choosing an outlet may ask the print system a question but must not hand it a job yet.
    QVERIFY(system.jobs.isEmpty());
}

void TestPrintSystem::jobCarriesTheDialogsChoices_data()
{
    QTest::addColumn<PrinterChoices>("choices");
    QTest::addColumn<QStringList>("options");   // "name=value", in any order
    PrinterChoices one;
    one.paper = QStringLiteral("A4");
    QTest::newRow("one copy, one side") << one << QStringList{"media=A4", "sides=one-sided"};
    // A copy of the first choices, so A4 is still expected here, while the two-copy row further
    // down starts from fresh choices and expects no media option.
    PrinterChoices three = one;
    three.copies = 3;
    three.collate = true;
    three.duplex = QPrinter::DuplexLongSide;
    QTest::newRow("three collated, long edge")
        << three << QStringList{"media=A4", "copies=3", "multiple-document-handling=separate-documents-collated-copies",
                                "sides=two-sided-long-edge"};
    PrinterChoices two;
    two.copies = 2;
    two.duplex = QPrinter::DuplexShortSide;
    two.grey = true;
    QTest::newRow("two uncollated, short edge, grey, the queue's paper")
        << two << QStringList{"copies=2", "multiple-document-handling=separate-documents-uncollated-copies",
                              "sides=two-sided-short-edge", "print-color-mode=monochrome"};
    PrinterChoices turns = one;
    turns.duplex = QPrinter::DuplexAuto;
    QTest::newRow("both sides as the sheet turns, portrait") << turns << QStringList{"media=A4", "sides=two-sided-long-edge"};
    // The row before took its own copy of turns, so changing the orientation now affects only the
    // next row. The same automatic duplex then gives the short edge instead of the long one.
    turns.orientation = QPageLayout::Landscape;
    QTest::newRow("both sides as the sheet turns, landscape") << turns << QStringList{"media=A4", "sides=two-sided-short-edge"};
    // The document holds the pages chosen already: no range is cut from it again.
    PrinterChoices own = one;
    // A flat list of names and values in turn: number-up is followed by its 2, page-ranges by its
    // 2-3. Two of the three pairs are expected in the job.
    own.systemOptions = QStringList{"number-up", "2", "page-ranges", "2-3", "job-sheets", "standard,none"};
    QTest::newRow("the print system's own, but the page range")
        << own << QStringList{"number-up=2", "job-sheets=standard,none", "media=A4", "sides=one-sided"};
}

void TestPrintSystem::jobCarriesTheDialogsChoices()
{
    QFETCH(PrinterChoices, choices);
    QFETCH(QStringList, options);
    QStringList got;
    for (const auto& [name, value] : JobOptions(choices))
        got << QString::fromUtf8(name + '=' + value);
    // Both lists are sorted before they are compared, so the order in which JobOptions returns its
    // pairs is free, but a missing, extra or repeated option still fails.
    got.sort();
    options.sort();
    QCOMPARE(got, options);
}

void TestPrintSystem::jobIsTheWholeDocument()
{
    QPrinter printer;
    printer.setDocName(QStringLiteral("Catalogue"));
    printer.setCopyCount(2);
    const QByteArray pdf("%PDF-1.4 the whole document");
    const PdfJob job = JobFor(printer, pdf);
    QCOMPARE(job.pdf, pdf);
    QCOMPARE(job.title, QStringLiteral("Catalogue"));
    // Checks only that the job's options are those derived from this printer. The values
    // themselves are checked row by row in jobCarriesTheDialogsChoices.
    QCOMPARE(job.options, JobOptions(ChoicesOf(printer)));
}

void TestPrintSystem::documentGoesAsOneJob_data()
{
    QTest::addColumn<QString>("refusal");
    QTest::newRow("taken") << QString();
    QTest::newRow("refused") << QStringLiteral("the print system did not take the document (the queue is stopped).");
}

void TestPrintSystem::documentGoesAsOneJob()
{
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    QPrinter printer;
    // A printer that was painted on would leave its output under this name, so the last check of
    // the test can tell that nothing was drawn.
    printer.setOutputFileName(dir.filePath(QStringLiteral("never.pdf")));
    FakePrintSystem system;
    system.refusal = refusal;
    QByteArray pdf("%PDF-1.4\n");
    // Makes a document of 300,009 bytes, 9 of header and 300,000 of filler, so that a job that was
    // cut short would differ from it.
    pdf += QByteArray(300'000, 'x');
    QString failure;
    // The result is true exactly when the fake took the job. On refusal its sentence has to arrive
    // unchanged in failure, and on success failure has to stay empty.
    QCOMPARE(PutOutPdfTo(Outlet::PdfJob, printer, pdf, system, &failure), refusal.isEmpty());
    QCOMPARE(failure, refusal);
    QCOMPARE(system.jobs.size(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty())
        QCOMPARE(system.jobs.first().pdf, pdf);   // byte for byte, not painted
    QVERIFY(!QFile::exists(printer.outputFileName()));
}

QTEST_MAIN(TestPrintSystem)
#include "tst_printsystem.moc"
