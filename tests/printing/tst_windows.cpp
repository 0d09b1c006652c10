// The print wizard, the page viewer with its printing, and the export dialog.
#include "../products/ProductFixture.h"
#include "EnginePages.h"
#include "HangGuard.h"

#include "core/SharedState.h"
#include "printing/CatalogWriter.h"
#include "printing/FrmPrintSelection.h"
#include "printing/FrmReport.h"
#include "printing/PagePrinter.h"
#include "printing/ProductPicker.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QScrollBar>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using namespace printing;

// Drives the real windows and the real page printing against a ProductFixture, which each test
// creates first because the windows work on the global database connection and folder paths it
// sets up. Tests that print look at the finished PDF through the command line tools pdfinfo,
// pdftotext and pdftoppm, which must be on the path.
class TestPrintWindows : public QObject {
    Q_OBJECT
private slots:
    void layouts_data();
    void layouts();
    void wizardSteps();
    void wizardNothingPrintable();
    void viewerBounds();
    void goTo_data();
    void goTo();
    void printRestToPdf();
    void printRangeClosed();
    void viewerHeldByNoPage_data();
    void viewerHeldByNoPage();
    void craftedPagePrintsAsItsSentence();
    void longPagePrints();
    void stopEndsAPrint();
};

namespace {

// Fills the database with a company, one unit and n products, dc1 to dcn, each with its own
// picture file. The X after the number in the item code keeps searches exact: CODE1X is not found
// inside CODE10X.
void catalogue(ProductFixture& f, int n, const QString& company = QStringLiteral("Acme Prints"))
{
    f.addUnit(QStringLiteral("Kg"), 1);
    f.insert(QStringLiteral("Person"), {{"compname", company}});
    for (int i = 1; i <= n; ++i) {
        f.writePicture(QStringLiteral("ZomeleKalto_Files/Images/p%1.jpg").arg(i), 120, 90, "JPG");
        f.addProduct(QStringLiteral("dc%1").arg(i), {{"SequenceI", i}, {"ItemCode", QStringLiteral("CODE%1X").arg(i)},
                                                     {"PictFileName", QStringLiteral("p%1.jpg").arg(i)}, {"ItemUnit", 1}});
    }
}

// Answers the next modal dialog by `act` once it is up.
void whenModal(const std::function<void(QWidget*)>& act)
{
    // A modal dialog blocks its caller, so this has to be called before the click that opens it;
    // the timer then fires inside the dialog's own event loop. While no modal window is up, it
    // queues itself again on each turn. The action is captured by value because it runs after this
    // function has returned.
    QTimer::singleShot(0, [act] {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) {
            whenModal(act);
            return;
        }
        act(w);
    });
}

// Writes n single-product pages and opens the viewer on them.
std::unique_ptr<FrmReport> viewer(ProductFixture& f, int n)
{
    catalogue(f, n);
    DbConnection.execute(QStringLiteral("INSERT INTO SelectItem (PictId) SELECT IDPict FROM tblPictures"));
    PrintChoices c;
    // Layout 16 puts a single product on a page, so n products give n pages and page i carries
    // CODEiX. The tests recognise pages by that code.
    c.layoutIndex = 16;
    c.companyName = QStringLiteral("Acme Prints");
    c.fields[0] = true;
    PrintedCatalogWriter writer;
    // The page count is static and is read when the form is activated, so it has to be set before
    // Form_Activate. The tests rely on the viewer then standing on page 1.
    FrmReport::NoFiles = writer.WritePrintedCatalog(c).pages;
    auto v = std::make_unique<FrmReport>();
    v->Form_Activate();
    return v;
}

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start(program, args);
    // A tool that cannot be started, runs longer than 60 seconds or ends with a code other than 0
    // gives false, and then out is left as it was.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return false;
    if (out)
        *out = p.readAllStandardOutput();
    return true;
}

}  // namespace

