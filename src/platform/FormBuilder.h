#pragma once
// The form builder: makes a window's controls from a layout table (kind, name,
// rectangle in twips, text, tool tip, tag, container) and keeps their
// proportions when the window is resized.
//
//     static const zk::ControlSpec kLayout[] = {
//         {zk::Ctl::Frame3D, "SSFrame5", {0, 0, 6015, 1215}, "Save File"},
//         {zk::Ctl::Label, "Label2", {120, 525, 855, 255}, "Path", {}, {}, "SSFrame5"},
//         {zk::Ctl::TextBox, "TxtFilePath", {1080, 525, 4455, 285}, {}, {}, {}, "SSFrame5"},
//         {zk::Ctl::Button3D, "SSCmdGO", {3360, 1440, 1215, 855}, "&OK", "click to update"},
//     };
//     zk::FormBuilder form(this, 6225, 2490);        // client size in twips
//     form.build(kLayout);
//     auto* path = form.get<QLineEdit>("TxtFilePath");
//
// Every control's objectName is its name (members of a control array are
// "Name(i)" with the dynamic properties "arrayName" and "index"); its tag is the
// dynamic property "tag". A control whose parent names a frame, panel or picture
// is placed inside it; inside an index tab (`SSIndexTab`) it goes on the page
// given by `page`, its rectangle relative to that page. 15 twips are one pixel.
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <initializer_list>
#include <span>
#include <vector>

class QAbstractItemView;
class QTabWidget;
class QTextEdit;

namespace zk {

class XArray;

inline constexpr int kTwipsPerPixel = 15;
inline int TwipsToPixels(int twips) { return (twips >= 0 ? twips + 7 : twips - 7) / kTwipsPerPixel; }
inline int PixelsToTwips(int pixels) { return pixels * kTwipsPerPixel; }
QRect TwipsToPixels(const QRect& twips);

// Control kinds of the layout tables and the Qt widget each becomes.
enum class Ctl {
    CommandButton,   // QPushButton
    Button3D,        // QPushButton (3-D command button)
    Label,           // QLabel
    TextBox,         // QLineEdit
    MultiLineText,   // QTextEdit (plain text)
    CheckBox,        // QCheckBox
    Check3D,         // QCheckBox
    OptionButton,    // QRadioButton
    Option3D,        // QRadioButton
    Frame,           // QGroupBox (the text is its title)
    Frame3D,         // QGroupBox
    Panel3D,         // QFrame (panel; its text goes into a centred QLabel child "caption")
    ComboBox,        // QComboBox
    ListBox,         // QListWidget
    PictureBox,      // QLabel holding a picture (a container too)
    Image,           // QLabel holding a scaled picture
    TreeView,        // QTreeWidget
    ListView,        // QListWidget in icon mode
    Slider,          // QSlider (horizontal)
    ProgressBar,     // QProgressBar
    UpDown,          // QSpinBox
    IndexTab,        // QTabWidget; `text` holds the page captions separated by '|'
    DataGrid,        // QTableView (TDBGrid) for an XArray
    DataList,        // QTableView (TDBList) for an XArray: whole-row selection, no grid lines
    DataCombo,       // QComboBox (TDBCombo / TDBDropDown) for an XArray
    NumericEdit,     // QLineEdit with a QDoubleValidator
    Calendar,        // QCalendarWidget
    FolderTree,      // QTreeView on a QFileSystemModel of folders
    WebBrowser,      // QTextBrowser
    HtmlEdit,        // QTextEdit (DHTML editing; rich text)
    Toolbar,         // QToolBar
    HScrollBar,      // QScrollBar horizontal
    VScrollBar,      // QScrollBar vertical
    Line,            // QFrame horizontal or vertical line
    DriveList,       // QComboBox
    DirList,         // QListWidget
    FileList,        // QListWidget
};

struct ControlSpec {
    Ctl kind = Ctl::Label;
    QString name;
    QRect twips;           // left, top, width, height in twips, relative to the container
                           // (for an index tab: relative to the tab page)
    QString text;          // caption / initial text (IndexTab: "Page 1|Page 2")
    QString toolTip;
    QVariant tag;
    QString parent;        // container's name (or "Name(i)"); empty: the window
    int page = -1;         // IndexTab page when the parent is an index tab
    int index = -1;        // >= 0: member of the control array `name`

