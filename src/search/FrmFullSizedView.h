#pragma once
// The full-size viewer "FrmFullSizedView": one product at a time, large, out
// of the list of a source (the whole catalogue, the selection basket, or a
// node of the source tree: a category with its sub-categories, an album, a
// customer or one offer), with its detail page and its multimedia documents.
// An MDI child without a close box; the main window's Back closes it.
//
// Opening from a browsing window: OpenFullSizedView(source, node key, product).
#include "search/SearchQueries.h"

#include <QWidget>

class QComboBox;
class QFrame;
class QPushButton;
class QRadioButton;
class QTabWidget;
class OutsidePageView;
class QTreeWidget;
class QTreeWidgetItem;
class PictureView;
namespace zk { class XArray; }

enum class FullSizeSource { EntireCatalog = 0, Basket = 1, Criterion = 3 };

// The statement of a source tree node (its tag and key), values bound.
SearchStatement FullSizeNodeStatement(const QString& tag, const QString& key);

class FrmFullSizedView : public QWidget {
    Q_OBJECT
public:
    static constexpr int KeyRole = Qt::UserRole;
    static constexpr int TagRole = Qt::UserRole + 1;

    explicit FrmFullSizedView(QWidget* parent = nullptr);

    // ---- Public members
    zk::XArray* XrrGridProduct = nullptr;   // ItemCode, ItemName, IDPict; rows from 0
    int NItem = 0;
    int ItemCount = 0;
    QString CurrentPid;
    QString DocumentPath;
    bool SkipViewClick = false;

    // ---- Controls
    QComboBox* TdbProduct = nullptr;
    QPushButton* SSCmdRefresh = nullptr;
    QPushButton* SSCmdBasket = nullptr;
    QPushButton* SSCmdBack = nullptr;
    QPushButton* SSCmdNext = nullptr;
    QPushButton* SSCmdEnlarge = nullptr;
    QTabWidget* SSIndexTab1 = nullptr;
    QTreeWidget* TreeAditinalDoc = nullptr;
    QPushButton* SSCMDAdditionalView = nullptr;
    OutsidePageView* WebBrowserSelectedProduct = nullptr;
    QPushButton* CndRefresh = nullptr;
    QRadioButton* SSOptFitToSize(int index) const { return m_view[index & 1]; }
    QFrame* SSPanel1 = nullptr;
    PictureView* WebBrowserImage = nullptr;
    QRadioButton* SSOptAll(int index) const;         // 0, 1, 3
    QTreeWidget* TreeFFVN = nullptr;
    QPushButton* SSCmdApply = nullptr;

    // ---- Sources
    void FunFillTreeFFVN();
    void SSCmdApply_Click();
    void FunApplyNode(QTreeWidgetItem* node);
    void ChooseSource(FullSizeSource source);
    // Selects the first node of `tag` and `key` (false when none: the root stays selected).
    bool SelectNode(const QString& tag, const QString& key);
    // ---- The product on show
    void FunFillProductList(const SearchStatement& statement);
    void TdbProduct_ItemChange();
    void FunShowContents(const QString& productId);
    void FunShowPicture(const QString& productId);
    void FunFillTreeAditinalDoc(const QString& productId);
    void TreeAditinalDoc_NodeClick(QTreeWidgetItem* node);
    void SSCMDAdditionalView_Click();
    void SSCmdNext_Click();
    void SSCmdBack_Click();
    void SSCmdBasket_Click();
    void SSCmdEnlarge_Click();
    void SSCmdRefresh_Click();
    void SSOptFitToSize_Click(int index);
    // Makes row `row` the combo's current row and shows its product.
    void ShowRow(int row);

public slots:
    void Form_Activate();

private:
    quint64 m_contentsSerial = 0;   // the product whose contents show last
    void FunFillSubCategories(QTreeWidgetItem* parent, const QString& parentId, int depth);
    void FunFillCustomerOffers(QTreeWidgetItem* root);
    QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, const QString& text, const QString& key, const QString& tag);

    QRadioButton* m_view[2] = {};
    QRadioButton* m_source[3] = {};
    bool m_changing = false;
};

// The viewer while it is open (nullptr otherwise).
FrmFullSizedView* FullSizedView();
// Opens the viewer on a source (for Criterion: the node `nodeTag`/`nodeKey`),
// shows `productId` when the list holds it, and brings the viewer to the front.
void OpenFullSizedView(FullSizeSource source, const QString& nodeTag, const QString& nodeKey, const QString& productId);
inline void OpenFullSizedView(FullSizeSource source, const QString& nodeKey, const QString& productId)
{
    OpenFullSizedView(source, nodeKey.isEmpty() ? QString() : nodeKey.left(2) == QLatin1String("CT") ? QStringLiteral("CTN")
                                                         : nodeKey.left(3) == QLatin1String("CSO") ? QStringLiteral("CSNV")
                                                         : nodeKey.left(2) == QLatin1String("AL")  ? QStringLiteral("ALN")
                                                                                                  : QString(),
                      nodeKey, productId);
}
