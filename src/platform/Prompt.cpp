#include "platform/Prompt.h"

#include "platform/ModalChain.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QTimer>

#include <utility>

namespace zk {

namespace {
QtPrompts g_qtPrompts;
PromptService* g_service = nullptr;
QPointer<QWidget> g_parent;

// A box or dialog belongs to the window the user is in: the modal window in
// front, else the active window, else the main window. Over any other window
// it would leave that window in front of the user's when it closes (the
// window manager gives the keys back to the window a dialog belonged to).
QWidget* messageParent()
{
    if (QWidget* modal = ModalFront())
        return modal;
    if (QWidget* active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    return g_parent;
}

// A box stays centred on the window it belongs to while that window still
// moves or grows: a window manager places and maximises a window after it
// has been shown (the main window at the first start), so a box centred on
// the window's first geometry would be left off its middle.
class CentredOnOwner : public QObject {
public:
    explicit CentredOnOwner(QWidget* box) : m_box(box)
    {
        if (QWidget* owner = box->parentWidget()) {
            m_owner = owner->window();
            m_owner->installEventFilter(this);
        }
    }
    ~CentredOnOwner() override
    {
        if (m_owner)
            m_owner->removeEventFilter(this);
    }
    CentredOnOwner(const CentredOnOwner&) = delete;
    CentredOnOwner& operator=(const CentredOnOwner&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_owner && (event->type() == QEvent::Resize || event->type() == QEvent::Move) && m_box
            && m_box->isVisible() && m_owner->isVisible()) {
            QRect frame = m_box->frameGeometry();
            frame.moveCenter(m_owner->frameGeometry().center());
            m_box->move(frame.topLeft());
        }
        return false;
    }

private:
    QPointer<QWidget> m_box;
    QPointer<QWidget> m_owner;
};

// While a message box is up, the closing of the program's windows waits for
// it. The code that raised the box sits beneath the box's exec() and goes on
// with its window once the box returns; a window closed meanwhile would be
// hidden under it (a dialog's own modal run told to end while the box's runs
// on top) and, when it deletes itself on closing, deleted by the box's event
// loop while that code still uses it. A window whose close came during the
// box is closed once the box has returned and the code beneath it has finished.
// Only the windows open when the box came up are held: a window opened while
// it is up (a box or dialog of an event's handler, in front of it) closes as
// it always does, or it would stay in front of the box, taking no answer.
class HeldCloses : public QObject {
public:
    explicit HeldCloses(QWidget* box) : m_box(box)
    {
        for (QWidget* w : QApplication::allWidgets())
            if (w != box && held(w))
                m_beneath.append(w);
        qApp->installEventFilter(this);
    }
    ~HeldCloses() override
    {
        qApp->removeEventFilter(this);
        for (const QPointer<QWidget>& w : std::as_const(m_held))
            if (w)
                QTimer::singleShot(0, w.data(), [w] {
                    if (w)
                        w->close();
                });
    }
    HeldCloses(const HeldCloses&) = delete;
    HeldCloses& operator=(const HeldCloses&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || !watched->isWidgetType())
            return false;
        auto* w = static_cast<QWidget*>(watched);
        if (!m_box || w == m_box || m_box->isAncestorOf(w) || !held(w) || !m_beneath.contains(w))
            return false;
        if (!m_held.contains(w))
            m_held.append(w);
        event->ignore();
        return true;
    }

private:
    // The program's windows and the main window's child windows; popups and
    // tips close as they always do.
    static bool held(const QWidget* w)
    {
        if (qobject_cast<const QMdiSubWindow*>(w))
            return true;
        if (!w->isWindow())
            return false;
        const Qt::WindowType type = w->windowType();
        return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
    }

    QPointer<QWidget> m_box;
    QList<QPointer<QWidget>> m_beneath;   // the windows open when the box came up
    QList<QPointer<QWidget>> m_held;
};
// The service's boxes whose exec is running, the innermost last.
QList<QPointer<QMessageBox>> g_openBoxes;

// A message told while one of the service's boxes is in front of every other
// window. Nothing of the program runs beneath a box but the handlers of
// events (a program that ended, a timer, an answer from the network), so the
// message is news of such an event: it waits until that box has been
// answered, and the user's answer goes to the box that asked.
struct LaterMessage {
    QString text;
    MsgIcon icon = MsgIcon::None;
    QString title;
};
QList<LaterMessage> g_later;

void showNotice(const LaterMessage& message);

bool boxInFront()
{
    return !g_openBoxes.isEmpty() && g_openBoxes.last()
           && QApplication::activeModalWidget() == g_openBoxes.last().data();
}

// Shows the messages that waited, once the code beneath the box answered has
// gone on (a message that comes while a box is again in front waits again).
void showLaterMessages()
{
    if (g_later.isEmpty())
        return;
    QTimer::singleShot(0, qApp, [] {
        const QList<LaterMessage> waiting = std::exchange(g_later, {});
        for (const LaterMessage& m : waiting)
            if (!QCoreApplication::closingDown())
                showNotice(m);
    });
}
}  // namespace

