/*
 * Lists a product's multimedia documents and lets the user add, edit and delete them, keeping
 * table rows and copied files in step. The caller sets Productid before the window shows; the
 * first show loads the form and later ones refill the list. Selecting a row sets Documentid, which
 * ShowDocument reads to fill the fields. Add and Edit unlock the fields, and Save validates,
 * writes and locks them again. Documentid decides between insert (0) and update, while
 * m_storedFileName remembers the earlier copy so that it can be removed when the name changes.
 */
#include "catalogue/FrmBSD.h"

#include "catalogue/ProductFiles.h"
#include "catalogue/ProductLookups.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/FormBuilder.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTextEdit>

#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace {

// Lower case and without the dot, as CmdPath_Click compares them. An extension added here must
// also go into that method's dialog filter, or the user won't see such files.
const QStringList kMediaExtensions{"asf", "wm",  "wmv", "wma", "avi",  "mov",  "qt",  "mpg",  "mpeg", "m1v",
                                   "mpa", "mpe", "wav", "snd", "au",   "aif",  "aifc", "aiff", "asx",  "wax",
                                   "m3u", "wvx", "mp3", "mid", "midi", "rmi"};

}  // namespace

// Builds the controls from one table and wires them by name. The two OptWL entries differ in their
// last number and are reached as "OptWL(0)" for a web link and "OptWL(1)" for a local file.
FrmBSD::FrmBSD(QWidget* parent)
    : QDialog(parent)
    , m_form(this, 8895, 5340)
{
    using zk::Ctl;
    setObjectName(QStringLiteral("FrmBSD"));
    setWindowTitle(QStringLiteral("Multimedia Files"));
    setModal(true);
    m_form.build({
        {Ctl::Label, "LblList", {120, 60, 3000, 255}, "Multimedia Files"},
        {Ctl::DataList, "TDBListFind", {120, 330, 3000, 4080}},
        {Ctl::Label, "LblName", {3300, 360, 1200, 255}, "&Name (*)"},
        {Ctl::TextBox, "TxtBSDName", {4560, 330, 4200, 315}},
        {Ctl::Frame3D, "FrmDisplayIn", {3300, 780, 5460, 600}},
        {Ctl::Option3D, "OptWL", {120, 240, 2000, 255}, "Web URL", {}, {}, "FrmDisplayIn", -1, 0},
        {Ctl::Option3D, "OptWL", {2400, 240, 2000, 255}, "Local File", {}, {}, "FrmDisplayIn", -1, 1},
        {Ctl::Label, "LblPath", {3300, 1560, 1200, 255}, "&Path (*)"},
        {Ctl::TextBox, "TxtBSDPath", {4560, 1530, 3660, 315}},
        {Ctl::Button3D, "CmdPath", {8280, 1500, 480, 375}, "...", "click to choose the file"},
        {Ctl::Label, "LblNote", {3300, 2040, 1200, 255}, "Internal Notes"},
        {Ctl::MultiLineText, "TxtBSDNote", {4560, 2010, 4200, 1020}},
        {Ctl::Label, "LblDisNote", {3300, 3180, 1200, 255}, "Display Note"},
        {Ctl::MultiLineText, "TxtBSDDisNote", {4560, 3150, 4200, 1260}},
        {Ctl::CommandButton, "CmdAdd", {120, 4620, 1140, 435}, "&Add", "click to insert new multimedia files"},
        {Ctl::CommandButton, "CmdEdit", {1350, 4620, 1140, 435}, "&Edit",
         "click to edit details of selected multimedia file"},
        {Ctl::CommandButton, "CmdDelete", {2580, 4620, 1140, 435}, "&Delete", "click to delete selected file"},
        {Ctl::CommandButton, "CmdSave", {3810, 4620, 1140, 435}, "&Save",
         "click to save new file insertion or updates"},
        {Ctl::CommandButton, "CmdCancel", {5040, 4620, 1140, 435}, "&Cancel",
         "click to skip changes or new file insertion "},
        {Ctl::CommandButton, "CmdRefresh", {6270, 4620, 1140, 435}, "&Refresh"},
        {Ctl::CommandButton, "CmdExit", {7500, 4620, 1140, 435}, "E&xit"},
    });
    // Setting the option in code does not emit clicked(), so OptWL_Click does not run and the path
    // box needs its read-only state set separately.
    m_form.get<QRadioButton>(QStringLiteral("OptWL(1)"))->setChecked(true);
    m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->setReadOnly(true);
    m_rows.SetCaptions({QStringLiteral("Document Name"), QStringLiteral("ID")});

    connect(m_form.get<QRadioButton>(QStringLiteral("OptWL(0)")), &QRadioButton::clicked, this, &FrmBSD::OptWL_Click);
    connect(m_form.get<QRadioButton>(QStringLiteral("OptWL(1)")), &QRadioButton::clicked, this, &FrmBSD::OptWL_Click);
    const std::pair<const char*, void (FrmBSD::*)()> buttons[] = {
        {"CmdPath", &FrmBSD::CmdPath_Click},     {"CmdAdd", &FrmBSD::CmdAdd_Click},
        {"CmdEdit", &FrmBSD::CmdEdit_Click},     {"CmdSave", &FrmBSD::CmdSave_Click},
        {"CmdCancel", &FrmBSD::CmdCancel_Click}, {"CmdDelete", &FrmBSD::CmdDelete_Click},
        {"CmdRefresh", &FrmBSD::CmdRefresh_Click}, {"CmdExit", &FrmBSD::CmdExit_Click},
    };
    // The names must match the table above, since each button is looked up by its text at run
    // time.
    for (const auto& [name, slot] : buttons)
        connect(m_form.get<QPushButton>(QString::fromLatin1(name)), &QPushButton::clicked, this, slot);
    m_form.applyDesignSize();
}