// Checks ten of the seventeen entries by their position in the list; the index column jumps where
// an entry is not covered, as from 4 to 6. The last column is the number of contents a product may
// show in that layout.
void TestPrintWindows::layouts_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("perPage");
    QTest::addColumn<int>("pictureSize");
    QTest::addColumn<int>("maxFields");
    QTest::newRow("2") << 0 << "2" << 2 << 450 << 8;
    QTest::newRow("4") << 1 << "4(2*2)" << 4 << 250 << 8;
    QTest::newRow("6") << 2 << "6(2*3)" << 6 << 175 << 8;
    QTest::newRow("8") << 3 << "8(2*4)" << 8 << 150 << 6;
    QTest::newRow("12") << 4 << "12(3*4)" << 12 << 125 << 3;
    QTest::newRow("16") << 6 << "16(4*4)" << 16 << 105 << 2;
    QTest::newRow("30") << 11 << "30(5*6)" << 30 << 70 << 1;
    QTest::newRow("40") << 14 << "40(5*8)" << 40 << 60 << 1;
    QTest::newRow("office") << 15 << "Office File" << 6 << 105 << 1;
    QTest::newRow("single") << 16 << "Single Product" << 1 << 500 << 8;
}

void TestPrintWindows::layouts()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, perPage);
    QFETCH(int, pictureSize);
    QFETCH(int, maxFields);
    ProductFixture f;
    FrmPrintSelection w;
    QCOMPARE(w.Combo1->count(), 17);
    QCOMPARE(w.Combo1->itemText(index), text);
    QCOMPARE(LayoutAt(index)->perPage, perPage);
    QCOMPARE(LayoutAt(index)->pictureSize, pictureSize);
    // Ticked before the layout changes, so the test can see the box being cleared. With eight
    // fields it is disabled and unticked; with six, as in 8(2*4), it stays enabled.
    w.Check1[15]->setChecked(true);
    w.Combo1->setCurrentIndex(index);
    // Called directly because Qt signals no change when the index set is already the current one,
    // which can be so for the 6(2*3) row.
    w.Combo1_Click();
    QCOMPARE(w.MaxPrintFields, maxFields);
    QCOMPARE(w.LblSelect->text(), QStringLiteral("Select any %1 product content information(s)").arg(maxFields));
    QCOMPARE(w.Check1[15]->isEnabled(), maxFields <= 6);
    if (maxFields > 6)
        QVERIFY(!w.Check1[15]->isChecked());
}

