/*
 * Lets the user pick a folder, turns it into a workbook path and starts the export with it. The
 * Browse handler fills the path box, and the OK handler copies that path to the shared
 * WorkbookPath, runs RunExport to its end and closes the window. While the export runs, m_running
 * makes the handlers and both ways of closing the dialog do nothing.
 */
#include "spreadsheet/FrmDCatlog.h"

#include "spreadsheet/ExportRun.h"
#include "spreadsheet/SheetState.h"

#include "platform/Prompt.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

FrmDCatlog::FrmDCatlog(QWidget* parent)
    : QDialog(parent), m_form(this, 6225, 2490)
{
    setWindowTitle(QStringLiteral("Export to Excel"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    static const zk::ControlSpec kLayout[] = {
        {zk::Ctl::Frame3D, "SSFrame5", {0, 0, 6015, 1215}, "Save File"},
        {zk::Ctl::Label, "Label2", {120, 525, 855, 255}, "Path", {}, {}, "SSFrame5"},
        {zk::Ctl::TextBox, "TxtFilePath", {1080, 525, 4455, 285}, {}, {}, {}, "SSFrame5"},
        {zk::Ctl::Button3D, "SSCommand1", {5520, 480, 375, 375}, "...", {}, {}, "SSFrame5"},
        {zk::Ctl::Button3D, "SSCmdGO", {3360, 1440, 1215, 855}, "&OK", "click to update"},
        {zk::Ctl::Button3D, "CmdCancel", {4800, 1440, 1215, 855}, "&Cancel", "click to skip saving"},
    };
    m_form.build(kLayout);
    m_form.setResizeEnabled(false);
    // Must follow build, so that the size being frozen is the one the layout produced.
    setFixedSize(size());
    TxtFilePath = m_form.get<QLineEdit>(QStringLiteral("TxtFilePath"));
    SSCommand1 = m_form.get<QPushButton>(QStringLiteral("SSCommand1"));
    SSCmdGO = m_form.get<QPushButton>(QStringLiteral("SSCmdGO"));
    CmdCancel = m_form.get<QPushButton>(QStringLiteral("CmdCancel"));
    // The user cannot type a path; it comes from Browse, which also makes sure that its folder
    // exists.
    TxtFilePath->setReadOnly(true);
    QFont ok(QStringLiteral("Verdana"), 9);
    ok.setBold(true);
    SSCmdGO->setFont(ok);
    SSCmdGO->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    QFont cancel(QStringLiteral("Verdana"));
    cancel.setPointSizeF(8.25);
    cancel.setBold(true);
    CmdCancel->setFont(cancel);
    CmdCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter would then press
    // one of them. With this off, Enter does not start the export by accident.
    SSCmdGO->setAutoDefault(false);
    CmdCancel->setAutoDefault(false);
    SSCommand1->setAutoDefault(false);
    connect(SSCommand1, &QPushButton::clicked, this, [this] { SSCommand1_Click(); });
    connect(SSCmdGO, &QPushButton::clicked, this, [this] { SSCmdGO_Click(); });
    connect(CmdCancel, &QPushButton::clicked, this, [this] { CmdCancel_Click(); });
}

void FrmDCatlog::SSCommand1_Click()
{
    if (m_running)
        return;
    const QString folder = zk::Prompts().browseFolder(QStringLiteral("Specify Location of the Excel Files"), QString());
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    const QString exportFolder = QDir(folder).filePath(QStringLiteral("Excel"));
    // ProposedWorkbookPath only composes a name inside this subfolder, so the subfolder has to
    // exist before the path is offered.
    if (!QFileInfo(exportFolder).isDir() && !QDir(folder).mkdir(QStringLiteral("Excel"))) {
        zk::MsgBox(QStringLiteral("The folder \"%1\" cannot be created.").arg(QDir::toNativeSeparators(exportFolder)),
                   zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
        return;
    }
    TxtFilePath->setText(QDir::toNativeSeparators(ProposedWorkbookPath(folder)));
}

void FrmDCatlog::SSCmdGO_Click()
{
    if (m_running)
        return;
    if (TxtFilePath->text().trimmed().isEmpty()) {
        zk::MsgBox(QStringLiteral("Enter the File Path."), zk::MsgButtons::OK, zk::MsgIcon::Critical, zk::kAppTitle);
        return;
    }
    // Undoes the native separators that Browse put in for display.
    WorkbookPath = QDir::fromNativeSeparators(TxtFilePath->text());
    // RunExport blocks this handler, but the boxes it shows still process events. The flag keeps a
    // second click or a close from getting through meanwhile.
    m_running = true;
    SSCommand1->setEnabled(false);
    SSCmdGO->setEnabled(false);
    CmdCancel->setEnabled(false);
    RunExport();
    m_running = false;
    // Closes as accepted whether or not a file was saved; RunExport has already shown the
    // failures.
    done(QDialog::Accepted);
}

void FrmDCatlog::CmdCancel_Click()
{
    if (!m_running)
        done(QDialog::Rejected);
}

void FrmDCatlog::closeEvent(QCloseEvent* event)
{
    if (m_running)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

// Escape arrives here and not at closeEvent, so it needs the same guard.
void FrmDCatlog::reject()
{
    if (!m_running)
        QDialog::reject();
}
