// The project dialog as a user drives it: pages and buttons by kind, the
// details checks, the option controls after load, the list buttons, and
// Finish through to the publisher.
#include "PresentationFixture.h"

#include "mail/frmSalesCampaign.h"
#include "app/ZomeleKalto/ExternalWiring.h"
#include "presentations/frmStart.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// Every test that opens a dialog builds its own PresentationFixture first, then reads and clicks
// controls by object name. Calling a slot such as CmdNext_Click directly works even when the
// button is disabled, while click() on a disabled button does nothing, so the two are not
// interchangeable.
class TestDialog : public QObject {
    Q_OBJECT
private slots:
    void wiredInTheTable();
    void pages_data();
    void pages();
    void emailCheck_data();
    void emailCheck();
    void detailsChecks();
    void nameUniqueInEveryScript_data();
    void nameUniqueInEveryScript();
    void optionStates_data();
    void optionStates();
    void userEditsFollowRules();
    void listButtons();
    void createEditAndPublish();
    void storedNotesSurviveAFinish_data();
    void storedNotesSurviveAFinish();
    void failedFinishIsShownAndWritesNothing();
    void eCampaignFromTheBasketIsPublished();
};

namespace {

// The ids run against the order the dialog is expected to store: dc3, dc2, dc1. A list left in id
// order therefore cannot pass for a sorted one.
void products(PresentationFixture& f)
{
    f.category("Root", "HeadRoot", "Catalogue");
    f.category("K1", "Root", "Rings");
    f.category("K2", "Root", "Bags");
    f.product("dc1", "K2", "B1");
    f.product("dc2", "K1", "A10");
    f.product("dc3", "K1", "A2");
}

// The constructor takes no arguments, so kind, mode and id reach the dialog through the shared
// variables and must be set before it is made. A fixture has to exist already, both for the
// database and because its constructor would overwrite these values.
std::unique_ptr<frmStart> open(int kind, bool newProject, const QString& id = {})
{
    CurrentProjectType = kind;
    NewProjectMode = newProject;
    CurrentProjectId = id;
    auto d = std::make_unique<frmStart>();
    d->fillImagearray();
    return d;
}

// Finds a control by object name and ends the whole run if there is none, so callers can use the
// result without a null check. A control of that name but of another type than W counts as missing
// too.
template <class W = QWidget>
W* w(frmStart& d, const QString& name)
{
    W* found = d.findChild<W*>(name);
    if (!found)
        qFatal("no control %s", qPrintable(name));
    return found;
}

// Qt reports a control as disabled when its parent is, so this also sees the effect of a disabled
// frame.
bool enabled(frmStart& d, const char* name) { return w(d, QString::fromLatin1(name))->isEnabled(); }

}  // namespace

void TestDialog::wiredInTheTable()
{
    QVERIFY(bool(External().frmStart));
    // The list of unwired entries is a second view of the same table and has to agree with the
    // check above.
    QVERIFY(!UnwiredExternalEntries().contains("frmStart"));
}

void TestDialog::pages_data()
{
    // `forward` holds the page numbers shown from opening to the last Next, and `finishAtOpen`
    // tells whether CmdOk2 is enabled before any page is turned. Kinds 2 to 4 skip page 1 and can
    // finish at once; kind 7 skips page 2.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("forward");
    QTest::addColumn<bool>("finishAtOpen");
    QTest::newRow("catalog") << 0 << QList<int>{0, 1, 2, 3} << false;
    QTest::newRow("eKalto") << 1 << QList<int>{0, 1, 2, 3} << false;
    QTest::newRow("eOffer") << 2 << QList<int>{0, 2, 3} << true;
    QTest::newRow("eOrder") << 3 << QList<int>{0, 2, 3} << true;
    QTest::newRow("eAlbum") << 4 << QList<int>{0, 2, 3} << true;
    QTest::newRow("discount store") << 5 << QList<int>{0, 1, 2, 3} << false;
    QTest::newRow("supplement") << 6 << QList<int>{0, 1, 2, 3} << false;
    QTest::newRow("eCampaign") << 7 << QList<int>{0, 1, 3} << false;
}