void TestPrintWindows::wizardSteps()
{
    ProductFixture f;
    catalogue(f, 5);
    // A global that outlives each test, so it is put back before the wizard runs; otherwise a true
    // left by an earlier wizard would pass the check after Finish.
    PrintWizardFinished = false;
    FrmPrintSelection w;
    w.show();
    // Opening state
    QCOMPARE(w.SSIndexTab1->currentIndex(), 0);
    QVERIFY(w.SSOptAll(0)->isChecked());
    QVERIFY(!w.Picker->TreeFFVN->isVisible());
    QCOMPARE(w.Combo1->currentText(), QStringLiteral("6(2*3)"));
    QVERIFY(!w.Check1[15]->isEnabled());
    QVERIFY(!w.CmdBack->isEnabled() && !w.CmdFinish->isEnabled());
    QCOMPARE(w.TxtCoName->text(), QStringLiteral("Acme Prints"));

    w.CmdNext_Click();
    QCOMPARE(w.SSIndexTab1->currentIndex(), 1);
    QCOMPARE(w.Picker->XrrCatalogItems.Count(1), 5);
    // Going on without a chosen product must show the prompt and leave the wizard on the second
    // step.
    w.CmdNext_Click();   // nothing chosen
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("no record in this selection criteria."));
    QCOMPARE(w.SSIndexTab1->currentIndex(), 1);

    // Moves all five listed products across, as the count of SelectItem shows once the next step
    // is reached. The table is looked at only after Next, which is when the choice has to be in
    // the database.
    w.Picker->CmdTransfer_Click(2);
    w.Combo1->setCurrentIndex(4);   // "12(3*4)": three fields
    w.CmdNext_Click();
    QCOMPARE(w.SSIndexTab1->currentIndex(), 2);
    QCOMPARE(f.count(QStringLiteral("SelectItem")), 5);
    QVERIFY(w.CmdFinish->isEnabled() && !w.CmdNext->isEnabled());
    // Four boxes against a limit of three: the boxes can be ticked, and it is Finish that refuses,
    // with a prompt and the wizard still open.
    for (int box : {0, 1, 2, 3})
        w.Check1[box]->setChecked(true);
    w.CmdFinish_Click();
    QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Select upto 3catalog item contents for printing"));
    QVERIFY(w.isVisible());
    // Back to step II, drop a product, on again: SelectItem follows.
    w.CmdBack_Click();
    QCOMPARE(w.SSIndexTab1->currentIndex(), 1);
    QVERIFY(w.CmdBack->isEnabled() && !w.CmdFinish->isEnabled());
    // Takes one chosen product back out. Five less one leaves four rows in SelectItem after Next,
    // which shows that the table is rebuilt and not added to.
    w.Picker->TDBLProductkeyword->selectRow(0);
    w.Picker->CmdTransfer_Click(1);
    w.CmdNext_Click();
    QCOMPARE(f.count(QStringLiteral("SelectItem")), 4);

    // Leaves boxes 0, 1 and 2 ticked, exactly the limit of the layout, so the same Finish now goes
    // through.
    w.Check1[3]->setChecked(false);
    // Remembered so that the check after Finish can show that a successful run adds no prompt of
    // its own.
    const int messages = f.prompts().count();
    w.CmdFinish_Click();   // the progress window runs the writer after a second
    QVERIFY(PrintWizardFinished);
    QVERIFY(!w.isVisible());
    QCOMPARE(f.prompts().count(), messages);
    // Four products at twelve to a page fit on one page, so page 1 must exist and page 2 must not.
    QCOMPARE(w.LastWrite.pages, 1);
    QCOMPARE(FrmReport::NoFiles, 1);
    QVERIFY(QFile::exists(PagePath(1)));
    QVERIFY(!QFile::exists(PagePath(2)));
}

void TestPrintWindows::wizardNothingPrintable()
{
    ProductFixture f;
    catalogue(f, 2);
    // The products stay in the table but are made inactive after they were added. They can still
    // be picked in the wizard, and only the writer at Finish finds nothing to print.
    DbConnection.execute(QStringLiteral("UPDATE tblPictures SET itemactive = 0"));
    PrintWizardFinished = false;
    FrmPrintSelection w;
    w.show();
    w.CmdNext_Click();
    w.Picker->CmdTransfer_Click(2);
    w.CmdNext_Click();
    w.CmdFinish_Click();
    // The flag stays false although the window closes, so a caller cannot tell from the closed
    // window alone that pages were written.
    QVERIFY(!PrintWizardFinished);
    QVERIFY(f.prompts().lastMessage().startsWith(QStringLiteral("None of the chosen products can be printed.")));
    QVERIFY(!w.isVisible());
}

