/*
 * Mails the pictures of a table of products, or a message the caller has prepared, through an SMTP
 * server. Both sending functions take the same path: sign the session on when its number is 0, let
 * the user complete the message, send it with the stored settings and the session's password, then
 * sign off. The password is held here, keyed by session, so it has to be read before SignOff()
 * drops it. A hook, when set, takes the place of the logon or compose window. A cancel, a refused
 * logon or a failed send ends the call without signing off.
 */
#include "mainwindow/MailBasket.h"

#include "platform/ErrModule.h"
#include "core/SharedState.h"
#include "core/ExternalWindows.h"
#include "imaging/PictureDocument.h"
#include "platform/Cursor.h"
#include "platform/Error.h"
#include "platform/Mail.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Last session number handed out. SignOn() adds one before use, so the first session gets 1 and 0
// stays free to mean "not signed on".
qint64 g_nextSession = 0;
MailComposeHook g_composeHook;
MailLogonHook g_logonHook;

// The logon of a mail system without a server: the SMTP server, kept in the
// settings (the password only when the user asks, and then sealed).
class MailLogonDialog : public QDialog {
public:
    // SignOn() reads the controls directly after exec() returns Accepted, which is why they are
    // public members. Nothing is stored by the dialog itself.
    explicit MailLogonDialog(QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmMailLogon"));
        setWindowTitle(QStringLiteral("Mail Server Logon"));
        auto* form = new QFormLayout;
        auto* intro = new QLabel(QStringLiteral("No mail server is set up yet. Enter the server that sends your mail."));
        intro->setWordWrap(true);
        host = new QLineEdit;
        host->setObjectName(QStringLiteral("TxtHost"));
        port = new QSpinBox;
        port->setObjectName(QStringLiteral("TxtPort"));
        // The range has to be set before the value: a spin box starts with 0 to 99 and would cut
        // 587 down to 99.
        port->setRange(1, 65535);
        port->setValue(587);
        tls = new QCheckBox(QStringLiteral("Use a secure connection (TLS)"));
        tls->setObjectName(QStringLiteral("ChkTls"));
        tls->setChecked(true);
        user = new QLineEdit;
        user->setObjectName(QStringLiteral("TxtUser"));
        from = new QLineEdit;
        from->setObjectName(QStringLiteral("TxtFrom"));
        password = new QLineEdit;
        password->setObjectName(QStringLiteral("TxtPassword"));
        password->setEchoMode(QLineEdit::Password);
        remember = new QCheckBox(QStringLiteral("Remember the password"));
        remember->setObjectName(QStringLiteral("ChkRemember"));
        form->addRow(QStringLiteral("&Server:"), host);
        form->addRow(QStringLiteral("P&ort:"), port);
        form->addRow(QString(), tls);
        form->addRow(QStringLiteral("&User name:"), user);
        form->addRow(QStringLiteral("&Password:"), password);
        form->addRow(QString(), remember);
        form->addRow(QStringLiteral("Se&nder address:"), from);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        // The window closes with OK only when a server name is left after trimming. The other
        // fields may stay blank; a blank user name means a logon without a password.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            if (host->text().trimmed().isEmpty()) {
                zk::MsgBox(QStringLiteral("Please enter the mail server."), zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
                return;
            }
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // The controls were made without a parent. Putting them into a layout installed on the
        // dialog makes them its children, so they are deleted with it.
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(intro);
        layout->addLayout(form);
        layout->addWidget(buttons);
    }
    QLineEdit* host;
    QSpinBox* port;
    QCheckBox* tls;
    QLineEdit* user;
    QLineEdit* from;
    QLineEdit* password;
    QCheckBox* remember;
};

