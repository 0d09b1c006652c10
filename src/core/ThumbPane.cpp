#include "core/ThumbPane.h"
#include "imaging/PictureWorkers.h"

#include "core/FileHelpers.h"
#include "core/SharedState.h"
#include "imaging/FreeImageBinding.h"
#include "imaging/PictureIO.h"
#include "imaging/PictureClient.h"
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

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <mutex>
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
    // The thumbnail's path ("" when there is none), `file` open on it when it
    // could be read. A name under which something stands that cannot be read
    // here (a read error, a file this user may not open, no regular file, a
    // link that cannot be followed) has a thumbnail: its placeholder is shown.
    QString open(const QString& name, PictureIO::FileBytes& file)
    {
        file.close();
        if (name.trimmed().isEmpty() || !zk::IsSafeFileName(name))
            return QString();
        const QString direct = m_folder.filePath(name);
        if (file.openHead(direct, 1) || !file.missing() || !NoFileReason(direct).isEmpty())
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

// The answers of the threads, waiting for the window thread: it takes them
// while a fill waits for a picture, or when the event it was sent comes.
struct ThumbInbox {
    struct Answer {
        int generation = 0;
        QString path;
        QImage picture;
        int failure = 0;
    };
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<Answer> answers;
    bool takeSent = false;   // an event to take them is on its way
    bool filling = false;    // a page fill takes them itself
};

ThumbPane::ThumbPane(QWidget* parent) : QFrame(parent), m_inbox(std::make_shared<ThumbInbox>())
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
    m_liveGeneration->store(-1);   // the threads skip what this pane asked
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
    m_liveGeneration->store(m_fillGeneration);
    PageFilling = false;
    LstView->clear();
    ImgList.clear();
    m_arrived.clear();
    m_waiting.clear();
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

namespace {

// How long a page fill waits for a thumbnail while no answer comes at all
// (a stalled or swapping picture worker): the product is then shown with the
// placeholder and its picture joins it when it comes.
constexpr int kThumbnailPatienceMs = 1000;

// A decoded thumbnail as shown: fitted into 105 x 105, its own pixels (a
// picture that small from a worker's answer is the program's own memory
// already; a larger one is scaled into pixels of its own).
QImage ShownThumbnail(const QImage& picture)
{
    if (picture.width() > 105 || picture.height() > 105)
        return picture.scaled(105, 105, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    static_assert(105 * 105 * 4 <= PictureWorkers::kOwnedPictureBytes);
    return picture;
}

// A stored thumbnail (a small JPEG, fitted into 105 x 105 should it be
// larger), read on one of the windows' picture threads; what the readers cannot
// take goes to FreeImage, unless the worker passed its limits or none
// answered. Null, with `failure` saying why, when it cannot be read. The
// pixels are the program's own, never a mapping of the worker's memory: the
// answer is let go on the thread that asked for it, and the window thread
// neither copies the pixels nor unmaps the answer.
QImage DecodeStoredThumbnail(const QString& path, PictureIO::Failure& failure)
{
    PictureIO::ClearFailure();
    QImage picture = PictureClient::Decode(path);
    failure = PictureIO::LastFailure();
    if (picture.isNull() && failure != PictureIO::Failure::Bounded && failure != PictureIO::Failure::NoAnswer
        && failure != PictureIO::Failure::Limit) {
        PictureIO::ClearFailure();
        picture = PictureClient::LoadWithFreeImage(path);
        if (failure == PictureIO::Failure::None)
            failure = PictureIO::LastFailure();
    }
    if (picture.isNull()) {
        if (failure == PictureIO::Failure::None)
            failure = PictureIO::Failure::Unreadable;
        return QImage();
    }
    failure = PictureIO::Failure::None;
    return ShownThumbnail(picture);
}

struct StoredThumbnail {
    QImage picture;
    PictureIO::Failure failure = PictureIO::Failure::None;
};

// The stored thumbnails `paths`, as DecodeStoredThumbnail reads each: decoded
// by the workers several files to an exchange; one the readers cannot take
// goes to FreeImage on its own. Each is handed to `give` (with its index in
// `paths`) as soon as it is read, on the thread that read it: a bad file
// holds back none of its neighbours.
void DecodeStoredThumbnails(const QStringList& paths, const std::function<void(qsizetype, StoredThumbnail)>& give)
{
    PictureWorkers::Request request;
    request.op = PictureWorkers::Op::Decode;
    request.targets = {QSize()};
    QList<PictureWorkers::Answer> answers;
    QList<bool> answered;
    const auto read = [&](qsizetype i) {
        StoredThumbnail t;
        const PictureWorkers::Answer& a = answers.at(i);
        if (answered.at(i) && a.ok && !a.images.isEmpty() && !a.images.first().isNull()) {
            t.picture = ShownThumbnail(a.images.first());
            answers[i] = PictureWorkers::Answer();   // (the answer let go here)
            give(i, std::move(t));
            return;
        }
        t.failure = PictureIO::Failure(a.failure);
        if (t.failure != PictureIO::Failure::Bounded && t.failure != PictureIO::Failure::NoAnswer
            && t.failure != PictureIO::Failure::Limit) {
            PictureIO::ClearFailure();
            t.picture = PictureClient::LoadWithFreeImage(paths.at(i));
            if (t.failure == PictureIO::Failure::None)
                t.failure = PictureIO::LastFailure();
        }
        if (!t.picture.isNull())
            t.failure = PictureIO::Failure::None;
        else if (t.failure == PictureIO::Failure::None)
            t.failure = PictureIO::Failure::Unreadable;
        give(i, std::move(t));
    };
    if (!PictureWorkers::Active() || !PictureWorkers::CallTogether(request, paths, answers, answered, read)) {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            StoredThumbnail t;
            t.picture = DecodeStoredThumbnail(paths.at(i), t.failure);
            give(i, std::move(t));
        }
    }
}

}  // namespace

// The pixmap of a thumbnail, taking its pixels over: they are the program's
// own (DecodeStoredThumbnail), so no mapping of a worker's memory is kept by the pixmap,
// nor by the icons' cache, which keeps copies of the pixmaps drawn long after
// the page is gone.
static QPixmap ThumbnailPixmap(QImage picture)
{
    return QPixmap::fromImage(std::move(picture));
}

QIcon ThumbPane::PlaceholderIcon()
{
    if (m_placeholder.isNull()) {
        QPixmap pixmap(105, 105);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.fillRect(QRect(8, 8, 89, 89), palette().color(QPalette::Base));
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(QRect(8, 8, 88, 88));
        // A small picture sign: a mountain under a sun.
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette().color(QPalette::Midlight));
        p.drawPolygon(QPolygon({QPoint(24, 76), QPoint(44, 48), QPoint(58, 66), QPoint(66, 56), QPoint(82, 76)}));
        p.drawEllipse(QPoint(70, 34), 6, 6);
        p.end();
        m_placeholder = QIcon(pixmap);
    }
    return m_placeholder;
}

