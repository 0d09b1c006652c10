// The category tree: keys, creation and its checks, rename and recode with
// product renumbering, deletion with products and files, moves of categories
// and products, and hostile names through all of them.
#include "ImportFixture.h"
#include "../support/LocaleChild.h"
#include "../support/NumberLocales.h"
#include "../support/TextFit.h"

#include "catalogue/CategoryEditor.h"
#include "catalogue/CategoryRecords.h"
#include "catalogue/FrmAdOption.h"
#include "catalogue/FrmCategory.h"
#include "catalogue/FrmMoveCategory.h"
#include "catalogue/ImportEngine.h"
#include "catalogue/Keywords.h"
#include "catalogue/Units.h"
#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "catalogue/CategoryTree.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <cstdio>
#include <memory>

using zk::MsgResult;

// Each test function and data row runs between init() and cleanup() with an ImportFixture of its
// own, so rows, files and shared options start afresh. Commands that ask questions take their
// replies from a queue: a test calls f->prompts().answer() or answerInput() first, in the order
// the command will ask, and then runs the command. Windows are driven through their own widgets
// and click handlers, and the outcome is read back from the database with product() and
// category().
class TestCategories : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ImportFixture> f;

    // Rings (RG, start 10) with three products in display order.
    void ringsWithProducts()
    {
        // LastVal 4 differs on purpose from StartVal 10: afterwards 4 means the counter was left
        // alone, 10 that it was restarted and 13 that three products were numbered.
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 10, 4);
        for (int i = 1; i <= 3; ++i) {
            f->addProduct(QStringLiteral("dc%1").arg(i), QStringLiteral("rings"),
                          {{QStringLiteral("SequenceI"), 4 - i},
                           {QStringLiteral("ItemCode"), QStringLiteral("old%1").arg(i)},
                           {QStringLiteral("ItemName"), QStringLiteral("name%1").arg(i)}});
        }
    }
    QString product(const QString& id, const QString& column)
    {
        // The column name is pasted in because a name cannot be bound as a parameter. The result
        // is text, so a null column reads the same as an empty one.
        return f->value(QStringLiteral("select %1 from tblPictures where IDPict = ?").arg(column), {id}).toString();
    }
    QVariant category(const QString& id, const QString& column)
    {
        // Returned as a QVariant so that a test can tell null from 0, as creationPlacesTheRow does
        // for LastVal.
        return f->value(QStringLiteral("select %1 from tblCategories where IDCat = ?").arg(column), {id});
    }

