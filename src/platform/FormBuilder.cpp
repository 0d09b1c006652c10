#include "platform/FormBuilder.h"

#include "platform/XArray.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>

#include <cmath>

namespace zk {

QRect TwipsToPixels(const QRect& t)
{
    return QRect(TwipsToPixels(t.x()), TwipsToPixels(t.y()), TwipsToPixels(t.width()), TwipsToPixels(t.height()));
}

namespace {

// Captions of labels: "&&" is a literal ampersand, a single "&" marks a mnemonic
// that a plain label does not show.
QString labelText(const QString& caption)
{
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

QString itemName(const QString& name, int index)
{
    return index >= 0 ? QStringLiteral("%1(%2)").arg(name).arg(index) : name;
}

}  // namespace

QWidget* CreateControl(Ctl kind, QWidget* parent, const QString& text)
{
    switch (kind) {
    case Ctl::CommandButton:
    case Ctl::Button3D:
        return new QPushButton(text, parent);
    case Ctl::Label: {
        auto* l = new QLabel(labelText(text), parent);
        l->setWordWrap(true);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    }
    case Ctl::TextBox: {
        auto* e = new QLineEdit(parent);
        e->setText(text);
        return e;
    }
    case Ctl::MultiLineText: {
        auto* e = new QTextEdit(parent);
        e->setAcceptRichText(false);
        // Tab and Shift+Tab move the focus on, as in every text box.
        e->setTabChangesFocus(true);
        e->setPlainText(text);
        return e;
    }
    case Ctl::CheckBox:
    case Ctl::Check3D:
        return new QCheckBox(text, parent);
    case Ctl::OptionButton:
    case Ctl::Option3D:
        return new QRadioButton(text, parent);
    case Ctl::Frame:
    case Ctl::Frame3D:
        return new QGroupBox(labelText(text).isEmpty() ? QString() : text, parent);
    case Ctl::Panel3D: {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        if (!text.isEmpty()) {
            auto* caption = new QLabel(labelText(text), f);
            caption->setObjectName(QStringLiteral("caption"));
            caption->setAlignment(Qt::AlignCenter);
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        return f;
    }
    case Ctl::ComboBox:
    case Ctl::DriveList: {
        auto* c = new QComboBox(parent);
        if (!text.isEmpty()) {
            c->setEditable(true);
            c->setEditText(text);
        }
        return c;
    }
    case Ctl::ListBox:
    case Ctl::DirList:
    case Ctl::FileList:
        return new QListWidget(parent);
    case Ctl::PictureBox: {
        auto* l = new QLabel(parent);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    }
    case Ctl::Image: {
        auto* l = new QLabel(parent);
        l->setScaledContents(true);
        return l;
    }
    case Ctl::TreeView: {
        auto* t = new QTreeWidget(parent);
        t->setHeaderHidden(true);
        return t;
    }
    case Ctl::ListView: {
        auto* l = new QListWidget(parent);
        l->setViewMode(QListView::IconMode);
        l->setResizeMode(QListView::Adjust);
        l->setMovement(QListView::Static);
        l->setSelectionMode(QAbstractItemView::ExtendedSelection);
        return l;
    }
    case Ctl::Slider:
        return new QSlider(Qt::Horizontal, parent);
    case Ctl::ProgressBar: {
        auto* p = new QProgressBar(parent);
        p->setRange(0, 100);
        p->setValue(0);
        return p;
    }
    case Ctl::UpDown:
        return new QSpinBox(parent);
    case Ctl::IndexTab: {
        auto* t = new QTabWidget(parent);
        const QStringList pages = text.split(QLatin1Char('|'));
        for (int i = 0; i < pages.size(); ++i) {
            auto* page = new QWidget(t);
            page->setObjectName(QStringLiteral("page%1").arg(i));
            t->addTab(page, pages[i]);
        }
        return t;
    }
    case Ctl::DataGrid: {
        auto* v = new QTableView(parent);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 6);
        return v;
    }
    case Ctl::DataList: {
        auto* v = new QTableView(parent);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setSelectionMode(QAbstractItemView::SingleSelection);
        v->setShowGrid(false);
        v->verticalHeader()->hide();
        v->horizontalHeader()->setStretchLastSection(true);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->verticalHeader()->setDefaultSectionSize(v->fontMetrics().height() + 4);
        return v;
    }
    case Ctl::DataCombo:
        return new QComboBox(parent);
    case Ctl::NumericEdit: {
        auto* e = new QLineEdit(parent);
        auto* v = new QDoubleValidator(e);
        v->setLocale(QLocale::c());
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setText(text);
        return e;
    }
    case Ctl::Calendar:
        return new QCalendarWidget(parent);
    case Ctl::FolderTree: {
        auto* v = new QTreeView(parent);
        auto* model = new QFileSystemModel(v);
        model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
        model->setRootPath(QString());
        v->setModel(model);
        for (int c = 1; c < model->columnCount(); ++c)
            v->hideColumn(c);
        v->setHeaderHidden(true);
        return v;
    }
    case Ctl::WebBrowser: {
        auto* b = new QTextBrowser(parent);
        b->setOpenLinks(false);
        return b;
    }
    case Ctl::HtmlEdit: {
        auto* e = new QTextEdit(parent);
        e->setAcceptRichText(true);
        e->setTabChangesFocus(true);
        return e;
    }
    case Ctl::Toolbar:
        return new QToolBar(text, parent);
    case Ctl::HScrollBar:
        return new QScrollBar(Qt::Horizontal, parent);
    case Ctl::VScrollBar:
        return new QScrollBar(Qt::Vertical, parent);
    case Ctl::Line: {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::HLine);
        f->setFrameShadow(QFrame::Sunken);
        return f;
    }
    }
    return new QWidget(parent);
}

void BindXArray(QWidget* control, XArray* table)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        view->setModel(table);
        return;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        combo->setModel(table);
        combo->setModelColumn(0);
    }
}

