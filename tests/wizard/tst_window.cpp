// The design settings wizard on a fresh database: the record round trip, the
// enabling by kind, Finish in one transaction, the Catalog Product page and
// the three dialogs.
#include "../presentations/PresentationFixture.h"
#include "../support/NumberLocales.h"

#include "core/SharedState.h"
#include "imaging/ColorConversions.h"
#include "presentations/FrmWizard.h"
#include "presentations/WizardDialogs.h"

#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest>

namespace {

// The one presentation that the helpers and tests work on. FrmWizard takes no id, so open() hands
// this value over through CurrentProjectId.
const QString P = QStringLiteral("icatalogdc1");

// A design settings record in canonical stored forms, so that loading and
// saving it without a change must give the same row back.
QVariantMap goldenRow()
{
    // Flags are stored as -1 for on and 0 for off. Colours are deliberately spelled in several
    // ways ("2196BD", "#2196BD", "#2196bd") and one font format has no caret: the round trip must
    // give back the stored text itself, not a tidied equivalent. CreateFullPage -1 with
    // Fullpgpickfrom 0 keeps the two last pages enabled; other tests override these columns to
    // turn them off.
    QVariantMap r{{"ProjectId", P},
                  {"Catalogtype", 0},
                  {"CreateFullPage", -1},
                  {"Fullpgpickfrom", 0},
                  {"Cataloglangcode", "fr"},
                  {"Thumbspickfrom", 0},
                  {"ThumbSize", 96},
                  {"Imgspickfrom", 0},
                  {"catalogpgswidth", 0},
                  {"catalogpgsalign", 1},
                  {"Sortby", 2},
                  {"SortOrder", 1},
                  {"Comp", 75},
                  {"SPage", 0},
                  {"ColPage", 5},
                  {"RowPage", 7},
                  {"cellpad", 2},
                  {"cellspace", 3},
                  {"CellHAlign", "Right"},
                  {"CellVAlign", "Bottom"},
                  {"Pview", "1"},
                  {"NaviP", 1},
                  {"ToolTip", "xxCatNamexx"},
                  {"IStyle", "1"},
                  {"Fittoscreen", -1},
                  {"IPageTitle", "xxCodexx"},
                  {"IAddText", "my alt text"},
                  {"ImgMap", -1},
                  {"IncludeOnlyMapImg", -1},
                  {"IPageImgColor", 0},
                  {"IPBackGround", ""},
                  {"PageImgColor", 0},
                  {"PBackGround", "2196BD"},
                  {"TableImgColor", 0},
                  {"TableBackGround", "#2196BD"},
                  {"TDBorder", -1},
                  {"TDBdWidth", 3},
                  {"TDBdColor", "#112233"},
                  {"TDBgColor", ""},
                  {"TableBorder", -1},
                  {"TableBdrWidth", 4},
                  {"TableBdrColor", "#445566"},
                  {"CatBColor", "2196BD"},
                  {"FullContentcontainerbgcolor", "#2196bd"},
                  {"CPgCFformat", "<font face=Verdana size=2 color=000000>quisp</font>^Name=Verdana size=2 color=#000000"},
                  {"CpgVFformat", "no caret here"},
                  {"Cpgheader", "<b>gate</b>"},
                  {"FpgHeader", "<i>detail</i>"},
                  {"NevigationPenWisth", 25.5},
                  {"NevigationPenWisthin", -1},
                  {"PStyle", 0},
                  {"Categorywise", -1},
                  {"Collectionwise", 0},
                  {"Allimages", -1},
                  {"Newitem", -1},
                  {"Hotitem", 0},
                  {"Specialty", -1},
                  {"Specialoffer", 0},
                  {"Zoomview", -1},
                  {"Enlargeview", 0},
                  {"Additionalimgs", -1},
                  {"Seealso", -1},
                  {"Annexure", 0},
                  {"Externalfiles", -1}};
    // Alternating values, so that two neighbouring boxes swapped on load or save would show up.
    // Even places are on: ShowCode, ShowPrice, ShowVolume and Showweight get -1, the other three
    // get 0. ShowVolume, at index 4, is the one that the tests look up as ChkShow[4].
    const char* shows[] = {"ShowCode", "ShowName", "ShowPrice", "ShowDimen", "ShowVolume", "Shownotes", "Showweight"};
    for (int i = 0; i < 7; ++i)
        r.insert(shows[i], i % 2 ? 0 : -1);
    const char* ishows[] = {"IShowCode",          "IShowName",          "IShowPrice",         "IShowDimen",
                            "IShowVolume",        "IShowNotes",         "IShowAdditioninfo1", "IShowAdditioninfo2",
                            "IShowAdditioninfo3", "IShowAdditioninfo4", "IShowAdditioninfo5", "IShowBriefnotes",
                            "IShowweight"};
    // Every third column is on: indexes 0, 3, 6, 9 and 12, that is IShowCode, IShowDimen,
    // IShowAdditioninfo1, IShowAdditioninfo4 and IShowweight. The bound has to follow the length
    // of the array above.
    for (int i = 0; i < 13; ++i)
        r.insert(ishows[i], i % 3 ? 0 : -1);
    // Blocks count from 1 to 8, and BlockColumns() gives the six column names of a block in a
    // fixed order that the indexes below rely on. The values carry the block number, so a block
    // saved into another block's columns is noticed.
    for (int b = 1; b <= 8; ++b) {
        const QStringList c = NavigationGroup::BlockColumns(b);
        r.insert(c[0], b % 2 ? -1 : 0);
        // Both %1 marks take the same number: block 2 gets "#000022". Block 3 has no colour here
        // and block 4 none in c[3], which covers the empty case for each of the two columns.
        r.insert(c[1], b == 3 ? QString("") : QStringLiteral("#0000%1%1").arg(b));
        r.insert(c[2], b);
        r.insert(c[3], b == 4 ? QString() : QStringLiteral("%1%1FFFF").arg(b));
        r.insert(c[4], QStringLiteral("<font face=x>quisp</font>^Name=x size=%1").arg(b));
        // Block 5 alone has a lower-case "center"; the spelling must come through loading and
        // saving as it is.
        r.insert(c[5], b == 5 ? QString("center") : QString("Left"));
    }
    return r;
}

// Reads the design record back as a map from column name to value. The names come from the
// recordset, so comparisons also cover CustomCD columns that goldenRow() does not set. Each call
// queries again and therefore sees what is stored now.
QVariantMap rowOf(const QString& projectId)
{
    const zk::Recordset rs = DbConnection.query(QStringLiteral("select * from CustomCD where ProjectId = ?"), {projectId});
    QVariantMap m;
    for (int i = 0; i < rs.fieldCount(); ++i)
        m.insert(rs.fieldName(i), rs.value(i));
    return m;
}

// Makes two stored values comparable as text. A null becomes "<null>", so a column that turns from
// null into an empty string counts as a change, while an integer 3 and the text "3" count as
// equal.
QString text(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("<null>") : v.toString();
}

}  // namespace

