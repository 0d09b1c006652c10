// The caption editor: loading, the length check, saving and the refresh of
// the output language.
#include "TestEnv.h"
#include "captions/CaptionHooks.h"
#include "captions/Captions.h"
#include "captions/FrmCaptions.h"
#include "core/SharedState.h"

#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// CountRefresh is a plain function and can carry no state of its own, so its count is global.
// init() sets it back to zero for each test.
int g_refreshes = 0;
void CountRefresh() { ++g_refreshes; }

// Reads the table itself, not the grid or the loaded captions, so a test can tell a stored text
// from one that was only typed. A null text comes back as an empty string.
QString StoredText(const QString& language, const QString& code)
{
    return DbConnection
        .scalar(QStringLiteral("select Captiontext from tblLanguageCaption where Langcode=? and Captioncode=?"),
                {language, code})
        .toString();
}

// View row of a caption code in the editor's grid (-1 when absent).
int RowOf(CaptionTable& table, const QString& code)
{
    // The grid is sorted, so a view row and a table row can differ. Value() takes the row that
    // TableRow() maps to, while index() in the helpers below takes the view row returned here.
    for (int view = 0; view < table.rowCount(); ++view)
        if (table.Value(table.TableRow(view), CaptionTable::Code).toString() == code)
            return view;
    return -1;
}

// Enters a text through the model's edit role and returns what setData answers: false means that
// the text was refused and the cell keeps its old one.
bool Type(CaptionTable& table, const QString& code, const QString& text)
{
    return table.setData(table.index(RowOf(table, code), CaptionTable::Text), text, Qt::EditRole);
}

QString Shown(CaptionTable& table, const QString& code)
{
    return table.data(table.index(RowOf(table, code), CaptionTable::Text), Qt::DisplayRole).toString();
}

}  // namespace

// Qt Test runs init() and cleanup() around every test function and every data row, so each one
// starts with a fresh environment and a newly seeded catalogue.
class TestCaptionEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void opensWithFirstLanguageTexts();
    void descriptionsInOrderWithoutRegardToCase_data();
    void descriptionsInOrderWithoutRegardToCase();
    void lengthCheck();
    void changeIsStoredAndReloaded();
    void emptyCellKeepsStoredText();
    void punctuationIsDroppedFromStoredTexts();
    void otherLanguageIsNotReloaded();
    void failedSaveWritesNothingAndStaysOpen();
    void emptyLanguageTableOnlyCloses();
    void modalEntryCancels();

private:
    std::unique_ptr<TestEnv> m_env;
};

void TestCaptionEditor::init()
{
    m_env = std::make_unique<TestEnv>();
    m_env->open(DbConnection);
    // The options record must exist before the catalogue starts, since its Languagecode names the
    // output language to load.
    DbConnection.execute(QStringLiteral("insert into [Default](Languagecode,Paymentprocesscode) values('en','mailto')"));
    InitCaptionCatalog();
    g_refreshes = 0;
    // Set after InitCaptionCatalog, so that only refreshes caused by the test itself are counted.
    SetProductRefreshHook(&CountRefresh);
}

// The hook is taken out and the connection closed while the environment they were set up with
// still exists; only then is the environment destroyed.
void TestCaptionEditor::cleanup()
{
    SetProductRefreshHook(nullptr);
    DbConnection.close();
    m_env.reset();
}

void TestCaptionEditor::opensWithFirstLanguageTexts()
{
    frmCaptions editor;
    QCOMPARE(editor.windowTitle(), QStringLiteral("Catalog Item Content's Caption Configuration "));
    CaptionTable& rows = editor.captionRows();
    QCOMPARE(rows.rowCount(), 89);
    QCOMPARE(Shown(rows, QStringLiteral("itmcd")), QString());   // texts come with the activation
    // Sorted by description.
    QCOMPARE(rows.Value(rows.TableRow(0), CaptionTable::Description).toString(), QStringLiteral("Additional Graphics / Closeouts"));

    // The rows and descriptions are there from construction, but the texts are read only here. A
    // test that needs the stored texts in the grid calls this first.
    editor.Form_Activate();
    QCOMPARE(Shown(rows, QStringLiteral("itmcd")), QStringLiteral("Code"));
    QCOMPARE(Shown(rows, QStringLiteral("cfmsg")), QStringLiteral("I'm Sorry, your cart is full, please proceed to checkout."));
    QCOMPARE(rows.Value(rows.TableRow(RowOf(rows, QStringLiteral("itmcd"))), CaptionTable::MaxLength).toString(),
             QStringLiteral("10"));
}

