/*
 * Gives a finished window its common look. ApplyFormStyle paints the window's background, then
 * visits its named descendants; for each one ControlKind yields a kind string, from a declared
 * property or the Qt class, and styleControl picks the styling function by that string. The
 * control's tag, read by tagOf, chooses between variants within a kind. Changes are made to the
 * widgets' own fonts, palettes and properties at the time of the call, so controls, tags and
 * captions have to be in place beforehand.
 */
#include "core/FormStyle.h"

#include "core/SharedState.h"
#include "platform/TabKeys.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextBrowser>
#include <QTextEdit>
#include <QDoubleValidator>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace FormStyle {

QColor ToQColor(unsigned int bgr)
{
    // Red sits in the lowest byte, the reverse of the usual RGB order: 0x123456 gives red 0x56,
    // green 0x34 and blue 0x12.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QString ControlKind(const QWidget* w)
{
    // A declared kind wins over the class. Kinds such as "Threed.SSOption", "Threed.SSCheck" and
    // "TrueDBList50.TDBCombo" are never derived from the class below, so a control gets their
    // styling only by declaring them.
    const QVariant declared = w->property("controlKind");
    if (declared.isValid() && !declared.toString().isEmpty())
        return declared.toString();
    if (auto l = qobject_cast<const QLabel*>(w)) {
        // A label that holds a picture or other controls is a picture box.
        if (!l->pixmap().isNull() || l->hasScaledContents() || !l->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty())
            return QStringLiteral("PictureBox");
        return QStringLiteral("Label");
    }
    // QTextBrowser derives from QTextEdit, so it must be tested first or it would be taken for an
    // editor.
    if (qobject_cast<const QTextBrowser*>(w))
        return QStringLiteral("SHDocVwCtl.WebBrowser");
    if (auto e = qobject_cast<const QTextEdit*>(w))
        return e->acceptRichText() ? QStringLiteral("DHTMLEDLibCtl.DHTMLEdit") : QStringLiteral("TextBox");
    // The validator separates number fields from text fields, so it has to be set before the
    // window is styled. styleControl has no branch for the number kind, which leaves such a field
    // as designed.
    if (auto e = qobject_cast<const QLineEdit*>(w))
        return qobject_cast<const QDoubleValidator*>(e->validator()) ? QStringLiteral("NumEdit.NumericEdit") : QStringLiteral("TextBox");
    if (qobject_cast<const QPlainTextEdit*>(w))
        return QStringLiteral("TextBox");
    if (qobject_cast<const QGroupBox*>(w))
        return QStringLiteral("Frame");
    if (qobject_cast<const QPushButton*>(w))
        return QStringLiteral("CommandButton");
    if (qobject_cast<const QToolButton*>(w))
        return QStringLiteral("Threed.SSCommand");
    if (qobject_cast<const QComboBox*>(w))
        return QStringLiteral("ComboBox");
    if (qobject_cast<const QRadioButton*>(w))
        return QStringLiteral("OptionButton");
    if (qobject_cast<const QCheckBox*>(w))
        return QStringLiteral("CheckBox");
    if (qobject_cast<const QSlider*>(w))
        return QStringLiteral("MSComctlLib.Slider");
    if (qobject_cast<const QTabWidget*>(w))
        return QStringLiteral("SSDesignerWidgetsTabs.SSIndexTab");
    if (qobject_cast<const QTreeWidget*>(w))
        return QStringLiteral("MSComctlLib.TreeView");   // a bare tree view is the folder tree: left alone
    // Only the grid lines tell the two table kinds apart, so showGrid must have its final value
    // before styling.
    if (auto tv = qobject_cast<const QTableView*>(w))
        return tv->showGrid() ? QStringLiteral("TrueOleDBGrid50.TDBGrid") : QStringLiteral("TrueDBList50.TDBList");
    if (auto lv = qobject_cast<const QListView*>(w))
        return lv->viewMode() == QListView::IconMode ? QStringLiteral("MSComctlLib.ListView") : QStringLiteral("ListBox");
    // A plain frame stands for a 3-D panel (a line is no panel).
    if (auto f = qobject_cast<const QFrame*>(w); f && QLatin1String(w->metaObject()->className()) == QLatin1String("QFrame")
        && f->frameShape() != QFrame::HLine && f->frameShape() != QFrame::VLine)
        return QStringLiteral("Threed.SSPanel");
    // An empty kind makes styleControl skip the widget. Lines, bare tree views and unrecognised
    // subclasses of QFrame end up here.
    return QString();
}

}  // namespace FormStyle

