// The hand-over of documents to the spreadsheet program, the eAlbum/eOffer
// routine, and the content trees of a presentation.
#include "../presentations/PresentationFixture.h"

#include "core/Handover.h"
#include "core/ExternalWindows.h"
#include "presentations/ContentTree.h"
#include "presentations/EDocument.h"
#include "presentations/Projects.h"

#include <QFile>
#include <QTest>
#include <QTreeWidget>

// Checks what the export routines leave in the table TblExporttoExcel, which holds at most one row
// for the spreadsheet program. Each test builds its own fixture database, calls a routine, reads
// the row back and, where the lines matter, runs the row's DocumentSql to see what that program
// would receive. The tests that export or publish also redirect the program folder, so the
// launcher finds either nothing or a stub. The eAlbum/eOffer test replaces the dialog and the
// publisher with counting callbacks, and the tree tests compare node lists, order included.
class TestHandover : public QObject {
    Q_OBJECT
private slots:
    void offerHandover_data();
    void offerHandover();
    void documentKinds_data();
    void documentKinds();
    void presentationProducts();
    void launcher();
    void failedHandoverKeepsThePreviousRow_data();
    void failedHandoverKeepsThePreviousRow();
    void eDocument_data();
    void eDocument();
    void categoryTree();
    void collectionTree();
};

namespace {

// Rows shared by the hand-over tests. The two products differ in one respect: dc1 has a unit row
// and dc2 has none, which shows whether a query drops lines without a unit. The offer number O'1
// carries an apostrophe, so SQL that pastes it in unescaped fails.
void offers(PresentationFixture& f)
{
    f.insert("TblUnitOfMeasure", {{"Id", 1}, {"UnitofM", "Pcs"}});
    f.product("dc1", "CatA", "A1", {{"ItemUnit", 1}});
    f.product("dc2", "CatA", "A2", {{"ItemUnit", 99}});  // no unit row
    f.insert("CustomerMast", {{"CustomerId", 1}, {"CustomerName", "Acme"}});
    f.insert("OfferDetail", {{"OfferId", "O'1"}, {"offerItem", 1}, {"CustomerId", 1}});
    f.insert("OfferItem", {{"OfferId", "O'1"}, {"ItemId", 1}, {"PictId", "dc1"}, {"Quantity", 2}});
    f.insert("OfferItem", {{"OfferId", "O'1"}, {"ItemId", 2}, {"PictId", "dc2"}, {"Quantity", 3}});
    // An offer with a header but no items, so that "no lines" is tested apart from "no such
    // offer".
    f.insert("OfferDetail", {{"OfferId", "EMPTY"}, {"offerItem", 2}, {"CustomerId", 1}});
    f.insert("SupplierMaster", {{"CustomerId", 2}, {"CustomerName", "Parts"}});
    f.insert("SupplierOfferDetail", {{"OfferId", "P1"}, {"offerItem", 1}, {"CustomerId", 2}});
    f.insert("SupplierOfferItem", {{"OfferId", "P1"}, {"ItemId", 1}, {"PictId", "dc1"}});
    f.insert("AlbumDetail", {{"IdAlbum", 12}, {"AName", "Spring"}});
    f.insert("AlbumItem", {{"AlbumId", 12}, {"ItemId", 1}, {"PictId", "dc1"}});
    f.insert("AlbumItem", {{"AlbumId", 12}, {"ItemId", 2}, {"PictId", "dc2"}});
}

// Points the program folder at an empty folder of the test for the guard's
// life, so that no hand-over starts the build's real spreadsheet program.
class OwnProgramFolder {
public:
    // The old value is read before the new one is set, so the destructor can put it back. The
    // folder lies on the fixture's drive, so the guard is declared after the fixture.
    explicit OwnProgramFolder(PresentationFixture& f)
        : m_old(qgetenv("ZOMELEKALTO_PROGRAM_DIR")), m_path(f.env().drive() + "/prog")
    {
        QDir().mkpath(m_path);
        qputenv("ZOMELEKALTO_PROGRAM_DIR", m_path.toUtf8());
    }
    ~OwnProgramFolder() { qputenv("ZOMELEKALTO_PROGRAM_DIR", m_old); }
    QString path() const { return m_path; }

private:
    QByteArray m_old;
    QString m_path;
};

// Expected to be 0 or 1, since a hand-over replaces the row before it instead of adding to it.
int handoverRows() { return DbConnection.scalar(QStringLiteral("SELECT count(*) FROM TblExporttoExcel")).toInt(); }

}  // namespace

