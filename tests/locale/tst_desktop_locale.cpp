// Numbers and dates under a real desktop locale: the test starts itself again
// with LC_ALL and LANG set to de_DE.UTF-8, fr_FR.UTF-8 or C.UTF-8, and the
// child writes an offer sheet of both styles and a product's detail texts, or
// runs the price searches with the typed texts. The parent checks what a
// person of that desktop reads, and what the search finds.
#include "../search/SearchFixture.h"
#include "../support/LocaleChild.h"
#include "../support/TestEnv.h"

#include "captions/Captions.h"
#include "catalogue/ProductDetail.h"
#include "core/SharedState.h"
#include "documents/OfferPages.h"
#include "search/SearchQueries.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtTest>

namespace {

void Put(const QString& key, const QString& value)
{
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    out << key << '=' << value << '\n';
}

bool WriteText(const QString& path, const QString& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text.toUtf8()) >= 0;
}

// Child: an offer (a rate of 1,234.56, one of 0.50, a weight of 2.5 and a
// volume of 0.5, dated 14 December 2026) written in both styles into
// <folder>/style1 and <folder>/style2, and the detail texts of its first
// product into <folder>/detail.html and detail.txt.
int OfferScenario(const QString& folder)
{
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    SetDefaultCaptionTexts();
    LoadCaptions(QStringLiteral("en"));
    VolumeUnit = 0;
    DimensionUnit = 0;
    CurrencySymbol = QStringLiteral("EUR ");
    DbConnection.execute("insert into TblUnitOfMeasure (Id, UnitofM) values (1, 'Kg')");
    DbConnection.execute("insert into CustomerMast (CustomerId, CustomerName) values (1, 'Acme')");
    DbConnection.execute("insert into Person (compname) values ('Maker')");
    DbConnection.execute("insert into tblPictures (IDPict, SequenceI, ItemCode, ItemName, PictFileName, ItemUnit, PriceInd, "
                         "ItemWeight, ItemL, CBM) values ('dc1', 1, 'C1', 'Cup', 'dc1.jpg', 1, 1234.56, 2.5, 12.5, '0.3600')");
    DbConnection.execute("insert into tblPictures (IDPict, SequenceI, ItemCode, ItemName, PictFileName, ItemUnit) "
                         "values ('dc2', 2, 'C2', 'Jug', 'dc2.jpg', 1)");
    DbConnection.execute("insert into OfferItem (OfferId, PictId, Quantity, Rate, Amount, ProductWeight, Volume) "
                         "values ('Q-1', 'dc1', 1, 1234.56, 1234.56, 2.5, 0.5), ('Q-1', 'dc2', 2, 0.5, 1, 0, 0.25)");
    DbConnection.execute("insert into OfferDetail (OfferId, CustomerId, OfferDate) values ('Q-1', 1, '2026-12-14')");
    WorkFolderPath = QDir(folder).filePath(QStringLiteral("style1"));
    if (!WriteOfferPage(QStringLiteral("Maker"), QStringLiteral("Q-1"), 0))
        return 3;
    WorkFolderPath = QDir(folder).filePath(QStringLiteral("style2"));
    if (!WriteOfferPage(QStringLiteral("Maker"), QStringLiteral("Q-1"), 1))
        return 3;
    const ProductDetailTexts texts = BuildProductDetailTexts(QStringLiteral("dc1"), false);
    if (!WriteText(QDir(folder).filePath(QStringLiteral("detail.html")), texts.html)
        || !WriteText(QDir(folder).filePath(QStringLiteral("detail.txt")), texts.plain))
        return 4;
    Put(QStringLiteral("locale"), QLocale().name());
    DbConnection.close();
    return 0;
}