void TestPrintWindows::viewerBounds()
{
    ProductFixture f;
    auto v = viewer(f, 6);
    QCOMPARE(v->lblPage->text(), QStringLiteral("1 of 6"));
    // Previous on page 1 and, further down, Next on page 6 must leave the viewer where it is: no
    // wrap round and no number outside 1 to 6.
    v->CmdPrevious_Click();
    QCOMPARE(v->CurrentPage(), 1);
    v->CmdLast_Click();
    QCOMPARE(v->lblPage->text(), QStringLiteral("6 of 6"));
    // The scroll bar follows the buttons, and the step to page 2 below goes the other way, from
    // the bar to the page, so both have to stay in agreement.
    QCOMPARE(v->scrlPage->value(), 6);
    v->CmdNext_Click();
    QCOMPARE(v->CurrentPage(), 6);
    v->CmdPrevious_Click();
    QCOMPARE(v->lblPage->text(), QStringLiteral("5 of 6"));
    // Each page shows once its renderer painted it.
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(*v->WebBrowser).contains(QStringLiteral("CODE5X")), 60'000);
    // Setting the bar is enough to change the page. The label follows at once, while the content
    // arrives later from the renderer and is therefore waited for, up to 60 seconds.
    v->scrlPage->setValue(2);
    QCOMPARE(v->lblPage->text(), QStringLiteral("2 of 6"));
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(*v->WebBrowser).contains(QStringLiteral("CODE2X")), 60'000);
    // The page shows its fitted picture (drawn in the printed page, see printRestToPdf).
    v->resize(900, 700);
    v->show();
    // The script gives 0 both while the page has no image and while the image has no size yet, so
    // the wait ends only when a picture has really been loaded.
    QTRY_VERIFY_WITH_TIMEOUT(Evaluate(*v->WebBrowser, QStringLiteral("document.images.length ? document.images[0].naturalWidth : 0")).toInt() > 0,
                             60'000);
    v->cmdHTML_Click();
    // The fixture's shell hook noted the file instead of starting a browser. The list must hold
    // one entry, the page being shown, and nothing from the steps before.
    QCOMPARE(ProductFixture::openedFiles(), QStringList{PagePath(2)});
    // Becoming active again returns to page 1.
    v->Form_Activate();
    QCOMPARE(v->lblPage->text(), QStringLiteral("1 of 6"));

    // With no pages the label reads 1 of 0, and neither Next nor Last may move the current page
    // away from 1, not even to 0.
    FrmReport::NoFiles = 0;
    v->Form_Activate();
    QCOMPARE(v->lblPage->text(), QStringLiteral("1 of 0"));
    v->CmdNext_Click();
    v->CmdLast_Click();
    QCOMPARE(v->CurrentPage(), 1);
}

// The test stands on page 2 of 6 when it asks, so an expected 2 means that the answer was ignored.
// A fraction goes to the nearest page, and a half to the even one: 2.6 gives 3, 4.5 gives 4. The
// fractions are written in the locale's own form so that its decimal sign is used. The cancelled
// answer is a valid 4, which shows that the button counts and not the text.
void TestPrintWindows::goTo_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("page");
    QTest::newRow("0") << "0" << true << 2;
    QTest::newRow("-3") << "-3" << true << 2;
    QTest::newRow("2.6") << QLocale().toString(2.6) << true << 3;
    QTest::newRow("4.5 to even") << QLocale().toString(4.5) << true << 4;
    QTest::newRow("leading number") << " 5 pages" << true << 5;
    QTest::newRow("abc") << "abc" << true << 2;
    QTest::newRow("beyond") << "7" << true << 2;
    QTest::newRow("empty") << "" << true << 2;
    QTest::newRow("cancel") << "4" << false << 2;
}

void TestPrintWindows::goTo()
{
    QFETCH(QString, answer);
    QFETCH(bool, ok);
    QFETCH(int, page);
    ProductFixture f;
    auto v = viewer(f, 6);
    v->CmdNext_Click();
    // The answer has to be waiting before the click, because cmdGoto_Click asks and acts on it
    // within the one call.
    f.prompts().answerInput(answer, ok);
    v->cmdGoto_Click();
    QCOMPARE(f.prompts().records().last().text, QStringLiteral("Go to Page"));
    // The question opens with the current page filled in, which is 2 after the one step forward.
    QCOMPARE(f.prompts().records().last().start, QStringLiteral("2"));
    QCOMPARE(v->CurrentPage(), page);
    QCOMPARE(v->lblPage->text(), QStringLiteral("%1 of 6").arg(page));
}