void TestHandover::offerHandover_data()
{
    QTest::addColumn<QString>("side");
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("rows");      // hand-over rows afterwards
    QTest::addColumn<int>("lines");     // lines its SQL returns
    QTest::newRow("customer, apostrophe in the number") << "C" << "O'1" << 1 << 2;
    QTest::newRow("lower-case side") << "c" << "O'1" << 1 << 2;
    QTest::newRow("supplier") << "S" << "P1" << 1 << 1;
    // The test puts a row into the table beforehand, so 0 here means that an offer without lines
    // also clears what an earlier hand-over left.
    QTest::newRow("offer without lines") << "C" << "EMPTY" << 0 << 0;
}

void TestHandover::offerHandover()
{
    QFETCH(QString, side);
    QFETCH(QString, id);
    QFETCH(int, rows);
    QFETCH(int, lines);
    PresentationFixture f;
    OwnProgramFolder programFolder(f);
    offers(f);
    // An older row of another type. It must be gone after the calls below, whether or not they
    // write a new one.
    f.insert("TblExporttoExcel", {{"DocumentType", 1}, {"DocumentSql", "SELECT 1"}});
    ExportOfferDetail(1, side, side.toUpper() == "C" ? 9 : 10, id);
    ExportOfferDetail(1, side, side.toUpper() == "C" ? 9 : 10, id);  // twice leaves one row
    QCOMPARE(f.prompts().count(), 0);
    QCOMPARE(handoverRows(), rows);
    if (rows) {
        const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT * FROM TblExporttoExcel"));
        // The side is stored as it was passed: "c" stays "c", although it selects the customer
        // tables just as "C" does.
        QCOMPARE(rs.text("OfferOrder"), side);
        // Runs the SQL that was handed over. For O'1 it returns 2 lines, so the line of dc2 is
        // kept in spite of its missing unit.
        QCOMPARE(DbConnection.query(rs.text("DocumentSql")).recordCount(), lines);
    }
    // Flag 0 leaves the table as it is.
    ExportOfferDetail(0, side, 9, "none");
    QCOMPARE(handoverRows(), rows);
}

void TestHandover::documentKinds_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("id");
    QTest::addColumn<int>("type");      // 0: the previous row stays
    QTest::addColumn<QStringList>("products");
    QTest::newRow("album: unit-less product left out") << 2 << QVariant(12) << 2 << QStringList{"dc1"};
    // Only the leading number of the text counts: "12 Spring" finds album 12.
    QTest::newRow("album id as text") << 2 << QVariant("12 Spring") << 2 << QStringList{"dc1"};
    // Type -1 marks a row where the table ends up empty: the seeded row is removed and no new one
    // is written, because album 0 has no items.
    QTest::newRow("empty album id finds album 0") << 2 << QVariant("") << -1 << QStringList{};
    QTest::newRow("offer keeps unit-less lines") << 3 << QVariant("O'1") << 9 << QStringList{"dc1", "dc2"};
    QTest::newRow("supplier order") << 4 << QVariant("P1") << 10 << QStringList{"dc1"};
    QTest::newRow("kind 0 hands nothing") << 0 << QVariant() << 0 << QStringList{};
    QTest::newRow("kind 1 hands nothing") << 1 << QVariant() << 0 << QStringList{};
}

