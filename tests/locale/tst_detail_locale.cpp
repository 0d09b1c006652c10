// The detail page of the content pane and the information sheet under a real
// desktop locale: a page stored on a desktop of another number form shows its
// price and measures in this desktop's form, the one the offer grid shows.
// The test starts itself again with LC_ALL and LANG set (LocaleChild.h).
#include "../support/LocaleChild.h"
#include "../support/TestEnv.h"

#include "captions/Captions.h"
#include "catalogue/ProductDetail.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "mainwindow/DetailPage.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTextStream>
#include <QtTest>

namespace {

void Put(const QString& key, const QString& value)
{
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    // One line each: the page's line ends are written as "|".
    out << key << '=' << QString(value).replace(QLatin1String("\r\n"), QLatin1String("|")) << '\n';
}

QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Child: a product priced 1,234.56 (length 12.5) and an album item of it priced
// 2,345.5, their pages stored as a desktop of `storedLocale` made them; the
// page the content pane shows for each, and the offer grid's form of both prices.
int DetailScenario(const QString& folder, const QString& storedLocale)
{
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    WorkFolderPath = folder;
    SetDefaultCaptionTexts();
    LoadCaptions(QStringLiteral("en"));
    DimensionUnit = 0;
    CurrencySymbol = QStringLiteral("US$ ");
    DbConnection.execute("insert into TblUnitOfMeasure (Id, UnitofM) values (1, 'Kg')");
    DbConnection.execute("insert into tblPictures (IDPict, SequenceI, ItemCode, ItemName, PictFileName, ItemUnit, PriceInd, "
                         "ItemL) values ('dc1', 1, 'C1', 'Cup', 'dc1.jpg', 1, 1234.56, 12.5)");
    DbConnection.execute("insert into AlbumItem (ItemId, AlbumId, PictId, PriceInd) values (7, 1, 'dc1', 2345.5)");
    // The pages as the other desktop stored them.
    QLocale::setDefault(QLocale(storedLocale));
    const QString storedProduct = BuildProductDetailHtml(true, QStringLiteral("dc1"), false);
    const QString storedItem = BuildProductDetailHtml(true, QStringLiteral("7"), true);
    QLocale::setDefault(QLocale::system());
    DbConnection.execute("update tblPictures set [File] = ? where IDPict = 'dc1'", {storedProduct});
    DbConnection.execute("update AlbumItem set [File] = ? where ItemId = 7", {storedItem});
    Put(QStringLiteral("stored"), storedProduct);

    WriteProductDetailPage(QStringLiteral("dc1"), 0, QStringLiteral("tblPictures"));
    Put(QStringLiteral("product"), ReadText(ProductDetailPagePath()));
    WriteProductDetailPage(QStringLiteral("dc1"), 7, QStringLiteral("AlbumItem"));
    Put(QStringLiteral("item"), ReadText(ProductDetailPagePath()));
    Put(QStringLiteral("grid product"), NumberInput::ShowGrouped(1234.56, 2));
    Put(QStringLiteral("grid item"), NumberInput::ShowGrouped(2345.5, 2));
    Put(QStringLiteral("length"), NumberInput::Show(12.5, -1));
    Put(QStringLiteral("locale"), QLocale().name());
    DbConnection.close();
    return 0;
}

int RunScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = LocaleChildArguments();
    if (args.value(0) == QLatin1String("detail") && args.size() == 3)
        return DetailScenario(args.at(1), args.at(2));
    return 2;
}

}  // namespace

class TestDetailLocale : public QObject {
    Q_OBJECT
private slots:
    void storedPageShowsThisDesktopsNumbers_data();
    void storedPageShowsThisDesktopsNumbers();
};

void TestDetailLocale::storedPageShowsThisDesktopsNumbers_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("stored");      // the desktop that stored the pages
    QTest::addColumn<QString>("price");       // 1,234.56 on this desktop
    QTest::addColumn<QString>("storedPrice"); // 1,234.56 as stored
    QTest::newRow("German desktop, pages stored on a French one")
        << "de_DE.UTF-8" << "fr_FR" << "1.234,56" << QStringLiteral("1\u202f234,56");
    QTest::newRow("French desktop, pages stored on a German one")
        << "fr_FR.UTF-8" << "de_DE" << QStringLiteral("1\u202f234,56") << "1.234,56";
    QTest::newRow("C desktop, pages stored on a German one") << "C.UTF-8" << "de_DE" << "1,234.56" << "1.234,56";
}

void TestDetailLocale::storedPageShowsThisDesktopsNumbers()
{
    QFETCH(QString, locale);
    QFETCH(QString, stored);
    QFETCH(QString, price);
    QFETCH(QString, storedPrice);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("detail"), folder.path(), stored});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> lines = ChildLines(r.out);
    QCOMPARE(lines.value(QStringLiteral("locale")), locale.section(QLatin1Char('.'), 0, 0));
    // The stored page has the other desktop's form.
    QVERIFY2(lines.value(QStringLiteral("stored")).contains(QStringLiteral("US$ ") + storedPrice),
             qPrintable(lines.value(QStringLiteral("stored"))));

    // The offer grid's form, and the shown pages in it, the other form nowhere.
    QCOMPARE(lines.value(QStringLiteral("grid product")), price);
    const QString product = lines.value(QStringLiteral("product"));
    QVERIFY2(product.contains(QStringLiteral("US$ ") + price), qPrintable(product));
    QVERIFY2(product.contains(lines.value(QStringLiteral("length")) + QStringLiteral(" CM")), qPrintable(product));
    QVERIFY(!product.contains(storedPrice));
    const QString item = lines.value(QStringLiteral("item"));
    QVERIFY2(item.contains(QStringLiteral("US$ ") + lines.value(QStringLiteral("grid item"))), qPrintable(item));
    QVERIFY(!item.contains(QStringLiteral("1.234,56")) && !item.contains(QStringLiteral("1,234.56")));
}

int main(int argc, char** argv)
{
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QCoreApplication app(argc, argv);
    TestDetailLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_detail_locale.moc"