// The compose window: the user adds recipients and a subject, may edit the
// text, and sends or cancels.
class MailComposeDialog : public QDialog {
public:
    // Works on copies in the controls; the message passed in is not changed until the caller calls
    // read() after Accepted.
    explicit MailComposeDialog(const zk::MailMessage& message, QWidget* parent = nullptr) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmMailCompose"));
        setWindowTitle(QStringLiteral("New Message"));
        resize(560, 460);
        auto* form = new QFormLayout;
        // Address lists are shown as one line joined with "; " and taken apart again by
        // splitAddresses(), both in the check on Send and in read().
        to = new QLineEdit(message.to.join(QStringLiteral("; ")));
        to->setObjectName(QStringLiteral("TxtTo"));
        cc = new QLineEdit(message.cc.join(QStringLiteral("; ")));
        cc->setObjectName(QStringLiteral("TxtCc"));
        bcc = new QLineEdit(message.bcc.join(QStringLiteral("; ")));
        bcc->setObjectName(QStringLiteral("TxtBcc"));
        subject = new QLineEdit(message.subject);
        subject->setObjectName(QStringLiteral("TxtSubject"));
        form->addRow(QStringLiteral("&To:"), to);
        form->addRow(QStringLiteral("&Cc:"), cc);
        form->addRow(QStringLiteral("&Bcc:"), bcc);
        form->addRow(QStringLiteral("S&ubject:"), subject);
        // An HTML message shows its source, which the user may edit; one past
        // what the view lays out at once is sent as it stands.
        html = !message.htmlBody.isEmpty();
        const QString& text = html ? message.htmlBody : message.textBody;
        QString reason;
        // When the text does not fit, the box holds the reason instead of the message. bodyShown
        // remembers this, and read() must then leave the body alone or the reason would be mailed.
        bodyShown = PageFitsView(text, true, &reason);
        body = new QPlainTextEdit(bodyShown ? text : reason + QStringLiteral("\nThe message is sent as it stands."));
        body->setReadOnly(!bodyShown);
        body->setObjectName(QStringLiteral("TxtNote"));
        // Tab moves on to the next control instead of being typed into the text.
        body->setTabChangesFocus(true);
        auto* files = new QListWidget;
        files->setObjectName(QStringLiteral("LstAttachments"));
        files->setMaximumHeight(90);
        // An attachment without a display name is listed by the file name of its path.
        for (const zk::MailAttachment& a : message.attachments)
            files->addItem(a.name.isEmpty() ? QFileInfo(a.path).fileName() : a.name);
        auto* buttons = new QDialogButtonBox;
        buttons->addButton(QStringLiteral("&Send"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QDialogButtonBox::Cancel);
        // Send needs an address in To or Bcc; one in Cc alone is refused. Then the addresses of
        // all three fields are checked, and the first bad one is named and keeps the window open,
        // so the user can correct it without losing the text.
        connect(buttons, &QDialogButtonBox::accepted, this, [this] {
            const QStringList addresses = zk::MailMessage::splitAddresses(to->text());
            const QStringList hidden = zk::MailMessage::splitAddresses(bcc->text());
            if (addresses.isEmpty() && hidden.isEmpty()) {
                zk::MsgBox(QStringLiteral("Please enter at least one recipient."), zk::MsgButtons::OK,
                           zk::MsgIcon::Exclamation);
                return;
            }
            for (const QString& a : addresses + zk::MailMessage::splitAddresses(cc->text()) + hidden)
                if (!zk::IsValidMailAddress(a)) {
                    zk::MsgBox(QStringLiteral("\"%1\" is not a valid e-mail address.").arg(a), zk::MsgButtons::OK,
                               zk::MsgIcon::Exclamation);
                    return;
                }
            accept();
        });
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addWidget(body, 1);
        layout->addWidget(new QLabel(QStringLiteral("Attachments:")));
        layout->addWidget(files);
        layout->addWidget(buttons);
    }
    // Copies the fields back into the message, replacing its address lists. The body returns to
    // the member it came from: html was fixed when the window was built, so edited HTML source
    // goes to htmlBody and plain text to textBody. Attachments are listed only and stay as they
    // were.
    void read(zk::MailMessage& message) const
    {
        message.to = zk::MailMessage::splitAddresses(to->text());
        message.cc = zk::MailMessage::splitAddresses(cc->text());
        message.bcc = zk::MailMessage::splitAddresses(bcc->text());
        message.subject = subject->text();
        if (bodyShown)
            (html ? message.htmlBody : message.textBody) = body->toPlainText();
    }
    QLineEdit* to;
    QLineEdit* cc;
    QLineEdit* bcc;
    bool html = false;
    bool bodyShown = true;
    QLineEdit* subject;
    QPlainTextEdit* body;
};

// Passwords typed at the logon live for the session only.
QHash<const MailSession*, QString> g_passwords;

QString MailTempFolder()
{
    return QDir(DataFolderPath).filePath(DataNames::MailTemp);
}

// Deletes the whole folder with everything in it, not single files, so it may be called only when
// no message still needs a copy from there. A missing folder is fine.
void RemoveMailTemp()
{
    QDir dir(MailTempFolder());
    if (dir.exists())
        dir.removeRecursively();
}

// True for a name made of letters, digits and underscores that does not begin with a digit:
// "Basket_2" passes, "2Basket", "a b" and an empty name do not. The table name is pasted into the
// SQL text, where it cannot be bound as a value.
bool IsPlainName(const QString& table)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(table).hasMatch();
}

}  // namespace

void SetMailComposeHook(MailComposeHook hook)
{
    g_composeHook = std::move(hook);
}

void SetMailLogonHook(MailLogonHook hook)
{
    g_logonHook = std::move(hook);
}

MailSession::MailSession(QObject* parent) : QObject(parent)
{
    // MailSessionOf() finds the session by this object name, so the two texts must stay the same.
    setObjectName(QStringLiteral("MAPISession1"));
}