FrmBSD::~FrmBSD() = default;

void FrmBSD::showEvent(QShowEvent* event)
{
    if (!m_loaded)
        Form_Load();
    else
        FillDocumentList();   // Activate
    QDialog::showEvent(event);
}

void FrmBSD::Form_Load()
{
    // Set before the work starts, so a load that fails is not tried again at the next show; that
    // show only refills the list.
    m_loaded = true;
    try {
        ApplyFormStyle(this);
        // The copies are written into this folder, so it is created before any document can be
        // saved.
        QDir().mkpath(ProductFiles::FolderPath(DataNames::Multimedia));
        FunLockUnlock(true);
        FillDocumentList();
        setWindowTitle(QStringLiteral("Multimedia Files") + QLatin1Char('(') + GetProductCode(Productid)
                       + QLatin1Char(')'));
        auto* list = m_form.get<QTableView>(QStringLiteral("TDBListFind"));
        // FillDocumentList makes the same connection; the unique flag keeps one row change from
        // calling the slot twice.
        connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &FrmBSD::TDBListFind_RowChange, Qt::UniqueConnection);
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
    }
}

// Switches between browsing (`lock` true) and editing (false). The two groups of controls are
// opposites, so the user can't change the row while its fields are being edited.
void FrmBSD::FunLockUnlock(bool lock)
{
    for (const char* name : {"TxtBSDName"})
        m_form.get<QLineEdit>(QString::fromLatin1(name))->setReadOnly(lock);
    for (const char* name : {"TxtBSDNote", "TxtBSDDisNote"})
        m_form.get<QTextEdit>(QString::fromLatin1(name))->setReadOnly(lock);
    // Stays read-only even when unlocking, because a local path comes from the file dialog.
    // Callers that unlock must call OptWL_Click afterwards to open the box for a web link.
    m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->setReadOnly(true);
    // The enabled state of CmdSave also serves as the sign of edit mode, which OptWL_Click reads.
    for (const char* name : {"OptWL(0)", "OptWL(1)", "CmdPath", "CmdSave", "CmdCancel"})
        m_form.control(QString::fromLatin1(name))->setEnabled(!lock);
    for (const char* name : {"TDBListFind", "CmdAdd", "CmdEdit", "CmdDelete", "CmdRefresh", "CmdExit"})
        m_form.control(QString::fromLatin1(name))->setEnabled(lock);
}

