/*
 * Shows the progress window of a publishing run and drives that run. The constructor builds the
 * labels, grid and buttons first and then creates the run with the window as its second argument.
 * The first show queues Form_Activate, which executes PublishPresentation to its end. While that
 * call is active, clicks and close requests can only ask the run to stop, and a wish to close is
 * remembered until the call returns. WriteRunLog stands apart from the window and saves the run's
 * log text, preferring the output folder over the work folder.
 */
#include "publishing/FrmProgress.h"

#include "platform/FileWriter.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/Error.h"
#include "platform/Prompt.h"
#include "platform/Shell.h"
#include "platform/Yield.h"
#include "presentations/StartPage.h"
#include "publishing/PublishedNames.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace zk::publishing {

FrmProgress::FrmProgress(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmProgress"));
    setWindowTitle(QStringLiteral("Publish  Presentation"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSizeF(6.75);
    setFont(f);

    auto* outer = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    m_label1 = new QLabel(this);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setTextFormat(Qt::PlainText);   // names the output folder
    m_label1->setWordWrap(true);
    m_label3 = new QLabel(this);
    m_label3->setObjectName(QStringLiteral("Label3"));
    m_label3->setWordWrap(true);
    m_label3->hide();
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar counts tenths of a percent, so a value of 375 fills 37.5 % of it and the text reads
    // 37%.
    m_bar->setRange(0, 1000);
    m_bar->setValue(0);
    m_bar->setFormat(QStringLiteral("%p%"));
    left->addWidget(m_label1);
    left->addWidget(m_label3);
    left->addWidget(m_bar);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    left->addWidget(line);

    auto* grid = new QGridLayout;
    QFont bold = f;
    bold.setBold(true);
    auto header = [&](const QString& text, int labelIndex, int column) {
        auto* l = new QLabel(text, this);
        l->setObjectName(QStringLiteral("Label2_%1").arg(labelIndex));
        l->setFont(bold);
        l->setStyleSheet(QStringLiteral("color: #000080;"));
        grid->addWidget(l, 0, column);
    };
    header(QStringLiteral("Status"), 8, 1);
    header(QStringLiteral("Count"), 9, 2);
    // Rows top to bottom with the indices of their caption, status and count labels.
    struct RowDef { StatusRow row; int caption, status, count; };
    // Rows stand in display order, while the label numbers follow their own scheme: Thumbnails is
    // fourth from the top but owns Label2_7, Label2_17 and Label2_25. Reordering the entries moves
    // rows on screen without changing any object name.
    const RowDef rows[] = {{StatusRow::Validating, 0, 10, 18},     {StatusRow::NavigationMenu, 1, 11, 19},
                           {StatusRow::FullSizeGraphics, 3, 12, 20}, {StatusRow::Thumbnails, 7, 17, 25},
                           {StatusRow::ViewPages, 2, 13, 21},      {StatusRow::DetailPages, 4, 14, 22},
                           {StatusRow::SlideShow, 5, 15, 23},      {StatusRow::SearchPage, 6, 16, 24}};
    // Grid row 0 already holds the Status and Count headers.
    int r = 1;
    for (const RowDef& d : rows) {
        auto* caption = new QLabel(StatusRowCaption(d.row), this);
        caption->setObjectName(QStringLiteral("Label2_%1").arg(d.caption));
        caption->setFont(bold);
        auto* status = new QLabel(this);
        status->setObjectName(QStringLiteral("Label2_%1").arg(d.status));
        status->setMinimumWidth(90);
        auto* count = new QLabel(this);
        count->setObjectName(QStringLiteral("Label2_%1").arg(d.count));
        count->setMinimumWidth(90);
        grid->addWidget(caption, r, 0);
        grid->addWidget(status, r, 1);
        grid->addWidget(count, r, 2);
        // The cells are stored by enum value, not by grid row, because setStatusCell and
        // setCountCell look them up that way.
        m_status[size_t(d.row)] = status;
        m_count[size_t(d.row)] = count;
        ++r;
    }
    left->addLayout(grid);
    outer->addLayout(left, 1);

    auto* buttons = new QVBoxLayout;
    const char* texts[] = {"&Stop !!!", "&Log File", "&Preview", "E&xit"};
    const char* tips[] = {"click to stop catalog building process", "click to view log file",
                          "click to preview catalog / brochure", "click to exit "};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(QString::fromLatin1(texts[i]), this);
        b->setObjectName(QStringLiteral("CmdStop_%1").arg(i));
        b->setToolTip(QString::fromLatin1(tips[i]));
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // press one of them, for instance Stop in the middle of a run.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, i] { CmdStop_Click(i); });
        m_buttons[size_t(i)] = b;
    }
    // Top to bottom: Log File, Stop, Preview, Exit.
    for (int i : {1, 0, 2, 3})
        buttons->addWidget(m_buttons[size_t(i)]);
    buttons->addStretch(1);
    outer->addLayout(buttons);

    // A failure in the styling is reported and swallowed here, so the window still opens and the
    // run is still created below.
    try {
        ApplyFormStyle(this);
    } catch (...) {
        ReportError(QStringLiteral("FrmProgress.Form_Load"), false);
    }
    // The common look wraps labels; each cell of the status grid keeps its
    // text on one line, so the grid is as wide as its longest caption.
    for (QLabel* cell : findChildren<QLabel*>())
        if (cell != m_label1 && cell != m_label3)
            cell->setWordWrap(false);
    m_run = std::make_unique<PublishRun>(DbConnection, this);
}

FrmProgress::~FrmProgress() = default;

void FrmProgress::setStatusCell(StatusRow row, const QString& text)
{
    m_status[size_t(row)]->setText(text);
}

void FrmProgress::setCountCell(StatusRow row, const QString& text)
{
    m_count[size_t(row)]->setText(text);
}

void FrmProgress::setProgress(int tenths)
{
    // QProgressBar ignores a value outside its range, so without the clamp 1004 would leave the
    // bar at its previous position instead of full.
    m_bar->setValue(std::clamp(tenths, 0, 1000));
}

void FrmProgress::setStatusLine(const QString& text)
{
    m_label1->setText(text);
}

void FrmProgress::processEvents()
{
    zk::DoEvents();
}

void FrmProgress::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer lets showEvent return before the long run begins. A later show, once the run
    // has started, queues nothing.
    if (!m_run->state().RunStarted)
        QTimer::singleShot(0, this, [this] { Form_Activate(); });
}

