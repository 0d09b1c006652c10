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
// it the engine's document as serialised by the renderer. The editor keeps
// the document as last read from the renderer (once editing pauses, and at
// every Save and Send); a renderer that ends is followed by that document,
// shown again to be edited.
//
// The local pictures a page names outside its own folder are shown from
// copies read through the picture workers; Send takes those copies.
#include "mail/InlinePictures.h"
#include "platform/XArray.h"

#include <QDialog>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QLineEdit;
class QComboBox;
class QPlainTextEdit;
class QTabWidget;
class QLabel;
class QTimer;
class OutsidePageView;
class WrappingToolBar;
class QMenuBar;
class QWindow;
class QPrinter;
struct PreparedPage;

namespace zk { struct MailMessage; }

// The last table built by the table dialog's Insert in this run of the program.
inline QString TableWizardHtml;

namespace zk::mail {

// The table markup of the table dialog's Insert from its six field texts.
QString BuildTableWizardHtml(const QString& align, const QString& border, const QString& spacing,
                             const QString& padding, const QString& rows, const QString& columns);

// The newsletter message: the HTML as the editor showed it but for its
// local pictures, which go with it as inline parts (InlineLocalPictures: the
// copies the editor showed, and the files of the page's folder it names
// relative to `place`), the recipients (";" or "," separated) in Bcc, and
// every attachment row (1..n) whose column 2 names an existing plain file,
// under its trimmed column 1 name. Nothing when a recipient is not a valid
// address, or when the page's copy for the mail meets a bound of its
// cleaning (it nests too deep, takes too long or too much memory); `problem`
// then names it. The HTML is parsed and written anew (CleanMailHtml): local addresses
// that do not travel, scripts and event handlers are taken out of it; `left` gets the pictures among
// them, `outside` the files outside the page's folder whose pictures travel.
std::optional<zk::MailMessage> BuildNewsletterMessage(const QString& html, const QString& recipients,
                                                      const zk::XArray& attachments, QString* problem,
                                                      const PagePlace& place = PagePlace(),
                                                      const QHash<QString, PictureCopy>& copies = {},
                                                      const QHash<QString, QString>& refused = {},
                                                      QList<PictureLeftBehind>* left = nullptr,
                                                      QStringList* outside = nullptr);

// The recipients (";" or "," separated) of a newsletter; nothing when one is
// not a valid address, `problem` then names it.
std::optional<QStringList> NewsletterRecipients(const QString& recipients, QString* problem);
// The newsletter message of a page made ready to travel (InlineLocalPictures),
// to `bcc`, with the attachments as BuildNewsletterMessage takes them.
zk::MailMessage NewsletterMessage(InlinedPage page, const QStringList& bcc, const zk::XArray& attachments);

// What Send asks before a mail goes with pictures from outside the page's
// folder or without some of its pictures: each such picture (at most a dozen
// of each named), and for one that stays behind, why.
QString SendPicturesQuestion(const QStringList& outside, const QList<PictureLeftBehind>& left);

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
    // The document's HTML as it will be saved: the page as it was given or
    // opened until it is edited, then the engine's document (its pictures
    // named by their files). A file an Open still reads is waited for first.
    // Read from the renderer while the window keeps turning (user input
    // waits); a renderer that does not answer within the view's answer bound
    // is ended and leaves it as last kept, and `ok` (when given) false.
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
    // What the window says of the page above it ("" when nothing), such as
    // that the page viewer ended and the page shows again as last kept.
    QString Notice() const;

    // Runs a command by its tool bar key ("new", "open", "save", "print",
    // "table", or an editing command such as "bold", "h2", "remove format").
    void RunCommand(const QString& key);
    // Sends the page: its copy for the mail is made off the window thread,
    // the window answering meanwhile; past a second a progress window with
    // Stop shows ("SendProgress").
    void CmdSend_Click();
    // The window became active again after another window of the program: the
    // changed and saved marks are cleared. The file dialogs, boxes and other
    // dialogs a command of this window opens do not count as another window;
    // the table dialog does.
    void Form_Activate();
    // Marks a key press in the editing area.
    void MarkKeyPress();