void TestHandover::documentKinds()
{
    QFETCH(int, kind);
    QFETCH(QVariant, id);
    QFETCH(int, type);
    QFETCH(QStringList, products);
    PresentationFixture f;
    OwnProgramFolder programFolder(f);
    offers(f);
    f.insert("TblExporttoExcel", {{"DocumentType", 1}, {"DocumentSql", "SELECT 1"}});
    ExportDocument(kind, id);
    QCOMPARE(f.prompts().count(), 0);
    if (type == 0) {
        QCOMPARE(handoverRows(), 1);
        QCOMPARE(DbConnection.scalar("SELECT DocumentType FROM TblExporttoExcel").toInt(), 1);
        // The kinds that hand over nothing leave the SQL text empty too, not just the table
        // untouched.
        QVERIFY(ExportSql().isEmpty());
        return;
    }
    if (type < 0) {
        QCOMPARE(handoverRows(), 0);
        return;
    }
    const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT * FROM TblExporttoExcel"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer("DocumentType"), type);
    // ExportDocument leaves this column null, whereas ExportOfferDetail writes the side into it.
    QVERIFY(rs.value("OfferOrder").isNull());
    QCOMPARE(rs.text("DocumentSql"), ExportSql());
    QStringList got;
    // The product id is the fourth column of the album query (kind 2) and the third of the offer
    // and order queries.
    for (const QVariantList& r : DbConnection.query(rs.text("DocumentSql")).rows())
        got << r.value(kind == 2 ? 3 : 2).toString();
    QCOMPARE(got, products);
}

void TestHandover::presentationProducts()
{
    PresentationFixture f;
    OwnProgramFolder programFolder(f);
    offers(f);
    f.product("dc3", "CatA", "A3", {{"ItemUnit", 1}});
    // The products are listed in reverse, so a query that sorted by id would give dc1 before dc3
    // and fail the comparison below.
    f.presentation("p'1", "P", {"dc3", "dc2", "dc1"});
    HandToSpreadsheet(1, PresentationProductsSql("p'1"), QString());
    const QString sql = DbConnection.scalar("SELECT DocumentSql FROM TblExporttoExcel").toString();
    QStringList got;
    for (const QVariantList& r : DbConnection.query(sql).rows())
        got << r.value(0).toString();
    QCOMPARE(got, (QStringList{"dc3", "dc1"}));  // presentation order; dc2 has no unit row
    // An empty text or a failing SQL leaves the table empty; the failure is shown.
    HandToSpreadsheet(1, QString(), QString());
    QCOMPARE(handoverRows(), 0);
    // The table is already empty from the call before, so this checks that a failing SQL adds no
    // row. That an existing row survives such a failure is checked in
    // failedHandoverKeepsThePreviousRow.
    HandToSpreadsheet(1, "SELECT nothing FROM nowhere", QString());
    QCOMPARE(handoverRows(), 0);
    // One message for the two calls: the empty text passed silently and only the failing SQL was
    // reported.
    QCOMPARE(f.prompts().count(), 1);
}

void TestHandover::launcher()
{
    PresentationFixture f;
    OwnProgramFolder programFolder(f);
    offers(f);
    const QString program = SpreadsheetProgramPath();
    // Has to hold before the stub is written further down; otherwise the test would overwrite a
    // program outside its own drive.
    QVERIFY(program.startsWith(f.env().drive()));
    const QString marker = f.env().drive() + "/started";
    // Without the program the row is still written.
    ExportDocument(3, "O'1");
    QCOMPARE(handoverRows(), 1);
    QVERIFY(!QFile::exists(marker));

    QFile stub(program);
    QVERIFY(stub.open(QIODevice::WriteOnly));
    // The marker appears whole or not at all (written aside, then renamed):
    // the test reads it as soon as it exists.
    stub.write(QStringLiteral("#!/bin/sh\necho \"$#\" > '%1.part' && mv '%1.part' '%1'\n").arg(marker).toUtf8());
    // Closing writes out the buffered script, and Linux refuses to execute a file that is still
    // open for writing.
    stub.close();
    stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ExportDocument(3, "EMPTY");  // nothing to hand over: not started
    // That something does not start can only be seen by waiting a little. Had the stub run, the
    // marker would normally exist by then.
    QTest::qWait(300);
    QVERIFY(!QFile::exists(marker));
    ExportDocument(3, "O'1");
    // The stub runs as a separate process, so the marker is polled for instead of being expected
    // on return from the call.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 120000);
    QFile m(marker);
    QVERIFY(m.open(QIODevice::ReadOnly));
    // The script writes "$#", its argument count, and echo adds the line break that trimmed()
    // removes.
    QCOMPARE(m.readAll().trimmed(), QByteArray("0"));  // no arguments
}

