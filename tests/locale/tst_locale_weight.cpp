// Numbers typed into the product editor on a real desktop locale: the test
// starts itself again with LC_ALL and LANG set. In one child a weight with
// three decimals is typed, saved, the product reopened, only its price changed
// and saved again, then the offer sheet of an offer of 1,500 written; in
// another a price is typed as that desktop writes it and saved. The parent
// checks what was shown, stored and weighed.
#include "../products/ProductFixture.h"
#include "../support/LocaleChild.h"

#include "captions/Captions.h"
#include "catalogue/frmNewItem.h"
#include "core/SharedState.h"
#include "documents/OfferPages.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTextStream>
#include <QtTest>

#include <memory>

namespace {

void Put(const QString& key, const QString& value)
{
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    out << key << '=' << value << '\n';
}

std::unique_ptr<frmNewItem> OpenEditor(const QString& id)
{
    CurrentProductId = id;
    auto window = std::make_unique<frmNewItem>();
    window->EdRs = true;
    window->Form_Load();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get()))
        return nullptr;
    return window;
}

// Child: types `typed` as the weight of a product on an offer of 1,500, saves;
// reopens it and saves a new price. The offer sheet (style 2, which shows the
// weight) goes to <folder>.
int WeightScenario(const QString& typed, const QString& folder)
{
    ProductFixture f;
    SetDefaultCaptionTexts();
    LoadCaptions(QStringLiteral("en"));
    const int kg = f.addUnit(QStringLiteral("Kg"), 1);
    f.addProduct(QStringLiteral("dc1"), {{QStringLiteral("ItemCode"), QStringLiteral("A1")},
                                         {QStringLiteral("ItemName"), QStringLiteral("Bolt")},
                                         {QStringLiteral("ItemUnit"), kg}, {QStringLiteral("MainPrice"), 100},
                                         {QStringLiteral("PriceInd"), 100}, {QStringLiteral("PictFileName"), QStringLiteral("dc1.jpg")},
                                         {QStringLiteral("OFileName"), QStringLiteral("dc1.jpg")}});
    f.insert(QStringLiteral("CustomerMast"), {{QStringLiteral("CustomerId"), 1}, {QStringLiteral("CustomerName"), QStringLiteral("Acme")}});
    f.insert(QStringLiteral("OfferDetail"), {{QStringLiteral("OfferId"), QStringLiteral("Q-1")},
                                             {QStringLiteral("CustomerId"), 1},
                                             {QStringLiteral("OfferDate"), QStringLiteral("2026-12-14")}});
    f.insert(QStringLiteral("OfferItem"), {{QStringLiteral("OfferId"), QStringLiteral("Q-1")},
                                           {QStringLiteral("PictId"), QStringLiteral("dc1")},
                                           {QStringLiteral("Quantity"), 1500}, {QStringLiteral("Rate"), 100},
                                           {QStringLiteral("Amount"), 150000}});
    Put(QStringLiteral("locale"), QLocale().name());
    const auto weight = [&] { return f.value(QStringLiteral("SELECT ItemWeight FROM tblPictures")).toString(); };
    {
        auto e = OpenEditor(QStringLiteral("dc1"));
        if (!e)
            return 3;
        // The price in the desktop's form; Ctrl+A selects it as it stands.
        auto* price = e->ctl<QLineEdit>(QStringLiteral("NEOriginalPrice"));
        price->setFocus();
        QTest::keyClick(price, Qt::Key_A, Qt::ControlModifier);
        Put(QStringLiteral("price shown"), price->text());
        Put(QStringLiteral("price selected"), price->selectedText());
        auto* box = e->ctl<QLineEdit>(QStringLiteral("NumWeight"));
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, typed);
        QTest::keyClick(box, Qt::Key_Tab);   // leaving the box
        Put(QStringLiteral("typed shown"), box->text());
        e->cmdSave_Click();
        if (!e->unloaded())
            return 4;
    }
    Put(QStringLiteral("first save"), weight());
    {
        auto e = OpenEditor(QStringLiteral("dc1"));
        if (!e)
            return 3;
        Put(QStringLiteral("reopened shown"), e->ctl<QLineEdit>(QStringLiteral("NumWeight"))->text());
        auto* price = e->ctl<QLineEdit>(QStringLiteral("NEOriginalPrice"));
        price->setFocus();
        price->selectAll();
        QTest::keyClicks(price, QLocale().toString(120.5, 'f', 2));
        QTest::keyClick(price, Qt::Key_Tab);
        e->cmdSave_Click();
        if (!e->unloaded())
            return 4;
    }
    Put(QStringLiteral("price"), f.value(QStringLiteral("SELECT MainPrice FROM tblPictures")).toString());
    Put(QStringLiteral("second save"), weight());
    Put(QStringLiteral("offer weight"), f.value(QStringLiteral("SELECT ProductWeight FROM OfferItem")).toString());
    WorkFolderPath = folder;
    if (!WriteOfferPage(QStringLiteral("Maker"), QStringLiteral("Q-1"), 1))
        return 5;
    return 0;
}

