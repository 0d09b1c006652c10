/*
 * Turns tables of control descriptions, measured in twips, into Qt widgets on a form and keeps
 * them in proportion as the form changes size. build() hands each entry to add(), which finds the
 * container, lets CreateControl make the widget, records it with its design rectangle and font,
 * and places it at the form's present scale. A container must therefore be added before the
 * controls inside it. Later Resize and Show events of the form reach eventFilter(), which runs
 * relayout() over the recorded items. Where fonts are not scaled with the form, FitTexts then
 * widens, wraps or shrinks the controls whose text is cut off.
 */
#include "platform/FormBuilder.h"

#include "platform/TabKeys.h"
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
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QToolButton>

#include <functional>

#include <QStyle>

#include <cmath>

namespace zk {

// Converts position and size each by itself, without a scale. place() rounds the edges instead, so
// the two can differ by a pixel.
QRect TwipsToPixels(const QRect& t)
{
    return QRect(TwipsToPixels(t.x()), TwipsToPixels(t.y()), TwipsToPixels(t.width()), TwipsToPixels(t.height()));
}

namespace {

// Captions of labels: "&&" is a literal ampersand, a single "&" marks a mnemonic
// that a plain label does not show.
QString labelText(const QString& caption)
{
    // "Save && E&xit" gives "Save & Exit"; a lone "&" at the end is dropped as well.
    QString out;
    out.reserve(caption.size());
    for (int i = 0; i < caption.size(); ++i) {
        if (caption[i] == QLatin1Char('&')) {
            if (i + 1 < caption.size() && caption[i + 1] == QLatin1Char('&')) {
                out += QLatin1Char('&');
                // Steps over the second ampersand, so that it is not read again as the start of a
                // mnemonic: "&&&&" gives "&&".
                ++i;
            }
            continue;
        }
        out += caption[i];
    }
    return out;
}

// Members of a control array are recorded as "name(2)"; a negative index means a single control,
// which keeps its plain name.
QString itemName(const QString& name, int index)
{
    return index >= 0 ? QStringLiteral("%1(%2)").arg(name).arg(index) : name;
}

// Null until SetRichTextBoxSetup is called. It is read when an HtmlEdit is created, so boxes made
// earlier are not affected by a later call.
RichTextBoxSetup g_richTextBoxSetup = nullptr;

}  // namespace

void SetRichTextBoxSetup(RichTextBoxSetup setup)
{
    g_richTextBoxSetup = setup;
}

// What `text` means depends on the kind: a caption, the first content, the page titles of a tab
// joined by "|", or nothing at all for lists and grids. The parent owns the new widget. Geometry,
// name and tag are left to the caller, as add() does it.
QWidget* CreateControl(Ctl kind, QWidget* parent, const QString& text)
{
    switch (kind) {
    case Ctl::CommandButton:
    case Ctl::Button3D:
        return new QPushButton(text, parent);
    case Ctl::Label: {
        // A label shows its text as it reads: the layout tables hold no
        // markup, and the text a window puts in later is often a name from
        // outside (a file, a product, a customer).
        auto* l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
        l->setText(labelText(text));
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
        // The group box interprets "&" itself and so gets the raw text. labelText() serves here
        // just to see whether anything readable is left: a caption of a single "&" counts as no
        // title.
        return new QGroupBox(labelText(text).isEmpty() ? QString() : text, parent);
    case Ctl::Panel3D: {
        auto* f = new QFrame(parent);
        f->setFrameShape(QFrame::StyledPanel);
        f->setFrameShadow(QFrame::Raised);
        if (!text.isEmpty()) {
            auto* caption = new QLabel(f);
            caption->setTextFormat(Qt::PlainText);
            caption->setText(labelText(text));
            // place() looks the caption up by this object name to stretch it over the panel; with
            // another name it would keep its initial size.
            caption->setObjectName(QStringLiteral("caption"));
            caption->setAlignment(Qt::AlignCenter);
            // Clicks on the caption go through to the panel below it.
            caption->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        return f;
    }
    case Ctl::ComboBox:
    case Ctl::DriveList: {
        auto* c = new QComboBox(parent);
        if (!text.isEmpty()) {
            // Must come before setEditText(), which has no effect on a combo box that is not
            // editable. A design text that is not in the list can be shown only this way.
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
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    }
    case Ctl::Image: {
        auto* l = new QLabel(parent);
        l->setTextFormat(Qt::PlainText);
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
        // "A|B" makes two pages. An empty text still makes one page with an empty title, because
        // split() then returns one empty string.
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
        // The design text ("0.00") is written in the point form; the box reads
        // and shows numbers in the desktop's, from the start.
        auto* e = new QLineEdit(parent);
        auto* v = new QDoubleValidator(e);
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
        e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        e->setProperty("zkDesignText", text);
        bool number = false;
        const double value = QLocale::c().toDouble(text, &number);
        const qsizetype point = text.indexOf(QLatin1Char('.'));
        QLocale desktop;
        // Without this 1234.5 would be shown with a thousands separator in many locales.
        desktop.setNumberOptions(QLocale::OmitGroupSeparator);
        // Keeps as many decimals as the design text has: in "0.00" the point is at 1 and the size
        // is 4, so 4 - 1 - 1 = 2 decimals. Without a point there are none. A text that is no
        // number is shown unchanged.
        e->setText(number ? desktop.toString(value, 'f', point < 0 ? 0 : int(text.size() - point - 1)) : text);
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
        // Leaves the name column and hides the file system model's others, such as size and date.
        for (int c = 1; c < model->columnCount(); ++c)
            v->hideColumn(c);
        v->setHeaderHidden(true);
        return v;
    }
    case Ctl::WebBrowser: {
        auto* b = new QTextBrowser(parent);
        // A clicked link is then only signalled, and the box does not load the target by itself.
        b->setOpenLinks(false);
        return b;
    }
    case Ctl::HtmlEdit: {
        auto* e = new QTextEdit(parent);
        if (g_richTextBoxSetup)
            g_richTextBoxSetup(e);
        // Set after the setup has run, so this line decides: formatted text is accepted only where
        // a setup function is installed.
        e->setAcceptRichText(g_richTextBoxSetup != nullptr);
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
    // A kind without a case of its own becomes an empty widget, so the caller gets a usable
    // pointer and not null.
    return new QWidget(parent);
}

namespace {

// Two properties that work as a pair: the text exactly as it was given, and what the box showed of
// it right afterwards. StoredText() compares the second with the present content to learn whether
// the first still holds.
const char kStoredText[] = "zkStoredText";
const char kShownText[] = "zkShownText";

// The box's text with "\n" between its lines; unlike toPlainText() it keeps
// no-break spaces.
QString ShownText(const QWidget* box)
{
    const QTextDocument* document = nullptr;
    if (auto* e = qobject_cast<const QTextEdit*>(box))
        document = e->document();
    else if (auto* e = qobject_cast<const QPlainTextEdit*>(box))
        document = e->document();
    // Widgets other than the two text edit classes have no document here and count as empty.
    if (!document)
        return QString();
    // The raw text marks line ends with Unicode paragraph and line separators, which the loop
    // turns into "\n" one for one.
    QString text = document->toRawText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = QLatin1Char('\n');
    }
    return text;
}

}  // namespace

// A text edit changes line ends when it takes a text, so reading it back would not return the same
// characters. The original is kept beside it for StoredText(). A widget of another class is left
// untouched and nothing is stored.
void SetStoredText(QWidget* box, const QString& text)
{
    if (auto* e = qobject_cast<QTextEdit*>(box))
        e->setPlainText(text);
    else if (auto* e = qobject_cast<QPlainTextEdit*>(box))
        e->setPlainText(text);
    else
        return;
    box->setProperty(kStoredText, text);
    // What the box shows of it, after any handler of the change has run.
    box->setProperty(kShownText, ShownText(box));
}

// Returns the original from SetStoredText() as long as the box shows what it showed then, and the
// shown text with "\r\n" line ends otherwise. "a\nb" set and left alone comes back as "a\nb";
// after typing a "c" at its end the result is "a\r\nbc". An edit that is taken back by hand brings
// the original back too. A box never filled by SetStoredText() always takes the second way.
QString StoredText(const QWidget* box)
{
    const QString shown = ShownText(box);
    const QVariant stored = box->property(kStoredText);
    if (stored.isValid() && shown == box->property(kShownText).toString())
        return stored.toString();
    // Typed or changed: lines end as the catalogue's texts end them.
    QString text = shown;
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return text;
}

// Neither a view nor a combo box takes ownership of the table. A combo box shows the first column;
// other widgets are ignored.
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

// Gives the row in the table's own numbering, which TableRow() derives from the row of the view.
// The answer is -1 when the widget is no view or combo box, when its model is no XArray, or when a
// view has no current cell.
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
    // The form is the builder's QObject parent and deletes it along with itself, so a builder
    // given a form must be created on the heap or destroyed before the form.
    InstallTabKeys();
    if (form) {
        form->resize(designSize());
        form->installEventFilter(this);
    }
}

// The unscaled size in pixels. add(), adopt() and relayout() divide the form's present size by it
// to get the scale.
QSize FormBuilder::designSize() const
{
    return QSize(TwipsToPixels(m_widthTwips), TwipsToPixels(m_heightTwips));
}

void FormBuilder::applyDesignSize()
{
    if (m_form)
        m_form->resize(designSize());
}

// Ignores case and returns the first match. A member of a control array is found only under its
// full name, such as "Text(2)"; array() takes the bare name.
QWidget* FormBuilder::control(const QString& name) const
{
    for (const Item& item : m_items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return item.widget;
    return nullptr;
}

// Position in the list equals the control's index, and gaps are null: members 0 and 2 give three
// entries with null in the middle, so callers must check each one. Only controls that carry the
// "arrayName" property, which add() sets, are found.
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

// An empty parent name means the form itself. The page matters for tab widgets only, where a
// negative number stands for the first page. An unknown container or a page past the end throws.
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
    // Looked up before the widget is made, so that an error thrown here leaves nothing half built.
    QWidget* container = containerFor(def.parent, def.page);
    QWidget* w = CreateControl(def.kind, container, def.text);
    w->setObjectName(name);
    if (def.index >= 0) {
        w->setProperty("arrayName", def.name);
        w->setProperty("index", def.index);
    }
    // An unset tag becomes an empty string, so that readers of the property find a valid value.
    w->setProperty("tag", def.tag.isValid() ? def.tag : QVariant(QString()));
    if (!def.toolTip.isEmpty())
        w->setToolTip(def.toolTip);
    // The tables have no orientation of their own: a slider, and likewise a line below, that is
    // taller than wide is turned upright.
    if (def.kind == Ctl::Slider && def.twips.height() > def.twips.width())
        static_cast<QSlider*>(w)->setOrientation(Qt::Vertical);
    if (def.kind == Ctl::Line && def.twips.height() > def.twips.width())
        static_cast<QFrame*>(w)->setFrameShape(QFrame::VLine);
    // The font is taken before any scaling. place() starts from it each time, so repeated resizing
    // does not add up rounding errors.
    Item item{w, name, def.parent, def.twips, w->font()};
    m_items.push_back(item);
    // The form may have left its design size already: designed 400 pixels wide and now 600, it
    // gives a factor of 1.5 for the new control too. A design size of zero counts as factor 1.
    const QSize now = m_form ? m_form->size() : designSize();
    const QSize design = designSize();
    place(m_items.back(), design.width() > 0 ? double(now.width()) / design.width() : 1.0,
          design.height() > 0 ? double(now.height()) / design.height() : 1.0);
    // A child added to a parent that is already visible stays hidden until it is shown itself.
    w->show();
    return w;
}

void FormBuilder::build(std::span<const ControlSpec> table)
{
    for (const ControlSpec& def : table)
        add(def);
}

// Takes in a widget made elsewhere, which must not be null, and from then on treats it like one
// from add(). A tag it already has is kept. No array properties are set.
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
    // Needed because setParent() hides the widget.
    widget->show();
}

// The rectangle at design size, whatever the form's present size; a null rectangle for an unknown
// name.
QRect FormBuilder::designRect(const QString& name) const
{
    for (const Item& item : m_items)
        if (item.name.compare(name, Qt::CaseInsensitive) == 0)
            return TwipsToPixels(item.twips);
    return QRect();
}

// Scales both edges, rounds them and takes the size as their difference, so controls that touch in
// the design touch on screen. With a left edge and a width of 10.4 scaled pixels each, the edges
// are 10 and 21 and the width 11; the neighbour also starts at 21. Rounding the width alone would
// give 10 and leave a gap.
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
    // A font set in pixels reports a point size of -1 and is left alone.
    if (m_resizeFonts && item.baseFont.pointSizeF() > 0) {
        QFont font = item.baseFont;
        // The smaller factor counts, so that the text grows no faster than either side: 8 points
        // at 1.5 by 1.25 become 10. Below 4 points it does not go.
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
    // This also takes back the widening done by an earlier FitTexts(), which measures from the
    // geometry set here and so has to run after the loop.
    for (const Item& item : m_items)
        place(item, sx, sy);
    if (!m_resizeFonts)
        FitTexts(m_form);
}

// ---------------------------------------------------------------------------
// Texts that must be read whole

namespace {

// Marks left on a control whose font or wrapping was changed to make it fit; the next FitTexts()
// reads them to undo the change first.
const char* const kFitFontProperty = "zkFitOriginalFont";
const char* const kFitWrapProperty = "zkFitWrapped";

QString WithoutAccessKey(QString text)
{
    // Parks each double ampersand as a control character while the single ones are removed, then
    // puts it back as one "&".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int WidestLine(const QFontMetrics& metrics, const QString& text)
{
    int width = 0;
    // Font metrics measure a string as one line, so each line is measured by itself.
    for (const QString& line : text.split(QLatin1Char('\n')))
        width = qMax(width, metrics.horizontalAdvance(line));
    return width;
}

// Labels with a picture, with no visible text or with markup are not fitted, since plain font
// metrics would not give their true size.
bool IsPlainLabel(const QLabel* l)
{
    return l->pixmap().isNull() && !l->text().trimmed().isEmpty() && l->textFormat() != Qt::RichText
           && !(l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
}

// Width the control needs for its whole text in one line at its font (0: the
// control shows no text of its own).
int NeededWidth(QWidget* w)
{
    const QFontMetrics metrics(w->font());
    if (auto* l = qobject_cast<QLabel*>(w)) {
        if (!IsPlainLabel(l))
            return 0;
        // A label treats "&" as a mnemonic only when it has a buddy; otherwise the character is
        // shown and has to be measured.
        const QString text = l->buddy() ? WithoutAccessKey(l->text()) : l->text();
        // What the frame and the margin on both sides take: a label 100 wide with a contents width
        // of 98 and a margin of 2 needs 2 + 4 = 6 pixels besides its text.
        const int frame = l->width() - l->contentsRect().width() + 2 * l->margin();
        return WidestLine(metrics, text) + frame;
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w); b && !qobject_cast<QToolButton*>(w)) {
        const QString text = WithoutAccessKey(b->text());
        if (text.trimmed().isEmpty())
            return 0;
        int need = WidestLine(metrics, text);
        if (!b->icon().isNull())
            need += b->iconSize().width() + 4;
        if (qobject_cast<QCheckBox*>(w))
            need += w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w)
                    + w->style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, nullptr, w);
        else if (qobject_cast<QRadioButton*>(w))
            need += w->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, w)
                    + w->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, w);
        else
            need += 4;
        return need + 1;
    }
    if (auto* g = qobject_cast<QGroupBox*>(w)) {
        const QString title = WithoutAccessKey(g->title());
        return title.trimmed().isEmpty() ? 0 : WidestLine(metrics, title) + 9;
    }
    return 0;
}

bool WrappedLabelFits(QLabel* l)
{
    const QFontMetrics metrics(l->font());
    const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
    const QString text = l->buddy() ? WithoutAccessKey(l->text()) : l->text();
    // The height is practically unlimited, so the result tells how tall the wrapped text gets. A
    // single word wider than the room shows up as too great a width.
    const QRect need = metrics.boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text);
    return need.width() <= room.width() && need.height() <= room.height() + 2;
}