namespace {

using namespace FormStyle;

constexpr const char* kFontName = "Verdana";
constexpr int kFontSize = 7;

// Tag tests: a tag reads as a number only as a whole.
struct Tag {
    QString text;
    bool numeric = false;
    double value = 0;
};

Tag tagOf(const QWidget* w)
{
    Tag t;
    // Property names are case-sensitive, so both spellings are tried; "Tag" counts only when "tag"
    // is not set at all.
    QVariant v = w->property("tag");
    if (!v.isValid())
        v = w->property("Tag");
    t.text = v.toString();
    bool ok = false;
    t.value = t.text.trimmed().toDouble(&ok);
    // A missing or empty tag is not numeric, just like a text one. The styling functions' tests
    // for !tag.numeric therefore cover untagged controls as well. " 7 " is numeric, "7a" is not.
    t.numeric = ok && !t.text.trimmed().isEmpty();
    return t;
}

void setFont(QWidget* w, bool bold, const char* name = kFontName, int size = kFontSize)
{
    // Starting from the widget's current font keeps attributes not set here, such as italic or
    // underline.
    QFont f = w->font();
    f.setFamily(QString::fromLatin1(name));
    f.setPointSize(size);
    f.setBold(bold);
    w->setFont(f);
}

void setFontKeepBold(QWidget* w)
{
    QFont f = w->font();
    f.setFamily(QString::fromLatin1(kFontName));
    f.setPointSize(kFontSize);
    w->setFont(f);
}

// Sets a colour for the enabled states. A disabled control keeps the
// desktop's disabled look for its text and input background, so that it never
// passes for one that takes input.
void setRoleColour(QPalette& p, QPalette::ColorRole role, const QColor& c)
{
    p.setColor(QPalette::Active, role, c);
    p.setColor(QPalette::Inactive, role, c);
    // A default-made QPalette is the application's, not the widget's, so the disabled colour does
    // not depend on earlier styling of this widget.
    const QPalette desktop;
    QColor disabled = desktop.color(QPalette::Disabled, role);
    switch (role) {
    case QPalette::Text:
    case QPalette::WindowText:
    case QPalette::ButtonText:
        // If the desktop's disabled text has the very colour asked for, grey keeps the two states
        // apart.
        if (disabled == c)
            disabled = QColor(Qt::gray);
        break;
    case QPalette::Base:
    case QPalette::AlternateBase:
        // Two fallbacks in turn: if white is asked for and the desktop's disabled input background
        // is white too, the window colour is taken; if that is also white, DialogGrey is.
        if (disabled == c)
            disabled = desktop.color(QPalette::Active, QPalette::Window);
        if (disabled == c)
            disabled = ToQColor(DialogGrey);
        break;
    default:
        disabled = c;   // window and button backgrounds look the same
        break;
    }
    p.setColor(QPalette::Disabled, role, disabled);
}

void setColour(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    QPalette p = w->palette();
    setRoleColour(p, role, c);
    w->setPalette(p);
}

void setBack(QWidget* w, const QColor& c, QPalette::ColorRole role = QPalette::Window)
{
    setColour(w, role, c);
    // A child widget does not paint its Window colour by itself, so without this the new
    // background would not show.
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

bool isSizable(const QWidget* window)
{
    const QVariant border = window->property("BorderStyle");
    // An explicit BorderStyle settles the matter: 0, 2 and 5 count as sizable, other values do
    // not.
    if (border.isValid()) {
        const int b = border.toInt();
        return b == 0 || b == 2 || b == 5;
    }
    // This must come before the dialog test, so that a QDialog placed in an MDI sub-window counts
    // as sizable. It works only if the window is already in its sub-window when styled.
    if (qobject_cast<const QMdiSubWindow*>(window->parentWidget()))
        return true;
    return !qobject_cast<const QDialog*>(window);
}

QColor systemColour(QPalette::ColorRole role)
{
    return QPalette().color(role);
}

// A word-wrapped label in a layout may be squeezed below its longest word,
// which is then cut off: it never gets narrower than that word.
void keepWordsWhole(QLabel* l)
{
    if (!l->wordWrap() || l->text().isEmpty() || Qt::mightBeRichText(l->text()))
        return;
    QString text = l->text();
    // A doubled ampersand stands for a literal one, so it is parked as \x01 while single ones are
    // removed. With a buddy, "&Name && Co" is measured as "Name & Co".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // QLabel treats "&" as a shortcut mark only when it has a buddy; otherwise the sign is drawn
    // and has to be measured.
    if (l->buddy())
        text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    const QFontMetrics metrics(l->font());
    int widest = 0;
    for (const QString& word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        widest = qMax(widest, metrics.horizontalAdvance(word));
    const QMargins m = l->contentsMargins();
    // The word's width is enlarged by whatever surrounds the text, plus one spare pixel. A
    // 40-pixel word with no contents margins, margin 2 and frame width 1 needs 40 + 4 + 2 + 1 =
    // 47.
    const int need = widest + m.left() + m.right() + 2 * l->margin() + 2 * l->frameWidth() + 1;
    // The minimum is only ever raised, so a larger one set by the design stays.
    if (l->minimumWidth() < need)
        l->setMinimumWidth(need);
}

void styleLabel(QLabel* l, const Tag& tag)
{
    // Untagged labels, text tags and 7 become white-on-blue headers. Tag 4 gets the same centred
    // bold text but keeps its colours, and other numbers become plain left-aligned text.
    if (!tag.numeric || tag.value == 7) {
        l->setAlignment(Qt::AlignCenter);
        setBack(l, ToQColor(HeaderBlue));
        setColour(l, QPalette::WindowText, Qt::white);
        l->setFrameShape(QFrame::NoFrame);
        setFont(l, true);
        l->setWordWrap(true);
    } else if (tag.value == 4) {
        l->setAlignment(Qt::AlignCenter);
        l->setFrameShape(QFrame::NoFrame);
        setFont(l, true);
        l->setWordWrap(true);
    } else {
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Without its own fill the label lets the background behind it show through.
        l->setAutoFillBackground(false);
        l->setFrameShape(QFrame::NoFrame);
        setFontKeepBold(l);
        l->setWordWrap(true);
    }
    // This has to come last, because it measures with the label's final font and needs word wrap
    // switched on.
    keepWordsWhole(l);
}

void styleTextBox(QWidget* w, const Tag& tag)
{
    // Yellow follows the same tag rule as the header labels: no number, or 7. Other numbers give a
    // white field.
    const bool yellow = !tag.numeric || tag.value == 7;
    // QLineEdit is not a QFrame and has its own frame switch, while the multi-line editors take
    // the QFrame branch.
    if (auto e = qobject_cast<QLineEdit*>(w)) {
        e->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        e->setFrame(true);
    } else if (auto f = qobject_cast<QFrame*>(w)) {
        f->setFrameShape(QFrame::Box);
    }
    setColour(w, QPalette::Base, yellow ? ToQColor(InputYellow) : QColor(Qt::white));
    setColour(w, QPalette::Text, yellow ? QColor(Qt::black) : systemColour(QPalette::WindowText));
    setFont(w, false);
}

void styleFrame(QWidget* w)
{
    setBack(w, ToQColor(DialogGrey));
    setColour(w, QPalette::WindowText, ToQColor(CaptionBlue));
    setFont(w, true);
}

void styleOption(QWidget* w, bool bold, bool greyBack)
{
    // The declared 3-D variants pass false here and keep the background they were designed with.
    if (greyBack)
        setBack(w, ToQColor(DialogGrey));
    // Both text roles are set, so the caption turns blue whichever of them the widget style draws
    // it with.
    setColour(w, QPalette::WindowText, ToQColor(CaptionBlue));
    setColour(w, QPalette::ButtonText, ToQColor(CaptionBlue));
    setFont(w, bold);
}

void stylePanel(QWidget* w, const Tag& tag)
{
    // Every panel loses its caption text.
    if (auto l = qobject_cast<QLabel*>(w))
        l->clear();
    else if (auto caption = w->findChild<QLabel*>(QStringLiteral("caption"), Qt::FindDirectChildrenOnly))
        caption->clear();
    else if (w->property("Caption").isValid())
        w->setProperty("Caption", QString());
    if (auto f = qobject_cast<QFrame*>(w))
        f->setFrameShape(QFrame::NoFrame);
    // Panels whose tag is a number other than 1 keep their designed background, though they still
    // lose caption and frame.
    if (!tag.numeric || tag.value == 1)
        setBack(w, ToQColor(PanelGrey));
}

void style3DCommand(QWidget* w, const Tag& tag)
{
    auto tb = qobject_cast<QToolButton*>(w);
    auto pb = qobject_cast<QPushButton*>(w);
    if (tb)
        tb->setAutoRaise(true);
    // Tag "n", in either case, marks a picture-only button. Returning here skips the bold font and
    // the tag tests below.
    if (tag.text.trimmed().toLower() == QLatin1String("n")) {
        if (tb)
            tb->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return;   // font as designed
    }
    setFont(w, true);
    // The caption stands beside the icon for 3, for other text tags and for untagged buttons. Tag
    // 4 keeps its layout, and remaining numbers put the caption under the icon.
    if (!tag.numeric || tag.value == 3) {
        if (tb)
            tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    } else if (tag.value == 4) {
        // alignments as designed
    } else if (tb) {
        tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    }
    if (pb)
        pb->setFlat(false);
}

void styleGrid(QAbstractItemView* v, const QString& kind)
{
    // With neither flag set, the view is the drop-down list of a TDBCombo, which gets colours and
    // font but no box frame or header styling.
    const bool grid = kind == QLatin1String("TrueOleDBGrid50.TDBGrid");
    const bool list = kind == QLatin1String("TrueDBList50.TDBList");
    QFont f = v->font();
    f.setFamily(QString::fromLatin1(kFontName));
    f.setPointSize(kFontSize);
    f.setBold(false);
    v->setFont(f);
    v->setAlternatingRowColors(true);
    QPalette p = v->palette();
    if (grid) {
        // Base paints the first row and AlternateBase the second, so a grid starts with a striped
        // row. The last branch swaps the two and starts with white.
        setRoleColour(p, QPalette::Base, ToQColor(GridStripe));
        setRoleColour(p, QPalette::AlternateBase, Qt::white);
        setRoleColour(p, QPalette::Text, Qt::black);
    } else if (list) {
        setRoleColour(p, QPalette::Base, ToQColor(ListStripe));
        setRoleColour(p, QPalette::AlternateBase, systemColour(QPalette::Base));
        setRoleColour(p, QPalette::Text, systemColour(QPalette::WindowText));
    } else {
        setRoleColour(p, QPalette::Base, Qt::white);
        setRoleColour(p, QPalette::AlternateBase, ToQColor(GridStripe));
        setRoleColour(p, QPalette::Text, Qt::black);
    }
    v->setPalette(p);
    if (auto f2 = qobject_cast<QFrame*>(v); f2 && (grid || list))
        f2->setFrameShape(QFrame::Box);
    // The rest concerns column headers, which only table views have.
    auto table = qobject_cast<QTableView*>(v);
    if (!table)
        return;
    QHeaderView* head = table->horizontalHeader();
    if (grid || list) {
        head->setStretchLastSection(true);
        head->setDefaultAlignment(Qt::AlignCenter);
        QFont hf = head->font();
        hf.setFamily(QString::fromLatin1(kFontName));
        hf.setPointSize(kFontSize);
        hf.setBold(true);
        head->setFont(hf);
    }
    if (grid) {
        table->setSelectionBehavior(QAbstractItemView::SelectRows);
        table->verticalHeader()->setVisible(true);
        // A style sheet is used because native styles may paint header sections without heeding
        // the palette. The background is the application's own Dark colour.
        head->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: %1; color: white; }")
                                .arg(systemColour(QPalette::Dark).name()));
    } else if (list) {
        head->setVisible(false);
        QPalette hp = head->palette();
        hp.setColor(QPalette::ButtonText, ToQColor(CaptionBlue));
        head->setPalette(hp);
    }
}

void styleTabs(QTabWidget* t)
{
    setBack(t, ToQColor(DialogGrey));
    QFont f = t->font();
    f.setFamily(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    f.setBold(false);
    t->setFont(f);
    // Every caption shows whole: no eliding, no scrolling the strip (the
    // window is at least as wide as its tabs), and room on every tab for the
    // bold caption the chosen tab gets.
    t->setElideMode(Qt::ElideNone);
    t->setUsesScrollButtons(false);
    // The selected caption turns bold through the style sheet below, so the loop finds the largest
    // width any caption gains when bold, and the padding makes room for it. Captions changed
    // afterwards are not measured.
    QFont bold = f;
    bold.setBold(true);
    const QFontMetrics boldMetrics(bold), plainMetrics(f);
    int extra = 0;
    for (int i = 0; i < t->count(); ++i)
        extra = qMax(extra, boldMetrics.horizontalAdvance(t->tabText(i)) - plainMetrics.horizontalAdvance(t->tabText(i)));
    // Half of the gain goes on each side, rounded up: a gain of 5 pixels gives 6 + 3 = 9 per side,
    // so the two halves together are never less than the gain.
    t->tabBar()->setStyleSheet(
        QStringLiteral("QTabBar::tab:selected { font-weight: bold; color: %1; } "
                       "QTabBar::tab { padding-left: %2px; padding-right: %2px; }")
            .arg(ToQColor(CaptionBlue).name())
            .arg(6 + (extra + 1) / 2));
    // Each page is painted separately, since it covers the tab widget's own background. A page
    // added later stays unpainted.
    for (int i = 0; i < t->count(); ++i) {
        if (QWidget* page = t->widget(i))
            setBack(page, ToQColor(DialogGrey));
    }
}

void styleControl(QWidget* w)
{
    const QString kind = ControlKind(w);
    if (kind.isEmpty())
        return;
    const Tag tag = tagOf(w);
    if (kind == QLatin1String("Label")) {
        auto l = qobject_cast<QLabel*>(w);
        // A control declared as a label may still hold a picture, and is then left as designed.
        if (l && l->pixmap().isNull())
            styleLabel(l, tag);
    } else if (kind == QLatin1String("TextBox")) {
        styleTextBox(w, tag);
    } else if (kind == QLatin1String("Frame") || kind == QLatin1String("Threed.SSFrame")) {
        styleFrame(w);
    } else if (kind == QLatin1String("CommandButton")) {
        setFont(w, true);
    } else if (kind == QLatin1String("ComboBox") || kind == QLatin1String("TrueDBList50.TDBCombo")) {
        setColour(w, QPalette::Base, systemColour(QPalette::Base));
        setColour(w, QPalette::Text, Qt::black);
        setFont(w, false);
        // The drop-down list is a separate view with its own palette, so colouring the combo box
        // alone would not stripe its rows.
        if (kind == QLatin1String("TrueDBList50.TDBCombo")) {
            if (auto c = qobject_cast<QComboBox*>(w); c && c->view())
                styleGrid(c->view(), kind);
        }
    } else if (kind == QLatin1String("ListBox")) {
        setFontKeepBold(w);
    } else if (kind == QLatin1String("OptionButton")) {
        styleOption(w, false, true);
    } else if (kind == QLatin1String("CheckBox")) {
        styleOption(w, true, true);
    } else if (kind == QLatin1String("Threed.SSOption")) {
        styleOption(w, false, false);
    } else if (kind == QLatin1String("Threed.SSCheck")) {
        styleOption(w, true, false);
    } else if (kind == QLatin1String("Threed.SSPanel")) {
        stylePanel(w, tag);
    } else if (kind == QLatin1String("Threed.SSCommand")) {
        style3DCommand(w, tag);
    } else if (kind == QLatin1String("MSComctlLib.Slider")) {
        // no border to remove
    } else if (kind == QLatin1String("MSComctlLib.ListView")) {
        if (auto lv = qobject_cast<QListView*>(w)) {
            lv->setFrameShape(QFrame::NoFrame);
            lv->setWordWrap(true);
            lv->setMouseTracking(true);
            // With sorting off, items stay in the order in which they are inserted.
            if (auto lw = qobject_cast<QListWidget*>(w))
                lw->setSortingEnabled(false);
        }
        setFont(w, false);
    } else if (kind == QLatin1String("MSComctlLib.TreeView")) {
        if (auto tv = qobject_cast<QTreeView*>(w)) {
            tv->setFrameShape(QFrame::Box);
            tv->setSelectionBehavior(QAbstractItemView::SelectRows);
            tv->setAllColumnsShowFocus(true);
            tv->setRootIsDecorated(true);
            // Blocks editing of items in place by the user; code can still change their text.
            tv->setEditTriggers(QAbstractItemView::NoEditTriggers);
        }
        setFont(w, false);
    } else if (kind == QLatin1String("SSDesignerWidgetsTabs.SSIndexTab")) {
        if (auto t = qobject_cast<QTabWidget*>(w))
            styleTabs(t);
    } else if (kind == QLatin1String("TrueOleDBGrid50.TDBGrid") || kind == QLatin1String("TrueDBList50.TDBList")) {
        if (auto v = qobject_cast<QAbstractItemView*>(w))
            styleGrid(v, kind);
    }
}

// A control of the window: a named widget of the window's design (Qt's own
// inner widgets carry no name or a "qt_" name).
bool isControl(const QWidget* w)
{
    // The name decides whether a widget is styled at all, so one without an objectName keeps its
    // default look.
    const QString name = w->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

}  // namespace

void ApplyFormStyle(QWidget* window)
{
    if (!window)
        return;
    zk::InstallTabKeys();
    // Sizable windows and fixed dialogs get different backgrounds, so BorderStyle and the MDI
    // parent must be set before this call.
    const unsigned int back = isSizable(window) ? SplashBackColor : DialogGrey;
    setBack(window, ToQColor(back));
    // The search takes in nested children as well, so controls inside frames and tab pages are
    // styled in the same pass.
    const QList<QWidget*> controls = window->findChildren<QWidget*>();
    for (QWidget* w : controls) {
        if (isControl(w))
            styleControl(w);
    }
}
