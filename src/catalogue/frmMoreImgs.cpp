/*
 * Attaches extra pictures to one product and removes them again. The first tab lists the picture
 * files of a chosen folder; ticked files are copied into the product store and recorded as
 * tblCloseout rows, and the second tab shows those rows as thumbnails that can be ticked and
 * deleted. The folder tree and the type boxes set m_folder and m_pattern, from which Fill_Lstview
 * rebuilds the first list, while Fill_Thumbs rebuilds the second from productSql after an add, a
 * delete or a refresh. Both fills share m_busy and m_stop with keyPressEvent, which is how Esc
 * cuts them short. Form_Load must run before either fill, since it sets the product id and creates
 * the m_gdip object they pass on.
 */
#include "catalogue/frmMoreImgs.h"

#include "catalogue/NumberFormat.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/frmNewItem.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PicturePipeline.h"
#include "imaging/cGDIP.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Prompt.h"
#include "platform/Yield.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeDatabase>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeView>
#include <QTreeWidget>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {
// Item data under this role is the picture's full path, in both lists: the source file in LstView,
// the stored file in thumbview.
constexpr int kKeyRole = Qt::UserRole;
// Set on thumbview items alone: the CloseID of the row, which the delete uses.
constexpr int kTagRole = Qt::UserRole + 1;
// The order must match the ChkExt indexes, as FilterPattern pairs box i with entry i. Its special
// cases for positions 3 and 4 depend on the order too.
const char* const kTypes[6] = {"PNG", "GIF", "BMP", "JPG", "TIF", "PSD"};
}  // namespace

