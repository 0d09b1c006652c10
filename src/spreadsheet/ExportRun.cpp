/*
 * Carries one export from the data folder to the opened file. RunExport fixes the order: folder,
 * database, currency text, captions, then BuildRequestedWorkbook, which reads the hand-over row,
 * calls the matching builder and saves. The later steps use the connection and paths that the
 * earlier ones leave in the shared sheet state. Ordinary failures are kept and shown together at
 * the end, while ProgramEnd passes the inner handlers and stops the run. A document's query must
 * pass a read-only check before it is executed.
 */
#include "spreadsheet/ExportRun.h"

#include "spreadsheet/CatalogWorkbook.h"
#include "spreadsheet/OfferWorkbook.h"
#include "spreadsheet/SheetCaptions.h"
#include "spreadsheet/SheetErrors.h"
#include "spreadsheet/SheetState.h"

#include "catalogue/NumberFormat.h"
#include "core/DataFolder.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <sqlite3.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Path of the latest save. RunExport clears it first, so an empty value at the end means that
// nothing was saved.
QString savedWorkbook;

// The query text without the trailing blanks and semicolons.
QString trimmedStatement(const QString& sql)
{
    QString s = sql;
    while (!s.isEmpty() && (s.back().isSpace() || s.back() == QLatin1Char(';')))
        s.chop(1);
    return s;
}

}  // namespace

// Composes the path without creating anything; the Browse handler makes the subfolder. With
// English month names, 14:05 on 7 March 2024 gives Excel14-05-07-Mar-2024.xlsx. Seconds are left
// out, so two proposals within a minute are the same.
QString ProposedWorkbookPath(const QString& folder, const QDateTime& when)
{
    // The month as the desktop's dates abbreviate it; the digits of the name
    // are always 0 to 9, whatever digits the desktop's locale writes.
    const QString stamp = NumberFormat::FormatDate(when, QStringLiteral("hh-nn-dd-mmm-yyyy"));
    return QDir(QDir(folder).filePath(QStringLiteral("Excel"))).filePath(QStringLiteral("Excel%1.xlsx").arg(stamp));
}

bool FileExists(const QString& path)
{
    return QFileInfo(path).isFile();
}

QString EchoText(const QString& text)
{
    return text;
}

QString ReadRegistryString(qint32 rootKey, const QString& keyPath, const QString& valueName)
{
    return clsReg().ReadString(rootKey, keyPath, valueName, QString());
}

bool RegistryValuePresent(const QString& keyPath, const QString& valueName)
{
    return !ReadRegistryString(HKEY_CLASSES_ROOT, keyPath, valueName).isEmpty();
}

bool IsExcelInstalled()
{
    return RegistryValuePresent(QStringLiteral("Excel.Sheet\\CurVer"), QString());
}

// EndProgram is called outside the try block, so the catch-all cannot swallow its ProgramEnd. A
// failure while reading the ini file is kept for the closing box instead and leaves
// SheetDataFolderPath as it was.
void ReadDataFolder()
{
    const QString ini = IniFilePath();
    if (!FileExists(ini))
        EndProgram();
    QString folder;
    try {
        folder = ReadIniDataPath(ini);
    } catch (...) {
        SheetReportError(QString());
        return;
    }
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || !DataFolderHasDatabase(folder))
        EndProgram();
    SheetDataFolderPath = folder;
}

void LoadSheetCurrencySymbol()
{
    const zk::Recordset rs = SheetDbConnection.query(QStringLiteral("Select RepAdd2 from [Person]"));
    const QVariant v = rs.isEmpty() ? QVariant() : rs.value(QStringLiteral("RepAdd2"));
    SheetCurrencySymbol = v.isNull() || v.toString().isEmpty() ? QStringLiteral("US$ ") : v.toString() + QLatin1Char(' ');
}

// Reads the whole row up front, so a missing field fails before a cell of that row is written. The
// map's keys keep the spelling of `names` and are looked up by exact case: asking for "ItemW"
// after reading "Itemw" yields an invalid value and no error.
QVariantMap ReadDocumentRow(const zk::Recordset& rs, const QStringList& names)
{
    QVariantMap row;
    for (const QString& name : names)
        row.insert(name, rs.value(name));
    return row;
}

QString SheetCompanyName()
{
    const zk::Recordset rs = SheetDbConnection.query(QStringLiteral("Select * from Person"));
    if (rs.isEmpty())
        return kMakerCompanyName;
    const QVariant v = rs.value(QStringLiteral("Compname"));
    return v.isNull() ? QString() : v.toString();
}

