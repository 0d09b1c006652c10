/*
 * Turns product rows from the database into a slide.htm page that lists picture, thumbnail and
 * caption for the viewer script loaded at its end. The quick route runs from MakeSlideShow:
 * QuickSlideShowQuery picks the SQL, then the rows either become a page pointing into the picture
 * library or are copied to a new folder with a page of its own. The generator window goes from
 * CmdGenerate_Click through GenerateSlideShow to CopyImages, which places the pictures before
 * CreateSlideShowPg writes the page. Pages list just the products whose files are found on disk,
 * so copying has to come before page writing. The routes share SlideServices for main-window hooks
 * and the project globals for the preselected presentation.
 */
#include "publishing/SlideShowFolders.h"

#include "catalogue/NumberFormat.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/HtmlText.h"
#include "core/SharedState.h"
#include "imaging/PicturePipeline.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "core/ProjectHelpers.h"
#include "publishing/PublishedNames.h"
#include "publishing/SlideShow.h"

#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zk::publishing {

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kViewer = QStringLiteral("jsviewer.js");
const QString kViewerSlide = QStringLiteral("jsviewerSlide.js");
// The autorun text in CopyImages spells this name out by hand, so both have to change together.
const QString kSlidePage = QStringLiteral("slide.htm");
// SaveSlideShowFolder fills this subfolder and CreateFolderSlidePage builds its thumbnail
// references from the same name.
const QString kThumbs = QStringLiteral("thumbs");

// Looks the name up without regard to case in the support folder below the program folder. An
// empty result means the file is not there; callers use that to skip an optional file or to stop.
QString jsfile(const QString& name)
{
    const QString path =
        zk::FindCaseInsensitive(QDir(zk::ProgramFolder()).filePath(PubNames::SupportFolder + QLatin1Char('/') + name));
    return QFileInfo(path).isFile() ? path : QString();
}

// Leaves a target that is already there untouched, even when the source differs, and does nothing
// for an empty source. The result of the copy is not checked, unlike in copyReplacing.
void copyIfTargetMissing(const QString& source, const QString& target)
{
    if (!source.isEmpty() && !QFileInfo(target).isFile())
        QFile::copy(source, target);
}

// An empty source counts as nothing to copy and is no error, so the result of jsfile can be passed
// straight in. Any other failure to copy throws and ends the caller's work.
void copyReplacing(const QString& source, const QString& target)
{
    if (source.isEmpty())
        return;
    // QFile::copy refuses to overwrite, so an existing target has to go first.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    if (!QFile::copy(source, target))
        throw zk::AppError(75, QStringLiteral("SlideShow"),
                           QStringLiteral("Path/File access error: ") + QDir::toNativeSeparators(target));
}

// The file name without its last extension; false (and "") when the name
// has no extension or is not a plain file name.
bool baseName(const QString& name, QString& base)
{
    base.clear();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Position 0 is refused as well as -1: ".png" would leave an empty base. Only the last
    // extension is cut, so "chair.v2.png" gives "chair.v2".
    if (dot <= 0 || !IsPlainFileName(name))
        return false;
    base = name.left(dot);
    return true;
}

// The parent of the data folder: "D:/cat/data" gives "D:/cat". This relies on DataFolderPath
// having no trailing slash, because QFileInfo would then take the data folder itself as the
// parent.
QString dataRoot()
{
    return QFileInfo(DataFolderPath).absolutePath();
}

// Library thumbnails are found by the base of OFileName, not PictFileName, and have the extension
// .jpg whatever the original had: "chair.png" leads to "chair.jpg". A name without a usable base
// gives an empty path, which later fails the isFile tests.
QString libraryThumb(const QString& oFileName)
{
    QString base;
    if (!baseName(oFileName, base))
        return QString();
    return zk::FindCaseInsensitive(
        QDir(QDir(DataFolderPath).filePath(DataNames::Thumbnails)).filePath(base + QStringLiteral(".jpg")));
}

// A stored name that is not a plain file name gives an empty path, so callers treat the product as
// having no picture.
QString productPicture(const QString& pictFileName)
{
    if (!IsPlainFileName(pictFileName))
        return QString();
    return zk::FindCaseInsensitive(QDir(DataFolderPath).filePath(pictFileName));
}