// Drives the real wizard and its dialogs against a database that is new for each run. A test that
// opens the wizard writes its record with designRecord() first, then calls open(), works the
// controls or calls the click handlers directly, and checks the stored rows through rowOf() or the
// fixture. Besides the database, the tests share global state with the program: CurrentProjectId,
// ProjectListStale, the Chosen and Format variables and the static dialog hooks.
class TestWizardWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<PresentationFixture> fx;

    // A presentation with a design record; `more` overrides golden columns.
    void designRecord(const QVariantMap& more = {}, const QString& id = P)
    {
        // The overrides go in last and so win over the golden values, the project id included. A
        // null QVariant in `more` replaces the golden value by null: {"Sortby", QVariant()} stores
        // no sort field instead of 2.
        QVariantMap r = goldenRow();
        r.insert("ProjectId", id);
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            r.insert(it.key(), it.value());
        fx->insert("CustomCD", r);
    }
    std::unique_ptr<FrmWizard> open()
    {
        // The id has to be in place before the constructor runs, as it is not passed in. The
        // caller owns the window, so leaving the caller's scope destroys it.
        CurrentProjectId = P;
        auto w = std::make_unique<FrmWizard>();
        w->show();
        return w;
    }
    // The page Next stops on when walked from page 0.
    static int nextStop(FrmWizard& w)
    {
        // Clicks Next until the button goes disabled. With eight pages at most seven clicks are
        // needed; the limit of 10 only keeps a Next that never goes disabled from looping for
        // ever. The wizard is left on the page where the walk ended.
        w.SSIndexTab1->setCurrentIndex(0);
        for (int i = 0; i < 10 && w.CmdNext->isEnabled(); ++i)
            w.CmdNext_Click();
        return w.SSIndexTab1->currentIndex();
    }

