#pragma once
// ThumbPane: the paged thumbnail pane that every browsing window shows — the
// catalogue browser, the search window, the full-scale view, the album manager
// and the presentation windows. One widget (a raised panel) holding:
//
//   [ host's buttons ... ]            [<] [>]     ButtonRow(): the host adds its own buttons
//   LstView          the page's thumbnails (105 x 105 icons, text ItemCode,
//                    Qt::UserRole = IDPict, Qt::UserRole + 1 = the picture's path)
//   sldNavigate      page slider (enabled when there is more than one page)
//   PanelSProgress   progress of the page fill ("click escape to stop the process")
//
// Input, one of:
//   FillFromQuery(sql, params)  a listing query whose rows carry IDPict (and
//                               PictFileName, ItemCode, OFileName when it has them)
//   FillFromIds(ids)            an ordered id list (search results, album, presentation)
//   FillFromPager(count, fetch) a listing read one page at a time
// Each replaces the pane's content, then shows page 1.
//
// The page fill adds the thumbnails 30 at a time, yields after each picture
// and stops on Esc (StopRequest) keeping what it has shown; a new fill or page
// started meanwhile takes over. The pictures are asked for off the window
// thread, the whole page at once; the fill takes each in its turn while the
// answers keep coming, and otherwise shows its product with a placeholder
// that the picture replaces when it comes. A product whose picture is refused
// keeps the placeholder (PictureRole says why). The host plugs in:
//   EnableWindow(bool)  its Enable_Diable (the window locked during a fill)
//   Cleared()           a new listing replaced the pane (blank the detail, forget the product)
//   ItemClick(item)     the first item after a page fill (its LstView_ItemClick)
// and connects LstView's own signals (clicks, double clicks, drags) as it needs.
#include "core/ThumbPages.h"
#include "platform/Database.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QSet>
#include <QHash>
#include <QIcon>
#include <QListWidget>
#include <QProgressBar>
#include <QStaticText>

#include <atomic>
#include <functional>
#include <memory>

class QHBoxLayout;
struct ThumbInbox;
class QSlider;
class QToolButton;
class cGDIP;

// The thumbnail list: drags carry the selected products' keys.
class ThumbListView : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    static QString mimeType();   // "application/x-zomelekalto-products"
    // The product ids a drag of thumbnails carries ({} for another drag).
    static QStringList DraggedIds(const QMimeData* data);
    // Keeps on the item (Qt::SizeHintRole) the room the list's delegate gives
    // it now, so that the list, which lays out all its items again whenever
    // items join it, measures the item's caption once.
    void KeepSizeHint(QListWidgetItem* item);
signals:
    void rightButtonPressed();
    void leftButtonPressed();
    void buttonReleased();
protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    QStringList mimeTypes() const override;
    void dropEvent(QDropEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
};

// The progress strip of the page fill: a 3-D panel flooded to its percentage.
class FloodPanel : public QProgressBar {
    Q_OBJECT
public:
    explicit FloodPanel(QWidget* parent = nullptr);
protected:
    void paintEvent(QPaintEvent* event) override;
private:
    // The percentages' labels, laid out once for the font they were laid out in.
    QHash<int, QStaticText> m_labels;
    QFont m_labelFont;
};

class ThumbPane : public QFrame {
    Q_OBJECT
public:
    static constexpr int TagRole = Qt::UserRole;        // item tag: the product key
    static constexpr int KeyRole = Qt::UserRole + 1;    // item key: the product picture's path
    static constexpr int ThumbRole = Qt::UserRole + 2;  // the thumbnail file's path, lower-cased (the ImgList key)
    // Where the item's picture stands: kPictureWaiting while it is on its
    // way, kPictureShown once shown, else the PictureIO::Failure (as an int)
    // that refused it (the item keeps the placeholder).
    static constexpr int PictureRole = Qt::UserRole + 3;
    static constexpr int kPictureWaiting = -1;
    static constexpr int kPictureShown = 0;

    explicit ThumbPane(QWidget* parent = nullptr);
    ~ThumbPane() override;

    // ---- Controls
    ThumbListView* LstView = nullptr;
    QSlider* sldNavigate = nullptr;
    FloodPanel* PanelSProgress = nullptr;
    QToolButton* cmdNavigation(int index) const { return m_nav[index & 1]; }
    // The row above the list: the host's buttons go in front of the page buttons.
    void AddButton(QWidget* button);
    QHBoxLayout* ButtonRow() const { return m_row; }

