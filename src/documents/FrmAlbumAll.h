#pragma once
// "FrmAlbumAll", the album manager: the customer / event albums by name, the
// chosen album's products in the thumbnail pane beside the information pane
// and the selection basket, and the album commands. An MDI child the main
// window's Back closes.
//
// The pane's result list holds each album product's IDPict; a thumbnail's
// album item (AlbumItem.ItemId) is ItemTag(item).
#include "core/BasketPanel.h"
#include "core/ThumbPane.h"

#include <QHash>
#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;
class OutsidePageView;
class QTextEdit;
class cGDIP;
namespace zk { class XArray; }

class FrmAlbumAll : public QWidget {
    Q_OBJECT
public:
    explicit FrmAlbumAll(QWidget* parent = nullptr);
    ~FrmAlbumAll() override;

    // ---- Public state
    int AlbumId = 0;                    // the album in hand (0 none)
    int ActiveItem = 0;                 // ItemId of the thumbnail clicked last (0 none)
    zk::XArray* XrrLst1 = nullptr;      // the basket list's rows

    // ---- Controls
    QTableView* LstAlbum = nullptr;
    zk::XArray* AlbumList = nullptr;    // LstAlbum: name, id (rows from 1)
    QPushButton* SSCmdToolB(int index) const { return index >= 0 && index < 12 ? m_toolB[index] : nullptr; }  // 0-5, 8, 9, 11 (6 and 7 are the pane's page buttons)
    QPushButton* SSCmdToolBar(int index) const { return m_basket->ToolButton(index); }  // 0-4
    ThumbPane* Pane = nullptr;
    ThumbListView* LstView = nullptr;
    OutsidePageView* WebBrowser = nullptr;
    QTableView* LstEnquiry = nullptr;
    QTextEdit* PopUpNote(int index) const { return m_notes[index & 3]; }
    cGDIP* Xgdip = nullptr;

    // The album item of a thumbnail (0 when unknown).
    int ItemTag(const QListWidgetItem* item) const;
    int ItemCount() const { return Pane->ItemCount(); }

    void SSCmdToolB_Click(int index);
    void SSCmdToolBar_Click(int index) { m_basket->Click(index); }
    void LstAlbum_Click();
    void LstView_ItemClick(QListWidgetItem* item);
    void Fill_Thumbs(int albumId);

public slots:
    void Form_Activate();
    void RemoveSelected() { m_basket->RemoveSelected(); }
    void AddMailAll() { m_basket->AddAll(); }
    void Edit_Detail();
    void Create_eAlbum();
    void ShowMemoFields(int index, const QString& caption);
    void New_Album();
    void Del_Album();
    void Delete_Thumb();
    void RefreshList() { m_basket->Refresh(); }
    void Refresh_Thumbs();
    void FunFullSizeView();
    void Edit_Album();
    void AddCurrentpgimgs() { m_basket->AddCurrentPage(); }
    void FunFillImfo(const QString& Itemid);
    void LstView_DblClick();
    void Enable_Diable(bool blnEnabled);
    void Xgdip_Error(int number, const QString& description, const QString& className);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    void LoadAlbumList();
    void ReloadAlbums();
    int ReturnSelCount() const { return Pane->ReturnSelCount(); }
    void AddSelectedToBasket() { m_basket->AddSelected(); }
    void SetMenuProfile();
    void SetDetailBlank();
    // The album list's current row: its name and id ("" when none).
    QString CurrentAlbumName() const;
    QString CurrentAlbumIdText() const;
    void MemoChanged(int index);

    QPushButton* m_toolB[12] = {};
    BasketPanel* m_basket = nullptr;
    QTextEdit* m_notes[4] = {};
    int m_lastNote = -1;
    QString m_noteProduct;              // the product whose memo the pop-up shows
    bool m_fillingNote = false;
    QHash<QString, int> m_itemIds;      // lower-cased IDPict -> ItemId of the album on show
    QList<QWidget*> m_controls;
    bool m_dragging = false;
};

// Makes the single instance (the main window's factory).
QWidget* MakeAlbumWindow();
