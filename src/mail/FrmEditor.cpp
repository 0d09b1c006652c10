#include "mail/FrmEditor.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "imaging/PageLayout.h"
#include "imaging/PictureDocument.h"
#include "imaging/PictureHelpers.h"
#include "imaging/PictureIO.h"
#include "mail/InlinePictures.h"
#include "mail/MailClient.h"
#include "mail/WrappingToolBar.h"
#include "platform/FileWriter.h"
#include "platform/Mail.h"
#include "platform/Prompt.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QFontDialog>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kHtmlFilter = QStringLiteral("HTML (*.html)|*.html|All Files (*.*)|*.*|");

std::function<bool()> g_tableDialogHook;

// Counts a command of the editor as running for as long as it lives.
class CommandScope {
public:
    explicit CommandScope(int& running) : m_running(running) { ++m_running; }
    ~CommandScope() { --m_running; }
    CommandScope(const CommandScope&) = delete;
    CommandScope& operator=(const CommandScope&) = delete;

private:
    int& m_running;
};

// The rich view: what is pasted or dropped into it from outside is laid out
// by the page worker before it is inserted where the cursor was; what the
// worker refuses is not inserted and the sentence that says why is shown.
class PageEditor : public QTextEdit {
protected:
    void insertFromMimeData(const QMimeData* source) override
    {
        if (!source)
            return;
        const bool plain = !(source->hasHtml() && acceptRichText());
        const QString text = plain ? source->text() : source->html();
        if (text.isEmpty()) {
            QTextEdit::insertFromMimeData(source);
            return;
        }
        // The clipboard's data may change meanwhile: what was pasted is kept.
        auto copy = std::make_shared<QMimeData>();
        if (plain)
            copy->setText(text);
        else
            copy->setHtml(text);
        const QTextCursor at = textCursor();
        // Dropped, like a page still being prepared, when the view is given another page.
        auto* pending = new QObject(this);
        pending->setObjectName(QStringLiteral("zkPendingPage"));
        auto insert = [this, pending, copy, at](const PageLayout::Answer& answer) {
            if (pending->objectName().isEmpty())
                return;
            pending->setObjectName(QString());
            pending->deleteLater();
            if (!answer.fits) {
                zk::MsgBox(answer.reason + QStringLiteral("\nNothing was pasted."), zk::MsgButtons::OK,
                           zk::MsgIcon::Exclamation);
                return;
            }
            if (isReadOnly())
                return;
            setTextCursor(at);
            QTextEdit::insertFromMimeData(copy.get());
        };
        PageLayout::Check(text, plain, PageLayout::SettingsOf(this), pending, insert);
    }
};

}  // namespace

// ---- Table markup and the newsletter message -------------------------------------