// A web link is typed into the path box, a local file is picked with CmdPath. The button also
// needs edit mode, so this must run after FunLockUnlock, never before it.
void FrmBSD::OptWL_Click()
{
    const bool web = m_form.get<QRadioButton>(QStringLiteral("OptWL(0)"))->isChecked();
    m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->setReadOnly(!web);
    m_form.control(QStringLiteral("CmdPath"))->setEnabled(!web && m_form.control(QStringLiteral("CmdSave"))->isEnabled());
}

void FrmBSD::FillDocumentList()
{
    try {
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT ID, DesName FROM TblDisplayBigSizeNote WHERE IDPict = ?"), {Productid});
        m_rows.Clear();
        // Bounds are inclusive: three documents give rows 0 to 2, and none gives 0 to -1, an empty
        // array. Column 0 is the name and column 1 the ID.
        m_rows.ReDim(0, rs.recordCount() - 1, 0, 1);
        int row = 0;
        for (const QVariantList& r : rs.rows()) {
            // The query returns the ID first, so the two values change places here.
            m_rows.SetValue(row, 0, r.value(1).toString().trimmed());
            m_rows.SetValue(row, 1, r.value(0).toString().trimmed());
            ++row;
        }
        m_rows.SetCaptions({QStringLiteral("Document Name"), QStringLiteral("ID")});
        auto* list = m_form.get<QTableView>(QStringLiteral("TDBListFind"));
        zk::BindXArray(list, &m_rows);
        m_rows.ReBind();
        // The ID column is hidden but must stay in the array, because TDBListFind_RowChange reads
        // the document's ID from it.
        list->setColumnHidden(1, true);
        // Connected again here because a view gets a new selection model whenever a model is set
        // on it, which would leave the earlier connection behind.
        connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                &FrmBSD::TDBListFind_RowChange, Qt::UniqueConnection);
        if (row > 0) {
            list->setCurrentIndex(m_rows.index(0, 0));
            // Called directly as well, since the view sends no row change when the first row was
            // already current; the fields would then keep old contents.
            TDBListFind_RowChange();
        }
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
    }
}

// Empties the fields only. Documentid and m_storedFileName are left to the caller, so this can't
// by itself turn an edit into an insert.
void FrmBSD::ClearInputs()
{
    m_form.get<QLineEdit>(QStringLiteral("TxtBSDName"))->clear();
    m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->clear();
    zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDNote")), QString());
    zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDDisNote")), QString());
    m_form.get<QRadioButton>(QStringLiteral("OptWL(1)"))->setChecked(true);
}

// Clears the fields before looking for a row, so that a list without a current row shows an empty
// form rather than the previous document.
void FrmBSD::TDBListFind_RowChange()
{
    try {
        ClearInputs();
        const int row = zk::CurrentXArrayRow(m_form.control(QStringLiteral("TDBListFind")));
        if (row < 0)
            return;
        const QString id = m_rows.Value(row, 1).toString();
        if (!id.isEmpty())
            Documentid = id.toLongLong();
        ShowDocument();
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
    }
}

void FrmBSD::ShowDocument()
{
    try {
        if (zk::CurrentXArrayRow(m_form.control(QStringLiteral("TDBListFind"))) < 0)
            return;
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT IDPict, ID, DesName, DesPath, DesNote, DesDisplayNote, WLFile, FileName "
                           "FROM TblDisplayBigSizeNote WHERE ID = ?"),
            {Documentid});
        // The row may have been deleted since the list was read; the form is then blank and no
        // stored copy is remembered.
        if (rs.eof()) {
            ClearInputs();
            m_form.get<QRadioButton>(QStringLiteral("OptWL(0)"))->setChecked(true);
            m_storedFileName.clear();
            return;
        }
        m_form.get<QLineEdit>(QStringLiteral("TxtBSDName"))->setText(rs.text(QStringLiteral("DesName")));
        m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->setText(rs.text(QStringLiteral("DesPath")));
        zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDNote")), rs.text(QStringLiteral("DesNote")));
        zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDDisNote")),
                          rs.text(QStringLiteral("DesDisplayNote")));
        // Kept for FunSaveData, which compares it with the new copy's name to decide whether the
        // old file has to go.
        m_storedFileName = rs.text(QStringLiteral("FileName"));
        // WLFile is true for a local file. No clicked() signal follows, so showing a document does
        // not unlock the path box or the button.
        m_form.get<QRadioButton>(rs.flag(QStringLiteral("WLFile")) ? QStringLiteral("OptWL(1)")
                                                                    : QStringLiteral("OptWL(0)"))
            ->setChecked(true);
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
    }
}

