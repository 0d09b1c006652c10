/*
 * Builds the SQL text of a document and passes it to the spreadsheet program through the table
 * TblExporttoExcel. ExportOfferDetail and ExportDocument are two ways in: each picks a SELECT
 * template, fills in table names and the id, and calls HandToSpreadsheet. That function tests the
 * SQL, replaces the table's row and, after the commit, starts the program. Since the other program
 * reads the row by itself, the stored text must be complete, with no placeholder left in it.
 */
#include "core/Handover.h"

#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Paths.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace {

// Written by ExportDocument alone and read through ExportSql(); ExportOfferDetail does not touch
// it.
QString g_exportSql;

// The stored texts join the unit to the product. A customer offer's or a
// supplier order's line is kept when its product has no unit row (left join);
// an album's and a presentation's products need one, as printing does.
const QString kOfferDetailSelect = QStringLiteral(
    "SELECT {D}.OfferId, {D}.offerItem, {I}.ItemId, {M}.CustomerId, {M}.CustomerName, {D}.OfferDate, "
    "{D}.OriginCountry, {I}.PictId, {I}.ExportName, {I}.Quantity, {I}.Rate, {I}.Amount, {I}.LTime, {I}.MOQty, "
    "{I}.PictFileName, {I}.Comments, {I}.Remember, {I}.CheckList, tblPictures.buynow, {I}.RevNotes, {I}.Memo, "
    "{I}.ItemCode, {I}.ItemName, {I}.PriceInd, {I}.Dimension, {I}.Finish, {I}.CBM, {I}.Material, {I}.Notes, "
    "{I}.Volume, {I}.ItemL, {I}.ItemW, {I}.ItemH, {I}.CBF, {I}.OFileName, {I}.AddInfo1, {I}.AddInfo2, "
    "{I}.AddInfo3, {I}.AddInfo4, {I}.AddInfo5, {I}.AddInfo6, {I}.AddInfo7, TblUnitOfMeasure.UnitofM, "
    "tblPictures.ItemWeight, {I}.ProductWeight "
    "FROM {D} INNER JOIN {I} ON {D}.OfferId = {I}.OfferId "
    "INNER JOIN {M} ON {M}.CustomerId = {D}.CustomerId "
    "INNER JOIN tblPictures ON tblPictures.IDPict = {I}.PictId "
    "LEFT JOIN TblUnitOfMeasure ON tblPictures.ItemUnit = TblUnitOfMeasure.Id "
    "WHERE {D}.OfferId = {ID} ORDER BY {D}.offerItem, {I}.ItemId;");

// Unlike the offer detail above, descriptions and dimensions come from the product table, so they
// show the product as it is now. Name for export, rate, quantity, amount, volume and product
// weight come from the document's line. The line's volume appears twice, as Volume and as
// VolumeOff. Lines follow the product's SequenceI, not their order of entry.
const QString kDocumentLinesSelect = QStringLiteral(
    "SELECT {D}.OfferId, tblPictures.Buynow, tblPictures.IDPict, tblPictures.PictFileName, tblPictures.Comments, "
    "tblPictures.OFileName, tblPictures.SequenceI, tblPictures.CoName, tblPictures.ItemCode, tblPictures.ItemName, "
    "tblPictures.Dimension, tblPictures.CBM, tblPictures.Notes, {I}.Volume, tblPictures.Remember, "
    "tblPictures.CheckList, tblPictures.RevNotes, tblPictures.Memo, tblPictures.ItemW, tblPictures.ItemL, "
    "tblPictures.ItemH, tblPictures.CBF, tblPictures.MainPrice, tblPictures.Discount, tblPictures.PriceInd, "
    "tblPictures.AddInfo1, tblPictures.AddInfo2, tblPictures.AddInfo3, tblPictures.AddInfo4, tblPictures.AddInfo5, "
    "tblPictures.BriefNote, tblPictures.ItemWeight, TblUnitOfMeasure.UnitofM, {I}.ExportName, {I}.Rate, "
    "{I}.Quantity, {I}.Amount, {I}.Volume AS VolumeOff, {I}.ProductWeight "
    "FROM {D} INNER JOIN {I} ON {D}.OfferId = {I}.OfferId "
    "INNER JOIN tblPictures ON tblPictures.IDPict = {I}.PictId "
    "LEFT JOIN TblUnitOfMeasure ON tblPictures.ItemUnit = TblUnitOfMeasure.Id "
    "WHERE {D}.OfferId = {ID} ORDER BY tblPictures.SequenceI;");