    // ---- State
    ThumbPages Pages;                  // result list, page table, current page
    bool PageFilling = false;
    bool StopRequest = false;
    bool EscapeStops = true;           // Esc stops a running page fill (not every window's pane has the stop)
    // The thumbnails of the page on show, by lower-cased path: a product's
    // picture, or the placeholder while its picture is on its way or when it
    // could not be read.
    QHash<QString, QIcon> ImgList;
    cGDIP* Gdip = nullptr;             // the host window's picture object (not owned; may be null)

    // ---- Host hooks
    std::function<void(bool)> EnableWindow;
    std::function<void()> Cleared;
    std::function<void(QListWidgetItem*)> ItemClick;

    // ---- Filling (a failing query throws before the pane changes)
    void FillFromQuery(const QString& sql, const zk::Params& params = {});
    void FillFromIds(const QStringList& ids);
    void FillFromPager(int count, ThumbPages::PageFetch fetch);
    // Empties the pane: no items, no pages, slider and page buttons disabled.
    void Clear();
    void addInArray(const zk::Recordset& rs) { Pages.addInArray(rs); }
    // Pages of `perPage` slots; with more than one page the slider and page buttons are enabled.
    void BuildPages(int perPage);
    void ShowPage(int plPage);
    void sldNavigate_Click();
    void cmdNavigation_Click(int index);
    // Esc: stops a running page fill.
    void KeyEscape();

    // ---- The page on show
    int ReturnSelCount() const;
    int ItemCount() const;
    QStringList ItemTags() const;        // product keys of the items on show, in list order
    QStringList SelectedTags() const;    // of the selected items, in list order
    // The current page's slots follow the list (after items were taken out of it).
    void SyncPageWithList();
    // Makes `item` the current and only selected thumbnail.
    void SelectOnly(QListWidgetItem* item);
    // A clicked thumbnail whose product is gone: says so, takes it out of the
    // list and selects the one now in its place (else the last). Returns that
    // one; nullptr when the list is empty.
    QListWidgetItem* TakeVanished(QListWidgetItem* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void AfterFill();
    void UpdateNavButtons();
    // Takes the thumbnail at `path` into ImgList and onto `item`: its picture
    // when it has arrived, else the placeholder. False when the page shows it
    // already.
    bool AddStoredThumbnail(const QString& path, QListWidgetItem* item);
    // True when the picture of the thumbnail at `path` has come for the fill.
    bool ArrivedWithPicture(const QString& path) const;
    // Asks for the page's thumbnails off the window thread.
    void RequestThumbnails(const QStringList& paths, int generation);
    // A thumbnail's answer (a null picture: refused or lost); an answer for
    // an earlier page is dropped.
    void ThumbnailArrived(int generation, const QString& path, QImage picture, int failure);
    // Lets the window run while a thumbnail of `paths`, from `from` on, is
    // on its way, as long as answers keep coming (and no Esc, no other fill).
    void WaitForThumbnails(const QStringList& paths, int from, int generation);
    // Takes the answers the threads left for the window thread.
    void TakeThumbnails();
    // While a fill runs it takes the answers itself: the threads send no events.
    void FillTakesAnswers(bool filling);
    QIcon PlaceholderIcon();
    // True when an item added to the list now would lie wholly below its
    // visible part (the list's last item does).
    bool ItemsJoinOutOfSight() const;
    QListWidgetItem* MakeThumbItem(const ThumbRecord& rec) const;
    void SetSlider(int min, int max, int value, bool enabled);

    QHBoxLayout* m_row = nullptr;
    QToolButton* m_nav[2] = {nullptr, nullptr};
    // The page's thumbnails being decoded off the window thread: answers
    // not yet shown, the paths still asked, when the last answer came, and
    // the items of the running fill not yet in the list.
    struct Arrived {
        QImage picture;
        int failure = 0;
    };
    QHash<QString, Arrived> m_arrived;
    QSet<QString> m_waiting;
    // Where the fill put each thumbnail's item (ImgList key -> row once in the list).
    QHash<QString, int> m_fillPositions;
    QElapsedTimer m_lastArrival;
    QList<QListWidgetItem*>* m_fillPending = nullptr;
    // The page the decoding threads work for (they skip the rest).
    std::shared_ptr<std::atomic<int>> m_liveGeneration = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<ThumbInbox> m_inbox;
    QIcon m_placeholder;
    bool m_settingSlider = false;
    bool m_escapeFilter = false;
    int m_fillGeneration = 0;
    QIcon m_lastIcon;             // the picture added last to ImgList
};
