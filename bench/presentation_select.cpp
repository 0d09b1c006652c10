// Selecting a presentation in the presentation manager, side by side with
// the thumbnail page fill alone.
//
// 20,000 generated products in 600 categories on three levels (24 top
// categories, 4 children each, 5 grandchildren each); a presentation of
// 10,000 of them with a few special collections. "select": a click on the
// presentation (path and theme labels, product list refresh, category and
// collection trees) and then on "All Items" (page 1 of 200 thumbnails).
// "page fill": the same "All Items" page fill alone. Rounds of the two
// interleaved, the ratio taken per round; the median of the ratios is the
// headline, printed last.
#include "Pairs.h"
#include "core/SharedState.h"
#include "core/ThumbPane.h"
#include "platform/Database.h"
#include "presentations/FrmProjActions.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kProducts = 20000;
// Key shared by the Project, CustomCD, Images and tblProjectCollection rows below and by the
// SelectPresentation call in main; all of them must use the same value for the presentation to be
// found with its products.
const QString kProject = QStringLiteral("icatalogdc1");

// The environment variable wins when it is set and not empty; otherwise the path is taken relative
// to the executable. applicationDirPath() needs the application object, so main calls this only
// after creating it.
QString emptyDatabase()
{
    const QByteArray env = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    const QString programDir = env.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"))
                                             : QString::fromLocal8Bit(env);
    return QDir(programDir).filePath(QStringLiteral("Thumbs.mdb"));
}

// Returns the ids of the categories that can hold products, parents before their children: 24 * (1
// + 4 + 4 * 5) = 600. The Root row is written but left out of the list, so no product is placed
// directly under it.
QStringList generate(const QString& dataFolder)
{
    QStringList categories;
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("insert into [Default] (Template) values ('Default')"));
    auto category = [](const QString& id, const QString& parent, const QString& name) {
        DbConnection.execute(QStringLiteral("insert into tblCategories (IDCat, ParentId, Category) values (?, ?, ?)"),
                             {id, parent, name});
    };
    category(QStringLiteral("Root"), QStringLiteral("HeadRoot"), QStringLiteral("Catalogue"));
    for (int a = 0; a < 24; ++a) {
        const QString top = QStringLiteral("T%1").arg(a);
        // The number is padded to two digits, so 3 gives "Top 03" and a sort by text keeps the
        // numeric order. The id stays unpadded ("T3").
        category(top, QStringLiteral("Root"), QStringLiteral("Top %1").arg(a, 2, 10, QLatin1Char('0')));
        categories << top;
        for (int b = 0; b < 4; ++b) {
            const QString child = QStringLiteral("%1-%2").arg(top).arg(b);
            category(child, top, QStringLiteral("Child %1").arg(b));
            categories << child;
            for (int c = 0; c < 5; ++c) {
                // Ids are built from the parent's id, so top 3, child 1, grandchild 4 becomes
                // "T3-1-4" and stays unique over all levels.
                const QString grandchild = QStringLiteral("%1-%2").arg(child).arg(c);
                category(grandchild, child, QStringLiteral("Grandchild %1").arg(c));
                categories << grandchild;
            }
        }
    }
    DbConnection.execute(QStringLiteral("insert into tblCollection (IDCat, ParentId, Category) values ('Root', 'HeadRoot', 'Collections')"));
    for (int k = 0; k < 10; ++k)
        DbConnection.execute(QStringLiteral("insert into tblCollection (IDCat, ParentId, Category) values (?, 'Root', ?)"),
                             {QStringLiteral("K%1").arg(k), QStringLiteral("Collection %1").arg(k)});
    DbConnection.execute(QStringLiteral("insert into Project (IdProject, Name, Path) values (?, 'Bench', '')"), {kProject});
    DbConnection.execute(QStringLiteral("insert into CustomCD (ProjectId, Catalogtype, Template) values (?, 1, 'Default')"),
                         {kProject});
    QImage thumb(100, 75, QImage::Format_RGB32);
    thumb.fill(Qt::darkCyan);
    const QString thumbs = QDir(dataFolder).filePath(DataNames::Thumbnails);
    QDir().mkpath(thumbs);
    // Counts only the products put into the presentation, so [Index] runs from 1 to 10,000 without
    // gaps: product 2 gets 1, product 20,000 gets 10,000.
    int index = 0;
    for (int i = 1; i <= kProducts; ++i) {
        const QString id = QStringLiteral("dc%1").arg(i);
        // The modulo deals the products over the 600 categories in turn, 33 or 34 to each. As 600
        // is even, the even-numbered products that enter the presentation land only on even list
        // positions, which are 300 of the categories.
        DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, SequenceI, CatId, ItemCode, ItemName, "
                                            "PictFileName, OFileName) values (?, ?, ?, ?, ?, ?, ?)"),
                             {id, i, categories.at(i % categories.size()), QStringLiteral("C%1").arg(i),
                              QStringLiteral("Item %1").arg(i), id + QStringLiteral(".jpg"), id + QStringLiteral("_t.jpg")});
        if (i % 2 == 0) {
            DbConnection.execute(QStringLiteral("insert into Images (ProjectId, PictId, [Index]) values (?, ?, ?)"),
                                 {kProject, id, ++index});
            if (i % 50 == 0)
                DbConnection.execute(
                    QStringLiteral("insert into tblProjectCollection (ProjectId, CollectionId, Pictid) values (?, ?, ?)"),
                    {kProject, QStringLiteral("K%1").arg(i % 10), id});
            // Thumbnail files are made for the first 400 products of the list (i up to 800), twice
            // the 200 of one page. The others carry a file name in the database but have no file,
            // which keeps the set-up short.
            if (index <= 400)
                thumb.save(QDir(thumbs).filePath(id + QStringLiteral("_t.jpg")), "JPG");
        }
    }
    tx.commit();
    return categories;
}

