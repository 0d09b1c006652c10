// Pages laid out by the page worker before a view shows them: answers come
// later, on the asker's thread; a page whose layout crashes, passes a limit
// or stalls its worker is refused with a sentence and the worker replaced; a
// view given another page meanwhile drops the answer.
#include "CraftedPages.h"
#include "HangGuard.h"

#include "imaging/PageLayout.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextEdit>
#include <QtTest>

#include <csignal>

using PageLayout::Answer;

namespace {

const QString kSound = QStringLiteral("<html><body><table><tr><td><p>Garden chair</p></td></tr></table></body></html>");

// The answer for `page` at 600 px, waited for.
Answer Ask(const QString& page, bool* answeredWithinCheck = nullptr)
{
    QObject receiver;
    Answer answer;
    bool answered = false;
    PageLayout::ViewSettings settings;
    settings.width = 600;
    PageLayout::Check(page, false, settings, &receiver, [&](const Answer& a) {
        answer = a;
        answered = true;
    });
    if (answeredWithinCheck)
        *answeredWithinCheck = answered;
    QTest::qWaitFor([&answered] { return answered; }, 60'000);
    if (!answered)
        answer.reason = QStringLiteral("no answer");
    return answer;
}

bool Alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

}  // namespace

class TestPageLayout : public QObject {
    Q_OBJECT
private slots:
    void missingWorkerRefusesWithASentence();
    void answersComeLaterAndCrashesAreRefused();
    void stalledWorkerIsEndedAndReplaced();
    void viewGivenAnotherPageDropsTheAnswer();
    void waitingShowsProgressAndStop();
};

void TestPageLayout::missingWorkerRefusesWithASentence()
{
    const QByteArray worker = qgetenv("ZOMELEKALTO_PAGE_WORKER");
    qputenv("ZOMELEKALTO_PAGE_WORKER", QByteArrayLiteral("/nonexistent/ZomeleKaltoPages"));
    QTest::ignoreMessage(QtWarningMsg, "The page worker ZomeleKaltoPages cannot be started: pages are refused.");
    const Answer answer = Ask(kSound);
    qputenv("ZOMELEKALTO_PAGE_WORKER", worker);
    QVERIFY(!answer.fits);
    QVERIFY2(answer.reason.contains(QLatin1String("cannot be started")), qPrintable(answer.reason));
    // Not kept: with the worker back the page is shown.
    QVERIFY2(Ask(kSound).fits, qPrintable(Ask(kSound).reason));
}

void TestPageLayout::answersComeLaterAndCrashesAreRefused()
{
    HangGuard watchdog(120'000);
    bool withinCheck = true;
    QVERIFY(Ask(kSound + QStringLiteral("<p>1</p>"), &withinCheck).fits);
    QVERIFY(!withinCheck);   // queued, never from within Check
    const QList<pid_t> before = PageLayout::Pids();
    QVERIFY(!before.isEmpty());
    // Overflows the stack of a view laying it out: the worker dies instead.
    const Answer crash = Ask(QString::fromUtf8(CraftedPage(QStringLiteral("5,000 nested tables"))));
    QVERIFY(!crash.fits);
    QCOMPARE(crash.reason,
             QStringLiteral("The page cannot be shown here: laying it out took more than this view allows."));
    // The worker that died is gone, reaped; the next page gets a live one.
    QVERIFY(Ask(kSound + QStringLiteral("<p>2</p>")).fits);
    QVERIFY(Ask(kSound + QStringLiteral("<p>3</p>")).fits);
    for (pid_t pid : before)
        if (!PageLayout::Pids().contains(pid))
            QVERIFY(!Alive(pid));
    QVERIFY(PageLayout::Pids().size() <= 2);
}

void TestPageLayout::stalledWorkerIsEndedAndReplaced()
{
    HangGuard watchdog(120'000);
    PageLayout::Limits limits = PageLayout::DefaultLimits();
    limits.wallMilliseconds = 2'000;
    PageLayout::SetLimits(limits);
    QVERIFY(Ask(kSound).fits);   // a worker running
    const QList<pid_t> stopped = PageLayout::Pids();
    for (pid_t pid : stopped)
        ::kill(pid, SIGSTOP);
    QElapsedTimer timer;
    timer.start();
    const Answer stalled = Ask(kSound + QStringLiteral("<p>stalled</p>"));
    QVERIFY(!stalled.fits);
    QVERIFY2(timer.elapsed() < 30'000, qPrintable(QString::number(timer.elapsed())));
    // The one that stalled was ended; any other is let go on.
    for (pid_t pid : stopped)
        if (Alive(pid))
            ::kill(pid, SIGCONT);
    PageLayout::SetLimits(PageLayout::DefaultLimits());
    const Answer next = Ask(kSound + QStringLiteral("<p>stalled</p>"));   // a stall is not kept
    QVERIFY2(next.fits, qPrintable(next.reason));
}

void TestPageLayout::viewGivenAnotherPageDropsTheAnswer()
{
    HangGuard watchdog(120'000);
    QTextEdit view;
    view.resize(600, 400);
    const QString slow = QString::fromUtf8(CraftedPage(QStringLiteral("1,000 nested tables")));
    bool shown = false;
    PageLayout::ShowOutsidePage(&view, slow, false, [&shown](const Answer&) { shown = true; });
    QVERIFY(PageLayout::PagePending(&view));
    QCOMPARE(view.toPlainText(), PageLayout::PlaceholderText());
    view.setHtml(QStringLiteral("<p>Written by the program</p>"));
    QVERIFY(!PageLayout::PagePending(&view));
    // The worker's answer for the page dropped comes (kept) by the time this one does.
    QVERIFY(!Ask(slow).fits);
    QTest::qWait(1'000);
    QVERIFY(!shown);
    QCOMPARE(view.toPlainText(), QStringLiteral("Written by the program"));
    // A page given after it is shown.
    PageLayout::ShowOutsidePage(&view, kSound);
    QTRY_COMPARE_WITH_TIMEOUT(view.toPlainText().trimmed(), QStringLiteral("Garden chair"), 60'000);
}

void TestPageLayout::waitingShowsProgressAndStop()
{
    // Printing waits for the answer: the window shows progress and Stop meanwhile.
    HangGuard watchdog(120'000);
    QWidget owner;
    owner.resize(300, 200);
    owner.show();
    bool stopped = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&stopped] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* progress = qobject_cast<QProgressDialog*>(w); progress && progress->isVisible() && !stopped) {
                stopped = true;
                QPushButton* stop = progress->findChild<QPushButton*>();
                QVERIFY(stop);
                QCOMPARE(stop->text(), QStringLiteral("Stop"));
                stop->click();
            }
    });
    poll.start(50);
    Answer answer;
    const QString slow = QString::fromUtf8(CraftedPage(QStringLiteral("20,000 nested lists")));
    QVERIFY(!PageLayout::CheckAndWait(slow, false, PageLayout::ViewSettings(), &owner, answer));
    QVERIFY(stopped);
    QVERIFY(!answer.fits);
    // Not stopped: the answer.
    poll.stop();
    QVERIFY(PageLayout::CheckAndWait(kSound, false, PageLayout::ViewSettings(), &owner, answer));
    QVERIFY(answer.fits);
}

QTEST_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