void TestDialog::pages()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, forward);
    QFETCH(bool, finishAtOpen);
    PresentationFixture f;
    // Capitals, blanks and the colon all disappear in the proposed name, which is expected as
    // "mynewshow". NewProjectEmail stays empty, so the address expected below is the one in the
    // fixture's Person row.
    NewProjectName = "My New: Show";
    NewProjectSourceId = "1";
    auto d = open(kind, true);
    QCOMPARE(d->windowTitle(), "Create/Edit " + ProjectKindName(kind));
    QCOMPARE(w<QLineEdit>(*d, "TxtPName")->text(), QString("mynewshow"));
    QCOMPARE(w<QLineEdit>(*d, "TxtEmail1")->text(), QString("sales@shop.test"));
    QCOMPARE(enabled(*d, "CmdOk2"), finishAtOpen);
    QVERIFY(!enabled(*d, "CmdBack"));
    // The opening page counts as the first entry, so the loop makes one step less than the list is
    // long: {0, 2, 3} takes two clicks.
    QList<int> seen{d->shownPage()};
    for (int i = 1; i < forward.size(); ++i) {
        d->CmdNext_Click();
        seen << d->shownPage();
        QVERIFY(enabled(*d, "CmdBack"));
        if (d->shownPage() != 3)
            QCOMPARE(enabled(*d, "CmdOk2"), finishAtOpen);   // adding products enables only Next
    }
    QCOMPARE(seen, forward);
    QVERIFY(!enabled(*d, "CmdNext"));
    QVERIFY(enabled(*d, "CmdOk2"));
    // One more Next on the last page must change nothing, even when the slot is reached without
    // the button.
    d->CmdNext_Click();
    QCOMPARE(d->shownPage(), 3);
    // Collected from the last page to the first, for example 3, 2, 0, and reversed before the
    // comparison, so Back has to visit exactly the pages Next did.
    QList<int> back{d->shownPage()};
    for (int i = 1; i < forward.size(); ++i) {
        d->CmdBack_Click();
        back << d->shownPage();
    }
    std::reverse(back.begin(), back.end());
    QCOMPARE(back, forward);
    QCOMPARE(f.prompts().count(), 0);
}

void TestDialog::emailCheck_data()
{
    // The position of the dot matters in these rows: "j.o@shop" passes with its only dot before
    // the @, while "jo@shop." fails with its dot in last place. Two blanks pass here because the
    // missing address is refused separately when Next is pressed, as detailsChecks shows.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("ends with @") << "john@" << false;
    QTest::newRow("one character before @") << "j@shop.com" << false;
    QTest::newRow("no @") << "john.shop.com" << false;
    QTest::newRow("no dot") << "john@shop" << false;
    QTest::newRow("first dot last") << "jo@shop." << false;
    QTest::newRow("only dot before @") << "j.o@shop" << true;
    QTest::newRow("plain") << "jo@shop.com" << true;
    QTest::newRow("empty is not tested") << "  " << true;
}

void TestDialog::emailCheck()
{
    QFETCH(QString, address);
    QFETCH(bool, accepted);
    // A static function, so neither a dialog nor a fixture is needed.
    QCOMPARE(frmStart::EmailFormAccepted(address), accepted);
}

void TestDialog::detailsChecks()
{
    PresentationFixture f;
    products(f);
    f.presentation("icatalogdc1", "SPRING", {"dc1"});
    f.presentation("icatalogdc2", "Spring Offer", {"dc2"});
    f.insert("CustomCD", {{"ProjectId", "icatalogdc2"}});
    {
        // Differs from the stored "SPRING" only in letter case, so Next refuses it and page 0
        // stays. "Spring Offer" merely begins with the same word and is not what blocks it.
        NewProjectName = "Spring";
        auto d = open(1, true);
        d->CmdNext_Click();
        QCOMPARE(f.prompts().lastMessage(), QString("Please fill the unique catalog tile"));
        QCOMPARE(d->shownPage(), 0);
        // Next cleans the name before testing it and writes the result back into the box: the
        // slash, the comma, the angle brackets and the outer blanks go, the inner blank stays,
        // which leaves "ab c".
        w<QLineEdit>(*d, "TxtPName")->setText("  a/b, <c>  ");
        d->CmdNext_Click();
        QCOMPARE(w<QLineEdit>(*d, "TxtPName")->text(), QString("ab c"));
        QCOMPARE(d->shownPage(), 1);
    }
    {
        // When editing, the box shows a reduced form of the stored name and is locked, but the
        // email is still required before the page can be left.
        auto d = open(1, false, "icatalogdc2");
        QCOMPARE(w<QLineEdit>(*d, "TxtPName")->text(), QString("springoffer"));
        QVERIFY(!enabled(*d, "TxtPName"));
        QVERIFY(enabled(*d, "CmdOk2"));   // it has stored products
        w<QLineEdit>(*d, "TxtEmail1")->clear();
        d->CmdNext_Click();
        QCOMPARE(f.prompts().lastMessage(), QString("Please fill the email Id"));
        w<QLineEdit>(*d, "TxtEmail1")->setText("x@y.zz");
        d->CmdNext_Click();   // the stored name is not tested again
        QCOMPARE(d->shownPage(), 1);
    }
}