private slots:
    void init() { f = std::make_unique<ImportFixture>(); }
    // The reset has to happen here. If init() replaced a living fixture, the new one would be
    // built first and the old destructor would then close the shared connection the new one had
    // just opened.
    void cleanup() { f.reset(); }

    // ----- keys

    void categoryKey_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("key");
        // "Cat", the first four characters of the name, the date as month-day-year with two digits
        // for the year, then the time: "Bang", "03-12-24" and "10_42_07_AM" run together without a
        // separator.
        QTest::newRow("long name") << "Bangles" << "10:42:07" << "CatBang03-12-2410_42_07_AM";
        // A name shorter than four characters is taken whole, and 22:05:09 becomes 10_05_09_PM on
        // the twelve-hour clock.
        QTest::newRow("short name whole") << "Ri" << "22:05:09" << "CatRi03-12-2410_05_09_PM";
        QTest::newRow("blank in prefix") << "A Bc d" << "10:42:07" << "CatA_Bc03-12-2410_42_07_AM";
        // The cut to four characters leaves O'B/ here, whose quote and slash each turn into an
        // underscore.
        QTest::newRow("quote and slash") << "O'B/x" << "10:42:07" << "CatO_B_03-12-2410_42_07_AM";
        // Letters outside ASCII stay as they are; four characters are counted, not four bytes.
        QTest::newRow("greek") << "Δαχτυλίδια" << "10:42:07" << "CatΔαχτ03-12-2410_42_07_AM";
        QTest::newRow("dots") << "../.." << "10:42:07" << "Cat____03-12-2410_42_07_AM";
    }
    void categoryKey()
    {
        QFETCH(QString, name);
        QFETCH(QString, time);
        QFETCH(QString, key);
        const QDateTime when(QDate(2024, 3, 12), QTime::fromString(time, QStringLiteral("hh:mm:ss")));
        QCOMPARE(MakeCategoryKey(name, when), key);
    }

    void keysStayUniqueWithinOneSecond()
    {
        // Both names begin with "Bang" and share this instant, so their plain keys are equal. The
        // second insert has to notice the taken key and add "_2".
        const QDateTime when(QDate(2024, 3, 12), QTime(10, 42, 7));
        const QString a = InsertCategoryRow(QStringLiteral("Bangles"), CategoryIds::Root, QStringLiteral("B1"), 1, when);
        const QString b = InsertCategoryRow(QStringLiteral("Bangle sets"), CategoryIds::Root, QStringLiteral("B2"), 1, when);
        QCOMPARE(a, QStringLiteral("CatBang03-12-2410_42_07_AM"));
        QCOMPARE(b, QStringLiteral("CatBang03-12-2410_42_07_AM_2"));
        QCOMPARE(f->count(QStringLiteral("tblCategories"), QStringLiteral("IDCat like 'CatBang%'")), 2);
    }

    // ----- creation

    void creationPlacesTheRow()
    {
        // Root selected: top level whatever the option; beside a top-level
        // category: top level with the next IndexId; below: IndexId 1.
        const QString top = CreateCategory(QStringLiteral("Rings"), QStringLiteral("RG"), 5, CategoryIds::Root, false);
        QCOMPARE(category(top, QStringLiteral("ParentId")).toString(), CategoryIds::Root);
        QCOMPARE(category(top, QStringLiteral("IndexId")).toInt(), 3);   // "New Category" has 2
        // LastVal starts out null, not as a copy of StartVal.
        QVERIFY(category(top, QStringLiteral("LastVal")).isNull());
        QCOMPARE(category(top, QStringLiteral("StartVal")).toInt(), 5);
        const QString beside = CreateCategory(QStringLiteral("Chains"), QStringLiteral("CH"), 1, top, false);
        QCOMPARE(category(beside, QStringLiteral("ParentId")).toString(), CategoryIds::Root);
        QCOMPARE(category(beside, QStringLiteral("IndexId")).toInt(), 4);
        // With the last argument true the new row goes below the selected category, where it is
        // the first child; the two calls before passed false.
        const QString below = CreateCategory(QStringLiteral("Gold"), QStringLiteral("GD"), 1, top, true);
        QCOMPARE(category(below, QStringLiteral("ParentId")).toString(), top);
        QCOMPARE(category(below, QStringLiteral("IndexId")).toInt(), 1);
        QVERIFY(CategoriesChanged);
    }

    void creationChecks_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("sub");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("start");
        // An empty message stands for "accepted". A start of 0 tells creationChecks not to compare
        // the number, which is why the refused numbers carry 0.
        const QString ok;
        QTest::newRow("fine") << "Rings" << "RG" << "1" << false << "newcollection" << ok << 1;
        QTest::newRow("no name") << "" << "RG" << "1" << false << "newcollection"
                                 << "Fill category name, and then click Ok" << 0;
        QTest::newRow("no code") << "Rings" << "" << "1" << false << "newcollection"
                                 << "Fill category code, and then click Ok" << 0;
        QTest::newRow("no number") << "Rings" << "RG" << " " << false << "newcollection"
                                   << "Fill category code begin number, and then click Ok" << 0;
        QTest::newRow("zero") << "Rings" << "RG" << "000" << false << "newcollection"
                              << "Please enter valid category code begin number, and then click Ok" << 0;
        // 2.5 lies halfway and goes to the even neighbour 2; rounding halves up would give 3. The
        // text is made by QLocale so that the decimal mark fits the desktop running the test.
        QTest::newRow("fraction rounds to even")   // (typed as the desktop writes it)
            << "Rings" << "RG" << QLocale().toString(2.5) << false << "newcollection" << ok << 2;
        QTest::newRow("negative") << "Rings" << "RG" << "-3" << false << "newcollection" << ok << -3;
        // Held in 32 bits: a number past that is refused, not narrowed.
        const QString invalid = QStringLiteral("Please enter valid category code begin number, and then click Ok");
        QTest::newRow("largest") << "Rings" << "RG" << "2147483647" << false << "newcollection" << ok << 2147483647;
        QTest::newRow("past the largest") << "Rings" << "RG" << "2147483648" << false << "newcollection" << invalid << 0;
        QTest::newRow("past the smallest") << "Rings" << "RG" << "-2147483649" << false << "newcollection" << invalid << 0;
        // A 1 with thirty zeros is past 64 bits as well, so it has to be refused while it is read,
        // not by a later comparison of integers.
        QTest::newRow("huge") << "Rings" << "RG" << "1" + QString(30, QLatin1Char('0')) << false << "newcollection"
                              << invalid << 0;
        // The seeded category has the code "nc", so codes are compared without regard to case. The
        // expected start of 1 shows that the number was already read when the code was refused.
        QTest::newRow("code in other case") << "Rings" << "NC" << "1" << false << "newcollection"
                                            << "Fill unique category code" << 1;
        // Beside newcollection the parent is the root, so it is the root's name that the new one
        // clashes with.
        QTest::newRow("beside: parent's name") << "category" << "RG" << "1" << false << "newcollection"
                                               << "Child category name and its parent category name can not be the same"
                                               << 1;
        QTest::newRow("beside: sibling in other case")
            << "NEW CATEGORY" << "RG" << "1" << false << "newcollection"
            << "This category already exists\r\nWrite another" << 1;
        // With sub set, the selected category itself becomes the parent, so its own name is the
        // one that is refused.
        QTest::newRow("below: selected name") << "new category" << "RG" << "1" << true << "newcollection"
                                              << "Parent Category Name and its Child Category Name can not be same"
                                              << 1;
        // Matches the row "δαχτυλίδια" that creationChecks adds. Folding ASCII letters alone would
        // miss the pair, the accented Ί included.
        QTest::newRow("greek sibling in other case")
            << "ΔΑΧΤΥΛΊΔΙΑ" << "RG" << "1" << false << "newcollection"
            << "This category already exists\r\nWrite another" << 1;
    }
    void creationChecks()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(bool, sub);
        QFETCH(QString, selected);
        QFETCH(QString, message);
        QFETCH(int, start);
        // Added for every data row although only the last needs it; its code GR clashes with none
        // of the codes tried.
        f->addCategory(QStringLiteral("greek"), CategoryIds::Root, QStringLiteral("δαχτυλίδια"), QStringLiteral("GR"));
        NewCategoryRequest request{name, code, number, sub, selected, QStringLiteral("New Category")};
        qint64 value = 0;
        QCOMPARE(CheckNewCategory(request, nullptr, &value), message);
        // For an accepted row this is the number to be stored; for a row refused over its name or
        // code it proves the number was read first.
        if (start != 0) QCOMPARE(value, qint64(start));
    }

    // Typed key by key into the window's begin number box on a Swiss
    // desktop (a whole de_CH process): only what can never become a number
    // is cut while typing; a number that reads two ways stays and Create
    // names both readings; what Create takes is stored as typed.
    void beginNumberTypedOnSwissDesktop_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");      // the box after typing
        QTest::addColumn<QString>("message");    // Create's refusal, "" none
        QTest::addColumn<QString>("stored");     // StartVal, "none" when nothing was created
        // Builds the refusal from the typed text: for "1,500" the readings are 1.5, with the comma
        // as decimal mark, and 1500, with the comma taken out.
        const auto twoWays = [](const char* text, const char* point) {
            return QStringLiteral("\"%1\" could be read as %2 or as %3; please type the one you mean.")
                .arg(QString::fromLatin1(text), QString::fromLatin1(point), QString::fromLatin1(text).remove(QLatin1Char(',')));
        };
        QTest::newRow("1,500") << "1,500" << "1,500" << twoWays("1,500", "1.5") << "none";
        QTest::newRow("1,234") << "1,234" << "1,234" << twoWays("1,234", "1.234") << "none";
        QTest::newRow("apostrophe grouped") << "1'500" << "1'500" << "" << "1500";
        // Two digits after the comma cannot be a group of thousands, so there is one reading, 2.5,
        // which is stored as the even 2.
        QTest::newRow("comma decimals") << "2,50" << "2,50" << "" << "2";
        QTest::newRow("negative") << "-3" << "-3" << "" << "-3";
        QTest::newRow("letters cut") << "12ab" << "12" << "" << "12";
        // The box drops the "e" as it is typed and the 5 still arrives, so the result is 15 and
        // not 100000.
        QTest::newRow("exponent cut") << "1e5" << "15" << "" << "15";
    }
    void beginNumberTypedOnSwissDesktop()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        // The whole scenario runs in a second process, because the locale is meant to hold from
        // its start. The first argument is the name RunScenario checks for, the second the text it
        // types.
        const LocaleChildResult r = RunUnderLocale(QStringLiteral("de_CH.UTF-8"), {QStringLiteral("begin number"), typed});
        QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
        const QMap<QString, QString> child = ChildLines(r.out);
        // Compared first: if the locale had not taken effect, the values below would be judged by
        // the wrong number rules.
        QCOMPARE(child.value(QStringLiteral("locale")), QStringLiteral("de_CH"));
        QCOMPARE(child.value(QStringLiteral("shown")), shown);
        // The child joins its prompts with "|", so an empty string means that nothing was asked or
        // reported.
        QCOMPARE(child.value(QStringLiteral("messages")), message);
        QCOMPARE(child.value(QStringLiteral("stored")), stored);
    }

    // The begin number is read as the desktop writes numbers.
    void creationNumberAsTyped_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<int>("start");
        // The same characters change their meaning with the locale: the point groups thousands in
        // de_DE, so "1.000" is 1000, while "2,5" is a decimal number and rounds to 2.
        QTest::newRow("de grouped") << "de_DE" << "1.000" << true << 1000;
        QTest::newRow("de comma") << "de_DE" << "2,5" << true << 2;
        // The grouping mark follows the decimal mark here, which no German number does.
        QTest::newRow("de wrong order") << "de_DE" << "1,000.5" << false << 0;
        QTest::newRow("en grouped") << "en_US" << "1,000" << true << 1000;
        // The comma groups thousands in en_US and needs three digits after it, so "2,5" is no
        // number there.
        QTest::newRow("en comma") << "en_US" << "2,5" << false << 0;
        QTest::newRow("ch lone comma") << "de_CH" << "1,000" << false << 0;
        QTest::newRow("ch apostrophe") << "de_CH" << "1'000" << true << 1000;
    }
    // Refused: the two readings where the number reads two ways, the
    // window's sentence otherwise.
    static QString numberRefusal(const QString& number)
    {
        const QString invalid = QStringLiteral("Please enter valid category code begin number, and then click Ok");
        // Reached for de_CH alone: the en_US row with the same text is accepted, and numberRefusal
        // is called for refused rows only.
        if (number == QLatin1String("1,000"))
            return QStringLiteral("\"1,000\" could be read as 1 or as 1000; please type the one you mean.");
        // Written with a point on a desktop whose decimal mark is a comma.
        if (number == QLatin1String("1,000.5"))
            return invalid + QStringLiteral(" The decimal mark here is \",\"; please type 1000,5.");
        return invalid;
    }
    void creationNumberAsTyped()
    {
        QFETCH(QString, locale);
        QFETCH(QString, number);
        QFETCH(bool, accepted);
        QFETCH(int, start);
        // Has to live until CheckNewCategory has returned, since the number is read by the locale
        // in force during that call.
        LocaleScope scope(locale);
        NewCategoryRequest request{QStringLiteral("Rings"), QStringLiteral("RG"), number, false,
                                   QStringLiteral("newcollection"), QStringLiteral("New Category")};
        qint64 value = 0;
        const QString message = CheckNewCategory(request, nullptr, &value);
        QCOMPARE(message.isEmpty(), accepted);
        // Compared for refused rows too, unlike in creationChecks: a refusal has to leave value at
        // 0.
        QCOMPARE(value, qint64(start));
        if (!accepted)
            QCOMPARE(message, numberRefusal(number));
    }

    void nameBoxChecks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Messages are compared to the letter, so the blank at the end of this one belongs to the
        // expected text.
        QTest::newRow("quote") << "Men's" << "While naming category, please do not use character ['] ";
        // The blanks around the name show that it is trimmed before it is compared with the
        // reserved names; the next row shows that case is ignored.
        QTest::newRow("thumb db") << " thumb db " << "Please do not use the name thumb db, as this is application reserved name.";
        QTest::newRow("category") << "CATEGORY" << "Please do not use the name Category, as this is application reserved name.";
        QTest::newRow("fine") << "Rings" << "";
    }
    void nameBoxChecks()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QCOMPARE(CheckCategoryNameText(text), message);
    }

    // The name takes 30 characters and the box shows all of them, in
    // whatever font the window gets.
    void nameBoxShowsThirtyCharacters()
    {
        FrmCategory window;
        QVERIFY(window.selectCategory(CategoryIds::Root));
        // A failing QVERIFY inside the lambda leaves only the lambda. The flag is set after the
        // check, so the test can tell that it was reached and passed.
        bool checked = false;
        // The timer is set before the click because CmdAddCat_Click does not return until the
        // dialog is closed. The lambda then runs from the dialog's own event loop, when
        // creationDialog points at the open window.
        QTimer::singleShot(0, [&] {
            FrmAdOption* dialog = window.creationDialog;
            QVERIFY(dialog);
            // Lets pending show and layout events run, so that the box has its final size before
            // it is measured.
            QCoreApplication::processEvents();
            QVERIFY(BoxShowsCharacters(dialog->TxtChapName, 30));
            checked = true;
            // Closes the dialog without creating a category, which lets CmdAddCat_Click return.
            dialog->SSCmdCancel->click();
        });
        window.CmdAddCat_Click();
        QVERIFY(checked);
    }

    void windowCreatesThroughTheDialog()
    {
        FrmCategory window;
        QVERIFY(window.selectCategory(CategoryIds::Root));
        QTimer::singleShot(0, [&] {
            FrmAdOption* dialog = window.creationDialog;
            QVERIFY(dialog);
            // Root selected: only the sub level.
            QVERIFY(dialog->Optadd[1]->isChecked());
            QVERIFY(!dialog->Optadd[0]->isEnabled());
            // Typed with outer blanks and a slash, and the code below with a comma. The stored row
            // has to read "Rings" and "AB", so both texts are cleaned on the way.
            dialog->TxtChapName->setText(QStringLiteral(" Ri/ngs "));
            dialog->TxtCode->setText(QStringLiteral("A,B"));
            dialog->TxtCodeNum->setText(QStringLiteral("7"));
            dialog->SSCmdOk->click();
        });
        window.CmdAddCat_Click();
        // The key contains the time of creation and cannot be predicted, so the row is looked up
        // by its cleaned name.
        const QString id = f->value(QStringLiteral("select IDCat from tblCategories where Category = 'Rings'")).toString();
        QVERIFY(!id.isEmpty());
        QCOMPARE(category(id, QStringLiteral("CatCode")).toString(), QStringLiteral("AB"));
        QCOMPARE(category(id, QStringLiteral("StartVal")).toInt(), 7);
        QCOMPARE(category(id, QStringLiteral("ParentId")).toString(), CategoryIds::Root);
        // The tree was reloaded with the root selected.
        QVERIFY(window.rootSelected());
        QVERIFY(FindCategoryNode(window.CatTree, id));
    }

    void windowRefusesAtLevelFourAndInGuestMode()
    {
        f->addCategory(QStringLiteral("l1"), CategoryIds::Root, QStringLiteral("L1"), QStringLiteral("L1"));
        f->addCategory(QStringLiteral("l2"), QStringLiteral("l1"), QStringLiteral("L2"), QStringLiteral("L2"));
        f->addCategory(QStringLiteral("l3"), QStringLiteral("l2"), QStringLiteral("L3"), QStringLiteral("L3"));
        FrmCategory window;
        QVERIFY(!window.CmdCatMove->isEnabled());   // the root is selected
        QVERIFY(window.selectCategory(QStringLiteral("l1")));
        QVERIFY(window.CmdCatMove->isEnabled());
        // l3 lies on the third level, so a category below it would be on the fourth. The dialog
        // therefore offers only the place beside it.
        QVERIFY(window.selectCategory(QStringLiteral("l3")));
        QTimer::singleShot(0, [&] {
            FrmAdOption* dialog = window.creationDialog;
            QVERIFY(dialog);
            QVERIFY(!dialog->Optadd[1]->isEnabled());
            QVERIFY(dialog->Optadd[0]->isChecked());
            dialog->SSCmdCancel->click();
        });
        window.CmdAddCat_Click();
        // Two seeded rows and the three added above; the cancelled dialog has created none.
        QCOMPARE(f->count(QStringLiteral("tblCategories")), 5);

        // AdminMode is read when a command runs, so switching it off affects the window that is
        // already open.
        AdminMode = false;
        window.selectCategory(QStringLiteral("l1"));
        window.CmdDelCat_Click();
        window.CmdRenCat_Click();
        // Both commands have to give up before they ask anything. No prompt was shown earlier in
        // this test either, so the total is 0.
        QCOMPARE(f->prompts().count(), 0);
        QCOMPARE(f->count(QStringLiteral("tblCategories")), 5);
    }

    void exitSeedsTheDefaultCategory()
    {
        FrmCategory window;
        window.selectCategory(CategoryIds::DefaultCategory);
        window.CmdDelCat_Click();
        // The seeded default category is a leaf and goes without a question, leaving the root
        // alone.
        QCOMPARE(f->count(QStringLiteral("tblCategories")), 1);
        window.CmdClose_Click();
        // Closing the window puts the default category back under its fixed id, so the catalogue
        // is not left without a category to use.
        QCOMPARE(f->count(QStringLiteral("tblCategories")), 2);
        QCOMPARE(category(CategoryIds::DefaultCategory, QStringLiteral("CatCode")).toString(), QStringLiteral("nc"));
    }

    // ----- rename, recode, renumber

    void renameRenumbersNames()
    {
        ringsWithProducts();
        f->addCategory(QStringLiteral("chains"), CategoryIds::Root, QStringLiteral("Chains"), QStringLiteral("CH"));
        // A sibling's name in another case is refused.
        f->prompts().answerInput(QStringLiteral("CHAINS"));
        QVERIFY(!RenameCategory(QStringLiteral("rings")));
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("This category already exists\r\nName another"));

        // Two replies are queued: the new name, from which the slash and the outer blanks are
        // removed, and the Yes to renumbering the products.
        f->prompts().answerInput(QStringLiteral(" Ba/nds "));
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(RenameCategory(QStringLiteral("rings")));
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("Category")).toString(), QStringLiteral("Bands"));
        // Display order: dc3, dc2, dc1.
        QCOMPARE(product(QStringLiteral("dc3"), QStringLiteral("ItemName")), QStringLiteral("Bands10"));
        QCOMPARE(product(QStringLiteral("dc2"), QStringLiteral("ItemName")), QStringLiteral("Bands11"));
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemName")), QStringLiteral("Bands12"));
        // CoName is the code, a dash and the name. Renaming changes the name half alone, so "old1"
        // stays in front.
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("CoName")), QStringLiteral("old1-Bands12"));
        // LastVal holds the next number to give out, not the last one given: 10, 11 and 12 were
        // used, so it is 13.
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), 13);
        QVERIFY(CategoriesChanged);
    }

    void renameWithoutRenumbering()
    {
        ringsWithProducts();
        // No: products stay, the counter restarts at StartVal.
        f->prompts().answerInput(QString(QStringLiteral("x")).repeated(60));
        // The second reply; the first was a name of 60 characters, of which 50 are kept.
        f->prompts().answer(MsgResult::No);
        QVERIFY(RenameCategory(QStringLiteral("rings")));
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("Category")).toString().size(), 50);
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemName")), QStringLiteral("name1"));
        // The counter goes from 4 to StartVal 10 although no product was numbered.
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), 10);
        // With the "filename" name rule only the notice is shown.
        ItemNameRule = QStringLiteral("filename");
        // Drops the earlier messages and replies, so that lastMessage() below belongs to the
        // second rename.
        f->prompts().clear();
        f->prompts().answerInput(QStringLiteral("Rings"));
        // No Yes or No is queued, since the notice takes the place of the renumbering question.
        // The rename itself still succeeds.
        QVERIFY(RenameCategory(QStringLiteral("rings")));
        QVERIFY(f->prompts().lastMessage().startsWith(QStringLiteral("Your current configuration setting is not set to product name")));
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemName")), QStringLiteral("name1"));
    }

    void recodeRenumbersCodes()
    {
        ringsWithProducts();
        // Chains is a child of rings, not a sibling: a code has to be unique in the whole tree,
        // while names are compared among neighbours. The "ch" typed next also differs in case.
        f->addCategory(QStringLiteral("chains"), QStringLiteral("rings"), QStringLiteral("Chains"), QStringLiteral("CH"));
        f->prompts().answerInput(QStringLiteral("ch"));
        QVERIFY(!RecodeCategory(QStringLiteral("rings")));
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("This category code already exist"));

        // Seven letters are typed and five kept, and the numbers are then added to the shortened
        // code.
        f->prompts().answerInput(QStringLiteral("ABCDEFG"));
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(RecodeCategory(QStringLiteral("rings")));
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("CatCode")).toString(), QStringLiteral("ABCDE"));
        QCOMPARE(product(QStringLiteral("dc3"), QStringLiteral("ItemCode")), QStringLiteral("ABCDE10"));
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemCode")), QStringLiteral("ABCDE12"));
        // The counterpart of the rename: the code half is new and the old name stays behind the
        // dash.
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("CoName")), QStringLiteral("ABCDE12-name1"));
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), 13);
    }

    void renumberTheWholeTree()
    {
        ringsWithProducts();
        f->addCategory(QStringLiteral("gold"), QStringLiteral("rings"), QStringLiteral("Gold"), QStringLiteral("GD"), 1);
        f->addProduct(QStringLiteral("dc9"), QStringLiteral("gold"), {{QStringLiteral("SequenceI"), 9}});
        // The "filename" rule: notice only.
        ItemCodeRule = QStringLiteral("filename");
        // Returns false without a question, as the item codes do not come from categories under
        // this rule. With true as the second argument it is ItemCodeRule that counts.
        QVERIFY(!RenumberCategoryTree(CategoryIds::Root, true));
        QCOMPARE(product(QStringLiteral("dc3"), QStringLiteral("ItemCode")), QStringLiteral("old3"));
        ItemCodeRule = QStringLiteral("categorydriven");
        f->prompts().answer(MsgResult::Yes);
        // One Yes covers the whole tree. Each category is numbered from its own StartVal, so rings
        // begins at 10 and gold at 1.
        QVERIFY(RenumberCategoryTree(CategoryIds::Root, true));
        QCOMPARE(product(QStringLiteral("dc3"), QStringLiteral("ItemCode")), QStringLiteral("RG10"));
        QCOMPARE(product(QStringLiteral("dc9"), QStringLiteral("ItemCode")), QStringLiteral("GD1"));
        QCOMPARE(category(QStringLiteral("gold"), QStringLiteral("LastVal")).toInt(), 2);
    }

    void failedRenumberingUndoesTheWholeCommand()
    {
        ringsWithProducts();
        // dc1 is the last product in display order, so the trigger refuses after the category and
        // the products dc3 and dc2 have been changed. That leaves real work to be undone.
        DbConnection.execute(QStringLiteral(
            "create trigger refuse_dc1 before update of ItemName on tblPictures when new.IDPict = 'dc1' "
            "begin select raise(abort, 'refused'); end"));
        f->prompts().answerInput(QStringLiteral("Bands"));
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(!RenameCategory(QStringLiteral("rings")));
        // Nothing of the command stays.
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("Category")).toString(), QStringLiteral("Rings"));
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), 4);
        // dc3 was renamed before the refusal, so its old name shows that the update was rolled
        // back and not merely skipped.
        QCOMPARE(product(QStringLiteral("dc3"), QStringLiteral("ItemName")), QStringLiteral("name3"));
    }

    // ----- deletion

    void deleteLeafAtOnce()
    {
        f->addCategory(QStringLiteral("empty"), CategoryIds::Root, QStringLiteral("Empty"), QStringLiteral("EM"));
        // Called with false, the deletion asks for no confirmation, so no reply is queued.
        QVERIFY(DeleteCategory(QStringLiteral("empty"), false));
        QCOMPARE(f->prompts().count(), 0);
        QCOMPARE(f->count(QStringLiteral("tblCategories"), QStringLiteral("IDCat = 'empty'")), 0);
    }

    void deleteSubtreeWithProductsAndFiles()
    {
        // Four levels (the fourth only reachable after a move) with products.
        QString id = CategoryIds::Root;
        QStringList ids;
        // Each new category becomes the parent of the next, giving the chain lv1 to lv4 with one
        // product on each level. addCategory inserts directly, without the level check of the
        // window.
        for (int level = 1; level <= 4; ++level) {
            const QString cat = QStringLiteral("lv%1").arg(level);
            f->addCategory(cat, id, QStringLiteral("Level %1").arg(level), QStringLiteral("L%1").arg(level));
            const QString pid = QStringLiteral("dc%1").arg(level);
            f->addProduct(pid, cat, {{QStringLiteral("PictFileName"), pid + QStringLiteral(".jpg")},
                                     {QStringLiteral("OFileName"), pid + QStringLiteral(".jpg")}});
            // The path is relative to the drive; the checks at the end look for the same files
            // through dataPath(). Every product gets a picture and a thumbnail, and both have to
            // go.
            f->env().writeFile(QStringLiteral("ZomeleKalto_Files/Images/") + pid + QStringLiteral(".jpg"), "x");
            f->env().writeFile(QStringLiteral("ZomeleKalto_Files/Images/Th_Images/") + pid + QStringLiteral(".jpg"), "x");
            ids << cat;
            id = cat;
        }
        // A product outside the subtree; it is the one row that has to survive.
        f->addProduct(QStringLiteral("keep"), CategoryIds::DefaultCategory);
        // An album whose only item is a product of the subtree.
        DbConnection.execute(QStringLiteral("insert into AlbumDetail (IdAlbum, AName) values (1, 'A')"));
        DbConnection.execute(QStringLiteral("insert into AlbumItem (AlbumId, PictId) values (1, 'dc2')"));

        // No leaves everything.
        f->prompts().answer(MsgResult::No);
        QVERIFY(!DeleteCategory(QStringLiteral("lv1"), true));
        // The four products of the chain and "keep": a No at the first question changes nothing.
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 5);
        // dc2 lies in a direct child: the usage warning.
        QVERIFY(f->prompts().lastMessage().startsWith(QStringLiteral("The category you want to be deleted is already included")));

        f->prompts().clear();
        f->prompts().answer(MsgResult::Yes);
        // The second Yes answers the question about sub groups that follows the usage warning.
        // With one reply alone the command would not have its confirmation.
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(DeleteCategory(QStringLiteral("lv1"), true));
        QCOMPARE(f->prompts().messages().last(), QStringLiteral("All the sub group and catalog items there in will be deleted ? "));
        QCOMPARE(f->count(QStringLiteral("tblCategories"), QStringLiteral("IDCat like 'lv%'")), 0);
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 1);
        // DeleteI receives one row for each deleted product, four here.
        QCOMPARE(f->count(QStringLiteral("DeleteI")), 4);
        // dc2 was the only item of the album, and an album that loses its last item goes with it.
        QCOMPARE(f->count(QStringLiteral("AlbumDetail")), 0);
        for (int level = 1; level <= 4; ++level) {
            QVERIFY(!QFileInfo::exists(f->dataPath(QStringLiteral("dc%1.jpg").arg(level))));
            QVERIFY(!QFileInfo::exists(f->dataPath(QStringLiteral("Th_Images/dc%1.jpg").arg(level))));
        }
    }

    void plainWarningWhenOnlyAGrandchildIsUsed()
    {
        f->addCategory(QStringLiteral("a"), CategoryIds::Root, QStringLiteral("A"), QStringLiteral("A"));
        f->addCategory(QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("B"));
        f->addCategory(QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("C"), QStringLiteral("C"));
        // The product lies two levels below "a". The usage warning looks no deeper than the direct
        // children, so the ordinary question is expected although an album uses dc1.
        f->addProduct(QStringLiteral("dc1"), QStringLiteral("c"));
        DbConnection.execute(QStringLiteral("insert into AlbumItem (AlbumId, PictId) values (1, 'dc1')"));
        f->prompts().answer(MsgResult::No);
        QVERIFY(!DeleteCategory(QStringLiteral("a"), true));
        QVERIFY(f->prompts().lastMessage().startsWith(QStringLiteral("All items of the selected category  will be deleted.")));
    }

    void failedDeletionChangesNothing_data()
    {
        // What refuses: the selected category's row, after every product is
        // gone, or the last product's row, after the products of the
        // sub-category are gone.
        QTest::addColumn<QString>("refusal");
        // The sub-category "b" and all three products have been handled by the time this trigger
        // fires, so nearly the whole deletion has to be taken back.
        QTest::newRow("category row") << QStringLiteral(
            "create trigger keep_a before delete on tblCategories when old.IDCat = 'a' "
            "begin select raise(abort, 'refused'); end");
        // dc3 belongs to "a" itself. Products of the sub-category go first, so dc1 and dc2 are
        // already deleted when this one refuses.
        QTest::newRow("last product") << QStringLiteral(
            "create trigger keep_dc3 before delete on tblPictures when old.IDPict = 'dc3' "
            "begin select raise(abort, 'refused'); end");
    }

    void failedDeletionChangesNothing()
    {
        QFETCH(QString, refusal);
        f->addCategory(QStringLiteral("a"), CategoryIds::Root, QStringLiteral("A"), QStringLiteral("A"));
        f->addCategory(QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("B"));
        const QStringList files = {QStringLiteral("dc1.jpg"), QStringLiteral("Th_Images/dc1.jpg"), QStringLiteral("dc2.jpg"),
                                   QStringLiteral("Th_Images/dc2.jpg"), QStringLiteral("dc3.jpg"), QStringLiteral("Th_Images/dc3.jpg")};
        // Gives two products to the sub-category and one to the selected category, which is the
        // order of deletion the triggers count on.
        for (const auto& [pid, cat] : {std::pair{"dc1", "b"}, std::pair{"dc2", "b"}, std::pair{"dc3", "a"}}) {
            const QString name = QString::fromLatin1(pid) + QStringLiteral(".jpg");
            f->addProduct(QString::fromLatin1(pid), QString::fromLatin1(cat),
                          {{QStringLiteral("PictFileName"), name}, {QStringLiteral("OFileName"), name}});
        }
        for (const QString& file : files)
            f->env().writeFile(QStringLiteral("ZomeleKalto_Files/Images/") + file, "x");
        DbConnection.execute(refusal);
        f->prompts().answer(MsgResult::Yes);
        // Both questions are answered with Yes, so the failure comes from the trigger and not from
        // a refused confirmation.
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(!DeleteCategory(QStringLiteral("a"), true));
        QCOMPARE(f->count(QStringLiteral("tblCategories"), QStringLiteral("IDCat in ('a','b')")), 2);
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 3);
        // The entries for products already deleted have to disappear together with the deletion.
        QCOMPARE(f->count(QStringLiteral("DeleteI")), 0);
        // Every product that is still there has its files.
        for (const QString& file : files)
            QVERIFY2(QFileInfo(f->dataPath(file)).isFile(), qPrintable(file));
        // And nothing was left aside.
        QCOMPARE(QDir(f->dataPath(QString())).entryList({QStringLiteral("dc*")}, QDir::Files).size(), 3);
        // Counts whatever files are there, whatever their names, so a thumbnail set aside during
        // the deletion and not put back under its name would show up.
        QCOMPARE(QDir(f->dataPath(QStringLiteral("Th_Images"))).entryList(QDir::Files).size(), 3);
    }

    // ----- moves

    void categoryMoveDestinations()
    {
        f->addCategory(QStringLiteral("a"), CategoryIds::Root, QStringLiteral("A"), QStringLiteral("A"));
        f->addCategory(QStringLiteral("a1"), QStringLiteral("a"), QStringLiteral("A1"), QStringLiteral("A1"));
        f->addCategory(QStringLiteral("a11"), QStringLiteral("a1"), QStringLiteral("A11"), QStringLiteral("A11"));
        f->addCategory(QStringLiteral("b"), CategoryIds::Root, QStringLiteral("B"), QStringLiteral("B"));
        f->addCategory(QStringLiteral("b1"), QStringLiteral("b"), QStringLiteral("B1"), QStringLiteral("B1"));
        f->addCategory(QStringLiteral("b11"), QStringLiteral("b1"), QStringLiteral("B11"), QStringLiteral("B11"));
        f->addCategory(QStringLiteral("c"), CategoryIds::Root, QStringLiteral("C"), QStringLiteral("C"));
        // The blanks and the small letter differ from "A1" on purpose: names are trimmed and
        // compared without regard to case before a destination is refused.
        f->addCategory(QStringLiteral("c_a1"), QStringLiteral("c"), QStringLiteral(" a1 "), QStringLiteral("X"));

        QVERIFY(!CategoryMoveAllowed("a1", "A1", "a"));      // its own parent holds its name
        QVERIFY(!CategoryMoveAllowed("a1", "A1", "a11"));    // below itself
        QVERIFY(!CategoryMoveAllowed("a1", "A1", "c"));      // a child named " a1 "
        QVERIFY(!CategoryMoveAllowed("a11", "A11", "b11"));  // level 3 destination
        // b1 is on level 2, so a1 would come to level 3 and its child a11 to level 4. The height
        // of the moved subtree counts, not just the moved category.
        QVERIFY(!CategoryMoveAllowed("a1", "A1", "b1"));     // its child would land on level 4
        // Without children a11 itself ends on level 3, the deepest level allowed, although the
        // destination is the same as above.
        QVERIFY(CategoryMoveAllowed("a11", "A11", "b1"));
        QVERIFY(CategoryMoveAllowed("a1", "A1", CategoryIds::Root));

        // The dialog leaves the moved subtree out and refuses the current parent.
        CallerFormTag = QStringLiteral("CategoryFrm");
        // CallerFormTag was filled before the dialog is built and tells it that a category is to
        // be moved; productMove uses another value for products.
        FrmMoveCategory dialog;
        dialog.setCategoryToMove(QStringLiteral("a1"), QStringLiteral("A1"));
        dialog.show();
        QVERIFY(FindCategoryNode(dialog.CatTree, QStringLiteral("a")));
        QVERIFY(!FindCategoryNode(dialog.CatTree, QStringLiteral("a1")));
        QVERIFY(!FindCategoryNode(dialog.CatTree, QStringLiteral("a11")));
        QVERIFY(dialog.CmdOk->isEnabled());   // the root
        dialog.CatTree->setCurrentItem(FindCategoryNode(dialog.CatTree, QStringLiteral("a")));
        QVERIFY(!dialog.CmdOk->isEnabled());
        dialog.CatTree->setCurrentItem(FindCategoryNode(dialog.CatTree, QStringLiteral("b")));
        QVERIFY(dialog.CmdOk->isEnabled());
        dialog.CmdOk->click();
        QCOMPARE(category(QStringLiteral("a1"), QStringLiteral("ParentId")).toString(), QStringLiteral("b"));
        // Only the moved row gets a new parent. a11 still points at a1 and so travels along.
        QCOMPARE(category(QStringLiteral("a11"), QStringLiteral("ParentId")).toString(), QStringLiteral("a1"));
        QVERIFY(CategoriesChanged);
    }

    void productMove_data()
    {
        QTest::addColumn<QString>("codeRule");
        QTest::addColumn<QString>("nameRule");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lastVal");
        QTest::newRow("both") << "categorydriven" << "categorydriven" << "RG1" << "Rings1" << 2;
        QTest::newRow("code only") << "categorydriven" << "filename" << "RG1" << "Old name" << 2;
        QTest::newRow("name only") << "filename" << "categorydriven" << "OLD" << "Rings1" << 2;
        // Nothing is numbered under these rules, yet LastVal goes from 9 to StartVal 1.
        QTest::newRow("neither") << "filename" << "filename" << "OLD" << "Old name" << 1;
    }
    void productMove()
    {
        QFETCH(QString, codeRule);
        QFETCH(QString, nameRule);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(int, lastVal);
        ItemCodeRule = codeRule;
        ItemNameRule = nameRule;
        // LastVal 9 is out of date because the category is empty: numbering has to begin at
        // StartVal 1 and so give RG1, not RG9.
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"), 1, 9);
        f->addProduct(QStringLiteral("dc1"), CategoryIds::DefaultCategory,
                      {{QStringLiteral("ItemCode"), QStringLiteral("OLD")},
                       {QStringLiteral("ItemName"), QStringLiteral("Old name")},
                       {QStringLiteral("Path"), QStringLiteral("/pics/a.jpg")}});
        CallerFormTag = QStringLiteral("MainFrm");
        // The dialog takes the source category and the product from these shared variables, so
        // they are filled before it is built.
        MoveSourceCategoryTag = CategoryIds::DefaultCategory;
        DialogProductId = QStringLiteral("dc1");
        FrmMoveCategory dialog;
        dialog.show();
        QVERIFY(!dialog.CmdOk->isEnabled());   // root
        dialog.CatTree->setCurrentItem(FindCategoryNode(dialog.CatTree, CategoryIds::DefaultCategory));
        QVERIFY(!dialog.CmdOk->isEnabled());   // the source
        dialog.CatTree->setCurrentItem(FindCategoryNode(dialog.CatTree, QStringLiteral("rings")));
        QVERIFY(dialog.CmdOk->isEnabled());
        dialog.CmdOk->click();
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("CatId")), QStringLiteral("rings"));
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemCode")), code);
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemName")), name);
        // CoName is put together again from whichever code and name the rules leave, so it has to
        // fit in all four rows.
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("CoName")), code + QLatin1Char('-') + name);
        QCOMPARE(category(QStringLiteral("rings"), QStringLiteral("LastVal")).toInt(), lastVal);
    }

    void productMoveRefusesTheSameSource()
    {
        f->addCategory(QStringLiteral("rings"), CategoryIds::Root, QStringLiteral("Rings"), QStringLiteral("RG"));
        f->addProduct(QStringLiteral("dc1"), CategoryIds::DefaultCategory, {{QStringLiteral("Path"), QStringLiteral("/p/A.jpg")}});
        // The same path in other letters: a picture counts as already present when the paths
        // differ in case alone, whatever the product ids are.
        f->addProduct(QStringLiteral("dc2"), QStringLiteral("rings"), {{QStringLiteral("Path"), QStringLiteral("/p/a.JPG")}});
        QCOMPARE(MoveProductTo(QStringLiteral("dc1"), QStringLiteral("rings")), ProductMoveResult::AlreadyInDestination);
        QCOMPARE(f->prompts().lastMessage(), QStringLiteral("Product already exist in selected category "));
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("CatId")), CategoryIds::DefaultCategory);
        // An id without a row gets a result of its own, so the caller can tell it from a refused
        // destination.
        QCOMPARE(MoveProductTo(QStringLiteral("gone"), QStringLiteral("rings")), ProductMoveResult::ProductMissing);
    }

    // ----- hostile names through every command

    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("quotes and markup") << QStringLiteral("O'Brien's \"best\" / 50% <new>");
        QTest::newRow("greek") << QStringLiteral("Δαχτυλίδια");
        QTest::newRow("chinese") << QStringLiteral("戒指系列");
        // Would climb out of a folder if the name were used as part of a path without cleaning.
        QTest::newRow("parent path") << QStringLiteral("../..");
        QTest::newRow("backslashes") << QStringLiteral("..\\win\\sys");
        // Would end the statement and drop the product table if the name were pasted into SQL
        // instead of bound.
        QTest::newRow("sql") << QStringLiteral("x'); drop table tblPictures; --");
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        const QString first = CreateCategory(name, QStringLiteral("H1"), 1, CategoryIds::Root, false);
        // A second category with nearly the same name is needed later, as the destination of the
        // product and then as the one that is moved itself.
        const QString second = CreateCategory(name + QStringLiteral(" 2"), QStringLiteral("H2"), 1, CategoryIds::Root, false);
        QVERIFY(!first.isEmpty());
        QVERIFY(!second.isEmpty());
        // The table keeps the name as given, markup and quotes included.
        QCOMPARE(category(first, QStringLiteral("Category")).toString(), name);
        // The key is held to a narrower set than the name: letters and digits of any script,
        // underscore and dash.
        for (const QChar c : first) QVERIFY2(c.isLetterOrNumber() || QStringLiteral("_-").contains(c), qPrintable(first));

        // Import two pictures into it.
        f->writePicture(QStringLiteral("pics/one.jpg"));
        f->writePicture(QStringLiteral("pics/two.jpg"));
        const FolderImportResult imported = ImportFolderIntoCategory(f->drivePath(QStringLiteral("pics")), first);
        QCOMPARE(imported.inserted, 2);
        // Product names take the file-name cleaning of codes and names.
        QString cleaned = name + QStringLiteral(" 1");
        // Works on the string in place. An import puts a blank between name and number, so the
        // text cleaned here ends in " 1"; renumbering after a rename adds the number directly.
        SanitizeFileName(cleaned);
        QCOMPARE(f->column(QStringLiteral("select ItemName from tblPictures where CatId = ? order by SequenceI"), {first}).first(),
                 cleaned);

        // Rename with renumbering (the typed name is cleaned).
        f->prompts().answerInput(name + QStringLiteral("!"));
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(RenameCategory(first));
        // The expected name is worked out with the same cleaning and the same limit of 50 that the
        // rename applies, as the result differs for each data row.
        const QString renamed = CleanTypedText(name + QStringLiteral("!")).left(50);
        QCOMPARE(category(first, QStringLiteral("Category")).toString(), renamed);
        QCOMPARE(f->column(QStringLiteral("select ItemName from tblPictures where CatId = ? order by SequenceI"), {first}),
                 QStringList({renamed + QStringLiteral("1"), renamed + QStringLiteral("2")}));

        // Move a product into the second category, then the second category
        // below the first.
        const QString productId = f->value(QStringLiteral("select IDPict from tblPictures where CatId = ? order by SequenceI"), {first}).toString();
        // Moving a product renumbers it for the destination, so this goes through the second
        // hostile name as well.
        QCOMPARE(MoveProductTo(productId, second), ProductMoveResult::Moved);
        QCOMPARE(product(productId, QStringLiteral("CatId")), second);
        // The name is read from the table, since the check compares it with the names at the
        // destination.
        QVERIFY(CategoryMoveAllowed(second, category(second, QStringLiteral("Category")).toString(), first));
        MoveCategoryTo(second, first);
        QCOMPARE(category(second, QStringLiteral("ParentId")).toString(), first);
        // The subtree lists a parent before its children, starting with the category asked for.
        QCOMPARE(CategorySubtree(first), QStringList({first, second}));

        // Delete the first with everything below it.
        f->prompts().answer(MsgResult::Yes);
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(DeleteCategory(first, true));
        QCOMPARE(f->count(QStringLiteral("tblCategories"), QStringLiteral("IDCat in (?, ?)"), {first, second}), 0);
        QCOMPARE(f->count(QStringLiteral("tblPictures")), 0);
        // The thumbnails came from a real import, so this shows that the deletion finds files
        // under names the import chose itself.
        QCOMPARE(QDir(f->dataPath(QStringLiteral("Th_Images"))).entryList(QDir::Files).size(), 0);
        QCOMPARE(f->count(QStringLiteral("tblCategories")), 2);   // root and "New Category" untouched
    }

    // A chain of categories far deeper than the trees show is walked without
    // the call stack: renumbered, listed and measured.
    void deepChainIsRenumbered()
    {
        // Deep enough that one nested call per level would be likely to exhaust the call stack.
        constexpr int kDepth = 100000;
        {
            // One transaction for all the inserts; committing 100000 rows one by one would make
            // the test very slow. It ends with this block, before the tree is read.
            zk::Transaction tx(DbConnection);
            QString parent = CategoryIds::Root;
            for (int i = 0; i < kDepth; ++i) {
                const QString id = QStringLiteral("deep%1").arg(i);
                // Inserted directly, because addCategory would run an extra query for the IndexId;
                // with one child per parent that is 1 throughout. Base 36 keeps the codes short
                // and distinct: the last one, for 99999, is "z255r", just five characters.
                DbConnection.execute(QStringLiteral("insert into tblCategories (IDCat, Category, ParentId, IndexId, CatCode, "
                                                    "StartVal) values (?, ?, ?, 1, ?, 1)"),
                                     {id, QStringLiteral("Level %1").arg(i), parent, QStringLiteral("z") + QString::number(i, 36)});
                parent = id;
            }
            tx.commit();
        }
        const QString bottom = QStringLiteral("deep%1").arg(kDepth - 1);
        f->addProduct(QStringLiteral("dc1"), bottom, {{QStringLiteral("ItemCode"), QStringLiteral("old")}});
        QCOMPARE(CategorySubtree(QStringLiteral("deep0")).size(), kDepth);
        QCOMPARE(CategorySubtree(QStringLiteral("deep0")).last(), bottom);
        // The height counts the steps down to the deepest category, so a chain of 100000 has 99999
        // and a leaf has 0.
        QCOMPARE(CategorySubtreeHeight(QStringLiteral("deep0")), kDepth - 1);
        ItemCodeRule = QStringLiteral("categorydriven");
        f->prompts().answer(MsgResult::Yes);
        QVERIFY(RenumberCategoryTree(QStringLiteral("deep0"), true));
        // The product sits at the very bottom, so its code changes only if the walk gets there:
        // "z255r" and the start value 1 give "z255r1".
        QCOMPARE(product(QStringLiteral("dc1"), QStringLiteral("ItemCode")), QStringLiteral("z") + QString::number(kDepth - 1, 36) + QStringLiteral("1"));
    }

    // Typed names reach the table without control characters, and a category
    // name with at most 50 characters whichever way it comes.
    void typedNamesAreCleanedAndBounded()
    {
        const QString longName(10000, QLatin1Char('n'));
        const QString created = CreateCategory(longName, QStringLiteral("LONG99"), 1, CategoryIds::Root, false);
        QCOMPARE(category(created, QStringLiteral("Category")).toString(), QString(50, QLatin1Char('n')));
        // Codes are cut to five characters, so the last 9 of "LONG99" is lost.
        QCOMPARE(category(created, QStringLiteral("CatCode")).toString(), QStringLiteral("LONG9"));
        // Tab, line break and the null character are taken out without a blank in their place, and
        // the text after the null has to survive. QChar(0) is added separately so that it becomes
        // part of the string.
        const QString controlled = CreateCategory(QStringLiteral("Gold\tRings\r\n") + QChar(0) + QStringLiteral("X"),
                                                  QStringLiteral("G\nR"), 1, CategoryIds::Root, false);
        QCOMPARE(category(controlled, QStringLiteral("Category")).toString(), QStringLiteral("GoldRingsX"));
        QCOMPARE(category(controlled, QStringLiteral("CatCode")).toString(), QStringLiteral("GR"));
        f->prompts().answerInput(QStringLiteral("Silver\tBands") + QString(100, QLatin1Char('s')));
        QVERIFY(RenameCategory(controlled));
        const QString renamed = category(controlled, QStringLiteral("Category")).toString();
        // The typed text has 112 characters. Without the tab 111 remain, of which 50 are kept.
        QCOMPARE(renamed.size(), 50);
        QVERIFY(renamed.startsWith(QStringLiteral("SilverBands")));
        // Given 0 as the id, the call stores a new keyword and returns the id it got; StoreUnit
        // below works the same way.
        const int keyword = StoreKeyword(0, QStringLiteral("sil\tver\n"));
        QCOMPARE(f->value(QStringLiteral("select KeywordName from TblKeyword where KeywordId = ?"), {keyword}).toString(),
                 QStringLiteral("silver"));
        const int unit = StoreUnit(0, QStringLiteral("ca\r\nrat"), QStringLiteral("a note\non two lines"));
        QCOMPARE(f->value(QStringLiteral("select UnitofM from TblUnitOfMeasure where Id = ?"), {unit}).toString(),
                 QStringLiteral("carat"));
        // A description may run over several lines, so its line break stays while the one in the
        // unit's name is removed.
        QCOMPARE(f->value(QStringLiteral("select Desctiption from TblUnitOfMeasure where Id = ?"), {unit}).toString(),
                 QStringLiteral("a note\non two lines"));
    }
};