// Builds the controls, connects them, then runs Form_Load, which looks controls up by name and so
// has to come last. The thumbnails are not read here but at the first showEvent.
frmMoreImgs::frmMoreImgs(QWidget* parent)
    : QDialog(parent)
    , m_form(this, 10935, 6945)
{
    using zk::Ctl;
    setObjectName(QStringLiteral("frmMoreImgs"));
    setModal(true);
    m_form.build({
        {Ctl::Label, "LblBrowse", {120, 60, 3300, 255}, "&Browse  Folder"},
        {Ctl::FolderTree, "DirTree", {120, 330, 3300, 3900}},
        {Ctl::Label, "LblPreview", {120, 4320, 3300, 255}, "&Preview"},
        {Ctl::PictureBox, "Picture1", {120, 4590, 3300, 2220}},
        {Ctl::IndexTab, "SSIndexTab1", {3540, 60, 7275, 6750}, "Add &New |Existing View"},
    });
    // These controls name their container, so the containers must exist already: Picture1 and
    // SSIndexTab1 come from the first batch, and SSFrame2, SSPanel4 and SSPanel1 stand ahead of
    // their own children. The last number of a ChkExt entry is its index, and the box is then
    // looked up as "ChkExt(0)" to "ChkExt(5)".
    m_form.build({
        {Ctl::Image, "thumb", {60, 60, 2700, 2100}, {}, {}, {}, "Picture1"},
        // Tab 0: add new graphics.
        {Ctl::Frame3D, "SSFrame2", {120, 120, 4200, 900}, "Browse Image Types", {}, {}, "SSIndexTab1", 0},
        // GIF, BMP, JPG in the upper row; PNG, TIF, PSD below.
        {Ctl::Check3D, "ChkExt", {120, 540, 1200, 255}, "PNG", {}, {}, "SSFrame2", -1, 0},
        {Ctl::Check3D, "ChkExt", {120, 240, 1200, 255}, "GIF", {}, {}, "SSFrame2", -1, 1},
        {Ctl::Check3D, "ChkExt", {1500, 240, 1200, 255}, "BMP", {}, {}, "SSFrame2", -1, 2},
        {Ctl::Check3D, "ChkExt", {2880, 240, 1200, 255}, "JPG", {}, {}, "SSFrame2", -1, 3},
        {Ctl::Check3D, "ChkExt", {1500, 540, 1200, 255}, "TIF", {}, {}, "SSFrame2", -1, 4},
        {Ctl::Check3D, "ChkExt", {2880, 540, 1200, 255}, "PSD", {}, {}, "SSFrame2", -1, 5},
        {Ctl::Check3D, "ChkAll", {4500, 300, 1500, 255}, "&Select All", {}, {}, "SSIndexTab1", 0},
        {Ctl::Button3D, "CmdAddSel", {6000, 180, 1080, 615}, "Add", "click to add the checked graphics", {},
         "SSIndexTab1", 0},
        {Ctl::TreeView, "LstView", {120, 1140, 6960, 4560}, {}, {}, {}, "SSIndexTab1", 0},
        {Ctl::Panel3D, "SSPanel4", {120, 5760, 6960, 495}, {}, {}, {}, "SSIndexTab1", 0},
        {Ctl::ProgressBar, "PanelSProgress", {60, 60, 4500, 375}, {}, {}, {}, "SSPanel4"},
        {Ctl::Label, "lblPressEsp", {4680, 120, 2220, 255}, "Press ESC to skip process", {}, {}, "SSPanel4"},
        // Tab 1: existing graphics.
        {Ctl::Check3D, "chkSelectAll", {120, 300, 1500, 255}, "&Select All", {}, {}, "SSIndexTab1", 1},
        {Ctl::Button3D, "CmdDelSel", {4800, 180, 1080, 615}, "Delete", "click to delete the checked graphics", {},
         "SSIndexTab1", 1},
        {Ctl::Button3D, "CmdRefresh", {6000, 180, 1080, 615}, "Refresh", "click to reload the graphics", {},
         "SSIndexTab1", 1},
        {Ctl::ListView, "thumbview", {120, 1140, 6960, 4560}, {}, {}, {}, "SSIndexTab1", 1},
        {Ctl::Panel3D, "SSPanel1", {120, 5760, 6960, 495}, {}, {}, {}, "SSIndexTab1", 1},
        {Ctl::ProgressBar, "PanelSProgress1", {60, 60, 4500, 375}, {}, {}, {}, "SSPanel1"},
        {Ctl::Label, "lblPressEsp1", {4680, 120, 2220, 255}, "Press ESC to skip process", {}, {}, "SSPanel1"},
    });
    // GIF, BMP and JPG start ticked.
    for (int i : {1, 2, 3})
        m_form.get<QCheckBox>(QStringLiteral("ChkExt(%1)").arg(i))->setChecked(true);
    auto* list = m_form.get<QTreeWidget>(QStringLiteral("LstView"));
    list->setRootIsDecorated(false);
    list->setColumnCount(4);
    auto* thumbs = m_form.get<QListWidget>(QStringLiteral("thumbview"));
    thumbs->setViewMode(QListView::IconMode);
    thumbs->setIconSize(QSize(105, 105));
    thumbs->setResizeMode(QListView::Adjust);
    thumbs->setFlow(QListView::LeftToRight);
    thumbs->setWrapping(true);
    m_form.get<QLabel>(QStringLiteral("thumb"))->setScaledContents(false);

    // The boxes are connected through clicked, which Qt emits for user clicks but not for
    // setChecked, so code may set a box without starting a new folder listing.
    for (int i = 0; i < 6; ++i)
        connect(m_form.get<QCheckBox>(QStringLiteral("ChkExt(%1)").arg(i)), &QCheckBox::clicked, this,
                &frmMoreImgs::ChkExt_Click);
    connect(m_form.get<QCheckBox>(QStringLiteral("ChkAll")), &QCheckBox::clicked, this, &frmMoreImgs::ChkAll_Click);
    connect(m_form.get<QCheckBox>(QStringLiteral("chkSelectAll")), &QCheckBox::clicked, this,
            &frmMoreImgs::chkSelectAll_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdAddSel")), &QPushButton::clicked, this,
            &frmMoreImgs::CmdAddSel_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdDelSel")), &QPushButton::clicked, this,
            &frmMoreImgs::CmdDelSel_Click);
    connect(m_form.get<QPushButton>(QStringLiteral("CmdRefresh")), &QPushButton::clicked, this,
            &frmMoreImgs::CmdRefresh_Click);
    connect(m_form.get<QTabWidget>(QStringLiteral("SSIndexTab1")), &QTabWidget::currentChanged, this,
            &frmMoreImgs::SSIndexTab1_Click);
    // itemClicked comes from the mouse only. Code that selects a row itself, as SSIndexTab1_Click
    // does, has to call ShowPreview as well.
    connect(list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (item)
            ShowPreview(item->data(0, kKeyRole).toString());
    });
    connect(thumbs, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        if (item && !item->data(kKeyRole).toString().isEmpty())
            ShowPreview(item->data(kKeyRole).toString());
    });
    // The selection model belongs to the model the view has now: Qt makes a new one on setModel,
    // so giving the tree another model later would leave this connection behind.
    if (auto* tree = m_form.find<QTreeView>(QStringLiteral("DirTree"))) {
        // The folder choice, by mouse or keyboard: the tree's current folder.
        connect(tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
                [this, tree](const QModelIndex& index) {
                    if (auto* model = qobject_cast<QFileSystemModel*>(tree->model()); model && index.isValid())
                        DirTree_Change(model->filePath(index));
                });
    }
    m_form.applyDesignSize();
    Form_Load();
}

