// The search step of a publishing run against reading its rows alone.
//
//     search_index [products=5000]
//
// Generates N products with four keywords each in a three-level category
// tree, and times the search step (index rows, engine, form, results and
// contact pages) against reading the same product rows and, per product, its
// keyword rows through the same connection. Times are the process's CPU
// time (the machine may be shared); rounds of the two interleaved, the ratio
// taken per round. Prints the median of the ratios last, number first.
#include "Pairs.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "publishing/PublishRun.h"
#include "publishing/SearchPage.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>
#include <ctime>

using namespace zk::publishing;

namespace {

// Reads the processor time used by the whole process, all threads together, as seconds with a
// nanosecond fraction. Only the difference between two calls means anything, and time spent
// waiting or taken by other processes is not in it.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    // Set after the application object, because constructing QCoreApplication on Unix adopts the
    // user's locale, which could put a decimal comma into the printed figures.
    std::setlocale(LC_NUMERIC, "C");
    // Text that is not a number gives 0: no products are inserted and each baseline round then
    // reports that it read no keywords.
    const int n = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 5000;

    QTemporaryDir drive;
    qputenv("ZOMELEKALTO_DRIVE", QFile::encodeName(drive.path()));
    const QString programBin = QDir(QCoreApplication::applicationDirPath()).filePath("../bin");
    qputenv("ZOMELEKALTO_PROGRAM_DIR", QFile::encodeName(programBin));
    DataFolderPath = drive.filePath("ZomeleKalto_Files/Images");
    WorkFolderPath = drive.filePath("work");
    QDir().mkpath(DataFolderPath);
    QDir().mkpath(WorkFolderPath);
    // The run fills a copy in the temporary folder, so the database beside the program keeps its
    // contents.
    QFile::copy(QDir(programBin).filePath("Thumbs.mdb"), DataFolderPath + "/thumbs.mdb");
    DbConnection.open(DataFolderPath + "/thumbs.mdb");
    zk::ScriptedPrompts prompts;
    zk::Connection& db = DbConnection;

