#include "core/ThumbPane.h"

#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "imaging/PictureIO.h"
#include "imaging/PicturePipeline.h"
#include "platform/Cursor.h"
#include "platform/IconStore.h"
#include "platform/Paths.h"
#include "platform/PlainText.h"
#include "platform/Prompt.h"
#include "platform/Yield.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <qdrawutil.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kProductsMime = QStringLiteral("application/x-zomelekalto-products");

QString ThumbnailFolder()
{
    return zk::FindCaseInsensitive(QDir(DataFolderPath).filePath(DataNames::Thumbnails));
}

// Finds a thumbnail file by its name, without regard to case, and opens it
// (its first byte read: a picture worker reads the rest); the folder's listing is read only when no file of
// the name as written opens.
class ThumbnailLookup {
public:
    explicit ThumbnailLookup(const QString& folder) : m_folder(folder) {}
    // The thumbnail's path ("" when there is none), `file` open on it when it could be read.
    QString open(const QString& name, PictureIO::FileBytes& file)
    {
        file.close();
        if (name.trimmed().isEmpty() || !zk::IsSafeFileName(name))
            return QString();
        const QString direct = m_folder.filePath(name);
        if (file.openHead(direct, 1))
            return direct;
        if (!m_listed) {
            m_listed = true;
            const QStringList entries = m_folder.entryList(QDir::Files | QDir::Hidden);
            for (const QString& e : entries)
                m_names.insert(e.toLower(), e);
        }
        const auto it = m_names.constFind(name.toLower());
        if (it == m_names.cend())
            return QString();
        const QString listed = m_folder.filePath(it.value());
        if (listed != direct)
            file.openHead(listed, 1);
        return listed;
    }

private:
    QDir m_folder;
    bool m_listed = false;
    QHash<QString, QString> m_names;
};

}  // namespace

// ---------------------------------------------------------------------------
// The list's drag and drop

QString ThumbListView::mimeType()
{
    return kProductsMime;
}

QStringList ThumbListView::DraggedIds(const QMimeData* data)
{
    if (!data || !data->hasFormat(kProductsMime))
        return {};
    return QString::fromUtf8(data->data(kProductsMime)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void ThumbListView::KeepSizeHint(QListWidgetItem* item)
{
    const QModelIndex index = indexFromItem(item);
    QAbstractItemDelegate* delegate = index.isValid() ? itemDelegateForIndex(index) : nullptr;
    if (!delegate)
        return;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    item->setSizeHint(delegate->sizeHint(option, index));
}

void ThumbListView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        emit rightButtonPressed();
        event->accept();
        return;
    }
    emit leftButtonPressed();
    QListWidget::mousePressEvent(event);
}

void ThumbListView::mouseReleaseEvent(QMouseEvent* event)
{
    QListWidget::mouseReleaseEvent(event);
    emit buttonReleased();
}

QStringList ThumbListView::mimeTypes() const
{
    return {kProductsMime};
}

QMimeData* ThumbListView::mimeData(const QList<QListWidgetItem*>& items) const
{
    auto* data = new QMimeData;
    QStringList ids;
    for (QListWidgetItem* item : items)
        ids << item->data(ThumbPane::TagRole).toString();
    data->setData(kProductsMime, ids.join(QLatin1Char('\n')).toUtf8());
    return data;
}

void ThumbListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(kProductsMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ThumbListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData() && event->mimeData()->hasFormat(kProductsMime))
        event->acceptProposedAction();
    else
        event->ignore();
}

void ThumbListView::dropEvent(QDropEvent* event)
{
    // Dropping onto the list itself only ends the drag.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    emit buttonReleased();
}

// ---------------------------------------------------------------------------
// The progress strip: a sunken panel flooded to the percentage, drawn plainly
// (it repaints at once whenever its value changes). It paints every pixel of
// its own: nothing behind it is painted first.

