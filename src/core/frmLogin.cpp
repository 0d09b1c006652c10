/*
 * Asks how the program is to be entered and leaves the answer in shared state. The first show runs
 * Form_Load for the style and then Form_Activate, which adds the built-in user if it is absent, so
 * that the row can be there before a login is tried. Buttons and the Enter key in the password
 * field lead to CmdOperations_Click, which sets LoginAccepted and AdminMode before unloadWindow
 * turns LoginAccepted into the dialog result. Exit and a completed restore also set
 * m_endRequested, which the caller reads through EndRequested.
 */
#include "core/frmLogin.h"

#include "core/BackupRestore.h"
#include "core/Cipher.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/Settings.h"
#include "core/SharedState.h"
#include "platform/Cursor.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

namespace {
int px(int twips) { return twips / 15; }

const QString kBuiltInUser = QStringLiteral("Admin");

// True when a row of HUsers has the user name (any case) and the password.
bool CredentialsMatch(const QString& userName, const QString& password)
{
    // The query selects by name only, and the password is then tested row by row with
    // VerifyPassword against the stored value. If several rows share a name, one match is enough;
    // no row at all means false.
    zk::Recordset rs = DbConnection.query(
        QStringLiteral("select UserName, PassWord from HUsers where lcase(UserName) = ?"), {userName.toLower()});
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        if (VerifyPassword(password, rs.text(QStringLiteral("PassWord"))))
            return true;
    }
    return false;
}

}  // namespace

frmLogin::frmLogin(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("Login"));
    setProperty("BorderStyle", 1);
    setModal(true);
    setFixedSize(px(6000), px(3420));

    auto* heading = new QLabel(QStringLiteral("Zomel! eKalto"), this);
    heading->setObjectName(QStringLiteral("Label3"));
    heading->setGeometry(0, 0, px(6000), px(420));

    auto* userLabel = new QLabel(QStringLiteral("&User Name"), this);
    userLabel->setObjectName(QStringLiteral("Label1"));
    userLabel->setProperty("tag", QStringLiteral("2"));
    userLabel->setGeometry(px(240), px(660), px(1500), px(285));
    txtUsername = new QLineEdit(this);
    txtUsername->setObjectName(QStringLiteral("txtUsername"));
    txtUsername->setGeometry(px(1800), px(630), px(3900), px(315));
    userLabel->setBuddy(txtUsername);

    auto* pwdLabel = new QLabel(QStringLiteral("&Password"), this);
    pwdLabel->setObjectName(QStringLiteral("Label2"));
    pwdLabel->setProperty("tag", QStringLiteral("2"));
    pwdLabel->setGeometry(px(240), px(1110), px(1500), px(285));
    txtPwd = new QLineEdit(this);
    txtPwd->setObjectName(QStringLiteral("txtPwd"));
    txtPwd->setEchoMode(QLineEdit::Password);
    txtPwd->setGeometry(px(1800), px(1080), px(3900), px(315));
    pwdLabel->setBuddy(txtPwd);
    // The dialog sees the field's key presses before the field does, which lets eventFilter treat
    // Enter as a click on the secured mode button.
    txtPwd->installEventFilter(this);

    CheDataIntegrity = new QCheckBox(QStringLiteral("Select to run &Integrity Check (this process will some time)"), this);
    CheDataIntegrity->setObjectName(QStringLiteral("CheDataIntegrity"));
    CheDataIntegrity->setGeometry(px(240), px(1560), px(5500), px(315));

    const struct {
        const char* caption;
        const char* tip;
        QStyle::StandardPixmap icon;
    } ops[3] = {
        {"&Secure Mode", "click to enter in secured mode", QStyle::SP_DialogApplyButton},
        {"E&xit", "click to exit from program", QStyle::SP_DialogCloseButton},
        {"&Guest  Mode", "click to enter in Guest Mode", QStyle::SP_DialogYesButton},
    };
    // Indexed like ops, not in screen order: from left to right stand 0 (secured), 2 (guest) and 1
    // (exit). The steps of 1920 twips are the button width of 1680 plus a gap of 240.
    const int lefts[3] = {240, 4080, 2160};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QPushButton(style()->standardIcon(ops[i].icon), QString::fromLatin1(ops[i].caption), this);
        b->setObjectName(QStringLiteral("CmdOperations(%1)").arg(i));
        b->setProperty("arrayName", QStringLiteral("CmdOperations"));
        b->setProperty("index", i);
        b->setToolTip(QString::fromLatin1(ops[i].tip));
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in the user
        // name field would then press one of them.
        b->setAutoDefault(false);
        b->setGeometry(px(lefts[i]), px(2070), px(1680), px(480));
        // The index is captured by value, because the loop variable is gone by the time a click
        // arrives.
        connect(b, &QPushButton::clicked, this, [this, i] { CmdOperations_Click(i); });
        CmdOperations[i] = b;
    }

    CmdRestore = new QPushButton(QStringLiteral("Click to &Restore Backup"), this);
    CmdRestore->setObjectName(QStringLiteral("CmdRestore"));
    CmdRestore->setToolTip(QStringLiteral("Click to restore backup"));
    CmdRestore->setAutoDefault(false);
    CmdRestore->setGeometry(px(240), px(2760), px(5520), px(420));
    connect(CmdRestore, &QPushButton::clicked, this, &frmLogin::CmdRestore_Click);
}

