/*
 * Keeps the shown page, the scroller and the label in step, and turns the print flags into a list
 * of page files. The buttons, the scroller and the go-to prompt move through GoTo, which loads one
 * page file into the view; ResetToFirstPage loads page 1 and refits the scroller to NoFiles. For
 * printing, FrmSelPriOpt writes its answer into the report's flags, PagesToPrint reads them, and
 * PrintPageFiles gets the paths. The flag m_settingScroller marks scroller changes made in code,
 * so that they do not come back as page changes.
 */
#include "printing/FrmReport.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "outsidepage/OutsidePage.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "printing/CatalogWriter.h"
#include "printing/PagePrinter.h"
#include "printing/PrintingHooks.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

// One shared set of hooks, made on the first call. It is returned by reference, so a hook assigned
// through one call is there for the next; the viewer tests each hook before calling it, as it may
// be unset.
PrintingHooks& PrintingServices()
{
    static PrintingHooks hooks;
    return hooks;
}

namespace printing {

FrmReport::FrmReport(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmReport"));
    setWindowTitle(QStringLiteral("Printed Catalog"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    auto make = [this](const QString& name, const QString& text, QStyle::StandardPixmap icon = QStyle::SP_CustomBase) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        if (icon != QStyle::SP_CustomBase)
            b->setIcon(style()->standardIcon(icon));
        return b;
    };
    CmdFirst = make(QStringLiteral("CmdFirst"), QString(), QStyle::SP_MediaSkipBackward);
    CmdPrevious = make(QStringLiteral("CmdPrevious"), QString(), QStyle::SP_MediaSeekBackward);
    CmdNext = make(QStringLiteral("CmdNext"), QString(), QStyle::SP_MediaSeekForward);
    CmdLast = make(QStringLiteral("CmdLast"), QString(), QStyle::SP_MediaSkipForward);
    CmdFirst->setToolTip(QStringLiteral("First page"));
    CmdPrevious->setToolTip(QStringLiteral("Previous page"));
    CmdNext->setToolTip(QStringLiteral("Next page"));
    CmdLast->setToolTip(QStringLiteral("Last page"));
    cmdGoto = make(QStringLiteral("cmdGoto"), QStringLiteral("&Go to Page"));
    cmdPrint = make(QStringLiteral("cmdPrint"), QStringLiteral("&Print"));
    cmdHTML = make(QStringLiteral("cmdHTML"), QStringLiteral("View& in Browser"));
    CmdClose = make(QStringLiteral("CmdClose"), QStringLiteral("E&xit"));
    scrlPage = new QScrollBar(Qt::Horizontal, this);
    scrlPage->setObjectName(QStringLiteral("scrlPage"));
    scrlPage->setMinimum(1);
    lblPage = new QLabel(QStringLiteral("1 of 1"), this);
    lblPage->setObjectName(QStringLiteral("lblPage"));
    WebBrowser = new OutsidePageView(this);
    WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
    // Put in place before ResetToFirstPage below loads the first page, as the style script runs
    // when a document becomes ready.
    UsePageStyleSheet(WebBrowser);

    auto* panel = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{CmdFirst, CmdPrevious, CmdNext, CmdLast})
        panel->addWidget(w);
    panel->addWidget(scrlPage, 1);
    panel->addWidget(lblPage);
    for (QWidget* w : std::initializer_list<QWidget*>{cmdGoto, cmdPrint, cmdHTML, CmdClose})
        panel->addWidget(w);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(panel);
    layout->addWidget(WebBrowser, 1);

    connect(CmdFirst, &QPushButton::clicked, this, &FrmReport::CmdFirst_Click);
    connect(CmdPrevious, &QPushButton::clicked, this, &FrmReport::CmdPrevious_Click);
    connect(CmdNext, &QPushButton::clicked, this, &FrmReport::CmdNext_Click);
    connect(CmdLast, &QPushButton::clicked, this, &FrmReport::CmdLast_Click);
    connect(cmdGoto, &QPushButton::clicked, this, &FrmReport::cmdGoto_Click);
    connect(cmdPrint, &QPushButton::clicked, this, &FrmReport::cmdPrint_Click);
    connect(cmdHTML, &QPushButton::clicked, this, &FrmReport::cmdHTML_Click);
    connect(CmdClose, &QPushButton::clicked, this, &FrmReport::CmdClose_Click);
    connect(scrlPage, &QScrollBar::valueChanged, this, [this] {
        if (!m_settingScroller)
            scrlPage_Change();
    });

    // Loading
    ApplyFormStyle(this);
    lblPage->setWordWrap(false);
    lblPage->setMinimumWidth(lblPage->fontMetrics().horizontalAdvance(QStringLiteral("0000 of 0000")));
    lblPage->setAlignment(Qt::AlignCenter);
    SetModeCaption(QStringLiteral("Printed Catalog"));
    if (PrintingServices().SetBackEnabled)
        PrintingServices().SetBackEnabled(true);
    ResetToFirstPage();
}

void FrmReport::ShowReportPage(int page)
{
    const QString path = PagePath(page);
    // A missing page file gives a short message in the view instead, so the viewer can also open
    // when nothing has been written.
    if (QFileInfo(path).isFile()) {
        WebBrowser->showFile(path);
    } else {
        WebBrowser->showPage((QStringLiteral("<h3>The page cannot be found</h3><p>") + PageFileName(page).toHtmlEscaped() +
                              QStringLiteral("</p>")).toUtf8(),
                             QString());
    }
}

// The caller must check the page, since no range is tested here. setValue emits valueChanged
// before it returns, which without the flag would go through scrlPage_Change into a second GoTo
// and load the page twice.
void FrmReport::GoTo(int page)
{
    m_currentPage = page;
    ShowReportPage(page);
    lblPage->setText(QStringLiteral("%1 of %2").arg(page).arg(NoFiles));
    m_settingScroller = true;
    scrlPage->setValue(page);
    m_settingScroller = false;
}

void FrmReport::ResetToFirstPage()
{
    m_settingScroller = true;
    // At least 1, so that with no pages the scroller still stands on page 1. Lowering the maximum
    // can move the value by itself: from page 8 with only 3 pages now, it drops to 3 and signals,
    // which is why the flag is already up.
    scrlPage->setMaximum(qMax(1, NoFiles));
    scrlPage->setValue(1);
    m_settingScroller = false;
    ShowReportPage(1);
    m_currentPage = 1;
}

void FrmReport::Form_Activate()
{
    try {
        SetModeCaption(QStringLiteral("Printed Catalog"));
        if (!m_maximised) {
            m_maximised = true;   // the viewer opens maximised in the frame
            if (QWidget* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
                frame->showMaximized();
        }
        // NoFiles may have changed through another print run, so the scroller's range is refitted
        // and the view goes back to page 1. The label is written separately because
        // ResetToFirstPage leaves it alone.
        ResetToFirstPage();
        lblPage->setText(QStringLiteral("1 of %1").arg(NoFiles));
        if (PrintingServices().SetMenuProfile)
            PrintingServices().SetMenuProfile(QStringLiteral("FrmReport"));
    } catch (...) {
        ReportError(QStringLiteral("FrmReport"), false);
    }
}

void FrmReport::CmdFirst_Click()
{
    GoTo(1);
}

void FrmReport::CmdPrevious_Click()
{
    if (m_currentPage < 2)
        return;
    GoTo(m_currentPage - 1);
}

void FrmReport::CmdNext_Click()
{
    if (m_currentPage + 1 > NoFiles)
        return;
    GoTo(m_currentPage + 1);
}

void FrmReport::CmdLast_Click()
{
    if (NoFiles < 1)
        return;   // no page 0 to show
    GoTo(NoFiles);
}

void FrmReport::scrlPage_Change()
{
    scrlPage->setSingleStep(1);
    scrlPage->setPageStep(1);
    GoTo(scrlPage->value());
}

void FrmReport::cmdGoto_Click()
{
    bool ok = false;
    const QString answer = zk::Prompts().inputText(QString(), QStringLiteral("Go to Page"), NumberInput::Show(m_currentPage, 0), &ok);
    if (!ok)
        return;
    // The number the answer begins with (by the desktop's number rule), a half
    // rounded to the even neighbour.
    const double target = std::nearbyint(NumberInput::LeadingNumber(answer).value_or(0));
    // Tested as a double before the cast, so a number too large for an int is refused first. With
    // 5 pages, 5.5 rounds to 6 and is refused, while 4.5 rounds to 4 and is shown; an answer
    // without a number counts as 0 and does nothing.
    if (target < 1 || target > NoFiles)
        return;
    GoTo(int(target));
}

void FrmReport::cmdHTML_Click()
{
    try {
        zk::ShellOpen(PagePath(m_currentPage));
    } catch (...) {
        ReportError(QStringLiteral("cmdHTML"), false);
    }
}

// DoNothing outranks the range flags. On page 3 of 5, PrintSingle gives 3, PrintAll gives 1 to 5
// and PrintAllS gives 3 to 5; with no flag set the list is empty, which cmdPrint_Click takes as
// nothing to print.
QList<int> FrmReport::PagesToPrint() const
{
    QList<int> pages;
    if (DoNothing)
        return pages;
    if (PrintSingle) {
        pages << m_currentPage;
    } else if (PrintAll) {
        for (int p = 1; p <= NoFiles; ++p)
            pages << p;
    } else if (PrintAllS) {
        for (int p = m_currentPage; p <= NoFiles; ++p)
            pages << p;
    }
    return pages;
}

void FrmReport::cmdPrint_Click()
{
    try {
        FrmSelPriOpt dialog(this, this);
        dialog.exec();
        const QList<int> pages = PagesToPrint();
        if (pages.isEmpty())
            return;
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Printed Catalog"));
        if (!ChoosePrinter(printer, this))
            return;
        QStringList files;
        for (int p : pages)
            files << PagePath(p);
        QString failure;
        // PrintPageFiles also returns true when the user presses Stop, so stopping brings up no
        // message.
        if (!PrintPageFiles(printer, files, this, &failure))
            zk::MsgBox(PrintFailedSentence(failure), zk::MsgButtons::OK, zk::MsgIcon::Critical);
    } catch (...) {
        ReportError(QStringLiteral("cmdPrint"), false);
    }
}

void FrmReport::CmdClose_Click()
{
    if (QWidget* frame = parentWidget(); frame && frame->inherits("QMdiSubWindow"))
        frame->close();
    else
        close();
}

// ---------------------------------------------------------------------------

FrmSelPriOpt::FrmSelPriOpt(FrmReport* report, QWidget* parent)
    : QDialog(parent), m_report(report)
{
    setObjectName(QStringLiteral("FrmSelPriOpt"));
    setWindowTitle(QStringLiteral("Print catalog"));
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    OptSingle = new QRadioButton(QStringLiteral("Current  Page"), this);
    OptSingle->setObjectName(QStringLiteral("OptSingle"));
    OptAll = new QRadioButton(QStringLiteral("All Pages"), this);
    OptAll->setObjectName(QStringLiteral("OptAll"));
    OptAllS = new QRadioButton(QStringLiteral("Print all starting from current page"), this);
    OptAllS->setObjectName(QStringLiteral("OptAllS"));
    SSCommand1 = new QPushButton(QStringLiteral("&Ok"), this);
    SSCommand1->setObjectName(QStringLiteral("SSCommand1"));
    SSCommand1->setToolTip(QStringLiteral("click to proceed"));
    SSCommand2 = new QPushButton(QStringLiteral("&Cancel"), this);
    SSCommand2->setObjectName(QStringLiteral("SSCommand2"));
    SSCommand2->setToolTip(QStringLiteral("click to skip"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(OptSingle);
    layout->addWidget(OptAll);
    layout->addWidget(OptAllS);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(SSCommand1);
    row->addWidget(SSCommand2);
    layout->addLayout(row);
    connect(SSCommand1, &QPushButton::clicked, this, &FrmSelPriOpt::SSCommand1_Click);
    connect(SSCommand2, &QPushButton::clicked, this, &FrmSelPriOpt::SSCommand2_Click);
    ApplyFormStyle(this);
    // Closed by its close box, the dialog prints nothing; Ok without a range
    // gives back the previous print's choice.
    if (m_report) {
        // Read before the next line overwrites it. DoNothing then stays true until Ok is pressed,
        // so Escape, which runs neither button's slot, prints nothing either.
        m_previousDoNothing = m_report->DoNothing;
        m_report->DoNothing = true;
    }
}

// A new dialog has no range ticked, so Ok can come without one. The old DoNothing then returns and
// the range flags stay as they were: after a print of all pages, Ok alone prints all pages again;
// before the first print, no range flag is set and nothing is printed. With a range ticked, the
// three flags are written together, so just one of them is true.
void FrmSelPriOpt::SSCommand1_Click()
{
    QRadioButton* chosen = OptSingle->isChecked() ? OptSingle : OptAll->isChecked() ? OptAll : OptAllS->isChecked() ? OptAllS : nullptr;
    if (chosen && m_report) {
        m_report->DoNothing = false;
        m_report->PrintSingle = chosen == OptSingle;
        m_report->PrintAll = chosen == OptAll;
        m_report->PrintAllS = chosen == OptAllS;
    } else if (m_report) {
        m_report->DoNothing = m_previousDoNothing;
    }
    accept();
}

// The range flags are left alone, but DoNothing stays true on the report. The next dialog saves
// that value, so Ok without a range after a Cancel prints nothing.
void FrmSelPriOpt::SSCommand2_Click()
{
    if (m_report)
        m_report->DoNothing = true;
    reject();
}

// The window is made without a parent. Its WA_DeleteOnClose attribute deletes it once it is
// closed, so a pointer kept by the caller must not be used after that.
QWidget* MakeReportWindow()
{
    return new FrmReport;
}

}  // namespace printing
