/*
 * Runs three modal dialogs of the design wizard: a colour chooser with samples, a background
 * picture list with preview, and a block formatting form. None returns its result through a
 * method; each leaves it in shared variables that the caller reads after the dialog closes. The
 * formatting form loads those variables in its constructor, so they must be filled before it is
 * created. For its colours it calls the ShowColorDialog hook and then reads the shared
 * ChosenColor, which the colour chooser sets on OK.
 */
#include "presentations/WizardDialogs.h"

#include "catalogue/NumberFormat.h"
#include "core/DataHelpers.h"
#include "platform/ErrModule.h"
#include "platform/PlainText.h"
#include "core/FileHelpers.h"
#include "core/FormStyle.h"
#include "core/NumberInput.h"
#include "core/SharedState.h"
#include "imaging/ColorConversions.h"
#include "imaging/ColorPicker.h"
#include "imaging/PicturePipeline.h"
#include "imaging/cGDIP.h"
#include "platform/Prompt.h"
#include "presentations/Projects.h"
#include "presentations/WizardLogic.h"
#include "search/PictureWindows.h"

#include <QComboBox>
#include <QCursor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

// When set, takes the place of ShowColorPicker in Command1_Click. It gets the parent, the start
// colour, the chosen colour and tab (both read back afterwards), the options word and the custom
// colours, and returns false when nothing was picked.
std::function<bool(QWidget*, qint32, qint32&, int&, int, const QVariantList&)> frmSample::PickerHook;
// When set, supplies the palette file's path in place of the file dialog.
std::function<QString()> frmSample::PaletteFileHook;

namespace {

QString rgbText(qint32 color)
{
    int r = 0, g = 0, b = 0;
    SplitColor(color, r, g, b);
    // A colour value is red + 256*green + 65536*blue, so 33023 reads "255,128,0".
    return QStringLiteral("%1,%2,%3").arg(r).arg(g).arg(b);
}

void paint(QLabel* swatch, qint32 color)
{
    swatch->setStyleSheet(QStringLiteral("QLabel { background-color: %1; border: 1px solid black; }")
                              .arg(OleToQColor(color).name()));
}

}  // namespace

