// Search keywords, product keywords, units of measure and the display
// sequence, driven through their windows where the behaviour lives there.
#include "ImportFixture.h"

#include "catalogue/CategoryRecords.h"
#include "catalogue/FrmKeyWordMaster.h"
#include "catalogue/FrmSecquence.h"
#include "catalogue/FrmUnit.h"
#include "catalogue/Keywords.h"
#include "catalogue/ProductSequence.h"
#include "catalogue/Units.h"
#include "catalogue/frmProductkeyword.h"
#include "core/SharedState.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using zk::MsgResult;

// Checks editing, linking and ordering of catalogue lists by calling window handlers or storage
// functions and then reading the tables back. Each test runs on its own ImportFixture, which
// supplies the database behind the global DbConnection, the recorded prompts and the query
// helpers. Windows share state with the tests through public members and globals such as
// CurrentProductId, so those must be set before a window is built. Answers to questions are queued
// before the handler that asks. The sequence test is table driven and takes its rows from
// sequence_data.
class TestLists : public QObject {
    Q_OBJECT
private:
    // Tests also reach the same database through DbConnection, so this must be alive before a
    // window is opened or a Store function is called.
    std::unique_ptr<ImportFixture> f;

    // Ordered by id, not by name, so that a position in the result can stand for insertion order;
    // with ids counting from 1 without gaps, position + 1 is the id.
    QStringList keywordNames() { return f->column(QStringLiteral("select KeywordName from TblKeyword order by KeywordId")); }

    static void selectRows(QTableWidget* list, const QList<int>& rows)
    {
        // The selection below only adds rows, so whatever was selected before has to go first.
        list->clearSelection();
        // Select without Clear lets the rows pile up into one multiple selection, and the Rows
        // flag widens the column 0 index to the whole row.
        for (int r : rows)
            list->selectionModel()->select(list->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

private slots:
    // Qt Test calls this before every test function and before each data row, so the four rows of
    // sequence() do not see each other's products.
    void init() { f = std::make_unique<ImportFixture>(); }
    // Assigning a new fixture in init() would build it while the old one still existed; resetting
    // here ends the old one first.
    void cleanup() { f.reset(); }

    // ----- keywords

    void keywordWindow()
    {
        FrmKeyWordMaster window;
        // Empty table: Edit then Save adds a keyword.
        QCOMPARE(window.SelectedKeywordId, 0);
        window.CmdEdit_Click();
        // The outer spaces and the comma are both dropped on saving, which leaves "gold rings".
        window.TxtKeyWord->setText(QStringLiteral("  gold, rings  "));
        window.CmdSave_Click();
        QCOMPARE(keywordNames(), QStringList({"gold rings"}));
        // Add enabled with Save disabled marks the window as out of editing; a refused save leaves
        // Save enabled instead.
        QVERIFY(window.CmdAdd->isEnabled());
        QVERIFY(!window.CmdSave->isEnabled());

        window.CmdAdd_Click();
        // The apostrophe checks that the name survives being put into SQL.
        window.TxtKeyWord->setText(QStringLiteral("Men's"));
        window.CmdSave_Click();
        window.CmdAdd_Click();
        // Differs from the stored "gold rings" only in case, which is enough to count as a
        // duplicate.
        window.TxtKeyWord->setText(QStringLiteral("GOLD RINGS"));
        window.CmdSave_Click();
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("Fill the unique keyword"));
        QVERIFY(window.CmdSave->isEnabled());   // still editing
        window.TxtKeyWord->setText(QStringLiteral("</>|"));
        window.CmdSave_Click();
        // One prompt for the duplicate and one for this text, so the two saves that succeeded
        // raised none.
        QCOMPARE(f->prompts().count(), 2);
        window.CmdCancel_Click();
        QCOMPARE(keywordNames(), QStringList({"gold rings", "Men's"}));

        // Renaming under its own name is fine; under another's it is refused.
        const int gold = keywordNames().indexOf(QStringLiteral("gold rings")) + 1;
        window.LstAddressList->setCurrentCell(0, 1);   // sorted by name: "gold rings" first
        // Moving the current cell alone must load the id; the handlers below act on this
        // selection.
        QCOMPARE(window.SelectedKeywordId, gold);
        window.CmdEdit_Click();
        // Only the case changes, so the uniqueness check has to leave out the row being edited.
        window.TxtKeyWord->setText(QStringLiteral("Gold Rings"));
        window.CmdSave_Click();
        // Still first by id: the existing row was updated, not replaced by a new one.
        QCOMPARE(keywordNames().first(), QStringLiteral("Gold Rings"));
        window.LstAddressList->setCurrentCell(0, 1);
        window.CmdEdit_Click();
        window.TxtKeyWord->setText(QStringLiteral("men's"));
        window.CmdSave_Click();
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("Fill the unique keyword"));
        window.CmdCancel_Click();

        // Delete: No keeps it, Yes removes it from every product's list.
        StoreProductKeywords(QStringLiteral("dc1"), {gold});
        window.LstAddressList->setCurrentCell(0, 1);
        f->prompts().answer(MsgResult::No);
        window.CmdDelete_Click();
        QCOMPARE(keywordNames().size(), 2);
        f->prompts().answer(MsgResult::Yes);
        // The row is not selected again, so this also relies on the selection outlasting the
        // answer No.
        window.CmdDelete_Click();
        QCOMPARE(keywordNames(), QStringList({"Men's"}));
        QCOMPARE(DbConnection.scalar(QStringLiteral("select count(*) from TblProductKeyword p inner join TblKeyword k "
                                                     "on k.KeywordId = p.KeywordId where p.ProductID = 'dc1'"))
                     .toInt(),
                 0);
    }