// A new name is refused exactly when publishing would find the stored
// presentation's output folder under it: letter case is ignored in every
// script, with the one-to-one folding of the folder check (so the capital
// sharp s matches the small one, while SS stays another name).
void TestDialog::nameUniqueInEveryScript_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("refused");
    QTest::newRow("umlaut") << QString::fromUtf8("Frühjahr Katalog Web") << QString::fromUtf8("FRÜHJAHR KATALOG WEB") << true;
    QTest::newRow("acute") << QString::fromUtf8("Été") << QString::fromUtf8("éTÉ") << true;
    QTest::newRow("greek") << QString::fromUtf8("Ωmega") << QString::fromUtf8("ωMEGA") << true;
    QTest::newRow("cyrillic") << QString::fromUtf8("Весна") << QString::fromUtf8("ВЕСНА") << true;
    QTest::newRow("capital sharp s") << QString::fromUtf8("Straße") << QString::fromUtf8("STRAẞE") << true;
    // Straße has six letters and STRASSE seven, so folding letter by letter can never make them
    // equal.
    QTest::newRow("sharp s is not ss") << QString::fromUtf8("Straße") << QString::fromUtf8("STRASSE") << false;
    // Folding changes case only; ü and U remain different letters.
    QTest::newRow("accent is another letter") << QString::fromUtf8("Frühjahr") << QString::fromUtf8("FRUHJAHR") << false;
    QTest::newRow("plain letters") << QString("Spring") << QString("sPRING") << true;
}

void TestDialog::nameUniqueInEveryScript()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(bool, refused);
    PresentationFixture f;
    products(f);
    f.presentation("icatalogdc1", stored, {"dc1"});
    // The same pair of names is put to both checks: first the folder check, against a real folder
    // carrying the stored name, then the dialog, against the stored row. If one of them changes
    // its folding alone, a row here fails.
    QTemporaryDir published;
    QVERIFY(QDir(published.path()).mkdir(stored));
    QCOMPARE(OutputFolderTaken(published.path(), typed), refused);

    auto d = open(1, true);
    w<QLineEdit>(*d, "TxtPName")->setText(typed);
    // Emptied so that an accepted name can be recognised by an empty last message.
    f.prompts().clear();
    d->CmdNext_Click();
    QCOMPARE(d->shownPage(), refused ? 0 : 1);
    QCOMPARE(f.prompts().lastMessage(), refused ? QString("Please fill the unique catalog tile") : QString());
}

// ---------------------------------------------------------------------------
// Option controls after load, defaults and the restrictions of the kind