namespace zk::mail {

QString BuildTableWizardHtml(const QString& align, const QString& border, const QString& spacing,
                             const QString& padding, const QString& rows, const QString& columns)
{
    QString html = QStringLiteral("<Table");
    if (!align.isEmpty())
        html += QStringLiteral(" align=\"") + align + QStringLiteral("\"");
    if (!spacing.isEmpty())
        html += QStringLiteral(" cellspacing=\"") + spacing + QStringLiteral("\"");
    if (!padding.isEmpty())
        html += QStringLiteral(" cellpadding=\"") + padding + QStringLiteral("\"");
    if (!border.isEmpty())
        html += QStringLiteral(" border=\"") + border + QStringLiteral("\"");
    html += QStringLiteral(" width=75%>") + CRLF;
    // Counts that are no whole number count as none; a table of thousands of
    // rows or columns is not a mail table.
    const int rowCount = qBound(0, rows.trimmed().toInt(), 1000);
    const int columnCount = qBound(0, columns.trimmed().toInt(), 100);
    QString body;
    for (int c = 0; c < columnCount; ++c)
        body += QStringLiteral("      <TD></TD>") + CRLF;
    for (int r = 0; r < rowCount; ++r)
        html += QStringLiteral("   <TR>") + CRLF + body + QStringLiteral("   </TR>") + CRLF;
    return html + QStringLiteral("</Table>") + CRLF;
}

std::optional<zk::MailMessage> BuildNewsletterMessage(const QString& html, const QString& recipients,
                                                      const zk::XArray& attachments, QString* problem,
                                                      const QString& pageFolder, QList<PictureLeftBehind>* left)
{
    zk::MailMessage m;
    QString list = recipients;
    list.replace(QLatin1Char(';'), QLatin1Char(','));
    for (const QString& part : list.split(QLatin1Char(','))) {
        const QString address = part.trimmed();
        if (address.isEmpty())
            continue;
        if (!zk::IsValidMailAddress(address)) {
            if (problem)
                *problem = QStringLiteral("\"%1\" is not a valid e-mail address.").arg(address);
            return std::nullopt;
        }
        m.bcc << address;
    }
    InlinedPage page = InlineLocalPictures(html, pageFolder);
    m.htmlBody = std::move(page.html);
    m.attachments = std::move(page.pictures);
    if (left)
        *left = std::move(page.left);
    if (attachments.Count(1) > 0 && attachments.Count(2) >= 3) {
        for (int row = attachments.LowerBound(1); row <= attachments.UpperBound(1); ++row) {
            const QString path = attachments.Value(row, 2).toString();
            const QFileInfo file(path);
            if (!file.exists() || !file.isFile() || file.isHidden())
                continue;
            m.attachments << zk::FileAttachment(path.trimmed(), attachments.Value(row, 1).toString());
        }
    }
    return m;
}

QString PicturesLeftBehindText(const QList<PictureLeftBehind>& left)
{
    constexpr int kNamed = 12;
    QString text = left.size() == 1 ? QStringLiteral("This picture of the page will not be sent with the mail:\n")
                                    : QStringLiteral("These pictures of the page will not be sent with the mail:\n");
    for (qsizetype i = 0; i < left.size() && i < kNamed; ++i) {
        // The file's name as the page gives it (a long path is shortened in front).
        QString address = left.at(i).address;
        if (address.size() > 80)
            address = QStringLiteral("\u2026") + address.right(79);
        text += QStringLiteral("\n%1: %2").arg(address, left.at(i).reason);
    }
    if (left.size() > kNamed)
        text += QStringLiteral("\n... and %1 more").arg(left.size() - kNamed);
    return text + QStringLiteral("\n\nThe mail goes without them (their places are taken out of it). Send it?");
}

}  // namespace zk::mail

// ---- frmTableWizard -------------------------------------------------------------

