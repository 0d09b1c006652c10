// A window whose page has the focus (clicked into) still takes its own keys:
// Esc closes the product information sheet, and the sheet's access key
// (Alt+R, "&Refresh") presses its button; other keys stay with the page.
#include "../imaging/OutsidePageWait.h"

#include "outsidepage/OutsidePage.h"
#include "search/FrmItemDetail.h"

#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>
#include <QWebEngineView>
#include <QtTest>

class TestPageKeys : public QObject {
    Q_OBJECT
private slots:
    void windowKeysActWhileThePageHasTheFocus_data();
    void windowKeysActWhileThePageHasTheFocus();
};

void TestPageKeys::windowKeysActWhileThePageHasTheFocus_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<bool>("refreshes");
    QTest::newRow("Esc closes the sheet") << int(Qt::Key_Escape) << int(Qt::NoModifier) << true << false;
    QTest::newRow("Alt+R presses Refresh") << int(Qt::Key_R) << int(Qt::AltModifier) << false << true;
    QTest::newRow("a plain letter stays with the page") << int(Qt::Key_R) << int(Qt::NoModifier) << false << false;
}

void TestPageKeys::windowKeysActWhileThePageHasTheFocus()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, closes);
    QFETCH(bool, refreshes);
    FrmItemDetail sheet;
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    sheet.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    OutsidePageView* view = sheet.TxtWebBrowser;
    view->showPage("<html><body style=\"margin:0\"><p style=\"height:2000px\">Garden chair, teak</p></body></html>",
                   QString());
    QVERIFY(QTest::qWaitFor([view] { return !view->isLoading(); }, 60'000));
    QVERIFY2(view->isShown(), qPrintable(view->sentence()));
    // Clicked into: the page has the focus.
    QWidget* input = nullptr;
    QVERIFY(QTest::qWaitFor([&] {
        input = view->engineView()->focusProxy();
        if (!input)
            return false;
        QTest::mouseClick(input, Qt::LeftButton, {}, QPoint(40, 40));
        return QApplication::focusWidget() == input;
    }, 60'000));

    QSignalSpy refreshed(sheet.CmdRefresh, &QPushButton::clicked);
    QSignalSpy finished(&sheet, &QDialog::finished);
    QTest::keyClick(input, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    if (refreshes)
        QVERIFY(QTest::qWaitFor([&] { return !refreshed.isEmpty(); }, 60'000));
    else
        QTest::qWait(300);   // a button pressed by its access key says so after a short delay
    QCOMPARE(refreshed.size(), refreshes ? 1 : 0);
    QCOMPARE(finished.size(), closes ? 1 : 0);
    QCOMPARE(sheet.isVisible(), !closes);
    if (!closes) {
        // The page keeps the focus, and still answers.
        QCOMPARE(QApplication::focusWidget(), input);
        QCOMPARE(ShownText(view).trimmed(), QStringLiteral("Garden chair, teak"));
    }
}

QTEST_MAIN(TestPageKeys)
#include "tst_pagekeys.moc"
