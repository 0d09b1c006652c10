#pragma once
// The catalogue workbook: the products of a presentation or an album on a
// thumbnail sheet, a full-scale sheet and a response sheet, and the sheet
// protection both workbooks use.
#include <QString>

namespace zk { class Worksheet; }

// Builds the whole catalogue workbook from the document's query. False when
// a failure reached its own trap (kept for the end of the run).
bool BuildCatalogWorkbook(const QString& sql);

namespace ModExcel {
// A new workbook with "Thumbnail view", "Full scale view" and the response
// sheet (the caption's name, or "Response Sheet" when it is empty or no
// usable sheet name); the counters back at their start.
void OpenExcel();
void CloseExcel();
}  // namespace ModExcel

// Protects the two sheets with the password of the installation (see
// SheetProtectionPassword); formatting, sorting and filtering stay allowed.
void ProtectSheets(zk::Worksheet* itemSheet, zk::Worksheet* fullScaleSheet);
// No HUsers row: no password. The first row's PassWord Null, or no key: the
// fallback password of the [Program] settings. Otherwise the cipher of the
// installation's sheet key, worked out now and never stored.
QString SheetProtectionPassword();

void WriteCatalogRows(const QString& sql);
void FormatCatalogItemSheet();
void WriteCatalogHeader();
void WriteCatalogFullScaleHeader();
void BuildCatalogResponseSheet();

// The two credit lines under the tables.
QString CreditLine1();
QString CreditLine2(bool fullStopAfterWebAddress, bool fullStopAtEnd);

// The note of the response sheets.
inline const QString kResponseNote = QStringLiteral(
    "For emailing this sheet, after saving the workbook, click file- send to- and choose the mail option for specific sheet.");
// The number pattern of the response sheets' money columns.
inline const QString kResponseNumberFormat = QStringLiteral("#,##0.00_);[Red](#,##0.00)");
// The tick offered in column A of a response sheet's product rows.
inline const QString kTickMark = QStringLiteral("\u2713");

// Shared by both response sheets.
void MarkTickCells(zk::Worksheet& sheet, int firstRow, int lastRow);
void FormatResponseHeading(zk::Worksheet& sheet, const QString& address);
void AlignResponseNumbers(zk::Worksheet& sheet, const QString& address, bool withNumberFormat);
void FrameResponseTable(zk::Worksheet& sheet, const QString& address);
// Writes "=RC[-1]*RC[-2]" into `column` of rows first..last, each with the
// product of its two left neighbours as its value.
void WriteAmountFormulas(zk::Worksheet& sheet, int column, int firstRow, int lastRow);