frmTableWizard::frmTableWizard(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTableWizard"));
    setWindowTitle(QStringLiteral("Table Editor"));
    Combo1 = new QComboBox;
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    Combo1->setCurrentText(QStringLiteral("Left"));
    auto line = [](const char* name, const char* text) {
        auto* e = new QLineEdit(QString::fromLatin1(text));
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    combo2 = line("combo2", "1");
    combo3 = line("combo3", "1");
    combo4 = line("combo4", "1");
    Text2 = line("Text2", "3");
    Text1 = line("Text1", "3");
    auto* frame = new QGroupBox(QStringLiteral("Table Setup:"));
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Align:"), Combo1);
    form->addRow(QStringLiteral("Border:"), combo2);
    form->addRow(QStringLiteral("Cell Spacing:"), combo3);
    form->addRow(QStringLiteral("Cell Padding:"), combo4);
    form->addRow(QStringLiteral("# Of Rows:"), Text2);
    form->addRow(QStringLiteral("# Of Columns:"), Text1);
    auto* insert = new QPushButton(QStringLiteral("&Insert"));
    insert->setObjectName(QStringLiteral("Command1"));
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"));
    cancel->setObjectName(QStringLiteral("Command2"));
    connect(insert, &QPushButton::clicked, this, &frmTableWizard::Command1_Click);
    connect(cancel, &QPushButton::clicked, this, &frmTableWizard::Command2_Click);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(insert);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    ApplyFormStyle(this);
}

void frmTableWizard::Command1_Click()
{
    TableWizardHtml = zk::mail::BuildTableWizardHtml(Combo1->currentText(), combo2->text(), combo3->text(),
                                                     combo4->text(), Text2->text(), Text1->text());
    m_inserted = true;
    accept();
}

void frmTableWizard::Command2_Click()
{
    reject();
}

// ---- FrmEditor ------------------------------------------------------------------

void FrmEditor::SetTableDialogHook(std::function<bool()> hook)
{
    g_tableDialogHook = std::move(hook);
}

FrmEditor::FrmEditor(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(QStringLiteral("FrmEditor"));
    setWindowTitle(QStringLiteral("Editor"));
    // The user may make it larger or smaller; the tool bar takes as many rows
    // as the width leaves it, so every button stays in view.
    setSizeGripEnabled(true);
    resize(760, 560);
    auto* bar = new QMenuBar;
    auto* tools = new WrappingToolBar;
    tools->setObjectName(QStringLiteral("Toolbar1"));
    m_editor = new PageEditor;
    UseGuardedPictures(m_editor);
    m_editor->setObjectName(QStringLiteral("Editor"));
    m_editor->setAcceptRichText(true);
    m_source = new QPlainTextEdit;
    m_source->setObjectName(QStringLiteral("SourceView"));
    m_tabs = new QTabWidget;
    m_tabs->addTab(m_editor, QStringLiteral("Design"));
    m_tabs->addTab(m_source, QStringLiteral("HTML Source"));
    m_editor->installEventFilter(this);
    m_source->installEventFilter(this);
    connect(m_editor, &QTextEdit::textChanged, this, [this] {
        if (!m_loading && !m_pageRefused)
            m_sourceCurrent = false;
    });
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] {
        if (m_loading || m_source->isReadOnly())
            return;
        m_sourceText = m_source->toPlainText();
        m_sourceCurrent = true;
        m_richStale = true;
    });
    // Each view is filled when it is shown: a page opened is laid out by the
    // rich view only, its source when the user turns to it.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && (!m_sourceCurrent || !m_sourceShown))
            fillSourceView();
        else if (index == 0 && m_richStale)
            fillRichView();
    });
    buildMenus(bar, tools);
    // Another window of the program taking the focus means the user went
    // elsewhere, unless a command of this window opened it (its file dialogs,
    // boxes, the send dialog). Menus and tool tips are part of this window.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &FrmEditor::noteActiveWindow);

    auto* send = new QPushButton(QStringLiteral("&Send"));
    send->setObjectName(QStringLiteral("CmdSend"));
    send->setToolTip(QStringLiteral("click to send mail"));
    send->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("cmdClose"));
    close->setToolTip(QStringLiteral("click to cancel and exit"));
    close->setAutoDefault(false);
    connect(send, &QPushButton::clicked, this, &FrmEditor::CmdSend_Click);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(send);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(bar);
    layout->addWidget(tools);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    ApplyFormStyle(this);
    // The window is never made so small that a row of the tool bar is cut: at
    // its narrowest the bar's rows, the menu bar, the page and the buttons all
    // fit, and wider the bar needs no more rows.
    ensurePolished();
    const int narrowest = tools->narrowestWidth() + layout->contentsMargins().left() + layout->contentsMargins().right();
    setMinimumSize(narrowest, layout->totalMinimumHeightForWidth(narrowest));
    XAttach.ReDim(1, 0, 0, 2);
}

FrmEditor::~FrmEditor() = default;

