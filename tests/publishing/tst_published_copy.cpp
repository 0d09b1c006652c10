// A small presentation published end to end and compared byte for byte with
// its stored copy (tests/fixtures/published/<case>/). Pages and scripts are
// stored whole; every file, pictures included, is listed with its digest in
// the case's MANIFEST. The builders may be rewritten for speed: their output
// may not change.
//
// To store a new copy on purpose: ZK_STORE_PUBLISHED=1 and run this test.
#include "PublishFixture.h"
#include "PinnedLocale.h"

#include "core/SharedState.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

using namespace zk::publishing;

namespace {

// Decides which files are stored whole and which are known only by their MANIFEST line. The suffix
// is lowercased first, so PAGE.HTM counts as text too.
bool isText(const QString& name)
{
    static const QStringList ext{"htm", "html", "css", "js", "txt", "xml", "inf"};
    return ext.contains(QFileInfo(name).suffix().toLower());
}

// A file that can't be opened gives the same empty array as an empty one, so a page missing from
// the stored copy shows up as a difference at byte 0.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The presentation: categories with a sub-category, collections, the four
// groups, see-also pairs, an attachment, a product without a picture, names
// and prices with characters outside ASCII.
void fill(PublishFixture& fx)
{
    fx.addCategory(QStringLiteral("Cat1"), QStringLiteral("Root"), QStringLiteral("Shoes & Boots"));
    fx.addCategory(QStringLiteral("Cat2"), QStringLiteral("Root"), QStringLiteral("Müsli – Café"));
    fx.addCategory(QStringLiteral("Cat3"), QStringLiteral("Cat1"), QStringLiteral("Winter"));
    fx.insert(QStringLiteral("tblCollection"), {{"IDCat", "Root"}, {"Category", "Root"}, {"ParentId", "HeadRoot"}});
    fx.insert(QStringLiteral("tblCollection"), {{"IDCat", "Col1"}, {"Category", "Summer <Sale>"}, {"ParentId", "Root"}});
    fx.insert(QStringLiteral("tblCollection"), {{"IDCat", "Col2"}, {"Category", "Évora"}, {"ParentId", "Root"}});
    const QString cats[3] = {QStringLiteral("Cat1"), QStringLiteral("Cat2"), QStringLiteral("Cat3")};
    // The remainders spread the products over categories and groups in overlapping ways: dc12 goes
    // to Cat1 and is flagged new, hot and special offer at once, while dc1 goes to Cat2 with no
    // flag set.
    for (int i = 1; i <= 14; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        // Prices step by quarters, which a double holds exactly: 12.75 for dc1, 22.5 for dc4, 55
        // for dc14.
        QVariantMap cols{{"ItemName", i % 4 == 0 ? QStringLiteral("Grüße № %1 — «ok»").arg(i) : QStringLiteral("Item %1").arg(i)},
                         {"MainPrice", 9.5 + i * 3.25},
                         {"ChkNew", i % 3 == 0 ? -1 : 0},
                         {"ChkHote", i % 4 == 0 ? -1 : 0},
                         {"ChkSpeciality", i % 5 == 0 ? -1 : 0},
                         {"SpecialOffer", i % 6 == 0 ? -1 : 0}};
        // The size differs for each product, from 237 x 173 for dc1 to 718 x 472 for dc14. Only
        // dc7 and dc14 pass a .png name.
        fx.addProduct(id, cats[i % 3], 200 + 37 * i, 150 + 23 * i, cols,
                      i % 7 == 0 ? id + QStringLiteral(".png") : QString());
        fx.insert(QStringLiteral("tblProjectCollection"),
                  {{"ProjectId", fx.projectId()}, {"CollectionId", i % 2 ? "Col1" : "Col2"}, {"Pictid", id}});
        // Pairs dc5 with dc4 and dc10 with dc9, so both ends are products this loop has already
        // added.
        if (i % 5 == 0)
            fx.insert(QStringLiteral("TblProductSeeAlso"), {{"IdPict1", id}, {"IdPict2", QStringLiteral("dc%1").arg(i - 1)}});
    }
    fx.addProduct(QStringLiteral("dc15"), QStringLiteral("Cat1"), 0, 0);   // no picture
    QDir().mkpath(DataFolderPath + "/EFA");
    QFile sheet(DataFolderPath + "/EFA/sheet.pdf");
    QVERIFY(sheet.open(QIODevice::WriteOnly));
    sheet.write("%PDF-1.4\n%fixture\n");
    sheet.close();
    fx.insert(QStringLiteral("TblExternalFile"),
              {{"IDPict", "dc9"}, {"DesName", "Data sheet"}, {"WLFile", -1}, {"FileName", "sheet.pdf"}});
}

}  // namespace

class TestPublishedCopy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void runMatchesStoredCopy_data();
    void runMatchesStoredCopy();
};

// The texts below are written as a C desktop shows them.
void TestPublishedCopy::initTestCase()
{
    PinCLocale();
}