// The OpenPage hook, when set, replaces the desktop call completely, which lets tests run without
// opening a browser.
void openPage(const QString& file)
{
    if (SlideServices().OpenPage) {
        SlideServices().OpenPage(file);
        return;
    }
    int show = 1;
    ShellOpenFile(file, false, show);
}

QWidget* mainWindow()
{
    return SlideServices().MainWindow ? SlideServices().MainWindow() : nullptr;
}

// Reports the products left out because a stored name has no extension.
void reportSkipped(const QStringList& names)
{
    // The names are gathered during the loop and shown in one message, so a long list of products
    // does not bring up a box for each.
    if (names.isEmpty())
        return;
    zk::MsgBox(QStringLiteral("These pictures were left out of the slide show: their file name has no extension.\n")
                   + names.join(QLatin1Char('\n')),
               zk::MsgButtons::OK, zk::MsgIcon::Information);
}

// `body` is the opening body tag only; the closing tags are added here. The script element follows
// the picture block so that the list is already parsed when the script runs. Its address is
// relative, so jsviewer.js has to lie in the same folder as the page.
QString viewerPage(const QString& title, const QString& body, const QVector<ViewerItem>& items, bool close,
                   const QString& head = QString())
{
    return QStringLiteral("<html>") + CRLF + head + title + CRLF + body + CRLF + ViewerPictureBlock(items, close, false)
           + QStringLiteral("<script src=jsviewer.js></script>") + CRLF + QStringLiteral("</body>") + CRLF
           + QStringLiteral("</html>") + CRLF;
}

// Escapes code and name together, because ViewerItem expects a caption that is already HTML-safe.
QString caption(const zk::Recordset& rs)
{
    return zk::HtmlEscape(rs.text(QStringLiteral("ItemCode")) + QLatin1Char(' ') + rs.text(QStringLiteral("ItemName")));
}

}  // namespace

// The table is created on first use and handed out by reference, so hooks set once are seen by
// every later caller. A hook may be empty, so test it before calling; calling an empty
// std::function throws.
SlideShowServices& SlideServices()
{
    static SlideShowServices services;
    return services;
}

QString SlideShowStamp(const QDateTime& when)
{
    return NumberFormat::FormatDate(when, QStringLiteral("dd-mmm-yyyy-hh-nn-ss-AM/PM"));
}

// ---- Quick slide show -----------------------------------------------------------

