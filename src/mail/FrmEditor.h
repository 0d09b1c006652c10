#pragma once
// "Editor": the newsletter's HTML mail editor. A rich view (QTextEdit) and a
// source view of the same document; File, Edit, Format, Font and Tools menus
// and a tool bar run the editing commands; Send hands the document's HTML, the
// recipients (in Bcc) and the attachments to the mail client.
//
// The document's source: an opened file (or text typed in the source view) is
// kept and sent as it stands until the rich view is edited, which rewrites it
// as the rich view's own HTML.
#include "mail/InlinePictures.h"
#include "platform/XArray.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QTabWidget;
class QTextEdit;
class WrappingToolBar;
class QMenuBar;
class QWindow;

namespace zk { struct MailMessage; }

// The last table built by the table dialog's Insert in this run of the program.
inline QString TableWizardHtml;

namespace zk::mail {

// The table markup of the table dialog's Insert from its six field texts.
QString BuildTableWizardHtml(const QString& align, const QString& border, const QString& spacing,
                             const QString& padding, const QString& rows, const QString& columns);

// The newsletter message: the HTML as it stands but for its local pictures,
// which go with it as inline parts (InlineLocalPictures, relative names from
// `pageFolder`), the recipients (";" or "," separated) in Bcc, and every
// attachment row (1..n) whose column 2 names an existing plain file, under its
// trimmed column 1 name. Nothing when a recipient is not a valid address;
// `problem` then names it. Local addresses that do not travel are taken out
// of the HTML; `left` gets the pictures among them.
std::optional<zk::MailMessage> BuildNewsletterMessage(const QString& html, const QString& recipients,
                                                      const zk::XArray& attachments, QString* problem,
                                                      const QString& pageFolder = QString(),
                                                      QList<PictureLeftBehind>* left = nullptr);

// What Send says before a mail goes without some of its pictures: each
// picture (at most a dozen named) and why it stays behind.
QString PicturesLeftBehindText(const QList<PictureLeftBehind>& left);

}  // namespace zk::mail

class frmTableWizard : public QDialog {
    Q_OBJECT
public:
    explicit frmTableWizard(QWidget* parent = nullptr);
    QComboBox* Combo1 = nullptr;     // Align
    QLineEdit* combo2 = nullptr;     // Border
    QLineEdit* combo3 = nullptr;     // Cell Spacing
    QLineEdit* combo4 = nullptr;     // Cell Padding
    QLineEdit* Text2 = nullptr;      // # Of Rows
    QLineEdit* Text1 = nullptr;      // # Of Columns
    bool inserted() const { return m_inserted; }
    void Command1_Click();           // Insert
    void Command2_Click();           // Cancel

private:
    bool m_inserted = false;
};

class FrmEditor : public QDialog {
    Q_OBJECT
public:
    explicit FrmEditor(QWidget* parent = nullptr);
    ~FrmEditor() override;

    // Set by the attachment chooser before the window is shown.
    zk::XArray XAttach;
    QString RecipAddresses;

    // State (see the Save, Open and New commands).
    QString DocumentPath;
    bool DocumentChanged = false;
    bool DocumentSaved = false;
    bool DocumentOpened = false;

    QTextEdit* Editor() const { return m_editor; }
    QPlainTextEdit* SourceView() const { return m_source; }
    // The document's HTML as it will be sent or saved.
    QString DocumentHTML() const;
    // Shows a page; the pictures it names by relative address are those
    // beside `pageFile`, the file it was read from (none: a new page). The
    // rich view shows it once the page worker laid it out (PageLayout.h;
    // meanwhile, read only, a placeholder), the source view when it is shown;
    // a page past what a view lays out (PageFitsView's bound or the worker's
    // limits) is kept as it stands and the view shows, read only, a sentence
    // that says why in its place.
    void SetDocumentHTML(const QString& html, const QString& pageFile = QString());
    // The rich view shows the page (not the placeholder of a page being laid
    // out, nor the sentence of a page refused).
    bool PageShown() const;

    // Runs a command by its tool bar key ("new", "open", "save", "print",
    // "table", or an editing command such as "bold", "h2", "remove format").
    void RunCommand(const QString& key);
    void CmdSend_Click();
    // The window became active again after another window of the program: the
    // changed and saved marks are cleared. The file dialogs, boxes and other
    // dialogs a command of this window opens do not count as another window;
    // the table dialog does.
    void Form_Activate();
    // Marks a key press in the editing area.
    void MarkKeyPress() { DocumentChanged = true; }

    // Tests replace the table dialog: returns true for Insert (after setting
    // TableWizardHtml as the dialog would).
    static void SetTableDialogHook(std::function<bool()> hook);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus(QMenuBar* bar, WrappingToolBar* tools);
    void fillRichView();      // from m_sourceText
    void fillSourceView();    // from the document as it stands
    void editingCommand(const QString& key);
    void newDocument();
    void openDocument();
    void saveDocument();
    bool writeDocument(const QString& path);
    void tableCommand();
    void printDocument();
    void askToSaveChanges(const QString& question);
    // `window` became the program's active window.
    void noteActiveWindow(QWindow* window);

    QTextEdit* m_editor = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QTabWidget* m_tabs = nullptr;
    QString m_sourceText;            // the source as opened or typed
    bool m_sourceCurrent = true;     // m_sourceText is the document (the rich view not edited since)
    bool m_loading = false;
    bool m_sourceShown = false;      // the source view holds the document's source
    bool m_richStale = false;        // the source was edited since the rich view was filled
    bool m_pageRefused = false;      // the rich view shows why the page is not laid out, or waits for it
    int m_commandsRunning = 0;       // > 0 while a command's own dialogs and boxes are up
    bool m_userElsewhere = true;     // another window of the program was active since this one
};