void FrmEditor::buildMenus(QMenuBar* bar, WrappingToolBar* tools)
{
    auto item = [this](QMenu* menu, const QString& caption, const QString& key, const QKeySequence& shortcut = {}) {
        QAction* a = menu->addAction(caption);
        if (!shortcut.isEmpty())
            a->setShortcut(shortcut);
        connect(a, &QAction::triggered, this, [this, key] { RunCommand(key); });
        return a;
    };
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    item(file, QStringLiteral("&New"), QStringLiteral("new"), QKeySequence(QStringLiteral("Ctrl+N")));
    item(file, QStringLiteral("&Open"), QStringLiteral("open"), QKeySequence(QStringLiteral("Ctrl+O")));
    file->addSeparator();
    item(file, QStringLiteral("&Save"), QStringLiteral("save"), QKeySequence(QStringLiteral("Ctrl+S")));
    item(file, QStringLiteral("&Print"), QStringLiteral("print"), QKeySequence(QStringLiteral("Ctrl+P")));
    file->addSeparator();
    connect(file->addAction(QStringLiteral("E&xit")), &QAction::triggered, this, &QDialog::reject);

    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    item(edit, QStringLiteral("&Undo"), QStringLiteral("undo"), QKeySequence(QStringLiteral("Ctrl+Z")));
    item(edit, QStringLiteral("Redo"), QStringLiteral("redo"));
    edit->addSeparator();
    item(edit, QStringLiteral("Cu&t"), QStringLiteral("cut"), QKeySequence(QStringLiteral("Ctrl+X")));
    item(edit, QStringLiteral("&Copy"), QStringLiteral("copy"), QKeySequence(QStringLiteral("Ctrl+C")));
    item(edit, QStringLiteral("&Paste"), QStringLiteral("paste"), QKeySequence(QStringLiteral("Ctrl+V")));
    edit->addSeparator();
    item(edit, QStringLiteral("Select &All"), QStringLiteral("select all"), QKeySequence(QStringLiteral("Ctrl+A")));
    item(edit, QStringLiteral("&Delete"), QStringLiteral("delete"), QKeySequence(QKeySequence::Delete));
    edit->addSeparator();
    item(edit, QStringLiteral("&Find"), QStringLiteral("find"), QKeySequence(QStringLiteral("Ctrl+F")));

    QMenu* format = bar->addMenu(QStringLiteral("F&ormat"));
    item(format, QStringLiteral("&Left"), QStringLiteral("left"));
    item(format, QStringLiteral("&Right"), QStringLiteral("right"));
    item(format, QStringLiteral("&Center"), QStringLiteral("center"));
    format->addSeparator();
    item(format, QStringLiteral("&Bold"), QStringLiteral("bold"));
    item(format, QStringLiteral("&Italic"), QStringLiteral("italic"));
    item(format, QStringLiteral("&Underline"), QStringLiteral("underline"));
    format->addSeparator();
    item(format, QStringLiteral("I&ndent"), QStringLiteral("indent"));
    item(format, QStringLiteral("&Outdent"), QStringLiteral("outdent"));
    format->addSeparator();
    item(format, QStringLiteral("Unor&dered List"), QStringLiteral("unorder"));
    item(format, QStringLiteral("Ordered Li&st"), QStringLiteral("order"));

    QMenu* font = bar->addMenu(QStringLiteral("Fo&nt"));
    item(font, QStringLiteral("&Dialog"), QStringLiteral("font"));
    item(font, QStringLiteral("&Remove"), QStringLiteral("remove format"));
    font->addSeparator();
    item(font, QStringLiteral("&Normal"), QStringLiteral("normal"));
    for (int h = 1; h <= 6; ++h)
        item(font, QStringLiteral("H%1").arg(h), QStringLiteral("h%1").arg(h));

    QMenu* toolsMenu = bar->addMenu(QStringLiteral("&Tools"));
    item(toolsMenu, QStringLiteral("&Table Dialog"), QStringLiteral("table"));
    item(toolsMenu, QStringLiteral("&Image Dialog"), QStringLiteral("image"));

    // The tool bar: keys and tips, separators between the groups.
    const char* const buttons[][2] = {
        {"new", "New"}, {"open", "Open"}, {"save", "Save"}, {"print", "Print"}, {nullptr, nullptr},
        {"cut", "Cut"}, {"copy", "Copy"}, {"paste", "Paste"}, {"find", "Find"}, {nullptr, nullptr},
        {"undo", "Undo"}, {"redo", "Redo"}, {nullptr, nullptr},
        {"table", "Table Dialog"}, {"image", "Image Dialog"}, {nullptr, nullptr},
        {"bold", "Bold"}, {"italic", "Italic"}, {"underline", "Underline"}, {nullptr, nullptr},
        {"left", "Left"}, {"center", "Center"}, {"right", "Right"}, {nullptr, nullptr},
        {"order", "Ordered List"}, {"unorder", "UnOrdered List"}, {nullptr, nullptr},
        {"indent", "Indent"}, {"outdent", "Outdent"}, {nullptr, nullptr},
        {"font", "Font Dialog"}, {"normal", "Normal"},
    };
    for (const auto& b : buttons) {
        if (!b[0]) {
            tools->addSeparator();
            continue;
        }
        const QString key = QString::fromLatin1(b[0]);
        QAction* a = tools->addTool(key, QString::fromLatin1(b[1]));
        connect(a, &QAction::triggered, this, [this, key] { RunCommand(key); });
    }
}

QString FrmEditor::DocumentHTML() const
{
    return m_sourceCurrent ? m_sourceText : m_editor->toHtml();
}

void FrmEditor::SetDocumentHTML(const QString& html, const QString& pageFile)
{
    m_sourceText = html;
    m_sourceCurrent = true;
    m_editor->document()->setBaseUrl(pageFile.isEmpty() ? QUrl()
                                                        : QUrl::fromLocalFile(QFileInfo(pageFile).absoluteFilePath()));
    fillRichView();
    m_sourceShown = false;
    if (m_tabs->currentIndex() == 1)
        fillSourceView();
}

bool FrmEditor::PageShown() const
{
    return !m_pageRefused;
}