FloodPanel::FloodPanel(QWidget* parent) : QProgressBar(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FloodPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect r = rect();
    qDrawShadePanel(&p, r, palette(), true, 1);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    const int span = maximum() - minimum();
    const double share = span > 0 ? double(value() - minimum()) / span : 0.0;
    QRect filled = inner;
    filled.setWidth(int(inner.width() * share + 0.5));
    p.fillRect(inner, palette().color(QPalette::Base));
    p.fillRect(filled, palette().color(QPalette::Highlight));
    if (isTextVisible()) {
        const int percent = int(share * 100 + 0.5);
        if (m_labelFont != font()) {
            m_labels.clear();
            m_labelFont = font();
        }
        auto label = m_labels.find(percent);
        if (label == m_labels.end()) {
            label = m_labels.insert(percent, QStaticText(QStringLiteral("%1%").arg(percent)));
            label->setTextFormat(Qt::PlainText);
            label->prepare(QTransform(), m_labelFont);
        }
        const QSizeF size = label->size();
        const QPointF at(inner.x() + (inner.width() - size.width()) / 2, inner.y() + (inner.height() - size.height()) / 2);
        p.setFont(m_labelFont);
        p.setPen(palette().color(QPalette::Text));
        p.drawStaticText(at, *label);
        p.setClipRect(filled);
        p.setPen(palette().color(QPalette::HighlightedText));
        p.drawStaticText(at, *label);
    }
}

// ---------------------------------------------------------------------------
// The pane

ThumbPane::ThumbPane(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setProperty("controlKind", QStringLiteral("Threed.SSPanel"));
    auto* mid = new QVBoxLayout(this);
    mid->setContentsMargins(4, 4, 4, 4);
    mid->setSpacing(3);
    m_row = new QHBoxLayout;
    m_row->setSpacing(6);
    m_row->addStretch(1);
    for (int i = 0; i < 2; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("cmdNavigation(%1)").arg(i));
        b->setProperty("arrayName", QStringLiteral("cmdNavigation"));
        b->setProperty("index", i);
        b->setIcon(style()->standardIcon(i == 0 ? QStyle::SP_ArrowLeft : QStyle::SP_ArrowRight));
        b->setIconSize(QSize(24, 24));
        b->setFixedSize(555 / 15, 495 / 15);
        b->setToolTip(i == 0 ? QStringLiteral("click to go back to previous thumbnail pane")
                             : QStringLiteral("click to go to next thumbnail pane"));
        b->setEnabled(false);
        m_nav[i] = b;
        m_row->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] { cmdNavigation_Click(i); });
    }
    mid->addLayout(m_row);
    LstView = new ThumbListView(this);
    LstView->setObjectName(QStringLiteral("LstView"));
    LstView->setViewMode(QListView::IconMode);
    LstView->setIconSize(QSize(105, 105));
    LstView->setGridSize(QSize(125, 135));
    LstView->setResizeMode(QListView::Adjust);
    LstView->setMovement(QListView::Static);
    LstView->setFlow(QListView::LeftToRight);
    LstView->setWrapping(true);
    // Thumbnails differ in height with the proportions of their pictures:
    // each item keeps the room of its own.
    LstView->setUniformItemSizes(false);
    LstView->setWordWrap(false);
    LstView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LstView->setDragEnabled(true);
    LstView->setDragDropMode(QAbstractItemView::DragOnly);
    LstView->setDefaultDropAction(Qt::CopyAction);
    LstView->setAcceptDrops(true);
    LstView->setSpacing(4);
    mid->addWidget(LstView, 5775);
    sldNavigate = new QSlider(Qt::Horizontal, this);
    sldNavigate->setObjectName(QStringLiteral("sldNavigate"));
    sldNavigate->setTickPosition(QSlider::TicksBelow);
    sldNavigate->setPageStep(1);
    mid->addWidget(sldNavigate);
    PanelSProgress = new FloodPanel(this);
    PanelSProgress->setObjectName(QStringLiteral("PanelSProgress"));
    PanelSProgress->setProperty("controlKind", QStringLiteral("Threed.SSPanel"));
    PanelSProgress->setRange(0, 100);
    PanelSProgress->setValue(0);
    PanelSProgress->setFixedHeight(14);
    PanelSProgress->setTextVisible(true);
    PanelSProgress->setToolTip(QStringLiteral("click escape to stop the process"));
    mid->addWidget(PanelSProgress);
    SetSlider(0, 1, 0, false);

    connect(sldNavigate, &QSlider::sliderReleased, this, [this] { sldNavigate_Click(); });
    connect(sldNavigate, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove && !m_settingSlider)
            QTimer::singleShot(0, this, [this] { sldNavigate_Click(); });
    });
    Pages.Reset();
}

