#include "mail/FrmEditor.h"

#include "platform/ErrModule.h"
#include "core/FormStyle.h"
#include "outsidepage/OutsidePage.h"
#include "imaging/PictureDocument.h"
#include "imaging/PictureHelpers.h"
#include "imaging/PictureIO.h"
#include "mail/InlinePictures.h"
#include "mail/MailClient.h"
#include "mail/WrappingToolBar.h"
#include "platform/FileWriter.h"
#include "platform/Mail.h"
#include "platform/Prompt.h"
#include "printing/PagePrinter.h"

#include <QAction>
#include <QBuffer>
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
#include <QLabel>
#include <QThreadPool>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeDatabase>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPixmap>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSaveFile>
#include <QStringDecoder>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QWebEngineFindTextResult>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QVBoxLayout>
#include <QWindow>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

namespace {

const QString CRLF = QStringLiteral("\r\n");
const QString kHtmlFilter = QStringLiteral("HTML (*.html)|*.html|All Files (*.*)|*.*|");

std::function<bool()> g_tableDialogHook;
std::function<bool(QPrinter&)> g_printDialogHook;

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

// The page is made editable by the program's own script (a page's own
// scripts do not run): the whole document in design mode, and a mark set by
// the first change of its content, whoever makes it (typing, a command, a
// paste, a drop).
const QString kMakeEditable = QStringLiteral(R"(
(function () {
    document.designMode = 'on';
    window.zkEdited = false;
    new MutationObserver(function () { window.zkEdited = true; })
        .observe(document, {subtree: true, childList: true, attributes: true, characterData: true});
    return true;
})())");

// The document as it stands: null while it is as it was loaded. The copies
// of local pictures stand in it by their data addresses; the program names
// them by their files again.
const QString kReadDocument = QStringLiteral(R"(
(function () {
    if (!window.zkEdited)
        return null;
    var type = document.doctype ? new XMLSerializer().serializeToString(document.doctype) + '\n' : '';
    return type + document.documentElement.outerHTML;
})())");

// Puts the caret at the end of the page unless the selection is in it, so
// that a command run before the user clicked into the page has a place.
const QString kCaretInPage = QStringLiteral(R"(
(function () {
    var s = window.getSelection();
    var body = document.body || document.documentElement;
    if (!s.rangeCount || !body.contains(s.anchorNode)) {
        var r = document.createRange();
        r.selectNodeContents(body);
        r.collapse(false);
        s.removeAllRanges();
        s.addRange(r);
    }
})();
)");

// A text as a script's string literal.
QString ScriptString(const QString& text)
{
    QString out = QStringLiteral("'");
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\'': out += QStringLiteral("\\'"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case 0x2028: out += QStringLiteral("\\u2028"); break;
        case 0x2029: out += QStringLiteral("\\u2029"); break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    return out + QLatin1Char('\'');
}

// An editing command of the engine on the page's selection.
QString ExecCommand(const QString& command, const QString& value = QString())
{
    return kCaretInPage + QStringLiteral("document.execCommand(%1, false, %2);")
                              .arg(ScriptString(command), value.isNull() ? QStringLiteral("null") : ScriptString(value));
}

// The text of a page's bytes as the page's view reads them: by their byte
// order mark, else by the encoding the page declares (a label of Latin-1
// or ASCII read as windows-1252, as browsers do), else as UTF-8, or as
// windows-1252 where they are not UTF-8. `foreign`: the bytes are not UTF-8.
QString PageText(const QByteArray& bytes, bool* foreign = nullptr)
{
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    const QByteArray name = decoder.isValid() ? QByteArray(decoder.name()).toLower() : QByteArray();
    if (name == "iso-8859-1" || name == "us-ascii" || name == "ascii" || name == "latin1")
        decoder = QStringDecoder("windows-1252");
    QString text;
    bool utf8 = false;
    if (decoder.isValid()) {
        text = decoder(bytes);
        utf8 = QByteArray(decoder.name()).compare("UTF-8", Qt::CaseInsensitive) == 0;
        if (utf8 && decoder.hasError())
            decoder = QStringDecoder();   // not UTF-8 after all
    }
    if (!decoder.isValid()) {
        QStringDecoder fallback("windows-1252");
        text = fallback.isValid() ? QString(fallback(bytes)) : QString::fromLatin1(bytes);
        utf8 = false;
    }
    if (foreign)
        *foreign = !utf8;
    return text;
}

// A page's text as bytes its view reads back as that text: UTF-8, after a
// byte order mark when the page came in another encoding (the mark
// outweighs what the page declares).
QByteArray PageBytes(const QString& text, bool foreign)
{
    return foreign ? QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8() : text.toUtf8();
}

// How long editing pauses before the document is read and kept.
constexpr int kKeepAfterMs = 2000;

// A Send that takes longer than this shows its progress, with Stop.
constexpr int kProgressAfterMs = 1000;

// A page file up to this size is read on the window thread at once; a longer
// one off it.
constexpr qint64 kReadAtOnceBytes = 1024 * 1024;

// A picture file as read now (its name, size and time): a copy is read anew
// when its file changed.
QString CopyKey(const QString& file)
{
    const QFileInfo info(file);
    return file + QLatin1Char('\n') + QString::number(info.size()) + QLatin1Char('\n')
           + QString::number(info.lastModified().toMSecsSinceEpoch());
}

}  // namespace

// A page made ready to be shown: its local pictures from elsewhere put in as copies.
struct PreparedPage {
    QByteArray openedBytes;                         // the page's bytes as it came (given as text: its UTF-8)
    QString opened;                                 // the page's text as it came
    bool foreign = false;                           // its bytes are not UTF-8
    QHash<QString, zk::mail::PictureCopy> read;     // copies read now, by CopyKey
    QHash<QString, QString> refused;                // file -> why it has no copy
    QHash<QString, zk::mail::PictureCopy> shown;    // data address -> copy
    QString text;                                   // the page with its copies in
    QByteArray bytes;                               // the same, encoded as the page came
    bool rewritten = false;                         // copies were put in
};

namespace {

// Off the window thread: the page's bytes and text (from `given` text when
// it came as text, else from `bytes`), the files of the page's pictures from
// elsewhere, their copies (read by the picture workers unless `cache` has
// them), and the page naming them by their data addresses.
PreparedPage PreparePage(const QByteArray& given, const std::optional<QString>& givenText,
                         const zk::mail::PagePlace& where, const QHash<QString, zk::mail::PictureCopy>& cache)
{
    PreparedPage prepared;
    if (givenText) {
        prepared.openedBytes = givenText->toUtf8();
        prepared.opened = *givenText;
    } else {
        prepared.openedBytes = given;
        prepared.opened = PageText(given, &prepared.foreign);
    }
    const QString& text = prepared.opened;
    QHash<QString, zk::mail::PictureCopy> byFile;
    for (const QString& file : zk::mail::PicturesToCopy(text, where)) {
        const QString key = CopyKey(file);
        zk::mail::PictureCopy copy;
        if (const auto cached = cache.constFind(key); cached != cache.cend()) {
            copy = *cached;
        } else {
            copy = zk::mail::ReadPictureCopy(file);
            // A picture no worker answered for is asked again the next time.
            if (PictureIO::LastFailure() == PictureIO::Failure::NoAnswer)
                copy.refusal = QStringLiteral("no picture reader answered in time");
            else
                prepared.read.insert(key, copy);
        }
        if (copy.bytes.isEmpty()) {
            prepared.refused.insert(file, copy.refusal);
            continue;
        }
        copy.outside = !zk::mail::FileInFolder(file, where.folder);
        byFile.insert(file, copy);
    }
    if (!byFile.isEmpty()) {
        prepared.text = zk::mail::ShowCopies(text, where, byFile, &prepared.shown);
        prepared.bytes = PageBytes(prepared.text, prepared.foreign);
        prepared.rewritten = true;
    }
    return prepared;
}

// The source view holds what a plain text view lays out at once: far past
// any mail, short of a text whose lines hold the window.
constexpr qsizetype kMaxSourceChars = 8 * 1024 * 1024;
constexpr qsizetype kMaxSourceLineChars = 200'000;

bool SourceFitsView(const QString& text, QString* reason)
{
    if (text.size() > kMaxSourceChars) {
        *reason = QStringLiteral("The page's source is too large to be shown here: it has more than %1 MB of text.")
                      .arg(kMaxSourceChars / (1024 * 1024));
        return false;
    }
    qsizetype last = -1;
    for (qsizetype at = text.indexOf(QLatin1Char('\n')); ; at = text.indexOf(QLatin1Char('\n'), at + 1)) {
        const qsizetype end = at < 0 ? text.size() : at;
        if (end - last - 1 > kMaxSourceLineChars) {
            *reason = QStringLiteral("The page's source cannot be shown here: it holds a line of more than %1 characters.")
                          .arg(kMaxSourceLineChars);
            return false;
        }
        if (at < 0)
            return true;
        last = at;
    }
}

const QString kKeptSentence = QStringLiteral("The page is kept as it stands: Save writes it and Send sends it unchanged.");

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

std::optional<QStringList> NewsletterRecipients(const QString& recipients, QString* problem)
{
    QStringList bcc;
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
        bcc << address;
    }
    return bcc;
}

zk::MailMessage NewsletterMessage(InlinedPage page, const QStringList& bcc, const zk::XArray& attachments)
{
    zk::MailMessage m;
    m.bcc = bcc;
    m.htmlBody = std::move(page.html);
    m.attachments = std::move(page.pictures);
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

std::optional<zk::MailMessage> BuildNewsletterMessage(const QString& html, const QString& recipients,
                                                      const zk::XArray& attachments, QString* problem,
                                                      const PagePlace& place, const QHash<QString, PictureCopy>& copies,
                                                      const QHash<QString, QString>& refused,
                                                      QList<PictureLeftBehind>* left, QStringList* outside)
{
    const std::optional<QStringList> bcc = NewsletterRecipients(recipients, problem);
    if (!bcc)
        return std::nullopt;
    InlinedPage page = InlineLocalPictures(html, place, copies, refused);
    if (!page.refusal.isEmpty()) {
        if (problem)
            *problem = page.refusal;
        return std::nullopt;
    }
    if (left)
        *left = page.left;
    if (outside)
        *outside = page.outside;
    return NewsletterMessage(std::move(page), *bcc, attachments);
}

QString SendPicturesQuestion(const QStringList& outside, const QList<PictureLeftBehind>& left)
{
    constexpr int kNamed = 12;
    // A name as the page gives it (a long path is shortened in front).
    auto shortened = [](QString name) {
        if (name.size() > 80)
            name = QStringLiteral("\u2026") + name.right(79);
        return name;
    };
    QString text;
    if (!outside.isEmpty()) {
        text = outside.size() == 1 ? QStringLiteral("This picture from outside the page's folder will be sent with the mail:\n")
                                   : QStringLiteral("These pictures from outside the page's folder will be sent with the mail:\n");
        for (qsizetype i = 0; i < outside.size() && i < kNamed; ++i)
            text += QLatin1Char('\n') + shortened(QDir::toNativeSeparators(outside.at(i)));
        if (outside.size() > kNamed)
            text += QStringLiteral("\n... and %1 more").arg(outside.size() - kNamed);
    }
    if (!left.isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\n");
        text += left.size() == 1 ? QStringLiteral("This picture of the page will not be sent with the mail:\n")
                                 : QStringLiteral("These pictures of the page will not be sent with the mail:\n");
        for (qsizetype i = 0; i < left.size() && i < kNamed; ++i)
            text += QStringLiteral("\n%1: %2").arg(shortened(left.at(i).address), left.at(i).reason);
        if (left.size() > kNamed)
            text += QStringLiteral("\n... and %1 more").arg(left.size() - kNamed);
        text += QStringLiteral("\n\nThe mail goes without them (their places are taken out of it).");
    }
    return text + QStringLiteral("\n\nSend it?");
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

void FrmEditor::SetPrintDialogHook(std::function<bool(QPrinter& printer)> hook)
{
    g_printDialogHook = std::move(hook);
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
    m_view = new OutsidePageView;
    m_view->setObjectName(QStringLiteral("Editor"));
    m_source = new QPlainTextEdit;
    m_source->setObjectName(QStringLiteral("SourceView"));
    m_tabs = new QTabWidget;
    m_tabs->addTab(m_view, QStringLiteral("Design"));
    m_tabs->addTab(m_source, QStringLiteral("HTML Source"));
    m_source->installEventFilter(this);
    connect(m_view, &OutsidePageView::shown, this, &FrmEditor::pageShown);
    connect(m_view, &OutsidePageView::refused, this, &FrmEditor::pageRefused);
    // A file still being read when the window closes is not shown.
    connect(this, &QDialog::finished, this, [this] {
        ++m_openSerial;
        m_fileReading = false;
    });
    m_notice = new QLabel;
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setTextFormat(Qt::PlainText);
    m_notice->setStyleSheet(QStringLiteral("QLabel { background: #fff4c8; color: #000000; padding: 4px; }"));
    m_notice->hide();
    m_keepTimer = new QTimer(this);
    m_keepTimer->setSingleShot(true);
    m_keepTimer->setInterval(kKeepAfterMs);
    connect(m_keepTimer, &QTimer::timeout, this, [this] {
        // Not while a command waits for the document (it keeps it itself).
        if (m_reading || !m_editable)
            return;
        readShown([](const QString&, bool) {});
    });
    connect(m_source, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_sourceFilling && !m_source->isReadOnly())
            m_sourceTyped = true;
    });
    // The source view is filled when it is shown; text typed there becomes
    // the page when the user turns back to the page.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1) {
            fillSourceView();
        } else if (m_sourceTyped) {
            m_sourceTyped = false;
            loadPage(QByteArray(), m_source->toPlainText());
        }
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
    layout->addWidget(m_notice);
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
    loadPage(QByteArray());
}

