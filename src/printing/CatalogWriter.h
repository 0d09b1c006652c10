#pragma once
// The printed catalogue writer: fits every chosen product's picture into a
// square bitmap and writes the pages of the chosen layout as numbered HTML
// files in the page folder of the temporary work folder. The progress window
// FrmProgressPrintImage runs it; tests drive it directly.
#include "printing/ProductBlocks.h"
#include "printing/PrintLayouts.h"

#include <QString>

#include <functional>

class cGDIP;
namespace zk { class Recordset; }

namespace printing {

// Names of the page folder and its files: one spelling for the writer and the viewer.
namespace PrintedNames {
inline const QString PageFolder = QStringLiteral("RptFld");
inline const QString PictureFolder = QStringLiteral("RptImages");
inline const QString StyleSheet = QStringLiteral("Digital.css");
}
// <TempFolderPath>/RptFld
QString PageFolderPath();
// <TempFolderPath>/RptFld/RptFile<n>.htm
QString PagePath(int page);
// "RptFile<n>.htm"
QString PageFileName(int page);

// What the wizard hands the writer.
struct PrintChoices {
    int layoutIndex = kDefaultLayout;   // Combo1's list index
    bool border = false;                // ChkBorder
    FieldChoices fields{};              // Check1(0) to Check1(15)
    QString companyName;                // TxtCoName
};

struct WriteResult {
    bool ok = true;     // false when a step reported an error
    int products = 0;   // chosen products that passed the query
    int pages = 0;      // page files written
};

class PrintedCatalogWriter {
public:
    // The progress bar's value (0 to 100); may be empty.
    std::function<void(int)> progress;
    // Called after each picture (the window lets its paint events through).
    std::function<void()> yield;
    cGDIP* gdip = nullptr;

    // The whole run; errors are reported (ReportError) and give ok = false.
    WriteResult WritePrintedCatalog(const PrintChoices& choices);

    int PictureSize = 175;
    int ProgressTo = 0;
    int ProgressFrom = 0;
    int ProgressCounter = 0;
    int PageCount = 0;

    // Steps of the run, public for the tests.
    bool WritePrintPictures(zk::Recordset& products, int perPage, int size);
    bool WritePairPages(zk::Recordset& products);
    bool WriteGridPages(zk::Recordset& products, int columns, int rows, int columnWidth);
    bool WriteOfficeFilePages(zk::Recordset& products);
    bool WriteSingleProductPages(zk::Recordset& products);
    void StepPrintProgress(int from, int to);

private:
    QString PictureRef(const zk::Recordset& product) const;
    QString PageOpening() const;   // pair and single-product pages
    void WritePage(const QString& html);

    PrintChoices m_choices;
    QString m_border;   // "1" or "0"
    int m_written = 0;
};

// The product query of a run: the chosen products that are active and whose
// unit exists, by SequenceI, with every product column and UnitofM.
zk::Recordset OpenPrintedProducts();

}  // namespace printing