// A wrapping label is judged by its area, everything else by the width of its text in one line.
// Controls without text of their own need 0 and so fit.
bool Fits(QWidget* w)
{
    if (auto* l = qobject_cast<QLabel*>(w); l && l->wordWrap())
        return !IsPlainLabel(l) || WrappedLabelFits(l);
    return NeededWidth(w) <= w->width();
}

// The right edge the control may grow to: the nearest visible sibling to its
// right on the same rows, or its container's inner edge.
int RoomToTheRight(QWidget* w)
{
    QWidget* parent = w->parentWidget();
    if (!parent)
        return w->geometry().right();
    const QRect r = w->geometry();
    int limit = parent->contentsRect().right() - 3;
    for (QObject* o : parent->children()) {
        auto* sibling = qobject_cast<QWidget*>(o);
        if (!sibling || sibling == w || sibling->isHidden() || sibling->isWindow())
            continue;
        const QRect g = sibling->geometry();
        // Only a sibling that shares rows with the control and starts right of its middle is a
        // limit. For a control at 10 that is 100 wide, a sibling at 150 sets the limit to 147.
        if (g.top() < r.bottom() && g.bottom() > r.top() && g.left() > r.left() + r.width() / 2)
            limit = qMin(limit, g.left() - 3);
    }
    // Never less than the present edge, so a neighbour that already overlaps does not make the
    // control narrower.
    return qMax(limit, r.right());
}