    // The window edits a list in memory, and only Save carries it to TblProductKeyword. Each block
    // closes its window, so the next one starts from what the table holds.
    void productKeywordWindow()
    {
        // Id 0 stores a new keyword, and the id it received is returned.
        const int a = StoreKeyword(0, QStringLiteral("Alpha"));
        const int b = StoreKeyword(0, QStringLiteral("beta"));
        const int dash = StoreKeyword(0, QStringLiteral("--sep"));
        StoreProductKeywords(QStringLiteral("dc7"), {b});
        // The window loads this product's keywords while it is being constructed, so the id has to
        // be in place by then.
        CurrentProductId = QStringLiteral("dc7");
        {
            frmProductkeyword window;
            QCOMPARE(window.MasterKeywordRows.size(), 3);
            QCOMPARE(window.ProductKeywordRows.size(), 1);
            // Include all three; beta is there already, "--" names repeat.
            selectRows(window.TDBLMasterkeywords, {0, 1, 2});
            window.CmdTransfer_Click(0);
            // The three rows are still selected. The first transfer adds "--sep" and "Alpha" after
            // "beta"; this one finds both ordinary names present and adds only "--sep" again.
            window.CmdTransfer_Click(0);
            QStringList names;
            for (const auto& row : window.ProductKeywordRows) names << row.first;
            QCOMPARE(names, QStringList({"beta", "--sep", "Alpha", "--sep"}));
            // Remove beta; nothing selected removes nothing.
            selectRows(window.TDBLProductkeyword, {0});
            window.CmdTransfer_Click(1);
            window.TDBLProductkeyword->clearSelection();
            window.CmdTransfer_Click(1);
            // Four rows less beta leaves "--sep", "Alpha", "--sep".
            QCOMPARE(window.ProductKeywordRows.size(), 3);
            window.cmdSave_Click();
        }
        QCOMPARE(f->count(QStringLiteral("TblProductKeyword"), QStringLiteral("ProductID = 'dc7'")), 3);
        // Both separators are stored as rows of their own, so the pair of product and keyword must
        // not be made unique in the table.
        QCOMPARE(f->count(QStringLiteral("TblProductKeyword"), QStringLiteral("KeywordId = ?"), {dash}), 2);
        {
            // Cancel after transfers writes nothing; clear all + Save leaves none.
            frmProductkeyword window;
            window.CmdTransfer_Click(3);
            window.cmdCancel_Click();
        }
        QCOMPARE(f->count(QStringLiteral("TblProductKeyword"), QStringLiteral("ProductID = 'dc7'")), 3);
        {
            frmProductkeyword window;
            window.CmdTransfer_Click(2);
            window.cmdSave_Click();
        }
        // Two "--sep" links were stored before; index 2 followed by Save leaves each master
        // keyword linked once.
        QCOMPARE(f->column(QStringLiteral("select KeywordId from TblProductKeyword where ProductID = 'dc7' order by KeywordId")),
                 QStringList({QString::number(a), QString::number(b), QString::number(dash)}));
    }