void TestDialog::optionStates_data()
{
    // Each row opens one kind with one stored record and lists what the controls must then show.
    // Controls a row leaves out are not tested, and a control given without enabled or disabled is
    // tested for its value only.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariantMap>("record");   // empty: a new presentation
    QTest::addColumn<bool>("trackingScript");
    QTest::addColumn<QStringList>("expected"); // control=checked|unchecked|index:N[,enabled|,disabled]
    QTest::newRow("new catalog") << 0 << QVariantMap{} << true
        << QStringList{"ChkSlide=checked,enabled", "CmbSlide=index:0,enabled", "ChkSearch=checked",
                       "optViewnavigationtype(0)=checked", "chkViewNavigation(0)=checked,enabled",
                       "chkViewNavigation(1)=checked,enabled", "chkShoppingby=checked", "optShoppingtype(0)=checked,enabled",
                       "tdbcShoppinglanguage=index:0,enabled", "chkResponsesheet=checked", "chkAdditionalforms=checked",
                       "chkNewitem=checked", "chkProductfullpg=checked", "optProductfullpg(0)=checked,enabled",
                       "chkVisittrackingservice=unchecked,enabled", "CmdMusic=disabled"};
    // The stored slide show and search page are both on, yet this kind must show them unchecked
    // and disabled: its restrictions win over the record.
    QTest::newRow("eKalto stored with slide show") << 1 << QVariantMap{{"SlideShow", -1}, {"SlideOpt", "2"}, {"SearchPage", -1}}
                                                   << false
        << QStringList{"ChkSlide=unchecked,disabled", "CmbSlide=index:-1,disabled", "ChkSearch=unchecked,disabled",
                       "optViewnavigationtype(0)=unchecked,disabled", "optViewnavigationtype(1)=checked,enabled",
                       "chkVisittrackingservice=unchecked,disabled", "chkAdditionalforms=unchecked,disabled"};
    // The stored cart keeps its box checked, but the first option is disabled for this kind and
    // the second is not chosen in its place, so neither is checked and the language list is off.
    QTest::newRow("eCampaign stored with cart") << 7 << QVariantMap{{"ShopCart", -1}, {"Shopcartlanguagecode", "fr"}}
                                                << true
        << QStringList{"chkShoppingby=checked,enabled", "optShoppingtype(0)=unchecked,disabled",
                       "optShoppingtype(1)=unchecked,enabled", "tdbcShoppinglanguage=disabled",
                       "ChkRightClick=checked,enabled", "chkResponsesheet=unchecked,disabled", "ChkFull=unchecked,disabled",
                       "chkProductfullpg=unchecked", "optProductfullpg(1)=checked,disabled"};
    // With both menus stored as 0 neither box is checked after load, and only the second can be
    // clicked.
    QTest::newRow("catalog with both menus off") << 0 << QVariantMap{{"PStyle", 0}, {"Categorywise", 0}, {"Collectionwise", 0}}
                                                 << true
        << QStringList{"optViewnavigationtype(0)=checked", "chkViewNavigation(0)=unchecked,disabled",
                       "chkViewNavigation(1)=unchecked,enabled", "chkShoppingby=unchecked"};
    // SlideOpt is not a number, and MusicOpt and PStyle are null. None of that may stop the load
    // before the restrictions of the kind are applied.
    QTest::newRow("null and odd values still restrict") << 1
        << QVariantMap{{"SlideShow", -1}, {"SlideOpt", "x"}, {"Music", -1}, {"MusicOpt", QVariant()}, {"PStyle", QVariant()}}
        << false
        << QStringList{"ChkSlide=unchecked,disabled", "ChkMusic=checked,disabled", "CmdMusic=disabled",
                       "optViewnavigationtype(1)=checked", "chkVisittrackingservice=unchecked,disabled"};
    // A slide show without a stored pattern ends at index 3, the same entry a click on the box
    // selects in userEditsFollowRules.
    QTest::newRow("catalog null pattern gets the handler's choice") << 0
        << QVariantMap{{"SlideShow", -1}, {"SlideOpt", QVariant()}, {"Music", -1}, {"MusicOpt", "/m/a.mp3"},
                       {"CreateFullPage", -1}, {"Fullpgpickfrom", 2}}
        << true
        << QStringList{"ChkSlide=checked,enabled", "CmbSlide=index:3,enabled", "ChkMusic=checked,enabled",
                       "CmdMusic=enabled", "optProductfullpg(1)=checked,enabled"};
    QTest::newRow("new discount store") << 5 << QVariantMap{} << true
        << QStringList{"optAvailableopts(8)=checked,enabled", "optAvailableopts(0)=unchecked,disabled",
                       "optAvailableopts(1)=unchecked,disabled", "OptAllUsrDf(0)=unchecked,disabled",
                       "OptAllUsrDf(1)=checked,enabled", "chkShoppingby=unchecked,disabled",
                       "optProductfullpg(1)=unchecked,disabled", "chkNewitem=unchecked,disabled", "ChkSlide=checked,enabled"};
    QTest::newRow("new supplement") << 6 << QVariantMap{} << true
        << QStringList{"optAvailableopts(0)=checked,enabled", "Calendar1=enabled", "optAvailableopts(8)=unchecked,disabled"};
    QTest::newRow("album stored with web detail page") << 4 << QVariantMap{{"CreateFullPage", -1}, {"Fullpgpickfrom", 1}}
                                                        << true
        << QStringList{"optProductfullpg(1)=checked,disabled", "optProductfullpg(0)=unchecked,enabled"};
    // A stored translation service is dropped when the catalog language is "fr".
    QTest::newRow("catalog language other than english") << 0
        << QVariantMap{{"Cataloglangcode", "fr"}, {"Languagetranslationservice", -1}} << true
        << QStringList{"chkLanguagetranslationservice=unchecked,disabled"};
}

