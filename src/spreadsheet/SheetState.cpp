/*
 * Defines the globals that both workbook builders work through, and clears them between runs. The
 * three sheet pointers own nothing, while the workbook, the work folder and the connection are
 * held by objects that ResetSheetState releases.
 */
#include "spreadsheet/SheetState.h"

QString WorkbookPath;
QString SheetDataFolderPath;
QString SheetDatabasePath;
zk::Connection SheetDbConnection;
QString SheetCurrencySymbol;

std::unique_ptr<zk::Workbook> ExcelWorkbook;
zk::Worksheet* ItemWorksheet = nullptr;
zk::Worksheet* FullScaleWorksheet = nullptr;
zk::Worksheet* ResponseWorksheet = nullptr;

int CurrentRow = 0;
int PictureCount = 0;
double MaxPictureWidth = 1.0;

QString ExportOfferId;
bool IsCustomerOffer = false;
int OfferPictureCount = 0;
double OfferMaxPictureWidth = 1.0;
int OfferCurrentRow = 0;

namespace {
std::unique_ptr<QTemporaryDir> workFolder;
}

QString SheetWorkFolder()
{
    // A folder that could not be created is tried again at the next call.
    if (!workFolder || !workFolder->isValid())
        workFolder = std::make_unique<QTemporaryDir>();
    return workFolder->path();
}

void ResetSheetState()
{
    // The plain pointers are nulled first, so that none of them outlives the workbook dropped on
    // the next line.
    ItemWorksheet = FullScaleWorksheet = ResponseWorksheet = nullptr;
    ExcelWorkbook.reset();
    workFolder.reset();
    if (SheetDbConnection.isOpen())
        SheetDbConnection.close();
    WorkbookPath.clear();
    SheetDataFolderPath.clear();
    SheetDatabasePath.clear();
    SheetCurrencySymbol.clear();
    CurrentRow = PictureCount = 0;
    MaxPictureWidth = 1.0;
    ExportOfferId.clear();
    IsCustomerOffer = false;
    OfferPictureCount = OfferCurrentRow = 0;
    OfferMaxPictureWidth = 1.0;
}