frmMoreImgs::~frmMoreImgs() = default;

// Takes the product id from the shared DialogProductId once; the later queries and inserts use the
// copy in m_productId. Errors are reported and the window still opens.
void frmMoreImgs::Form_Load()
{
    try {
        ApplyFormStyle(this);
        m_form.get<QTabWidget>(QStringLiteral("SSIndexTab1"))->setCurrentIndex(0);
        m_productId = DialogProductId;
        // Used by ShowPreview as both the width and the height passed for the preview.
        m_previewSize = 180;
        m_gdip = std::make_unique<cGDIP>();
        // The caption names the product as the editor that opened the window
        // shows it (typed, maybe not saved yet); opened from the menu, with no
        // editor, it takes the stored name.
        QString name;
        // With no parent, or a parent of another class, the cast gives null and the stored name is
        // read instead.
        if (auto* editor = qobject_cast<frmNewItem*>(parentWidget()); editor && editor->ctl<QLineEdit>(QStringLiteral("TxtName")))
            name = editor->ctl<QLineEdit>(QStringLiteral("TxtName"))->text();
        else
            name = DbConnection.scalar(QStringLiteral("SELECT ItemName FROM tblPictures WHERE IDPict = ?"), {m_productId})
                       .toString();
        setWindowTitle(QStringLiteral("Add additional graphics for ") + name);
    } catch (...) {
        ReportError(QStringLiteral("frmMoreImgs"), false);
    }
}

// Loads the stored pictures on the first show only. m_shown is set before the fill, so a fill that
// throws is not tried again on a later show; the Refresh button runs it again.
void frmMoreImgs::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    try {
        Fill_Thumbs(productSql(), {m_productId});
    } catch (...) {
        ReportError(QStringLiteral("frmMoreImgs"), false);
    }
}

// Fill_Thumbs reads the columns by position: 0 is the caption, 1 the row id, 2 the stored file
// name. A change of their order here must be made there too.
QString frmMoreImgs::productSql() const
{
    return QStringLiteral("SELECT ImgName, CloseID, CFileName FROM tblCloseout WHERE PictId = ?");
}

void frmMoreImgs::setFolder(const QString& folder)
{
    m_folder = folder;
}

// The folder has to be stored first, because Fill_Lstview takes it from m_folder and not from an
// argument.
void frmMoreImgs::DirTree_Change(const QString& folder)
{
    setFolder(folder);
    Fill_Lstview();
}

