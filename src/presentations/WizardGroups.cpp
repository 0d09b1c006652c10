/*
 * Builds the setting groups of the design wizard and carries their values between widgets and a
 * database row. A group's constructor creates its controls on the pages it is given and connects
 * the rules that enable or clear dependent controls. The load methods fill the controls from a
 * recordset, and the save methods put column and value pairs into a WizardRow. Dialogs hand
 * results back through shared globals, which are set before the call and read after it.
 * GroupingGroup::save has to run before NavigationGroup::saveColors, which reads PStyle from the
 * row, and fillLanguages before FeaturesGroup::load, which searches the language list.
 */
#include "presentations/WizardGroups.h"

#include "captions/Captions.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "core/FileHelpers.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "platform/Database.h"
#include "platform/FormBuilder.h"
#include "platform/XArray.h"
#include "presentations/FrmWizard.h"
#include "presentations/Projects.h"
#include "presentations/WizardLogic.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------
// WizardRow

void WizardRow::set(const QString& column, const QVariant& value)
{
    // A column that is already present has its value replaced in place, so saving twice into one
    // row gives no duplicate columns. The search is case-sensitive: PStyle and pstyle would be two
    // columns.
    const qsizetype i = columns.indexOf(column);
    if (i >= 0) {
        values[i] = value;
        return;
    }
    // Both lists grow together. The value for columns[i] is values[i], and get relies on that
    // pairing.
    columns.append(column);
    values.append(value);
}

// Tells a column that was left out from one that holds 0 or null. NavigationGroup::saveColors
// needs the difference, because get returns an invalid QVariant for a missing column and toInt()
// turns that into 0.
bool WizardRow::has(const QString& column) const
{
    return columns.contains(column);
}

QVariant WizardRow::get(const QString& column) const
{
    const qsizetype i = columns.indexOf(column);
    return i < 0 ? QVariant() : values.at(i);
}