FrmEditor::~FrmEditor()
{
    // The view goes first, while the window is whole: the answers its page
    // still owes come as it goes, and are dropped.
    m_closing = true;
    disconnect(m_tabs, nullptr, this, nullptr);   // (its tab going is no turn to another tab)
    delete std::exchange(m_view, nullptr);
}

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

void FrmEditor::SetDocumentHTML(const QString& html, const QString& pageFile)
{
    if (pageFile.isEmpty()) {
        m_pageFolder.clear();
        m_pageName.clear();
    } else {
        const QFileInfo file(pageFile);
        m_pageFolder = file.absolutePath();
        m_pageName = file.fileName();
    }
    // Its bytes are made off the window thread (a page given may be tens of MB).
    loadPage(QByteArray(), html);
}

void FrmEditor::loadPage(const QByteArray& bytes, const std::optional<QString>& text)
{
    // An Open whose file is still being read is dropped: this page came later.
    ++m_openSerial;
    m_fileReading = false;
    const quint64 serial = ++m_pageSerial;
    m_opened = bytes;
    m_openedText.clear();
    m_openedDecoded = false;   // read off the window thread, or when first needed
    m_openedPending = text.has_value();
    if (text) {
        m_openedText = *text;
        m_openedForeign = false;
        m_openedDecoded = true;
    }
    m_shownText.clear();
    m_keptShown.clear();
    m_keptEdited = false;
    m_editable = false;
    m_sourceTyped = false;
    m_reshown = 0;
    m_keepTimer->stop();
    m_notice->clear();
    m_notice->hide();
    // The local pictures the page's view does not hand out itself are shown
    // from copies, read by the picture workers. The page is looked through,
    // its copies read and put in off the window thread; it shows when that
    // is done.
    m_copiesPending = 1;
    QPointer<FrmEditor> self(this);
    const zk::mail::PagePlace where = place();
    const QHash<QString, zk::mail::PictureCopy> cache = m_copyCache;
    QThreadPool::globalInstance()->start([self, serial, bytes, text, where, cache] {
        auto prepared = std::make_shared<PreparedPage>(PreparePage(bytes, text, where, cache));
        QMetaObject::invokeMethod(qApp, [self, serial, prepared] {
            if (self)
                self->pagePrepared(serial, *prepared);
        }, Qt::QueuedConnection);
    });
}