void TestDialog::optionStates()
{
    QFETCH(int, kind);
    QFETCH(QVariantMap, record);
    QFETCH(bool, trackingScript);
    QFETCH(QStringList, expected);
    PresentationFixture f;
    products(f);
    // The script is a column of the [Default] row the fixture wrote, so the update has to run
    // before the dialog is opened.
    if (trackingScript)
        DbConnection.execute("update [Default] set visittrackingscript = '<script>t()</script>'");
    // An empty record marks a new presentation; then no Project or CustomCD row is written and the
    // dialog opens without an id.
    const bool isNew = record.isEmpty();
    if (!isNew) {
        f.presentation("p", "P", {"dc1"});
        DbConnection.execute("update Project set Typeid = '1'");   // the source album of an eAlbum
        // Ties the options to the presentation made above, so the data rows need not name an id.
        record.insert("ProjectId", "p");
        f.insert("CustomCD", record);
    }
    auto d = open(kind, isNew, isNew ? QString() : QString("p"));
    for (const QString& e : expected) {
        // "CmbSlide=index:-1,disabled" splits into the name CmbSlide and the parts "index:-1" and
        // "disabled"; mid(6) cuts off "index:" and leaves -1.
        const QString name = e.section('=', 0, 0);
        const QStringList parts = e.section('=', 1).split(',');
        QWidget* c = w(*d, name);
        for (const QString& part : parts) {
            if (part == "checked" || part == "unchecked")
                QVERIFY2(qobject_cast<QAbstractButton*>(c)->isChecked() == (part == "checked"), qPrintable(e));
            else if (part.startsWith("index:"))
                QVERIFY2(qobject_cast<QComboBox*>(c)->currentIndex() == part.mid(6).toInt(), qPrintable(e));
            else
                QVERIFY2(c->isEnabled() == (part == "enabled"), qPrintable(e));
        }
    }
    // Loading and restricting the options must not ask the user anything.
    QCOMPARE(f.prompts().count(), 0);
}

// One dialog is used from start to end, so each click builds on the state the earlier ones left;
// moving a block changes what the later checks see.
void TestDialog::userEditsFollowRules()
{
    PresentationFixture f;
    products(f);
    DbConnection.execute("update [Default] set visittrackingscript = 'x'");
    f.presentation("p", "P", {"dc1"});
    // Starts with both menu boxes on, which the check of the last remaining box below depends on.
    f.insert("CustomCD", {{"ProjectId", "p"}, {"PStyle", 0}, {"Categorywise", -1}, {"Collectionwise", -1}});
    auto d = open(0, false, "p");
    auto* slide = w<QAbstractButton>(*d, "ChkSlide");
    slide->click();
    QCOMPARE(w<QComboBox>(*d, "CmbSlide")->currentIndex(), 3);   // "Feature packed customizable (All in one)"
    QVERIFY(enabled(*d, "CmbSlide"));
    slide->click();
    QCOMPARE(w<QComboBox>(*d, "CmbSlide")->currentIndex(), -1);
    // One of the two menu boxes always stays checked.
    w<QAbstractButton>(*d, "chkViewNavigation(0)")->click();
    // Box 1 is now the only checked one and is locked, while box 0 stays clickable so that the
    // user can bring it back. Checking box 0 again releases box 1.
    QVERIFY(!enabled(*d, "chkViewNavigation(1)"));
    QVERIFY(enabled(*d, "chkViewNavigation(0)"));
    w<QAbstractButton>(*d, "chkViewNavigation(0)")->click();
    QVERIFY(enabled(*d, "chkViewNavigation(1)"));
    w<QAbstractButton>(*d, "optViewnavigationtype(1)")->click();
    QVERIFY(!w<QAbstractButton>(*d, "optViewnavigationtype(0)")->isChecked());
    QVERIFY(!enabled(*d, "chkViewNavigation(0)"));
    // Ordering: the frame follows the box; the language list follows the basket option.
    w<QAbstractButton>(*d, "chkShoppingby")->click();
    // Checking the box also chooses the first option, and with it the language list becomes
    // available; the second option switches the list off again.
    QVERIFY(w<QAbstractButton>(*d, "optShoppingtype(0)")->isChecked());
    QVERIFY(enabled(*d, "tdbcShoppinglanguage"));
    w<QAbstractButton>(*d, "optShoppingtype(1)")->click();
    QVERIFY(!w<QAbstractButton>(*d, "optShoppingtype(0)")->isChecked());
    QVERIFY(!enabled(*d, "tdbcShoppinglanguage"));
    // The music file chooser.
    w<QAbstractButton>(*d, "ChkSlide")->click();
    w<QAbstractButton>(*d, "ChkMusic")->click();
    // The chooser is asked during the click, so its answer has to be queued beforehand.
    f.prompts().answerFile("/music/tune.mp3");
    w<QAbstractButton>(*d, "CmdMusic")->click();
    QCOMPARE(w<QLineEdit>(*d, "TxtMusic")->text(), QString("/music/tune.mp3"));
    QVERIFY(f.prompts().records().last().filter.contains("*.MP3"));
    // Mini catalog without a basket row chooses "Category wise" and shows the tree.
    w<QAbstractButton>(*d, "OptAllUsrDf(1)")->click();
    QVERIFY(w<QAbstractButton>(*d, "optAvailableopts(2)")->isChecked());
    // This test writes no Enquiry rows, so the basket option cannot be chosen;
    // eCampaignFromTheBasketIsPublished writes them and clicks the same option.
    QVERIFY(!enabled(*d, "optAvailableopts(1)"));
    // isHidden is used because the dialog is never shown here: isVisible would be false for both
    // trees.
    QVERIFY(!w(*d, "CatTree")->isHidden());
    QVERIFY(w(*d, "spCollectiontree")->isHidden());
}