namespace {

QVariant col(const zk::Recordset& rs, const char* name)
{
    return rs.value(QString::fromLatin1(name));
}

// Adds a titled box at the end of a page and gives it a grid. The page must already have a layout,
// since the result of page->layout() is used without a test. The box is owned by the page.
QGroupBox* frame(QWidget* page, const QString& title)
{
    auto* g = new QGroupBox(title, page);
    page->layout()->addWidget(g);
    // Constructing the layout with the box as parent installs it there, so no pointer is kept.
    // grid() fetches it again later.
    new QGridLayout(g);
    return g;
}

// The cast is unchecked, so pass a widget whose layout really is a QGridLayout. Boxes made by
// frame() qualify; the detail frame handed to FeaturesGroup has to meet the same condition.
QGridLayout* grid(QWidget* w)
{
    return static_cast<QGridLayout*>(w->layout());
}

// The id is what checkedId() and idToggled report later. Load, save and the rules compare against
// these ids, so changing one here means changing it there too.
QRadioButton* option(QButtonGroup* group, int id, const QString& caption, QWidget* parent)
{
    auto* b = new QRadioButton(caption, parent);
    group->addButton(b, id);
    return b;
}

QPushButton* button(const QString& caption, const QString& tip, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setToolTip(tip);
    return b;
}

// Makes the small square buttons beside a field. Callers replace the "..." with "x" for clearing
// and "#" for the background picture dialog.
QPushButton* colorButton(const QString& tip, QWidget* parent)
{
    auto* b = button(QStringLiteral("..."), tip, parent);
    b->setMaximumWidth(32);
    return b;
}

// The colour dialog for a colour field; nothing changes when it was cancelled.
void pickColor(QWidget* owner, ColorField* field, bool clearText)
{
    try {
        // The global still holds the previous pick, so it is set to -1 first. A value that is
        // still negative after the dialog means no colour was chosen, and the field keeps what it
        // had. The same happens when no dialog function is installed.
        ChosenColor = -1;
        if (WizardDialogs::ShowColorDialog)
            WizardDialogs::ShowColorDialog(owner);
        if (ChosenColor < 0)
            return;
        field->takePickedColor(ChosenColor, clearText);
    } catch (...) {
        // Errors end here and are reported, because this runs from button slots and Qt does not
        // support exceptions passing out of a slot into its event loop.
        ReportError(QString(), false);
    }
}

// The background picture dialog into a picture box.
void pickBackground(QWidget* owner, QLineEdit* box)
{
    try {
        // Emptied for the same reason as the colour: an old choice left in the global would look
        // like a new one. An empty result leaves the picture box unchanged.
        ChosenBackgroundImage.clear();
        if (WizardDialogs::ShowBackgroundDialog)
            WizardDialogs::ShowBackgroundDialog(owner);
        if (!ChosenBackgroundImage.isEmpty())
            box->setText(ChosenBackgroundImage);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// Puts a chosen file path into the box. An empty path counts as no choice and keeps the old text.
// The filter is a caption and its patterns, separated by a bar.
void pickFile(QLineEdit* box, const QString& filter)
{
    try {
        const QString path = OpenFileDialog(QStringLiteral("Open"), filter, QString());
        if (!path.isEmpty())
            box->setText(path);
    } catch (...) {
        ReportError(QString(), false);
    }
}

// An empty shared caption falls back to the second argument. The setCaptions methods pass the text
// now on the check box, so an empty caption keeps the present label rather than blanking it.
QString caption(const QString& shared, const QString& designed)
{
    return shared.isEmpty() ? designed : shared;
}

// Loads a stored alt-text setting into its list and user text box.
void loadAltText(QComboBox* list, QLineEdit* box, const QVariant& stored, bool longList)
{
    const QString text = Ui::Text(stored);
    // True means the list could show the stored value, so the text box is not needed. Otherwise
    // the stored value is taken as the user's own text: it goes into the box and the last list
    // entry is selected.
    if (FrmWizard::GetAltText(list, text, longList)) {
        box->setEnabled(false);
    } else {
        box->setText(text);
        list->setCurrentIndex(list->count() - 1);
        // Comes after the index change on purpose. Changing the index runs the handler connected
        // in the constructor, which sets the enabled state from a fixed index; this line has the
        // last word.
        box->setEnabled(true);
    }
}

// The counterpart of loadAltText. The token xxUDxx stands for the user text entry, and in that
// case the typed text is stored instead of the token. Other tokens are stored as they are.
QString saveAltText(const QComboBox* list, const QLineEdit* box)
{
    const QString token = FrmWizard::SetAltText(list);
    return token == QLatin1String("xxUDxx") ? box->text() : token;
}

// Puts several widgets on one line and makes the new container their parent. Widgets created with
// no parent, such as the block buttons of NavigationGroup, get their owner here.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> widgets)
{
    auto* w = new QWidget(parent);
    auto* lay = new QHBoxLayout(w);
    lay->setContentsMargins(0, 0, 0, 0);
    for (QWidget* x : widgets) {
        x->setParent(w);
        lay->addWidget(x);
    }
    // The stretch takes up the spare width, so the widgets stay together at the left.
    lay->addStretch();
    return w;
}

}  // namespace

// ---------------------------------------------------------------------------
// Thumbnails and cells

ThumbnailGroup::ThumbnailGroup(WizardContext& ctx, QWidget* thumbPage, QWidget* layoutPage)
    : QObject(thumbPage)
    , m_ctx(ctx)
{
    // The group object is a child of the thumbnail page and is deleted with it. The controls
    // placed on layoutPage belong to that page instead, so the two pages should live equally long.
    auto* source = frame(thumbPage, QStringLiteral("Thumbnail Source and Sizes"));
    source->setObjectName(QStringLiteral("SSFrame5"));
    // The ids 0, 1 and 2 are also the values stored in Thumbspickfrom, so loadSource can select
    // the button with the stored number directly.
    optThumbnail = new QButtonGroup(this);
    grid(source)->addWidget(option(optThumbnail, 0, QStringLiteral("Application to create thumbnail graphics"), source), 0, 0);
    grid(source)->addWidget(option(optThumbnail, 1, QStringLiteral("Create user defined thumbnail graphics"), source), 1, 0);
    grid(source)->addWidget(option(optThumbnail, 2, QStringLiteral("Create with web URL link for thumbnail graphics"), source), 2, 0);
    imgpropFrame = new QGroupBox(QStringLiteral("Thumbnail View Size for Catalog"), source);
    imgpropFrame->setObjectName(QStringLiteral("imgpropFrame"));
    auto* sizes = new QVBoxLayout(imgpropFrame);
    OptThumbSize = new QButtonGroup(this);
    // The ids do not follow the display order: id 0 is the 112 pixel size and stands third. The
    // same pairs of id and pixels appear in loadSource and save, so a new size has to be added in
    // all three places.
    const QList<QPair<int, QString>> sizeOptions{{6, "180 x 180"}, {5, "125 x 125"}, {0, "112 x 112 (recommended size)"},
                                                 {1, "96 x 96"},   {2, "80 x 80"},   {3, "64 x 64"},
                                                 {4, "48 x 48"}};
    for (const auto& [id, text] : sizeOptions) {
        auto* b = option(OptThumbSize, id, text, imgpropFrame);
        b->setToolTip(QStringLiteral("click to define thumbnail size for catalog"));
        if (id == 0) {
            QFont f = b->font();
            f.setBold(true);
            b->setFont(f);
        }
        sizes->addWidget(b);
    }
    // Gives the group a choice from the start. loadSource changes it only for a stored size it
    // knows, and save depends on one button being checked to write ThumbSize.
    OptThumbSize->button(0)->setChecked(true);
    grid(source)->addWidget(imgpropFrame, 0, 1, 3, 1);

    auto* border = frame(thumbPage, QStringLiteral("Thumbnail Border Setting"));
    border->setObjectName(QStringLiteral("Frame1"));
    ChkBorder1 = new QCheckBox(QStringLiteral("Thumbnail Border Required"), border);
    ChkBorder1->setToolTip(QStringLiteral("click to check, if thumbnail border is required"));
    TxtCBdWidth = NewNumberBox(border);
    UpDown1 = new UpDown(TxtCBdWidth, 1, 10, border);
    UpDown1->setToolTip(QStringLiteral("move up/down to set thumbnail border width "));
    TxtCBdColor = new ColorField(border);
    CmdCBdrC = colorButton(QStringLiteral("click to insert/change thumbnail border color"), border);
    grid(border)->addWidget(ChkBorder1, 0, 0, 1, 3);
    grid(border)->addWidget(new QLabel(QStringLiteral("Border Width"), border), 1, 0);
    grid(border)->addWidget(row(border, {TxtCBdWidth, UpDown1}), 1, 1);
    grid(border)->addWidget(new QLabel(QStringLiteral("Border Color"), border), 2, 0);
    grid(border)->addWidget(row(border, {TxtCBdColor, CmdCBdrC}), 2, 1);

    auto* back = new QWidget(thumbPage);
    thumbPage->layout()->addWidget(back);
    auto* backLay = new QGridLayout(back);
    TxtCBgColor = new ColorField(back);
    CmdCBgC = colorButton(QStringLiteral("click to insert/change back color of thumbnail back color"), back);
    cmdCBgNocolor = colorButton(QStringLiteral("click to clear thumbnail back color"), back);
    cmdCBgNocolor->setText(QStringLiteral("x"));
    TxtComp = NewNumberBox(back);
    UpDown2 = new UpDown(TxtComp, 20, 130, back);
    backLay->addWidget(new QLabel(QStringLiteral("Thumbnail Back Color"), back), 0, 0);
    backLay->addWidget(row(back, {TxtCBgColor, CmdCBgC, cmdCBgNocolor}), 0, 1);
    backLay->addWidget(new QLabel(QStringLiteral("Thumbnail Compression"), back), 1, 0);
    backLay->addWidget(row(back, {TxtComp, UpDown2}), 1, 1);

    auto* matrix = frame(layoutPage, QStringLiteral("Thumbnail View Matrix"));
    matrix->setObjectName(QStringLiteral("pgprFrame1"));
    ChkSPage = new QCheckBox(QStringLiteral("All products in single page"), matrix);
    TxtTRow = NewNumberBox(matrix, QStringLiteral("3"));
    UpDown3 = new UpDown(TxtTRow, 0, 10, matrix);
    UpDown3->setToolTip(QStringLiteral("move up/down to select thumbnail rows in a single view"));
    TxtTCol = NewNumberBox(matrix, QStringLiteral("3"));
    pgprUpDown1 = new UpDown(TxtTCol, 1, 10, matrix);
    pgprUpDown1->setToolTip(QStringLiteral("move up/down to select thumbnail columns in a single view"));
    grid(matrix)->addWidget(ChkSPage, 0, 0, 1, 4);
    grid(matrix)->addWidget(new QLabel(QStringLiteral("Rows"), matrix), 1, 0);
    grid(matrix)->addWidget(row(matrix, {TxtTRow, UpDown3}), 1, 1);
    grid(matrix)->addWidget(new QLabel(QStringLiteral("Columns"), matrix), 1, 2);
    grid(matrix)->addWidget(row(matrix, {TxtTCol, pgprUpDown1}), 1, 3);
    grid(matrix)->addWidget(new QLabel(QStringLiteral("(Only rows will applicable, if you select Tabular Collection With "
                                                      "Brief Details for Thumbnail collection)"),
                                       matrix),
                            2, 0, 1, 4);

    auto* cells = frame(layoutPage, QStringLiteral("Layout"));
    cells->setObjectName(QStringLiteral("Frame2"));
    TxtCellPad = NewNumberBox(cells, QStringLiteral("1"));
    pgprUpDown4 = new UpDown(TxtCellPad, 0, 10, cells);
    pgprUpDown4->setToolTip(QStringLiteral("move up/down to define  thumbnail image padding within its container box  in a single view"));
    TxtCellSpace = NewNumberBox(cells, QStringLiteral("1"));
    pgprUpDown5 = new UpDown(TxtCellSpace, 0, 10, cells);
    pgprUpDown5->setToolTip(QStringLiteral("move up/down to define spacing between two thumbnail images"));
    grid(cells)->addWidget(new QLabel(QStringLiteral("Thumbnail Padding"), cells), 0, 0);
    grid(cells)->addWidget(row(cells, {TxtCellPad, pgprUpDown4}), 0, 1);
    grid(cells)->addWidget(new QLabel(QStringLiteral("Space with adjacent thumbnail"), cells), 1, 0);
    grid(cells)->addWidget(row(cells, {TxtCellSpace, pgprUpDown5}), 1, 1);

    auto* align = frame(layoutPage, QStringLiteral("Alignment"));
    align->setObjectName(QStringLiteral("Frame3"));
    CmbHalign = new QComboBox(align);
    CmbHalign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    CmbHalign->setToolTip(QStringLiteral("select horizontal alignment of thumbnail image in its container"));
    CmbValign = new QComboBox(align);
    CmbValign->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom")});
    CmbValign->setToolTip(QStringLiteral("select vertical alignment of thumbnail image within its container"));
    grid(align)->addWidget(new QLabel(QStringLiteral("Horizontal"), align), 0, 0);
    grid(align)->addWidget(CmbHalign, 0, 1);
    grid(align)->addWidget(new QLabel(QStringLiteral("Vertical"), align), 1, 0);
    grid(align)->addWidget(CmbValign, 1, 1);

    // Designed state: border off is applied by the load; single page checked.
    ChkSPage->setChecked(true);
    // The toggled signal of the single page box is not connected yet, so ticking it above did not
    // run ChkSPage_Click. Its effect on the row controls is therefore set by hand.
    TxtTRow->setEnabled(false);
    UpDown3->setEnabled(false);

    // A change of option sends two signals, one for the button going off and one for the button
    // going on; the first is ignored. The size list is usable for source 0 alone, the one case
    // where save takes the size from it.
    connect(optThumbnail, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            imgpropFrame->setEnabled(id == 0);
    });
    connect(ChkBorder1, &QCheckBox::toggled, this, &ThumbnailGroup::ChkBorder1_Click);
    connect(ChkSPage, &QCheckBox::toggled, this, &ThumbnailGroup::ChkSPage_Click);
    // A 0 typed for columns becomes 4 and a 0 typed for rows becomes 6. Setting the replacement
    // sends textChanged again, but the new number is not 0, so the second call does nothing.
    connect(TxtTCol, &QLineEdit::textChanged, this, [this] { zeroRule(TxtTCol, QStringLiteral("4")); });
    connect(TxtTRow, &QLineEdit::textChanged, this, [this] { zeroRule(TxtTRow, QStringLiteral("6")); });
    connect(CmdCBdrC, &QPushButton::clicked, this, [this] { pickColor(m_ctx.window, TxtCBdColor, false); });
    connect(CmdCBgC, &QPushButton::clicked, this, [this] { pickColor(m_ctx.window, TxtCBgColor, true); });
    connect(cmdCBgNocolor, &QPushButton::clicked, this, [this] { TxtCBgColor->resetColorValue(); });
}

void ThumbnailGroup::ChkBorder1_Click()
{
    // The tag holds the hex text that save stores, while the back colour is what the user sees, so
    // both are reset together. Switching the border on suggests width 2, which is why loadCells
    // must show the stored width after this has run.
    if (!ChkBorder1->isChecked()) {
        TxtCBdColor->setBackColor(ColorFromHex(QStringLiteral("FFFFFF")));
        TxtCBdColor->tag = QStringLiteral("FFFFFF");
        TxtCBdWidth->clear();
        CmdCBdrC->setEnabled(false);
        UpDown1->setEnabled(false);
    } else {
        TxtCBdWidth->setText(QStringLiteral("2"));
        CmdCBdrC->setEnabled(true);
        UpDown1->setEnabled(true);
    }
}

void ThumbnailGroup::ChkSPage_Click()
{
    const bool single = ChkSPage->isChecked();
    TxtTRow->setEnabled(!single);
    UpDown3->setEnabled(!single);
    // For kind 7 the matrix size cannot be edited here. The loop follows the normal rule so that
    // it overrides it: even with single page off, the row controls end up disabled.
    if (m_ctx.kind == 7) {
        // The casts give the braced list one element type. QLineEdit and UpDown pointers differ,
        // and the loop could not deduce a common type from them.
        for (QWidget* w : {static_cast<QWidget*>(TxtTRow), static_cast<QWidget*>(UpDown3),
                           static_cast<QWidget*>(TxtTCol), static_cast<QWidget*>(pgprUpDown1)})
            w->setEnabled(false);
    }
}

void ThumbnailGroup::zeroRule(QLineEdit* box, const QString& replacement)
{
    // The validator admits whole numbers only; an empty box is left for the user to fill.
    const QVariant n = Ui::BoxNumber(box);
    // The null test is needed because toInt() on a null value also gives 0, and an emptied box
    // would then be refilled while the user is still typing. Typing 10 is unaffected, since the
    // first digit already makes the number 1.
    if (!n.isNull() && n.toInt() == 0)
        box->setText(replacement);
}

void ThumbnailGroup::loadSource(const zk::Recordset& rs)
{
    // A source that cannot be read or lies outside 0 to 2 leaves no button selected. With nothing
    // selected, save takes its default branch and puts neither the source nor the size into the
    // row.
    bool ok = false;
    const int source = Ui::Number(col(rs, "Thumbspickfrom"), &ok);
    if (ok && source >= 0 && source <= 2)
        Ui::Select(optThumbnail, source);
    else
        Ui::SelectNone(optThumbnail);
    // The stored size matters for source 0 only. A size that is not in the table, such as 100,
    // matches nothing and the current selection stays. A stored 96 selects the button with id 1.
    if (ok && source == 0) {
        bool okSize = false;
        const int size = Ui::Number(col(rs, "ThumbSize"), &okSize);
        static const QList<QPair<int, int>> ids{{180, 6}, {125, 5}, {112, 0}, {96, 1}, {80, 2}, {64, 3}, {48, 4}};
        for (const auto& [px, id] : ids)
            if (okSize && size == px)
                Ui::Select(OptThumbSize, id);
    }
}

void ThumbnailGroup::loadCells(const zk::Recordset& rs)
{
    // The border rule must run once before the stored values are shown, because it writes the
    // default width 2. setChecked emits toggled only on a change, so a box that is already ticked
    // needs the direct call.
    if (Ui::IsTrue(col(rs, "TDBorder"))) {
        if (ChkBorder1->isChecked())
            ChkBorder1_Click();
        else
            ChkBorder1->setChecked(true);
        Ui::ShowNumber(TxtCBdWidth, col(rs, "TDBdWidth"));
        const QString color = Ui::Text(col(rs, "TDBdColor"));
        TxtCBdColor->setBackColor(ColorFromHex(QString(color)));
        TxtCBdColor->tag = color;
    } else {
        ChkBorder1->setChecked(false);
        // The box starts unticked, so setChecked(false) may emit nothing. The direct call makes
        // sure the width is cleared and the border controls are disabled; running the rule twice
        // gives the same result.
        ChkBorder1_Click();
    }
    TxtCBgColor->setColorValue(Ui::Text(col(rs, "TDBgColor")));
    Ui::ShowNumber(TxtComp, col(rs, "Comp"));
    const bool single = Ui::IsTrue(col(rs, "SPage"));
    // Sets the row controls through ChkSPage_Click if the tick changes. The numbers are shown
    // afterwards, and any change to the row or column text also passes through zeroRule.
    ChkSPage->setChecked(single);
    Ui::ShowNumber(TxtTCol, col(rs, "ColPage"));
    Ui::ShowNumber(TxtTRow, col(rs, "RowPage"));
    Ui::ShowNumber(TxtCellPad, col(rs, "cellpad"));
    Ui::ShowNumber(TxtCellSpace, col(rs, "cellspace"));
    // save stores the list text with a capital, for example "Center", so the value is lowered
    // before the search and found at index 1. A text that is not in the list gives -1 and keeps
    // the present choice.
    const int h = QStringList{"left", "center", "right"}.indexOf(Ui::Text(col(rs, "CellHAlign")).toLower());
    if (h >= 0)
        CmbHalign->setCurrentIndex(h);
    const int v = QStringList{"top", "middle", "bottom"}.indexOf(Ui::Text(col(rs, "CellVAlign")).toLower());
    if (v >= 0)
        CmbValign->setCurrentIndex(v);
}

void ThumbnailGroup::save(WizardRow& r, const std::function<int()>& customSize)
{
    switch (Ui::Selected(optThumbnail)) {
    case 0: {
        // Maps the checked button back to pixels, the reverse of the table in loadSource. The
        // button group is exclusive, so the loop can stop at the first hit.
        static const QList<QPair<int, int>> order{{6, 180}, {5, 125}, {0, 112}, {1, 96}, {2, 80}, {3, 64}, {4, 48}};
        for (const auto& [id, px] : order)
            if (OptThumbSize->button(id)->isChecked()) {
                r.set(QStringLiteral("ThumbSize"), px);
                break;
            }
        r.set(QStringLiteral("Thumbspickfrom"), 0);
        break;
    }
    case 1: {
        // The size comes from a callback supplied by the caller, and 0 stands for no size, also
        // when there is no callback. In that case the row falls back to 112 pixels and source 0.
        // An answer of 150 is stored as size 150 with source 1.
        const int n = customSize ? customSize() : 0;
        // The size is cut to 16 bits with sign, so values up to 32767 are stored unchanged.
        r.set(QStringLiteral("ThumbSize"), n == 0 ? 112 : int(qint16(n)));
        r.set(QStringLiteral("Thumbspickfrom"), n == 0 ? 0 : 1);
        break;
    }
    // With web links the size column is left out of the row, so this save brings no new ThumbSize.
    case 2:
        r.set(QStringLiteral("Thumbspickfrom"), 2);
        break;
    default:
        break;
    }
    r.set(QStringLiteral("TDBgColor"), TxtCBgColor->tag);
    if (ChkBorder1->isChecked()) {
        r.set(QStringLiteral("TDBorder"), true);
        r.set(QStringLiteral("TDBdWidth"), Ui::BoxNumber(TxtCBdWidth));
        r.set(QStringLiteral("TDBdColor"), TxtCBdColor->tag);
    } else {
        // Without a border the row still gets all three border columns, so that an earlier width
        // and colour are overwritten and do not remain beside a false flag.
        r.set(QStringLiteral("TDBorder"), false);
        r.set(QStringLiteral("TDBdWidth"), 0);
        r.set(QStringLiteral("TDBdColor"), QString());
    }
    r.set(QStringLiteral("Comp"), Ui::BoxNumber(TxtComp));
    // With a single page the number of rows has no meaning, and RowPage is left out of the row.
    // The columns are stored in both cases.
    if (ChkSPage->isChecked()) {
        r.set(QStringLiteral("SPage"), true);
        r.set(QStringLiteral("ColPage"), Ui::BoxNumber(TxtTCol));
    } else {
        r.set(QStringLiteral("ColPage"), Ui::BoxNumber(TxtTCol));
        r.set(QStringLiteral("RowPage"), Ui::BoxNumber(TxtTRow));
        r.set(QStringLiteral("SPage"), false);
    }
    r.set(QStringLiteral("cellpad"), Ui::BoxNumber(TxtCellPad));
    r.set(QStringLiteral("cellspace"), Ui::BoxNumber(TxtCellSpace));
    r.set(QStringLiteral("CellHAlign"), CmbHalign->currentText());
    r.set(QStringLiteral("CellVAlign"), CmbValign->currentText());
}

// ---------------------------------------------------------------------------
// Listing pages

ListingGroup::ListingGroup(WizardContext& ctx, QWidget* layoutPage, QWidget* collectionPage)
    : QObject(layoutPage)
    , m_ctx(ctx)
{
    auto* tableBg = frame(layoutPage, QStringLiteral("Thumbnail Collection Background"));
    tableBg->setObjectName(QStringLiteral("pgprFrame2"));
    OptTBg = new QButtonGroup(this);
    // Mind the ids in this group: 1 is colour and 0 is picture. That is the reverse of OptPBg
    // below and of the stored TableImgColor, where 0 means colour. load, save and backgroundRule
    // all translate between them.
    auto* tColor = option(OptTBg, 1, QStringLiteral("Color"), tableBg);
    tColor->setToolTip(QStringLiteral("click to opt for background color for thumbnail collection"));
    auto* tPicture = option(OptTBg, 0, QStringLiteral("Background Graphic"), tableBg);
    tPicture->setToolTip(QStringLiteral("select to opt for background graphics for thumbnail collection background"));
    TxtTBgColor = new ColorField(tableBg);
    CmdTC = colorButton(QString(), tableBg);
    CmdTCNocolor = colorButton(QString(), tableBg);
    CmdTCNocolor->setText(QStringLiteral("x"));
    TxtTBgPicture = new QLineEdit(tableBg);
    // The path normally comes from the buttons beside the box, so typing is blocked.
    // backgroundRule lifts this for kind 7.
    TxtTBgPicture->setReadOnly(true);
    CmdTP = colorButton(QString(), tableBg);
    cmdCDefaultBkimg = colorButton(QString(), tableBg);
    cmdCDefaultBkimg->setText(QStringLiteral("#"));
    grid(tableBg)->addWidget(tColor, 0, 0);
    grid(tableBg)->addWidget(row(tableBg, {TxtTBgColor, CmdTC, CmdTCNocolor}), 0, 1);
    grid(tableBg)->addWidget(tPicture, 1, 0);
    grid(tableBg)->addWidget(row(tableBg, {TxtTBgPicture, CmdTP, cmdCDefaultBkimg}), 1, 1);

    auto* border = frame(layoutPage, QStringLiteral("Collection Border"));
    border->setObjectName(QStringLiteral("Frame4"));
    ChkBorder = new QCheckBox(QStringLiteral("Apply Collection Border"), border);
    ChkBorder->setToolTip(QStringLiteral("click to check /uncheck the thumbnail collection border"));
    TxtTBdWidth = new QLineEdit(border);
    TxtTBdWidth->setReadOnly(true);
    TxtTBdWidth->setMaximumWidth(60);
    pgprUpDown3 = new UpDown(TxtTBdWidth, 1, 10, border);
    pgprUpDown3->setToolTip(QStringLiteral("move up/down to define border width"));
    TxtTBdColor = new ColorField(border);
    CmdTBC = colorButton(QString(), border);
    grid(border)->addWidget(ChkBorder, 0, 0, 1, 2);
    grid(border)->addWidget(new QLabel(QStringLiteral("Border Width"), border), 1, 0);
    grid(border)->addWidget(row(border, {TxtTBdWidth, pgprUpDown3}), 1, 1);
    grid(border)->addWidget(new QLabel(QStringLiteral("Border Color"), border), 2, 0);
    grid(border)->addWidget(row(border, {TxtTBdColor, CmdTBC}), 2, 1);

    auto* view = frame(layoutPage, QStringLiteral("Select Collection View"));
    view->setObjectName(QStringLiteral("Frame5"));
    CmbPView = new QComboBox(view);
    CmbPView->addItems({QStringLiteral("Thumbnail Matrix Collection (M x M)"),
                        QStringLiteral("Tabular Collection With Brief Details")});
    // Nothing is chosen until load runs. load then selects entry 0 or 1, so the stored view is a
    // real index after a load.
    CmbPView->setCurrentIndex(-1);
    CmbPView->setToolTip(QStringLiteral("select collection page view "));
    grid(view)->addWidget(CmbPView, 0, 0);

    auto* content = frame(collectionPage, QStringLiteral("Content Display with Thumbnail view"));
    content->setObjectName(QStringLiteral("Frame14"));
    auto* note = new QLabel(QStringLiteral("It is recommended to opt thumbnail border setting, if you want to show contents. "
                                           "User must careully plan catalog item contents to be displayed alongwith "
                                           "catalog item thumbnail graphics."),
                            content);
    note->setWordWrap(true);
    grid(content)->addWidget(note, 0, 0, 1, 4);
    // The position in this list is the identity of a check box. setCaptions, loadShow, saveShow
    // and viewRule use the same order, so an entry cannot be moved here alone.
    const QStringList designed{"Code", "Name", "Price", "Dimension", "Volume", "Short Description", "Measurement"};
    for (int i = 0; i < 7; ++i) {
        ChkShow[i] = new QCheckBox(designed.at(i), content);
        ChkShow[i]->setToolTip(QStringLiteral("click to select/deselect for display along with thumbnail image view"));
        // Four boxes to a line, below the note in row 0. Box 5, for example, lands in row 2,
        // column 1.
        grid(content)->addWidget(ChkShow[i], 1 + i / 4, i % 4);
    }

    auto* pageBg = frame(collectionPage, QStringLiteral("Collection Page Background"));
    pageBg->setObjectName(QStringLiteral("ifvFrame2"));
    OptPBg = new QButtonGroup(this);
    auto* pColor = option(OptPBg, 0, QStringLiteral("Background Color"), pageBg);
    auto* pPicture = option(OptPBg, 1, QStringLiteral("Background Image"), pageBg);
    TxtPBgColor = new ColorField(pageBg);
    CmdPC = colorButton(QString(), pageBg);
    cmdPCNocolor = colorButton(QString(), pageBg);
    cmdPCNocolor->setText(QStringLiteral("x"));
    TxtPBgPicture = new QLineEdit(pageBg);
    TxtPBgPicture->setReadOnly(true);
    CmdPI = colorButton(QString(), pageBg);
    cmdCPgDefaultBkimg = colorButton(QString(), pageBg);
    cmdCPgDefaultBkimg->setText(QStringLiteral("#"));
    grid(pageBg)->addWidget(pColor, 0, 0);
    grid(pageBg)->addWidget(row(pageBg, {TxtPBgColor, CmdPC, cmdPCNocolor}), 0, 1);
    grid(pageBg)->addWidget(pPicture, 1, 0);
    grid(pageBg)->addWidget(row(pageBg, {TxtPBgPicture, CmdPI, cmdCPgDefaultBkimg}), 1, 1);

    auto* tip = frame(collectionPage, QStringLiteral("Thumbnail Tooltip"));
    tip->setObjectName(QStringLiteral("Frame10"));
    CombThumbAltTxt = new QComboBox(tip);
    CombThumbAltTxt->addItems(Wizard::ShortAltItems());
    CombThumbAltTxt->setCurrentIndex(-1);
    CombThumbAltTxt->setToolTip(QStringLiteral("click to select tool tip display type for thumbnail"));
    TxtPAltText = new QLineEdit(tip);
    TxtPAltText->setToolTip(QStringLiteral("fill custom tool tip for thumbnail image"));
    grid(tip)->addWidget(CombThumbAltTxt, 0, 0);
    grid(tip)->addWidget(TxtPAltText, 0, 1);

    auto* navi = frame(collectionPage, QStringLiteral("Navigation links"));
    navi->setObjectName(QStringLiteral("Frame6"));
    // The ids are the values stored in NaviP: 0 for top, 1 for bottom and 2 for both.
    OptPNavi = new QButtonGroup(this);
    grid(navi)->addWidget(option(OptPNavi, 0, QStringLiteral("Top"), navi), 0, 0);
    grid(navi)->addWidget(option(OptPNavi, 1, QStringLiteral("Bottom"), navi), 0, 1);
    grid(navi)->addWidget(option(OptPNavi, 2, QStringLiteral("Both"), navi), 0, 2);

    connect(ChkBorder, &QCheckBox::toggled, this, &ListingGroup::ChkBorder_Click);
    connect(CmdTBC, &QPushButton::clicked, this, [this] { pickColor(m_ctx.window, TxtTBdColor, false); });
    connect(CmdTC, &QPushButton::clicked, this, [this] { pickColor(m_ctx.window, TxtTBgColor, true); });
    connect(CmdPC, &QPushButton::clicked, this, [this] { pickColor(m_ctx.window, TxtPBgColor, true); });
    connect(CmdTCNocolor, &QPushButton::clicked, this, [this] { TxtTBgColor->resetColorValue(); });
    connect(cmdPCNocolor, &QPushButton::clicked, this, [this] { TxtPBgColor->resetColorValue(); });
    connect(CmdTP, &QPushButton::clicked, this, [this] {
        pickFile(TxtTBgPicture, QStringLiteral("Picture files (*.bmp;*.jpg;*.gif)|*.bmp;*.jpg;*.gif"));
    });
    connect(CmdPI, &QPushButton::clicked, this, [this] {
        pickFile(TxtPBgPicture, QStringLiteral("Picture files (*.bmp;*.jpg;*.gif;*.bif)|*.bmp;*.jpg;*.gif;*.bif"));
    });
    connect(cmdCDefaultBkimg, &QPushButton::clicked, this, [this] { pickBackground(m_ctx.window, TxtTBgPicture); });
    connect(cmdCPgDefaultBkimg, &QPushButton::clicked, this, [this] { pickBackground(m_ctx.window, TxtPBgPicture); });
    // The rule reads the checked id itself, so the id in the signal is not needed. Reacting only
    // to the button that goes on runs the rule once per change.
    connect(OptTBg, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            backgroundRule(true);
    });
    connect(OptPBg, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            backgroundRule(false);
    });
    connect(CmbPView, &QComboBox::currentIndexChanged, this, &ListingGroup::viewRule);
    // Index 2 of the short list is the entry for the user's own text, so the text box is open for
    // that entry alone.
    connect(CombThumbAltTxt, &QComboBox::currentIndexChanged, this,
            [this](int i) { TxtPAltText->setEnabled(i == 2); });
}

