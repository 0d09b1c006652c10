#pragma once
// Process-wide state of the spreadsheet program: the run's paths and database
// connection, the workbook in hand with its three sheets, and the row and
// picture counters of the two workbook builders.
#include "platform/Database.h"
#include "platform/Workbook.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The run (set by the export dialog and RunExport).
extern QString WorkbookPath;            // the path the user accepted
extern QString SheetDataFolderPath;     // from dataCatalog.ini
extern QString SheetDatabasePath;
extern zk::Connection SheetDbConnection;
extern QString SheetCurrencySymbol;     // "US$ " when none is set

// The workbook in hand and its sheets (set by either builder's OpenExcel).
extern std::unique_ptr<zk::Workbook> ExcelWorkbook;
extern zk::Worksheet* ItemWorksheet;
extern zk::Worksheet* FullScaleWorksheet;
extern zk::Worksheet* ResponseWorksheet;

// Catalogue builder counters.
extern int CurrentRow;
extern int PictureCount;
extern double MaxPictureWidth;

// Offer builder state.
extern QString ExportOfferId;
extern bool IsCustomerOffer;
extern int OfferPictureCount;
extern double OfferMaxPictureWidth;
extern int OfferCurrentRow;

// The maker's texts of the credit lines, the logo's link and the fallback
// company name.
inline const QString kMakerCompanyName = QStringLiteral("ZomeleKalto Project");
inline const QString kMakerWebAddress = QStringLiteral("www.zomelekalto.example");
inline const QString kMakerSupportAddress = QStringLiteral("support@zomelekalto.example");
inline const QString kProductDisplayName = QStringLiteral("Zomel! eKalto");

// Folder of the work files of one run (pictures converted for the workbook);
// created on first use, removed by ResetSheetState.
QString SheetWorkFolder();

// Forgets the workbook, the counters and the work files, and closes the
// connection (tests and the start of a run).
void ResetSheetState();