// Child: types `typed` as the price of a product priced 100 and saves; what
// the box shows, what is stored and the refusal's message (if any).
int PriceScenario(const QString& typed)
{
    ProductFixture f;
    SetDefaultCaptionTexts();
    LoadCaptions(QStringLiteral("en"));
    f.addProduct(QStringLiteral("dc1"), {{QStringLiteral("ItemCode"), QStringLiteral("A1")},
                                         {QStringLiteral("ItemName"), QStringLiteral("Bolt")},
                                         {QStringLiteral("MainPrice"), 100}, {QStringLiteral("PriceInd"), 100},
                                         {QStringLiteral("PictFileName"), QStringLiteral("dc1.jpg")},
                                         {QStringLiteral("OFileName"), QStringLiteral("dc1.jpg")}});
    Put(QStringLiteral("locale"), QLocale().name());
    auto e = OpenEditor(QStringLiteral("dc1"));
    if (!e)
        return 3;
    auto* price = e->ctl<QLineEdit>(QStringLiteral("NEOriginalPrice"));
    price->setFocus();
    price->selectAll();
    QTest::keyClicks(price, typed);
    QTest::keyClick(price, Qt::Key_Tab);
    Put(QStringLiteral("shown"), price->text());
    e->cmdSave_Click();
    Put(QStringLiteral("saved"), e->unloaded() ? QStringLiteral("yes") : QStringLiteral("no"));
    Put(QStringLiteral("message"), e->unloaded() ? QString() : f.prompts().lastMessage());
    Put(QStringLiteral("price"), f.value(QStringLiteral("SELECT MainPrice FROM tblPictures")).toString());
    return 0;
}

int RunScenario(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = LocaleChildArguments();
    if (args.value(0) == QLatin1String("weight") && args.size() == 3)
        return WeightScenario(args.at(1), args.at(2));
    if (args.value(0) == QLatin1String("price") && args.size() == 2)
        return PriceScenario(args.at(1));
    return 2;
}

}  // namespace

class TestLocaleWeight : public QObject {
    Q_OBJECT
private slots:
    void threeDecimalsStayThroughTwoSaves_data();
    void threeDecimalsStayThroughTwoSaves();
    void typedPriceAsTheDesktopWritesIt_data();
    void typedPriceAsTheDesktopWritesIt();
};

void TestLocaleWeight::threeDecimalsStayThroughTwoSaves_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");   // 0.125 as that desktop types it
    QTest::addColumn<QString>("offer");   // 187.5 as its offer sheet shows it
    QTest::newRow("de_DE") << "de_DE.UTF-8" << "0,125" << "187,5";
    QTest::newRow("fr_FR") << "fr_FR.UTF-8" << "0,125" << "187,5";
    QTest::newRow("C") << "C.UTF-8" << "0.125" << "187.5";
}