void ListingGroup::setCaptions()
{
    // The order must match ChkShow. The last box, designed as "Measurement", takes the weight
    // caption, in line with its column Showweight.
    const QString shared[7] = {CaptionItemCode,  CaptionItemName,   CaptionPrice, CaptionDimension,
                               CaptionVolume,    CaptionBriefNotes, CaptionWeight};
    for (int i = 0; i < 7; ++i)
        ChkShow[i]->setText(caption(shared[i], ChkShow[i]->text()));
}

void ListingGroup::ChkBorder_Click()
{
    const bool on = ChkBorder->isChecked();
    // Works like the thumbnail border rule: 2 is a suggested width that load overwrites, and
    // switching off sets the colour display and the stored tag back to white together.
    if (on)
        TxtTBdWidth->setText(QStringLiteral("2"));
    else {
        TxtTBdWidth->clear();
        TxtTBdColor->setBackColor(ColorFromHex(QStringLiteral("FFFFFF")));
        TxtTBdColor->tag = QStringLiteral("FFFFFF");
    }
    CmdTBC->setEnabled(on);
    pgprUpDown3->setEnabled(on);
}

void ListingGroup::backgroundRule(bool table)
{
    // One rule serves both backgrounds; the flag chooses the set of controls, the collection table
    // when true and the page when false. Whichever side is not chosen is disabled, but its content
    // is kept, so switching back loses nothing.
    QButtonGroup* group = table ? OptTBg : OptPBg;
    // The colour button has id 1 in the table group and 0 in the page group. If no button is
    // checked, checkedId() is -1, which counts as picture.
    const int colourId = table ? 1 : 0;
    const bool colour = group->checkedId() == colourId;
    ColorField* box = table ? TxtTBgColor : TxtPBgColor;
    QPushButton* set = table ? CmdTC : CmdPC;
    QPushButton* clear = table ? CmdTCNocolor : cmdPCNocolor;
    QLineEdit* picture = table ? TxtTBgPicture : TxtPBgPicture;
    QPushButton* file = table ? CmdTP : CmdPI;
    QPushButton* gallery = table ? cmdCDefaultBkimg : cmdCPgDefaultBkimg;
    box->setEnabled(colour);
    set->setEnabled(colour);
    clear->setEnabled(colour);
    picture->setEnabled(!colour);
    // For kind 7 the picture path is typed by hand: the box becomes editable and the two picking
    // buttons stay disabled. For the other kinds it is the reverse, a read-only box filled through
    // the buttons.
    const bool campaign = m_ctx.kind == 7;
    picture->setReadOnly(colour || !campaign);
    file->setEnabled(!colour && !campaign);
    gallery->setEnabled(!colour && !campaign);
}