// Turns the six type boxes into a list of name filters separated by semicolons. JPG and TIF each
// add their longer spelling. With GIF, BMP and JPG ticked the loop gives
// "*.GIF;*.BMP;*.JPG;*.jpeg;" and the final chop drops the last semicolon. Upper case is no
// restriction, as QDir matches name filters without regard to case by default.
QString frmMoreImgs::FilterPattern(const bool checked[6])
{
    QString pattern;
    for (int i = 0; i < 6; ++i) {
        if (!checked[i])
            continue;
        pattern += QStringLiteral("*.") + QString::fromLatin1(kTypes[i]);
        if (i == 3)
            pattern += QStringLiteral(";*.jpeg;");
        else if (i == 4)
            pattern += QStringLiteral(";*.tiff;");
        else
            pattern += QLatin1Char(';');
    }
    // An empty filter list would make QDir return every file, so with no box ticked a pattern for
    // an unlikely extension keeps the list empty.
    if (pattern.isEmpty())
        return QStringLiteral("*.no_files");
    pattern.chop(1);
    return pattern;
}

void frmMoreImgs::FilterImgLst()
{
    bool checked[6];
    for (int i = 0; i < 6; ++i)
        checked[i] = m_form.get<QCheckBox>(QStringLiteral("ChkExt(%1)").arg(i))->isChecked();
    m_pattern = FilterPattern(checked);
}

void frmMoreImgs::ChkExt_Click()
{
    FilterImgLst();
    Fill_Lstview();
}

// Rebuilds the file list from m_folder and m_pattern. A file gets a row only if MeasurePicture
// accepts it, so the list can be shorter than the folder's matching files. With no folder chosen,
// or no match, the list is left empty and the loop with its division by files.size() is not
// entered.
void frmMoreImgs::Fill_Lstview()
{
    auto* list = m_form.get<QTreeWidget>(QStringLiteral("LstView"));
    auto* bar = m_form.get<QProgressBar>(QStringLiteral("PanelSProgress"));
    zk::WaitCursor wait;
    try {
        list->clear();
        list->setHeaderLabels({QStringLiteral("File Name"), QStringLiteral("Type"), QStringLiteral("Size"),
                               QStringLiteral("Modified")});
        list->setColumnWidth(0, zk::TwipsToPixels(2500));
        list->setColumnWidth(2, zk::TwipsToPixels(1000));
        list->setColumnWidth(3, zk::TwipsToPixels(2500));
        // From here until the loop ends Esc counts as a request to stop; keyPressEvent ignores it
        // when m_busy is false.
        m_busy = true;
        QStringList files;
        if (!m_folder.isEmpty()) {
            QDir dir(m_folder);
            dir.setNameFilters(m_pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts));
            dir.setFilter(QDir::Files);
            dir.setSorting(QDir::Name | QDir::IgnoreCase);
            files = dir.entryList();
        }
        const QMimeDatabase mime;
        for (int i = 0; i < files.size(); ++i) {
            // The request is used up here so that it does not cut off the next fill too. Rows
            // added before the stop stay in the list.
            if (m_stop) {
                m_stop = false;
                break;
            }
            const QString path = QDir(m_folder).filePath(files[i]);
            if (MeasurePicture(path, m_gdip.get(), this)) {
                const QFileInfo info(path);
                auto* item = new QTreeWidgetItem(list);
                item->setText(0, files[i]);
                item->setData(0, kKeyRole, path);
                item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                item->setCheckState(0, Qt::Unchecked);
                item->setText(1, mime.mimeTypeForFile(info).comment());
                // The integer division drops the part of a kilobyte before the conversion to
                // double: 1535 bytes give 1, and 1023 bytes give 0.
                item->setText(2, NumberFormat::Format(double(info.size() / 1024), NumberFormat::ListFileSizeKb));
                item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
                item->setText(3, QLocale::system().toString(info.lastModified(), QLocale::ShortFormat));
                item->setTextAlignment(3, Qt::AlignRight | Qt::AlignVCenter);
            }
            // Counts files looked at, not rows added, so skipped files move the bar as well: after
            // the third of 8 files it stands at 37.
            bar->setValue(int(double(i + 1) / files.size() * 100));
            // Lets the bar repaint and the Esc key arrive while the loop runs; without it m_stop
            // could not change before the end.
            zk::DoEvents();
        }
        m_busy = false;
        if (list->topLevelItemCount() > 0)
            list->setFocus();
        // The list starts at its left edge, where the tick boxes are.
        list->horizontalScrollBar()->setValue(list->horizontalScrollBar()->minimum());
    } catch (...) {
        m_busy = false;
        // The normal cursor comes back before the error is reported rather than at the end of the
        // function.
        wait.restore();
        ReportError(QStringLiteral("frmMoreImgs"), false);
    }
}