void TestDialog::listButtons()
{
    PresentationFixture f;
    products(f);
    f.presentation("p", "P", {"dc1", "dc2"});
    auto d = open(1, false, "p");
    QCOMPARE(d->candidates().count(), 2);
    QCOMPARE(w<QLabel>(*d, "Label6")->text(), QString("Total Images 2"));
    auto* list = w<QTableView>(*d, "ImgList");
    list->selectAll();
    d->CmdRmSel_Click();
    QCOMPARE(d->candidates().count(), 0);
    // The wording tells which action wrote the label: "Total Image" after Remove, "Total Images"
    // after load or Add.
    QCOMPARE(w<QLabel>(*d, "Label6")->text(), QString("Total Image 0"));
    QVERIFY(enabled(*d, "CmdOk2"));   // stored products remain
    d->CmdClrLst_Click();
    QVERIFY(!enabled(*d, "CmdNext"));
    QVERIFY(enabled(*d, "CmdOk2"));

    // Opening the second dialog overwrites the shared variables with those of a new presentation,
    // so the first one is not used after this and is destroyed on the next line.
    auto n = open(1, true);
    d.reset();
    w<QAbstractButton>(*n, "OptAllUsrDf(0)")->click();
    n->CmdAddSel_Click();
    QCOMPARE(n->candidates().count(), 3);
    QCOMPARE(w<QLabel>(*n, "Label6")->text(), QString("Total Images 3"));
    QVERIFY(enabled(*n, "CmdNext"));
    // Products alone do not enable Finish for a new presentation of this kind; the last page has
    // to be reached first.
    QVERIFY(!enabled(*n, "CmdOk2"));
    // Remove with nothing selected changes nothing.
    w<QTableView>(*n, "ImgList")->clearSelection();
    n->CmdRmSel_Click();
    QCOMPARE(n->candidates().count(), 3);
    QCOMPARE(w<QLabel>(*n, "Label6")->text(), QString("Total Image 3"));
    n->CmdClrLst_Click();
    QVERIFY(!enabled(*n, "CmdNext"));
    // Nothing is stored for this presentation, so an emptied list leaves neither button enabled.
    // The edited one above kept Finish because of its stored products.
    QVERIFY(!enabled(*n, "CmdOk2"));
}