void ListingGroup::viewRule()
{
    // The matrix view has no place for boxes 4 to 6 (volume, short description, measurement), so
    // they are cleared and locked. Going to the tabular view unlocks them but does not bring the
    // old ticks back. With no view chosen they are open as well.
    const bool matrix = CmbPView->currentIndex() == 0;
    for (int i = 4; i <= 6; ++i) {
        if (matrix)
            ChkShow[i]->setChecked(false);
        ChkShow[i]->setEnabled(!matrix);
    }
}

void ListingGroup::load(const zk::Recordset& rs)
{
    // The same order as in ThumbnailGroup::loadCells: the border rule runs first, through the
    // signal or directly, and the stored width and colour then replace its defaults.
    if (Ui::IsTrue(col(rs, "TableBorder"))) {
        if (ChkBorder->isChecked())
            ChkBorder_Click();
        else
            ChkBorder->setChecked(true);
        Ui::ShowNumber(TxtTBdWidth, col(rs, "TableBdrWidth"));
        const QString color = Ui::Text(col(rs, "TableBdrColor"));
        TxtTBdColor->setBackColor(ColorFromHex(QString(color)));
        TxtTBdColor->tag = color;
    } else {
        ChkBorder->setChecked(false);
        ChkBorder_Click();
    }
    bool ok = false;
    // TableBackGround holds either a colour or a picture path, and TableImgColor says which. A
    // readable 0 means colour, which is button 1 here. Testing ok after the comparison works
    // because the left side of && is evaluated first and sets it; an unreadable value goes to the
    // picture branch.
    if (Ui::Number(col(rs, "TableImgColor"), &ok) == 0 && ok) {
        Ui::Select(OptTBg, 1);
        TxtTBgColor->setColorValue(Ui::Text(col(rs, "TableBackGround")));
    } else {
        Ui::Select(OptTBg, 0);
        TxtTBgPicture->setText(Wizard::RelocateBackground(Ui::Text(col(rs, "TableBackGround"))));
    }
    // Called directly because selecting a button that is already checked sends no signal, and the
    // controls would keep their earlier state.
    backgroundRule(true);
    if (Ui::Number(col(rs, "PageImgColor"), &ok) == 0 && ok) {
        Ui::Select(OptPBg, 0);
        TxtPBgColor->setColorValue(Ui::Text(col(rs, "PBackGround")));
    } else {
        Ui::Select(OptPBg, 1);
        TxtPBgPicture->setText(Wizard::RelocateBackground(Ui::Text(col(rs, "PBackGround"))));
    }
    backgroundRule(false);
    loadAltText(CombThumbAltTxt, TxtPAltText, col(rs, "ToolTip"), false);
    const int view = Ui::Number(col(rs, "Pview"), &ok);
    // A stored 1 is the tabular view; other values, including unreadable ones, give the matrix.
    // viewRule follows explicitly, since an unchanged index sends no signal.
    CmbPView->setCurrentIndex(view == 1 ? 1 : 0);
    viewRule();
    const int navi = Ui::Number(col(rs, "NaviP"), &ok);
    // Whatever is not a readable 0 or 1 is treated as both. save applies the same fallback, so an
    // empty selection is stored as 2.
    Ui::Select(OptPNavi, ok && (navi == 0 || navi == 1) ? navi : 2);
}

void ListingGroup::loadShow(const zk::Recordset& rs)
{
    // The entries stand in the order of ChkShow, and saveShow has the same list. The loop only
    // sets ticks: a box that is already ticked stays so when its column is false, so the boxes
    // should be clear before this is called.
    static const char* columns[7] = {"ShowCode", "ShowName", "ShowPrice", "ShowDimen", "ShowVolume", "Shownotes",
                                     "Showweight"};
    for (int i = 0; i < 7; ++i)
        if (Ui::IsTrue(col(rs, columns[i])))
            ChkShow[i]->setChecked(true);
}

void ListingGroup::save(WizardRow& r)
{
    if (ChkBorder->isChecked()) {
        r.set(QStringLiteral("TableBdrWidth"), Ui::BoxNumber(TxtTBdWidth));
        r.set(QStringLiteral("TableBdrColor"), TxtTBdColor->tag);
        r.set(QStringLiteral("TableBorder"), true);
    } else {
        r.set(QStringLiteral("TableBorder"), false);
        r.set(QStringLiteral("TableBdrColor"), QString());
        r.set(QStringLiteral("TableBdrWidth"), 0);
    }
    // Button 0 is the picture, stored as 1 in TableImgColor, so the number is turned round here.
    // For a colour the hex text in the tag is stored, not the colour shown.
    if (OptTBg->checkedId() == 0) {
        r.set(QStringLiteral("TableImgColor"), 1);
        r.set(QStringLiteral("TableBackGround"), TxtTBgPicture->text());
    } else {
        r.set(QStringLiteral("TableImgColor"), 0);
        r.set(QStringLiteral("TableBackGround"), TxtTBgColor->tag);
    }
    // In the page group the ids and the stored numbers agree: 0 is colour and 1 is picture. Do not
    // copy the table branch above without swapping them.
    if (OptPBg->checkedId() == 0) {
        r.set(QStringLiteral("PageImgColor"), 0);
        r.set(QStringLiteral("PBackGround"), TxtPBgColor->tag);
    } else {
        r.set(QStringLiteral("PageImgColor"), 1);
        r.set(QStringLiteral("PBackGround"), TxtPBgPicture->text());
    }
    r.set(QStringLiteral("ToolTip"), saveAltText(CombThumbAltTxt, TxtPAltText));
    // The view is stored as text, "0" for the matrix or "1" for the tabular view, while NaviP
    // below is stored as a number.
    r.set(QStringLiteral("Pview"), QString::number(CmbPView->currentIndex()));
    const int navi = OptPNavi->checkedId();
    r.set(QStringLiteral("NaviP"), navi == 0 || navi == 1 ? navi : 2);
}

void ListingGroup::saveShow(WizardRow& r)
{
    static const char* columns[7] = {"ShowCode", "ShowName", "ShowPrice", "ShowDimen", "ShowVolume", "Shownotes",
                                     "Showweight"};
    // Unticked boxes are written as false, so removing a tick replaces an earlier true in the
    // column.
    for (int i = 0; i < 7; ++i)
        r.set(QString::fromLatin1(columns[i]), ChkShow[i]->isChecked());
}

// ---------------------------------------------------------------------------
// Detail pages

namespace {
// Box i of ChkShow1 belongs to column i of this table. load and save both walk it, and the labels
// in the constructor and the captions in setCaptions follow the same order, with the weight last
// at index 12.
const char* const DetailShowColumns[13] = {"IShowCode",          "IShowName",          "IShowPrice",
                                           "IShowDimen",         "IShowVolume",        "IShowNotes",
                                           "IShowAdditioninfo1", "IShowAdditioninfo2", "IShowAdditioninfo3",
                                           "IShowAdditioninfo4", "IShowAdditioninfo5", "IShowBriefnotes",
                                           "IShowweight"};
}