void TestCaptionEditor::descriptionsInOrderWithoutRegardToCase_data()
{
    QTest::addColumn<QStringList>("descriptions");   // as stored, in row order
    QTest::addColumn<QStringList>("listed");
    // Sorting by plain character codes would put Home, Item Code and Zoom before the small
    // letters. Without regard to case, iCatalog comes before Item Code, because c comes before t.
    QTest::newRow("small letter first") << QStringList{"Zoom", "iCatalog", "Home", "about us", "Item Code"}
                                        << QStringList{"about us", "Home", "iCatalog", "Item Code", "Zoom"};
    // Texts that differ only in case follow their character codes, capitals first: PRICE, Price,
    // price. Keeping the stored order would leave price in front of them.
    QTest::newRow("case only differs") << QStringList{"price", "PRICE", "Price", "Offer"}
                                       << QStringList{"Offer", "PRICE", "Price", "price"};
}

void TestCaptionEditor::descriptionsInOrderWithoutRegardToCase()
{
    QFETCH(QStringList, descriptions);
    QFETCH(QStringList, listed);
    // The seeded catalogue goes first, so the editor lists only the rows of this case. The editor
    // is built after the inserts because it reads the descriptions on construction.
    DbConnection.execute(QStringLiteral("delete from tblCaption"));
    for (int i = 0; i < descriptions.size(); ++i)
        DbConnection.execute(QStringLiteral("insert into tblCaption(Captiontext, Captioncode, Captionlength) values(?,?,20)"),
                             {descriptions.at(i), QStringLiteral("c%1").arg(i)});
    frmCaptions editor;
    CaptionTable& rows = editor.captionRows();
    QStringList shown;
    for (int view = 0; view < rows.rowCount(); ++view)
        shown << rows.Value(rows.TableRow(view), CaptionTable::Description).toString();
    QCOMPARE(shown, listed);
}

void TestCaptionEditor::lengthCheck()
{
    frmCaptions editor;
    editor.Form_Activate();
    CaptionTable& rows = editor.captionRows();

    // The limit of itmcd is 10 and this text has 11 characters. The edit is refused with one
    // message that names the limit, and the cell still shows Code.
    QVERIFY(!Type(rows, QStringLiteral("itmcd"), QStringLiteral("12345678901")));
    QCOMPARE(m_env->prompts().lastMessage(), QStringLiteral("You insert up to 10 charaters for this captions"));
    QCOMPARE(m_env->prompts().records().last().icon, zk::MsgIcon::Information);
    QCOMPARE(m_env->prompts().records().last().title, QStringLiteral("Zomel! eKalto"));
    QCOMPARE(Shown(rows, QStringLiteral("itmcd")), QStringLiteral("Code"));

    // Exactly 10 characters are allowed. The count of one prompt below belongs to the refused
    // text, so an accepted edit shows no message.
    QVERIFY(Type(rows, QStringLiteral("itmcd"), QStringLiteral("1234567890")));
    QCOMPARE(Shown(rows, QStringLiteral("itmcd")), QStringLiteral("1234567890"));
    QCOMPARE(m_env->prompts().count(), 1);
}

void TestCaptionEditor::changeIsStoredAndReloaded()
{
    {
        // The editor is gone at the end of this block, so the checks after it can only see what
        // reached the database and the loaded captions.
        frmCaptions editor;
        editor.Form_Activate();
        QVERIFY(Type(editor.captionRows(), QStringLiteral("itmcd"), QStringLiteral("Item no")));
        QVERIFY(Type(editor.captionRows(), QStringLiteral("wt"), QStringLiteral("Mass")));
        QVERIFY(editor.saveTexts());
    }
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("itmcd")), QStringLiteral("Item no"));
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("wt")), QStringLiteral("Mass"));
    // The output language was edited: its captions and the products follow.
    QCOMPARE(CaptionItemCode, QStringLiteral("Item no"));
    QCOMPARE(CaptionWeight, QStringLiteral("Mass"));
    // Two texts were changed but the hook ran once: the refresh belongs to the save, not to each
    // text.
    QCOMPARE(g_refreshes, 1);

    // Survives a restart and shows in the editor again.
    InitCaptionCatalog();
    QCOMPARE(CaptionItemCode, QStringLiteral("Item no"));
    frmCaptions again;
    again.Form_Activate();
    QCOMPARE(Shown(again.captionRows(), QStringLiteral("itmcd")), QStringLiteral("Item no"));
}

// An empty cell is accepted and the save succeeds, but the text is passed over. Clearing a cell is
// therefore no way to remove a caption: Price stays stored.
void TestCaptionEditor::emptyCellKeepsStoredText()
{
    frmCaptions editor;
    editor.Form_Activate();
    QVERIFY(Type(editor.captionRows(), QStringLiteral("pr"), QString()));
    QVERIFY(editor.saveTexts());
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("pr")), QStringLiteral("Price"));
}

void TestCaptionEditor::punctuationIsDroppedFromStoredTexts()
{
    frmCaptions editor;
    editor.Form_Activate();
    // The comma, both apostrophes, the ampersand and the exclamation mark are dropped. The spaces
    // on both sides of the ampersand stay, which is why the stored text has two in a row after
    // full.
    QVERIFY(Type(editor.captionRows(), QStringLiteral("cfmsg"), QStringLiteral("Sorry, we're full & it's late!")));
    QVERIFY(editor.saveTexts());
    // Spaces and case stay; the grid keeps what was typed.
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("cfmsg")), QStringLiteral("Sorry were full  its late"));
    QCOMPARE(Shown(editor.captionRows(), QStringLiteral("cfmsg")), QStringLiteral("Sorry, we're full & it's late!"));
    // Every shown text is stored again by Update, so an untouched default
    // loses its "&" as well.
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("dlypay")), QStringLiteral("Terms of Delivery  Payment"));
}