void FrmEditor::pagePrepared(quint64 serial, const PreparedPage& prepared)
{
    m_copyCache.insert(prepared.read);
    if (serial != m_pageSerial)
        return;
    m_copiesPending = 0;
    if (m_openedPending) {
        m_opened = prepared.openedBytes;
        m_openedPending = false;
    }
    if (!m_openedDecoded) {
        m_openedText = prepared.opened;
        m_openedForeign = prepared.foreign;
        m_openedDecoded = true;
    }
    m_refused.insert(prepared.refused);
    m_copies.insert(prepared.shown);
    if (prepared.rewritten)
        showPageText(prepared.text, prepared.bytes);
    else
        showPageText(openedText(), openedBytes());   // the page as it came
}

void FrmEditor::showPageText(const QString& shown, const QByteArray& bytes)
{
    ++m_pageSerial;
    m_shownText = shown;
    m_keptShown = shown;
    m_editable = false;
    m_view->showPage(bytes, m_pageFolder, OutsidePage::Kind::Html, m_pageName);
    if (m_tabs->currentIndex() == 1)
        fillSourceView();
}

void FrmEditor::pageShown()
{
    if (m_copiesPending > 0)
        return;
    if (m_editable) {
        // The view showed its page again by itself, after its renderer was
        // ended for another view's page: that is the page as last given,
        // not as last kept.
        m_reshown = 0;
        pageRefused();
        return;
    }
    const quint64 serial = m_pageSerial;
    QPointer<FrmEditor> self(this);
    runScript(kMakeEditable, [self, serial](const QVariant& made) {
        if (!self || self->m_closing || self->m_pageSerial != serial || !self->m_view->isShown())
            return;
        self->m_editable = made.toBool();
        // Key presses in the page mark the document changed.
        if (QWidget* proxy = self->m_view->engineView()->focusProxy())
            proxy->installEventFilter(self);
    });
}

