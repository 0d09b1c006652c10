#pragma once
// The prompt service: message boxes, file and folder choosers, the colour
// dialog and a one-line input box. The program uses Qt dialogs; tests install
// a ScriptedPrompts that records every question and answers from a queue.
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class QInputDialog;
class QMessageBox;
class QWidget;

namespace zk {

// Title of every message box of the program.
inline const QString kAppTitle = QStringLiteral("Zomel! eKalto");

enum class MsgButtons { OK, OKCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MsgIcon { None, Information, Question, Exclamation, Critical };
enum class MsgResult { OK, Cancel, Yes, No, Retry, Abort, Ignore };

// The answers a set of buttons can give, in the order the buttons stand.
QList<MsgResult> ButtonAnswers(MsgButtons buttons);
// The button Return presses: `wanted` when the set has it, else the first.
MsgResult DefaultButton(MsgButtons buttons, MsgResult wanted);
inline MsgResult DefaultButton(MsgButtons buttons) { return ButtonAnswers(buttons).first(); }

struct PromptRecord {
    QString kind;     // "message", "openFile", "openFiles", "saveFile", "folder", "color", "input"
    QString text;     // message text or dialog caption
    QString title;
    MsgButtons buttons = MsgButtons::OK;
    MsgIcon icon = MsgIcon::None;
    QString filter;   // file dialogs, in Qt's form (QtFileFilter)
    QString start;    // start folder / file / default text
    MsgResult defaultButton = MsgResult::OK;   // messages: the button Return presses
};

class PromptService {
public:
    virtual ~PromptService() = default;
    // `defaultButton` is one of the buttons: the one Return presses.
    virtual MsgResult message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                              MsgResult defaultButton) = 0;
    // A message with nothing to answer that an event tells (a program that
    // ended, a timer): shown without holding the work running beneath it,
    // which goes on while the message waits for the user. The default shows
    // it as `message` does.
    virtual void notice(const QString& text, MsgIcon icon, const QString& title)
    {
        message(text, MsgButtons::OK, icon, title, MsgResult::OK);
    }
    // Empty text when the user cancels.
    virtual QString openFile(const QString& title, const QString& startFolder, const QString& filter) = 0;
    virtual QStringList openFiles(const QString& title, const QString& startFolder, const QString& filter) = 0;
    virtual QString saveFile(const QString& title, const QString& startPath, const QString& filter) = 0;
    virtual QString browseFolder(const QString& title, const QString& startFolder) = 0;
    // Invalid colour when the user cancels.
    virtual QColor chooseColor(const QColor& initial, const QString& title) = 0;
    // `ok` false when the user cancels.
    virtual QString inputText(const QString& title, const QString& label, const QString& initial, bool* ok) = 0;
    // Like inputText, but the typed text is not shown (passwords). The default asks through inputText.
    virtual QString inputSecret(const QString& title, const QString& label, bool* ok) { return inputText(title, label, QString(), ok); }
};

// The service in use (Qt dialogs unless a test installed another one).
PromptService& Prompts();
// Installs `service` (not owned); nullptr restores the Qt dialogs.
void SetPromptService(PromptService* service);
// Parent widget for the Qt dialogs (the main window once it exists).
void SetPromptParent(QWidget* parent);

// Shortcuts. Return presses the first button unless `defaultButton` names
// another of the box's buttons (a question that deletes: MsgResult::No).
MsgResult MsgBox(const QString& text, MsgButtons buttons = MsgButtons::OK, MsgIcon icon = MsgIcon::None,
                 const QString& title = kAppTitle);
MsgResult MsgBox(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                 MsgResult defaultButton);
inline void Notice(const QString& text, MsgIcon icon = MsgIcon::None, const QString& title = kAppTitle)
{
    Prompts().notice(text, icon, title.isEmpty() ? kAppTitle : title);
}
inline bool AskYesNo(const QString& text, MsgIcon icon = MsgIcon::Question, const QString& title = kAppTitle,
                     MsgResult defaultButton = MsgResult::Yes)
{
    return MsgBox(text, MsgButtons::YesNo, icon, title, defaultButton) == MsgResult::Yes;
}

// Qt dialogs.
// The width a window needs for its whole title in the title bar.
int TitleBarWidth(const QString& title);
// Makes a message box at least as wide as its title needs.
void KeepTitleVisible(QMessageBox& box);

// The text input box of inputText: titled, labelled, filled with `initial`,
// and wide enough for kInputBoxCharacters characters and the title.
inline constexpr int kInputBoxCharacters = 40;
void PrepareInputBox(QInputDialog& dialog, const QString& title, const QString& label, const QString& initial);

class QtPrompts : public PromptService {
public:
    MsgResult message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                      MsgResult defaultButton) override;
    // Shows the box and returns: the box is in front of every window until
    // the user answers it, but no event loop waits for the answer.
    void notice(const QString& text, MsgIcon icon, const QString& title) override;
    QString openFile(const QString& title, const QString& startFolder, const QString& filter) override;
    QStringList openFiles(const QString& title, const QString& startFolder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& startPath, const QString& filter) override;
    QString browseFolder(const QString& title, const QString& startFolder) override;
    QColor chooseColor(const QColor& initial, const QString& title) override;
    QString inputText(const QString& title, const QString& label, const QString& initial, bool* ok) override;
    QString inputSecret(const QString& title, const QString& label, bool* ok) override;
};