// Child: products priced 7.5, 7, 8 and 1,234.5; for each typed text, the
// advanced search by price ("=") and the multi-word search.
int SearchScenario(const QStringList& typed)
{
    SearchFixture fx;
    fx.addCategory(QStringLiteral("c1"), QStringLiteral("Cups"));
    const struct {
        const char* id;
        double price;
    } products[] = {{"pa", 7.5}, {"pb", 7}, {"pc", 8}, {"pd", 1234.5}};
    int sequence = 0;
    for (const auto& p : products)
        fx.addProduct(QString::fromLatin1(p.id), QStringLiteral("c1"), ++sequence,
                      {{QStringLiteral("PriceInd"), p.price}, {QStringLiteral("MainPrice"), p.price}}, false);
    Put(QStringLiteral("locale"), QLocale().name());
    for (const QString& text : typed) {
        const QList<SearchCriterion> criteria{{true, QStringLiteral("Price"), SearchOperator::Equal, text}};
        QString advanced = QStringLiteral("refused");
        if (AdvancedSearchProblem(criteria).isEmpty()) {
            const SearchStatement s = AdvancedSearch(criteria);
            QStringList ids;
            for (const QVariantList& row : DbConnection.query(s.sql, s.params).rows())
                ids << row.value(0).toString();
            advanced = ids.join(QLatin1Char(','));
        }
        Put(QStringLiteral("advanced ") + text, advanced);
        Put(QStringLiteral("words ") + text, MultiWordSearchIds({text}).join(QLatin1Char(',')));
    }
    return 0;
}

int RunScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = LocaleChildArguments();
    if (args.value(0) == QLatin1String("offer") && args.size() == 2)
        return OfferScenario(args.at(1));
    if (args.value(0) == QLatin1String("search"))
        return SearchScenario(args.mid(1));
    return 2;
}

QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The text of the first element of class `cls` (markup removed).
QString ClassText(const QString& html, const QString& cls)
{
    const QRegularExpression re(QStringLiteral("class='%1'>(.*?)</[Tt][Dd]>").arg(cls));
    const QString inner = re.match(html).captured(1);
    return QString(inner).remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

// The expected mark-up of a number written "1,234.56" in the C form under
// `locale`: the locale's grouping and decimal marks put in.
QString InLocale(const QString& cForm, const QString& locale)
{
    const QLocale l(locale);
    QString out;
    for (const QChar c : cForm)
        out += c == QLatin1Char(',') ? l.groupSeparator() : c == QLatin1Char('.') ? l.decimalPoint() : QString(c);
    return out;
}

}  // namespace

class TestDesktopLocale : public QObject {
    Q_OBJECT
private slots:
    void offerSheetsAndDetailTexts_data();
    void offerSheetsAndDetailTexts();
    void typedPrices_data();
    void typedPrices();
};

void TestDesktopLocale::offerSheetsAndDetailTexts_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("name");    // QLocale's name for it
    QTest::addColumn<QString>("amount");  // 1,234.56
    QTest::addColumn<QString>("date");    // the medium date of 14 December 2026
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "de_DE" << "1.234,56" << "14-Dez-26";
    QTest::newRow("fr_FR") << "fr_FR.UTF-8" << "fr_FR" << InLocale(QStringLiteral("1,234.56"), QStringLiteral("fr_FR"))
                           << "14-d\u00e9c-26";
    QTest::newRow("C") << "C.UTF-8" << "C" << "1,234.56" << "14-Dec-26";
}

