// The main window's menu commands open the settings windows (secured mode
// only), once the entries are wired as the program wires them.
#include "SettingsFixture.h"

#include "core/SharedState.h"
#include "core/ExternalWindows.h"
#include "mainwindow/MDIFormCat.h"
#include "settings/SettingsWindows.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

// Runs main window menu commands by name and checks which modal window each one puts up, comparing
// object name and title. Every data row fills three entries of the shared External() table and
// runs its command twice: with AdminMode on, when one window must open, and with it off, when none
// may. The table and AdminMode are shared with the program code, so the test sets both itself and
// switches AdminMode back on at the end.
class TestMenus : public QObject {
    Q_OBJECT
private slots:
    void menusOpenTheWindows_data();
    void menusOpenTheWindows();
};

void TestMenus::menusOpenTheWindows_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::newRow("configuration") << "MnuInfo" << "FrmMaster" << "Configuration Setting";
    QTest::newRow("business details") << "mnucoInfo" << "FrmPersonInfo" << "Business Details and General Documents";
    QTest::newRow("new customer") << "MnuAddCust" << "frmCustomersMaster" << "Customer Details";
    QTest::newRow("customer details") << "MnuCust" << "frmCustomersMaster" << "Customer Details";
}

void TestMenus::menusOpenTheWindows()
{
    QFETCH(QString, menu);
    QFETCH(QString, window);
    QFETCH(QString, caption);
    SettingsFixture f;
    f.addProduct(QStringLiteral("dc1"), {{QStringLiteral("CatId"), QStringLiteral("Root")}});
    ExternalWindows& t = External();
    t.FrmMaster = [] { ShowConfigurationEditor(&MainForm()); };
    t.FrmPersonInfo = [] { ShowCompanyProfile(&MainForm()); };
    t.frmCustomersMaster = [] { ShowCustomerMaster(&MainForm()); };

    QStringList opened;
    auto closeWhenShown = [&opened] {
        // Must be queued before the command runs: the zero timer fires inside the modal window's
        // own event loop, notes the window and closes it, so that RunMenuCommand can return.
        QTimer::singleShot(0, [&opened] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                opened << modal->objectName() + QLatin1Char('|') + modal->windowTitle();
                modal->close();
            }
        });
    };
    AdminMode = true;
    closeWhenShown();
    QVERIFY(MainForm().RunMenuCommand(menu));
    QCOMPARE(opened, QStringList{window + QLatin1Char('|') + caption});

    // Guest mode: the command opens nothing.
    opened.clear();
    AdminMode = false;
    closeWhenShown();
    MainForm().RunMenuCommand(menu);
    // With no modal window there is no inner event loop, so the queued timer has to be run here,
    // before the list is checked.
    QCoreApplication::processEvents();
    QVERIFY(opened.isEmpty());
    AdminMode = true;
}

QTEST_MAIN(TestMenus)
#include "tst_menus.moc"