namespace {

// The child: a new category named Rings, code RG, with the begin number typed
// into the creation window key by key, then Create (and Cancel when refused).
int RunScenario(int argc, char** argv)
{
    // Runs in the child process. The exit code is how the parent learns of a setup failure: 2 for
    // wrong arguments and 3 when the root cannot be selected. The results themselves go to
    // standard output.
    QApplication app(argc, argv);
    const QStringList args = LocaleChildArguments();
    if (args.size() != 2 || args.first() != QLatin1String("begin number"))
        return 2;
    // The child has a catalogue of its own, apart from the parent's, and needs it before the
    // window is built on it.
    ImportFixture f;
    FrmCategory window;
    if (!window.selectCategory(CategoryIds::Root))
        return 3;
    QString shown;
    // Queued ahead of the click, as in the window tests above: the lambda runs while the dialog is
    // open.
    QTimer::singleShot(0, [&] {
        FrmAdOption* dialog = window.creationDialog;
        if (!dialog)
            return;
        dialog->TxtChapName->setText(QStringLiteral("Rings"));
        dialog->TxtCode->setText(QStringLiteral("RG"));
        dialog->TxtCodeNum->setFocus();
        // Selects what the box already holds, so that the first key replaces it and the typed
        // number is not added to it.
        dialog->TxtCodeNum->selectAll();
        // Sends one key at a time, so that the filtering in the box sees every state in between;
        // setting the whole text at once would not test that.
        QTest::keyClicks(dialog->TxtCodeNum, args.at(1));
        // Read before Create is clicked, so it is the text as the typing left it.
        shown = dialog->TxtCodeNum->text();
        dialog->SSCmdOk->click();
        // After a refusal the dialog stays open and has to be cancelled, or CmdAddCat_Click would
        // not return and the child would hang until it is stopped.
        if (!dialog->handedOver())
            dialog->SSCmdCancel->click();
    });
    window.CmdAddCat_Click();
    // A refused number leaves no row named Rings, which is printed as "none" further down.
    const QVariant start = f.value(QStringLiteral("select StartVal from tblCategories where Category = 'Rings'"));
    // One name=value pair per line, the form that the parent takes apart with ChildLines().
    std::printf("locale=%s\n", qPrintable(QLocale().name()));
    std::printf("shown=%s\n", shown.toUtf8().constData());
    std::printf("messages=%s\n", f.prompts().messages().join(QLatin1Char('|')).toUtf8().constData());
    std::printf("stored=%s\n", start.isValid() && !start.isNull() ? qPrintable(start.toString()) : "none");
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // The test program is its own child: started for a locale scenario, it runs that instead of
    // the tests. The check comes before the QApplication below because RunScenario creates one
    // itself and a process may have only one.
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QApplication app(argc, argv);
    TestCategories test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_categories.moc"
