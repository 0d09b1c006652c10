// The eAlbum of an album from the album manager: the proposals handed to the
// project dialog, and what Yes, No and Cancel do with an earlier eAlbum.
#include "AlbumFixture.h"

#include "core/SharedState.h"
#include "documents/AlbumHooks.h"
#include "documents/FrmAlbumAll.h"
#include "core/ExternalWindows.h"
#include "platform/XArray.h"

#include <QTableView>
#include <QtTest>

// Checks how the album window turns an album into an eAlbum project, with the project dialog
// replaced by a recorder. init() clears g_start and installs the recorder before a test function
// or data row runs, and cleanup() takes it out again. matrix() runs once per row of matrix_data()
// and compares the recorded proposal, the prompts and the database with what the row expects.
// quietCases() covers calls that must pass without a question.
class TestEAlbum : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void matrix_data();
    void matrix();
    void quietCases();
};

namespace {

// A snapshot of the shared project globals, taken inside the dialog call so that later changes to
// them cannot alter what the test compares.
struct Proposal {
    int calls = 0;
    QString name, email, source;
    int kind = 0;
    bool mode = false;
};

Proposal g_start;

// Names are read from column 0 of the array, and ViewRow turns the array row into the row to
// select in the view. An unknown name leaves the selection as it was; of duplicates the last one
// wins.
void PickAlbum(FrmAlbumAll& w, const QString& name)
{
    for (int r = w.AlbumList->LowerBound(1); r <= w.AlbumList->UpperBound(1); ++r)
        if (w.AlbumList->Value(r, 0).toString() == name)
            w.LstAlbum->setCurrentIndex(w.AlbumList->index(w.AlbumList->ViewRow(r), 0));
}

}  // namespace

void TestEAlbum::init()
{
    AlbumServices() = AlbumHooks{};
    g_start = Proposal{};
    External().frmStart = [] {
        ++g_start.calls;
        g_start.name = NewProjectName;
        g_start.email = NewProjectEmail;
        g_start.source = NewProjectSourceId;
        g_start.kind = CurrentProjectType;
        g_start.mode = NewProjectMode;
    };
}

void TestEAlbum::cleanup()
{
    External().frmStart = nullptr;
}

void TestEAlbum::matrix_data()
{
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<int>("answer");         // zk::MsgResult given to the question
    QTest::addColumn<bool>("dialog");        // frmStart opened
    QTest::addColumn<int>("projects");       // Project rows afterwards
    QTest::addColumn<QStringList>("images"); // Images of the earlier eAlbum afterwards
    const QStringList stale{"gone", "p1"};
    QTest::newRow("no earlier eAlbum") << false << int(zk::MsgResult::OK) << true << 0 << QStringList();
    // The earlier eAlbum starts with "gone" and "p1" while the album holds "p1" and "p2", so
    // synchronising has to drop "gone" and add "p2".
    QTest::newRow("yes: synchronised, no new one") << true << int(zk::MsgResult::Yes) << false << 1
                                                   << QStringList({"p1", "p2"});
    // No project row is expected here because the recorder stands in for the dialog and creates
    // none.
    QTest::newRow("no: replaced") << true << int(zk::MsgResult::No) << true << 0 << QStringList();
    QTest::newRow("cancel: untouched") << true << int(zk::MsgResult::Cancel) << false << 1 << stale;
}

void TestEAlbum::matrix()
{
    QFETCH(bool, earlier);
    QFETCH(int, answer);
    QFETCH(bool, dialog);
    QFETCH(int, projects);
    QFETCH(QStringList, images);
    AlbumFixture f;
    f.addProduct("p1", 1);
    f.addProduct("p2", 2);
    f.addProduct("gone", 3);
    const int id = f.addAlbum("Spring Fair");
    f.addItem(id, "p1");
    f.addItem(id, "p2");
    DbConnection.execute("insert into Person (compname, Email) values ('Co', 'sales@example.com')");
    if (earlier) {
        DbConnection.execute("insert into Project (IdProject, Name, Typeid) values ('albumdc1', 'spring_fair_1', ?)",
                             {QString::number(id)});
        DbConnection.execute("insert into CustomCD (ProjectId, Catalogtype) values ('albumdc1', 4)");
        DbConnection.execute("insert into Images (ProjectId, PictId) values ('albumdc1', 'gone'), ('albumdc1', 'p1')");
        // Answers are queued before the click, in the order in which the questions come.
        f.prompts().answer(zk::MsgResult(answer));
        f.prompts().answer(zk::MsgResult::Cancel);   // publishing: no destination
    }
    FrmAlbumAll w;
    PickAlbum(w, "Spring Fair");
    w.SSCmdToolB_Click(5);
    QCOMPARE(f.prompts().count() > 0, earlier);
    if (earlier)
        QVERIFY(f.prompts().messages().first().startsWith("Pesentation creation engine has detected"));
    QCOMPARE(g_start.calls, dialog ? 1 : 0);
    if (dialog) {
        // The album id is appended to the name, so id 1 gives "Spring Fair_1"; the same id as text
        // is the source.
        QCOMPARE(g_start.name, QString("Spring Fair_%1").arg(id));
        QCOMPARE(g_start.email, QString("sales@example.com"));
        QCOMPARE(g_start.source, QString::number(id));
        QCOMPARE(g_start.kind, 4);
        QVERIFY(g_start.mode);
    } else {
        QVERIFY(NewProjectName.isEmpty());
    }
    QCOMPARE(f.count("Project"), projects);
    QCOMPARE(f.column("select PictId from Images where ProjectId = 'albumdc1' order by PictId"), images);
    if (answer == int(zk::MsgResult::No))
        QCOMPARE(f.count("CustomCD"), 0);
}

void TestEAlbum::quietCases()
{
    AlbumFixture f;
    f.addProduct("p1", 1);
    const int empty = f.addAlbum("Empty");
    const int full = f.addAlbum("Full");
    f.addItem(full, "p1");
    DbConnection.execute("insert into Person (compname) values ('Co')");   // no e-mail
    FrmAlbumAll w;
    w.Create_eAlbum();                 // no album in hand
    PickAlbum(w, "Empty");
    w.Create_eAlbum();                 // no items
    // Both calls so far must end before the dialog and before a question. The counter then reaches
    // 1 for the album with an item, although no e-mail is on record.
    QCOMPARE(g_start.calls, 0);
    QCOMPARE(f.prompts().count(), 0);
    PickAlbum(w, "Full");
    w.Create_eAlbum();
    QCOMPARE(g_start.calls, 1);
    QCOMPARE(g_start.email, QString());
    QCOMPARE(g_start.source, QString::number(full));
    Q_UNUSED(empty);
}

QTEST_MAIN(TestEAlbum)
#include "tst_ealbum.moc"