void frmLogin::Form_Load()
{
    if (m_loaded)
        return;
    // Set before the styling is tried, so a failure there is reported once and not repeated at the
    // next show.
    m_loaded = true;
    try {
        ApplyFormStyle(this);
    } catch (...) {
        ReportError(objectName(), false);
    }
}

void frmLogin::Form_Activate()
{
    try {
        // The name is compared in lower case, as in CredentialsMatch, so a row "ADMIN" also counts
        // and no second one is added. An existing row keeps its password.
        const int builtIn = DbConnection.scalar(QStringLiteral("select count(*) from HUsers where lcase(UserName) = ?"),
                                                {kBuiltInUser.toLower()}).toInt();
        if (builtIn == 0) {
            const QString stored = HashPassword(CoreSettings::DefaultAdminPassword());
            // An empty result from HashPassword is not stored; the row is then missing and the
            // next call of this method tries again.
            if (!stored.isEmpty())
                DbConnection.execute(QStringLiteral("insert into HUsers (UserName, PassWord) values (?, ?)"),
                                     {kBuiltInUser, stored});
        }
        CheDataIntegrity->setChecked(false);
    } catch (...) {
        ReportError(objectName(), false);
    }
}

void frmLogin::showEvent(QShowEvent* event)
{
    // Must be read before Form_Load, which sets m_loaded. If Form_Load was already called
    // directly, showing the dialog neither centres it nor runs Form_Activate.
    const bool first = !m_loaded;
    Form_Load();
    if (first) {
        if (QScreen* s = QGuiApplication::primaryScreen())
            move(s->availableGeometry().center() - rect().center());
        Form_Activate();
    }
    QDialog::showEvent(event);
}

bool frmLogin::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == txtPwd && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Same path as a click on button 0. Returning true keeps the key from the line edit
            // and from the dialog's own Enter handling.
            CmdOperations_Click(0);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void frmLogin::unloadWindow()
{
    // LoginAccepted has to be set before this call, since any nonzero value gives Accepted.
    // Closing by the title bar does not come through here and so leaves LoginAccepted and
    // m_endRequested as they were.
    done(LoginAccepted ? QDialog::Accepted : QDialog::Rejected);
}