void TestLocaleWeight::threeDecimalsStayThroughTwoSaves()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, offer);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("weight"), typed, folder.path()});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> lines = ChildLines(r.out);
    QCOMPARE(lines.value(QStringLiteral("locale")), locale.section(QLatin1Char('.'), 0, 0));
    const QString price = QStringLiteral("100") + typed.mid(1, 1) + QStringLiteral("00");
    QCOMPARE(lines.value(QStringLiteral("price shown")), price);
    QCOMPARE(lines.value(QStringLiteral("price selected")), price);
    QCOMPARE(lines.value(QStringLiteral("typed shown")), typed);
    QCOMPARE(lines.value(QStringLiteral("first save")).toDouble(), 0.125);
    QCOMPARE(lines.value(QStringLiteral("reopened shown")), typed);
    QCOMPARE(lines.value(QStringLiteral("price")).toDouble(), 120.5);
    QCOMPARE(lines.value(QStringLiteral("second save")).toDouble(), 0.125);
    QCOMPARE(lines.value(QStringLiteral("offer weight")).toDouble(), 187.5);

    QFile sheet(QDir(folder.path()).filePath(QStringLiteral("q-1/q-1.html")));
    QVERIFY(sheet.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(sheet.readAll());
    QVERIFY2(html.contains(QStringLiteral(">") + offer + QStringLiteral("Kg</td>")), qPrintable(html));
}

// A price typed into the product editor on a desktop whose own marks differ
// from Qt's data (de_AT groups with a point), or that reads a lone mark before
// three digits two ways (de_CH): stored as meant, or refused with both readings.
void TestLocaleWeight::typedPriceAsTheDesktopWritesIt_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");     // after leaving the box
    QTest::addColumn<double>("stored");     // < 0: refused, the price stays 100
    QTest::addColumn<QString>("message");
    QTest::newRow("de_AT grouped") << "de_AT.UTF-8" << "1.234,50" << "1234,50" << 1234.5 << "";
    QTest::newRow("de_AT point") << "de_AT.UTF-8" << "1.234" << "1234,00" << 1234.0 << "";
    QTest::newRow("de_AT point as decimal")
        << "de_AT.UTF-8" << "12.50" << "12.50" << -1.0
        << "Fill valid price input. Do not fill negative numbers or with special characters incl comma";
    QTest::newRow("de_CH lone comma")
        << "de_CH.UTF-8" << "1,234" << "1,234" << -1.0
        << "\"1,234\" could be read as 1.234 or as 1234; please type the one you mean.";
    QTest::newRow("de_CH comma decimals") << "de_CH.UTF-8" << "1234,50" << "1234.50" << 1234.5 << "";
}

void TestLocaleWeight::typedPriceAsTheDesktopWritesIt()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    QFETCH(QString, message);
    const LocaleChildResult r = RunUnderLocale(locale, {QStringLiteral("price"), typed});
    QVERIFY2(r.finished && r.exitCode == 0, r.err.constData());
    const QMap<QString, QString> lines = ChildLines(r.out);
    QCOMPARE(lines.value(QStringLiteral("locale")), locale.section(QLatin1Char('.'), 0, 0));
    QCOMPARE(lines.value(QStringLiteral("shown")), shown);
    QCOMPARE(lines.value(QStringLiteral("saved")), stored >= 0 ? QStringLiteral("yes") : QStringLiteral("no"));
    QCOMPARE(lines.value(QStringLiteral("message")), message);
    QCOMPARE(lines.value(QStringLiteral("price")).toDouble(), stored >= 0 ? stored : 100.0);
}

int main(int argc, char** argv)
{
    if (IsLocaleChild(argc, argv))
        return RunScenario(argc, argv);
    QCoreApplication app(argc, argv);
    TestLocaleWeight test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_locale_weight.moc"