    const QString project = QStringLiteral("icatalogbench");
    const QString output = drive.filePath("out");
    {
        // One transaction takes in every insert, which spares a commit per row, and the enclosing
        // block ends it before any round is timed.
        zk::Transaction tx(db);
        db.execute("INSERT INTO Project (IdProject, Name, Path) VALUES (?, 'Bench', ?)", {project, output});
        db.execute("INSERT INTO CustomCD (ProjectId, Catalogtype, ShowName, ShowCode, ShowPrice, IShowPrice, Discount, "
                   "CellHAlign, ToolTip, SearchPage, CreateFullPage, Thumbspickfrom) "
                   "VALUES (?, 1, -1, -1, -1, -1, 0, 'center', 'xxCatNamexx', -1, 0, 0)",
                   {project});
        db.execute("INSERT INTO Person (compname, Address, Phone) VALUES ('Bench Ltd', 'Road 1', '555')");
        db.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES ('Root', 'Root', 'HeadRoot')");
        QStringList leaves;
        // Five tops, five middles in each and four leaves in each middle give 100 leaves, with
        // keys such as T1M2L3. Products are filed only under leaves.
        for (int a = 1; a <= 5; ++a) {
            const QString top = QStringLiteral("T%1").arg(a);
            db.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES (?, ?, 'Root')",
                       {top, QStringLiteral("Top %1").arg(a)});
            for (int b = 1; b <= 5; ++b) {
                const QString mid = QStringLiteral("%1M%2").arg(top).arg(b);
                db.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES (?, ?, ?)",
                           {mid, QStringLiteral("Middle %1").arg(mid), top});
                for (int c = 1; c <= 4; ++c) {
                    const QString leaf = QStringLiteral("%1L%2").arg(mid).arg(c);
                    db.execute("INSERT INTO tblCategories (IDCat, Category, ParentId) VALUES (?, ?, ?)",
                               {leaf, QStringLiteral("Leaf %1").arg(leaf), mid});
                    leaves << leaf;
                }
            }
        }
        // No id is given here, while the links below use ids 1 to 300, so they count on the
        // database numbering these rows from 1.
        for (int k = 1; k <= 300; ++k)
            db.execute("INSERT INTO TblKeyword (KeywordName) VALUES (?)", {QStringLiteral("Keyword-%1").arg(k)});
        for (int i = 1; i <= n; ++i) {
            const QString id = QStringLiteral("dc%1").arg(i);
            // Products fill the leaves in consecutive runs of n / 100 + 1. With 5000 products a
            // run is 51 long: products 1 to 51 go to the first leaf, and the last two land in the
            // 99th, since 4999 / 51 is 98.
            db.execute("INSERT INTO tblPictures (IDPict, CatId, ItemCode, ItemName, Dimension, MainPrice, PictFileName, "
                       "Flag) VALUES (?, ?, ?, ?, ?, ?, ?, 0)",
                       {id, leaves.at((i - 1) / qMax(1, n / int(leaves.size()) + 1) % leaves.size()),
                        QStringLiteral("AB-%1").arg(i), QStringLiteral("Product %1 glass vase").arg(i),
                        QStringLiteral("%1 x 20 cm").arg(i % 90), 10.0 + i % 500, id + ".jpg"});
            db.execute("INSERT INTO Images (ProjectId, PictId, CodeName, [Index], includeimage, fullpglink, fullpgpath) "
                       "VALUES (?, ?, ?, ?, -1, 1, ?)",
                       {project, id, id, i, id + ".htm"});
            // The steps 0, 31, 62 and 93 differ modulo 300, so a product never gets the same
            // keyword twice. Product 1 gets ids 8, 39, 70 and 101.
            for (int k = 0; k < 4; ++k)
                db.execute("INSERT INTO TblProductKeyword (ProductID, KeywordId) VALUES (?, ?)",
                           {id, 1 + (i * 7 + k * 31) % 300});
        }
        tx.commit();
    }

    // Every round builds a new run with its own state. Settings, hook and output folder are
    // prepared before the clock is read, so only the call to SearchPage is measured.
    auto ours = [&]() {
        PublishRun run(db);
        RunState& st = run.state();
        st.RunProjectId = project;
        st.OutputPath = output;
        st.DocTypeLine = DocTypeLineText();
        st.PageCurrency = QStringLiteral("US$");
        st.Captions.strItemcodecaption = QStringLiteral("Code");
        st.Captions.strPricecaption = QStringLiteral("Price");
        run.step04_ReadSettings();
        // The category trail (a stand-in walking the parents with bound queries).
        run.hooks().getCatlevelstr = [](PublishRun& r, const QString& id, int) {
            QString key = id;
            // Climbs from a category to its parents, at most eight steps, so a loop in the parent
            // links cannot hang it. For T1M2L3 the first step puts "Middle T1M2 > " in front, the
            // second "Top 1 > ", and the third meets Root and stops. The starting category's own
            // name is not added.
            for (int depth = 0; depth < 8; ++depth) {
                const zk::Recordset p = r.db().query(
                    "SELECT p.IDCat, p.Category FROM tblCategories c JOIN tblCategories p ON p.IDCat = c.ParentId "
                    "WHERE c.IDCat = ?",
                    {key});
                if (p.isEmpty() || p.text("IDCat") == QLatin1String("Root"))
                    break;
                r.state().CatLevelPath = p.text("Category") + QStringLiteral(" > ") + r.state().CatLevelPath;
                key = p.text("IDCat");
            }
        };
        QDir().mkpath(run.productPagePath());
        const double start = cpuSeconds();
        SearchPage(run, true);
        return cpuSeconds() - start;
    };
    // The baseline keeps the access pattern of one query for the product rows and one more per
    // product for its keywords, so 5000 products cost 5001 queries.
    auto rows = [&]() {
        const double start = cpuSeconds();
        zk::Recordset rs = db.query(
            "SELECT * FROM tblPictures LEFT JOIN Images ON tblPictures.IdPict = Images.PictId WHERE ProjectId = ? AND "
            "includeimage <> 0 AND Flag = 0 ORDER BY [Index]",
            {project});
        // The count makes an empty read visible: a total of zero is reported on stderr, as a ratio
        // against it would mean nothing, though the time is still returned.
        qint64 words = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const zk::Recordset k = db.query(
                "SELECT KeywordName FROM TblKeyword WHERE KeywordId IN "
                "(SELECT KeywordId FROM TblProductKeyword WHERE ProductID = ?)",
                {rs.text("IdPict")});
            words += k.recordCount();
        }
        if (words == 0)
            std::fprintf(stderr, "no keywords read\n");
        return cpuSeconds() - start;
    };
    // The order of the arguments matters: the first callable is reported as ours and the second as
    // the baseline.
    const bench::PairFigures f = bench::RunPairs(ours, rows);
    const QString index = QDir(output).filePath("product_page/jse_search.js");
    // Goes to stderr so that stdout carries just the headline. The size is that of the file left
    // by the rounds, and QFileInfo gives 0 if it does not exist.
    std::fprintf(stderr, "%d products, index %lld bytes\n", n, QFileInfo(index).size());
    std::printf("%.2f ratio ours/rows (median of %d pairs; ours %.3f s, rows %.3f s CPU; target <= 3)\n", f.ratio, f.pairs,
                f.ours, f.baseline);
    return 0;
}
