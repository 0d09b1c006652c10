/*
 * Changes the password held in the first HUsers row. The constructor builds three masked fields
 * with captions and two buttons, then styles and centres the window. CmdOk_Click runs its checks
 * from cheap to costly: blank fields first, then the stored row, the old password and the match of
 * the two new entries. Only when all of them pass is the new password hashed and written back. A
 * failed check shows a message and leaves the table untouched, and exceptions end in ReportError.
 */
#include "core/FrmChangePass.h"

#include "core/Cipher.h"
#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Prompt.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {
// Fifteen twips make one pixel at 96 dpi. The division drops any remainder, so design values
// should be multiples of 15: 2700 gives 180.
int px(int twips) { return twips / 15; }

// The top is in twips, like the fixed left edge and size. The length limit holds for pasted text
// as well as typed text.
QLineEdit* passwordBox(QWidget* parent, const char* name, const char* tip, int maxLength, int top)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setToolTip(QString::fromLatin1(tip));
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(maxLength);
    e->setGeometry(px(2160), px(top), px(2700), px(315));
    return e;
}

// The label starts 30 twips below its field but is 30 shorter, so both end level: for top 240 the
// field spans pixels 16 to 37 and the label 18 to 37. The buddy makes the & letter in the text a
// shortcut to that field.
QLabel* caption(QWidget* parent, const char* name, const char* text, int top, QWidget* buddy)
{
    auto* l = new QLabel(QString::fromLatin1(text), parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setProperty("tag", QStringLiteral("2"));
    l->setGeometry(px(240), px(top + 30), px(1860), px(285));
    l->setBuddy(buddy);
    return l;
}

void focusAndSelect(QLineEdit* box)
{
    box->setFocus();
    box->selectAll();
}
}  // namespace

FrmChangePass::FrmChangePass(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FrmChangePass"));
    setWindowTitle(QStringLiteral("Change Password"));
    setProperty("BorderStyle", 3);
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(px(5160), px(2520));

    // The fields come before the captions because each caption needs its field as buddy. Creation
    // order is also Qt's default tab order, so moving these lines changes how Tab walks the
    // window.
    txtold = passwordBox(this, "txtold", "fill old password", 14, 240);
    Txtnew = passwordBox(this, "Txtnew", "fill new password", 15, 720);
    TxtConf = passwordBox(this, "TxtConf", "fill new password again", 15, 1200);
    caption(this, "Label1", "&Old Password:", 240, txtold);
    caption(this, "Label2", "&New Password:", 720, Txtnew);
    caption(this, "Label3", "&Confirm Password:", 1200, TxtConf);

    CmdOk = new QPushButton(QStringLiteral("&Update"), this);
    CmdOk->setObjectName(QStringLiteral("CmdOk"));
    CmdOk->setToolTip(QStringLiteral("click to update new password"));
    CmdOk->setGeometry(px(2160), px(1800), px(1260), px(420));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(QStringLiteral("click to skip change in password and exit"));
    cmdCancel->setGeometry(px(3600), px(1800), px(1260), px(420));
    connect(CmdOk, &QPushButton::clicked, this, &FrmChangePass::CmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &FrmChangePass::cmdCancel_Click);

    for (QLineEdit* box : {txtold, Txtnew, TxtConf})
        box->installEventFilter(this);

    // Styling runs once all the controls exist, since it works on the children it finds. A failure
    // is reported and the window still opens, only unstyled.
    try {
        ApplyFormStyle(this);
    } catch (...) {
        ReportError(objectName(), false);
    }
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

// Selects the whole text when a field gains focus. The selection waits for the next turn of the
// event loop, because the mouse press that gave the focus is handled after this event and would
// clear it. With the box as context, the timer call is dropped if the box is destroyed first. The
// event itself is passed on, not consumed.
bool FrmChangePass::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QDialog::eventFilter(watched, event);
}

void FrmChangePass::cmdCancel_Click()
{
    reject();
}

void FrmChangePass::CmdOk_Click()
{
    try {
        // Trimming serves only the blank test, so a field of spaces counts as empty. The
        // comparisons and the hash below take the text untrimmed, with leading and trailing spaces
        // as part of the password.
        if (txtold->text().trimmed().isEmpty()) {
            zk::MsgBox(QStringLiteral("Enter the old password."), zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
            return;
        }
        if (Txtnew->text().trimmed().isEmpty()) {
            zk::MsgBox(QStringLiteral("Enter the New password."), zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
            return;
        }
        if (TxtConf->text().trimmed().isEmpty()) {
            zk::MsgBox(QStringLiteral("Confirm your password."), zk::MsgButtons::OK, zk::MsgIcon::Information, zk::kAppTitle);
            return;
        }
        // Ordering by rowid fixes which row is meant when the table holds several. Its UserId is
        // kept for the update.
        const zk::Recordset rs = DbConnection.query(QStringLiteral("select UserId, PassWord from HUsers order by rowid limit 1"));
        if (rs.isEmpty()) {
            zk::MsgBox(QStringLiteral("User does not exist?"), zk::MsgButtons::OK, zk::MsgIcon::Information,
                       QStringLiteral("Password"));
            return;
        }
        if (!VerifyPassword(txtold->text(), rs.text(QStringLiteral("PassWord")))) {
            zk::MsgBox(QStringLiteral("Old password does not match."), zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
            focusAndSelect(txtold);
            return;
        }
        if (Txtnew->text() != TxtConf->text()) {
            zk::MsgBox(QStringLiteral("New password and confirmed password does not match!"), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical, QStringLiteral("Login"));
            focusAndSelect(TxtConf);
            return;
        }
        // An empty result is treated as a failed hash. Stopping here keeps an empty value from
        // replacing the stored password.
        const QString stored = HashPassword(Txtnew->text());
        if (stored.isEmpty()) {
            zk::MsgBox(QStringLiteral("The new password could not be stored."), zk::MsgButtons::OK, zk::MsgIcon::Critical,
                       zk::kAppTitle);
            return;
        }
        // Both values are bound, so quotes in them need no escaping. If this throws, the success
        // message is skipped.
        DbConnection.execute(QStringLiteral("update HUsers set PassWord = ? where UserId = ?"),
                             {stored, rs.value(QStringLiteral("UserId"))});
        zk::MsgBox(QStringLiteral("new password sucessfully updated"), zk::MsgButtons::OK, zk::MsgIcon::Information,
                   QStringLiteral("Login"));
    } catch (...) {
        ReportError(objectName(), false);
    }
}
