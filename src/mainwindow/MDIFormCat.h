#pragma once
// The program's main window: the MDI frame with the menu bar, the tool strip
// (mode label and eight buttons) and the routines that live beside it.
//
// Child windows of every area open inside the frame through AddMdiChild(). The
// frame talks to its active child by the child's objectName ("frmMain",
// "frmMainSearch", "FrmAlbumAll", ...) and calls its members by name at run
// time, so a child takes part simply by declaring them as slots or
// Q_INVOKABLE methods:
//
//   Form_Activate()            called each time the child becomes the active one
//                              (write the mode label, apply the menu profile, ...)
//   AddMailAll(), RemoveSelected(), RefreshList(), FunFullSizeView()
//                              the basket protocol (frmMain, frmMainSearch,
//                              FrmAlbumAll, FrmCustOffer)
//   LstView_DblClick()         frmAddtoDB's full view of its selected file
//   RefreshInfoPane()          the information pane shows its product's stored
//                              page again (frmMain, frmMainSearch)
//   New_Album(), Create_eAlbum(), Edit_Detail()          FrmAlbumAll
//   New_Offer(), Create_eOffer(), Print_Offer()          FrmCustOffer
//   CmdAction_Click(int index)                           FrmProjActions
// and the properties (Q_PROPERTY or dynamic property):
//   CustId (int)               written by the classified view on the active child
//   Projectid (QString), Catalogtype (int)               read from FrmProjActions
// A child without a member is passed over silently.
#include "core/FrameServices.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <functional>

class QAbstractButton;
class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QToolButton;

class MDIFormCat : public QMainWindow {
    Q_OBJECT
public:
    explicit MDIFormCat(QWidget* parent = nullptr);
    ~MDIFormCat() override;

    // Public members.
    QString BackupPath;        // folder of the backup or restore in progress, "" otherwise
    void CmdBack_Click();      // closes the active child window (the import window only past the gate)
    void mnuongest();          // the guest gate: disables the editing menu items in guest mode

    // Controls by their names.
    QAction* MenuItem(const QString& name) const;            // e.g. "MnuBackup"; nullptr when unknown
    QToolButton* ToolButton(const QString& name) const;      // "cmdBack", "cmdCategorymaster", ...
    QMenu* TopMenu(const QString& name) const;               // "mnuFile", "mnuCatalogProduct", ... "mnureferencesxcxc"
    QStringList TopMenuNames() const;
    QLabel* ModeLabel() const { return m_lblmode; }          // lblmode
    QMenu* MnuPop() const { return m_mnuPop; }               // thumbnail context menu of the basket windows
    QMenu* ThumbMenu() const { return m_thumbMenu; }         // empty pop-up of the virtual viewer

    // The MDI area and its children.
    QMdiArea* MdiArea() const { return m_mdi; }
    QWidget* ActiveChild() const;                            // widget of the active child window or nullptr
    QString ActiveChildName() const;                         // its objectName, "" when none
    QWidget* FindChild(const QString& name) const;           // a loaded child window by name
    QMdiSubWindow* AddChild(QWidget* child, bool maximised = false);
    void BringForward(QWidget* child);                       // show and put in front

    // The frame's own title ("Zomel! eKalto 3.1 ... Admin"). The title shown is
    // this one, followed by " - [<title of the child in front>]" while that
    // child is maximised; the frame composes it itself whenever the child in
    // front, its state or its title changes.
    void SetFrameTitle(const QString& title);
    QString FrameTitle() const { return m_frameTitle; }

    // The top menus' enabled state (used while a page of thumbnails fills).
    void SetTopMenusEnabled(bool enabled);

    // Menu command by item name (as a click on the item). Returns false for an unknown name.
    bool RunMenuCommand(const QString& itemName);

    // Set while UnloadAllForms unloads the frame.
    void SetUnloading(bool on) { m_unloading = on; }

    // The load handler (run once by MainForm()).
    void Form_Load();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildMenus();
    void BuildToolStrip();
    void ApplyMenuIcons();
    void LoadOptionsForFrame();
    void OnSubWindowActivated(QMdiSubWindow* window);
    void RunPendingActivation();
    void ComposeTitle();
    void ComposeTitleLater();
    QAction* AddItem(QMenu* menu, const QString& name, const QString& caption, const QString& shortcut = QString(),
                     bool hidden = false, bool disabled = false);
    void Dispatch(const QString& itemName);

    QMdiArea* m_mdi = nullptr;
    QLabel* m_lblmode = nullptr;
    QMenu* m_mnuPop = nullptr;
    QMenu* m_thumbMenu = nullptr;
    QHash<QString, QAction*> m_items;
    QHash<QString, QToolButton*> m_buttons;
    QHash<QString, QMenu*> m_topMenus;
    QStringList m_topMenuOrder;
    bool m_unloading = false;
    bool m_skipActivation = false;
    bool m_inActivation = false;
    QPointer<QMdiSubWindow> m_lastActivated;
    QPointer<QMdiSubWindow> m_pendingActivation;
    QString m_frameTitle;
    bool m_composingTitle = false;
    bool m_titleQueued = false;
};

// The one main window (created, loaded and kept hidden on first use).
// It installs itself as the frame's services (core/FrameServices.h), which
// also give MainFormLoaded, ActiveChildWindow, ActiveChildName and
// FindChildWindow.
MDIFormCat& MainForm();

// MDI children for every area.
QMdiSubWindow* AddMdiChild(QWidget* child, bool maximised = false);   // adds (once), shows and brings to front

// Calls the member `name` (no arguments) of `window` when it has one; false when it has none.
bool CallMember(QObject* window, const char* name);

// Opening rule: when `name` is not the active child, ask RequireProducts and, when
// it returns 1, show the window's single instance (made by `make` on first use)
// modeless in front. Returns the window when it was shown.
QWidget* BringForwardWindow(const QString& name, const std::function<QWidget*()>& make);

// Routines beside the frame.
quint8 RequireProducts();          // 1 when the catalogue holds a product, else 0 (after offering the import window or ending the program)
void OpenProductInsertion();       // opens the picture import window in secured mode
// Unloads every loaded window; false (and nothing unloaded) when a window
// refuses at its closing question (QueryUnload() returning false).
bool UnloadAllForms();
// Asks each open window with a QueryUnload() member; false at the first refusal.
bool WindowsAgreeToClose();
void MnuExit();                    // the Exit command: question, unload, clean-up, close the database, end
void EditCurrentItemDetail();      // the right detail editor for CurrentProductId
void ShowPrintedCatalog();         // print wizard, then the printed catalogue
void StartNewsletter();            // address book for a mailing of the basket
void NewAlbumFromBasket();
void NewOfferFromBasket();
QString StripExtension(const QString& name);   // name without its last extension; "" (reported) without a dot
void OpenSearchWindow();
void OpenAlbumWindow();
void OpenOfferWindow();