frmSample::frmSample(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSample"));
    setWindowTitle(QStringLiteral(" Color Picker"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* main = new QGridLayout(this);

    auto* sample = new QWidget(this);
    auto* s = new QGridLayout(sample);
    // The two inverted samples, rows 3 and 4, have empty names and so get no caption. They get no
    // decimal label either: lblDecimal is filled for rows 0 to 2 only, and ShowColorSample keeps
    // to the same bounds.
    const QStringList names{QStringLiteral("True Color"), QStringLiteral("\"Web Safe\" color"),
                            QStringLiteral("System color"), QString(), QString()};
    for (int i = 0; i < 5; ++i) {
        Shape[i] = new QLabel(sample);
        Shape[i]->setFixedSize(40, 30);
        lblRgb[i] = new QLabel(sample);
        s->addWidget(Shape[i], i, 0);
        auto* text = new QVBoxLayout;
        if (!names.at(i).isEmpty())
            text->addWidget(new QLabel(names.at(i), sample));
        text->addWidget(lblRgb[i]);
        if (i < 3) {
            lblDecimal[i] = new QLabel(sample);
            text->addWidget(lblDecimal[i]);
        }
        s->addLayout(text, i, 1);
    }
    s->addWidget(new QLabel(QStringLiteral("Named Color is also Returned, if applicable"), sample), 5, 0, 1, 2);
    s->addWidget(new QLabel(QStringLiteral("Proof when active, your system timers still work"), sample), 6, 0, 1, 2);
    Text1 = new QLineEdit(sample);
    s->addWidget(Text1, 7, 0, 1, 2);
    lblTime = new QLabel(sample);
    s->addWidget(lblTime, 8, 0, 1, 2);
    main->addWidget(sample, 0, 0, 2, 1);

    auto* tabs = new QHBoxLayout;
    const QStringList tabNames{QStringLiteral("Tab Options"), QStringLiteral("Custom Color Sample"),
                               QStringLiteral("Miscellaneous Options"), QStringLiteral("Sys Color Options")};
    auto* tabGroup = new QButtonGroup(this);
    // The button ids 0 to 3 double as indexes into frames, so tabNames and frameNames must stay in
    // the same order.
    for (int i = 0; i < 4; ++i) {
        optTab[i] = new QRadioButton(tabNames.at(i), this);
        tabGroup->addButton(optTab[i], i);
        tabs->addWidget(optTab[i]);
    }
    main->addLayout(tabs, 0, 1);
    auto* pages = new QWidget(this);
    auto* pl = new QGridLayout(pages);
    const QStringList frameNames{QStringLiteral("Palette Tab Options"), QStringLiteral("Optional Custom Colors"),
                                 QStringLiteral("Miscellaneous Options"), QStringLiteral("System Color Options")};
    for (int i = 0; i < 4; ++i) {
        frames[i] = new QGroupBox(frameNames.at(i), pages);
        new QVBoxLayout(frames[i]);
        // All four boxes share one grid cell; optTab_Click decides which of them is seen.
        pl->addWidget(frames[i], 0, 0);
    }
    main->addWidget(pages, 1, 1);

    // Relies on the layout given to each frame in the loop above; a frame without one would mean a
    // null pointer here.
    auto add = [](QGroupBox* f, QWidget* w) { f->layout()->addWidget(w); return w; };
    add(frames[0], new QLabel(QStringLiteral("Preferred Tab to Display 1st"), frames[0]));
    cmbFirstTab = new QComboBox(frames[0]);
    cmbFirstTab->addItems({QStringLiteral("Default Palette"), QStringLiteral("Web Palette"), QStringLiteral("System Palette")});
    add(frames[0], cmbFirstTab);
    chkNoAutoSelect = new QCheckBox(QStringLiteral("Do not auto-select for me"), frames[0]);
    add(frames[0], chkNoAutoSelect);
    const QStringList disableNames{QStringLiteral("Disable Palette Tab"), QStringLiteral("Disable Web Tab"),
                                   QStringLiteral("Disable System Tab")};
    for (int i = 0; i < 3; ++i)
        add(frames[0], chkDisable[i] = new QCheckBox(disableNames.at(i), frames[0]));
    add(frames[0], new QLabel(QStringLiteral("Sort Web Tab by..."), frames[0]));
    cmbWebSort = new QComboBox(frames[0]);
    cmbWebSort->addItems({QStringLiteral("Alphabetically"), QStringLiteral("By Hue"), QStringLiteral("By Lightness"),
                          QStringLiteral("By Saturation")});
    add(frames[0], cmbWebSort);

    chkWebSafe = new QCheckBox(QStringLiteral("Replace default palette with palette of 215 \"web safe\" colors"), frames[1]);
    chkUseFile = new QCheckBox(QStringLiteral("Use a file for random color palette"), frames[1]);
    chkNoCusColors = new QCheckBox(QStringLiteral("Do not supply any optional custom colors"), frames[1]);
    chkReplace = new QCheckBox(QStringLiteral("Use Custom Colors as the Palette; otherwise colors are appended"), frames[1]);
    for (QWidget* w : {static_cast<QWidget*>(chkWebSafe), static_cast<QWidget*>(chkUseFile),
                       static_cast<QWidget*>(chkNoCusColors), static_cast<QWidget*>(chkReplace)})
        add(frames[1], w);
    add(frames[1], new QLabel(QStringLiteral("If no boxes checked, 4 individual colors will be used as the custom colors"),
                              frames[1]));
    add(frames[1], new QLabel(QStringLiteral("Note: Up to 4,000 total colors can be displayed on the default palette."),
                              frames[1]));
    // Set before the toggled signals are connected, so exclusive does not run for it; the other
    // two boxes start unchecked anyway.
    chkNoCusColors->setChecked(true);

    chkBorder3D = new QCheckBox(QStringLiteral("3D border vs Flat"), frames[2]);
    chkLocked = new QCheckBox(QStringLiteral("User cannot select another color (Right Click on Palette is disabled && "
                                             "screen color snatching is disabled)"),
                              frames[2]);
    add(frames[2], chkBorder3D);
    add(frames[2], chkLocked);
    chkExtraSystem = new QCheckBox(QStringLiteral("Allow non-VB supported System Colors"), frames[3]);
    chkNegative = new QCheckBox(QStringLiteral("Allow negative system color values to be returned.  Otherwise, return "
                                               "value is always a positive color value."),
                                frames[3]);
    chkExtraSystem->setChecked(true);
    chkNegative->setChecked(true);
    add(frames[3], chkExtraSystem);
    add(frames[3], chkNegative);

    auto* buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("Show Popup"), this);
    cmdOk = new QPushButton(QStringLiteral("&Ok"), this);
    cmdOk->setToolTip(QStringLiteral("click to select color setting"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setToolTip(QStringLiteral("click to skip color setting"));
    for (auto* b : {Command1, cmdOk, cmdCancel}) {
        // In a QDialog, Enter presses an auto-default button. Turning that off keeps Enter in the
        // text box from opening the picker or closing the dialog.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    main->addLayout(buttons, 2, 0, 1, 2);

    // Qt::Window makes this a top-level window instead of a widget drawn inside the dialog, while
    // the dialog still owns and deletes it. Command1_Click hands it to ShowColorPicker.
    m_host = new QWidget(this, Qt::Window);
    m_host->setWindowTitle(QStringLiteral("Color Picker"));

    // A change of tab toggles two buttons, the old one off and the new one on; only the second
    // should switch the frames.
    connect(tabGroup, &QButtonGroup::idToggled, this, [this](int id, bool on) {
        if (on)
            optTab_Click(id);
    });
    // chkReplace is left out on purpose of the rule: it may be combined with any of these three.
    for (QCheckBox* b : {chkWebSafe, chkUseFile, chkNoCusColors})
        connect(b, &QCheckBox::toggled, this, [this, b](bool on) {
            if (on)
                exclusive(b);
        });
    connect(Command1, &QPushButton::clicked, this, &frmSample::Command1_Click);
    connect(cmdOk, &QPushButton::clicked, this, &frmSample::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmSample::cmdCancel_Click);

    // Load.
    ApplyFormStyle(this);
    for (QWidget* w : findChildren<QWidget*>())
        if (qobject_cast<QRadioButton*>(w) || qobject_cast<QGroupBox*>(w) || qobject_cast<QCheckBox*>(w))
            w->setStyleSheet(QStringLiteral("background-color: #E0E0E0;"));
    // Has to come after the connect above: its toggled signal is what hides the other three frames
    // for the first time.
    optTab[0]->setChecked(true);
    try {
        cmbFirstTab->setCurrentIndex(0);
        // Index 3 is "By Saturation".
        cmbWebSort->setCurrentIndex(3);
        m_clock = new QTimer(this);
        connect(m_clock, &QTimer::timeout, this, &frmSample::tick);
        // Called once directly, because the timer first fires after a second and the label would
        // be blank until then.
        tick();
        m_clock->start(1000);
        // Fills the samples, m_current and the decimal label before any pick. OK without a pick
        // therefore returns the button face colour, and the first popup starts from it.
        ShowColorSample(2, OleColor::System(OleColor::ButtonFace));
        // -1 stands for no choice. Cancel does not touch it, and the formatting form takes a
        // colour only when the value is 0 or more.
        ChosenColor = -1;
    } catch (...) {
        ReportError(QString(), false);
    }
}

void frmSample::tick()
{
    lblTime->setText(NumberFormat::WeekdayAndTime(QDateTime::currentDateTime()));
    // repaint draws at once, where update would wait for the event loop.
    lblTime->repaint();
}

void frmSample::optTab_Click(int tab)
{
    for (int i = 0; i < 4; ++i) {
        frames[i]->setVisible(i == tab);
        frames[i]->setEnabled(i == tab);
    }
}

// Unchecking the others raises toggled(false), which the connected handler ignores, so the calls
// do not chase each other. The user may also clear the last box and leave none checked.
void frmSample::exclusive(QCheckBox* checked)
{
    for (QCheckBox* b : {chkWebSafe, chkUseFile, chkNoCusColors})
        if (b != checked)
            b->setChecked(false);
}

void frmSample::FillWebSafePalette(QList<int>& list)
{
    // Index 36*r + 6*g + b for r, g, b in 0..5, each step 51.
    list.resize(216);
    // For red 255, green 51, blue 0 the index is 36*5 + 6*1 + 0 = 186 and the value 255 + 256*51 =
    // 13311. The six steps per channel fill all 216 places, each once.
    for (int r = 0; r <= 255; r += 51)
        for (int g = 0; g <= 255; g += 51)
            for (int b = 0; b <= 255; b += 51)
                list[36 * (r / 51) + 6 * (g / 51) + b / 51] = r + 256 * g + 65536 * b;
}

int frmSample::optionsWord() const
{
    // Collects the check boxes by name and leaves the packing to Wizard::PickerOptionsWord.
    // webSort is passed as the bare index of cmbWebSort, so reordering that list would change
    // which sort is asked for.
    Wizard::PickerChoices c;
    c.border3D = chkBorder3D->isChecked();
    c.noPalette = chkDisable[0]->isChecked();
    c.noWeb = chkDisable[1]->isChecked();
    c.noSystem = chkDisable[2]->isChecked();
    c.noAutoSelect = chkNoAutoSelect->isChecked();
    // List order: Alphabetically, By Hue, By Lightness, By Saturation.
    c.webSort = cmbWebSort->currentIndex();
    c.negativeSystem = chkNegative->isChecked();
    c.extraSystem = chkExtraSystem->isChecked();
    c.replacePalette = chkReplace->isChecked();
    c.lockedChoice = chkLocked->isChecked();
    return Wizard::PickerOptionsWord(c);
}

qint32 frmSample::startColor() const
{
    // "Decimal Value:" is 14 characters long, so "Decimal Value: 255" leaves " 255" and gives 255.
    // The caption set in ShowColorSample and this number must change together. Text that is no
    // number gives 0.
    return qint32(lblDecimal[0]->text().mid(14).trimmed().toLongLong());
}

void frmSample::Command1_Click()
{
    const int options = optionsWord();
    QList<int> palette;
    QByteArray bytes;
    if (chkWebSafe->isChecked()) {
        FillWebSafePalette(palette);
    } else if (chkUseFile->isChecked()) {
        // A cancelled file dialog gives "", which goes to ReadPaletteFile like any other path.
        // When that returns false, its message is shown and the picker does not open.
        const QString path = PaletteFileHook ? PaletteFileHook()
                                             : QFileDialog::getOpenFileName(this, QStringLiteral("Select File to be used as Random Palette"));
        QString error;
        if (!Wizard::ReadPaletteFile(path, bytes, error)) {
            zk::MsgBox(error, zk::MsgButtons::OK, zk::MsgIcon::Exclamation, QStringLiteral("Error"));
            return;
        }
    }
    // At most one of `palette` and `bytes` has been filled by now; the three flags tell
    // CustomColorList which source applies.
    const QVariantList custom = Wizard::CustomColorList(chkNoCusColors->isChecked(), chkWebSafe->isChecked(),
                                                        chkUseFile->isChecked(), palette, bytes);
    // Read from the label and not from m_current, because the label keeps a negative system colour
    // as it is, while m_current may already hold the plain colour it resolved to.
    const qint32 start = startColor();
    qint32 chosen = start;
    // Goes in as the tab to show first and comes back as the kind of the pick, which
    // ShowColorSample uses to word its text: 1 for the web tab, 2 for the system tab.
    int tab = cmbFirstTab->currentIndex();
    const bool picked = PickerHook ? PickerHook(this, start, chosen, tab, options, custom)
                                   : ShowColorPicker(m_host, this, 0, -1, start, chosen, tab, options, custom);
    // Without a pick the samples and m_current stay as they were, so OK still returns the earlier
    // colour.
    if (!picked)
        return;
    ShowColorSample(tab, chosen);
}

void frmSample::ShowColorSample(int kind, qint32 color)
{
    // Kind 3 only adds a message; the samples below are still redrawn with the colour passed in.
    if (kind == 3)
        zk::MsgBox(QStringLiteral("The Color Picker could not be created."), zk::MsgButtons::OK, zk::MsgIcon::Exclamation);
    // The order matches the sample rows: true colour, web safe, system, then the inverses of the
    // first two. With chkExtraSystem checked, the first entry is the resolved colour; otherwise it
    // is the value as picked.
    const qint32 swatch[5] = {chkExtraSystem->isChecked() ? ResolveColor(color) : color, ToWebSafeColor(color),
                              ResolveColor(color), InvertColor(color), InvertColor(ToWebSafeColor(color))};
    // This is the value cmdOk_Click publishes, so what OK returns follows chkExtraSystem as it
    // stood when the sample was drawn, not as it stands at the click.
    m_current = swatch[0];
    for (int i = 0; i < 5; ++i)
        paint(Shape[i], swatch[i]);
    for (int i = 0; i < 3; ++i) {
        lblRgb[i]->setText(QStringLiteral("RGB: ") + rgbText(swatch[i]));
        // For a system colour (a negative value) the first label shows the number itself and not
        // its resolved colour, so that startColor can reopen the picker on the same system colour.
        lblDecimal[i]->setText(QStringLiteral("Decimal Value: ") + QString::number(i == 0 && color < 0 ? color : swatch[i]));
    }
    for (int i = 3; i < 5; ++i)
        lblRgb[i]->setText(QStringLiteral("< Inverted RGB Value: ") + rgbText(swatch[i]));
    QString text;
    // Only the web and system tabs offer named colours; a pick from the default palette falls to
    // the last branch.
    if (kind == 1)
        text = GetColorName(color, false, false) + QStringLiteral("   html tag: ") + GetHtmlColorName(color, false, false) +
               QStringLiteral("   ");
    else if (kind == 2)
        text = QStringLiteral("System Color: ") + GetColorName(color, false, false) + QStringLiteral("   ");
    else
        text = QStringLiteral("No named color selected by user  ");
    Text1->setText(text + QStringLiteral("html rgb: ") + ColorToHtml(color));
}

void frmSample::cmdOk_Click()
{
    ChosenColor = m_current;
    accept();
}

void frmSample::cmdCancel_Click()
{
    reject();
}

// ---------------------------------------------------------------------------
// Background picture dialog

frmBackgroundImgs::frmBackgroundImgs(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBackgroundImgs"));
    setWindowTitle(QStringLiteral("eKalto Presentation Background Theme Graphic Selection "));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    resize(640, 480);
    auto* main = new QVBoxLayout(this);
    LstView = new QListWidget(this);
    LstView->setViewMode(QListView::IconMode);
    LstView->setIconSize(QSize(105, 105));
    LstView->setResizeMode(QListView::Adjust);
    main->addWidget(LstView, 1);
    Label1 = new QLabel(QStringLiteral("Select one background graphic  file for your presentation / catalog / brochure"), this);
    Label1->setStyleSheet(QStringLiteral("QLabel { color: red; font: bold 9pt Verdana; }"));
    main->addWidget(Label1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdOk = new QPushButton(QStringLiteral("OK"), this);
    cmdOk->setToolTip(QStringLiteral("click to apply selection"));
    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setToolTip(QStringLiteral("click to cancel selection and exit"));
    buttons->addWidget(cmdOk);
    buttons->addWidget(cmdCancel);
    main->addLayout(buttons);
    connect(cmdOk, &QPushButton::clicked, this, &frmBackgroundImgs::cmdOk_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmBackgroundImgs::cmdCancel_Click);
    // A double click only previews the picture; the choice is still made with OK.
    connect(LstView, &QListWidget::itemDoubleClicked, this, [this] {
        if (Item_Selected())
            Show_Preview();
    });

    // Cleared before anything is shown, so closing the window without a button also leaves "" for
    // the caller.
    ChosenBackgroundImage.clear();
    ApplyFormStyle(this);
    Fill_Thumbs();
}

void frmBackgroundImgs::Fill_Thumbs()
{
    LstView->clear();
    // The store starts afresh at 105 by 105, the same size as the list's icons and the thumbnails
    // requested below; change the three together.
    imglist = zk::IconStore(QSize(105, 105));
    try {
        const QDir folder(Wizard::BackgroundFolder());
        // Without the folder the list stays empty, and OK then leaves ChosenBackgroundImage empty.
        if (!folder.exists())
            return;
        cGDIP gdip;
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name))
            AddThumbnailToImageList(file.absoluteFilePath(), file.absoluteFilePath(), 105, 105, &gdip, this, imglist);
        // Rows are built from the keys the store holds, not from the folder listing, so a file
        // that added no picture gets no row. Each key is the file's absolute path and is kept in
        // UserRole, where the preview and OK read it.
        for (const QString& key : imglist.keys()) {
            auto* item = new QListWidgetItem(imglist.icon(key), QString(), LstView);
            item->setData(Qt::UserRole, key);
            // Qt tool tips render text that looks like markup, so the file name is passed through
            // PlainToolTip.
            item->setToolTip(zk::PlainToolTip(QFileInfo(key).fileName()));
        }
        if (LstView->count() > 0)
            LstView->setCurrentRow(0);
    } catch (...) {
        ReportError(QString(), false);
    }
}

int frmBackgroundImgs::Item_Selected() const
{
    // The current item can be deselected, for instance by a Ctrl click; it then counts as no
    // choice.
    return LstView->currentItem() && LstView->currentItem()->isSelected() ? 1 : 0;
}

void frmBackgroundImgs::Show_Preview()
{
    const QString page = QDir(WorkFolderPath).filePath(QStringLiteral("TempImage.html"));
    // The old page goes first, so that the exists test after writing cannot be satisfied by a page
    // left from an earlier preview.
    QFile::remove(page);
    if (!Item_Selected())
        return;
    const QString key = LstView->currentItem()->data(Qt::UserRole).toString();
    const QString text = QStringLiteral("<HTML><Head><Title></Title></Head><Body background='") +
                         QUrl::fromLocalFile(key).toString().toHtmlEscaped() + QStringLiteral("'>\r\n\r\n</body>\r\n</html>");
    // The work folder may not exist yet, and mkpath does nothing when it does.
    QDir().mkpath(WorkFolderPath);
    WriteTextFile(text, page);
    if (!QFile::exists(page))
        return;
    FrmViveImage viewer(this);
    viewer.setWindowTitle(QStringLiteral("Background full image preview"));
    viewer.Navigate(page);
    viewer.exec();
}

void frmBackgroundImgs::cmdOk_Click()
{
    // With nothing selected the dialog is still accepted and ChosenBackgroundImage stays "", so
    // callers have to test the path as well as the dialog's result.
    if (Item_Selected() == 1)
        ChosenBackgroundImage = LstView->currentItem()->data(Qt::UserRole).toString();
    accept();
}

void frmBackgroundImgs::cmdCancel_Click()
{
    ChosenBackgroundImage.clear();
    reject();
}

// ---------------------------------------------------------------------------
// Block formatting dialog

frmformating::frmformating(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmformating"));
    setWindowTitle(QStringLiteral(" Formatting Options"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* g = new QGridLayout(this);
    ChkNavHeaderbd = new QCheckBox(QStringLiteral("Apply Border"), this);
    ChkNavHeaderbd->setToolTip(QStringLiteral("check to set border"));
    txtNavHeaderbdcolor = new ColorField(this);
    SSCmdbc = new QPushButton(QStringLiteral("..."), this);
    SSCmdbc->setToolTip(QStringLiteral("click to insert/change border color "));
    txtNavHeaderbdwidth = new QLineEdit(QStringLiteral("1"), this);
    // The width cannot be typed; the user changes it through UpDownBW, which is given the bounds 1
    // and 10.
    txtNavHeaderbdwidth->setReadOnly(true);
    txtNavHeaderbdwidth->setMaximumWidth(60);
    UpDownBW = new UpDown(txtNavHeaderbdwidth, 1, 10, this);
    UpDownBW->setToolTip(QStringLiteral("move up/down to define border width"));
    txtNavHeaderbdbgcolor = new ColorField(this);
    SSCommand2 = new QPushButton(QStringLiteral("..."), this);
    SSCommand2->setToolTip(QStringLiteral("click to set  background color"));
    SSCommand3 = new QPushButton(QStringLiteral("x"), this);
    SSCommand3->setToolTip(QStringLiteral("click to clear background color setting"));
    TxtNavHeaderbdfontformat = new FontFormatField(this);
    SSCommand5 = new QPushButton(QStringLiteral("..."), this);
    SSCommand5->setToolTip(QStringLiteral("click to insert/change font format"));
    CmbNavHeaderbdAlign = new QComboBox(this);
    CmbNavHeaderbdAlign->addItems({QStringLiteral("Left"), QStringLiteral("Center"), QStringLiteral("Right")});
    CmbNavHeaderbdAlign->setToolTip(QStringLiteral("select horizontal alignment"));
    cmdApply = new QPushButton(QStringLiteral("&Apply"), this);
    cmdApply->setToolTip(QStringLiteral("click to save the updates"));
    cmdCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    cmdCancel->setToolTip(QStringLiteral("click to skip format settings and exit"));

    g->addWidget(ChkNavHeaderbd, 0, 0, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Border Color"), this), 1, 0);
    g->addWidget(txtNavHeaderbdcolor, 1, 1);
    g->addWidget(SSCmdbc, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Border Width"), this), 2, 0);
    g->addWidget(txtNavHeaderbdwidth, 2, 1);
    g->addWidget(UpDownBW, 2, 2);
    g->addWidget(new QLabel(QStringLiteral("Background Color"), this), 3, 0);
    g->addWidget(txtNavHeaderbdbgcolor, 3, 1);
    auto* bgButtons = new QHBoxLayout;
    bgButtons->addWidget(SSCommand2);
    bgButtons->addWidget(SSCommand3);
    g->addLayout(bgButtons, 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Font Format"), this), 4, 0);
    g->addWidget(TxtNavHeaderbdfontformat, 4, 1);
    g->addWidget(SSCommand5, 4, 2);
    g->addWidget(new QLabel(QStringLiteral("Alignment"), this), 5, 0);
    g->addWidget(CmbNavHeaderbdAlign, 5, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdApply);
    buttons->addWidget(cmdCancel);
    g->addLayout(buttons, 6, 0, 1, 3);
    for (auto* b : {SSCmdbc, SSCommand2, SSCommand3, SSCommand5, cmdApply, cmdCancel})
        b->setAutoDefault(false);

    connect(ChkNavHeaderbd, &QCheckBox::toggled, this, &frmformating::ChkNavHeaderbd_Click);
    const auto pick = [this](ColorField* field) {
        try {
            // Reset before each call, so that a cancelled dialog, or no ShowColorDialog at all,
            // leaves the field as it was and no earlier pick is taken again.
            ChosenColor = -1;
            if (WizardDialogs::ShowColorDialog)
                WizardDialogs::ShowColorDialog(this);
            if (ChosenColor >= 0)
                field->takePickedColor(ChosenColor, true);
        } catch (...) {
            ReportError(QString(), false);
        }
    };
    // `pick` is captured by copy because it is a local of the constructor, and the slots run after
    // that has returned.
    connect(SSCmdbc, &QPushButton::clicked, this, [this, pick] { pick(txtNavHeaderbdcolor); });
    connect(SSCommand2, &QPushButton::clicked, this, [this, pick] { pick(txtNavHeaderbdbgcolor); });
    connect(SSCommand3, &QPushButton::clicked, this, [this] { txtNavHeaderbdbgcolor->resetColorValue(); });
    connect(SSCommand5, &QPushButton::clicked, this, [this] { editFontFormat(this, TxtNavHeaderbdfontformat); });
    connect(cmdApply, &QPushButton::clicked, this, &frmformating::cmdApply_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmformating::cmdCancel_Click);

    // Load from the shared values.
    ApplyFormStyle(this);
    // Makes ChkNavHeaderbd_Click run once before the stored values are loaded: setChecked(true) on
    // an unchecked box raises toggled. The handler resets width and colour, so it must come before
    // the loading below or it would wipe out what was loaded.
    if (ChkNavHeaderbd->isChecked())
        ChkNavHeaderbd_Click();
    else
        ChkNavHeaderbd->setChecked(true);
    // When FormatBorderOn is false this toggles again, and the handler blanks the width and
    // disables the border controls. When it is true nothing is raised, and the stored colour and
    // width replace the handler's defaults.
    ChkNavHeaderbd->setChecked(FormatBorderOn);
    if (FormatBorderOn) {
        // The temporary picks the const overload of ColorFromHex. The other one strips the "#" and
        // upper-cases its argument, which here would be the shared FormatBorderColor.
        txtNavHeaderbdcolor->setBackColor(ColorFromHex(QString(FormatBorderColor)));
        // The colour shown and the tag are set separately; cmdApply_Click reads only the tag, so
        // the two must be kept in step.
        txtNavHeaderbdcolor->tag = FormatBorderColor;
        NumberInput::SetValue(txtNavHeaderbdwidth, FormatBorderWidth, 0);
    }
    txtNavHeaderbdbgcolor->setColorValue(FormatBackColor);
    TxtNavHeaderbdfontformat->setFormat(FormatFontFormat);
    // findText gives -1 for an empty or unknown alignment, or one in other letter case. The box
    // then shows no choice, and Apply stores "" for it.
    CmbNavHeaderbdAlign->setCurrentIndex(CmbNavHeaderbdAlign->findText(FormatAlign));
}

// Every toggle starts the border over: width "2" when on or blank when off, and white in both
// cases. Turning the border off and on again therefore loses a width or colour chosen before.
void frmformating::ChkNavHeaderbd_Click()
{
    const bool on = ChkNavHeaderbd->isChecked();
    txtNavHeaderbdwidth->setText(on ? QStringLiteral("2") : QString());
    txtNavHeaderbdcolor->setBackColor(ColorFromHex(QStringLiteral("FFFFFF")));
    // Kept without "#", as ColorFromHex accepts both forms.
    txtNavHeaderbdcolor->tag = QStringLiteral("FFFFFF");
    SSCmdbc->setEnabled(on);
    UpDownBW->setEnabled(on);
}

void frmformating::cmdApply_Click()
{
    try {
        FormatBorderOn = ChkNavHeaderbd->isChecked();
        FormatBorderColor = txtNavHeaderbdcolor->tag;
        // The width box is blank while the border is off; the fallbacks store 0 for it.
        FormatBorderWidth = int(NumberInput::ReadOr(txtNavHeaderbdwidth->text(), 0).value_or(0));
        FormatBackColor = txtNavHeaderbdbgcolor->tag;
        FormatFontFormat = TxtNavHeaderbdfontformat->tag;
        FormatAlign = CmbNavHeaderbdAlign->currentIndex() >= 0 ? CmbNavHeaderbdAlign->currentText() : QString();
        // Reached only after every value has been stored. An error above is reported, and the
        // dialog stays open.
        accept();
    } catch (...) {
        ReportError(QString(), false);
    }
}

void frmformating::cmdCancel_Click()
{
    // Cancel empties the shared values instead of restoring those loaded at the start,
    // FormatBlockNo included. A caller that needs the earlier settings must hold its own copy and
    // must not write these back after a cancel.
    FormatBlockNo = 0;
    FormatBorderOn = false;
    FormatBorderWidth = 0;
    FormatBorderColor.clear();
    FormatBackColor.clear();
    FormatFontFormat.clear();
    FormatAlign.clear();
    reject();
}