PromptService& Prompts()
{
    return g_service ? *g_service : g_qtPrompts;
}

void SetPromptService(PromptService* service)
{
    g_service = service;
}

void SetPromptParent(QWidget* parent)
{
    g_parent = parent;
}

QList<MsgResult> ButtonAnswers(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK: return {MsgResult::OK};
    case MsgButtons::OKCancel: return {MsgResult::OK, MsgResult::Cancel};
    case MsgButtons::YesNo: return {MsgResult::Yes, MsgResult::No};
    case MsgButtons::YesNoCancel: return {MsgResult::Yes, MsgResult::No, MsgResult::Cancel};
    case MsgButtons::RetryCancel: return {MsgResult::Retry, MsgResult::Cancel};
    case MsgButtons::AbortRetryIgnore: return {MsgResult::Abort, MsgResult::Retry, MsgResult::Ignore};
    }
    return {MsgResult::OK};
}

MsgResult DefaultButton(MsgButtons buttons, MsgResult wanted)
{
    const QList<MsgResult> answers = ButtonAnswers(buttons);
    return answers.contains(wanted) ? wanted : answers.first();
}

MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title)
{
    return MsgBox(text, buttons, icon, title, DefaultButton(buttons));
}

MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title, MsgResult defaultButton)
{
    return Prompts().message(text, buttons, icon, title.isEmpty() ? kAppTitle : title,
                             DefaultButton(buttons, defaultButton));
}

// ---------------------------------------------------------------- Qt dialogs

int TitleBarWidth(const QString& title)
{
    // The title text in the title bar's font, the window icon and the three
    // title-bar buttons beside it.
    const QFontMetrics metrics(QApplication::font("QMdiSubWindowTitleBar"));
    return metrics.horizontalAdvance(title) + 3 * metrics.height() + 4 * 32;
}

void KeepTitleVisible(QMessageBox& box)
{
    // A message box sizes itself from its text alone; a wider title would be
    // cut off by the title bar. The box grows by a spacer in its grid.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

namespace {
// A message box of the service, over the window the user is in.
QMessageBox* newBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title, MsgResult defaultButton)
{
    auto* guard = new QMessageBox(messageParent());
    QMessageBox& box = *guard;
    box.setWindowTitle(title);
    // The text often carries names from outside (files, products, replies):
    // it is shown as it reads, never taken as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    switch (icon) {
    case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
    case MsgIcon::None: box.setIcon(QMessageBox::NoIcon); break;
    }
    switch (buttons) {
    case MsgButtons::OK: box.setStandardButtons(QMessageBox::Ok); break;
    case MsgButtons::OKCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MsgButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MsgButtons::YesNoCancel: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
    case MsgButtons::RetryCancel: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    case MsgButtons::AbortRetryIgnore: box.setStandardButtons(QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore); break;
    }
    switch (DefaultButton(buttons, defaultButton)) {
    case MsgResult::OK: box.setDefaultButton(QMessageBox::Ok); break;
    case MsgResult::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
    case MsgResult::Yes: box.setDefaultButton(QMessageBox::Yes); break;
    case MsgResult::No: box.setDefaultButton(QMessageBox::No); break;
    case MsgResult::Retry: box.setDefaultButton(QMessageBox::Retry); break;
    case MsgResult::Abort: box.setDefaultButton(QMessageBox::Abort); break;
    case MsgResult::Ignore: box.setDefaultButton(QMessageBox::Ignore); break;
    }
    KeepTitleVisible(box);
    return guard;
}