void TestPrintWindows::printRestToPdf()
{
    ProductFixture f;
    auto v = viewer(f, 6);
    // Starting at page 4 of 6, the choice of the rest gives pages 4, 5 and 6. That is why three
    // sheets are expected below and CODE3X must be missing.
    v->scrlPage->setValue(4);
    const QString pdf = QDir(f.env().drive()).filePath(QStringLiteral("out.pdf"));
    f.prompts().answerFile(pdf);
    SetPrinterChooser(&ChoosePdfFile);
    // Has to be arranged before cmdPrint_Click, which does not return until the range dialog has
    // been answered.
    whenModal([](QWidget* w) {
        auto* d = qobject_cast<FrmSelPriOpt*>(w);
        QVERIFY(d);
        d->OptAllS->setChecked(true);
        d->SSCommand1->click();
    });
    v->cmdPrint_Click();
    // The chooser is set for the whole process, so it is taken out again before the next test
    // prints.
    SetPrinterChooser(nullptr);
    QVERIFY(QFile::exists(pdf));

    QByteArray info;
    QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}, &info));
    // The blanks are part of the match: pdfinfo lines up its values in a column. The whole output
    // is shown if the check fails.
    QVERIFY2(info.contains("Pages:           3"), info.constData());
    QByteArray text;
    QVERIFY(run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}, &text));
    // Each printed page names the company once, so three hits stand for three pages.
    QCOMPARE(text.count("Acme Prints"), 3);
    for (const char* code : {"CODE4X", "CODE5X", "CODE6X"})
        QVERIFY2(text.contains(code), text.constData());
    QVERIFY(!text.contains("CODE3X"));
    // The picture (red quarter on white) is drawn on the first printed page.
    const QString prefix = QDir(f.env().drive()).filePath(QStringLiteral("page"));
    // Draws only the first sheet, at 40 dots per inch. The tool adds a page number to the prefix
    // and chooses its width itself, so the file is then looked up by pattern.
    QVERIFY(run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("40"), QStringLiteral("-f"), QStringLiteral("1"),
                                             QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-png"), pdf, prefix}));
    const QStringList images = QDir(f.env().drive()).entryList({QStringLiteral("page*.png")});
    QCOMPARE(images.size(), 1);
    const QImage page(QDir(f.env().drive()).filePath(images.first()));
    int red = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            // The limits are wide because JPEG and the scaling shift the colours. Black text and
            // white paper both fail them: black has too little red, white too much green and blue.
            red += (c.red() > 180 && c.green() < 90 && c.blue() < 90) ? 1 : 0;
        }
    QVERIFY2(red > 20, qPrintable(QString::number(red)));
}

void TestPrintWindows::printRangeClosed()
{
    ProductFixture f;
    auto v = viewer(f, 3);
    // Closing the dialog must end the print before a printer is chosen, so this chooser fails the
    // test if it is reached.
    SetPrinterChooser([](QPrinter&, QWidget*) {
        QTest::qFail("no printer may be asked for", __FILE__, __LINE__);
        return false;
    });
    // A first print of the current page, then the dialog closed by its close box.
    v->PrintSingle = true;
    v->DoNothing = false;
    whenModal([](QWidget* w) { w->close(); });
    v->cmdPrint_Click();
    QVERIFY(v->DoNothing);
    QVERIFY(v->PagesToPrint().isEmpty());
    // Ok without a range repeats the previous choice: nothing after the close box ...
    whenModal([](QWidget* w) { qobject_cast<FrmSelPriOpt*>(w)->SSCommand1->click(); });
    v->cmdPrint_Click();
    QVERIFY(v->PagesToPrint().isEmpty());

    // ... and the current page after a print of the current page.
    static int asked = 0;
    // The counter is static so that the chooser can use it without a capture. A static is
    // initialised only once, hence the plain assignment as well.
    asked = 0;
    SetPrinterChooser([](QPrinter&, QWidget*) {
        ++asked;
        // Saying no to the printer ends the print after the choice of pages, so the counter shows
        // how far it got without anything being printed.
        return false;
    });
    // Moves to page 2, so that the list of pages at the end, just 2, cannot be mistaken for a
    // default of page 1.
    v->CmdNext_Click();
    whenModal([](QWidget* w) {
        auto* d = qobject_cast<FrmSelPriOpt*>(w);
        d->OptSingle->setChecked(true);
        d->SSCommand1->click();
    });
    v->cmdPrint_Click();
    QCOMPARE(asked, 1);
    // Here OK is pressed with no range chosen. The second call of the chooser shows that the
    // earlier choice of the current page was used again.
    whenModal([](QWidget* w) { qobject_cast<FrmSelPriOpt*>(w)->SSCommand1->click(); });
    v->cmdPrint_Click();
    QCOMPARE(asked, 2);
    QVERIFY(!v->DoNothing);
    QCOMPARE(v->PagesToPrint(), QList<int>{2});
    SetPrinterChooser(nullptr);
}

