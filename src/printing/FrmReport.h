#pragma once
// "FrmReport", the printed catalogue's page viewer (an MDI child): one page
// file at a time, first/previous/next/last, a scroller, go to page, the page
// in the desktop's browser, and printing of the current page, all pages or
// the pages from the current one to the last. "FrmSelPriOpt" asks the range.
#include <QDialog>
#include <QWidget>

class QLabel;
class QPushButton;
class QRadioButton;
class QScrollBar;
class OutsidePageView;

namespace printing {

class FrmReport : public QWidget {
    Q_OBJECT
public:
    explicit FrmReport(QWidget* parent = nullptr);

    // Page files of the last print run; set by the writer's window.
    static inline int NoFiles = 0;
    bool DoNothing = false;
    bool PrintAll = false;
    bool PrintSingle = false;
    bool PrintAllS = false;

    QScrollBar* scrlPage = nullptr;
    QLabel* lblPage = nullptr;
    QPushButton* CmdFirst = nullptr;
    QPushButton* CmdPrevious = nullptr;
    QPushButton* CmdNext = nullptr;
    QPushButton* CmdLast = nullptr;
    QPushButton* cmdGoto = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdHTML = nullptr;
    QPushButton* CmdClose = nullptr;
    OutsidePageView* WebBrowser = nullptr;

    int CurrentPage() const { return m_currentPage; }
    // The pages one Print command prints, by the flags (empty when none).
    QList<int> PagesToPrint() const;

public slots:
    void Form_Activate();
    void CmdFirst_Click();
    void CmdPrevious_Click();
    void CmdNext_Click();
    void CmdLast_Click();
    void scrlPage_Change();
    void cmdGoto_Click();
    void cmdHTML_Click();
    void cmdPrint_Click();
    void CmdClose_Click();

private:
    void ShowReportPage(int page);
    void ResetToFirstPage();
    void GoTo(int page);

    int m_currentPage = 1;
    bool m_settingScroller = false;
    bool m_maximised = false;
};

class FrmSelPriOpt : public QDialog {
    Q_OBJECT
public:
    explicit FrmSelPriOpt(FrmReport* report, QWidget* parent = nullptr);

    QRadioButton* OptSingle = nullptr;
    QRadioButton* OptAll = nullptr;
    QRadioButton* OptAllS = nullptr;
    QPushButton* SSCommand1 = nullptr;
    QPushButton* SSCommand2 = nullptr;

public slots:
    void SSCommand1_Click();
    void SSCommand2_Click();

private:
    FrmReport* m_report;
    bool m_previousDoNothing = true;   // DoNothing as the previous print left it
};

QWidget* MakeReportWindow();

}  // namespace printing