// A notice's box stays until the user has read it: when the window it
// belongs to closes first, it goes over the window that one belonged to.
class NoticeOwner : public QObject {
public:
    explicit NoticeOwner(QMessageBox* box) : QObject(box), m_box(box) { follow(box->parentWidget()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_owner && event->type() == QEvent::Hide && m_box) {
            QWidget* next = m_owner->parentWidget() ? m_owner->parentWidget()->window() : nullptr;
            if (!next && g_parent && g_parent != m_owner && g_parent->isVisible())
                next = g_parent;
            if (!next)
                return false;   // the program's last window: the box goes with it
            m_owner->removeEventFilter(this);
            m_box->setParent(next, m_box->windowFlags());
            follow(next);
            m_box->show();
        }
        return false;
    }

private:
    void follow(QWidget* owner)
    {
        m_owner = owner ? owner->window() : nullptr;
        if (m_owner)
            m_owner->installEventFilter(this);
    }

    QPointer<QMessageBox> m_box;
    QPointer<QWidget> m_owner;
};

void showNotice(const LaterMessage& message)
{
    QMessageBox* box = newBox(message.text, MsgButtons::OK, message.icon, message.title, MsgResult::OK);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // In front of every window, as a box run with exec, but nothing waits
    // for its answer.
    box->setWindowModality(Qt::ApplicationModal);
    new NoticeOwner(box);
    box->show();
}
}  // namespace

void QtPrompts::notice(const QString& text, MsgIcon icon, const QString& title)
{
    // While one of the service's boxes is in front the message waits for
    // it, as `message` waits.
    if (boxInFront())
        g_later.append({text, icon, title});
    else
        showNotice({text, icon, title});
}

MsgResult QtPrompts::message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                             MsgResult defaultButton)
{
    // A message with nothing to answer, while a box is in front: shown once
    // that box has been answered (its only answer is given now).
    if (buttons == MsgButtons::OK && boxInFront()) {
        g_later.append({text, icon, title});
        return MsgResult::OK;
    }
    // On the heap: a parent that goes away takes the box with it, which must
    // not leave a box on the stack to be deleted twice.
    QPointer<QMessageBox> guard = newBox(text, buttons, icon, title, defaultButton);
    int answer = QMessageBox::Cancel;
    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    {
        const HeldCloses held(guard);
        const CentredOnOwner centred(guard);
        g_openBoxes.append(guard);
        answer = guard->exec();
        g_openBoxes.removeAll(guard);
        g_openBoxes.removeAll(nullptr);
    }
    delete guard.data();
    // The keys go to the window now in front: a modal window still open
    // (another box or dialog the box was over), else the window the user
    // was in, unless another one has taken them meanwhile.
    if (QWidget* front = ModalFront()) {
        if (QApplication::activeWindow() != front)
            front->activateWindow();
    } else if (wasActive && wasActive->isVisible() && !QApplication::activeWindow()) {
        wasActive->activateWindow();
    }
    showLaterMessages();
    switch (answer) {
    case QMessageBox::Ok: return MsgResult::OK;
    case QMessageBox::Yes: return MsgResult::Yes;
    case QMessageBox::No: return MsgResult::No;
    case QMessageBox::Retry: return MsgResult::Retry;
    case QMessageBox::Abort: return MsgResult::Abort;
    case QMessageBox::Ignore: return MsgResult::Ignore;
    default: return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Cancel;
    }
}

QString QtFileFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;   // already Qt's form
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");   // every file, with or without a suffix
        }
        QString description = parts[i];
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        if (paren > 0)
            description = description.left(paren);
        out << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns.join(QLatin1Char(' ')));
    }
    return out.join(QStringLiteral(";;"));
}

QString QtPrompts::openFile(const QString& title, const QString& startFolder, const QString& filter)
{
    return QFileDialog::getOpenFileName(messageParent(), title, startFolder, QtFileFilter(filter));
}

QStringList QtPrompts::openFiles(const QString& title, const QString& startFolder, const QString& filter)
{
    return QFileDialog::getOpenFileNames(messageParent(), title, startFolder, QtFileFilter(filter));
}

QString QtPrompts::saveFile(const QString& title, const QString& startPath, const QString& filter)
{
    return QFileDialog::getSaveFileName(messageParent(), title, startPath, QtFileFilter(filter));
}

QString QtPrompts::browseFolder(const QString& title, const QString& startFolder)
{
    return QFileDialog::getExistingDirectory(messageParent(), title, startFolder);
}

QColor QtPrompts::chooseColor(const QColor& initial, const QString& title)
{
    return QColorDialog::getColor(initial, messageParent(), title);
}

namespace {
// The label of an input box may name something from outside: it is made
// plain before it is given the text, so that the text is never taken as markup.
void SetPlainLabelText(QInputDialog& dialog, const QString& label)
{
    dialog.setLabelText(QString());
    for (QLabel* l : dialog.findChildren<QLabel*>())
        l->setTextFormat(Qt::PlainText);
    dialog.setLabelText(label);
}
}  // namespace