private slots:
    // Qt Test calls this before every test function and again before every data row, so no row
    // sees what an earlier one stored.
    void init()
    {
        fx = std::make_unique<PresentationFixture>();
        // The hooks are static and outlive a test. Resetting them here removes any replacement set
        // by an earlier run, and an empty stub returns at once without choosing anything, which
        // the wizard takes as a cancelled dialog.
        WizardDialogs::ShowColorDialog = [](QWidget*) {};
        WizardDialogs::ShowBackgroundDialog = [](QWidget*) {};
        WizardDialogs::ShowFormattingDialog = [](QWidget*) {};
        // Questions without a queued answer get No, so a plain Finish does not go on to publish.
        // Tests that need consent queue an answer or change this default.
        fx->prompts().setDefaultAnswer(zk::MsgResult::No);
        fx->category("A", "Root", "Alpha");
        fx->product("dc1", "A", "C1");
        fx->product("dc2", "A", "C2");
        fx->product("dc3", "A", "C3");
        fx->presentation(P, "Spring", {"dc1", "dc2", "dc3"});
        // Fixed dates in the past make a change visible: a successful Finish moves DtModified to
        // today, a failed one must leave 2006-01-02. DtCreated feeds the date label that the round
        // trip test checks.
        DbConnection.execute("update Project set DtCreated = '2005-03-07 10:00:00', DtModified = '2006-01-02' "
                             "where IdProject = ?",
                             {P});
    }
    // The tests hold their wizards in local variables, so the windows are gone before the fixture
    // is dropped here.
    void cleanup() { fx.reset(); }

    // The golden record, and the same with header strings whose line ends a
    // text box does not keep by itself.
    void goldenRecordRoundTrips_data()
    {
        QTest::addColumn<QVariantMap>("headers");
        QTest::newRow("golden") << QVariantMap();
        // One header ends with a line break and the other does not, so both a lost and an added
        // final line end would be found.
        QTest::newRow("CR LF header lines")
            << QVariantMap{{"Cpgheader", "<b>gate</b>\r\n<i>way</i>\r\n"}, {"FpgHeader", "<p>a</p>\r\n<p>b</p>"}};
        // Here a lone CR stands between two lines in one header, and in the other it ends a text
        // that also holds a CR LF. The two kinds must not be made alike.
        QTest::newRow("lone CR in headers")
            << QVariantMap{{"Cpgheader", "<b>gate</b>\r<i>way</i>"}, {"FpgHeader", "<p>a</p>\r\n<p>b</p>\r"}};
    }
    void goldenRecordRoundTrips()
    {
        QFETCH(QVariantMap, headers);
        designRecord(headers);
        // Taken from the database rather than from goldenRow(), so that columns left to their
        // defaults and any conversion done on insert are part of the comparison.
        const QVariantMap before = rowOf(P);
        auto w = open();
        QCOMPARE(w->Label29->text(), QString("Spring"));
        // DtCreated is 2005-03-07, hence "07-" in front and "-05" at the end. The month between
        // them is not checked.
        QVERIFY(w->Label27->text().startsWith("Created Date 07-"));
        QVERIFY(w->Label27->text().endsWith("-05"));
        // Colour fields keep the stored text in their tag and show its colour.
        QCOMPARE(w->listing->TxtTBgColor->tag, QString("#2196BD"));
        QCOMPARE(w->listing->TxtPBgColor->tag, QString("2196BD"));
        // "2196BD" and "#2196BD" must be read as the same colour, though each tag keeps its own
        // spelling.
        QCOMPARE(w->listing->TxtPBgColor->backColor(), w->listing->TxtTBgColor->backColor());
        QCOMPARE(w->thumbs->TxtCBgColor->text(), QString("No color"));
        QCOMPARE(w->detail->CombPgTitle->currentIndex(), 1);          // xxCodexx on the long list
        QCOMPARE(w->detail->TxtIAltText->text(), QString("my alt text"));
        QCOMPARE(w->detail->CombFullpgAltTxt->currentIndex(), 2);
        QCOMPARE(w->features->tdbcCataloglanguage->currentData().toString(), QString("fr"));
        // Index 4 is ShowVolume, stored as -1. With Pview "1" the box can be used;
        // nullsLoadAsDesigned() covers Pview "0", where it is locked.
        QVERIFY(w->listing->ChkShow[4]->isEnabled() && w->listing->ChkShow[4]->isChecked());   // table view
        QCOMPARE(w->navigation->blocks[5].align, QString("center"));

        QVERIFY(w->cmdFinish_Click());
        const QVariantMap after = rowOf(P);
        // Nothing was edited, so every column must read as before. On a mismatch the message names
        // the column with its old and new text.
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(text(after.value(it.key())) == text(it.value()),
                     qPrintable(it.key() + ": " + text(it.value()) + " -> " + text(after.value(it.key()))));
        QCOMPARE(fx->value("select DtModified from Project where IdProject = ?", {P}).toString(),
                 QDate::currentDate().toString(Qt::ISODate));
        // Only a Finish that succeeded marks the project list as out of date;
        // finishFailureWritesNothing() checks the opposite.
        QVERIFY(ProjectListStale);
    }

    // The number boxes of the thumbnail, listing and navigation pages: fill,
    // Finish, reopen, Finish untouched, reopen - the stored value is the
    // typed number and neither it nor the shown text moves.
    void numberBoxesRoundTrip_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        const struct {
            const char* box;
            const char* column;
            bool zero;   // 0 is kept (columns and rows turn 0 into their default; the pen width ignores it)
        } boxes[] = {
            {"TxtCBdWidth", "TDBdWidth", true},  {"TxtComp", "Comp", true},         {"TxtTCol", "ColPage", false},
            {"TxtTRow", "RowPage", false},        {"TxtCellPad", "cellpad", true},   {"TxtCellSpace", "cellspace", true},
            {"TxtTBdWidth", "TableBdrWidth", true}, {"NumEditNPW", "NevigationPenWisth", false},
        };
        for (const auto& b : boxes) {
            // The pane width is the only box in the list that is not limited to whole numbers, so
            // it gets a different set of typed samples.
            const bool whole = QByteArray(b.box) != "NumEditNPW";
            for (const TypedNumber& n : TypedNumbers(whole)) {
                if (!b.zero && n.value == 0)
                    continue;
                // The row name joins box, locale and sample label, which tells a failing
                // combination apart from the others.
                QTest::addRow("%s %s %s", b.box, qPrintable(n.locale), qPrintable(n.label))
                    << QString::fromLatin1(b.box) << QString::fromLatin1(b.column) << n.locale << n.typed << n.value;
            }
        }
    }
    void numberBoxesRoundTrip()
    {
        QFETCH(QString, box);
        QFETCH(QString, column);
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(double, value);
        // Stays in force to the end of the function, so filling, both reopenings and the expected
        // text all use the same number format.
        const LocaleScope scope(locale);
        designRecord();
        // Each opened wizard has its own edit boxes, so the name is looked up again for the window
        // passed in. A name missing from this map yields a null pointer, which the callers use
        // unchecked: a new entry in the data list needs one here too.
        const auto lineOf = [&box](FrmWizard& w) -> QLineEdit* {
            const QMap<QString, QLineEdit*> boxes{
                {"TxtCBdWidth", w.thumbs->TxtCBdWidth}, {"TxtComp", w.thumbs->TxtComp},
                {"TxtTCol", w.thumbs->TxtTCol},         {"TxtTRow", w.thumbs->TxtTRow},
                {"TxtCellPad", w.thumbs->TxtCellPad},   {"TxtCellSpace", w.thumbs->TxtCellSpace},
                {"TxtTBdWidth", w.listing->TxtTBdWidth}, {"NumEditNPW", w.navigation->NumEditNPW}};
            return boxes.value(box);
        };
        const auto shown = [&](FrmWizard& w) { return lineOf(w)->text(); };
        const auto stored = [&] { return rowOf(P).value(column).toDouble(); };
        {
            // The inner scope destroys the window before the next one opens, so the later text can
            // only come from the stored record.
            auto w = open();
            QLineEdit* edit = lineOf(*w);
            // Replacing the selection with insert() passes the box's validator, as typing does;
            // setText() would bypass it and accept text that a user could not enter.
            edit->selectAll();
            edit->insert(typed);
            QCOMPARE(edit->text(), typed);   // the box takes what the desktop's user types
            // insert() does not raise this signal, which normally comes with Return or loss of
            // focus, so the test sends it itself.
            emit edit->editingFinished();
            QVERIFY(w->cmdFinish_Click());
        }
        const double first = stored();
        QCOMPARE(first, value);
        QString shownFirst;
        {
            auto w = open();
            shownFirst = shown(*w);
            QVERIFY(w->cmdFinish_Click());
        }
        // The pane width shows as many decimals as it has, the others none.
        QCOMPARE(shownFirst, ShownNumber(value, box == "NumEditNPW" ? -1 : 0, locale));
        QCOMPARE(stored(), first);
        // The third opening shows the record after an untouched Finish. A rounding or formatting
        // step that shifts the text a little on each save would show up here.
        auto w = open();
        QCOMPARE(shown(*w), shownFirst);
    }

    // The navigation pane width: a record without a width above 0 shows 23
    // and an untouched Finish stores it; an emptied box, or 0, stores nothing
    // and the record keeps its width.
    void paneWidthBox_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("typed");   // "-": the box is left as shown
        QTest::addColumn<QVariant>("after");
        const QVariant null;
        // A null for `after` means that the column must still be null. The first three rows show
        // that null, blank and negative widths all count as no width.
        QTest::newRow("null, untouched") << null << "23" << "-" << QVariant(23.0);
        QTest::newRow("blank, untouched") << QVariant("  ") << "23" << "-" << QVariant(23.0);
        QTest::newRow("negative, untouched") << QVariant(-5) << "23" << "-" << QVariant(23.0);
        QTest::newRow("width, untouched") << QVariant(25.5) << "25.5" << "-" << QVariant(25.5);
        QTest::newRow("null, emptied") << null << "23" << "" << null;
        // Two spaces rather than an empty string: a blank box has to be treated like an emptied
        // one, so 25.5 stays.
        QTest::newRow("width, emptied") << QVariant(25.5) << "25.5" << "  " << QVariant(25.5);
        QTest::newRow("width, zero typed") << QVariant(25.5) << "25.5" << "0" << QVariant(25.5);
        QTest::newRow("width, typed") << QVariant(25.5) << "25.5" << "30" << QVariant(30.0);
    }
    void paneWidthBox()
    {
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QString, typed);
        QFETCH(QVariant, after);
        designRecord({{"NevigationPenWisth", stored}});
        auto w = open();
        QLineEdit* box = w->navigation->NumEditNPW;
        QCOMPARE(box->text(), shown);
        // With "-" the box gets neither text nor signal, so Finish works from what loading alone
        // put there.
        if (typed != "-") {
            box->selectAll();
            box->insert(typed);
            emit box->editingFinished();
        }
        QVERIFY(w->cmdFinish_Click());
        const QVariant width = rowOf(P).value("NevigationPenWisth");
        QCOMPARE(width.isNull(), after.isNull());
        if (!after.isNull())
            QCOMPARE(width.toDouble(), after.toDouble());
    }

    // Loads a record with gaps and old values, checks the defaults on screen, then makes one
    // change and checks what Finish writes for the fields that were never touched.
    void nullsLoadAsDesigned()
    {
        designRecord({{"Sortby", QVariant()},          {"NaviP", QVariant()},        {"NevigationPenWisthin", QVariant()},
                      {"NevigationPenWisth", QVariant()}, {"PStyle", QVariant()},     {"ToolTip", QVariant()},
                      {"TableImgColor", QVariant()},   {"TableBackGround", "C:/old/bgimages/checks_sand.bmp"},
                      {"CatBColor", "#ABCDEF"},        {"Pview", "0"},               {"ShowVolume", -1}});
        auto w = open();
        QCOMPARE(w->OptAsk->checkedId(), 0);                           // "Code"
        QCOMPARE(w->listing->OptPNavi->checkedId(), 2);                // "Both"
        QCOMPARE(w->navigation->SSOptNPW->checkedId(), 1);             // "In pixels"
        QCOMPARE(w->navigation->NumEditNPW->text(), QString("23"));
        QCOMPARE(w->grouping->optCollectiontype->checkedId(), 1);
        QCOMPARE(w->listing->CombThumbAltTxt->currentIndex(), 2);
        QVERIFY(w->listing->TxtPAltText->isEnabled());
        QCOMPARE(w->listing->OptTBg->checkedId(), 0);                  // picture
        QVERIFY(w->listing->TxtTBgPicture->text().endsWith("/bgimages/checks_sand.bmp"));
        QVERIFY(QFileInfo::exists(w->listing->TxtTBgPicture->text()));   // found again in our folder
        QVERIFY(!w->listing->ChkShow[4]->isEnabled());                  // matrix view: shown
        QVERIFY(w->listing->ChkShow[4]->isChecked());                   // checked but locked
        // The user turns grouping on and finishes without touching the pane colour.
        w->grouping->optCollectiontype->button(0)->setChecked(true);
        QVERIFY(w->grouping->chkCollectiongrouping[0]->isChecked());
        QVERIFY(w->cmdFinish_Click());
        // The defaults shown are now stored, in the column's own numbering where that differs from
        // the button's: sort button 0 is written as Sortby 1, and pen width button 1 as
        // NevigationPenWisthin 0. PStyle is 0 because of the button set above, not by default.
        const QVariantMap r = rowOf(P);
        QCOMPARE(r.value("Sortby").toInt(), 1);
        QCOMPARE(r.value("NaviP").toInt(), 2);
        QCOMPARE(r.value("NevigationPenWisthin").toInt(), 0);
        QCOMPARE(r.value("NevigationPenWisth").toDouble(), 23.0);
        QCOMPARE(r.value("PStyle").toInt(), 0);
        QCOMPARE(r.value("CatBColor").toString(), QString("#ABCDEF"));   // not wiped unseen
        // An empty and a null QString compare equal, so this accepts either a null or an empty
        // column.
        QCOMPARE(r.value("ToolTip").toString(), QString());
        // The locked box keeps its tick on saving; being disabled must not turn the stored flag
        // off.
        QCOMPARE(r.value("ShowVolume").toInt(), -1);
    }

    // Each row sets kind, detail page flag and page source, then lists the expected state. Removal
    // goes with kind 1 alone, whatever the detail pages do, and See also is enabled for kinds 4
    // and 7. In the eCampaign row page 5 is off while 6 and 7 are on, yet the stop is 4: Next does
    // not jump over a disabled page.
    void enablingByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("fullPage");
        QTest::addColumn<int>("pick");
        QTest::addColumn<int>("wizardKind");
        QTest::addColumn<QList<int>>("disabledTabs");
        QTest::addColumn<int>("stop");
        QTest::addColumn<bool>("removeAllowed");
        QTest::addColumn<bool>("seeAlsoEnabled");
        QTest::newRow("eKalto") << 1 << -1 << 0 << 1 << QList<int>{} << 7 << true << false;
        QTest::newRow("eOffer") << 2 << -1 << 0 << 2 << QList<int>{} << 7 << false << false;
        QTest::newRow("eAlbum") << 4 << -1 << 0 << 4 << QList<int>{} << 7 << false << true;
        QTest::newRow("eCampaign") << 7 << -1 << 0 << 7 << QList<int>{5} << 4 << false << true;
        QTest::newRow("no detail pages") << 0 << 0 << 0 << 0 << QList<int>{6, 7} << 5 << false << false;
        QTest::newRow("web detail pages") << 1 << -1 << 1 << 1 << QList<int>{6, 7} << 5 << true << false;
    }
    void enablingByKind()
    {
        QFETCH(int, kind);
        QFETCH(int, fullPage);
        QFETCH(int, pick);
        QFETCH(int, wizardKind);
        QFETCH(QList<int>, disabledTabs);
        QFETCH(int, stop);
        QFETCH(bool, removeAllowed);
        QFETCH(bool, seeAlsoEnabled);
        designRecord({{"Catalogtype", kind}, {"CreateFullPage", fullPage}, {"Fullpgpickfrom", pick}});
        auto w = open();
        QCOMPARE(w->WizardKind(), wizardKind);
        for (int t = 0; t < 8; ++t)
            QCOMPARE(w->SSIndexTab1->isTabEnabled(t), !disabledTabs.contains(t));
        QCOMPARE(nextStop(*w), stop);
        QCOMPARE(w->imgdelete->isEnabled(), removeAllowed);
        QCOMPARE(w->cmdRemovecollectionitem->isEnabled(), removeAllowed);
        QCOMPARE(w->features->chkSeealso->isEnabled(), seeAlsoEnabled);
        // The kind overrides the record here: the golden row has SPage 0 and a colour as table
        // background, but the single page box is ticked and the picture option is chosen.
        if (kind == 7) {
            QCOMPARE(w->listing->OptTBg->checkedId(), 0);
            QVERIFY(!w->listing->TxtTBgPicture->isReadOnly());
            QVERIFY(!w->listing->CmdTP->isEnabled());
            QVERIFY(w->thumbs->ChkSPage->isChecked());
            QVERIFY(!w->thumbs->TxtTCol->isEnabled());
        }
        // The golden row stores Newitem as -1, so loading has to clear the tick as well as lock
        // the box.
        if (kind == 2)
            QVERIFY(!w->features->chkNewitem->isChecked() && !w->features->chkNewitem->isEnabled());
        if (kind == 4)
            QVERIFY(!w->thumbs->optThumbnail->button(1)->isEnabled());
        // Back from page 1 reaches page 0 and disables Back.
        w->SSIndexTab1->setCurrentIndex(1);
        w->cmdBack_Click();
        QCOMPARE(w->SSIndexTab1->currentIndex(), 0);
        QVERIFY(!w->cmdBack->isEnabled());
    }

    // Makes Finish fail part way and checks that the design record, the product order and the
    // modified date are all as they were.
    void finishFailureWritesNothing()
    {
        designRecord();
        const QVariantMap before = rowOf(P);
        const QStringList orderBefore = fx->order(P);
        // SQLite fires this trigger when an update names NavHeaderbd. The abort undoes only the
        // failing statement; whatever Finish wrote earlier in the transaction stays until it is
        // rolled back, so unchanged rows below prove the rollback.
        DbConnection.execute("create trigger failpass before update of NavHeaderbd on CustomCD "
                             "begin select raise(abort, 'disk full'); end");
        auto w = open();
        w->thumbs->ChkSPage->setChecked(true);      // first pass column
        // Row 2 is dc3; moving it up gives Finish a changed order to write besides the changed
        // column.
        w->ImgList->setCurrentRow(2);
        w->CmdMove_Click(0);                        // product order
        QVERIFY(!w->cmdFinish_Click());
        QVERIFY(!fx->prompts().messages().isEmpty());   // the failure is shown
        QVERIFY(w->isVisible());
        QVERIFY(!ProjectListStale);
        QCOMPARE(rowOf(P), before);
        QCOMPARE(fx->order(P), orderBefore);
        QCOMPARE(fx->value("select DtModified from Project where IdProject = ?", {P}).toString(), QString("2006-01-02"));
    }

    void finishAsksAndPublishes()
    {
        designRecord();
        auto w = open();
        // Answers are used up in the order given, so these two must match the order of the
        // questions: first whether to publish, then multimedia or web.
        fx->prompts().answer(zk::MsgResult::Yes);      // publish now
        fx->prompts().answer(zk::MsgResult::No);       // web catalogue
        QVERIFY(w->cmdFinish_Click());
        const QStringList asked = fx->prompts().messages();
        QVERIFY(asked.contains("Do you want to publish catalog now?"));
        QVERIFY(asked.contains("Click Yes to create multimedia catalog or Click No to create web catalog"));
        QVERIFY(!CdBuildMode);
        // The publish step asks for the destination next (its folder browser is cancelled).
        QVERIFY(asked.contains("Provide valid destination path to publish catalog"));
    }

    void categoryTreeShapes()
    {
        // Products at level 1 (A), 3 (B > B1 > B11), 4 (C > C1 > C11 > C111) and in "Root".
        fx->category("B", "Root", "Beta");
        fx->category("B1", "B", "Beta one");
        fx->category("B11", "B1", "Beta one one");
        fx->category("C", "Root", "Gamma");
        fx->category("C1", "C", "Gamma one");
        fx->category("C11", "C1", "Gamma one one");
        fx->category("C111", "C11", "Gamma deep");
        fx->category("D", "Root", "Delta");
        fx->product("dc4", "B11", "C4");
        fx->product("dc5", "C111", "C5");
        fx->product("dc6", "Root", "C6");
        // Adding a product to a category does not put it into the presentation; the Images row
        // does that. The first three products got theirs when init() made the presentation.
        for (const char* id : {"dc4", "dc5", "dc6"})
            fx->insert("Images", {{"ProjectId", P}, {"PictId", id}, {"Index", 9}});
        designRecord();
        auto w = open();
        QStringList shape;
        QTreeWidgetItemIterator it(w->CatTree);
        for (; *it; ++it) {
            // The iterator visits parents before their children. Counting the parents gives one
            // dash for each level, so "Beta one one" under Beta one, Beta and Collection becomes
            // "---Beta one one".
            int depth = 0;
            for (auto* p = (*it)->parent(); p; p = p->parent())
                ++depth;
            shape << QString(depth, '-') + (*it)->text(0);
        }
        // Beta and Beta one have no products but stay as the path to Beta one one. Delta is left
        // out as empty, and Gamma because its only product sits at level 4, below what the tree
        // shows. That product still counts among the six under "Collection".
        QCOMPARE(shape, (QStringList{"Collection", "-Alpha", "-Beta", "--Beta one", "---Beta one one"}));
        // A category without own products lists nothing; "Collection" lists all six.
        w->selectCategory("B");
        QCOMPARE(w->ImgList->count(), 0);
        w->selectCategory("Root");
        QCOMPARE(w->ImgList->count(), 6);
    }

    // Moves a product while a category hides part of the list. The overall order begins as dc1,
    // dc2, dc3; under A only dc1 and dc3 are shown.
    void filteredMoveKeepsTheShownOrder()
    {
        fx->category("B", "Root", "Beta");
        DbConnection.execute("update tblPictures set CatId = 'B' where IDPict = 'dc2'");
        designRecord();
        auto w = open();
        w->selectCategory("A");
        QCOMPARE(w->ImgList->count(), 2);                 // dc1, dc3
        w->ImgList->setCurrentRow(1);
        w->CmdMove_Click(0);                              // dc3 above dc1
        QCOMPARE(w->ImgList->currentRow(), 0);
        QCOMPARE(w->products.shown(0).pictId, QString("dc3"));
        w->CmdMove_Click(0);                              // first row: nothing
        // Changing the category must not lose the move, which has not been finished yet.
        w->selectCategory("B");
        QCOMPARE(w->products.shown(0).pictId, QString("dc2"));
        QVERIFY(w->cmdFinish_Click());
        // dc1 and dc3 exchanged their places 1 and 3, while the hidden dc2 kept place 2.
        QCOMPARE(fx->order(P), (QStringList{"dc3:1", "dc2:2", "dc1:3"}));
    }

    // Sorting and removing on the Catalog Product page are stored at once, so Cancel afterwards
    // does not bring anything back.
    void catalogProductChangesSurviveCancel()
    {
        // Keys with apostrophes: every value is bound.
        fx->category("o'cat", "Root", "O'Cat");
        fx->product("o'p1", "o'cat", "Z9", {{"ItemName", "Zed"}});
        fx->insert("Images", {{"ProjectId", P}, {"PictId", "o'p1"}, {"Index", 4}});
        fx->collection("K", "Root", "Kollection");
        for (const char* id : {"dc1", "o'p1"}) {
            fx->insert("tblCollectionProduct", {{"IDCat", "K"}, {"IDPict", id}});
            fx->insert("tblProjectCollection", {{"ProjectId", P}, {"CollectionId", "K"}, {"Pictid", id}});
        }
        designRecord({{"Catalogtype", 1}});
        auto w = open();
        QCOMPARE(w->collectionTree->topLevelItemCount(), 1);
        QCOMPARE(w->tdblCollectionitem->topLevelItemCount(), 2);

        // Sort by code, descending: written at once. Only the trailing number
        // turns round; the text part stays ascending, so Z9 stays last.
        w->OptAsk->button(0)->setChecked(true);
        w->ComSortOrder->setCurrentIndex(1);
        w->CmdProcess_Click();
        QCOMPARE(fx->order(P), (QStringList{"dc3:1", "dc2:2", "dc1:3", "o'p1:4"}));
        QCOMPARE(w->products.shown(0).pictId, QString("dc3"));
        QCOMPARE(w->products.shown(w->products.shownCount() - 1).pictId, QString("o'p1"));

        // Remove the apostrophe product from the collection, then from the presentation.
        fx->prompts().setDefaultAnswer(zk::MsgResult::Yes);
        // Column 1 holds the product id. The loop sets the selection of every row, so exactly the
        // one product is selected whatever was selected before.
        for (int i = 0; i < w->tdblCollectionitem->topLevelItemCount(); ++i)
            w->tdblCollectionitem->topLevelItem(i)->setSelected(w->tdblCollectionitem->topLevelItem(i)->text(1) == "o'p1");
        w->cmdRemovecollectionitem_Click();
        QCOMPARE(fx->count("tblProjectCollection", "Pictid = ?", {"o'p1"}), 0);
        QCOMPARE(w->tdblCollectionitem->topLevelItemCount(), 1);
        w->selectCategory("o'cat");
        QCOMPARE(w->ImgList->count(), 1);
        w->ImgList->item(0)->setSelected(true);
        w->imgdelete_Click();
        QCOMPARE(fx->count("Images", "PictId = ? and ProjectId = ?", {"o'p1", P}), 0);
        // Removing takes away the link to this presentation only; the product itself stays in
        // tblPictures.
        QCOMPARE(fx->count("tblPictures", "IDPict = ?", {"o'p1"}), 1);
        QVERIFY(ProjectListStale);
        QCOMPARE(w->CatTree->topLevelItem(0)->childCount(), 1);   // the emptied category is gone
        w->cmdCancel_Click();
        // The three products from init() are left, and in the collection only dc1, both after
        // Cancel.
        QCOMPARE(fx->count("Images", "ProjectId = ?", {P}), 3);
        QCOMPARE(fx->count("tblProjectCollection", "ProjectId = ?", {P}), 1);

        // Sorting from a category node only tells the user.
        auto again = open();
        again->selectCategory("A");
        // Empties the list of messages, so that the last one can only come from the click below.
        fx->prompts().clear();
        again->CmdProcess_Click();
        QVERIFY(fx->prompts().lastMessage().startsWith("Select collection group from collection group pane"));
    }

    void customThumbnailSize()
    {
        const QString folder = QDir(DataFolderPath).filePath("Th_Images/Th_Additional");
        QDir().mkpath(folder);
        // The larger side counts: 100 for this picture and 120 for the next, whose height exceeds
        // its width. The largest over all products gives the expected 120.
        QImage(100, 80, QImage::Format_RGB32).save(folder + "/a.jpg");
        QImage(60, 120, QImage::Format_RGB32).save(folder + "/b.png");
        DbConnection.execute("update tblPictures set AdditionalThumbPath = 'a.jpg' where IDPict = 'dc1'");
        DbConnection.execute("update tblPictures set AdditionalThumbPath = 'b.png' where IDPict = 'dc2'");
        QCOMPARE(Wizard::CustomThumbSize(P, 1), 120);
        designRecord({{"Thumbspickfrom", 1}});
        auto w = open();
        QVERIFY(w->cmdFinish_Click());
        QCOMPARE(rowOf(P).value("ThumbSize").toInt(), 120);
        QCOMPARE(rowOf(P).value("Thumbspickfrom").toInt(), 1);
        // Nothing measurable: the message, then 112 from the program's own thumbnails.
        DbConnection.execute("update tblPictures set AdditionalThumbPath = ''");
        auto again = open();
        // Needed because the check below reads the first message, which must belong to this
        // Finish.
        fx->prompts().clear();
        QVERIFY(again->cmdFinish_Click());
        QVERIFY(fx->prompts().messages().first().startsWith("There is no custom thumbnail exist"));
        QCOMPARE(rowOf(P).value("ThumbSize").toInt(), 112);
        // With nothing to measure, the stored source falls back from 1 to 0 along with the size.
        QCOMPARE(rowOf(P).value("Thumbspickfrom").toInt(), 0);
    }

    // Replaces the dialog hooks with functions that leave a result in the shared variables, as a
    // user's choice would, and checks how the wizard's buttons take it over.
    void colourAndBlockDialogs()
    {
        designRecord();
        auto w = open();
        // A picked colour: HTML form in the tag, text emptied; cancel changes nothing.
        WizardDialogs::ShowColorDialog = [](QWidget*) { ChosenColor = OleColor::Rgb(0x21, 0x96, 0xBD); };
        w->thumbs->CmdCBgC->click();
        QCOMPARE(w->thumbs->TxtCBgColor->tag, QString("#2196BD"));
        QCOMPARE(w->thumbs->TxtCBgColor->text(), QString());
        WizardDialogs::ShowColorDialog = [](QWidget*) {};
        // Clears the colour first, so the cancelled pick has a known state to preserve. The button
        // writes "No Color", while a record loaded without a colour shows "No color"; the
        // comparison minds the case.
        w->thumbs->cmdCBgNocolor->click();
        w->thumbs->CmdCBgC->click();
        QCOMPARE(w->thumbs->TxtCBgColor->text(), QString("No Color"));
        QCOMPARE(w->thumbs->TxtCBgColor->tag, QString());

        // Block 8 through the formatting dialog; a cancelled dialog keeps block 2.
        WizardDialogs::ShowFormattingDialog = [](QWidget*) {
            FormatBackColor = "#ABCDEF";
            FormatFontFormat = "f^d";
        };
        w->navigation->SSCommand[8]->click();
        QCOMPARE(w->navigation->blocks[8].bgcolor, QString("#ABCDEF"));
        QCOMPARE(w->navigation->blocks[8].fontformat, QString("f^d"));
        QCOMPARE(FormatBlockNo, 0);
        // A copy, not a reference, so that it still holds the old values after the click.
        const NavigationGroup::Block kept = w->navigation->blocks[2];
        // Builds the real dialog and cancels it without showing it, which tests that cancelling
        // leaves the block's values as they were.
        WizardDialogs::ShowFormattingDialog = [](QWidget* owner) {
            frmformating d(owner);
            d.cmdCancel_Click();
        };
        w->navigation->SSCommand[2]->click();
        QCOMPARE(w->navigation->blocks[2].bgcolor, kept.bgcolor);
        QCOMPARE(w->navigation->blocks[2].bdwidth, kept.bdwidth);
        QVERIFY(w->cmdFinish_Click());
        // Block 8 is stored in the FullpageNav columns, so its values must arrive there.
        QCOMPARE(rowOf(P).value("FullpageNavbgcolor").toString(), QString("#ABCDEF"));
        QCOMPARE(rowOf(P).value("FullpageNavfontformat").toString(), QString("f^d"));
    }

    // The dialog gets its input from the Format variables and returns its result in them. The test
    // fills them as the navigation page would and applies twice, once untouched and once with
    // changes.
    void formattingDialogHandsBack()
    {
        FormatBlockNo = 3;
        FormatBorderOn = true;
        FormatBorderColor = "#2196bd";
        FormatBorderWidth = 5;
        FormatBackColor = "2196BD";
        FormatFontFormat = "no caret";
        FormatAlign = "Center";
        {
            frmformating d;
            QCOMPARE(d.txtNavHeaderbdwidth->text(), QString("5"));
            QCOMPARE(d.TxtNavHeaderbdfontformat->text(), QString("no caret"));
            // Nothing was changed, so the colours must come back in their original spelling, with
            // and without "#", rather than in one common form.
            d.cmdApply_Click();
        }
        QCOMPARE(FormatBorderColor, QString("#2196bd"));
        QCOMPARE(FormatBackColor, QString("2196BD"));
        QCOMPARE(FormatBorderWidth, 5);
        QCOMPARE(FormatAlign, QString("Center"));
        QCOMPARE(FormatBlockNo, 3);
        {
            frmformating d;
            // This dialog starts from the values that the first one handed back. Turning the
            // border off also resets its width from 5 to 0 and its colour to "FFFFFF", and the
            // button click leaves the back colour empty.
            d.ChkNavHeaderbd->setChecked(false);
            d.SSCommand3->click();
            d.cmdApply_Click();
        }
        QVERIFY(!FormatBorderOn);
        QCOMPARE(FormatBorderWidth, 0);
        QCOMPARE(FormatBorderColor, QString("FFFFFF"));
        QCOMPARE(FormatBackColor, QString());
    }

    void colourDialog()
    {
        {
            frmSample d;
            // -1 stands for no colour chosen; any value from 0 up is a real colour.
            QCOMPARE(ChosenColor, -1);
            QVERIFY(d.Text1->text().startsWith("System Color: Button Face   html rgb: #"));
            d.cmdOk_Click();
            QVERIFY(ChosenColor >= 0);   // the resolved Button Face
        }
        {
            frmSample d;
            qint32 started = 0;
            QVariantList custom;
            // Stands in for the colour picker: it notes what the dialog passes in, picks red, and
            // returns true as for an accepted choice. The start value arrives before the pick, so
            // the first call shows the dialog's initial system colour.
            frmSample::PickerHook = [&](QWidget*, qint32 start, qint32& chosen, int& tab, int, const QVariantList& c) {
                started = start;
                custom = c;
                chosen = OleColor::Rgb(255, 0, 0);
                tab = 1;
                return true;
            };
            d.chkNoCusColors->setChecked(false);
            d.Command1_Click();
            QCOMPARE(started, qint32(0x8000000F));             // the system colour kept as its code
            QCOMPARE(custom.size(), 4);
            // Red is the lowest byte of the number, so pure red is 255 and not 16711680.
            QCOMPARE(d.lblDecimal[0]->text(), QString("Decimal Value: 255"));
            d.chkWebSafe->setChecked(true);
            d.Command1_Click();
            QCOMPARE(custom.size(), 2);
            // The web palette has six steps for each of red, green and blue: 6 x 6 x 6 = 216
            // colours.
            QCOMPARE(custom.at(0).value<QList<int>>().size(), 216);
            d.cmdCancel_Click();
            // The hook refers to local variables of this block and is static, so it has to be
            // removed before they go out of scope.
            frmSample::PickerHook = nullptr;
        }
        // The accepted picks above must not survive Cancel, nor may the colour left by the first
        // dialog.
        QCOMPARE(ChosenColor, -1);
    }

    void backgroundDialog()
    {
        QTemporaryDir program;
        const QByteArray old = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
        // Points the program folder at a temporary one, so that the dialog lists only the pictures
        // made here. The former value is put back at the end because the setting holds for the
        // whole process.
        qputenv("ZOMELEKALTO_PROGRAM_DIR", program.path().toLocal8Bit());
        QDir(program.path()).mkpath("bgimages");
        {
            frmBackgroundImgs empty;
            QCOMPARE(empty.LstView->count(), 0);
            // With nothing listed, OK has to cope with having no current entry and hands back an
            // empty path.
            empty.cmdOk_Click();
            QCOMPARE(ChosenBackgroundImage, QString());
        }
        QImage img(16, 16, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(program.filePath("bgimages/a.bmp")));
        QVERIFY(img.save(program.filePath("bgimages/b.jpg")));
        QFile note(program.filePath("bgimages/readme.txt"));
        QVERIFY(note.open(QIODevice::WriteOnly));
        note.write("not a picture");
        note.close();
        {
            frmBackgroundImgs d;
            // The text file is passed over; only the BMP and the JPEG are listed.
            QCOMPARE(d.LstView->count(), 2);
            // No entry is clicked before OK, so the first one, a.bmp, is the preselected choice.
            d.cmdOk_Click();
            QCOMPARE(ChosenBackgroundImage, QFileInfo(program.filePath("bgimages/a.bmp")).absoluteFilePath());
        }
        {
            frmBackgroundImgs d;
            d.cmdCancel_Click();
            // The path from the previous dialog was still set, so this shows that a cancelled
            // dialog does not leave an old choice behind.
            QCOMPARE(ChosenBackgroundImage, QString());
        }
        qputenv("ZOMELEKALTO_PROGRAM_DIR", old);
    }
};

QTEST_MAIN(TestWizardWindow)
#include "tst_window.moc"