void TestHandover::failedHandoverKeepsThePreviousRow_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<bool>("insertFails");
    // The two rows fail at different points: here the SQL is good and writing the new row is
    // refused, in the next row the SQL itself cannot run.
    QTest::newRow("the insert fails") << "SELECT 1" << true;
    QTest::newRow("the document SQL fails") << "SELECT nothing FROM nowhere" << false;
}

void TestHandover::failedHandoverKeepsThePreviousRow()
{
    QFETCH(QString, sql);
    QFETCH(bool, insertFails);
    PresentationFixture f;
    OwnProgramFolder programFolder(f);
    f.insert("TblExporttoExcel", {{"DocumentType", 2}, {"DocumentSql", "SELECT 2"}});
    // The trigger refuses inserts only, so deleting the old row would still succeed. RAISE(ABORT)
    // undoes just the failing statement and leaves an open transaction open, so bringing the old
    // row back is up to the hand-over. Being temporary, the trigger belongs to this connection
    // alone.
    if (insertFails)
        DbConnection.execute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON TblExporttoExcel "
                                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    HandToSpreadsheet(9, sql, QStringLiteral("C"));
    QCOMPARE(f.prompts().count(), 1);   // the failure is shown
    const zk::Recordset rs = DbConnection.query(QStringLiteral("SELECT * FROM TblExporttoExcel"));
    QCOMPARE(rs.recordCount(), 1);
    QCOMPARE(rs.integer("DocumentType"), 2);
    QCOMPARE(rs.text("DocumentSql"), QStringLiteral("SELECT 2"));
    // The connection is left outside any transaction: the next hand-over commits.
    if (insertFails)
        DbConnection.execute(QStringLiteral("DROP TRIGGER refuse"));
    // The trigger has to be dropped first, or this hand-over would be refused as well.
    HandToSpreadsheet(9, QStringLiteral("SELECT 3"), QStringLiteral("C"));
    QCOMPARE(DbConnection.scalar(QStringLiteral("SELECT DocumentSql FROM TblExporttoExcel")).toString(),
             QStringLiteral("SELECT 3"));
    // A transaction left open by the failed attempt would show here as a depth above 0.
    QCOMPARE(DbConnection.transactionDepth(), 0);
}

void TestHandover::eDocument_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("earlier");
    QTest::addColumn<int>("answer");   // MsgResult, when asked
    QTest::addColumn<bool>("dialog");  // frmStart opened
    QTest::addColumn<bool>("earlierKept");
    QTest::addColumn<int>("published");
    // An answer of -1 means that no question is expected, as there is no earlier presentation to
    // ask about. earlierKept is false in such rows simply because "old" was never created.
    QTest::newRow("album, first time") << 4 << false << -1 << true << false << 0;
    // Yes publishes the existing presentation again without opening the dialog. No deletes it and
    // opens the dialog for a new one, and Cancel does neither.
    QTest::newRow("album, Yes rebuilds") << 4 << true << int(zk::MsgResult::Yes) << false << true << 1;
    QTest::newRow("album, No replaces") << 4 << true << int(zk::MsgResult::No) << true << false << 0;
    QTest::newRow("album, Cancel") << 4 << true << int(zk::MsgResult::Cancel) << false << true << 0;
    QTest::newRow("offer, first time") << 2 << false << -1 << true << false << 0;
    QTest::newRow("offer, No replaces") << 2 << true << int(zk::MsgResult::No) << true << false << 0;
}