DetailGroup::DetailGroup(WizardContext& ctx, QWidget* contentsPage, QWidget* formattingPage)
    : QObject(contentsPage)
    , m_ctx(ctx)
{
    auto* fields = frame(contentsPage, QStringLiteral("Product Contents for Display"));
    fields->setObjectName(QStringLiteral("Frame16"));
    const QStringList designed{"Code", "Name", "Price", "Dimension", "Volume CBM/CBF", "Notes", "1",
                               "2",    "3",    "4",     "5",         "Brief notes",    "Weight"};
    // Four boxes to a line, so the thirteenth, index 12, stands alone in row 3, column 0.
    for (int i = 0; i < 13; ++i) {
        ChkShow1[i] = new QCheckBox(designed.at(i), fields);
        grid(fields)->addWidget(ChkShow1[i], i / 4, i % 4);
    }

    auto* structure = frame(contentsPage, QStringLiteral("Product Page Structure"));
    structure->setObjectName(QStringLiteral("askaddover"));
    CmbIStyle = new QComboBox(structure);
    CmbIStyle->addItems({QStringLiteral("Catalog Product Full Page Without Enquiry Sheet"),
                         QStringLiteral("Catalog Product Full Page With Enquiry Sheet")});
    // While no structure is chosen the index is -1, and save then leaves IStyle out of the row.
    CmbIStyle->setCurrentIndex(-1);
    ChkFittoScreen = new QCheckBox(QStringLiteral("Resize Full Image to Web Standard (not recommended as this may affect "
                                                  "the graphic quality). "),
                                   structure);
    grid(structure)->addWidget(CmbIStyle, 0, 0);
    grid(structure)->addWidget(ChkFittoScreen, 1, 0);

    auto* full = frame(contentsPage, QStringLiteral("Product Detail Page (Full View)"));
    full->setObjectName(QStringLiteral("Frame8"));
    CombFullpgAltTxt = new QComboBox(full);
    CombFullpgAltTxt->addItems(Wizard::ShortAltItems());
    CombFullpgAltTxt->setCurrentIndex(-1);
    TxtIAltText = new QLineEdit(full);
    CombPgTitle = new QComboBox(full);
    CombPgTitle->addItems(Wizard::LongAltItems());
    CombPgTitle->setCurrentIndex(-1);
    TxtIPageTitle = new QLineEdit(full);
    grid(full)->addWidget(new QLabel(QStringLiteral("Image Alt Tag"), full), 0, 0);
    grid(full)->addWidget(CombFullpgAltTxt, 0, 1);
    grid(full)->addWidget(TxtIAltText, 0, 2);
    grid(full)->addWidget(new QLabel(QStringLiteral("Page Title"), full), 1, 0);
    grid(full)->addWidget(CombPgTitle, 1, 1);
    grid(full)->addWidget(TxtIPageTitle, 1, 2);

    // The two items added below take rows 0 and 1 of this grid. FeaturesGroup places its own
    // controls from row 2 on in the detail frame it receives, so more rows here would need its row
    // numbers moved.
    SSFrame3 = frame(contentsPage, QStringLiteral("Additional Contents on Catalog Product Detail Page"));
    SSFrame3->setObjectName(QStringLiteral("SSFrame3"));
    CheImgMap = new QCheckBox(QStringLiteral("Special Map View(recommended file size min H/W 1200 pixel)"), SSFrame3);
    Frame15 = new QGroupBox(SSFrame3);
    Frame15->setObjectName(QStringLiteral("Frame15"));
    auto* mapLay = new QVBoxLayout(Frame15);
    OptImgMapFlg = new QButtonGroup(this);
    mapLay->addWidget(option(OptImgMapFlg, 0, QStringLiteral("Ignore if special file not found (recommended)"), Frame15));
    mapLay->addWidget(
        option(OptImgMapFlg, 1, QStringLiteral("Include full size file if special file not found (not recommended)"), Frame15));
    grid(SSFrame3)->addWidget(CheImgMap, 0, 0, 1, 3);
    grid(SSFrame3)->addWidget(Frame15, 1, 0, 1, 3);

    auto* bg = frame(formattingPage, QStringLiteral("Detail Page's Background"));
    bg->setObjectName(QStringLiteral("Frame7"));
    OptIBg = new QButtonGroup(this);
    auto* iColor = option(OptIBg, 0, QStringLiteral("Backgroung Color"), bg);
    auto* iPicture = option(OptIBg, 1, QStringLiteral("Background Graphic"), bg);
    TxtIBgColor = new ColorField(bg);
    CmdIC = colorButton(QString(), bg);
    CmdICNocolor = colorButton(QString(), bg);
    CmdICNocolor->setText(QStringLiteral("x"));
    TxtIBgPicture = new QLineEdit(bg);
    TxtIBgPicture->setReadOnly(true);
    CmdIP = colorButton(QString(), bg);
    cmdFullPgDefaultBkimg = colorButton(QString(), bg);
    cmdFullPgDefaultBkimg->setText(QStringLiteral("#"));
    grid(bg)->addWidget(iColor, 0, 0);
    grid(bg)->addWidget(row(bg, {TxtIBgColor, CmdIC, CmdICNocolor}), 0, 1);
    grid(bg)->addWidget(iPicture, 1, 0);
    grid(bg)->addWidget(row(bg, {TxtIBgPicture, CmdIP, cmdFullPgDefaultBkimg}), 1, 1);

    // Designed state.
    iColor->setChecked(true);
    OptImgMapFlg->button(0)->setChecked(true);
    Frame15->setEnabled(false);
    // The signals are connected further down, so the colour choice made above has not run the
    // rule. This call disables the picture controls to match it.
    backgroundRule();

    connect(CheImgMap, &QCheckBox::toggled, this, [this](bool on) { Frame15->setEnabled(on); });
    connect(CmbIStyle, &QComboBox::currentIndexChanged, this, &DetailGroup::styleRule);
    connect(CombFullpgAltTxt, &QComboBox::currentIndexChanged, this, [this](int i) { TxtIAltText->setEnabled(i == 2); });
    // The page title uses the long list, where the user text entry has index 5. The image text
    // above uses the short list, where it is 2.
    connect(CombPgTitle, &QComboBox::currentIndexChanged, this, [this](int i) { TxtIPageTitle->setEnabled(i == 5); });
    connect(OptIBg, &QButtonGroup::idToggled, this, [this](int, bool on) {
        if (on)
            backgroundRule();
    });
    connect(CmdIC, &QPushButton::clicked, this, [this] { pickColor(m_ctx.window, TxtIBgColor, true); });
    connect(CmdICNocolor, &QPushButton::clicked, this, [this] { TxtIBgColor->resetColorValue(); });
    connect(CmdIP, &QPushButton::clicked, this, [this] {
        pickFile(TxtIBgPicture, QStringLiteral("Picture files (*.bmp;*.jpg;*.gif;*.bif)|*.bmp;*.jpg;*.gif;*.bif"));
    });
    connect(cmdFullPgDefaultBkimg, &QPushButton::clicked, this,
            [this] { pickBackground(m_ctx.window, TxtIBgPicture); });
}

void DetailGroup::setCaptions()
{
    // Same order as DetailShowColumns. The five custom fields are designed with the labels "1" to
    // "5", so a custom field without a shared caption shows its number.
    const QString shared[13] = {CaptionItemCode,     CaptionItemName,     CaptionPrice,        CaptionDimension,
                                CaptionVolume,       CaptionNotes,        CaptionCustomField1, CaptionCustomField2,
                                CaptionCustomField3, CaptionCustomField4, CaptionCustomField5, CaptionBriefNotes,
                                CaptionWeight};
    for (int i = 0; i < 13; ++i)
        ChkShow1[i]->setText(caption(shared[i], ChkShow1[i]->text()));
}

void DetailGroup::backgroundRule()
{
    // Picture and colour controls exclude each other, as in ListingGroup, but there is no
    // exception for kind 7: this rule does not change the read-only state of the path box.
    const bool colour = OptIBg->checkedId() == 0;
    TxtIBgColor->setEnabled(colour);
    CmdIC->setEnabled(colour);
    CmdICNocolor->setEnabled(colour);
    TxtIBgPicture->setEnabled(!colour);
    CmdIP->setEnabled(!colour);
    cmdFullPgDefaultBkimg->setEnabled(!colour);
}

void DetailGroup::styleRule()
{
    // The page with an enquiry sheet (index 1) needs the image resized, so the box is ticked and
    // locked. Index 0 unticks and unlocks it. With index -1 neither branch applies and the box
    // stays as it is.
    if (CmbIStyle->currentIndex() == 1) {
        ChkFittoScreen->setChecked(true);
        ChkFittoScreen->setEnabled(false);
    } else if (CmbIStyle->currentIndex() == 0) {
        ChkFittoScreen->setChecked(false);
        ChkFittoScreen->setEnabled(true);
    }
}

void DetailGroup::load(const zk::Recordset& rs)
{
    bool ok = false;
    if (Ui::Number(col(rs, "IPageImgColor"), &ok) == 0 && ok) {
        Ui::Select(OptIBg, 0);
        TxtIBgColor->setColorValue(Ui::Text(col(rs, "IPBackGround")));
    } else {
        Ui::Select(OptIBg, 1);
        TxtIBgPicture->setText(Wizard::RelocateBackground(Ui::Text(col(rs, "IPBackGround"))));
    }
    backgroundRule();
    loadAltText(CombFullpgAltTxt, TxtIAltText, col(rs, "IAddText"), false);
    loadAltText(CombPgTitle, TxtIPageTitle, col(rs, "IPageTitle"), true);
    const int style = Ui::Number(col(rs, "IStyle"), &ok);
    // A style outside the list is ignored and the present choice stays. Setting the index runs
    // styleRule, which changes the resize box; that is why Fittoscreen is read at the very end.
    if (ok && style >= 0 && style < CmbIStyle->count())
        CmbIStyle->setCurrentIndex(style);
    // As in ListingGroup::loadShow, ticks are added but not removed, so the boxes are expected to
    // be clear when a record is loaded.
    for (int i = 0; i < 13; ++i)
        if (Ui::IsTrue(col(rs, DetailShowColumns[i])))
            ChkShow1[i]->setChecked(true);
    if (Ui::IsTrue(col(rs, "ImgMap"))) {
        CheImgMap->setChecked(true);
        Frame15->setEnabled(true);
        // A true IncludeOnlyMapImg means missing special files are ignored, which is button 0.
        // False selects button 1, where the full size file takes their place. save writes the flag
        // by the same pairing.
        Ui::Select(OptImgMapFlg, Ui::IsTrue(col(rs, "IncludeOnlyMapImg")) ? 0 : 1);
    } else {
        CheImgMap->setChecked(false);
        Frame15->setEnabled(false);
    }
    // Must come after the style. Choosing style 0 unticks this box, so a stored tick read earlier
    // would be lost.
    if (Ui::IsTrue(col(rs, "Fittoscreen")))
        ChkFittoScreen->setChecked(true);
}

void DetailGroup::save(WizardRow& r)
{
    for (int i = 0; i < 13; ++i)
        r.set(QString::fromLatin1(DetailShowColumns[i]), ChkShow1[i]->isChecked());
    if (OptIBg->checkedId() == 0) {
        r.set(QStringLiteral("IPageImgColor"), 0);
        r.set(QStringLiteral("IPBackGround"), TxtIBgColor->tag);
    } else {
        r.set(QStringLiteral("IPageImgColor"), 1);
        r.set(QStringLiteral("IPBackGround"), TxtIBgPicture->text());
    }
    r.set(QStringLiteral("IAddText"), saveAltText(CombFullpgAltTxt, TxtIAltText));
    r.set(QStringLiteral("IPageTitle"), saveAltText(CombPgTitle, TxtIPageTitle));
    // Without a choice the column is left out, so no -1 gets into the row. A valid index is stored
    // as text.
    if (CmbIStyle->currentIndex() >= 0)
        r.set(QStringLiteral("IStyle"), QString::number(CmbIStyle->currentIndex()));
    r.set(QStringLiteral("Fittoscreen"), ChkFittoScreen->isChecked());
    r.set(QStringLiteral("ImgMap"), CheImgMap->isChecked());
    // The option for missing files has a meaning only when the map view is on. Otherwise the
    // column is left out of the row and ImgMap alone is stored as false.
    if (CheImgMap->isChecked())
        r.set(QStringLiteral("IncludeOnlyMapImg"), OptImgMapFlg->checkedId() == 0);
}