// Moves the current item and then calls the click handler itself, because setting the current item
// in code is not a mouse click. It relies on "All Items" being the first top-level node, and
// returns false on an empty tree so that the caller can stop.
bool clickAllItems(FrmProjActions& w)
{
    if (w.TVCategory->topLevelItemCount() == 0)
        return false;
    QTreeWidgetItem* all = w.TVCategory->topLevelItem(0);
    w.TVCategory->setCurrentItem(all);
    w.TVCategory_NodeClick(all);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    // Must be set before the QApplication is constructed, as Qt picks its platform plugin there.
    // With "offscreen" no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Comes after the QApplication because on Unix its constructor takes the locale from the
    // environment. A locale with a decimal comma would otherwise change how the C library reads
    // and prints numbers, the ratio line included.
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    const QString data = QDir(dir.path()).filePath(QStringLiteral("Data/Images"));
    QDir().mkpath(data);
    const QString db = QDir(data).filePath(QStringLiteral("thumbs.mdb"));
    if (!QFile::copy(emptyDatabase(), db)) {
        std::fprintf(stderr, "cannot copy the empty database %s\n", qPrintable(emptyDatabase()));
        return 1;
    }
    // QFile::copy carries the permissions over, so a read-only source would give a read-only copy.
    // The owner's write permission is set before the database is opened.
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(db);
    DataFolderPath = data;
    ThumbsPerPage = 200;
    const int categories = int(generate(data).size());

    FrmProjActions w;
    int shown = 0, nodes = 0;
    // Returns the seconds of the two clicks only; the reset click and the counting are not timed.
    // The counts it leaves in shown and nodes are those of the latest round, which the result line
    // prints.
    auto select = [&] {
        // A kind folder first, so that the click selects afresh.
        w.treeviewCatalogs_NodeClick(w.treeviewCatalogs->topLevelItem(0));
        bool ok = false;
        // The && skips the "All Items" click when the presentation could not be selected.
        const double seconds = bench::seconds([&] { ok = w.SelectPresentation(kProject) && clickAllItems(w); });
        if (!ok) {
            std::fprintf(stderr, "the presentation could not be selected\n");
            std::exit(1);
        }
        shown = w.Pane->ItemCount();
        nodes = 0;
        // The iterator visits items at every depth, not just the top level, so this is the size of
        // the whole tree.
        for (QTreeWidgetItemIterator it(w.TVCategory); *it; ++it)
            ++nodes;
        return seconds;
    };
    // The first round's select comes first: the page fill shows the selected presentation.
    auto fill = [&] { return bench::seconds([&] { w.Main_Thumbs(QStringLiteral("allimgs"), false); }); };
    // The first callable fills f.ours and the second f.baseline, so the ratio is select divided by
    // page fill.
    const bench::PairFigures f = bench::RunPairs(select, fill);
    // Closed while the temporary folder that holds the database file still exists; that folder is
    // removed when main returns.
    DbConnection.close();
    std::printf("%.2f ratio select/page fill (median of %d pairs; select %.3f s, page fill %.3f s; %d products, "
                "%d categories, %d tree nodes, %d thumbnails; target <= 1.5)\n",
                f.ratio, f.pairs, f.ours, f.baseline, kProducts, categories, nodes, shown);
    return 0;
}