// Builds the file name a picture is stored under: the product id, an underscore, then the source's
// base name. GIF and PNG sources get their ending through PictureTargetName; every other type is
// stored as .jpg. For product 12, "Red.Vase.bmp" becomes "12_Red.Vase.jpg", since completeBaseName
// cuts only the last extension.
QString frmMoreImgs::StoredName(const QString& productId, const QString& sourcePath, QWidget* window)
{
    const QString base = QFileInfo(sourcePath).completeBaseName();
    const int type = GetPictureType(sourcePath.toLower());
    if (type == PictureType::Gif)
        return productId + QLatin1Char('_') + PictureTargetName(sourcePath, base, QStringLiteral("gif"), window);
    if (type == PictureType::Png)
        return productId + QLatin1Char('_') + PictureTargetName(sourcePath, base, QStringLiteral("png"), window);
    return productId + QLatin1Char('_') + base + QStringLiteral(".jpg");
}

// Stores one picture and records it. Exceptions are caught and reported here, so CmdAddSel_Click
// carries on with the next ticked file after a failure.
void frmMoreImgs::Save_to_DB(const QString& sourcePath)
{
    try {
        const QString folder = ProductFiles::FolderPath(DataNames::Closeout);
        QDir().mkpath(folder);
        const QString stored = StoredName(m_productId, sourcePath, this);
        const QString target = ProductFiles::CloseoutPath(stored);
        if (target.isEmpty())
            return;
        // The row is inserted only after the import has succeeded, so a failed import leaves no
        // row pointing to a picture that was not made.
        if (!ImportProductPicture(sourcePath, target, m_gdip.get(), this))
            return;
        // PathC keeps the full source path, CFileName the name in the store, and ImgName the
        // source's own file name, which becomes the caption under the thumbnail.
        DbConnection.execute(
            QStringLiteral("INSERT INTO tblCloseout (PictId, PathC, CFileName, ImgName) VALUES (?, ?, ?, ?)"),
            {m_productId, sourcePath, stored, FileNameOfPath(sourcePath)});
    } catch (...) {
        ReportError(QStringLiteral("frmMoreImgs"), false);
    }
}

