// The spreadsheet export dialog: Go, Finish and the hand-over of an album.
#include "../products/ProductFixture.h"

#include "core/SharedState.h"
#include "printing/FrmExportdataOffice.h"
#include "printing/ProductPicker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QtTest>

using namespace printing;

// Drives the spreadsheet export dialog against a freshly filled product database: a test selects a
// tree node by its key, Go loads that node's products, and Finish stores the chosen ones. Before
// each test, init() also puts a stub in place of the spreadsheet program; the stub creates a
// marker file when run. Marker, stored rows and prompts together show which path Finish took: an
// album node starts the program, the other nodes tried only store the selection. Two tests open
// the dialog through ShowExportDialog(), which blocks, so their answers are queued on a timer
// beforehand.
class TestExportDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opening();
    void goOnNodes();
    void finishOnAlbumHandsOver();
    void finishOnOtherNodes_data();
    void finishOnOtherNodes();
    void finishWithoutChoice();

private:
    std::unique_ptr<ProductFixture> f;
    // Value of the environment variable before init() changed it; cleanup() writes it back.
    QByteArray m_oldProgramDir;
    QString m_marker;
};

namespace {

// Walks the whole tree depth first for an exact key; nullptr means the node does not exist, which
// opening() relies on to show that there is no CS branch.
QTreeWidgetItem* node(FrmExportdataOffice& d, const QString& key)
{
    for (QTreeWidgetItemIterator it(d.Picker->TreeFFVN); *it; ++it)
        if ((*it)->data(0, kNodeKeyRole).toString() == key)
            return *it;
    return nullptr;
}

void select(FrmExportdataOffice& d, const QString& key)
{
    d.Picker->TreeFFVN->clearSelection();
    QTreeWidgetItem* n = node(d, key);
    QVERIFY(n);
    n->setSelected(true);
}

QStringList keys(const zk::XArray& t)
{
    return ProductPicker::Keys(t);
}

}  // namespace

