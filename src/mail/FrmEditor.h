#pragma once
// "Editor": the newsletter's HTML mail editor. The page is edited in the web
// engine (an editable document in an outside-page view, whose renderer lays
// it out in a process of its own), beside a source view of the same
// document; File, Edit, Format, Font and Tools menus and a tool bar run the
// engine's editing commands; Send hands the document's HTML, the recipients
// (in Bcc) and the attachments to the mail client.
//
// The document's source: an opened file (or text typed in the source view) is
// kept and saved or sent byte for byte until the page is edited, which makes
// it the engine's document as serialised by the renderer.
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
class OutsidePageView;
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

    // The editing area: the page, edited where the web engine's renderer
    // lays it out and paints it, in a process of its own.
    OutsidePageView* Editor() const { return m_view; }
    QPlainTextEdit* SourceView() const { return m_source; }
    // The document's HTML as it will be sent or saved: the page as it was
    // given or opened until it is edited, then the engine's document. Read
    // from the renderer while the window keeps turning (user input waits);
    // a renderer that does not answer within its load bound leaves it as it
    // was given, and `ok` (when given) false.
    QString DocumentHTML(bool* ok = nullptr);
    // The same, handed to `done` once the renderer answered (nothing is
    // waited for); `ok` false as above.
    void ReadDocumentHTML(std::function<void(const QString& html, bool ok)> done);
    // Shows a page for editing; the files it names by relative address are
    // those beside `pageFile`, the file it was read from (none: a new page).
    // The page is kept as given for Save and Send until it is edited; one
    // the renderer cannot show (it crashed, took too much memory or time)
    // is kept so, and the editing area says why in its place.
    void SetDocumentHTML(const QString& html, const QString& pageFile = QString());
    // The page on show can be edited (not loading, nor a sentence in its place).
    bool PageShown() const { return m_editable; }
    // The sentence shown in place of the page ("" when none).
    QString PageSentence() const;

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
    void loadPage(const QByteArray& bytes);
    void pageShown();
    void fillSourceView();
    void runScript(const QString& script, std::function<void(const QVariant&)> done = {});
    void editingCommand(const QString& key);
    void newDocument();
    void openDocument();
    void saveDocument();
    bool writeDocument(const QString& path);
    void tableCommand();
    void insertPicture();
    void printDocument();
    void askToSaveChanges(const QString& question);
    // `window` became the program's active window.
    void noteActiveWindow(QWindow* window);

    OutsidePageView* m_view = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QTabWidget* m_tabs = nullptr;
    QByteArray m_kept;               // the page as given or opened, written back while not edited
    QString m_keptText;              // the same as text
    QString m_pageFolder;            // the folder of the file the page came from ("" for none)
    QString m_pageName;              // its file name there
    quint64 m_pageSerial = 0;        // counts the pages given to the engine
    bool m_editable = false;         // the page on show is made editable
    bool m_sourceTyped = false;      // the source view was edited: its text is the document
    bool m_sourceFilling = false;    // the source view is being read from the engine
    bool m_reading = false;          // a command waits for the engine's document
    int m_commandsRunning = 0;       // > 0 while a command's own dialogs and boxes are up
    bool m_userElsewhere = true;     // another window of the program was active since this one
};
