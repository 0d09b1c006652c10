// Finish of a new presentation over the entire catalogue, side by side with
// the plain set-based SQL that writes the same list and order.
//
// 20,000 generated products in 40 categories. "ours": the whole-catalogue
// add, WriteProject (Project row, product list, numbering by category and
// code, design settings record, options, gateway clean-up; one transaction).
// "set-based": one INSERT ... SELECT of the same products and one ROW_NUMBER()
// update ordered by category, text part and trailing number, in one
// transaction. Rounds of the two interleaved, the ratio taken per round; the
// median of the ratios is the headline, printed last.
#include "Pairs.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "presentations/ProjectFinish.h"
#include "presentations/ProjectOptions.h"
#include "presentations/ProjectProducts.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

constexpr int kProducts = 20000;

// A non-empty environment variable decides the folder; without one it is ../bin beside the
// executable's folder, which is known only once the application object exists.
QString emptyDatabase()
{
    const QByteArray env = qgetenv("ZOMELEKALTO_PROGRAM_DIR");
    const QString programDir = env.isEmpty() ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin"))
                                             : QString::fromLocal8Bit(env);
    return QDir(programDir).filePath(QStringLiteral("Thumbs.mdb"));
}

void generate()
{
    zk::Transaction tx(DbConnection);
    DbConnection.execute(QStringLiteral("insert into Label (Catalogid) values (1)"));
    DbConnection.execute(QStringLiteral("insert into [Default] (Template) values ('Default')"));
    DbConnection.execute(QStringLiteral("insert into tblLanguage (Langname, Langcode) values ('English', 'en')"));
    // The fixed seed makes every run of the program generate the same products, so figures from
    // different runs stay comparable.
    quint32 seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps at 32 bits by definition. The low bits of such a generator
        // repeat after short periods, so the lowest eight are dropped and the next sixteen used,
        // giving 0 to 65,535.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    const char* prefixes[] = {"RG", "BG", "NK", "ER", "BR", "Ax", "C-"};
    for (int i = 1; i <= kProducts; ++i) {
        // Gives codes such as "RG120" or "C-45". There are 7 * 5,000 = 35,000 possible codes for
        // 20,000 products, so the same code can occur more than once and the order needs a
        // tie-breaker.
        const QString code = QStringLiteral("%1%2").arg(QLatin1String(prefixes[next() % 7])).arg(next() % 5000);
        DbConnection.execute(QStringLiteral("insert into tblPictures (IDPict, SequenceI, CatId, ItemCode, ItemName, CoName, "
                                            "PictFileName) values (?, ?, ?, ?, ?, ?, ?)"),
                             {QStringLiteral("dc%1").arg(i), i, QStringLiteral("Cat%1").arg(next() % 40), code,
                              QStringLiteral("Item %1").arg(i), code + QStringLiteral("-Item"),
                              QStringLiteral("dc%1.jpg").arg(i)});
    }
    tx.commit();
}

// Times the work from the empty candidate list to the return of WriteProject. The product order is
// read back after the clock has been read, for the comparison in main.
double ours(QStringList& order)
{
    QElapsedTimer t;
    t.start();
    CandidateList list;
    ProductCriteria::AddEntireCatalog(list);
    FinishRequest r;
    r.kind = 1;
    r.newProject = true;
    // The number of presentations so far makes the name different in each round, since every round
    // adds one and none is deleted.
    r.name = QStringLiteral("Bench %1").arg(DbConnection.scalar(QStringLiteral("select count(*) from Project")).toInt());
    r.email = QStringLiteral("a@b.cd");
    r.candidateIds = list.ids();
    r.options = PresentationOptions::initial({QStringLiteral("en")});
    ProjectOptions::Load(r.options, 1, true, QString());
    const QString key = WriteProject(r);
    const double s = t.nsecsElapsed() / 1e9;
    // The caller passes the same list each round, so it must be emptied; in the end it holds the
    // order of the last round.
    order.clear();
    for (const QVariantList& row :
         DbConnection.query(QStringLiteral("select PictId from Images where ProjectId = ? order by [Index]"), {key}).rows())
        order << row.value(0).toString();
    return s;
}

// Each round writes under its own key and adds no Project row, so the count that ours() takes for
// its names is not affected.
double setBased(int round, QStringList& order)
{
    const QString key = QStringLiteral("base%1").arg(round);
    QElapsedTimer t;
    t.start();
    zk::Transaction tx(DbConnection);
    // Inserting in code order makes the row ids follow the codes. The numbering below falls back
    // on the row id when category, text part and number are all equal.
    DbConnection.execute(QStringLiteral("insert into Images (ProjectId, PictId, CodeName) select ?, IDPict, CoName "
                                        "from tblPictures where PictFileName <> '' order by ItemCode"),
                         {key});
    // The code is split at its trailing digits: rtrim turns "RG120" into "RG", and the rest is
    // cast to 120, so "RG9" comes before "RG120", which a plain text sort would reverse. A code
    // without trailing digits counts as 0. Categories are compared as text, so "Cat10" comes
    // before "Cat2". Products whose Flag is not 0 get no number.
    DbConnection.execute(
        QStringLiteral("update Images set [Index] = r.n from (select i.rowid as rid, row_number() over (order by p.CatId, "
                       "rtrim(p.ItemCode, '0123456789'), cast(substr(p.ItemCode, length(rtrim(p.ItemCode, '0123456789')) + 1) "
                       "as integer), i.rowid) as n from Images i join tblPictures p on p.IDPict = i.PictId "
                       "where i.ProjectId = ? and p.Flag = 0) r where Images.rowid = r.rid"),
        {key});
    // The commit belongs to the measured time, as it does for the transaction inside WriteProject.
    tx.commit();
    const double s = t.nsecsElapsed() / 1e9;
    order.clear();
    for (const QVariantList& row :
         DbConnection.query(QStringLiteral("select PictId from Images where ProjectId = ? order by [Index]"), {key}).rows())
        order << row.value(0).toString();
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QTemporaryDir dir;
    const QString data = QDir(dir.path()).filePath(QStringLiteral("Data/Images"));
    QDir().mkpath(data);
    const QString db = QDir(data).filePath(QStringLiteral("thumbs.mdb"));
    if (!QFile::copy(emptyDatabase(), db)) {
        std::fprintf(stderr, "cannot copy the empty database %s\n", qPrintable(emptyDatabase()));
        return 1;
    }
    QFile(db).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    DbConnection.open(db);
    DataFolderPath = data;
    NewProjectMode = true;
    generate();

    QStringList a, b;
    int round = 0;
    // The counter moves only with the baseline and gives the keys base0, base1 and so on. Earlier
    // rounds' rows stay in Images, so the table grows for both sides alike.
    const bench::PairFigures f = bench::RunPairs([&] { return ours(a); }, [&] { return setBased(round++, b); });
    // Compares the lists of the last round only. A difference gives a warning and does not stop
    // the program, so the headline is still printed as the last line.
    if (a.size() != kProducts || a != b)
        std::printf("warning: the two orders differ (%lld and %lld rows)\n", qlonglong(a.size()), qlonglong(b.size()));
    DbConnection.close();
    std::printf("%.2f ratio ours/set-based (median of %d pairs; ours %.3f s, set-based %.3f s; %d products; "
                "target <= 2.5)\n",
                f.ratio, f.pairs, f.ours, f.baseline, kProducts);
    return 0;
}
