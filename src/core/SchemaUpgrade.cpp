#include "core/SchemaUpgrade.h"

#include "core/SearchIndex.h"
#include "platform/Database.h"

#include <QStringList>

namespace zk {
namespace {

struct Step {
    int version;
    const char* sql;   // one or more statements separated by ";\n"; idempotent (IF NOT EXISTS)
    QString (*generated)() = nullptr;   // the statements, where code writes them instead of `sql`
};

// Append new steps at the end with the next number, and make the same change
// in resources/schema.sql, whose last statement sets user_version to that
// number. Each step must be idempotent: it may run on a database whose
// objects already exist.
const Step kSteps[] = {
    {1, "select 1"},   // the first schema, as shipped
    // Detail pages stored by older builds hold catalogue texts unescaped:
    // rebuild them once (RunPendingUpkeep, at start-up).
    {2, "CREATE TABLE IF NOT EXISTS PendingUpkeep (Task TEXT PRIMARY KEY COLLATE NOCASE);\n"
        "INSERT OR IGNORE INTO PendingUpkeep (Task) VALUES ('DetailTexts')"},
    // 3: the multi-word search's trigram index of the products' texts (and its fill).
    {3,
     "CREATE TABLE IF NOT EXISTS SearchKey (KeyId INTEGER PRIMARY KEY, IDPict TEXT NOT NULL UNIQUE COLLATE NOCASE);\n"
     "CREATE VIRTUAL TABLE IF NOT EXISTS SearchText USING fts5(body, tokenize = 'trigram case_sensitive 1');\n"
     "CREATE TRIGGER IF NOT EXISTS SearchText_insert AFTER INSERT ON tblPictures BEGIN INSERT OR REPLACE INTO SearchKey (IDPict) VALUES (new.IDPict); INSERT INTO SearchText (rowid, body) VALUES ((SELECT KeyId FROM SearchKey WHERE IDPict = new.IDPict), foldcase(coalesce(new.[Comments], '') || char(10) || coalesce(new.[Properties], '') || char(10) || coalesce(new.[ItemCode], '') || char(10) || coalesce(new.[ItemName], '') || char(10) || coalesce(new.[Dimension], '') || char(10) || coalesce(new.[AddInfo1], '') || char(10) || coalesce(new.[AddInfo2], '') || char(10) || coalesce(new.[AddInfo3], '') || char(10) || coalesce(new.[AddInfo4], '') || char(10) || coalesce(new.[AddInfo5], '') || char(10) || coalesce(new.[Notes], '') || char(10) || coalesce(new.[Remember], '') || char(10) || coalesce(new.[CheckList], '') || char(10) || coalesce(new.[RevNotes], '') || char(10) || coalesce(new.[Memo], ''))); END;\n"
     "CREATE TRIGGER IF NOT EXISTS SearchText_delete AFTER DELETE ON tblPictures BEGIN DELETE FROM SearchText WHERE rowid = (SELECT KeyId FROM SearchKey WHERE IDPict = old.IDPict); DELETE FROM SearchKey WHERE IDPict = old.IDPict; END;\n"
     "CREATE TRIGGER IF NOT EXISTS SearchText_update AFTER UPDATE OF IDPict, Comments, Properties, ItemCode, ItemName, Dimension, AddInfo1, AddInfo2, AddInfo3, AddInfo4, AddInfo5, Notes, Remember, CheckList, RevNotes, Memo ON tblPictures BEGIN DELETE FROM SearchText WHERE rowid = (SELECT KeyId FROM SearchKey WHERE IDPict = old.IDPict); DELETE FROM SearchKey WHERE IDPict = old.IDPict; INSERT OR REPLACE INTO SearchKey (IDPict) VALUES (new.IDPict); INSERT INTO SearchText (rowid, body) VALUES ((SELECT KeyId FROM SearchKey WHERE IDPict = new.IDPict), foldcase(coalesce(new.[Comments], '') || char(10) || coalesce(new.[Properties], '') || char(10) || coalesce(new.[ItemCode], '') || char(10) || coalesce(new.[ItemName], '') || char(10) || coalesce(new.[Dimension], '') || char(10) || coalesce(new.[AddInfo1], '') || char(10) || coalesce(new.[AddInfo2], '') || char(10) || coalesce(new.[AddInfo3], '') || char(10) || coalesce(new.[AddInfo4], '') || char(10) || coalesce(new.[AddInfo5], '') || char(10) || coalesce(new.[Notes], '') || char(10) || coalesce(new.[Remember], '') || char(10) || coalesce(new.[CheckList], '') || char(10) || coalesce(new.[RevNotes], '') || char(10) || coalesce(new.[Memo], ''))); END;\n"
     "INSERT OR IGNORE INTO SearchKey (IDPict) SELECT IDPict FROM tblPictures;\n"
     "INSERT INTO SearchText (rowid, body) SELECT SearchKey.KeyId, foldcase(coalesce(tblPictures.[Comments], '') || char(10) || coalesce(tblPictures.[Properties], '') || char(10) || coalesce(tblPictures.[ItemCode], '') || char(10) || coalesce(tblPictures.[ItemName], '') || char(10) || coalesce(tblPictures.[Dimension], '') || char(10) || coalesce(tblPictures.[AddInfo1], '') || char(10) || coalesce(tblPictures.[AddInfo2], '') || char(10) || coalesce(tblPictures.[AddInfo3], '') || char(10) || coalesce(tblPictures.[AddInfo4], '') || char(10) || coalesce(tblPictures.[AddInfo5], '') || char(10) || coalesce(tblPictures.[Notes], '') || char(10) || coalesce(tblPictures.[Remember], '') || char(10) || coalesce(tblPictures.[CheckList], '') || char(10) || coalesce(tblPictures.[RevNotes], '') || char(10) || coalesce(tblPictures.[Memo], '')) FROM tblPictures INNER JOIN SearchKey ON SearchKey.IDPict = tblPictures.IDPict WHERE SearchKey.KeyId NOT IN (SELECT rowid FROM SearchText);\n"},
    // The import's duplicate test looks products up by their source path.
    {4, "CREATE INDEX IF NOT EXISTS idx_tblPictures_Path ON tblPictures (Path)"},
    // 5: an edit no longer re-indexes the product at once (bulk commands paid
    // for every row); it marks the product stale until the next search.
    {5, "CREATE TABLE IF NOT EXISTS SearchStale (IDPict TEXT PRIMARY KEY COLLATE NOCASE) WITHOUT ROWID;\n"
        "DROP TRIGGER IF EXISTS SearchText_update;\n"
        "CREATE TRIGGER IF NOT EXISTS SearchText_update AFTER UPDATE OF IDPict, Comments, Properties, ItemCode, ItemName, Dimension, AddInfo1, AddInfo2, AddInfo3, AddInfo4, AddInfo5, Notes, Remember, CheckList, RevNotes, Memo ON tblPictures BEGIN INSERT OR IGNORE INTO SearchStale (IDPict) VALUES (old.IDPict); INSERT OR IGNORE INTO SearchStale (IDPict) VALUES (new.IDPict); END"},
    // 6: a category's listing (its count, its pages and the jumps into it) is
    // read from one index without visiting the rows.
    {6, "CREATE INDEX IF NOT EXISTS idx_tblPictures_Listing ON tblPictures (CatId, Flag, SequenceI, IDPict)"},
    // 7: deleting a product asks whether another product still names its
    // close-out copy.
    {7, "CREATE INDEX IF NOT EXISTS idx_tblCloseout_CFileName ON tblCloseout (CFileName)"},
    // 8: the index reads each control character as a space (its tokenizer
    // stopped at NUL); the products whose indexed text changes are re-indexed
    // by the search's catch-up.
    {8, nullptr, SearchIndexControlTextStep},
    // 9: the multi-word search tests each product its text index finds for
    // listing (Flag, a category) and orders it (SequenceI) from one index,
    // without reading the product's row.
    {9, "CREATE INDEX IF NOT EXISTS idx_tblPictures_Search ON tblPictures (IDPict, Flag, SequenceI, CatId)"},
    // 10: a write that leaves every indexed text as it was (a price, a
    // weight, the same text written again) marks nothing stale.
    {10, "DROP TRIGGER IF EXISTS SearchText_update;\n"
         "CREATE TRIGGER IF NOT EXISTS SearchText_update AFTER UPDATE OF IDPict, Comments, Properties, ItemCode, ItemName, Dimension, AddInfo1, AddInfo2, AddInfo3, AddInfo4, AddInfo5, Notes, Remember, CheckList, RevNotes, Memo ON tblPictures WHEN old.IDPict IS NOT new.IDPict COLLATE BINARY OR old.Comments IS NOT new.Comments COLLATE BINARY OR old.Properties IS NOT new.Properties COLLATE BINARY OR old.ItemCode IS NOT new.ItemCode COLLATE BINARY OR old.ItemName IS NOT new.ItemName COLLATE BINARY OR old.Dimension IS NOT new.Dimension COLLATE BINARY OR old.AddInfo1 IS NOT new.AddInfo1 COLLATE BINARY OR old.AddInfo2 IS NOT new.AddInfo2 COLLATE BINARY OR old.AddInfo3 IS NOT new.AddInfo3 COLLATE BINARY OR old.AddInfo4 IS NOT new.AddInfo4 COLLATE BINARY OR old.AddInfo5 IS NOT new.AddInfo5 COLLATE BINARY OR old.Notes IS NOT new.Notes COLLATE BINARY OR old.Remember IS NOT new.Remember COLLATE BINARY OR old.CheckList IS NOT new.CheckList COLLATE BINARY OR old.RevNotes IS NOT new.RevNotes COLLATE BINARY OR old.Memo IS NOT new.Memo COLLATE BINARY BEGIN INSERT OR IGNORE INTO SearchStale (IDPict) VALUES (old.IDPict); INSERT OR IGNORE INTO SearchStale (IDPict) SELECT new.IDPict WHERE new.IDPict IS NOT old.IDPict COLLATE NOCASE; END"},
    // 11: SearchKey keeps a copy of each product's Flag, SequenceI and CatId,
    // so that the multi-word search tests and orders what its text index
    // finds with one look-up by the index's row number.
    {11, nullptr, SearchKeyListingStep},
    // 12: the number of products each category lists (CatId = ? AND Flag = 0),
    // kept by triggers, so that the browser learns it without counting them.
    {12,
     "CREATE TABLE IF NOT EXISTS CategoryListed (CatId TEXT PRIMARY KEY COLLATE NOCASE, Products INTEGER NOT NULL) WITHOUT ROWID;\n"
     "CREATE TRIGGER IF NOT EXISTS CategoryListed_insert AFTER INSERT ON tblPictures WHEN new.CatId IS NOT NULL AND new.Flag = 0 BEGIN INSERT INTO CategoryListed (CatId, Products) VALUES (new.CatId, 1) ON CONFLICT (CatId) DO UPDATE SET Products = Products + 1; END;\n"
     "CREATE TRIGGER IF NOT EXISTS CategoryListed_delete AFTER DELETE ON tblPictures WHEN old.CatId IS NOT NULL AND old.Flag = 0 BEGIN UPDATE CategoryListed SET Products = Products - 1 WHERE CatId = old.CatId; END;\n"
     "CREATE TRIGGER IF NOT EXISTS CategoryListed_update AFTER UPDATE OF CatId, Flag ON tblPictures WHEN (old.CatId IS NOT new.CatId OR old.Flag IS NOT new.Flag) AND ((old.CatId IS NOT NULL AND old.Flag = 0) OR (new.CatId IS NOT NULL AND new.Flag = 0)) BEGIN UPDATE CategoryListed SET Products = Products - 1 WHERE old.CatId IS NOT NULL AND old.Flag = 0 AND CatId = old.CatId; INSERT INTO CategoryListed (CatId, Products) SELECT new.CatId, 1 WHERE new.CatId IS NOT NULL AND new.Flag = 0 ON CONFLICT (CatId) DO UPDATE SET Products = Products + 1; END;\n"
     "DELETE FROM CategoryListed;\n"
     "INSERT INTO CategoryListed (CatId, Products) SELECT CatId, count(*) FROM tblPictures WHERE CatId IS NOT NULL AND Flag = 0 GROUP BY CatId"},
    // 13: an offer line's ItemId is never given twice in the table's life
    // (a save writes an offer's lines anew): the table is made again with
    // AUTOINCREMENT, its rows and their ids kept.
    {13,
     "DROP TABLE IF EXISTS OfferItem_new;\n"
     "CREATE TABLE OfferItem_new ("
     "ItemId INTEGER PRIMARY KEY AUTOINCREMENT, OfferId TEXT COLLATE NOCASE, PictId TEXT COLLATE NOCASE, "
     "ExportName TEXT, Quantity REAL, Rate REAL, Amount REAL, LTime REAL, Volume REAL, MOQty REAL, "
     "ProductWeight REAL, Path TEXT, ImagefilePath TEXT, ThumbPath TEXT, Properties TEXT, DateInDB TEXT, "
     "PictFileName TEXT, Comments TEXT, Remember TEXT, CheckList TEXT, RevNotes TEXT, Memo TEXT, "
     "CoName TEXT, ItemCode TEXT COLLATE NOCASE, ItemName TEXT COLLATE NOCASE, PriceInd REAL DEFAULT 0, "
     "Dimension TEXT, ItemL REAL, ItemW REAL, ItemH REAL, CBM TEXT, CBF REAL, AddInfo1 TEXT, "
     "AddInfo2 TEXT, AddInfo3 TEXT, AddInfo4 TEXT, AddInfo5 TEXT, AddInfo6 TEXT, AddInfo7 TEXT, "
     "Notes TEXT, GValue REAL DEFAULT 0, File TEXT, Flag INTEGER DEFAULT 0, OFileName TEXT, Finish TEXT, "
     "Material TEXT, discount REAL DEFAULT 0"
     ");\n"
     "INSERT INTO OfferItem_new ("
     "ItemId, OfferId, PictId, ExportName, Quantity, Rate, Amount, LTime, Volume, MOQty, ProductWeight, "
     "Path, ImagefilePath, ThumbPath, Properties, DateInDB, PictFileName, Comments, Remember, CheckList, "
     "RevNotes, Memo, CoName, ItemCode, ItemName, PriceInd, Dimension, ItemL, ItemW, ItemH, CBM, CBF, "
     "AddInfo1, AddInfo2, AddInfo3, AddInfo4, AddInfo5, AddInfo6, AddInfo7, Notes, GValue, File, Flag, "
     "OFileName, Finish, Material, discount"
     ") SELECT "
     "ItemId, OfferId, PictId, ExportName, Quantity, Rate, Amount, LTime, Volume, MOQty, ProductWeight, "
     "Path, ImagefilePath, ThumbPath, Properties, DateInDB, PictFileName, Comments, Remember, CheckList, "
     "RevNotes, Memo, CoName, ItemCode, ItemName, PriceInd, Dimension, ItemL, ItemW, ItemH, CBM, CBF, "
     "AddInfo1, AddInfo2, AddInfo3, AddInfo4, AddInfo5, AddInfo6, AddInfo7, Notes, GValue, File, Flag, "
     "OFileName, Finish, Material, discount"
     " FROM OfferItem ORDER BY ItemId;\n"
     "DROP TABLE OfferItem;\n"
     "ALTER TABLE OfferItem_new RENAME TO OfferItem;\n"
     "CREATE INDEX IF NOT EXISTS idx_OfferItem_OfferId ON OfferItem (OfferId);\n"
     "CREATE INDEX IF NOT EXISTS idx_OfferItem_PictId ON OfferItem (PictId)"},
};

}  // namespace

int LatestSchemaVersion()
{
    return std::end(kSteps)[-1].version;
}

void UpgradeSchema(Connection& db)
{
    const int current = db.scalar(QStringLiteral("pragma user_version")).toInt();
    for (const Step& step : kSteps) {
        if (step.version <= current)
            continue;
        Transaction tx(db);
        const QStringList statements =
            (step.generated ? step.generated() : QString::fromUtf8(step.sql)).split(QStringLiteral(";\n"), Qt::SkipEmptyParts);
        for (const QString& statement : statements)
            if (!statement.trimmed().isEmpty())
                db.execute(statement);
        db.execute(QStringLiteral("pragma user_version = %1").arg(step.version));
        tx.commit();
    }
}

}  // namespace zk