// Price, discount and price indicator come from the album's own line, the remaining product data
// from tblPictures. The id stands here as a bare number, which is why DocumentSql passes it
// through LeadingNumber instead of quoting it.
const QString kAlbumSelect = QStringLiteral(
    "SELECT tblPictures.buynow, AlbumItem.ItemId, AlbumDetail.IdAlbum, AlbumItem.PictId, tblPictures.IDPict, "
    "tblPictures.PictFileName, tblPictures.Comments, tblPictures.OFileName, tblPictures.SequenceI, "
    "tblPictures.CoName, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.Dimension, tblPictures.CBM, "
    "tblPictures.Notes, tblPictures.Volume, tblPictures.Remember, tblPictures.CheckList, tblPictures.RevNotes, "
    "tblPictures.Memo, tblPictures.ItemW, tblPictures.ItemL, tblPictures.ItemH, tblPictures.CBF, "
    "AlbumItem.MainPrice, AlbumItem.Discount, AlbumItem.PriceInd, tblPictures.AddInfo1, tblPictures.AddInfo2, "
    "tblPictures.AddInfo3, tblPictures.AddInfo4, tblPictures.AddInfo5, tblPictures.BriefNote, "
    "tblPictures.ItemWeight, TblUnitOfMeasure.UnitofM "
    "FROM AlbumDetail INNER JOIN AlbumItem ON AlbumDetail.IdAlbum = AlbumItem.AlbumId "
    "INNER JOIN tblPictures ON tblPictures.IDPict = AlbumItem.PictId "
    "INNER JOIN TblUnitOfMeasure ON tblPictures.ItemUnit = TblUnitOfMeasure.Id "
    "WHERE AlbumDetail.IdAlbum = {ID} ORDER BY AlbumItem.ItemId;");

// Puts table names and the id into a template: with item "OfferItem", "{I}.Rate" becomes
// "OfferItem.Rate". The closing brace keeps {I} from matching inside {ID}. The id goes in last, so
// an id that happens to contain "{D}" or "{I}" is not rewritten. The id must arrive ready for SQL,
// quoted or numeric, as nothing is escaped here.
QString Fill(QString text, const QString& detail, const QString& item, const QString& master, const QString& id)
{
    text.replace(QStringLiteral("{D}"), detail);
    text.replace(QStringLiteral("{I}"), item);
    text.replace(QStringLiteral("{M}"), master);
    text.replace(QStringLiteral("{ID}"), id);
    return text;
}

// The number an id text starts with, written as a plain number ("12" for
// "12 Spring", "0" for "").
QString LeadingNumber(const QVariant& id)
{
    const double value = zk::JetVal(id.toString());
    // Fifteen significant digits keep whole numbers of up to 15 digits free of an exponent, so
    // 1200000 is written as such and not as 1.2e+06.
    return QString::number(value, 'g', 15);
}

}  // namespace

// The id goes in as a quoted literal because the text may be run later on another connection,
// where no bound value would exist. Index is an SQL keyword, so the column name needs its
// brackets.
QString PresentationProductsSql(const QString& projectId)
{
    return QStringLiteral(
               "SELECT tblPictures.*, TblUnitOfMeasure.UnitofM FROM Project "
               "INNER JOIN Images ON Project.IdProject = Images.ProjectId "
               "INNER JOIN tblPictures ON tblPictures.IDPict = Images.PictId "
               "INNER JOIN TblUnitOfMeasure ON TblUnitOfMeasure.Id = tblPictures.ItemUnit "
               "WHERE Project.IdProject = %1 ORDER BY Images.[Index];")
        .arg(QuoteSql(projectId));
}

// Both sides share one template and so return the same column names. For a supplier order,
// SupplierMaster takes the place of CustomerMast and must therefore also have CustomerId and
// CustomerName.
QString OfferDetailSql(const QString& side, const QString& documentId)
{
    if (side.toUpper() == QLatin1String("C"))
        return Fill(kOfferDetailSelect, QStringLiteral("OfferDetail"), QStringLiteral("OfferItem"),
                    QStringLiteral("CustomerMast"), QuoteSql(documentId));
    return Fill(kOfferDetailSelect, QStringLiteral("SupplierOfferDetail"), QStringLiteral("SupplierOfferItem"),
                QStringLiteral("SupplierMaster"), QuoteSql(documentId));
}

// The empty arguments are harmless because the templates used here lack those placeholders: the
// album text has only {ID}, and the document lines have no {M}. For kind 2 and id "12 Spring" the
// text ends in "IdAlbum = 12", while kinds 3 and 4 quote the whole id. An unknown kind gives "",
// which HandToSpreadsheet takes as nothing to hand over.
QString DocumentSql(int kind, const QVariant& documentId)
{
    switch (kind) {
    case 2:
        return Fill(kAlbumSelect, {}, {}, {}, LeadingNumber(documentId));
    case 3:
        return Fill(kDocumentLinesSelect, QStringLiteral("OfferDetail"), QStringLiteral("OfferItem"), {},
                    QuoteSql(documentId.toString()));
    case 4:
        return Fill(kDocumentLinesSelect, QStringLiteral("SupplierOfferDetail"), QStringLiteral("SupplierOfferItem"),
                    {}, QuoteSql(documentId.toString()));
    default:
        return {};
    }
}