bool QuickSlideShowQuery(const QString& source, QString& sql, zk::Params& params)
{
    const QString s = source.toUpper();
    const SlideShowServices& sv = SlideServices();
    const QString active = sv.ActiveChildName ? sv.ActiveChildName() : QString();
    // Clears values left from an earlier query. The list must match the placeholders of the chosen
    // SQL: none for EC and SCI, one for SC, SCSC and SA.
    params.clear();
    if (s == QLatin1String("EC")) {
        sql = QStringLiteral("SELECT * FROM tblPictures WHERE tblPictures.itemactive <> 0 AND Flag = 0");
        return true;
    }
    if (s == QLatin1String("SC") || s == QLatin1String("SCSC")) {
        // Only SC insists that frmMain is the active child; SCSC is content with the browser being
        // open. With no CatalogueBrowserOpen hook that second test is passed over, and the tag
        // decides.
        if (s == QLatin1String("SC") && active != QLatin1String("frmMain"))
            return false;
        if (sv.CatalogueBrowserOpen && !sv.CatalogueBrowserOpen())
            return false;
        const QString tag = sv.SelectedCategoryTag ? sv.SelectedCategoryTag() : QString();
        if (tag.isEmpty())
            return false;
        // Both queries take the tag as their single value: SC compares it with CatId, SCSC uses it
        // as the starting id of the recursion.
        params << tag;
        if (s == QLatin1String("SC")) {
            sql = QStringLiteral("SELECT * FROM tblPictures WHERE tblPictures.itemactive <> 0 AND CatId = ? "
                                 "AND Flag = 0 AND Class = 0 ORDER BY SequenceI");
        } else {
            // Starts with the chosen category and keeps adding categories whose ParentId is
            // already in the set. If 5 has children 7 and 8, and 7 has child 12, the set becomes
            // 5, 7, 8, 12. UNION drops ids already found, so a loop in the parent links still
            // ends; UNION ALL would not.
            sql = QStringLiteral(
                "WITH RECURSIVE sub(id) AS (SELECT ? UNION SELECT tblCategories.IDCat FROM tblCategories "
                "JOIN sub ON tblCategories.ParentId = sub.id) "
                "SELECT tblPictures.* FROM tblCategories INNER JOIN tblPictures ON tblCategories.IDCat = "
                "tblPictures.CatId WHERE tblPictures.itemactive <> 0 AND tblPictures.Flag = 0 AND "
                "tblPictures.Class = 0 AND tblCategories.IDCat IN (SELECT id FROM sub) ORDER BY tblPictures.SequenceI");
        }
        return true;
    }
    if (s == QLatin1String("SCI")) {
        // The inner join keeps just the products that have an Enquiry row; a product with two such
        // rows comes out twice.
        sql = QStringLiteral("SELECT tblPictures.* FROM tblPictures INNER JOIN Enquiry ON tblPictures.IdPict = "
                             "Enquiry.PictId WHERE tblPictures.itemactive <> 0 AND tblPictures.Flag = 0 "
                             "ORDER BY tblPictures.CoName COLLATE LOCALIZED");
        return true;
    }
    if (s == QLatin1String("SA")) {
        if (active != QLatin1String("FrmAlbumAll"))
            return false;
        QVariant id = sv.SelectedAlbumId ? sv.SelectedAlbumId() : QVariant();
        // A missing or blank album id becomes 0, so the placeholder still gets a value. If that
        // finds no rows, MakeSlideShow stops there.
        if (id.isNull() || id.toString().trimmed().isEmpty())
            id = 0;
        // These rows come from AlbumItem, yet the page builders read them like product rows, so
        // they need PictFileName, OFileName, ItemCode and ItemName too. No filter on active
        // products applies here.
        sql = QStringLiteral("SELECT * FROM AlbumItem WHERE AlbumId = ?");
        params << id;
        return true;
    }
    return false;
}

// Copies no pictures: the page refers to the library files by their full paths and therefore works
// on this computer only. It is written next to the data folder, where MakeSlideShow adds the
// viewer files.
bool CreateLocalSlidePage(const zk::Recordset& rs)
{
    QVector<ViewerItem> items;
    QStringList skipped;
    // `rs` is const, so the loop steps its own recordset object; moveFirst makes the start
    // independent of where `rs` stood.
    zk::Recordset r = rs;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        const QString pict = r.text(QStringLiteral("PictFileName"));
        const QString oFile = r.text(QStringLiteral("OFileName"));
        QString base;
        if (!baseName(oFile, base)) {
            // A row with neither name is dropped without a word. Otherwise the user sees the
            // original file name, or the stored picture name when the original is empty.
            if (!oFile.isEmpty() || !pict.isEmpty())
                skipped << (oFile.isEmpty() ? pict : oFile);
            continue;
        }
        const QString picture = productPicture(pict);
        const QString thumb = libraryThumb(oFile);
        // Both files must exist. A product that fails here is left out without being named in the
        // skipped list, which is only for names without a usable base.
        if (picture.isEmpty() || !QFileInfo(picture).isFile() || !QFileInfo(thumb).isFile())
            continue;
        items.append({RefText(QDir::toNativeSeparators(picture)), RefText(QDir::toNativeSeparators(thumb)), caption(r)});
    }
    reportSkipped(skipped);
    // Returning false before writing leaves an earlier slide.htm as it was and stops MakeSlideShow
    // from opening that old page.
    if (items.isEmpty())
        return false;
    WriteTextFile(viewerPage(QStringLiteral("<title></title>"),
                             QStringLiteral("<body bgcolor=white text=black link=yellow alink=orange vlink=red>"), items,
                             false),
                  QDir(dataRoot()).filePath(kSlidePage));
    return true;
}