void TestHandover::eDocument()
{
    QFETCH(int, kind);
    QFETCH(bool, earlier);
    QFETCH(int, answer);
    QFETCH(bool, dialog);
    QFETCH(bool, earlierKept);
    QFETCH(int, published);
    PresentationFixture f;
    OwnProgramFolder programFolder(f);
    offers(f);
    const QString docId = kind == 4 ? QStringLiteral("12") : QStringLiteral("O'1");
    if (earlier) {
        // The presentation is called Spring_12 in the offer row as well, where the call passes
        // Acme_O'1. It is found all the same, so the match does not rest on the name; the document
        // id in Typeid and the kind in Catalogtype tie it to its document.
        f.presentation("old", "Spring_12", {"dc1"});
        DbConnection.execute("UPDATE Project SET Typeid = ? WHERE IdProject = 'old'", {docId});
        f.insert("CustomCD", {{"ProjectId", "old"}, {"Catalogtype", kind}});
        f.insert("tblProjectCollection", {{"ProjectId", "old"}, {"CollectionId", "K"}, {"PictId", "dc1"}});
    }
    // Queued only when the question will come.
    if (answer >= 0)
        f.prompts().answer(zk::MsgResult(answer));
    int opened = 0, publishes = 0;
    QString seenName, seenSource, seenMail;
    int seenKind = -1;
    // Takes the place of the dialog. It copies the shared values at the moment of the call,
    // because the routine may change them before it returns.
    External().frmStart = [&] {
        ++opened;
        seenName = NewProjectName;
        seenSource = NewProjectSourceId;
        seenMail = NewProjectEmail;
        seenKind = CurrentProjectType;
    };
    External().FrmProgress_Publish = [&] { ++publishes; };
    f.prompts().answerFolder(f.env().drive());
    CreateEDocument(nullptr, kind, kind == 4 ? "Spring_12" : "Acme_O'1", docId);
    // The callbacks capture locals of this function by reference, so they are removed before those
    // go out of scope.
    External().frmStart = nullptr;
    External().FrmProgress_Publish = nullptr;

    QCOMPARE(opened, dialog ? 1 : 0);
    QCOMPARE(publishes, published);
    // Compares two truth values: whether "old" is still there and whether it should be. In the
    // first-time rows both are false.
    QCOMPARE(f.count("Project", "IdProject = 'old'") == 1, earlierKept);
    if (earlier && !earlierKept) {  // removed with all its rows
        QCOMPARE(f.count("CustomCD", "ProjectId = 'old'"), 0);
        QCOMPARE(f.count("Images", "ProjectId = 'old'"), 0);
        QCOMPARE(f.count("tblProjectCollection", "ProjectId = 'old'"), 0);
    }
    if (dialog) {
        QCOMPARE(seenKind, kind);
        QCOMPARE(seenSource, docId);
        // The address is not an argument of the call, so the routine has to look it up in the
        // fixture's data.
        QCOMPARE(seenMail, QStringLiteral("sales@shop.test"));
        QCOMPARE(seenName, kind == 4 ? QStringLiteral("Spring_12") : QStringLiteral("Acme_O'1"));
    } else if (answer == int(zk::MsgResult::Cancel)) {
        // Cancel must also clear the values prepared for the dialog, so that they do not turn up
        // in a later one.
        QVERIFY(NewProjectName.isEmpty() && NewProjectSourceId.isEmpty());
    }
    // A document without items ends quietly.
    const int asked = f.prompts().count();
    // Offer EMPTY has a header but no items: the number of prompts stays the same, so the user is
    // neither asked nor told anything.
    CreateEDocument(nullptr, 2, "x", "EMPTY");
    QCOMPARE(f.prompts().count(), asked);
}