void FrmProgress::Form_Activate()
{
    // One window performs one run: RunStarted blocks a repeat after the run, and m_running blocks
    // re-entry from events handled during it.
    if (m_run->state().RunStarted || m_running)
        return;
    m_running = true;
    for (QPushButton* b : m_buttons)
        b->setEnabled(true);
    m_run->PublishPresentation();
    m_running = false;
    // The outcome goes into shared state, where it can still be read after this window is gone.
    PublishRunStopped = m_run->end() == RunEnd::Stopped;
    // A run that stopped or failed inside a step leaves no step "Executing".
    for (QLabel* cell : m_status)
        if (cell->text() == QLatin1String("Executing"))
            cell->clear();
    // With the run over there is nothing left to stop, while the log, the preview and Exit stay
    // available.
    m_buttons[0]->setEnabled(false);
    for (int i = 1; i < 4; ++i)
        m_buttons[size_t(i)]->setEnabled(true);
    // Carries out an Exit or close request made during the run. The call is qualified because this
    // class's own reject() only requests a stop and would leave the window open.
    if (m_closeAfterRun)
        QDialog::reject();
}

void FrmProgress::CmdStop_Click(int index)
{
    // Exceptions must not leave a slot called by Qt, so every button action ends in the handler
    // below.
    try {
        switch (index) {
        case 0: m_run->requestStop(); break;
        case 1: {
            QString note;
            const QString path = WriteRunLog(m_run->state(), &note);
            // The note is empty when the log reached the output folder, and then no message
            // appears. The exclamation icon is kept for a log that has text but could be written
            // nowhere; an empty log or a fallback to the work folder is mere information.
            if (!note.isEmpty())
                zk::MsgBox(note, zk::MsgButtons::OK,
                           path.isEmpty() && !m_run->state().LogText.isEmpty() ? zk::MsgIcon::Exclamation
                                                                               : zk::MsgIcon::Information);
            if (!path.isEmpty())
                zk::ShellOpen(path);
            break;
        }
        case 2: {
            const QVariant kind = m_run->db().scalar(
                QStringLiteral("SELECT Catalogtype FROM CustomCD WHERE ProjectId = ?"), {m_run->state().RunProjectId});
            // Without a catalogue type for the project no start page can be chosen, so Preview
            // does nothing.
            if (kind.isValid() && !kind.isNull())
                OpenPresentationStartPage(m_run->state().OutputPath, kind.toInt());
            break;
        }
        case 3:
            // Closing now would take the window away beneath the active PublishPresentation call,
            // so Exit asks for a stop and Form_Activate closes the window afterwards.
            if (m_running) {
                m_run->requestStop();
                m_closeAfterRun = true;
            } else {
                QDialog::reject();
            }
            break;
        default: break;
        }
    } catch (...) {
        ReportError(QStringLiteral("FrmProgress.CmdStop_Click"), false);
    }
}