// Rebuilds the thumbnail list from a query whose columns follow the order of productSql. It works
// in two passes: first the thumbnails go into m_images under their paths, then one list item is
// made for each that succeeded. Exceptions from the query pass to the caller, and each caller here
// has its own catch.
void frmMoreImgs::Fill_Thumbs(const QString& sql, const QVariantList& params)
{
    auto* view = m_form.get<QListWidget>(QStringLiteral("thumbview"));
    auto* bar = m_form.get<QProgressBar>(QStringLiteral("PanelSProgress1"));
    view->clear();
    m_images.clear();
    m_busy = true;
    // Clears m_busy on every way out, including an exception from the query, so that Esc is not
    // taken for a stop request when no fill is running.
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{m_busy};
    const zk::Recordset rs = DbConnection.query(sql, params);
    // What the second pass needs of a row. Here tag is the caption text; it is id that ends up
    // under kTagRole.
    struct Made {
        QString key, tag;
        QVariant id;
    };
    QList<Made> made;
    if (!rs.isEmpty()) {
        zk::WaitCursor wait;
        int row = 0;
        for (const QVariantList& r : rs.rows()) {
            if (m_stop) {
                m_stop = false;
                break;
            }
            const QString path = ProductFiles::CloseoutPath(r.value(2).toString());
            const QString imgName = r.value(0).toString();
            // The path is the key in m_images, so a second row with the same stored file is
            // skipped, as is a row whose path is empty or whose thumbnail cannot be made.
            if (!path.isEmpty() && !m_images.contains(path)
                && AddThumbnailToImageList(path, imgName, 105, 105, m_gdip.get(), this, m_images))
                made.append({path, imgName, r.value(1)});
            // The row is counted after the bar is set, so four rows show 0, 25, 50 and 75; the 100
            // comes from the line after the loop, which also covers an empty result and a stopped
            // fill.
            bar->setValue(int(double(row) / rs.recordCount() * 100));
            ++row;
        }
    }
    bar->setValue(100);
    // After a stop this still lists the thumbnails finished by then.
    for (const Made& m : made) {
        auto* item = new QListWidgetItem(m_images.icon(m.key), m.tag, view);
        item->setData(kKeyRole, m.key);
        item->setData(kTagRole, m.id);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Tells whether anything is ticked: 1 at the first ticked item, otherwise 0. It is not a count,
// and the callers compare it with 1. A widget that is neither a QTreeWidget nor a QListWidget
// gives 0.
int frmMoreImgs::ReturnSelCount(QWidget* list) const
{
    if (auto* tree = qobject_cast<QTreeWidget*>(list)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            if (tree->topLevelItem(i)->checkState(0) == Qt::Checked)
                return 1;
    } else if (auto* view = qobject_cast<QListWidget*>(list)) {
        for (int i = 0; i < view->count(); ++i)
            if (view->item(i)->checkState() == Qt::Checked)
                return 1;
    }
    return 0;
}

// Puts the state of the box on every item of the list and changes the caption to what the next
// click will do. It works one way: ticking single items does not alter the box.
void frmMoreImgs::SetAllChecks(QCheckBox* box, QWidget* list)
{
    const bool on = box->isChecked();
    box->setText(on ? QStringLiteral("Deselect All") : QStringLiteral("Select All"));
    const Qt::CheckState state = on ? Qt::Checked : Qt::Unchecked;
    if (auto* tree = qobject_cast<QTreeWidget*>(list)) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            tree->topLevelItem(i)->setCheckState(0, state);
    } else if (auto* view = qobject_cast<QListWidget*>(list)) {
        for (int i = 0; i < view->count(); ++i)
            view->item(i)->setCheckState(state);
    }
}

void frmMoreImgs::ChkAll_Click()
{
    SetAllChecks(m_form.get<QCheckBox>(QStringLiteral("ChkAll")), m_form.control(QStringLiteral("LstView")));
}

void frmMoreImgs::chkSelectAll_Click()
{
    SetAllChecks(m_form.get<QCheckBox>(QStringLiteral("chkSelectAll")), m_form.control(QStringLiteral("thumbview")));
}

// Stores the ticked files one after another, making each the current row while it is worked on,
// then rebuilds the thumbnails of the other tab. With nothing ticked it returns without touching
// either list.
void frmMoreImgs::CmdAddSel_Click()
{
    zk::WaitCursor wait;
    auto* list = m_form.get<QTreeWidget>(QStringLiteral("LstView"));
    if (ReturnSelCount(list) != 1)
        return;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list->topLevelItem(i);
        if (item->checkState(0) != Qt::Checked)
            continue;
        list->setCurrentItem(item, 0);
        Save_to_DB(item->data(0, kKeyRole).toString());
        item->setCheckState(0, Qt::Unchecked);
    }
    // The stored graphics show at once, the new ones with them: the cleared
    // ticks alone would not tell that anything was added.
    try {
        Fill_Thumbs(productSql(), {m_productId});
    } catch (...) {
        ReportError(QStringLiteral("frmMoreImgs"), false);
    }
}

