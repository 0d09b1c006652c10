#pragma once
// "eKalto Quotation Tracker": the MDI child in which the user follows customer
// offers — a customer's offers by date, the chosen offer's items with their
// thumbnails, the offer commands (new, edit, delete, print, picture page,
// eOffer), the product's detail page and the selection basket.
#include "core/BasketPanel.h"

#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;
class QTableView;
class OutsidePageView;
class QTextEdit;
class QTreeWidget;
namespace zk { class XArray; }

class FrmCustOffer : public QWidget {
    Q_OBJECT
public:
    explicit FrmCustOffer(QWidget* parent = nullptr);
    ~FrmCustOffer() override;

    // ---- Controls
    QComboBox* CmbCustomer = nullptr;
    QTableView* LstOffer = nullptr;
    QTreeWidget* LstView = nullptr;          // the item list (five columns)
    OutsidePageView* WebBrowser = nullptr;
    QTableView* LstEnquiry = nullptr;
    QPushButton* SSCmdToolB(int index) const { return index >= 0 && index < 10 ? m_toolB[index] : nullptr; }  // 0-6, 9
    QPushButton* SSCmdToolBar(int index) const { return m_basket->ToolButton(index); }  // 0, 1, 3, 4
    QTextEdit* PopUpNote(int index) const { return m_notes[index & 3]; }

    // ---- Members
    int CustidVal = 0;
    int RecCount = 0;
    zk::XArray* XrrLst1 = nullptr;      // the basket list
    zk::XArray* XrrOffer = nullptr;     // the offer list: OfferId, OfferDate

    // The chosen offer's id; empty when none is chosen.
    QString CurrentOfferId() const;
    void SelectOfferRow(int row);       // makes a row current without filling the items

    void CmbCustomer_Click();
    void LstOffer_Choose();
    void Fill_Thumbs(const QString& offerId);
    void Select_Thumb(const QString& itemId);
    QString FunGetPicID(int itemId, bool wantId);
    void EnableOfferButtons(bool flag);
    void SSCmdToolB_Click(int index);
    void SSCmdToolBar_Click(int index) { m_basket->Click(index); }
    void AddSelectedToBasket() { m_basket->AddSelected(); }

    // Test seams: the template dialog's answer (style 0/1, or -1 for Cancel)
    // and the offer sheet (receives the window's choices; returns nothing).
    struct OfferSheetRequest {
        bool editOff = false;
        bool withBasket = false;
        QString offerId;
        QString customerId;
    };
    static void SetTemplateChooser(std::function<int()> chooser);
    static void SetOfferSheetOpener(std::function<void(const OfferSheetRequest&)> opener);

public slots:
    void Form_Activate();
    void FunFillcombo();
    void New_Offer();
    void Edit_Offer();
    void Delete_Offer();
    void Print_Offer();
    void Print_OfferImages();
    void Create_eOffer();
    void FunFullSizeView();
    void RefreshList() { m_basket->Refresh(); }
    void AddMailAll() { m_basket->AddAll(); }
    void RemoveSelected() { m_basket->RemoveSelected(); }
    void ShowMemoFields(int index, const QString& caption);
    void FunFillImfo(const QString& productId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildLayout();
    void LoadOffers(int customerId);
    void ShowOfferSheet(const OfferSheetRequest& request);
    void SaveMemo();
    void AddOfferToBasket();

    QPushButton* m_toolB[10] = {};
    BasketPanel* m_basket = nullptr;
    QTextEdit* m_notes[4] = {};
    int m_lastNote = -1;
    QString m_memoProduct;
    QString m_memoText;      // the memo as shown, to tell a change
};

// Makes the single instance (the main window's factory).
QWidget* MakeCustOfferWindow();