ThumbPane::~ThumbPane()
{
    ++m_fillGeneration;
    if (m_escapeFilter)
        qApp->removeEventFilter(this);
}

void ThumbPane::AddButton(QWidget* button)
{
    // In front of the stretch that keeps the page buttons at the right.
    m_row->insertWidget(m_row->count() - 3, button);
}

void ThumbPane::SetSlider(int min, int max, int value, bool enabled)
{
    m_settingSlider = true;
    sldNavigate->setRange(min, max);
    sldNavigate->setValue(value);
    sldNavigate->setEnabled(enabled);
    m_settingSlider = false;
}

void ThumbPane::Clear()
{
    ++m_fillGeneration;   // a fill still running stops where it is
    PageFilling = false;
    LstView->clear();
    ImgList.clear();
    PanelSProgress->setValue(0);
    if (Cleared)
        Cleared();
    Pages.Reset();
    SetSlider(0, 1, 0, false);
    m_nav[0]->setEnabled(false);
    m_nav[1]->setEnabled(false);
}

void ThumbPane::AfterFill()
{
    m_nav[0]->setEnabled(sldNavigate->isEnabled());
    m_nav[1]->setEnabled(sldNavigate->isEnabled());
}

void ThumbPane::FillFromQuery(const QString& sql, const zk::Params& params)
{
    const zk::Recordset rs = DbConnection.query(sql, params);
    Clear();
    if (!rs.isEmpty()) {
        addInArray(rs);
        BuildPages(ThumbsPerPage > 0 ? ThumbsPerPage : 200);
        ShowPage(1);
    }
    AfterFill();
}

void ThumbPane::FillFromIds(const QStringList& ids)
{
    Clear();
    Pages.SetIds(ids);
    if (!ids.isEmpty()) {
        BuildPages(ThumbsPerPage > 0 ? ThumbsPerPage : 200);
        ShowPage(1);
    }
    AfterFill();
}

void ThumbPane::FillFromPager(int count, ThumbPages::PageFetch fetch)
{
    Clear();
    Pages.SetPager(count, std::move(fetch));
    if (count > 0) {
        BuildPages(ThumbsPerPage > 0 ? ThumbsPerPage : 200);
        ShowPage(1);
    }
    AfterFill();
}

void ThumbPane::BuildPages(int perPage)
{
    Pages.BuildPages(perPage);
    if (Pages.PageCount() > 1) {
        SetSlider(1, Pages.PageCount(), 1, true);
        m_nav[0]->setEnabled(true);
        m_nav[1]->setEnabled(true);
    }
}

QListWidgetItem* ThumbPane::MakeThumbItem(const ThumbRecord& rec) const
{
    auto* item = new QListWidgetItem(m_lastIcon, rec.ItemCode);
    item->setData(TagRole, rec.IDPict);
    item->setData(KeyRole, QDir(DataFolderPath).filePath(rec.PictFileName));
    item->setToolTip(zk::PlainToolTip(rec.ItemCode));
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return item;
}