// Copies nothing itself; it lists what already lies in `folder`, so SaveSlideShowFolder has to
// fill the folder first. References are relative to the page, which lets the folder be moved to
// other media.
void CreateFolderSlidePage(const zk::Recordset& rs, const QString& folder)
{
    QVector<ViewerItem> items;
    zk::Recordset r = rs;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        const QString pict = r.text(QStringLiteral("PictFileName"));
        QString base;
        if (!baseName(pict, base))
            continue;
        // Must follow the naming in SaveSlideShowFolder, where the thumbnail takes the base of
        // PictFileName: "P12.png" goes with "thumbs/P12.jpg".
        const QString thumb = kThumbs + QLatin1Char('/') + base + QStringLiteral(".jpg");
        if (!QFileInfo(QDir(folder).filePath(pict)).isFile() || !QFileInfo(QDir(folder).filePath(thumb)).isFile())
            continue;
        items.append({RefText(pict), RefText(thumb), caption(r)});
    }
    const zk::Recordset person = DbConnection.query(QStringLiteral("SELECT compname FROM Person LIMIT 1"));
    const QString company = person.isEmpty() ? QString() : person.text(QStringLiteral("compname"));
    WriteTextFile(viewerPage(QStringLiteral("<title>") + zk::HtmlEscape(company) + QStringLiteral("</title>"),
                             QStringLiteral("<body bgcolor=black text=white link=yellow alink=orange vlink=red>"), items,
                             false),
                  QDir(folder).filePath(kSlidePage));
    zk::MsgBox(QStringLiteral("The slide show can be distributed as auto start presentation.\n In order to make it auto "
                              "run,\ncopy all the files and folder of destination folder into distributable media at "
                              "root."),
               zk::MsgButtons::OK, zk::MsgIcon::None);
}

void SaveSlideShowFolder(const zk::Recordset& rs)
{
    const QString chosen = BrowseForFolder(mainWindow(), QStringLiteral("Browse folder for slide show"));
    if (chosen.isEmpty())
        return;
    // The stamp runs to the second, so separate saves to the same destination normally get
    // separate folders.
    QString folder = QDir(chosen).filePath(QStringLiteral("SlidShow-") + SlideShowStamp(QDateTime::currentDateTime()));
    QDir().mkpath(folder);
    if (!QFileInfo(folder).isDir())
        return;
    // The start program and the autorun file go into the outer folder, above the show itself.
    // Either one may be missing from the support folder and is then skipped.
    for (const QString& name : {PubNames::StartProgram, PubNames::AutorunFile})
        if (const QString source = jsfile(name); !source.isEmpty())
            copyReplacing(source, QDir(folder).filePath(name));
    // From here on `folder` is the inner one. The next call creates it and its thumbs folder in
    // one go, and both must exist before files are copied in.
    folder = QDir(folder).filePath(QStringLiteral("slideshow"));
    QDir().mkpath(QDir(folder).filePath(kThumbs));
    // The quick show uses the jsviewerSlide.js script but stores it as jsviewer.js, since that is
    // the name viewerPage writes into every page.
    copyIfTargetMissing(jsfile(kViewerSlide), QDir(folder).filePath(kViewer));
    copyIfTargetMissing(jsfile(PubNames::ViewerBand), QDir(folder).filePath(PubNames::ViewerBand));
    QStringList skipped;
    zk::Recordset r = rs;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        const QString pict = r.text(QStringLiteral("PictFileName"));
        QString base, thumbBase;
        // Both names need a base: OFileName to find the thumbnail in the library, PictFileName to
        // name its copy. `thumbBase` itself is not used beyond this test.
        if (!baseName(pict, base) || !baseName(r.text(QStringLiteral("OFileName")), thumbBase)) {
            skipped << pict;
            continue;
        }
        const QString picture = productPicture(pict);
        const QString thumb = libraryThumb(r.text(QStringLiteral("OFileName")));
        if (!QFileInfo(picture).isFile() || !QFileInfo(thumb).isFile())
            continue;
        copyReplacing(picture, QDir(folder).filePath(pict));
        // The thumbnail is renamed on the way: for PictFileName "P12.png" and OFileName
        // "chair.png", the library's chair.jpg becomes thumbs/P12.jpg.
        copyReplacing(thumb, QDir(QDir(folder).filePath(kThumbs)).filePath(base + QStringLiteral(".jpg")));
    }
    reportSkipped(skipped);
    CreateFolderSlidePage(rs, folder);
    openPage(QDir(folder).filePath(kSlidePage));
}