void TestExportDialog::init()
{
    f = std::make_unique<ProductFixture>();
    f->addUnit(QStringLiteral("Kg"), 1);
    f->addCategory(QStringLiteral("Root"), QStringLiteral("HeadRoot"), QStringLiteral("Products"));
    f->addCategory(QStringLiteral("Cat"), QStringLiteral("Root"), QStringLiteral("Rings"));
    f->addCategory(QStringLiteral("Sub"), QStringLiteral("Cat"), QStringLiteral("Small rings"));
    f->addProduct(QStringLiteral("dc1"), {{"SequenceI", 1}, {"CatId", "Cat"}, {"ItemCode", "R1"}});
    // dc2 is inactive: the catalogue and category lists drop it, while the album that holds it
    // keeps it.
    f->addProduct(QStringLiteral("dc2"), {{"SequenceI", 2}, {"CatId", "Cat"}, {"ItemCode", "R2"}, {"itemactive", 0}});
    f->addProduct(QStringLiteral("dc3"), {{"SequenceI", 3}, {"CatId", "Sub"}, {"ItemCode", "S3"}});
    f->insert(QStringLiteral("Enquiry"), {{"PictId", "dc3"}});
    f->insert(QStringLiteral("AlbumDetail"), {{"IdAlbum", 4}, {"AName", "Fair"}, {"ADate", "2024-05-01"}});
    f->insert(QStringLiteral("AlbumItem"), {{"AlbumId", 4}, {"PictId", "dc2"}});
    f->insert(QStringLiteral("AlbumItem"), {{"AlbumId", 4}, {"PictId", "dc3"}});
    // dc3 stands twice in the album: the catalogue list shows both rows, the choice takes it once.
    f->insert(QStringLiteral("AlbumItem"), {{"AlbumId", 4}, {"PictId", "dc3"}});
    // The spreadsheet program: a stub in this test's program folder that leaves a mark.
    m_oldProgramDir = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    const QString program = QDir(f->env().drive()).filePath(QStringLiteral("prog"));
    QDir().mkpath(program);
    qputenv("ZOMELEKALTO_PROGRAM_DIR", program.toUtf8());
    m_marker = QDir(f->env().drive()).filePath(QStringLiteral("started"));
    QFile stub(QDir(program).filePath(QStringLiteral("Tabulex")));
    QVERIFY(stub.open(QIODevice::WriteOnly));
    stub.write(QStringLiteral("#!/bin/sh\ntouch '%1'\n").arg(m_marker).toUtf8());
    // Closed before it is made executable and run: the script must be fully written, and a system
    // may refuse to execute a file still open for writing.
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void TestExportDialog::cleanup()
{
    qputenv("ZOMELEKALTO_PROGRAM_DIR", m_oldProgramDir);
    f.reset();
}

void TestExportDialog::opening()
{
    FrmExportdataOffice d;
    QTreeWidgetItem* root = d.Picker->TreeFFVN->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Entire Catalog"));
    QStringList children;
    for (int i = 0; i < root->childCount(); ++i)
        children << root->child(i)->text(0);
    QCOMPARE(children, (QStringList{"Album", "Products", "Selection Basket Items"}));
    QVERIFY(!node(d, QStringLiteral("CS")));
    QCOMPARE(d.Picker->SelectedNode(), nullptr);
    QVERIFY(d.CmdFinish->isEnabled());
    QCOMPARE(d.Picker->XrrCatalogItems.Count(1) + d.Picker->XrrChosenItems.Count(1), 0);
    // Go and Finish with no node selected do nothing.
    d.CmdGo_Click();
    d.CmdFinish_Click();
    QCOMPARE(f->prompts().count(), 0);
    QCOMPARE(FrmExportdataOffice::FunNodeKind(node(d, QStringLiteral("SIT"))), 2);
    QCOMPARE(FrmExportdataOffice::FunNodeKind(node(d, QStringLiteral("AL4"))), 5);
}

void TestExportDialog::goOnNodes()
{
    FrmExportdataOffice d;
    select(d, QStringLiteral("PC"));
    d.CmdGo_Click();
    QCOMPARE(keys(d.Picker->XrrCatalogItems), (QStringList{"dc1", "dc3"}));
    select(d, QStringLiteral("CTCat"));
    d.CmdGo_Click();
    QCOMPARE(keys(d.Picker->XrrCatalogItems), QStringList{"dc1"});   // its own active products only

    select(d, QStringLiteral("AL4"));
    d.CmdGo_Click();
    QCOMPARE(d.rettype, 5);
    // Three album rows give three list entries, inactive dc2 included; Go on an album also fills
    // the choice, with the repeat of dc3 dropped.
    QCOMPARE(keys(d.Picker->XrrCatalogItems), (QStringList{"dc2", "dc3", "dc3"}));
    QCOMPARE(keys(d.Picker->XrrChosenItems), (QStringList{"dc2", "dc3"}));
    // The frame is disabled while an album is loaded and comes back with Go on the basket node.
    QVERIFY(!d.SSFrame3->isEnabled());

    select(d, QStringLiteral("SIT"));
    d.CmdGo_Click();
    QVERIFY(d.SSFrame3->isEnabled());
    QCOMPARE(keys(d.Picker->XrrCatalogItems), QStringList{"dc3"});
    QCOMPARE(keys(d.Picker->XrrChosenItems), (QStringList{"dc2", "dc3"}));   // the album's products stay chosen
}

void TestExportDialog::finishOnAlbumHandsOver()
{
    // Through the main window's command, as the user does it.
    bool answered = false;
    std::function<void()> answer;
    // Tries again every 10 ms until the dialog is the active modal widget. The function is held in
    // a variable so that it can pass itself to the timer, and it is captured by reference, so it
    // must outlive the dialog.
    answer = [&] {
        auto* d = qobject_cast<FrmExportdataOffice*>(QApplication::activeModalWidget());
        if (!d) {
            QTimer::singleShot(10, answer);
            return;
        }
        QCOMPARE(d->Exportinto, 2);
        select(*d, QStringLiteral("AL4"));
        d->CmdGo->click();
        d->CmdFinish->click();
        answered = true;
    };
    QTimer::singleShot(0, answer);
    ShowExportDialog();
    QVERIFY(answered);
    // dc2 and dc3: the album's three rows come to two stored products.
    QCOMPARE(f->count(QStringLiteral("SelectItem")), 2);
    QCOMPARE(f->count(QStringLiteral("TblExporttoExcel"), QStringLiteral("DocumentType = 2")), 1);
    // The program runs as a separate process, so the marker may appear some time after Finish has
    // returned.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_marker), 120000);
}

void TestExportDialog::finishOnOtherNodes_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("catalogue") << "PC";
    QTest::newRow("basket") << "SIT";
    QTest::newRow("category") << "CTCat";
    // The branch above the albums, not one album: it must not trigger the hand-over.
    QTest::newRow("album branch") << "AL";
}

void TestExportDialog::finishOnOtherNodes()
{
    QFETCH(QString, key);
    f->insert(QStringLiteral("TblExporttoExcel"), {{"DocumentType", 1}, {"DocumentSql", "select 1"}});
    FrmExportdataOffice d;
    select(d, key);
    d.CmdGo_Click();
    d.Picker->CmdTransfer_Click(2);
    d.CmdFinish_Click();
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QVERIFY(f->count(QStringLiteral("SelectItem")) > 0);
    // No hand-over: the earlier row is left as it was and nothing starts.
    QCOMPARE(f->count(QStringLiteral("TblExporttoExcel"), QStringLiteral("DocumentType = 1")), 1);
    // Gives a program started by mistake time to leave its mark; without the wait the check below
    // could pass too early.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(m_marker));
}

void TestExportDialog::finishWithoutChoice()
{
    FrmExportdataOffice d;
    d.show();
    select(d, QStringLiteral("PC"));
    // Go was not pressed, so nothing is chosen: Finish prompts, leaves the dialog open and writes
    // no export row.
    d.CmdFinish_Click();
    QCOMPARE(f->prompts().lastMessage(), QStringLiteral("no records in this selection criteria."));
    QVERIFY(d.isVisible());
    QCOMPARE(f->count(QStringLiteral("TblExporttoExcel")), 0);
    // Through the main window's command: Cancel stores nothing.
    QTimer::singleShot(0, [] {
        if (auto* w = qobject_cast<FrmExportdataOffice*>(QApplication::activeModalWidget()))
            w->CmdExit->click();
    });
    ShowExportDialog();
}

QTEST_MAIN(TestExportDialog)
#include "tst_export.moc"