    // Tests replace the table dialog: returns true for Insert (after setting
    // TableWizardHtml as the dialog would).
    static void SetTableDialogHook(std::function<bool()> hook);
    // Tests replace the print dialog: returns true for Print, with `printer`
    // set as the dialog would set it.
    static void SetPrintDialogHook(std::function<bool(QPrinter& printer)> hook);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc typed in the editing area stays there: the window closes only by
    // Exit, Close and its close box.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildMenus(QMenuBar* bar, WrappingToolBar* tools);
    // A new document: the page as given or opened (kept byte for byte until
    // it is edited), shown once the copies of its pictures are read. A page
    // given as `text` (then `bytes` is empty) is kept as its UTF-8.
    void loadPage(const QByteArray& bytes, const std::optional<QString>& text = std::nullopt);
    void pagePrepared(quint64 serial, const PreparedPage& prepared);
    void showPageText(const QString& shown, const QByteArray& bytes);
    void pageShown();
    void pageRefused();
    void fillSourceView();
    void runScript(const QString& script, std::function<void(const QVariant&)> done = {});
    // The engine's document as shown (copies by their data addresses), read
    // from the renderer: it becomes the kept document; `ok` false (the kept
    // one handed) when the renderer did not answer.
    void readShown(std::function<void(const QString& html, bool ok)> done);
    QString readShownNow(bool* ok);
    // The page as given or opened, as text, and as bytes.
    const QString& openedText() const;
    const QByteArray& openedBytes() const;
    // The kept document as it is saved (pictures named by their files).
    QString keptSaved() const;
    // Waits (the window turning, user input held) until the file an Open
    // reads is read, and with `copies` until the page's copies are read too.
    void waitForPage(bool copies);
    // Something was edited: the document is read and kept after a pause.
    void noteEdit();
    void editingCommand(const QString& key);
    void newDocument();
    void openDocument();
    // The file of the Open numbered `open` was read (`read` false: not, for `reason`).
    void fileRead(quint64 open, const QString& path, bool read, const QByteArray& bytes, const QString& reason);
    void saveDocument();
    bool writeDocument(const QString& path);
    void tableCommand();
    void insertPicture();
    void printDocument();
    void askToSaveChanges(const QString& question);
    // The page made ready to travel (InlineLocalPictures) off the window
    // thread, the window turning meanwhile; nothing when the user stopped it.
    std::optional<zk::mail::InlinedPage> inlinePageOffWindow(const QString& html);
    // `window` became the program's active window.
    void noteActiveWindow(QWindow* window);
    zk::mail::PagePlace place() const { return {m_pageFolder, m_pageName}; }

    OutsidePageView* m_view = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_notice = nullptr;
    QTimer* m_keepTimer = nullptr;   // the pause after an edit, then the document is kept
    mutable QByteArray m_opened;     // the page as given or opened, written back while not edited
    mutable bool m_openedPending = false;  // given as text: its bytes are still being made (see openedBytes)
    mutable QString m_openedText;    // the same as text (see openedText)
    mutable bool m_openedForeign = false;  // its bytes are not UTF-8
    mutable bool m_openedDecoded = false;  // m_openedText holds them
    QString m_shownText;             // the page given to the engine last (copies in)
    QString m_keptShown;             // the document as last read from the engine (copies in)
    bool m_keptEdited = false;       // the kept document is the engine's, not the page as given
    QString m_pageFolder;            // the folder of the file the page came from ("" for none)
    QString m_pageName;              // its file name there
    quint64 m_pageSerial = 0;        // counts the pages given to the engine
    quint64 m_openSerial = 0;        // counts the Opens and the pages given: a file read for an older one is dropped
    bool m_fileReading = false;      // the file of the last Open is being read
    bool m_editableBeforeRead = false;   // the page on show could be edited when that read began
    int m_copiesPending = 0;         // pictures of the page still being copied
    // The copies of local pictures shown in this window, by data address
    // (each with the address it stands for), and those read, by file.
    QHash<QString, zk::mail::PictureCopy> m_copies;
    QHash<QString, zk::mail::PictureCopy> m_copyCache;
    QHash<QString, QString> m_refused;   // file -> why the editor shows no copy of it
    int m_reshown = 0;               // times the kept page was shown again since the last edit
    bool m_editable = false;         // the page on show is made editable
    bool m_sourceTyped = false;      // the source view was edited: its text is the document
    bool m_sourceFilling = false;    // the source view is being read from the engine
    bool m_reading = false;          // a command waits for the engine's document
    int m_commandsRunning = 0;       // > 0 while a command's own dialogs and boxes are up
    bool m_userElsewhere = true;     // another window of the program was active since this one
    bool m_closing = false;          // the window is being destroyed: answers coming meanwhile are dropped
};
