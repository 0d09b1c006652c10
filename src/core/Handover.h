#pragma once
// Handing a document to the spreadsheet program.
//
// The two programs share the database: the hand-over empties TblExporttoExcel,
// runs the document's SQL and, only when it returns rows, stores one row with
// the document type and the SQL text itself; then it starts the spreadsheet
// program from the program folder without waiting for it. The spreadsheet
// program later reads that row and runs the SQL on its own connection, so the
// SQL is stored as complete SQLite text with the document id as a quoted
// literal. The column names of its result are what the workbooks read.
//
// Document types: 1 the products of a presentation, 2 an album, 9 a customer
// offer, 10 a supplier order.
#include <QString>
#include <QVariant>

// Flag 0 does nothing. Side "C" (any case) hands over the customer offer
// `documentId` line by line, any other side the supplier order; OfferOrder
// receives the side as given. Errors are reported.
void ExportOfferDetail(int flag, const QString& side, int documentType, const QString& documentId);

// Empties TblExporttoExcel; when `documentSql` is not empty and returns rows,
// writes the one hand-over row (OfferOrder only when `side` is not empty) and
// starts the spreadsheet program when it is present. Both writes are one
// transaction: on an error (reported) the table keeps its previous row.
void HandToSpreadsheet(int documentType, const QString& documentSql, const QString& side);

// Kind 2 an album (by the number its id starts with), 3 a customer offer,
// 4 a supplier order; any other kind hands nothing over and leaves the table
// as it is. Errors are reported.
void ExportDocument(int kind, const QVariant& documentId);

// The document SQL the last ExportDocument call built ("" after a call that
// built none).
QString ExportSql();

// The products of a presentation with their unit, in the presentation's order
// (a product without a unit row is left out).
QString PresentationProductsSql(const QString& projectId);

// The document SQL texts, as stored in the hand-over row.
QString OfferDetailSql(const QString& side, const QString& documentId);
QString DocumentSql(int kind, const QVariant& documentId);

// The spreadsheet program's file in the program folder.
QString SpreadsheetProgramPath();
