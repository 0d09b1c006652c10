#pragma once
// The export run of the spreadsheet program: the data folder, the database,
// the captions, the writer check, the hand-over row, one workbook builder and
// the save.
#include "platform/Database.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// The workbook path Browse proposes for a chosen folder:
// <folder>/Excel/Excel<hh-nn-dd-mmm-yyyy>.xlsx: hour, minute, day, the
// month's abbreviated name as the desktop's dates show it, four-digit year.
QString ProposedWorkbookPath(const QString& folder, const QDateTime& when = QDateTime::currentDateTime());

// The whole export behind OK. Shows the failures kept during the run in one
// box at its end, opens a saved workbook with the desktop's program, and
// returns the path written (empty when nothing was saved).
QString RunExport();

// Sets SheetDataFolderPath from dataCatalog.ini beside the program; ends the
// run (throws ProgramEnd) without a message when the file is missing or names
// no folder holding the database.
void ReadDataFolder();

// Reads the first hand-over row and builds, saves and lets go of the
// workbook: 9 a customer offer, 10 a supplier order, any other kind the
// catalogue. False when the writer is missing, the table is empty, the
// document's query is refused or a step failed.
bool BuildRequestedWorkbook();

// The currency text of the price notes: Person's RepAdd2 and a blank, or "US$ ".
void LoadSheetCurrencySymbol();

// The writer check through the registry's class key.
QString ReadRegistryString(qint32 rootKey, const QString& keyPath, const QString& valueName);
bool RegistryValuePresent(const QString& keyPath, const QString& valueName);
bool IsExcelInstalled();

bool FileExists(const QString& path);
QString EchoText(const QString& text);

// A document's query must be one read-only SELECT (or WITH) statement, with
// nothing after it but blanks and semicolons.
bool DocumentSqlIsReadOnly(const QString& sql);
// Runs the document's query after that check (a refusal throws 3129).
zk::Recordset OpenDocumentQuery(const QString& sql);

// The named fields of the recordset's current row (names found ignoring
// case); a missing field throws 3265 as the recordset does.
QVariantMap ReadDocumentRow(const zk::Recordset& rs, const QStringList& names);

// The company name of the sheet headers: Person's Compname of the first row
// ("" when Null), or the maker's name when Person has no row.
QString SheetCompanyName();

// The message shown when the document's query is refused.
inline const QString kRefusedQueryMessage = QStringLiteral(
    "The document's query was refused: a workbook is built only from one read-only SELECT statement.");