void TestDialog::createEditAndPublish()
{
    PresentationFixture f;
    products(f);
    QStringList calls;
    // Replaces the publisher with a function that notes the shared variables as they are at the
    // moment of the call. It holds a reference to the local `calls`, so the entry is reset below
    // before that list goes out of scope.
    External().FrmProgress_Publish = [&calls] {
        calls << QString("%1 cd=%2 %3").arg(CurrentProjectId).arg(CdBuildMode ? 1 : 0).arg(PublishOutputFolder);
    };
    const QString dest = QDir(f.env().drive()).filePath("web");
    QDir().mkpath(dest);
    // Declared outside the block because the id is read from the dialog, which is gone by the time
    // it is compared.
    QString key;
    {
        auto d = open(1, true);
        d->show();
        w<QLineEdit>(*d, "TxtPName")->setText("Spring Show");
        d->CmdNext_Click();
        w<QAbstractButton>(*d, "OptAllUsrDf(0)")->click();
        w<QPushButton>(*d, "CmdAddSel")->click();
        d->CmdNext_Click();
        d->CmdNext_Click();
        QCOMPARE(d->shownPage(), 3);
        // Answers are used up in the order the questions come, so these lines must follow the list
        // of messages compared below. They are queued first because the click runs through all the
        // questions before it returns.
        f.prompts().answer(zk::MsgResult::No);    // wizard
        f.prompts().answer(zk::MsgResult::Yes);   // create now
        f.prompts().answer(zk::MsgResult::Yes);   // multimedia
        f.prompts().answer(zk::MsgResult::OK);    // destination
        f.prompts().answerFolder(dest);
        w<QPushButton>(*d, "CmdOk2")->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
        key = d->DialogProjectId;
    }
    External().FrmProgress_Publish = nullptr;
    QCOMPARE(key, QString("icatalogdc1"));
    QCOMPARE(f.prompts().messages(),
             QStringList({"Do you want to run design setting Wizard ?", "You want to create catalog now",
                          "Click Yes to create multimedia catalog or Click No to create web catalog ",
                          "Provide valid destination path to publish catalog"}));
    // The publisher is handed the folder; the stand-in completes no run, so nothing is stored.
    QCOMPARE(calls, QStringList({"icatalogdc1 cd=1 " + QDir::toNativeSeparators(dest + "/Spring Show")}));
    QCOMPARE(f.value("select Name from Project").toString(), QString("Spring Show"));
    QVERIFY(f.value("select Path from Project").isNull());
    QCOMPARE(f.order(key), QStringList({"dc3:1", "dc2:2", "dc1:3"}));   // category, then A2 before A10
    // The fixture set this to false, so Finish must have raised it.
    QVERIFY(ProjectListStale);

    // Editing asks nothing, keeps the name and the order.
    f.prompts().clear();
    {
        auto d = open(1, false, key);
        QCOMPARE(d->candidates().count(), 3);
        w<QPlainTextEdit>(*d, "TxtDes")->setPlainText("notes");
        d->CmdOk2_Click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }
    QCOMPARE(f.prompts().count(), 0);
    QCOMPARE(f.order(key), QStringList({"dc3:1", "dc2:2", "dc1:3"}));
    QCOMPARE(f.value("select Description from Project").toString(), QString("notes"));
    // The locked name box shows only a reduced form, so this proves that its text is not written
    // back over the stored name.
    QCOMPARE(f.value("select Name from Project").toString(), QString("Spring Show"));
}

void TestDialog::storedNotesSurviveAFinish_data()
{
    // QPlainTextEdit hands its text back with plain LF line ends. Both rows hold carriage returns,
    // which would be lost if an untouched text were simply read from the box and stored.
    QTest::addColumn<QString>("notes");
    QTest::newRow("CR LF lines") << QString("for the fair\r\nprices of May\r\n");
    QTest::newRow("lone CR") << QString("for the fair\rprices of May");
}

void TestDialog::storedNotesSurviveAFinish()
{
    // An edit that leaves the notes alone stores them back byte for byte.
    QFETCH(QString, notes);
    PresentationFixture f;
    products(f);
    f.presentation("icatalogdc1", "Spring Show", {"dc1", "dc2"});
    // There is no where clause, which is fine only because a single presentation exists.
    DbConnection.execute("update Project set Description = ?", {notes});
    auto d = open(1, false, "icatalogdc1");
    d->show();
    w<QPushButton>(*d, "CmdOk2")->click();
    QCOMPARE(d->result(), int(QDialog::Accepted));
    QCOMPARE(f.value("select Description from Project").toString(), notes);
}

void TestDialog::failedFinishIsShownAndWritesNothing()
{
    PresentationFixture f;
    products(f);
    // The failure strikes at the first product row. Finding no Project and no CustomCD row
    // afterwards shows that a failed Finish leaves no half-stored presentation behind.
    DbConnection.execute("create trigger fail before insert on Images begin select raise(abort, 'disk refused'); end");
    auto d = open(1, true);
    w<QLineEdit>(*d, "TxtPName")->setText("Autumn");
    d->CmdNext_Click();
    w<QAbstractButton>(*d, "OptAllUsrDf(0)")->click();
    d->CmdAddSel_Click();
    // Called directly because the button is still disabled on page 1 for a new presentation of
    // this kind.
    d->CmdOk2_Click();
    QVERIFY(f.prompts().lastMessage().startsWith("The presentation could not be saved"));
    QVERIFY(f.prompts().lastMessage().contains("disk refused"));
    // The dialog must not count as accepted, so the same one, with its name and list intact, can
    // be finished again below.
    QVERIFY(d->result() != int(QDialog::Accepted));
    QCOMPARE(f.count("Project"), 0);
    QCOMPARE(f.count("CustomCD"), 0);
    // The name stays free: a second Finish stores the presentation.
    DbConnection.execute("drop trigger fail");
    // No to the wizard and No to creating the catalog now, so this Finish stores the rows without
    // going on to a destination or a publisher.
    f.prompts().answer(zk::MsgResult::No);
    f.prompts().answer(zk::MsgResult::No);
    d->CmdOk2_Click();
    QCOMPARE(f.count("Project", "Name = 'Autumn'"), 1);
    QCOMPARE(f.count("Images"), 3);
}

