// Lists ordered by a name follow the desktop's alphabet: the test starts
// itself again under fr_FR, de_DE and C, the child gives the same ten names
// (accented, upper and lower case) to keywords, categories, customers (also
// as the offer windows list them), albums, themes, the newsletter's address book and products and writes the
// order each list shows them in.
#include "../support/LocaleChild.h"
#include "../support/TestEnv.h"

#include "catalogue/CategoryTree.h"
#include "catalogue/FrmMoveCategory.h"
#include "catalogue/Keywords.h"
#include "catalogue/ProductSequence.h"
#include "core/SharedState.h"
#include "documents/FrmAlbumAll.h"
#include "documents/FrmCustOffer.h"
#include "documents/FrmOfferSheet.h"
#include "mail/frmAddress.h"
#include "platform/Database.h"
#include "platform/XArray.h"
#include "presentations/Themes.h"
#include "settings/frmCustomersMaster.h"

#include <QApplication>
#include <QComboBox>
#include <QTableView>
#include <QDir>
#include <QTextStream>
#include <QTreeWidget>
#include <QtTest>

namespace {

// In the order the database holds them.
const QStringList kNames = {QStringLiteral("gr\u00e8s"),         QStringLiteral("Zinc"),
                            QStringLiteral("\u00e9maill\u00e9"), QStringLiteral("\u00d6l"),
                            QStringLiteral("abricot"),           QStringLiteral("c\u0153ur"),
                            QStringLiteral("Ofen"),              QStringLiteral("fa\u00e7onn\u00e9"),
                            QStringLiteral("c\u00e9ladon"),      QStringLiteral("\u00c4hre")};

// The list's order of the ten names (rows the database had before are left out).
void Put(const QString& key, const QStringList& shown)
{
    // The match is exact, so a list that shows a name with anything added to it comes out short
    // here, and the comparison in the parent fails.
    QStringList names;
    for (const QString& name : shown)
        if (kNames.contains(name))
            names << name;
    QTextStream out(stdout);
    // The names hold letters outside ASCII and none holds a comma, so UTF-8 and the comma
    // separator carry them to the parent unchanged under every locale.
    out.setEncoding(QStringConverter::Utf8);
    out << key << '=' << names.join(QLatin1Char(',')) << '\n';
}

// A null node gives an empty list, so a tree without a top item shows up as an empty line in the
// output instead of a crash.
QStringList Children(const QTreeWidgetItem* node)
{
    QStringList out;
    for (int i = 0; node && i < node->childCount(); ++i)
        out << node->child(i)->text(0);
    return out;
}

// Rows whose first column is blank are skipped, and the rest are trimmed so that padding cannot
// make Put drop a name.
QStringList FirstColumn(const QAbstractItemModel& model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r) {
        const QString text = model.index(r, 0).data().toString().trimmed();
        if (!text.isEmpty())
            out << text;
    }
    return out;
}

// Fills every source with the same names, then opens each list and writes its order under a key.
// Those keys must match the list names in the parent's data table. Exit code 3 means a theme
// folder could not be made, 4 that the products could not be put in sequence.
int Scenario()
{
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    AdminMode = true;
    // Adds a row under HeadRoot only when the database has none, so there is no second one beside
    // it.
    if (DbConnection.query("select 1 from tblCategories where ParentId = 'HeadRoot'").isEmpty())
        DbConnection.execute("insert into tblCategories (IDCat, Category, ParentId) values ('Top', 'All', 'HeadRoot')");
    // Tiles stands among the ten names under Root, where Put leaves it out, and holds its own set
    // of the ten for the sub-category list.
    DbConnection.execute("insert into tblCategories (IDCat, Category, ParentId) values ('c0', 'Tiles', 'Root')");
    const QDir themes(QDir(env.drive()).filePath(QStringLiteral("ZomeleKalto_Files/Template")));
    int n = 0;
    // The ids follow kNames, so 1 is "grès" and 10 is "Ähre". Neither expected order begins with
    // "grès", so a list still sorted by id or by insertion fails.
    for (const QString& name : kNames) {
        ++n;
        DbConnection.execute("insert into TblKeyword (KeywordName) values (?)", {name});
        DbConnection.execute("insert into tblCategories (IDCat, Category, ParentId) values (?, ?, 'Root')",
                             {QStringLiteral("r%1").arg(n), name});
        DbConnection.execute("insert into tblCategories (IDCat, Category, ParentId) values (?, ?, 'c0')",
                             {QStringLiteral("s%1").arg(n), name});
        DbConnection.execute("insert into CustomerMast (CustomerId, CustomerName) values (?, ?)", {n, name});
        DbConnection.execute("insert into AlbumDetail (IdAlbum, AName) values (?, ?)", {n, name});
        DbConnection.execute("insert into AddressBook (name, address, fcust) values (?, ?, 0)",
                             {name, QStringLiteral("n%1@example.com").arg(n)});
        DbConnection.execute("insert into tblPictures (IDPict, CatId, SequenceI, ItemCode, ItemName) values (?, 'c0', ?, ?, ?)",
                             {QStringLiteral("dc%1").arg(n), n, QStringLiteral("K%1").arg(n), name});
        // Themes get a folder for each name instead of a database row.
        if (!themes.mkpath(name))
            return 3;
    }

    Put(QStringLiteral("keywords"), [] {
        QStringList out;
        for (const KeywordRow& k : AllKeywords())
            out << k.name;
        return out;
    }());

    QTreeWidget tree;
    FillCategoryTree(&tree);
    const QTreeWidgetItem* top = tree.topLevelItem(0);
    Put(QStringLiteral("category tree"), Children(top));
    // Tiles is looked up by its text because its place among the names depends on the locale's
    // order.
    for (int i = 0; top && i < top->childCount(); ++i)
        if (top->child(i)->text(0) == QLatin1String("Tiles"))
            Put(QStringLiteral("sub-categories"), Children(top->child(i)));

    FrmMoveCategory move;
    move.Fill_Categories(QString());
    Put(QStringLiteral("move destinations"), Children(move.CatTree->topLevelItem(0)));

    frmCustomersMaster customers;
    Put(QStringLiteral("customers"), FirstColumn(customers.customerRows()));

    FrmAlbumAll albums;
    Put(QStringLiteral("albums"), FirstColumn(*albums.LstAlbum->model()));

    const auto comboTexts = [](const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i)
            out << box->itemText(i);
        return out;
    };
    FrmCustOffer offers;
    offers.FunFillcombo();
    Put(QStringLiteral("offer customers"), comboTexts(offers.CmbCustomer));
    FrmOfferSheet sheet;
    sheet.LoadOfferHeader();
    Put(QStringLiteral("quotation customers"), comboTexts(sheet.TDBCmbCustomer));

    Put(QStringLiteral("themes"), ThemeNames());

    frmAddress book;
    // The name is taken from the second column here, so FirstColumn does not fit.
    Put(QStringLiteral("address book"), [&book] {
        QStringList out;
        const QAbstractItemModel* model = book.LstAddressList()->model();
        for (int r = 0; r < model->rowCount(); ++r)
            out << model->index(r, 1).data().toString();
        return out;
    }());

    // The query below sorts by SequenceI alone, and that column was filled with 1 to 10 in kNames
    // order. The expected order can therefore appear only if this call has renumbered the products
    // by name.
    if (!ApplyDisplaySequence(2, QStringLiteral("asc")))
        return 4;
    QStringList products;
    for (const QVariantList& row : DbConnection.query("select ItemName from tblPictures order by SequenceI").rows())
        products << row.value(0).toString();
    Put(QStringLiteral("products by name"), products);
    // The connection outlives this function while env is destroyed on return, so it is closed
    // first.
    DbConnection.close();
    return 0;
}