void TestPrintWindows::viewerHeldByNoPage_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : EngineTrialKinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestPrintWindows::viewerHeldByNoPage()
{
    // A page that costs its renderer dear never holds the window: it shows,
    // or a sentence shows in its place with the page kept, and the next page
    // shows.
    QFETCH(QString, kind);
    ProductFixture f;
    auto v = viewer(f, 2);
    const QByteArray crafted = EngineTrialPage(kind);
    QFile page(PagePath(1));
    // Overwrites the first page on disk after the viewer was opened on sound pages. The file must
    // be closed before the viewer reads it, or part of the bytes could still be in the buffer.
    QVERIFY(page.open(QIODevice::WriteOnly) && page.write(crafted) == crafted.size());
    page.close();
    v->resize(900, 700);
    v->show();
    // Starts after the window is up, so the cost of opening it is not counted. It goes on
    // measuring through both page changes, and it is read after each.
    WindowGap gap;
    // Goes to page 1 again so that the crafted file is what gets loaded.
    v->CmdFirst_Click();
    QVERIFY2(WaitShownOrRefused(*v->WebBrowser), "neither shown nor refused");
    // Whether the page was shown or a sentence took its place, the viewer must still hold the
    // exact bytes of the file.
    QCOMPARE(v->WebBrowser->keptPage(), crafted);
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms with the waits for a core)").arg(gap.longestHeld()).arg(gap.longest())));
    v->CmdNext_Click();
    QTRY_VERIFY_WITH_TIMEOUT(ShownText(*v->WebBrowser).contains(QStringLiteral("CODE2X")), 60'000);
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms with the waits for a core)").arg(gap.longestHeld()).arg(gap.longest())));
    // The pages' style sheet, which they link by a file address, is given to
    // them: to the page after one whose renderer was ended, too.
    const QString font = Evaluate(*v->WebBrowser, QStringLiteral("getComputedStyle(document.body).fontFamily")).toString();
    QVERIFY2(font.startsWith(QStringLiteral("Verdana")), qPrintable(font));
}