void TestDesktopLocale::offerSheetsAndDetailTexts()
{
    QFETCH(QString, locale);
    QFETCH(QString, name);
    QFETCH(QString, amount);
    QFETCH(QString, date);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("offer"), folder.path()});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    QCOMPARE(ChildLines(r.out).value(QStringLiteral("locale")), name);
    const auto c = [&name](const char* cForm) { return InLocale(QString::fromUtf8(cForm), name); };

    // Style 1: rate and amount in the money form, the totals, the medium date.
    const QString style1 = ReadText(QDir(folder.path()).filePath(QStringLiteral("style1/q-1/q-1.html")));
    QVERIFY(!style1.isEmpty());
    QVERIFY2(style1.contains(QStringLiteral(">") + amount + QStringLiteral("</TD>")), qPrintable(style1));
    QVERIFY(style1.contains(QStringLiteral(">") + c("0.50") + QStringLiteral("</TD>")));
    QCOMPARE(ClassText(style1, QStringLiteral("total")), c("1,235.56"));
    QCOMPARE(ClassText(style1, QStringLiteral("volume")), c("0.75"));
    QVERIFY2(style1.contains(QStringLiteral("<td>") + date + QStringLiteral("</td>")), qPrintable(style1));
    QVERIFY(style1.contains(QStringLiteral(">") + c("0.5") + QStringLiteral("</TD>")));   // the volume as stored

    // Style 2: rate, amount, weight with its unit, the four-decimal volume, the total.
    const QString style2 = ReadText(QDir(folder.path()).filePath(QStringLiteral("style2/q-1/q-1.html")));
    QVERIFY(!style2.isEmpty());
    QVERIFY2(style2.contains(QStringLiteral(">") + amount + QStringLiteral("</td>")), qPrintable(style2));
    QVERIFY(style2.contains(QStringLiteral(">") + c("0.50") + QStringLiteral("</td>")));
    QVERIFY(style2.contains(QStringLiteral(">") + c("2.5") + QStringLiteral("Kg</td>")));
    QVERIFY(style2.contains(QStringLiteral(">") + c("0.5000") + QStringLiteral("</td>")));
    QCOMPARE(ClassText(style2, QStringLiteral("total")), c("1,235.56"));

    // The detail texts (the information pane's page and the mailed text).
    const QString html = ReadText(QDir(folder.path()).filePath(QStringLiteral("detail.html")));
    const QString plain = ReadText(QDir(folder.path()).filePath(QStringLiteral("detail.txt")));
    QVERIFY2(html.contains(QStringLiteral("EUR ") + amount), qPrintable(html));
    QVERIFY(html.contains(c("12.5") + QStringLiteral(" CM")));
    QVERIFY(html.contains(c("0.3600") + QStringLiteral(" M")));
    QVERIFY2(plain.contains(QStringLiteral(":- EUR ") + amount + QStringLiteral("\r\n")), qPrintable(plain));
    QVERIFY(plain.contains(QStringLiteral(":- ") + c("2.5") + QStringLiteral(" Kg\r\n")));
}

void TestDesktopLocale::typedPrices_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("advanced");   // ids found by Price = typed, or "refused"
    QTest::addColumn<QString>("words");      // ids the multi-word search finds by the word's price
    QTest::newRow("de comma") << "de_DE.UTF-8" << "7,5" << "pa" << "pa,pb";
    QTest::newRow("de grouped") << "de_DE.UTF-8" << "1.234,5" << "pd" << "pa,pb,pc,pd";
    QTest::newRow("de point, no decimal mark there") << "de_DE.UTF-8" << "7.5" << "refused" << "";
    QTest::newRow("de wrong order") << "de_DE.UTF-8" << "1,234.5" << "refused" << "";
    QTest::newRow("fr comma") << "fr_FR.UTF-8" << "7,5" << "pa" << "pa,pb";
    QTest::newRow("fr grouped") << "fr_FR.UTF-8" << "1 234,5" << "pd" << "pa,pb,pc,pd";
    QTest::newRow("C point") << "C.UTF-8" << "7.5" << "pa" << "pa,pb";
    QTest::newRow("C grouped") << "C.UTF-8" << "1,234.5" << "pd" << "pa,pb,pc,pd";
    QTest::newRow("C comma") << "C.UTF-8" << "7,5" << "refused" << "";
    QTest::newRow("en_US comma") << "en_US.UTF-8" << "7,5" << "refused" << "";
}

void TestDesktopLocale::typedPrices()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, advanced);
    QFETCH(QString, words);
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("search"), typed});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> lines = ChildLines(r.out);
    QCOMPARE(lines.value(QStringLiteral("locale")), locale.section(QLatin1Char('.'), 0, 0));
    QCOMPARE(lines.value(QStringLiteral("advanced ") + typed), advanced);
    QCOMPARE(lines.value(QStringLiteral("words ") + typed), words);
}

int main(int argc, char** argv)
{
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QCoreApplication app(argc, argv);
    TestDesktopLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop_locale.moc"