void FrmBSD::CmdPath_Click()
{
    try {
        // Pairs of a label and its patterns, separated by "|"; the patterns within a pair are
        // separated by ";".
        const QString filter = QStringLiteral(
            "Audio Files|*.wav;*.snd;*.au;*.aif;*.aifc;*.aiff;*.wma;*.mp3|"
            "MIDI Files|*.mid;*.midi;*.rmi|"
            "Media Playlist|*.asx;*.wax;*.m3u;*.wvx|"
            "Movies Files|*.mpg;*.mpeg;*.m1v;*.mpa;*.mpe|"
            "Quick Time Files|*.mov;*.qt|"
            "Video Files|*.wmv;*.avi|"
            "WMF Files|*.asf;*.wm;*.wmv;*.wma|"
            "All Type Media Files|*.asf;*.wm;*.wmv;*.wma;*.wmv;*.avi;*.mov;*.qt;*.mpg;*.mpeg;*.m1v;*.mpa;*.mpe;*.wav;"
            "*.snd;*.au;*.aif;*.aifc;*.aiff;*.asx;*.wax;*.m3u;*.wvx;*.wma;*.mp3;*.mid;*.midi;*.rmi|");
        const QString chosen = OpenFileDialog(QStringLiteral("Open"), filter, QString());
        if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
            return;
        // The dialog's filter is not relied on, so the extension is tested again. "Clip.MP3" gives
        // "mp3" and passes; "notes.txt" leaves the path as it was, without a message.
        if (!kMediaExtensions.contains(QFileInfo(chosen).suffix().toLower()))
            return;
        m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->setText(chosen);
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
    }
}

// Unlocking comes first because OptWL_Click looks at whether CmdSave is enabled. A new document
// starts as a local file, so the path must come from the file dialog until the user chooses the
// web option.
void FrmBSD::CmdAdd_Click()
{
    FunLockUnlock(false);
    m_form.get<QLineEdit>(QStringLiteral("TxtBSDName"))->clear();
    m_storedFileName.clear();
    m_form.get<QRadioButton>(QStringLiteral("OptWL(1)"))->setChecked(true);
    OptWL_Click();
    m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->clear();
    zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDNote")), QString());
    zk::SetStoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDDisNote")), QString());
    // Zero makes FunSaveData insert a row instead of overwriting the document that was on screen.
    Documentid = 0;
}

void FrmBSD::CmdEdit_Click()
{
    // Nothing is on screen to edit, and unlocking would let Save insert a new row instead.
    if (Documentid == 0)
        return;
    FunLockUnlock(false);
    // Sets the path box and its button for the kind of document shown, which FunLockUnlock does
    // not know.
    OptWL_Click();
}

// Checks run from cheap to costly, with the database last, and stop at the first failure. Note the
// sense of the result: true means refused.
bool FrmBSD::FunValudate()
{
    try {
        // Shows the message, moves the focus and returns true, so each failed check is a single
        // return.
        auto refuse = [&](const QString& text, const char* focus) {
            zk::MsgBox(text, zk::MsgButtons::OK, zk::MsgIcon::Critical);
            m_form.control(QString::fromLatin1(focus))->setFocus();
            return true;
        };
        // Trimmed only for the blank test; the duplicate query and the saved row use the name as
        // typed, outer spaces included.
        const QString name = m_form.get<QLineEdit>(QStringLiteral("TxtBSDName"))->text();
        if (name.trimmed().isEmpty())
            return refuse(QStringLiteral("Fill Name/Title."), "TxtBSDName");
        if (m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->text().isEmpty())
            return refuse(QStringLiteral("Fill path"), "TxtBSDPath");
        // A name must be unique within its product. The ID condition leaves out the edited row
        // itself, which would otherwise clash with its own name.
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT IDPict, DesName, ID FROM TblDisplayBigSizeNote "
                           "WHERE IDPict = ? AND DesName = ? AND ID <> ?"),
            {Productid, name, Documentid});
        if (!rs.isEmpty())
            return refuse(QStringLiteral("Fill document title"), "TxtBSDName");
        return false;
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
        // When the check itself fails, the answer is a refusal, so nothing is saved unchecked.
        return true;
    }
}