MailSession::~MailSession()
{
    g_passwords.remove(this);
}

// Returns true with a new session number and a password entry, or false with the session
// unchanged. The server is asked for only when none is configured; the password comes from the
// logon, then from the remembered one, then from a prompt. Throws when the settings cannot be
// saved, which both sending functions below catch.
bool MailSession::SignOn()
{
    zk::MailSettings server = zk::LoadMailSettings();
    QString password;
    if (!server.isConfigured()) {
        bool ok = false;
        bool remember = false;
        if (g_logonHook) {
            ok = g_logonHook(server, password, remember);
        } else {
            MailLogonDialog dialog;
            ok = dialog.exec() == QDialog::Accepted;
            if (ok) {
                server.host = dialog.host->text().trimmed();
                server.port = dialog.port->value();
                server.tls = dialog.tls->isChecked();
                server.user = dialog.user->text().trimmed();
                server.from = dialog.from->text().trimmed();
                password = dialog.password->text();
                remember = dialog.remember->isChecked();
            }
        }
        // The second test also covers a hook that agrees without filling in a usable server.
        if (!ok || !server.isConfigured())
            return false;
        // The server is saved before the password is settled. If the password prompt is then
        // cancelled, the next SignOn() skips the logon and asks for the password only.
        if (!zk::SaveMailSettings(server))
            throw zk::AppError(zk::RuntimeError::PathFileAccess, zk::kRuntimeSource,
                               QStringLiteral("The mail settings could not be saved."));
        // A password is remembered only along with a user name, since Recall() below is reached
        // only when there is one.
        if (remember && !password.isEmpty() && !server.user.isEmpty())
            zk::MailPassword::Remember(password);
    }
    // Skipped when the logon has just supplied a password or when the server has no user name. A
    // user name entered with a blank password does come through here.
    if (!server.user.isEmpty() && password.isEmpty()) {
        bool found = false;
        password = zk::MailPassword::Recall(&found);
        if (!found) {
            bool ok = false;
            password = zk::Prompts().inputSecret(zk::kAppTitle,
                                                 QStringLiteral("Password of %1 on %2:").arg(server.user, server.host), &ok);
            if (!ok)
                return false;
        }
    }
    // Without a user name an empty password is stored. Calling SignOn() again replaces the entry
    // and gives the session a new number.
    g_passwords.insert(this, password);
    m_sessionId = ++g_nextSession;
    return true;
}

// Forgets the password and sets the number back to 0, which makes the next send go through
// SignOn() again. The server settings and a remembered password are kept.
void MailSession::SignOff()
{
    g_passwords.remove(this);
    m_sessionId = 0;
}

// Gives the window's own session, created on first use as its child and so destroyed with it. Only
// direct children are searched, so a session belonging to a nested object is not taken. The window
// must not be null.
MailSession& MailSessionOf(QObject* window)
{
    auto* session = window->findChild<MailSession*>(QStringLiteral("MAPISession1"), Qt::FindDirectChildrenOnly);
    if (!session)
        session = new MailSession(window);
    return *session;
}

