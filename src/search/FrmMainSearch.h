#pragma once
// The search window "frmMainSearch": quick search, the multi-word and advanced
// searches, the thumbnail pane of the result beside the selection basket and
// the product's detail page. An MDI child the main window's Back closes.
#include "core/BasketPanel.h"
#include "core/ThumbPane.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class OutsidePageView;
class QTextEdit;
class cGDIP;
namespace zk { class XArray; }

class frmMainSearch : public QWidget {
    Q_OBJECT
public:
    explicit frmMainSearch(QWidget* parent = nullptr);
    ~frmMainSearch() override;

    // ---- Controls
    QLineEdit* TxtSercgTxt = nullptr;
    QRadioButton* OptSearch(int index) const { return m_opt[index & 3]; }
    QPushButton* CmdGo = nullptr;
    QPushButton* SSCmdToolB(int index) const { return index >= 0 && index < 14 ? m_toolB[index] : nullptr; }  // 0-5, 8-13 (6 and 7 are the pane's page buttons)
    QPushButton* SSCmdToolBar(int index) const { return m_basket->ToolButton(index); }  // 0-4
    ThumbPane* Pane = nullptr;
    ThumbListView* LstView = nullptr;
    QTableView* LstEnquiry = nullptr;
    OutsidePageView* WebBrowser = nullptr;
    QTextEdit* PopUpNote(int index) const { return m_notes[index & 3]; }
    zk::XArray* XrrLst1 = nullptr;
    cGDIP* Xgdip = nullptr;

    // ---- Pane and searches
    // Pages the products of a statement whose rows carry IDPict (with
    // PictFileName, ItemCode, OFileName). A failing statement is reported and
    // the pane keeps what it showed.
    void Fill_Thumbs(const QString& sql, const zk::Params& params = {});
    void Fill_Thumbs(const QStringList& ids);
    void CmdGo_Click();
    int ItemCount() const { return Pane->ItemCount(); }
    QStringList ItemTags() const { return Pane->ItemTags(); }
    // The products of the last search, in order (each once).
    QStringList ResultIds() const;

    void SSCmdToolB_Click(int index);
    void SSCmdToolBar_Click(int index) { m_basket->Click(index); }
    void LstView_ItemClick(QListWidgetItem* item);
    void AddSelectedToBasket() { m_basket->AddSelected(); }

public slots:
    void Form_Activate();
    void RefreshList() { m_basket->Refresh(); }
    void AddMailAll() { m_basket->AddAll(); }
    void RemoveSelected() { m_basket->RemoveSelected(); }
    void AddCurrentpgimgs() { m_basket->AddCurrentPage(); }
    void FunFullSizeView();
    void EditItemDetail();
    void LstView_DblClick();
    void ShowMemoFields(int index, const QString& caption);
    int ReturnSelCount() const { return Pane->ReturnSelCount(); }
    void FunFillImfo(const QString& Itemid);
    // The information pane shows the page of its product again, as stored now.
    void RefreshInfoPane();
    void Enable_Diable(bool blnEnabled);
    void Xgdip_Error(int number, const QString& description, const QString& className);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildLayout();
    void DeleteSelected();
    void NewPresentation(int kind);
    void SetDetailBlank();

    QRadioButton* m_opt[4] = {};
    QPushButton* m_toolB[14] = {};
    BasketPanel* m_basket = nullptr;
    QTextEdit* m_notes[4] = {};
    int m_lastNote = -1;
    QList<QWidget*> m_controls;
    QString m_infoId;   // the product whose page the information pane shows, "" when blank
};

// The window while it is open (nullptr otherwise).
frmMainSearch* SearchWindow();
// Makes the single instance (the main window's factory).
QWidget* MakeSearchWindow();
