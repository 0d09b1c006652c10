#pragma once
// "Product Info Sheet (View Only)": a product's detail page, its multimedia
// files and its close-out pictures. Changes nothing in the database.
#include <QDialog>

class QListWidget;
class QPushButton;
class QTabWidget;
class QTableView;
class OutsidePageView;
namespace zk { class XArray; }

class FrmItemDetail : public QDialog {
    Q_OBJECT
public:
    explicit FrmItemDetail(QWidget* parent = nullptr);

    QString VarItemId;                          // the product (set before Form_Load)
    QTabWidget* SSIndexTabDetail = nullptr;
    OutsidePageView* TxtWebBrowser = nullptr;
    QPushButton* CmdRefresh = nullptr;
    QTableView* TDBListAnnexure = nullptr;
    zk::XArray* Annexure = nullptr;             // name, id
    QPushButton* SSCMDAdditionalView = nullptr; // index 3, "Launch View"
    QListWidget* ListViewAdditionalImages = nullptr;
    QPushButton* CmdClose = nullptr;

    void Form_Load();
    void PgAnableDesable();
    void FunFillImfo(const QString& productId);
    QString FunSSCMDAdditionalViewClick(int index);
    void SSCMDAdditionalView_Click();

private:
    bool FunTabHasData(int tab);
};

// Shows the sheet of a product modally.
void ShowItemDetail(const QString& productId, QWidget* owner = nullptr);
