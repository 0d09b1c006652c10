// Themes (colour sets, Apply, Integrate, the shipped themes) and the gateway
// page settings with their group picker.
#include "ProjActionsFixture.h"

#include "platform/Paths.h"
#include "presentations/FrmTemplate.h"
#include "presentations/Gateway.h"
#include "presentations/Themes.h"
#include "presentations/frmGatewaypage.h"

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QItemSelectionModel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>
#include <QtTest>

namespace {

QString library(ProjActionsFixture& f) { return QDir(f.env().drive()).filePath("ZomeleKalto_Files/Template"); }

// Selects the zero-based rows in the order given, and that order counts: gatewayListOperations
// passes {2, 0} and expects dc3 ahead of dc1 in the picked list. An empty list leaves nothing
// selected.
void selectRows(QTableView* view, const QList<int>& viewRows)
{
    // The selects below only add rows, so without this a row left from an earlier call would stay
    // selected and be acted on as well.
    view->selectionModel()->clearSelection();
    for (int r : viewRows)
        view->selectionModel()->select(view->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The last row listed becomes the current one. The Select flag keeps the other rows selected
    // while the current index moves, and the guard is needed because last() must not be called on
    // an empty list.
    if (!viewRows.isEmpty())
        view->selectionModel()->setCurrentIndex(view->model()->index(viewRows.last(), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data feeds the slot of the same
// name, which then runs once per row. The tests that open a window set CurrentProjectId first,
// because the windows are given no project when they are built.
class TestThemesGateway : public QObject {
    Q_OBJECT
private slots:
    void colourReader_data();
    void colourReader();
    void shippedThemes();
    void applyTheme_data();
    void applyTheme();
    void themeWindow();
    void themeWindowAppliesOnlyAPick_data();
    void themeWindowAppliesOnlyAPick();
    void returnOnTheThemeListPressesNoButton();
    void integrate();
    void gatewayApply_data();
    void gatewayApply();
    void gatewayWindow();
    void gatewayHeaderSurvivesApply_data();
    void gatewayHeaderSurvivesApply();
    void gatewayListOperations();
    void pickerSave_data();
    void pickerSave();
};

// Each row gives a settings text, the key to look up and the value expected. Expected values are
// in lower case even where the text has capitals, so #ABCDEF must be read as #abcdef.
void TestThemesGateway::colourReader_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    // A lone CR has to end a line too. A reader that split on LF alone would see this whole text
    // as one line starting with "a=".
    QTest::newRow("CR lines") << QByteArray("a=#111111\rthumbbgcolor=#ABCDEF\rb=1") << "thumbbgcolor" << "#abcdef";
    QTest::newRow("LF lines") << QByteArray("a=1\nthumbbgcolor=#ABCDEF\n") << "thumbbgcolor" << "#abcdef";
    QTest::newRow("CRLF lines") << QByteArray("a=1\r\nthumbbgcolor=#ABCDEF\r\n") << "thumbbgcolor" << "#abcdef";
    // The key matches in any letter case, and the blank after "=" is dropped from the value.
    QTest::newRow("capital key, blank after =") << QByteArray("THUMBBDRCOLOR= #C0C0C0\r\n") << "thumbbdrcolor" << "#c0c0c0";
    // The first line holds both the key's name and an "=", so a plain search for the name followed
    // by the next "=" would return "colour" and not #ffffff.
    QTest::newRow("comment naming a key") << QByteArray("; fullpgbgcolor is the page=colour\r\nfullpgbgcolor=#FFFFFF\r\n")
                                          << "fullpgbgcolor" << "#ffffff";
    // The longer key stands first on purpose: matching only the start of a line would stop there
    // and return #1.
    QTest::newRow("longer key holding the key") << QByteArray("thumbbdrcolorx=#1\r\nthumbbdrcolor=#2\r\n") << "thumbbdrcolor" << "#2";
    // A missing key and a key with nothing but blanks after "=" both give an empty string, so a
    // caller cannot tell the two apart.
    QTest::newRow("missing key") << QByteArray("a=1\r\n") << "thumbbdrcolor" << "";
    QTest::newRow("blank value") << QByteArray("thumbbdrcolor=   \r\n") << "thumbbdrcolor" << "";
}

void TestThemesGateway::colourReader()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, key);
    // QTEST compares the result with the current row's column of the given name, here "value".
    QTEST(GetDefaultcolors(QString::fromUtf8(text), key), "value");
}

// Checks the themes in the program's own Template folder, without a fixture or database, so a
// theme that lacks a page or a colour fails here.
void TestThemesGateway::shippedThemes()
{
    const QString shipped = zk::ProgramPath("Template");
    const QStringList themes = QDir(shipped).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The folder list must match exactly and is sorted by name, so adding or removing a shipped
    // theme means changing this line too.
    QCOMPARE(themes, QStringList({"Default", "Ocean", "Slate"}));
    const QStringList keys = {"thumbbdrcolor", "thumbbgcolor", "collectionbdrcolor", "collectionbgcolor", "collectionpgbgcolor",
                              "fullpgbgcolor", "collectiontbgcolor", "collectiontfontcolor", "navheaderbdcolor",
                              "navheaderbgcolor", "navcontentbdcolor", "navcontentbgcolor"};
    for (const QString& t : themes) {
        QVERIFY2(QFileInfo(QDir(shipped).filePath(t + "/index.htm")).isFile(), qPrintable(t));
        QFile file(QDir(shipped).filePath(t + "/t_files/defaultcolors.txt"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // A colour passes if it starts with "#" or is six characters long, so both "#c0c0c0" and
        // "c0c0c0" are accepted. A missing key reads as an empty string and fails both halves.
        for (const QString& k : keys)
            QVERIFY2(GetDefaultcolors(text, k).startsWith('#') || GetDefaultcolors(text, k).size() == 6,
                     qPrintable(t + ": " + k));
    }
    // Of the three themes, only Ocean is required here to bring its own header texts.
    QVERIFY(QFileInfo(QDir(shipped).filePath("Ocean/t_files/cpgheader.txt")).isFile());
    QVERIFY(QFileInfo(QDir(shipped).filePath("Ocean/t_files/fpgheader.txt")).isFile());
}

// The theme under test has no thumbnail border colour. With colours ticked, the stored '#old'
// therefore becomes empty and the border goes from -1 to 0; with neither box ticked both old
// values stay.
void TestThemesGateway::applyTheme_data()
{
    QTest::addColumn<bool>("colours");
    QTest::addColumn<bool>("makeDefault");
    QTest::addColumn<QString>("thumbColour");
    QTest::addColumn<int>("thumbBorder");
    QTest::addColumn<QString>("defaultTheme");
    QTest::newRow("both ticked") << true << true << "" << 0 << "Bright";
    QTest::newRow("colours only") << true << false << "" << 0 << "Default";
    QTest::newRow("neither") << false << false << "#old" << -1 << "Default";
}

void TestThemesGateway::applyTheme()
{
    QFETCH(bool, colours);
    QFETCH(bool, makeDefault);
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1"});
    // The starting values differ from what the theme gives, so a column that was skipped can be
    // told from one that was written.
    DbConnection.execute("update CustomCD set TDBdColor = '#old', TDBorder = -1, TableBdrColor = '#old' where ProjectId = 'pk'");
    // No thumbnail border colour; a table border written in capitals with a blank after "=".
    f.writeThemeFile("defaultcolors.txt", "thumbbgcolor=#FFFFFF\r\nCOLLECTIONBDRCOLOR= #C0C0C0\r\ncollectiontfontcolor=#000000\r\n", "Bright");
    // The apostrophe checks that header text reaches the database unharmed; pasted into a quoted
    // SQL string it would end the string early.
    f.writeThemeFile("cpgheader.txt", "<b>It's listing</b>", "Bright");
    f.writeThemeFile("fpgheader.txt", "<b>detail</b>", "Bright");
    ApplyTheme("pk", "Bright", colours, makeDefault);
    QCOMPARE(f.value("select Template from CustomCD where ProjectId = 'pk'").toString(), QStringLiteral("Bright"));
    QTEST(f.value("select TDBdColor from CustomCD where ProjectId = 'pk'").toString(), "thumbColour");
    QTEST(f.value("select TDBorder from CustomCD where ProjectId = 'pk'").toInt(), "thumbBorder");
    // A colour in the theme switches its border on: #C0C0C0 is stored as #c0c0c0 with TableBorder
    // -1 and width 1. The absent thumbnail colour gives border 0 and width 0.
    if (colours) {
        QCOMPARE(f.value("select TableBdrColor from CustomCD where ProjectId = 'pk'").toString(), QStringLiteral("#c0c0c0"));
        QCOMPARE(f.value("select TableBorder from CustomCD where ProjectId = 'pk'").toInt(), -1);
        QCOMPARE(f.value("select TableBdrWidth from CustomCD where ProjectId = 'pk'").toInt(), 1);
        QCOMPARE(f.value("select TDBdWidth from CustomCD where ProjectId = 'pk'").toInt(), 0);
    }
    // These checks stand outside the condition because the headers and the Template column are
    // written whichever boxes are ticked.
    QCOMPARE(f.value("select Cpgheader from CustomCD where ProjectId = 'pk'").toString(), QStringLiteral("<b>It's listing</b>"));
    QCOMPARE(f.value("select FpgHeader from CustomCD where ProjectId = 'pk'").toString(), QStringLiteral("<b>detail</b>"));
    // The stored default and the ThemeName global must change together. Both stay "Default" unless
    // makeDefault is set.
    QTEST(f.value("select Template from [Default]").toString(), "defaultTheme");
    QTEST(ThemeName, "defaultTheme");
}

// Drives the window through its handlers without showing it, first with an empty library and then
// with one theme.
void TestThemesGateway::themeWindow()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1"});
    CurrentProjectId = "pk";
    {
        // The list is filled while the window is built, so this first window gets a scope of its
        // own and a second one is made once the theme files exist.
        FrmTemplate w;   // no theme library yet
        QCOMPARE(w.LstTemplate->count(), 0);
        w.CmdOk_Click();
        QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Please select the theme"));
    }
    f.writeThemeFile("defaultcolors.txt", "thumbbdrcolor=#123456\r\n", "Ocean");
    f.env().writeFile("ZomeleKalto_Files/Template/Ocean/index.htm", "<html><script>alert(1)</script>Ocean</html>");
    f.env().writeFile("ZomeleKalto_Files/Template/Ocean/.hidden", "x");
    FrmTemplate w;
    QCOMPARE(w.LstTemplate->count(), 1);
    w.LstTemplate->setCurrentRow(0);
    // The Ocean folder now holds index.htm, .hidden and the t_files folder, and of these only
    // index.htm may be listed.
    QCOMPARE(w.LstFiles->count(), 1);   // hidden files and folders are not listed
    w.LstFiles->setCurrentRow(0);
    w.LstFiles_DblClick();
    QVERIFY(w.PreviewFile.endsWith("Ocean/index.htm"));
    w.CmdOk_Click();
    QCOMPARE(w.result(), int(QDialog::Accepted));
    // No tick box was touched, so this also shows that the window opens set to apply the theme's
    // colours.
    QCOMPARE(f.value("select TDBdColor from CustomCD where ProjectId = 'pk'").toString(), QStringLiteral("#123456"));
}

void TestThemesGateway::themeWindowAppliesOnlyAPick_data()
{
    // How the user picks: "" nothing, "space" Space on the row the focus
    // stands on, "click" a click on the second row, "down" the Down key.
    QTest::addColumn<QString>("pick");
    QTest::addColumn<QString>("applied");   // "" when Apply must refuse
    QTest::newRow("nothing picked") << "" << "";
    QTest::newRow("Space on the focused first row") << "space" << "Amber";
    QTest::newRow("click on the second row") << "click" << "Birch";
    QTest::newRow("Down from the focused row") << "down" << "Birch";
}

// Guards the difference between a row that is merely current, as focus makes it, and a row the
// user has picked. Only a pick may change the presentation or the default theme.
void TestThemesGateway::themeWindowAppliesOnlyAPick()
{
    QFETCH(QString, pick);
    QFETCH(QString, applied);
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1"});
    // Recognisable old values let the refused case prove that none of these columns was written.
    DbConnection.execute("update CustomCD set TDBdColor = '#old', Cpgheader = 'old c', FpgHeader = 'old f' where ProjectId = 'pk'");
    // Each theme writes its own name into its files, so the stored values show which one was
    // applied. Amber's border colour is "#Amber", which the colour reader turns into "#amber",
    // while its header stays "c Amber".
    for (const QString& theme : {QStringLiteral("Amber"), QStringLiteral("Birch")}) {
        f.writeThemeFile("defaultcolors.txt", "thumbbdrcolor=#" + theme.toLatin1() + "\r\n", theme);
        f.writeThemeFile("cpgheader.txt", "c " + theme.toLatin1(), theme);
        f.writeThemeFile("fpgheader.txt", "f " + theme.toLatin1(), theme);
    }
    CurrentProjectId = "pk";
    FrmTemplate w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    // Focus arrives through the event loop some time after activateWindow, and the checks below
    // depend on it, so the test waits for it instead of testing at once.
    QTRY_VERIFY_WITH_TIMEOUT(w.LstTemplate->hasFocus(), 60000);
    // The list opens with the focus, and the focus alone makes a row current.
    QVERIFY(w.LstTemplate->currentItem());
    // The file list is still empty although a row is current, because nothing has been picked yet.
    QCOMPARE(w.LstFiles->count(), 0);
    if (pick == "space")
        QTest::keyClick(w.LstTemplate, Qt::Key_Space);
    else if (pick == "down")
        QTest::keyClick(w.LstTemplate, Qt::Key_Down);
    else if (pick == "click")
        QTest::mouseClick(w.LstTemplate->viewport(), Qt::LeftButton, {},
                          w.LstTemplate->visualItemRect(w.LstTemplate->item(1)).center());
    QTest::mouseClick(w.CmdOk, Qt::LeftButton);

    // The column name is pasted into the statement, as a name cannot be bound as a parameter. Pass
    // only fixed column names.
    const auto column = [&f](const char* name) {
        return f.value(QStringLiteral("select %1 from CustomCD where ProjectId = 'pk'").arg(QLatin1String(name))).toString();
    };
    // A refusal must leave the window open and the presentation, both headers and the default
    // theme as they were.
    if (applied.isEmpty()) {
        QCOMPARE(f.prompts().lastMessage(), QStringLiteral("Please select the theme"));
        QVERIFY(w.isVisible());
        QCOMPARE(column("Template"), QStringLiteral("Default"));
        QCOMPARE(column("TDBdColor"), QStringLiteral("#old"));
        QCOMPARE(column("Cpgheader"), QStringLiteral("old c"));
        QCOMPARE(column("FpgHeader"), QStringLiteral("old f"));
        QCOMPARE(f.value("select Template from [Default]").toString(), QStringLiteral("Default"));
        return;
    }
    QVERIFY(f.prompts().messages().isEmpty());
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(column("Template"), applied);
    // Colours are stored in lower case, hence toLower here, while the header texts below keep
    // their capitals.
    QCOMPARE(column("TDBdColor"), "#" + applied.toLower());
    QCOMPARE(column("Cpgheader"), "c " + applied);
    QCOMPARE(column("FpgHeader"), "f " + applied);
    // The tick boxes were left alone, so this pins that the window opens set to make the applied
    // theme the default.
    QCOMPARE(f.value("select Template from [Default]").toString(), applied);
}

void TestThemesGateway::returnOnTheThemeListPressesNoButton()
{
    // The window has no default button: Return on the list neither starts
    // "Integrate New Presentation Theme" nor applies nor cancels.
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1"});
    f.writeThemeFile("defaultcolors.txt", "thumbbdrcolor=#123456\r\n", "Amber");
    CurrentProjectId = "pk";
    FrmTemplate w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(w.LstTemplate->hasFocus(), 60000);
    // Both flags are checked because a push button inside a QDialog is auto-default unless told
    // otherwise, and Return would then press it even if no default was set.
    for (QPushButton* b : w.findChildren<QPushButton*>())
        QVERIFY2(!b->isDefault() && !b->autoDefault(), qPrintable(b->objectName()));
    // The theme is picked first so that the test means something: with a pick in place, a Return
    // that reached the OK button would apply Amber and close the window.
    QTest::keyClick(w.LstTemplate, Qt::Key_Space);
    QTest::keyClick(w.LstTemplate, Qt::Key_Return);
    // Lets anything the key press may have queued run before the checks that nothing happened.
    QCoreApplication::processEvents();
    QVERIFY(w.isVisible());
    QVERIFY(f.prompts().messages().isEmpty());
    QCOMPARE(f.value("select Template from CustomCD where ProjectId = 'pk'").toString(), QStringLiteral("Default"));
}

// Copies a theme folder into the library and checks what is taken, what is left behind and what
// happens to links. An empty return value means success, and a refusal returns the message text.
void TestThemesGateway::integrate()
{
    ProjActionsFixture f;
    f.env().writeFile("src/Mine/index.html", "<html></html>");
    f.env().writeFile("src/Mine/products.htm", "x");
    f.env().writeFile("src/Mine/t_files/defaultcolors.txt", "thumbbgcolor=#FFFFFF\r\n");
    const QString secret = f.env().writeFile("outside/secret.txt", "secret");
    const QString inside = QDir(f.env().drive()).filePath("src/Mine/t_files/defaultcolors.txt");
    // Three links are planted: a file and a folder that lead outside the theme, and colours.txt,
    // which points to a file within it.
    QVERIFY(QFile::link(secret, QDir(f.env().drive()).filePath("src/Mine/leak.txt")));
    QVERIFY(QFile::link(QDir(f.env().drive()).filePath("outside"), QDir(f.env().drive()).filePath("src/Mine/leakdir")));
    QVERIFY(QFile::link(inside, QDir(f.env().drive()).filePath("src/Mine/colours.txt")));
    f.env().writeFile("src/Plain/readme.txt", "no index");

    // The message names the folder itself, not its full path, and a refused folder must leave
    // nothing in the library.
    QCOMPARE(IntegrateTheme(QDir(f.env().drive()).filePath("src/Plain")),
             QStringLiteral("specified folder (Plain) does not contain index.htm or index.html file"));
    QVERIFY(!QFileInfo::exists(QDir(library(f)).filePath("Plain")));

    QCOMPARE(IntegrateTheme(QDir(f.env().drive()).filePath("src/Mine")), QString());
    const QDir copy(QDir(library(f)).filePath("Mine"));
    QVERIFY(copy.exists("index.html"));
    QVERIFY(copy.exists("t_files/defaultcolors.txt"));
    // The products page is left out of the copy, and the check after it makes sure that it still
    // exists in the source folder.
    QVERIFY(!copy.exists("products.htm"));
    QVERIFY(QFileInfo::exists(QDir(f.env().drive()).filePath("src/Mine/products.htm")));
    // Links that lead out of the theme folder are not followed, so neither secret.txt nor the
    // outside folder ends up in the library.
    QVERIFY(!QFileInfo::exists(copy.filePath("leak.txt")));
    QVERIFY(!QFileInfo::exists(copy.filePath("leakdir")));
    // A link that stays inside the theme is copied as a regular file, so the copy does not depend
    // on the source folder.
    QVERIFY(QFileInfo(copy.filePath("colours.txt")).isFile());
    QVERIFY(!QFileInfo(copy.filePath("colours.txt")).isSymLink());
    // Adding it again replaces the files.
    f.env().writeFile("src/Mine/index.html", "<html>new</html>");
    // The page was rewritten just before. QFile::copy does not overwrite an existing file, so the
    // old copy has to be replaced explicitly for the new text to show up.
    QCOMPARE(IntegrateTheme(QDir(f.env().drive()).filePath("src/Mine")), QString());
    QFile index(copy.filePath("index.html"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    QCOMPARE(index.readAll(), QByteArray("<html>new</html>"));
}

void TestThemesGateway::gatewayApply_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("option");
    QTest::addColumn<QStringList>("picked");
    QTest::addColumn<QList<int>>("groups");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("type");            // Gatewaypagetype afterwards
    QTest::addColumn<QStringList>("rows");    // "type:Pictid:sequenceno" afterwards
    QTest::addColumn<QStringList>("images");  // the presentation's products afterwards

    // The stored rows in the order the test reads them back, by Pictid: dc2 in group 2, then dc3
    // as a single pick of type 0.
    const QStringList before = {"2:dc2:1", "0:dc3:1"};
    const QStringList products = {"dc1", "dc2", "dc3"};
    // Option 0 needs no products, so the presentation's stored gateway rows are all removed.
    QTest::newRow("first page") << 1 << 0 << QStringList{} << QList<int>{} << "" << 0 << QStringList{} << products;
    // The sequence number is the place in the picked list: dc3 gets 1, dc1 gets 2 and dc2 gets 3.
    // The rows are listed by Pictid, which is why dc1 comes first here.
    QTest::newRow("three picked") << 1 << 1 << QStringList{"dc3", "dc1", "dc2"} << QList<int>{} << "" << 1
                                  << QStringList{"0:dc1:2", "0:dc2:3", "0:dc3:1"} << products;
    QTest::newRow("empty pick refused") << 1 << 1 << QStringList{} << QList<int>{}
                                        << "There is no product in selection list. First select products and include them in selection list for the operation"
                                        << 5 << before << products;
    // Choosing group 2 keeps its row for dc2, while the type 0 row for dc3 goes because it is not
    // part of a chosen group.
    QTest::newRow("groups: hot kept, others cleared") << 1 << 2 << QStringList{} << QList<int>{2} << "" << 2
                                                      << QStringList{"2:dc2:1"} << products;
    QTest::newRow("no group refused") << 1 << 2 << QStringList{} << QList<int>{}
                                      << "Select atleast one special group for gateway page construction" << 5 << before << products;
    // Group 2 has a row but group 1 has none, and one empty group is enough to refuse the whole
    // call. Type 5 and both old rows must survive.
    QTest::newRow("group without rows refused, nothing written") << 1 << 2 << QStringList{} << QList<int>{1, 2}
                                                                 << "There is no product in selected presentation with special flag as New Item"
                                                                 << 5 << before << products;
    // For kind 7 the pick also replaces the presentation's own products: Images shrinks from dc1,
    // dc2 and dc3 to dc2. The kind 1 rows above keep all three.
    QTest::newRow("eCampaign takes the picked products") << 7 << 1 << QStringList{"dc2"} << QList<int>{} << "" << 1
                                                         << QStringList{"0:dc2:1"} << QStringList{"dc2"};
}

void TestThemesGateway::gatewayApply()
{
    QFETCH(int, kind);
    ProjActionsFixture f;
    // The apostrophe in the project id checks that the id is handled as data in each statement
    // ApplyGateway runs.
    f.managed("p'k", "Spring", kind, {"dc1", "dc2", "dc3"});
    f.managed("other", "Other", 1, {"dc1"});
    // Type 5 is not the result of a successful row, so finding it afterwards means that nothing
    // was written. There is no where clause, so both projects get it.
    DbConnection.execute("update CustomCD set Gatewaypagetype = 5");
    // Both projects get the same rows, so a delete or update that forgot the project id would show
    // up in the second one.
    for (const QString& p : {QStringLiteral("p'k"), QStringLiteral("other")}) {
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", p}, {"Pictid", "dc3"}, {"type", 0}, {"sequenceno", 1}});
        f.insert("tblProjectgatewaypgimgs", {{"Projectid", p}, {"Pictid", "dc2"}, {"type", 2}, {"sequenceno", 1}});
    }
    QFETCH(int, option);
    QFETCH(QStringList, picked);
    QFETCH(QList<int>, groups);
    const QString header = QStringLiteral("<b>It's new</b>");
    QTEST(ApplyGateway("p'k", kind, option, picked, groups, header), "message");
    QTEST(f.value("select Gatewaypagetype from CustomCD where ProjectId = ?", {"p'k"}).toInt(), "type");
    QStringList rows;
    for (const QVariantList& r : DbConnection.query("select type || ':' || Pictid || ':' || sequenceno from tblProjectgatewaypgimgs where Projectid = ? order by Pictid, type", {"p'k"}).rows())
        rows << r.value(0).toString();
    QTEST(rows, "rows");
    QTEST(f.ids("Images", "ProjectId", "p'k", "PictId"), "images");
    QFETCH(QString, message);
    // The header is stored only when the call succeeds. After a refusal the column is still empty,
    // as the fixture left it.
    QCOMPARE(f.value("select Cpgheader from CustomCD where ProjectId = ?", {"p'k"}).toString(), message.isEmpty() ? header : QString());
    QCOMPARE(f.count("tblProjectgatewaypgimgs", "Projectid = 'other'"), 2);
}

// Follows the settings window through three openings: a stored choice that does not suit the
// presentation, stored picks that are changed and applied, and a project without settings.
void TestThemesGateway::gatewayWindow()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 4, {"dc1", "dc2", "dc3"});
    DbConnection.execute("update CustomCD set Gatewaypagetype = 2, Cpgheader = NULL");
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", "pk"}, {"Pictid", "dc2"}, {"type", 2}, {"sequenceno", 1}});
    CurrentProjectId = "pk";
    CurrentProjectType = 4;
    frmGatewaypage w;
    // The window is never shown in this test, so the activation step that loads the stored
    // settings is called by hand.
    w.Form_Activate();
    // A stored group page on an eAlbum opens as the first page; nothing is written yet.
    QVERIFY(w.optGatewaypagetype[0]->isChecked());
    QVERIFY(!w.optGatewaypagetype[2]->isEnabled());
    for (QCheckBox* c : w.chkGrouping)
        QVERIFY(!c->isChecked());
    QVERIFY(w.txtCPgHeader->toPlainText().isEmpty());
    // isEnabledTo leaves the panel's own state out of account, so a box's own setting can be read
    // even while the whole panel is disabled.
    QVERIFY(w.chkGrouping[0]->isEnabledTo(w.SSPanel3));    // dc1, dc3 are new
    QVERIFY(!w.chkGrouping[2]->isEnabledTo(w.SSPanel3));   // no speciality product
    QCOMPARE(w.Candidates.Count(1), 3);
    // Closing without Apply must keep the stored type 2, although the window displayed the first
    // page option.
    w.reject();
    QCOMPARE(f.value("select Gatewaypagetype from CustomCD where ProjectId = 'pk'").toInt(), 2);

    // Stored picks come back in order; Apply through the window.
    DbConnection.execute("update CustomCD set Gatewaypagetype = 1");
    DbConnection.execute("delete from tblProjectgatewaypgimgs");
    // The sequence numbers put dc3 before dc1, the reverse of their ids, so loading by id instead
    // of by sequence would fail the check below.
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", "pk"}, {"Pictid", "dc3"}, {"sequenceno", 1}});
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", "pk"}, {"Pictid", "dc1"}, {"sequenceno", 2}});
    frmGatewaypage w2;
    w2.Form_Activate();
    QVERIFY(w2.optGatewaypagetype[1]->isChecked());
    QCOMPARE(PickListKeys(w2.Picked), QStringList({"dc3", "dc1"}));
    w2.txtCPgHeader->setPlainText("it's");
    w2.cmdOk_Click();
    QCOMPARE(w2.result(), int(QDialog::Accepted));
    QCOMPARE(f.value("select Cpgheader from CustomCD where ProjectId = 'pk'").toString(), QStringLiteral("it's"));

    // Without a design settings row the window closes at once.
    CurrentProjectId = "nothing";
    frmGatewaypage w3;
    w3.Form_Activate();
    // There is nothing to edit for an unknown project, and the window reports this through
    // Unloaded.
    QVERIFY(w3.Unloaded);
}

// Both headers hold carriage returns, which a QTextEdit does not give back: toPlainText separates
// lines with LF alone. Storing the edit's text as it stands would change them.
void TestThemesGateway::gatewayHeaderSurvivesApply_data()
{
    QTest::addColumn<QString>("header");
    QTest::newRow("CR LF lines") << QString("<b>Spring</b>\r\n<i>fair</i>\r\n");
    QTest::newRow("lone CR") << QString("<b>Spring</b>\r<i>fair</i>");
}

void TestThemesGateway::gatewayHeaderSurvivesApply()
{
    // Apply with the header untouched stores it back byte for byte.
    QFETCH(QString, header);
    ProjActionsFixture f;
    f.managed("pk", "Spring", 4, {"dc1", "dc2", "dc3"});
    DbConnection.execute("update CustomCD set Gatewaypagetype = 1, Cpgheader = ?", {header});
    // One stored pick is needed because option 1 with an empty pick list is refused, and the
    // window would then not be accepted.
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", "pk"}, {"Pictid", "dc3"}, {"sequenceno", 1}});
    CurrentProjectId = "pk";
    CurrentProjectType = 4;
    frmGatewaypage w;
    // Showing the window loads the settings here, so the test takes the same path as a user and
    // does not call Form_Activate.
    w.show();
    QVERIFY(w.optGatewaypagetype[1]->isChecked());
    QTest::mouseClick(w.cmdOk, Qt::LeftButton);
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(f.value("select Cpgheader from CustomCD where ProjectId = 'pk'").toString(), header);
}

// Runs one window through add, move and remove. The steps build on each other, so a changed step
// alters the lists expected after it. Argument 0 acts on the selected rows and 1 on the whole
// list; for CmdMove_Click, 0 is up and 1 is down.
void TestThemesGateway::gatewayListOperations()
{
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1", "dc2", "dc3"});
    CurrentProjectId = "pk";
    CurrentProjectType = 1;
    frmGatewaypage w;
    w.Form_Activate();
    QCOMPARE(PickListKeys(w.Candidates), QStringList({"dc1", "dc2", "dc3"}));
    // View rows 2 and 0 are dc3 and dc1. They are picked in the order of selection, not in list
    // order.
    selectRows(w.tdblSelectionlist, {2, 0});
    w.cmdAdditems_Click(0);
    QCOMPARE(PickListKeys(w.Picked), QStringList({"dc3", "dc1"}));
    // A key already picked, in any letter case, is not added again.
    w.Candidates.SetValue(3, 1, "DC3");
    selectRows(w.tdblSelectionlist, {2});
    w.cmdAdditems_Click(0);
    QCOMPARE(PickListKeys(w.Picked), QStringList({"dc3", "dc1"}));
    // Up on the first row does nothing; down moves and the selection follows.
    selectRows(w.tdblSelecteditemlist, {0});
    w.CmdMove_Click(0);
    QCOMPARE(PickListKeys(w.Picked), QStringList({"dc3", "dc1"}));
    // Row 0 is still selected after the refused move up. Moving down swaps dc3 with dc1, and the
    // current row goes with it to row 1, so the next move down starts from the last row.
    w.CmdMove_Click(1);
    QCOMPARE(PickListKeys(w.Picked), QStringList({"dc1", "dc3"}));
    QCOMPARE(w.tdblSelecteditemlist->currentIndex().row(), 1);
    w.CmdMove_Click(1);   // last row
    QCOMPARE(PickListKeys(w.Picked), QStringList({"dc1", "dc3"}));
    selectRows(w.tdblSelecteditemlist, {0});
    w.cmdRemoveitems_Click(0);
    QCOMPARE(PickListKeys(w.Picked), QStringList{"dc3"});
    // Adding everything leaves the picks in candidate order, dc1, dc2, dc3, even though dc3 was
    // already picked.
    w.cmdAdditems_Click(1);
    QCOMPARE(PickListKeys(w.Picked), QStringList({"dc1", "dc2", "dc3"}));
    w.cmdRemoveitems_Click(1);
    QVERIFY(PickListKeys(w.Picked).isEmpty());
}

void TestThemesGateway::pickerSave_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<bool>("addAll");
    QTest::addColumn<QStringList>("rows");
    // Products dc1 and dc3 are new, so they become type 1 rows numbered 1 and 2. The type 0 and
    // type 2 rows belong to other choices and must stay.
    QTest::newRow("new items, all") << 1 << true << QStringList{"0:dc1:1", "1:dc1:1", "1:dc3:2", "2:dc2:1"};
    // Saving an empty group 2 deletes its dc2 row and leaves the type 0 row for dc1 alone.
    QTest::newRow("hot items emptied") << 2 << false << QStringList{"0:dc1:1"};
}

void TestThemesGateway::pickerSave()
{
    QFETCH(int, group);
    QFETCH(bool, addAll);
    ProjActionsFixture f;
    f.managed("pk", "Spring", 1, {"dc1", "dc2", "dc3"});
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", "pk"}, {"Pictid", "dc1"}, {"type", 0}, {"sequenceno", 1}});
    f.insert("tblProjectgatewaypgimgs", {{"Projectid", "pk"}, {"Pictid", "dc2"}, {"type", 2}, {"sequenceno", 1}});
    CurrentProjectId = "pk";
    // The group is passed through a static member that has to be set before the picker is built,
    // since the title checked below already depends on it.
    frmGatewaypage::groupType = group;
    frmSelgroupitems picker;
    QCOMPARE(picker.windowTitle(), group == 1 ? QStringLiteral("New items") : QStringLiteral("Hot items"));
    if (addAll)
        picker.cmdAdditems_Click(1);
    else
        picker.cmdRemoveitems_Click(1);
    picker.cmdOk_Click();
    QStringList rows;
    for (const QVariantList& r : DbConnection.query("select type || ':' || Pictid || ':' || sequenceno from tblProjectgatewaypgimgs where Projectid = 'pk' order by type, sequenceno").rows())
        rows << r.value(0).toString();
    QTEST(rows, "rows");
}

// QTEST_MAIN supplies main with the application object the windows need. The moc file is included
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestThemesGateway)
#include "tst_themes_gateway.moc"