void FrmProgress::keyPressEvent(QKeyEvent* event)
{
    // Escape is taken here because QDialog's own handling would turn it into reject().
    if (event->key() == Qt::Key_Escape) {
        CmdStop_Click(0);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmProgress::reject()
{
    // Esc reaches here too: it is Stop, never a close.
    m_run->requestStop();
}

void FrmProgress::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        m_run->requestStop();
        m_closeAfterRun = true;
        // Ignoring the event keeps the window open until Form_Activate sees m_closeAfterRun.
        event->ignore();
        return;
    }
    // Once the run has ended the close box unloads the window, as Exit does
    // (QDialog's own handling would go through reject(), which is Stop).
    done(QDialog::Rejected);
    event->accept();
}

// Returns the path written, or an empty string if the log is empty or no folder accepted it. The
// optional note is cleared first and stays empty only when the output folder took the file.
QString WriteRunLog(const RunState& state, QString* note)
{
    if (note)
        note->clear();
    if (state.LogText.isEmpty()) {
        if (note)
            *note = QStringLiteral("The log is empty.");
        return QString();
    }
    const QByteArray bytes = state.LogText.toUtf8();
    const QString output = state.OutputPath;
    QString outputReason;
    if (!output.isEmpty()) {
        if (QFileInfo(output).isDir()) {
            const QString path = QDir(output).filePath(PubNames::LogFile);
            if (zk::WriteFileReplacing(path, bytes, &outputReason))
                return path;
            // Path and cause are joined here because the notes below insert outputReason as a
            // single argument, as in "folder/file: cause".
            outputReason = QDir::toNativeSeparators(path) + QStringLiteral(": ") + outputReason;
        } else {
            outputReason = QDir::toNativeSeparators(output) + QStringLiteral(": the folder does not exist");
        }
    }
    // Fallback target, also used directly when the run has no output path; outputReason is then
    // empty and the note mentions one place only.
    const QString work = WorkFolderPath.isEmpty() ? TempFolderPath : WorkFolderPath;
    const QString path = QDir(work).filePath(PubNames::LogFile);
    QString reason;
    bool written = false;
    if (QDir().mkpath(work))
        written = zk::WriteFileReplacing(path, bytes, &reason);
    else
        reason = QStringLiteral("the folder cannot be created");
    // The note depends on two facts: whether this second write succeeded, and whether an output
    // folder failed before it. If the output folder is missing and the work folder accepts the
    // file, written is true and outputReason is filled, so the second text names both places.
    if (note) {
        const QString there = QDir::toNativeSeparators(path);
        if (written && outputReason.isEmpty())
            *note = QStringLiteral("The log file was written to %1.").arg(there);
        else if (written)
            *note = QStringLiteral("The log file could not be written to %1.\nIt was written to %2.").arg(outputReason, there);
        else if (outputReason.isEmpty())
            *note = QStringLiteral("The log file could not be written to %1: %2.").arg(there, reason);
        else
            *note = QStringLiteral("The log file could not be written to %1,\nnor to %2: %3.").arg(outputReason, there, reason);
    }
    return written ? path : QString();
}

}  // namespace zk::publishing
