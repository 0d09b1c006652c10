#pragma once
// The one table through which the main window (and the windows below it) reach
// the windows and shared routines that other areas own. Each entry is a plain
// function object: empty while the owning area has not landed, one line in the
// program's wiring (app/ZomeleKalto/ExternalWindows.cpp) once it has. The menus
// and tool buttons always exist; a command whose entry is empty simply does
// nothing.
//
// Windows shown modally take no argument (they read the shared state the
// command sets before) unless the entry says otherwise. MDI children are made
// once by their factory; the frame keeps the single instance (see mainwindow/MDIFormCat.h).
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

struct ExternalWindows {
    // --- Modal windows -------------------------------------------------------
    std::function<void()> FrmCategory;          // category management
    std::function<void()> FrmMoveCategory;      // move dialog (reads CallerFormTag, MoveSourceCategoryTag, DialogProductId)
    std::function<void()> frmCustomersMaster;   // customer master
    std::function<void()> FrmKeyWordMaster;     // search keywords
    std::function<void()> FrmUnit;              // units of measure
    std::function<void()> FrmSecquence;         // product display sequence
    std::function<void()> FrmUpdatePrice;       // bulk price update
    std::function<void()> frmMoreImgs;          // closeout graphics of DialogProductId
    std::function<void(const QString& productId)> FrmBSD;        // multimedia files (Productid)
    std::function<void()> frmNewItem_Edit;      // product editor with EdRs = true (edits CurrentProductId)
    std::function<void(const QString& productId)> FrmItemDetail; // information sheet (VarItemId)
    std::function<void(const QString& productId)> frmImage;      // picture pop-up (Pid)
    std::function<void()> FrmPersonInfo;        // company profile
    std::function<void()> FrmMaster;            // configuration editor
    std::function<void()> frmCaptions;          // caption editor
    std::function<void()> FrmChangePass;        // change password
    std::function<void()> frmAbout;             // about box
    std::function<void()> frmTip;               // tip of the day
    std::function<void()> frmStart;             // presentation dialog (reads CurrentProjectType, NewProject*)
    std::function<void()> FrmTemplate;          // theme window (reads CurrentProjectId/Type)
    std::function<void()> frmGatewaypage;       // gateway page window (reads CurrentProjectId/Type)
    std::function<void()> FrmAlbum_New;         // album header dialog with MAlbumID = 0
    std::function<void()> FrmAlbumPrice;        // album price list
    std::function<void()> FrmOfferSheet_New;    // offer sheet with EditOff = false, FromFrmCustOffer = true
    std::function<void()> FrmPrintSelection;    // print wizard (sets PrintWizardFinished)
    std::function<void()> frmAddress;           // address book
    std::function<void()> FrmWizard;            // design settings wizard (reads CurrentProjectId, NewProjectMode)
    std::function<void()> FrmProgress_Publish;  // publishing window (reads CurrentProjectId, CdBuildMode, PublishOutputFolder)
    std::function<void()> frmSalesCampaign;     // e-mail campaign publisher (reads CurrentProjectId, CdBuildMode, PublishOutputFolder)
    // Trade-show slide show generator; the presentation manager passes "ProjMang"
    // (reads CurrentProjectId, CurrentProjectType).
    std::function<void(const QString& callerTag)> FrmSshowGenerator;

    // --- MDI child windows: factories of the single instance -----------------
    // The widget's objectName must be the window's name ("frmAddtoDB", ...).
    std::function<QWidget*()> frmAddtoDB;       // picture import
    std::function<QWidget*()> FrmProjActions;   // presentation manager
    std::function<QWidget*()> frmMainSearch;    // search window
    std::function<QWidget*()> FrmAlbumAll;      // album window
    std::function<QWidget*()> FrmCustOffer;     // offer window
    std::function<QWidget*()> FrmMapEditor;     // virtual viewer
    std::function<QWidget*()> FrmFullScale;     // expanded thumbnail pane
    std::function<QWidget*()> FrmReport;        // printed-catalogue page viewer
    // Full-size viewer opened on a category node and a product (steps 2-6 of
    // the browser's full-size view): category tag, product key.
    std::function<void(const QString& categoryTag, const QString& productId)> FrmFullSizedView_Open;

    // --- Shared routines of other areas --------------------------------------
    std::function<bool(const QString& productId)> DeleteProducts;
    std::function<void()> PurgeEmptyDocuments;
    std::function<void()> ExportCurrencyLog;
    std::function<void()> ShowProductPicture;
    std::function<void(const QString& productId)> ShowMagnifyingMapView;
    std::function<void(const QString& kind)> MakeSlideShow;
    std::function<void(const QString& table, const QString& recipient, const QString& text)> MailProducts;
    std::function<QString(const QString& picturePath)> ShrinkJpegForMail;
};

// The table in use: made on first use by the installed wiring (empty without
// one). Tests may replace entries with their own stand-ins.
ExternalWindows& External();
// Installs the program's wiring, which makes the table External() starts
// with. The program's wiring installs itself when it is linked in.
using ExternalWindowsWiring = ExternalWindows (*)();
void InstallExternalWindowsWiring(ExternalWindowsWiring wiring);