void TestPrintWindows::craftedPagePrintsAsItsSentence()
{
    // A page whose renderer crashes prints as the sentence that says so; the
    // page after it prints as it is, with the pages' style sheet, its text
    // kept in the PDF; the window keeps turning throughout.
    ProductFixture f;
    // The pages' style sheet, from a program folder of the test's own: its
    // text colour shows on the printed sheet.
    QTemporaryDir program;
    QFile css(QDir(program.path()).filePath(QStringLiteral("Digital.css")));
    QVERIFY(css.open(QIODevice::WriteOnly) && css.write("body { color: #00b000; }") > 0);
    css.close();
    const QByteArray programDir = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    // The folder has to be changed before anything is printed, since the pages' style sheet is
    // looked for there. The colour is one that the sheet alone brings in.
    qputenv("ZOMELEKALTO_PROGRAM_DIR", program.path().toLocal8Bit());
    // Runs on every way out, also when a failed check returns early, so later tests find the
    // former folder again.
    const auto restore = qScopeGuard([programDir] { qputenv("ZOMELEKALTO_PROGRAM_DIR", programDir); });
    const QString crafted = f.env().writeFile(QStringLiteral("pages/crafted.htm"), CraftedPage(QStringLiteral("5,000 nested tables")));
    const QString sound = f.env().writeFile(QStringLiteral("pages/sound.htm"), CraftedPage(QStringLiteral("newsletter")));
    // Only a path: no file is written there, so the third page cannot be loaded and the print has
    // to cope with it.
    const QString missing = QDir(f.env().drive()).filePath(QStringLiteral("pages/missing.htm"));
    const QString pdf = QDir(f.env().drive()).filePath(QStringLiteral("crafted.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    WindowGap gap;
    {
        // Lives only as long as the block, so the 180 seconds cover the print and not the tools
        // that read the PDF afterwards.
        HangGuard watchdog(180'000, "printing still busy after 180 s");
        // The result is true even though one page crashes and one does not exist; such pages get a
        // sheet of their own and do not fail the print.
        QVERIFY(PrintPageFiles(printer, {crafted, sound, missing}));
    }
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms with the waits for a core)").arg(gap.longestHeld()).arg(gap.longest())));
    QByteArray text;
    QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text));
    const QList<QByteArray> pages = text.split('\f');
    // Each sheet ends with a form feed, so three sheets split into four pieces, the last of them
    // empty. The sound page may take more than one sheet, hence at least and not exactly.
    QVERIFY2(pages.size() >= 3, text.constData());
    QVERIFY2(pages.at(0).simplified().startsWith("The page cannot be shown here"), pages.at(0).constData());
    QVERIFY2(pages.at(1).contains("Garden chair 1"), pages.at(1).constData());
    QByteArray info;
    QVERIFY(run(QStringLiteral("pdfinfo"), {pdf}, &info));
    // Skips the six characters of the label and reads the number up to the end of its line.
    const int sheets = info.mid(info.indexOf("Pages:") + 6).trimmed().split('\n').first().toInt();
    QCOMPARE(sheets, int(pages.size()) - 1);   // pdftotext ends each sheet with a form feed
    QVERIFY2(pages.at(sheets - 1).trimmed().isEmpty(), pages.at(sheets - 1).constData());   // the missing file: a blank sheet
    // The page after the crashed one has the pages' style sheet: its text is green.
    const QString prefix = QDir(f.env().drive()).filePath(QStringLiteral("sheet"));
    QVERIFY(run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-f"), QStringLiteral("2"),
                                             QStringLiteral("-l"), QStringLiteral("2"), QStringLiteral("-png"), pdf, prefix}));
    const QStringList images = QDir(f.env().drive()).entryList({QStringLiteral("sheet*.png")});
    QCOMPARE(images.size(), 1);
    const QImage sheet(QDir(f.env().drive()).filePath(images.first()));
    int green = 0;
    for (int y = 0; y < sheet.height(); ++y)
        for (int x = 0; x < sheet.width(); ++x) {
            const QColor c = sheet.pixelColor(x, y);
            // Green has to lead red and blue by more than 60. The sheet's colour, 0, 176, 0, does
            // so by 176, and halfway to white, near 128, 216, 128, it still leads by about 88.
            // Black, white and grey have no lead at all.
            green += (c.green() > c.red() + 60 && c.green() > c.blue() + 60) ? 1 : 0;
        }
    QVERIFY2(green > 50, qPrintable(QString::number(green)));
}