// ---------------------------------------------------------------------------
// Features, language, width and headers

FeaturesGroup::FeaturesGroup(WizardContext& ctx, QWidget* generalPage, QWidget* layoutPage, QWidget* navigationPage,
                             QGroupBox* detailFrame, QCheckBox* mapBox)
    : QObject(generalPage)
    , CheImgMap(mapBox)
    , m_ctx(ctx)
{
    // The map check box is passed in and not created here. The group keeps the pointer so that the
    // graphics source rules can switch it together with their own boxes, and it must outlive those
    // calls.
    auto* general = new QWidget(generalPage);
    generalPage->layout()->addWidget(general);
    auto* g = new QGridLayout(general);
    tdbcCataloglanguage = new QComboBox(general);
    txtCPgHeader = new QPlainTextEdit(general);
    txtFPgHeader = new QPlainTextEdit(general);
    txtCPgHeader->setObjectName(QStringLiteral("txtCPgHeader"));
    txtFPgHeader->setObjectName(QStringLiteral("txtFPgHeader"));
    for (QPlainTextEdit* header : {txtCPgHeader, txtFPgHeader}) {
        header->setMaximumHeight(70);
        // Tab and Shift+Tab move on, as in every text box of the window.
        header->setTabChangesFocus(true);
    }
    g->addWidget(new QLabel(QStringLiteral("Catalog Language"), general), 0, 0);
    g->addWidget(tdbcCataloglanguage, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Gateway Page Header String (html string without body tags)"), general), 1, 0, 1, 2);
    g->addWidget(txtCPgHeader, 2, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Collection and Detail Page Header String (html string without body tags)"),
                            general),
                 3, 0, 1, 2);
    g->addWidget(txtFPgHeader, 4, 0, 1, 2);

    // The doubled ampersand shows as a single one. One alone would be taken as the marker of a
    // shortcut key.
    auto* width = frame(generalPage, QStringLiteral("Catalog Pages Width && Alignment"));
    width->setObjectName(QStringLiteral("SSFrame6"));
    optCatalogpgswidth = new QButtonGroup(this);
    grid(width)->addWidget(option(optCatalogpgswidth, 0, QStringLiteral("Fixed standard width"), width), 0, 0);
    grid(width)->addWidget(option(optCatalogpgswidth, 1, QStringLiteral("Full width (100%)"), width), 1, 0);
    // The alignment options sit in a panel of their own, so widthRule can enable or disable both
    // with one call.
    SSPanel2 = new QFrame(width);
    auto* alignLay = new QHBoxLayout(SSPanel2);
    optCatalogpgsalign = new QButtonGroup(this);
    alignLay->addWidget(option(optCatalogpgsalign, 0, QStringLiteral("Left align"), SSPanel2));
    alignLay->addWidget(option(optCatalogpgsalign, 1, QStringLiteral("Center align"), SSPanel2));
    grid(width)->addWidget(SSPanel2, 0, 1);

    auto* fonts = frame(layoutPage, QStringLiteral("Font Format"));
    fonts->setObjectName(QStringLiteral("Frame12"));
    txtCollectionCFformat = new FontFormatField(fonts);
    CmdCollectionCFformat = colorButton(QString(), fonts);
    txtCollectionVFformat = new FontFormatField(fonts);
    CmdCollectionVFformat = colorButton(QString(), fonts);
    grid(fonts)->addWidget(new QLabel(QStringLiteral("Caption Format"), fonts), 0, 0);
    grid(fonts)->addWidget(row(fonts, {txtCollectionCFformat, CmdCollectionCFformat}), 0, 1);
    grid(fonts)->addWidget(new QLabel(QStringLiteral("Content Format"), fonts), 1, 0);
    grid(fonts)->addWidget(row(fonts, {txtCollectionVFformat, CmdCollectionVFformat}), 1, 1);

    auto* pitch = frame(navigationPage, QStringLiteral("Sale Pitch Driven Navigation"));
    pitch->setObjectName(QStringLiteral("SSFrame2"));
    chkNewitem = new QCheckBox(QStringLiteral("What is New"), pitch);
    chkHotitems = new QCheckBox(QStringLiteral("Hot Picks"), pitch);
    chkSpecialty = new QCheckBox(QStringLiteral("Our Specialty"), pitch);
    chkOffer = new QCheckBox(QStringLiteral("Special Offer"), pitch);
    grid(pitch)->addWidget(chkNewitem, 0, 0);
    grid(pitch)->addWidget(chkHotitems, 0, 1);
    grid(pitch)->addWidget(chkSpecialty, 1, 0);
    grid(pitch)->addWidget(chkOffer, 1, 1);

    auto* source = new QGroupBox(QStringLiteral("Graphics to be picked from "), detailFrame);
    source->setObjectName(QStringLiteral("SSFrame1"));
    auto* sourceLay = new QVBoxLayout(source);
    optImgspickedfrom = new QButtonGroup(this);
    sourceLay->addWidget(option(optImgspickedfrom, 0, QStringLiteral("Application Graphics"), source));
    sourceLay->addWidget(option(optImgspickedfrom, 1, QStringLiteral("Web Link to Graphic File"), source));
    chkZoomview = new QCheckBox(QStringLiteral("Zoom View"), detailFrame);
    chkAdditionalimgs = new QCheckBox(QStringLiteral("Closeout Graphics"), detailFrame);
    chkEnlargeview = new QCheckBox(QStringLiteral("Enlarge view"), detailFrame);
    chkSeealso = new QCheckBox(QStringLiteral("See Also"), detailFrame);
    chkExternalfiles = new QCheckBox(QStringLiteral("External Files"), detailFrame);
    chkAnnexure = new QCheckBox(QStringLiteral("Multimedia Files"), detailFrame);
    // Adds to a grid that already holds other controls, hence the start at row 2. The frame's
    // layout must be a QGridLayout, since grid() does not check.
    auto* d = grid(detailFrame);
    d->addWidget(source, 2, 0, 2, 1);
    d->addWidget(chkZoomview, 2, 1);
    d->addWidget(chkAdditionalimgs, 2, 2);
    d->addWidget(chkEnlargeview, 3, 1);
    d->addWidget(chkSeealso, 3, 2);
    d->addWidget(chkExternalfiles, 4, 1);
    d->addWidget(chkAnnexure, 4, 2);

    connect(CmdCollectionCFformat, &QPushButton::clicked, this,
            [this] { editFontFormat(m_ctx.window, txtCollectionCFformat); });
    connect(CmdCollectionVFformat, &QPushButton::clicked, this,
            [this] { editFontFormat(m_ctx.window, txtCollectionVFformat); });
    connect(optCatalogpgswidth, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            widthRule(id);
    });
    // Web links close the boxes that need application graphics, and the other source opens those
    // that suit the current kind. The signal of the button going off is skipped, otherwise both
    // rules would run on one change.
    connect(optImgspickedfrom, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (!on)
            return;
        if (id == 1)
            webLinkRule();
        else
            applicationGraphics();
    });
}

void FeaturesGroup::fillLanguages()
{
    // The table supplies the shown name in column 0 and the language code in column 1. The code is
    // kept as item data, which load compares with Cataloglangcode and save writes back. Both
    // bounds are inclusive.
    zk::XArray table;
    FillLanguageList(nullptr, table);
    tdbcCataloglanguage->clear();
    for (int r = table.LowerBound(1); r <= table.UpperBound(1); ++r)
        tdbcCataloglanguage->addItem(table.Value(r, 0).toString(), table.Value(r, 1).toString());
    // The first language is the default, and load changes it only if it finds the stored code. An
    // empty list gives -1, and save then leaves the language out.
    tdbcCataloglanguage->setCurrentIndex(tdbcCataloglanguage->count() > 0 ? 0 : -1);
}

void FeaturesGroup::webLinkRule()
{
    // The ticks are removed as well as the boxes disabled, because save reads the ticks and not
    // the enabled state. The "See Also" box is missing from the list and stays usable with web
    // links.
    for (QCheckBox* b : {chkZoomview, chkEnlargeview, CheImgMap, chkAdditionalimgs, chkAnnexure, chkExternalfiles}) {
        b->setChecked(false);
        b->setEnabled(false);
    }
}

void FeaturesGroup::applicationGraphics()
{
    // Only the boxes that suit the kind are opened: three for kinds 2 and 3, one for kinds 4 to 6,
    // all six otherwise. Kind 5, for example, gets just the closeout graphics box. Ticks removed
    // by webLinkRule are not restored.
    QList<QCheckBox*> boxes;
    if (m_ctx.kind == 2 || m_ctx.kind == 3)
        boxes = {chkAdditionalimgs, chkAnnexure, chkExternalfiles};
    else if (m_ctx.kind >= 4 && m_ctx.kind <= 6)
        boxes = {chkAdditionalimgs};
    else
        boxes = {chkZoomview, chkEnlargeview, CheImgMap, chkAdditionalimgs, chkAnnexure, chkExternalfiles};
    for (QCheckBox* b : boxes)
        b->setEnabled(true);
}

void FeaturesGroup::widthRule(int index)
{
    // Alignment applies to fixed width only. If none is chosen yet, left is selected; an earlier
    // choice is kept, also after a detour through full width.
    SSPanel2->setEnabled(index == 0);
    if (index == 0 && optCatalogpgsalign->checkedId() < 0)
        Ui::Select(optCatalogpgsalign, 0);
}