void FrmEditor::fillRichView()
{
    m_loading = true;
    m_richStale = false;
    if (m_sourceText.isEmpty()) {   // a new page: nothing to lay out
        PageLayout::ForgetPendingPage(m_editor);
        m_pageRefused = false;
        m_editor->setReadOnly(false);
        m_editor->setHtml(QString());
        m_loading = false;
        return;
    }
    // Nothing to edit until the page is on show: the page worker lays it out first.
    m_pageRefused = true;
    m_editor->setReadOnly(true);
    const QString page = m_sourceText;
    PageLayout::ShowWhenLaidOut(m_editor, page, false, [this, page](const PageLayout::Answer& answer) {
        m_loading = true;
        m_pageRefused = !answer.fits;
        m_editor->setReadOnly(m_pageRefused);
        if (m_pageRefused)
            m_editor->setHtml(QStringLiteral("<p>%1</p><p>%2</p>")
                                  .arg(answer.reason.toHtmlEscaped(),
                                       QStringLiteral("The page is kept as it stands: Save writes it "
                                                      "and Send sends it unchanged.")));
        else
            m_editor->setHtml(page);
        m_loading = false;
    });
    m_loading = false;
}

void FrmEditor::fillSourceView()
{
    m_loading = true;
    if (!m_sourceCurrent) {
        m_sourceText = m_editor->toHtml();
        m_sourceCurrent = true;
    }
    QString reason;
    const bool fits = PageFitsView(m_sourceText, true, &reason);
    m_source->setReadOnly(!fits);
    m_source->setPlainText(fits ? m_sourceText
                                : reason + QStringLiteral("\nThe page is kept as it stands: Save writes it and Send "
                                                          "sends it unchanged."));
    m_sourceShown = true;
    m_loading = false;
}

void FrmEditor::Form_Activate()
{
    DocumentChanged = false;
    DocumentSaved = false;
}

void FrmEditor::noteActiveWindow(QWindow* window)
{
    if (!window || window == windowHandle() || !window->isVisible() || !isVisible() || m_commandsRunning > 0)
        return;
    if (window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return;
    m_userElsewhere = true;
}

void FrmEditor::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        if (QWidget* now = QApplication::activeWindow())
            noteActiveWindow(now->windowHandle());
    } else if (event->type() == QEvent::ActivationChange) {
        // Back from a dialog or box of its own command the marks stay; shown
        // for the first time or back from elsewhere they are cleared.
        if (m_userElsewhere && m_commandsRunning == 0)
            Form_Activate();
        m_userElsewhere = false;
    }
}

bool FrmEditor::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == m_editor || watched == m_source) && event->type() == QEvent::KeyPress)
        MarkKeyPress();
    return QDialog::eventFilter(watched, event);
}

void FrmEditor::RunCommand(const QString& key)
{
    const CommandScope running(m_commandsRunning);
    try {
        if (key == QLatin1String("new"))
            newDocument();
        else if (key == QLatin1String("open"))
            openDocument();
        else if (key == QLatin1String("save"))
            saveDocument();
        else if (key == QLatin1String("print"))
            printDocument();
        else if (key == QLatin1String("table"))
            tableCommand();
        else
            editingCommand(key);
    } catch (...) {
        ReportError(QString(), false);
    }
}