void FrmEditor::pageRefused()
{
    const bool wasEditing = m_editable;
    m_editable = false;
    m_keepTimer->stop();
    // The page stays as last kept, for Save and Send. A renderer that ended
    // while the page was being edited, or while the kept page was being shown
    // again (killed, stopped answering, crashed, out of memory), is followed
    // by the kept page, editable again, however often; a page that never
    // showed, or whose kept page makes its renderer fail, pass its memory or
    // its load bound again without an edit between, stays a sentence (so
    // does every page where the engine cannot start renderers).
    const QString sentence = m_view->sentence();
    const bool pagesOwnEnd = sentence == OutsidePage::CrashedSentence() || sentence == OutsidePage::MemorySentence()
                             || sentence == OutsidePage::SlowSentence();
    if (!(wasEditing || m_reshown >= 1) || m_keptShown.isEmpty() || (pagesOwnEnd && m_reshown >= 1)
        || sentence == OutsidePage::NoRendererSentence()) {
        // Nothing shows again: no notice says it does.
        m_notice->clear();
        m_notice->hide();
        return;
    }
    ++m_reshown;
    const QString kept = m_keptShown;
    const QByteArray bytes = m_keptEdited ? PageBytes(kept, m_openedForeign)
                             : kept == openedText() ? openedBytes()
                             : PageBytes(kept, m_openedForeign);
    showPageText(kept, bytes);
    m_notice->setText(QStringLiteral("The page viewer ended. The page is shown again as it was last kept: "
                                     "what was typed in the last seconds before may be lost."));
    m_notice->show();
}

