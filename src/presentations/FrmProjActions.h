#pragma once
// The presentation manager: an MDI child listing the presentations by kind,
// showing the selected one's output folder, theme, category and special
// collection trees and a paged thumbnail pane of its products, with the
// actions on it (create, edit, delete, builds, slide show, theme, design,
// gateway page, previews, spreadsheet hand-over, content removal).
//
// The main window reads Projectid and Catalogtype and calls CmdAction_Click
// by name. Windows of other areas are reached through External()
// (mainwindow/ExternalWindows.h); the picture viewer through ShowPicture.
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QFrame;
class QGroupBox;
class ThumbPane;

class FrmProjActions : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Projectid MEMBER Projectid)
    Q_PROPERTY(int Catalogtype MEMBER Catalogtype)
public:
    explicit FrmProjActions(QWidget* parent = nullptr);
    ~FrmProjActions() override;

    // The open manager, or nullptr.
    static FrmProjActions* Instance();
    // Shows a product picture under a caption (wired to the picture viewer).
    static std::function<void(const QString& picturePath, const QString& caption)> ShowPicture;

    // ---- Public members
    QString Projectid;
    int Catalogtype = 0;
    Q_INVOKABLE void CmdAction_Click(int index);
    Q_INVOKABLE void Form_Activate();

    // ---- State
    int NewCatalogtype = 0;
    QString msNodeKey;
    QList<QPair<QString, QString>> ProjImgRefreshArr;   // (IdProject, "0"/"1")
    QStringList ProjCollectionArr;

    // ---- Controls
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QTreeWidget* treeviewCatalogs = nullptr;
    QTreeWidget* TVCategory = nullptr;
    QTabWidget* SSIndexTab1 = nullptr;
    QTreeWidget* collectionTree = nullptr;
    QFrame* SSPanel2 = nullptr;
    QLabel* LblCataLogPath = nullptr;
    QLabel* LblCatalogTemp = nullptr;
    QString LblCataLogPathTag;
    QString LblCatalogTempTag;
    QPushButton* CmdPrjPreview = nullptr;
    QPushButton* CmdProjTemp = nullptr;
    QPushButton* cmdSetgatewaypg = nullptr;
    QPushButton* SSCmdExcel = nullptr;
    QGroupBox* SSFrame1 = nullptr;
    QGroupBox* SSFrame2 = nullptr;
    QGroupBox* SSFrame3 = nullptr;
    QLabel* lblPressEsp = nullptr;
    ThumbPane* Pane = nullptr;
    QPushButton* CmdAction(int index) const { return m_action[index]; }

    // ---- Presentation list
    void FillProjInfo();
    void refreshProjlst();
    void treeviewCatalogs_NodeClick(QTreeWidgetItem* node);
    // Selects the presentation node of `projectId` and runs its click.
    bool SelectPresentation(const QString& projectId);
    void Enable_Disable(bool blnEnabled);
    void SetMenuProfile();

    // ---- Actions
    void newCatalog();
    void editCatalog();
    void delCatalog();
    void setTemplate();
    void setAdvanceSetting();
    void publishCatalog();
    void publishSshow();
    void cmdSetgatewaypg_Click();
    void projPreview();
    void tempPreview();
    void SSCmdExcel_Click();

    // ---- Content trees and labels
    void fillCategorytree();
    void fillSpCollection();
    void setProjectPath();
    void setProjTemplate();
    void refreshImagetable();
    bool chkCollectionexistence(const QString& collectionId) const;
    bool GetChildRecord1(const QString& collectionId) const;
    void TVCategory_NodeClick(QTreeWidgetItem* node);
    void collectionTree_NodeClick(QTreeWidgetItem* node);
    // The theme window's Apply writes the theme label's caption.
    void SetThemeCaption(const QString& caption);

    // ---- Thumbnail pane
    void Main_Thumbs(const QString& nodeKey, bool specialCollection);
    void ClearPane();
    int ReturnSelCount() const;
    void FullView();

    // ---- Removals
    void delGroup();
    void DelCategory(int showMsg);
    void delCollection();
    void delCategoryitem();
    void delCollectionitem();

    // The kind of the folder of the selected presentation node (-1 when none).
    int SelectedNodeKind() const;

private:
    void BuildLayout();
    void removeSelectedItems(bool collection);
    QString selectedNodeKey(QTreeWidget* tree) const;

    QPushButton* m_action[12] = {};
};