void FrmEditor::editingCommand(const QString& key)
{
    m_tabs->setCurrentIndex(0);
    if (m_pageRefused)
        return;   // the view holds no page to edit
    QTextEdit* e = m_editor;
    QTextCursor cursor = e->textCursor();
    auto mergeChar = [e](const std::function<void(QTextCharFormat&)>& change) {
        QTextCharFormat f;
        change(f);
        e->mergeCurrentCharFormat(f);
    };
    auto mergeBlock = [&cursor](const std::function<void(QTextBlockFormat&)>& change) {
        QTextBlockFormat f = cursor.blockFormat();
        change(f);
        cursor.setBlockFormat(f);
    };
    const QTextCharFormat current = e->currentCharFormat();
    if (key == QLatin1String("cut")) {
        e->cut();
    } else if (key == QLatin1String("copy")) {
        e->copy();
    } else if (key == QLatin1String("paste")) {
        e->paste();
    } else if (key == QLatin1String("undo")) {
        e->undo();
    } else if (key == QLatin1String("redo")) {
        e->redo();
    } else if (key == QLatin1String("select all")) {
        e->selectAll();
    } else if (key == QLatin1String("delete")) {
        if (cursor.hasSelection())
            cursor.removeSelectedText();
        else
            cursor.deleteChar();
    } else if (key == QLatin1String("find")) {
        bool ok = false;
        const QString text = zk::Prompts().inputText(QStringLiteral("Find"), QStringLiteral("Find what:"), QString(), &ok);
        if (ok && !text.isEmpty() && !e->find(text)) {
            e->moveCursor(QTextCursor::Start);
            e->find(text);
        }
    } else if (key == QLatin1String("image")) {
        const QString picture = zk::Prompts().openFile(QStringLiteral("Insert Picture"), QString(),
                                                       QStringLiteral("Pictures|*.jpg;*.jpeg;*.gif;*.png|All Files|*.*"));
        if (!picture.isEmpty()) {
            // Read through the picture checks; a refused picture says why, as the import does.
            PictureIO::ClearFailure();
            const QImage image = PictureIO::Decode(picture);
            if (image.isNull()) {
                ShowPictureRefusal(picture);
            } else {
                // Named by its file address, which the view looks it up by
                // whatever page it shows (a name relative to an opened page's
                // folder would be resolved against it and read again), and
                // held as the pixmap the view draws.
                const QUrl name = QUrl::fromLocalFile(QFileInfo(picture).absoluteFilePath());
                e->document()->addResource(QTextDocument::ImageResource, name, QPixmap::fromImage(image));
                QTextImageFormat format;
                format.setName(name.toString());
                cursor.insertImage(format);
                e->setTextCursor(cursor);
                e->viewport()->update();
            }
        }
    } else if (key == QLatin1String("bold")) {
        mergeChar([&current](QTextCharFormat& f) {
            f.setFontWeight(current.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
        });
    } else if (key == QLatin1String("italic")) {
        mergeChar([&current](QTextCharFormat& f) { f.setFontItalic(!current.fontItalic()); });
    } else if (key == QLatin1String("underline")) {
        mergeChar([&current](QTextCharFormat& f) { f.setFontUnderline(!current.fontUnderline()); });
    } else if (key == QLatin1String("normal") || (key.size() == 2 && key.at(0) == QLatin1Char('h') && key.at(1) >= QLatin1Char('1')
                                                  && key.at(1) <= QLatin1Char('6'))) {
        const int level = key == QLatin1String("normal") ? 0 : key.at(1).digitValue();
        cursor.beginEditBlock();
        mergeBlock([level](QTextBlockFormat& f) { f.setHeadingLevel(level); });
        QTextCursor block = cursor;
        block.select(QTextCursor::BlockUnderCursor);
        QTextCharFormat f;
        f.setFontWeight(level ? QFont::Bold : QFont::Normal);
        f.setProperty(QTextFormat::FontSizeAdjustment, level ? qMax(-1, 4 - level) : 0);
        block.mergeCharFormat(f);
        cursor.endEditBlock();
    } else if (key == QLatin1String("left")) {
        e->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    } else if (key == QLatin1String("right")) {
        e->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    } else if (key == QLatin1String("center")) {
        e->setAlignment(Qt::AlignHCenter);
    } else if (key == QLatin1String("indent")) {
        mergeBlock([](QTextBlockFormat& f) { f.setIndent(f.indent() + 1); });
    } else if (key == QLatin1String("outdent")) {
        mergeBlock([](QTextBlockFormat& f) { f.setIndent(qMax(0, f.indent() - 1)); });
    } else if (key == QLatin1String("unorder") || key == QLatin1String("order")) {
        cursor.createList(key == QLatin1String("order") ? QTextListFormat::ListDecimal : QTextListFormat::ListDisc);
    } else if (key == QLatin1String("font")) {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, current.font(), this);
        if (ok)
            mergeChar([&font](QTextCharFormat& f) { f.setFont(font); });
    } else if (key == QLatin1String("remove format")) {
        if (cursor.hasSelection())
            cursor.setCharFormat(QTextCharFormat());
        e->setCurrentCharFormat(QTextCharFormat());
    }
    // Any other key does nothing.
}

void FrmEditor::askToSaveChanges(const QString& question)
{
    if (!zk::AskYesNo(question, zk::MsgIcon::None))
        return;
    if (DocumentSaved) {
        if (!DocumentPath.isEmpty())
            writeDocument(DocumentPath);
    } else {
        saveDocument();
    }
}