// Tries smaller sizes in steps of half a point (or one pixel) until `fits` agrees, but not below
// 72 percent of the original or 6 points (8 pixels), whichever is larger. From 10 points the floor
// is 7.2, so 7.5 is the last size tried. If none fits, the smallest one tried stays.
void ShrinkFont(QWidget* w, const QFont& original, const std::function<bool()>& fits)
{
    const bool points = original.pointSizeF() > 0;
    const double start = points ? original.pointSizeF() : original.pixelSize();
    const double floor = qMax(points ? 6.0 : 8.0, start * 0.72);
    for (double size = start - (points ? 0.5 : 1.0); size >= floor; size -= points ? 0.5 : 1.0) {
        QFont smaller = w->font();
        if (points)
            smaller.setPointSizeF(size);
        else
            smaller.setPixelSize(int(size));
        w->setFont(smaller);
        if (fits())
            return;
    }
}

void FitTabs(QTabWidget* tabs)
{
    QTabBar* bar = tabs->tabBar();
    if (!bar || bar->count() == 0)
        return;
    auto fits = [&] {
        // Tabs are measured in bold, so that a title still has room when it is drawn that way.
        QFont bold = bar->font();
        bold.setBold(true);
        const QFontMetrics metrics(bold);
        for (int i = 0; i < bar->count(); ++i) {
            if (metrics.horizontalAdvance(WithoutAccessKey(bar->tabText(i))) + 4 > bar->tabRect(i).width())
                return false;
        }
        return bar->sizeHint().width() < tabs->width();
    };
    if (fits())
        return;
    if (!bar->property(kFitFontProperty).isValid())
        bar->setProperty(kFitFontProperty, bar->font());
    ShrinkFont(bar, bar->property(kFitFontProperty).value<QFont>(), fits);
    bar->adjustSize();
}

}  // namespace