// Deletes the ticked pictures after a confirmation, then reloads the thumbnails and previews the
// first one left, or empties the preview when none remain.
void frmMoreImgs::CmdDelSel_Click()
{
    try {
        auto* view = m_form.get<QListWidget>(QStringLiteral("thumbview"));
        if (ReturnSelCount(view) != 1)
            return;
        if (zk::MsgBox(QStringLiteral("Are you sure about the deletion of selected additional graphics?"),
                       zk::MsgButtons::YesNo, zk::MsgIcon::Question) != zk::MsgResult::Yes)
            return;
        for (int i = 0; i < view->count(); ++i) {
            QListWidgetItem* item = view->item(i);
            if (item->checkState() != Qt::Checked)
                continue;
            const QString path = item->data(kKeyRole).toString();
            if (!QFileInfo(path).isFile())
                continue;
            // Each picture has its own removal, and commit is reached only when the DELETE has not
            // thrown. If the third of five throws, the first two are already done, the other two
            // are not tried, and the error is reported below.
            ProductFiles::FileRemoval removal;
            removal.add(path, false);
            DbConnection.execute(QStringLiteral("DELETE FROM tblCloseout WHERE CloseID = ?"), {item->data(kTagRole)});
            removal.commit();
        }
        Fill_Thumbs(productSql(), {m_productId});
        if (view->count() == 0) {
            clearPreview();
        } else {
            // Fill_Thumbs has replaced all the items, so the selection and the preview have to be
            // set again.
            view->setCurrentRow(0);
            ShowPreview(view->item(0)->data(kKeyRole).toString());
        }
    } catch (...) {
        ReportError(QStringLiteral("frmMoreImgs"), false);
    }
}

void frmMoreImgs::CmdRefresh_Click()
{
    try {
        Fill_Thumbs(productSql(), {m_productId});
    } catch (...) {
        ReportError(QStringLiteral("frmMoreImgs"), false);
    }
}

// Keeps the preview in step with the visible tab: its first item is selected and shown, or the
// preview is emptied if the list is. The folder tree is enabled only away from tab 1, as it feeds
// the file list and not the stored pictures.
void frmMoreImgs::SSIndexTab1_Click(int tab)
{
    if (tab == 1) {
        m_form.control(QStringLiteral("DirTree"))->setEnabled(false);
        auto* view = m_form.get<QListWidget>(QStringLiteral("thumbview"));
        if (view->count() == 0) {
            clearPreview();
        } else {
            view->setCurrentRow(0);
            ShowPreview(view->item(0)->data(kKeyRole).toString());
        }
    } else {
        m_form.control(QStringLiteral("DirTree"))->setEnabled(true);
        auto* list = m_form.get<QTreeWidget>(QStringLiteral("LstView"));
        if (list->topLevelItemCount() == 0) {
            clearPreview();
        } else {
            list->setCurrentItem(list->topLevelItem(0));
            ShowPreview(list->topLevelItem(0)->data(0, kKeyRole).toString());
        }
    }
}

void frmMoreImgs::clearPreview()
{
    auto* thumb = m_form.get<QLabel>(QStringLiteral("thumb"));
    thumb->clear();
    thumb->hide();
}

// Shows a picture in the preview label. MakePreviewPicture returns the name of a picture to load,
// and an empty result just leaves the label cleared and hidden.
void frmMoreImgs::ShowPreview(const QString& path)
{
    auto* thumb = m_form.get<QLabel>(QStringLiteral("thumb"));
    // Hidden until the new picture is in place, so both early returns below leave no earlier
    // picture on view.
    thumb->hide();
    const QString preview = MakePreviewPicture(m_gdip.get(), path, m_previewSize, m_previewSize, this);
    if (preview.isEmpty()) {
        thumb->clear();
        return;
    }
    QPixmap picture(preview);
    if (picture.isNull()) {
        zk::MsgBox(QStringLiteral("System unable to read ") + FileNameOfPath(path) + QStringLiteral(" file"),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical);
        return;
    }
    thumb->setPixmap(picture);
    // The label does not scale its contents, so it takes the size of the picture instead.
    thumb->resize(picture.size());
    thumb->repaint();
    zk::DoEvents();
    thumb->show();
}

// Esc stops a running fill and is otherwise swallowed; passing it on to QDialog would close the
// window. Other keys keep their usual handling.
void frmMoreImgs::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // m_stop is set only during a fill. Set while idle, it would stay on and end the next fill
        // at its first entry.
        if (m_busy) {
            m_stop = true;
            m_busy = false;
        }
        event->accept();
        return;   // Esc never closes the window; its close box does
    }
    QDialog::keyPressEvent(event);
}
