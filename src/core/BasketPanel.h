#pragma once
// The selection basket as the browsing windows show it (the catalogue browser,
// the search window, the album manager and the offer tracker): the basket list
// "LstEnquiry" over the window's rows, the button row "SSPanel3" with its
// buttons "SSCmdToolBar(0)" to "SSCmdToolBar(4)", and the adds and removals
// behind them. The window passes what differs in a BasketPanel::Setup and
// forwards its own handlers (RefreshList, AddMailAll, ...) to the panel.
// Every window's basket looks alike: a list without grid lines or row
// numbers, and picture buttons without captions in a raised panel.
//
//   0  add the selected products      2  add the products of the page on show
//   1  add all products                3  remove the chosen basket rows
//                                      4  empty the basket
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QFrame;
class QLabel;
class QMimeData;
class QPushButton;
class QTableView;
class QWidget;
namespace zk { class XArray; }

class BasketPanel : public QObject {
    Q_OBJECT
public:
    struct Tool {
        int index = 0;          // SSCmdToolBar(index)
        QString tip;
    };
    // The five buttons with the tips "Add to basket", "Add all to basket", "Add
    // current page to basket", "Remove selected from basket" and "Remove all
    // from basket"; each shows its picture (BasketToolIcon).
    static QList<Tool> StandardTools();
    // "There is no list item selected from selection basket for this operation."
    static QString NoRowChosen();

    struct Setup {
        QLabel* heading = nullptr;        // " &Selection Basket": its access key goes to the list
        QList<Tool> tools = StandardTools();    // the buttons, left to right
        // Adds one product to the basket (several adds run in one transaction).
        std::function<void(const QString&)> addOne;
        // The products "add selected" and a drop on the list add.
        std::function<QStringList()> selectedIds;
        // Said (as an error) when "add selected" finds nothing selected; "" adds nothing, silently.
        QString nothingSelected;
        // "Add all": what the window calls all (the basket list refreshes after it).
        std::function<void()> addAll;
        // The products of the page on show; null: the window has no page button.
        std::function<QStringList()> pageIds;
        // Remove: with no row selected, the current row counts (and the list
        // takes the focus back when there is none), and what is said when no row is chosen.
        bool currentRowCounts = true;
        QString nothingChosen = NoRowChosen();
        // Empties the basket; null: the Enquiry table is emptied here.
        std::function<void()> clear;
        // Runs first on every refresh of the list (its failure is the refresh's).
        std::function<void()> beforeRefresh;
        // Double click on a basket row: shows the product's picture.
        std::function<void(const QString&)> showPicture;
        // What a drop onto the list carries that the basket takes (null: dragged
        // thumbnails), and what the drop does (null: add selected).
        std::function<bool(const QMimeData*)> takesDrop;
        std::function<void()> dropped;
    };

    // Makes the list and the button row (in that order) as children of `window`.
    BasketPanel(QWidget* window, zk::XArray* rows, Setup setup);

    QTableView* List() const { return m_list; }
    QFrame* Tools() const { return m_tools; }
    // SSCmdToolBar(index); nullptr for a button the window has not.
    QPushButton* ToolButton(int index) const;
    // The list and its buttons (what a page fill locks).
    QList<QWidget*> Controls() const;

    // The handlers (each reports its own errors under the window's handler name).
    void Click(int index);            // SSCmdToolBar_Click
    void Refresh();                   // RefreshList
    void AddSelected();               // AddSelectedToBasket
    // Adds the products as given, in one transaction (the list is not refreshed).
    void Add(const QStringList& ids);
    void AddAll();                    // AddMailAll
    void AddCurrentPage();            // AddCurrentpgimgs
    void RemoveSelected();            // RemoveSelected
    void Clear();                     // ClearSelectionBasket
    void ShowCurrentPicture();        // LstEnquiry_DblClick

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    zk::XArray* m_rows;
    Setup m_setup;
    QTableView* m_list = nullptr;
    QFrame* m_tools = nullptr;
    QPushButton* m_buttons[5] = {};
};