    ControlSpec(Ctl kind_ = Ctl::Label, QString name_ = {}, QRect twips_ = {}, QString text_ = {}, QString toolTip_ = {},
                QVariant tag_ = {}, QString parent_ = {}, int page_ = -1, int index_ = -1)
        : kind(kind_), name(std::move(name_)), twips(twips_), text(std::move(text_)), toolTip(std::move(toolTip_)),
          tag(std::move(tag_)), parent(std::move(parent_)), page(page_), index(index_)
    {
    }
};

// Builds the controls on `form` and resizes them proportionally afterwards.
// The builder must live as long as the window (keep it as a member).
class FormBuilder : public QObject {
    Q_OBJECT
public:
    // clientWidthTwips x clientHeightTwips: the window's design client size;
    // the window is sized to it. For a QMainWindow pass its central widget.
    FormBuilder(QWidget* form, int clientWidthTwips, int clientHeightTwips);

    QWidget* form() const { return m_form; }

    // Adds the controls of a table, in table order (containers first).
    void build(std::span<const ControlSpec> table);
    void build(std::initializer_list<ControlSpec> table) { build(std::span<const ControlSpec>(table.begin(), table.size())); }
    // Adds one control; returns it.
    QWidget* add(const ControlSpec& def);
    // Adopts a hand-made widget as control `name` at `twips` (it is resized like the others).
    void adopt(QWidget* widget, const QString& name, const QRect& twips, const QString& parent = QString(), int page = -1);

    // The control named `name` ("Name" or "Name(i)"), nullptr when absent or of another type.
    QWidget* control(const QString& name) const;
    template <class T> T* find(const QString& name) const { return qobject_cast<T*>(control(name)); }
    // Like find(), but a missing control throws zk::AppError 424 ("Object required").
    template <class T> T* get(const QString& name) const;
    // Members of a control array, by index (gaps are nullptr).
    QList<QWidget*> array(const QString& name) const;
    QStringList names() const;

    // The ReSize job: keep every control's proportions. On by default: the
    // builder watches the window's resize events. ResizeFonts also scales fonts.
    void setResizeEnabled(bool on) { m_resize = on; }
    void setResizeFonts(bool on) { m_resizeFonts = on; }
    // Lays the controls out for the window's current size (done on every resize).
    void relayout();
    // Where a control sits in pixels at the design size.
    QRect designRect(const QString& name) const;

    // Design client size in pixels; sizes the window to it.
    QSize designSize() const;
    void applyDesignSize();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QPointer<QWidget> widget;
        QString name;
        QString parent;
        QRect twips;
        QFont baseFont;
    };
    QWidget* containerFor(const QString& parent, int page) const;
    void place(const Item& item, double sx, double sy);

    QPointer<QWidget> m_form;
    int m_widthTwips;
    int m_heightTwips;
    std::vector<Item> m_items;
    bool m_resize = true;
    bool m_resizeFonts = false;
};

// Makes every label, button, option, frame title and tab of the window show
// its whole text in the fonts the desktop really has: a control grows to the
// right as far as its neighbours allow, a label as tall as two lines wraps,
// and only then the type gets smaller (to no less than about three quarters).
// Each call starts again from the window's own fonts; the builder calls it
// after each layout.
void FitTexts(QWidget* root);

// Creates the widget for one kind (parent may be nullptr). Exposed for hand-made windows.
QWidget* CreateControl(Ctl kind, QWidget* parent, const QString& text = QString());

// A rich-text box (Ctl::HtmlEdit) lays out every picture a pasted or loaded
// text names. The program's start-up installs what gives each such box a
// document that reads those pictures through the picture checks; a box made
// while nothing is installed takes plain text only.
using RichTextBoxSetup = void (*)(QTextEdit* box);
void SetRichTextBoxSetup(RichTextBoxSetup setup);

// A multi-line box (QTextEdit or QPlainTextEdit) that shows a stored text.
// The box itself keeps its lines apart by "\n" alone, so "\r\n" and a lone
// "\r" would not survive a load and save. StoredText gives back the very
// text SetStoredText filled the box with while the box still shows what it
// showed then; once the user changed it, or for a box never filled by
// SetStoredText, the box's text with "\r\n" between its lines, as the
// catalogue stores its texts.
void SetStoredText(QWidget* box, const QString& text);
QString StoredText(const QWidget* box);

// Binds a grid, list or combo of an XArray; hides nothing.
void BindXArray(QWidget* control, XArray* table);
// The XArray row of a grid/list's current row (-1 when none).
int CurrentXArrayRow(QWidget* control);

// Tag of a control ("" when none).
inline QString TagOf(const QWidget* w) { return w ? w->property("tag").toString() : QString(); }

}  // namespace zk

#include "platform/Error.h"

template <class T>
T* zk::FormBuilder::get(const QString& name) const
{
    T* w = find<T>(name);
    if (!w)
        throw AppError(424, kRuntimeSource, QStringLiteral("Object required: %1").arg(name));
    return w;
}