QString FrmEditor::PageSentence() const
{
    return m_view->sentence();
}

QString FrmEditor::Notice() const
{
    return m_notice->text();
}

void FrmEditor::runScript(const QString& script, std::function<void(const QVariant&)> done)
{
    if (done)
        m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld, std::move(done));
    else
        m_view->page()->runJavaScript(script, QWebEngineScript::ApplicationWorld);
}

const QString& FrmEditor::openedText() const
{
    if (!m_openedDecoded) {
        m_openedText = PageText(m_opened, &m_openedForeign);
        m_openedDecoded = true;
    }
    return m_openedText;
}

const QByteArray& FrmEditor::openedBytes() const
{
    if (m_openedPending) {
        // Asked for before they were made off the window thread.
        m_opened = m_openedText.toUtf8();
        m_openedPending = false;
    }
    return m_opened;
}

QString FrmEditor::keptSaved() const
{
    // Not edited since it was given: the page as it came, its pictures named as they were.
    return m_keptEdited ? zk::mail::NameCopies(m_keptShown, m_copies) : openedText();
}

void FrmEditor::readShown(std::function<void(const QString& html, bool ok)> done)
{
    // The page as kept while the engine does not hold it editable (loading,
    // copies being read, or a sentence in its place).
    if (!m_editable) {
        done(m_keptShown.isEmpty() ? openedText() : m_keptShown, true);
        return;
    }
    m_keepTimer->stop();
    const quint64 serial = m_pageSerial;
    QPointer<FrmEditor> self(this);
    auto answered = std::make_shared<bool>(false);
    auto finish = [self, serial, done, answered](const QVariant* html) {
        if (!self || self->m_closing || *answered)
            return;
        *answered = true;
        const bool current = self->m_pageSerial == serial;
        if (html && current && !html->isNull()) {
            // The newest document is the kept one.
            self->m_keptShown = html->toString();
            self->m_keptEdited = true;
        }
        done(self->m_keptShown, html != nullptr && current);
    };
    // A renderer that does not answer within the view's answer bound is
    // ended; one that ends meanwhile never answers.
    m_view->askPage(kReadDocument, [finish](const QVariant& html, bool answered) { finish(answered ? &html : nullptr); });
    auto ended = std::make_shared<QMetaObject::Connection>();
    *ended = connect(m_view, &OutsidePageView::refused, this, [finish, ended] {
        QObject::disconnect(*ended);
        finish(nullptr);
    });
    // (A last resort: the answer bound ends the renderer well before.)
    QTimer::singleShot(OutsidePage::CurrentLimits().loadMilliseconds, this, [finish, ended] {
        QObject::disconnect(*ended);
        finish(nullptr);
    });
}

QString FrmEditor::readShownNow(bool* ok)
{
    // Waits for the renderer's answer with the window turning: painting,
    // timers and the renderer watch go on, the user's input waits until the
    // answer came (no command can start meanwhile).
    QString result;
    bool answeredOk = false;
    bool answered = false;
    QEventLoop loop;
    readShown([&](const QString& html, bool fine) {
        result = html;
        answeredOk = fine;
        answered = true;
        loop.quit();
    });
    if (!answered) {
        const bool reading = std::exchange(m_reading, true);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        m_reading = reading;
    }
    if (ok)
        *ok = answeredOk;
    return result;
}

void FrmEditor::waitForPage(bool copies)
{
    const auto pending = [this, copies] { return m_fileReading || (copies && m_copiesPending > 0); };
    if (!pending())
        return;
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&pending, &loop] {
        if (!pending())
            loop.quit();
    });
    poll.start(20);
    const bool reading = std::exchange(m_reading, true);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    m_reading = reading;
}

void FrmEditor::ReadDocumentHTML(std::function<void(const QString& html, bool ok)> done)
{
    // Text typed in the source view is the document.
    if (m_sourceTyped) {
        done(m_source->toPlainText(), true);
        return;
    }
    QPointer<FrmEditor> self(this);
    readShown([self, done](const QString&, bool ok) {
        if (self && !self->m_closing)
            done(self->keptSaved(), ok);
    });
}

QString FrmEditor::DocumentHTML(bool* ok)
{
    waitForPage(false);
    if (m_sourceTyped) {
        if (ok)
            *ok = true;
        return m_source->toPlainText();
    }
    readShownNow(ok);
    return keptSaved();
}