// Test responder: records every question; answers from queues. With an empty
// queue a message is answered as Return answers it - with its default button -
// unless the test set an answer for every message, and dialogs are cancelled.
class ScriptedPrompts : public PromptService {
public:
    ScriptedPrompts();   // installs itself
    ~ScriptedPrompts() override;  // restores the Qt dialogs

    void answer(MsgResult r) { m_answers.append(r); }
    void answerFile(const QString& path) { m_files.append(path); }
    void answerFiles(const QStringList& paths) { m_fileLists.append(paths); }
    void answerFolder(const QString& path) { m_folders.append(path); }
    void answerColor(const QColor& c) { m_colors.append(c); }
    void answerInput(const QString& text, bool ok = true) { m_inputs.append({text, ok}); }
    void setDefaultAnswer(MsgResult r) { m_default = r; m_hasDefault = true; }

    const QList<PromptRecord>& records() const { return m_records; }
    QStringList messages() const;          // texts of the message boxes, in order
    QString lastMessage() const;
    int count() const { return int(m_records.size()); }
    void clear();

    MsgResult message(const QString& text, MsgButtons buttons, MsgIcon icon, const QString& title,
                      MsgResult defaultButton) override;
    QString openFile(const QString& title, const QString& startFolder, const QString& filter) override;
    QStringList openFiles(const QString& title, const QString& startFolder, const QString& filter) override;
    QString saveFile(const QString& title, const QString& startPath, const QString& filter) override;
    QString browseFolder(const QString& title, const QString& startFolder) override;
    QColor chooseColor(const QColor& initial, const QString& title) override;
    QString inputText(const QString& title, const QString& label, const QString& initial, bool* ok) override;

private:
    QList<PromptRecord> m_records;
    QList<MsgResult> m_answers;
    QStringList m_files;
    QList<QStringList> m_fileLists;
    QStringList m_folders;
    QList<QColor> m_colors;
    QList<QPair<QString, bool>> m_inputs;
    MsgResult m_default = MsgResult::OK;
    bool m_hasDefault = false;
};

// A file dialog's filter in Qt's form ("Pictures (*.jpg *.png);;All Files (*)"):
// a filter of "description|patterns|..." pairs (patterns separated by ";",
// "*.*" for every file) is converted; one without "|" is returned as it is.
// Every file dialog of the service gets its filter through this.
QString QtFileFilter(const QString& filter);

}  // namespace zk