void ThumbPane::RequestThumbnails(const QStringList& paths, int generation)
{
    m_liveGeneration->store(generation);
    m_lastArrival.restart();
    QPointer<ThumbPane> pane(this);
    const std::shared_ptr<std::atomic<int>> live = m_liveGeneration;
    const std::shared_ptr<ThumbInbox> inbox = m_inbox;
    QStringList asked;
    for (const QString& path : paths) {
        if (m_waiting.contains(path))
            continue;
        m_waiting.insert(path);
        asked.append(path);
    }
    // Shares of the page, each decoded by one worker in an exchange or a
    // few: twice as many shares as threads, so that the first pictures come
    // while the rest are decoded. Files that misbehaved before come last, in
    // a share of their own started once every other share is done: they take
    // no thread, worker or core the sound ones need.
    QStringList sound, last;
    for (const QString& path : asked)
        (PictureWorkers::MisbehavedBefore(path) ? last : sound).append(path);
    const auto decode = [pane, live, inbox, generation](const QStringList& share) {
        if (live->load() != generation)
            return;   // another page took over before this one was asked
        // (a share held up by a bad file lets the next share start)
        const PictureWorkers::ScopedPoolTask task(PictureWorkers::WindowThreads());
        DecodeStoredThumbnails(share, [&](qsizetype i, StoredThumbnail picture) {
            if (live->load() != generation)
                return;
            bool send = false;
            {
                std::lock_guard lock(inbox->mutex);
                inbox->answers.push_back({generation, share.at(i), std::move(picture.picture), int(picture.failure)});
                send = !inbox->takeSent && !inbox->filling;
                inbox->takeSent = inbox->takeSent || send;
            }
            inbox->arrived.notify_all();
            QCoreApplication* app = QCoreApplication::instance();
            if (send && app)
                QMetaObject::invokeMethod(
                    app,
                    [pane] {
                        if (pane)
                            pane->TakeThumbnails();
                    },
                    Qt::QueuedConnection);
        });
    };
    QThreadPool* threads = PictureWorkers::WindowThreads();
    const auto startLast = [threads, decode, last] {
        if (!last.isEmpty())
            threads->start([decode, last] { decode(last); });
    };
    const qsizetype shares = qMax(1, 2 * threads->maxThreadCount());
    const qsizetype per = qBound(qsizetype(1), (sound.size() + shares - 1) / shares, qsizetype(PictureWorkers::kBatchFiles));
    std::vector<QStringList> split;
    for (qsizetype from = 0; from < sound.size(); from += per)
        split.push_back(sound.mid(from, per));
    if (split.empty())
        startLast();
    const auto soundLeft = std::make_shared<std::atomic<qsizetype>>(qsizetype(split.size()));
    for (const QStringList& share : split)
        threads->start([decode, startLast, soundLeft, share] {
            decode(share);
            if (soundLeft->fetch_sub(1) == 1)
                startLast();
        });
}

