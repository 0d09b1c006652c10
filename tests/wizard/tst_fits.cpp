// The design settings wizard on a small screen, measured in the font the
// program gets on a Debian desktop (the font configuration sees only the
// DejaVu fonts, whatever others the machine holds).
#include "../presentations/PresentationFixture.h"

#include "core/SharedState.h"
#include "presentations/FrmWizard.h"

#include "PinnedFonts.h"
#include "TextFit.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <memory>

class TestWizardFits : public QObject {
    Q_OBJECT
private slots:
    void everyTabShowsOnASmallScreen_data();
    void everyTabShowsOnASmallScreen();
    void tabsChooseEnabledPages();
    void tabsFollowTheKeyboard();
};

namespace {

std::unique_ptr<FrmWizard> OpenWizard(PresentationFixture& fx, const QVariantMap& record = {})
{
    fx.category("A", "Root", "Alpha");
    fx.product("dc1", "A", "C1");
    fx.presentation("icatalogdc1", "Spring", {"dc1"});
    QVariantMap r{{"ProjectId", "icatalogdc1"}, {"Catalogtype", 0}, {"CreateFullPage", -1}};
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        r.insert(it.key(), it.value());
    fx.insert("CustomCD", r);
    CurrentProjectId = QStringLiteral("icatalogdc1");
    auto w = std::make_unique<FrmWizard>();
    w->show();
    QCoreApplication::processEvents();
    return w;
}

// The centre of tab `index` in the strip's coordinates.
QPoint TabCentre(const FrmWizard& w, int index)
{
    return w.pageTabs->tabRect(index).center();
}

}  // namespace

void TestWizardFits::everyTabShowsOnASmallScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("as it opens") << QSize();
    QTest::newRow("1024 x 768 screen") << QSize(1024, 768);
    QTest::newRow("narrowed") << QSize(640, 600);
}

void TestWizardFits::everyTabShowsOnASmallScreen()
{
    QFETCH(QSize, size);
    PresentationFixture fx;
    auto w = OpenWizard(fx);
    if (size.isValid())
        w->resize(size);
    QCoreApplication::processEvents();
    // The wizard opens within a 1024 x 768 screen and needs no more room.
    QVERIFY2(w->width() <= 1024 && w->height() <= 768, qPrintable(QStringLiteral("%1 x %2").arg(w->width()).arg(w->height())));
    QVERIFY(w->minimumSizeHint().width() <= 1024);
    if (size.isValid())
        QCOMPARE(w->size(), size);
    // No tab of the eight hides behind scroll arrows or past the window's edge.
    QCOMPARE(w->SSIndexTab1->count(), 8);
    for (QToolButton* arrow : w->findChildren<QToolButton*>())
        QVERIFY2(!arrow->isVisible() || !qobject_cast<QTabBar*>(arrow->parentWidget()), "scroll arrows shown");
    const QRect strip = w->pageTabs->rect();
    const QRect inWindow(w->pageTabs->mapTo(w.get(), QPoint(0, 0)), w->pageTabs->size());
    QVERIFY(w->rect().contains(inWindow));
    QFont bold = w->SSIndexTab1->font();   // the current tab's caption is bold
    bold.setBold(true);
    for (int i = 0; i < 8; ++i) {
        const QString caption = w->SSIndexTab1->tabText(i);
        const QRect tab = w->pageTabs->tabRect(i);
        QVERIFY2(strip.contains(tab), qPrintable(caption));
        // The whole caption, bold, within its own tab.
        const QRect text = w->pageTabs->textRect(i);
        QVERIFY2(TextFitWidth(bold, caption) <= text.width(), qPrintable(caption));
        QVERIFY2(text.left() >= tab.left() && text.right() <= tab.right(), qPrintable(caption));
        for (int j = 0; j < i; ++j)
            QVERIFY(!tab.intersects(w->pageTabs->tabRect(j)));
    }
    // The pages sit right below the tabs.
    const QRect pages(w->SSIndexTab1->mapTo(w.get(), QPoint(0, 0)), w->SSIndexTab1->size());
    QVERIFY(pages.top() >= inWindow.bottom());
    QVERIFY(pages.top() - inWindow.bottom() <= 2);
}

void TestWizardFits::tabsChooseEnabledPages()
{
    PresentationFixture fx;
    // Products' own pages not built: the last two pages are off.
    auto w = OpenWizard(fx, {{"CreateFullPage", 0}});
    QVERIFY(!w->SSIndexTab1->isTabEnabled(6));
    QTest::mouseClick(w->pageTabs, Qt::LeftButton, {}, TabCentre(*w, 5));
    QCOMPARE(w->SSIndexTab1->currentIndex(), 5);
    QCOMPARE(w->WizardPageNo, 5);
    QVERIFY(!w->CmdNext->isEnabled());
    QTest::mouseClick(w->pageTabs, Qt::LeftButton, {}, TabCentre(*w, 7));
    QCOMPARE(w->SSIndexTab1->currentIndex(), 5);
    QTest::mouseClick(w->pageTabs, Qt::LeftButton, {}, TabCentre(*w, 0));
    QCOMPARE(w->SSIndexTab1->currentIndex(), 0);
    QVERIFY(!w->cmdBack->isEnabled());
}

void TestWizardFits::tabsFollowTheKeyboard()
{
    // As on a tab bar: Tab reaches the tabs, which then show the focus on the
    // current one; Left and Right move between the enabled tabs, Ctrl+Tab
    // still turns the page.
    PresentationFixture fx;
    auto w = OpenWizard(fx, {{"CreateFullPage", 0}});   // the last two pages off
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->cmdCancel->setFocus();
    const QImage unfocused = w->pageTabs->grab().toImage();
    for (int i = 0; i < 200 && QApplication::focusWidget() != w->pageTabs; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), w->pageTabs);
    // The focus shows on the current tab, and there alone.
    const QImage focused = w->pageTabs->grab().toImage();
    for (int i = 0; i < 8; ++i) {
        const QRect tab = w->pageTabs->tabRect(i);
        QVERIFY2((focused.copy(tab) != unfocused.copy(tab)) == (i == 0), qPrintable(QString::number(i)));
    }

    QTest::keyClick(w->pageTabs, Qt::Key_Right);
    QCOMPARE(w->SSIndexTab1->currentIndex(), 1);
    QCOMPARE(w->WizardPageNo, 1);
    QTest::keyClick(w->pageTabs, Qt::Key_Left);
    QTest::keyClick(w->pageTabs, Qt::Key_Left);
    QCOMPARE(w->SSIndexTab1->currentIndex(), 0);
    for (int i = 0; i < 8; ++i)
        QTest::keyClick(w->pageTabs, Qt::Key_Right);
    QCOMPARE(w->SSIndexTab1->currentIndex(), 5);   // 6 and 7 are off
    QTest::keyClick(w->pageTabs, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(w->SSIndexTab1->currentIndex(), 0);
    QCOMPARE(QApplication::focusWidget(), w->pageTabs);
    // Tab goes on into the page.
    QTest::keyClick(w->pageTabs, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() && QApplication::focusWidget() != w->pageTabs);
    QVERIFY(w->SSIndexTab1->currentWidget()->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), w->pageTabs);
}

int main(int argc, char** argv)
{
    QTemporaryDir fontDir;
    if (!fontDir.isValid() || !PinDejaVuFonts(fontDir)) {
        std::fprintf(stderr, "tst_fits: needs the DejaVu fonts (fonts-dejavu-core)\n");
        return 1;
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestWizardFits test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fits.moc"