// For product "P10", name "Intro" and source "clip.mp3" the result is "P10Intro.mp3", or "P10Intro
// (2).mp3" when another document has that name.
QString FrmBSD::CopyName(const QString& productId, const QString& name, const QString& sourcePath, qint64 documentId)
{
    const QString fileName = FileNameOfPath(sourcePath);
    // The last dot counts: "a.b.mp3" gives "mp3". Without a dot the extension is empty.
    const int dot = int(fileName.lastIndexOf(QLatin1Char('.')));
    const QString extension = dot >= 0 ? fileName.mid(dot + 1) : QString();
    QString base = zk::SafeFileName(productId + name);
    // Turns "a..b" into "a_.b", so a typed name does not carry that double dot into the file name.
    base.replace(QStringLiteral(".."), QStringLiteral("_."));
    auto candidate = [&](int n) {
        const QString stem = n == 1 ? base : base + QStringLiteral(" (%1)").arg(n);
        return zk::SafeFileName(stem + QLatin1Char('.') + extension);
    };
    int n = 1;
    // The document's own row is not counted, so saving an edit under an unchanged name gives the
    // same file name again instead of moving on to " (2)".
    while (ProductFiles::MultimediaFileInUse(candidate(n), documentId))
        ++n;
    return candidate(n);
}

// Prepares the files first, then writes the row, then completes the file changes. An exception at
// any step is reported and returns false, which leaves the form in edit mode.
bool FrmBSD::FunSaveData()
{
    try {
        const QString name = m_form.get<QLineEdit>(QStringLiteral("TxtBSDName"))->text();
        const QString path = m_form.get<QLineEdit>(QStringLiteral("TxtBSDPath"))->text();
        const bool local = m_form.get<QRadioButton>(QStringLiteral("OptWL(1)"))->isChecked();
        // A web link has no copy, so its stored file name is empty and only the path is saved.
        const QString stored = local ? CopyName(Productid, name, path, Documentid) : QString();
        const QString copyPath = local ? ProductFiles::MultimediaPath(stored) : QString();
        // An empty path means the name can't be placed in the folder; throwing here stops before
        // any file or row is touched.
        if (local && copyPath.isEmpty())
            zk::throwRuntimeError(zk::RuntimeError::BadFileName, QStringLiteral("Bad file name or number"));

        // The file is written beside its final name first; the row and the file
        // then take their places together.
        ProductFiles::FileReplacement copy;
        // Collects the copy that an edit leaves behind. The names are compared without regard to
        // case, because "Intro.mp3" and "intro.mp3" are one file on Windows, and removing the old
        // name there would delete the new copy.
        ProductFiles::FileRemoval earlier;
        if (local) {
            QDir().mkpath(ProductFiles::FolderPath(DataNames::Multimedia));
            bool write = true;
            // CopyName skips names used by other rows, so a file found here for a new document is
            // one that no other row claims. Answering No still saves the row, which then names the
            // existing file.
            if (Documentid == 0 && QFileInfo(copyPath).isFile()) {
                write = zk::MsgBox(QStringLiteral("File alredy exists.") + QStringLiteral("\r\n")
                                       + QStringLiteral("Do you want to replace it with another file?"),
                                   zk::MsgButtons::YesNo, zk::MsgIcon::Critical)
                    == zk::MsgResult::Yes;
            }
            if (write) {
                // An edit copies the source again even if only a note changed, so the path must
                // still lead to a file. QFile::copy does not overwrite and reports failure by its
                // result, hence the test.
                const QString temporary = copy.prepare(copyPath);
                if (!QFile::copy(path, temporary))
                    zk::throwFileError(path, QStringLiteral("File not found"));
            }
            // An edited document's earlier copy of another name goes, unless
            // another row names it too.
            if (Documentid != 0 && !m_storedFileName.isEmpty()
                && m_storedFileName.compare(stored, Qt::CaseInsensitive) != 0
                && !ProductFiles::MultimediaFileInUse(m_storedFileName, Documentid))
                earlier.add(ProductFiles::MultimediaPath(m_storedFileName), true);
        }

        // Opened after the copy has been made, so a source that can't be read leaves the table
        // untouched.
        zk::Transaction tx(DbConnection);
        if (Documentid != 0) {
            DbConnection.execute(QStringLiteral("UPDATE TblDisplayBigSizeNote SET IDPict = ?, DesName = ?, DesPath = ?, "
                                                "DesNote = ?, DesDisplayNote = ?, WLFile = ?, FileName = ? WHERE ID = ?"),
                                 {Productid, name, path, zk::StoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDNote"))),
                                  zk::StoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDDisNote"))), local, stored,
                                  Documentid});
        } else {
            DbConnection.execute(QStringLiteral("INSERT INTO TblDisplayBigSizeNote (IDPict, DesName, DesPath, DesNote, "
                                                "DesDisplayNote, WLFile, FileName) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                 {Productid, name, path, zk::StoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDNote"))),
                                  zk::StoredText(m_form.get<QTextEdit>(QStringLiteral("TxtBSDDisNote"))), local, stored});
        }
        // The row is committed before either file change. A failing statement throws past all
        // three commits, and the earlier copy is not given up before the row has its new name.
        tx.commit();
        copy.commit();
        earlier.commit();
        return true;
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
        return false;
    }
}