int CurrentXArrayRow(QWidget* control)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        auto* table = qobject_cast<XArray*>(view->model());
        const QModelIndex i = view->currentIndex();
        return table && i.isValid() ? table->TableRow(i.row()) : -1;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
        auto* table = qobject_cast<XArray*>(combo->model());
        return table ? table->TableRow(combo->currentIndex()) : -1;
    }
    return -1;
}

// ---------------------------------------------------------------- FormBuilder

FormBuilder::FormBuilder(QWidget* form, int clientWidthTwips, int clientHeightTwips)
    : QObject(form), m_form(form), m_widthTwips(clientWidthTwips), m_heightTwips(clientHeightTwips)
{
    if (form) {
        form->resize(designSize());
        form->installEventFilter(this);
    }
}

QSize FormBuilder::designSize() const
{
    return QSize(TwipsToPixels(m_widthTwips), TwipsToPixels(m_heightTwips));
}

void FormBuilder::applyDesignSize()
{
    if (m_form)
        m_form->resize(designSize());
}

QWidget* FormBuilder::control(const QString& name) const
{
    for (const Item& item : m_items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return item.widget;
    return nullptr;
}

QList<QWidget*> FormBuilder::array(const QString& name) const
{
    QList<QWidget*> out;
    for (const Item& item : m_items) {
        if (!item.widget || item.widget->property("arrayName").toString().compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const int index = item.widget->property("index").toInt();
        while (out.size() <= index)
            out.append(nullptr);
        out[index] = item.widget;
    }
    return out;
}

QStringList FormBuilder::names() const
{
    QStringList out;
    for (const Item& item : m_items)
        out << item.name;
    return out;
}

QWidget* FormBuilder::containerFor(const QString& parent, int page) const
{
    if (parent.isEmpty())
        return m_form;
    QWidget* c = control(parent);
    if (!c)
        throw AppError(424, kRuntimeSource, QStringLiteral("Object required: container %1").arg(parent));
    if (auto* tab = qobject_cast<QTabWidget*>(c)) {
        const int p = page < 0 ? 0 : page;
        if (p >= tab->count())
            throw AppError(RuntimeError::SubscriptOutOfRange, kRuntimeSource,
                           QStringLiteral("Tab %1 has no page %2").arg(parent).arg(p));
        return tab->widget(p);
    }
    return c;
}

QWidget* FormBuilder::add(const ControlSpec& def)
{
    const QString name = itemName(def.name, def.index);
    QWidget* container = containerFor(def.parent, def.page);
    QWidget* w = CreateControl(def.kind, container, def.text);
    w->setObjectName(name);
    if (def.index >= 0) {
        w->setProperty("arrayName", def.name);
        w->setProperty("index", def.index);
    }
    w->setProperty("tag", def.tag.isValid() ? def.tag : QVariant(QString()));
    if (!def.toolTip.isEmpty())
        w->setToolTip(def.toolTip);
    if (def.kind == Ctl::Slider && def.twips.height() > def.twips.width())
        static_cast<QSlider*>(w)->setOrientation(Qt::Vertical);
    if (def.kind == Ctl::Line && def.twips.height() > def.twips.width())
        static_cast<QFrame*>(w)->setFrameShape(QFrame::VLine);
    Item item{w, name, def.parent, def.twips, w->font()};
    m_items.push_back(item);
    const QSize now = m_form ? m_form->size() : designSize();
    const QSize design = designSize();
    place(m_items.back(), design.width() > 0 ? double(now.width()) / design.width() : 1.0,
          design.height() > 0 ? double(now.height()) / design.height() : 1.0);
    w->show();
    return w;
}

void FormBuilder::build(std::span<const ControlSpec> table)
{
    for (const ControlSpec& def : table)
        add(def);
}

void FormBuilder::adopt(QWidget* widget, const QString& name, const QRect& twips, const QString& parent, int page)
{
    QWidget* container = containerFor(parent, page);
    widget->setParent(container);
    widget->setObjectName(name);
    if (!widget->property("tag").isValid())
        widget->setProperty("tag", QString());
    m_items.push_back(Item{widget, name, parent, twips, widget->font()});
    const QSize now = m_form ? m_form->size() : designSize();
    const QSize design = designSize();
    place(m_items.back(), design.width() > 0 ? double(now.width()) / design.width() : 1.0,
          design.height() > 0 ? double(now.height()) / design.height() : 1.0);
    widget->show();
}

QRect FormBuilder::designRect(const QString& name) const
{
    for (const Item& item : m_items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return TwipsToPixels(item.twips);
    return QRect();
}

void FormBuilder::place(const Item& item, double sx, double sy)
{
    if (!item.widget)
        return;
    const double px = 1.0 / kTwipsPerPixel;
    const QRect& t = item.twips;
    const int x1 = int(std::lround(t.x() * px * sx));
    const int y1 = int(std::lround(t.y() * px * sy));
    const int x2 = int(std::lround((t.x() + t.width()) * px * sx));
    const int y2 = int(std::lround((t.y() + t.height()) * px * sy));
    QRect r(x1, y1, qMax(0, x2 - x1), qMax(0, y2 - y1));
    item.widget->setGeometry(r);
    if (auto* f = qobject_cast<QFrame*>(item.widget.data())) {
        if (auto* caption = f->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly))
            caption->setGeometry(0, 0, r.width(), r.height());
    }
    if (m_resizeFonts && item.baseFont.pointSizeF() > 0) {
        QFont font = item.baseFont;
        font.setPointSizeF(qMax(4.0, item.baseFont.pointSizeF() * qMin(sx, sy)));
        item.widget->setFont(font);
    }
}

void FormBuilder::relayout()
{
    if (!m_form)
        return;
    const QSize design = designSize();
    const QSize now = m_form->size();
    const double sx = design.width() > 0 ? double(now.width()) / design.width() : 1.0;
    const double sy = design.height() > 0 ? double(now.height()) / design.height() : 1.0;
    for (const Item& item : m_items)
        place(item, sx, sy);
}

bool FormBuilder::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_form && m_resize && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayout();
    return QObject::eventFilter(watched, event);
}

}  // namespace zk