void FeaturesGroup::load(const zk::Recordset& rs)
{
    // The list must be filled already, since the code is looked up in its item data. A code that
    // is not found keeps the current language.
    const QString code = Ui::Text(col(rs, "Cataloglangcode"));
    for (int i = 0; i < tdbcCataloglanguage->count(); ++i)
        if (tdbcCataloglanguage->itemData(i).toString() == code) {
            tdbcCataloglanguage->setCurrentIndex(i);
            break;
        }
    txtCollectionCFformat->setFormat(Ui::Text(col(rs, "CPgCFformat")));
    txtCollectionVFformat->setFormat(Ui::Text(col(rs, "CpgVFformat")));
    zk::SetStoredText(txtCPgHeader, Ui::Text(col(rs, "Cpgheader")));
    zk::SetStoredText(txtFPgHeader, Ui::Text(col(rs, "FpgHeader")));
    // These ticks are set before the graphics source is selected. Selecting web links runs
    // webLinkRule, which removes them again; in the opposite order the stored ticks would come
    // back on disabled boxes.
    chkAdditionalimgs->setChecked(Ui::IsTrue(col(rs, "Additionalimgs")));
    chkZoomview->setChecked(Ui::IsTrue(col(rs, "Zoomview")));
    chkEnlargeview->setChecked(Ui::IsTrue(col(rs, "Enlargeview")));
    bool ok = false;
    const int pick = Ui::Number(col(rs, "Imgspickfrom"), &ok);
    const bool webLinks = ok && pick == 1;
    if (ok && (pick == 0 || pick == 1)) {
        // If web links are already selected, selecting them again sends no signal, and the ticks
        // just set would remain. The rule is therefore called directly in that case.
        if (optImgspickedfrom->checkedId() == pick && webLinks)
            webLinkRule();
        Ui::Select(optImgspickedfrom, pick);
    }
    const int width = Ui::Number(col(rs, "catalogpgswidth"), &ok);
    if (ok && width == 0) {
        Ui::Select(optCatalogpgswidth, 0);
        bool okAlign = false;
        const int align = Ui::Number(col(rs, "catalogpgsalign"), &okAlign);
        // A readable 0 is left; everything else, including an unreadable value, is centre.
        // Selecting fixed width just before may have set left as the default, and this line then
        // replaces it with the stored choice.
        Ui::Select(optCatalogpgsalign, okAlign && align == 0 ? 0 : 1);
    } else {
        // Values other than a readable 0 mean full width. The alignment is not read then, and the
        // buttons keep their selection.
        Ui::Select(optCatalogpgswidth, 1);
    }
    chkNewitem->setChecked(Ui::IsTrue(col(rs, "Newitem")));
    chkHotitems->setChecked(Ui::IsTrue(col(rs, "Hotitem")));
    chkSpecialty->setChecked(Ui::IsTrue(col(rs, "Specialty")));
    chkOffer->setChecked(Ui::IsTrue(col(rs, "Specialoffer")));
    // These two boxes are among those webLinkRule clears. They are loaded after the source was
    // chosen, so with web links they must be skipped or they would be ticked again.
    if (!webLinks) {
        chkAnnexure->setChecked(Ui::IsTrue(col(rs, "Annexure")));
        chkExternalfiles->setChecked(Ui::IsTrue(col(rs, "Externalfiles")));
    }
    chkSeealso->setChecked(Ui::IsTrue(col(rs, "Seealso")));
    bool okKind = false;
    // Sets a global that other parts of the program can read. It is true for a readable catalog
    // type of 1, and each load overwrites the answer of the one before.
    WizardRemoveAllowed = Ui::Number(col(rs, "Catalogtype"), &okKind) == 1 && okKind;
}

void FeaturesGroup::save(WizardRow& r)
{
    r.set(QStringLiteral("CPgCFformat"), txtCollectionCFformat->tag);
    r.set(QStringLiteral("CpgVFformat"), txtCollectionVFformat->tag);
    r.set(QStringLiteral("Cpgheader"), zk::StoredText(txtCPgHeader));
    r.set(QStringLiteral("FpgHeader"), zk::StoredText(txtFPgHeader));
    r.set(QStringLiteral("Additionalimgs"), chkAdditionalimgs->isChecked());
    r.set(QStringLiteral("Zoomview"), chkZoomview->isChecked());
    r.set(QStringLiteral("Enlargeview"), chkEnlargeview->isChecked());
    // Only button 0 is stored as 0. Having no source selected counts as web links and is stored as
    // 1.
    r.set(QStringLiteral("Imgspickfrom"), optImgspickedfrom->checkedId() == 0 ? 0 : 1);
    r.set(QStringLiteral("Newitem"), chkNewitem->isChecked());
    r.set(QStringLiteral("Hotitem"), chkHotitems->isChecked());
    r.set(QStringLiteral("Specialty"), chkSpecialty->isChecked());
    r.set(QStringLiteral("Specialoffer"), chkOffer->isChecked());
    r.set(QStringLiteral("Annexure"), chkAnnexure->isChecked());
    r.set(QStringLiteral("Externalfiles"), chkExternalfiles->isChecked());
    r.set(QStringLiteral("Seealso"), chkSeealso->isChecked());
    if (tdbcCataloglanguage->currentIndex() >= 0)
        r.set(QStringLiteral("Cataloglangcode"), tdbcCataloglanguage->currentData().toString());
}

void FeaturesGroup::saveWidth(WizardRow& r)
{
    // With no button selected the width counts as full. The alignment is stored for fixed width
    // only and is otherwise left out of the row.
    const bool fixed = optCatalogpgswidth->checkedId() == 0;
    r.set(QStringLiteral("catalogpgswidth"), fixed ? 0 : 1);
    if (fixed)
        r.set(QStringLiteral("catalogpgsalign"), optCatalogpgsalign->checkedId() == 0 ? 0 : 1);
}

// ---------------------------------------------------------------------------
// Navigation pane and page blocks

QStringList NavigationGroup::BlockColumns(int block)
{
    // The first, empty entry makes the index equal to the block number 1 to 8. Each list has the
    // same order: border flag, border colour, border width, back colour, font format, alignment.
    // loadBlocks and saveBlocks address the names by that position. The spelling follows no single
    // pattern, so the names are listed and not composed.
    static const QList<QStringList> names{
        {},
        {"NavHeaderbd", "NavHeaderbdcolor", "NavHeaderbdwidth", "NavHeaderbgcolor", "NavHeaderfontformat", "NavHeaderAlign"},
        {"NavContentbd", "NavContentbdcolor", "NavContentbdwidth", "NavContentbgcolor", "NavContentfontformat",
         "NavContentAlign"},
        {"FullContentbdC", "FullContentbdcolorC", "FullContentbdwidthC", "FullContentbgcolorC", "FullContentfontformatC",
         "FullContentAlignC"},
        {"FullContentbdV", "FullContentbdcolorV", "FullContentbdwidthV", "FullContentbgcolorV", "FullContentfontformatV",
         "FullContentAlignV"},
        {"FullContentbdH", "FullContentbdcolorH", "FullContentbdwidthH", "FullContentbgcolorH", "FullContentfontformatH",
         "FullContentAlignH"},
        {"PageFooterbd", "pageFooterbdcolor", "pageFooterbdwidth", "pageFooterbgcolor", "pageFooterfontformat",
         "pageFooterAlign"},
        {"SubNavbd", "SubNavbdcolor", "SubNavbdwidth", "SubNavbgcolor", "SubNavfontformat", "SubNavAlign"},
        {"FullpageNavbd", "FullpageNavbdcolor", "FullpageNavbdwidth", "FullpageNavbgcolor", "FullpageNavfontformat",
         "FullpageNavAlign"}};
    // value() returns an empty list for a number outside the table, so callers must stay within 1
    // to 8 before they index the result.
    return names.value(block);
}

NavigationGroup::NavigationGroup(WizardContext& ctx, QWidget* generalPage, QWidget* navigationPage,
                                 QWidget* formattingPage)
    : QObject(navigationPage)
    , m_ctx(ctx)
{
    static const char* captions[9] = {"",
                                      "Navigation Header Format",
                                      "Navigation Content Format",
                                      "Product Detail Content Caption Format",
                                      "Product Detail Content Format",
                                      "Product Detail Header Format",
                                      "Catalog Pages Footer Format",
                                      "Navigation Sub Navigation Format",
                                      "Product Detail Navigation Format"};
    // The buttons are made first without a parent because they end up in three places. Buttons 1,
    // 2 and 7 go to the pane, 3, 4, 5 and 8 to the content frame and 6 to the footer line, and
    // each gets its owner there. A new block needs a place too, or its button has no owner.
    for (int i = 1; i <= 8; ++i) {
        SSCommand[i] = button(QString::fromLatin1(captions[i]), QStringLiteral("click to configure display formatting"),
                              nullptr);
        // The block number is captured by value, so each button keeps its own. A reference to the
        // loop variable would be dead by the time of a click.
        connect(SSCommand[i], &QPushButton::clicked, this, [this, i] { blockButton(i); });
    }
    // Blocks are counted from 1. The unused first slot is null, so a loop over the buttons has to
    // start at 1.
    SSCommand[0] = nullptr;

    auto* pane = frame(navigationPage, QStringLiteral("Collection Group Navigation Structure (if applicable)"));
    pane->setObjectName(QStringLiteral("Frame13"));
    // Id 0 is per cent and 1 is pixels. The stored flag is true for per cent, so loadWidth and
    // saveWidth turn it into the id and back.
    SSOptNPW = new QButtonGroup(this);
    // The width as a person reads it (23, 25.5; 25,5 on a German desktop),
    // with as many decimals as it has.
    NumEditNPW = new QLineEdit(pane);
    NumberInput::Bind(NumEditNPW, -1);
    NumEditNPW->setMaximumWidth(80);
    NumberInput::SetValue(NumEditNPW, 23);
    txtCatBColor = new ColorField(pane);
    // Sets only the colour shown. The tag and catColorTouched are not changed, so this white does
    // not count as a choice of the user.
    txtCatBColor->setBackColor(0xFFFFFF);
    CmdCatBColor = colorButton(QStringLiteral("click to set collection group navigation panle's  background color"), pane);
    CmdCatBColorNocolor = colorButton(QStringLiteral("click to clear background color setting"), pane);
    CmdCatBColorNocolor->setText(QStringLiteral("x"));
    grid(pane)->addWidget(new QLabel(QStringLiteral("Navigation Pane Width "), pane), 0, 0);
    grid(pane)->addWidget(row(pane, {option(SSOptNPW, 0, QStringLiteral("In per cent"), nullptr),
                                     option(SSOptNPW, 1, QStringLiteral("In pixels"), nullptr), NumEditNPW}),
                          0, 1);
    grid(pane)->addWidget(new QLabel(QStringLiteral("Background Color"), pane), 1, 0);
    grid(pane)->addWidget(row(pane, {txtCatBColor, CmdCatBColor, CmdCatBColorNocolor}), 1, 1);
    grid(pane)->addWidget(row(pane, {SSCommand[1], SSCommand[2], SSCommand[7]}), 2, 0, 1, 2);

    auto* content = frame(formattingPage, QStringLiteral("Content Formatting"));
    content->setObjectName(QStringLiteral("frame11"));
    txtcontentcontainerbgcolor = new ColorField(content);
    cmdFullpgcontentcontainerbgcolor = colorButton(QStringLiteral("click to insert/change back color "), content);
    cmdFullpgcontentcontainernocolor = colorButton(QStringLiteral("click to clear background color"), content);
    cmdFullpgcontentcontainernocolor->setText(QStringLiteral("x"));
    grid(content)->addWidget(row(content, {SSCommand[3], SSCommand[4]}), 0, 0, 1, 2);
    grid(content)->addWidget(row(content, {SSCommand[5], SSCommand[8]}), 1, 0, 1, 2);
    grid(content)->addWidget(new QLabel(QStringLiteral("Product Detail content container back color"), content), 2, 0);
    grid(content)->addWidget(
        row(content, {txtcontentcontainerbgcolor, cmdFullpgcontentcontainerbgcolor, cmdFullpgcontentcontainernocolor}), 2, 1);

    auto* footer = new QWidget(generalPage);
    generalPage->layout()->addWidget(footer);
    auto* footerLay = new QHBoxLayout(footer);
    footerLay->addWidget(new QLabel(QStringLiteral("Catalog Pages Footer Format"), footer));
    SSCommand[6]->setParent(footer);
    // The label beside the button already carries the caption, so the long text given in the loop
    // is replaced.
    SSCommand[6]->setText(QStringLiteral("..."));
    footerLay->addWidget(SSCommand[6]);
    footerLay->addStretch();

    connect(CmdCatBColor, &QPushButton::clicked, this, [this] {
        // pickColor does not report whether a colour was taken, so the field is compared before
        // and after. Cancelling, or picking the colour already there, leaves catColorTouched
        // alone. The clear button below always sets it, since clearing is a decision in itself.
        const qint32 before = txtCatBColor->backColor();
        const QString tagBefore = txtCatBColor->tag;
        pickColor(m_ctx.window, txtCatBColor, true);
        if (txtCatBColor->backColor() != before || txtCatBColor->tag != tagBefore)
            catColorTouched = true;
    });
    connect(CmdCatBColorNocolor, &QPushButton::clicked, this, [this] {
        txtCatBColor->resetColorValue();
        catColorTouched = true;
    });
    connect(cmdFullpgcontentcontainerbgcolor, &QPushButton::clicked, this,
            [this] { pickColor(m_ctx.window, txtcontentcontainerbgcolor, true); });
    connect(cmdFullpgcontentcontainernocolor, &QPushButton::clicked, this,
            [this] { txtcontentcontainerbgcolor->resetColorValue(); });
}