void TestPrintWindows::longPagePrints()
{
    // A page that loads in time but takes longer than a page may take to
    // load to print (hundreds of sheets) still prints, whole.
    ProductFixture f;
    QByteArray paragraphs = "<html><body>";
    // The paragraphs are numbered so that the first and the last can be looked for, which shows
    // that neither end of the page was lost.
    for (int i = 1; i <= 30000; ++i)
        paragraphs += "<p>Paragraph " + QByteArray::number(i) + "</p>";
    paragraphs += "</body></html>";
    const QString page = f.env().writeFile(QStringLiteral("pages/long.htm"), paragraphs);
    const QString sound = f.env().writeFile(QStringLiteral("pages/sound.htm"), CraftedPage(QStringLiteral("newsletter")));
    const QString pdf = QDir(f.env().drive()).filePath(QStringLiteral("long.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    {
        // A much longer limit than in the test before, because hundreds of sheets are drawn here.
        // It is there to end a hang, not to measure speed.
        HangGuard watchdog(600'000, "printing still busy after 600 s");
        QVERIFY(PrintPageFiles(printer, {page, sound}));
    }
    QByteArray text;
    QVERIFY(run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}, &text));
    const QList<QByteArray> sheets = text.split('\f');
    QVERIFY2(sheets.size() > 100, text.left(2000).constData());
    // The line break belongs to the match: without it Paragraph 10 or Paragraph 1000 would do as
    // well.
    QVERIFY(sheets.first().contains("Paragraph 1\n"));
    // The long page's last sheet, then the page after it.
    qsizetype next = 0;
    // Finds the first sheet of the second page by its text. If there is none, next ends at the
    // size of the list, and the check below stops the test before a sheet is read with that index.
    while (next < sheets.size() && !sheets.at(next).contains("Garden chair 1"))
        ++next;
    QVERIFY2(next > 100 && next < sheets.size(), text.right(2000).constData());
    // The sheet just before the second page must hold the last paragraph, so the long page was
    // printed to its end and the order of the files was kept.
    QVERIFY2(sheets.at(next - 1).contains("Paragraph 30000"), sheets.at(next - 1).constData());
}

void TestPrintWindows::stopEndsAPrint()
{
    // Stop ends the print at once, while the engine is still busy with a page:
    // no PDF is written and the pages after it are not printed.
    ProductFixture f;
    const QString slow = f.env().writeFile(QStringLiteral("pages/slow.htm"), CraftedPage(QStringLiteral("5,000 nested tables")));
    const QString sound = f.env().writeFile(QStringLiteral("pages/sound.htm"), CraftedPage(QStringLiteral("newsletter")));
    const QString pdf = QDir(f.env().drive()).filePath(QStringLiteral("stopped.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QWidget owner;
    owner.show();
    bool stopClicked = false;
    // Looks for the progress window every 20 ms and does not queue itself again once it has
    // clicked. It refers to locals of this test, which stay alive because PrintPageFiles runs the
    // event loop while it works.
    std::function<void()> stopWhenShown = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* progress = qobject_cast<QProgressDialog*>(w);
            if (progress && progress->isVisible()) {
                // Naming page 1 shows that Stop comes while the slow page is still being handled,
                // before either sound page has had its turn.
                QVERIFY(progress->labelText().startsWith(QStringLiteral("Printing page 1 of 3")));
                auto* stop = progress->findChild<QPushButton*>();
                QVERIFY(stop && stop->text() == QStringLiteral("Stop"));
                stop->click();
                stopClicked = true;
                return;
            }
        }
        QTimer::singleShot(20, stopWhenShown);
    };
    QTimer::singleShot(0, stopWhenShown);
    WindowGap gap;
    // A print ended by Stop returns true here, so the result alone does not say that a PDF exists;
    // the missing file does.
    QVERIFY(PrintPageFiles(printer, {slow, sound, sound}, &owner));
    // Without this the test could pass on a print that ended by itself before the window was ever
    // found.
    QVERIFY(stopClicked);
    QVERIFY(!QFile::exists(pdf));
    QVERIFY2(gap.longestHeld() < WindowGap::kBoundMs,
             qPrintable(QStringLiteral("held %1 ms (%2 ms with the waits for a core)").arg(gap.longestHeld()).arg(gap.longest())));
}

QTEST_MAIN(TestPrintWindows)
#include "tst_windows.moc"