// Ends without a message when the source does not apply or has no rows. Errors thrown by the
// database or by copyReplacing are reported here and go no further up.
void MakeSlideShow(const QString& source)
{
    try {
        QString sql;
        zk::Params params;
        if (!QuickSlideShowQuery(source, sql, params))
            return;
        const zk::Recordset rs = DbConnection.query(sql, params);
        if (rs.isEmpty())
            return;
        const zk::MsgResult answer = zk::MsgBox(
            QStringLiteral("If you want to create the slide show to be viewed from application, click yes;\n"
                           "If you want to create slide show for distribution and/or viewing on another system, click "
                           "No\nIf you do not want to create slide show now, click Cancel"),
            zk::MsgButtons::YesNoCancel, zk::MsgIcon::None);
        if (answer == zk::MsgResult::Cancel)
            return;
        if (answer == zk::MsgResult::Yes) {
            if (!CreateLocalSlidePage(rs))
                return;
            const QDir root(dataRoot());
            // The page in the data root loads its script from the same folder. Copies left by an
            // earlier show are kept.
            copyIfTargetMissing(jsfile(kViewerSlide), root.filePath(kViewer));
            copyIfTargetMissing(jsfile(PubNames::ViewerBand), root.filePath(PubNames::ViewerBand));
            if (QFileInfo(root.filePath(kSlidePage)).isFile())
                openPage(root.filePath(kSlidePage));
            return;
        }
        SaveSlideShowFolder(rs);
    } catch (...) {
        ReportError(QStringLiteral("MakeSlideShow"), false);
    }
}

// ---- Trade-show generator -------------------------------------------------------