void FrmBSD::CmdSave_Click()
{
    // True means refused, so this returns; the fields stay unlocked for correction.
    if (FunValudate())
        return;
    if (!FunSaveData())
        return;
    FunLockUnlock(true);
    // Reset before the refill, which selects the first row and sets the ID anew. With an empty
    // list it stays 0, and Edit then does nothing.
    Documentid = 0;
    FillDocumentList();
}

// Drops the changes by reading the list and its first document again; nothing was written before
// Save, so there is nothing to undo.
void FrmBSD::CmdCancel_Click()
{
    FunLockUnlock(true);
    Documentid = 0;
    FillDocumentList();
}

void FrmBSD::CmdDelete_Click()
{
    try {
        // The file name is read before the row is deleted, as it could not be found afterwards.
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("SELECT FileName FROM TblDisplayBigSizeNote WHERE ID = ?"), {Documentid});
        ProductFiles::FileRemoval removal;
        if (!rs.eof()) {
            if (zk::MsgBox(QStringLiteral("Are you sure to delete selected list item(s)?"), zk::MsgButtons::YesNo,
                           zk::MsgIcon::Critical)
                != zk::MsgResult::Yes)
                return;
            const QString fileName = rs.text(QStringLiteral("FileName"));
            // A copy that another row names too must stay on disk; otherwise that document would
            // lose its file.
            if (!fileName.isEmpty() && !ProductFiles::MultimediaFileInUse(fileName, Documentid))
                removal.add(ProductFiles::MultimediaPath(fileName), false);
        }
        // Also runs when the row was not found above: it then deletes nothing, and the refill
        // takes the stale entry off the list.
        DbConnection.execute(QStringLiteral("DELETE FROM TblDisplayBigSizeNote WHERE ID = ?"), {Documentid});
        // The file is removed after the row. If the delete statement throws, this is skipped and
        // the remaining row still has its file.
        removal.commit();
        FillDocumentList();
    } catch (...) {
        ReportError(QStringLiteral("FrmBSD"), false);
    }
}

void FrmBSD::CmdRefresh_Click()
{
    FillDocumentList();
}

void FrmBSD::CmdExit_Click()
{
    // Emptied before accept(), so a caller waiting in exec() finds it empty as soon as that
    // returns.
    Productid.clear();
    accept();
}