void TestPublishedCopy::runMatchesStoredCopy_data()
{
    // The name must match the variable in QFETCH, which looks the column up by it.
    QTest::addColumn<QVariantMap>("settings");
    const QVariantMap common{{"Collectionwise", -1}, {"Newitem", -1}, {"Hotitem", -1}, {"Specialty", -1},
                             {"Specialoffer", -1}, {"Seealso", -1}, {"Externalfiles", -1}, {"ShowCode", -1},
                             {"ShowName", -1}, {"ShowPrice", -1}, {"IShowCode", -1}, {"IShowName", -1},
                             {"IShowPrice", -1}, {"RowPage", 2}, {"ColPage", 2}, {"Enlargeview", -1},
                             {"Additionalimgs", -1}};
    QVariantMap grid = common;
    // The row name is also the folder name under published/, so renaming a row means its stored
    // copy must move with it.
    QTest::newRow("grid") << grid;
    QVariantMap list = common;
    list.insert("Pview", "1");
    list.insert("Fittoscreen", -1);
    list.insert("Gatewaypagetype", 1);
    QTest::newRow("list") << list;
    QVariantMap extras = common;
    extras.insert("ShopCart", -1);
    extras.insert("SearchPage", -1);
    QTest::newRow("cart_search") << extras;
}

void TestPublishedCopy::runMatchesStoredCopy()
{
    QFETCH(QVariantMap, settings);
    PublishFixture fx(1, settings);
    fill(fx);
    auto run = fx.makeRun();
    // Both checks come before the storing branch, so a run that failed never replaces a stored
    // copy.
    QVERIFY(run->PublishPresentation());
    QCOMPARE(int(run->end()), int(RunEnd::Completed));

    const QString stored =
        QDir(qEnvironmentVariable("ZK_TEST_FIXTURES")).filePath(QStringLiteral("published/") + QTest::currentDataTag());
    QByteArray manifest;
    QMap<QString, QByteArray> texts;
    for (const QString& f : fx.tree()) {
        const QByteArray bytes = readAll(fx.output() + "/" + f);
        // One line per file: path, SHA-1 in hex, size in bytes. Lines follow the order of tree()
        // and are later compared by position, so that order has to be the same on every run.
        manifest += f.toUtf8() + ' ' + QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex() + ' ' +
                    QByteArray::number(bytes.size()) + '\n';
        if (isText(f))
            texts.insert(f, bytes);
    }
    if (qEnvironmentVariableIsSet("ZK_STORE_PUBLISHED")) {
        // Cleared first, or pages that are no longer published would stay in the stored copy.
        QDir(stored).removeRecursively();
        for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
            QDir().mkpath(QFileInfo(stored + "/" + it.key()).absolutePath());
            QFile o(stored + "/" + it.key());
            QVERIFY(o.open(QIODevice::WriteOnly));
            o.write(it.value());
        }
        QFile o(stored + "/MANIFEST");
        QVERIFY(o.open(QIODevice::WriteOnly));
        o.write(manifest);
        return;
    }
    // The pages first, so a difference shows where it is.
    for (auto it = texts.constBegin(); it != texts.constEnd(); ++it) {
        const QByteArray want = readAll(stored + "/" + it.key());
        if (want == it.value())
            continue;
        // Finds the first differing byte: "abcd" against "abXd" gives 2. If one text is the start
        // of the other, it stops at the shorter one's length.
        qsizetype at = 0;
        while (at < want.size() && at < it.value().size() && want[at] == it.value()[at])
            ++at;
        // Shows up to 120 bytes starting 40 before the difference: from byte 60 for a difference
        // at 100, from 0 for one at 10. Both excerpts go in through one arg() call, so a percent
        // marker inside the first can't be replaced by the second.
        QFAIL(qPrintable(QStringLiteral("%1 differs at byte %2: stored \"%3\", now \"%4\"")
                             .arg(it.key())
                             .arg(at)
                             .arg(QString::fromUtf8(want.mid(qMax<qsizetype>(0, at - 40), 120)),
                                  QString::fromUtf8(it.value().mid(qMax<qsizetype>(0, at - 40), 120)))));
    }
    // The loop above visits only pages published now. The manifest also catches pages that have
    // disappeared and changed pictures.
    const QList<QByteArray> want = readAll(stored + "/MANIFEST").split('\n');
    const QList<QByteArray> have = manifest.split('\n');
    // Splitting an empty manifest still gives one empty element, so the size is never 0. The final
    // newline adds one as well, so passing takes at least 30 listed files.
    QVERIFY2(want.size() > 30, "no stored copy (store one with ZK_STORE_PUBLISHED=1)");
    // value() gives an empty array past the end, so an extra line on either side fails the
    // comparison instead of reading out of range.
    for (int i = 0; i < qMax(want.size(), have.size()); ++i)
        QCOMPARE(have.value(i), want.value(i));
}

QTEST_MAIN(TestPublishedCopy)
#include "tst_published_copy.moc"