// The stored thumbnails of a page, decoded ahead by a few threads, each
// asking a picture worker of its own, while the window thread fills the page
// in its order: one worker's round trip per thumbnail would otherwise be
// paid one after the other.
class PageDecodes {
public:
    explicit PageDecodes(const QStringList& paths) : m_paths(paths), m_results(size_t(paths.size()))
    {
        for (int i = 0; i < paths.size(); ++i)
            m_index.insert(paths.at(i), i);
        const int threads = qBound(1, QThread::idealThreadCount(), 4);
        for (int t = 0; t < threads && t < paths.size(); ++t)
            m_threads.emplace_back([this] { work(); });
    }
    ~PageDecodes()
    {
        m_stop = true;
        for (std::thread& t : m_threads)
            t.join();
    }
    PageDecodes(const PageDecodes&) = delete;
    PageDecodes& operator=(const PageDecodes&) = delete;

    // The picture of `path` (waited for); false when the page did not name it.
    bool take(const QString& path, QImage& image, PictureIO::Failure& failure)
    {
        const auto it = m_index.constFind(path);
        if (it == m_index.cend())
            return false;
        std::unique_lock lock(m_mutex);
        Result& r = m_results[size_t(it.value())];
        m_ready.wait(lock, [&r] { return r.done; });
        if (r.taken)
            return false;
        r.taken = true;
        image = std::move(r.image);
        failure = r.failure;
        return true;
    }

private:
    struct Result {
        QImage image;
        PictureIO::Failure failure = PictureIO::Failure::None;
        bool done = false;
        bool taken = false;
    };

    void work()
    {
        for (;;) {
            const int i = m_next.fetch_add(1);
            if (i >= m_paths.size())
                return;
            QImage image;
            PictureIO::Failure failure = PictureIO::Failure::None;
            if (!m_stop) {
                PictureIO::ClearFailure();
                image = PictureIO::Decode(m_paths.at(i));
                failure = PictureIO::LastFailure();
            }
            {
                std::lock_guard lock(m_mutex);
                Result& r = m_results[size_t(i)];
                r.image = std::move(image);
                r.failure = failure;
                r.done = true;
            }
            m_ready.notify_all();
        }
    }