// Builds one message from the products listed in the table: a numbered line of comments and one
// attachment for each picture found. Errors are reported here and do not reach the caller, who
// gets no result either way.
void MailBasketProducts(MailSession& session, const QString& table)
{
    try {
        if (!IsPlainName(table))
            throw zk::AppError(zk::RuntimeError::BadFileName, zk::kRuntimeSource,
                               QStringLiteral("Bad file name or number"));
        // The inner join drops entries without a matching picture record, and Flag must be 0. With
        // no rows left the call ends silently, before any logon. The one arg() call fills in all
        // three places marked %1.
        const zk::Recordset rs = DbConnection.query(
            QStringLiteral("select %1.PictId, tblPictures.ItemCode, tblPictures.ItemName, tblPictures.Comments, "
                           "tblPictures.PictFileName, tblPictures.CoName from tblPictures inner join %1 "
                           "on tblPictures.IDPict = %1.PictId where tblPictures.Flag = 0")
                .arg(table));
        if (rs.isEmpty())
            return;
        zk::WaitCursor wait;
        QDir().mkpath(MailTempFolder());
        // A session still signed on from a cancelled message is used again without asking. The
        // explanation is shown only when no server is configured; a user who cancels just the
        // password prompt sees nothing more.
        if (session.SessionID() == 0 && !session.SignOn()) {
            wait.restore();
            if (!zk::LoadMailSettings().isConfigured())
                zk::MsgBox(QStringLiteral("This operation requires MAPI enabled application - MS Outlook and/or Outlook "
                                          "Express.\nPlease configure required application, prior to its use."),
                           zk::MsgButtons::OK, zk::MsgIcon::Information);
            RemoveMailTemp();
            return;
        }
        zk::MailMessage message;
        int n = 1;
        QString note;
        for (const QVariantList& row : rs.rows()) {
            // Reads a column of the current row by name. A null value, or an index outside the
            // row, gives empty text.
            auto field = [&rs, &row](const char* name) {
                return row.value(rs.fieldIndex(QString::fromLatin1(name))).toString();
            };
            const QString fileName = field("PictFileName");
            // A product without a usable file name, or whose file is not there, is left out of
            // both the note and the attachments.
            if (fileName.isEmpty() || !zk::IsSafeFileName(fileName))
                continue;
            const QString picture = zk::FindCaseInsensitive(QDir(DataFolderPath).filePath(fileName));
            if (!QFileInfo(picture).isFile())
                continue;
            note += QStringLiteral(" %1. %2\r\n").arg(n).arg(field("Comments"));
            // The shrinking service is optional. Without it, or when it returns an empty path, the
            // original picture is attached.
            QString path = External().ShrinkJpegForMail ? External().ShrinkJpegForMail(picture) : picture;
            if (path.isEmpty())
                path = picture;
            // Shown by code and name.
            message.attachments.append(zk::FileAttachment(path, field("ItemCode") + QLatin1Char('-') + field("ItemName")));
            ++n;
        }
        message.textBody = note;
        // The wait cursor comes off before the user has to work in the compose window.
        wait.restore();
        bool send = false;
        if (g_composeHook) {
            send = g_composeHook(message);
        } else {
            MailComposeDialog dialog(message);
            send = dialog.exec() == QDialog::Accepted;
            if (send)
                dialog.read(message);
        }
        if (!send) {
            // The user cancelled the message: the copies go, the session stays
            // signed on for the next call.
            RemoveMailTemp();
            return;
        }
        // The password is looked up by session at the moment of sending, so SignOff() may come
        // only afterwards.
        zk::WaitCursor sending;
        const zk::MailResult result = zk::SendMail(message, zk::LoadMailSettings(), g_passwords.value(&session));
        sending.restore();
        if (!result.ok) {
            // The copies can go now, because SendMail() has returned and the message is not tried
            // again.
            RemoveMailTemp();
            zk::MsgBox(QStringLiteral("The message could not be sent.\n%1").arg(result.message), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical);
            return;
        }
        session.SignOff();
    } catch (...) {
        ReportError(QStringLiteral("MailBasketProducts"), false);
        RemoveMailTemp();
    }
    // Override cursors form a stack for the whole application. After a sent message or an error
    // all of them are taken off, including one the caller may have set; the early returns above do
    // not pass here.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

// Returns true only when the message was sent. The message is changed in place by the sender rule,
// the hook or the compose window, and the caller keeps those changes even when the result is
// false.
bool ComposeAndSendMessage(MailSession& session, zk::MailMessage& message)
{
    try {
        if (session.SessionID() == 0 && !session.SignOn()) {
            if (!zk::LoadMailSettings().isConfigured())
                zk::MsgBox(QStringLiteral("This operation requires MAPI enabled application - MS Outlook and/or Outlook "
                                          "Express.\nPlease configure required application, prior to its use."),
                           zk::MsgButtons::OK, zk::MsgIcon::Information);
            return false;
        }
        // Loaded after the logon, which may only just have saved the server.
        const zk::MailSettings server = zk::LoadMailSettings();
        // Hidden recipients: the visible one is the sender.
        if (message.to.isEmpty() && !message.bcc.isEmpty()) {
            // The sender address comes first, the user name second. A user name that is no mail
            // address is not used, and To then stays empty for the user to fill in.
            const QString own = server.from.isEmpty() ? server.user : server.from;
            if (zk::IsValidMailAddress(own))
                message.to << own;
        }
        bool send = false;
        if (g_composeHook) {
            send = g_composeHook(message);
        } else {
            MailComposeDialog dialog(message);
            send = dialog.exec() == QDialog::Accepted;
            if (send)
                dialog.read(message);
        }
        if (!send)
            return false;
        // The compose window has checked its addresses already, but a hook has not, so every list
        // is checked again before sending.
        for (const QString& a : message.to + message.cc + message.bcc)
            if (!zk::IsValidMailAddress(a)) {
                zk::MsgBox(QStringLiteral("\"%1\" is not a valid e-mail address.").arg(a), zk::MsgButtons::OK,
                           zk::MsgIcon::Exclamation);
                return false;
            }
        zk::WaitCursor sending;
        const zk::MailResult result = zk::SendMail(message, server, g_passwords.value(&session));
        sending.restore();
        if (!result.ok) {
            zk::MsgBox(QStringLiteral("The message could not be sent.\n%1").arg(result.message), zk::MsgButtons::OK,
                       zk::MsgIcon::Critical);
            return false;
        }
        session.SignOff();
        return true;
    } catch (...) {
        ReportError(QStringLiteral("ComposeAndSendMessage"), false);
        return false;
    }
}
