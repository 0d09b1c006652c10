#pragma once
// Process-wide shared state of the main program: the variables that windows of
// many areas read and write directly. They live from program start to program
// end and are persisted only where their owners say so.
#include "imaging/PictureSettings.h"   // WorkFolderPath and the picture options
#include "platform/Database.h"

#include <QString>

// The program's one database connection (opened by the start sequence, closed
// by the Exit command and around a backup restore).
inline zk::Connection DbConnection;

// Folders.
inline QString DatabasePath;     // DataFolderPath + "/thumbs.mdb"
inline QString DataFolderPath;   // the data folder: database, pictures and their subfolders
inline QString TempFolderPath;   // <drive>/zomelekaltotemp

// Mode and start-up.
inline bool AdminMode = false;          // secured mode (true) or guest mode (false)
inline int LoginAccepted = 0;           // non-zero when the login window lets the start go on
inline bool SynchronizeAtStart = false; // run the consistency check from the start-up window
inline unsigned int SplashBackColor = 0;// common window back colour (0x00BBGGRR)
inline bool MainFirstActivation = false;
inline int ScreenWidth = 0;
inline int ScreenHeight = 0;
inline int ScreenBitsPerPixel = 0;
inline bool AskProjectDetails = false;
inline QString DataFolderPrompt;

// Options record values (loaded by LoadOptions / LoadGlobalSettings).
inline QString ThemeName = QStringLiteral("Default");
inline QString ItemCodeRule = QStringLiteral("categorydriven");
inline QString ItemNameRule = QStringLiteral("categorydriven");
inline bool ItemCodeEditable = false;
inline bool ItemNameEditable = false;
inline bool AllowDuplicatePictures = false;
inline QString CurrencySymbol;
inline int ThumbsPerPage = 200;
inline int FullPageLinkSetting = 0;
inline int DefaultUnitId = 1;
inline bool AutoItemCode = false;
inline int DimensionUnit = 0;   // 0 centimetres, 1 inches
inline int VolumeUnit = 0;      // 0 cubic metres (CBM), 1 cubic feet (CBF)

// Browsing and dialogs.
inline QString CurrentCategoryTag;
inline QString CurrentProductId;
inline QString MoveSourceCategoryTag;
inline QString DialogProductId;
inline QString CallerFormTag;          // "MainFrm", "CategoryFrm", "ProjMang" or empty
inline bool ClassifiedMode = false;
inline bool CategoriesChanged = false;
inline bool MailByOutlook = false;
inline bool PrintWizardFinished = false;

// Proposed values for a new presentation.
inline QString NewProjectName;
inline QString NewProjectEmail;
inline QString NewProjectSourceId;

// The presentation in hand.
inline QString CurrentProjectId;
inline int CurrentProjectType = 0;
inline bool NewProjectMode = false;
inline bool CdBuildMode = false;
// The output folder handed to the publishing or campaign window about to be
// shown (its run builds into it). The presentation's stored path changes only
// when that run completes.
inline QString PublishOutputFolder;
inline bool PublishRunStopped = false;       // the last publishing or campaign run ended by Stop
inline bool ProjectListStale = false;        // the presentation manager must reload its list
inline QString ChosenBackgroundImage;        // key picked in the background-picture dialog, "" when cancelled
inline int ChosenColor = -1;                 // colour picked in the colour dialog, -1 when closed without OK
inline QString CampaignScrollScript;         // status-bar scroll script of the e-mail campaign pages

// Fixed names of the data folder tree and work files: one spelling, used by
// every writer and every reader.
namespace DataNames {
inline const QString Database = QStringLiteral("thumbs.mdb");          // in the data folder
inline const QString EmptyDatabase = QStringLiteral("Thumbs.mdb");     // beside the program
inline const QString IniFile = QStringLiteral("dataCatalog.ini");      // beside the program
inline const QString TemplateFolder = QStringLiteral("Template");
inline const QString Thumbnails = QStringLiteral("Th_Images");
inline const QString SpecialThumbnails = QStringLiteral("Th_Additional"); // inside Th_Images
inline const QString MapPictures = QStringLiteral("MappingImgs");
inline const QString Closeout = QStringLiteral("Closeout");
inline const QString Multimedia = QStringLiteral("BSDA");
inline const QString ExternalFiles = QStringLiteral("EFA");
inline const QString CompanyDocuments = QStringLiteral("PersionalInfo");
inline const QString MailTemp = QStringLiteral("MailTemp");
inline const QString TempFolder = QStringLiteral("zomelekaltotemp");   // below the drive root
inline const QString WorkFolder = QStringLiteral("thimg");
inline const QString MapEditFolder = QStringLiteral("MapEdit");
inline const QString ReportFolder = QStringLiteral("RptFld");
inline const QString ReportImages = QStringLiteral("RptImages");
inline const QString DefaultDataFolder = QStringLiteral("ZomeleKalto_Files/Images"); // below the drive root
}  // namespace DataNames

// ---- Application core additions (start sequence) ----
// The program's help reference: the help file beside the program with its
// window type ("<program folder>/eKalto.chm>hWindow").
inline QString HelpReference;
namespace DataNames {
inline const QString DefaultDataBase = QStringLiteral("ZomeleKalto_Files");      // below the drive root
inline const QString DefaultDataSub = QStringLiteral("Images");                   // inside DefaultDataBase
inline const QString HelpFile = QStringLiteral("eKalto.chm");                    // beside the program
inline const QString TipsFile = QStringLiteral("TIPOFDAY.TXT");                  // beside the program
inline const QString BackupImages = QStringLiteral("Images");                    // inside a backup folder
}  // namespace DataNames