    const QStringList m_paths;
    QHash<QString, int> m_index;
    std::vector<Result> m_results;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::atomic<int> m_next{0};
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

bool ThumbPane::AddStoredThumbnail(const QString& path, const QString& id, const PictureIO::FileBytes& file)
{
    // A stored thumbnail is a small JPEG: read it as it is (fitted into
    // 105 x 105 should it be larger); anything the reader cannot take goes
    // through the picture pipeline.
    const QString key = path.toLower();
    if (ImgList.contains(key))
        return false;
    // The file opened and holds something: a picture worker decodes it (or
    // has decoded it ahead for the page).
    PictureIO::ClearFailure();
    QImage picture;
    PictureIO::Failure failure = PictureIO::Failure::None;
    if (!file.bytes().isEmpty()) {
        if (m_pageDecodes && m_pageDecodes->take(path, picture, failure))
            PictureIO::NoteFailure(failure);
        else
            picture = PictureIO::Decode(path);
    }
    if (picture.isNull() && PictureIO::LastFailure() == PictureIO::Failure::Bounded)
        return false;   // past a worker's limits: not tried a second time
    if (picture.width() > 105 || picture.height() > 105)
        picture = picture.scaled(105, 105, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (picture.isNull()) {
        zk::IconStore converted(QSize(105, 105));
        if (!AddThumbnailToImageList(path, id, 105, 105, Gdip, this, converted))
            return false;
        m_lastIcon = converted.icon(path);
        ImgList.insert(key, m_lastIcon);
        return true;
    }
    m_lastIcon = QIcon(QPixmap::fromImage(std::move(picture)));   // the pixmap takes the pixels over
    ImgList.insert(key, m_lastIcon);
    return true;
}

bool ThumbPane::ItemsJoinOutOfSight() const
{
    // Items join after the last one, to its right or in the rows below it.
    const int count = LstView->count();
    return count > 0 && LstView->visualItemRect(LstView->item(count - 1)).top() >= LstView->viewport()->height();
}

void ThumbPane::ShowPage(int plPage)
{
    if (plPage < 1 || plPage > Pages.PageCount())
        return;
    const int generation = ++m_fillGeneration;
    QPointer<ThumbPane> alive(this);
    zk::WaitCursor wait;
    try {
        Pages.CurrentPage = plPage;
        PanelSProgress->setValue(0);
        LstView->clear();
        ImgList.clear();
        LstView->setViewMode(QListView::IconMode);
        if (EnableWindow)
            EnableWindow(false);
        StopRequest = false;
        PageFilling = true;
        if (!m_escapeFilter) {
            qApp->installEventFilter(this);
            m_escapeFilter = true;
        }
        LockUpdates(LstView);
        Pages.LoadPage(plPage);
        int batch = 0;
        // New items join the list a batch at a time, when the frozen list is
        // released for its repaint, so the list lays itself out once per batch.
        // Once the list's visible part is full, the items that follow would
        // join below it and change nothing on the screen: the list is then
        // neither laid out nor repainted for them until the fill ends.
        QList<QListWidgetItem*> pending;
        auto flush = [this, &pending] {
            for (QListWidgetItem* item : std::as_const(pending)) {
                LstView->addItem(item);
                LstView->KeepSizeHint(item);
            }
            pending.clear();
        };
        ThumbnailLookup thumbs(ThumbnailFolder());
        PictureIO::FileBytes file;
        const int size = Pages.PageSize();
        // The page's thumbnails, found and set to decode ahead.
        QHash<QString, QString> found;   // product id -> thumbnail file
        QStringList ahead;
        for (int s = 1; s <= size; ++s) {
            const QString id = Pages.Slot(plPage, s);
            const ThumbRecord* rec = id.isEmpty() ? nullptr : Pages.Record(id);
            if (!rec)
                continue;
            const QString thumb = thumbs.open(rec->OFileName, file);
            found.insert(id, thumb);
            if (!thumb.isEmpty() && !file.bytes().isEmpty())
                ahead.append(thumb);
            file.close();
        }
        PageDecodes decodes(ahead);
        PageDecodes* const outer = m_pageDecodes;
        m_pageDecodes = &decodes;
        struct Restore {
            QPointer<ThumbPane> pane;
            PageDecodes* previous;
            ~Restore()
            {
                if (pane)
                    pane->m_pageDecodes = previous;
            }
        } restore{this, outer};
        int shownPercent = 0;
        for (int s = 1; s <= size; ++s) {
            // The strip repaints at once when it changes: move it in steps of 10 per cent.
            const int percent = s * 100 / size;
            if (percent - shownPercent >= 10 || s == size) {
                PanelSProgress->setValue(percent);
                shownPercent = percent;
            }
            const QString id = Pages.Slot(plPage, s);
            if (id.isEmpty())
                continue;
            zk::DoEvents();
            if (!alive || generation != m_fillGeneration) {
                qDeleteAll(pending);
                return;   // another listing or page took over the pane
            }
            if (StopRequest) {
                StopRequest = false;
                break;
            }
            if (++batch == 30 && !ItemsJoinOutOfSight()) {
                flush();
                UnlockUpdates();
            }
            const ThumbRecord* rec = Pages.Record(id);
            if (rec) {
                const QString thumb = found.contains(id) ? found.value(id) : thumbs.open(rec->OFileName, file);
                if (!thumb.isEmpty() && file.openHead(thumb, 1) && AddStoredThumbnail(thumb, rec->IDPict, file))
                    pending.append(MakeThumbItem(*rec));
                file.close();
            }
            if (batch == 30) {
                LockUpdates(LstView);
                batch = 0;
            }
        }
        flush();
        LstView->doItemsLayout();
        if (LstView->count() > 0) {
            QListWidgetItem* first = LstView->item(0);
            LstView->setCurrentItem(first);
            first->setSelected(true);
            if (ItemClick)
                ItemClick(first);
        }
    } catch (...) {
        // A failed fill ends quietly; what was shown stays.
    }
    if (!alive || generation != m_fillGeneration)
        return;
    if (EnableWindow)
        EnableWindow(true);
    wait.restore();
    UnlockUpdates();
    PageFilling = false;
    if (m_escapeFilter) {
        qApp->removeEventFilter(this);
        m_escapeFilter = false;
    }
}

bool ThumbPane::eventFilter(QObject* watched, QEvent* event)
{
    if ((event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) && PageFilling && EscapeStops) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            // Esc in the pane's window (the main frame and its MDI children included).
            QWidget* w = qobject_cast<QWidget*>(watched);
            if (w && w->window() == window()) {
                KeyEscape();
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}

void ThumbPane::KeyEscape()
{
    if (!PageFilling || !EscapeStops)
        return;
    StopRequest = true;
    PageFilling = false;
}

void ThumbPane::UpdateNavButtons()
{
    m_nav[1]->setEnabled(Pages.CurrentPage != sldNavigate->maximum());
    m_nav[0]->setEnabled(Pages.CurrentPage != sldNavigate->minimum());
}

void ThumbPane::sldNavigate_Click()
{
    ShowPage(sldNavigate->value());
    UpdateNavButtons();
}

void ThumbPane::cmdNavigation_Click(int index)
{
    if (index == 0) {
        if (sldNavigate->value() == 1)
            return;
        m_settingSlider = true;
        sldNavigate->setValue(sldNavigate->value() - 1);
        m_settingSlider = false;
    } else {
        if (sldNavigate->value() == sldNavigate->maximum())
            return;
        m_settingSlider = true;
        sldNavigate->setValue(sldNavigate->value() + 1);
        m_settingSlider = false;
    }
    sldNavigate_Click();
}

int ThumbPane::ReturnSelCount() const
{
    for (int i = 0; i < LstView->count(); ++i)
        if (LstView->item(i)->isSelected())
            return 1;
    return 0;
}

int ThumbPane::ItemCount() const
{
    return LstView->count();
}

QStringList ThumbPane::ItemTags() const
{
    QStringList tags;
    for (int i = 0; i < LstView->count(); ++i)
        tags << LstView->item(i)->data(TagRole).toString();
    return tags;
}

QStringList ThumbPane::SelectedTags() const
{
    QStringList tags;
    for (int i = 0; i < LstView->count(); ++i)
        if (LstView->item(i)->isSelected())
            tags << LstView->item(i)->data(TagRole).toString();
    return tags;
}

void ThumbPane::SyncPageWithList()
{
    const int page = Pages.CurrentPage;
    for (int s = 1; s <= Pages.PageSize(); ++s)
        Pages.SetSlot(page, s, s <= LstView->count() ? LstView->item(s - 1)->data(TagRole).toString() : QString());
}

void ThumbPane::SelectOnly(QListWidgetItem* item)
{
    LstView->clearSelection();
    LstView->setCurrentItem(item);
    item->setSelected(true);
}

QListWidgetItem* ThumbPane::TakeVanished(QListWidgetItem* item)
{
    zk::MsgBox(QStringLiteral("Selected product(s)no longer exist in the selected section or program."),
               zk::MsgButtons::OK, zk::MsgIcon::Information);
    const int row = LstView->row(item);
    delete LstView->takeItem(row);
    if (LstView->count() == 0)
        return nullptr;
    QListWidgetItem* next = LstView->item(qMin(row, LstView->count() - 1));
    SelectOnly(next);
    return next;
}