// The lists are widgets and need a QApplication; the parent opens no window and does with a
// QCoreApplication.
int RunScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    return Scenario();
}

// Runs one child for each locale and keeps its answer, so the 33 data rows start three children. A
// failed run is kept too: it is reported once and not repeated, the lists it wrote before failing
// are still compared, and the others fail as not present.
QMap<QString, QString> ListsUnder(const QString& locale)
{
    static QMap<QString, QMap<QString, QString>> seen;
    if (!seen.contains(locale)) {
        const LocaleChildResult r = RunUnderLocale(locale, {});
        if (!r.finished || r.exitCode != 0)
            qWarning("child under %s: exit %d\n%s", qPrintable(locale), r.exitCode, r.err.constData());
        seen.insert(locale, ChildLines(r.out));
    }
    return seen.value(locale);
}

}  // namespace

class TestNameOrder : public QObject {
    Q_OBJECT
private slots:
    void listsFollowTheDesktopAlphabet_data();
    void listsFollowTheDesktopAlphabet();
};

// Three locales times eleven lists give 33 rows, each named by its locale and list, so a failure
// points at a single list.
void TestNameOrder::listsFollowTheDesktopAlphabet_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("order");
    // Accents and letter case weigh nothing against the letters themselves
    // ("\u00c4hre" beside "abricot", "\u0153" as "oe"); under C the code points decide.
    const QString alphabet = QStringLiteral(
        "abricot,\u00c4hre,c\u00e9ladon,c\u0153ur,\u00e9maill\u00e9,fa\u00e7onn\u00e9,gr\u00e8s,Ofen,\u00d6l,Zinc");
    // Letter case is still folded under C: "Ofen" follows "grès" although a capital O has a lower
    // code point than any small letter. The accented initials come after "Zinc" in the order ä
    // (U+00E4), é (U+00E9), ö (U+00F6), and "céladon" precedes "cœur" because é is below œ
    // (U+0153).
    const QString codePoints = QStringLiteral(
        "abricot,c\u00e9ladon,c\u0153ur,fa\u00e7onn\u00e9,gr\u00e8s,Ofen,Zinc,\u00c4hre,\u00e9maill\u00e9,\u00d6l");
    const struct {
        const char* locale;
        QString order;
    } desktops[] = {{"fr_FR.UTF-8", alphabet}, {"de_DE.UTF-8", alphabet}, {"C.UTF-8", codePoints}};
    for (const auto& d : desktops)
        for (const char* list : {"keywords", "category tree", "sub-categories", "move destinations", "customers",
                                 "offer customers", "quotation customers", "albums", "themes", "address book", "products by name"})
            QTest::addRow("%s, %s", d.locale, list) << QString::fromLatin1(d.locale) << QString::fromLatin1(list) << d.order;
}

void TestNameOrder::listsFollowTheDesktopAlphabet()
{
    QFETCH(QString, locale);
    QFETCH(QString, list);
    QFETCH(QString, order);
    const QMap<QString, QString> lists = ListsUnder(locale);
    // Checked before the order, so that a list the child never wrote is reported with the keys it
    // did write, not as an empty order.
    QVERIFY2(lists.contains(list), qPrintable(QStringList(lists.keys()).join(QLatin1String(", "))));
    QCOMPARE(lists.value(list), order);
}

int main(int argc, char** argv)
{
    // The same program is both parent and child. The child must branch off here, before QTest, or
    // it would run the tests again instead of writing its lists.
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QCoreApplication app(argc, argv);
    TestNameOrder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_name_order.moc"