void PrepareInputBox(QInputDialog& dialog, const QString& title, const QString& label, const QString& initial)
{
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    SetPlainLabelText(dialog, label);
    dialog.setTextValue(initial);
    // Room for the whole of a name or code as long as the program takes them
    // (up to 40 characters), and for the title.
    if (auto* edit = dialog.findChild<QLineEdit*>()) {
        const QFontMetrics metrics(edit->font());
        edit->setMinimumWidth(metrics.horizontalAdvance(QString(kInputBoxCharacters, QLatin1Char('m'))) + 12);
    }
    dialog.setMinimumWidth(TitleBarWidth(title));
}

QString QtPrompts::inputText(const QString& title, const QString& label, const QString& initial, bool* ok)
{
    QInputDialog dialog(messageParent());
    PrepareInputBox(dialog, title, label, initial);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}

QString QtPrompts::inputSecret(const QString& title, const QString& label, bool* ok)
{
    QInputDialog dialog(messageParent());
    dialog.setWindowTitle(title);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    SetPlainLabelText(dialog, label);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? dialog.textValue() : QString();
}

// ---------------------------------------------------------------- scripted

ScriptedPrompts::ScriptedPrompts()
{
    SetPromptService(this);
}

ScriptedPrompts::~ScriptedPrompts()
{
    if (&Prompts() == this)
        SetPromptService(nullptr);
}

QStringList ScriptedPrompts::messages() const
{
    QStringList out;
    for (const PromptRecord& r : m_records)
        if (r.kind == QLatin1String("message"))
            out << r.text;
    return out;
}

QString ScriptedPrompts::lastMessage() const
{
    const QStringList all = messages();
    return all.isEmpty() ? QString() : all.last();
}

void ScriptedPrompts::clear()
{
    m_records.clear();
    m_answers.clear();
    m_files.clear();
    m_fileLists.clear();
    m_folders.clear();
    m_colors.clear();
    m_inputs.clear();
}

MsgResult ScriptedPrompts::message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                                   MsgResult defaultButton)
{
    defaultButton = DefaultButton(buttons, defaultButton);
    m_records.append({QStringLiteral("message"), text, title, buttons, icon, {}, {}, defaultButton});
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (m_hasDefault)
        return m_default;
    return defaultButton;   // as Return answers it
}

QString ScriptedPrompts::openFile(const QString& title, const QString& startFolder, const QString& filter)
{
    m_records.append({QStringLiteral("openFile"), title, title, MsgButtons::OK, MsgIcon::None, QtFileFilter(filter), startFolder});
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QStringList ScriptedPrompts::openFiles(const QString& title, const QString& startFolder, const QString& filter)
{
    m_records.append({QStringLiteral("openFiles"), title, title, MsgButtons::OK, MsgIcon::None, QtFileFilter(filter), startFolder});
    return m_fileLists.isEmpty() ? QStringList() : m_fileLists.takeFirst();
}

QString ScriptedPrompts::saveFile(const QString& title, const QString& startPath, const QString& filter)
{
    m_records.append({QStringLiteral("saveFile"), title, title, MsgButtons::OK, MsgIcon::None, QtFileFilter(filter), startPath});
    return m_files.isEmpty() ? QString() : m_files.takeFirst();
}

QString ScriptedPrompts::browseFolder(const QString& title, const QString& startFolder)
{
    m_records.append({QStringLiteral("folder"), title, title, MsgButtons::OK, MsgIcon::None, {}, startFolder});
    return m_folders.isEmpty() ? QString() : m_folders.takeFirst();
}

QColor ScriptedPrompts::chooseColor(const QColor& initial, const QString& title)
{
    m_records.append({QStringLiteral("color"), title, title, MsgButtons::OK, MsgIcon::None, {}, initial.name()});
    return m_colors.isEmpty() ? QColor() : m_colors.takeFirst();
}

QString ScriptedPrompts::inputText(const QString& title, const QString& label, const QString& initial, bool* ok)
{
    m_records.append({QStringLiteral("input"), label, title, MsgButtons::OKCancel, MsgIcon::None, {}, initial});
    if (m_inputs.isEmpty()) {
        if (ok)
            *ok = false;
        return QString();
    }
    const auto a = m_inputs.takeFirst();
    if (ok)
        *ok = a.second;
    return a.second ? a.first : QString();
}

}  // namespace zk