void FrmEditor::newDocument()
{
    if (DocumentChanged)
        askToSaveChanges(DocumentSaved ? QStringLiteral("The file has been Changed. Do you want to save changes")
                                       : QStringLiteral("Do you want to save unsaved data?"));
    SetDocumentHTML(QString());
    DocumentSaved = false;
}

void FrmEditor::openDocument()
{
    if (DocumentChanged)
        askToSaveChanges(DocumentSaved ? QStringLiteral("The file has been Changed. Do you want to save changes")
                                       : QStringLiteral("Do you want to save changes?"));
    const QString path = zk::Prompts().openFile(QStringLiteral("Open"), QFileInfo(DocumentPath).absolutePath(), kHtmlFilter);
    if (path.trimmed().isEmpty())
        return;
    // Read as a browser reads its page: a plain file within the page limit.
    QByteArray bytes;
    QString reason;
    if (!ReadTextResource(path, kMaxPageBytes, bytes, &reason)) {
        // The document and its marks stay as they were.
        zk::MsgBox(QStringLiteral("The file %1 could not be opened.\n%2").arg(QDir::toNativeSeparators(path), reason),
                   zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
        return;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    DocumentPath = path;
    DocumentOpened = true;
    SetDocumentHTML(text, path);
    DocumentChanged = false;
    DocumentSaved = false;
}

void FrmEditor::saveDocument()
{
    DocumentSaved = true;
    const QString path = zk::Prompts().saveFile(QStringLiteral("Save"), DocumentPath, kHtmlFilter);
    if (path.trimmed().isEmpty())
        return;
    DocumentPath = path;
    if (writeDocument(path))
        DocumentChanged = false;
}

bool FrmEditor::writeDocument(const QString& path)
{
    QString reason;
    if (zk::WriteFileReplacing(path, DocumentHTML().toUtf8(), &reason))
        return true;
    zk::MsgBox(QStringLiteral("The file %1 could not be saved.\n%2").arg(QDir::toNativeSeparators(path), reason),
               zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
    return false;
}

void FrmEditor::tableCommand()
{
    bool insert = false;
    {
        // The table dialog is a window of its own: while it is up the user is elsewhere.
        const int running = std::exchange(m_commandsRunning, 0);
        const auto restore = qScopeGuard([this, running] { m_commandsRunning = running; });
        if (g_tableDialogHook) {
            insert = g_tableDialogHook();
        } else {
            frmTableWizard dialog(this);
            dialog.exec();
            insert = dialog.inserted();
        }
    }
    // Back in the editor: the marks go here already, for a platform that
    // reports the activation late or not at all.
    Form_Activate();
    m_userElsewhere = false;
    if (!insert)
        return;        // Cancel inserts nothing
    m_tabs->setCurrentIndex(0);
    if (m_pageRefused)
        return;
    m_editor->textCursor().insertHtml(TableWizardHtml);
}

void FrmEditor::printDocument()
{
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() == QDialog::Accepted)
        m_editor->document()->print(&printer);
}

void FrmEditor::CmdSend_Click()
{
    const CommandScope running(m_commandsRunning);
    try {
        if (!DocumentSaved && !DocumentOpened) {
            zk::MsgBox(QStringLiteral("Fill email campaign contents"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        QString problem;
        // Relative picture names are read from where the page on show came from.
        const QUrl page = m_editor->document()->baseUrl();
        const QString pageFolder = page.isLocalFile() ? QFileInfo(page.toLocalFile()).absolutePath() : QString();
        QList<zk::mail::PictureLeftBehind> left;
        std::optional<zk::MailMessage> message =
            zk::mail::BuildNewsletterMessage(DocumentHTML(), RecipAddresses, XAttach, &problem, pageFolder, &left);
        if (!message) {
            zk::MsgBox(problem, zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
            return;
        }
        // The user decides whether a mail goes without pictures the page shows.
        if (!left.isEmpty()
            && zk::MsgBox(zk::mail::PicturesLeftBehindText(left), zk::MsgButtons::YesNo, zk::MsgIcon::Exclamation)
                   != zk::MsgResult::Yes)
            return;
        if (!zk::mail::MailClient().ComposeAndSend) {
            zk::MsgBox(QStringLiteral("No mail client is available."), zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
            return;
        }
        zk::mail::MailClient().ComposeAndSend(this, *message);
    } catch (...) {
        ReportError(QString(), false);
    }
}