bool DocumentSqlIsReadOnly(const QString& sql)
{
    // Skips leading blanks and both comment styles, then captures the first word. The dot has to
    // match line breaks, or a block comment over several lines would hide that word.
    static const QRegularExpression leading(QStringLiteral("^\\s*(?:(?:--[^\\n]*\\n|/\\*.*?\\*/)\\s*)*(\\w+)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    const auto m = leading.match(sql);
    if (!m.hasMatch())
        return false;
    const QString first = m.captured(1).toUpper();
    if (first != QLatin1String("SELECT") && first != QLatin1String("WITH"))
        return false;
    if (!SheetDbConnection.isOpen())
        return false;
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    // Preparing runs nothing. SQLite compiles just the first statement and points tail behind it;
    // a null st despite SQLITE_OK means the text held no statement.
    if (sqlite3_prepare_v2(SheetDbConnection.handle(), text.constData(), int(text.size()), &st, &tail) != SQLITE_OK || !st) {
        sqlite3_finalize(st);
        return false;
    }
    // The first word does not settle it, since WITH can also lead an INSERT, UPDATE or DELETE.
    // SQLite's verdict on the compiled statement does.
    const bool readOnly = sqlite3_stmt_readonly(st) != 0 && sqlite3_stmt_isexplain(st) == 0;
    sqlite3_finalize(st);
    if (!readOnly)
        return false;
    // "SELECT 1; DELETE FROM t" leaves " DELETE FROM t" here, and the D refuses it. tail points
    // into `text`, which must therefore live until the loop ends.
    for (const char* p = tail; p && *p; ++p)
        if (*p != ';' && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    return true;
}

zk::Recordset OpenDocumentQuery(const QString& sql)
{
    if (!DocumentSqlIsReadOnly(sql))
        throw zk::AppError(3129, zk::kDatabaseSource, kRefusedQueryMessage);
    return SheetDbConnection.query(trimmedStatement(sql));
}

bool BuildRequestedWorkbook()
{
    try {
        if (!IsExcelInstalled()) {
            zk::MsgBox(QStringLiteral("The program requires MS Excel 2002 Version or above to run the feature. "),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
            return false;
        }
        const zk::Recordset rs = SheetDbConnection.query(QStringLiteral("Select * from TblExporttoExcel"));
        if (rs.isEmpty())
            return false;
        const QVariant kind = rs.value(QStringLiteral("DocumentType"));
        const QVariant sqlValue = rs.value(QStringLiteral("DocumentSql"));
        if (kind.isNull() || sqlValue.isNull())
            throw zk::AppError(94, zk::kRuntimeSource, QStringLiteral("Invalid use of Null"));
        const int documentType = qint16(kind.toInt());
        const QString sql = sqlValue.toString();
        const bool offer = documentType == 9 || documentType == 10;
        // An offer with an empty query bypasses the check: BuildOfferWorkbook returns false for it
        // without a message, whereas the check would report a refusal.
        if (!(offer && sql.isEmpty()) && !DocumentSqlIsReadOnly(sql)) {
            SheetReportMessage(kRefusedQueryMessage);
            return false;
        }
        bool result = false;
        if (documentType == 9)
            result = BuildOfferWorkbook(sql, QStringLiteral("C"));
        else if (documentType == 10)
            result = BuildOfferWorkbook(sql, QStringLiteral("S"));
        else
            result = BuildCatalogWorkbook(sql);
        if (result) {
            if (!ExcelWorkbook) {
                SheetReportMessage(QStringLiteral("No workbook was made, so nothing was saved."));
                return false;
            }
            QString target = WorkbookPath;
            if (QFileInfo(target).suffix().compare(QLatin1String("xls"), Qt::CaseInsensitive) == 0)
                target += QLatin1Char('x');
            // Answering No throws into the handler below, so the message is kept for the closing
            // box and savedWorkbook stays empty.
            if (QFileInfo::exists(target)
                && !zk::AskYesNo(QStringLiteral("A file named '%1' already exists in this location. Do you want to replace it?")
                                     .arg(QFileInfo(target).fileName()),
                                 zk::MsgIcon::Exclamation))
                throw zk::AppError(1004, QStringLiteral("Tabulex"),
                                   QStringLiteral("The workbook was not saved: '%1' exists.").arg(target));
            savedWorkbook = ExcelWorkbook->saveAs(target);
        }
        ItemWorksheet = FullScaleWorksheet = ResponseWorksheet = nullptr;
        return result;
    } catch (const ProgramEnd&) {
        throw;
    } catch (...) {
        SheetReportError(QString());
        return false;
    }
}

// The inner handlers turn an ordinary failure into a kept message and the outer one absorbs
// ProgramEnd, so both ways lead on to ShowSheetErrors.
QString RunExport()
{
    savedWorkbook.clear();
    ClearSheetErrors();
    try {
        try {
            ReadDataFolder();
            SheetDatabasePath = zk::JoinPath(SheetDataFolderPath, QStringLiteral("thumbs.mdb"));
            const QString found = zk::FindCaseInsensitive(SheetDatabasePath);
            if (!found.isEmpty())
                SheetDatabasePath = found;
            if (SheetDbConnection.isOpen())
                SheetDbConnection.close();
            // query_only belongs to one connection, so it has to be set again after an open.
            SheetDbConnection.open(SheetDatabasePath);
            // The spreadsheet program only reads.
            SheetDbConnection.execute(QStringLiteral("PRAGMA query_only = ON"));
            LoadSheetCurrencySymbol();
            LoadExcelCaptions();
            // Lives until the inner try block ends, so the wait cursor is gone before the error
            // box appears.
            zk::WaitCursor wait;
            BuildRequestedWorkbook();
        } catch (const ProgramEnd&) {
            throw;
        } catch (...) {
            SheetReportError(QString());
        }
    } catch (const ProgramEnd&) {
        // Ends the run; what was kept is shown below.
    }
    ShowSheetErrors();
    if (!savedWorkbook.isEmpty())
        zk::ShellOpen(savedWorkbook);
    return savedWorkbook;
}