void FrmEditor::fillSourceView()
{
    if (m_sourceTyped)
        return;
    m_sourceFilling = true;
    m_source->setReadOnly(true);
    m_source->setPlainText(QString());
    m_sourceFilling = false;
    const quint64 serial = m_pageSerial;
    QPointer<FrmEditor> self(this);
    ReadDocumentHTML([self, serial](const QString& html, bool) {
        if (!self || self->m_pageSerial != serial || self->m_tabs->currentIndex() != 1 || self->m_sourceTyped)
            return;
        QString reason;
        const bool fits = SourceFitsView(html, &reason);
        self->m_sourceFilling = true;
        self->m_source->setPlainText(fits ? html : reason + QLatin1Char('\n') + kKeptSentence);
        self->m_source->setReadOnly(!fits);
        self->m_sourceFilling = false;
    });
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

void FrmEditor::keyPressEvent(QKeyEvent* event)
{
    QWidget* focus = QApplication::focusWidget();
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && m_view && focus
        && (focus == m_view || m_view->isAncestorOf(focus))) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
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
    if (event->type() == QEvent::KeyPress
        && (watched == m_source || (m_view && m_view->engineView() && watched == m_view->engineView()->focusProxy())))
        MarkKeyPress();
    return QDialog::eventFilter(watched, event);
}

void FrmEditor::MarkKeyPress()
{
    DocumentChanged = true;
    noteEdit();
}

void FrmEditor::noteEdit()
{
    m_reshown = 0;
    if (m_editable)
        m_keepTimer->start();   // (again): the document is kept once the editing pauses
}

void FrmEditor::RunCommand(const QString& key)
{
    if (m_reading)
        return;   // a command waits for the page's document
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
    if (!m_editable)
        return;   // the view holds no page to edit (yet)
    // The engine's own actions where it has one (the clipboard's among them,
    // which a script may not reach), its editing commands on the selection
    // otherwise.
    static const QHash<QString, QWebEnginePage::WebAction> actions{
        {QStringLiteral("cut"), QWebEnginePage::Cut},
        {QStringLiteral("copy"), QWebEnginePage::Copy},
        {QStringLiteral("paste"), QWebEnginePage::Paste},
    };
    static const QHash<QString, QString> commands{
        {QStringLiteral("undo"), QStringLiteral("undo")},
        {QStringLiteral("redo"), QStringLiteral("redo")},
        {QStringLiteral("select all"), QStringLiteral("selectAll")},
        {QStringLiteral("delete"), QStringLiteral("forwardDelete")},
        {QStringLiteral("bold"), QStringLiteral("bold")},
        {QStringLiteral("italic"), QStringLiteral("italic")},
        {QStringLiteral("underline"), QStringLiteral("underline")},
        {QStringLiteral("left"), QStringLiteral("justifyLeft")},
        {QStringLiteral("right"), QStringLiteral("justifyRight")},
        {QStringLiteral("center"), QStringLiteral("justifyCenter")},
        {QStringLiteral("indent"), QStringLiteral("indent")},
        {QStringLiteral("outdent"), QStringLiteral("outdent")},
        {QStringLiteral("unorder"), QStringLiteral("insertUnorderedList")},
        {QStringLiteral("order"), QStringLiteral("insertOrderedList")},
        {QStringLiteral("remove format"), QStringLiteral("removeFormat")},
    };
    noteEdit();
    if (const auto action = actions.constFind(key); action != actions.cend()) {
        m_view->engineView()->setFocus();
        m_view->page()->triggerAction(*action);
    } else if (const auto command = commands.constFind(key); command != commands.cend()) {
        runScript(ExecCommand(*command));
    } else if (key == QLatin1String("normal")) {
        runScript(ExecCommand(QStringLiteral("formatBlock"), QStringLiteral("<p>")));
    } else if (key.size() == 2 && key.at(0) == QLatin1Char('h') && key.at(1) >= QLatin1Char('1')
               && key.at(1) <= QLatin1Char('6')) {
        runScript(ExecCommand(QStringLiteral("formatBlock"), QLatin1Char('<') + key + QLatin1Char('>')));
    } else if (key == QLatin1String("find")) {
        bool ok = false;
        const QString text = zk::Prompts().inputText(QStringLiteral("Find"), QStringLiteral("Find what:"), QString(), &ok);
        if (ok && !text.isEmpty()) {
            // From the selection on, round past the end; the place found
            // becomes the selection the next command acts on.
            QPointer<QWebEnginePage> page = m_view->page();
            page->findText(text, {}, [page](const QWebEngineFindTextResult& found) {
                if (page && found.numberOfMatches() > 0)
                    page->findText(QString());
            });
        }
    } else if (key == QLatin1String("image")) {
        insertPicture();
    } else if (key == QLatin1String("font")) {
        bool ok = false;
        const QFont font = QFontDialog::getFont(&ok, this->font(), this);
        if (ok && m_editable) {
            // The engine's sizes run from 1 to 7 (10, 13, 16, 18, 24, 32 and 48 px).
            static const int sizes[] = {8, 10, 12, 14, 18, 24};
            const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
            int size = 7;
            for (int i = 0; i < 6; ++i)
                if (points <= sizes[i]) {
                    size = i + 1;
                    break;
                }
            runScript(ExecCommand(QStringLiteral("fontName"), font.family())
                      + QStringLiteral("document.execCommand('fontSize', false, '%1');").arg(size));
        }
    }
    // Any other key does nothing.
}