    void productKeywordsSaveAllOrNothing()
    {
        const int a = StoreKeyword(0, QStringLiteral("Alpha"));
        StoreProductKeywords(QStringLiteral("dc1"), {a});
        // Makes a save fail partway: 999 stands after a valid id. In SQLite raise(abort) undoes
        // just the failing statement, so undoing earlier ones is up to the caller's transaction.
        DbConnection.execute(QStringLiteral("create trigger refuse_kw before insert on TblProductKeyword "
                                            "when new.KeywordId = 999 begin select raise(abort, 'refused'); end"));
        QVERIFY_THROWS_EXCEPTION(zk::AppError, StoreProductKeywords(QStringLiteral("dc1"), {a, 999}));
        QCOMPARE(f->count(QStringLiteral("TblProductKeyword"), QStringLiteral("ProductID = 'dc1'")), 1);
    }

    // ----- units

    void unitWindow()
    {
        FrmUnit window;
        QCOMPARE(window.TDBListFind->rowCount(), 3);
        // The first row is shown as soon as the window opens, without a click.
        QCOMPARE(window.TxtBSDName->text(), QStringLiteral("Kg"));

        // "kg" beside "Kg" is refused; a new name is added.
        window.CmdAdd_Click();
        window.TxtBSDName->setText(QStringLiteral("kg"));
        window.CmdSave_Click();
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("Fill UOM title/name"));
        QVERIFY(window.CmdSave->isEnabled());
        window.TxtBSDName->setText(QStringLiteral("Gram"));
        window.TxtBSDDisNote->setPlainText(QStringLiteral("1/1000 kg"));
        window.CmdSave_Click();
        QCOMPARE(f->count(QStringLiteral("TblUnitOfMeasure")), 4);
        // The database assigns the id, so it is read back for the checks below.
        const int gram = f->value(QStringLiteral("select Id from TblUnitOfMeasure where UnitofM = 'Gram'")).toInt();
        QVERIFY(gram > 3);