FrmSshowGenerator::FrmSshowGenerator(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmSshowGenerator"));
    setWindowTitle(QStringLiteral("Exhibition / Trade Show Specific Presentation"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // Whole-number division gives 449 by 199 pixels. The controls below have absolute positions
    // and no layout, so the size is fixed.
    setFixedSize(6735 / 15, 2985 / 15);
    auto place = [this](QWidget* w, const char* name, int x, int y, int width, int height) {
        w->setObjectName(QString::fromLatin1(name));
        w->setGeometry(x, y, width, height);
        return w;
    };
    OptAll = new QRadioButton(QStringLiteral("&All Products"), this);
    place(OptAll, "OptSlideshow_0", 16, 12, 190, 22);
    OptAll->setToolTip(QStringLiteral("click to prepare slide show of entire catalog data"));
    // The two radio buttons share a parent, so Qt lets only one be checked; checking OptProject
    // later clears this one.
    OptAll->setChecked(true);
    OptProject = new QRadioButton(QStringLiteral("&Selected eKalto Presentation"), this);
    place(OptProject, "OptSlideshow_1", 16, 40, 210, 22);
    OptProject->setToolTip(QStringLiteral("click to prepare slide show of selected catalog "));
    CombSelProj = new QComboBox(this);
    place(CombSelProj, "CombSelProj", 230, 40, 200, 22);
    CombSelProj->setEnabled(false);
    auto* label = new QLabel(QStringLiteral("Destination Path"), this);
    place(label, "Label1", 16, 74, 200, 18);
    QFont f(QStringLiteral("Verdana"), 9);
    f.setBold(true);
    label->setFont(f);
    txtFolderPath = new QLineEdit(this);
    place(txtFolderPath, "txtFolderPath", 16, 94, 380, 22);
    auto* browse = new QPushButton(QStringLiteral("..."), this);
    place(browse, "CmdBrowseFldr", 402, 94, 30, 22);
    browse->setToolTip(QStringLiteral("click to select destination path"));
    auto* create = new QPushButton(QStringLiteral("&Create"), this);
    place(create, "CmdGenerate", 230, 140, 96, 28);
    create->setToolTip(QStringLiteral("click to create slide show album"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    place(cancel, "CmdCancel", 336, 140, 96, 28);
    cancel->setToolTip(QStringLiteral("click to skip slide show creation"));
    // Must be connected before the preselection below checks OptProject, as that toggle is what
    // enables the list.
    connect(OptProject, &QRadioButton::toggled, CombSelProj, &QWidget::setEnabled);
    connect(browse, &QPushButton::clicked, this, &FrmSshowGenerator::CmdBrowseFldr_Click);
    connect(create, &QPushButton::clicked, this, &FrmSshowGenerator::CmdGenerate_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    ApplyFormStyle(this);

    try {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT Project.Name, Project.IdProject FROM Project, CustomCD WHERE "
                           "Project.IdProject = CustomCD.Projectid AND Catalogtype = ? ORDER BY DtModified DESC"),
            {CurrentProjectType});
        // ProjectList and the combo box grow together, so a list index is also an index into
        // ProjectList. Sorting the combo box or adding a row to only one of them would make
        // selectedProjectId return the wrong id.
        for (const QVariantList& row : rs.rows()) {
            ProjectList.append({row.value(0).toString().trimmed(), row.value(1).toString().trimmed()});
            CombSelProj->addItem(row.value(0).toString());
        }
        // Qt makes the first item added to an empty combo box current. Going back to -1 lets
        // CmdGenerate_Click notice that nothing was chosen.
        CombSelProj->setCurrentIndex(-1);
        if (CallerFormTag == QLatin1String("ProjMang")) {
            OptProject->setChecked(true);
            PreselectProjectId = CurrentProjectId;
            // If the id is not in the list, the index stays at -1 and the user is asked to pick a
            // presentation.
            for (int i = 0; i < ProjectList.size(); ++i)
                if (ProjectList.at(i).second == PreselectProjectId) {
                    CombSelProj->setCurrentIndex(i);
                    break;
                }
            // The tag counts for one opening only; left set, it would preselect a presentation the
            // next time the window is built.
            CallerFormTag.clear();
        }
    } catch (...) {
        ReportError(QStringLiteral("FrmSshowGenerator"), false);
    }
}

QString FrmSshowGenerator::selectedProjectId() const
{
    const int i = CombSelProj->currentIndex();
    return i >= 0 && i < ProjectList.size() ? ProjectList.at(i).second : QString();
}

void FrmSshowGenerator::CmdBrowseFldr_Click()
{
    txtFolderPath->setText(BrowseForFolder(this, QStringLiteral("Browse folder for slide show")));
}

void FrmSshowGenerator::CmdGenerate_Click()
{
    auto say = [](const QString& text) { zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Information); };
    if (OptProject->isChecked() && CombSelProj->currentIndex() < 0) {
        say(QStringLiteral("Please select presentation from dropdown list to process for presentation creation."));
        return;
    }
    if (txtFolderPath->text().isEmpty()) {
        say(QStringLiteral("Provide destination folder, where you want to save new slide show presentation"));
        return;
    }
    // Looks for the same subfolder CopyImages will write to, so the name must agree in both. OK
    // does not empty that folder: files of the same name are replaced and others stay.
    if (QFileInfo(QDir(txtFolderPath->text().trimmed()).filePath(QStringLiteral("slideshow"))).isDir()
        && zk::MsgBox(QStringLiteral("There appears to be another slide show existing on selected path. Please click OK "
                                     "to overwrite  and Cancel to select new folder/path"),
                      zk::MsgButtons::OKCancel, zk::MsgIcon::Information)
               == zk::MsgResult::Cancel)
        return;
    GenerateSlideShow();
    accept();
}

bool FrmSshowGenerator::GenerateSlideShow()
{
    try {
        // Tested before anything is written, so a missing viewer file leaves the destination
        // untouched. The start program is not tested, because CopyImages can do without it.
        if (jsfile(kViewer).isEmpty() || jsfile(PubNames::ViewerBand).isEmpty()) {
            zk::MsgBox(QStringLiteral("One or more essential components to publish slide show are missing. If the "
                                      "problem persists, take the backup and reinstall the program"),
                       zk::MsgButtons::OK, zk::MsgIcon::Information);
            return false;
        }
        // CopyImages tells the user itself why it stopped, and it sets SlideShowPath, which the
        // next step needs.
        if (!CopyImages())
            return false;
        openPage(QDir(SlideShowPath).filePath(kSlidePage));
        return true;
    } catch (...) {
        ReportError(QStringLiteral("GenerateSlideShow"), false);
        return false;
    }
}

// The order matters: rows and answers first, then the folder, the pictures, the page that looks
// for those pictures, and last the viewer files. A false result means it stopped before copying
// any picture.
bool FrmSshowGenerator::CopyImages()
{
    auto say = [](const QString& text) { zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Information); };
    const bool all = OptAll->isChecked();
    const zk::Recordset rs =
        all ? DbConnection.query(QStringLiteral("SELECT * FROM tblPictures ORDER BY tblPictures.SequenceI"))
            : DbConnection.query(QStringLiteral("SELECT * FROM tblPictures, Images WHERE tblPictures.IDPict = "
                                                "Images.PictID AND ProjectId = ? ORDER BY [Index]"),
                                 {selectedProjectId()});
    if (rs.isEmpty()) {
        say(all ? QStringLiteral("Before creating slide show add some products in selected presentation")
                : QStringLiteral("There is no products in selected presentation"));
        return false;
    }
    const zk::MsgResult answer =
        zk::MsgBox(QStringLiteral("Click Yes to create multimedia brochure or Click No to create web catalog"),
                   zk::MsgButtons::YesNoCancel, zk::MsgIcon::Information);
    if (answer == zk::MsgResult::Cancel)
        return false;
    CdBuildMode = answer == zk::MsgResult::Yes;
    const QString path = txtFolderPath->text().trimmed();
    txtFolderPath->setText(path);
    SlideShowPath = QDir(path).filePath(QStringLiteral("slideshow"));
    if (!QFileInfo(SlideShowPath).isDir()) {
        // The destination must already exist; only the slideshow folder below it is created.
        // Without this test mkpath would build the whole chain for a mistyped path.
        if (!QFileInfo(path).isDir()) {
            say(QStringLiteral("Provide a valid destination path"));
            return false;
        }
        QDir().mkpath(SlideShowPath);
    }
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out, including an exception from
    // copyReplacing. Qt stacks override cursors, so each set needs exactly one restore.
    struct Restore {
        ~Restore() { QGuiApplication::restoreOverrideCursor(); }
    } restore;
    zk::Recordset r = rs;
    for (r.moveFirst(); !r.eof(); r.moveNext()) {
        const QString pict = r.text(QStringLiteral("PictFileName"));
        // The picture is copied only once its thumbnail exists. The copy's name comes from
        // makeSafeFileName with the same arguments as in CreateSlideShowPg, which looks for the
        // file under that name.
        if (MakeSlideThumbnail(pict))
            copyReplacing(productPicture(pict), QDir(SlideShowPath).filePath(makeSafeFileName(pict, true)));
    }
    CreateSlideShowPg(rs);
    copyReplacing(jsfile(kViewer), QDir(SlideShowPath).filePath(kViewer));
    const QDir thImages(QDir(SlideShowPath).filePath(PubNames::ThImages));
    QDir().mkpath(thImages.path());
    copyReplacing(jsfile(PubNames::ViewerBand), thImages.filePath(PubNames::ViewerBand));
    if (CdBuildMode) {
        // The autorun file starts a program, so it is written only when the start program can be
        // copied along with it. Here both lie beside the page, not in a folder above it.
        if (const QString start = jsfile(PubNames::StartProgram); !start.isEmpty()) {
            WriteTextFile(QStringLiteral("[autorun]\r\nopen=start.exe slide.htm"),
                          QDir(SlideShowPath).filePath(PubNames::AutorunFile));
            copyReplacing(start, QDir(SlideShowPath).filePath(PubNames::StartProgram));
        }
    }
    return true;
}

// A false result leaves this one product out while the loop in CopyImages goes on; exceptions are
// reported here and count as false too.
bool FrmSshowGenerator::MakeSlideThumbnail(const QString& pictFileName)
{
    try {
        QString base;
        const QString picture = productPicture(pictFileName);
        if (picture.isEmpty() || !QFileInfo(picture).isFile() || !baseName(pictFileName, base))
            return false;
        const QString th = QDir(SlideShowPath).filePath(PubNames::ThImages);
        QDir().mkpath(th);
        const QString work = QDir(WorkFolderPath).filePath(QStringLiteral("tempbmp.bmp"));
        // Removed before the resize so that no work bitmap of an earlier picture is lying there,
        // and again after success.
        QFile::remove(work);
        if (!CopyResizedPicture(picture, QDir(th).filePath(base + QStringLiteral(".jpg")), nullptr, true, 80, 80, true,
                                this))
            return false;
        QFile::remove(work);
        return true;
    } catch (...) {
        ReportError(QStringLiteral("MakeSlideThumbnail"), false);
        return false;
    }
}

void FrmSshowGenerator::CreateSlideShowPg(const zk::Recordset& rs)
{
    try {
        QString music;
        QString title;
        if (OptProject->isChecked()) {
            const QString id = selectedProjectId();
            const zk::Recordset m =
                DbConnection.query(QStringLiteral("SELECT Music, MusicOpt FROM CustomCD WHERE ProjectId = ?"), {id});
            const QString file = m.isEmpty() ? QString() : m.text(QStringLiteral("MusicOpt")).trimmed();
            // Music is added only if the presentation has a CustomCD row, its Music flag is set
            // and the named file still exists; otherwise the page gets an empty line in its place.
            if (!m.isEmpty() && m.flag(QStringLiteral("Music")) && !file.isEmpty() && QFileInfo(file).isFile()) {
                // The page names the music as "../t_files/<name>": the copy goes there.
                const QString tFiles = QDir(QFileInfo(SlideShowPath).absolutePath()).filePath(PubNames::ThemeFiles);
                const QString name = QFileInfo(file).fileName();
                QDir().mkpath(tFiles);
                copyReplacing(file, QDir(tFiles).filePath(name));
                music = MusicElement(name);
            }
            title = CombSelProj->currentText();
        } else {
            const zk::Recordset person = DbConnection.query(QStringLiteral("SELECT compname FROM Person LIMIT 1"));
            title = person.isEmpty() ? QString() : person.text(QStringLiteral("compname"));
        }
        QVector<ViewerItem> items;
        zk::Recordset r = rs;
        for (r.moveFirst(); !r.eof(); r.moveNext()) {
            const QString pict = r.text(QStringLiteral("PictFileName"));
            QString base;
            const QString copy = makeSafeFileName(pict, true);
            // Tests for the copy in the show folder, not the library picture, so products passed
            // over by CopyImages stay off the page.
            if (!baseName(pict, base) || !QFileInfo(QDir(SlideShowPath).filePath(copy)).isFile())
                continue;
            // The two references follow different names: the picture uses the safe file name, the
            // thumbnail the base of the stored name, because MakeSlideThumbnail saves it under
            // that base.
            items.append({RefText(copy), PubNames::ThImages + QLatin1Char('/') + RefText(base) + QStringLiteral(".jpg"),
                          caption(r)});
        }
        const QString page = viewerPage(QStringLiteral("<title>Slide show presentation for ") + zk::HtmlEscape(title)
                                            + QStringLiteral("</title>"),
                                        QStringLiteral("<body>"), items, true,
                                        QStringLiteral("<head>") + CRLF + music + CRLF);
        WriteTextFile(page, QDir(SlideShowPath).filePath(kSlidePage));
    } catch (...) {
        ReportError(QStringLiteral("CreateSlideShowPg"), false);
    }
}

void ShowSlideShowGenerator(const QString& callerTag)
{
    // Set before the window is built, because the constructor reads and clears the tag.
    CallerFormTag = callerTag;
    FrmSshowGenerator window(SlideServices().MainWindow ? SlideServices().MainWindow() : nullptr);
    window.exec();
}

}  // namespace zk::publishing