void frmLogin::CmdOperations_Click(int index)
{
    try {
        // Taken over before the branches, so the request for an integrity check holds for guest
        // mode as well as for secured mode.
        SynchronizeAtStart = CheDataIntegrity->isChecked();
        if (index == 1) {
            LoginAccepted = 0;
            m_endRequested = true;
            unloadWindow();
            return;
        }
        if (index == 2) {
            LoginAccepted = 1;
            AdminMode = false;
            unloadWindow();
            return;
        }
        // Trimming serves only this test for blank input. CredentialsMatch gets the text as typed,
        // so spaces around a name or password count.
        if (txtUsername->text().trimmed().isEmpty() || txtPwd->text().trimmed().isEmpty()) {
            zk::MsgBox(QStringLiteral("Please fill User Name & Passward"), zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
            txtUsername->setFocus();
            return;
        }
        const bool found = CredentialsMatch(txtUsername->text(), txtPwd->text());
        // Cleared before the result is looked at, so a failed attempt never leaves an earlier
        // admin state standing. The dialog then stays open for another try, with LoginAccepted
        // untouched.
        AdminMode = false;
        if (!found) {
            zk::MsgBox(QStringLiteral("The password you have provided is incorrect.\nPlease provide the correct passward."),
                       zk::MsgButtons::OK, zk::MsgIcon::Information, QStringLiteral("Incorrect Login"));
            return;
        }
        AdminMode = true;
        LoginAccepted = 1;
        unloadWindow();
    } catch (...) {
        ReportError(objectName(), false);
    }
}

// Each check returns early and leaves the dialog open: both fields filled, credentials matching,
// the question confirmed, a folder chosen, the images folder present in it. Only then does
// RestoreBackupFolder run. Any user of HUsers passes the credential check, not just the built-in
// one.
void frmLogin::CmdRestore_Click()
{
    try {
        if (txtUsername->text().trimmed().isEmpty() || txtPwd->text().trimmed().isEmpty()) {
            zk::MsgBox(QStringLiteral("Fill User Name & Passward"), zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
            txtUsername->setFocus();
            return;
        }
        if (!CredentialsMatch(txtUsername->text(), txtPwd->text())) {
            zk::MsgBox(QStringLiteral("Password does not match.\nProvide the correct password."), zk::MsgButtons::OK,
                       zk::MsgIcon::Information, zk::kAppTitle + QStringLiteral(" Incorrect Login"));
            return;
        }
        if (zk::MsgBox(QStringLiteral("Are you sure to restore the backup data"), zk::MsgButtons::YesNo, zk::MsgIcon::None,
                       zk::kAppTitle) != zk::MsgResult::Yes)
            return;
        const QString folder = BrowseForFolder(this, QStringLiteral("Please select the folder from where you want to restore."));
        // An empty path ends the restore without a message, as nothing has been changed yet.
        if (folder.isEmpty())
            return;
        if (!zk::FolderExistsNoCase(zk::JoinPath(folder, DataNames::BackupImages))) {
            zk::MsgBox(QStringLiteral("Entire backup data is not available in the provided path.\n"
                                      "Provide the folder containing correct backup data"),
                       zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
            return;
        }
        // The wait cursor lives only inside this block, so it is gone before a message box opens.
        // Qt keeps override cursors on a stack, and the handler pops it until it is empty, so that
        // the error message appears with the normal pointer. Exceptions other than AppError go on
        // to the outer handler.
        try {
            zk::WaitCursor wait;
            RestoreBackupFolder(folder);
        } catch (const zk::AppError& e) {
            // Shown whatever its class: a restore that did not happen must never look like one that did.
            while (QGuiApplication::overrideCursor())
                QGuiApplication::restoreOverrideCursor();
            zk::MsgBox(QStringLiteral("The backup could not be restored; the data folder is unchanged.\n%1").arg(e.description()),
                       zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
            return;
        }
        zk::MsgBox(QStringLiteral("For optimal performance, You need to restart the application"), zk::MsgButtons::OK,
                   zk::MsgIcon::None, zk::kAppTitle);
        // A restore does not log anyone in. The dialog ends as rejected with the end request set,
        // so the caller can close the program instead of running on with state read before the
        // restore.
        LoginAccepted = 0;
        m_endRequested = true;
        unloadWindow();
    } catch (...) {
        ReportError(objectName(), false);
    }
}