void TestCaptionEditor::otherLanguageIsNotReloaded()
{
    // The output language is French; the editor works on the first language, English.
    DbConnection.execute(QStringLiteral("insert into tblLanguage(Langname,Langcode) values('french','fr')"));
    DbConnection.execute(QStringLiteral("update [Default] set Languagecode='fr'"));
    // A code that had no English row gets one.
    DbConnection.execute(QStringLiteral("delete from tblLanguageCaption where Captioncode='sh'"));
    // French has no caption rows here, so each caption falls back to its English text and
    // CaptionPrice becomes Price.
    LoadCaptions(QStringLiteral("fr"));

    frmCaptions editor;
    editor.Form_Activate();
    // A code without a stored row still has its line in the grid, with an empty text. Typing there
    // and saving adds the row.
    QCOMPARE(Shown(editor.captionRows(), QStringLiteral("sh")), QString());
    QVERIFY(Type(editor.captionRows(), QStringLiteral("pr"), QStringLiteral("Cost")));
    QVERIFY(Type(editor.captionRows(), QStringLiteral("sh"), QStringLiteral("Freight")));
    QVERIFY(editor.saveTexts());

    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("pr")), QStringLiteral("Cost"));
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("sh")), QStringLiteral("Freight"));
    // A reload would have brought Cost here, because French falls back to English for this code.
    // Price shows that saving a language other than the output language leaves the loaded captions
    // alone.
    QCOMPARE(CaptionPrice, QStringLiteral("Price"));
    QCOMPARE(g_refreshes, 0);
}

void TestCaptionEditor::failedSaveWritesNothingAndStaysOpen()
{
    // The trigger refuses only the update of wt, while itmcd could be stored. That itmcd still
    // reads Code afterwards shows that the save keeps all of its changes or none.
    DbConnection.execute(QStringLiteral("create trigger refuse_text before update on tblLanguageCaption "
                                        "when new.Captioncode='wt' begin select raise(abort,'refused'); end"));
    frmCaptions editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QVERIFY(Type(editor.captionRows(), QStringLiteral("itmcd"), QStringLiteral("Item no")));
    QVERIFY(Type(editor.captionRows(), QStringLiteral("wt"), QStringLiteral("Mass")));
    // The button handler is used here instead of saveTexts() because it also decides whether the
    // window closes: it stays open after a failed save.
    editor.CmdSave_Click();
    QVERIFY(editor.isVisible());
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("itmcd")), QStringLiteral("Code"));
    QCOMPARE(CaptionItemCode, QStringLiteral("Code"));
    // The failing path must leave no override cursor behind, or the whole application would go on
    // showing it.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The typed texts are still there to try again.
    QCOMPARE(Shown(editor.captionRows(), QStringLiteral("itmcd")), QStringLiteral("Item no"));
}

void TestCaptionEditor::emptyLanguageTableOnlyCloses()
{
    // Only the list of languages is emptied. The English texts stay in their own table, so the
    // last check can show that the save wrote nothing over them.
    DbConnection.execute(QStringLiteral("delete from tblLanguage"));
    frmCaptions editor;
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QCOMPARE(Shown(editor.captionRows(), QStringLiteral("itmcd")), QString());
    // Typing still works without a language, but there is none to store the text under. The save
    // then closes the window and drops the text.
    QVERIFY(Type(editor.captionRows(), QStringLiteral("itmcd"), QStringLiteral("Item no")));
    editor.CmdSave_Click();
    QVERIFY(!editor.isVisible());
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("itmcd")), QStringLiteral("Code"));
}

void TestCaptionEditor::modalEntryCancels()
{
    bool seen = false;
    // ShowCaptionEditor does not return until the editor closes, so the timer is started first.
    // Its callback runs inside the editor's own event loop and closes it with Cancel.
    QTimer::singleShot(0, [&seen] {
        auto* editor = qobject_cast<frmCaptions*>(QApplication::activeModalWidget());
        if (editor) {
            seen = editor->isModal() && editor->captionRows().rowCount() == 89;
            QVERIFY(Type(editor->captionRows(), QStringLiteral("itmcd"), QStringLiteral("Lost")));
            editor->CmdCancel_Click();
        }
    });
    ShowCaptionEditor(nullptr);
    // Without this check the test would also pass if the callback had never found a modal editor
    // with all 89 rows.
    QVERIFY(seen);
    QCOMPARE(StoredText(QStringLiteral("en"), QStringLiteral("itmcd")), QStringLiteral("Code"));
}

QTEST_MAIN(TestCaptionEditor)
#include "tst_caption_editor.moc"