void FrmEditor::insertPicture()
{
    const QString picture = zk::Prompts().openFile(QStringLiteral("Insert Picture"), QString(),
                                                   QStringLiteral("Pictures|*.jpg;*.jpeg;*.gif;*.png|All Files|*.*"));
    if (picture.isEmpty() || !m_editable)
        return;
    // A copy read through the picture workers, as the page's other pictures
    // from this machine; a refused picture says why, as the import does.
    const QString file = QFileInfo(picture).absoluteFilePath();
    zk::mail::PictureCopy copy = zk::mail::ReadPictureCopy(file);
    if (copy.bytes.isEmpty()) {
        ShowPictureRefusal(picture);
        return;
    }
    m_copyCache.insert(CopyKey(file), copy);
    // The page shows the copy from its data address; which file it came from
    // the program keeps (Save names the picture by its file's address, Send
    // takes the copy).
    copy.address = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    copy.outside = !zk::mail::FileInFolder(file, m_pageFolder);
    const QString data = copy.dataAddress();
    m_copies.insert(data, copy);
    runScript(ExecCommand(QStringLiteral("insertHTML"), QStringLiteral("<img src=\"%1\">").arg(data)));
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
    // A short file is read at once; a longer one off the window thread, the
    // page on show staying until it is read (a page given or opened
    // meanwhile, or the window closing, drops it).
    const quint64 open = ++m_openSerial;
    if (!m_fileReading)
        m_editableBeforeRead = m_editable;
    const QFileInfo info(path);
    if (!info.isFile() || info.size() <= kReadAtOnceBytes) {
        QByteArray bytes;
        QString reason;
        const bool read = ReadTextResource(path, kMaxPageBytes, bytes, &reason);
        fileRead(open, path, read, bytes, reason);
        return;
    }
    // Until the file is read the page on show is not edited (it is about to
    // go); it is again when the read fails.
    m_fileReading = true;
    m_editable = false;
    m_keepTimer->stop();
    QPointer<FrmEditor> self(this);
    QThreadPool::globalInstance()->start([self, open, path] {
        QByteArray bytes;
        QString reason;
        const bool read = ReadTextResource(path, kMaxPageBytes, bytes, &reason);
        QMetaObject::invokeMethod(qApp, [self, open, path, read, bytes, reason] {
            if (!self || open != self->m_openSerial)
                return;
            // As a command of the window: its box is the window's own.
            const CommandScope running(self->m_commandsRunning);
            try {
                self->fileRead(open, path, read, bytes, reason);
            } catch (...) {
                ReportError(QString(), false);
            }
        }, Qt::QueuedConnection);
    });
}

