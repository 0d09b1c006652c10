// Writes the pages of a sample customer offer for offers.mjs:
//     offer_sample <folder>
// <folder>/style1, <folder>/style2 and <folder>/pictures each hold the
// document folder "q-1" of the offer Q-1 (texts with markup, quotes, "&" and
// Greek; two items totalling 1,234.50) in one of the three page kinds, and
// <folder>/empty the first style of the offer E without items.
#include "../support/TestEnv.h"
#include "PinnedLocale.h"

#include "captions/Captions.h"
#include "core/SharedState.h"
#include "documents/OfferPages.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

// Stores a customer, a company and two offers in a fresh test database, then writes offer pages
// from them four times. The page writers take their output place from the shared WorkFolderPath,
// so it is set anew before each call. Offer Q-1 is written in three page kinds and offer E, which
// has no items, in one. The drive variable, database and captions are prepared before the first
// page is written.
int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    PinCLocale();   // the checks read the pages as a C desktop shows them
    if (argc < 2) {
        std::fprintf(stderr, "usage: offer_sample <folder>\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder + "/drive");
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(folder + "/drive"));
    TestEnv env;
    env.open(DbConnection);
    DataFolderPath = env.dataFolder();
    SetDefaultCaptionTexts();
    LoadCaptions(QStringLiteral("en"));

    // The number assigned to window.pwned tells which text ran as script: 1 for this one, 2 for
    // the picture in the customer's address, 3 for the company's web address.
    const QString hostile = QStringLiteral("<script>window.pwned=1</script>");
    DbConnection.execute("insert into TblUnitOfMeasure (Id, UnitofM) values (1, 'Kg')");
    DbConnection.execute("insert into CustomerMast (CustomerId, CustomerName, AddLine1, City) values (1, ?, ?, 'Αθήνα')",
                         {QStringLiteral("O'Brien \"&\" Sons ") + hostile, QStringLiteral("<img src=x onerror=window.pwned=2>")});
    DbConnection.execute("insert into Person (compname, Address, Email, web) values (?, 'Odos 1', ?, ?)",
                         {QStringLiteral("Κεραμική & Co"), QStringLiteral("a'b@example.com"),
                          QStringLiteral("javascript:window.pwned=3")});
    DbConnection.execute("insert into Label (Note1, Note2) values (?, 'Τιμές σε ευρώ')", {hostile});
    struct Item {
        const char* id;
        const char* picture;
        double qty;
        double rate;
        double weight;
        double volume;
    };
    // Quantity times rate gives 3 * 250.5 = 751.5 and 1 * 483 = 483, together 1234.5, enough to
    // need a thousands separator. The second item has zero weight and volume, and the first
    // picture name contains a space.
    const Item items[] = {{"dc1", "Red Cup.jpg", 3, 250.5, 2.5, 0.36}, {"dc2", "jug.jpg", 1, 483, 0, 0}};
    int seq = 0;
    for (const Item& it : items) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(seq ? Qt::darkRed : Qt::darkCyan);
        img.save(QDir(DataFolderPath).filePath(QString::fromLatin1(it.picture)), "JPG");
        // A braced list is evaluated from left to right, so ++seq takes effect before the
        // comparison: the first item gets 1 and the markup as its code, the second gets 2 and
        // "J&2".
        DbConnection.execute("insert into tblPictures (IDPict, SequenceI, ItemCode, ItemName, PictFileName, Dimension, "
                             "ItemUnit) values (?, ?, ?, ?, ?, ?, 1)",
                             {QString::fromLatin1(it.id), ++seq, seq == 1 ? hostile : QStringLiteral("J&2"),
                              QStringLiteral("Κούπα \"big\""), QString::fromLatin1(it.picture), QStringLiteral("10 x 12")});
        // seq is unchanged since the insert above, so the offer line carries the same code as its
        // product.
        DbConnection.execute("insert into OfferItem (OfferId, PictId, ExportName, Quantity, Rate, Amount, ProductWeight, "
                             "Volume, ItemCode, PictFileName) values ('Q-1', ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                             {QString::fromLatin1(it.id), QStringLiteral("it's <b>fine</b>"), it.qty, it.rate,
                              it.qty * it.rate, it.weight, it.volume, seq == 1 ? hostile : QStringLiteral("J&2"),
                              QString::fromLatin1(it.picture)});
    }
    DbConnection.execute("insert into OfferDetail (OfferId, CustomerId, OfferDate, OriginCountry, PoLoad, PoDelivery) "
                         "values ('Q-1', 1, '2024-03-05', 'US $', 'Πειραιάς', 'door')");
    // Offer E leaves the origin and ports unset and has no OfferItem rows.
    DbConnection.execute("insert into OfferDetail (OfferId, CustomerId, OfferDate) values ('E', 1, '2024-03-06')");

    const QString company = QStringLiteral("Κεραμική & Co <i>");
    // Pages of the same offer share the document folder name q-1, so separate work folders keep
    // them apart.
    WorkFolderPath = folder + "/style1";
    WriteOfferPage(company, QStringLiteral("Q-1"), 0);
    WorkFolderPath = folder + "/style2";
    WriteOfferPage(company, QStringLiteral("Q-1"), 1);
    WorkFolderPath = folder + "/pictures";
    WriteOfferPicturePage(company, QStringLiteral("Q-1"));
    WorkFolderPath = folder + "/empty";
    WriteOfferPage(company, QStringLiteral("E"), 0);
    DbConnection.close();
    return 0;
}