void ThumbPane::FillTakesAnswers(bool filling)
{
    bool left = false;
    {
        std::lock_guard lock(m_inbox->mutex);
        m_inbox->filling = filling;
        left = !filling && !m_inbox->answers.empty() && !m_inbox->takeSent;
        m_inbox->takeSent = m_inbox->takeSent || left;
    }
    if (left) {
        // What came after the fill's last turn is taken as the threads' events take it.
        QPointer<ThumbPane> pane(this);
        QMetaObject::invokeMethod(
            qApp,
            [pane] {
                if (pane)
                    pane->TakeThumbnails();
            },
            Qt::QueuedConnection);
    }
}

void ThumbPane::TakeThumbnails()
{
    std::vector<ThumbInbox::Answer> answers;
    {
        std::lock_guard lock(m_inbox->mutex);
        answers.swap(m_inbox->answers);
        m_inbox->takeSent = false;
    }
    for (ThumbInbox::Answer& a : answers)
        ThumbnailArrived(a.generation, a.path, std::move(a.picture), a.failure);
}

void ThumbPane::ThumbnailArrived(int generation, const QString& path, QImage picture, int failure)
{
    if (generation != m_fillGeneration || !m_waiting.remove(path))
        return;
    m_lastArrival.restart();
    const QString key = path.toLower();
    if (!ImgList.contains(key)) {
        if (m_fillPending)   // its product's turn in the fill is still to come
            m_arrived.insert(path, Arrived{std::move(picture), failure});
        return;
    }
    QIcon icon;
    if (!picture.isNull()) {
        icon = QIcon(ThumbnailPixmap(std::move(picture)));
        ImgList.insert(key, icon);
    }
    // A picture refused or lost leaves its product with the placeholder.
    auto update = [&](QListWidgetItem* item) {
        if (item->data(ThumbRole).toString() != key)
            return false;
        item->setData(PictureRole, icon.isNull() ? failure : kPictureShown);
        if (icon.isNull())
            return true;
        item->setIcon(icon);
        if (item->listWidget())
            LstView->KeepSizeHint(item);
        return true;
    };
    // The fill's item of the thumbnail where the fill put it (one item per
    // thumbnail); every item is looked at when it is no longer there.
    const int at = m_fillPositions.value(key, -1);
    const int listed = LstView->count();
    QListWidgetItem* placed = nullptr;
    if (at >= 0 && at < listed)
        placed = LstView->item(at);
    else if (at >= listed && m_fillPending && at - listed < m_fillPending->size())
        placed = m_fillPending->at(at - listed);
    if (placed && update(placed))
        return;
    for (int i = 0; i < listed; ++i)
        update(LstView->item(i));
    if (m_fillPending)
        for (QListWidgetItem* item : std::as_const(*m_fillPending))
            update(item);
}

void ThumbPane::WaitForThumbnails(const QStringList& paths, int from, int generation)
{
    TakeThumbnails();
    // (The answers come about in the order asked: the first path still
    // waited for moves on as they come.)
    int next = from;
    const auto waiting = [this, &paths, &next] {
        while (next < paths.size() && !m_waiting.contains(paths.at(next)))
            ++next;
        return next < paths.size();
    };
    QPointer<ThumbPane> alive(this);
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    while (alive && generation == m_fillGeneration && !StopRequest && waiting()
           && m_lastArrival.elapsed() < kThumbnailPatienceMs) {
        {
            std::unique_lock lock(m_inbox->mutex);
            m_inbox->arrived.wait_for(lock, std::chrono::milliseconds(10), [this] { return !m_inbox->answers.empty(); });
        }
        TakeThumbnails();
        // The window runs at least every 10 ms while the pictures are on their way.
        if (sinceEvents.elapsed() >= 10) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    }
}