void FrmEditor::fileRead(quint64 open, const QString& path, bool read, const QByteArray& bytes, const QString& reason)
{
    if (open != m_openSerial)
        return;   // another Open, or another page, came since
    m_fileReading = false;
    if (!read) {
        // The document and its marks stay as they were.
        if (m_editableBeforeRead && !m_editable && m_view->isShown()) {
            m_editable = true;
            m_keepTimer->start();
        }
        zk::MsgBox(QStringLiteral("The file %1 could not be opened.\n%2").arg(QDir::toNativeSeparators(path), reason),
                   zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
        return;
    }
    DocumentPath = path;
    DocumentOpened = true;
    const QFileInfo file(path);
    m_pageFolder = file.absolutePath();
    m_pageName = file.fileName();
    loadPage(bytes);   // kept byte for byte
    DocumentChanged = false;
    DocumentSaved = false;
}

void FrmEditor::saveDocument()
{
    waitForPage(false);   // the file an Open still reads is the document saved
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
    bool read = false;
    const QString html = DocumentHTML(&read);
    // The page as last kept, when the renderer did not hand it back, only if the user says so.
    if (!read && zk::MsgBox(QStringLiteral("The page viewer did not hand back the page. Save the page as it was last "
                                           "kept to %1? What was typed in the last seconds before may be missing.")
                                .arg(QDir::toNativeSeparators(path)),
                            zk::MsgButtons::YesNo, zk::MsgIcon::Exclamation)
                     != zk::MsgResult::Yes)
        return false;
    // Not edited since it was opened or given: the bytes it came as.
    const QByteArray bytes = html == openedText() ? openedBytes() : html.toUtf8();
    QString reason;
    if (zk::WriteFileReplacing(path, bytes, &reason))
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
    if (!m_editable)
        return;
    // The table takes the selection's place, or goes in at the caret.
    noteEdit();
    runScript(ExecCommand(QStringLiteral("insertHTML"), TableWizardHtml));
}

void FrmEditor::printDocument()
{
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    if (g_printDialogHook) {
        if (!g_printDialogHook(*printer))
            return;
    } else {
        QPrintDialog dialog(printer.get(), this);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    // The page as the renderer lays it out, printed whole or not at all: the
    // user is told once when it could not be (the window may have closed
    // meanwhile; the page prints on).
    printing::PrintShownPage(m_view, printer, [](const QString& failure) {
        if (!failure.isEmpty())
            zk::MsgBox(printing::PrintFailedSentence(failure), zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
    });
}

std::optional<zk::mail::InlinedPage> FrmEditor::inlinePageOffWindow(const QString& html)
{
    // Shared with the thread, which may outlive this call when the user stops it.
    struct Job {
        std::atomic<bool> stop{false};
        std::atomic<bool> done{false};
        zk::mail::InlinedPage page;
    };
    auto job = std::make_shared<Job>();
    std::thread([job, html, where = place(), copies = m_copies, refused = m_refused] {
        job->page = zk::mail::InlineLocalPictures(html, where, copies, refused, &job->stop);
        job->done.store(true, std::memory_order_release);
    }).detach();
    const auto done = [&job] { return job->done.load(std::memory_order_acquire); };
    QEventLoop loop;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(20);
    const bool reading = std::exchange(m_reading, true);
    const auto restore = qScopeGuard([this, reading] { m_reading = reading; });
    // The first second the window turns, the user's input held; then a
    // progress window with Stop shows over it.
    QTimer::singleShot(kProgressAfterMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!done()) {
        QProgressDialog progress(QStringLiteral("Preparing the page for the mail..."), QStringLiteral("&Stop"), 0, 0, this);
        progress.setObjectName(QStringLiteral("SendProgress"));
        progress.setWindowTitle(windowTitle());
        progress.setWindowModality(Qt::WindowModal);
        progress.setMinimumDuration(0);
        progress.setAutoClose(false);
        progress.setAutoReset(false);
        connect(&progress, &QProgressDialog::canceled, &loop, [&] {
            job->stop.store(true);
            loop.quit();
        });
        progress.show();
        if (!done())
            loop.exec();
        if (job->stop.load())
            return std::nullopt;   // its thread ends at its next step; its result is not waited for
    }
    return std::move(job->page);
}

void FrmEditor::CmdSend_Click()
{
    if (m_reading)
        return;
    const CommandScope running(m_commandsRunning);
    try {
        waitForPage(false);   // the file an Open still reads is the document sent
        if (!DocumentSaved && !DocumentOpened) {
            zk::MsgBox(QStringLiteral("Fill email campaign contents"), zk::MsgButtons::OK, zk::MsgIcon::Critical);
            return;
        }
        // Source typed in its view becomes the page first, with the copies of its pictures.
        if (m_sourceTyped)
            m_tabs->setCurrentIndex(0);
        waitForPage(true);
        bool read = false;
        const QString html = readShownNow(&read);
        // The page as last kept, when the renderer did not hand it back, only if the user says so.
        if (!read
            && zk::MsgBox(QStringLiteral("The page viewer did not hand back the page. Send the page as it was last "
                                         "kept? What was typed in the last seconds before may be missing."),
                          zk::MsgButtons::YesNo, zk::MsgIcon::Exclamation)
                   != zk::MsgResult::Yes)
            return;
        QString problem;
        const std::optional<QStringList> bcc = zk::mail::NewsletterRecipients(RecipAddresses, &problem);
        if (!bcc) {
            zk::MsgBox(problem, zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
            return;
        }
        // What travels is what the editor shows: the copies it shows, and the
        // pictures of the page's folder. The page's copy for the mail is made
        // off the window thread (a page from outside may take long, up to
        // the cleaning's bounds); the user may stop it.
        const std::optional<zk::mail::InlinedPage> page = inlinePageOffWindow(html);
        if (!page)
            return;   // stopped
        if (!page->refusal.isEmpty()) {
            zk::MsgBox(page->refusal, zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
            return;
        }
        const QList<zk::mail::PictureLeftBehind> left = page->left;
        const QStringList outside = page->outside;
        zk::MailMessage message = zk::mail::NewsletterMessage(*page, *bcc, XAttach);
        // The user decides whether a mail goes with pictures from elsewhere,
        // or without pictures the page names.
        if ((!left.isEmpty() || !outside.isEmpty())
            && zk::MsgBox(zk::mail::SendPicturesQuestion(outside, left), zk::MsgButtons::YesNo,
                          zk::MsgIcon::Exclamation)
                   != zk::MsgResult::Yes)
            return;
        if (!zk::mail::MailClient().ComposeAndSend) {
            zk::MsgBox(QStringLiteral("No mail client is available."), zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
            return;
        }
        zk::mail::MailClient().ComposeAndSend(this, message);
    } catch (...) {
        ReportError(QString(), false);
    }
}