void NavigationGroup::blockButton(int block)
{
    // The dialog works on shared Format values, so the block is copied out before it opens and
    // copied back after it closes. Values the dialog leaves alone return unchanged, and if no
    // dialog function is installed the block stays the same.
    FormatBlockNo = block;
    const Block& b = blocks[block];
    FormatBorderOn = b.bd;
    FormatBorderColor = b.bdcolor;
    FormatBorderWidth = b.bdwidth;
    FormatBackColor = b.bgcolor;
    FormatFontFormat = b.fontformat;
    FormatAlign = b.align;
    if (WizardDialogs::ShowFormattingDialog)
        WizardDialogs::ShowFormattingDialog(m_ctx.window);
    // The number is passed by value, so it is still valid although the function resets
    // FormatBlockNo to 0 at its end.
    FunSetvariationValue(FormatBlockNo);
}

void NavigationGroup::FunSetvariationValue(int block)
{
    // Numbers outside 1 to 8 store nothing, but the shared values are still reset below. The order
    // in the braces has to follow the member order of Block; a swap of two texts would compile
    // without complaint.
    if (block >= 1 && block <= 8)
        blocks[block] = {FormatBorderOn, FormatBorderColor, FormatBorderWidth, FormatBackColor, FormatFontFormat,
                         FormatAlign};
    // Leaves the shared values empty, so that nothing from this block shows up when another one is
    // opened.
    FormatBorderOn = false;
    FormatBorderColor.clear();
    FormatBorderWidth = 0;
    FormatBackColor.clear();
    FormatFontFormat.clear();
    FormatAlign.clear();
    FormatBlockNo = 0;
}

void NavigationGroup::loadWidth(const zk::Recordset& rs)
{
    Ui::Select(SSOptNPW, Ui::IsTrue(col(rs, "NevigationPenWisthin")) ? 0 : 1);
    // A null width is read as 0, and text that is no number also converts to 0. A width of 0 or
    // less is not usable, so the box shows the designed 23 instead; a stored 25.5 is shown as it
    // is.
    const double width = NullToDefault(col(rs, "NevigationPenWisth"), QStringLiteral("0")).toDouble();
    NumberInput::SetValue(NumEditNPW, width > 0 ? width : 23);
}

void NavigationGroup::loadColors(const zk::Recordset& rs)
{
    bool ok = false;
    // The pane colour belongs to catalogs with navigation groups, which is PStyle 0. For other
    // styles the field and catColorTouched are left alone.
    if (Ui::Number(col(rs, "PStyle"), &ok) == 0 && ok) {
        const QString color = Ui::Text(col(rs, "CatBColor"));
        if (!color.isEmpty()) {
            txtCatBColor->setBackColor(ColorFromHex(QString(color)));
            txtCatBColor->tag = color;
        } else {
            txtCatBColor->resetColorValue();
        }
        // A loaded colour counts as touched even when it is empty, so saveColors writes it back.
        // The flag stays false only if nothing was loaded, chosen or cleared.
        catColorTouched = true;
    }
    const QString container = Ui::Text(col(rs, "FullContentcontainerbgcolor"));
    if (!container.isEmpty()) {
        txtcontentcontainerbgcolor->setBackColor(ColorFromHex(QString(container)));
        txtcontentcontainerbgcolor->tag = container;
    } else {
        txtcontentcontainerbgcolor->resetColorValue();
    }
}

void NavigationGroup::loadBlocks(const zk::Recordset& rs)
{
    for (int i = 1; i <= 8; ++i) {
        const QStringList c = BlockColumns(i);
        Block& b = blocks[i];
        b.bd = Ui::IsTrue(rs.value(c[0]));
        b.bdcolor = Ui::Text(rs.value(c[1]));
        bool ok = false;
        const QString width = NullToDefault(rs.value(c[2]), QStringLiteral("0")).toString();
        // A null width is read as "0". Decimals are cut off and not rounded, so "2.7" becomes 2.
        // Text such as "abc" sets ok to false.
        b.bdwidth = int(width.trimmed().toDouble(&ok));
        // Raises the type mismatch error and stops the load. The blocks before this one already
        // hold their new values then, and those after it keep the old ones.
        if (!ok)
            throw zk::AppError(13, QStringLiteral("FrmWizard"), QStringLiteral("Type mismatch"));
        b.bgcolor = Ui::Text(rs.value(c[3]));
        b.fontformat = Ui::Text(rs.value(c[4]));
        b.align = Ui::Text(rs.value(c[5]));
    }
}

void NavigationGroup::saveWidth(WizardRow& r)
{
    // Button 0 is per cent and is stored as true. No selection is stored as pixels.
    r.set(QStringLiteral("NevigationPenWisthin"), SSOptNPW->checkedId() == 0);
    // Only a width above 0 is stored; an emptied box, like 0 or less, keeps
    // the stored width.
    const std::optional<double> width = NumberInput::Value(NumEditNPW, 0);
    if (width && *width > 0)
        r.set(QStringLiteral("NevigationPenWisth"), *width);
}

void NavigationGroup::saveColors(WizardRow& r)
{
    // has() comes first because a missing PStyle would also convert to 0. GroupingGroup::save must
    // therefore have filled the row already. The colour is written for style 0 only, and only if
    // it was loaded or changed.
    if (r.has(QStringLiteral("PStyle")) && r.get(QStringLiteral("PStyle")).toInt() == 0 && catColorTouched)
        r.set(QStringLiteral("CatBColor"), txtCatBColor->tag);
    r.set(QStringLiteral("FullContentcontainerbgcolor"), txtcontentcontainerbgcolor->tag);
}

void NavigationGroup::saveBlocks(WizardRow& r)
{
    // Writes all six columns of all eight blocks, 48 in total, whether or not they were edited.
    // The blocks should have been loaded before, otherwise their initial values replace the stored
    // formats.
    for (int i = 1; i <= 8; ++i) {
        const QStringList c = BlockColumns(i);
        const Block& b = blocks[i];
        r.set(c[0], b.bd);
        r.set(c[1], b.bdcolor);
        r.set(c[2], b.bdwidth);
        r.set(c[3], b.bgcolor);
        r.set(c[4], b.fontformat);
        r.set(c[5], b.align);
    }
}

// ---------------------------------------------------------------------------
// Navigation grouping

GroupingGroup::GroupingGroup(WizardContext& ctx, QWidget* navigationPage)
    : QObject(navigationPage)
    , m_ctx(ctx)
{
    auto* contents = frame(navigationPage, QStringLiteral("Catalog Navigation Contents"));
    contents->setObjectName(QStringLiteral("SSFrame7"));
    optCollectiontype = new QButtonGroup(this);
    grid(contents)->addWidget(
        option(optCollectiontype, 0, QStringLiteral("Catalog Building with  product segregation into collection groups etc."),
               contents),
        0, 0);
    SSFrame4 = new QGroupBox(QStringLiteral("Catalog Navigation Groups"), contents);
    SSFrame4->setObjectName(QStringLiteral("SSFrame4"));
    auto* boxes = new QVBoxLayout(SSFrame4);
    const QStringList captions{"Special Collection driven groups / sub groups", "category driven groups / sub groups",
                               "Entire Catalog Link"};
    for (int i = 0; i < 3; ++i) {
        chkCollectiongrouping[i] = new QCheckBox(captions.at(i), SSFrame4);
        boxes->addWidget(chkCollectiongrouping[i]);
        // All three boxes call the same rule, though it looks at the first two alone. "Entire
        // Catalog Link" can be ticked freely.
        connect(chkCollectiongrouping[i], &QCheckBox::toggled, this, &GroupingGroup::boxRule);
    }
    grid(contents)->addWidget(SSFrame4, 1, 0);
    grid(contents)->addWidget(
        option(optCollectiontype, 1,
               QStringLiteral("Catalog Building without any product segregation into collection groups etc."), contents),
        2, 0);
    connect(optCollectiontype, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optionRule(id);
    });
}

void GroupingGroup::boxRule()
{
    // Keeps at least one of the first two boxes ticked. If only one is ticked it is disabled, so
    // the user cannot remove it; once the other is ticked too, both are open again. With only the
    // category box ticked, that box is locked and the collection box is open.
    const bool a = chkCollectiongrouping[0]->isChecked();
    const bool b = chkCollectiongrouping[1]->isChecked();
    if (a && !b) {
        chkCollectiongrouping[0]->setEnabled(false);
        chkCollectiongrouping[1]->setEnabled(true);
    } else if (!a && b) {
        chkCollectiongrouping[1]->setEnabled(false);
        chkCollectiongrouping[0]->setEnabled(true);
    } else if (a && b) {
        chkCollectiongrouping[0]->setEnabled(true);
        chkCollectiongrouping[1]->setEnabled(true);
    }
}

void GroupingGroup::optionRule(int index)
{
    if (index == 0) {
        SSFrame4->setEnabled(true);
        // Grouping needs at least one criterion, so the collection box is ticked if neither is.
        // This triggers boxRule, which locks it at once. The other option only disables the frame
        // and keeps the ticks for a later return.
        if (!chkCollectiongrouping[0]->isChecked() && !chkCollectiongrouping[1]->isChecked())
            chkCollectiongrouping[0]->setChecked(true);
    } else {
        SSFrame4->setEnabled(false);
    }
}

void GroupingGroup::load(const zk::Recordset& rs)
{
    bool ok = false;
    if (Ui::Number(col(rs, "PStyle"), &ok) == 0 && ok) {
        // Selected before the ticks are set, because optionRule may tick the collection box as a
        // default. If only Categorywise is stored, that default is removed again, then the
        // category box is ticked and boxRule locks it.
        Ui::Select(optCollectiontype, 0);
        chkCollectiongrouping[0]->setChecked(Ui::IsTrue(col(rs, "Collectionwise")));
        chkCollectiongrouping[1]->setChecked(Ui::IsTrue(col(rs, "Categorywise")));
        // Only sets the tick; a false value does not remove one that is already there.
        if (Ui::IsTrue(col(rs, "Allimages")))
            chkCollectiongrouping[2]->setChecked(true);
    } else {
        Ui::Select(optCollectiontype, 1);
    }
}

void GroupingGroup::save(WizardRow& r)
{
    // PStyle goes into the row in both branches, and NavigationGroup::saveColors depends on it.
    // Without grouping the three group columns are left out. No selection is stored as style 1.
    if (optCollectiontype->checkedId() == 0) {
        r.set(QStringLiteral("PStyle"), 0);
        r.set(QStringLiteral("Collectionwise"), chkCollectiongrouping[0]->isChecked());
        r.set(QStringLiteral("Categorywise"), chkCollectiongrouping[1]->isChecked());
        r.set(QStringLiteral("Allimages"), chkCollectiongrouping[2]->isChecked());
    } else {
        r.set(QStringLiteral("PStyle"), 1);
    }
}