QString SpreadsheetProgramPath()
{
    return QDir(zk::ProgramFolder()).filePath(QStringLiteral("Tabulex"));
}

// The document type is passed through unchecked, so the caller must choose one that suits the
// side. The wait cursor lives until the end of the try block and so covers the test query and the
// start of the program.
void ExportOfferDetail(int flag, const QString& side, int documentType, const QString& documentId)
{
    if (flag == 0)
        return;
    try {
        const QString sql = OfferDetailSql(side, documentId);
        zk::WaitCursor wait;
        HandToSpreadsheet(documentType, sql, side);
    } catch (...) {
        ReportError(QStringLiteral("ExportOfferDetail"), false);
    }
}

namespace {

// Starts the spreadsheet program without waiting for it. This process stays
// its parent and collects it when it ends (the finished process object goes
// with it), so no ended program lingers; it runs in a session of its own, and
// outlives this program should it end first: the objects of running programs
// are kept, never deleted (deleting one would end its program).
void StartSpreadsheetProgram(const QString& program)
{
    // Made without a parent, so that no owner deletes it while the program runs. Only the two
    // handlers below release it.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setWorkingDirectory(zk::ProgramFolder());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setInputChannelMode(QProcess::ForwardedInputChannel);
    // Runs in the child process between fork and exec, where only async-signal-safe calls such as
    // setsid are allowed. Keep allocation, logging and Qt calls out of it.
    process->setChildProcessModifier([] { ::setsid(); });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A program that never started emits no finished signal, so its object has to be released
    // here. Other errors are left alone: after a crash finished still follows, and a read or write
    // error can occur while the program is running. Both handlers are connected before start() so
    // that an early failure is not missed.
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
}

}  // namespace

// Runs in three steps: empty the table, test the SQL and store the row, then commit and start the
// program. Exceptions are caught and reported here, and callers get no result that tells them
// whether a row was written.
void HandToSpreadsheet(int documentType, const QString& documentSql, const QString& side)
{
    try {
        // Emptied and written in one transaction: a hand-over that fails
        // leaves the previous row as it was.
        zk::Transaction tx(DbConnection);
        DbConnection.execute(QStringLiteral("DELETE FROM TblExporttoExcel"));
        // The SQL is actually run, so a faulty text throws here and is never stored. An empty text
        // skips the query. If there are no rows, the delete is still committed and the table ends
        // up empty, so no earlier document can be picked up by mistake.
        const bool handOver = !documentSql.isEmpty() && !DbConnection.query(documentSql).isEmpty();
        if (handOver && !side.isEmpty()) {
            DbConnection.execute(
                QStringLiteral("INSERT INTO TblExporttoExcel (DocumentType, DocumentSql, OfferOrder) VALUES (?, ?, ?)"),
                {documentType, documentSql, side});
        } else if (handOver) {
            // Without a side, OfferOrder is left out of the insert and takes the column's default.
            DbConnection.execute(QStringLiteral("INSERT INTO TblExporttoExcel (DocumentType, DocumentSql) VALUES (?, ?)"),
                                 {documentType, documentSql});
        }
        // The commit must come before the start: the other program uses its own connection and
        // could not see an uncommitted row.
        tx.commit();
        if (!handOver)
            return;
        const QString program = SpreadsheetProgramPath();
        const QFileInfo info(program);
        // If the program is missing or not executable, nothing is started and no message appears,
        // but the row stays in the table.
        if (info.isFile() && info.isExecutable())
            StartSpreadsheetProgram(program);
    } catch (...) {
        ReportError(QStringLiteral("HandToSpreadsheet"), false);
    }
}

// Translates the kind into the stored document type: an album stays 2, a customer offer goes from
// 3 to 9 and a supplier order from 4 to 10. No side is passed, so OfferOrder is not filled on this
// path.
void ExportDocument(int kind, const QVariant& documentId)
{
    try {
        // Cleared before anything else, so an unknown kind or an exception while building leaves
        // "" and not the text of an earlier call.
        g_exportSql.clear();
        int documentType = 0;
        switch (kind) {
        case 2: documentType = 2; break;
        case 3: documentType = 9; break;
        case 4: documentType = 10; break;
        default: return;
        }
        g_exportSql = DocumentSql(kind, documentId);
        HandToSpreadsheet(documentType, g_exportSql, QString());
    } catch (...) {
        ReportError(QStringLiteral("ExportDocument"), false);
    }
}

// The text is kept even when the query found no rows or the hand-over failed, so a non-empty
// answer does not prove that a row was stored.
QString ExportSql()
{
    return g_exportSql;
}