        // Kg keeps its own name when re-saved and may be renamed, never deleted.
        window.TDBListFind->setCurrentCell(0, 0);
        window.CmdEdit_Click();
        // Saved without a change: the name must not be taken for a duplicate of itself.
        window.CmdSave_Click();
        QCOMPARE(f->value(QStringLiteral("select UnitofM from TblUnitOfMeasure where Id = 1")).toString(), QStringLiteral("Kg"));
        window.TDBListFind->setCurrentCell(0, 0);
        window.CmdDelete_Click();
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("you can not delete system generated record."));

        // A unit in use is refused; an unused one is deleted after Yes.
        f->addProduct(QStringLiteral("dc1"), CategoryIds::DefaultCategory, {{QStringLiteral("ItemUnit"), gram}});
        window.TDBListFind->setCurrentCell(3, 0);
        // Makes sure row 3 really is Gram before anything is deleted.
        QCOMPARE(window.CurrentUnitId, gram);
        window.CmdDelete_Click();
        QVERIFY(f->prompts().lastMessage().startsWith(QStringLiteral("Selected UOM is in use")));
        // Moves the product to Kg, which frees Gram for deletion.
        DbConnection.execute(QStringLiteral("update tblPictures set ItemUnit = 1"));
        window.TDBListFind->setCurrentCell(3, 0);
        f->prompts().answer(MsgResult::Yes);
        window.CmdDelete_Click();
        // The question itself is the last message, so nothing further was reported after Yes.
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("Are you sure to delete seleced UOM"));
        QCOMPARE(f->count(QStringLiteral("TblUnitOfMeasure")), 3);
        // With the deleted row gone, the selection falls back to Kg rather than keeping a dead id.
        QCOMPARE(window.CurrentUnitId, 1);

        // Closing with an empty table puts Kg back.
        DbConnection.execute(QStringLiteral("delete from TblUnitOfMeasure"));
        window.CmdExit_Click();
        // Joining id and name checks both at once: Kg has to return under id 1, the record the
        // window treats as system generated.
        QCOMPARE(f->column(QStringLiteral("select Id || ':' || UnitofM from TblUnitOfMeasure")), QStringList({"1:Kg"}));
    }

    // ----- display sequence

    void sequence_data()
    {
        // Column names and types must match the QFETCH lines in sequence().
        QTest::addColumn<int>("criterion");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("order");   // product ids by new SequenceI
        // Codes: p1 A2, p2 A10, p3 B1, p4 A007, p5 "", p6 X'1, p2a Plain (no
        // trailing digits: sorted by the whole text, number 0)
        QTest::newRow("code asc") << 1 << "asc" << QStringList({"p5", "p1", "p4", "p2", "p3", "p2a", "p6"});
        // Only the number is reversed, the text before it still ascends: A10, A007, A2 come as 10,
        // 7, 2, yet A stays ahead of B1, and the empty code stays first.
        QTest::newRow("code desc") << 1 << "Desc" << QStringList({"p5", "p2", "p4", "p1", "p3", "p2a", "p6"});
        // Within category a the codes run 2, 7, 10 and then "Plain"; in b the empty code precedes
        // B1.
        QTest::newRow("category then code") << 0 << "asc" << QStringList({"p1", "p4", "p2", "p2a", "p5", "p3", "p6"});
        // The two earlier dates lead, and the five products sharing a date fall back to code
        // order.
        QTest::newRow("date then code") << 3 << "asc" << QStringList({"p6", "p5", "p1", "p4", "p2", "p3", "p2a"});
    }
    void sequence()
    {
        QFETCH(int, criterion);
        QFETCH(QString, direction);
        QFETCH(QStringList, order);
        struct P { const char* id; const char* cat; const char* code; const char* date; };
        const P products[] = {
            {"p1", "a", "A2", "2024-01-02 10:00:00"},  {"p2", "a", "A10", "2024-01-02 10:00:00"},
            {"p3", "b", "B1", "2024-01-02 10:00:00"},  {"p4", "a", "A007", "2024-01-02 10:00:00"},
            {"p5", "b", "", "2024-01-01 09:00:00"},    {"p6", "c", "X'1", "2023-12-31 09:00:00"},
            {"p2a", "a", "Plain", "2024-01-02 10:00:00"},
        };
        for (const P& p : products)
            f->addProduct(QString::fromLatin1(p.id), QString::fromLatin1(p.cat),
                          {{QStringLiteral("ItemCode"), QString::fromUtf8(p.code)},
                           {QStringLiteral("ItemName"), QString::fromUtf8(p.code)},
                           {QStringLiteral("DateInDB"), QString::fromLatin1(p.date)}});
        QVERIFY(ApplyDisplaySequence(criterion, direction));
        QCOMPARE(f->column(QStringLiteral("select IDPict from tblPictures order by SequenceI")), order);
        QCOMPARE(f->value(QStringLiteral("select max(SequenceI) from tblPictures")).toInt(), 7);
        // The run must leave no rows behind in tbltemp.
        QCOMPARE(f->count(QStringLiteral("tbltemp")), 0);
        // The same settings again give the same positions.
        QVERIFY(ApplyDisplaySequence(criterion, direction));
        QCOMPARE(f->column(QStringLiteral("select IDPict from tblPictures order by SequenceI")), order);
    }

    // Criterion 2, the name, is covered here and not in sequence_data. Of the settings tried in
    // this file only name descending gives p2 before p1: B10 precedes B2 by number, while codes x
    // and y have no digits and stay in text order either way.
    void sequenceDialog()
    {
        f->addProduct(QStringLiteral("p1"), QStringLiteral("a"), {{QStringLiteral("ItemCode"), QStringLiteral("x")},
                                                                  {QStringLiteral("ItemName"), QStringLiteral("B2")}});
        f->addProduct(QStringLiteral("p2"), QStringLiteral("a"), {{QStringLiteral("ItemCode"), QStringLiteral("y")},
                                                                  {QStringLiteral("ItemName"), QStringLiteral("B10")}});
        FrmSecquence dialog;
        QVERIFY(dialog.OptOrderby[0]->isChecked());
        dialog.OptOrderby[2]->click();
        dialog.OptOrder[1]->click();
        // Real clicks, unlike the direct handler calls above, so the button's connection is tested
        // too.
        dialog.CmdProcess->click();
        QCOMPARE(f->column(QStringLiteral("select IDPict from tblPictures order by SequenceI")), QStringList({"p2", "p1"}));
        QCOMPARE(f->prompts().count(), 0);
    }
};

// Creates the application object that the widgets need before the test object runs. The moc output
// is included below because a Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestLists)
#include "tst_lists.moc"
