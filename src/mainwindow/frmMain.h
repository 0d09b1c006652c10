#pragma once
// The catalogue browser "Product Show Case": category tree, paged thumbnail
// pane, the product's detail page, the selection basket and the product and
// document buttons. An MDI child of MDIFormCat that the user cannot close.
#include "core/BasketPanel.h"
#include "core/ThumbPane.h"
#include "platform/Database.h"

#include <QHash>
#include <QIcon>
#include <QListWidget>
#include <QProgressBar>
#include <QSet>
#include <QString>
#include <QTreeWidget>
#include <QTableView>
#include <QWidget>

class QGroupBox;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class OutsidePageView;
class QToolButton;
class MailSession;
class cGDIP;
namespace zk { class XArray; class IconStore; }

// The category tree: accepts a drop of thumbnails.
class CategoryTreeView : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
signals:
    void productsDropped(const QStringList& ids);
protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class frmMain : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int CustId MEMBER CustId)
public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // ---- Public fields
    zk::XArray* XrrLst1 = nullptr;     // the basket rows bound to LstEnquiry: EnName, PathP, Content, PictId; rows from 1
    QString VarSelCatNode;             // tag of the tree node whose products are listed ("" before any click)
    int CustId = 0;                    // classified view: the customer (0 all)

    // ---- The pane's fields
    QString ThumbSql;                  // the SQL text Fill_Thumbs built last
    zk::Params ThumbSqlParams;         // and its bound values
    ThumbPane* const Pane;             // the thumbnail pane (SSPanel2)
    ThumbPages& Pages;                 // ThumbIds, PageTable, CurrentPage (the pane's)
    bool& PageFilling;
    bool& StopRequest;
    bool DragArmed = false;

    // ---- Controls (object names as the window design names them)
    QLabel* Label3 = nullptr;
    CategoryTreeView* CatTree = nullptr;
    QGroupBox* SSFrame1 = nullptr;
    QFrame* SSPanel2 = nullptr;                    // the pane
    ThumbListView* LstView = nullptr;
    QSlider* sldNavigate = nullptr;
    QProgressBar* PanelSProgress = nullptr;
    QLabel* Label1 = nullptr;
    OutsidePageView* WebBrowser = nullptr;
    QLabel* Label4 = nullptr;
    QTableView* LstEnquiry = nullptr;
    QFrame* SSPanel3 = nullptr;
    QToolButton* cmdNavigation(int index) const { return Pane->cmdNavigation(index); }
    QPushButton* SSCmdToolB(int index) const;      // 0-5, 8-11
    QPushButton* SSCmdToolBar(int index) const { return m_basket->ToolButton(index); }  // 0-4
    MailSession* MAPISession1 = nullptr;           // the window's mail session
    QHash<QString, QIcon>& ImgList;                // the thumbnails of the page on show, by lower-cased path
    cGDIP* Xgdip = nullptr;                        // the window's picture object

    // ---- The pane (paged thumbnails)
    void Main_Thumbs(const QString& sql, const zk::Params& params = {});
    void Fill_Thumbs(QString& SqlStrIng);          // an empty tag becomes "NA" (also in the caller's variable)
    void Fill_Thumbs(const QString& tag) { QString t = tag; Fill_Thumbs(t); }
    void addInArray(const zk::Recordset& rs);
    void BuildPages(int plThumbsPerPage);
    void ShowPage(int plPage);
    int ReturnSelCount() const;
    int ItemCount() const;
    QStringList ItemTags() const;                  // product keys of the items on show, in list order

    // ---- Handlers (the window system calls them; tests may too)
    void Form_Load();
    void CatTree_NodeClick(QTreeWidgetItem* node);
    void CatTree_DragDrop(const QStringList& droppedIds = {});
    void LstView_ItemClick(QListWidgetItem* item);
    void LstView_MouseDown(Qt::MouseButton button);
    void LstView_MouseMove();
    void LstView_MouseUp();
    void LstView_DragDrop();
    void LstEnquiry_DblClick() { m_basket->ShowCurrentPicture(); }
    void LstEnquiry_DragDrop();
    void sldNavigate_Click();
    void cmdNavigation_Click(int index);
    void SSCmdToolB_Click(int index);
    void SSCmdToolBar_Click(int index) { m_basket->Click(index); }
    void AddSelectedToBasket() { m_basket->AddSelected(); }
    void KeyEscape();                              // Esc: stops a running page fill
    // Refills the pane for the node selected in the tree, as a click on it does ("" for the root).
    void RefillForSelectedNode();

public slots:
    void Form_Activate();
    void AddMailAll() { m_basket->AddAll(); }
    void RemoveSelected() { m_basket->RemoveSelected(); }
    void RefreshList() { m_basket->Refresh(); }
    void FunFullSizeView();
    void AddCurrentpgimgs() { m_basket->AddCurrentPage(); }
    void Refresh_Thumbs();
    void LstView_DblClick();
    void Enable_Diable(bool blnEnabled);
    void FunFillImfo(const QString& Itemid);
    // The detail pane shows the page of its product again, as stored now.
    void RefreshInfoPane();
    void Xgdip_Error(int number, const QString& description, const QString& className);

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    void EnableActionButtons(bool enable);
    void EditSelectedProduct();
    void DeleteSelectedProducts();
    void NewPresentation(int kind);
    void SetDetailBlank();
    void ShowDetailFile();

    friend void UnloadCatalogueBrowser();

    QPushButton* m_toolB[12] = {};
    BasketPanel* m_basket = nullptr;
    QList<QWidget*> m_controls;   // every named control, for Enable_Diable
    bool m_allowClose = false;
    QString m_infoId;             // the product whose page the detail pane shows, "" when blank
};

// ---- The hand-over from the start-up window
// The browser while it is loaded (nullptr otherwise).
frmMain* CatalogueBrowser();
// Loads the browser (and the main window) without showing it; runs its load.
frmMain& LoadCatalogueBrowser();
// Shows the main window with the browser in front.
void ShowCatalogueBrowser();
// Registers the two above with the start-up window.
void InstallMainWindowHandOver();
// Unloads the browser (UnloadAllForms and the end of the program).
void UnloadCatalogueBrowser();