bool ThumbPane::ArrivedWithPicture(const QString& path) const
{
    const auto arrived = m_arrived.constFind(path);
    return arrived != m_arrived.cend() && !arrived->picture.isNull();
}

bool ThumbPane::AddStoredThumbnail(const QString& path, QListWidgetItem* item)
{
    const QString key = path.toLower();
    if (ImgList.contains(key))
        return false;
    item->setData(ThumbRole, key);
    const auto arrived = m_arrived.find(path);
    if (arrived == m_arrived.end()) {
        m_lastIcon = PlaceholderIcon();   // on its way (or the file held nothing to read)
        item->setData(PictureRole, m_waiting.contains(path) ? kPictureWaiting : int(PictureIO::Failure::Unreadable));
    } else if (arrived->picture.isNull()) {
        m_lastIcon = PlaceholderIcon();   // refused or lost: the product is shown all the same
        item->setData(PictureRole, arrived->failure);
    } else {
        m_lastIcon = QIcon(ThumbnailPixmap(std::move(arrived->picture)));
        item->setData(PictureRole, kPictureShown);
    }
    if (arrived != m_arrived.end())
        m_arrived.erase(arrived);
    item->setIcon(m_lastIcon);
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
        // The page's thumbnails, found and asked for at once; the fill takes
        // each in its turn, the answers come meanwhile.
        m_arrived.clear();
        m_waiting.clear();
        m_fillPositions.clear();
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
        RequestThumbnails(ahead, generation);
        QList<QListWidgetItem*>* const outerPending = m_fillPending;
        m_fillPending = &pending;
        FillTakesAnswers(true);
        struct Restore {
            QPointer<ThumbPane> pane;
            QList<QListWidgetItem*>* previous;
            ~Restore()
            {
                if (pane) {
                    pane->m_fillPending = previous;
                    pane->FillTakesAnswers(previous != nullptr);
                }
            }
        } restore{this, outerPending};
        // The page's items join the list with the pictures that came
        // meanwhile; the list is shown (a batch, the whole page) once the
        // pictures of its items are in, or have stopped coming.
        QStringList added;   // the thumbnails of the page's items, in order
        int shownUpTo = 0;   // of them, those in the list
        auto waitAndFlush = [&] {
            WaitForThumbnails(added, shownUpTo, generation);
            if (!alive || generation != m_fillGeneration)
                return false;
            flush();
            shownUpTo = int(added.size());
            return true;
        };
        bool stopped = false;   // Esc: the page is shown as it stands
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
            const ThumbRecord* rec = Pages.Record(id);
            QString thumb;
            if (rec && alive && generation == m_fillGeneration && !StopRequest) {
                thumb = found.contains(id) ? found.value(id) : thumbs.open(rec->OFileName, file);
                // No thumbnail file: the product is left off the page. A
                // picture that came was read from the file, one still on its
                // way was found as the page was asked for; the file of one
                // refused is looked at now. One that cannot be read here
                // is shown with the placeholder.
                TakeThumbnails();
                if (!thumb.isEmpty() && !ArrivedWithPicture(thumb) && !m_waiting.contains(thumb)
                    && !file.openHead(thumb, 1) && file.missing() && NoFileReason(thumb).isEmpty())
                    thumb.clear();
                file.close();
            }
            if (!alive || generation != m_fillGeneration) {
                qDeleteAll(pending);
                return;   // another listing or page took over the pane
            }
            if (StopRequest) {
                StopRequest = false;
                stopped = true;
                break;
            }
            if (++batch == 30 && !ItemsJoinOutOfSight()) {
                if (!waitAndFlush()) {
                    qDeleteAll(pending);
                    return;
                }
                UnlockUpdates();
                if (StopRequest) {
                    StopRequest = false;
                    stopped = true;
                    break;
                }
            }
            // A product is shown when its thumbnail file is there, with the
            // placeholder until its picture comes (or when it cannot be read).
            if (!thumb.isEmpty()) {
                QListWidgetItem* item = MakeThumbItem(*rec);
                if (AddStoredThumbnail(thumb, item)) {
                    m_fillPositions.insert(thumb.toLower(), LstView->count() + int(pending.size()));
                    pending.append(item);
                    added.append(thumb);
                } else {
                    delete item;
                }
            }
            if (batch == 30) {
                LockUpdates(LstView);
                batch = 0;
            }
        }
        if (stopped) {
            flush();
        } else if (!waitAndFlush()) {
            qDeleteAll(pending);
            return;
        }
        StopRequest = false;   // (Esc while the last pictures came: the page is shown as it stands)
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