// The menu's eCampaign made from the selection basket, driven as the user does
// through the real publisher. The dialog shows no navigation page, yet its
// kind's default (all together) writes the whole list at Finish; the run then
// keeps the products that carry a thumbnail web address and writes the page.
void TestDialog::eCampaignFromTheBasketIsPublished()
{
    PresentationFixture f;
    products(f);
    // dc3 is left out on purpose: it is in the basket but has no web address, and is the product
    // the run must drop.
    for (const char* id : {"dc1", "dc2"})
        DbConnection.execute("update tblPictures set ThumbPath = ?, PriceInd = 5 where IDPict = ?",
                             {QString("http://pictures.example.com/%1.jpg").arg(id), QString(id)});
    // These rows are the selection basket; with them in place the basket option can be chosen
    // below.
    for (const char* id : {"dc1", "dc2", "dc3"})
        f.insert("Enquiry", {{"PictId", id}});
    const QString dest = QDir(f.env().drive()).filePath("mail");
    QDir().mkpath(dest);
    // The publisher is the real window; it is closed once its run has ended.
    const std::function<void()> publisher = External().frmSalesCampaign;
    QStringList listed;
    External().frmSalesCampaign = [&] {
        // Read before the run starts, since the run itself shortens the stored list from three
        // products to two.
        listed = f.order(CurrentProjectId);
        publisher();
    };
    int runs = 0;
    // The publisher's window is modal and holds up the click that opened it, so nothing after that
    // click can close it. The timer still fires inside the window's own event loop.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&runs] {
        auto* w = qobject_cast<frmSalesCampaign*>(QApplication::activeModalWidget());
        // Not running is also true before the run begins, so the started flag is needed to avoid
        // closing the window too early.
        if (w && w->campaign().blnRunStarted && !w->running()) {
            ++runs;
            w->close();
        }
    });
    closer.start(20);
    {
        auto d = open(7, true);
        d->show();
        w<QLineEdit>(*d, "TxtPName")->setText("Spring Mail");
        d->CmdNext_Click();
        w<QAbstractButton>(*d, "OptAllUsrDf(1)")->click();
        w<QAbstractButton>(*d, "optAvailableopts(1)")->click();
        w<QPushButton>(*d, "CmdAddSel")->click();
        QCOMPARE(w<QLabel>(*d, "Label6")->text(), QString("Total Images 3"));
        d->CmdNext_Click();
        // A single Next leads from page 1 to page 3, because this kind has no page 2.
        QCOMPARE(d->shownPage(), 3);
        // As in createEditAndPublish, the order has to match the questions; the No in third place
        // asks for the web form.
        f.prompts().answer(zk::MsgResult::No);    // wizard
        f.prompts().answer(zk::MsgResult::Yes);   // create now
        f.prompts().answer(zk::MsgResult::No);    // web
        f.prompts().answer(zk::MsgResult::OK);    // destination
        f.prompts().answerFolder(dest);
        w<QPushButton>(*d, "CmdOk2")->click();
        QCOMPARE(d->result(), int(QDialog::Accepted));
    }
    closer.stop();
    External().frmSalesCampaign = publisher;
    QCOMPARE(runs, 1);
    const QString key = f.value("select IdProject from Project").toString();
    QCOMPARE(key, QString("salescampigndc1"));
    QCOMPARE(listed.size(), 3);          // the basket, written at Finish
    QCOMPARE(f.order(key).size(), 2);    // dc3 has no thumbnail web address
    QFile page(QDir(dest).filePath("Spring Mail/salescampaign.htm"));
    // If the page was not written, the collected prompts are printed, as they are the likeliest
    // place to find the reason.
    QVERIFY2(page.open(QIODevice::ReadOnly), qPrintable(f.prompts().messages().join(" | ")));
    const QString html = QString::fromUtf8(page.readAll());
    QVERIFY(html.contains("http://pictures.example.com/dc1.jpg"));
    QVERIFY(html.contains("http://pictures.example.com/dc2.jpg"));
    // "Name A2" is the item name the fixture gave dc3, so its absence shows that the dropped
    // product is not on the page either.
    QVERIFY(!html.contains("Name A2"));
}

// Supplies main with a QApplication, which the widgets need. The moc include after it has to stay,
// because a class with Q_OBJECT is declared in this source file rather than in a header.
QTEST_MAIN(TestDialog)
#include "tst_dialog.moc"