// Tries the mildest remedy first: widen into free space, then wrap, then shrink the type. Fonts
// and wrapping from an earlier run are undone at the start, so it can be called again after a text
// or size has changed. A width it enlarged is not undone here; relayout() does that by placing the
// items anew.
void FitTexts(QWidget* root)
{
    if (!root)
        return;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    // Back to the window's own fonts and wrapping before measuring again.
    for (QWidget* w : all) {
        const QVariant original = w->property(kFitFontProperty);
        if (original.isValid()) {
            w->setFont(original.value<QFont>());
            w->setProperty(kFitFontProperty, QVariant());
        }
        if (w->property(kFitWrapProperty).toBool()) {
            if (auto* l = qobject_cast<QLabel*>(w))
                l->setWordWrap(false);
            w->setProperty(kFitWrapProperty, QVariant());
        }
    }
    for (QWidget* w : all) {
        // isHidden() is false for a control that is merely on a tab page not in front, so such
        // controls are fitted as well.
        if (w->isHidden() || w->width() <= 0)
            continue;
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
            FitTabs(tabs);
            continue;
        }
        if (NeededWidth(w) == 0 || Fits(w))
            continue;
        // Wider, as far as the neighbours allow.
        const int right = RoomToTheRight(w);
        const int wanted = NeededWidth(w);
        const QRect r = w->geometry();
        // Takes the width it needs or the room there is, whichever is less: from 10 up to a limit
        // of 147 there are 138 pixels.
        if (right > r.right())
            w->resize(qMin(wanted, right - r.left() + 1), r.height());
        if (Fits(w))
            continue;
        // A label as tall as two lines wraps.
        auto* label = qobject_cast<QLabel*>(w);
        // A text with line breaks of its own is not wrapped further. If wrapping alone is not
        // enough it stays on, and the shrinking below then works on the wrapped text.
        if (label && !label->wordWrap() && !label->text().contains(QLatin1Char('\n'))
            && label->height() >= 2 * label->fontMetrics().height()) {
            label->setWordWrap(true);
            label->setProperty(kFitWrapProperty, true);
            if (Fits(w))
                continue;
        }
        // Else a smaller type.
        const QFont original = w->font();
        // Saved before the first change, so that the next run can restore it.
        w->setProperty(kFitFontProperty, original);
        ShrinkFont(w, original, [w] { return Fits(w); });
    }
}

bool FormBuilder::eventFilter(QObject* watched, QEvent* event)
{
    // Show counts as well as Resize, because add() and adopt() place a control without fitting its
    // text. With m_resize off the controls stay where they were placed. The event itself is passed
    // on, so the form still handles it.
    if (watched == m_form && m_resize && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
        relayout();
    return QObject::eventFilter(watched, event);
}

}  // namespace zk