void TestHandover::categoryTree()
{
    PresentationFixture f;
    f.category("Root", "HeadRoot", "Catalogue");
    f.category("A", "Root", "Alpha");
    f.category("A1", "A", "Alpha one");
    f.category("A11", "A1", "Alpha one one");
    f.category("A111", "A11", "Deep");
    f.category("B", "Root", "Beta");
    f.category("B1", "B", "Beta one");
    f.category("B11", "B1", "Beta one one");
    f.category("B111", "B11", "Beta deep");
    f.category("C", "Root", "Cee");
    f.category("O'B", "Root", "O'Brien's");
    // One product deep in a branch brings in the path above it: A11 holds dc1, so A, A1 and A11
    // are listed. A111, below them, holds nothing and stays out.
    f.product("dc1", "A11", "P1");    // level 3
    f.product("dc2", "B111", "P2");   // level 4: B's grandchild does not hold it
    // A product directly in the root adds no node, and Root itself is not in the expected list.
    f.product("dc3", "Root", "P3");   // in the root
    f.product("dc4", "O'B", "P4");
    f.product("dc5", "C", "P5");      // not in the presentation
    // dc5 is left out on purpose: C holds only that product, so C must not appear.
    f.presentation("p", "P", {"dc1", "dc2", "dc3", "dc4"});
    QStringList got;
    // Writes a node as key<parent@level, so "A1<A@2" is A1 under A on level 2, and a single
    // comparison covers keys, parents, levels and order.
    for (const ContentTreeNode& n : PresentationCategoryNodes("p"))
        got << QStringLiteral("%1<%2@%3").arg(n.key, n.parentKey).arg(n.level);
    // B qualifies through nothing (its product lies four levels down); B1 is never read.
    QCOMPARE(got, (QStringList{"A<@1", "A1<A@2", "A11<A1@3", "O'B<@1"}));
    QVERIFY(PresentationCategoryNodes("none").isEmpty());
}

void TestHandover::collectionTree()
{
    PresentationFixture f;
    f.collection("Root", "HeadRoot", "Collections");
    f.collection("K1", "Root", "Summer");
    f.collection("K11", "K1", "Summer hats");
    f.collection("K2", "Root", "Autumn");
    f.collection("K3", "Root", "Winter");
    f.presentation("p", "P", {"dc1"});
    // Only K11 is assigned, yet its parent K1 must be listed so that K11 has a place in the tree.
    // K2 has no assignment and no child with one, so it is left out.
    f.insert("tblProjectCollection", {{"ProjectId", "p"}, {"CollectionId", "K11"}, {"PictId", "dc1"}});
    f.insert("tblProjectCollection", {{"ProjectId", "p"}, {"CollectionId", "K3"}, {"PictId", "dc1"}});
    // An assignment to a collection that does not exist. It must show up neither in the nodes nor
    // in the ids.
    f.insert("tblProjectCollection", {{"ProjectId", "p"}, {"CollectionId", "GONE"}, {"PictId", "dc1"}});
    QStringList ids;
    QStringList got;
    for (const ContentTreeNode& n : PresentationCollectionNodes("p", &ids))
        got << n.key;
    QCOMPARE(got, (QStringList{"K1", "K11", "K3"}));
    // The ids are sorted first, so their order is left open, while the order of the nodes above is
    // checked. They name just the assigned collections: K1 is a node but not an id.
    ids.sort();
    QCOMPARE(ids, (QStringList{"K11", "K3"}));

    QTreeWidget tree;
    auto* root = new QTreeWidgetItem(&tree, {"All Items"});
    FillContentTree(&tree, root, PresentationCollectionNodes("p"));
    // K1 and K3 hang directly under the root item. K11 has to be found one step further down,
    // under K1.
    QCOMPARE(root->childCount(), 2);
    // The node's key travels with the tree item as user data, which is how an item can be traced
    // back to its collection.
    QCOMPARE(root->child(0)->child(0)->data(0, Qt::UserRole).toString(), QStringLiteral("K11"));
    QVERIFY(root->child(0)->isExpanded());
}

QTEST_MAIN(TestHandover)
#include "tst_handover.moc"
